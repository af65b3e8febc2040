// qewt3d.cpp: the 3-D view.
#include "qewt3d.h"

#include "camera.h"
#include "frametime.h"
#include "frontend.h"
#include "instance.h"
#include "navmouse.h"
#include "qealloc.h"
#include "qeclock.h"
#include "qeobj.h"
#include "qetask.h"
#include "qethread.h"
#include "rfcamera.h"
#include "rfframe.h"
#include "rwlib.h"
#include "world.h"
#include "worldload.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

enum {
    START_INTERVAL_MS = 20,  // frame interval before the first frame
    INTERVAL_MARGIN_MS = 10, // added to the drawing time
    MAX_INTERVAL_MS = 1000,  // the longest frame interval
    RATE_WINDOW_MS = 1000,   // frames are counted over windows longer than this
    RATE_FRAMES = 2,         // and holding this many frames at least
    RATE_PAUSE_MS = 500,     // a longer gap between frames is no drawing: it is not counted
    BLINK_PERIOD_MS = 250,   // a blink step
    BLINK_STEPS = 3,         // shown, hidden, shown
    BLINK_PEN_WIDTH = 3,     // the blinking border's pen
    MAX_COUNTED_INSTANCES = 4,
    LOADING_FRAME_MS = 1000, // a loading world is shown once a second at most,
    LOADING_PAUSES = 4,      // and after a pause of four times its drawing at least
    TICK_STEP_MS = 100,      // the tick grows by this for each further instance
};

const COLORREF white = 0xFFFFFF;
const COLORREF black = 0x000000;

QeWT3DServices services{};

QeInstance *instanceOf(const QeWT3DWindow *view) {
    return static_cast<QeInstance *>(view->head.userData);
}

uint32_t nowMs() {
    return static_cast<uint32_t>(qeClockMs());
}

// The clock the instance's tick counts in: that of the display whose pump
// fires the window timers. A frame is charged to the tick only what passes
// on it: a browser that steps that clock tick by tick (the host's scripted
// ticks) loses no tick to a frame a busy machine draws slowly.
uint64_t tickClockMs(const QeWT3DWindow *view) {
    return qeWinNow(qeWinDisplayOf(view->head.window));
}

// Remembers what the frame about to be drawn shows. Levels of detail are
// examined a few per frame, so a change owes the frames of a full round.
void noteShown(QeWT3DWindow *view, QeInstance *inst, QeWorld *world) {
    const unsigned changes = RwGetChangeCount();
    const uint32_t worldChanges = qeWorldChangeCount();
    // A rate is of the world it was measured on: another world has none
    // until its own drawing is counted.
    if (world != view->shownWorld) qeUFforgetRate3DWindowWT(view);
    if (changes != view->shownChanges || worldChanges != view->shownWorldChanges ||
        world != view->shownWorld)
        view->settleFrames = (world->lodObjs.count + QE_LOD_PER_FRAME - 1) / QE_LOD_PER_FRAME;
    else if (view->settleFrames > 0)
        --view->settleFrames;
    view->shownChanges = changes;
    view->shownWorldChanges = worldChanges;
    view->shownWorld = world;
    view->shownLoadState = inst->loadState.load();
}

// The layer's camera posed from the world's active camera, as a frame would
// pose it, so that a move of the user's eye counts as a change. False when
// the world is busy.
bool poseCamera(QeInstance *inst, QeWorld *world) {
    if (!qeTryLockInstanceObjects(inst)) return false;
    const QeObj *active = qeGetActiveCamera(world);
    if (active && active->leaf) {
        qeLockRender();
        qeRwGetCamera(world);
        qeUnlockRender();
    }
    qeUnlockInstanceObjects(inst);
    return true;
}

