// SFTime: a time in seconds.
package vrml.field;

import vrml.Field;

public class SFTime extends Field {
    public SFTime() {
        super(15);
    }

    public double getValue() {
        return readNumber();
    }

    public void setValue(double value) {
        writeNumber(value);
    }
}
