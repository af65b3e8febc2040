// ConstSFBool: true or false, only read.
package vrml.field;

import vrml.ConstField;

public class ConstSFBool extends ConstField {
    public ConstSFBool() {
        super(1);
    }

    public boolean getValue() {
        return readBool();
    }
}
