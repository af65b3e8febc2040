// window.cpp: the window layer: displays, windows, messages, timers, painting.
#include "window.h"

#include "winscreen.h"

#include <SDL.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

enum { CLASS_NAME_SIZE = 32 };

struct WndTimer {
    uintptr_t id;    // the timer's id on its window
    unsigned period; // milliseconds between two WM_TIMER
    uint64_t due;    // display time of the next one
    TIMERPROC proc;  // called instead of the window procedure, or null
};

struct QueuedMessage {
    HWND hwnd;        // the window it goes to
    unsigned message; // its number
    WPARAM wparam;    // first word
    LPARAM lparam;    // second word
};

} // namespace

// A window. The record stays with its display until the display closes, so
// that a handle of a destroyed window can still be asked about safely.
struct QeWnd {
    QeWinDisplay *display;           // the display whose pump serves it
    QeWnd *parent;                   // null for a top-level window
    std::vector<QeWnd *> children;   // in creation order
    WNDPROC proc;                    // its class procedure
    char className[CLASS_NAME_SIZE]; // its class
    intptr_t userData;               // GWLP_USERDATA
    int x, y;                        // place in the parent
    int width, height;               // size
    bool visible;                    // shown
    bool invalid;                    // to be painted at the next pump
    bool closeRequested;             // a plain top-level window was asked to close
    bool changed;                    // top-level only: its pixels changed since they were shown
    bool lostTold;                   // top-level only: its loss on the screen was told (WM_CLOSE)
    std::atomic<bool> destroyed;     // DestroyWindow ran
    std::vector<uint32_t> pixels;    // top-level only: the picture of it and its children
    std::vector<WndTimer> timers;    // its timers
    QeScreenWindow *screen;          // top-level with a screen: where it is shown
};

struct QeWinDisplay {
    std::mutex queueLock;            // guards the queue (posts come from any thread)
    std::deque<QueuedMessage> queue; // posted messages, oldest first
    std::vector<QeWnd *> windows;    // every window ever made, destroyed ones included
    std::atomic<uint64_t> nowMs{0};  // time of the last pump
    bool screen = false;             // windows are shown through SDL2
    std::string noScreen;            // why a screen asked for is not there, empty otherwise
};

struct QeDC {
    HWND window;   // the window drawn on
    int originX;   // the window's left edge in its top-level's pixels
    int originY;   // its top edge
    RECT clip;     // what may be drawn, in the top-level's pixels
    COLORREF text; // text colour
    int bkMode;    // TRANSPARENT or OPAQUE
};

