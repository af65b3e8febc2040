// ConstMFNode: nodes, only read.
package vrml.field;

import vrml.ConstMField;
import vrml.Node;

public class ConstMFNode extends ConstMField {
    public ConstMFNode() {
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
}
