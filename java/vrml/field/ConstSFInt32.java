// ConstSFInt32: a 32-bit integer, only read.
package vrml.field;

import vrml.ConstField;

public class ConstSFInt32 extends ConstField {
    public ConstSFInt32() {
        super(7);
    }

    public int getValue() {
        return (int) readNumber();
    }
}
