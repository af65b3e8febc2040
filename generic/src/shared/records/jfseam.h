// jfseam.h: what the reader and the Script node model need of the Java
// binding: starting a Script's Java object, delivering an event to it and
// shutting it down.
//
// The binding registers its functions here; until it does, no Script runs:
// no object is made, events are refused and shutting down does nothing.
#pragma once

struct QeMwScript;
struct QeNode;

struct QeJavaBinding {
    // The Java object of the Script, made from the code at scriptUrl; null when none.
    void *(*instantiateClass)(const char *scriptUrl, QeMwScript *script);
    // Queues (name, value, time) for the Script's object and runs its event
    // processing: 0, -1 when the Script has no object, or a failure status.
    int (*invokeMethod)(QeMwScript *script, const char *eventInName, void *eventIn, double *time);
    // Calls the object's shutdown() and clears the Script's object: 0.
    int (*shutdownScript)(QeMwScript *script);
};

// Installs the functions (copied); null takes them back.
void qeJFsetBinding(const QeJavaBinding *binding);
// The functions in force (null members where none is registered).
QeJavaBinding qeJFbindingInForce();

void *qeJFinstantiateClass(const char *scriptUrl, QeMwScript *script);
int qeJFinvokeMethod(QeMwScript *script, const char *eventInName, void *eventIn, double *time);
int qeJFshutdownScript(QeMwScript *script);
