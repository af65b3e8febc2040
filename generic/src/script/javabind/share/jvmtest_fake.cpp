// jvmtest_fake.cpp: the tests' virtual machine and log.
#include "jvmtest_fake.h"

#include "frontend.h"
#include "jfclasses.h"
#include "jvm.h"
#include "qejf.h"

#include <cstdio>

namespace {

// Set by TestLog's constructor and cleared by its destructor. Only the saved lines are under a
// lock, not this pointer, so threads that log must be done before the log is destroyed.
TestLog *activeLog = nullptr;

int record(const char *text) {
    if (!activeLog) return -1;
    std::lock_guard<std::mutex> hold(activeLog->lock);
    activeLog->saved.emplace_back(text);
    return 0;
}

} // namespace

bool qeTestStartJava() {
    // The initialiser of a static local runs once, so a failed start is remembered too: later
    // calls answer false without another try.
    static bool ready = [] {
        std::string error;
        if (jriStartJavaVM(QE_TEST_CLASS_PATH, &error) != 0) {
            std::fprintf(stderr, "no Java virtual machine: %s\n", error.c_str());
            return false;
        }
        std::printf("Java virtual machine %s started in %llu ms\n", jriLibjvmPath().c_str(),
                    static_cast<unsigned long long>(jriStartUpMs()));
        return qeJFregisterClasses(jriCurrentEnv()) != nullptr;
    }();
    return ready;
}

void qeTestUseJava(bool on) {
    qeJFsetEnvSource(on ? jriCurrentEnv : nullptr);
}

TestLog::TestLog(const QeFrontEnd *base) {
    activeLog = this;
    QeFrontEnd fe = base ? *base : QeFrontEnd{};
    fe.logWinAppendText = record;
    qeSetFrontEnd(&fe);
}

TestLog::~TestLog() {
    // The front end goes back first, so that new lines stop coming to record() before the log is
    // forgotten.
    qeSetFrontEnd(nullptr);
    activeLog = nullptr;
}

bool TestLog::has(const std::string &part) const {
    // lines() hands back a copy made under the lock, so the search itself holds none.
    for (const std::string &l : lines())
        if (l.find(part) != std::string::npos) return true;
    return false;
}

std::vector<std::string> TestLog::lines() const {
    std::lock_guard<std::mutex> hold(lock);
    return saved;
}
