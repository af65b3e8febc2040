// SFVec3f: a 3-D vector.
package vrml.field;

import vrml.Field;

public class SFVec3f extends Field {
    public SFVec3f() {
        super(19);
    }

    // The 3 floats into value.
    public void getValue(float[] value) {
        readInto(value, false);
    }

    public void setValue(float[] value) {
        writeObject(value, false, 3);
    }

    public void setValue(float a, float b, float c) {
        setValue(new float[] {a, b, c});
    }
}
