// qewtcomp.cpp: the kit's common part.
#include "qewtcomp.h"

#include "frontend.h"
#include "instance.h"
#include "message.h"
#include "qealloc.h"
#include "qeassert.h"
#include "qeclock.h"
#include "qelocal.h"
#include "qetask.h"
#include "qewt3d.h"
#include "qewtfont.h"
#include "qewtframe.h"
#include "qewtimgbtn.h"
#include "qewtidmgr.h"
#include "qewtlayout.h"
#include "qewtline.h"
#include "qewtlogwin.h"

#include <cstring>
#include <iterator>
#include <string>

// These names can be used to create windows only between the first qeUFinitWT, which registers
// them through kitClasses, and the last qeUFtermWT.
const char *const qeWTFrameClass = "QeWTFrame";
const char *const qeWTPanelClass = "QeWTPanel";
const char *const qeWTLogWindowClass = "QeWTLogWindow";
const char *const qeWTImageButtonClass = "QeWTImageButton";
const char *const qeWT3DWindowClass = "QeWT3DWindow";
const char *const qeWTMessageClass = "QeWTMessage";
const char *const qeWTRadarClass = "QeWTRadar";
const char *const qeWTLineClass = "QeWTLine";

namespace {

// The null check matters because the window may have gone first, with its parent;
// qeUFsharedWindowProcWT then has already cleared the field.
void destroyWindowOf(QeWTComponent *c) {
    if (c->window) DestroyWindow(c->window);
    c->window = nullptr;
}

void moveWindowOf(QeWTComponent *c) {
    if (c->window) MoveWindow(c->window, c->x, c->y, c->width, c->height, 1);
}

// Does not free the font it replaces: qeUFsetFontWT does that once the window has been told of the
// new one.
void storeFont(QeWTComponent *c, HFONT font) {
    c->font = font;
    if (c->window) SendMessageA(c->window, WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
}

void nothing(QeWTComponent *) {}
void noFont(QeWTComponent *, HFONT) {}

void destroyContainer(QeWTComponent *c) {
    destroyWindowOf(c);
    qeUFdeleteLayoutWT(c);
}

// The frame's window is moved by whoever sizes it; its children follow.
void moveFrame(QeWTComponent *c) {
    qeUFlayoutContainerWT(c, c->width, c->height);
}

// The panel's own window takes its new size first, then the children are laid out within it.
void movePanel(QeWTComponent *c) {
    moveWindowOf(c);
    qeUFlayoutContainerWT(c, c->width, c->height);
}

// Kinds as the kit knows them before their own modules register theirs.
QeWTKindOps builtIn(int kind) {
    switch (kind) {
    case QE_WT_FRAME:
        return {destroyContainer, moveFrame, nullptr, nullptr};
    case QE_WT_PANEL:
        return {destroyContainer, movePanel, nullptr, nullptr};
    case QE_WT_GAUGE:
    case QE_WT_SPACER:
        return {nothing, nothing, nullptr, nullptr}; // drawn by their owners
    default:
        return {};
    }
}
// One entry for each kind, at the index of its number. A kind added without an entry here would
// start with null members and get opsOf's defaults, even if builtIn had a case for it.
QeWTKindOps kinds[QE_WT_KINDS] = {builtIn(0),  builtIn(1),  builtIn(2),  builtIn(3),  builtIn(4),
                                  builtIn(5),  builtIn(6),  builtIn(7),  builtIn(8),  builtIn(9),
                                  builtIn(10), builtIn(11), builtIn(12), builtIn(13), builtIn(14)};
const QeWTKindOps unusedKind{nothing, nothing, noFont, [](const QeWTComponent *) { return 0; }};

// Returns a copy whose destroy, move and setFont can be called without a check; width may still be
// null, which qeUFgetWidthWT tests. Kind 2 is inert whatever was registered for it, and a kind out
// of range gets the window defaults.
QeWTKindOps opsOf(int kind) {
    QeWTKindOps ops = kind >= 0 && kind < QE_WT_KINDS ? kinds[kind] : QeWTKindOps{};
    if (kind == 2) ops = unusedKind;
    if (!ops.destroy) ops.destroy = destroyWindowOf;
    if (!ops.move) ops.move = moveWindowOf;
    if (!ops.setFont) ops.setFont = storeFont;
    return ops;
}

int startCount = 0;          // starts of the kit not yet stopped
HBRUSH blackBrush = nullptr; // what the edit and static colour messages answer
QeWTMessageSlots slots{};    // the rest of the front end's parts of the messages

struct KitClass {
    const char *const *name; // the class name
    WNDPROC proc;            // its procedure
    bool blackBackground;    // painted black before its own painting
};

// In the order they are registered.
const KitClass kitClasses[] = {
    {&qeWTFrameClass, qeUFframeWindowProcWT, true},
    {&qeWTPanelClass, qeUFpanelWindowProcWT, true},
    {&qeWTLogWindowClass, qeUFlogWindowProcWT, true},
    {&qeWTImageButtonClass, qeUFimageButtonWindowProcWT, true},
    {&qeWT3DWindowClass, qeUF3DWindowProcWT,
     false}, // draws every pixel; a skipped frame keeps the last
    {&qeWTMessageClass, qeUFsharedWindowProcWT, false},
    {&qeWTRadarClass, qeUFsharedWindowProcWT, false},
    {&qeWTLineClass, qeUFlineWindowProcWT, true},
};

// Window messages that become an event with nothing more to do.
struct PlainEvent {
    unsigned message; // the message
    int code;         // the event
    bool carries;     // the event's argument is the message's second parameter
};
const PlainEvent plainEvents[] = {
    {WM_TIMER, QE_WT_EV_TICK, false},       {WM_EXITMENULOOP, QE_WT_EV_MENU_END, false},
    {WM_USER, QE_WT_EV_USER, true},         {WM_USER + 1, QE_WT_EV_USER1, false},
    {WM_USER + 3, QE_WT_EV_OPEN_URL, true}, {WM_USER + 6, QE_WT_EV_USER6, false},
    {WM_USER + 7, QE_WT_EV_USER7, false},
};

// The named bitmaps of the buttons lie in "bitmaps/" of the runtime folder.
void setBitmapFolder() {
    char folder[1024];
    if (qeMFgetTzDirName(6, folder, sizeof folder) <= 0) return;
    qeWinSetBitmapFolder((std::string(folder) + "bitmaps/").c_str());
}

// The cast sets a rule for the kit: the userData given to qeUFinitComponentWT must be a QeInstance
// or null.
QeInstance *instanceOf(const QeWTComponent *c) {
    return c ? static_cast<QeInstance *>(c->userData) : nullptr;
}

intptr_t self(QeWTComponent *c) {
    return reinterpret_cast<intptr_t>(c);
}

// Keys reach navigation only while a world is shown in a view of some size.
bool keysWanted(QeInstance *inst) {
    if (!inst || !inst->currentWorld || !inst->viewWindow) return false;
    RECT r{};
    return GetClientRect(static_cast<HWND>(inst->viewWindow->hwnd), &r) && r.right > 0 &&
           r.bottom > 0;
}

// The right button: the point in the main frame's client coordinates.
int contextMenu(QeWTComponent *c, HWND hwnd, LPARAM lparam) {
    POINT p{int(int16_t(lparam & 0xFFFF)), int(int16_t(lparam >> 16 & 0xFFFF))};
    QeInstance *inst = instanceOf(c);
    HWND frame = inst && inst->frameWindow ? static_cast<HWND>(inst->frameWindow->hwnd) : nullptr;
    if (frame && IsWindow(frame)) {
        ClientToScreen(hwnd, &p);
        ScreenToClient(frame, &p);
    }
    return qeUFpostEventWT(c, self(c), QE_WT_EV_CONTEXT, intptr_t(p.y) * 65536 + p.x);
}

char droppedName[QE_WT_DROP_NAME_MAX + 1]; // the file last dropped, named by event 1107

// One file dropped: its name into the kit's buffer, which outlives the
// message, then event 1107. Other counts, and names too long to hold whole,
// raise nothing.
void dropFiles(QeWTComponent *c, HDROP drop) {
    // The index 0xFFFFFFFF asks for the number of files. The length asked for below leaves out the
    // terminating zero, so a name of exactly QE_WT_DROP_NAME_MAX characters still fits the buffer,
    // which has one more.
    if (DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0) == 1) {
        const unsigned length = DragQueryFileA(drop, 0, nullptr, 0);
        if (length > QE_WT_DROP_NAME_MAX) {
            qeLogMessage("qeUFdefaultMessageWT() : the dropped file's name is %u characters "
                         "long, more than %d; it is not opened.",
                         length, int(QE_WT_DROP_NAME_MAX));
        } else {
            DragQueryFileA(drop, 0, droppedName, sizeof droppedName);
            qeUFpostEventWT(c, self(c), QE_WT_EV_DROP_FILE,
                            reinterpret_cast<intptr_t>(droppedName));
        }
    }
    // Reached on every path, since the drop handle has to be released whether or not an event was
    // raised.
    DragFinish(drop);
}

// The socket's message, read or close: the task thread reads and closes the
// socket, never the window's thread.
void socketEvent(QeWTComponent *c, HWND hwnd, WPARAM wparam, LPARAM lparam) {
    if (QeInstance *inst = instanceOf(c))
        qePostSocketMessage(inst, hwnd, QE_WM_SOCKET_EVENT, wparam, lparam);
}

} // namespace

