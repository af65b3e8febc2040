// jfbrowser.h: the natives of dazu/diri/QeApi that stand for the browser and
// the Script node: references to a Script's own fields, the browser's name
// and version, the world's URL, nodes made from VRML text or files, routes,
// loading URLs, fetching files for a script's class loader, and two menu
// commands.
//
// Nodes, Script fields and MFNode values travel as handles (jfhandle.h). An
// MFNode value made for Java is kept by its Script node and its nodes by the
// world (among the objects out of the scene, which addChildren may take
// back); Java never frees them. Failures raise the scripting interface's or
// the Java library's exceptions, left pending for the Java caller.
#pragma once

#include "jfnative.h"

struct QeMFNode;
struct QeUrlHash;

// What the natives need of the browser frame, the plug-in and the sync
// queue, registered at the plug-in's start; until then each answers failure.
struct QeJFBrowserServices {
    // Opens url in the target params names ("TARGET=frame"); 0 or nonzero.
    int (*loadURL)(const char *url, const char *params);
    // Performs a main-menu command of the current instance.
    void (*menuCommand)(int command);
    // On a thread that is none of the world's own: the local file of url
    // (against base) fetched by the world's task thread, a qeMalloc copy; null
    // when none.
    char *(*requestLocalFile)(const char *url, QeUrlHash *base, QeWorld *world);
    // The same for reading file into world as nodes (relative URLs against base).
    QeMFNode *(*requestNodes)(const char *file, QeUrlHash *base, QeWorld *world);
};
// Installs the services (null members keep what is installed); null restores
// the defaults.
void qeJFsetBrowserServices(const QeJFBrowserServices *services);
// The functions in force (for checks that every one was registered).
const QeJFBrowserServices &qeJFbrowserServices();

enum { QE_JF_MAX_CLASS_FILE = 64 << 20 }; // bytes a class file may have

// The natives of this family, registered with the field natives.
const JRINativeMethod *qeJFbrowserNatives(int *count);

// Nodes read from file for the Script node (relative URLs against the file
// holding it), in its world: on the world's own threads at once, else through
// the task thread. The MFNode value, kept by the node; null when none.
QeMFNode *qeJFcreateVrmlFromFile(const char *file, QeMwScript *script);
// The index of the route of source's eventOut to destination's eventIn in the
// route list of the node owning the eventOut, or -1.
int qeJFfindRoute(QeNode *source, const char *eventOut, QeNode *destination, const char *eventIn);

// ---- the natives (Java arguments in signature order) ----
int32_t native_dazu_diri_QeApi_qeGetField(QeJNIEnv, jref, jref name, int32_t purpose,
                                          int32_t node);
int32_t native_dazu_diri_QeApi_qeGetFieldType(QeJNIEnv, jref, int32_t field);
jref native_dazu_diri_QeApi_getBaseNodeInstFromQeNode(QeJNIEnv, jref, int32_t node);
jref native_dazu_diri_QeApi_browserGetName(QeJNIEnv, jref);
jref native_dazu_diri_QeApi_getVersion(QeJNIEnv, jref);
float native_dazu_diri_QeApi_getCurrentSpeed(QeJNIEnv, jref);
float native_dazu_diri_QeApi_getCurrentFrameRate(QeJNIEnv, jref);
jref native_dazu_diri_QeApi_getWorldURL(QeJNIEnv, jref);
void native_dazu_diri_QeApi_replaceWorld(QeJNIEnv, jref, jref nodes);
int32_t native_dazu_diri_QeApi_createVrmlFromString(QeJNIEnv, jref, jref text, int32_t node);
int32_t native_dazu_diri_QeApi_createVrmlFromURL(QeJNIEnv, jref, jref urls, int32_t, jref,
                                                 int32_t node);
void native_dazu_diri_QeApi_addRoute(QeJNIEnv, jref, int32_t from, jref eventOut, int32_t to,
                                     jref eventIn);
void native_dazu_diri_QeApi_deleteRoute(QeJNIEnv, jref, int32_t from, jref eventOut, int32_t to,
                                        jref eventIn);
void native_dazu_diri_QeApi_loadURL(QeJNIEnv, jref, jref urls, jref params, int32_t node);
void native_dazu_diri_QeApi_setDescription(QeJNIEnv, jref, jref text);
void native_dazu_diri_QeApi_backwardMenu(QeJNIEnv, jref);
void native_dazu_diri_QeApi_setBrowserJavaConsoleMenu(QeJNIEnv, jref, uint8_t);
jref native_dazu_diri_QeApi_qeWwwGetFile(QeJNIEnv, jref, jref url, jref loader, int32_t node);
