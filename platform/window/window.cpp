// window.cpp: the window layer: displays, windows, the z-order, messages,
// timers, painting, contexts and regions; the screen's window events.
#include "wininternal.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <strings.h>

namespace {

// ---- classes of this copy ----
struct ClassEntry {
    std::string name;  // its name
    WNDPROC proc;      // its procedure
    HBRUSH background; // its background brush, or null
};
// Guards classes for every lookup, registration and removal here. systemClasses is constant and is
// read without it.
std::mutex classLock;
std::vector<ClassEntry> classes;

// The system's own classes, there without registering (names without regard to case).
struct SystemClass {
    const char *name; // its name
    WNDPROC proc;     // its procedure
};
const SystemClass systemClasses[] = {
    {"Static", qeWinStaticProc},
    {"button", qeWinButtonProc},
    {"edit", qeWinEditProc},
    {QE_WIN_MENU_CLASS, qeWinMenuProc}, // a menu's popup window
    {"scrollbar", qeWinScrollProc},
    {"listbox", qeWinListProc},
    {"#32770", qeWinDialogProc}, // a dialog's own window
};

// Registered classes are searched first and must match in case, then the system's classes without
// regard to it. So a class registered as "edit" hides the system's own, while "EDIT" would still
// find the system's. The entry is copied out, so the caller works on it without holding classLock;
// on false, out is left as it was.
bool findClass(const char *name, ClassEntry *out) {
    {
        std::lock_guard<std::mutex> hold(classLock);
        for (const ClassEntry &c : classes)
            if (c.name == name) {
                *out = c;
                return true;
            }
    }
    for (const SystemClass &c : systemClasses)
        if (strcasecmp(c.name, name) == 0) {
            *out = {c.name, c.proc, nullptr};
            return true;
        }
    return false;
}

// The display this copy of the code last saw.
std::atomic<QeWinDisplay *> knownDisplay{nullptr};

// A steady clock does not jump when the time of day is changed, so a timer's due time stays
// comparable with later readings.
uint64_t steadyMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
std::atomic<uint64_t (*)()> clockSource{steadyMs};

// A context with the defaults of a fresh one: white text, opaque on white.
QeDC *blankDC() {
    auto *dc = new (std::nothrow) QeDC{};
    if (!dc) return nullptr;
    dc->text = 0xFFFFFF;
    dc->bk = 0xFFFFFF;
    dc->bkMode = OPAQUE;
    return dc;
}

// A context over the window: its origin and what of it its ancestors let show.
QeDC *newDC(HWND hwnd) {
    // The origin and the clip count in pixels of the top-level window's buffer, which its
    // descendants share. With a menu row of 20, a window at (3, 4) in a child at (10, 5) gets the
    // origin (13, 29). The caller owns the context.
    QeDC *dc = blankDC();
    if (!dc) return nullptr;
    dc->window = hwnd;
    HWND top = qeWinTopOf(hwnd);
    int ox = 0, oy = top->menuRow; // the top's client area starts below its menu bar
    for (HWND w = hwnd; w->parent; w = w->parent)
        ox += w->x, oy += w->y;
    dc->originX = ox;
    dc->originY = oy;
    dc->clip = {ox, oy, ox + hwnd->width, oy + qeWinClientHeight(hwnd)};
    // Going outwards, the window's own place is taken off to reach the parent's origin, and the
    // loop does the same at each further step. With the numbers above, (13, 29) becomes (10, 25)
    // for the parent and then (0, 20) for the top. A top-level window has no parent, so the loop
    // does not run.
    int ax = ox - hwnd->x, ay = oy - hwnd->y; // the parent's origin
    for (HWND w = hwnd->parent; w; w = w->parent) {
        dc->clip = qeWinIntersect(dc->clip, {ax, ay, ax + w->width, ay + qeWinClientHeight(w)});
        if (w->parent) ax -= w->x, ay -= w->y;
    }
    // The drawing calls write wherever the clip lets them, so it must end inside the width x
    // height pixels of the buffer. A menu row of 20 in a window 10 high gives an empty clip rather
    // than rows past the end.
    dc->clip = qeWinIntersect(dc->clip, {0, 0, top->width, top->height});
    return dc;
}

void send(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    if (qeWinAlive(hwnd) && hwnd->proc) hwnd->proc(hwnd, message, wparam, lparam);
}

// Drops the queued messages of the window (of one message and timer id when
// message is not 0).
void dropQueued(HWND hwnd, unsigned message, WPARAM wparam) {
    QeWinDisplay *d = hwnd->display;
    // The mutex is not recursive, so a caller must not hold queueLock already.
    std::lock_guard<std::mutex> hold(d->queueLock);
    std::erase_if(d->queue, [&](const QeWinQueued &m) {
        return m.hwnd == hwnd && (!message || (m.message == message && m.wparam == wparam));
    });
}

// A top-level window on the screen. The first window the display refuses
// ends the screen: the display runs headless from then on and says why.
void makeScreenWindow(HWND top, const char *title) {
    QeWinDisplay *d = top->display;
    if (!d->screen) return;
    const char *why = "";
    top->screen = qeScreenCreateWindow(title ? title : "", top->x, top->y, top->width, top->height, &why);
    // The window stands where the screen put it: windows placed beside it
    // (and the screen points of the mouse) go by that place.
    if (top->screen) {
        qeScreenGetPosition(top->screen, &top->x, &top->y);
        return;
    }
    // One refused window does not end the screen if another living top-level window already has a
    // screen window; the refused one then just stays without. The reason is recorded in either
    // case.
    d->noScreen = why;
    bool shown = false;
    for (QeWnd *w : d->tops)
        shown = shown || (qeWinAlive(w) && w->screen);
    if (!shown) {
        d->screen = false;
        qeScreenClose();
    }
}

void dropScreenWindow(HWND w) {
    if (!w->screen) return;
    qeScreenDestroyWindow(w->screen);
    w->screen = nullptr;
    // An owned window (a box, a dialog) that leaves the screen gives the keys
    // back to its owner: without a window manager nobody else would, and the
    // keyboard would reach no window of ours.
    HWND owner = qeWinAlive(w->owner) ? qeWinTopOf(w->owner) : nullptr;
    if (owner && owner != w) qeScreenFocus(owner->screen);
}

// A top-level window gets its pixels and its place at the top of the z-order.
void becomeTop(HWND w, const char *title) {
    w->parent = nullptr;
    // Width, height and visibility must be set before this call, as the buffer is sized here and a
    // visible window goes to the screen at once. A size of 0 leaves the buffer empty, and
    // qeWinTarget then gives drawing calls nothing to write to.
    w->pixels.assign(size_t(w->width) * size_t(w->height), 0);
    w->changed = true;
    w->menuRowDirty = w->menuRow > 0;
    // The lists run from bottom to top, so the last place is the uppermost window.
    w->display->tops.push_back(w);
    // A hidden window gets its place on the screen when it is shown.
    if (w->visible) makeScreenWindow(w, title);
}

// Used both when a top-level window dies and when SetParent turns it into a child, which draws
// into its new top's buffer and needs none of its own.
void leaveTops(HWND w) {
    std::erase(w->display->tops, w);
    w->pixels.clear();
    w->pixels.shrink_to_fit();
    dropScreenWindow(w);
}

// notify false: the display closes and no procedure is called any more (the
// code of a plug-in's windows may be gone by then).
void destroyTree(HWND hwnd, bool notify = true) {
    // WM_DESTROY goes out before anything is taken down, so the procedure still finds its window
    // and children alive. The window hears it first, then its children, then the windows it owns.
    if (notify) send(hwnd, WM_DESTROY, 0, 0);
    // A procedure called further down may destroy or move windows and so change the list; the loop
    // walks a copy and skips what has died meanwhile. The owned windows are collected first for
    // the same reason.
    std::vector<QeWnd *> children = hwnd->children;
    for (QeWnd *c : children)
        if (qeWinAlive(c)) destroyTree(c, notify);
    std::vector<QeWnd *> owned;
    for (QeWnd *w : hwnd->display->tops)
        if (w->owner == hwnd) owned.push_back(w);
    for (QeWnd *w : owned)
        if (qeWinAlive(w)) destroyTree(w, notify);
    // The record is marked, not deleted: it stays in the display's windows until
    // qeWinCloseDisplay. That is what lets qeWinAlive answer for a handle that somebody still
    // keeps after the window has gone.
    hwnd->destroyed = true;
    hwnd->children.clear();
    hwnd->timers.clear();
    if (!hwnd->parent) leaveTops(hwnd);
    qeWinForgetInput(hwnd);
    dropQueued(hwnd, 0, 0);
}

HWND newWindow(QeWinDisplay *d, HWND parent, WNDPROC proc, const char *className, HBRUSH background,
               const char *title) {
    // The display's windows list owns the record from here on. Position, size and visibility are
    // still zero and are the caller's to fill in before WM_CREATE goes out. A child lands at the
    // end of its parent's list, above its siblings; a top-level window joins tops later, in
    // becomeTop.
    auto *w = new (std::nothrow) QeWnd{};
    if (!w) return nullptr;
    w->display = d;
    w->parent = parent;
    w->proc = proc;
    w->background = background;
    w->text = title ? title : "";
    std::snprintf(w->className, sizeof w->className, "%s", className ? className : "");
    d->windows.push_back(w);
    if (parent) parent->children.push_back(w);
    return w;
}

// The plain top-level window of the host: it paints nothing of its own.
LRESULT plainProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CLOSE) { // the host decides when its window goes
        // qeWinCloseRequested reports this flag. Passing WM_CLOSE on to DefWindowProcA would
        // destroy the window instead.
        hwnd->closeRequested = true;
        return 0;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

void paintTree(HWND hwnd) {
    // A hidden window hides its whole subtree from painting. The invalid flags below it stay set,
    // so the windows paint once they are shown again.
    if (!qeWinAlive(hwnd) || !hwnd->visible) return;
    if (hwnd->invalid) {
        // Cleared before the call, so that a procedure which invalidates its window again after
        // BeginPaint keeps the mark for the next round.
        hwnd->invalid = false;
        send(hwnd, WM_PAINT, 0, 0);
    }
    // The parent has painted before its children, and these go from bottom to top, so whatever
    // lies higher draws last. The copy keeps the loop valid when a procedure creates or destroys
    // children.
    std::vector<QeWnd *> children = hwnd->children;
    for (QeWnd *c : children)
        paintTree(c);
}

// Shows the picture of a top-level window when it changed since it was last shown.
void present(HWND top) {
    // Without a screen window the changed flag stays set and the pixels stay in memory, where
    // qeWinPixels can still read them.
    if (!top->screen || !top->changed || top->pixels.empty()) return;
    top->changed = false;
    qeScreenPresent(top->screen, top->pixels.data(), top->width, top->height);
}

void dispatch(QeWinDisplay *d, QeWinQueued &m) {
    if (m.message == QE_WM_POSTED_BOX) return qeWinShowPostedBox(d); // its owner may be gone
    // qeWinPostMouse queues a mouse message without a window, so it has to be aimed before the
    // check of m.hwnd below, which would drop it. If the aiming returns false, the message is
    // dropped.
    if (m.aimLater && !qeWinAimMouse(d, &m)) return;
    if (!qeWinAlive(m.hwnd)) return;
    // Time, cursor and keys are those of the moment the message was queued, not of now. A
    // procedure that asks for them sees the state that belongs to its message, even if the pump
    // came late.
    d->messageTime = m.time;
    d->messagePos = m.pos;
    std::copy(std::begin(m.keys), std::end(m.keys), d->messageKeys);
    // A count and not a flag, because a procedure may pump again and dispatch further messages
    // inside this one.
    ++d->dispatching;
    // qeWinPump puts a timer's callback into lparam. With one, the callback is called in place of
    // the window procedure and the message skips the dialog handling; without one, WM_TIMER goes
    // the usual way. The time handed over is cut to 32 bits, so it wraps after about 49.7 days.
    if (m.message == WM_TIMER && m.lparam) {
        auto proc = reinterpret_cast<TIMERPROC>(m.lparam);
        proc(m.hwnd, WM_TIMER, m.wparam, static_cast<uint32_t>(m.hwnd->display->nowMs.load()));
    } else if (!qeWinDialogMessage(m)) {
        send(m.hwnd, m.message, m.wparam, m.lparam);
    }
    --d->dispatching;
}

bool queued(QeWinDisplay *d, HWND hwnd, unsigned message, WPARAM wparam) {
    std::lock_guard<std::mutex> hold(d->queueLock);
    for (const QeWinQueued &m : d->queue)
        if (m.hwnd == hwnd && m.message == message && m.wparam == wparam) return true;
    return false;
}

// Messages sent from other threads since the last round.
void runSent(QeWinDisplay *d) {
    std::deque<QeWinSent *> due;
    {
        std::lock_guard<std::mutex> hold(d->queueLock);
        // The list is swapped out under the lock and the procedures run without it, because they
        // may post messages, which takes the same lock. A message sent meanwhile waits for the
        // next round.
        due.swap(d->sent);
    }
    for (QeWinSent *s : due) {
        LRESULT r = qeWinAlive(s->hwnd) && s->hwnd->proc
                        ? s->hwnd->proc(s->hwnd, s->message, s->wparam, s->lparam)
                        : 0;
        // The waiting thread reads done and the result under this lock. The QeWinSent lies on that
        // thread's stack in SendMessageA, so s must not be touched once done is set and the lock
        // is released.
        std::lock_guard<std::mutex> hold(d->queueLock);
        s->result = r;
        s->done = true;
    }
    // Many senders may wait on the one condition, so all are woken and each checks its own done.
    if (!due.empty()) d->sentDone.notify_all();
}

// The sibling list the window sits in: its parent's children or the tops.
std::vector<QeWnd *> &siblingsOf(HWND hwnd) {
    // The reference is to the live list, bottom window first, so changing it changes the z-order
    // itself.
    return hwnd->parent ? hwnd->parent->children : hwnd->display->tops;
}

void placeInZOrder(HWND hwnd, HWND insertAfter) {
    std::vector<QeWnd *> &list = siblingsOf(hwnd);
    // Taking the window out first keeps it from being listed twice and settles the odd case of a
    // window placed behind itself: it is no longer found and goes to the top. With A, B, C from
    // bottom to top, placing A behind C leaves B, C and then gives B, A, C.
    std::erase(list, hwnd);
    if (insertAfter == HWND_BOTTOM) {
        list.insert(list.begin(), hwnd);
    } else if (insertAfter != HWND_TOP && qeWinAlive(insertAfter) &&
               std::find(list.begin(), list.end(), insertAfter) != list.end()) {
        // Directly behind it: just below it in our bottom-first order.
        list.insert(std::find(list.begin(), list.end(), insertAfter), hwnd);
    } else {
        list.push_back(hwnd);
    }
}

LRESULT textMessage(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_SETTEXT) {
        // The text travels as a pointer in lparam, and a null pointer empties the text.
        const char *text = reinterpret_cast<const char *>(lparam);
        hwnd->text = text ? text : "";
        // A top-level window's caption is the screen's to show.
        if (!hwnd->parent) qeScreenSetTitle(hwnd->screen, hwnd->text.c_str());
        return 1;
    }
    if (message == WM_GETTEXTLENGTH) return LRESULT(hwnd->text.size());
    char *buffer = reinterpret_cast<char *>(lparam);
    // A size of 0 has to be turned away here, since the subtraction below would wrap to a huge
    // count.
    if (!buffer || wparam == 0) return 0;
    // The size counts the closing zero. "Hello" read into 5 bytes gives n = 4, the buffer "Hell"
    // and the result 4.
    size_t n = std::min(hwnd->text.size(), size_t(wparam) - 1);
    std::memcpy(buffer, hwnd->text.data(), n);
    buffer[n] = '\0';
    return LRESULT(n);
}

