// jfthread.h: the Java thread bridge: every worker thread of the plug-in is a
// thread of the browser's Java virtual machine, made by the instance's Java
// peer ("newThread") and running a native function with its argument through
// NpqetzThread's native method. Without a Java runtime the bridge makes native
// threads with the same life: created, started, registered, suspended, resumed,
// running, finished.
//
// The native function and its argument reach Java as handles (jfhandle.h).
// The creator waits for the new thread to register itself, on an event with a
// time-out; a thread that does not come in time is given up, and should it
// come later it finds its handle stale and ends without running anything.
// A resume that comes before the thread suspends itself is not lost.
//
// The bridge keeps every thread it made until the thread has ended and been
// joined: by qeJFwaitThreadsOf for one instance's threads, or by
// qeJFreapThreads for all that have ended.
#pragma once

#include "jri.h"

#include <cstdint>

struct QeInstance;
struct QeJFThread; // the bridge's record of one worker thread

enum {
    QE_JF_START_TIMEOUT_MS = 10000, // how long a creator waits for its thread to register
    QE_JF_THREAD_LOADER = 1,        // thread kinds, as the scheduler names them
    QE_JF_THREAD_TASK = 2,
};

// Makes a worker thread of instance's that will run func(instance) once
// resumed; kind names it for Java. The thread, with its operating-system id in
// *idOut, or null (*idOut 0) when no thread could be made: no instance, no
// peer, no Java thread, or it did not register in time.
QeJFThread *qeJFcreateThread(void (*func)(QeInstance *), QeInstance *instance, int *idOut,
                             int kind);
// Lets a created thread run its function.
void qeJFresumeThread(QeJFThread *thread);
// 1 when the thread runs in the Java virtual machine, 0 for a native one.
int qeJFisJavaThread(const QeJFThread *thread);

// Waits until every thread made for instance has ended, then joins them; 0, or
// -1 when some are still running after timeoutMs (of qeClockMs).
int qeJFwaitThreadsOf(QeInstance *instance, uint32_t timeoutMs);
// Joins every thread that has ended.
void qeJFreapThreads();
// Threads made and not yet joined.
int qeJFthreadCount();
// Forgets the instance's Java peer (its threads must have been joined).
void qeJFreleaseInstance(QeInstance *instance);

// The wrappers of NpqetzThread's own methods on a Java thread object:
// "start" (1, or 0 when it is missing or failed), "suspend" and "resume".
int qeJFstartThread(JRIEnv *env, jref threadObject);
void qeJFsuspendThread(JRIEnv *env, jref threadObject);
void qeJFresumeThreadObject(JRIEnv *env, jref threadObject);

// NpqetzThread.nativeProc, on the new Java thread: registers the thread with
// its creator, waits to be resumed, runs the function.
void native_dazu_diri_NpqetzThread_nativeProc(JRIEnv *env, jref self);

// How a native thread is started: spawn(thread, handle) starts a thread that
// calls qeJFrunNativeThread(handle); 0, or -1 when none could be started.
// Tests install one that starts nothing, to see a thread that never comes;
// null restores the default.
void qeJFsetNativeSpawn(int (*spawn)(QeJFThread *thread, int32_t handle));
// The life of a native worker thread named by its start handle.
void qeJFrunNativeThread(int32_t handle);
