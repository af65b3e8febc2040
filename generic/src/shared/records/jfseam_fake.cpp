// jfseam_fake.cpp: the recording Java binding.
#include "jfseam_fake.h"

#include "mwscript.h"

#include <cstdint>

namespace {
// Stands in for the Java binding by logging what it is asked to do. The binding's functions are
// plain pointers without a context argument, so they reach the fake through this variable; the
// constructor sets it before installing them, and the destructor clears it after taking them back.
FakeJava *active = nullptr; // the installed fake

void *instantiate(const char *url, QeMwScript *script) {
    active->instantiated.push_back(script);
    active->urls.push_back(url ? url : "");
    // Any distinct non-null value serves as the object.
    return reinterpret_cast<void *>(static_cast<uintptr_t>(++active->objects));
}
int invoke(QeMwScript *script, const char *name, void *eventIn, double *time) {
    if (!script->scriptObject) return -1;
    // Logged before onInvoke runs, so the handler already finds the event last in the list. A null
    // time is kept as -1.
    active->events.push_back({script, name ? name : "", eventIn, time ? *time : -1});
    if (active->onInvoke) return active->onInvoke(active->events.back());
    return active->invokeStatus;
}
int shutdown(QeMwScript *script) {
    // Only a Script that still has an object is logged, so shutting it down twice leaves one
    // entry.
    if (script->scriptObject) active->shutDown.push_back(script);
    script->scriptObject = nullptr;
    return 0;
}
} // namespace

FakeJava::FakeJava() {
    active = this;
    QeJavaBinding b{};
    b.instantiateClass = instantiate;
    b.invokeMethod = invoke;
    b.shutdownScript = shutdown;
    qeJFsetBinding(&b);
}

FakeJava::~FakeJava() {
    qeJFsetBinding(nullptr);
    active = nullptr;
}
