// FloatTuples: what the fields of many values of a few floats each (colours,
// 2-D and 3-D vectors, rotations) share: reading and writing them as one array
// a value or as all their floats one after another.
package vrml.field;

import vrml.MField;

abstract class FloatTuples extends MField {
    private final int arity; // floats a value

    FloatTuples(int type, int arity) {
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

    public void setValue(float[][] values) {
        writeObject(values, true, values.length);
    }

    // The first size values of `arity` floats each.
    public void setValue(int size, float[] values) {
        writeObject(values, false, size * arity);
    }

    public void setValue(float[] values) {
        writeObject(values, false, values.length);
    }

    public void set1Value(int index, float[] value) {
        write1Object(index, value);
    }
}
