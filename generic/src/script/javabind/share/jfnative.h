// jfnative.h: the field natives of dazu/diri/QeApi: Java code reads and
// writes the fields of Script nodes (by field handle and purpose) and of any
// node (by handle and field name), in the Java forms of jffield.h.
//
// Nodes, Script fields and field values reach Java as handles (jfhandle.h);
// a handle that is unknown, stale or of another kind gives the empty result
// (null, 0, 0.0, false) and a warning, as does a Java type that is not the
// field's. Writes from the world's own threads (the browser's, its loader and
// task thread) act at once, routes included; writes from any other Java
// thread are queued for the world's next tick. Reads off the world's own
// threads hold the instance's object semaphore (on them the tick holds it).
//
// Each native takes the JNI environment and class first, as registered, and
// works with the browser's environment of the thread (qeJFgetEnv).
#pragma once

#include "jri.h"

#include <cstdint>

struct QeInstance;
struct QeMwScript;
struct QeMwScriptField;
struct QeNode;
struct QeWorld;

// Purposes of a Script field as Java sees it.
enum QeJFPurpose {
    QE_JF_NO_PURPOSE = -1,
    QE_JF_EVENT_OUT = 0,
    QE_JF_EVENT_IN = 1,
    QE_JF_FIELD = 2,
    QE_JF_EXPOSED_FIELD = 3,
};

// What the natives need of the thread scheduler, which registers it at its
// start-up; until then every thread counts as the world's own and nothing is
// locked.
struct QeJFThreadServices {
    int (*isMainThread)(QeWorld *world);   // 1 on the threads of the world's instance
    void (*lockObjects)(QeInstance *inst); // the instance's object semaphore
    void (*unlockObjects)(QeInstance *inst);
};
// Installs the services (null members keep the defaults; null restores them).
void qeJFsetThreadServices(const QeJFThreadServices *services);
// The functions in force (for checks that every one was registered).
const QeJFThreadServices &qeJFthreadServices();
// 1 when the calling thread is one of the world's own (the registered test).
int qeJFisWorldThread(QeWorld *world);
// Holds the objects of the world's instance while it lives, when the calling
// thread is none of the world's own (on those the tick holds them).
struct QeJFObjectsHeld {
    QeInstance *held; // the instance whose objects are held; null when none
    explicit QeJFObjectsHeld(QeWorld *world);
    ~QeJFObjectsHeld();
    QeJFObjectsHeld(const QeJFObjectsHeld &) = delete;
    QeJFObjectsHeld &operator=(const QeJFObjectsHeld &) = delete;
};

// The handles of a node and of a Script's field entry, for the natives that
// hand them to Java (0 for null).
int32_t qeJFnodeHandle(QeNode *node);
int32_t qeJFfieldHandle(QeMwScriptField *field, QeMwScript *script);

// Sets a Script field by its entry: eventOut (0) sends the value along the
// Script's routes, eventIn (1) delivers it to the script, field (2) stores it,
// exposedField (3) does nothing; queued by name off the world's own threads.
// 0, or -1 (nothing done) for a node that is no Script or a failure.
int qeJFsetFieldValue(QeMwScriptField *field, QeNode *node, int purpose, void *value);
// Sets the named field of any node, or queues it off the world's own
// threads; the callee copies the value. 0 or -1.
int qeJFsetNodeFieldByName(QeNode *node, const char *name, int type, void *value);

// The purpose of a row kind of the reader's field tables (1 exposedField,
// 2 field, 3 eventOut, 4 eventIn); -1 for any other.
int qeJFpurposeOfKind(int kind);

// The natives of QeApi registered by register_dazu_diri_QeApi.
const JRINativeMethod *qeJFfieldNatives(int *count);

// ---- the natives (Java arguments in signature order) ----
typedef void *QeJNIEnv; // the virtual machine's own environment, unused

jref native_dazu_diri_QeApi_getValueObj(QeJNIEnv, jref, int32_t type, int32_t field,
                                        int32_t purpose, jref array, uint8_t nested);
jref native_dazu_diri_QeApi_getValueObjByName(QeJNIEnv, jref, int32_t type, jref name,
                                              int32_t node, int32_t, jref array, uint8_t nested);
double native_dazu_diri_QeApi_getValue(QeJNIEnv, jref, int32_t, int32_t field, int32_t purpose);
double native_dazu_diri_QeApi_getValueByName(QeJNIEnv, jref, int32_t, jref name, int32_t node,
                                             int32_t);
