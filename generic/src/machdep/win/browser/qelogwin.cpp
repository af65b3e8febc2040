// qelogwin.cpp: the log view and the "Messages" window.
#include "qelogwin.h"

#include "frontend.h"
#include "instance.h"
#include "message.h"
#include "qealloc.h"
#include "qemainsvc.h"
#include "qepath.h"
#include "qewfdlg.h"
#include "qethread.h"
#include "qewtcomp.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

namespace {

enum {
    VIEW_WIDTH = 480, // a new view
    VIEW_HEIGHT = 400,
    BAR_WIDTH = 16,     // its scroll bar
    NOTIFY_WIDTH = 480, // the Messages window
    NOTIFY_HEIGHT = 280,
    NOTIFY_LIMIT = 100,  // paragraphs it keeps
    RAISED_LIMIT = 1000, // lines remembered as having raised it
    CLOSE_ID = 1,        // its Close button
    CLOSE_WIDTH = 50,
    CLOSE_HEIGHT = 30,
    MARGIN = 10,                     // around its view
    WM_LOG_UPDATE = WM_USER + 0x120, // posted by an append: the window catches up
    SB_TOP = 6,
    SB_BOTTOM = 7,
};
const uint32_t viewStyle = 0x50A00000u;   // child, visible, border, vertical scroll bar
const uint32_t notifyStyle = 0x80C40000u; // pop-up, caption, sizing border
const char *const viewClass = "qeLog";
const char *const notifyClass = "qeNotify";

QeTextStyle *logStyle = nullptr; // one for every view

// The Messages window: made once a screen is known, lives until shutdown.
struct Notify {
    HWND window = nullptr;         // the top-level window
    QeLogWin *view = nullptr;      // its log view (the record outlives no window)
    HWND close = nullptr;          // the Close button
    int width = 0, height = 0;     // its last client size
    std::atomic<int> news{0};      // a line came since it was last shown
} notify;

// The lines that raised the Messages window: one said again raises it no more.
std::mutex raisedLock;
std::unordered_set<std::string> raised;

// An internal diagnostic names the function that tells it, as a program
// does: "qeFoo: ...", "qeFoo() : ...". The user can do nothing about it.
bool internalDiagnostic(const char *text) {
    const char *p = text;
    while (*p == ' ')
        ++p;
    if (!std::islower(static_cast<unsigned char>(*p))) return false;
    while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_')
        ++p;
    if (std::strncmp(p, "()", 2) == 0) p += 2;
    while (*p == ' ')
        ++p;
    return *p == ':';
}

// Whether the line raises the window: a line for the user to act on (no
// note), the first time.
bool raises(const char *text) {
    if (internalDiagnostic(text) || qeLogAppendingNote()) return false;
    std::lock_guard<std::mutex> hold(raisedLock);
    if (raised.size() >= RAISED_LIMIT) raised.clear(); // a chatty world: start afresh
    return raised.insert(text).second;
}

// The file the window named last. The reader's lines end with
// "\nVrmlFile: <file>": the window names a file once for the lines that
// follow from it, not after each, so that a world's many notes are not two
// lines each. A line without a file leaves it named.
std::mutex namedLock;
std::string named; // guarded by namedLock

// The line as the window shows it: without its file when that was named last.
std::string shownLine(const char *text) {
    static const std::string tag = "\nVrmlFile: ";
    std::string line = text;
    const size_t at = line.rfind(tag);
    if (at == std::string::npos) return line;
    std::string file = line.substr(at + tag.size());
    std::lock_guard<std::mutex> hold(namedLock);
    if (file.empty() || file == named) {
        line.erase(at);
        return line;
    }
    named = std::move(file);
    return line;
}

// The next line from a file names it again (the window was emptied).
void forgetNamed() {
    std::lock_guard<std::mutex> hold(namedLock);
    named.clear();
}

// A failure to save a line is itself a log line, which would be saved again.
thread_local bool savingNow = false;

// The selection's anchor while the button is held.
struct Anchor {
    QeLogWin *view;  // whose, or null
    QeTextPos pos;   // where the press was
} anchor{};

struct LogLock {
    LogLock() { qeLockLogWindow(); }
    ~LogLock() { qeUnlockLogWindow(); }
};

int lineHeight() {
    return std::max(qeWFgetTextStyleLineHeight(logStyle), 1);
}

int textWidth(const QeLogWin *v) {
    return std::max(v->width - BAR_WIDTH, 1);
}

QeLogWin *viewOf(HWND hwnd) {
    return reinterpret_cast<QeLogWin *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

QeLogTextView textViewOf(const QeLogWin *v) {
    return {v->block,      logStyle,    v->window, v->height, v->topLine,
            v->selectMode, v->selStart, v->selEnd, v->marker};
}

void notifyParent(QeLogWin *v, int code, int value) {
    HWND parent = v->window ? GetParent(v->window) : nullptr;
    if (parent)
        PostMessageA(parent, WM_COMMAND, WPARAM(code & 0xFFFF) | WPARAM(value & 0xFFFF) << 16,
                     reinterpret_cast<LPARAM>(v->window));
}

// The scroll bar follows the top line (on the window's thread).
void updateScrollBar(QeLogWin *v) {
    int first = 0, top = 0, total = 0;
    qeLogWinLines(v, &first, &top, &total);
    if (!v->scrollBar) return;
    SetScrollRange(v->scrollBar, SB_CTL, 0, total, 0);
    SetScrollPos(v->scrollBar, SB_CTL, top - first, 1);
}

void layoutView(QeLogWin *v, int width, int height) {
    v->width = width;
    v->height = height;
    {
        LogLock hold;
        v->linesPerPage = height / lineHeight();
        qeWFsetTextBlockWrap(v->block, textWidth(v), v->paraLimit);
    }
    if (v->scrollBar) MoveWindow(v->scrollBar, textWidth(v), 0, BAR_WIDTH, height, 1);
    updateScrollBar(v);
    if (v->window) InvalidateRect(v->window, nullptr, 1);
}

// The top line moved by the scroll bar's code.
void scroll(QeLogWin *v, unsigned code, int thumb) {
    bool moved = false;
    {
        LogLock hold;
        const int first = qeWFgetTextBlockFirstLine(v->block);
        const int last = std::max(qeWFgetTextBlockLastLine(v->block), first);
        int top = v->topLine;
        switch (code) {
        case SB_LINEUP: top -= 1; break;
        case SB_LINEDOWN: top += 1; break;
        case SB_PAGEUP: top -= v->linesPerPage; break;
        case SB_PAGEDOWN: top += v->linesPerPage; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: top = first + thumb; break;
        case SB_TOP: top = first; break;
        case SB_BOTTOM: top = last; break;
        default: return;
        }
        top = std::clamp(top, first, last);
        moved = top != v->topLine;
        v->topLine = top;
    }
    updateScrollBar(v);
    if (moved) InvalidateRect(v->window, nullptr, 1);
}

void pressed(QeLogWin *v, LPARAM lparam) {
    if (v->selectMode == 0) return;
    SetCapture(v->window);
    QeTextPos at{};
    bool found;
    {
        LogLock hold;
        found = qeWFlogTextPosition(textViewOf(v), int(int16_t(lparam & 0xFFFF)),
                                    int(int16_t(lparam >> 16 & 0xFFFF)), &at);
        v->selStart = v->selEnd = at;
        if (!found) v->selEnd = {-1, 0};
        v->selectMode = found ? 1 : 2;
    }
    anchor = found ? Anchor{v, at} : Anchor{};
    InvalidateRect(v->window, nullptr, 1);
    notifyParent(v, found ? QE_LOGWIN_SELECTED : QE_LOGWIN_MISSED, 0);
}

void dragged(QeLogWin *v, WPARAM wparam, LPARAM lparam) {
    if (!(wparam & MK_LBUTTON) || anchor.view != v) return;
    {
        LogLock hold;
        QeTextPos at{};
        if (!qeWFlogTextPosition(textViewOf(v), int(int16_t(lparam & 0xFFFF)),
                                 int(int16_t(lparam >> 16 & 0xFFFF)), &at))
            return;
        const bool forward = at.line > anchor.pos.line ||
                             (at.line == anchor.pos.line && at.offset >= anchor.pos.offset);
        v->selStart = forward ? anchor.pos : at;
        v->selEnd = forward ? at : anchor.pos;
    }
    InvalidateRect(v->window, nullptr, 1);
}

void copySelection(QeLogWin *v) {
    std::string text;
    {
        LogLock hold;
        text = qeWFlogTextSelection(textViewOf(v));
    }
    if (!text.empty()) qeWinSetClipboardText(text.c_str());
}

LRESULT viewProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CREATE) {
        auto *v = static_cast<QeLogWin *>(reinterpret_cast<CREATESTRUCTA *>(lparam)->lpCreateParams);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<intptr_t>(v));
        v->window = hwnd;
        v->scrollBar = CreateWindowExA(0, "scrollbar", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 0, 0,
                                       BAR_WIDTH, 1, hwnd, nullptr);
        return 0;
    }
    QeLogWin *v = viewOf(hwnd);
    if (!v) return DefWindowProcA(hwnd, message, wparam, lparam);
    switch (message) {
    case WM_DESTROY:
        if (anchor.view == v) anchor = {};
        v->window = v->scrollBar = nullptr;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        return 0;
    case WM_SIZE:
        layoutView(v, int(lparam & 0xFFFF), int(lparam >> 16 & 0xFFFF));
        return 0;
    case WM_PAINT: {
        LogLock hold;
        qeWFpaintLogText(textViewOf(v));
        return 0;
    }
    case WM_VSCROLL:
        scroll(v, unsigned(wparam & 0xFFFF), int(int16_t(wparam >> 16 & 0xFFFF)));
        return 0;
    case WM_LOG_UPDATE:
        updateScrollBar(v);
        InvalidateRect(hwnd, nullptr, 1);
        return 0;
    case WM_COPY:
        copySelection(v);
        return 0;
    case WM_LBUTTONDOWN:
        pressed(v, lparam);
        return 0;
    case WM_MOUSEMOVE:
        dragged(v, wparam, lparam);
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == hwnd) ReleaseCapture();
        if (anchor.view == v) anchor = {};
        return 0;
    case QE_LOGWIN_RESET:
        qeLogWinReset(v);
        return 0;
    case QE_LOGWIN_DESELECT:
        if (v->selectMode != 0) {
            v->selStart = {0, 0};
            v->selEnd = {-1, 0};
            v->selectMode = 2;
            InvalidateRect(hwnd, nullptr, 1);
            notifyParent(v, QE_LOGWIN_MISSED, 0);
        }
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

