// wininternal.h: the records of the window layer that its files share:
// windows, displays, contexts and drawing objects, and the helpers between
// them. Host and plug-in each link their own copy of the code over the same
// display records, so these records must read the same to both.
#pragma once

#include "window.h"
#include "windialog.h"
#include "winscreen.h"

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

enum {
    QE_WIN_CLASS_NAME_SIZE = 32,
    QE_WIN_SCREEN_WIDTH = 1024,
    QE_WIN_SCREEN_HEIGHT = 768,
    QE_WIN_MENU_ROW = 18, // pixels of a menu's text row (SM_CYMENU)
};

struct QeWinTimer {
    uintptr_t id;    // the timer's id on its window
    unsigned period; // milliseconds between two WM_TIMER
    uint64_t due;    // display time of the next one
    TIMERPROC proc;  // called instead of the window procedure, or null
};

struct QeWinQueued {
    HWND hwnd;         // the window it goes to
    unsigned message;  // its number
    WPARAM wparam;     // first word
    LPARAM lparam;     // second word
    uint32_t time;     // clock when posted
    uint32_t pos;      // cursor when posted: x low, y high 16 bits
    uint8_t keys[256]; // the display's key state when posted (GetKeyState's while handled)
    bool aimLater = false; // mouse input whose window is chosen as it is handled (hwnd null)
    POINT screen{0, 0};    // then the screen point it came at
};

// A message sent from another thread, waiting for the pump.
struct QeWinSent {
    HWND hwnd;         // the window
    unsigned message;  // its number
    WPARAM wparam;     // first word
    LPARAM lparam;     // second word
    LRESULT result;    // the procedure's answer
    bool done = false; // answered (or given up: result 0)
};

// A modal dialog that runs (DialogBoxParamA keeps it while it runs).
struct QeWinDialog {
    const QeDlgTemplate *dialogTemplate; // what it was made from
    DLGPROC proc;                        // the dialog procedure, or null
    INT_PTR result = -1;                 // what EndDialog gave
    bool ended = false;                  // EndDialog was called
    HFONT font = nullptr;                // the font of its controls
};

// A row of a "listbox".
struct QeWinListRow {
    std::string text; // its text (empty for owner-drawn rows without strings)
    uintptr_t data;   // its item data
    int height;       // its height in pixels
};

// A window. The record stays with its display until the display closes, so
// that a handle of a destroyed window can still be asked about safely.
struct QeWnd {
    QeWinDisplay *display;                  // the display whose pump serves it
    QeWnd *parent;                          // null for a top-level window
    QeWnd *owner;                           // a top-level window's owner, or null
    std::vector<QeWnd *> children;          // bottom of the z-order first
    WNDPROC proc;                           // its procedure (the class's, or a subclass)
    char className[QE_WIN_CLASS_NAME_SIZE]; // its class
    HBRUSH background;                      // its class's background brush, or null
    intptr_t userData;                      // GWLP_USERDATA
    std::string text;                       // its window text
    int x, y;                               // place in the parent (top-level: on the screen)
    int width, height;                      // size
    bool visible;                           // shown
    bool invalid;                           // to be painted at the next pump
    bool acceptsFiles;                      // drops reach it
    bool closeRequested;                    // a plain top-level window was asked to close
    bool changed;                           // top-level only: its pixels changed since shown
    bool lostTold;                          // top-level only: its loss on the screen was told
    std::atomic<bool> destroyed;            // DestroyWindow ran
    std::vector<uint32_t> pixels;           // top-level only: the picture of it and its children
    std::vector<QeWinTimer> timers;         // its timers
    QeScreenWindow *screen;                 // top-level with a screen: where it is shown
    uint32_t style;                         // the style it was made with (GWL_STYLE)
    intptr_t id;                            // a child's control id (GWLP_ID)
    // State of the system's controls ("Static", "button", "edit").
    HFONT font;      // WM_SETFONT's font, null for the system font
    int caret;       // edit: the caret's byte offset in the text
    int scroll;      // edit: pixels the text is scrolled left
    int limit;       // edit: most bytes of text (EM_LIMITTEXT)
    bool allSelected; // edit: the click that gave it the focus selected the whole text
    bool pressed;    // button: held down with the pointer inside
    bool tracking;   // button: the left button went down on it
    bool checked;    // button: a check box's state
    bool disabled;   // EnableWindow(false): no mouse input, drawn greyed
    int scrollMin;   // scrollbar: the range's low end
    int scrollMax;   // scrollbar: the range's high end
    int scrollPos;   // scrollbar: the position, within the range
    int dragGrip;    // scrollbar: where in the thumb it was taken, pixels
    int dragPos;     // scrollbar: the position the dragged thumb stands for
    // A top-level window with a menu bar (SetMenu) shows the bar as a row of
    // its own pixels above its client area.
    int menuRow;       // pixels of that row: 0 without a bar
    bool menuRowDirty; // the row is to be drawn again at the next pump
    QeWinDialog *dialog;            // a running dialog's state, null for other windows
    std::vector<QeWinListRow> rows; // listbox: its rows
    int selected;                   // listbox: the selected row, -1 for none
    int topRow;                     // listbox: the first row shown
    int rowHeight;                  // listbox: pixels of a new row, 0 for the default
};

