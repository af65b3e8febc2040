// pfmessage_fake.h: numbered messages for the reader's tests: an installation
// folder whose message table holds test texts that show their arguments
// ("210 line=%ld node=%s parent=%s field=%s"), English as the language, an
// empty preference store ("Verbose" off until asked) and a recording 3-D
// message line.
#pragma once

#include "frontend_fake.h"
#include "tempdir_fake.h"

#include <string>
#include <vector>

struct FakeMessages {
    const FakeFrontEnd &fe;           // whose log the numbered messages reach
    TempDir home;                     // the installation folder
    EnvGuard qeHome;                  // QE_HOME naming it
    EnvGuard lcAll, lcMessages, lang; // the user's language: English
    std::vector<std::string> shown3D; // texts shown in the 3-D message line
    size_t from = 0;                  // log lines before this one are forgotten

    explicit FakeMessages(const FakeFrontEnd &fe); // loads the table, installs the line
    ~FakeMessages();
    // Turns the "Verbose" preference on or off.
    void setVerbose(bool on);
    // Forgets the messages so far.
    void clear();
    // Numbers of the numbered messages logged since the last clear, in order.
    std::vector<int> numbers() const;
    // How often message n was logged.
    int count(int n) const;
    // The text of the last message n, without its file part; "" when none.
    std::string last(int n) const;
};