// ---- the Messages window ----

void layoutNotify(int width, int height) {
    notify.width = width;
    notify.height = height;
    if (notify.view && notify.view->window)
        MoveWindow(notify.view->window, MARGIN, MARGIN, std::max(width - 2 * MARGIN, 1),
                   std::max(height - 5 * MARGIN, 1), 1);
    if (notify.close)
        MoveWindow(notify.close, (width - 2 * MARGIN - CLOSE_WIDTH) / 2, height - 5 * MARGIN + 15,
                   CLOSE_WIDTH, CLOSE_HEIGHT, 1);
}

// Close hides the window and empties its view; the next line shows it again.
void closeNotify() {
    SetWindowPos(notify.window, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE);
    // Emptied at once: a line that comes meanwhile is the next one shown.
    qeLogWinReset(notify.view);
    forgetNamed();
}

LRESULT notifyProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_SIZE:
        layoutNotify(int(lparam & 0xFFFF), int(lparam >> 16 & 0xFFFF));
        return 0;
    case WM_COMMAND:
        if ((wparam & 0xFFFF) == CLOSE_ID && reinterpret_cast<HWND>(lparam) == notify.close)
            closeNotify();
        return 0;
    case WM_CLOSE: // the screen's close button: as Close, the window stays for the next line
        closeNotify();
        return 0;
    case WM_DESTROY:
        if (hwnd == notify.window) notify.window = notify.close = nullptr;
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

