// frameseam.cpp: the registration point of the browser frame and the defaults
// that stand in for it.
#include "frameseam.h"

#include "instance.h"
#include "message.h"
#include "npapi.h"
#include "qealloc.h"
#include "qeflags.h"
#include "qeinit.h"
#include "qesyncqueue.h"
#include "qetask.h"
#include "qethread.h"
#include "qeurlreq.h"
#include "window.h"

namespace {

bool started = false; // the stand-in's start-up ran

int defaultGlobalInit() {
    qeClearFlagById(QE_FLAG_WARNING); // the common error line is off unless asked for
    qeThreadGlobalInit();
    qeCreateQueueLocks();
    started = true;
    // Without the message file the plug-in still runs.
    return qeInit() == 0 ? 0 : -1;
}

void defaultGlobalTerm() {
    if (!started) return;
    started = false;
    qeTerm();
    qeDeleteQueueLocks();
    qeThreadGlobalTerm();
}

int defaultInitInstance(QeInstance *inst) {
    if (!inst) return -1;
    return qeRegisterInstance(inst);
}

void defaultTermInstance(QeInstance *inst) {
    qeUnregisterInstance(inst);
}

const char *const defaultFrameClass = "QeDefaultFrame";

// The stand-in frame's window: its timer is the instance's tick.
LRESULT defaultFrameProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    auto *inst = reinterpret_cast<QeInstance *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (message == WM_CREATE) {
        auto *cs = reinterpret_cast<CREATESTRUCTA *>(lparam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<intptr_t>(cs->lpCreateParams));
        return 0;
    }
    if (message == WM_TIMER && wparam == QE_TICK_TIMER_ID && inst) {
        qeFrame().tick(inst);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// The frame is a window of the browser's window's size; its timer drives the ticks.
int defaultBuildFrame(QeInstance *inst) {
    HWND browser = inst->window ? static_cast<HWND>(inst->window->window) : nullptr;
    if (!IsWindow(browser)) return -1;
    WNDCLASSA cls{defaultFrameClass, defaultFrameProc};
    RegisterClassA(&cls); // made once; later calls find it taken
    inst->frameWindow = qeNew<QeWindowRecord>();
    inst->viewWindow = qeNew<QeWindowRecord>();
    if (!inst->frameWindow || !inst->viewWindow) return -1;
    RECT size{};
    GetClientRect(browser, &size);
    HWND frame = CreateWindowExA(0, defaultFrameClass, "", WS_CHILD | WS_VISIBLE, 0, 0, size.right,
                                 size.bottom, browser, inst);
    if (!frame) return -1;
    inst->frameWindow->hwnd = frame;
    inst->viewWindow->hwnd = frame;
    return SetTimer(frame, QE_TICK_TIMER_ID, QE_TICK_MS, nullptr) ? 0 : -1;
}

void defaultMoveFrame(QeInstance *inst, uint32_t width, uint32_t height) {
    if (inst->frameWindow)
        MoveWindow(static_cast<HWND>(inst->frameWindow->hwnd), 0, 0, int(width), int(height), 1);
}

void defaultCloseFrame(QeInstance *inst) {
    if (inst->frameWindow) DestroyWindow(static_cast<HWND>(inst->frameWindow->hwnd));
}

// The loader: loads of all instances run one after another; each starts its
// instance's task thread. There is no world reader yet, so nothing is read.
void loaderProc(QeInstance *inst) {
    if (qeThreadWaitExclusive() == 0) qeStartTaskThread(inst);
    qeThreadDoneExclusive(1);
    qeThreadExit();
}

int defaultStartLoader(QeInstance *inst) {
    // Told here, on the browser thread: the record may receive the next world
    // while the loader waits for its turn.
    qeLogMessage("Loading %s", inst->worldUrl);
    inst->loadState = 1;
    return qeCreateThread(loaderProc, inst, QE_THREAD_LOADER) ? 0 : -1;
}

void defaultTick(QeInstance *inst) {
    qeSelectInstance(inst);
    qePluginSendUrlRequest();
}

void defaultDownloadStarted(QeInstance *inst, const char *) {
    inst->loadState = 3;
}

void defaultDownloadEnded(QeInstance *inst) {
    inst->loadState = 1;
}

void defaultWorldMissed(QeInstance *, const char *) {}

const QeFrameServices defaults = {defaultGlobalInit,      defaultGlobalTerm,   defaultInitInstance,
                                  defaultTermInstance,    defaultBuildFrame,   defaultMoveFrame,
                                  defaultCloseFrame,      defaultStartLoader,  defaultTick,
                                  defaultDownloadStarted, defaultDownloadEnded,
                                  defaultWorldMissed};
QeFrameServices current = defaults;

} // namespace

void qeSetFrameServices(const QeFrameServices *s) {
    current = defaults;
    if (!s) return;
    if (s->globalInit) current.globalInit = s->globalInit;
    if (s->globalTerm) current.globalTerm = s->globalTerm;
    if (s->initInstance) current.initInstance = s->initInstance;
    if (s->termInstance) current.termInstance = s->termInstance;
    if (s->buildFrame) current.buildFrame = s->buildFrame;
    if (s->moveFrame) current.moveFrame = s->moveFrame;
    if (s->closeFrame) current.closeFrame = s->closeFrame;
    if (s->startLoader) current.startLoader = s->startLoader;
    if (s->tick) current.tick = s->tick;
    if (s->downloadStarted) current.downloadStarted = s->downloadStarted;
    if (s->downloadEnded) current.downloadEnded = s->downloadEnded;
    if (s->worldMissed) current.worldMissed = s->worldMissed;
}

const QeFrameServices &qeFrame() {
    return current;
}
