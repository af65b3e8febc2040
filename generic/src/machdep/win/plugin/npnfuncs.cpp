// npnfuncs.cpp: the wrappers of the browser's function table.
#include "npnfuncs.h"

#include <atomic>

namespace {

// Worker threads call the browser too (its allocator, its Java environment).
std::atomic<NPNetscapeFuncs *> browser{nullptr};

} // namespace

void qeNPNSetBrowserFuncs(NPNetscapeFuncs *funcs) {
    browser.store(funcs);
}

NPNetscapeFuncs *qeNPNBrowserFuncs() {
    return browser.load();
}

void NPN_Version(int *pluginMajor, int *pluginMinor, int *browserMajor, int *browserMinor) {
    NPNetscapeFuncs *b = browser.load();
    if (pluginMajor) *pluginMajor = NP_VERSION_MAJOR;
    if (pluginMinor) *pluginMinor = NP_VERSION_MINOR;
    if (browserMajor) *browserMajor = b ? b->version >> 8 : 0;
    if (browserMinor) *browserMinor = b ? b->version & 0xFF : 0;
}

NPError NPN_GetURL(NPP instance, const char *url, const char *target) {
    NPNetscapeFuncs *b = browser.load();
    if (!b || !b->geturl) return NPERR_INVALID_FUNCTABLE_ERROR;
    return b->geturl(instance, url, target);
}

void *NPN_MemAlloc(uint32_t size) {
    NPNetscapeFuncs *b = browser.load();
    return b && b->memalloc ? b->memalloc(size) : nullptr;
}

void NPN_MemFree(void *ptr) {
    NPNetscapeFuncs *b = browser.load();
    if (b && b->memfree && ptr) b->memfree(ptr);
}

JRIEnv *NPN_GetJavaEnv() {
    NPNetscapeFuncs *b = browser.load();
    return b && b->getJavaEnv ? b->getJavaEnv() : nullptr;
}