// One frame of the current world into the context, timed; with overlays only
// what is painted over the world, when the world's last picture can be had.
int drawFrame(QeWT3DWindow *view, QeDC *dc, bool overlays) {
    QeInstance *inst = instanceOf(view);
    const int n = std::clamp(qeInstanceCount(), 1, int(MAX_COUNTED_INSTANCES));
    if (services.retimeTick)
        services.retimeTick(view, unsigned(n),
                            unsigned(n - 1) * TICK_STEP_MS + view->frameInterval);
    QeWorld *world = inst->currentWorld;
    if (!world) return -1;
    if (int status = qeRenderSetWorldWindow(world, view->head.window, dc); status != 0)
        return status;
    const uint64_t tick0 = tickClockMs(view);
    const uint32_t t0 = nowMs();
    int status = 0;
    if (!overlays || qeShowWorldOverlays(world) != 0) {
        noteShown(view, inst, world);
        status = qeShowWorld(world);
        // A loading world is drawn again a while after this frame ended: its
        // drawing holds the loader up, and stays a small part of the load
        // however large the world grows.
        const uint32_t end = nowMs();
        view->loadFrameDue =
            end + std::max<uint32_t>(LOADING_FRAME_MS, LOADING_PAUSES * (end - t0));
    }
    const uint32_t t1 = nowMs();
    const uint64_t tick1 = tickClockMs(view);
    inst->framesDrawn.fetch_add(1, std::memory_order_relaxed);
    // The context lives only while the window paints.
    qeRenderSetWorldWindow(world, view->head.window, nullptr);
    qeUFtimeFrame3DWindowWT(view, t0, t1);
    qeUFfollowDrawing3DWindowWT(view, uint32_t(tick1 - tick0));
    return status;
}

// A frame under the instance's object semaphore; a wait that times out skips it.
int drawUnderSemaphore(QeWT3DWindow *view, QeDC *dc, bool labels, bool overlays) {
    QeInstance *inst = instanceOf(view);
    if (!qeTryLockInstanceObjects(inst)) return 0;
    if (labels && services.updateLabels) services.updateLabels();
    const int status = drawFrame(view, dc, overlays);
    qeUnlockInstanceObjects(inst);
    return status;
}

// No world: the sign, and what is painted over a view (the message line
// telling why the world asked for did not come).
void drawNoWorld(QeWT3DWindow *view, QeDC *dc) {
    RECT r{0, 0, view->head.width, view->head.height};
    FillRect(dc, &r, 0);
    const COLORREF oldColour = SetTextColor(dc, white);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, "Please load VRML file", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    if (services.paintOver) services.paintOver(view, dc);
}

// A world still coming with none on view: a dark view with what is painted
// over it ("Loading" in the message line), again as a loading world is.
void drawLoadingSign(QeWT3DWindow *view, QeDC *dc) {
    RECT r{0, 0, view->head.width, view->head.height};
    FillRect(dc, &r, 0);
    if (services.paintOver) services.paintOver(view, dc);
    view->shownLoadState = 3;
    view->shownWorld = nullptr;
    view->loadFrameDue = nowMs() + LOADING_FRAME_MS;
}

// A mouse message through the gestures, navigation and the trackball, while
// a world is shown loaded or loading; the tick's world work is kept out
// meanwhile by load state 4.
void mousePath(QeWT3DWindow *view, HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam,
               long time) {
    QeInstance *inst = instanceOf(view);
    if (!inst->currentWorld) return;
    int state = inst->loadState.load();
    if (state != 2 && state != 3) return;
    if (!inst->loadState.compare_exchange_strong(state, 4)) return;
    if (services.mouseGesture) services.mouseGesture(hwnd, message, wparam, lparam, time);
    qeNavMouseProcAt(hwnd, message, wparam, lparam, time);
    if (message == WM_MOUSEMOVE && services.pointerOver)
        services.pointerOver(hwnd, message, wparam, lparam, time);
    if (message == WM_MOUSEMOVE && services.pointerMoved)
        services.pointerMoved(hwnd, message, wparam, lparam);
    if (services.trackballMouse) services.trackballMouse(hwnd, message, wparam, lparam);
    inst->loadState = state;
}

// Keeps the message with the time it came at: the tick that hands it on
// comes later, in the middle of some other message.
void record(QeWTMouseRecord *r, WPARAM wparam, LPARAM lparam) {
    *r = {1, wparam, lparam, GetMessageTime()};
}

// Hands a recorded message on once.
void flushRecord(QeWT3DWindow *view, HWND hwnd, QeWTMouseRecord *r, unsigned message) {
    if (!r->pending) return;
    r->pending = 0;
    mousePath(view, hwnd, message, r->wparam, r->lparam, r->time);
}

// A move still waiting for the tick goes first: a press or a release must
// come after the moves that led to it (a sensor is picked and dragged where
// the pointer went before the button changed).
void flushMove(QeWT3DWindow *view, HWND hwnd) {
    flushRecord(view, hwnd, &view->move, WM_MOUSEMOVE);
}

// So does a release still waiting for the tick (let go outside the view):
// it ends the press before it, never the one that comes now.
void flushRelease(QeWT3DWindow *view, HWND hwnd) {
    flushRecord(view, hwnd, &view->release, WM_LBUTTONUP);
}

