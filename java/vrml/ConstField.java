// ConstField: a field that is only read (an eventOut as a script receives it).
package vrml;

public abstract class ConstField extends Field {
    protected ConstField(int type) {
        super(type);
    }
}
