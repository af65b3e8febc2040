// MFColor: values of a colour (red, green, blue) each.
package vrml.field;

public class MFColor extends FloatTuples {
    public MFColor() {
        super(4, 3);
    }
}
