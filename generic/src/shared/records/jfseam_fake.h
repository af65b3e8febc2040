// jfseam_fake.h: a recording Java binding for tests: each Script asked for
// gets a distinct object, and every call is kept in order.
#pragma once

#include "jfseam.h"

#include <functional>
#include <string>
#include <vector>

// One event handed to a Script's object.
struct FakeJavaEvent {
    QeMwScript *script; // the Script
    std::string name;   // the eventIn's name
    void *eventIn;      // the eventIn entry handed over
    double time;        // the time stamp, in seconds
};

struct FakeJava {
    std::vector<QeMwScript *> instantiated; // Scripts given an object, in order
    std::vector<std::string> urls;          // the code URL of each
    std::vector<FakeJavaEvent> events;      // events delivered, in order
    std::vector<QeMwScript *> shutDown;     // Scripts shut down, in order
    int objects = 0;                        // objects handed out
    int invokeStatus = 0;                   // what an event delivery answers
    // What the Script's code does with an event, as its Java object would
    // (send eventOuts ...); its answer replaces invokeStatus. Empty: nothing.
    std::function<int(const FakeJavaEvent &)> onInvoke;

    FakeJava();  // installs itself (one at a time)
    ~FakeJava(); // takes the binding back
    FakeJava(const FakeJava &) = delete;
    FakeJava &operator=(const FakeJava &) = delete;
};
