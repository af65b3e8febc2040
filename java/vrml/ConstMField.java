// ConstMField: a field of many values that is only read, as an MF eventIn's
// value reaches a script (an event's value is a ConstField).
package vrml;

public abstract class ConstMField extends ConstField {
    protected ConstMField(int type) {
        super(type);
    }

    public int getSize() {
        return readSize();
    }
}
