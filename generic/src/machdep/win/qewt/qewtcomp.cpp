// qewtcomp.cpp: the kit's common part.
#include "qewtcomp.h"

#include "frontend.h"
#include "message.h"
#include "qealloc.h"
#include "qewt3d.h"
#include "qewtframe.h"

const char *const qeWTFrameClass = "QeWTFrame";
const char *const qeWTPanelClass = "QeWTPanel";
const char *const qeWT3DWindowClass = "QeWT3DWindow";

namespace {

// What deleting and moving do for one kind; null: nothing.
struct KindOps {
    void (*destroy)(QeWTComponent *c); // frees the kind's own parts (not the record)
    void (*move)(QeWTComponent *c);    // follows the new place and size
};

void destroyWindowOf(QeWTComponent *c) {
    if (c->window) DestroyWindow(c->window);
    c->window = nullptr;
}

void moveWindowOf(QeWTComponent *c) {
    if (c->window) MoveWindow(c->window, c->x, c->y, c->width, c->height, 1);
}

void destroyContainer(QeWTComponent *c) {
    destroyWindowOf(c);
    qeUFdeleteLayoutWT(c);
}

// The frame's window is moved by whoever sizes it; its children follow.
void moveFrame(QeWTComponent *c) {
    qeUFlayoutWT(c);
}

void movePanel(QeWTComponent *c) {
    moveWindowOf(c);
    qeUFlayoutWT(c);
}

// Kinds this kit builds so far; the others have no parts of their own yet.
KindOps opsOf(int kind) {
    switch (kind) {
    case QE_WT_FRAME:
        return {destroyContainer, moveFrame};
    case QE_WT_PANEL:
        return {destroyContainer, movePanel};
    case 2:
        return {nullptr, nullptr};
    case QE_WT_GAUGE:
    case QE_WT_SPACER:
        return {nullptr, nullptr};
    default:
        return {destroyWindowOf, moveWindowOf};
    }
}

int startCount = 0; // starts of the kit not yet stopped

struct KitClass {
    const char *const *name; // the class name
    WNDPROC proc;            // its procedure
};

const KitClass kitClasses[] = {
    {&qeWTFrameClass, qeUFframeWindowProcWT},
    {&qeWTPanelClass, qeUFpanelWindowProcWT},
    {&qeWT3DWindowClass, qeUF3DWindowProcWT},
};

int eventOf(unsigned message) {
    switch (message) {
    case WM_TIMER:
        return QE_WT_EV_TICK;
    case WM_USER:
        return QE_WT_EV_USER;
    case WM_USER + 1:
        return QE_WT_EV_USER1;
    case WM_USER + 3:
        return QE_WT_EV_OPEN_URL;
    case WM_USER + 6:
        return QE_WT_EV_USER6;
    case WM_USER + 7:
        return QE_WT_EV_USER7;
    default:
        return 0;
    }
}

} // namespace

void qeUFinitComponentWT(QeWTComponent *c, QeWTComponent *parent, int x, int y, int width,
                         int height, void *userData) {
    if (!c) return;
    c->parent = parent;
    c->x = x;
    c->y = y;
    c->width = width;
    c->height = height;
    c->userData = userData;
    c->window = nullptr;
    c->eventHandler = nullptr;
    c->destroyHook = nullptr;
    c->timerId = 0;
    c->font = nullptr;
}

void qeUFdeleteComponentWT(QeWTComponent *c) {
    if (!c) return;
    if (c->destroyHook) c->destroyHook(c);
    KindOps ops = opsOf(c->kind);
    if (ops.destroy) ops.destroy(c);
    qeFree(c);
}

void qeUFmoveComponentWT(QeWTComponent *c, int x, int y, int width, int height) {
    if (!c) return;
    c->x = x;
    c->y = y;
    c->width = width;
    c->height = height;
    KindOps ops = opsOf(c->kind);
    if (ops.move) ops.move(c);
}

int qeUFgetWidthWT(const QeWTComponent *c) {
    return c && c->kind != 2 ? c->width : 0;
}

int qeUFgetHeightWT(const QeWTComponent *c) {
    return c && c->kind != 2 ? c->height : 0;
}

HWND qeUFgetAncestorWindowWT(const QeWTComponent *c) {
    for (const QeWTComponent *p = c ? c->parent : nullptr; p; p = p->parent)
        if (p->window) return p->window;
    return nullptr;
}

