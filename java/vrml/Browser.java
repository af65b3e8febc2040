// Browser: the world's browser as a script sees it: its name and version, the
// world's URL, nodes made from VRML text or files, routes, and loading URLs.
// Each call goes to the plug-in at once, on behalf of the script's node.
package vrml;

import dazu.diri.QeApi;

public class Browser {
    private static final int MF_NODE = 10; // the type code of MFNode

    private final int node; // the handle of the Script node the browser serves; 0 none

    public Browser() {
        this(0);
    }

    public Browser(int node) {
        this.node = node;
    }

    public String getName() {
        return QeApi.browserGetName();
    }

    public String getVersion() {
        return QeApi.getVersion();
    }

    public float getCurrentSpeed() {
        return QeApi.getCurrentSpeed();
    }

    public float getCurrentFrameRate() {
        return QeApi.getCurrentFrameRate();
    }

    public String getWorldURL() {
        return QeApi.getWorldURL();
    }

    public void replaceWorld(BaseNode[] nodes) {
        QeApi.replaceWorld(nodes);
    }

    // The top nodes read from the text; they belong to the world.
    public BaseNode[] createVrmlFromString(String vrml) throws InvalidVRMLSyntaxException {
        return nodesOf(QeApi.createVrmlFromString(vrml, node));
    }

    // The top nodes of the first of the URLs that gives any, also sent to
    // eventIn event of node when both are given.
    public BaseNode[] createVrmlFromURL(String[] url, BaseNode target, String event)
        throws InvalidVRMLSyntaxException {
        int nodes = QeApi.createVrmlFromURL(url, 0, event, node);
        if (nodes != 0 && target != null && event != null)
            QeApi.sendEventInWithQeMFNode(target.qeObj(), event, nodes, 0);
        return nodesOf(nodes);
    }

    public void addRoute(BaseNode fromNode, String fromEventOut, BaseNode toNode,
                         String toEventIn) {
        QeApi.addRoute(handle(fromNode), fromEventOut, handle(toNode), toEventIn);
    }

    public void deleteRoute(BaseNode fromNode, String fromEventOut, BaseNode toNode,
                            String toEventIn) {
        QeApi.deleteRoute(handle(fromNode), fromEventOut, handle(toNode), toEventIn);
    }

    public void loadURL(String[] url, String[] parameter) {
        QeApi.loadURL(url, parameter, node);
    }

    public void setDescription(String description) {
        QeApi.setDescription(description);
    }

    public String toString() {
        return getName() + " " + getVersion();
    }

    private static int handle(BaseNode n) {
        return n == null ? 0 : n.qeObj();
    }

    // Java nodes for the nodes of an MFNode value the plug-in handed out.
    private BaseNode[] nodesOf(int value) {
        if (value == 0) return new BaseNode[0];
        BaseNode[] nodes = new BaseNode[QeApi.getQeNodeSize(value, MF_NODE)];
        for (int i = 0; i < nodes.length; i++) {
            int n = QeApi.getQeNodeFromQeMFNodeByIndex(value, i, MF_NODE);
            nodes[i] = (BaseNode) QeApi.newNodeByType(n, QeApi.getQeNodeType(n), this, null);
        }
        return nodes;
    }
}
