// ConstFloatTuples: the read side of FloatTuples, for the fields of many
// values of a few floats each that are only read.
package vrml.field;

import vrml.ConstMField;

abstract class ConstFloatTuples extends ConstMField {
    private final int arity; // floats a value

    ConstFloatTuples(int type, int arity) {
        super(type);
        this.arity = arity;
    }

    // One float array of `arity` a value.
    public void getValue(float[][] values) {
        readInto(values, true);
    }

    // `arity` floats a value, one after another.
    public void getValue(float[] values) {
        readInto(values, false);
    }

    public void get1Value(int index, float[] value) {
        float[][] all = new float[getSize()][arity];
        getValue(all);
        System.arraycopy(all[index], 0, value, 0, arity);
    }
}
