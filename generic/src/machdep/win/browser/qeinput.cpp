// qeinput.cpp: the mouse input that feeds the pointing-device sensors.
#include "qeinput.h"

#include "instance.h"
#include "navctx.h"
#include "planesensor.h"
#include "qetask.h"
#include "qethread.h"
#include "rftransfer.h"
#include "sensormachine.h"
#include "spheresensor.h"
#include "touchsensor.h"
#include "vrml.h"
#include "world.h"

#include <cstring>
#include <map>

namespace {

constexpr uint32_t MOD_SHIFT = 1, MOD_CONTROL = 4, MOD_ALT = 8;
enum { VK_ALT = 0x12 };
enum { PRESSED = 0, RELEASED = 1, MOVED = 2 }; // offsets from each machine's first code

// The mouse state of each instance; only the user-interface thread uses it.
std::map<const QeInstance *, QeMouseState> states;

static_assert(sizeof(QeMouseState) <= QE_TASK_BLOCK_WORDS * sizeof(intptr_t),
              "the mouse state travels in a request's block");

// Posts the gesture step to the three machines with a copy of the state.
void post(const QeMouseState &m, int step) {
    intptr_t block[QE_TASK_BLOCK_WORDS] = {};
    std::memcpy(block, &m, sizeof m);
    qePostTouchSensorRequest(block, QE_TOUCH_PRESSED + step);
    qePostPlaneSensorRequest(block, QE_PLANE_PRESSED + step);
    qePostSphereSensorRequest(block, QE_SPHERE_PRESSED + step);
}

// Whether an enabled pointing sensor governs the object under (x, y).
bool overSensor(QeWorld *world, int x, int y) {
    QePickResult pick{};
    if (qePickupQeShape(world, x, y, &pick) != 0 || !pick.object) return false;
    for (int type : {qeGEvrmlTouchSensor, qeGEvrmlPlaneSensor, qeGEvrmlSphereSensor})
        if (qeGFfindEnabledSensorObj(pick.object, type)) return true;
    return false;
}

uint32_t modifiersOf(WPARAM wParam) {
    return ((wParam & MK_SHIFT) ? MOD_SHIFT : 0) | ((wParam & MK_CONTROL) ? MOD_CONTROL : 0) |
           (GetKeyState(VK_ALT) < 0 ? MOD_ALT : 0);
}

void pressed(QeMouseState &m, QeWorld *world, bool plain) {
    m.buttonDown = 1;
    m.pressTime = int32_t(GetMessageTime());
    m.pressX = m.x;
    m.pressY = m.y;
    m.pressPosted = plain;
    if (!plain) return;
    post(m, PRESSED);
    if (!m.navDisabled && overSensor(world, m.x, m.y)) {
        qeNavDisable();
        m.navDisabled = 1;
    }
}

void released(QeMouseState &m) {
    m.buttonDown = 0;
    if (m.navDisabled) {
        m.navDisabled = 0;
        qeNavEnable();
    }
    // A release always follows a press the machines saw, whatever is held now.
    if (m.pressPosted) post(m, RELEASED);
    m.pressPosted = 0;
}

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

QeMouseState *qeGetMouseState(QeInstance *inst) {
    return inst ? &states[inst] : nullptr;
}

void qeDropMouseState(QeInstance *inst) {
    states.erase(inst);
}

void qeWFmouseEvent(HWND, unsigned message, WPARAM wParam, LPARAM lParam) {
    QeInstance *inst = qeGetCurrentInstance();
    QeWorld *world = inst ? inst->currentWorld : nullptr;
    if (!world) return;
    QeMouseState &m = *qeGetMouseState(inst);
    m.x = int16_t(lParam & 0xFFFF);
    m.y = int16_t((lParam >> 16) & 0xFFFF);
    m.modifiers = modifiersOf(wParam);
    const bool plain = !(m.modifiers & (MOD_SHIFT | MOD_CONTROL));
    switch (message) {
    case WM_LBUTTONDOWN:
        pressed(m, world, plain);
        break;
    case WM_MOUSEMOVE:
        if (plain) post(m, MOVED);
        break;
    case WM_LBUTTONUP:
        released(m);
        break;
    default:
        break;
    }
}

void qeInputSensorWork(QeInstance *inst, const intptr_t *block, int code) {
    QeMouseState m;
    std::memcpy(&m, block, sizeof m);
    qeLockInstanceObjects(inst);
    QeWorld *world = inst->currentWorld;
    if (world) {
        // The scene may have changed since the message: pick again.
        QePickResult pick{};
        QeObj *node = qePickupQeShape(world, m.x, m.y, &pick) == 0 ? pick.object : nullptr;
        const QeSFVec3f &h = pick.point;
        if (code >= QE_TOUCH_PRESSED && code <= QE_TOUCH_MOVED) {
            touchSteps[code](node, world);
        } else {
            for (const DragStep &d : dragSteps)
                if (d.code == code) d.run(m.x, m.y, node, h.x, h.y, h.z, world);
        }
    }
    qeUnlockInstanceObjects(inst);
}
