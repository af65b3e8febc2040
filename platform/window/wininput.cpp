// wininput.cpp: mouse, keys, typed characters and dropped files become the
// messages of the window they are meant for; capture, focus, the key state
// and the cursor of the message being dispatched. The screen's SDL events (on
// X11 the pointer as the server reports it) and the test driver both come
// through qeWinInputMouse, qeWinInputKey, qeWinInputChar and qeWinInputDrop,
// so a test drives the same path a person does.
#include "wininternal.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

bool contains(HWND w, int x, int y) {
    return x >= w->x && y >= w->y && x < w->x + w->width && y < w->y + w->height;
}

// The deepest visible child of w under (x, y) of w's client area; w when none.
HWND deepest(HWND w, int x, int y) {
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        HWND c = *it;
        if (qeWinAlive(c) && c->visible && contains(c, x, y)) return deepest(c, x - c->x, y - c->y);
    }
    return w;
}

// The window under the screen point; *row (when given) tells that the point
// lies in a top-level window's menu bar row (the window is then that one).
HWND hitTest(QeWinDisplay *d, int x, int y, bool *row = nullptr) {
    if (row) *row = false;
    if (!d) return nullptr;
    for (auto it = d->tops.rbegin(); it != d->tops.rend(); ++it) {
        HWND top = *it;
        if (!qeWinAlive(top) || !top->visible || !contains(top, x, y)) continue;
        if (y < top->y + top->menuRow) {
            if (row) *row = true;
            return top;
        }
        return deepest(top, x - top->x, y - top->y - top->menuRow);
    }
    return nullptr;
}

LPARAM pointParam(int x, int y) {
    return static_cast<LPARAM>(uint32_t(y & 0xFFFF) << 16 | uint32_t(x & 0xFFFF));
}

bool held(const QeWinDisplay *d, int vk) {
    return (d->keys[vk] & 0x80) != 0;
}

bool isMouse(unsigned message) {
    return message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP ||
           message == WM_RBUTTONDOWN || message == WM_RBUTTONUP;
}

// Mouse input of the display still waits in the queue.
bool mouseWaiting(QeWinDisplay *d) {
    std::lock_guard<std::mutex> hold(d->queueLock);
    return std::any_of(d->queue.begin(), d->queue.end(),
                       [](const QeWinQueued &m) { return isMouse(m.message); });
}

// The MK_ flags of the buttons, Shift and Control held in a key state.
WPARAM mouseFlags(const uint8_t *keys) {
    const unsigned none = 0;
    auto down = [keys](int vk) { return (keys[vk] & 0x80) != 0; };
    return (down(VK_LBUTTON) ? MK_LBUTTON : none) | (down(VK_RBUTTON) ? MK_RBUTTON : none) |
           (down(VK_SHIFT) ? MK_SHIFT : none) | (down(VK_CONTROL) ? MK_CONTROL : none);
}

// The window that takes mouse input at the screen point now: the capture, or
// the window under it; null when none does (a disabled window takes no
// clicks, nor does anything inside a disabled top-level window, the owner of
// a modal dialog, its menu bar included). *inRow as hitTest's.
HWND mouseTarget(QeWinDisplay *d, int x, int y, bool *inRow) {
    *inRow = false;
    HWND target = qeWinAlive(d->capture) ? d->capture : hitTest(d, x, y, inRow);
    if (!target || target->disabled || qeWinTopOf(target)->disabled) return nullptr;
    return target;
}

// The first popup of a menu being tracked (it holds the capture), or null.
HWND trackedMenu(QeWinDisplay *d) {
    HWND c = d->capture;
    return qeWinAlive(c) && std::strcmp(c->className, QE_WIN_MENU_CLASS) == 0 ? c : nullptr;
}

// Keys go to the focus window, or else to the window under the cursor.
HWND keyTarget(QeWinDisplay *d) {
    if (qeWinAlive(d->focus)) return d->focus;
    return hitTest(d, d->cursor.x, d->cursor.y);
}

