// qewtcomp.h: the widget kit's common part: the head every component record
// starts with, the kit's event record and codes, event delivery up the
// component tree, the per-kind delete, move and font, timers, showing and
// drawing windowless components into their parent's context, the shared
// handling of window messages, and the kit's start-up that registers its
// window classes and makes the ID manager.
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
struct QeInstance;

// Component kinds; the kind selects the delete, move, font and width operations.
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
    QE_WT_EV_CLOSE = 201,        // the frame's window was asked to close
    QE_WT_EV_SIZING = 206,       // a frame is being sized; never reaches a frame
    QE_WT_EV_SIZE_START = 207,   // a frame's size-move begins
    QE_WT_EV_SIZE_END = 208,     // a frame's size-move ended
    QE_WT_EV_ENTER = 401,        // Enter typed in an edit field
    QE_WT_EV_PRESS = 501,        // button pressed
    QE_WT_EV_RELEASE = 502,      // button released inside
    QE_WT_EV_DRAG = 506,         // mouse moved with the button held over an image button
    QE_WT_EV_CONTEXT = 507,      // right button: the context menu
    QE_WT_EV_LINE_UP = 601,      // scroll bar: line up
    QE_WT_EV_LINE_DOWN = 602,    // line down
    QE_WT_EV_PAGE_UP = 603,      // page up
    QE_WT_EV_PAGE_DOWN = 604,    // page down
    QE_WT_EV_THUMB = 605,        // thumb position
    QE_WT_EV_APPENDED = 801,     // log window: text appended
    QE_WT_EV_SCROLLED = 802,     // log window: view scrolled
    QE_WT_EV_USER = 902,         // WM_USER
    QE_WT_EV_USER1 = 901,        // WM_USER+1
    QE_WT_EV_OPEN_URL = 905,     // WM_USER+3: open a URL
    QE_WT_EV_USER6 = 903,        // WM_USER+6
    QE_WT_EV_USER7 = 904,        // WM_USER+7
    QE_WT_EV_COMMAND = 1001,     // a menu command
    QE_WT_EV_MENU_POPUP = 1002,  // a menu is about to open
    QE_WT_EV_MENU_END = 1003,    // the menu loop ended
    QE_WT_EV_TICK = 1106,        // WM_TIMER: the instance tick
    QE_WT_EV_DROP_FILE = 1107,   // one file dropped on a window
    QE_WT_EV_ACTIVATED = 1108,   // the application was activated
    QE_WT_EV_DEACTIVATED = 1109, // or deactivated
};

enum {
    QE_WT_DROP_NAME_MAX = 260,        // characters of a dropped file's name the kit takes
    QE_WM_SOCKET_EVENT = WM_USER + 4, // the shared-world socket's message
    QE_WM_BLINK = WM_USER + 5,        // blink the 3-D view's border
};

typedef int (*QeWTEventHandler)(QeWTComponent *component, QeWTEvent *event); // 1 consumed
typedef void (*QeWTDestroyHook)(QeWTComponent *component);

