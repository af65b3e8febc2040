// window.h: our window layer: windows in a tree, each with a class procedure
// and a word of user data; messages posted to a queue or sent at once; timers
// that arrive as WM_TIMER; invalid windows that receive WM_PAINT with a device
// context over the window's pixels; WM_CLOSE and WM_DESTROY; mouse, keys,
// typed characters and dropped files as the messages a window expects; fonts
// and text; clip regions and contexts over any pixels.
//
// A display holds the windows that one thread pumps: the host opens it, makes
// its top-level windows and drives the pump with its own clock. A top-level
// window owns the pixels of itself and its children; with a screen it shows
// them in an SDL2 window (winscreen.h) after each pump that changed them and
// whenever the screen lost them (expose), headless it only keeps them (for
// snapshots and tests). The user's resize of a window on the screen sizes its
// pixels and is told with WM_SIZE; the user's close is WM_CLOSE, and so is a
// window taken away by the display. Headless, the screen is 1024 x 768
// pixels and every top-level window lies on it at its own place.
//
// Host and plug-in link their own copy of this code. Everything a display
// needs lives in its record, reached from every window, so the windows that a
// plug-in makes inside the host's window belong to the host's display and
// pump, and the input state (capture, focus, keys, cursor) is the display's.
// Only the window classes, fonts and the clock are per copy, as classes are
// per module.
#pragma once

#include <cstdint>

struct QeWnd;
struct QeWinDisplay;
struct QeDC;
struct QeGdiObj;

typedef QeWnd *HWND;
typedef QeGdiObj *HGDIOBJ; // a font, region or brush
typedef QeGdiObj *HFONT;
typedef QeGdiObj *HRGN;
typedef QeGdiObj *HBRUSH;
typedef QeGdiObj *HPEN;
typedef QeGdiObj *HBITMAP;
typedef struct QeDrop *HDROP;
typedef QeDC *HDC;
typedef struct QeWinCursor *HCURSOR;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef uint32_t COLORREF; // 0x00BBGGRR, the byte order of our pixels
typedef LRESULT (*WNDPROC)(HWND, unsigned message, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, unsigned message, uintptr_t id, uint32_t tickMs);

enum : unsigned {
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_MOVE = 0x0003,
    WM_SIZE = 0x0005,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_SETTEXT = 0x000C,
    WM_GETTEXT = 0x000D,
    WM_GETTEXTLENGTH = 0x000E,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_ACTIVATEAPP = 0x001C,
    WM_CANCELMODE = 0x001F,
    WM_WINDOWPOSCHANGING = 0x0046,
    WM_NCMOUSEMOVE = 0x00A0,
    WM_DRAWITEM = 0x002B,
    WM_MEASUREITEM = 0x002C,
    WM_SETFONT = 0x0030,
    WM_GETFONT = 0x0031,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_COMMAND = 0x0111,
    WM_TIMER = 0x0113,
    WM_HSCROLL = 0x0114,
    WM_VSCROLL = 0x0115,
    WM_INITMENUPOPUP = 0x0117,
    WM_CTLCOLOREDIT = 0x0133,
    WM_CTLCOLORSTATIC = 0x0138,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_EXITMENULOOP = 0x0212,
    WM_DROPFILES = 0x0233,
    WM_ENTERSIZEMOVE = 0x0231,
    WM_EXITSIZEMOVE = 0x0232,
    MM_WOM_OPEN = 0x03BB,
    MM_WOM_CLOSE = 0x03BC,
    MM_WOM_DONE = 0x03BD,
    WM_CUT = 0x0300,
    WM_COPY = 0x0301,
    WM_PASTE = 0x0302,
    WM_CLEAR = 0x0303,
    EM_SETSEL = 0x00B1,
    EM_LIMITTEXT = 0x00C5,
    BM_GETCHECK = 0x00F0,
    BM_SETCHECK = 0x00F1,
    BM_GETSTATE = 0x00F2,
    BM_SETSTATE = 0x00F3,
    WM_SETCURSOR = 0x0020,
    WM_USER = 0x0400,
};

