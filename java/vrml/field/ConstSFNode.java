// ConstSFNode: one node or none, only read.
package vrml.field;

import dazu.diri.QeApi;
import vrml.ConstField;
import vrml.Node;

public class ConstSFNode extends ConstField {
    public ConstSFNode() {
        super(9);
    }

    // The node, null for none.
    public Node getValue() {
        int node = readHandle();
        return node == 0 ? null
                         : (Node) QeApi.newNodeByType(node, QeApi.getQeNodeType(node), null, null);
    }
}
