// ConstMFColor: values of a colour (red, green, blue) each, only read.
package vrml.field;

import vrml.ConstMField;

public class ConstMFColor extends ConstMField {
    public ConstMFColor() {
        super(4);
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