// Styles and extended styles.
enum : uint32_t {
    WS_CHILD = 0x40000000u,
    WS_VISIBLE = 0x10000000u,
    WS_CLIPSIBLINGS = 0x04000000u,
    WS_EX_ACCEPTFILES = 0x00000010u,
};
// Styles of the system's controls ("Static", "button", "edit"), in the low word.
enum : uint32_t {
    SS_LEFT = 0x0,
    SS_CENTER = 0x1,
    SS_RIGHT = 0x2,
    SS_BLACKRECT = 0x4,
    SS_WHITERECT = 0x6,
    SS_TYPEMASK = 0x1F,
    BS_PUSHBUTTON = 0x0,
    BS_AUTOCHECKBOX = 0x3,
    BS_TYPEMASK = 0xF,
    ES_CENTER = 0x1,
    ES_AUTOHSCROLL = 0x80,
    WS_EX_TRANSPARENT = 0x20,
};
enum : unsigned { BN_CLICKED = 0, BST_UNCHECKED = 0, BST_CHECKED = 1, BST_PUSHED = 4 };
// The "scrollbar" control: its styles, what its WM_VSCROLL and WM_HSCROLL say
// in the low word, and the bar the scroll calls name (the control itself).
enum : uint32_t { SBS_HORZ = 0x0, SBS_VERT = 0x1 };
enum : unsigned {
    SB_LINEUP = 0,
    SB_LINEDOWN = 1,
    SB_PAGEUP = 2,
    SB_PAGEDOWN = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_ENDSCROLL = 8,
};
enum { SB_CTL = 2 };
enum : int { CW_USEDEFAULT = int(0x80000000u) };
// GWLP_ID: a child's control id, which its notifications to the parent carry.
enum { GWLP_WNDPROC = -4, GWLP_ID = -12, GWL_STYLE = -16, GWLP_USERDATA = -21 };
enum { SW_HIDE = 0, SW_SHOW = 5 };
enum { TRANSPARENT = 1, OPAQUE = 2 };
// DT_END_ELLIPSIS: a text wider than the rectangle is cut to end with "..."
// within it.
enum : unsigned {
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_SINGLELINE = 0x20,
    DT_END_ELLIPSIS = 0x8000
};
// Our windows draw no frame or caption of their own (the screen's window
// manager does): SM_CXFRAME, SM_CYFRAME and SM_CYCAPTION are 0.
enum { SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CYCAPTION = 4, SM_CYMENU = 15, SM_CXFRAME = 32,
       SM_CYFRAME = 33 };
// The style of a top-level window with a caption, sizing border and buttons.
enum : uint32_t { WS_OVERLAPPEDWINDOW = 0x00CF0000u };
// Where the pointer is on a window during a resize (WM_NCMOUSEMOVE).
enum : unsigned {
    HTCLIENT = 1,
    HTLEFT = 10,
    HTRIGHT = 11,
    HTTOP = 12,
    HTTOPLEFT = 13,
    HTTOPRIGHT = 14,
    HTBOTTOM = 15,
    HTBOTTOMLEFT = 16,
    HTBOTTOMRIGHT = 17,
};
enum : unsigned { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1 };
enum { HORZRES = 8, VERTRES = 10, LOGPIXELSY = 90 };
// SetWindowPos: what it leaves alone.
enum : unsigned {
    SWP_NOSIZE = 0x1,
    SWP_NOMOVE = 0x2,
    SWP_NOZORDER = 0x4,
    SWP_NOREDRAW = 0x8,
    SWP_NOACTIVATE = 0x10,
    SWP_SHOWWINDOW = 0x40,
    SWP_HIDEWINDOW = 0x80,
};
// Places in the z-order for SetWindowPos.
#define HWND_TOP (reinterpret_cast<HWND>(0))
#define HWND_BOTTOM (reinterpret_cast<HWND>(1))
// Mouse message flags in the first parameter.
enum : unsigned { MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8 };
// Virtual keys that the layer itself knows.
enum : int { VK_LBUTTON = 1, VK_RBUTTON = 2, VK_SHIFT = 16, VK_CONTROL = 17 };
// Stock objects.
enum {
    WHITE_BRUSH = 0,
    BLACK_BRUSH = 4,
    NULL_BRUSH = 5,
    WHITE_PEN = 6,
    BLACK_PEN = 7,
    NULL_PEN = 8,
    SYSTEM_FONT = 13
};
// Pen styles.
enum { PS_SOLID = 0, PS_NULL = 5 };
// System colours (GetSysColor).
enum {
    COLOR_MENU = 4,
    COLOR_MENUTEXT = 7,
    COLOR_HIGHLIGHT = 13,
    COLOR_HIGHLIGHTTEXT = 14,
    COLOR_BTNFACE = 15,
    COLOR_BTNSHADOW = 16,
    COLOR_GRAYTEXT = 17,
    COLOR_BTNHIGHLIGHT = 20,
};
// Stretch modes and raster operations of StretchBlt.
enum { COLORONCOLOR = 3 };
enum : uint32_t { SRCCOPY = 0x00CC0020u };
// Character sets of fonts.
enum : uint8_t { ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SHIFTJIS_CHARSET = 128 };
enum { LF_FACESIZE = 32 };
enum { RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2 };