// The mouse messages of the view; false for any other message.
bool mouseMessage(QeWT3DWindow *view, HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_LBUTTONDOWN:
        SetFocus(hwnd);
        record(&view->press, wparam, lparam);
        flushMove(view, hwnd);
        flushRelease(view, hwnd);
        mousePath(view, hwnd, message, wparam, lparam, GetMessageTime());
        return true;
    case WM_LBUTTONUP:
        SetFocus(hwnd);
        if (instanceOf(view)->loadState.load() != 4) {
            flushMove(view, hwnd);
            mousePath(view, hwnd, message, wparam, lparam, GetMessageTime());
        } else
            record(&view->release, wparam, lparam);
        view->press.pending = 0;
        return true;
    case WM_RBUTTONUP:
        if (instanceOf(view)->loadState.load() == 2 && services.trackballMouse)
            services.trackballMouse(hwnd, message, wparam, lparam);
        return true;
    case WM_MOUSEMOVE:
        if (services.soundSetWorld) services.soundSetWorld(instanceOf(view)->currentWorld);
        record(&view->move, wparam, lparam);
        // A release the view missed (outside its window) ends the press.
        if (!(wparam & MK_LBUTTON) && view->press.pending) {
            record(&view->release, wparam, lparam);
            view->press.pending = 0;
        }
        return true;
    default:
        return false;
    }
}

// The view drawn by its instance's load state; with overlays only what is
// painted over the world, where the world stands as last drawn.
int drawView(QeWT3DWindow *view, QeDC *dc, bool overlays) {
    QeInstance *inst = view ? instanceOf(view) : nullptr;
    if (!inst || !dc || view->head.width < 1 || view->head.height <= 0) return 0;
    qeSelectInstance(inst);
    switch (inst->loadState.load()) {
    case 1:
        drawNoWorld(view, dc);
        view->shownLoadState = 1;
        view->shownWorld = nullptr;
        return 0;
    case 2:
        if (qeGetCriticalSection()) return 0;
        qePostNavStep(inst, 0);
        return drawUnderSemaphore(view, dc, true, overlays);
    case 3: {
        if (!inst->currentWorld) {
            drawLoadingSign(view, dc);
            return 0;
        }
        if (qeGetCriticalSection()) return 0;
        if (services.navWhileLoading) services.navWhileLoading();
        qePostNavStep(inst, 0);
        const int status = drawUnderSemaphore(view, dc, false, overlays);
        // The load's own work is in these frames (the first builds the whole
        // scene): no rate of drawing is counted from them.
        view->frameCount = 0;
        return status;
    }
    default:
        return 0;
    }
}

LRESULT defaultHandling(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    LRESULT result = 0;
    if (qeUFdefaultMessageWT(hwnd, message, wparam, lparam, &result)) return result;
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

} // namespace

void qeUFset3DServicesWT(const QeWT3DServices *s) {
    if (!s) {
        services = {};
        return;
    }
    if (s->retimeTick) services.retimeTick = s->retimeTick;
    if (s->updateLabels) services.updateLabels = s->updateLabels;
    if (s->navWhileLoading) services.navWhileLoading = s->navWhileLoading;
    if (s->mouseGesture) services.mouseGesture = s->mouseGesture;
    if (s->trackballMouse) services.trackballMouse = s->trackballMouse;
    if (s->pointerOver) services.pointerOver = s->pointerOver;
    if (s->pointerMoved) services.pointerMoved = s->pointerMoved;
    if (s->soundSetWorld) services.soundSetWorld = s->soundSetWorld;
    if (s->showCursor) services.showCursor = s->showCursor;
    if (s->overlayMoving) services.overlayMoving = s->overlayMoving;
    if (s->paintOver) services.paintOver = s->paintOver;
}

const QeWT3DServices &qeUF3DServicesWT() {
    return services;
}

QeWT3DWindow *qeUFnew3DWindowWT(QeWTComponent *parent, int width, int height, void *userData) {
    auto *view = qeNew<QeWT3DWindow>();
    if (!view) return nullptr;
    qeUFinitComponentWT(&view->head, parent, 0, 0, width, height, userData);
    view->head.kind = QE_WT_3DWINDOW;
    view->frameInterval = START_INTERVAL_MS;
    view->intervalAdjusted = 1;
    view->msPerFrame = 0.0f; // no rate until frames have been counted for a second
    view->blinkPeriod = BLINK_PERIOD_MS;
    HWND parentWindow =
        parent && parent->window ? parent->window : qeUFgetAncestorWindowWT(&view->head);
    view->head.window = CreateWindowExA(0, qeWT3DWindowClass, "", WS_CHILD | WS_VISIBLE, 0, 0,
                                        width, height, parentWindow, view);
    if (!view->head.window) {
        qeFree(view);
        return nullptr;
    }
    return view;
}

