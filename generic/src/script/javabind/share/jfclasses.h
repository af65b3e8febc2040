// jfclasses.h: the plug-in's three Java classes as the binding knows them:
// finding each class once with the identifiers of the members the binding
// uses (use_), registering its native methods (register_), and registering all
// three for the browser.
//
// A class that lacks a member the binding uses is refused as a whole: a jar of
// another version fails at start-up, not at the first call.
#pragma once

#include "jri.h"

// The members of dazu/diri/Npqetz, the per-instance peer.
struct QeJFNpqetzIds {
    JRIMethodID init;            // "<init>" "()V"
    JRIMethodID newThread;       // "newThread" "(III)Ldazu/diri/NpqetzThread;"
    JRIMethodID getThreadHandle; // "getThreadHandle" "(I)I"
    JRIMethodID getThreadId;     // "getThreadId" "(I)I"
    JRIMethodID saveObjToPool;   // "saveObjToPool" "(Ljava/lang/Object;)V"
    JRIFieldID ct;               // "ct" "[Ldazu/diri/NpqetzThread;"
    JRIFieldID objectPool;       // "objectPool" "[Ljava/lang/Object;"
};

// The members of dazu/diri/NpqetzThread, one worker thread.
struct QeJFNpqetzThreadIds {
    JRIMethodID init;            // "<init>" "()V"
    JRIMethodID initWith;        // "<init>" "(II)V"
    JRIMethodID run;             // "run" "()V"
    JRIMethodID getThreadHandle; // "getThreadHandle" "()I"
    JRIMethodID getThreadId;     // "getThreadId" "()I"
    JRIMethodID start;           // "start" "()V"
    JRIMethodID suspend;         // "suspend" "()V"
    JRIMethodID resume;          // "resume" "()V"
    JRIMethodID join;            // "join" "()V"
    JRIFieldID nativeHandle;     // "nativeHandle" "I"
    JRIFieldID nativeId;         // "nativeId" "I"
    JRIFieldID func;             // "func" "I"
    JRIFieldID arg;              // "arg" "I"
    JRIFieldID ct;               // "ct" "Ljava/lang/Thread;"
};

// Each use_ finds its class once and keeps a global reference to it and its
// identifiers; the class, or null when it or one of its members is missing
// (asked again on the next call).
jref use_dazu_diri_Npqetz(JRIEnv *env);
jref use_dazu_diri_NpqetzThread(JRIEnv *env);
jref use_dazu_diri_QeApi(JRIEnv *env);
// The kept identifiers, valid once the class's use_ has answered a class.
const QeJFNpqetzIds &qeJFnpqetzIds();
const QeJFNpqetzThreadIds &qeJFnpqetzThreadIds();

// Each register_ registers the native methods of its class; 0 or -1.
int register_dazu_diri_Npqetz(JRIEnv *env);
int register_dazu_diri_NpqetzThread(JRIEnv *env);
int register_dazu_diri_QeApi(JRIEnv *env);

// Uses and registers the three classes in order, then installs the
// confinement of a world's classes (jfguard.h; a runtime that cannot hold it
// is told in the log, and runs no world's class); the Npqetz class (a global
// reference) for the browser, or null when any step failed.
void *qeJFregisterClasses(JRIEnv *env);
