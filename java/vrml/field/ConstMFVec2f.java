// ConstMFVec2f: values of a 2-D vector each, only read.
package vrml.field;

public class ConstMFVec2f extends ConstFloatTuples {
    public ConstMFVec2f() {
        super(18, 2);
    }
}
