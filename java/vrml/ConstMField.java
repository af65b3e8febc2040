// ConstMField: a field of many values that is only read.
package vrml;

public abstract class ConstMField extends MField {
    protected ConstMField(int type) {
        super(type);
    }
}
