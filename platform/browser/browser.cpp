// browser.cpp: the browser side of the plug-in interface.
#include "browser.h"

#include "instance.h"
#include "jvm.h"
#include "urlfetch.h"
#include "windriver.h"

#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

HostBrowser *active = nullptr; // the browser serving the plug-in's calls

void say(HostBrowser *b, const std::string &line) {
    if (b->report) b->report(line);
}

HostInstance *findInstance(HostBrowser *b, NPP npp) {
    for (auto &i : b->instances)
        if (&i->npp == npp) return i.get();
    return nullptr;
}

NPError getUrl(NPP npp, const char *url, const char *target) {
    HostBrowser *b = active;
    if (!b || !findInstance(b, npp)) return NPERR_INVALID_INSTANCE_ERROR;
    if (!url || !*url) return NPERR_INVALID_URL;
    std::lock_guard<std::mutex> hold(b->requestsLock);
    b->requests.push_back({npp, url, target != nullptr, target ? target : "", false});
    return NPERR_NO_ERROR;
}

// The plug-in hears that a stream ended (its table's slot is optional).
void streamEnded(HostBrowser *b, NPP npp, NPStream *stream, NPReason reason) {
    if (b->plugin.destroystream) b->plugin.destroystream(npp, stream, reason);
}

HostStream *findStream(HostBrowser *b, NPP npp, const NPStream *stream) {
    for (auto &s : b->streams)
        if (&s->stream == stream && s->npp == npp) return s.get();
    return nullptr;
}

// The plug-in ends a stream (the user stopped its load): its download stops
// at once, and the plug-in hears the end as from the browser.
NPError destroyStream(NPP npp, NPStream *stream, NPReason reason) {
    HostBrowser *b = active;
    if (!b || !findInstance(b, npp)) return NPERR_INVALID_INSTANCE_ERROR;
    HostStream *s = findStream(b, npp, stream);
    if (!s || s->ended) return NPERR_INVALID_PARAM;
    s->ended = true;
    hostCancelDownload(s->download);
    streamEnded(b, npp, stream, reason);
    say(b, "stopped the download of " + s->url);
    return NPERR_NO_ERROR;
}

void *memAlloc(uint32_t size) {
    return std::malloc(size ? size : 1);
}
void memFree(void *p) {
    std::free(p);
}
// The calling thread's Java environment while Java is on.
JRIEnv *javaEnv() {
    HostBrowser *b = active;
    return b && b->java ? jriCurrentEnv() : nullptr;
}

void fillTable(NPNetscapeFuncs *f) {
    *f = {};
    f->size = sizeof *f;
    f->version = NP_VERSION_MAJOR << 8 | NP_VERSION_MINOR;
    f->geturl = getUrl;
    f->destroystream = destroyStream;
    f->memalloc = memAlloc;
    f->memfree = memFree;
    f->getJavaEnv = javaEnv;
}

std::string mimeTypeOf(const std::string &url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    auto endsWith = [&](const char *s) {
        size_t n = std::strlen(s);
        return path.size() >= n && strcasecmp(path.c_str() + path.size() - n, s) == 0;
    };
    return endsWith(".wrl") || endsWith(".wrl.gz") ? "x-world/x-vrml" : "application/octet-stream";
}

// Hands the file's bytes to the plug-in while it takes them.
void writeData(HostBrowser *b, HostInstance *inst, NPStream *stream, const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> chunk(64 * 1024);
    int32_t offset = 0;
    while (in) {
        int32_t ready = b->plugin.writeready(&inst->npp, stream);
        if (ready <= 0) return; // the plug-in takes no data now: the file will do
        in.read(chunk.data(), std::min<std::streamsize>(ready, chunk.size()));
        int32_t got = static_cast<int32_t>(in.gcount());
        if (got <= 0) return;
        if (b->plugin.write(&inst->npp, stream, offset, got, chunk.data()) < 0) return;
        offset += got;
    }
}

