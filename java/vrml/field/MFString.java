// MFString: texts.
package vrml.field;

import vrml.MField;

public class MFString extends MField {
    public MFString() {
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

    public void setValue(String[] values) {
        writeObject(values, false, values.length);
    }

    public void setValue(int size, String[] values) {
        writeObject(values, false, size);
    }

    public void set1Value(int index, String value) {
        write1Object(index, value);
    }
}
