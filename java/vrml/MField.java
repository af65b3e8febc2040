// MField: a field of many values.
package vrml;

public abstract class MField extends Field {
    protected MField(int type) {
        super(type);
    }

    public int getSize() {
        return readSize();
    }
}
