// frameseam.h: what the instance layer asks of the browser frame: the
// program-wide start-up and shutdown, setting up and tearing down an instance,
// the frame inside the browser's window, the world loader and the per-tick
// work, as a table the frame registers.
//
// Until the frame exists, defaults stand in that are enough for a host to run
// an instance: the frame is a plain window filling the browser's window, with
// a 20 ms timer whose tick sends the queued URL requests, and the loader
// announces the world it was given and starts the instance's task thread on a
// scheduled loader thread; no world is read. A world's download only sets the
// load state: loading, then back to no world; one that does not come changes
// nothing more.
#pragma once

#include <cstdint>

struct QeInstance;

enum { QE_TICK_MS = 20, QE_TICK_TIMER_ID = 1 }; // the frame's tick and its timer

struct QeFrameServices {
    int (*globalInit)();                // program-wide start-up; -1 fails it
    void (*globalTerm)();               // program-wide shutdown
    int (*initInstance)(QeInstance *);  // registers and sets up an instance; 0 or -1
    void (*termInstance)(QeInstance *); // tears it down and unregisters it
    int (*buildFrame)(QeInstance *);    // builds the frame in the browser's window; 0 or -1
    void (*moveFrame)(QeInstance *, uint32_t width, uint32_t height); // resizes the frame
    void (*closeFrame)(QeInstance *);                                 // closes the frame's window
    int (*startLoader)(QeInstance *); // starts loading the world named in the record
    void (*tick)(QeInstance *);       // the per-tick work of an instance
    // A world's download began: the instance shows that it loads.
    void (*downloadStarted)(QeInstance *, const char *url);
    // It ended without reaching the loader: the instance is as before.
    void (*downloadEnded)(QeInstance *);
    // A world asked for did not come (the user was told why): the frame
    // shows what was asked for where no world is on view.
    void (*worldMissed)(QeInstance *, const char *url);
};

// Installs the frame's services; null members (or a null table) keep the defaults.
void qeSetFrameServices(const QeFrameServices *services);
// The services in force.
const QeFrameServices &qeFrame();
