// Transform: a Transform, Separator or PROTO instance, as the plug-in hands it
// to Java, with the moves and placement of its object.
package qe;

import dazu.diri.QeApi;

public class Transform extends vrml.node.Node {
    public Transform(int qeNode) {
        super(qeNode);
    }

    // Coordinate systems: 0 the object's own, 1 the world's, 2 the parent's;
    // combine 0 replaces the object's part there, else adds to it.
    public void translate(float[] xyz, int coordsys, int combine) {
        QeApi.translate(qeNode, xyz, coordsys, combine);
    }

    // axisAngle: x, y, z of the axis, then the angle in radians.
    public void rotate(float[] axisAngle, int coordsys, int combine) {
        QeApi.rotate(qeNode, axisAngle, coordsys, combine);
    }

    public void rotateAroundLine(float[] axisAngle, float[] point, int coordsys, int combine) {
        QeApi.rotateAroundLine(qeNode, axisAngle, point, coordsys, combine);
    }

    public void rotateAroundBBoxCenter(float[] axisAngle, int coordsys, int combine) {
        QeApi.rotateAroundBBoxCenter(qeNode, axisAngle, coordsys, combine);
    }

    // Mode 0 the local translation, else the world's; written into out
    // (3 floats) and returned.
    public float[] getTranslation(int mode, float[] out) {
        return QeApi.getTranslation(qeNode, mode, out);
    }

    // Mode 0 the rotation field, 1 the world's rotation; into out (4 floats).
    public float[] getRotation(int mode, float[] out) {
        return QeApi.getRotation(qeNode, mode, out);
    }

    // The shared world's others see the object where it is now.
    public void updateObject() {
        QeApi.updateObject(qeNode);
    }
}