// Files dropped together, kept by the display until DragFinish.
struct QeDrop {
    QeWinDisplay *display;          // the display that keeps it
    std::vector<std::string> files; // the names, in the code page of the "A" calls
    POINT point;                    // in the receiving window's client coordinates
};

// A box that another thread than the pump's raised: it tells, asks nothing,
// and is shown by the pump when its message comes.
struct QeWinPostedBox {
    HWND owner;          // the window it belongs to, maybe gone meanwhile
    std::string text;    // what it says
    std::string caption; // its title
    unsigned type;       // MB_ flags
};

// The message that shows the oldest posted box (no parameters).
enum : unsigned { QE_WM_POSTED_BOX = WM_USER + 0x7B01 };

struct QeWinDisplay {
    std::mutex queueLock;                    // guards the queue and the sent list
    std::deque<QeWinQueued> queue;           // posted messages, oldest first
    std::deque<QeWinSent *> sent;            // sent from other threads, oldest first
    std::condition_variable sentDone;        // a sent message was answered
    bool pumpStopped = false;                // sends from other threads give 0
    std::thread::id pumpThread;              // the thread that pumps
    std::vector<QeWnd *> windows;            // every window ever made, destroyed ones included
    std::vector<QeWnd *> tops;               // live top-level windows, bottom of the z-order first
    std::atomic<uint64_t> nowMs{0};          // time of the last pump
    bool screen = false;                     // windows are shown through SDL2
    std::string noScreen;                    // why a screen asked for is not there, else empty
    int screenWidth = QE_WIN_SCREEN_WIDTH;   // pixels
    int screenHeight = QE_WIN_SCREEN_HEIGHT; // pixels
    // Input state, shared by every copy of the code.
    HWND capture = nullptr;              // receives the mouse, or null
    HWND focus = nullptr;                // receives keys, or null
    POINT cursor{0, 0};                  // the cursor on the screen
    uint8_t keys[256] = {};              // per virtual key: bit 7 held, bit 0 toggled
    uint32_t messageTime = 0;            // time of the message being dispatched
    uint32_t messagePos = 0;             // cursor of the message being dispatched
    uint8_t messageKeys[256] = {};       // key state of the message being dispatched
    int dispatching = 0;                 // queued messages being dispatched (nested loops)
    std::vector<QeDrop *> drops;         // drops not yet finished
    std::vector<std::string> screenDrop; // files of a drop on the screen under way
    std::string clipboard;               // the clipboard's text
    bool quitPosted = false;             // PostQuitMessage asked the loop to end
    int quitCode = 0;                    // with this code
    std::vector<HWND> dialogs;           // the modal dialogs running, innermost last
    std::deque<QeWinPostedBox> boxes;    // boxes of other threads to show, oldest first (queueLock)
    QeWinModalHook modalHook = nullptr;  // answers them without a person, or null
    void *modalData = nullptr;           // the hook's data
};

enum QeGdiKind { QE_GDI_FONT = 1, QE_GDI_REGION, QE_GDI_BRUSH, QE_GDI_PEN, QE_GDI_BITMAP, QE_GDI_PALETTE };

struct QeWinFont; // wintext.cpp

// A font, region or brush.
struct QeGdiObj {
    int kind;        // QeGdiKind
    bool stock;      // a stock object: never freed
    RECT rect;       // a region's rectangle
    COLORREF colour; // a brush's colour
    bool hollow;     // a brush that paints nothing
    QeWinFont *font; // a font's face and measures
    int width;       // a pen's width; a bitmap's width
    int height;      // a bitmap's height
    std::vector<uint32_t> bits; // a bitmap's pixels, top row first; a palette's entries
    uint8_t pattern[8];         // a pattern brush's rows, top bit leftmost
    bool patterned;             // a pattern brush
};

