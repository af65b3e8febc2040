// ShapeProbe: what a world's script does with the plug-in's node classes,
// for the tests and benchmarks of their natives.
package dazu.test;

import qe.Shape;
import qe.Transform;

public class ShapeProbe {
    // Moves the object by (x, y, z) in its parent's coordinates.
    public static void moveBy(int node, float x, float y, float z) {
        new Transform(node).translate(new float[] {x, y, z}, 2, 1);
    }

    // The object's world translation, as a script reads it.
    public static float[] worldPlace(int node) {
        return new Transform(node).getTranslation(1, new float[3]);
    }

    // n moves of 0.001 along x: the speed of a move from Java.
    public static void moveMany(int node, int n) {
        Transform t = new Transform(node);
        float[] step = {0.001f, 0, 0};
        for (int i = 0; i < n; ++i)
            t.translate(step, 2, 1);
    }

    // Sets the Shape's diffuse colour.
    public static void paint(int shape, float r, float g, float b) {
        new Shape(shape).setColor(Shape.DIFFUSE, new float[] {r, g, b});
    }

    // The Shape's diffuse colour, or null.
    public static float[] colourOf(int shape) {
        return new Shape(shape).getColor(Shape.DIFFUSE, new float[3]);
    }
}
