// ConstSFColor: a colour (red, green, blue), only read.
package vrml.field;

import vrml.ConstField;

public class ConstSFColor extends ConstField {
    public ConstSFColor() {
        super(3);
    }

    // The 3 floats into value.
    public void getValue(float[] value) {
        readInto(value, false);
    }
}