namespace {

// ---- classes of this copy ----
struct ClassEntry {
    std::string name; // its name
    WNDPROC proc;     // its procedure
};
std::mutex classLock;
std::vector<ClassEntry> classes;

WNDPROC classProc(const char *name) {
    std::lock_guard<std::mutex> hold(classLock);
    for (const ClassEntry &c : classes)
        if (c.name == name) return c.proc;
    return nullptr;
}

bool alive(HWND hwnd) {
    return hwnd && !hwnd->destroyed.load();
}

HWND topOf(HWND hwnd) {
    while (hwnd->parent)
        hwnd = hwnd->parent;
    return hwnd;
}

RECT intersect(const RECT &a, const RECT &b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// A context over the window: its origin and what of it its ancestors let show.
QeDC *newDC(HWND hwnd) {
    auto *dc = new (std::nothrow) QeDC{hwnd, 0, 0, {}, 0xFFFFFF, OPAQUE};
    if (!dc) return nullptr;
    int ox = 0, oy = 0;
    for (HWND w = hwnd; w->parent; w = w->parent)
        ox += w->x, oy += w->y;
    dc->originX = ox;
    dc->originY = oy;
    dc->clip = {ox, oy, ox + hwnd->width, oy + hwnd->height};
    int ax = ox - hwnd->x, ay = oy - hwnd->y; // the parent's origin
    for (HWND w = hwnd->parent; w; w = w->parent) {
        dc->clip = intersect(dc->clip, {ax, ay, ax + w->width, ay + w->height});
        if (w->parent) ax -= w->x, ay -= w->y;
    }
    HWND top = topOf(hwnd);
    dc->clip = intersect(dc->clip, {0, 0, top->width, top->height});
    return dc;
}

// The pixels a context draws on; the picture counts as changed from here on.
uint32_t *pixelsOf(QeDC *dc) {
    HWND top = topOf(dc->window);
    if (top->pixels.empty()) return nullptr;
    top->changed = true;
    return top->pixels.data();
}

int rowOf(QeDC *dc) {
    return topOf(dc->window)->width;
}

void send(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    if (alive(hwnd) && hwnd->proc) hwnd->proc(hwnd, message, wparam, lparam);
}

// Drops the queued messages of the window (of one message and timer id when
// message is not 0).
void dropQueued(HWND hwnd, unsigned message, WPARAM wparam) {
    QeWinDisplay *d = hwnd->display;
    std::lock_guard<std::mutex> hold(d->queueLock);
    std::erase_if(d->queue, [&](const QueuedMessage &m) {
        return m.hwnd == hwnd && (!message || (m.message == message && m.wparam == wparam));
    });
}

// notify false: the display closes and no procedure is called any more (the
// code of a plug-in's windows may be gone by then).
void destroyTree(HWND hwnd, bool notify = true) {
    if (notify) send(hwnd, WM_DESTROY, 0, 0);
    std::vector<QeWnd *> children = hwnd->children;
    for (QeWnd *c : children)
        if (alive(c)) destroyTree(c, notify);
    hwnd->destroyed = true;
    hwnd->children.clear();
    hwnd->timers.clear();
    hwnd->pixels.clear();
    hwnd->pixels.shrink_to_fit();
    qeScreenDestroyWindow(hwnd->screen);
    hwnd->screen = nullptr;
    dropQueued(hwnd, 0, 0);
}

HWND newWindow(QeWinDisplay *d, HWND parent, WNDPROC proc, const char *className) {
    auto *w = new (std::nothrow) QeWnd{};
    if (!w) return nullptr;
    w->display = d;
    w->parent = parent;
    w->proc = proc;
    std::snprintf(w->className, sizeof w->className, "%s", className ? className : "");
    d->windows.push_back(w);
    if (parent) parent->children.push_back(w);
    return w;
}

// The plain top-level window of the host: it paints nothing of its own.
LRESULT plainProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CLOSE) { // the host decides when its window goes
        hwnd->closeRequested = true;
        return 0;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

void paintTree(HWND hwnd) {
    if (!alive(hwnd) || !hwnd->visible) return;
    if (hwnd->invalid) {
        hwnd->invalid = false;
        send(hwnd, WM_PAINT, 0, 0);
    }
    std::vector<QeWnd *> children = hwnd->children;
    for (QeWnd *c : children)
        paintTree(c);
}

// Shows the picture of a top-level window when it changed since it was last shown.
void present(HWND top) {
    if (!top->screen || !top->changed || top->pixels.empty()) return;
    top->changed = false;
    qeScreenPresent(top->screen, top->pixels.data(), top->width, top->height);
}

// The user sized the window on the screen: its pixels take the new size, its
// procedure hears WM_SIZE and it is painted anew.
void resizedOnScreen(HWND top, int width, int height) {
    if (width < 1 || height < 1 || (width == top->width && height == top->height)) return;
    top->width = width;
    top->height = height;
    top->pixels.assign(size_t(width) * size_t(height), 0);
    top->changed = true;
    send(top, WM_SIZE, 0, static_cast<LPARAM>((height & 0xFFFF) << 16 | (width & 0xFFFF)));
    InvalidateRect(top, nullptr, 1);
}

// A window event for one top-level window.
void windowEvent(HWND top, const SDL_WindowEvent &e) {
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
        PostMessageA(top, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT_EXPOSED: // the screen lost what it showed: show it again
        top->changed = true;
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        resizedOnScreen(top, e.data1, e.data2);
        break;
    default:
        break;
    }
}

void pollScreen(QeWinDisplay *d) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        qeScreenNoteEvent(e);
        if (e.type != SDL_WINDOWEVENT) continue;
        for (size_t i = 0; i < d->windows.size(); ++i) {
            HWND w = d->windows[i];
            if (alive(w) && qeScreenEventIsFor(w->screen, e)) windowEvent(w, e.window);
        }
    }
    // A window taken off the screen by someone else is as good as closed.
    for (QeWnd *w : d->windows)
        if (alive(w) && w->screen && !w->lostTold && qeScreenLost(w->screen)) {
            w->lostTold = true;
            PostMessageA(w, WM_CLOSE, 0, 0);
        }
}