// The reason in a line that says why url will not come ("cannot fetch 'URL':
// REASON"): what follows the URL, or the whole line.
std::string reasonOf(const std::string &url, const std::string &why) {
    const std::string named = "'" + url + "': ";
    const size_t at = why.find(named);
    return at == std::string::npos ? why : why.substr(at + named.size());
}

// Tells the instance that url will not come: its stream ends with an error,
// which carries the reason, so that the window can tell the user why.
void reportFailure(HostBrowser *b, HostInstance *inst, const std::string &url,
                   const std::string &why) {
    say(b, why);
    b->lastFailure = why;
    const std::string reason = reasonOf(url, why);
    NPStream stream{};
    stream.url = url.c_str();
    stream.headers = reason.c_str();
    streamEnded(b, &inst->npp, &stream, NPRES_NETWORK_ERR);
}

// Hands the data to the plug-in while it takes it; what it is not ready for
// waits for the next tick. False when the plug-in refused the stream.
bool writeArrived(HostBrowser *b, HostInstance *inst, HostStream *s) {
    while (!s->waiting.empty()) {
        const int32_t ready = b->plugin.writeready(&inst->npp, &s->stream);
        if (ready <= 0) return true;
        const int32_t len = int32_t(std::min<size_t>(size_t(ready), s->waiting.size()));
        const int32_t took =
            b->plugin.write(&inst->npp, &s->stream, s->offset, len, s->waiting.data());
        if (took < 0) return false;
        s->offset += took;
        s->waiting.erase(0, size_t(took));
        if (took == 0) return true;
    }
    return true;
}

// Ends a stream whose download is over: its file goes to the plug-in, or
// the plug-in hears that nothing comes.
void finishStream(HostBrowser *b, HostInstance *inst, HostStream *s, const HostFetch &f) {
    s->ended = true;
    if (f.temporary) hostKeepTemporary(b, f.file);
    if (!f.ok) {
        say(b, f.error);
        b->lastFailure = f.error;
        const std::string reason = reasonOf(s->url, f.error);
        s->stream.headers = reason.c_str();
        streamEnded(b, &inst->npp, &s->stream, NPRES_NETWORK_ERR);
        s->stream.headers = nullptr;
        return;
    }
    if (s->document) inst->baseUrl = s->url;
    if (s->stype == NP_ASFILE || s->stype == NP_ASFILEONLY) {
        b->plugin.asfile(&inst->npp, &s->stream, hostEscapeFileName(f.file).c_str());
        say(b, "streamed " + s->url + " as " + f.file);
    }
    streamEnded(b, &inst->npp, &s->stream, NPRES_DONE);
}

// One tick of a download: the data that arrived, then at its end the file.
void feedStream(HostBrowser *b, HostStream *s) {
    HostInstance *inst = findInstance(b, s->npp);
    if (s->ended || !inst) {
        s->ended = true;
        return;
    }
    HostFetch f;
    const bool over = hostTakeDownload(s->download, &s->waiting, &f);
    if (s->stype != NP_ASFILEONLY && !writeArrived(b, inst, s)) {
        s->ended = true;
        hostCancelDownload(s->download);
        say(b, "the plug-in refused the data of " + s->url);
        streamEnded(b, &inst->npp, &s->stream, NPRES_NETWORK_ERR);
        return;
    }
    if (over) finishStream(b, inst, s, f);
}

// The downloads go on; the plug-in gets what arrived. Streams the plug-in
// ended on the way (it may, from any of its calls) go after the round.
void feedStreams(HostBrowser *b) {
    for (size_t i = 0; i < b->streams.size(); ++i)
        feedStream(b, b->streams[i].get());
    for (auto it = b->streams.begin(); it != b->streams.end();) {
        if (!(*it)->ended) {
            ++it;
            continue;
        }
        hostEndDownload((*it)->download);
        it = b->streams.erase(it);
    }
}