struct QeDC {
    HWND window;       // the window drawn on, null over bare pixels
    uint32_t *pixels;  // over bare pixels: the first row
    int width, height; // over bare pixels: their size
    int stride;        // over bare pixels: pixels from one row to the next
    int originX;       // the window's left edge in its pixels
    int originY;       // its top edge
    RECT clip;         // what the window tree lets show, in its pixels
    bool regionSet;    // a clip region is selected
    RECT region;       // that region, in the window's coordinates
    POINT viewport;    // where (0, 0) of the context lies in the window
    COLORREF text;     // text colour
    COLORREF bk;       // background colour of OPAQUE text
    int bkMode;        // TRANSPARENT or OPAQUE
    unsigned align;    // TextOutA's TA_ flags
    HFONT font;        // the font selected, null for the system font
    HPEN pen;          // the pen selected, null for the black pen
    HBRUSH brush;      // the brush selected, null for the white brush
    POINT pos;         // the current point of MoveToEx and LineTo
    HBITMAP bitmap;    // a compatible context's bitmap, or null
    QeGdiObj *palette; // the palette selected (inert), or null
};

// ---- shared helpers (window.cpp) ----
bool qeWinAlive(HWND hwnd);
HWND qeWinTopOf(HWND hwnd);
RECT qeWinIntersect(const RECT &a, const RECT &b);
// The pixels and row length the context draws into; null when there are none.
uint32_t *qeWinTarget(QeDC *dc, int *row);
// The device rectangle the context may draw in (tree clip and region).
RECT qeWinClipOf(const QeDC *dc);
// The display this copy of the code last saw (for calls without a window).
QeWinDisplay *qeWinKnownDisplay();
void qeWinRemember(QeWinDisplay *display);
// The window's client origin on the screen.
POINT qeWinScreenOrigin(HWND hwnd);
// Posts with the cursor and time of now.
int qeWinPost(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam);
// Posts mouse input at a screen point whose window is chosen as it is handled
// (qeWinAimMouse), with the cursor, time and key state of now.
void qeWinPostMouse(QeWinDisplay *display, unsigned message, POINT screen);
// The height of the window's client area: a top-level window's menu bar row
// lies above it.
int qeWinClientHeight(HWND hwnd);

// ---- wininput.cpp ----
// Turns the screen's pending SDL events into messages.
void qeWinPollScreen(QeWinDisplay *display);
// Frees the drops nobody finished.
void qeWinFreeDrops(QeWinDisplay *display);
// Holds or releases a key (bit 7), toggling it (bit 0) at each press.
void qeWinSetKey(QeWinDisplay *display, int vk, bool down);
// Forgets a window that goes away as capture or focus.
void qeWinForgetInput(HWND hwnd);
// Mouse input that waited for its turn goes to the window that takes it now
// (the capture, or the window under its point): *m becomes that window's
// message. False when no window takes it.
bool qeWinAimMouse(QeWinDisplay *display, QeWinQueued *m);

// ---- the system's window classes (winstatic, winbutton, winedit, winmenu) ----
LRESULT qeWinStaticProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam);
LRESULT qeWinButtonProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam);
LRESULT qeWinEditProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam);
LRESULT qeWinMenuProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam);
LRESULT qeWinScrollProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam);
// The menu bar row of a top-level window: drawn into its pixels; a mouse
// message at a screen point in the row (a press on an item opens its popup
// or picks it). The input one is true when the point lay in the row.
void qeWinPaintMenuRow(HWND top);
bool qeWinMenuRowInput(HWND top, unsigned message, POINT screen);
// The class of a popup menu's windows. The first popup of the menu being
// tracked holds the pointer's capture and takes the key presses meanwhile,
// as a menu loop does: Escape closes the popup opened last.
inline constexpr const char *QE_WIN_MENU_CLASS = "#32768";
LRESULT qeWinListProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam);
LRESULT qeWinDialogProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam);
// The dialog manager's look at a message before its window gets it: Enter,
// Escape and Tab typed in a running dialog. True when it took the message.
bool qeWinDialogMessage(const QeWinQueued &m);
// Shows the oldest box another thread posted (winsys.cpp), on the pump's thread.
void qeWinShowPostedBox(QeWinDisplay *d);
// The colours a control's parent answers WM_CTLCOLOR* with (text colour and
// background into the context); the brush's colour, or fallback without one.
COLORREF qeWinControlColours(HWND hwnd, unsigned message, QeDC *dc, COLORREF fallback);
// Draws a control's text (its WM_SETFONT font) in rect with DrawTextA's flags.
void qeWinControlText(HWND hwnd, QeDC *dc, const char *text, RECT *rect, unsigned flags);
// The font and text messages every control answers alike (WM_SETFONT,
// WM_GETFONT, and WM_SETTEXT followed by a repaint); true when the message
// was one of them, its answer in *result.
bool qeWinControlMessage(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam,
                         LRESULT *result);

// ---- wintext.cpp ----
// Frees a font's own parts.
void qeWinFreeFont(QeWinFont *font);
// The stock "System" font, a context's font before one is selected.
HFONT qeWinSystemFont();
