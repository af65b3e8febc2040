// MFVec3f: values of a 3-D vector each.
package vrml.field;

public class MFVec3f extends FloatTuples {
    public MFVec3f() {
        super(20, 3);
    }
}