uint8_t native_dazu_diri_QeApi_getValueBool(QeJNIEnv, jref, int32_t field, int32_t purpose);
uint8_t native_dazu_diri_QeApi_getValueBoolByName(QeJNIEnv, jref, jref name, int32_t node,
                                                  int32_t);
jref native_dazu_diri_QeApi_getValueString(QeJNIEnv, jref, int32_t field, int32_t purpose);
jref native_dazu_diri_QeApi_getValueStringByName(QeJNIEnv, jref, jref name, int32_t node, int32_t);
int32_t native_dazu_diri_QeApi_getQeNodeOfField(QeJNIEnv, jref, int32_t field, int32_t purpose);
int32_t native_dazu_diri_QeApi_getQeNodeOfFieldByName(QeJNIEnv, jref, jref name, int32_t node,
                                                      int32_t);
int32_t native_dazu_diri_QeApi_getNodeFieldTypeByName(QeJNIEnv, jref, jref name, int32_t node);
int32_t native_dazu_diri_QeApi_qeGetFieldTypeByName(QeJNIEnv, jref, jref name, int32_t node);
int32_t native_dazu_diri_QeApi_getFieldPurposeByName(QeJNIEnv, jref, int32_t node, jref name);
int32_t native_dazu_diri_QeApi_getFieldSize(QeJNIEnv, jref, int32_t field, int32_t purpose);
int32_t native_dazu_diri_QeApi_getFieldSizeByName(QeJNIEnv, jref, int32_t node, jref name, int32_t);
int32_t native_dazu_diri_QeApi_getQeNodeSize(QeJNIEnv, jref, int32_t value, int32_t type);
int32_t native_dazu_diri_QeApi_getQeNodeFromQeMFNodeByIndex(QeJNIEnv, jref, int32_t value,
                                                            int32_t index, int32_t type);
int32_t native_dazu_diri_QeApi_getQeNodeType(QeJNIEnv, jref, int32_t node);
int32_t native_dazu_diri_QeApi_getNodeTypeOfQeObj(QeJNIEnv, jref, int32_t node);
jref native_dazu_diri_QeApi_getNodeNameOfQeObj(QeJNIEnv, jref, int32_t node);
void native_dazu_diri_QeApi_setValueObj(QeJNIEnv, jref, int32_t type, jref object, int32_t node,
                                        int32_t field, int32_t purpose, uint8_t nested,
                                        int32_t count);
void native_dazu_diri_QeApi_setValueObjByName(QeJNIEnv, jref, int32_t type, jref object,
                                              int32_t node, jref name, int32_t, uint8_t nested,
                                              int32_t count, int32_t);
void native_dazu_diri_QeApi_setValueValue(QeJNIEnv, jref, int32_t type, double value, int32_t node,
                                          int32_t field, int32_t purpose);
void native_dazu_diri_QeApi_setValueValueByName(QeJNIEnv, jref, int32_t type, double value,
                                                int32_t node, jref name, int32_t, int32_t);
void native_dazu_diri_QeApi_setValueBool(QeJNIEnv, jref, uint8_t value, int32_t node,
                                         int32_t field, int32_t purpose);
void native_dazu_diri_QeApi_setValueBoolByName(QeJNIEnv, jref, uint8_t value, int32_t node,
                                               jref name, int32_t, int32_t);
void native_dazu_diri_QeApi_setValueNode(QeJNIEnv, jref, int32_t, int32_t valueNode, int32_t node,
                                         int32_t field, int32_t purpose, uint8_t);
void native_dazu_diri_QeApi_setValueNodeByName(QeJNIEnv, jref, int32_t type, int32_t valueNode,
                                               int32_t node, jref name, int32_t, uint8_t, int32_t);
void native_dazu_diri_QeApi_set1ValueObj(QeJNIEnv, jref, int32_t type, int32_t index, jref object,
                                         int32_t node, int32_t field, int32_t purpose,
                                         int32_t count);
void native_dazu_diri_QeApi_set1ValueValue(QeJNIEnv, jref, int32_t type, int32_t index,
                                           double value, int32_t node, int32_t field,
                                           int32_t purpose);
void native_dazu_diri_QeApi_set1ValueBool(QeJNIEnv, jref, uint8_t value, int32_t index,
                                          int32_t node, int32_t field, int32_t purpose);
void native_dazu_diri_QeApi_sendEventInWithQeMFNode(QeJNIEnv, jref, int32_t node, jref name,
                                                    int32_t value, int32_t);
uint8_t native_dazu_diri_QeApi_doubleEquals(QeJNIEnv, jref, double a, double b);