int qeUFdraw3DWindowWT(QeWT3DWindow *view, QeDC *dc) {
    return drawView(view, dc, false);
}

int qeUF3DWindowWantsFrameWT(QeWT3DWindow *view) {
    return qeUFframeWanted3DWindowWT(view) != QE_WT_FRAME_NONE ? 1 : 0;
}

int qeUFframeWanted3DWindowWT(QeWT3DWindow *view) {
    QeInstance *inst = view ? instanceOf(view) : nullptr;
    if (!inst) return QE_WT_FRAME_WORLD;
    const int state = inst->loadState.load();
    QeWorld *world = inst->currentWorld;
    if (state != view->shownLoadState || world != view->shownWorld) return QE_WT_FRAME_WORLD;
    // What is painted over the world moves on although the world stands.
    const int over =
        view->blinkCount > 0 || (services.overlayMoving && services.overlayMoving(view))
            ? QE_WT_FRAME_OVERLAY
            : QE_WT_FRAME_NONE;
    if (state == 3) return int32_t(nowMs() - view->loadFrameDue) >= 0 ? QE_WT_FRAME_WORLD : over;
    if (state != 2 || !world) return over;
    if (view->settleFrames > 0 || !poseCamera(inst, world) ||
        RwGetChangeCount() != view->shownChanges || qeWorldChangeCount() != view->shownWorldChanges)
        return QE_WT_FRAME_WORLD;
    return over;
}

void qeUFskip3DFrameWT(QeWT3DWindow *view) {
    QeInstance *inst = view ? instanceOf(view) : nullptr;
    if (!inst) return;
    // An idle tick counts as a frame that cost nothing. The TimeSensors read
    // the period of the last frame: left at a slow frame's, it would stop every
    // animation for good, as nothing would change to draw the next one.
    const uint32_t now = nowMs();
    qeSetTimerValues(0, now - view->lastFrameEnd, now - view->lastFrameEnd);
    view->lastFrameEnd = now;
    // The rate is that of drawing: a pause of a still world ends the counting
    // window uncounted, and the last rate stays.
    view->frameCount = 0;
    qeSelectInstance(inst);
    const int state = inst->loadState.load();
    if (qeGetCriticalSection()) return;
    if (state == 2) {
        qePostNavStep(inst, 0);
    } else if (state == 3 && inst->currentWorld) {
        if (services.navWhileLoading) services.navWhileLoading();
        qePostNavStep(inst, 0);
    }
}

void qeUFfollowDrawing3DWindowWT(QeWT3DWindow *view, uint32_t d) {
    view->intervalAdjusted = 1;
    if (view->frameInterval < d)
        view->frameInterval = std::min<uint32_t>(d + INTERVAL_MARGIN_MS, MAX_INTERVAL_MS);
    else if (view->frameInterval > d + INTERVAL_MARGIN_MS)
        view->frameInterval = d + INTERVAL_MARGIN_MS;
    else
        view->intervalAdjusted = 0;
}

void qeUFtimeFrame3DWindowWT(QeWT3DWindow *view, uint32_t t0, uint32_t t1) {
    const uint32_t d = t1 - t0;
    qeSetTimerValues(d, t0 - view->lastFrameEnd, t1 - view->lastFrameEnd);
    // The rate is that of drawing: frames kept from drawing for a while (a
    // busy world, a still one) end the counting window uncounted.
    if (t0 - view->lastFrameEnd > RATE_PAUSE_MS) view->frameCount = 0;
    view->lastFrameEnd = t1;
    // One frame is no rate of drawing: a still world's slow frame (a loaded
    // machine's), and the one right after it, would read as well under one
    // frame a second, and stay so while the world stands.
    if (view->frameCount == 0) {
        view->windowStart = t0;
    } else if (t0 - view->windowStart > RATE_WINDOW_MS && view->frameCount >= RATE_FRAMES) {
        view->msPerFrame = float(t0 - view->windowStart) / float(view->frameCount);
        qeSetFrameRate(1000.0f / view->msPerFrame);
        view->frameCount = 0;
        view->windowStart = t0;
    }
    ++view->frameCount;
}

void qeUFhandOnMouse3DWindowWT(QeWT3DWindow *view) {
    if (!view || !view->head.window) return;
    // Handed on while the world is held, the messages would be lost.
    if (instanceOf(view)->loadState.load() == 4) return;
    flushMove(view, view->head.window);
    flushRelease(view, view->head.window);
}