void dispatch(const QueuedMessage &m) {
    if (!alive(m.hwnd)) return;
    if (m.message == WM_TIMER && m.lparam) {
        auto proc = reinterpret_cast<TIMERPROC>(m.lparam);
        proc(m.hwnd, WM_TIMER, m.wparam, static_cast<uint32_t>(m.hwnd->display->nowMs.load()));
        return;
    }
    send(m.hwnd, m.message, m.wparam, m.lparam);
}

bool queued(QeWinDisplay *d, HWND hwnd, unsigned message, WPARAM wparam) {
    std::lock_guard<std::mutex> hold(d->queueLock);
    for (const QueuedMessage &m : d->queue)
        if (m.hwnd == hwnd && m.message == message && m.wparam == wparam) return true;
    return false;
}

// ---- text ----
const char *const fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
enum { FONT_PIXELS = 14 };

// FreeType and the one face, made on first use.
struct Font {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    bool tried = false;
    std::mutex lock;
    ~Font() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};
Font font;

FT_Face faceOf() {
    if (!font.tried) {
        font.tried = true;
        if (FT_Init_FreeType(&font.library) == 0 &&
            FT_New_Face(font.library, fontFile, 0, &font.face) == 0)
            FT_Set_Pixel_Sizes(font.face, 0, FONT_PIXELS);
    }
    return font.face;
}

// A top-level window on the screen. The first window the display refuses
// ends the screen: the display runs headless from then on and says why.
void showOnScreen(QeWinDisplay *d, HWND top, const char *title) {
    const char *why = "";
    top->screen = qeScreenCreateWindow(title, top->width, top->height, &why);
    if (top->screen) return;
    d->noScreen = why;
    bool shown = false;
    for (QeWnd *w : d->windows)
        shown = shown || (alive(w) && w->screen);
    if (!shown) {
        d->screen = false;
        qeScreenClose();
    }
}

uint32_t blend(uint32_t under, COLORREF over, unsigned coverage) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        unsigned a = under >> shift & 0xFF, b = over >> shift & 0xFF;
        out |= ((a * (255 - coverage) + b * coverage) / 255) << shift;
    }
    return out | (under & 0xFF000000u);
}

} // namespace

// ---- displays ----

QeWinDisplay *qeWinOpenDisplay(int headless, const char **why) {
    auto *d = new (std::nothrow) QeWinDisplay;
    if (!d) return nullptr;
    if (!headless) {
        const char *reason = "";
        d->screen = qeScreenOpen(&reason) == 0;
        if (!d->screen) d->noScreen = reason;
        if (why && !d->screen) *why = d->noScreen.c_str();
    }
    return d;
}

void qeWinCloseDisplay(QeWinDisplay *d) {
    if (!d) return;
    for (size_t i = 0; i < d->windows.size(); ++i)
        if (alive(d->windows[i]) && !d->windows[i]->parent) destroyTree(d->windows[i], false);
    for (QeWnd *w : d->windows)
        delete w;
    if (d->screen) qeScreenClose();
    delete d;
}

int qeWinHasScreen(const QeWinDisplay *d) {
    return d && d->screen ? 1 : 0;
}

const char *qeWinNoScreenReason(const QeWinDisplay *d) {
    return d ? d->noScreen.c_str() : "";
}