void qeUFsetEventHandlerWT(QeWTComponent *c, QeWTEventHandler handler) {
    if (c) c->eventHandler = handler;
}

void qeUFsetDestroyHookWT(QeWTComponent *c, QeWTDestroyHook hook) {
    if (c) c->destroyHook = hook;
}

void *qeUFgetUserDataWT(const QeWTComponent *c) {
    return c ? c->userData : nullptr;
}

int qeUFdispatchEventWT(QeWTComponent *c, QeWTEvent *event) {
    if (!c || !event) return 0;
    if (c->eventHandler && c->eventHandler(c, event) == 1) return 1;
    if (c->kind == QE_WT_FRAME && event->code == QE_WT_EV_SIZING) return 0;
    for (QeWTComponent *p = c->parent; p; p = p->parent) {
        if (p->kind == QE_WT_FRAME && event->code == QE_WT_EV_SIZING) return 0;
        if (p->eventHandler && p->eventHandler(p, event) == 1) return 1;
    }
    return 0;
}

int qeUFpostEventWT(QeWTComponent *c, intptr_t source, int code, intptr_t argument) {
    QeWTEvent event{source, code, 0, argument, 0, 0, 0};
    qeUFdispatchEventWT(c, &event);
    return event.result;
}

void qeUFshowComponentWT(QeWTComponent *c) {
    if (c && c->window) ShowWindow(c->window, 1);
}

void qeUFhideComponentWT(QeWTComponent *c) {
    if (c && c->window) ShowWindow(c->window, 0);
}

int qeUFsetTimerWT(QeWTComponent *c, uintptr_t id, unsigned periodMs) {
    if (!c) return 0;
    HWND w = c->window ? c->window : qeUFgetAncestorWindowWT(c);
    if (!w || !SetTimer(w, id, periodMs, nullptr)) return 0;
    c->timerId = id;
    return 1;
}

void qeUFkillTimerWT(QeWTComponent *c) {
    if (!c || !c->timerId) return;
    HWND w = c->window ? c->window : qeUFgetAncestorWindowWT(c);
    if (w) KillTimer(w, c->timerId);
    c->timerId = 0;
}

QeWTComponent *qeUFcomponentOfWindowWT(HWND hwnd) {
    return reinterpret_cast<QeWTComponent *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

int qeUFdefaultMessageWT(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam,
                         LRESULT *result) {
    QeWTComponent *c = qeUFcomponentOfWindowWT(hwnd);
    if (!c) return 0;
    *result = 0;
    if (message == WM_COMMAND) {
        if ((wparam >> 16 & 0xFFFF) == 0)
            *result =
                qeUFpostEventWT(c, static_cast<intptr_t>(wparam & 0xFFFF), QE_WT_EV_COMMAND, 0);
        return 1;
    }
    if (message == WM_RBUTTONDOWN) {
        // The point as the main frame's client sees it: the kit's windows
        // all lie at the frame's origin so far.
        int x = static_cast<int>(lparam & 0xFFFF), y = static_cast<int>(lparam >> 16 & 0xFFFF);
        return qeUFpostEventWT(c, reinterpret_cast<intptr_t>(c), QE_WT_EV_CONTEXT, y * 65536 + x);
    }
    int code = eventOf(message);
    if (!code) return 0;
    // WM_USER and WM_USER+3 carry their second parameter; the timer nothing.
    intptr_t argument = message == WM_USER || message == WM_USER + 3 ? lparam : 0;
    *result = qeUFpostEventWT(c, reinterpret_cast<intptr_t>(c), code, argument);
    return 1;
}

int qeUFinitWT() {
    if (startCount == 0) {
        for (size_t i = 0; i < std::size(kitClasses); ++i) {
            WNDCLASSA cls{*kitClasses[i].name, kitClasses[i].proc};
            if (RegisterClassA(&cls) != 0) {
                while (i-- > 0)
                    UnregisterClassA(*kitClasses[i].name);
                return -1;
            }
        }
    }
    ++startCount;
    return 0;
}

int qeUFtermWT() {
    if (startCount == 0) {
        qeLogMessage("qeUFinitWT(): ID Manager has none");
        return 0;
    }
    if (--startCount == 0)
        for (const KitClass &k : kitClasses)
            UnregisterClassA(*k.name);
    return startCount;
}
