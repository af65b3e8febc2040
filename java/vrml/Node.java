// Node: a scene node as Java holds it: the plug-in's handle of the node, and
// its fields by name.
package vrml;

import dazu.diri.QeApi;

public class Node extends BaseNode {
    protected String typeName; // the node's type name once asked for

    public Node(int qeNode) {
        super(qeNode);
    }

    public void setBrowser(Browser browser) {
        this.browser = browser;
    }

    public void setTypeName(String name) {
        typeName = name;
    }

    public String getType() {
        if (typeName == null) typeName = QeApi.getNodeNameOfQeObj(qeNode);
        return typeName;
    }

    // The named field of the node, bound to it: its class follows the field's
    // type; null when the node has no such field.
    public Field getField(String name) {
        return Field.forNodeField(qeNode, name, QeApi.getFieldPurposeByName(qeNode, name));
    }

    public Field getExposedField(String name) {
        return getField(name);
    }

    public Field getEventIn(String name) {
        return getField(name);
    }

    public ConstField getEventOut(String name) {
        Field f = getField(name);
        return f instanceof ConstField ? (ConstField) f : null;
    }

    public boolean equals(Object o) {
        return o instanceof Node && ((Node) o).qeNode == qeNode;
    }

    public int hashCode() {
        return qeNode;
    }

    public String toString() {
        return getType();
    }
}
