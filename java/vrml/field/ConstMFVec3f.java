// ConstMFVec3f: values of a 3-D vector each, only read.
package vrml.field;

public class ConstMFVec3f extends ConstFloatTuples {
    public ConstMFVec3f() {
        super(20, 3);
    }
}
