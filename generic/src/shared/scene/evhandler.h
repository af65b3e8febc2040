// evhandler.h: event handlers of scene objects: functions (native, or named
// in a script file) that an object registers for kinds of user and system
// events, and the dispatch that runs them, bubbling up to the parents.
//
// Each object keeps its handlers newest first and the OR of their kind masks.
// For five kinds that the world sends to every interested object, the world
// keeps the objects with such handlers in one array per kind; an object stands
// in a kind's array once while any of its handlers has that kind.
#pragma once

#include "qeftime.h"

#include <cstdint>

struct QeObj;
struct QeWorld;
struct QeUrlHash;

// Kinds that stay with the object they are sent to.
enum : uint32_t { QE_EVENT_NO_BUBBLE_1 = 2048, QE_EVENT_NO_BUBBLE_2 = 4096 };

// The five kinds the world keeps object arrays for, in array order.
inline constexpr uint32_t qeWorldEventKinds[] = {512, 1024, 16384, 1u << 23, 1u << 24};

// An event handed to handlers; the kind's callers fill the argument words.
struct QeObjEvent {
    uint32_t kind;     // one event kind bit
    QeObj *target;     // the object whose handlers run, set by the dispatcher
    QeFtime time;      // when the event happened
    uintptr_t args[9]; // the kind's own words (a collision: the other object first)
};

// An event as a request of the task queue carries it: 13 words, in order the
// kind, the target, the seconds and milliseconds of its time and the nine
// argument words.
enum : int { QE_OBJ_EVENT_WORDS = 13 };
void qeObjEventFromWords(const intptr_t *words, QeObjEvent *event);

// A native handler: (object, event, user data).
typedef void (*QeEventHandlerFn)(QeObj *obj, QeObjEvent *event, const char *userData);

// Script types of a handler.
enum : int {
    QE_HANDLER_NATIVE = 4, // a QeEventHandlerFn; 0-2 name a function of a script language
    QE_HANDLER_INLINE = 5, // inline script: refused
};

struct QeEventHandler {
    QeEventHandler *next;    // following (older) handler
    int scriptType;          // 0-2 script language, 4 native, 5 inline
    uint32_t kindMask;       // event kinds handled
    char *userData;          // owned text, never null
    char *function;          // owned name of the script function (types 0-2), else null
    QeEventHandlerFn native; // the function of type 4, else null
    QeUrlHash *scriptFile;   // the script file's URL-cache entry (types 0-2 run from it)
    char *secondText;        // owned; null when absent or empty
};

// Adds a handler in front of the object's list. function is the script
// function's name (types 0-2) or a QeEventHandlerFn (type 4). 0; -1 for null
// user data ("qeAddEventHandler: user_data = NULL"), a script file that cannot
// be had ("qeAddEventHandler: qeRegisterAndEvalScriptFile error"), an equal
// handler already there, an unknown type ("qeSetEventHandler: unknown script
// type"), an object without world ("qeCacheQeObjHasEventHandlerToWorld: NULL
// world"); -5 out of memory.
int qeAddEventHandler(QeObj *obj, const char *scriptUrl, uint32_t kindMask, int scriptType,
                      const void *function, const char *userData, const char *secondText);
// Removes the given kinds from the first equal handler, freeing it when no
// kind is left. 0, or -1 for null user data, an object without world or no
// equal handler.
int qeRemoveEventHandler(QeObj *obj, const char *scriptUrl, uint32_t kindMask, int scriptType,
                         const void *function, const char *userData, const char *secondText);
// Frees every handler and clears the mask; the object keeps its places in the
// world's kind arrays (the object operations drop those when it goes). 0.
int qeDeleteAllEventHandlers(QeObj *obj);
// Takes the object out of all of its world's kind arrays.
void qeForgetEventHandlerObj(QeObj *obj);
// Runs the handlers of the first object, from obj up, that has any for the
// event's kind (none above 2048 and 4096 kinds), oldest first, on copies, so a
// handler may change the object's handlers. 0, or -1 when a script handler
// fails or memory runs out.
int qeCallEventHandler(QeObj *obj, QeObjEvent *event);
// For the five world kinds: qeCallEventHandler for each object of the kind's
// array in order, stopping at the first non-zero result; 0 for other kinds.
int qeCallWorldEventHandlers(QeWorld *world, QeObjEvent *event);