// ---- the screen ----

// The keys of the keyboard as the system's virtual keys; 0 for the others.
int virtualKeyOf(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return 112 + (key - SDLK_F1);
    struct Pair {
        SDL_Keycode key; // SDL's
        int vk;          // ours
    };
    static const Pair pairs[] = {
        {SDLK_BACKSPACE, 8}, {SDLK_TAB, 9},     {SDLK_RETURN, 13}, {SDLK_LSHIFT, 16},
        {SDLK_RSHIFT, 16},   {SDLK_LCTRL, 17},  {SDLK_RCTRL, 17},  {SDLK_LALT, 18},
        {SDLK_RALT, 18},     {SDLK_ESCAPE, 27}, {SDLK_SPACE, 32},  {SDLK_PAGEUP, 33},
        {SDLK_PAGEDOWN, 34}, {SDLK_END, 35},    {SDLK_HOME, 36},   {SDLK_LEFT, 37},
        {SDLK_UP, 38},       {SDLK_RIGHT, 39},  {SDLK_DOWN, 40},   {SDLK_INSERT, 45},
        {SDLK_DELETE, 46},
    };
    for (const Pair &p : pairs)
        if (p.key == key) return p.vk;
    return 0;
}

// The characters a key types that SDL does not report as text.
int typedByKey(int vk) {
    return vk == 8 || vk == 9 || vk == 13 || vk == 27 ? vk : 0;
}

HWND topOfScreen(QeWinDisplay *d, uint32_t windowId) {
    for (QeWnd *w : d->tops)
        if (qeWinAlive(w) && w->screen && qeScreenWindowId(w->screen) == windowId) return w;
    return nullptr;
}

// The user sized the window on the screen: its pixels take the new size, its
// procedure hears WM_SIZE and it is painted anew.
void resizedOnScreen(HWND top, int width, int height) {
    if (width < 1 || height < 1 || (width == top->width && height == top->height)) return;
    qeWinInputResize(top, HTBOTTOMRIGHT, width, height);
}

// The top-level window takes the size: its pixels, WM_SIZE, a new paint.
void takeSize(HWND top, int width, int height) {
    if (width < 1 || height < 1 || (width == top->width && height == top->height)) return;
    top->width = width;
    top->height = height;
    top->pixels.assign(size_t(width) * size_t(height), 0);
    top->changed = true;
    top->menuRowDirty = top->menuRow > 0;
    const int client = qeWinClientHeight(top);
    SendMessageA(top, WM_SIZE, 0, static_cast<LPARAM>((client & 0xFFFF) << 16 | (width & 0xFFFF)));
    InvalidateRect(top, nullptr, 1);
}

// A window event for one top-level window.
void windowEvent(HWND top, const SDL_WindowEvent &e) {
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
        qeWinPost(top, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT_EXPOSED: // the screen lost what it showed: show it again
        top->changed = true;
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        resizedOnScreen(top, e.data1, e.data2);
        break;
    case SDL_WINDOWEVENT_MOVED: // by the user, or ours arriving: only a new place is a move
        if (e.data1 != top->x || e.data2 != top->y) qeWinInputMove(top, e.data1, e.data2);
        break;
    default:
        break;
    }
}

void screenMouse(QeWinDisplay *d, uint32_t windowId, unsigned message, int x, int y) {
    HWND top = topOfScreen(d, windowId);
    if (!top) return;
    // A press gives the window the screen's keyboard: without a window
    // manager nobody else would, and what is typed next would go to whichever
    // program had it last.
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) qeScreenFocus(top->screen);
    qeWinInputMouse(d, message, top->x + x, top->y + y);
}

HWND topOfXWindow(QeWinDisplay *d, unsigned long xid) {
    for (QeWnd *w : d->tops)
        if (qeWinAlive(w) && w->screen && qeScreenXWindow(w->screen) == xid) return w;
    return nullptr;
}

