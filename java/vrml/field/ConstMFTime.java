// ConstMFTime: times in seconds, only read.
package vrml.field;

import vrml.ConstMField;

public class ConstMFTime extends ConstMField {
    public ConstMFTime() {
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
}
