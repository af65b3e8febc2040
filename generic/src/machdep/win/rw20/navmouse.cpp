// navmouse.cpp: navigation's mouse hook and the click-to-go pick.
#include "navmouse.h"

#include "camera.h"
#include "instance.h"
#include "navctx.h"
#include "navstep.h"
#include "objtrans.h"
#include "qeftime.h"
#include "rftransfer.h"
#include "world.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using Hold = std::lock_guard<std::mutex>;

// Bits of a mouse message's wParam, with the values of MK_SHIFT and MK_CONTROL.
enum : unsigned { KEY_SHIFT = 0x0004, KEY_CONTROL = 0x0008 };
// A press and release count as a click up to and including 1000 ms and 5 pixels on each axis.
enum { CLICK_MS = 1000, CLICK_PIXELS = 5 };

constexpr float DRAG_SCALE = 150.0f;        // pixels of drag for one speed unit
constexpr float SLIDE_SCALE = 100.0f;       // pixels of slide drag for one unit
constexpr float TILT_SCALE = 3.0f / 100.0f; // degrees of tilt a pixel, each move

POINT toScreen(HWND window, int x, int y) {
    POINT p{x, y};
    ClientToScreen(window, &p);
    return p;
}

// The drag's response on one axis: linear up to the threshold, then growing
// with the square of the distance.
float response(float drag, float threshold) {
    float a = drag / DRAG_SCALE;
    // With the default threshold of 150, a drag of 150 pixels gives 1.0, and one of 300 gives (2 -
    // 0.8)² x 2 + 1 = 3.88 instead of the linear 2. The sign is set aside before squaring, so -300
    // gives -3.88.
    if (std::fabs(drag) > threshold) {
        const float sign = a < 0 ? -1.0f : 1.0f;
        a = ((std::fabs(a) - 0.8f) * (std::fabs(a) - 0.8f) * 2.0f + 1.0f) * sign;
    }
    return a;
}

// The drag clock starts at the first move; while the drag shrinks back it
// is moved on by a third of the time since, so the acceleration eases.
void tickDragClock(QeInstance *inst, float dragDy) {
    QeFtime now;
    qeGetCurrentFtime(&now);
    if (!inst->dragStarted) {
        inst->dragStarted = 1;
        inst->dragClock = now;
    } else if (dragDy < inst->lastDragDy) {
        QeFtime &t = inst->dragClock;
        // Worked in 64-bit milliseconds, then carried back into seconds. With the clock at 10 s
        // 900 ms and now at 12 s 400 ms, 1500 ms have passed; a third is 500, and 1400 ms becomes
        // 11 s 400 ms.
        const int64_t elapsed =
            (int64_t(now.seconds) - t.seconds) * 1000 + (now.milliseconds - t.milliseconds);
        const int64_t ms = t.milliseconds + elapsed / 3;
        t.seconds += int32_t(ms / 1000);
        t.milliseconds = int32_t(ms % 1000);
    }
    inst->lastDragDy = dragDy;
}

// The context of the current world when the mouse may steer it.
QeNaviContext *steerable(QeInstance **instOut, QeWorld **worldOut) {
    QeInstance *inst = qeGetCurrentInstance();
    QeWorld *world = inst ? inst->currentWorld : nullptr;
    QeNaviContext *c = world ? world->naviContext : nullptr;
    // The person is required only when navigation moves the person; a free camera needs just a
    // context. On null the out parameters stay unset. The enabled switch is not checked here but
    // in qeNavMouseProcAt.
    if (!c || (!inst->freeNavigation && !world->personRoot)) return nullptr;
    *instOut = inst;
    *worldOut = world;
    return c;
}

} // namespace

void qeNavMouseProc(HWND window, unsigned message, WPARAM wParam, LPARAM lParam) {
    qeNavMouseProcAt(window, message, wParam, lParam, GetMessageTime());
}

void qeNavMouseProcAt(HWND window, unsigned message, WPARAM wParam, LPARAM lParam, long time) {
    QeInstance *inst = nullptr;
    QeWorld *world = nullptr;
    QeNaviContext *c = steerable(&inst, &world);
    if (!c) return;
    int32_t mode = 0;
    {
        // The lock is let go before the message is dispatched, because the handlers take this same
        // non-recursive mutex themselves.
        Hold hold(c->lock);
        if (!c->enabled) return;
        mode = c->mode;
    }
    // Sign-extended, because under capture the pointer may be left of or above the client area: a
    // low word of 0xFFF6 means -10, not 65526.
    const int x = int16_t(lParam & 0xFFFF);
    const int y = int16_t((lParam >> 16) & 0xFFFF);
    switch (message) {
    case WM_MOUSEMOVE:
        if (mode != QE_NAV_IDLE) qeNavMouseMove(window, x, y);
        break;
    case WM_LBUTTONDOWN:
        qeNavButtonDown(window, unsigned(wParam), x, y, time);
        break;
    case WM_LBUTTONUP:
        qeNavButtonUp(window, x, y, time);
        break;
    default:
        break;
    }
}

