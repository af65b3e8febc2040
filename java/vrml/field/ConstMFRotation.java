// ConstMFRotation: values of a rotation (axis x, y, z, angle) each, only read.
package vrml.field;

public class ConstMFRotation extends ConstFloatTuples {
    public ConstMFRotation() {
        super(12, 4);
    }
}