void qeUFflushMouse3DWindowWT(QeWT3DWindow *view) {
    if (!view || !view->head.window) return;
    flushMove(view, view->head.window);
    flushRelease(view, view->head.window);
    // The navigation above may have closed the window.
    if (!view->head.window) return;
    // A frame that would show what the window already shows is not drawn.
    const int wanted = qeUFframeWanted3DWindowWT(view);
    if (wanted == QE_WT_FRAME_NONE) {
        qeUFskip3DFrameWT(view);
        return;
    }
    if (QeDC *dc = GetWindowDC(view->head.window)) {
        drawView(view, dc, wanted == QE_WT_FRAME_OVERLAY);
        ReleaseDC(view->head.window, dc);
    }
    // A frame drawn only for what moves over a world that stands (a scrolling
    // message line, a blink), which paints it over the world's last picture,
    // is no frame of the world's drawing: as a tick without a frame, it ends
    // the counting window uncounted, and the world keeps the rate it had, or
    // none.
    if (wanted == QE_WT_FRAME_OVERLAY) view->frameCount = 0;
}

void qeUFdrawFps3DWindowWT(QeWT3DWindow *view, QeDC *dc) {
    if (!view || !dc || !(view->msPerFrame > 0)) return;
    char text[32];
    std::snprintf(text, sizeof text, "%#5.2f fps", qeUFget3DWindowFpsWT(view));
    const int n = int(std::strlen(text));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(dc, black);
    TextOutA(dc, 1, 1, text, n);
    SetTextColor(dc, white);
    TextOutA(dc, 0, 0, text, n);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
}

void qeUFforgetRate3DWindowWT(QeWT3DWindow *view) {
    if (!view) return;
    view->msPerFrame = 0.0f;
    view->frameCount = 0;
}

void qeUFstartBlink3DWindowWT(QeWT3DWindow *view, COLORREF colour) {
    if (!view || view->blinkCount > 0) return;
    view->blinkDue = nowMs() + view->blinkPeriod;
    view->blinkColour = colour;
    view->blinkCount = BLINK_STEPS;
}

void qeUFstepBlink3DWindowWT(QeWT3DWindow *view, QeDC *dc) {
    if (!view || view->blinkCount <= 0) return;
    const uint32_t now = nowMs();
    if (int32_t(now - view->blinkDue) > 0) {
        --view->blinkCount;
        view->blinkDue = now + view->blinkPeriod;
    }
    if (!dc || view->blinkCount % 2 == 0) return;
    HPEN pen = CreatePen(PS_SOLID, BLINK_PEN_WIDTH, view->blinkColour);
    HGDIOBJ old = SelectObject(dc, pen);
    const int right = view->head.width - 2, bottom = view->head.height - 2;
    MoveToEx(dc, 1, 1, nullptr);
    LineTo(dc, right, 1);
    LineTo(dc, right, bottom);
    LineTo(dc, 1, bottom);
    LineTo(dc, 1, 1);
    SelectObject(dc, old);
    DeleteObject(pen);
}

double qeUFget3DWindowFpsWT(const QeWT3DWindow *view) {
    return view && view->msPerFrame > 0 ? 1000.0 / view->msPerFrame : 0.0;
}

LRESULT qeUF3DWindowProcWT(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CREATE) {
        auto *cs = reinterpret_cast<CREATESTRUCTA *>(lparam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<intptr_t>(cs->lpCreateParams));
        return 0;
    }
    auto *view = reinterpret_cast<QeWT3DWindow *>(qeUFcomponentOfWindowWT(hwnd));
    if (view) qeSelectInstance(instanceOf(view));
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        QeDC *dc = BeginPaint(hwnd, &ps);
        if (view) qeUFdraw3DWindowWT(view, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SIZE:
        if (view && instanceOf(view)->currentWorld)
            qeSetViewportRect(instanceOf(view)->currentWorld, 0, 0, view->head.width,
                              view->head.height);
        break;
    case WM_SETCURSOR:
        if ((lparam & 0xFFFF) == HTCLIENT && services.showCursor) {
            services.showCursor();
            return 1;
        }
        break;
    case WM_CANCELMODE:
        if (view) mousePath(view, hwnd, WM_LBUTTONUP, wparam, lparam, GetMessageTime());
        break;
    case WM_DESTROY:
        if (view && view->head.window == hwnd) view->head.window = nullptr;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        return 0;
    default:
        if (view && mouseMessage(view, hwnd, message, wparam, lparam)) return 0;
        break;
    }
    return defaultHandling(hwnd, message, wparam, lparam);
}
