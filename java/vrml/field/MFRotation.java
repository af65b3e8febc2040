// MFRotation: values of a rotation (axis x, y, z, angle) each.
package vrml.field;

public class MFRotation extends FloatTuples {
    public MFRotation() {
        super(12, 4);
    }
}
