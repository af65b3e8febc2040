// ConstMFString: texts, only read.
package vrml.field;

import vrml.ConstMField;

public class ConstMFString extends ConstMField {
    public ConstMFString() {
        super(14);
    }

    public void getValue(String[] values) {
        readInto(values, false);
    }

    public String get1Value(int index) {
        String[] all = new String[getSize()];
        getValue(all);
        return all[index];
    }
}