void qeNavButtonDown(HWND window, unsigned keys, int x, int y, long time) {
    QeInstance *inst = nullptr;
    QeWorld *world = nullptr;
    QeNaviContext *c = steerable(&inst, &world);
    if (!c) return;
    const POINT screen = toScreen(window, x, y);
    {
        Hold hold(c->lock);
        c->downTime = int32_t(time);
        c->downX = x;
        c->downY = y;
        c->downKeys = uint16_t(keys);
        const bool shift = keys & KEY_SHIFT, control = keys & KEY_CONTROL;
        // Examine worlds ignore the keys. Control alone is still a walk drag; it matters at
        // release, where it allows a click to go to the picked point.
        c->mode = qeNavIsExamine(world) ? QE_NAV_EXAMINE
                  : shift && control    ? QE_NAV_PAN
                  : shift               ? QE_NAV_SLIDE
                                        : QE_NAV_WALK;
        // Examine keeps client pixels because the trackball takes them; the other drags measure in
        // screen pixels.
        c->startX = c->mode == QE_NAV_EXAMINE ? x : screen.x;
        c->startY = c->mode == QE_NAV_EXAMINE ? y : screen.y;
        c->forwardSpeed = c->turnSpeed = c->turnAngle = 0;
    }
    // Capture keeps moves and the release coming when the pointer leaves the window. It is taken
    // after the lock is dropped, since SetCapture may send a message to a window that loses the
    // mouse.
    SetCapture(window);
}

void qeNavMouseMove(HWND window, int x, int y) {
    QeInstance *inst = nullptr;
    QeWorld *world = nullptr;
    QeNaviContext *c = steerable(&inst, &world);
    if (!c) return;
    const POINT p = toScreen(window, x, y);
    int x0 = 0, y0 = 0;
    bool examine = false;
    {
        Hold hold(c->lock);
        switch (c->mode) {
        case QE_NAV_WALK:
        case QE_NAV_PAN: {
            // Start minus current, so dragging up moves forward and dragging left gives a positive
            // turn. At navigation speed 2, 75 pixels up respond with 0.5 and ask for 1.0 unit per
            // second; 75 pixels left ask for 3 degrees per step.
            c->dragDx = float(c->startX - p.x);
            c->dragDy = float(c->startY - p.y);
            tickDragClock(inst, c->dragDy);
            const float speed = world->navigationSpeed;
            c->turnSpeed = speed * response(c->dragDx, c->accelThresholdX);
            c->forwardSpeed = speed * response(c->dragDy, c->accelThresholdY);
            c->turnAngle = c->turnSpeed * 3.0f;
            break;
        }
        case QE_NAV_SLIDE:
            // Sideways speed is linear and does not use the world's navigation speed: 50 pixels
            // left give 0.5.
            c->turnSpeed = float(c->startX - p.x) / SLIDE_SCALE;
            c->forwardSpeed = 0;
            c->turnAngle = 0;
            c->pitch = std::clamp(c->pitch + float(p.y - c->startY) * TILT_SCALE, -80.0f, 80.0f);
            break;
        case QE_NAV_EXAMINE:
            examine = true;
            x0 = c->startX;
            y0 = c->startY;
            // The start follows the pointer, so each trackball call covers only the movement since
            // the last one.
            c->startX = x;
            c->startY = y;
            break;
        default:
            // Idle or gliding: leaves without touching the sounds.
            return;
        }
    }
    // The sound and trackball calls come after the lock is released; this is why the points were
    // copied out.
    if (!examine) {
        qeNavUpdateMotionSounds();
    } else if (qeNavServices().applyVirtualTrackball) {
        // The whole world turns from the last point to this one.
        qeNavServices().applyVirtualTrackball(2, 1.0f, nullptr, x0, y0, x, y);
    }
}

