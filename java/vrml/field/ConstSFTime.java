// ConstSFTime: a time in seconds, only read.
package vrml.field;

import vrml.ConstField;

public class ConstSFTime extends ConstField {
    public ConstSFTime() {
        super(15);
    }

    public double getValue() {
        return readNumber();
    }
}
