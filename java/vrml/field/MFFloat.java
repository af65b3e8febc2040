// MFFloat: floats.
package vrml.field;

import vrml.MField;

public class MFFloat extends MField {
    public MFFloat() {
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

    public void setValue(float[] values) {
        writeObject(values, false, values.length);
    }

    public void setValue(int size, float[] values) {
        writeObject(values, false, size);
    }

    public void set1Value(int index, float value) {
        write1Number(index, value);
    }
}