// With no button held the display tells the pointer to the window it shows
// under it. Where our z-order has another window on top there, the screen's
// stacking changed without us (a window manager raised the window the user
// clicked): ours follows, so that what the user sees takes the pointer, not
// a window hidden behind it.
void followScreenStacking(QeWinDisplay *d, HWND told, int x, int y) {
    if (!told->visible || !contains(told, x, y)) return;
    HWND under = hitTest(d, x, y);
    if (!under || qeWinTopOf(under) == told) return;
    std::erase(d->tops, told);
    d->tops.push_back(told);
}

// The pointer as the display reports it, with the buttons the display says
// were held before it.
void screenPointer(QeWinDisplay *d, const QeScreenPointer &p) {
    static const struct {
        int kind, button; // the report
        unsigned message; // its message
    } messages[] = {
        {QE_POINTER_MOVE, 0, WM_MOUSEMOVE},
        {QE_POINTER_PRESS, QE_POINTER_LEFT, WM_LBUTTONDOWN},
        {QE_POINTER_RELEASE, QE_POINTER_LEFT, WM_LBUTTONUP},
        {QE_POINTER_PRESS, QE_POINTER_RIGHT, WM_RBUTTONDOWN},
        {QE_POINTER_RELEASE, QE_POINTER_RIGHT, WM_RBUTTONUP},
    };
    unsigned message = 0;
    for (const auto &m : messages)
        if (m.kind == p.kind && m.button == p.button) message = m.message;
    HWND told = topOfXWindow(d, p.window);
    if (!message || !told) return;
    const int x = told->x + p.x, y = told->y + p.y;
    if (!p.held) followScreenStacking(d, told, x, y);
    // A press gives the keyboard (see screenMouse) to the window under the
    // pointer, whichever window the display told it to (the one that holds
    // the pointer, if another does).
    if (p.kind == QE_POINTER_PRESS) {
        HWND under = hitTest(d, x, y);
        HWND top = under ? qeWinTopOf(under) : told;
        qeScreenFocus(top->screen ? top->screen : told->screen);
    }
    const unsigned none = 0;
    const unsigned held = (p.held & QE_POINTER_LEFT ? MK_LBUTTON : none) |
                          (p.held & QE_POINTER_RIGHT ? MK_RBUTTON : none);
    qeWinInputPointer(d, message, x, y, held);
}

void screenEvent(QeWinDisplay *d, const SDL_Event &e) {
    switch (e.type) {
    case SDL_WINDOWEVENT:
        if (HWND top = topOfScreen(d, e.window.windowID)) windowEvent(top, e.window);
        break;
    case SDL_SYSWMEVENT: {
        QeScreenPointer p{};
        unsigned long xid = 0;
        int x = 0, y = 0;
        if (qeScreenPointerOf(e, &p)) screenPointer(d, p);
        // The display's own word of a move, which SDL does not always pass on.
        if (qeScreenPlacedOf(e, &xid, &x, &y))
            if (HWND top = topOfXWindow(d, xid); top && (x != top->x || y != top->y))
                qeWinInputMove(top, x, y);
        break;
    }
    case SDL_MOUSEMOTION:
        if (qeScreenReportsPointer()) break;
        screenMouse(d, e.motion.windowID, WM_MOUSEMOVE, e.motion.x, e.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (qeScreenReportsPointer()) break;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        unsigned message = 0;
        if (e.button.button == SDL_BUTTON_LEFT) message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        if (e.button.button == SDL_BUTTON_RIGHT) message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        if (message) screenMouse(d, e.button.windowID, message, e.button.x, e.button.y);
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (int vk = virtualKeyOf(e.key.keysym.sym)) {
            qeWinInputKey(d, e.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP, vk);
            if (e.type == SDL_KEYDOWN && typedByKey(vk))
                qeWinInputChar(d, static_cast<unsigned char>(typedByKey(vk)));
        }
        break;
    case SDL_TEXTINPUT:
        // Text comes as UTF-8; what fits the code page of the "A" calls goes on.
        for (const char *p = e.text.text; *p; ++p)
            if (static_cast<unsigned char>(*p) < 0x80)
                qeWinInputChar(d, static_cast<unsigned char>(*p));
        break;
    case SDL_DROPBEGIN:
        d->screenDrop.clear();
        break;
    case SDL_DROPFILE:
        if (e.drop.file) d->screenDrop.push_back(e.drop.file);
        SDL_free(e.drop.file);
        break;
    case SDL_DROPCOMPLETE: {
        std::vector<const char *> names;
        for (const std::string &f : d->screenDrop)
            names.push_back(f.c_str());
        HWND top = topOfScreen(d, e.drop.windowID);
        int mx = 0, my = 0;
        SDL_GetMouseState(&mx, &my);
        if (top && !names.empty())
            qeWinInputDrop(d, top->x + mx, top->y + my, names.data(), int(names.size()));
        d->screenDrop.clear();
        break;
    }
    default:
        break;
    }
}

} // namespace