// The head of every component record.
struct QeWTComponent {
    int kind;                      // QeWTKind
    int x, y;                      // place inside the nearest window, pixels
    int width, height;             // size, pixels
    QeWTComponent *parent;         // the containing component, null for none
    HWND window;                   // its window, null for a windowless component
    QeWTEventHandler eventHandler; // consumes events, or null
    QeWTDestroyHook destroyHook;   // called first when the component is deleted, or null
    uintptr_t timerId;             // the window timer started for it, 0 for none
    HFONT font;                    // its font (deleted with it), or null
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

// What a kind does beyond the head; a null member: the default (destroy:
// its window; move: its window; font: stored and told to its window with
// WM_SETFONT; width: the head's).
struct QeWTKindOps {
    void (*destroy)(QeWTComponent *c);          // frees the kind's own parts, not the record
    void (*move)(QeWTComponent *c);             // follows the place and size in the head
    void (*setFont)(QeWTComponent *c, HFONT f); // takes the new font (the old is deleted after)
    int (*width)(const QeWTComponent *c);       // the width layouts see
};
// The operations of a kind built in its own module; null gives the defaults back.
void qeUFsetKindOpsWT(int kind, const QeWTKindOps *ops);

// ---- the head ----
void qeUFinitComponentWT(QeWTComponent *c, QeWTComponent *parent, int x, int y, int width,
                         int height, void *userData);
// The destroy hook, then the kind's delete (its window, its children, its
// parts), its font, the record. Null is ignored.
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
HFONT qeUFgetFontWT(const QeWTComponent *c);
// A font of the faces (qeUFcreateFontWT) for the component: its kind takes it
// (stored and told to its window with WM_SETFONT by default), then the old
// one is deleted. 1, or 0 when no font could be made.
int qeUFsetFontWT(QeWTComponent *c, int height, int width, const char *firstFace,
                  const char *secondFace);

// ---- events ----
// The component's handler, then its ancestors' from the parent up, until one
// consumes the event (1); code 206 stops at the first frame. 0 when none did.
int qeUFdispatchEventWT(QeWTComponent *c, QeWTEvent *event);
// Builds an event (the cursor of the message being handled, in the client
// coordinates of the component's window) and dispatches it at the
// component; the event's result.
int qeUFpostEventWT(QeWTComponent *c, intptr_t source, int code, intptr_t argument);

// ---- windows ----
// Shows the window and raises it over its siblings, without moving or sizing.
void qeUFshowComponentWT(QeWTComponent *c);
void qeUFhideComponentWT(QeWTComponent *c);
// Raises the window over its siblings: 1, or 0 without a window.
int qeUFraiseComponentWT(QeWTComponent *c);
// Starts timer id on the component's window (or its nearest ancestor's) and
// records it: 1, or 0 without a window.
int qeUFsetTimerWT(QeWTComponent *c, uintptr_t id, unsigned periodMs);
// Kills the recorded timer and clears the id.
void qeUFkillTimerWT(QeWTComponent *c);

// What qeUFbeginDrawWT saves for qeUFendDrawWT.
struct QeWTDrawState {
    POINT origin; // the context's viewport origin before
    HRGN region;  // the clip region selected
};
// Draws a windowless component into its window's context: the viewport
// origin moves to the component's place, the clip to its rectangle.
void qeUFbeginDrawWT(QeWTComponent *c, QeDC *dc, QeWTDrawState *state);
void qeUFendDrawWT(QeWTComponent *c, QeDC *dc, QeWTDrawState *state);

// ---- the shared handling of window messages ----
// The component a kit window belongs to (its GWLP_USERDATA).
QeWTComponent *qeUFcomponentOfWindowWT(HWND hwnd);
// 1 handled (*result is what the procedure returns), 0 to leave the message
// to DefWindowProcA. A window without a component is not handled.
int qeUFdefaultMessageWT(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam,
                         LRESULT *result);
// The procedure of the kit's classes whose own Parts are built elsewhere:
// the creation parameter becomes the component, the rest is the shared handling.
LRESULT qeUFsharedWindowProcWT(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam);

// Where the shared handling hands what other parts of the front end do; a
// null member leaves the message as described.
struct QeWTMessageSlots {
    // WM_SETFOCUS on a kit window: passes the focus on (the chat frames).
    void (*setFocus)(QeInstance *inst, QeWTComponent *focused);
    // WM_DRAWITEM, WM_MEASUREITEM of a menu item: draws or measures it.
    void (*menuItem)(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam);
    // WM_KEYDOWN, WM_KEYUP while a world is shown in a view of some size.
    void (*key)(QeInstance *inst, unsigned message, WPARAM vk, LPARAM info);
    // WM_USER+5: the 3-D view's border blinks in the colour.
    void (*startBlink)(QeInstance *inst, COLORREF colour);
    // MM_WOM_OPEN, MM_WOM_CLOSE, MM_WOM_DONE: the sound layer's wave-out.
    void (*waveOut)(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam);
};
// Takes over the non-null members; null empties every slot.
void qeUFsetMessageSlotsWT(const QeWTMessageSlots *slots);
// The slots in force.
QeWTMessageSlots qeUFmessageSlotsWT();

// ---- start-up ----
// Registers the kit's eight window classes and makes the ID manager on the
// first start (counted); 0, or -1 when a class cannot be registered (none is
// left registered then) or the ID manager cannot be made.
int qeUFinitWT();
// Unregisters them and releases the ID manager at the last stop; the start
// count left. Called when no start is counted it reports
// "qeUFinitWT(): ID Manager has none".
int qeUFtermWT();
// The one brush of the kit that WM_CTLCOLOREDIT and WM_CTLCOLORSTATIC answer:
// black, kept from the first start to the last stop.
HBRUSH qeUFgetBlackBrushWT();

// Window classes of the kit.
extern const char *const qeWTFrameClass;       // "QeWTFrame"
extern const char *const qeWTPanelClass;       // "QeWTPanel"
extern const char *const qeWTLogWindowClass;   // "QeWTLogWindow"
extern const char *const qeWTImageButtonClass; // "QeWTImageButton"
extern const char *const qeWT3DWindowClass;    // "QeWT3DWindow"
extern const char *const qeWTMessageClass;     // "QeWTMessage"
extern const char *const qeWTRadarClass;       // "QeWTRadar"
extern const char *const qeWTLineClass;        // "QeWTLine"
