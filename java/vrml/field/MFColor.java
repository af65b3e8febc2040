// MFColor: values of a colour (red, green, blue) each.
package vrml.field;

import vrml.MField;

public class MFColor extends MField {
    public MFColor() {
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

    public void setValue(float[][] values) {
        writeObject(values, true, values.length);
    }

    // The first size values of 3 floats each.
    public void setValue(int size, float[] values) {
        writeObject(values, false, size * 3);
    }

    public void setValue(float[] values) {
        writeObject(values, false, values.length);
    }

    public void set1Value(int index, float[] value) {
        write1Object(index, value);
    }
}
