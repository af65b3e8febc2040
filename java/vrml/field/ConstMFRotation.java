// ConstMFRotation: values of a rotation (axis x, y, z, angle) each, only read.
package vrml.field;

import vrml.ConstMField;

public class ConstMFRotation extends ConstMField {
    public ConstMFRotation() {
        super(12);
    }

    // One float array of 4 a value.
    public void getValue(float[][] values) {
        readInto(values, true);
    }

    // 4 floats a value, one after another.
    public void getValue(float[] values) {
        readInto(values, false);
    }

    public void get1Value(int index, float[] value) {
        float[][] all = new float[getSize()][4];
        getValue(all);
        System.arraycopy(all[index], 0, value, 0, 4);
    }
}
