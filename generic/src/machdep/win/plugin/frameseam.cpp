// frameseam.cpp: the registration point of the browser frame and the defaults
// that stand in for it.
#include "frameseam.h"

#include "instance.h"
#include "message.h"
#include "npapi.h"
#include "qealloc.h"
#include "qeflags.h"
#include "qetask.h"
#include "qethread.h"
#include "qeurlreq.h"
#include "surface.h"

namespace {

int defaultGlobalInit() {
    qeClearFlagById(QE_FLAG_WARNING); // the common error line is off unless asked for
    return 0;
}

void defaultGlobalTerm() {}

int defaultInitInstance(QeInstance *inst) {
    if (!inst) return -1;
    return qeRegisterInstance(inst);
}

void defaultTermInstance(QeInstance *inst) {
    qeUnregisterInstance(inst);
}

QeSurface *surfaceOf(QeInstance *inst) {
    return inst->window ? static_cast<QeSurface *>(inst->window->window) : nullptr;
}

void tickProc(void *data) {
    qeFrame().tick(static_cast<QeInstance *>(data));
}

// The frame is the browser's window itself; its timer drives the ticks.
int defaultBuildFrame(QeInstance *inst) {
    QeSurface *surface = surfaceOf(inst);
    if (!surface) return -1;
    inst->frameWindow = qeNew<QeWindowRecord>();
    inst->viewWindow = qeNew<QeWindowRecord>();
    if (!inst->frameWindow || !inst->viewWindow) return -1;
    inst->frameWindow->hwnd = surface;
    inst->viewWindow->hwnd = surface;
    return qeSurfaceSetTimer(surface, QE_TICK_TIMER_ID, QE_TICK_MS, tickProc, inst);
}

void defaultMoveFrame(QeInstance *, uint32_t, uint32_t) {} // the browser sizes the surface

void defaultCloseFrame(QeInstance *inst) {
    if (inst->frameWindow && inst->frameWindow->hwnd)
        qeSurfaceKillTimer(static_cast<QeSurface *>(inst->frameWindow->hwnd), QE_TICK_TIMER_ID);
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

const QeFrameServices defaults = {defaultGlobalInit,   defaultGlobalTerm,  defaultInitInstance,
                                  defaultTermInstance, defaultBuildFrame,  defaultMoveFrame,
                                  defaultCloseFrame,   defaultStartLoader, defaultTick};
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
}

const QeFrameServices &qeFrame() {
    return current;
}
