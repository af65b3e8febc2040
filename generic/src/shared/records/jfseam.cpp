// jfseam.cpp: the registration point of the Java binding.
#include "jfseam.h"

#include "mwscript.h"

namespace {
// Forwards calls for Scripts to the functions held in this one shared table, which starts empty
// and is replaced as a whole by qeJFsetBinding. Each forwarder tests its own member at the time of
// the call, so a partly filled binding works too, with a default for each null member.
QeJavaBinding binding{}; // the registered functions; null members: none
} // namespace

QeJavaBinding qeJFbindingInForce() {
    return binding;
}

void qeJFsetBinding(const QeJavaBinding *b) {
    binding = b ? *b : QeJavaBinding{};
}

void *qeJFinstantiateClass(const char *scriptUrl, QeMwScript *script) {
    return binding.instantiateClass ? binding.instantiateClass(scriptUrl, script) : nullptr;
}

int qeJFinvokeMethod(QeMwScript *script, const char *eventInName, void *eventIn, double *time) {
    if (binding.invokeMethod) return binding.invokeMethod(script, eventInName, eventIn, time);
    return -1;
}

int qeJFshutdownScript(QeMwScript *script) {
    if (binding.shutdownScript) return binding.shutdownScript(script);
    // With no function registered to clear the object pointer, it is cleared here.
    if (script) script->scriptObject = nullptr;
    return 0;
}