struct POINT {
    int x; // column
    int y; // row
};

struct SIZE {
    int cx; // width
    int cy; // height
};

struct RECT {
    int left;   // first column
    int top;    // first row
    int right;  // one past the last column
    int bottom; // one past the last row
};

// What WM_CREATE carries in its second parameter.
struct CREATESTRUCTA {
    void *lpCreateParams; // the creation parameter given to CreateWindowExA
    HWND hwndParent;      // the parent (a top-level window's owner), null for none
    int x, y;             // place in the parent (on the screen for a top-level window)
    int cx, cy;           // size
};

// What WM_WINDOWPOSCHANGING carries in its second parameter: the place and
// size about to be taken, which the procedure may change.
struct WINDOWPOS {
    HWND hwnd;            // the window
    HWND hwndInsertAfter; // its place in the z-order
    int x, y;             // its new place
    int cx, cy;           // its new size
    unsigned flags;       // SWP_ flags: SWP_NOSIZE when the size stays
};

// A message as GetMessageA hands it out.
struct MSG {
    HWND hwnd;        // the window, null for WM_QUIT
    unsigned message; // its number
    WPARAM wParam;    // first word (WM_QUIT: the exit code)
    LPARAM lParam;    // second word
    uint32_t time;    // clock when posted
    POINT pt;         // the cursor when posted
};

struct PAINTSTRUCT {
    QeDC *hdc;    // the context handed out by BeginPaint
    RECT rcPaint; // the window's client rectangle
};

// A class: its name (at most 31 characters) and its window procedure; the
// rest may be left zero.
struct WNDCLASSA {
    const char *lpszClassName = nullptr; // the name windows are made by
    WNDPROC lpfnWndProc = nullptr;       // their procedure
    unsigned style = 0;                  // class style (kept, not acted on)
    int cbWndExtra = 0;                  // extra window bytes (kept, not acted on)
    void *hInstance = nullptr;           // the module registering it (kept)
    void *hIcon = nullptr;               // its icon (kept)
    void *hCursor = nullptr;             // its cursor (kept)
    HBRUSH hbrBackground = nullptr; // what BeginPaint fills the window with first; null: nothing
};

// A font's description, as CreateFontIndirectA takes it.
struct LOGFONTA {
    int32_t lfHeight; // > 0 cell height, < 0 character height, 0 the default (16)
    int32_t lfWidth;  // average character width, 0 for the face's own
    int32_t lfEscapement;
    int32_t lfOrientation;
    int32_t lfWeight; // 400 normal, 700 bold
    uint8_t lfItalic;
    uint8_t lfUnderline;
    uint8_t lfStrikeOut;
    uint8_t lfCharSet; // ANSI_CHARSET, DEFAULT_CHARSET, SHIFTJIS_CHARSET
    uint8_t lfOutPrecision;
    uint8_t lfClipPrecision;
    uint8_t lfQuality;
    uint8_t lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE]; // the face, in the code page of the "A" calls
};

// A font's measures in pixels.
struct TEXTMETRICA {
    int32_t tmHeight;          // ascent + descent
    int32_t tmAscent;          // above the base line
    int32_t tmDescent;         // below it
    int32_t tmInternalLeading; // tmHeight less the character height
    int32_t tmExternalLeading; // space between rows the face asks for
    int32_t tmAveCharWidth;    // width of "x"
    int32_t tmMaxCharWidth;    // widest advance of the face
    int32_t tmWeight;          // 400 normal, 700 bold
    int32_t tmOverhang;        // 0
    int32_t tmDigitizedAspectX;
    int32_t tmDigitizedAspectY;
    char tmFirstChar;
    char tmLastChar;
    char tmDefaultChar;
    char tmBreakChar;
    uint8_t tmItalic;
    uint8_t tmUnderlined;
    uint8_t tmStruckOut;
    uint8_t tmPitchAndFamily;
    uint8_t tmCharSet; // the character set the font was made for
};

typedef int (*FONTENUMPROCA)(const LOGFONTA *font, const TEXTMETRICA *metrics, unsigned type,
                             LPARAM data);

