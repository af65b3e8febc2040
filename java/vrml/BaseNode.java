// BaseNode: what every node a script sees has: the plug-in's handle of the
// node, its type name and the browser of its world.
package vrml;

public abstract class BaseNode {
    protected int qeNode;      // the plug-in's handle of the node
    protected Browser browser; // the world's browser, may be null

    protected BaseNode() {
    }

    protected BaseNode(int qeNode) {
        this.qeNode = qeNode;
    }

    // The handle of the node.
    public int qeObj() {
        return qeNode;
    }

    public Browser getBrowser() {
        return browser;
    }

    public abstract String getType();
}
