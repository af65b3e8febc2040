// ConstMFInt32: 32-bit integers, only read.
package vrml.field;

import vrml.ConstMField;

public class ConstMFInt32 extends ConstMField {
    public ConstMFInt32() {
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
}