HWND qeWinCreateTopLevel(QeWinDisplay *d, const char *className, const char *title, int width,
                         int height, void *createParam) {
    if (!d || width < 1 || height < 1) return nullptr;
    WNDPROC proc = className ? classProc(className) : plainProc;
    if (!proc) return nullptr;
    HWND w = newWindow(d, nullptr, proc, className);
    if (!w) return nullptr;
    w->width = width;
    w->height = height;
    w->visible = true;
    w->invalid = true;
    w->pixels.assign(size_t(width) * size_t(height), 0);
    w->changed = true;
    if (d->screen) showOnScreen(d, w, title);
    CREATESTRUCTA cs{createParam, nullptr, 0, 0, width, height};
    if (w->proc(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        destroyTree(w);
        return nullptr;
    }
    return w;
}

int qeWinPump(QeWinDisplay *d, uint64_t nowMs) {
    if (!d) return 0;
    d->nowMs = nowMs;
    if (d->screen) pollScreen(d);
    for (size_t i = 0; i < d->windows.size(); ++i) {
        HWND w = d->windows[i];
        if (!alive(w)) continue;
        for (WndTimer &t : w->timers) {
            if (nowMs < t.due) continue;
            t.due = nowMs + t.period;
            if (!queued(d, w, WM_TIMER, t.id))
                PostMessageA(w, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc));
        }
    }
    size_t count;
    {
        std::lock_guard<std::mutex> hold(d->queueLock);
        count = d->queue.size();
    }
    int dispatched = 0;
    for (size_t i = 0; i < count; ++i) {
        QueuedMessage m;
        {
            std::lock_guard<std::mutex> hold(d->queueLock);
            if (d->queue.empty()) break;
            m = d->queue.front();
            d->queue.pop_front();
        }
        dispatch(m);
        ++dispatched;
    }
    for (size_t i = 0; i < d->windows.size(); ++i) {
        HWND w = d->windows[i];
        if (!alive(w) || w->parent) continue;
        paintTree(w);
        present(w);
    }
    return dispatched;
}

uint64_t qeWinNow(const QeWinDisplay *d) {
    return d ? d->nowMs.load() : 0;
}

const uint32_t *qeWinPixels(HWND top, int *width, int *height) {
    if (!alive(top) || top->parent || top->pixels.empty()) return nullptr;
    if (width) *width = top->width;
    if (height) *height = top->height;
    return top->pixels.data();
}

int qeWinOnScreen(HWND top) {
    return alive(top) && top->screen ? 1 : 0;
}

int qeWinCloseRequested(HWND hwnd) {
    return alive(hwnd) && hwnd->closeRequested ? 1 : 0;
}

int qeWinQueuedCount(QeWinDisplay *d, HWND hwnd, unsigned message) {
    if (!d) return 0;
    std::lock_guard<std::mutex> hold(d->queueLock);
    return static_cast<int>(std::count_if(d->queue.begin(), d->queue.end(), [&](auto &m) {
        return (!hwnd || m.hwnd == hwnd) && m.message == message;
    }));
}

// ---- classes ----

int RegisterClassA(const WNDCLASSA *cls) {
    if (!cls || !cls->lpszClassName || !cls->lpfnWndProc ||
        std::strlen(cls->lpszClassName) >= CLASS_NAME_SIZE)
        return -1;
    std::lock_guard<std::mutex> hold(classLock);
    for (const ClassEntry &c : classes)
        if (c.name == cls->lpszClassName) return -1;
    classes.push_back({cls->lpszClassName, cls->lpfnWndProc});
    return 0;
}

int UnregisterClassA(const char *name) {
    if (!name) return -1;
    std::lock_guard<std::mutex> hold(classLock);
    auto it = std::find_if(classes.begin(), classes.end(),
                           [&](const ClassEntry &c) { return c.name == name; });
    if (it == classes.end()) return -1;
    classes.erase(it);
    return 0;
}

// ---- windows ----