// Starts the download of url for the instance: its stream opens at once.
void startStream(HostBrowser *b, HostInstance *inst, const HostRequest &r, const std::string &url) {
    std::string error;
    HostDownload *d = hostStartDownload(url, &error);
    if (!d) return reportFailure(b, inst, url, error);
    b->streams.push_back(std::make_unique<HostStream>());
    HostStream *s = b->streams.back().get();
    s->npp = &inst->npp;
    s->url = url;
    s->document = r.hasTarget;
    s->download = d;
    s->stream.url = s->url.c_str();
    std::string type = mimeTypeOf(url);
    const NPError err = b->plugin.newstream(&inst->npp, type.data(), &s->stream, 0, &s->stype);
    if (err == NPERR_NO_ERROR) return;
    s->ended = true; // the next round lets it go
    hostCancelDownload(d);
    say(b, "the plug-in refused the stream of '" + url + "': " + npErrorName(err));
}

void serve(HostBrowser *b, const HostRequest &r) {
    HostInstance *inst = findInstance(b, r.npp);
    if (!inst) return; // the instance went away meanwhile
    std::string url = hostResolveUrl(inst->baseUrl, r.url);
    // A page from the network never reads the user's files, as in any browser;
    // a world opened from a local file may, and so may the user.
    if (hostUrlScheme(url) == "file" && !r.fromUser && hostUrlScheme(inst->baseUrl) != "file")
        return reportFailure(b, inst, url,
                             "refused '" + url + "' for " + inst->baseUrl +
                                 ": a world from the network may not read local files");
    if (r.hasTarget && !r.fromUser) say(b, "opening " + url + " in the frame '" + r.target + "'");
    if (hostIsDownload(url)) return startStream(b, inst, r, url);
    HostFetch f = hostFetchUrl(url);
    if (!f.ok) return reportFailure(b, inst, url, f.error);
    // One window per instance: a request for a frame shows its URL in this one
    // and becomes its document; a file fetched for a part of the world does not.
    const std::string document = inst->baseUrl;
    std::string error;
    if (hostStreamFile(b, inst, url, f.file, &error) != 0) say(b, error);
    if (!r.hasTarget) inst->baseUrl = document;
}

// Every download stops; the plug-in hears each stream end as stopped.
void stopStreams(HostBrowser *b) {
    for (size_t i = 0; i < b->streams.size(); ++i) {
        HostStream *s = b->streams[i].get();
        hostCancelDownload(s->download);
        if (s->ended || !findInstance(b, s->npp)) continue;
        s->ended = true;
        streamEnded(b, s->npp, &s->stream, NPRES_USER_BREAK);
    }
    for (auto &s : b->streams)
        hostEndDownload(s->download);
    b->streams.clear();
}

} // namespace

int hostStartJava(HostBrowser *b, const std::string &classPath, std::string *error) {
    b->java = jriStartJavaVM(classPath.c_str(), error) == 0;
    return b->java ? 0 : -1;
}

int hostLoadPlugin(HostBrowser *b, const char *path, std::string *error) {
    b->library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!b->library) {
        *error = std::string("cannot load the plug-in: ") + dlerror();
        return -1;
    }
    b->entry.getEntryPoints =
        reinterpret_cast<NP_GetEntryPointsFunc>(dlsym(b->library, "NP_GetEntryPoints"));
    b->entry.initialize = reinterpret_cast<NP_InitializeFunc>(dlsym(b->library, "NP_Initialize"));
    b->entry.shutdown = reinterpret_cast<NP_ShutdownFunc>(dlsym(b->library, "NP_Shutdown"));
    if (!b->entry.getEntryPoints || !b->entry.initialize || !b->entry.shutdown) {
        *error = std::string("'") + path + "' is not a plug-in: its entry points are missing";
        dlclose(b->library);
        b->library = nullptr;
        return -1;
    }
    return 0;
}

