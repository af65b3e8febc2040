// ConstSFFloat: a float, only read.
package vrml.field;

import vrml.ConstField;

public class ConstSFFloat extends ConstField {
    public ConstSFFloat() {
        super(5);
    }

    public float getValue() {
        return (float) readNumber();
    }
}