// ---- displays (the host's side) ----
// A display with a screen (SDL2) or headless; a screen that cannot be opened
// gives a headless display and *why (when not null) says so. Null without memory.
QeWinDisplay *qeWinOpenDisplay(int headless, const char **why = nullptr);
// Stops the pump (senders waiting on it get 0), destroys the windows left,
// then the display. Null is ignored.
void qeWinCloseDisplay(QeWinDisplay *display);
// From now on a SendMessageA from another thread than the pump's gives 0 at
// once, and those waiting get 0: the host calls it before it tears the
// plug-in down on its own thread.
void qeWinStopPump(QeWinDisplay *display);
// 1 when the display shows its windows on a screen.
int qeWinHasScreen(const QeWinDisplay *display);
// Why a display that was asked for a screen has none (or refused a window):
// the video system's reason; empty when nothing was refused.
const char *qeWinNoScreenReason(const QeWinDisplay *display);
// A top-level window of className (null: a plain window that paints nothing
// and notes WM_CLOSE for qeWinCloseRequested) with its own pixels, black,
// visible, at the screen's top left. With a screen it is shown there,
// resizable by the user; a window the screen refuses stays headless, and when
// it is the only one the display gives its screen up.
HWND qeWinCreateTopLevel(QeWinDisplay *display, const char *className, const char *title, int width,
                         int height, void *createParam);
// One round of the pump at host time nowMs: messages sent from other threads
// run, timers that are due post their WM_TIMER (one a timer, no catching up),
// the screen's input becomes messages, the messages queued before the round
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
// The display a window belongs to.
QeWinDisplay *qeWinDisplayOf(HWND hwnd);

// ---- input (the screen's events and the test driver both come here) ----
// A mouse message (WM_MOUSEMOVE, WM_LBUTTONDOWN/UP, WM_RBUTTONDOWN/UP) at
// screen point (x, y): the buttons' state follows it, the cursor moves there,
// and the message is posted to the capture window or else the topmost visible
// window under the point, in its client coordinates, with MK_ flags of the
// buttons and of Shift and Control. The window it went to, null when none.
HWND qeWinInputMouse(QeWinDisplay *display, unsigned message, int x, int y);
// The same for the pointer of a display that tells which buttons were held
// before each of its events (MK_LBUTTON, MK_RBUTTON): a button held here that
// the display says is up was let go where no window of ours heard it, and its
// release (WM_LBUTTONUP, WM_RBUTTONUP) comes first, at this point.
HWND qeWinInputPointer(QeWinDisplay *display, unsigned message, int x, int y, unsigned heldBefore);
// WM_KEYDOWN or WM_KEYUP of virtual key vk (1-255): the key's state follows
// it, and the message goes to the focus window or else the window under the
// cursor. The window, null when none.
HWND qeWinInputKey(QeWinDisplay *display, unsigned message, int vk);
// One WM_CHAR of byte ch (in the code page of the "A" calls) to the window
// that keys go to.
HWND qeWinInputChar(QeWinDisplay *display, unsigned char ch);
// The user sizes a top-level window by the edge or corner hit (HTLEFT ...
// HTBOTTOMRIGHT) to width x height: WM_NCMOUSEMOVE with the hit, then
// WM_ENTERSIZEMOVE, WM_WINDOWPOSCHANGING (whose WINDOWPOS the procedure may
// change), the size taken (WM_SIZE) and WM_EXITSIZEMOVE. 1, or 0 for a window
// that is no top-level window.
int qeWinInputResize(HWND topLevel, unsigned hit, int width, int height);
// The user moves a top-level window to screen point (x, y): WM_ENTERSIZEMOVE,
// WM_WINDOWPOSCHANGING (whose place the procedure may change), the place
// taken (WM_MOVE) and WM_EXITSIZEMOVE. 1, or 0 for a window that is no
// top-level window.
int qeWinInputMove(HWND topLevel, int x, int y);
// Files dropped at screen point (x, y): WM_DROPFILES to the topmost window
// under it that accepts files, or its nearest ancestor that does; the first
// parameter is the drop, which DragQueryFileA reads and DragFinish frees. The
// window, null when none accepts (nothing is posted).
HWND qeWinInputDrop(QeWinDisplay *display, int x, int y, const char *const *files, int count);

// ---- the clock ----
// The clock of GetTickCount, timeGetTime and the time of posted messages:
// milliseconds, never going back. Null restores the monotonic clock. Per copy
// of the code: the plug-in sets its own.
void qeWinSetClock(uint64_t (*nowMs)());
uint64_t qeWinClockMs();

