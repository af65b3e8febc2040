// pluginrun_fake.cpp: the test driver of the plug-in and the recording frame.
#include "pluginrun_fake.h"

#include "npentry.h"
#include "instance.h"

#include <algorithm>

namespace {

// The service functions are plain pointers and some take no argument, so they find their FakeFrame
// here. That allows one FakeFrame at a time.
FakeFrame *activeFrame = nullptr;

// The real start-up runs even when a failure is to be reported, so the globalTerm that follows has
// something to undo.
int fakeGlobalInit() {
    activeFrame->base.globalInit();
    return activeFrame->globalInitResult;
}
void fakeGlobalTerm() {
    ++activeFrame->globalTerms;
    activeFrame->base.globalTerm();
}
int fakeInit(QeInstance *inst) {
    return activeFrame->base.initInstance(inst);
}
void fakeTerm(QeInstance *inst) {
    ++activeFrame->terms;
    activeFrame->base.termInstance(inst);
}
int fakeBuild(QeInstance *inst) {
    ++activeFrame->builds;
    return activeFrame->base.buildFrame(inst);
}
// Only noted: unlike the build and close calls, the move is not passed on to the base frame.
void fakeMove(QeInstance *, uint32_t w, uint32_t h) {
    activeFrame->moves.push_back({w, h});
}
void fakeClose(QeInstance *inst) {
    ++activeFrame->closes;
    activeFrame->base.closeFrame(inst);
}
// Notes what would have been loaded and reports success without starting a loader.
int fakeStartLoader(QeInstance *inst) {
    activeFrame->loads.push_back(inst->worldUrl);
    activeFrame->loadFiles.push_back(inst->browserFile);
    return 0;
}

} // namespace

// base takes the current services before they are replaced, so the wrappers can call them and the
// destructor can put them back.
FakeFrame::FakeFrame() : base(qeFrame()) {
    activeFrame = this;
    QeFrameServices s = {fakeGlobalInit, fakeGlobalTerm,  fakeInit, fakeTerm, fakeBuild, fakeMove,
                         fakeClose,      fakeStartLoader, nullptr,  nullptr,  nullptr, nullptr};
    qeSetFrameServices(&s);
}

FakeFrame::~FakeFrame() {
    // The old services return first; a service call made after activeFrame is cleared would go
    // through null.
    qeSetFrameServices(&base);
    activeFrame = nullptr;
}

// The table's size must be set before NP_GetEntryPoints, which refuses a size of 0. recordReports
// comes last because NP_Initialize installs the plug-in's own front end.
PluginRun::PluginRun() : display(qeWinOpenDisplay(1)) {
    table.size = sizeof table;
    NP_GetEntryPoints(&table);
    NP_Initialize(&browser.funcs);
    browser.recordReports();
}

PluginRun::~PluginRun() {
    // destroy removes the entry from the list, which ends the loop. This has to precede
    // NP_Shutdown, since freeing a record needs the browser's table.
    while (!instances.empty())
        destroy(&instances.back()->npp);
    NP_Shutdown();
    qeWinCloseDisplay(display);
}

// Time is simulated and adds up: pump(100) and then pump(50) run the display at 150 ms past the
// start.
void PluginRun::pump(uint64_t ms) {
    nowMs += ms;
    qeWinPump(display, nowMs);
}

NPP PluginRun::newInstance(uint16_t mode, int width, int height) {
    // Each instance has its own heap block, so the returned NPP and the window address kept by the
    // plug-in stay valid when the vector grows.
    instances.push_back(std::make_unique<FakeInstance>());
    FakeInstance &fi = *instances.back();
    fi.hwnd = qeWinCreateTopLevel(display, nullptr, "", width, height, nullptr);
    fi.window = {fi.hwnd, 0, 0, uint32_t(width), uint32_t(height)};
    char type[] = "x-world/x-vrml";
    table.newp(type, &fi.npp, mode, 0, nullptr, nullptr, nullptr);
    table.setwindow(&fi.npp, &fi.window);
    return &fi.npp;
}

void PluginRun::destroy(NPP npp) {
    // The plug-in goes first, because it still reads and clears pdata in the FakeInstance erased
    // next.
    table.destroy(npp, nullptr);
    instances.erase(std::remove_if(instances.begin(), instances.end(),
                                   [npp](const auto &fi) { return &fi->npp == npp; }),
                    instances.end());
}

// Plays a successful download in the browser's order: stream opened, file handed over, stream
// ended with NPRES_DONE.
void PluginRun::deliver(NPP npp, const char *url, const char *file) {
    NPStream stream{};
    stream.url = url;
    uint16_t stype = NP_NORMAL;
    char type[] = "x-world/x-vrml";
    table.newstream(npp, type, &stream, 0, &stype);
    table.asfile(npp, &stream, file);
    table.destroystream(npp, &stream, NPRES_DONE);
}

// Ends a stream without a file. The text in why travels in the headers field, which
// NPP_DestroyStream passes on with the reason.
void PluginRun::endStream(NPP npp, const char *url, NPReason reason, const char *why) {
    NPStream stream{};
    stream.url = url;
    stream.headers = why;
    table.destroystream(npp, &stream, reason);
}
