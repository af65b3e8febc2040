// SFRotation: a rotation (axis x, y, z, angle).
package vrml.field;

import vrml.Field;

public class SFRotation extends Field {
    public SFRotation() {
        super(11);
    }

    // The 4 floats into value.
    public void getValue(float[] value) {
        readInto(value, false);
    }

    public void setValue(float[] value) {
        writeObject(value, false, 4);
    }

    public void setValue(float a, float b, float c, float d) {
        setValue(new float[] {a, b, c, d});
    }
}
