// ConstSFVec3f: a 3-D vector, only read.
package vrml.field;

import vrml.ConstField;

public class ConstSFVec3f extends ConstField {
    public ConstSFVec3f() {
        super(19);
    }

    // The 3 floats into value.
    public void getValue(float[] value) {
        readInto(value, false);
    }
}
