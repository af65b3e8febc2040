// qeinput.cpp: the 3-D view's mouse gestures and the sensor requests.
#include "qeinput.h"

#include "camera.h"
#include "evhandler.h"
#include "frametime.h"
#include "instance.h"
#include "message.h"
#include "msgtable.h"
#include "navctx.h"
#include "objext.h"
#include "planesensor.h"
#include "qealloc.h"
#include "qecursor.h"
#include "qekeyin.h"
#include "qemain.h"
#include "qemainpanel.h"
#include "qetask.h"
#include "qethread.h"
#include "rftransfer.h"
#include "sensormachine.h"
#include "spheresensor.h"
#include "touchsensor.h"
#include "viewvol.h"
#include "vrml.h"
#include "world.h"
#include "wwwanchor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

enum { VK_ALT = 0x12 };
enum { PRESSED = 0, RELEASED = 1, MOVED = 2 }; // offsets from each machine's first code
enum { URL_LIMIT = 256 };                      // the longest URL an Anchor may load

QeInputServices services{};

static_assert(sizeof(QeMouseState) <= QE_TASK_BLOCK_WORDS * sizeof(intptr_t),
              "the mouse state travels in a request's block");

QeWorld *currentWorld() {
    QeInstance *inst = qeGetCurrentInstance();
    return inst ? inst->currentWorld : nullptr;
}

// The mouse states made, for forgetting a freed object in all of them.
std::mutex statesLock;
std::vector<QeMouseState *> states;

// The object a reference names now in the world, null when it is gone.
QeObj *lookup(QeWorld *world, const QeObjRef &ref) {
    if (!world) return nullptr;
    if (qeIsValidQeId(&ref.id)) return qeLookupQeObjById(world, &ref.id);
    return ref.obj;
}

QeObjRef idOf(QeObj *obj) {
    if (!obj) return {qeGetNullQeId(), nullptr};
    return {obj->id, obj};
}

// Calls f with each object reference of the state.
template <class F> void eachRef(QeMouseState *m, F f) {
    for (QeObjRef *r : {&m->pressObj, &m->picked, &m->handlerObj, &m->dragObj, &m->anchor,
                        &m->pressHandlerObj, &m->pressDragObj, &m->pressAnchor, &m->sharedObj,
                        &m->pressSharedObj})
        f(r);
}

// Posts the gesture step to the three machines with a copy of the state.
void post(const QeMouseState &m, int step) {
    intptr_t block[QE_TASK_BLOCK_WORDS] = {};
    std::memcpy(block, &m, sizeof m);
    qePostTouchSensorRequest(block, QE_TOUCH_PRESSED + step);
    qePostPlaneSensorRequest(block, QE_PLANE_PRESSED + step);
    qePostSphereSensorRequest(block, QE_SPHERE_PRESSED + step);
}

// Whether an enabled pointing sensor governs the object.
bool underSensor(QeObj *obj, int type) {
    return obj && qeGFfindEnabledSensorObj(obj, type);
}

bool overAnySensor(QeObj *obj) {
    for (int type : {qeGEvrmlTouchSensor, qeGEvrmlPlaneSensor, qeGEvrmlSphereSensor})
        if (underSensor(obj, type)) return true;
    return false;
}

uint32_t modifiersOf(WPARAM flags) {
    const uint32_t none = 0;
    return ((flags & MK_SHIFT) ? QE_MOD_SHIFT : none) |
           ((flags & MK_CONTROL) ? QE_MOD_CONTROL : none) |
           (GetKeyState(VK_ALT) < 0 ? QE_MOD_ALT : none);
}

bool plain(uint32_t modifiers) {
    return !(modifiers & (QE_MOD_SHIFT | QE_MOD_CONTROL));
}

void setPosition(QeMouseState *m, LPARAM pos) {
    m->x = int16_t(pos & 0xFFFF);
    m->y = int16_t((pos >> 16) & 0xFFFF);
}

