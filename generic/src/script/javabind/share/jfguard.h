// jfguard.h: the guard around a world's Java code. The plug-in's class
// loader confines a world's classes (dazu/diri/QeSandbox, installed when the
// classes are registered); a runtime that cannot confine them runs none.
// Each call into a script is watched while it lasts: a call that runs past
// its time bound, or allocates more than its memory share, has its thread
// stopped, and the caller learns so when the call returns. Time the call
// spends waiting for the browser (a fetch over the network) is not counted.
// A stop reaches a call wherever it waits: in Java (a sleep, a wait, a join)
// and in the system (a socket read that never answers), from which a signal
// wakes the thread.
//
// One watcher thread checks the calls in progress every few milliseconds
// while there are any, and sleeps otherwise.
#pragma once

#include "jri.h"

#include <cstdint>

struct QeInstance;

// The bounds of one call into a script.
struct QeJFScriptBounds {
    uint64_t timeMs;      // longest run, in milliseconds of the program's clock
    uint64_t memoryBytes; // most bytes the call may allocate; 0 for no bound
};

// The bounds in force: those set by qeJFsetScriptBounds, else those of the
// environment (QE_SCRIPT_TIME_MS, QE_SCRIPT_MEMORY_MB), else 5 s and 128 MB.
QeJFScriptBounds qeJFscriptBounds();
// Sets the bounds (null: back to the environment's or the defaults).
void qeJFsetScriptBounds(const QeJFScriptBounds *bounds);

// Puts the confinement of a world's classes in place (once per process);
// 0 when it holds, -1 when this runtime cannot hold it.
int qeJFinstallSandbox(JRIEnv *env);
// 1 once the confinement holds.
int qeJFsandboxHolds();

// How a watched call ended.
enum QeJFOverrun {
    QE_JF_WITHIN_BOUNDS = 0, // it returned by itself
    QE_JF_PAST_TIME = 1,     // it ran past its time bound and was stopped
    QE_JF_PAST_MEMORY = 2,   // it allocated past its memory share and was stopped
    QE_JF_STOPPED = 3,       // the browser stopped it (a stop of the load, its end)
};

// One call of a script's code on the calling thread, watched from its
// construction to end(). Calls nest (a script's event reaches another
// script): only the innermost is stopped. A call stopped may wait for one of
// its script's own threads (a monitor it holds): given the script's class
// loader (dazu/diri/QeClassLoader), those are stopped with it.
class QeJFScriptCall {
  public:
    explicit QeJFScriptCall(JRIEnv *env, jref loader = nullptr);
    ~QeJFScriptCall();
    // Stops watching; a stop that reached the thread as the call returned is
    // taken here, so it cannot hit the thread's next call. A QeJFOverrun.
    int end();
    // How long the call ran, in milliseconds of the program's clock, its
    // waits for the browser not counted; known once end() returned.
    uint64_t ranMs() const { return ran; }
    QeJFScriptCall(const QeJFScriptCall &) = delete;
    QeJFScriptCall &operator=(const QeJFScriptCall &) = delete;

  private:
    struct Watch *watch; // its entry among the watched calls, null once ended
    JRIEnv *env;         // the calling thread's environment
    uint64_t ran;        // milliseconds it ran, set by end()
};

// While one lives, the calling thread's script call (if any) is waiting for
// the browser and its time does not count.
class QeJFScriptPause {
  public:
    QeJFScriptPause();
    ~QeJFScriptPause();
    QeJFScriptPause(const QeJFScriptPause &) = delete;
    QeJFScriptPause &operator=(const QeJFScriptPause &) = delete;

  private:
    struct Watch *watch; // the call paused, null when none
};

// What a Java exception left by a script's call is.
enum QeJFThrown {
    QE_JF_THROWN_OTHER = 0,     // the script's own business
    QE_JF_THROWN_REFUSAL = 1,   // the confinement refused the script something
    QE_JF_THROWN_NO_MEMORY = 2, // the virtual machine's memory ran out
    QE_JF_THROWN_STOP = 3,      // the thread was stopped
};
// The QeJFThrown of thrown (a Java throwable); OTHER without the sandbox.
int qeJFthrownKind(JRIEnv *env, jref thrown);

// Stops at once every call in progress on the threads of the instance (a
// browser that goes away does not wait out a script's time bound): each ends
// as QE_JF_STOPPED.
void qeJFstopScriptCallsOf(const QeInstance *instance);
// The same for the calls in progress on one thread, named by its operating
// system's id (a loader whose load the user stopped).
void qeJFstopScriptCallsOn(int threadId);

// Ends the watcher thread (at the plug-in's shutdown); the next call starts
// it again.
void qeJFstopScriptWatch();
