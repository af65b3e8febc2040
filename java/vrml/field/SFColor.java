// SFColor: a colour (red, green, blue).
package vrml.field;

import vrml.Field;

public class SFColor extends Field {
    public SFColor() {
        super(3);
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
