// qesyncqueue.h: the queue through which a foreign Java thread (an applet's or
// a Java Script node's, which is none of the scheduler's workers) has work done
// on its world's instance's task thread: fetching a file of the world, or
// building nodes from a VRML file. The requester blocks on its own event until
// the task thread has done the work, or until the world is unloaded.
//
// A caller asks qeWFisMainThread first: on one of the instance's own threads
// it does the work itself.
#pragma once

struct QeEvent;
struct QeInstance;
struct QeWorld;

enum { QE_SYNC_GET_LOCAL_FILE = 1, QE_SYNC_CREATE_NODES = 2 }; // request kinds

// One request (zeroed at creation).
struct QeSyncQueue {
    int kind;        // QE_SYNC_*
    QeEvent *event;  // signalled when the request is done or dropped
    QeWorld *world;  // the world it is for
    void *args[3];   // kind 1: argument, URL; kind 2: argument, file name (in args[2])
    int status;      // 0 done, -1 failed
    char *localFile; // kind 1: the local file (own copy), the requester takes it
    void *nodes;     // kind 2: the node list made
};

// What the requests do, registered by the world runtime and the reader; the
// defaults fail.
struct QeSyncQueueServices {
    // Fetches url for world; the URL-cache entry, or null.
    void *(*loadFileWithWorld)(const char *url, void *argument, QeWorld *world);
    // The local file of an entry, or null.
    const char *(*localFileOf)(void *entry);
    // Reads file into world as nodes; the node list, or null.
    void *(*createVrmlFromUrl)(QeWorld *world, const char *file, void *argument);
};
// Installs the services (null members, or a null table, keep the defaults).
void qeSetSyncQueueServices(const QeSyncQueueServices *services);
// The functions in force (for checks that every one was registered).
const QeSyncQueueServices &qeSyncQueueServices();

// The sync-queue lock guards every world's list and the count of waiters.
void qeCreateQueueLocks();
void qeDeleteQueueLocks();
void qeLockSyncQueue();
void qeUnlockSyncQueue();

QeSyncQueue *qeMFnewQeSyncQueue();
void qeMFdeleteQeSyncQueue(QeSyncQueue *request);
// Kind 1: the local file of url (from qeMalloc, the caller frees it), or null.
char *qeMFrequestQeSyncQueueGetLocalFile(const char *url, void *argument, QeWorld *world);
// Kind 2: the node list made from the file, or null.
void *qeMFrequestQeSyncQueueCreateMfNodeFromFile(const char *file, void *argument, QeWorld *world);
// The task thread's part: runs the world's requests in order, stopping after
// the first that fails; 0, or -1 when one failed.
int qeMFprocessQeSyncQueue(QeWorld *world);
// Empties the world's list, waking every requester (with no result), and
// closes it: later requests are refused at once. 0.
int qeMFremoveAllQeSyncQueue(QeWorld *world);
// How many requesters now wait.
int qeSyncQueueWaiterCount();
// 1 when the calling thread is the browser thread or the loader or task thread
// of the instance that shows world; 0 otherwise (logged without an instance).
int qeWFisMainThread(QeWorld *world);
// Records the calling thread as the instance's main thread (its id and
// handle): from then on it is one of the instance's own threads.
void qeWFsetMainThread(QeInstance *inst);
