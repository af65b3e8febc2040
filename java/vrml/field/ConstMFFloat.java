// ConstMFFloat: floats, only read.
package vrml.field;

import vrml.ConstMField;

public class ConstMFFloat extends ConstMField {
    public ConstMFFloat() {
        super(6);
    }

    public void getValue(float[] values) {
        readInto(values, false);
    }

    public float[] getValue() {
        float[] values = new float[getSize()];
        readInto(values, false);
        return values;
    }

    public float get1Value(int index) {
        return getValue()[index];
    }
}
