// npbrowser_fake.h: a recording browser for tests of the plug-in: its function
// table (the URL requests it was given, the blocks it allocated) and what the
// plug-in showed the user (log lines and boxes), while the plug-in's own
// instance services stay in force. A stream the plug-in ends ends at once, as
// in a browser: the plug-in hears it through NPP_DestroyStream.
#pragma once

#include "npapi.h"

#include <mutex>
#include <string>
#include <vector>

// One NPN_GetURL call.
struct FakeGetUrl {
    NPP npp;            // instance that asked
    std::string url;    // URL asked for
    bool hasTarget;     // a target was given
    std::string target; // the target, when given
};

struct FakeBrowser {
    NPNetscapeFuncs funcs{};               // the table given to NP_Initialize
    NPError getUrlResult = NPERR_NO_ERROR; // what geturl answers
    bool failAlloc = false;                // memalloc answers null
    JRIEnv *javaEnv = nullptr;             // what getJavaEnv answers

    FakeBrowser(); // fills the table and becomes the active browser (one at a time)
    ~FakeBrowser();

    // Copies of the records, taken under the lock: worker threads log meanwhile.
    std::vector<FakeGetUrl> getUrls() const; // every geturl call, oldest first
    std::vector<std::string> ended() const;  // "URL reason" of each stream the plug-in ended
    size_t getUrlCount() const;              // how many there were
    int liveBlocks() const;                  // blocks allocated and not yet freed
    std::vector<std::string> log() const;    // plug-in log lines
    std::vector<std::string> boxes() const;  // "caption|text" of each box
    // Installs the plug-in's instance services with recording log and boxes
    // (call after NP_Initialize, which installs the plug-in's own front end).
    void recordReports();

    mutable std::mutex lock;           // guards the records below
    std::vector<FakeGetUrl> calls;     // geturl calls
    std::vector<std::string> endings;  // destroystream calls, as ended() gives them
    int blocks = 0;                    // live blocks of memalloc
    std::vector<std::string> logLines; // log lines
    std::vector<std::string> boxLines; // boxes as "caption|text"
};

// True when some log line contains every one of the given words.
bool fakeLogHas(const FakeBrowser &b, std::initializer_list<const char *> words);
