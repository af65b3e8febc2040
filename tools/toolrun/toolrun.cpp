// toolrun.cpp: the tools' front end.
#include "toolrun.h"

#include "frontend.h"
#include "instance.h"
#include "msgtable.h"
#include "mwaucl.h"
#include "mwintp.h"
#include "mwkinds.h"
#include "mwsund.h"
#include "objfield.h"
#include "pfstandin.h"
#include "qeflags.h"
#include "registry.h"
#include "timesensor.h"
#include "wwwanchor.h"

namespace {

// The run in progress.
struct ToolRun {
    QeInstance *instance = nullptr; // answered as the current instance
    std::string *out = nullptr;     // where lines go
};
ToolRun run;

QeInstance *currentInstance() {
    return run.instance;
}

int logLine(const char *text) {
    qeToolRunWrite(text ? text : "");
    return 0;
}

int box(QeHwnd, const char *text, const char *caption, unsigned) {
    qeToolRunWrite(std::string(caption ? caption : "") + ": " + (text ? text : ""));
    return QE_IDOK;
}

void noClose() {}

void viewSize(int *width, int *height) {
    *width = run.instance ? run.instance->viewportWidth : 0;
    *height = run.instance ? run.instance->viewportHeight : 0;
}

} // namespace

void qeToolRunBegin(QeInstance *inst, std::string *out) {
    run = {inst, out};
    // The user's preferences are read as they are; a default written on first
    // use stays in memory: a tool writes nothing of the user's.
    qeRegKeepInMemory(1);
    QeFrontEnd fe{};
    fe.currentInstance = currentInstance;
    fe.logWinAppendText = logLine;
    fe.messageBox = box;
    fe.postCloseFrame = noClose;
    fe.get3DWindowSize = viewSize;
    qeSetFrontEnd(&fe);
    qeResetFlags();
    qeSetFlagById(QE_FLAG_WARNING);
    qeGFinitMessageTable();
}

void qeToolRunEnd() {
    qeGFfreeMessageTable();
    qeSetFrontEnd(nullptr);
    qeResetFlags();
    qeRegKeepInMemory(0);
    run = {};
}

void qeToolRunWrite(const std::string &text) {
    if (!run.out) return;
    *run.out += text;
    if (run.out->empty() || run.out->back() != '\n') *run.out += '\n';
}

void qeToolRunRegisterLoad() {
    qeGFregisterAttrNodeFieldAccess();
    qeGFregisterInterpolatorFieldAccess();
    qeGFregisterSoundFieldAccess();
    qeGFregisterAudioClipFieldAccess();
    qeGFregisterTimeSensorFieldAccess();
    qeGFregisterObjectFieldAccess();
    qePFregisterStandInClasses();
    qeRegisterWWWRecords();
}
