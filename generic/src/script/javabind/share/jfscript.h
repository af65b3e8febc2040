// jfscript.h: Java Script nodes: a Script whose url names a Java class is run
// by an object of that class, loaded through the plug-in's class loader
// (dazu/diri/QeClassLoader) from the world's site. The object is made once
// the world has been read, is handed each event that reaches an eventIn of
// the node (queued, then processed, in one call on the thread that sent it),
// and is shut down when the node goes.
//
// Every call into Java is framed (QeJFLocalFrame): the threads that deliver
// events never return to Java, and a local reference per event would stay
// for ever. Time stamps reach Java exactly (jri.h carries doubles whole).
//
// A world's classes run confined (jfguard.h), and only when the runtime can
// confine them. Every call of the script's code is watched: one stopped for
// running past its bounds or by the browser, or ended by the runtime's memory
// running out, disables the script with one log line (its objects are let
// go, and it is called no more); a refusal of the confinement that the script
// leaves uncaught is told in the log. The threads a script's classes start
// end when the script does: disabled, or shut down with its node.
//
// A script whose world's load was stopped before it started is not started
// (a disabled record): a stop of the load holds for every script still to
// come, those the load's later reads would start too.
#pragma once

#include "jri.h"

struct QeMwScript;
struct QeMwScriptField;

// One started Script node (from qeMalloc; QeMwScript::scriptObject points to it).
struct QeScriptInstance {
    jref object;            // the script object, a global reference; null when none
    int unused;             // kept 0
    double timeStamp;       // time stamp of the last event processed on its own, 0 at start
    JRIMethodID addEvQueue; // "__add_evqueue" of the object's class
    JRIMethodID doEvProc;   // "__do_ev_proc" of the object's class
    int disabled;           // 1 once a call of it was stopped: it is called no more
    jref loader;            // its class loader, a global reference; null once its threads ended
};

// The class name of a script URL: its last path element, cut at its first
// '.' (a '.' in the URL's first character stays). "/dir/MyScript.class" gives
// "MyScript", "a.b/Cls.x.y" "Cls", "Plain" "Plain". Written into out (size
// bytes, cut to fit); out.
char *qeJFclassNameOfUrl(const char *url, char *out, int size);

// Starts the script of the node: loader (told the URL of the world holding
// the node), object, "initBaseNode" (node, null, "Script"), "initialize" (an
// exception it raises is cleared). The record, also stored in the node;
// null (the node's pointer cleared) for a null or empty url, without Java,
// without the confinement, or when the class cannot be had or made ("Error in
// qeJFinstantiateClass:"). A script stopped while it was being made or
// initialised gets a disabled record.
QeScriptInstance *qeJFinstantiateScriptClass(const char *url, QeMwScript *script);
// Hands one event to the node's script: "__add_evqueue" (name, eventIn
// handle, *timeStamp), then "__do_ev_proc"; pending exceptions are cleared.
// 0; -1 without record or with a disabled one, or with "qeJFinvokeMethod: no
// script instans" when the record has no object. The record's time stamp is
// not changed.
int qeJFinvokeScriptMethod(QeMwScript *script, const char *eventName, QeMwScriptField *eventIn,
                     double *timeStamp);
// The queueing half alone: -1 without record, else 0.
int qeJFqueueEvent(QeMwScript *script, const char *eventName, QeMwScriptField *eventIn,
                   double timeStamp);
// The processing half alone ("__do_ev_proc"), then the time stamp is kept in
// the record: 0; -1 without record, and with "qeJFinvokeMethod: no script
// instance" without object.
int qeJFprocessEvents(QeMwScript *script, double timeStamp);
// Calls "shutdown", frees the record and clears the node's pointer; a record
// without object stays, unless it is disabled. 0.
int qeJFshutdownScriptObject(QeMwScript *script);
// Releases the record's object and frees the record; null is ignored.
void qeJFdeleteScriptInstance(QeScriptInstance *record);
// How many threads that the classes of the node's script started are alive;
// 0 without node, record or Java.
int qeJFscriptThreadCount(QeMwScript *script);
// The node's script object (a global reference), null without node or record.
jref qeJFgetScriptObject(QeMwScript *script);
// Keeps object reachable in the current instance's peer; nothing without one.
void qeJFsaveObjToPool(jref object);
// The Java console: both do nothing.
void qeJFshowJavaConsole();
void qeJFhideJavaConsole();

// Registers the three functions above as the Java binding of the reader and
// the Script model (jfseam.h); qeJFunregisterScriptBinding takes them back.
void qeJFregisterScriptBinding();
void qeJFunregisterScriptBinding();