void qeWinPollScreen(QeWinDisplay *d) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        qeScreenNoteEvent(e);
        screenEvent(d, e);
    }
    // A window taken off the screen by someone else is as good as closed.
    for (QeWnd *w : d->tops)
        if (qeWinAlive(w) && w->screen && !w->lostTold && qeScreenLost(w->screen)) {
            w->lostTold = true;
            qeWinPost(w, WM_CLOSE, 0, 0);
        }
}

void qeWinFreeDrops(QeWinDisplay *d) {
    for (QeDrop *drop : d->drops)
        delete drop;
    d->drops.clear();
}

void qeWinForgetInput(HWND hwnd) {
    QeWinDisplay *d = hwnd->display;
    if (d->capture == hwnd) d->capture = nullptr;
    if (d->focus == hwnd) d->focus = nullptr;
}

// ---- input ----

void qeWinSetKey(QeWinDisplay *d, int vk, bool down) {
    if (down) {
        if (!held(d, vk)) d->keys[vk] ^= 1; // toggled at each press
        d->keys[vk] |= 0x80;
    } else {
        d->keys[vk] &= 0x7F;
    }
}

int qeWinInputResize(HWND top, unsigned hit, int width, int height) {
    if (!qeWinAlive(top) || top->parent) return 0;
    const POINT at = top->display->cursor;
    SendMessageA(top, WM_NCMOUSEMOVE, hit, LPARAM((at.y & 0xFFFF) << 16 | (at.x & 0xFFFF)));
    SendMessageA(top, WM_ENTERSIZEMOVE, 0, 0);
    WINDOWPOS pos{top, nullptr, top->x, top->y, width, height, SWP_NOZORDER | SWP_NOMOVE};
    SendMessageA(top, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    if (!qeWinAlive(top)) return 1;
    // The procedure changed the size: the screen's window follows.
    if (pos.cx != width || pos.cy != height) qeScreenSetSize(top->screen, pos.cx, pos.cy);
    takeSize(top, pos.cx, pos.cy);
    if (qeWinAlive(top)) SendMessageA(top, WM_EXITSIZEMOVE, 0, 0);
    return 1;
}

int qeWinInputMove(HWND top, int x, int y) {
    if (!qeWinAlive(top) || top->parent) return 0;
    SendMessageA(top, WM_ENTERSIZEMOVE, 0, 0);
    WINDOWPOS pos{top, nullptr, x, y, top->width, top->height, SWP_NOZORDER | SWP_NOSIZE};
    SendMessageA(top, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    if (!qeWinAlive(top)) return 1;
    // The procedure changed the place: the screen's window follows.
    if (pos.x != x || pos.y != y) qeScreenSetPosition(top->screen, pos.x, pos.y);
    top->x = pos.x;
    top->y = pos.y;
    SendMessageA(top, WM_MOVE, 0, LPARAM((pos.y & 0xFFFF) << 16 | (pos.x & 0xFFFF)));
    if (qeWinAlive(top)) SendMessageA(top, WM_EXITSIZEMOVE, 0, 0);
    return 1;
}

HWND qeWinInputMouse(QeWinDisplay *d, unsigned message, int x, int y) {
    if (!d) return nullptr;
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        qeWinSetKey(d, VK_LBUTTON, message == WM_LBUTTONDOWN);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        qeWinSetKey(d, VK_RBUTTON, message == WM_RBUTTONDOWN);
        break;
    case WM_MOUSEMOVE:
        break;
    default:
        return nullptr;
    }
    d->cursor = {x, y};
    bool inRow = false;
    HWND target = mouseTarget(d, x, y, &inRow);
    if (!target) return nullptr;
    // The menu bar row is the menu's own: its items open their popups.
    if (inRow && qeWinMenuRowInput(target, message, {x, y})) return target;
    POINT p{x, y};
    ScreenToClient(target, &p);
    // The window under the pointer chooses the cursor first; one that does
    // not shows the arrow.
    if (!qeWinAlive(d->capture) &&
        !SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                      LPARAM(HTCLIENT | message << 16)))
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    if (!qeWinAlive(target)) return nullptr;
    // Behind earlier input that waits, the window is chosen as the message is
    // handled: a press handled before it may take the capture meanwhile, and
    // the moves and the release of a drag that came in the same round as its
    // press belong to the window that took the press.
    if (mouseWaiting(d))
        qeWinPostMouse(d, message, {x, y});
    else
        qeWinPost(target, message, mouseFlags(d->keys), pointParam(p.x, p.y));
    return target;
}