// The operations are copied, so the caller's structure need not live on. Null puts the built-in
// ones back.
void qeUFsetKindOpsWT(int kind, const QeWTKindOps *ops) {
    if (kind < 0 || kind >= QE_WT_KINDS) return;
    kinds[kind] = ops ? *ops : builtIn(kind);
}

// Leaves kind alone: the creator sets it, and it must be right before the component is moved,
// given a font or deleted, because opsOf chooses by it. The component is not entered in its parent
// here; only the upward link is made.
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

// The order matters: the hook still sees the whole component, the kind's destroy then takes the
// window down, and only after that is the font deleted, when that window can no longer draw with
// it. The memory goes last, so it must have come from the qealloc functions.
void qeUFdeleteComponentWT(QeWTComponent *c) {
    if (!c) return;
    if (c->destroyHook) c->destroyHook(c);
    opsOf(c->kind).destroy(c);
    if (c->font) DeleteObject(c->font);
    qeFree(c);
}

void qeUFmoveComponentWT(QeWTComponent *c, int x, int y, int width, int height) {
    if (!c) return;
    // The new place is stored before the kind's move runs, because the move functions read it from
    // the component rather than take it as arguments.
    c->x = x;
    c->y = y;
    c->width = width;
    c->height = height;
    opsOf(c->kind).move(c);
}

