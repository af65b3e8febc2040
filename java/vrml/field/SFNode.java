// SFNode: one node or none.
package vrml.field;

import dazu.diri.QeApi;
import vrml.Field;
import vrml.Node;

public class SFNode extends Field {
    public SFNode() {
        super(9);
    }

    // The node, null for none.
    public Node getValue() {
        int node = readHandle();
        return node == 0 ? null
                         : (Node) QeApi.newNodeByType(node, QeApi.getQeNodeType(node), null, null);
    }

    public void setValue(Node value) {
        writeNode(value == null ? 0 : value.qeObj());
    }
}