// A new gesture event of the kind at the state's pointer.
void newEvent(QeMouseState *m, uint32_t kind, WPARAM flags, long time) {
    QeGestureEvent &e = m->event;
    e.kind = kind;
    e.x = float(m->x);
    e.y = float(m->y);
    e.modifiers = modifiersOf(flags);
    e.seconds = int32_t(time / 1000);
    e.milliseconds = int32_t(time % 1000);
}

// Milliseconds since the press; message times are the low 32 bits of the
// clock, so the difference is taken in them.
uint32_t sincePress(const QeMouseState *m, long time) {
    return uint32_t(time) - uint32_t(m->pressTime);
}

bool nearPress(const QeMouseState *m) {
    return std::abs(m->x - m->pressX) <= QE_CLICK_PIXELS &&
           std::abs(m->y - m->pressY) <= QE_CLICK_PIXELS;
}

// The first of obj and its ancestors that the test accepts.
template <class Test> QeObj *firstUp(QeObj *obj, Test test) {
    for (; obj; obj = obj->parent)
        if (test(obj)) return obj;
    return nullptr;
}

struct Finds {
    QeObj *handler, *drag, *anchor; // press handlers, drag handlers, Anchor
};

Finds findsOf(QeObj *picked) {
    return {firstUp(picked, [](QeObj *o) { return o->eventHandlerMask & QE_GESTURE_PRESSED; }),
            firstUp(picked,
                    [](QeObj *o) { return o->eventHandlerMask & QE_GESTURE_DRAG_KINDS; }),
            firstUp(picked, [](QeObj *o) { return o->node.vrmlType == qeGEvrmlAnchor; })};
}

QeObj *sharedRootOf(QeObj *obj) {
    return obj && services.sharedRootOf ? services.sharedRootOf(obj) : nullptr;
}

// The pick at the pointer: the object, the hit and whether it lies within
// the world's picking range (the arm length, kept squared).
void pick(QeMouseState *m, QeWorld *world) {
    m->world = world;
    QePickResult r{};
    QeObj *obj = qePickupQeShape(world, m->x, m->y, &r) == 0 ? r.object : nullptr;
    m->picked = idOf(obj);
    m->event.hitX = r.point.x;
    m->event.hitY = r.point.y;
    m->event.hitZ = r.point.z;
    m->event.element = obj ? r.element : nullptr;
    m->pickValid = 1;
    const int32_t rangeSquared = world->dazuWorldInfo.armLength;
    QeObj *camera = obj && rangeSquared > 0 ? qeGetActiveCamera(world) : nullptr;
    if (camera) {
        const double d = qeCalcDistanceToQeObj(camera, obj);
        if (d * d > double(rangeSquared)) m->pickValid = 0;
    }
}

// The anchor's text for the message line: its description, else its URL.
void showAnchor(QeObj *anchor) {
    const char *text = nullptr;
    if (qeGetDescriptionOfWWW(anchor, &text) != 0 || !text || !*text) {
        text = nullptr;
        if (qeGFgetAbsUrlNameOfWWW(anchor, QE_EXT_ANCHOR, &text) != 0) text = nullptr;
    }
    if (text) qeUFshowPointedMessage(text, "Center");
}

// The cursor of the sensors: an active TouchSensor, a drag under way, or
// what governs the picked object.
int sensorCursor(QeWorld *world, QeObj *picked) {
    const QeSensorMachines *s = qeGetSensorMachines(world);
    if (s && s->touch.state >= 2 && s->touch.state <= 4) return QE_CURSOR_PICK;
    if (s && (s->plane.state == 3 || s->sphere.state == 3)) return QE_CURSOR_DRAG;
    if (underSensor(picked, qeGEvrmlTouchSensor)) return QE_CURSOR_PICK;
    if (underSensor(picked, qeGEvrmlPlaneSensor) || underSensor(picked, qeGEvrmlSphereSensor))
        return QE_CURSOR_GRAB;
    return QE_CURSOR_ARROW;
}

