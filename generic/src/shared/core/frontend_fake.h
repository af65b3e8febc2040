// frontend_fake.h: a recording front end for tests: every box (owner,
// caption, text, style), log line, trace line and frame close it was asked for.
#pragma once

#include "frontend.h"
#include "instance.h"

#include <deque>
#include <string>
#include <vector>

struct FakeBox {
    QeHwnd owner;        // owner window given
    std::string caption; // the box's title
    std::string text;    // the box's text
    unsigned style;      // MB_* style
};

struct FakeFrontEnd {
    QeInstance *instance = nullptr;   // what qeGetCurrentInstance answers
    QeHwnd frame = nullptr;           // what qeGetFrameHwnd answers
    int threadKind = 0;               // what qeThreadGetKind answers
    bool hasLogWindow = true;         // whether log lines are taken
    std::deque<int> answers;          // box answers to give, IDOK when empty
    std::vector<FakeBox> boxes;       // boxes shown
    std::vector<std::string> log;     // log-window lines
    std::vector<std::string> traces;  // debugger output
    int closes = 0;                   // frame closes posted
    std::vector<QeInstance *> selected; // instances selected again
    int viewWidth = 0;                  // what qeMainGet3DWindowSize answers
    int viewHeight = 0;                 // its height

    FakeFrontEnd();  // installs itself as the front end (one at a time)
    ~FakeFrontEnd(); // restores the defaults
    // The last log line, "" when none.
    std::string lastLog() const { return log.empty() ? std::string() : log.back(); }
};
