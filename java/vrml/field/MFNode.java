// MFNode: nodes.
package vrml.field;

import vrml.MField;
import vrml.Node;

public class MFNode extends MField {
    public MFNode() {
        super(10);
    }

    // Node objects into values; elements whose node is gone keep what they held.
    public void getValue(Node[] values) {
        readInto(values, false);
    }

    public Node get1Value(int index) {
        Node[] all = new Node[getSize()];
        getValue(all);
        return all[index];
    }

    public void setValue(Node[] values) {
        writeObject(values, false, values.length);
    }

    public void setValue(int size, Node[] values) {
        writeObject(values, false, size);
    }
}
