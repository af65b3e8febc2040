// framerun_fake.h: a plug-in run with the browser frame in place, for tests:
// a key store and a folder of world files of its own, a clock the test steps,
// instances in headless windows, and helpers that deliver worlds, wait for the
// loader and the task thread, run ticks and read the view's pixels.
#pragma once

#include "pluginrun_fake.h"
#include "tempdir_fake.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct QeInstance;

struct FrameRun {
    TempDir dir;                    // world files and the key store
    std::unique_ptr<PluginRun> run; // the plug-in, started with the frame

    // Registers the frame, then starts the plug-in (services set before stay).
    FrameRun();
    // Shuts the plug-in down; the stand-in frame and default services return.
    ~FrameRun();

    // A full-page instance with a window of that size, and its record.
    NPP open(int width = 160, int height = 120);
    static QeInstance *record(NPP npp);
    // Writes a file into the folder; its path.
    std::string write(const std::string &name, const std::string &text);
    // The browser delivers the file as the world of its "file:" URL.
    void deliver(NPP npp, const std::string &path);
    // Writes the world, delivers it, waits for its load, runs two ticks and
    // makes the instance current: false when the load did not end.
    bool openWorld(NPP npp, const std::string &name, const std::string &text);
    // Waits until the instance's loader has ended; false after 30 s.
    bool waitLoaded(QeInstance *inst);
    // Waits until the instance's task queue is empty; false after 30 s.
    bool waitIdle(QeInstance *inst);
    // n ticks of 20 ms on the clock and the windows, each followed by the
    // task thread's work.
    void tick(QeInstance *inst, int n);
    // The browser window's picture after a fresh paint (0x00BBGGRR, rows from
    // the top).
    std::vector<uint32_t> picture(NPP npp, int *width, int *height);

    static uint64_t nowMs; // the clock the plug-in reads
};