int hostStartPlugin(HostBrowser *b, std::string *error) {
    b->plugin = {};
    b->plugin.size = sizeof b->plugin;
    NPError err = b->entry.getEntryPoints(&b->plugin);
    if (err != NPERR_NO_ERROR) {
        *error = std::string("the plug-in refused its table: ") + npErrorName(err);
        return -1;
    }
    if (!b->plugin.newp || !b->plugin.destroy || !b->plugin.setwindow || !b->plugin.newstream ||
        !b->plugin.asfile || !b->plugin.writeready || !b->plugin.write) {
        *error = "the plug-in left slots of its table empty";
        return -1;
    }
    fillTable(&b->funcs);
    active = b;
    err = b->entry.initialize(&b->funcs);
    if (err != NPERR_NO_ERROR) {
        active = nullptr;
        *error = std::string("the plug-in failed to start: ") + npErrorName(err);
        return -1;
    }
    b->started = true;
    if (b->plugin.javaClass) say(b, "the plug-in registered its Java classes");
    return 0;
}

HostInstance *hostNewInstance(HostBrowser *b, uint16_t mode, uint32_t width, uint32_t height,
                              std::string *error) {
    b->instances.push_back(std::make_unique<HostInstance>());
    HostInstance *inst = b->instances.back().get();
    if (!b->display) b->display = qeWinOpenDisplay(b->headless ? 1 : 0);
    inst->hwnd =
        b->display ? qeWinCreateTopLevel(b->display, nullptr, "Vereze Rerudez",
                                         static_cast<int>(width), static_cast<int>(height), nullptr)
                   : nullptr;
    if (!inst->hwnd) {
        *error = "no window could be made for the instance";
        b->instances.pop_back();
        return nullptr;
    }
    qeWinPump(b->display, b->nowMs);
    inst->window = {inst->hwnd, 0, 0, width, height};
    char type[] = "x-world/x-vrml";
    NPError err = b->plugin.newp(type, &inst->npp, mode, 0, nullptr, nullptr, nullptr);
    if (err != NPERR_NO_ERROR) {
        *error = std::string("the plug-in refused the instance: ") + npErrorName(err);
        b->instances.pop_back();
        return nullptr;
    }
    err = b->plugin.setwindow(&inst->npp, &inst->window);
    if (err != NPERR_NO_ERROR) {
        *error = std::string("the plug-in refused its window: ") + npErrorName(err);
        b->plugin.destroy(&inst->npp, nullptr);
        b->instances.pop_back();
        return nullptr;
    }
    return inst;
}

int hostStreamFile(HostBrowser *b, HostInstance *inst, const std::string &url,
                   const std::string &file, std::string *error) {
    inst->baseUrl = url;
    NPStream stream{};
    stream.url = url.c_str();
    std::string type = mimeTypeOf(url);
    uint16_t stype = NP_NORMAL;
    NPError err = b->plugin.newstream(&inst->npp, type.data(), &stream, 0, &stype);
    if (err != NPERR_NO_ERROR) {
        *error = "the plug-in refused the stream of '" + url + "': " + npErrorName(err);
        return -1;
    }
    if (stype != NP_ASFILEONLY) writeData(b, inst, &stream, file);
    if (stype == NP_ASFILE || stype == NP_ASFILEONLY) {
        b->plugin.asfile(&inst->npp, &stream, hostEscapeFileName(file).c_str());
        say(b, "streamed " + url + " as " + file);
    }
    streamEnded(b, &inst->npp, &stream, NPRES_DONE);
    return 0;
}

void hostOpenUrl(HostBrowser *b, HostInstance *inst, const std::string &url) {
    std::lock_guard<std::mutex> hold(b->requestsLock);
    b->requests.push_back({&inst->npp, url, true, "_current", true});
}

int hostLoading(HostBrowser *b, HostInstance *inst) {
    for (auto &s : b->streams)
        if (s->npp == &inst->npp && !s->ended) return 1;
    std::lock_guard<std::mutex> hold(b->requestsLock);
    for (const HostRequest &r : b->requests)
        if (r.npp == &inst->npp) return 1;
    return 0;
}