bool qeWinAimMouse(QeWinDisplay *d, QeWinQueued *m) {
    bool inRow = false;
    HWND target = mouseTarget(d, m->screen.x, m->screen.y, &inRow);
    if (!target) return false;
    POINT p = m->screen;
    ScreenToClient(target, &p);
    m->hwnd = target;
    m->wparam = mouseFlags(m->keys);
    m->lparam = pointParam(p.x, p.y);
    m->aimLater = false;
    return true;
}

HWND qeWinInputPointer(QeWinDisplay *d, unsigned message, int x, int y, unsigned heldBefore) {
    if (!d) return nullptr;
    // A button the display says is up while it is held here was let go where
    // no window of ours heard it: its release comes first, here.
    const struct {
        int vk;           // the button
        unsigned flag;    // its MK_ flag
        unsigned release; // its release
    } buttons[] = {{VK_LBUTTON, MK_LBUTTON, WM_LBUTTONUP}, {VK_RBUTTON, MK_RBUTTON, WM_RBUTTONUP}};
    for (const auto &b : buttons)
        if (held(d, b.vk) && !(heldBefore & b.flag)) qeWinInputMouse(d, b.release, x, y);
    return qeWinInputMouse(d, message, x, y);
}

HWND qeWinInputKey(QeWinDisplay *d, unsigned message, int vk) {
    if (!d || vk < 1 || vk > 255 || (message != WM_KEYDOWN && message != WM_KEYUP)) return nullptr;
    const bool wasHeld = held(d, vk);
    qeWinSetKey(d, vk, message == WM_KEYDOWN);
    HWND target = keyTarget(d);
    if (HWND menu = trackedMenu(d); menu && message == WM_KEYDOWN) target = menu;
    if (!target) return nullptr;
    // Repeat count 1; bit 30 the key's state before, bit 31 set on release.
    uint32_t info = 1u | (wasHeld ? 1u << 30 : 0u) | (message == WM_KEYUP ? 1u << 31 : 0u);
    qeWinPost(target, message, WPARAM(vk), static_cast<LPARAM>(int32_t(info)));
    return target;
}