// The window, its view and its button; false (nothing left) when one is missing.
bool makeNotifyWindow() {
    // In the screen's bottom right corner until it is first shown beside a
    // world's window.
    const int x = std::max(0, GetSystemMetrics(SM_CXSCREEN) - NOTIFY_WIDTH);
    const int y = std::max(0, GetSystemMetrics(SM_CYSCREEN) - NOTIFY_HEIGHT);
    notify.window = CreateWindowExA(0, notifyClass, "Messages", notifyStyle, x, y, NOTIFY_WIDTH,
                                    NOTIFY_HEIGHT, nullptr, nullptr);
    if (!notify.window) return false;
    notify.close = CreateWindowExA(0, "button", "Close", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0,
                                   CLOSE_WIDTH, CLOSE_HEIGHT, notify.window, nullptr);
    if (notify.close) SetWindowLongPtrA(notify.close, GWLP_ID, CLOSE_ID);
    if (!notify.close || qeLogWinOpen(notify.view, notify.window) != 0) {
        DestroyWindow(notify.window);
        notify.window = notify.close = nullptr;
        return false;
    }
    layoutNotify(NOTIFY_WIDTH, NOTIFY_HEIGHT);
    return true;
}

// The line as the front end gives it: on standard error too.
int logLine(const char *text) {
    const size_t n = std::strlen(text);
    std::fprintf(stderr, "%s%s", text, n && text[n - 1] == '\n' ? "" : "\n");
    return qeNotifyAppendText(text);
}

} // namespace

