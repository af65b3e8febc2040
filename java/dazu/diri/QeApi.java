// QeApi: the Java programming interface of the plug-in for applets and Java
// Script nodes. Its methods are static natives of the plug-in. Nodes, Script
// fields and field values are ints: handles of the plug-in, never addresses;
// a stale or wrong one gives an empty answer. Purposes: 0 eventOut,
// 1 eventIn, 2 field, 3 exposedField. Arguments named "unused" are kept for
// the callers that pass them.
package dazu.diri;

import vrml.Browser;

public class QeApi {
    private QeApi() {
    }

    // ---- reading a Script field (by handle and purpose) or a node's field (by name) ----
    public static native Object getValueObj(int type, int field, int purpose, Object array,
                                            boolean nested);
    public static native Object getValueObjByName(int type, String name, int node, int unused,
                                                  Object array, boolean nested);
    public static native double getValue(int type, int field, int purpose);
    public static native double getValueByName(int type, String name, int node, int unused);
    public static native boolean getValueBool(int field, int purpose);
    public static native boolean getValueBoolByName(String name, int node, int unused);
    public static native String getValueString(int field, int purpose);
    public static native String getValueStringByName(String name, int node, int unused);
    public static native int getQeNodeOfField(int field, int purpose);
    public static native int getQeNodeOfFieldByName(String name, int node, int unused);
    public static native int getNodeFieldTypeByName(String name, int node);
    public static native int qeGetFieldTypeByName(String name, int node);
    public static native int getFieldPurposeByName(int node, String name);
    public static native int getFieldSize(int field, int purpose);
    public static native int getFieldSizeByName(int node, String name, int unused);
    public static native int getQeNodeSize(int value, int type);
    public static native int getQeNodeFromQeMFNodeByIndex(int value, int index, int type);
    public static native int getQeNodeType(int node);
    public static native int getNodeTypeOfQeObj(int node);
    public static native String getNodeNameOfQeObj(int node);

    // ---- writing ----
    public static native void setValueObj(int type, Object value, int node, int field,
                                          int purpose, boolean nested, int count);
    public static native void setValueObjByName(int type, Object value, int node, String name,
                                                int unused, boolean nested, int count,
                                                int unused2);
    public static native void setValueValue(int type, double value, int node, int field,
                                            int purpose);
    public static native void setValueValueByName(int type, double value, int node, String name,
                                                  int unused, int unused2);
    public static native void setValueBool(boolean value, int node, int field, int purpose);
    public static native void setValueBoolByName(boolean value, int node, String name, int unused,
                                                 int unused2);
    public static native void setValueNode(int unused, int value, int node, int field,
                                           int purpose, boolean unused2);
    public static native void setValueNodeByName(int type, int value, int node, String name,
                                                 int unused, boolean unused2, int unused3);
    public static native void set1ValueObj(int type, int index, Object value, int node, int field,
                                           int purpose, int count);
    public static native void set1ValueValue(int type, int index, double value, int node,
                                             int field, int purpose);
    public static native void set1ValueBool(boolean value, int index, int node, int field,
                                            int purpose);
    public static native void sendEventInWithQeMFNode(int node, String name, int value,
                                                      int unused);
    public static native boolean doubleEquals(double a, double b);

    // ---- the browser and the Script node ----
    // The handle of the Script node's field, eventIn or eventOut (purposes 2,
    // 1, 0) of that name; throws the interface's exception when there is none.
    public static native int qeGetField(String name, int purpose, int node);
    public static native int qeGetFieldType(int field);
    public static native Object getBaseNodeInstFromQeNode(int node);
    public static native String browserGetName();
    public static native String getVersion();
    public static native float getCurrentSpeed();
    public static native float getCurrentFrameRate();
    public static native String getWorldURL();
    public static native void replaceWorld(Object[] nodes);
    // The handle of an MFNode value of the new top nodes, kept by the world.
    public static native int createVrmlFromString(String vrml, int node)
        throws vrml.InvalidVRMLSyntaxException;
    public static native int createVrmlFromURL(String[] url, int unused, String unused2, int node)
        throws vrml.InvalidVRMLSyntaxException;
    public static native void addRoute(int fromNode, String fromEventOut, int toNode,
                                       String toEventIn);
    public static native void deleteRoute(int fromNode, String fromEventOut, int toNode,
                                          String toEventIn);
    public static native void loadURL(String[] url, String[] parameter, int node);
    public static native void setDescription(String description);
    public static native void backwardMenu();
    public static native void setBrowserJavaConsoleMenu(boolean on);
    // The bytes of the file at url, relative to the Script node's own URL.
    public static native byte[] qeWwwGetFile(String url, QeClassLoader loader, int node)
        throws java.io.IOException;

    // The node object the plug-in hands out for node handle node of type id
    // type: qe.Transform for PROTO instances (0), Separators (17) and
    // Transforms (74), qe.Shape for the others.
    public static Object newNodeByType(int node, int type, Browser browser, String name) {
        vrml.node.Node made = (type == 0 || type == 17 || type == 74)
                                  ? new qe.Transform(node) : new qe.Shape(node);
        made.setBrowser(browser);
        made.setTypeName(name);
        return made;
    }
}