int qeUFgetWidthWT(const QeWTComponent *c) {
    if (!c) return 0;
    QeWTKindOps ops = opsOf(c->kind);
    return ops.width ? ops.width(c) : c->width;
}

int qeUFgetHeightWT(const QeWTComponent *c) {
    return c && c->kind != 2 ? c->height : 0;
}

// The search starts at the parent, so a component's own window is never the answer; callers that
// would accept it test it first. Components without a window are passed over.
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

HFONT qeUFgetFontWT(const QeWTComponent *c) {
    return c ? c->font : nullptr;
}

int qeUFsetFontWT(QeWTComponent *c, int height, int width, const char *firstFace,
                  const char *secondFace) {
    if (!c || c->kind == 2) return 0;
    HWND w = c->window ? c->window : qeUFgetAncestorWindowWT(c);
    HFONT font = nullptr;
    // The new font is made before the old one is touched, so a failure leaves the component as it
    // was.
    if (qeUFcreateFontWT(w, &font, firstFace, secondFace, height, width) != 0) return 0;
    HFONT old = c->font;
    opsOf(c->kind).setFont(c, font);
    // Deleted only after the window has been given the new font. The comparison spares the old one
    // when the kind's setFont chose to keep it.
    if (old && old != c->font) DeleteObject(old);
    return 1;
}

// Offers the event to the component, then to each ancestor in turn, until a handler returns
// exactly 1; other values let it climb on. A sizing event stays below frames: a frame's own
// handler gets it when the event starts there, but one climbing from a child stops before the
// frame's handler.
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

// The handlers run before this returns; nothing is queued, and the event lives on this stack
// frame, so no handler may keep its address. The caller gets the result a handler wrote into the
// event, 0 if none did, and not whether the event was handled.
int qeUFpostEventWT(QeWTComponent *c, intptr_t source, int code, intptr_t argument) {
    const uint32_t pos = GetMessagePos();
    // Both halves are signed, since screens left of or above the main one have negative
    // coordinates. Without a window the point stays in screen coordinates.
    POINT p{int(int16_t(pos & 0xFFFF)), int(int16_t(pos >> 16))};
    if (HWND w = c ? (c->window ? c->window : qeUFgetAncestorWindowWT(c)) : nullptr)
        ScreenToClient(w, &p);
    QeWTEvent event{source, code, 0, argument, p.x, p.y, 0};
    qeUFdispatchEventWT(c, &event);
    return event.result;
}

