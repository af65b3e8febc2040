// Field: a VRML field as Java sees it, bound either to a Script's field entry
// (a field handle and a purpose) or to a named field of a node (a node handle
// and the name). Every read and write goes to the plug-in at once; the field
// classes of vrml.field are thin typed views over the helpers here.
package vrml;

import dazu.diri.QeApi;

public abstract class Field implements Cloneable {
    protected final int type; // the VRML type code of the field
    protected int node;       // the node's handle (for a Script field: the Script's)
    protected int field;      // the Script field entry's handle; 0 for a field by name
    protected int purpose;    // 0 eventOut, 1 eventIn, 2 field, 3 exposedField
    protected String name;    // the field's name, for a field by name

    protected Field(int type) {
        this.type = type;
    }

    // Binds the view to a Script's field entry.
    public Field bindScriptField(int node, int field, int purpose) {
        this.node = node;
        this.field = field;
        this.purpose = purpose;
        this.name = null;
        return this;
    }

    // Binds the view to the named field of a node.
    public Field bindNodeField(int node, String name, int purpose) {
        this.node = node;
        this.field = 0;
        this.purpose = purpose;
        this.name = name;
        return this;
    }

    public int getType() {
        return type;
    }

    public Object clone() {
        try {
            return super.clone();
        } catch (CloneNotSupportedException e) {
            throw new InternalError(e);
        }
    }

    // The view of a node's named field, of the class its type and purpose
    // ask for; null when the node's type has no such field.
    public static Field forNodeField(int node, String name, int purpose) {
        Field f = vrml.field.FieldTypes.make(QeApi.qeGetFieldTypeByName(name, node), purpose == 0);
        return f == null ? null : f.bindNodeField(node, name, purpose);
    }

    private boolean byName() {
        return field == 0;
    }

    // ---- reading ----
    protected Object readInto(Object array, boolean nested) {
        return byName() ? QeApi.getValueObjByName(type, name, node, 0, array, nested)
                        : QeApi.getValueObj(type, field, purpose, array, nested);
    }

    protected double readNumber() {
        return byName() ? QeApi.getValueByName(type, name, node, 0)
                        : QeApi.getValue(type, field, purpose);
    }

    protected boolean readBool() {
        return byName() ? QeApi.getValueBoolByName(name, node, 0)
                        : QeApi.getValueBool(field, purpose);
    }

    protected String readString() {
        return byName() ? QeApi.getValueStringByName(name, node, 0)
                        : QeApi.getValueString(field, purpose);
    }

    // The node of an SFNode field, or the handle of any other value.
    protected int readHandle() {
        return byName() ? QeApi.getQeNodeOfFieldByName(name, node, 0)
                        : QeApi.getQeNodeOfField(field, purpose);
    }

    protected int readSize() {
        return byName() ? QeApi.getFieldSizeByName(node, name, 0)
                        : QeApi.getFieldSize(field, purpose);
    }

    // ---- writing ----
    protected void writeObject(Object value, boolean nested, int count) {
        if (byName())
            QeApi.setValueObjByName(type, value, node, name, 0, nested, count, 0);
        else
            QeApi.setValueObj(type, value, node, field, purpose, nested, count);
    }

    protected void writeNumber(double value) {
        if (byName())
            QeApi.setValueValueByName(type, value, node, name, 0, 0);
        else
            QeApi.setValueValue(type, value, node, field, purpose);
    }

    protected void writeBool(boolean value) {
        if (byName())
            QeApi.setValueBoolByName(value, node, name, 0, 0);
        else
            QeApi.setValueBool(value, node, field, purpose);
    }

    protected void writeNode(int value) {
        if (byName())
            QeApi.setValueNodeByName(type, value, node, name, 0, false, 0);
        else
            QeApi.setValueNode(type, value, node, field, purpose, false);
    }

    // Element index of a Script's MF field (an eventOut sends that one value).
    protected void write1Object(int index, Object value) {
        QeApi.set1ValueObj(type, index, value, node, field, purpose, -1);
    }

    protected void write1Number(int index, double value) {
        QeApi.set1ValueValue(type, index, value, node, field, purpose);
    }
}
