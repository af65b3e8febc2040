// pbehave.h: the VRML 1.0 behaviour extension node modules and the steps
// that attach them to objects. Attributes sets the flags of the next object
// and its leaves, SporadicTask and PeriodicTask register one-shot and
// periodic timers, CalendarTask is read but not supported, and EventHandler
// registers a handler for user and system events. Like the other VRML 1.0
// state nodes they build nothing where they stand: they become pending
// elements of the traversal state, and the next node of the same scope that
// makes an object runs the steps below, which consume them.
//
// A world file can only name script functions: a task or handler of script
// type C (a native function) is refused, for the registries would take its
// function name for a function address.
#pragma once

#include "pfclass.h"

#include <cstdint>

// Element kinds of the behaviour nodes.
enum : int {
    qePEelementAttributes = 2,
    qePEelementCalendarTask = 3,
    qePEelementEventHandler = 5,
    qePEelementPeriodicTask = 14,
    qePEelementSporadicTask = 19,
};

struct VpAttributes {
    uint32_t visible;   // SFBool; 1
    uint32_t grasp;     // SFBool; 1
    uint32_t solid;     // SFBool; 1
    uint32_t collision; // SFBool; 1
    uint32_t mobile;    // SFBool; 0
    uint32_t backface;  // SFBool; 0
    uint32_t gouraud;   // SFBool; 0
    uint32_t assignId;  // SFBool; 0: the object takes an id only as the id counters say
    uint32_t dblside;   // SFBool; 0
    uint32_t sprite;    // SFBool; 0
    char *comment;      // owned until it moves to the object; null
};

// SporadicTask and PeriodicTask.
struct VpTimerTask {
    char *filename;      // script file, owned; null
    int32_t millisecond; // delay and period; 100
    char *userData;      // owned; null
    char *function;      // script function name, owned; null
    uint32_t scriptType; // script type code; 5 (INLINE)
};
using VpSporadicTask = VpTimerTask;
using VpPeriodicTask = VpTimerTask;

struct VpCalendarTask {
    char *filename;      // owned; null
    char *date;          // owned; null
    char *userData;      // owned; null
    char *function;      // owned; null
    uint32_t scriptType; // script type code; 5
};

struct VpEventHandler {
    char *filename;      // script file, owned; null
    uint32_t eventType;  // event kind mask; 0
    char *userData;      // owned; null
    char *function;      // script function name, owned; null
    char *actionObject;  // owned; null
    uint32_t scriptType; // script type code; 5
};

extern const VpNodeClass qePFnodeClassAttributes;
extern const VpNodeClass qePFnodeClassSporadicTask;
extern const VpNodeClass qePFnodeClassPeriodicTask;
extern const VpNodeClass qePFnodeClassCalendarTask;
extern const VpNodeClass qePFnodeClassEventHandler;

// The assignId of the current Attributes (through USE); 0 without one.
int qePFgetCurrentObjAttrId();

// ---- steps run on a node whose object was just made ----
// Each answers 0, or -1 after its error line; the caller reports and goes on.

// The newest pending Attributes: its comment moves to the object, its flags go
// to the object and to the leaves not yet handed to it; it is consumed. No
// object: the Attributes stays pending.
int qePFsetQeAttributes(VpNodeList *node);
// Every pending task of the kind, newest first, becomes a timer of the object
// (once for SporadicTask, periodic for PeriodicTask) and is consumed; without
// object they are consumed unregistered. A timer the registry refuses is
// consumed and ends the step with -1.
int qePFsetQeSporadicTask(VpNodeList *node);
int qePFsetQePeriodicTask(VpNodeList *node);
// Every pending CalendarTask is reported as unsupported and consumed.
int qePFsetQeCalendarTask(VpNodeList *node);
// Every pending EventHandler, newest first, becomes a handler of the object
// and is consumed (RIGHT_BUTTON_DOWN is handled as PICK). *handler = 1 when
// one of them is for the creation event. A handler the registry refuses is
// consumed and ends the step with -1.
int qePFsetQeEventHandler(VpNodeList *node, int *handler);
// Sends the creation event to the node's object; 0, or the dispatcher's
// failure after its error line.
int qePFcallEventHandler(VpNodeList *node);