void hostTick(HostBrowser *b) {
    b->nowMs += HOST_TICK_MS;
    hostPump(b);
    std::deque<HostRequest> due;
    {
        std::lock_guard<std::mutex> hold(b->requestsLock);
        due.swap(b->requests);
    }
    for (const HostRequest &r : due)
        serve(b, r);
    feedStreams(b);
}

void hostStop(HostBrowser *b) {
    stopStreams(b);            // first: nothing may wait for the network now
    qeWinStopPump(b->display); // a plug-in thread waiting on the pump gives up
    while (!b->instances.empty()) {
        b->plugin.destroy(&b->instances.back()->npp, nullptr);
        b->instances.pop_back();
    }
    if (b->started) b->entry.shutdown();
    b->started = false;
    if (active == b) active = nullptr;
    if (b->library) dlclose(b->library);
    b->library = nullptr;
    qeWinCloseDisplay(b->display); // after the plug-in: its windows went with its instances
    b->display = nullptr;
    for (const std::string &f : b->tempFiles)
        hostRemoveTemporary(f);
    b->tempFiles.clear();
    std::lock_guard<std::mutex> hold(b->requestsLock);
    b->requests.clear();
}

void hostKeepTemporary(HostBrowser *b, const std::string &file) {
    b->tempFiles.push_back(file);
}

// The user sized an instance's window on the screen: the instance hears of
// its new size as from NPP_SetWindow. True when one did.
bool followResizes(HostBrowser *b) {
    bool resized = false;
    for (auto &i : b->instances) {
        RECT r{};
        if (!GetClientRect(i->hwnd, &r) ||
            (uint32_t(r.right) == i->window.width && uint32_t(r.bottom) == i->window.height))
            continue;
        i->window.width = uint32_t(r.right);
        i->window.height = uint32_t(r.bottom);
        b->plugin.setwindow(&i->npp, &i->window);
        resized = true;
    }
    return resized;
}

void hostPump(HostBrowser *b) {
    if (!b->display) return;
    qeWinPump(b->display, b->nowMs);
    // The new size is painted in the same round, not a tick later.
    if (followResizes(b)) qeWinPump(b->display, b->nowMs);
}

int hostOnScreen(HostBrowser *b, HostInstance *inst, std::string *why) {
    if (inst && qeWinOnScreen(inst->hwnd)) return 1;
    if (why) *why = b->display ? qeWinNoScreenReason(b->display) : "";
    return 0;
}

int hostLoadState(HostInstance *inst) {
    const auto *record = inst ? static_cast<const QeInstance *>(inst->npp.pdata) : nullptr;
    return record ? record->loadState.load() : 0;
}

int hostLoadBuiltNothing(HostInstance *inst) {
    const auto *record = inst ? static_cast<const QeInstance *>(inst->npp.pdata) : nullptr;
    return record ? record->loadBuiltNothing.load() : 0;
}

uint32_t hostFramesDrawn(HostInstance *inst) {
    const auto *record = inst ? static_cast<const QeInstance *>(inst->npp.pdata) : nullptr;
    return record ? record->framesDrawn.load() : 0;
}

int hostWindowClosed(HostInstance *inst) {
    return inst && inst->hwnd && qeWinCloseRequested(inst->hwnd) ? 1 : 0;
}

int hostSnapshot(HostBrowser *b, HostInstance *inst, const std::string &path, std::string *error,
                 bool screen) {
    if (!inst || !IsWindow(inst->hwnd)) {
        *error = "the instance has no window to take a snapshot of";
        return -1;
    }
    InvalidateRect(inst->hwnd, nullptr, 1);
    hostPump(b);
    if (!qeWinPixels(inst->hwnd, nullptr, nullptr)) {
        *error = "the instance's window has no picture";
        return -1;
    }
    std::string why;
    if ((screen ? qeWinDriverWriteScreen(inst->hwnd, path, &why)
                : qeWinDriverWritePicture(inst->hwnd, path, &why)) != 0) {
        *error = "cannot write the snapshot '" + path + "'";
        return -1;
    }
    return 0;
}