// ---- classes (per copy of the code) ----
// 0 registered, -1 for a missing name or procedure, a name too long or taken.
int RegisterClassA(const WNDCLASSA *cls);
// 0, or -1 when no class has the name.
int UnregisterClassA(const char *name);

// ---- windows ----
// A window of a registered class. With WS_CHILD a child of parent at (x, y)
// of its client area; without, a top-level window at (x, y) of the screen
// with its own pixels, owned by parent when one is given (and destroyed with
// it). CW_USEDEFAULT places at 0 (and sizes a top-level window 320 x 240).
// WM_CREATE is sent with a CREATESTRUCTA, and a result of -1 destroys the
// window again. Null for an unknown class, a child without a live parent, or
// WM_CREATE refusing; a top-level window without an owner goes to the display
// this copy of the code last saw.
HWND CreateWindowExA(uint32_t exStyle, const char *className, const char *title, uint32_t style,
                     int x, int y, int width, int height, HWND parent, void *createParam);
// Sends WM_DESTROY to the window and then to its children and owned windows,
// frees them, drops their timers and queued messages. 1 done, 0 for an
// unknown window.
int DestroyWindow(HWND hwnd);
// 1 while the window exists.
int IsWindow(HWND hwnd);
HWND GetParent(HWND hwnd);
// Makes the window a child of parent (on top of its siblings, at the same
// place) or, for a null parent, a top-level window; the old parent (null for
// a top-level window, and on failure: an unknown window, or a parent inside
// the window itself).
HWND SetParent(HWND hwnd, HWND parent);
// Moves and sizes the window inside its parent; a new size is told with
// WM_SIZE (width in the low, height in the high 16 bits); repaint invalidates.
int MoveWindow(HWND hwnd, int x, int y, int width, int height, int repaint);
// Moves, sizes, shows or hides the window and places it in the z-order of its
// siblings (HWND_TOP, HWND_BOTTOM, or directly behind the window given), as
// the SWP_ flags leave or ask.
int SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, unsigned flags);
int BringWindowToTop(HWND hwnd);
int GetClientRect(HWND hwnd, RECT *rect);
// The window's rectangle on the screen.
int GetWindowRect(HWND hwnd, RECT *rect);
// The rectangle the window takes on the screen with the frame (title bar and
// edges) a window manager puts around a top-level window, for placing
// windows beside each other: GetWindowRect's without a window manager. A
// child window has the frame at the edges where it reaches its top-level
// window's. A top-level window not on the screen yet is reckoned with the
// frame of one that is, as the window manager will frame it alike.
int qeWinFrameRect(HWND hwnd, RECT *rect);
int ShowWindow(HWND hwnd, int show);
// A disabled window gets no mouse input and draws itself greyed; repainted
// only when the state changes. 1 when it was disabled before.
int EnableWindow(HWND hwnd, int enable);
int IsWindowEnabled(HWND hwnd);
// 1 while a top-level window fills the screen (maximised); child windows never do.
int IsZoomed(HWND hwnd);
int IsWindowVisible(HWND hwnd);
intptr_t GetWindowLongPtrA(HWND hwnd, int index);
// GWLP_USERDATA, or GWLP_WNDPROC to subclass the window; the old value.
intptr_t SetWindowLongPtrA(HWND hwnd, int index, intptr_t value);
// Calls a procedure taken over by subclassing.
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam);
const char *qeWinClassName(HWND hwnd);
// Window text through WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH, which
// DefWindowProcA answers from the window's own text (a top-level window's
// title on the screen).
int SetWindowTextA(HWND hwnd, const char *text);
int GetWindowTextA(HWND hwnd, char *text, int size);
int GetWindowTextLengthA(HWND hwnd);
// The screen's width and height (1024 x 768 headless).
int GetSystemMetrics(int index);
// Points between a window's client area and the screen.
int ScreenToClient(HWND hwnd, POINT *point);
int ClientToScreen(HWND hwnd, POINT *point);
// The topmost visible window under the screen point, the deepest child; null
// when none (of the display this copy last saw).
HWND WindowFromPoint(POINT point);
// Whether files dropped on the window reach it as WM_DROPFILES.
void DragAcceptFiles(HWND hwnd, int accept);