bool overlap(const RECT &a, const RECT &b) {
    // Right and bottom edges lie outside a rectangle, so two that merely touch do not overlap:
    // with 0..10 beside 10..20 the test 10 < 10 fails.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

RECT screenRect(HWND hwnd) {
    const POINT o = qeWinScreenOrigin(hwnd);
    return {o.x, o.y, o.x + hwnd->width, o.y + qeWinClientHeight(hwnd)};
}

// A window drawn on (in its painting or outside it, as the 3-D view draws
// every frame) has drawn over the windows that lie above it in the same
// top-level window, which their clip does not keep it from: they paint
// again, in the same pump, so that a menu's popup stays over the view.
void repaintAbove(HWND hwnd) {
    if (!qeWinAlive(hwnd)) return;
    const RECT drawn = screenRect(hwnd);
    // Climbs from the window to its top. At each level the siblings listed after the window or its
    // ancestor lie above it, and those that overlap the drawn area are invalidated. Marks go only
    // to windows higher in the order, so the repainting they cause in turn runs upwards and comes
    // to an end.
    for (HWND w = hwnd; w->parent; w = w->parent) {
        const std::vector<QeWnd *> &siblings = w->parent->children;
        auto it = std::find(siblings.begin(), siblings.end(), w);
        if (it == siblings.end()) continue;
        for (++it; it != siblings.end(); ++it)
            if (qeWinAlive(*it) && (*it)->visible && overlap(screenRect(*it), drawn))
                InvalidateRect(*it, nullptr, 1);
    }
}

// Fills the window with its background where no visible child lies: a child
// keeps its last picture until it paints again (and when it skips a paint).
void eraseAroundChildren(QeDC *dc, HWND hwnd, COLORREF colour) {
    // Works row by row: the children's spans on the row are sorted by their left edge, and x marks
    // how far the row is dealt with. In a row 100 wide with children at 10..30 and 20..50, the
    // fills are 0..10 and 50..100.
    std::vector<RECT> covered;
    for (QeWnd *c : hwnd->children)
        if (qeWinAlive(c) && c->visible)
            covered.push_back({c->x, c->y, c->x + c->width, c->y + c->height});
    std::vector<std::pair<int, int>> spans;
    for (int y = 0; y < qeWinClientHeight(hwnd); ++y) {
        spans.clear();
        for (const RECT &r : covered)
            if (y >= r.top && y < r.bottom) spans.push_back({r.left, r.right});
        std::sort(spans.begin(), spans.end());
        int x = 0;
        for (auto [left, right] : spans) {
            if (left > x) {
                RECT gap{x, y, left, y + 1};
                FillRect(dc, &gap, colour);
            }
            // The larger value counts, because a child may lie wholly within the span of one
            // before it; x must not move back and have covered pixels erased.
            x = std::max(x, right);
        }
        if (x < hwnd->width) {
            RECT rest{x, y, hwnd->width, y + 1};
            FillRect(dc, &rest, colour);
        }
    }
}

QeGdiObj stockObject(int kind, COLORREF colour, bool hollow) {
    QeGdiObj o{};
    o.kind = kind;
    o.stock = true;
    o.colour = colour;
    o.hollow = hollow;
    o.width = 1;
    return o;
}
// GetStockObject picks these by position, so the order here and the indices there must change
// together. They are static, and the stock mark makes DeleteObject leave them alone.
QeGdiObj stockBrushes[] = {
    stockObject(QE_GDI_BRUSH, 0xFFFFFF, false), // WHITE_BRUSH
    stockObject(QE_GDI_BRUSH, 0x000000, false), // BLACK_BRUSH
    stockObject(QE_GDI_BRUSH, 0, true),         // NULL_BRUSH
    stockObject(QE_GDI_PEN, 0xFFFFFF, false),   // WHITE_PEN
    stockObject(QE_GDI_PEN, 0x000000, false),   // BLACK_PEN
    stockObject(QE_GDI_PEN, 0, true),           // NULL_PEN
};

} // namespace

