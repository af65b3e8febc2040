// pluginrun_fake.h: a loaded plug-in for tests, driven as the browser drives
// it: entry points, start-up, instances with windows, and shutdown at the end;
// and a recording frame that notes what the instance layer asked of it.
#pragma once

#include "frameseam.h"
#include "npapi.h"
#include "npbrowser_fake.h"
#include "window.h"

#include <memory>
#include <string>
#include <vector>

struct QeInstance;

// A frame that records its calls; building, closing, set-up and tear-down still
// run the frame in force before it, the loader only records.
struct FakeFrame {
    int builds = 0;                                   // frames built
    int closes = 0;                                   // frames closed
    int terms = 0;                                    // instances torn down
    std::vector<std::pair<uint32_t, uint32_t>> moves; // sizes the frame was moved to
    std::vector<std::string> loads;                   // world URL of each loader start
    std::vector<std::string> loadFiles;               // browser file of each loader start
    int globalInitResult = 0;                         // what the start-up answers
    int globalTerms = 0;                              // shutdowns

    FakeFrame();          // installs itself (one at a time)
    ~FakeFrame();         // restores the frame in force before
    QeFrameServices base; // the frame in force before
};

// One instance as the browser holds it.
struct FakeInstance {
    NPP_t npp{};         // the browser's handle
    HWND hwnd = nullptr; // its window, a top-level window of the run's display
    NPWindow window{};   // the window record handed to the plug-in
};

struct PluginRun {
    FakeBrowser browser;
    NPPluginFuncs table{};
    std::vector<std::unique_ptr<FakeInstance>> instances;
    QeWinDisplay *display; // the browser's windows, headless
    uint64_t nowMs = 0;    // the display's time

    // Gets the entry points, starts the plug-in and records its reports.
    PluginRun();
    // Destroys the instances left and shuts the plug-in down.
    ~PluginRun();
    // A new instance in that mode, given a window of that size.
    NPP newInstance(uint16_t mode = NP_FULL, int width = 640, int height = 480);
    // Moves the display's time on by ms and pumps its windows once.
    void pump(uint64_t ms = 0);
    void destroy(NPP npp);
    static QeInstance *record(NPP npp) { return static_cast<QeInstance *>(npp->pdata); }
    // Delivers url as file (null: no file) the way a browser does.
    void deliver(NPP npp, const char *url, const char *file);
    // Ends the stream of url with that reason, and why when the browser says
    // it (as our host does in the stream's headers).
    void endStream(NPP npp, const char *url, NPReason reason, const char *why = nullptr);
};
