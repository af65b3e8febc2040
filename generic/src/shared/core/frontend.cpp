// frontend.cpp: the registration point of the front end and its defaults.
#include "frontend.h"

#include "instance.h"

#include <cstdio>
#include <mutex>

namespace {

QeInstance *noInstance() { return nullptr; }
QeHwnd noWindow() { return nullptr; }
int noThreadKind() { return 0; }
void ignoreInstance(QeInstance *) {}
void noFrameToClose() {}
int noLogWindow(const char *) { return -1; }
// Answers QE_IDOK whatever the style, even to a QE_MB_YESNO box, so no caller gets QE_IDYES or
// QE_IDNO from it. Null strings are replaced because %s must not be given one.
int answerOk(QeHwnd, const char *text, const char *caption, unsigned) {
    std::fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
    return QE_IDOK;
}
void traceToStderr(const char *text) { std::fputs(text ? text : "", stderr); }
void noView(int *width, int *height) {
    if (width) *width = 0;
    if (height) *height = 0;
}

// The initialisers are positional: their order must follow the members of QeFrontEnd.
const QeFrontEnd defaults = {noInstance, noWindow,    noThreadKind, ignoreInstance,
                             noFrameToClose, noLogWindow, answerOk,   traceToStderr,
                             noView};
// No member is ever null, which is why the forwarders below call without checking.
QeFrontEnd current = defaults;

// The critical-section count lock: guards every instance's busy counter, a
// word shared by the loader, the browser thread and the threads that draw.
std::mutex countLock;

} // namespace

// Starts again from the defaults, not from the table in force. Installing only messageBox and then
// only debugOutput therefore leaves messageBox back at answerOk. The pointers are copied, so the
// caller's table may be a local.
void qeSetFrontEnd(const QeFrontEnd *fe) {
    current = defaults;
    if (!fe) return;
    if (fe->currentInstance) current.currentInstance = fe->currentInstance;
    if (fe->frameHwnd) current.frameHwnd = fe->frameHwnd;
    if (fe->threadKind) current.threadKind = fe->threadKind;
    if (fe->selectInstance) current.selectInstance = fe->selectInstance;
    if (fe->postCloseFrame) current.postCloseFrame = fe->postCloseFrame;
    if (fe->logWinAppendText) current.logWinAppendText = fe->logWinAppendText;
    if (fe->messageBox) current.messageBox = fe->messageBox;
    if (fe->debugOutput) current.debugOutput = fe->debugOutput;
    if (fe->get3DWindowSize) current.get3DWindowSize = fe->get3DWindowSize;
}

QeFrontEnd qeFrontEndInForce() { return current; }

QeInstance *qeGetCurrentInstance() { return current.currentInstance(); }
QeHwnd qeGetFrameHwnd() { return current.frameHwnd(); }
int qeThreadGetKind() { return current.threadKind(); }
void qeSelectInstance(QeInstance *inst) { current.selectInstance(inst); }
void qeWFpostCloseFrame() { current.postCloseFrame(); }
// Null text gets -1 here, so a registered function can use its argument unchecked.
int qeLogWinAppendText(const char *text) { return text ? current.logWinAppendText(text) : -1; }

int qeSysMessageBox(QeHwnd owner, const char *text, const char *caption, unsigned style) {
    return current.messageBox(owner, text, caption, style);
}

void qeSysDebugOutput(const char *text) { current.debugOutput(text); }

void qeSetCriticalSection(int raise) {
    QeInstance *inst = qeGetCurrentInstance();
    if (!inst) {
        qeSysDebugOutput("qeGetCriticalSection: non instance\n");
        return;
    }
    // Noted under the lock but traced after it is released, since the registered trace function
    // may itself ask for the busy state, and the lock is not recursive.
    bool underflow = false;
    qeLockCriticalSectionCount();
    if (raise)
        ++inst->busy;
    else if (inst->busy > 0)
        --inst->busy;
    else
        underflow = true;
    qeUnlockCriticalSectionCount();
    if (underflow) qeSysDebugOutput("qeSetCriticalSection: busy counter is already 0\n");
}

int qeGetCriticalSection() {
    QeInstance *inst = qeGetCurrentInstance();
    if (!inst) {
        qeSysDebugOutput("qeGetCriticalSection: non instance\n");
        return 0;
    }
    qeLockCriticalSectionCount();
    // Nested raises collapse to a flag: a counter of 3 answers 1.
    const int busy = inst->busy != 0 ? 1 : 0;
    qeUnlockCriticalSectionCount();
    return busy;
}

// The thread that locks must also be the one that unlocks, as std::mutex requires.
void qeLockCriticalSectionCount() {
    countLock.lock();
}
void qeUnlockCriticalSectionCount() {
    countLock.unlock();
}

void qeMainGet3DWindowSize(int *width, int *height) {
    current.get3DWindowSize(width, height);
}