// The cursor after a pick, the first rule that applies.
int chooseCursor(QeMouseState *m, QeWorld *world, QeObj *picked) {
    m->handlerObj = m->dragObj = m->anchor = m->sharedObj = idOf(nullptr);
    if (m->pickValid) {
        const Finds f = findsOf(picked);
        m->handlerObj = idOf(f.handler);
        m->dragObj = idOf(f.drag);
        m->anchor = idOf(f.anchor);
        if (m->buttonDown && lookup(world, m->pressDragObj) && lookup(world, m->pressObj))
            return QE_CURSOR_DRAG;
        if (f.handler) return QE_CURSOR_PICK;
        if (f.anchor) {
            showAnchor(f.anchor);
            return QE_CURSOR_URL;
        }
        if (f.drag) return QE_CURSOR_GRAB;
    }
    if (picked && (m->modifiers & QE_MOD_SHIFT)) {
        if (QeObj *root = sharedRootOf(picked)) {
            m->sharedObj = idOf(root);
            return QE_CURSOR_TALK;
        }
    }
    if (world->navigationType == 1) return m->buttonDown ? QE_CURSOR_DRAG : QE_CURSOR_GRAB;
    return sensorCursor(world, picked);
}

// The press targets: all cleared, then recorded from a valid pick.
void recordPressTargets(QeMouseState *m, QeWorld *world, QeObj *picked) {
    const QeObjRef none = idOf(nullptr);
    m->pressHandlerObj = m->pressDragObj = m->pressAnchor = m->pressSharedObj = none;
    m->handlerObj = m->dragObj = m->anchor = m->sharedObj = none;
    if (!m->pickValid) return;
    if (picked && (m->event.modifiers & QE_MOD_SHIFT)) {
        if (QeObj *root = sharedRootOf(picked)) {
            m->sharedObj = m->pressSharedObj = idOf(root);
            return;
        }
    }
    const Finds f = findsOf(picked);
    m->handlerObj = m->pressHandlerObj = idOf(f.handler);
    m->anchor = m->pressAnchor = idOf(f.anchor);
    m->dragObj = m->pressDragObj = idOf(f.drag);
    if (f.drag || world->navigationType == 1) qeWFsetCursor(QE_CURSOR_DRAG);
}

// What a click on an Anchor does, read under the object semaphore and done
// after it (a box waits for the user).
struct AnchorClick {
    std::string absolute; // the URL to load; empty when there is none
    std::string written;  // the URL as the world wrote it
    bool hasWritten;      // the Anchor has one
};

AnchorClick readAnchor(QeInstance *inst, QeObj *anchor) {
    AnchorClick a{"", "", false};
    const char *absolute = nullptr;
    if (qeGFgetAbsUrlNameOfWWW(anchor, QE_EXT_ANCHOR, &absolute) != 0 || !absolute) return a;
    a.absolute = absolute;
    if (a.absolute.empty()) return a;
    QeWWWAnchor *record = nullptr;
    if (qeGFgetQeWWWAnchorInQeObjExtension(anchor, &record) != 0 || !record) return a;
    char *target = nullptr;
    qeGFgetParameterQeWWWAnchor(record, "target", &target);
    qeFree(inst->target);
    inst->target = target;
    if (const char *w = record->urlEntry ? qeGetUrlOfUrlHash(record->urlEntry) : nullptr) {
        a.written = w;
        a.hasWritten = true;
    }
    return a;
}

// The Anchor's URL is loaded, or (a place in this world, or no URL) numbered
// message 0 tells what it was.
void followAnchor(QeInstance *inst, const AnchorClick &a) {
    if (a.absolute.empty()) {
        qeGFmessageBox(__LINE__, __FILE__, 1, 0, "");
        return;
    }
    if (!a.hasWritten || a.written[0] == '#') {
        qeGFmessageBox(__LINE__, __FILE__, 1, 0, a.written.c_str());
        return;
    }
    // A longer URL would be cut and name another page: nothing is loaded.
    if (a.absolute.size() >= URL_LIMIT) {
        qeLogWarning("The anchor's URL is longer than %d characters; it is not loaded.",
                     URL_LIMIT - 1);
        return;
    }
    qeWFrequestLoadURL(inst, a.absolute.c_str(), nullptr);
    qeWFsetCursor(QE_CURSOR_ARROW);
}

