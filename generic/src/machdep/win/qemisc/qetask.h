// qetask.h: each instance's task thread and its queue of requests: the tick,
// the window procedures and the input handling post work, and the task thread
// does it in its turns, one request at a time, oldest first.
//
// A request stays at the head of the queue while it runs, so the posters that
// refuse a second request of a kind still see it. Window messages forwarded
// for the socket are never dropped: a message that comes while a forwarding
// request is queued or running joins that request, one pending entry per kind
// of message (for the socket message, per socket event), and the request runs
// until no entry is left.
#pragma once

#include "frontend.h"

#include <cstdint>

struct QeInstance;

enum QeTaskKind {
    QE_TASK_EVENT = 0,          // phase 3: world event handlers; phase 4: an input event
    QE_TASK_WAKE_UP = 1,        // the world's timers and TimeSensors
    QE_TASK_SOCKET = 2,         // forwarded window messages, for the socket procedure
    QE_TASK_TOUCH_SENSOR = 3,   // phases 0 press, 1 release, 2 move
    QE_TASK_PLANE_SENSOR = 4,   // phases 5, 6, 7 likewise
    QE_TASK_SPHERE_SENSOR = 5,  // phases 8, 9, 10 likewise
    QE_TASK_FIELD_SETTINGS = 7, // the world's delayed field settings
    QE_TASK_NAV_STEP = 8,       // one navigation step, under the object semaphore
    QE_TASK_SYNC_QUEUE = 9,     // the world's sync-queue requests
    QE_TASK_STRING = 10,        // the avatar chooser's text
};

enum {
    QE_TASK_EVENT_WORDS = 13, // words of a world event
    QE_TASK_BLOCK_WORDS = 66, // words of the copied input and sensor state
    QE_WM_SOCKET = 0x404,     // the socket's window message
    QE_EVENT_PHASE_WORLD = 3, // kind 0: world event handlers
    QE_EVENT_PHASE_INPUT = 4, // kind 0: an input event
};

// One window message waiting to be forwarded.
struct QeForwardedMessage {
    QeForwardedMessage *next; // the next, in order of arrival
    QeHwnd window;            // the window it came to
    unsigned message;         // its number
    uintptr_t wparam;         // its first word
    intptr_t lparam;          // its second word
};

// One request of an instance's queue.
struct QeTaskRequest {
    QeTaskRequest *next;                 // the next newer request
    int kind;                            // QeTaskKind
    int phase;                           // the sub-kind of kinds 0, 3, 4 and 5
    intptr_t event[QE_TASK_EVENT_WORDS]; // kind 0 phase 3: the event's arguments
    intptr_t argument;                   // kind 8: the navigation step's argument
    QeForwardedMessage *messages;        // kind 2: messages not yet forwarded
    intptr_t block[QE_TASK_BLOCK_WORDS]; // kinds 0 phase 4, 3, 4, 5: the copied state
    char *text;                          // kind 10: own copy
};

// The work of each kind, registered by the parts that do it; a null member
// leaves its requests without work (they are freed all the same). The
// field settings and the sync queue have their own defaults.
struct QeTaskWork {
    void (*worldEvent)(QeInstance *, const intptr_t *event);                      // kind 0 phase 3
    void (*inputEvent)(QeInstance *, const intptr_t *block);                      // kind 0 phase 4
    void (*wakeUp)(QeInstance *);                                                 // kind 1
    int (*sockProc)(QeHwnd, unsigned message, uintptr_t wparam, intptr_t lparam); // kind 2
    void (*touchSensor)(QeInstance *, const intptr_t *block, int phase);          // kind 3
    void (*planeSensor)(QeInstance *, const intptr_t *block, int phase);          // kind 4
    void (*sphereSensor)(QeInstance *, const intptr_t *block, int phase);         // kind 5
    void (*fieldSettings)(QeInstance *);                                          // kind 7
    void (*navStep)(QeInstance *, intptr_t argument);                             // kind 8
    void (*syncQueue)(QeInstance *);                                              // kind 9
    void (*stringRequest)(QeInstance *, const char *text);                        // kind 10
};

// Installs the work of the kinds (null members, or a null table, keep the defaults).
void qeSetTaskWork(const QeTaskWork *work);
// The work in force.
QeTaskWork qeTaskWorkInForce();

// Starts the instance's task thread; 0 or -1.
int qeStartTaskThread(QeInstance *inst);
// The task thread: waits idle, runs the queue, yields after each request.
void qeTaskThreadProc(QeInstance *inst);

// The posters; each answers 0 when a request is queued (or joined), else -1.
// Those without an instance argument post for the current instance.
int qePostEventRequest(const intptr_t *event);
int qePostInputEventRequest(const intptr_t *block);
int qePostWakeUp(QeInstance *inst);
int qePostSocketMessage(QeInstance *inst, QeHwnd window, unsigned message, uintptr_t wparam,
                        intptr_t lparam);
int qePostTouchSensorRequest(const intptr_t *block, int phase);
int qePostPlaneSensorRequest(const intptr_t *block, int phase);
int qePostSphereSensorRequest(const intptr_t *block, int phase);
int qePostFieldSettings(QeInstance *inst);
int qePostNavStep(QeInstance *inst, intptr_t argument);
int qePostSyncQueue(QeInstance *inst);
int qePostStringRequest(QeInstance *inst, const char *text);

// How many requests of kind the instance's queue holds (kind -1: of any kind).
int qeTaskQueueCount(QeInstance *inst, int kind);
// Frees every request of an instance whose threads have ended.
void qeFreeTaskRequests(QeInstance *inst);
