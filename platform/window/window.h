// window.h: our window layer: windows in a tree, each with a class procedure
// and a word of user data; messages posted to a queue or sent at once; timers
// that arrive as WM_TIMER; invalid windows that receive WM_PAINT with a device
// context over the window's pixels; WM_CLOSE and WM_DESTROY.
//
// A display holds the windows that one thread pumps: the host opens it, makes
// its top-level windows and drives the pump with its own clock. A top-level
// window owns the pixels of itself and its children; with a screen it shows
// them in an SDL2 window (winscreen.h) after each pump that changed them and
// whenever the screen lost them (expose), headless it only keeps them (for
// snapshots and tests). The user's resize of a window on the screen sizes its
// pixels and is told with WM_SIZE; the user's close is WM_CLOSE, and so is a
// window taken away by the display.
//
// Host and plug-in link their own copy of this code. Everything a display
// needs lives in its record, reached from every window, so the windows that a
// plug-in makes inside the host's window belong to the host's display and
// pump. Only the window classes are per copy, as classes are per module.
#pragma once

#include <cstdint>

struct QeWnd;
struct QeWinDisplay;
struct QeDC;

typedef QeWnd *HWND;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef uint32_t COLORREF; // 0x00BBGGRR, the byte order of our pixels
typedef LRESULT (*WNDPROC)(HWND, unsigned message, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, unsigned message, uintptr_t id, uint32_t tickMs);

enum : unsigned {
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_SIZE = 0x0005,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_COMMAND = 0x0111,
    WM_TIMER = 0x0113,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_DROPFILES = 0x0233,
    WM_USER = 0x0400,
};

enum : uint32_t { WS_CHILD = 0x40000000u, WS_VISIBLE = 0x10000000u };
enum { GWLP_USERDATA = -21 };
enum { TRANSPARENT = 1, OPAQUE = 2 };
enum : unsigned { DT_CENTER = 0x1, DT_VCENTER = 0x4, DT_SINGLELINE = 0x20 };

struct RECT {
    int left;   // first column
    int top;    // first row
    int right;  // one past the last column
    int bottom; // one past the last row
};

// What WM_CREATE carries in its second parameter.
struct CREATESTRUCTA {
    void *lpCreateParams; // the creation parameter given to CreateWindowExA
    HWND hwndParent;      // the parent, null for a top-level window
    int x, y;             // place in the parent
    int cx, cy;           // size
};

struct PAINTSTRUCT {
    QeDC *hdc;    // the context handed out by BeginPaint
    RECT rcPaint; // the window's client rectangle
};

// A class: its name (at most 31 characters) and its window procedure.
struct WNDCLASSA {
    const char *lpszClassName; // the name windows are made by
    WNDPROC lpfnWndProc;       // their procedure
};

// ---- displays (the host's side) ----
// A display with a screen (SDL2) or headless; a screen that cannot be opened
// gives a headless display and *why (when not null) says so. Null without memory.
QeWinDisplay *qeWinOpenDisplay(int headless, const char **why = nullptr);
// Why a display that was asked for a screen has none (or refused a window):
// the video system's reason; empty when nothing was refused.
const char *qeWinNoScreenReason(const QeWinDisplay *display);
// Destroys the windows left, then the display. Null is ignored.
void qeWinCloseDisplay(QeWinDisplay *display);
// 1 when the display shows its windows on a screen.
int qeWinHasScreen(const QeWinDisplay *display);
// A top-level window of className (null: a plain window that paints nothing
// and notes WM_CLOSE for qeWinCloseRequested) with its own pixels, black,
// visible. With a screen it is shown there, resizable by the user; a window
// the screen refuses stays headless, and when it is the only one the display
// gives its screen up.
HWND qeWinCreateTopLevel(QeWinDisplay *display, const char *className, const char *title, int width,
                         int height, void *createParam);
