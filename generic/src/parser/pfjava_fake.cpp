// pfjava_fake.cpp: the recording Java binding.
#include "pfjava_fake.h"

#include "mwscript.h"

namespace {
FakeJava *active = nullptr; // the installed fake

void *instantiate(const char *url, QeMwScript *script) {
    active->instantiated.push_back(script);
    active->urls.push_back(url ? url : "");
    // Any distinct non-null value serves as the object.
    return reinterpret_cast<void *>(static_cast<uintptr_t>(++active->objects));
}
int shutdown(QeMwScript *script) {
    script->scriptObject = nullptr;
    return 0;
}
} // namespace

FakeJava::FakeJava() {
    active = this;
    QeJavaBinding b{};
    b.instantiateClass = instantiate;
    b.shutdownScript = shutdown;
    qeJFsetBinding(&b);
}

FakeJava::~FakeJava() {
    qeJFsetBinding(nullptr);
    active = nullptr;
}