// ---- input state ----
// The window that receives the mouse wherever it is, until released.
HWND SetCapture(HWND hwnd);
int ReleaseCapture();
HWND GetCapture();
// The window keys go to; WM_KILLFOCUS and WM_SETFOCUS tell the change. The
// window that had it.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
// Bit 15 (a negative result) while the key is held, bit 0 toggled at each
// press; while a queued message is handled, as they stood when it was posted
// (a Control let go before its Ctrl+A is handled still holds for the 'A').
int16_t GetKeyState(int vk);
// The cursor's screen position when the message being dispatched was posted
// (x in the low, y in the high 16 bits), and its time (qeWinClockMs).
uint32_t GetMessagePos();
long GetMessageTime();
// The cursor's screen position now.
int GetCursorPos(POINT *point);

// ---- cursors ----
// The system's arrow, as an integer resource name.
#define IDC_ARROW (reinterpret_cast<const char *>(uintptr_t(32512)))
// A cursor: the system's arrow (module null, IDC_ARROW), or one of the
// library's own by resource name ("URL", "PICK", "GRAB", "DRAG", "TALK1",
// "TALK2"), which the layer draws itself. Null for any other.
HCURSOR LoadCursorA(void *module, const char *name);
// Shows the cursor (null: none); the one shown before.
HCURSOR SetCursor(HCURSOR cursor);
// The cursor shown, and a cursor's name ("ARROW" for the system's arrow; ""
// for null); for tests.
HCURSOR qeWinGetCursor();
const char *qeWinCursorName(HCURSOR cursor);
// The number of files of a drop (index 0xFFFFFFFF), or the length of name
// index; copies it into buffer (cut to size - 1) when buffer is not null.
unsigned DragQueryFileA(HDROP drop, unsigned index, char *buffer, unsigned size);
// Where the files were dropped, in the receiving window's client coordinates.
int DragQueryPoint(HDROP drop, POINT *point);
void DragFinish(HDROP drop);

// ---- messages ----
// Queues a message for the window; any thread. 1, or 0 for an unknown window.
int PostMessageA(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam);
// Asks the message loop to end with the code: GetMessageA gives WM_QUIT next.
void PostQuitMessage(int code);
// The message loop of a program that owns the display: runs the pump (on the
// display's clock) until WM_QUIT is asked for, the messages dispatched by the
// pump itself; then fills msg with WM_QUIT and gives 0 (-1 without a display).
int GetMessageA(MSG *msg, HWND hwnd, unsigned first, unsigned last);
int TranslateMessage(const MSG *msg); // nothing to translate: 0
// Calls the procedure of the message's window; 0 for none.
LRESULT DispatchMessageA(const MSG *msg);
// Calls the window's procedure now; from another thread than the pump's it is
// run at the next pump while the sender waits. 0 for an unknown window or a
// stopped pump.
LRESULT SendMessageA(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam);
// What a procedure calls for the messages it leaves: WM_CLOSE destroys the
// window, WM_PAINT paints its background and validates it, WM_SETTEXT, WM_GETTEXT and
// WM_GETTEXTLENGTH keep its text; anything else gives 0.
LRESULT DefWindowProcA(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam);

// ---- timers ----
// Sets (or re-sets) timer id of the window to come every periodMs from now, as
// WM_TIMER to its procedure or, with proc, as a call of proc. The id, or 0
// for an unknown window, an id or a period of 0.
uintptr_t SetTimer(HWND hwnd, uintptr_t id, unsigned periodMs, TIMERPROC proc);
// 1 removed, 0 when the window has no such timer.
int KillTimer(HWND hwnd, uintptr_t id);

// ---- scroll bars (of the "scrollbar" control, SB_CTL) ----
// The range (minimum <= maximum; the position is kept inside it): 1, or 0.
int SetScrollRange(HWND hwnd, int bar, int minimum, int maximum, int redraw);
int GetScrollRange(HWND hwnd, int bar, int *minimum, int *maximum);
// The position, clamped to the range; the old one.
int SetScrollPos(HWND hwnd, int bar, int pos, int redraw);
int GetScrollPos(HWND hwnd, int bar);

