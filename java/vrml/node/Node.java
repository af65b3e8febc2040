// Node: the scripting interface's node class; the plug-in's node classes
// (qe.Shape, qe.Transform, qe.Zodevozuzu) extend it.
package vrml.node;

public class Node extends vrml.Node {
    public Node(int qeNode) {
        super(qeNode);
    }
}
