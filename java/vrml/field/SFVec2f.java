// SFVec2f: a 2-D vector.
package vrml.field;

import vrml.Field;

public class SFVec2f extends Field {
    public SFVec2f() {
        super(17);
    }

    // The 2 floats into value.
    public void getValue(float[] value) {
        readInto(value, false);
    }

    public void setValue(float[] value) {
        writeObject(value, false, 2);
    }

    public void setValue(float a, float b) {
        setValue(new float[] {a, b});
    }
}
