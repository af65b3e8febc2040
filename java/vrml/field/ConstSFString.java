// ConstSFString: a text, only read.
package vrml.field;

import vrml.ConstField;

public class ConstSFString extends ConstField {
    public ConstSFString() {
        super(13);
    }

    public String getValue() {
        return readString();
    }
}
