// ConstMFVec2f: values of a 2-D vector each, only read.
package vrml.field;

import vrml.ConstMField;

public class ConstMFVec2f extends ConstMField {
    public ConstMFVec2f() {
        super(18);
    }

    // One float array of 2 a value.
    public void getValue(float[][] values) {
        readInto(values, true);
    }

    // 2 floats a value, one after another.
    public void getValue(float[] values) {
        readInto(values, false);
    }

    public void get1Value(int index, float[] value) {
        float[][] all = new float[getSize()][2];
        getValue(all);
        System.arraycopy(all[index], 0, value, 0, 2);
    }
}