// A click: a private chat with the avatar's user, or the Anchor followed.
// True when it was one of them.
bool click(QeInstance *inst, QeMouseState *m, QeWorld *world) {
    qeLockInstanceObjects(inst);
    QeObj *partner = lookup(world, m->pressSharedObj);
    QeObj *anchor = partner ? nullptr : lookup(world, m->pressAnchor);
    const QeId partnerId = partner ? partner->id : qeGetNullQeId();
    const AnchorClick a = anchor ? readAnchor(inst, anchor) : AnchorClick{"", "", false};
    qeUnlockInstanceObjects(inst);
    if (partner) {
        // The tick asks the user and opens the chat (the private chat
        // frame's own business), finding the avatar again by its id.
        inst->chatPartnerId = partnerId;
        inst->chatPartnerPending = qeIsValidQeId(&partnerId) ? QE_CHAT_ASK : 0;
        return true;
    }
    if (!anchor) return false;
    followAnchor(inst, a);
    return true;
}

void postInputEvent(const QeMouseState &m) {
    intptr_t block[QE_TASK_BLOCK_WORDS] = {};
    std::memcpy(block, &m, sizeof m);
    qePostInputEventRequest(block);
}

// What a gesture does once it is one: a click, a drag of an object with
// drag handlers, or the drag's direction on the arrow buttons.
void gestureAction(QeMouseState *m, QeWorld *world) {
    QeInstance *inst = qeGetCurrentInstance();
    const QeGestureEvent &e = m->event;
    QeObj *pressObj = lookup(world, m->pressObj);
    if (m->pickValid && e.kind == QE_GESTURE_PRESSED && !(e.modifiers & QE_MOD_CONTROL) &&
        pressObj && click(inst, m, world))
        return;
    if (lookup(world, m->pressDragObj) && pressObj) {
        postInputEvent(*m);
        return;
    }
    // A drag that a sensor took (navigation waits for its release) is no walk.
    if ((e.kind == QE_GESTURE_HELD || e.kind == QE_GESTURE_DRAGGING) &&
        !(e.modifiers & QE_MOD_ALT) && !m->navDisabled)
        qeInputShowDragDirection(inst, m);
    else if (e.kind == QE_GESTURE_RELEASED)
        qeInputReleaseArrowButtons(inst);
}

// A world other than the one of the press names none of its objects.
void forgetOtherWorld(QeMouseState *m, QeWorld *world) {
    if (m->world == world) return;
    eachRef(m, [](QeObjRef *r) { *r = idOf(nullptr); });
    m->world = world;
}

// What every mouse message brings: the pointer and the keys held.
void takeMessage(QeMouseState *m, QeWorld *world, WPARAM flags, LPARAM pos) {
    forgetOtherWorld(m, world);
    setPosition(m, pos);
    m->modifiers = modifiersOf(flags);
}

} // namespace

void qeInputSetServices(const QeInputServices *s) {
    if (!s) {
        services = {};
        return;
    }
    if (s->sharedRootOf) services.sharedRootOf = s->sharedRootOf;
}

const QeInputServices &qeInputServices() {
    return services;
}

QeMouseState *qeGetMouseState(QeInstance *inst) {
    if (!inst) return nullptr;
    if (!inst->mouseState) {
        QeMouseState *m = qeNew<QeMouseState>();
        if (!m) return nullptr;
        m->shownH = m->shownV = 100;
        std::lock_guard<std::mutex> hold(statesLock);
        states.push_back(m);
        inst->mouseState = m;
    }
    return inst->mouseState;
}

void qeDropMouseState(QeInstance *inst) {
    if (!inst || !inst->mouseState) return;
    {
        std::lock_guard<std::mutex> hold(statesLock);
        states.erase(std::remove(states.begin(), states.end(), inst->mouseState), states.end());
    }
    qeFree(inst->mouseState);
    inst->mouseState = nullptr;
}

void qeInputForgetObj(QeObj *obj) {
    std::lock_guard<std::mutex> hold(statesLock);
    for (QeMouseState *m : states)
        eachRef(m, [obj](QeObjRef *r) {
            if (r->obj == obj) *r = idOf(nullptr);
        });
}

