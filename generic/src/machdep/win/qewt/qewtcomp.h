// qewtcomp.h: the widget kit's common part: the head every component record
// starts with, the kit's event record and codes, event delivery up the
// component tree, the per-kind delete and move, timers, the shared handling of
// window messages, and the kit's start-up that registers its window classes.
//
// Components are plain records from qeMalloc; a component of a plug-in
// instance carries the instance as its user data, and every window procedure
// of the kit selects that instance first. Everything here runs on the
// browser's user-interface thread.
#pragma once

#include "window.h"

#include <cstdint>

struct QeWTComponent;
struct QeWTEvent;

// Component kinds; the kind selects the delete and move operations.
enum QeWTKind {
    QE_WT_FRAME = 0,
    QE_WT_PANEL = 1,
    QE_WT_BUTTON = 3,
    QE_WT_EDIT = 4,
    QE_WT_LABEL = 5,
    QE_WT_SCROLLBAR = 6,
    QE_WT_LOGWINDOW = 7,
    QE_WT_IMAGEBUTTON = 8,
    QE_WT_3DWINDOW = 9,
    QE_WT_GAUGE = 10,
    QE_WT_SPACER = 11,
    QE_WT_MESSAGE = 12,
    QE_WT_RADAR = 13,
    QE_WT_LINE = 14,
    QE_WT_KINDS = 15,
};

// Kit event codes.
enum QeWTEventCode {
    QE_WT_EV_CLOSE = 201,      // the frame's window was asked to close
    QE_WT_EV_SIZING = 206,     // a frame is being sized; never reaches a frame
    QE_WT_EV_ENTER = 401,      // Enter typed in an edit field
    QE_WT_EV_PRESS = 501,      // button pressed
    QE_WT_EV_RELEASE = 502,    // button released inside
    QE_WT_EV_CONTEXT = 507,    // right button: the context menu
    QE_WT_EV_USER = 902,       // WM_USER
    QE_WT_EV_USER1 = 901,      // WM_USER+1
    QE_WT_EV_OPEN_URL = 905,   // WM_USER+3: open a URL
    QE_WT_EV_USER6 = 903,      // WM_USER+6
    QE_WT_EV_USER7 = 904,      // WM_USER+7
    QE_WT_EV_COMMAND = 1001,   // a menu command
    QE_WT_EV_TICK = 1106,      // WM_TIMER: the instance tick
    QE_WT_EV_DROP_FILE = 1107, // one file dropped on a window
};

typedef int (*QeWTEventHandler)(QeWTComponent *component, QeWTEvent *event); // 1 consumed
typedef void (*QeWTDestroyHook)(QeWTComponent *component);

// The head of every component record.
struct QeWTComponent {
    int kind;                      // QeWTKind
    int x, y;                      // place inside the parent, pixels
    int width, height;             // size, pixels
    QeWTComponent *parent;         // the containing component, null for none
    HWND window;                   // its window, null for a windowless component
    QeWTEventHandler eventHandler; // consumes events, or null
    QeWTDestroyHook destroyHook;   // called first when the component is deleted, or null
    uintptr_t timerId;             // the window timer started for it, 0 for none
    void *font;                    // its font (none kept yet)
    void *userData;                // the owner's pointer: a component's QeInstance
};

// The kit's event record, built by the poster on its stack.
struct QeWTEvent {
    intptr_t source;   // the raising component (a command id for 1001)
    int code;          // QeWTEventCode
    int key;           // the character of 401
    intptr_t argument; // code-specific value or pointer
    int x, y;          // cursor position when raised (client coordinates)
    int result;        // 0 when posted; a handler may set it
};

// ---- the head ----
void qeUFinitComponentWT(QeWTComponent *c, QeWTComponent *parent, int x, int y, int width,
                         int height, void *userData);
// The destroy hook, then the kind's delete (its window, its children, the
// record). Null is ignored.
void qeUFdeleteComponentWT(QeWTComponent *c);
// Stores the place and size, then the kind's move.
void qeUFmoveComponentWT(QeWTComponent *c, int x, int y, int width, int height);
int qeUFgetWidthWT(const QeWTComponent *c);
int qeUFgetHeightWT(const QeWTComponent *c);
// The window of the nearest ancestor that has one, null when none has.
HWND qeUFgetAncestorWindowWT(const QeWTComponent *c);
void qeUFsetEventHandlerWT(QeWTComponent *c, QeWTEventHandler handler);
void qeUFsetDestroyHookWT(QeWTComponent *c, QeWTDestroyHook hook);
void *qeUFgetUserDataWT(const QeWTComponent *c);

// ---- events ----
// The component's handler, then its ancestors' from the parent up, until one
// consumes the event (1); code 206 stops at the first frame. 0 when none did.
int qeUFdispatchEventWT(QeWTComponent *c, QeWTEvent *event);
// Builds an event (cursor at 0, 0: the window layer has no cursor) and
// dispatches it at the component; the event's result.
int qeUFpostEventWT(QeWTComponent *c, intptr_t source, int code, intptr_t argument);

// ---- windows ----
void qeUFshowComponentWT(QeWTComponent *c);
void qeUFhideComponentWT(QeWTComponent *c);
// Starts timer id on the component's window (or its nearest ancestor's) and
// records it: 1, or 0 without a window.
int qeUFsetTimerWT(QeWTComponent *c, uintptr_t id, unsigned periodMs);
// Kills the recorded timer and clears the id.
void qeUFkillTimerWT(QeWTComponent *c);

// The component a kit window belongs to (its GWLP_USERDATA).
QeWTComponent *qeUFcomponentOfWindowWT(HWND hwnd);
// The shared handling of window messages: 1 handled (*result is what the
// procedure returns), 0 to leave the message to DefWindowProcA. A window
// without a component is not handled.
int qeUFdefaultMessageWT(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam,
                         LRESULT *result);

// ---- start-up ----
// Registers the kit's window classes on the first start (counted); 0, or -1
// when a class cannot be registered (none is left registered then).
int qeUFinitWT();
// Unregisters them at the last stop; the start count left. Called when no start
// is counted it reports "qeUFinitWT(): ID Manager has none".
int qeUFtermWT();

// Window classes of the kit.
extern const char *const qeWTFrameClass;    // "QeWTFrame"
extern const char *const qeWTPanelClass;    // "QeWTPanel"
extern const char *const qeWT3DWindowClass; // "QeWT3DWindow"
