// qethread.h: the thread scheduler: the plug-in instances, the records of the
// worker threads, the single run turn that passes from worker to worker, the
// waits for a downloaded file and for exclusive use, and the program-wide locks.
//
// Every worker is made through the Java thread bridge (jfthread.h) and runs
// only while it holds the turn: at most one worker runs at a time, beside the
// browser's own thread, which never takes the turn. A worker gives the turn up
// whenever it waits; the turn then goes round the list to the next runnable
// record. Killed records are runnable too, so that each runs to its end: every
// wait of a killed thread returns -1 at once.
//
// Destroying an instance kills its threads and joins them before its record
// goes: no thread of an instance outlives it, and none touches a freed record.
#pragma once

#include <cstdint>

struct QeInstance;
struct QeJFThread;
struct QeSemaphore;

enum QeThreadKind {
    QE_THREAD_PLAIN = 0,  // the browser thread, or a worker of no special kind
    QE_THREAD_LOADER = 1, // a loader: loaders exclude each other
    QE_THREAD_TASK = 2,   // an instance's task thread
};

enum QeThreadState {
    QE_THREAD_RUNNABLE = 0,       // may take the turn
    QE_THREAD_WAIT_FILE = 1,      // waits for a downloaded file
    QE_THREAD_IDLE = 2,           // a task thread waiting for requests
    QE_THREAD_WAIT_EXCLUSIVE = 3, // waits for exclusive use
    QE_THREAD_KILLED = 4,         // runs to its end
    QE_THREAD_DONE_EXCLUSIVE = 5, // done with exclusive use
    QE_THREAD_STARTING = 6,       // made, and not yet waiting for its first turn
};

enum {
    QE_THREAD_JOIN_TIMEOUT_MS = 10000, // how long a destroy waits for the instance's threads
    QE_OBJECT_TRY_MS = 10,             // the 3-D view's wait for the object semaphore
};

// One worker thread (the browser thread has one too, outside the list).
struct QeThread {
    QeThread *next;                 // list link, newest first
    int nativeId;                   // the operating system's thread id
    QeJFThread *javaThread;         // the bridge's thread
    int kind;                       // QeThreadKind
    QeInstance *instance;           // the instance it works for (its function's argument)
    QeSemaphore *semaphore;         // released to give this thread the turn
    int state;                      // QeThreadState
    char *awaited;                  // the URL awaited; once delivered, the file name (or null)
    int delivered;                  // 1 once a post answered the awaited URL
    void (*function)(QeInstance *); // what the thread runs
};

// Program-wide start-up and shutdown: the locks and the browser thread's
// record (the calling thread is the browser's). Shutdown joins what has ended.
void qeThreadGlobalInit();
void qeThreadGlobalTerm();

// The program-wide locks (binary, unowned: any thread may release them).
void qeLockRender();
void qeUnlockRender();
// 1 when the calling thread took the render lock and holds it: such a thread
// must not wait for the browser thread, which paints under that lock.
int qeHoldsRenderLock();
void qeLockThreadList();
void qeUnlockThreadList();
// qeLockCriticalSectionCount and its pair live with the counter (frontend.h).
void qeLockLogWindow();
void qeUnlockLogWindow();
// The instance's object semaphore; the try waits at most QE_OBJECT_TRY_MS: 1 taken.
void qeLockInstanceObjects(QeInstance *inst);
int qeTryLockInstanceObjects(QeInstance *inst);
void qeUnlockInstanceObjects(QeInstance *inst);
// 1 when the calling thread took the instance's object semaphore and holds it.
int qeHoldsInstanceObjects(const QeInstance *inst);

// Registered instances (the live ones), newest first. Registering makes the
// object semaphore; register: 0, or -1 for null, an instance already
// registered or no memory; unregister: 0, or -1 when it isn't registered.
int qeRegisterInstance(QeInstance *inst);
int qeUnregisterInstance(QeInstance *inst);
int qeIsRegisteredInstance(const QeInstance *inst);
int qeInstanceCount();
// The instance after inst (null: the first); null at the end.
QeInstance *qeNextInstance(QeInstance *inst);
// The browser thread selects the instance it serves.
void qeThreadSelectInstance(QeInstance *inst);
// The calling worker's instance; for other threads the selected instance.
QeInstance *qeThreadCurrentInstance();
// The native id of a registered instance's loader (which 1) or task thread (2), else 0.
int qeGetInstanceThreadId(QeInstance *inst, int which);
// 1 when inst is registered and threadId is the browser thread's, its loader's or its task
// thread's.
int qeThreadIsInstanceThread(QeInstance *inst, int threadId);
// The calling thread's operating-system id.
int qeCurrentThreadId();

// Makes a worker of inst that runs function(inst) in its turns; the record, or
// null (nothing started) without memory, for an instance whose threads were
// killed, or when the bridge made no thread. A function ends with
// qeThreadExit; one that just returns is exited for.
QeThread *qeCreateThread(void (*function)(QeInstance *), QeInstance *inst, int kind);
void qeInitBrowserThread();
void qeTermBrowserThread();
// Ends the calling worker: its record goes and the turn is passed on.
void qeThreadExit();
// Kills the instance's workers, lets them run to their ends and joins them;
// no new worker starts for it until it is registered again. 0, or -1 when some
// still ran after QE_THREAD_JOIN_TIMEOUT_MS (the record must then be kept).
int qeKillInstanceThreads(QeInstance *inst);
// Passes the turn on, unless some worker holds it.
void qeSchedule();
// Gives up the turn with state newState and blocks until given it again; 0, or
// -1 when the record is or becomes killed. lockHeld: the caller holds the
// thread-list lock (released here).
int qeThreadWait(QeThread *record, int newState, int lockHeld);
// A loader waits until no other loader holds exclusive use; 0, or -1 without
// a record or when killed.
int qeThreadWaitExclusive();
// markDone 1: the caller is done with exclusive use; the first other waiting
// loader becomes runnable. Does not pass the turn.
void qeThreadDoneExclusive(int markDone);
// Any worker borrows the loader kind for a section; 0 or -1 (killed).
int qeThreadBeginExclusive(int *oldKind, int *oldState);
void qeThreadEndExclusive(int oldKind, int oldState);
// The same for a whole read of a world file, also from the browser thread,
// which takes no turn: it reads beside the workers as it is (*oldKind -1,
// always granted). End gives back what begin took.
int qeThreadBeginReadExclusive(int *oldKind, int *oldState);
void qeThreadEndReadExclusive(int oldKind, int oldState);

// Waiting for a downloaded file, in two steps so that no delivery can slip
// between asking for a URL and waiting for it: expect the URL, queue the
// request, then wait. Expect: 0, or -1 without a record or when killed.
int qeThreadExpectUrlFile(const char *url);
// Waits for the file of url (expecting it first unless already expected) and
// returns its name (from qeMalloc, the caller frees it), or null: no record,
// killed, or nothing delivered.
char *qeThreadWaitUrlFile(const char *url);
// The caller expects no file any more (its request could not be queued).
void qeThreadForgetUrlFile();
// Hands file (null: failure) to the first worker expecting exactly url, making
// it runnable; 0, or -1 when no worker expects url.
int qeThreadPostUrlFile(const char *url, const char *file);

// The calling worker's record, null for other threads.
QeThread *qeThreadSelf();
// The calling thread's kind, 0 without a record.
int qeThreadKind();
// A record's state, read under the lock.
int qeThreadStateOf(const QeThread *record);
// Workers now in the list.
int qeThreadCount();
// Below normal for level below 1, else above normal; failures are ignored.
void qeSetThreadPriority(int level);