int qeLogWinInitClass() {
    if (!logStyle) logStyle = qeWFcreateTextStyle("SYSTEM", 12, 0x000000, 0xFFFFFF, QE_TEXT_SHADOW);
    WNDCLASSA view{};
    view.lpszClassName = viewClass;
    view.lpfnWndProc = viewProc;
    view.cbWndExtra = 4;
    view.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    view.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    WNDCLASSA note = view;
    note.lpszClassName = notifyClass;
    note.lpfnWndProc = notifyProc;
    note.cbWndExtra = 0;
    note.style = 0x3; // redrawn on horizontal and vertical size changes
    if (!logStyle || RegisterClassA(&view) != 0 || RegisterClassA(&note) != 0) {
        qeLogWinTermClass();
        return -1;
    }
    return 0;
}

void qeLogWinTermClass() {
    UnregisterClassA(notifyClass);
    UnregisterClassA(viewClass);
    qeWFdeleteTextStyle(logStyle);
    logStyle = nullptr;
}

QeLogWin *qeLogWinCreate(HWND parent, int paraLimit) {
    auto *v = qeNew<QeLogWin>();
    if (!v) return nullptr;
    v->width = VIEW_WIDTH;
    v->height = VIEW_HEIGHT;
    v->paraLimit = paraLimit;
    v->block = logStyle ? qeWFnewTextBlock(logStyle) : nullptr;
    if (!v->block) {
        qeFree(v);
        return nullptr;
    }
    // The block measures with a context of its own: lines come from any thread.
    qeWFsetTextBlockWrap(v->block, textWidth(v), paraLimit);
    v->firstLine = v->topLine = qeWFgetTextBlockFirstLine(v->block);
    v->linesPerPage = v->height / lineHeight();
    v->selEnd = {-1, 0};
    if (parent && qeLogWinOpen(v, parent) != 0) {
        qeLogWinDestroy(v);
        return nullptr;
    }
    return v;
}

int qeLogWinOpen(QeLogWin *v, HWND parent) {
    if (!v || !parent) return -1;
    if (v->window) return 0;
    if (!CreateWindowExA(0, viewClass, "qeLog", viewStyle, 0, 0, v->width, v->height, parent, v))
        return -1;
    layoutView(v, v->width, v->height);
    return 0;
}

void qeLogWinDestroy(QeLogWin *v) {
    if (!v) return;
    if (v->window) DestroyWindow(v->window);
    qeWFdeleteTextBlock(v->block);
    qeFree(v->logFile);
    qeFree(v);
}