// ---- shared helpers ----

bool qeWinAlive(HWND hwnd) {
    // Null is allowed, and so is a destroyed window while its display is open. The handle is read
    // through, so it must not be used after qeWinCloseDisplay has deleted the records.
    return hwnd && !hwnd->destroyed.load();
}

HWND qeWinTopOf(HWND hwnd) {
    while (hwnd->parent)
        hwnd = hwnd->parent;
    return hwnd;
}

RECT qeWinIntersect(const RECT &a, const RECT &b) {
    // Rectangles that do not meet would come out inverted, so the far edges are pulled back to the
    // near ones. {0, 0, 10, 10} with {20, 0, 30, 10} gives {20, 0, 20, 10}, which is empty and
    // which the fill loops pass over.
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// Finds the pixels a context draws on: its own memory, or the buffer of the window's top-level
// window. The row length is counted in pixels, not bytes. Null means there is nothing to draw on,
// as the window is dead or its buffer is empty, and callers must check for it.
uint32_t *qeWinTarget(QeDC *dc, int *row) {
    if (!dc->window) {
        *row = dc->stride;
        return dc->pixels;
    }
    if (!qeWinAlive(dc->window)) return nullptr;
    HWND top = qeWinTopOf(dc->window);
    *row = top->width;
    if (top->pixels.empty()) return nullptr;
    top->changed = true; // the picture counts as changed from here on
    return top->pixels.data();
}

RECT qeWinClipOf(const QeDC *dc) {
    // The region counts from the window's origin and is moved into buffer coordinates here. The
    // viewport does not shift it, unlike the coordinates given to the drawing calls.
    RECT clip = dc->clip;
    if (dc->regionSet)
        clip =
            qeWinIntersect(clip, {dc->region.left + dc->originX, dc->region.top + dc->originY,
                                  dc->region.right + dc->originX, dc->region.bottom + dc->originY});
    return clip;
}

QeWinDisplay *qeWinKnownDisplay() {
    return knownDisplay.load();
}

void qeWinRemember(QeWinDisplay *display) {
    if (display) knownDisplay = display;
}

// The place of the client area's corner on the screen. The menu row is added once, at the
// top-level window: with that at (100, 50), a menu row of 20 and a child at (10, 5), the child's
// origin is (110, 75).
POINT qeWinScreenOrigin(HWND hwnd) {
    POINT p{0, 0};
    for (HWND w = hwnd; w; w = w->parent)
        p.x += w->x, p.y += w->y + (w->parent ? 0 : w->menuRow);
    return p;
}

int qeWinClientHeight(HWND hwnd) {
    return hwnd->parent ? hwnd->height : std::max(0, hwnd->height - hwnd->menuRow);
}

namespace {

// Queues the message with the time, cursor and key state of now.
void enqueue(QeWinDisplay *d, const QeWinQueued &message) {
    const uint32_t time = static_cast<uint32_t>(qeWinClockMs());
    std::lock_guard<std::mutex> hold(d->queueLock);
    QeWinQueued &m = d->queue.emplace_back(message);
    m.time = time;
    // The cursor is packed as y in the high and x in the low 16 bits: (300, 200) gives 200 * 65536
    // + 300 = 13107500. The masks keep a negative x from spilling into y.
    m.pos = uint32_t(d->cursor.y & 0xFFFF) << 16 | uint32_t(d->cursor.x & 0xFFFF);
    std::copy(std::begin(d->keys), std::end(d->keys), m.keys);
}

} // namespace

int qeWinPost(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    if (!qeWinAlive(hwnd)) return 0;
    enqueue(hwnd->display, QeWinQueued{hwnd, message, wparam, lparam, 0, 0, {}});
    return 1;
}

void qeWinPostMouse(QeWinDisplay *d, unsigned message, POINT screen) {
    enqueue(d, QeWinQueued{nullptr, message, 0, 0, 0, 0, {}, true, screen});
}

// ---- the clock ----

void qeWinSetClock(uint64_t (*nowMs)()) {
    clockSource = nowMs ? nowMs : steadyMs;
}

uint64_t qeWinClockMs() {
    return clockSource.load()();
}

// ---- displays ----

QeWinDisplay *qeWinOpenDisplay(int headless, const char **why) {
    auto *d = new (std::nothrow) QeWinDisplay;
    if (!d) return nullptr;
    // The thread that opens the display counts as the window thread until a pump says otherwise,
    // so its SendMessageA calls go straight through before the first round.
    d->pumpThread = std::this_thread::get_id();
    if (!headless) {
        const char *reason = "";
        // A screen that will not open is no failure of the call: the display is returned headless
        // with the reason kept. The text given back through why belongs to the display and goes
        // with it.
        d->screen = qeScreenOpen(&reason) == 0;
        if (!d->screen) d->noScreen = reason;
        if (why && !d->screen) *why = d->noScreen.c_str();
        SDL_DisplayMode mode;
        if (d->screen && SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
            d->screenWidth = mode.w;
            d->screenHeight = mode.h;
        }
    }
    qeWinRemember(d);
    return d;
}

void qeWinStopPump(QeWinDisplay *d) {
    if (!d) return;
    std::lock_guard<std::mutex> hold(d->queueLock);
    // From now on SendMessageA returns 0 to other threads instead of waiting for a pump that will
    // not come. Those whose messages are still listed are released below.
    d->pumpStopped = true;
    for (QeWinSent *s : d->sent)
        s->done = true; // result stays 0
    d->sent.clear();
    d->sentDone.notify_all();
}

void qeWinCloseDisplay(QeWinDisplay *d) {
    if (!d) return;
    // Comes first, so that threads waiting in SendMessageA are let go before the windows and the
    // display they use are deleted.
    qeWinStopPump(d);
    std::vector<QeWnd *> tops = d->tops;
    for (QeWnd *w : tops)
        if (qeWinAlive(w)) destroyTree(w, false);
    qeWinFreeDrops(d);
    // Here the records that destroyTree left marked are freed; handles to them are invalid from
    // this point.
    for (QeWnd *w : d->windows)
        delete w;
    if (d->screen) qeScreenClose();
    QeWinDisplay *expected = d;
    // Forgets the display only if it is still the known one, so another display remembered since
    // then stays. The exchange writes the value it found into expected when they differ, hence the
    // separate variable.
    knownDisplay.compare_exchange_strong(expected, nullptr);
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
    // Without a class name the window gets plainProc, whose WM_CLOSE leaves the decision to the
    // host. With a name, an unknown class makes the call fail.
    ClassEntry cls{"", plainProc, nullptr};
    if (className && !findClass(className, &cls)) return nullptr;
    HWND w = newWindow(d, nullptr, cls.proc, className, cls.background, title);
    if (!w) return nullptr;
    w->width = width;
    w->height = height;
    w->visible = true;
    w->invalid = true;
    becomeTop(w, title);
    CREATESTRUCTA cs{createParam, nullptr, 0, 0, width, height};
    // A procedure refuses its window by answering WM_CREATE with -1. The window is complete and
    // listed by then, so it is taken down the usual way and gets WM_DESTROY too.
    if (w->proc(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        destroyTree(w);
        return nullptr;
    }
    return w;
}

void PostQuitMessage(int code) {
    if (QeWinDisplay *d = qeWinKnownDisplay()) {
        // The quit is a flag on the display and not a queued message, so messages waiting in the
        // current round are still dispatched.
        d->quitCode = code;
        d->quitPosted = true;
    }
}

int GetMessageA(MSG *msg, HWND, unsigned, unsigned) {
    QeWinDisplay *d = qeWinKnownDisplay();
    if (!d || !msg) return -1;
    // The message loop runs in here: qeWinPump dispatches the messages itself, and the caller gets
    // nothing but the final WM_QUIT. The sleep of 10 ms between rounds keeps an idle loop from
    // taking a whole processor.
    while (!d->quitPosted) {
        qeWinPump(d, qeWinClockMs());
        if (!d->quitPosted) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The quit is used up, so a later or an outer loop on the same display can run on until the
    // next PostQuitMessage.
    d->quitPosted = false;
    *msg = {nullptr, WM_QUIT, WPARAM(d->quitCode), 0, uint32_t(qeWinClockMs()), d->cursor};
    return 0;
}

int TranslateMessage(const MSG *) {
    return 0;
}

LRESULT DispatchMessageA(const MSG *msg) {
    if (!msg || !qeWinAlive(msg->hwnd)) return 0;
    return msg->hwnd->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// One round: sent messages, due timers, the screen's events, the queue, then painting and showing.
// What the messages changed is therefore painted and presented in the same round.
int qeWinPump(QeWinDisplay *d, uint64_t nowMs) {
    if (!d) return 0;
    d->pumpThread = std::this_thread::get_id();
    d->nowMs = nowMs;
    runSent(d);
    for (size_t i = 0; i < d->windows.size(); ++i) {
        HWND w = d->windows[i];
        if (!qeWinAlive(w)) continue;
        for (QeWinTimer &t : w->timers) {
            if (nowMs < t.due) continue;
            // The next tick counts from now, not from the missed time, so a late pump yields one
            // tick and no burst. A timer of 100 ms due at 1000 and pumped at 1350 fires once and
            // is next due at 1450.
            t.due = nowMs + t.period;
            // A tick still waiting in the queue is not doubled, so a slow window does not pile
            // them up.
            if (!queued(d, w, WM_TIMER, t.id))
                qeWinPost(w, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc));
        }
    }
    if (d->screen) qeWinPollScreen(d);
    size_t count;
    {
        std::lock_guard<std::mutex> hold(d->queueLock);
        // The round takes as many messages as are queued now. Those posted while it runs are left
        // for later, so a procedure that keeps posting to itself cannot hold up the painting.
        count = d->queue.size();
    }
    int dispatched = 0;
    for (size_t i = 0; i < count; ++i) {
        QeWinQueued m;
        {
            std::lock_guard<std::mutex> hold(d->queueLock);
            // The queue can run out before the count does: destroying a window or killing a timer
            // drops messages, and a nested pump takes some.
            if (d->queue.empty()) break;
            m = d->queue.front();
            d->queue.pop_front();
        }
        dispatch(d, m);
        ++dispatched;
    }
    // Painting may create or destroy windows, so the loop walks a copy and checks for life again
    // after each step that calls a procedure.
    std::vector<QeWnd *> tops = d->tops;
    for (HWND w : tops) {
        paintTree(w);
        if (qeWinAlive(w) && w->menuRowDirty) qeWinPaintMenuRow(w);
        if (qeWinAlive(w)) present(w);
    }
    return dispatched;
}

uint64_t qeWinNow(const QeWinDisplay *d) {
    return d ? d->nowMs.load() : 0;
}

const uint32_t *qeWinPixels(HWND top, int *width, int *height) {
    if (!qeWinAlive(top) || top->parent || top->pixels.empty()) return nullptr;
    if (width) *width = top->width;
    if (height) *height = top->height;
    // The pointer is into the window's own buffer, which is replaced when the window is resized
    // and released when it is destroyed or becomes a child.
    return top->pixels.data();
}

int qeWinOnScreen(HWND top) {
    return qeWinAlive(top) && top->screen ? 1 : 0;
}

int qeWinCloseRequested(HWND hwnd) {
    return qeWinAlive(hwnd) && hwnd->closeRequested ? 1 : 0;
}

int qeWinQueuedCount(QeWinDisplay *d, HWND hwnd, unsigned message) {
    if (!d) return 0;
    std::lock_guard<std::mutex> hold(d->queueLock);
    // With a null window the messages of all windows count. Mouse messages not yet aimed have no
    // window and are found only that way.
    return static_cast<int>(std::count_if(d->queue.begin(), d->queue.end(), [&](auto &m) {
        return (!hwnd || m.hwnd == hwnd) && m.message == message;
    }));
}

QeWinDisplay *qeWinDisplayOf(HWND hwnd) {
    return qeWinAlive(hwnd) ? hwnd->display : nullptr;
}

// ---- classes ----

int RegisterClassA(const WNDCLASSA *cls) {
    // Success is 0 and failure -1. The name must leave room for its closing zero, and a name
    // registered before is refused; a system class's name is not, and findClass then prefers the
    // registered one.
    if (!cls || !cls->lpszClassName || !cls->lpfnWndProc ||
        std::strlen(cls->lpszClassName) >= QE_WIN_CLASS_NAME_SIZE)
        return -1;
    std::lock_guard<std::mutex> hold(classLock);
    for (const ClassEntry &c : classes)
        if (c.name == cls->lpszClassName) return -1;
    classes.push_back({cls->lpszClassName, cls->lpfnWndProc, cls->hbrBackground});
    return 0;
}

int UnregisterClassA(const char *name) {
    if (!name) return -1;
    std::lock_guard<std::mutex> hold(classLock);
    auto it = std::find_if(classes.begin(), classes.end(),
                           [&](const ClassEntry &c) { return c.name == name; });
    if (it == classes.end()) return -1;
    // Windows already made are not affected, as newWindow stored the procedure and background in
    // each of them.
    classes.erase(it);
    return 0;
}

// ---- windows ----

HWND CreateWindowExA(uint32_t exStyle, const char *className, const char *title, uint32_t style,
                     int x, int y, int width, int height, HWND parent, void *createParam) {
    ClassEntry cls;
    if (!className || !findClass(className, &cls)) return nullptr;
    const bool child = (style & WS_CHILD) != 0;
    if (child && !qeWinAlive(parent)) return nullptr;
    if (!child && parent && !qeWinAlive(parent)) return nullptr;
    // A window joins the display of its parent or owner; without either it goes to the display
    // last remembered.
    QeWinDisplay *d = parent ? parent->display : qeWinKnownDisplay();
    if (!d) return nullptr;
    qeWinRemember(d);
    if (x == CW_USEDEFAULT) x = y = 0;
    // The default width brings a default height with it, whatever height was passed. A default x
    // does the same for y.
    if (width == CW_USEDEFAULT) {
        width = child ? 0 : 320;
        height = child ? 0 : 240;
    }
    HWND w = newWindow(d, child ? parent : nullptr, cls.proc, className, cls.background, title);
    if (!w) return nullptr;
    w->x = x;
    w->y = y;
    w->width = std::max(width, 0);
    w->height = std::max(height, 0);
    w->visible = (style & WS_VISIBLE) != 0;
    w->invalid = true;
    w->acceptsFiles = (exStyle & WS_EX_ACCEPTFILES) != 0;
    w->style = style;
    if (!child) {
        // For a window that is not a child, the parent passed in becomes its owner: it does not
        // clip or place the window, but destroys it along with itself.
        w->owner = parent;
        becomeTop(w, title);
    }
    CREATESTRUCTA cs{createParam, parent, x, y, width, height};
    if (w->proc(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(w);
        return nullptr;
    }
    return w;
}

int DestroyWindow(HWND hwnd) {
    if (!qeWinAlive(hwnd)) return 0;
    // What the child covered is painted again (a menu's popup over the view).
    if (hwnd->parent && hwnd->visible) InvalidateRect(hwnd->parent, nullptr, 1);
    // destroyTree does not touch the parent's list, so the window is taken out here. Its parent
    // pointer stays, and GetParent still answers while WM_DESTROY is handled.
    if (hwnd->parent) std::erase(hwnd->parent->children, hwnd);
    destroyTree(hwnd);
    return 1;
}

int IsWindow(HWND hwnd) {
    return qeWinAlive(hwnd) ? 1 : 0;
}

HWND GetParent(HWND hwnd) {
    return qeWinAlive(hwnd) ? hwnd->parent : nullptr;
}

HWND SetParent(HWND hwnd, HWND parent) {
    if (!qeWinAlive(hwnd) || (parent && !qeWinAlive(parent))) return nullptr;
    // Walks up from the new parent. Finding the window there would close a ring, and the loops
    // that climb to the top would not end.
    for (HWND p = parent; p; p = p->parent)
        if (p == hwnd) return nullptr; // a window can't go inside itself
    HWND old = hwnd->parent;
    if (old) {
        std::erase(old->children, hwnd);
    } else {
        // The pixels and the screen window go; a child draws into the buffer of its new top. In
        // the other direction becomeTop makes a fresh buffer, and x and y then mean a place on the
        // screen.
        leaveTops(hwnd);
    }
    if (parent) {
        hwnd->parent = parent;
        parent->children.push_back(hwnd);
        hwnd->display = parent->display;
    } else {
        becomeTop(hwnd, hwnd->text.c_str());
    }
    InvalidateRect(hwnd, nullptr, 1);
    // Null is returned for a refusal and also for a window that had no parent, so it does not tell
    // the two apart.
    return old;
}

int MoveWindow(HWND hwnd, int x, int y, int width, int height, int repaint) {
    if (!qeWinAlive(hwnd)) return 0;
    width = std::max(width, 0);
    height = std::max(height, 0);
    bool resized = width != hwnd->width || height != hwnd->height;
    if (repaint && hwnd->parent) InvalidateRect(hwnd->parent, nullptr, 1); // what it uncovers
    if (!hwnd->parent && (x != hwnd->x || y != hwnd->y)) qeScreenSetPosition(hwnd->screen, x, y);
    hwnd->x = x;
    hwnd->y = y;
    hwnd->width = width;
    hwnd->height = height;
    if (!hwnd->parent && resized) {
        // The rows have a new length, so the old picture cannot be kept and the buffer starts
        // blank. Moving without a new size leaves the pixels as they are.
        hwnd->pixels.assign(size_t(width) * size_t(height), 0);
        hwnd->changed = true;
        hwnd->menuRowDirty = hwnd->menuRow > 0;
        qeScreenSetSize(hwnd->screen, width, height);
    }
    const int client = qeWinClientHeight(hwnd); // WM_SIZE tells the client area's size
    // WM_SIZE is sent at once, after the new size is stored, and only for a real change. It packs
    // the client height above the width: a top-level window of 640 x 480 with a menu row of 20
    // sends 460 * 65536 + 640 = 30147200.
    if (resized)
        send(hwnd, WM_SIZE, 0, static_cast<LPARAM>((client & 0xFFFF) << 16 | (width & 0xFFFF)));
    if (repaint) InvalidateRect(hwnd, nullptr, 1);
    return 1;
}

// Works in a fixed order: z-order, place and size, showing or hiding, repainting. A window shown
// by this call therefore comes up on the screen with its new place and size.
int SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, unsigned flags) {
    if (!qeWinAlive(hwnd)) return 0;
    if (!(flags & SWP_NOZORDER)) {
        placeInZOrder(hwnd, insertAfter);
        // A top-level window put on top is put on top of the screen too: a
        // window the user raised over it (the world's, clicked to walk in)
        // would hide it however often it is shown.
        if (!hwnd->parent && insertAfter == HWND_TOP) qeScreenRaise(hwnd->screen);
    }
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) {
        const bool move = !(flags & SWP_NOMOVE), size = !(flags & SWP_NOSIZE);
        MoveWindow(hwnd, move ? x : hwnd->x, move ? y : hwnd->y, size ? width : hwnd->width,
                   size ? height : hwnd->height, !(flags & SWP_NOREDRAW));
    }
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    if (!(flags & SWP_NOREDRAW)) InvalidateRect(hwnd, nullptr, 1);
    return 1;
}

int BringWindowToTop(HWND hwnd) {
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

int GetClientRect(HWND hwnd, RECT *rect) {
    if (!qeWinAlive(hwnd) || !rect) return 0;
    *rect = {0, 0, hwnd->width, qeWinClientHeight(hwnd)};
    return 1;
}

int GetWindowRect(HWND hwnd, RECT *rect) {
    if (!qeWinAlive(hwnd) || !rect) return 0;
    POINT o = qeWinScreenOrigin(hwnd);
    // qeWinScreenOrigin points below the menu row, so the row is taken off again for a top-level
    // window.
    o.y -= hwnd->parent ? 0 : hwnd->menuRow; // the whole window, its menu bar too
    *rect = {o.x, o.y, o.x + hwnd->width, o.y + hwnd->height};
    return 1;
}

namespace {

// The frame around a top-level window: its own once it is framed, else that
// of another shown window of its display.
QeScreenFrame frameOf(HWND top) {
    QeScreenFrame f = qeScreenFrameExtents(top->screen);
    for (QeWnd *w : top->display->tops) {
        if (f.left || f.right || f.top || f.bottom) break;
        if (w != top && qeWinAlive(w)) f = qeScreenFrameExtents(w->screen);
    }
    return f;
}

} // namespace

int qeWinFrameRect(HWND hwnd, RECT *rect) {
    if (!GetWindowRect(hwnd, rect)) return 0;
    HWND top = hwnd;
    while (top->parent)
        top = top->parent;
    RECT t{};
    GetWindowRect(top, &t);
    const QeScreenFrame f = frameOf(top);
    // A child that reaches an edge of its top-level window (the world's
    // frame inside the browser's) has the window manager's frame there.
    if (rect->left <= t.left) rect->left -= f.left;
    if (rect->top <= t.top) rect->top -= f.top;
    if (rect->right >= t.right) rect->right += f.right;
    if (rect->bottom >= t.bottom) rect->bottom += f.bottom;
    return 1;
}

int ShowWindow(HWND hwnd, int show) {
    if (!qeWinAlive(hwnd)) return 0;
    int was = hwnd->visible ? 1 : 0;
    // The hidden child leaves a gap in the shared buffer, which the parent and its other children
    // must paint over.
    if (hwnd->visible && !show && hwnd->parent) InvalidateRect(hwnd->parent, nullptr, 1);
    hwnd->visible = show != 0;
    if (show) InvalidateRect(hwnd, nullptr, 1);
    // The screen window exists only while the window is shown: hiding drops it and showing makes a
    // new one. The pixels survive in between, and the changed mark has them presented again.
    if (!hwnd->parent && show && !hwnd->screen) {
        makeScreenWindow(hwnd, hwnd->text.c_str());
        hwnd->changed = true;
    } else if (!hwnd->parent && !show && hwnd->screen) {
        dropScreenWindow(hwnd);
    }
    return was;
}

int EnableWindow(HWND hwnd, int enable) {
    if (!qeWinAlive(hwnd)) return 0;
    const bool was = hwnd->disabled;
    // The result is 1 when the window was disabled before the call. Asking for the state it
    // already has changes nothing and causes no repaint.
    if (was == !enable) return was;
    hwnd->disabled = !enable;
    // A window disabled in the middle of a click must not carry on with it when it is enabled
    // again.
    if (hwnd->disabled) hwnd->pressed = hwnd->tracking = false;
    InvalidateRect(hwnd, nullptr, 1);
    return was;
}

int IsWindowEnabled(HWND hwnd) {
    return qeWinAlive(hwnd) && !hwnd->disabled ? 1 : 0;
}

int IsZoomed(HWND hwnd) {
    if (!qeWinAlive(hwnd) || hwnd->parent) return 0;
    const QeWinDisplay *d = hwnd->display;
    // No zoomed state is kept; a top-level window counts as zoomed when it is at least as large as
    // the screen.
    return hwnd->width >= d->screenWidth && hwnd->height >= d->screenHeight ? 1 : 0;
}

int IsWindowVisible(HWND hwnd) {
    for (HWND w = hwnd; w; w = w->parent)
        if (!qeWinAlive(w) || !w->visible) return 0;
    return hwnd ? 1 : 0;
}

intptr_t GetWindowLongPtrA(HWND hwnd, int index) {
    if (!qeWinAlive(hwnd)) return 0;
    if (index == GWLP_USERDATA) return hwnd->userData;
    if (index == GWLP_WNDPROC) return reinterpret_cast<intptr_t>(hwnd->proc);
    if (index == GWLP_ID) return hwnd->id;
    if (index == GWL_STYLE) return intptr_t(hwnd->style);
    return 0;
}

intptr_t SetWindowLongPtrA(HWND hwnd, int index, intptr_t value) {
    if (!qeWinAlive(hwnd)) return 0;
    // The old value is read before anything is stored, so a caller can replace a procedure and
    // pass messages on to the old one through CallWindowProcA. A null procedure is ignored, and an
    // unknown index stores nothing and gives 0.
    intptr_t old = GetWindowLongPtrA(hwnd, index);
    if (index == GWLP_USERDATA) hwnd->userData = value;
    if (index == GWLP_WNDPROC && value) hwnd->proc = reinterpret_cast<WNDPROC>(value);
    if (index == GWLP_ID) hwnd->id = value;
    if (index == GWL_STYLE) hwnd->style = uint32_t(value);
    return old;
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    return proc ? proc(hwnd, message, wparam, lparam) : 0;
}

const char *qeWinClassName(HWND hwnd) {
    return qeWinAlive(hwnd) ? hwnd->className : "";
}

int SetWindowTextA(HWND hwnd, const char *text) {
    // Goes through the window procedure, so a class that keeps its text in its own way can answer.
    // The result is 1 only if it answers with something other than 0.
    return qeWinAlive(hwnd) && SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text))
               ? 1
               : 0;
}

int GetWindowTextA(HWND hwnd, char *text, int size) {
    if (!text || size < 1) return 0;
    // A procedure that ignores WM_GETTEXT leaves the caller with an empty string and not with
    // whatever the buffer held.
    text[0] = '\0';
    return static_cast<int>(
        SendMessageA(hwnd, WM_GETTEXT, WPARAM(size), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthA(HWND hwnd) {
    return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

int GetSystemMetrics(int index) {
    QeWinDisplay *d = qeWinKnownDisplay();
    if (index == SM_CXSCREEN) return d ? d->screenWidth : QE_WIN_SCREEN_WIDTH;
    if (index == SM_CYSCREEN) return d ? d->screenHeight : QE_WIN_SCREEN_HEIGHT;
    if (index == SM_CYMENU) return QE_WIN_MENU_ROW;
    return 0;
}

int ScreenToClient(HWND hwnd, POINT *point) {
    if (!qeWinAlive(hwnd) || !point) return 0;
    POINT o = qeWinScreenOrigin(hwnd);
    point->x -= o.x;
    point->y -= o.y;
    return 1;
}

int ClientToScreen(HWND hwnd, POINT *point) {
    if (!qeWinAlive(hwnd) || !point) return 0;
    POINT o = qeWinScreenOrigin(hwnd);
    point->x += o.x;
    point->y += o.y;
    return 1;
}

void DragAcceptFiles(HWND hwnd, int accept) {
    if (qeWinAlive(hwnd)) hwnd->acceptsFiles = accept != 0;
}

// ---- messages ----

int PostMessageA(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    return qeWinPost(hwnd, message, wparam, lparam);
}

LRESULT SendMessageA(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    if (!qeWinAlive(hwnd) || !hwnd->proc) return 0;
    QeWinDisplay *d = hwnd->display;
    {
        // The lock covers the choice of thread and the hand-over, and is released before the
        // direct call below, since a procedure may post messages and take it again.
        std::unique_lock<std::mutex> hold(d->queueLock);
        if (std::this_thread::get_id() != d->pumpThread) {
            // Window procedures run on the pump's thread: wait for it.
            if (d->pumpStopped) return 0;
            QeWinSent s{hwnd, message, wparam, lparam, 0};
            d->sent.push_back(&s);
            // The wait gives up the lock so that the pump can collect the message. It lasts until
            // runSent or qeWinStopPump sets done, which keeps s alive as long as the pump uses it.
            // A caller must not hold a lock that the pump's thread needs, or both wait for ever.
            d->sentDone.wait(hold, [&] { return s.done; });
            return s.result;
        }
    }
    return hwnd->proc(hwnd, message, wparam, lparam);
}

LRESULT DefWindowProcA(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    if (!qeWinAlive(hwnd)) return 0;
    switch (message) {
    case WM_CLOSE:
        // The default answer to WM_CLOSE; a procedure that wants to keep its window must handle
        // the message and not pass it on.
        DestroyWindow(hwnd);
        return 0;
    case WM_PAINT: { // a window that draws nothing of its own shows its background
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        return textMessage(hwnd, message, wparam, lparam);
    default:
        return 0;
    }
}

// ---- timers ----

uintptr_t SetTimer(HWND hwnd, uintptr_t id, unsigned periodMs, TIMERPROC proc) {
    // An id of 0 is refused, because 0 is the result that means failure.
    if (!qeWinAlive(hwnd) || id == 0 || periodMs == 0) return 0;
    // Counted from the time of the last pump, the same time qeWinPump compares with, and not from
    // a fresh reading of the clock.
    uint64_t due = hwnd->display->nowMs.load() + periodMs;
    for (QeWinTimer &t : hwnd->timers)
        if (t.id == id) {
            // Setting a known id again replaces its period and callback and starts the wait
            // afresh; there is one timer per id and window.
            t = {id, periodMs, due, proc};
            return id;
        }
    hwnd->timers.push_back({id, periodMs, due, proc});
    return id;
}

int KillTimer(HWND hwnd, uintptr_t id) {
    if (!qeWinAlive(hwnd)) return 0;
    auto it = std::find_if(hwnd->timers.begin(), hwnd->timers.end(),
                           [&](const QeWinTimer &t) { return t.id == id; });
    if (it == hwnd->timers.end()) return 0;
    hwnd->timers.erase(it);
    dropQueued(hwnd, WM_TIMER, id); // a killed timer says nothing more
    return 1;
}

// ---- painting ----

int InvalidateRect(HWND hwnd, const RECT *, int) {
    if (!qeWinAlive(hwnd)) return 0;
    // The rectangle and the erase argument are ignored: the whole window is marked, and its
    // descendants with it. Nothing is painted here; the next pump or UpdateWindow does that.
    hwnd->invalid = true;
    for (QeWnd *c : hwnd->children)
        InvalidateRect(c, nullptr, 1);
    return 1;
}

int UpdateWindow(HWND hwnd) {
    if (!qeWinAlive(hwnd)) return 0;
    // Paints this window alone and leaves its children to the pump. If the window or an ancestor
    // is hidden, the mark stays for later.
    if (hwnd->invalid && IsWindowVisible(hwnd)) {
        hwnd->invalid = false;
        send(hwnd, WM_PAINT, 0, 0);
    }
    return 1;
}

QeDC *BeginPaint(HWND hwnd, PAINTSTRUCT *paint) {
    if (!qeWinAlive(hwnd)) return nullptr;
    // Clears the mark here as well, for a WM_PAINT that did not come from the pump or
    // UpdateWindow; otherwise the window would be painted a second time.
    hwnd->invalid = false;
    QeDC *dc = newDC(hwnd);
    if (paint) *paint = {dc, {0, 0, hwnd->width, qeWinClientHeight(hwnd)}};
    if (dc && hwnd->background && !hwnd->background->hollow)
        eraseAroundChildren(dc, hwnd, hwnd->background->colour);
    return dc;
}

int EndPaint(HWND hwnd, const PAINTSTRUCT *paint) {
    // The context was made by BeginPaint and ends here, so the two calls must come in pairs and
    // hdc must not be used afterwards.
    if (paint) delete paint->hdc;
    if (qeWinAlive(hwnd)) repaintAbove(hwnd);
    return 1;
}

QeDC *GetDC(HWND hwnd) {
    return qeWinAlive(hwnd) ? newDC(hwnd) : nullptr;
}

QeDC *GetWindowDC(HWND hwnd) {
    return GetDC(hwnd);
}

int ReleaseDC(HWND hwnd, QeDC *dc) {
    // Drawn outside of painting: the picture goes to the screen at the next pump.
    if (dc && qeWinAlive(hwnd)) {
        if (HWND top = qeWinTopOf(hwnd)) top->changed = true;
        repaintAbove(hwnd);
    }
    // The context is freed even if its window has died since GetDC.
    delete dc;
    return 1;
}

QeDC *qeWinCreatePixelDC(uint32_t *pixels, int width, int height, int stride) {
    // The pixels stay the caller's and must outlive the context. The stride counts pixels and may
    // exceed the width, for drawing into a part of a larger picture. A size of 0 is accepted and
    // gives an empty clip.
    if (!pixels || width < 0 || height < 0 || stride < width) return nullptr;
    QeDC *dc = blankDC();
    if (!dc) return nullptr;
    dc->pixels = pixels;
    dc->width = width;
    dc->height = height;
    dc->stride = stride;
    dc->clip = {0, 0, width, height};
    return dc;
}

void qeWinDeletePixelDC(QeDC *dc) {
    delete dc;
}

int FillRect(QeDC *dc, const RECT *rect, COLORREF colour) {
    if (!dc || !rect) return 0;
    int row = 0;
    uint32_t *pixels = qeWinTarget(dc, &row);
    if (!pixels) return 0;
    // The caller's coordinates become buffer coordinates by adding the window's origin and the
    // viewport. At origin (13, 29) with a viewport of (-5, 0), the point (10, 10) lands at (18,
    // 39). After the clipping below, the rows can be filled without further checks.
    const int dx = dc->originX + dc->viewport.x, dy = dc->originY + dc->viewport.y;
    RECT r = qeWinIntersect({rect->left + dx, rect->top + dy, rect->right + dx, rect->bottom + dy},
                            qeWinClipOf(dc));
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

COLORREF SetBkColor(QeDC *dc, COLORREF colour) {
    if (!dc) return 0;
    COLORREF old = dc->bk;
    dc->bk = colour;
    return old;
}

int SetBkMode(QeDC *dc, int mode) {
    if (!dc) return 0;
    int old = dc->bkMode;
    dc->bkMode = mode;
    return old;
}

void qeWinBlit(QeDC *dc, int x, int y, int width, int height, const uint32_t *from, int stride) {
    if (!dc || !from) return;
    int row = 0;
    uint32_t *pixels = qeWinTarget(dc, &row);
    if (!pixels) return;
    const int dx = dc->originX + dc->viewport.x + x, dy = dc->originY + dc->viewport.y + y;
    RECT r = qeWinIntersect({dx, dy, dx + width, dy + height}, qeWinClipOf(dc));
    for (int py = r.top; py < r.bottom; ++py) {
        // Skips the part of the source that the clip cuts off. With dx = -5 and a clip starting at
        // 0, r.left - dx = 5, so the copy begins at column 5 of the source. The pixels are copied
        // unchanged, top byte included.
        const uint32_t *src = from + size_t(py - dy) * stride + (r.left - dx);
        std::copy(src, src + (r.right - r.left), pixels + size_t(py) * row + r.left);
    }
}

HWND qeWinOfDC(const QeDC *dc) {
    return dc ? dc->window : nullptr;
}

COLORREF GetPixel(QeDC *dc, int x, int y) {
    if (!dc) return 0xFFFFFFFFu;
    int row = 0;
    uint32_t *pixels = qeWinTarget(dc, &row);
    const int px = dc->originX + dc->viewport.x + x, py = dc->originY + dc->viewport.y + y;
    const RECT c = qeWinClipOf(dc);
    // The failure value cannot be mistaken for a colour, as a real pixel is returned with its top
    // byte cleared.
    if (!pixels || px < c.left || px >= c.right || py < c.top || py >= c.bottom) return 0xFFFFFFFFu;
    return pixels[size_t(py) * row + px] & 0xFFFFFF;
}

int GetDeviceCaps(QeDC *dc, int index) {
    QeWinDisplay *d = dc && dc->window ? dc->window->display : qeWinKnownDisplay();
    switch (index) {
    case HORZRES:
        return d ? d->screenWidth : QE_WIN_SCREEN_WIDTH;
    case VERTRES:
        return d ? d->screenHeight : QE_WIN_SCREEN_HEIGHT;
    case LOGPIXELSY:
        return 96;
    default:
        return 0;
    }
}

int SetViewportOrgEx(QeDC *dc, int x, int y, POINT *old) {
    if (!dc) return 0;
    if (old) *old = dc->viewport;
    dc->viewport = {x, y};
    return 1;
}

int GetViewportOrgEx(QeDC *dc, POINT *origin) {
    if (!dc || !origin) return 0;
    *origin = dc->viewport;
    return 1;
}

// ---- regions and brushes ----

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    auto *r = new (std::nothrow) QeGdiObj{};
    if (!r) return nullptr;
    r->kind = QE_GDI_REGION;
    // A right or bottom edge before its opposite is moved onto it, so (10, 0, 5, 8) becomes the
    // empty {10, 0, 10, 8} and not an inverted rectangle.
    r->rect = {left, top, std::max(left, right), std::max(top, bottom)};
    return r;
}

HRGN CreateRectRgnIndirect(const RECT *rect) {
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

int SelectClipRgn(QeDC *dc, HRGN region) {
    if (!dc || (region && region->kind != QE_GDI_REGION)) return RGN_ERROR;
    dc->regionSet = region != nullptr;
    // The rectangle is copied, so the region may be deleted or selected elsewhere afterwards. A
    // null region lifts the restriction.
    if (region) dc->region = region->rect;
    return GetClipBox(dc, nullptr);
}

int GetClipBox(QeDC *dc, RECT *rect) {
    if (!dc) return RGN_ERROR;
    RECT c = qeWinClipOf(dc);
    const int dx = dc->originX + dc->viewport.x, dy = dc->originY + dc->viewport.y;
    // Takes origin and viewport off again, the reverse of what the drawing calls add, so the box
    // comes back in the caller's own coordinates.
    if (rect) *rect = {c.left - dx, c.top - dy, c.right - dx, c.bottom - dy};
    return c.right > c.left && c.bottom > c.top ? SIMPLEREGION : NULLREGION;
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    auto *b = new (std::nothrow) QeGdiObj{};
    if (!b) return nullptr;
    b->kind = QE_GDI_BRUSH;
    b->colour = colour & 0xFFFFFF;
    return b;
}

HGDIOBJ GetStockObject(int index) {
    switch (index) {
    case WHITE_BRUSH:
        return &stockBrushes[0];
    case BLACK_BRUSH:
        return &stockBrushes[1];
    case NULL_BRUSH:
        return &stockBrushes[2];
    case WHITE_PEN:
        return &stockBrushes[3];
    case BLACK_PEN:
        return &stockBrushes[4];
    case NULL_PEN:
        return &stockBrushes[5];
    case SYSTEM_FONT:
        return qeWinSystemFont();
    default:
        return nullptr;
    }
}

HGDIOBJ SelectObject(QeDC *dc, HGDIOBJ object) {
    if (!dc || !object) return nullptr;
    if (object->kind == QE_GDI_REGION) {
        SelectClipRgn(dc, object);
        return nullptr;
    }
    // The kind chooses the slot. A bitmap can be selected only into a context without a window,
    // since a window's context draws into the buffer of its top; there the result is null and
    // nothing changes.
    HGDIOBJ *slot = object->kind == QE_GDI_FONT    ? &dc->font
                    : object->kind == QE_GDI_PEN   ? &dc->pen
                    : object->kind == QE_GDI_BRUSH ? &dc->brush
                    : object->kind == QE_GDI_BITMAP && !dc->window ? &dc->bitmap
                                                                    : nullptr;
    if (!slot) return nullptr;
    HGDIOBJ old = *slot;
    *slot = object;
    if (object->kind == QE_GDI_BITMAP) { // the context draws on the bitmap's pixels now
        // This points straight into the bitmap's own storage, so the bitmap must live as long as
        // the context draws on it. The clip is set to the whole bitmap.
        dc->pixels = object->bits.data();
        dc->width = dc->stride = object->width;
        dc->height = object->height;
        dc->clip = {0, 0, object->width, object->height};
    }
    return old;
}

int DeleteObject(HGDIOBJ object) {
    if (!object) return 0;
    // Stock objects are shared and static; deleting one counts as done and frees nothing.
    if (object->stock) return 1;
    if (object->kind == QE_GDI_FONT) qeWinFreeFont(object->font);
    // Contexts hold plain pointers and are not told, so an object has to be selected out of them
    // before it is deleted.
    delete object;
    return 1;
}

COLORREF qeWinBrushColour(HBRUSH brush) {
    return brush ? brush->colour : 0;
}
