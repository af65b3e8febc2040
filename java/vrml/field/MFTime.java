// MFTime: times in seconds.
package vrml.field;

import vrml.MField;

public class MFTime extends MField {
    public MFTime() {
        super(16);
    }

    public void getValue(double[] values) {
        readInto(values, false);
    }

    public double[] getValue() {
        double[] values = new double[getSize()];
        readInto(values, false);
        return values;
    }

    public double get1Value(int index) {
        return getValue()[index];
    }

    public void setValue(double[] values) {
        writeObject(values, false, values.length);
    }

    public void setValue(int size, double[] values) {
        writeObject(values, false, size);
    }

    public void set1Value(int index, double value) {
        write1Number(index, value);
    }
}