HWND qeWinInputChar(QeWinDisplay *d, unsigned char ch) {
    if (!d || trackedMenu(d)) return nullptr; // a menu loop types nothing
    HWND target = keyTarget(d);
    if (target) qeWinPost(target, WM_CHAR, WPARAM(ch), 1);
    return target;
}

HWND qeWinInputDrop(QeWinDisplay *d, int x, int y, const char *const *files, int count) {
    if (!d || !files || count < 1) return nullptr;
    HWND target = hitTest(d, x, y);
    while (target && !target->acceptsFiles)
        target = target->parent;
    if (!target) return nullptr;
    auto *drop = new (std::nothrow) QeDrop{d, {}, {x, y}};
    if (!drop) return nullptr;
    for (int i = 0; i < count; ++i)
        drop->files.push_back(files[i] ? files[i] : "");
    ScreenToClient(target, &drop->point);
    d->drops.push_back(drop);
    qeWinPost(target, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    return target;
}

// ---- input state ----

HWND WindowFromPoint(POINT point) {
    return hitTest(qeWinKnownDisplay(), point.x, point.y);
}

HWND SetCapture(HWND hwnd) {
    if (!qeWinAlive(hwnd)) return nullptr;
    HWND old = hwnd->display->capture;
    hwnd->display->capture = hwnd;
    return old;
}

int ReleaseCapture() {
    if (QeWinDisplay *d = qeWinKnownDisplay()) d->capture = nullptr;
    return 1;
}

HWND GetCapture() {
    QeWinDisplay *d = qeWinKnownDisplay();
    return d && qeWinAlive(d->capture) ? d->capture : nullptr;
}

HWND SetFocus(HWND hwnd) {
    QeWinDisplay *d = hwnd ? qeWinDisplayOf(hwnd) : qeWinKnownDisplay();
    if (!d) return nullptr;
    HWND old = qeWinAlive(d->focus) ? d->focus : nullptr;
    if (old == hwnd) return old;
    d->focus = hwnd;
    if (old) SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd) SendMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() {
    QeWinDisplay *d = qeWinKnownDisplay();
    return d && qeWinAlive(d->focus) ? d->focus : nullptr;
}

int16_t GetKeyState(int vk) {
    QeWinDisplay *d = qeWinKnownDisplay();
    if (!d || vk < 0 || vk > 255) return 0;
    const uint8_t k = d->dispatching > 0 ? d->messageKeys[vk] : d->keys[vk];
    return static_cast<int16_t>((k & 0x80 ? 0x8000 : 0) | (k & 1));
}

uint32_t GetMessagePos() {
    QeWinDisplay *d = qeWinKnownDisplay();
    return d ? d->messagePos : 0;
}

long GetMessageTime() {
    QeWinDisplay *d = qeWinKnownDisplay();
    return d ? static_cast<long>(d->messageTime) : 0;
}

int GetCursorPos(POINT *point) {
    QeWinDisplay *d = qeWinKnownDisplay();
    if (!point) return 0;
    *point = d ? d->cursor : POINT{0, 0};
    return 1;
}

unsigned DragQueryFileA(HDROP drop, unsigned index, char *buffer, unsigned size) {
    if (!drop) return 0;
    if (index == 0xFFFFFFFFu) return unsigned(drop->files.size());
    if (index >= drop->files.size()) return 0;
    const std::string &name = drop->files[index];
    if (!buffer) return unsigned(name.size());
    if (size == 0) return 0;
    size_t n = std::min(name.size(), size_t(size) - 1);
    std::copy(name.begin(), name.begin() + long(n), buffer);
    buffer[n] = '\0';
    return unsigned(n);
}

int DragQueryPoint(HDROP drop, POINT *point) {
    if (!drop || !point) return 0;
    *point = drop->point;
    return 1;
}

void DragFinish(HDROP drop) {
    if (!drop) return;
    std::erase(drop->display->drops, drop);
    delete drop;
}