HWND CreateWindowExA(uint32_t, const char *className, const char *, uint32_t style, int x, int y,
                     int width, int height, HWND parent, void *createParam) {
    WNDPROC proc = className ? classProc(className) : nullptr;
    if (!proc || !alive(parent)) return nullptr;
    HWND w = newWindow(parent->display, parent, proc, className);
    if (!w) return nullptr;
    w->x = x;
    w->y = y;
    w->width = std::max(width, 0);
    w->height = std::max(height, 0);
    w->visible = (style & WS_VISIBLE) != 0;
    w->invalid = true;
    CREATESTRUCTA cs{createParam, parent, x, y, width, height};
    if (w->proc(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(w);
        return nullptr;
    }
    return w;
}

int DestroyWindow(HWND hwnd) {
    if (!alive(hwnd)) return 0;
    if (hwnd->parent) std::erase(hwnd->parent->children, hwnd);
    destroyTree(hwnd);
    return 1;
}

int IsWindow(HWND hwnd) {
    return alive(hwnd) ? 1 : 0;
}

HWND GetParent(HWND hwnd) {
    return alive(hwnd) ? hwnd->parent : nullptr;
}

int MoveWindow(HWND hwnd, int x, int y, int width, int height, int repaint) {
    if (!alive(hwnd)) return 0;
    width = std::max(width, 0);
    height = std::max(height, 0);
    bool resized = width != hwnd->width || height != hwnd->height;
    hwnd->x = x;
    hwnd->y = y;
    hwnd->width = width;
    hwnd->height = height;
    if (!hwnd->parent && resized) {
        hwnd->pixels.assign(size_t(width) * size_t(height), 0);
        hwnd->changed = true;
        qeScreenSetSize(hwnd->screen, width, height);
    }
    if (resized)
        send(hwnd, WM_SIZE, 0, static_cast<LPARAM>((height & 0xFFFF) << 16 | (width & 0xFFFF)));
    if (repaint) InvalidateRect(hwnd, nullptr, 1);
    return 1;
}

int GetClientRect(HWND hwnd, RECT *rect) {
    if (!alive(hwnd) || !rect) return 0;
    *rect = {0, 0, hwnd->width, hwnd->height};
    return 1;
}

int ShowWindow(HWND hwnd, int show) {
    if (!alive(hwnd)) return 0;
    int was = hwnd->visible ? 1 : 0;
    hwnd->visible = show != 0;
    if (show) InvalidateRect(hwnd, nullptr, 1);
    return was;
}

int IsWindowVisible(HWND hwnd) {
    for (HWND w = hwnd; w; w = w->parent)
        if (!alive(w) || !w->visible) return 0;
    return hwnd ? 1 : 0;
}

intptr_t GetWindowLongPtrA(HWND hwnd, int index) {
    return alive(hwnd) && index == GWLP_USERDATA ? hwnd->userData : 0;
}

intptr_t SetWindowLongPtrA(HWND hwnd, int index, intptr_t value) {
    if (!alive(hwnd) || index != GWLP_USERDATA) return 0;
    intptr_t old = hwnd->userData;
    hwnd->userData = value;
    return old;
}

const char *qeWinClassName(HWND hwnd) {
    return alive(hwnd) ? hwnd->className : "";
}

// ---- messages ----

int PostMessageA(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    if (!alive(hwnd)) return 0;
    QeWinDisplay *d = hwnd->display;
    std::lock_guard<std::mutex> hold(d->queueLock);
    d->queue.push_back({hwnd, message, wparam, lparam});
    return 1;
}

LRESULT SendMessageA(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    if (!alive(hwnd) || !hwnd->proc) return 0;
    return hwnd->proc(hwnd, message, wparam, lparam);
}

LRESULT DefWindowProcA(HWND hwnd, unsigned message, WPARAM, LPARAM) {
    if (message == WM_CLOSE) DestroyWindow(hwnd);
    if (message == WM_PAINT && alive(hwnd)) hwnd->invalid = false;
    return 0;
}

// ---- timers ----

uintptr_t SetTimer(HWND hwnd, uintptr_t id, unsigned periodMs, TIMERPROC proc) {
    if (!alive(hwnd) || id == 0 || periodMs == 0) return 0;
    uint64_t due = hwnd->display->nowMs.load() + periodMs;
    for (WndTimer &t : hwnd->timers)
        if (t.id == id) {
            t = {id, periodMs, due, proc};
            return id;
        }
    hwnd->timers.push_back({id, periodMs, due, proc});
    return id;
}

int KillTimer(HWND hwnd, uintptr_t id) {
    if (!alive(hwnd)) return 0;
    auto it = std::find_if(hwnd->timers.begin(), hwnd->timers.end(),
                           [&](const WndTimer &t) { return t.id == id; });
    if (it == hwnd->timers.end()) return 0;
    hwnd->timers.erase(it);
    dropQueued(hwnd, WM_TIMER, id); // a killed timer says nothing more
    return 1;
}

// ---- painting ----

int InvalidateRect(HWND hwnd, const RECT *, int) {
    if (!alive(hwnd)) return 0;
    hwnd->invalid = true;
    for (QeWnd *c : hwnd->children)
        InvalidateRect(c, nullptr, 1);
    return 1;
}

int UpdateWindow(HWND hwnd) {
    if (!alive(hwnd)) return 0;
    if (hwnd->invalid && IsWindowVisible(hwnd)) {
        hwnd->invalid = false;
        send(hwnd, WM_PAINT, 0, 0);
    }
    return 1;
}

QeDC *BeginPaint(HWND hwnd, PAINTSTRUCT *paint) {
    if (!alive(hwnd)) return nullptr;
    hwnd->invalid = false;
    QeDC *dc = newDC(hwnd);
    if (paint) *paint = {dc, {0, 0, hwnd->width, hwnd->height}};
    return dc;
}

int EndPaint(HWND, const PAINTSTRUCT *paint) {
    if (paint) delete paint->hdc;
    return 1;
}

QeDC *GetDC(HWND hwnd) {
    return alive(hwnd) ? newDC(hwnd) : nullptr;
}

int ReleaseDC(HWND, QeDC *dc) {
    delete dc;
    return 1;
}

int FillRect(QeDC *dc, const RECT *rect, COLORREF colour) {
    if (!dc || !rect || !alive(dc->window)) return 0;
    uint32_t *pixels = pixelsOf(dc);
    if (!pixels) return 0;
    RECT r = intersect({rect->left + dc->originX, rect->top + dc->originY,
                        rect->right + dc->originX, rect->bottom + dc->originY},
                       dc->clip);
    int row = rowOf(dc);
    for (int y = r.top; y < r.bottom; ++y)
        std::fill(pixels + size_t(y) * row + r.left, pixels + size_t(y) * row + r.right,
                  colour | 0xFF000000u);
    return 1;
}

COLORREF SetTextColor(QeDC *dc, COLORREF colour) {
    if (!dc) return 0;
    COLORREF old = dc->text;
    dc->text = colour;
    return old;
}

int SetBkMode(QeDC *dc, int mode) {
    if (!dc) return 0;
    int old = dc->bkMode;
    dc->bkMode = mode;
    return old;
}

int DrawTextA(QeDC *dc, const char *text, int count, RECT *rect, unsigned flags) {
    if (!dc || !text || !rect || !alive(dc->window)) return 0;
    uint32_t *pixels = pixelsOf(dc);
    std::lock_guard<std::mutex> hold(font.lock);
    FT_Face face = faceOf();
    if (!face || !pixels) return 0;
    std::string s(text, count < 0 ? std::strlen(text) : size_t(count));
    int textWidth = 0;
    for (unsigned char c : s)
        if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0) textWidth += face->glyph->advance.x >> 6;
    const int ascender = face->size->metrics.ascender >> 6;
    const int textHeight = (face->size->metrics.ascender - face->size->metrics.descender) >> 6;
    int penX = rect->left, top = rect->top;
    if (flags & DT_CENTER) penX += (rect->right - rect->left - textWidth) / 2;
    if (flags & DT_VCENTER) top += (rect->bottom - rect->top - textHeight) / 2;
    const int row = rowOf(dc);
    for (unsigned char c : s) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = face->glyph;
        for (unsigned by = 0; by < g->bitmap.rows; ++by)
            for (unsigned bx = 0; bx < g->bitmap.width; ++bx) {
                unsigned coverage = g->bitmap.buffer[by * g->bitmap.pitch + bx];
                int px = dc->originX + penX + g->bitmap_left + int(bx);
                int py = dc->originY + top + ascender - g->bitmap_top + int(by);
                if (!coverage || px < dc->clip.left || px >= dc->clip.right || py < dc->clip.top ||
                    py >= dc->clip.bottom)
                    continue;
                uint32_t &p = pixels[size_t(py) * row + px];
                p = blend(p, dc->text, coverage);
            }
        penX += g->advance.x >> 6;
    }
    return textHeight;
}

void qeWinBlit(QeDC *dc, int x, int y, int width, int height, const uint32_t *from, int stride) {
    if (!dc || !from || !alive(dc->window)) return;
    uint32_t *pixels = pixelsOf(dc);
    if (!pixels) return;
    RECT r = intersect(
        {dc->originX + x, dc->originY + y, dc->originX + x + width, dc->originY + y + height},
        dc->clip);
    const int row = rowOf(dc);
    for (int py = r.top; py < r.bottom; ++py) {
        const uint32_t *src =
            from + size_t(py - dc->originY - y) * stride + (r.left - dc->originX - x);
        std::copy(src, src + (r.right - r.left), pixels + size_t(py) * row + r.left);
    }
}

HWND qeWinOfDC(const QeDC *dc) {
    return dc ? dc->window : nullptr;
}
