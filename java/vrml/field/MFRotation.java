// MFRotation: values of a rotation (axis x, y, z, angle) each.
package vrml.field;

import vrml.MField;

public class MFRotation extends MField {
    public MFRotation() {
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

    public void setValue(float[][] values) {
        writeObject(values, true, values.length);
    }

    // The first size values of 4 floats each.
    public void setValue(int size, float[] values) {
        writeObject(values, false, size * 4);
    }

    public void setValue(float[] values) {
        writeObject(values, false, values.length);
    }

    public void set1Value(int index, float[] value) {
        write1Object(index, value);
    }
}
