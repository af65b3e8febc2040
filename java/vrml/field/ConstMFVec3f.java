// ConstMFVec3f: values of a 3-D vector each, only read.
package vrml.field;

import vrml.ConstMField;

public class ConstMFVec3f extends ConstMField {
    public ConstMFVec3f() {
        super(20);
    }

    // One float array of 3 a value.
    public void getValue(float[][] values) {
        readInto(values, true);
    }

    // 3 floats a value, one after another.
    public void getValue(float[] values) {
        readInto(values, false);
    }

    public void get1Value(int index, float[] value) {
        float[][] all = new float[getSize()][3];
        getValue(all);
        System.arraycopy(all[index], 0, value, 0, 3);
    }
}