int qeLogWinAppend(QeLogWin *v, const char *text, COLORREF colour, COLORREF background) {
    if (!v || !v->block || !text) return -1;
    int last = 0;
    {
        LogLock hold;
        const int oldFirst = qeWFgetTextBlockFirstLine(v->block);
        const int oldLast = qeWFgetTextBlockLastLine(v->block);
        qeWFappendText(v->block, text, colour, background);
        const int first = qeWFgetTextBlockFirstLine(v->block);
        last = qeWFgetTextBlockLastLine(v->block);
        // Old paragraphs went: a top line among them moves to the first one.
        if (first != oldFirst && (first < oldFirst || first > v->topLine)) v->topLine = first;
        // The view follows the end only while the end was in view.
        if (last - v->topLine >= v->linesPerPage && v->topLine + v->linesPerPage >= oldLast)
            v->topLine += last - oldLast;
        v->firstLine = first;
    }
    if (v->window) PostMessageA(v->window, WM_LOG_UPDATE, 0, 0);
    notifyParent(v, QE_LOGWIN_CHANGED, last + 1);
    if (v->saving) qeLogWinSave(v, text);
    return 0;
}

void qeLogWinReset(QeLogWin *v) {
    if (!v || !v->block) return;
    {
        LogLock hold;
        qeWFclearTextBlock(v->block);
        v->firstLine = v->topLine = qeWFgetTextBlockFirstLine(v->block);
        v->linesPerPage = v->height / lineHeight();
        v->selStart = {0, 0};
        v->selEnd = {-1, 0};
        if (v->selectMode == 1) v->selectMode = 2;
    }
    if (anchor.view == v) anchor = {};
    updateScrollBar(v);
    if (v->window) InvalidateRect(v->window, nullptr, 1);
    notifyParent(v, QE_LOGWIN_CHANGED, 0);
}

