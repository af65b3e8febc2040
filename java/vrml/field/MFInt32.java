// MFInt32: 32-bit integers.
package vrml.field;

import vrml.MField;

public class MFInt32 extends MField {
    public MFInt32() {
        super(8);
    }

    public void getValue(int[] values) {
        readInto(values, false);
    }

    public int[] getValue() {
        int[] values = new int[getSize()];
        readInto(values, false);
        return values;
    }

    public int get1Value(int index) {
        return getValue()[index];
    }

    public void setValue(int[] values) {
        writeObject(values, false, values.length);
    }

    public void setValue(int size, int[] values) {
        writeObject(values, false, size);
    }

    public void set1Value(int index, int value) {
        write1Number(index, value);
    }
}