// ---- painting ----
// Marks the window and its children for painting at the next pump (the
// rectangle is taken as the whole window).
int InvalidateRect(HWND hwnd, const RECT *rect, int erase);
// Paints the window now when it is invalid.
int UpdateWindow(HWND hwnd);
// A context over the window, filled first with its class's background brush
// where none of its visible children lies.
QeDC *BeginPaint(HWND hwnd, PAINTSTRUCT *paint);
int EndPaint(HWND hwnd, const PAINTSTRUCT *paint);
// A context over the window's pixels outside of painting; ReleaseDC frees it
// (and has what was drawn shown). Our windows have no frame of their own, so
// GetWindowDC gives the same context.
QeDC *GetDC(HWND hwnd);
QeDC *GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, QeDC *dc);
// A context over any pixels (0x00BBGGRR, stride pixels a row), e.g. a
// finished frame of the renderer; qeWinDeletePixelDC frees it.
QeDC *qeWinCreatePixelDC(uint32_t *pixels, int width, int height, int stride);
void qeWinDeletePixelDC(QeDC *dc);
int FillRect(QeDC *dc, const RECT *rect, COLORREF colour);
COLORREF SetTextColor(QeDC *dc, COLORREF colour);
COLORREF SetBkColor(QeDC *dc, COLORREF colour);
int SetBkMode(QeDC *dc, int mode);
// Draws one line of text in the context's font and text colour inside rect,
// centred by the flags; the height of the text, 0 when no font is found.
int DrawTextA(QeDC *dc, const char *text, int count, RECT *rect, unsigned flags);
// Copies an image of RGBA pixels (stride pixels a row) to (x, y) of the
// context, clipped to its window.
void qeWinBlit(QeDC *dc, int x, int y, int width, int height, const uint32_t *pixels, int stride);
// The window a context draws on, null for a context over pixels.
HWND qeWinOfDC(const QeDC *dc);
// The colour at (x, y) of the context (after its viewport origin), or
// 0xFFFFFFFF outside of it.
COLORREF GetPixel(QeDC *dc, int x, int y);
int GetDeviceCaps(QeDC *dc, int index);
// The viewport origin: where the context's (0, 0) lies in the window; the old
// one goes to *old when not null.
int SetViewportOrgEx(QeDC *dc, int x, int y, POINT *old);
int GetViewportOrgEx(QeDC *dc, POINT *origin);

// ---- regions and other drawing objects ----
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT *rect);
// Clips the context to a copy of the region (window coordinates, the
// viewport origin does not apply); null removes the clip. The region's kind.
int SelectClipRgn(QeDC *dc, HRGN region);
// The clip's rectangle in the context's coordinates; its kind.
int GetClipBox(QeDC *dc, RECT *rect);
HBRUSH CreateSolidBrush(COLORREF colour);
// A one-bit bitmap (planes 1, bits 1; rows padded to 16 bits, the top bit
// the leftmost pixel) for a pattern brush; null for another format.
HBITMAP CreateBitmap(int width, int height, unsigned planes, unsigned bitsPerPixel,
                     const void *bits);
// A brush that repeats the 8 x 8 top left of a one-bit bitmap: Rectangle
// paints its set bits in the context's background colour and leaves the
// clear ones as they were.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
// The layer's own stock objects; never deleted.
HGDIOBJ GetStockObject(int index);
// A font, pen, brush or (into a compatible context) bitmap into the context
// (a region: SelectClipRgn); the one it replaces.
HGDIOBJ SelectObject(QeDC *dc, HGDIOBJ object);
// Frees a font, region, brush, pen or bitmap; stock objects stay. 1, or 0 for null.
int DeleteObject(HGDIOBJ object);
// The colour of a solid brush.
COLORREF qeWinBrushColour(HBRUSH brush);