void qeLogWinResize(QeLogWin *v, int width, int height) {
    if (v && v->window) SetWindowPos(v->window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
}

void qeLogWinShow(QeLogWin *v) {
    if (v && v->window)
        SetWindowPos(v->window, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
}

void qeLogWinHide(QeLogWin *v) {
    if (v && v->window)
        SetWindowPos(v->window, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE);
}

intptr_t qeLogWinSaveAs(QeLogWin *v, const char *text) {
    if (!v) return -1;
    char name[QE_MAX_PATH] = "";
    if (qeWFchooseLogFile(v->window, v->logFile, name, sizeof name) != 0) return -1;
    char *kept = qeStrdup(name);
    if (!kept) return -1;
    qeFree(v->logFile);
    v->logFile = kept;
    v->saving = 1;
    if (text) qeLogWinSave(v, text);
    return reinterpret_cast<intptr_t>(v);
}

int qeLogWinSave(QeLogWin *v, const char *text) {
    if (!v || !text || !text[0] || !v->logFile || savingNow) return -1;
    savingNow = true;
    const int status = qeWFappendLogLine(v->logFile, text);
    if (status == -1) qeLogWarning("qeLogWinSave: can not open log file");
    if (status == -2) qeLogWarning("qeLogWinSave: can not write log file");
    savingNow = false;
    return status == 0 ? 0 : -1;
}

void qeLogWinStopSaving(QeLogWin *v) {
    if (v) v->saving = 0;
}

void qeLogWinSetMarker(QeLogWin *v, char marker) {
    if (v) v->marker = marker;
}

void qeLogWinEnableSelection(QeLogWin *v) {
    if (v) v->selectMode = 2;
}

void qeLogWinDisableSelection(QeLogWin *v) {
    if (v) v->selectMode = 0;
}

void qeLogWinLines(QeLogWin *v, int *first, int *top, int *total) {
    LogLock hold;
    if (first) *first = v ? qeWFgetTextBlockFirstLine(v->block) : 0;
    if (top) *top = v ? v->topLine : 0;
    if (total) *total = v ? qeWFgetTextBlockLineCount(v->block) : 0;
}

int qeNotifyInit() {
    if (notify.view) return 0;
    notify.view = qeLogWinCreate(nullptr, NOTIFY_LIMIT);
    // Selecting and copying a line is what a reader of the messages expects.
    qeLogWinEnableSelection(notify.view);
    return notify.view ? 0 : -1;
}

void qeNotifyTerm() {
    if (notify.window) DestroyWindow(notify.window);
    notify.window = notify.close = nullptr;
    qeLogWinDestroy(notify.view);
    notify.view = nullptr;
    notify.news = 0;
    forgetNamed();
    std::lock_guard<std::mutex> hold(raisedLock);
    raised.clear();
}

int qeNotifyAppendText(const char *text) {
    if (!text || !notify.view) return -1;
    const int status = qeLogWinAppend(notify.view, shownLine(text).c_str(), QE_TEXT_STYLE_COLOUR,
                                      QE_TEXT_STYLE_COLOUR);
    if (raises(text)) notify.news = 1;
    return status;
}

int qeNotifyHasNews() {
    return notify.news.load();
}

void qeNotifyShow() {
    notify.news = 0;
    if (notify.window)
        SetWindowPos(notify.window, HWND_TOP, 0, 0, 0, 0,
                     SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

namespace {

// The part of a that b covers, in pixels.
long overlap(const RECT &a, const RECT &b) {
    const long w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

} // namespace

RECT qeNotifyPlace(const RECT &world, int screenWidth, int screenHeight) {
    const int w = std::min<int>(NOTIFY_WIDTH, screenWidth);
    // Below or above it first (the program's other windows open right of
    // it), then beside it, then its corners; each kept on the screen, the one
    // that covers least of the window wins.
    auto place = [&](int h, long *covered) {
        const int right = world.right, left = world.left - w, low = world.bottom - h;
        const int below = world.bottom, above = world.top - h, flush = world.right - w;
        const POINT tries[] = {{flush, below}, {flush, above}, {right, low},   {left, low},
                               {right, below}, {left, below}, {right, above}, {left, above}};
        RECT best{};
        *covered = -1;
        for (const POINT &t : tries) {
            const int x = std::clamp<int>(t.x, 0, screenWidth - w);
            const int y = std::clamp<int>(t.y, 0, screenHeight - h);
            const RECT r{x, y, x + w, y + h};
            if (const long c = overlap(r, world); *covered < 0 || c < *covered)
                best = r, *covered = c;
        }
        return best;
    };
    const int h = std::min<int>(NOTIFY_HEIGHT, screenHeight);
    long covered = 0;
    const RECT r = place(h, &covered);
    // Covering it wherever it goes: over the window's lower part only, no
    // more than its lower half while that leaves room for the Close button.
    const int half = std::max<int>(0, world.bottom - world.top) / 2;
    if (covered < long(w) * h || half >= h) return r;
    return place(std::max(half, 4 * CLOSE_HEIGHT), &covered);
}

namespace {

// Beside the instance's browser window, as it stands when the window shows.
void placeNotify(QeInstance *inst) {
    HWND world = inst && inst->frame ? inst->frame->window : nullptr;
    for (HWND up = world; up; up = GetParent(up))
        world = up;
    RECT r{};
    if (!world || !GetWindowRect(world, &r)) return;
    const RECT at = qeNotifyPlace(r, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    SetWindowPos(notify.window, nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top,
                 SWP_NOACTIVATE);
}

} // namespace

int qeNotifyUpdate(QeInstance *inst) {
    if (!notify.view) return 0;
    if (!notify.window && !makeNotifyWindow()) return 0;
    if (!qeNotifyHasNews()) return 0;
    if (!IsWindowVisible(notify.window)) placeNotify(inst);
    qeNotifyShow();
    return 1;
}

HWND qeNotifyWindow() {
    return notify.window;
}

QeLogWin *qeNotifyView() {
    return notify.view;
}

void qeLogWinRegister() {
    QeMainServices svc{};
    svc.initLogClasses = [] {
        if (qeLogWinInitClass() != 0 || qeNotifyInit() != 0) return;
        QeFrontEnd fe = qeFrontEndInForce();
        fe.logWinAppendText = logLine;
        qeSetFrontEnd(&fe);
    };
    svc.termLogClasses = [] {
        qeNotifyTerm();
        qeLogWinTermClass();
    };
    svc.logWindowUpdate = qeNotifyUpdate;
    qeSetMainServices(&svc);
}
