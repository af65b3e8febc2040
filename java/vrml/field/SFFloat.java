// SFFloat: a float.
package vrml.field;

import vrml.Field;

public class SFFloat extends Field {
    public SFFloat() {
        super(5);
    }

    public float getValue() {
        return (float) readNumber();
    }

    public void setValue(float value) {
        writeNumber(value);
    }
}
