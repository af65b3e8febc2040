// MFVec2f: values of a 2-D vector each.
package vrml.field;

public class MFVec2f extends FloatTuples {
    public MFVec2f() {
        super(18, 2);
    }
}
