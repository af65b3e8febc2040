// ConstMFColor: values of a colour (red, green, blue) each, only read.
package vrml.field;

public class ConstMFColor extends ConstFloatTuples {
    public ConstMFColor() {
        super(4, 3);
    }
}