void qeUFshowComponentWT(QeWTComponent *c) {
    if (c && c->window)
        SetWindowPos(c->window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

void qeUFhideComponentWT(QeWTComponent *c) {
    if (c && c->window) ShowWindow(c->window, SW_HIDE);
}

int qeUFraiseComponentWT(QeWTComponent *pComponent) {
    QE_ASSERT(NULL != pComponent);
    if (!pComponent->window) return 0;
    return BringWindowToTop(pComponent->window);
}

// A component without a window sets its timer on the nearest ancestor's, and WM_TIMER then arrives
// there. One id is remembered for qeUFkillTimerWT, and 0 stands for no timer.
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

// Drawing at (0, 0) then lands on the component's corner, while the clip region is given in device
// units that the origin does not shift: at (10, 20) with size 30 by 40 it runs from (10, 20) to
// (40, 60). Each call needs its qeUFendDrawWT with the same state, which holds the old origin and
// the region.
void qeUFbeginDrawWT(QeWTComponent *c, QeDC *dc, QeWTDrawState *state) {
    if (!c || !dc || !state) return;
    SetViewportOrgEx(dc, c->x, c->y, &state->origin);
    state->region = CreateRectRgn(c->x, c->y, c->x + c->width, c->y + c->height);
    SelectClipRgn(dc, state->region);
}

void qeUFendDrawWT(QeWTComponent *c, QeDC *dc, QeWTDrawState *state) {
    if (!c || !dc || !state) return;
    // Lifts the clipping altogether rather than bringing back an earlier region.
    SelectClipRgn(dc, nullptr);
    DeleteObject(state->region);
    state->region = nullptr;
    SetViewportOrgEx(dc, state->origin.x, state->origin.y, nullptr);
}

QeWTComponent *qeUFcomponentOfWindowWT(HWND hwnd) {
    return reinterpret_cast<QeWTComponent *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

void qeUFsetMessageSlotsWT(const QeWTMessageSlots *s) {
    if (!s) {
        slots = {};
        return;
    }
    // A null member leaves the present slot in place, so different modules can each install their
    // own part; a null structure above empties them all.
    if (s->setFocus) slots.setFocus = s->setFocus;
    if (s->menuItem) slots.menuItem = s->menuItem;
    if (s->key) slots.key = s->key;
    if (s->startBlink) slots.startBlink = s->startBlink;
    if (s->waveOut) slots.waveOut = s->waveOut;
}

QeWTMessageSlots qeUFmessageSlotsWT() {
    return slots;
}

// Returns 1 when the message was dealt with, its answer in *result, and 0 when the caller must go
// on with it, as qeUFsharedWindowProcWT does with DefWindowProcA. An empty slot still counts its
// message as dealt with. For a window without a component *result is not written.
int qeUFdefaultMessageWT(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam,
                         LRESULT *result) {
    QeWTComponent *c = qeUFcomponentOfWindowWT(hwnd);
    if (!c) return 0;
    *result = 0;
    for (const PlainEvent &e : plainEvents)
        if (e.message == message) {
            *result = qeUFpostEventWT(c, self(c), e.code, e.carries ? intptr_t(lparam) : 0);
            return 1;
        }
    switch (message) {
    case WM_SETFOCUS:
        if (slots.setFocus) slots.setFocus(instanceOf(c), c);
        return 1;
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
        if (wparam != 0) return 0; // a control's, not a menu's
        if (slots.menuItem) slots.menuItem(hwnd, message, wparam, lparam);
        return 1;
    case WM_KEYDOWN:
    case WM_KEYUP:
        // Keys that navigation does not want are left to the caller's default handling.
        if (!keysWanted(instanceOf(c))) return 0;
        if (slots.key) slots.key(instanceOf(c), message, wparam, lparam);
        return 1;
    case WM_COMMAND:
        // A menu's pick; a control's notification names the control and is no command.
        if ((wparam >> 16 & 0xFFFF) == 0 && lparam == 0)
            *result = qeUFpostEventWT(c, intptr_t(wparam & 0xFFFF), QE_WT_EV_COMMAND, 0);
        return 1;
    case WM_INITMENUPOPUP:
        *result = qeUFpostEventWT(c, self(c), QE_WT_EV_MENU_POPUP, intptr_t(wparam));
        return 1;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        // The scroll bar scrolls itself; one naming this window would go round for ever.
        HWND bar = reinterpret_cast<HWND>(lparam);
        if (bar && bar != hwnd) PostMessageA(bar, message, wparam, lparam);
        return 1;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        // The device context belongs to the control about to paint. The answer has to be a brush
        // for its background, and this one stays the kit's, so it is never deleted by the
        // receiver.
        SetTextColor(reinterpret_cast<QeDC *>(wparam), 0xFFFFFF);
        SetBkColor(reinterpret_cast<QeDC *>(wparam), 0x000000);
        *result = reinterpret_cast<LRESULT>(qeUFgetBlackBrushWT());
        return 1;
    case WM_RBUTTONDOWN:
        // Here the event's own result decides: 0 leaves the click to the caller as well.
        return contextMenu(c, hwnd, lparam);
    case WM_DROPFILES:
        dropFiles(c, reinterpret_cast<HDROP>(wparam));
        return 1;
    case MM_WOM_OPEN:
    case MM_WOM_CLOSE:
    case MM_WOM_DONE:
        if (slots.waveOut) slots.waveOut(hwnd, message, wparam, lparam);
        return 1;
    case QE_WM_SOCKET_EVENT:
        socketEvent(c, hwnd, wparam, lparam);
        return 1;
    case QE_WM_BLINK:
        if (slots.startBlink) slots.startBlink(instanceOf(c), COLORREF(lparam));
        return 1;
    default:
        return 0;
    }
}

LRESULT qeUFsharedWindowProcWT(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CREATE) {
        // The component comes in as the last argument of the window's creation. Messages that
        // arrive before WM_CREATE find none and go to the default procedure.
        auto *cs = reinterpret_cast<CREATESTRUCTA *>(lparam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<intptr_t>(cs->lpCreateParams));
        return 0;
    }
    QeWTComponent *c = qeUFcomponentOfWindowWT(hwnd);
    if (c) qeSelectInstance(instanceOf(c));
    if (message == WM_DESTROY) {
        // The component may outlive its window (a parent window went first).
        if (c && c->window == hwnd) c->window = nullptr;
        // Messages that still follow WM_DESTROY, such as WM_NCDESTROY, then find no component,
        // which may be freed by that time.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        return 0;
    }
    LRESULT result = 0;
    if (qeUFdefaultMessageWT(hwnd, message, wparam, lparam, &result)) return result;
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

HBRUSH qeUFgetBlackBrushWT() {
    return blackBrush;
}

// Only the first start sets anything up; later ones just count, and each successful start needs
// its own qeUFtermWT. A failure returns -1 with the count still 0, so a later call tries
// everything again.
int qeUFinitWT() {
    if (startCount == 0) {
        qeWinSetClock(qeClockMs); // the layer's clock is the plug-in's
        if (qeUFnewIdManagerWT() != 0) {
            qeLogMessage("qeUFinitWT(): cannot create ID Manager");
            return -1;
        }
        for (size_t i = 0; i < std::size(kitClasses); ++i) {
            const KitClass &k = kitClasses[i];
            WNDCLASSA cls{*k.name, k.proc,
                          0,       0,
                          nullptr, nullptr,
                          nullptr, k.blackBackground ? GetStockObject(BLACK_BRUSH) : nullptr};
            if (RegisterClassA(&cls) != 0) {
                // Takes back the classes registered before the failing one: if index 2 fails, 1
                // and then 0 are unregistered. The last test wraps i around, which does no harm
                // because the function returns without using it again.
                while (i-- > 0)
                    UnregisterClassA(*kitClasses[i].name);
                qeUFfreeIdManagerWT();
                return -1;
            }
        }
        blackBrush = CreateSolidBrush(0x000000);
        setBitmapFolder();
    }
    ++startCount;
    return 0;
}

int qeUFtermWT() {
    if (startCount == 0) {
        qeLogMessage("qeUFinitWT(): ID Manager has none");
        return 0;
    }
    // The shared things go with the last stop only, so all windows of these classes should be gone
    // by then. Returns the number of starts still open.
    if (--startCount == 0) {
        for (const KitClass &k : kitClasses)
            UnregisterClassA(*k.name);
        qeUFfreeIdManagerWT();
        DeleteObject(blackBrush);
        blackBrush = nullptr;
    }
    return startCount;
}