void qeNavButtonUp(HWND window, int x, int y, long time) {
    QeInstance *inst = nullptr;
    QeWorld *world = nullptr;
    QeNaviContext *c = steerable(&inst, &world);
    if (!c) return;
    bool release = false, click = false;
    {
        Hold hold(c->lock);
        release = c->mode != QE_NAV_IDLE;
        c->mode = QE_NAV_IDLE;
        // Decided by the keys held at the press, not at the release; during an automatic motion
        // such as the overview no key is needed. The unsigned difference survives a wrap of the
        // message clock: from 0xFFFFFF00 to 0x00000100 is 512 ms.
        click = ((c->downKeys & KEY_CONTROL) || c->autoKind != QE_NAV_AUTO_NONE) &&
                uint32_t(time) - uint32_t(c->downTime) <= CLICK_MS &&
                std::abs(x - c->downX) <= CLICK_PIXELS &&
                std::abs(y - c->downY) <= CLICK_PIXELS;
        c->downTime = 0;
        c->downKeys = 0;
        c->startX = c->startY = 0;
    }
    if (release) ReleaseCapture();
    // The pick casts into the scene and takes the lock itself, so it runs unlocked. It has stored
    // the target before the mode becomes a glide, so the step thread cannot start towards an old
    // one.
    if (click && qeNavPickTarget(x, y)) {
        Hold hold(c->lock);
        c->mode = QE_NAV_GLIDE;
        c->autoSteps = 10;
    }
    qeNavStopMotionSounds();
}

// Returns 1 with the glide's end position and direction stored, or 0 with the context unchanged.
// Starting the glide is left to the caller.
int qeNavPickTarget(int x, int y) {
    QeWorld *world = qeGetCurrentWorld();
    QeNaviContext *c = world ? world->naviContext : nullptr;
    QeObj *camera = c ? qeGetActiveCamera(world) : nullptr;
    if (!camera) return 0;
    QePickResult pick{};
    if (qePickupQeShape(world, x, y, &pick) != 0) return 0;
    // Floors, walls and heights are the walking frame's.
    QeMat3 frame;
    qeNavGetFrame(world, &frame);
    // A hit without a normal is treated as a floor.
    QeSFVec3f n = pick.normalValid ? qeNavToFrame(frame, pick.normal) : QeSFVec3f{0, 1, 0};
    QeRotateTrans wrt;
    getQeObjWRT(&wrt, camera);
    const QeSFVec3f cam = qeNavToFrame(frame, wrt.t), hit = qeNavToFrame(frame, pick.point);
    QeObj *person = world->personRoot;
    const float h = qeNavGetEyeHeight(person);
    int32_t autoKind = 0, walkSwitch = 0;
    {
        Hold hold(c->lock);
        autoKind = c->autoKind;
        walkSwitch = c->walkSwitch;
    }
    QeSFVec3f target = hit, direction{};
    // For a unit normal, 0.5 means a surface tilted at most 60 degrees from level.
    if (std::fabs(n.y) >= 0.5f) { // a floor or a ceiling
        // An automatic motion, or a person walking on the ground, ends at eye height above the
        // hit: 2.0 plus 1.5 gives 3.5. Otherwise a floor less than an eye height below the camera
        // keeps the camera's height, and in the remaining cases the target is the hit point
        // itself.
        if (autoKind != QE_NAV_AUTO_NONE ||
            (n.y > 0 && walkSwitch && person && qeNavIsOnGround(person)))
            target.y = hit.y + h;
        else if (n.y > 0 && hit.y < cam.y && cam.y - hit.y < h)
            target.y = cam.y;
        direction = {hit.x - cam.x, 0, hit.z - cam.z};
        qeVec3normalize(&direction);
    } else { // a wall: stop a quarter eye height before it, facing it
        QeSFVec3f d{hit.x - cam.x, hit.y - cam.y, hit.z - cam.z};
        // Taken before the vertical part is dropped, so the nearness test below uses the full
        // distance.
        const double dist2 = qeVec3dot(&d, &d);
        d.y = 0;
        qeVec3normalize(&d);
        n.y = 0;
        qeVec3normalize(&n);
        // The normal is turned to point away from the camera, so a wall can be approached from
        // either side. With the camera at x 0, a wall at x 5 and an eye height of 1.5, the target
        // is x 4.625, facing +x.
        if (qeVec3dot(&n, &d) < 0) {
            n.x = -n.x;
            n.z = -n.z;
        }
        const float s = h / 4.0f;
        // Already within the stopping distance: no glide, unless an automatic motion is on, when
        // the move may start from far off.
        if (autoKind == QE_NAV_AUTO_NONE && dist2 < double(s) * s) return 0;
        target.x = hit.x - n.x * s;
        target.z = hit.z - n.z * s;
        direction = n;
    }
    // Locked only for the store, with both values turned back from the walking frame to world
    // coordinates, so the step sees a matching pair.
    Hold hold(c->lock);
    c->targetPosition = qeNavFromFrame(frame, target);
    c->targetDirection = qeNavFromFrame(frame, direction);
    return 1;
}
