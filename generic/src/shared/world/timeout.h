// timeout.h: the timers of a world (timeout handlers) and the wake-up task
// that runs them on every tick of the instance.
//
// Each world keeps its handlers in one list ordered by due time, earliest
// first. A handler runs once (mode 0) or periodically (mode 1, while its
// function answers 0); its function is native (type 4) or a function of a
// script language (types 0 and 1). The wake-up reads the clock once, runs
// every handler that is due at that moment and then lets the world's
// TimeSensors update, unless the view draws slower than once a second. Runs
// on the instance's task thread; the list has no lock of its own.
#pragma once

#include <cstdint>

struct QeNode;
struct QeObj;
struct QeObjEvent;
struct QeTimeOutView;
struct QeUrlHash;
struct QeWorld;

// Handler types.
enum : int {
    QE_TIMEOUT_NATIVE = 4, // a QeTimeOutFn; 0 and 1 name a function of that script language
    QE_TIMEOUT_INLINE = 5, // inline script: accepted, never run
};

// Handler modes.
enum : uint32_t {
    QE_TIMEOUT_ONCE = 0,     // deleted after its call
    QE_TIMEOUT_PERIODIC = 1, // re-armed while its function answers 0
};

// The event kind of a timer call.
enum : uint32_t { QE_EVENT_TIMER = 8192 };

// A native handler: (its node, the timer event with the wake-up's time, user
// data); a periodic handler answers 0 to be called again.
typedef int (*QeTimeOutFn)(QeNode *object, QeObjEvent *event, const char *userData);

struct QeTimeOutHandlerList {
    QeTimeOutHandlerList *next; // next handler of the world's list
    QeNode *object;   // the node it belongs to (an object's head or a node record)
    int type;         // 0 or 1 script language, 4 native, 5 inline script
    char *userData;   // owned copy of the caller's user data, null when none
    char *function;   // types 0 and 1: owned copy of the script function's name
    QeTimeOutFn native;   // type 4: the function (stored for modes 0 and 1)
    uint32_t dueSeconds;  // due time, seconds since 1970
    uint32_t dueMillis;   // due time, milliseconds part 0-999
    uint32_t interval;    // ms from registration to the first call and between calls
    uint32_t mode;        // QE_TIMEOUT_ONCE or QE_TIMEOUT_PERIODIC
    QeUrlHash *scriptEntry; // the script file's URL-cache entry, released with the handler
};

// A new handler of the object, due interval ms from now, put in the list of
// the object's world; null on failure (fatal reports "qeAddTimeOutHandler:
// can't allocate memory for QeTimeOutHandlerList", "qeAddTimeOutHandler:
// qeRegisterAndEvalScriptFile error %s", "... can't allocate memory for
// function"; logs "qeAddTimeOutHandler : fail to copy user_data." and
// "qeAddTimeOutHandler: unknown script type"). function is the script
// function's name (types 0, 1) or a QeTimeOutFn (type 4). A periodic handler's
// interval is at least 1 ms: with 0 it would stay due and the wake-up would
// never end.
QeTimeOutHandlerList *qeAddTimeOutHandler(QeNode *object, const char *scriptFile,
                                          uint32_t interval, int type, const void *function,
                                          const char *userData, uint32_t mode);
// Frees the handler with what it owns (null: "qeDeleteTimeOutHandler:null
// specified"); it must not be in a list.
void qeDeleteTimeOutHandler(QeTimeOutHandlerList *handler);
// Unlinks and deletes the handler from the list of the object's world;
// nothing when it is not there.
void qeRemoveTimeOutHandler(QeNode *object, QeTimeOutHandlerList *handler);
// Unlinks and deletes every handler of the object, the others keeping their
// order.
void qeRemoveTimeOutHandlersOfObj(QeNode *object);
// Calls visit for every handler of the object, in list order.
void qeVisitTimeOutHandlersOfObj(QeNode *object, void (*visit)(const QeTimeOutView *, void *),
                                 void *arg);
// Deletes every handler of a list from its first handler; 0.
int qeFreeTimeOutHandlerList(QeTimeOutHandlerList *first);
// Every handler of the world due its interval from now, the list ordered
// again; 0, or -1 for a null world or one without handlers.
int qeResetTimeOutHandlers(QeWorld *world);
// Puts the handler in the world's list: before the first handler due at the
// same time or later, but never before the head unless strictly earlier.
void qeInsertTimeOutHandler(QeWorld *world, QeTimeOutHandlerList *handler);
// Runs the due handlers and updates the TimeSensors. 0; -1 for a null world
// or when a script handler fails (the pass stops there).
int qeWakeUpTask(QeWorld *world);
