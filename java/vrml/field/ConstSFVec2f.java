// ConstSFVec2f: a 2-D vector, only read.
package vrml.field;

import vrml.ConstField;

public class ConstSFVec2f extends ConstField {
    public ConstSFVec2f() {
        super(17);
    }

    // The 2 floats into value.
    public void getValue(float[] value) {
        readInto(value, false);
    }
}
