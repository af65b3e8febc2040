// Transform: a Transform, Separator or PROTO instance, as the plug-in hands it to Java.
package qe;

public class Transform extends vrml.node.Node {
    public Transform(int qeNode) {
        super(qeNode);
    }
}
