// MFVec2f: values of a 2-D vector each.
package vrml.field;

import vrml.MField;

public class MFVec2f extends MField {
    public MFVec2f() {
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

    public void setValue(float[][] values) {
        writeObject(values, true, values.length);
    }

    // The first size values of 2 floats each.
    public void setValue(int size, float[] values) {
        writeObject(values, false, size * 2);
    }

    public void setValue(float[] values) {
        writeObject(values, false, values.length);
    }

    public void set1Value(int index, float[] value) {
        write1Object(index, value);
    }
}