// One round of the pump at host time nowMs: timers that are due post their
// WM_TIMER (one a timer, no catching up), the messages queued before the round
// are dispatched, invalid windows are painted (parents before children), and
// the pictures that changed go to the screen. Returns the messages dispatched
// (paints included).
int qeWinPump(QeWinDisplay *display, uint64_t nowMs);
// The display's time of the last pump.
uint64_t qeWinNow(const QeWinDisplay *display);
// The pixels of a top-level window (0x00BBGGRR, top row first, width a row);
// null for a child window.
const uint32_t *qeWinPixels(HWND topLevel, int *width, int *height);
// 1 while a top-level window is shown on a screen.
int qeWinOnScreen(HWND topLevel);
// 1 once a plain top-level window was asked to close (on the screen).
int qeWinCloseRequested(HWND topLevel);
// Messages waiting in the display's queue for the window (null: for any).
int qeWinQueuedCount(QeWinDisplay *display, HWND hwnd, unsigned message);

// ---- classes (per copy of the code) ----
// 0 registered, -1 for a missing name or procedure, a name too long or taken.
int RegisterClassA(const WNDCLASSA *cls);
// 0, or -1 when no class has the name.
int UnregisterClassA(const char *name);

// ---- windows ----
// A child window of a registered class inside parent; WM_CREATE is sent with
// a CREATESTRUCTA, and a result of -1 destroys the window again. Null for an
// unknown class, a null or destroyed parent, or WM_CREATE refusing.
HWND CreateWindowExA(uint32_t exStyle, const char *className, const char *title, uint32_t style,
                     int x, int y, int width, int height, HWND parent, void *createParam);
// Sends WM_DESTROY to the window and then to its children, frees them, drops
// their timers and queued messages. 1 done, 0 for an unknown window.
int DestroyWindow(HWND hwnd);
// 1 while the window exists.
int IsWindow(HWND hwnd);
HWND GetParent(HWND hwnd);
// Moves and sizes the window inside its parent; a new size is told with
// WM_SIZE (width in the low, height in the high 16 bits); repaint invalidates.
int MoveWindow(HWND hwnd, int x, int y, int width, int height, int repaint);
int GetClientRect(HWND hwnd, RECT *rect);
int ShowWindow(HWND hwnd, int show);
int IsWindowVisible(HWND hwnd);
intptr_t GetWindowLongPtrA(HWND hwnd, int index);
intptr_t SetWindowLongPtrA(HWND hwnd, int index, intptr_t value);
const char *qeWinClassName(HWND hwnd);

// ---- messages ----
// Queues a message for the window; any thread. 1, or 0 for an unknown window.
int PostMessageA(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam);
// Calls the window's procedure now; 0 for an unknown window.
LRESULT SendMessageA(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam);
// What a procedure calls for the messages it leaves: WM_CLOSE destroys the
// window, WM_PAINT validates it; anything else gives 0.
LRESULT DefWindowProcA(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam);

// ---- timers ----
// Sets (or re-sets) timer id of the window to come every periodMs from now, as
// WM_TIMER to its procedure or, with proc, as a call of proc. The id, or 0
// for an unknown window, an id or a period of 0.
uintptr_t SetTimer(HWND hwnd, uintptr_t id, unsigned periodMs, TIMERPROC proc);
// 1 removed, 0 when the window has no such timer.
int KillTimer(HWND hwnd, uintptr_t id);

// ---- painting ----
// Marks the window and its children for painting at the next pump (the
// rectangle is taken as the whole window).
int InvalidateRect(HWND hwnd, const RECT *rect, int erase);
// Paints the window now when it is invalid.
int UpdateWindow(HWND hwnd);
QeDC *BeginPaint(HWND hwnd, PAINTSTRUCT *paint);
int EndPaint(HWND hwnd, const PAINTSTRUCT *paint);
// A context over the window's pixels outside of painting; ReleaseDC frees it.
QeDC *GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, QeDC *dc);
int FillRect(QeDC *dc, const RECT *rect, COLORREF colour);
COLORREF SetTextColor(QeDC *dc, COLORREF colour);
int SetBkMode(QeDC *dc, int mode);
// Draws one line of text (DejaVu Sans, 14 pixels) in the text colour inside
// rect, centred by the flags; the height of the text, 0 when no font is found.
int DrawTextA(QeDC *dc, const char *text, int count, RECT *rect, unsigned flags);
// Copies an image of RGBA pixels (stride pixels a row) to (x, y) of the
// context, clipped to its window.
void qeWinBlit(QeDC *dc, int x, int y, int width, int height, const uint32_t *pixels, int stride);
// The window a context draws on.
HWND qeWinOfDC(const QeDC *dc);
