// SFString: a text.
package vrml.field;

import vrml.Field;

public class SFString extends Field {
    public SFString() {
        super(13);
    }

    public String getValue() {
        return readString();
    }

    public void setValue(String value) {
        writeObject(value, false, -1);
    }
}
