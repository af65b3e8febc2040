// pfmessage_fake.h: a recording stand-in for the numbered-message table, the
// "Verbose" preference and the 3-D message line, for the reader's tests.
//
// Each message number the reader uses has a test text that shows its
// arguments ("210 line=%lu node=%s parent=%s field=%s"), so that a test sees
// which message went out and with what.
#pragma once

#include <string>
#include <vector>

struct FakeMessages {
    std::vector<int> numbers;         // message numbers formatted, in order
    std::vector<std::string> texts;   // their formatted texts
    std::vector<std::string> shown3D; // lines shown in the 3-D message line
    int verbose = 0;                  // what the "Verbose" preference answers

    FakeMessages();  // registers itself (one at a time)
    ~FakeMessages(); // unregisters
    // Forgets the messages recorded so far.
    void clear();
    // How often message n was formatted.
    int count(int n) const;
    // The last text of message n, "" when none.
    std::string last(int n) const;
};
