// npnfuncs.cpp: the wrappers of the browser's function table.
#include "npnfuncs.h"

#include <atomic>

namespace {

// Worker threads call the browser too (its allocator, its Java environment).
std::atomic<NPNetscapeFuncs *> browser{nullptr};

} // namespace

// Only the pointer is kept, not a copy, so the browser's table has to stay in place until null is
// stored here. The atomic store lets worker threads see the change without a lock.
void qeNPNSetBrowserFuncs(NPNetscapeFuncs *funcs) {
    browser.store(funcs);
}

NPNetscapeFuncs *qeNPNBrowserFuncs() {
    return browser.load();
}

// Each result pointer may be null and is then skipped. The browser's version is split into its
// high and low byte, so 0x000B gives 0 and 11; without a table both are 0.
void NPN_Version(int *pluginMajor, int *pluginMinor, int *browserMajor, int *browserMinor) {
    NPNetscapeFuncs *b = browser.load();
    if (pluginMajor) *pluginMajor = NP_VERSION_MAJOR;
    if (pluginMinor) *pluginMinor = NP_VERSION_MINOR;
    if (browserMajor) *browserMajor = b ? b->version >> 8 : 0;
    if (browserMinor) *browserMinor = b ? b->version & 0xFF : 0;
}

NPError NPN_GetURL(NPP instance, const char *url, const char *target) {
    // The pointer is loaded once, so the null checks and the call use the same table even if
    // another thread forgets it in between.
    NPNetscapeFuncs *b = browser.load();
    if (!b || !b->geturl) return NPERR_INVALID_FUNCTABLE_ERROR;
    return b->geturl(instance, url, target);
}

namespace {

// The browser's slot, null without a table.
template <class Slot> Slot slotOf(Slot NPNetscapeFuncs::*slot) {
    NPNetscapeFuncs *b = browser.load();
    return b ? b->*slot : nullptr;
}

} // namespace

NPError NPN_PostURL(NPP instance, const char *url, const char *target, uint32_t len, const char *buf,
                    NPBool file) {
    auto post = slotOf(&NPNetscapeFuncs::posturl);
    return post ? post(instance, url, target, len, buf, file) : NPERR_INVALID_FUNCTABLE_ERROR;
}

NPError NPN_RequestRead(NPStream *stream, NPByteRange *rangeList) {
    auto read = slotOf(&NPNetscapeFuncs::requestread);
    return read ? read(stream, rangeList) : NPERR_INVALID_FUNCTABLE_ERROR;
}

NPError NPN_NewStream(NPP instance, NPMIMEType type, const char *target, NPStream **stream) {
    auto open = slotOf(&NPNetscapeFuncs::newstream);
    return open ? open(instance, type, target, stream) : NPERR_INVALID_FUNCTABLE_ERROR;
}

// The result is a byte count and not an error code, so a missing slot is told by -1.
int32_t NPN_Write(NPP instance, NPStream *stream, int32_t len, void *buffer) {
    auto write = slotOf(&NPNetscapeFuncs::write);
    return write ? write(instance, stream, len, buffer) : -1;
}

NPError NPN_DestroyStream(NPP instance, NPStream *stream, NPReason reason) {
    auto end = slotOf(&NPNetscapeFuncs::destroystream);
    return end ? end(instance, stream, reason) : NPERR_INVALID_FUNCTABLE_ERROR;
}

void NPN_Status(NPP instance, const char *message) {
    if (auto status = slotOf(&NPNetscapeFuncs::status)) status(instance, message);
}

const char *NPN_UserAgent(NPP instance) {
    auto agent = slotOf(&NPNetscapeFuncs::uagent);
    return agent ? agent(instance) : nullptr;
}

void NPN_ReloadPlugins(NPBool reloadPages) {
    if (auto reload = slotOf(&NPNetscapeFuncs::reloadplugins)) reload(reloadPages);
}

void *NPN_GetJavaPeer(NPP instance) {
    auto peer = slotOf(&NPNetscapeFuncs::getJavaPeer);
    return peer ? peer(instance) : nullptr;
}

// NPP_New turns the null into NPERR_OUT_OF_MEMORY_ERROR.
void *NPN_MemAlloc(uint32_t size) {
    NPNetscapeFuncs *b = browser.load();
    return b && b->memalloc ? b->memalloc(size) : nullptr;
}

// Without a table the block is not released, so instances have to be destroyed before NP_Shutdown
// forgets the table.
void NPN_MemFree(void *ptr) {
    NPNetscapeFuncs *b = browser.load();
    if (b && b->memfree && ptr) b->memfree(ptr);
}

// The browser is asked on every call and nothing is remembered here. A null makes NPP_GetJavaClass
// settle for no class.
JRIEnv *NPN_GetJavaEnv() {
    NPNetscapeFuncs *b = browser.load();
    return b && b->getJavaEnv ? b->getJavaEnv() : nullptr;
}