int qeInputClickReaches(QeObj *obj) {
    const Finds f = findsOf(obj);
    return f.handler || f.drag || f.anchor || overAnySensor(obj) ? 1 : 0;
}

void qeInputPickAndChooseCursor(QeMouseState *m) {
    QeWorld *world = currentWorld();
    if (!m || !world) return;
    pick(m, world);
    qeWFsetCursor(chooseCursor(m, world, lookup(world, m->picked)));
}

void qeMouseMoved(QeMouseState *m, WPARAM flags, LPARAM pos, long time) {
    QeWorld *world = currentWorld();
    if (!m || !world) return;
    takeMessage(m, world, flags, pos);
    qeInputPickAndChooseCursor(m);
    if (!m->buttonDown) return;
    // The drag's line follows the pointer.
    if (m->event.kind != QE_GESTURE_PRESSED) qeNoteWorldChange();
    switch (m->event.kind) {
    case QE_GESTURE_PRESSED:
        if (sincePress(m, time) < QE_CLICK_MS && nearPress(m)) return;
        m->event.kind = QE_GESTURE_HELD;
        break;
    case QE_GESTURE_HELD:
        if (nearPress(m)) return;
        newEvent(m, QE_GESTURE_DRAGGING, flags, time);
        break;
    case QE_GESTURE_DRAGGING:
        if (m->event.x == float(m->x) && m->event.y == float(m->y)) return;
        newEvent(m, QE_GESTURE_DRAGGING, flags, time);
        break;
    default:
        qeLogWarning("qeMouseMoved : invalid situation. previous event type = %d",
                     int(m->event.kind));
        return;
    }
    gestureAction(m, world);
}

void qeMousePressed(QeMouseState *m, WPARAM flags, LPARAM pos, long time) {
    QeWorld *world = currentWorld();
    if (!m || !world) return;
    takeMessage(m, world, flags, pos);
    m->buttonDown = 1;
    m->pressTime = int32_t(time);
    m->pressX = m->x;
    m->pressY = m->y;
    m->shownH = m->shownV = 100;
    newEvent(m, QE_GESTURE_PRESSED, flags, time);
    pick(m, world);
    QeObj *picked = lookup(world, m->picked);
    m->pressObj = m->picked;
    recordPressTargets(m, world, picked);
    m->pressPosted = plain(m->event.modifiers);
    if (!m->pressPosted) return;
    // The machines learn what lies under the pointer from its moves: a press
    // where none came first (the pointer jumped there, as a touch or a warp
    // puts it) would find no sensor to drag or touch.
    post(*m, MOVED);
    post(*m, PRESSED);
    if (!m->navDisabled && overAnySensor(picked)) {
        qeNavDisable();
        m->navDisabled = 1;
    }
}

void qeMouseReleased(QeMouseState *m, WPARAM flags, LPARAM pos, long time) {
    QeWorld *world = currentWorld();
    if (!m || !world) return;
    takeMessage(m, world, flags, pos);
    const uint32_t k = m->event.kind;
    // The drag's line goes with the button.
    if (k == QE_GESTURE_HELD || k == QE_GESTURE_DRAGGING) qeNoteWorldChange();
    if (k == QE_GESTURE_PRESSED && sincePress(m, time) >= QE_CLICK_MS) {
        m->event.kind = QE_GESTURE_HELD;
        gestureAction(m, world);
        newEvent(m, QE_GESTURE_RELEASED, flags, time);
    } else if (k == QE_GESTURE_HELD || k == QE_GESTURE_DRAGGING) {
        newEvent(m, QE_GESTURE_RELEASED, flags, time);
    }
    if (k == QE_GESTURE_PRESSED || k == QE_GESTURE_HELD || k == QE_GESTURE_DRAGGING)
        gestureAction(m, world);
    m->buttonDown = 0;
    if (m->navDisabled) {
        m->navDisabled = 0;
        qeNavEnable();
    }
    // A release follows a press the machines saw, whatever is held now.
    if (m->pressPosted) post(*m, RELEASED);
    m->pressPosted = 0;
}

void qeWFmouseEvent(HWND window, unsigned message, WPARAM wParam, LPARAM lParam) {
    qeWFmouseEventAt(window, message, wParam, lParam, GetMessageTime());
}

