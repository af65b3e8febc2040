// framerun_fake.cpp: the test driver of the browser frame.
#include "framerun_fake.h"

#include "frameseam.h"
#include "frontend.h"
#include "instance.h"
#include "pref.h"
#include "qeclock.h"
#include "qemain.h"
#include "qemainsvc.h"
#include "qetask.h"
#include "registry.h"
#include "window.h"

#include <chrono>
#include <fstream>
#include <thread>

// Drives a plug-in run on a clock that stands still unless a test moves it. The constructor
// installs the clock, store and frame before the plug-in starts, and the destructor takes them
// away after it has stopped. Worlds are written to the run's own folder, delivered as file URLs
// and loaded in real time, while each tick moves the plug-in's time by 20 ms. The time is static
// because the clock callbacks capture nothing and can't reach a particular FrameRun.
uint64_t FrameRun::nowMs = 0;

namespace {

template <class F> bool waitUntil(F done) {
    // Measured on the steady clock, since nowMs doesn't move during a wait and could never reach a
    // deadline.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

FrameRun::FrameRun() {
    nowMs = 1'000'000'000'000; // a calendar time in 2001
    qeSetClockSource([] { return nowMs; });
    // Messages come at the same time: a click is timed as the test steps.
    qeWinSetClock([] { return nowMs; });
    qeRegSetStorePath(dir.file("registry").c_str());
    qeResetPreferences();
    qeMainRegisterFrame();
    run = std::make_unique<PluginRun>();
}

FrameRun::~FrameRun() {
    // The plug-in goes first, so its shutdown still finds the clock, the store and the services it
    // ran with.
    run.reset();
    qeSetFrameServices(nullptr);
    qeSetMainServices(nullptr);
    qeMainSetStepObserver(nullptr);
    qeResetPreferences();
    qeRegSetStorePath(nullptr);
    qeSetClockSource(nullptr);
    qeWinSetClock(nullptr);
}

NPP FrameRun::open(int width, int height) {
    NPP npp = run->newInstance(NP_FULL, width, height);
    run->pump(0);
    return npp;
}

QeInstance *FrameRun::record(NPP npp) {
    return PluginRun::record(npp);
}

std::string FrameRun::write(const std::string &name, const std::string &text) {
    std::string path = dir.file(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

void FrameRun::deliver(NPP npp, const std::string &path) {
    run->deliver(npp, ("file://" + path).c_str(), path.c_str());
}

bool FrameRun::openWorld(NPP npp, const std::string &name, const std::string &text) {
    QeInstance *inst = record(npp);
    deliver(npp, write(name, text));
    if (!waitLoaded(inst)) return false;
    tick(inst, 2);
    qeSelectInstance(inst);
    return true;
}

bool FrameRun::waitLoaded(QeInstance *inst) {
    return waitUntil([inst] { return !inst->loaderThread && inst->loadState != 3; });
}

bool FrameRun::waitIdle(QeInstance *inst) {
    return waitUntil([inst] { return qeTaskQueueCount(inst, -1) == 0; });
}

void FrameRun::tick(QeInstance *inst, int n) {
    for (int i = 0; i < n; ++i) {
        // The clock moves before the windows are pumped, so whatever the pump triggers already
        // reads the new time.
        nowMs += 20;
        run->pump(20);
        waitIdle(inst);
    }
}

std::vector<uint32_t> FrameRun::picture(NPP npp, int *width, int *height) {
    HWND browser = nullptr;
    for (auto &fi : run->instances)
        if (&fi->npp == npp) browser = fi->hwnd;
    InvalidateRect(browser, nullptr, 1);
    run->pump(0);
    const uint32_t *pixels = qeWinPixels(browser, width, height);
    if (!pixels) return {};
    return std::vector<uint32_t>(pixels, pixels + size_t(*width) * size_t(*height));
}
