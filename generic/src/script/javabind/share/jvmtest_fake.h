// jvmtest_fake.h: what the binding's tests need around a Java virtual machine:
// starting it once per process with the plug-in's jar and the tests' probe
// class, choosing between Java and native threads, and a log that worker
// threads may write to.
#pragma once

#include <mutex>
#include <string>
#include <vector>

// Starts the virtual machine (once per process) and registers the plug-in's
// classes; true when both worked. The first start prints its time.
bool qeTestStartJava();
// The bridge makes Java threads (true, the machine must run) or native ones.
void qeTestUseJava(bool on);

// Log lines of the plug-in, recorded under a lock while it lives.
struct QeFrontEnd;
struct TestLog {
    // Installs itself as the front end's log window, over base's other
    // functions when given.
    explicit TestLog(const QeFrontEnd *base = nullptr);
    ~TestLog();                              // restores the default front end
    bool has(const std::string &part) const; // some line contains part
    std::vector<std::string> lines() const;  // every line so far

    mutable std::mutex lock;        // worker threads log too
    std::vector<std::string> saved; // the lines
};
