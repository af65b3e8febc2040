// qemainpanel.cpp: the frame, the main panel and the message line.
#include "qemainpanel.h"

#include "frontend.h"
#include "instance.h"
#include "message.h"
#include "npapi.h"
#include "qemain.h"
#include "qemainev.h"
#include "qemainsvc.h"
#include "qealloc.h"
#include "qethread.h"
#include "winsound.h"
#include "world.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

enum { TICK_TIMER_ID = 1, TICK_MS = 20 };

// The message line is written by the loader thread and read by the browser thread.
std::mutex messageLock;

HWND browserWindowOf(const QeInstance *inst) {
    return inst->window ? static_cast<HWND>(inst->window->window) : nullptr;
}

// Events of the frame go to the main panel's callback (menu commands always).
int frameEvent(QeWTComponent *frame, QeWTEvent *event) {
    auto *inst = static_cast<QeInstance *>(frame->userData);
    QeMainPanel *panel = inst ? inst->mainPanel : nullptr;
    if (!panel || (!panel->panel.head.eventHandler && event->code != QE_WT_EV_COMMAND)) return 0;
    return qeMainFrameEvent(&panel->panel.head, event);
}

void frameDestroyed(QeWTComponent *frame) {
    auto *inst = static_cast<QeInstance *>(frame->userData);
    if (inst && inst->frame == frame) inst->frame = nullptr;
}

void panelDestroyed(QeWTComponent *component) {
    auto *panel = reinterpret_cast<QeMainPanel *>(component);
    QeInstance *inst = panel->instance;
    if (!inst) return;
    qeSelectInstance(inst);
    qeMainExitWorld(inst);
    qeSetCurrentWorld(nullptr);
    if (inst->mainPanel == panel) inst->mainPanel = nullptr;
}

QeMainPanel *panelOfCurrent() {
    QeInstance *inst = qeGetCurrentInstance();
    return inst ? inst->mainPanel : nullptr;
}

// Until the message line is drawn, what it shows also goes to the log.
void setMessage(const char *text, int repeat) {
    QeMainPanel *panel = panelOfCurrent();
    if (!panel || !text) return;
    {
        std::lock_guard<std::mutex> hold(messageLock);
        if (std::strcmp(panel->message, text) == 0) return;
        std::snprintf(panel->message, sizeof panel->message, "%s", text);
        panel->messageRepeat = repeat;
    }
    qeLogMessage("%s", text);
}

} // namespace

QeWTFrame *qeUFcreateMainFrame(QeInstance *inst) {
    HWND browser = browserWindowOf(inst);
    RECT size{};
    if (!IsWindow(browser) || !GetClientRect(browser, &size)) return nullptr;
    QeWTFrame *frame = qeUFnewChildFrameWT(nullptr, browser, size.right, size.bottom, inst);
    if (!frame) return nullptr;
    qeUFsetEventHandlerWT(&frame->head, frameEvent);
    qeUFsetDestroyHookWT(&frame->head, frameDestroyed);
    inst->frame = &frame->head;
    QeMainPanel *panel = qeUFcreateMainPanel(frame, inst);
    if (!panel) {
        qeUFdeleteComponentWT(&frame->head);
        return nullptr;
    }
    inst->mainPanel = panel;
    return frame;
}

QeMainPanel *qeUFcreateMainPanel(QeWTFrame *frame, QeInstance *inst) {
    auto *panel = qeNew<QeMainPanel>();
    if (!panel) return nullptr;
    QeWTLayout *layout = qeUFnewBorderLayoutWT();
    if (!layout || !qeUFinitPanelWT(&panel->panel, &frame->head, frame->head.width,
                                    frame->head.height, 0, inst)) {
        qeFree(layout);
        qeFree(panel);
        return nullptr;
    }
    qeUFsetLayoutWT(&panel->panel.head, layout);
    panel->instance = inst;
    panel->turnPart = -1;
    qeUFaddComponentWT(&frame->head, &panel->panel.head, "Center");
    panel->view =
        qeUFnew3DWindowWT(&panel->panel.head, frame->head.width, frame->head.height, inst);
    if (!panel->view || !qeUFsetTimerWT(&frame->head, TICK_TIMER_ID, TICK_MS)) {
        // The panel is the frame's child now: it goes with the frame.
        return nullptr;
    }
    qeUFaddComponentWT(&panel->panel.head, &panel->view->head, "Center");
    // Files dropped on the view are opened as worlds.
    DragAcceptFiles(panel->view->head.window, 1);
    qeUFsetEventHandlerWT(&panel->panel.head, qeMainFrameEvent);
    qeUFsetDestroyHookWT(&panel->panel.head, panelDestroyed);
    if (inst->frameWindow) inst->frameWindow->hwnd = frame->head.window;
    if (inst->viewWindow) inst->viewWindow->hwnd = panel->view->head.window;
    return panel;
}

void qeUFregisterMainSlotsWT() {
    QeWTMessageSlots slots{};
    slots.key = [](QeInstance *inst, unsigned message, WPARAM vk, LPARAM) {
        if (vk > 255) return; // codes past the key bytes are not keys of the keyboard state
        message == WM_KEYDOWN ? qeInputKeyDown(inst, int(vk)) : qeInputKeyUp(inst, int(vk));
    };
    slots.waveOut = [](HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
        qeWinSoundWaveOutProc(hwnd, message, wparam, lparam);
    };
    qeUFsetMessageSlotsWT(&slots);
}

void qeUFlayoutPanels(QeInstance *inst) {
    if (inst) qeMainSvc().layoutPanels(inst);
}

void qeUFshow3DMessage(const char *text, const char *) {
    setMessage(text, 3);
}

void qeUFshowStatusMessage(const char *text, const char *) {
    setMessage(text, -1);
}

void qeUFshowStickyMessage(const char *text) {
    setMessage(text, -2);
}

int qeUFclear3DMessage(const char *text) {
    QeMainPanel *panel = panelOfCurrent();
    if (!panel) return -1;
    std::lock_guard<std::mutex> hold(messageLock);
    if (!text || std::strcmp(text, panel->message) == 0) panel->message[0] = '\0';
    return 0;
}

const char *qeUFget3DMessage() {
    QeMainPanel *panel = panelOfCurrent();
    return panel ? panel->message : "";
}

void qeUFredraw3DView(QeMainPanel *panel) {
    if (!panel || !panel->view || !panel->view->head.window) return;
    // The mouse moved since the last tick: navigation takes the last place.
    qeUFflushMouse3DWindowWT(panel->view);
    // A frame that would show what the window already shows is not drawn.
    if (qeUF3DWindowWantsFrameWT(panel->view))
        InvalidateRect(panel->view->head.window, nullptr, 0);
    else
        qeUFskip3DFrameWT(panel->view);
}
