// SFBool: true or false.
package vrml.field;

import vrml.Field;

public class SFBool extends Field {
    public SFBool() {
        super(1);
    }

    public boolean getValue() {
        return readBool();
    }

    public void setValue(boolean value) {
        writeBool(value);
    }
}
