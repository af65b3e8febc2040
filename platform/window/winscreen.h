// winscreen.h: the screen under the window layer: SDL2's video, one SDL
// window for each top-level window that is shown, and the copying of a
// window's pixels to it.
//
// The renderer draws with OSMesa in this process. A second GL stack beside it
// (GLX, which SDL takes by default to put a window's pixels on the screen)
// crashes the process, so the screen never touches GL: SDL's window surface
// is its plain framebuffer (shared-memory images on X11), and the video
// driver is X11 unless SDL_VIDEODRIVER names another (dummy: in memory only).
//
// A window that the display takes away from under the program (another
// client destroys it) is noted, not fatal: the X errors it causes are caught,
// the window counts as lost and is no longer drawn to.
#pragma once

#include <cstdint>

union SDL_Event;
struct QeScreenWindow;

// Starts the video; 0, or -1 with *why set to SDL's reason.
int qeScreenOpen(const char **why);
// Stops the video (after the last window went).
void qeScreenClose();

// A shown window of that size at (x, y) of the screen, or where the window
// manager puts it when both are 0; null, with *why set, when the display
// refuses it.
QeScreenWindow *qeScreenCreateWindow(const char *title, int x, int y, int width, int height,
                                     const char **why);
// Null is ignored.
void qeScreenDestroyWindow(QeScreenWindow *window);
// The program sizes the window itself.
void qeScreenSetSize(QeScreenWindow *window, int width, int height);
// Where the window stands on the screen (its top left, as the window manager
// placed it); the program moves it itself. Under a window manager both are
// the place of the window's own top left, inside the frame (title bar and
// edges) the window manager puts around it, from the window's first showing
// on.
void qeScreenGetPosition(QeScreenWindow *window, int *x, int *y);
void qeScreenSetPosition(QeScreenWindow *window, int x, int y);
// The widths of the frame (title bar and edges) the window manager puts
// around the window, as it tells them (X: _NET_FRAME_EXTENTS); all 0 without
// a window manager, before it framed the window, on other drivers, and for
// null or a lost window.
struct QeScreenFrame {
    int left, right, top, bottom;
};
QeScreenFrame qeScreenFrameExtents(QeScreenWindow *window);
// The window takes the keyboard's focus (null, or a lost window: nothing).
void qeScreenFocus(QeScreenWindow *window);
// The window comes over every other window of the screen; the keyboard
// stays where it was (null, or a lost window: nothing).
void qeScreenRaise(QeScreenWindow *window);
// The window's title, as the window manager shows it.
void qeScreenSetTitle(QeScreenWindow *window, const char *title);
// Copies pixels (0x00BBGGRR, width a row, top row first) to the window and
// shows them. A window whose size differs meanwhile (the user is resizing it)
// gets the part that fits. 0, or -1 when the window is lost or SDL fails.
int qeScreenPresent(QeScreenWindow *window, const uint32_t *pixels, int width, int height);
// 1 once the display has taken the window away.
int qeScreenLost(QeScreenWindow *window);
// The id that SDL's mouse, key and drop events name the window by; 0 for null.
uint32_t qeScreenWindowId(const QeScreenWindow *window);
// 1 when the event is about this window (window events carry its id).
int qeScreenEventIsFor(const QeScreenWindow *window, const SDL_Event &event);
// Looks at an event for what only the screen needs to know (a window
// destroyed by another client).
void qeScreenNoteEvent(const SDL_Event &event);

// The pointer as the display itself reports it. On X11 the pointer's
// presses, releases and moves are read from the server's own events, not
// from the mouse events SDL makes of them: SDL drops a press that comes with
// the keyboard's focus (a window that just showed itself, or took the keys at
// the press before), and its release with it; it drops a move that a window
// other than the one under the pointer is told of; and it puts a press where
// it last saw the pointer.
enum { QE_POINTER_MOVE = 1, QE_POINTER_PRESS = 2, QE_POINTER_RELEASE = 3 };
enum { QE_POINTER_LEFT = 1, QE_POINTER_RIGHT = 2 }; // the buttons, as bits of held
struct QeScreenPointer {
    int kind;             // QE_POINTER_*
    int button;           // the button pressed or released: QE_POINTER_LEFT or _RIGHT
    int x, y;             // the point, in pixels of the window told of it
    unsigned held;        // the buttons held before it
    unsigned long window; // that window (qeScreenXWindow)
};
// 1 while the pointer is read from qeScreenPointerOf: the mouse events of
// SDL are not to be used then.
int qeScreenReportsPointer();
// 1 when the event is the display's report of the pointer's left or right
// button or of its move, *pointer filled in; 0 for any other event.
int qeScreenPointerOf(const SDL_Event &event, QeScreenPointer *pointer);
// The display's own id of the window (its X window), 0 for null or on other
// drivers.
unsigned long qeScreenXWindow(const QeScreenWindow *window);
// 1 when the event is the display's word that a window was placed (an X11
// configure notice), *window (qeScreenXWindow) and its client area's place on
// the screen, *x and *y, filled in; 0 for any other event. SDL tells no move
// to the screen's corner (0, 0) before a window's first move elsewhere: it
// takes the corner for the place it already had.
int qeScreenPlacedOf(const SDL_Event &event, unsigned long *window, int *x, int *y);
