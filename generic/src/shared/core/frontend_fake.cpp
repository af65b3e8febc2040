// frontend_fake.cpp: the recording front end for tests.
#include "frontend_fake.h"

namespace {

// The table's functions take no context argument, so they reach the fake through this pointer. It
// is null outside a fake's lifetime.
FakeFrontEnd *active = nullptr;

QeInstance *fakeInstance() { return active->instance; }
QeHwnd fakeFrame() { return active->frame; }
int fakeThreadKind() { return active->threadKind; }
// Also changes what qeGetCurrentInstance answers next.
void fakeSelect(QeInstance *i) {
    active->selected.push_back(i);
    active->instance = i;
}
void fakeClose() { ++active->closes; }
int fakeLog(const char *t) {
    if (!active->hasLogWindow) return -1;
    active->log.emplace_back(t);
    return 0;
}
int fakeBox(QeHwnd owner, const char *text, const char *caption, unsigned style) {
    active->boxes.push_back({owner, caption ? caption : "", text ? text : "", style});
    // Prepared answers are used up in order: with only QE_IDYES queued, the first box gets 6 and
    // the second 1.
    if (active->answers.empty()) return QE_IDOK;
    int a = active->answers.front();
    active->answers.pop_front();
    return a;
}
void fakeTrace(const char *t) { active->traces.emplace_back(t ? t : ""); }
void fakeViewSize(int *w, int *h) {
    *w = active->viewWidth;
    *h = active->viewHeight;
}

} // namespace

FakeFrontEnd::FakeFrontEnd() {
    // Set before the functions are installed, and cleared only after they are withdrawn, so none
    // of them finds it null.
    active = this;
    QeFrontEnd fe = {fakeInstance, fakeFrame, fakeThreadKind, fakeSelect,
                     fakeClose,    fakeLog,   fakeBox,        fakeTrace,
                     fakeViewSize};
    qeSetFrontEnd(&fe);
}

FakeFrontEnd::~FakeFrontEnd() {
    qeSetFrontEnd(nullptr);
    active = nullptr;
}
