// FieldProbe: Java values and calls for the tests of field values and the
// field natives.
package dazu.test;

import dazu.diri.QeApi;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import vrml.Field;
import vrml.field.SFVec3f;

public class FieldProbe {
    // float[n] holding 1, 2, ... n.
    public static Object flat(int n) {
        float[] a = new float[n];
        for (int i = 0; i < n; ++i) a[i] = i + 1;
        return a;
    }

    // n float arrays of k floats: value i holds 10 i + 1 .. 10 i + k.
    public static Object nested(int n, int k) {
        float[][] a = new float[n][k];
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < k; ++j) a[i][j] = 10 * i + j + 1;
        return a;
    }

    public static Object nestedWithNull() {
        return new float[][] {{1, 2, 3, 4}, null};
    }

    public static Object nestedShort() {
        return new float[][] {{1, 2, 3, 4}, {1, 2}};
    }

    public static Object strings() {
        return new String[] {"a", null, "c"};
    }

    public static Object ints() {
        return new int[] {1, -2, 3};
    }

    public static Object doubles() {
        return new double[] {0.5, 1e10};
    }

    public static Object text() {
        return "text";
    }

    public static Object notAnArray() {
        return Integer.valueOf(3);
    }

    public static Object nodes(int a, int b) {
        return new vrml.Node[] {new qe.Shape(a), new qe.Transform(b)};
    }

    public static Object nodesWithNull(int a) {
        return new vrml.Node[] {new qe.Shape(a), null};
    }

    // The class name of an object, "null" for none.
    public static String classOf(Object o) {
        return o == null ? "null" : o.getClass().getName();
    }

    // Element i of an object array, or of a float array as its class name.
    public static Object element(Object array, int i) {
        return ((Object[]) array)[i];
    }

    public static float floatAt(Object array, int i) {
        return ((float[]) array)[i];
    }

    // Sends (x, 2 x, 3 x) out of the Script's SFVec3f eventOut.
    public static void sendVec3f(int script, int field, float x) {
        QeApi.setValueObj(19, new float[] {x, 2 * x, 3 * x}, script, field, 0, false, -1);
    }

    // A thread of this test's own that sends (1, 0, 0) .. (n, 0, 0) out of the eventOut.
    public static Thread startSending(int script, int field, int n) {
        Thread t = new Thread(() -> {
            for (int i = 1; i <= n; ++i)
                QeApi.setValueObj(19, new float[] {i, 0, 0}, script, field, 0, false, -1);
        }, "field-probe-sender");
        t.start();
        return t;
    }

    // A thread of this test's own that reads the node's translation n times.
    public static Thread startReading(int node, int n) {
        Thread t = new Thread(() -> {
            float[] v = new float[3];
            for (int i = 0; i < n; ++i)
                QeApi.getValueObjByName(19, "translation", node, 0, v, false);
        }, "field-probe-reader");
        t.start();
        return t;
    }

    public static void join(Thread t) throws InterruptedException {
        t.join();
    }

    // The node's translation through the scripting interface's classes.
    public static Object translationOf(int node) {
        Field f = new qe.Transform(node).getExposedField("translation");
        if (!(f instanceof SFVec3f)) return null;
        float[] v = new float[3];
        ((SFVec3f) f).getValue(v);
        return v;
    }

    // Sets the translation through the scripting interface's classes.
    public static void setTranslation(int node, float x, float y, float z) {
        ((SFVec3f) new qe.Transform(node).getExposedField("translation")).setValue(x, y, z);
    }

    // How many native methods the class declares.
    public static int nativeCount(String name) throws ClassNotFoundException {
        int n = 0;
        for (Method m : Class.forName(name).getDeclaredMethods())
            if (Modifier.isNative(m.getModifiers())) ++n;
        return n;
    }
}
