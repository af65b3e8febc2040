// ConstSFRotation: a rotation (axis x, y, z, angle), only read.
package vrml.field;

import vrml.ConstField;

public class ConstSFRotation extends ConstField {
    public ConstSFRotation() {
        super(11);
    }

    // The 4 floats into value.
    public void getValue(float[] value) {
        readInto(value, false);
    }
}