// ---- lines, rectangles and bitmaps (wingdi.cpp) ----
// A pen of the style (PS_SOLID; PS_NULL draws nothing), width and colour.
HPEN CreatePen(int style, int width, COLORREF colour);
// Moves the context's current point; the old one to *old when not null.
int MoveToEx(QeDC *dc, int x, int y, POINT *old);
// A line in the selected pen from the current point to (x, y), that point
// itself left out; (x, y) becomes the current point.
int LineTo(QeDC *dc, int x, int y);
// The rectangle filled with the selected brush and framed with the selected
// pen; with the null pen the fill stops one pixel short of right and bottom.
int Rectangle(QeDC *dc, int left, int top, int right, int bottom);
// The arc of the ellipse in the bounding rectangle, drawn in the selected pen
// counter-clockwise from the ray through (x1, y1) to the ray through (x2, y2)
// (the same ray: the whole ellipse).
int Arc(QeDC *dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
COLORREF GetSysColor(int index);
// A bitmap of RGBA pixels (stride pixels a row; null: black); null without memory.
HBITMAP qeWinCreateBitmap(int width, int height, const uint32_t *pixels, int stride);
// The bitmap's size: 1, or 0 for no bitmap.
int qeWinBitmapSize(HBITMAP bitmap, int *width, int *height);
// The bitmap's pixels (0x00BBGGRR in the low bytes, top row first, its width
// a row), null for no bitmap.
const uint32_t *qeWinBitmapBits(HBITMAP bitmap);
// A context over nothing until a bitmap is selected into it; DeleteDC frees it.
QeDC *CreateCompatibleDC(QeDC *dc);
int DeleteDC(QeDC *dc);
int SetStretchBltMode(QeDC *dc, int mode);
// Copies the source rectangle of src into the destination rectangle of dc,
// scaled to it (nearest pixel).
int StretchBlt(QeDC *dc, int x, int y, int width, int height, QeDC *src, int sx, int sy,
               int swidth, int sheight, uint32_t rop);

// Copies width x height of src from (sx, sy) to (x, y) of dc, unscaled.
int BitBlt(QeDC *dc, int x, int y, int width, int height, QeDC *src, int sx, int sy, uint32_t rop);

// ---- named bitmaps and bitmap files (winbitmap.cpp) ----
// Where the named bitmaps lie: a folder (with its closing '/') holding
// "NAME.bmp" for every name; per copy of this code, as resources are per
// module. Null or "" forgets it.
void qeWinSetBitmapFolder(const char *folder);
// A new bitmap of the named resource (the module is not looked at); null for
// an unknown name, or without a folder.
HBITMAP LoadBitmapA(void *module, const char *name);
// A new bitmap of a ".bmp" file: uncompressed, 1, 4, 8, 24 or 32 bits a
// pixel (BI_BITFIELDS with the usual masks), rows from the bottom or the
// top; null for anything else or a file cut short.
HBITMAP qeWinLoadBitmapFile(const char *path);

// ---- the clipboard's text (per display) ----
void qeWinSetClipboardText(const char *text);
const char *qeWinGetClipboardText();

// ---- fonts and text (FreeType) ----
// Faces: "Arial" DejaVu Sans, "FixedSys" DejaVu Sans Mono, "System" DejaVu
// Sans Bold, the Japanese Gothic faces the IPA Gothic fonts. A face missing
// (unknown, not installed, or without the character set asked for) gives the
// "System" face.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight,
                  unsigned italic, unsigned underline, unsigned strikeOut, unsigned charSet,
                  unsigned outPrecision, unsigned clipPrecision, unsigned quality,
                  unsigned pitchAndFamily, const char *face);
HFONT CreateFontIndirectA(const LOGFONTA *font);
// The face of the context's font: the name asked for, or "System" when it was
// missing. The characters copied.
int GetTextFaceA(QeDC *dc, int size, char *face);
int GetTextMetricsA(QeDC *dc, TEXTMETRICA *metrics);
int GetTextExtentPoint32A(QeDC *dc, const char *text, int count, SIZE *size);
// How many of the count characters of text fit in maxExtent pixels (*fit),
// and the size of those; the widths of each (dx) are not given (null only).
// A text of any length is measured in time of the part that fits.
int GetTextExtentExPointA(QeDC *dc, const char *text, int count, int maxExtent, int *fit, int *dx,
                          SIZE *size);
// Calls proc for every face there is (face null) or for the face named; the
// last answer of proc, 1 when it was not called.
int EnumFontsA(QeDC *dc, const char *face, FONTENUMPROCA proc, LPARAM data);
// Writes text with its top left at (x, y), in the text colour, over the
// background colour when the mode is OPAQUE. With TA_UPDATECP it starts at the
// context's current point instead and moves that point past the text.
int TextOutA(QeDC *dc, int x, int y, const char *text, int count);
enum : unsigned { TA_NOUPDATECP = 0, TA_UPDATECP = 1 };
// The text alignment flags of TextOutA; the old ones.
unsigned SetTextAlign(QeDC *dc, unsigned align);
unsigned GetTextAlign(QeDC *dc);
// A font's description (size: sizeof(LOGFONTA)) with the face it carries (the
// name asked for, or "System" when that face is missing); the bytes copied, 0
// for anything but a font or a buffer too small.
int GetObjectA(HGDIOBJ object, int size, void *buffer);
// The code page of the "A" calls: 932 when the user's language is Japanese,
// else 1252.
unsigned GetACP();
// 1 when the byte starts a two-byte character in the code page of the "A"
// calls (Shift-JIS: 0x81-0x9F and 0xE0-0xFC), else 0.
int IsDBCSLeadByte(uint8_t byte);
