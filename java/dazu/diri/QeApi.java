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

    // ---- objects: qe.Transform and qe.Zodevozuzu ----
    // Moves: coordinate system 0 the object's own, 1 the world's, 2 the
    // parent's; combine 0 replaces the object's part there, else adds to it.
    public static native void translate(int node, float[] xyz, int coordsys, int combine);
    public static native void rotate(int node, float[] axisAngle, int coordsys, int combine);
    public static native void rotateAroundLine(int node, float[] axisAngle, float[] point,
                                               int coordsys, int combine);
    public static native void rotateAroundBBoxCenter(int node, float[] axisAngle, int coordsys,
                                                     int combine);
    // Into out and returned: mode 0 the local translation (the rotation
    // field), 1 the world's; null for another mode or a short array.
    public static native float[] getTranslation(int node, int mode, float[] out);
    public static native float[] getRotation(int node, int mode, float[] out);
    // Postures of a kinematic body.
    public static native void setFrame(int node, int frame);
    public static native void setNextPosture(int node);
    public static native void setPrevPosture(int node);
    public static native int getFrame(int node);
    public static native int getFrameNum(int node);

    // ---- Shape nodes: qe.Shape ----
    // Colour codes: 1 ambient, 2 diffuse, 3 specular, 4 emissive.
    public static native float[] getColor(int shape, int code, float[] out);
    public static native void setColor(int shape, int code, float[] rgb);
    public static native float getShininess(int shape);
    public static native float getTransparency(int shape);
    public static native void setShininess(int shape, float value);
    public static native void setTransparency(int shape, float value);
    public static native void play3DMovie(int shape);
    public static native void pause3DMovie(int shape);
    public static native void set3DMovieSpeed(int shape, float speed);
    public static native float get3DMovieSpeed(int shape);
    public static native int get3DMovieFrame(int shape);
    public static native int get3DMovieFrameNum(int shape);
    public static native void set3DMovieFrame(int shape, int frame);
    public static native void set3DMovieNextFrame(int shape);
    public static native void set3DMoviePrevFrame(int shape);
    // Not served: fixed answers.
    public static native String[] getTextureFilename(int shape);
    public static native float getTextureFraction(int shape);
    public static native void setTextureFilename(int shape, String[] names);
    public static native float setTextureFraction(int shape, float fraction);
    public static native void setAmbientIntensity(int shape, float intensity);
    public static native float getAmbientIntensity(int shape);
    public static native void setComment(int node, String comment);
    public static native String getName(int node);
    public static native String getComment(int node);

    // ---- the shared world ----
    // The user's own person; null without a world.
    public static native vrml.node.Node getPerson();
    // True when this browser is the world's master or not connected.
    public static native boolean amIMaster();
    // 0 idle, 1 connecting, 2 connected, 3 closing.
    public static native int getSockState();
    public static native void sendKeepConnection(boolean keep);
    // Sends the object's place to the others.
    public static native void updateObject(int node);
    public static native void sendApplSpecificMsg(int node, String name, String value);
    public static native void sendApplSpecificMsgWithDist(int node, String name, String value,
                                                          int distance);
    public static native void sendSetAttribute(int node, String attribute);
    // The colour room's avatar: its colour string and its path.
    public static native void setAvtroomAvatarColor(String colour);
    public static native String getAvtroomAvatarColor();
    public static native String getAvtroomAvatarURL();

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