void qeWFmouseEventAt(HWND window, unsigned message, WPARAM wParam, LPARAM lParam, long time) {
    QeInstance *inst = qeGetCurrentInstance();
    if (!inst || !inst->currentWorld) return;
    QeMouseState *m = qeGetMouseState(inst);
    if (!m) return;
    qeInputSyncModifiers(inst);
    switch (message) {
    case WM_LBUTTONDOWN:
        SetCapture(window);
        qeMousePressed(m, wParam, lParam, time);
        break;
    case WM_MOUSEMOVE:
        qeMouseMoved(m, wParam, lParam, time);
        break;
    case WM_LBUTTONUP:
        ReleaseCapture();
        qeMouseReleased(m, wParam, lParam, time);
        break;
    default:
        break;
    }
}

void qeWFpointerOver(HWND, unsigned message, WPARAM wParam, LPARAM, long) {
    QeInstance *inst = qeGetCurrentInstance();
    QeMouseState *m = inst && inst->currentWorld ? inst->mouseState : nullptr;
    if (message != WM_MOUSEMOVE || !m) return;
    if (plain(modifiersOf(wParam)) && m->pickValid) post(*m, MOVED);
}

namespace {

// The machines' transitions by request code.
int (*const touchSteps[])(QeObj *, QeWorld *) = {
    qeGFfireTouchSensorWhenPressed, qeGFfireTouchSensorWhenReleased, qeGFfireTouchSensorWhenMoved};
struct DragStep {
    int code;                                                      // request code
    int (*run)(int, int, QeObj *, float, float, float, QeWorld *); // the transition
};
const DragStep dragSteps[] = {
    {QE_PLANE_PRESSED, qeGFfirePlaneSensorWhenPressed},
    {QE_PLANE_RELEASED, qeGFfirePlaneSensorWhenReleased},
    {QE_PLANE_MOVED, qeGFfirePlaneSensorWhenMoved},
    {QE_SPHERE_PRESSED, qeGFfireSphereSensorWhenPressed},
    {QE_SPHERE_RELEASED, qeGFfireSphereSensorWhenReleased},
    {QE_SPHERE_MOVED, qeGFfireSphereSensorWhenMoved},
};

} // namespace

void qeInputSensorWork(QeInstance *inst, const intptr_t *block, int code) {
    QeMouseState m;
    std::memcpy(&m, block, sizeof m);
    qeLockInstanceObjects(inst);
    QeWorld *world = inst->currentWorld;
    if (world) {
        // The scene may have changed since the message: pick again, the
        // objects where they stand now, drawn yet or not.
        qeRenderTransferObjListNow(world);
        QePickResult pick{};
        QeObj *node = qePickupQeShape(world, m.x, m.y, &pick) == 0 ? pick.object : nullptr;
        const QeSFVec3f &h = pick.point;
        if (code >= QE_TOUCH_PRESSED && code <= QE_TOUCH_MOVED) {
            touchSteps[code](node, world);
        } else {
            for (const DragStep &d : dragSteps)
                if (d.code == code) d.run(m.x, m.y, node, h.x, h.y, h.z, world);
        }
        // What the step moved is where the next press finds it, however
        // long the next frame takes to come.
        qeRenderTransferObjListNow(world);
    }
    qeUnlockInstanceObjects(inst);
}

void qeInputEventWork(QeInstance *inst, const intptr_t *block) {
    QeMouseState m;
    std::memcpy(&m, block, sizeof m);
    qeLockInstanceObjects(inst);
    if (QeObj *obj = lookup(inst->currentWorld, m.pressDragObj)) {
        QeObjEvent e{};
        e.kind = m.event.kind;
        e.time = {m.event.seconds, m.event.milliseconds};
        e.args[0] = uintptr_t(int32_t(m.event.x));
        e.args[1] = uintptr_t(int32_t(m.event.y));
        e.args[2] = m.event.modifiers;
        qeCallEventHandler(obj, &e);
        qeRenderTransferObjListNow(inst->currentWorld);
    }
    qeUnlockInstanceObjects(inst);
}
