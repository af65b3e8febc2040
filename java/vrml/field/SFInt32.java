// SFInt32: a 32-bit integer.
package vrml.field;

import vrml.Field;

public class SFInt32 extends Field {
    public SFInt32() {
        super(7);
    }

    public int getValue() {
        return (int) readNumber();
    }

    public void setValue(int value) {
        writeNumber(value);
    }
}
