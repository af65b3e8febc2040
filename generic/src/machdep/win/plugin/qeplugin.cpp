// qeplugin.cpp: the instance layer.
#include "qeplugin.h"

#include "frameseam.h"
#include "instance.h"
#include "insttext.h"
#include "localfile.h"
#include "message.h"
#include "msgtable.h"
#include "npapi.h"
#include "npnfuncs.h"
#include "pref.h"
#include "qealloc.h"
#include "qelocal.h"
#include "qepath.h"
#include "qeinit.h"
#include "qeurlreq.h"
#include "qewwwurl.h"
#include "jfbrowser.h"
#include "jfguard.h"
#include "jfscript.h"
#include "jfthread.h"
#include "pfparse.h"
#include "urlhash.h"
#include "wwwanchor.h"
#include "qesyncqueue.h"
#include "qethread.h"
#include "window.h"
#include "winsys.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// Until the log window classes are made, log lines go to standard error.
int logToStderr(const char *text) {
    size_t n = std::strlen(text);
    std::fprintf(stderr, "%s%s", text, n && text[n - 1] == '\n' ? "" : "\n");
    return 0;
}

// The debugger's trace of the platform the system was written for is seen
// only by those who look: here it goes to standard error while the
// preference "Verbose" is on.
void traceWhenVerbose(const char *text) {
    if (text && qeIsVerbosePreference() == 1) std::fputs(text, stderr);
}

// A box is a window of the layer (headless: answered from its queue, or by
// its default button, and logged).
int boxAsWindow(QeHwnd owner, const char *text, const char *caption, unsigned style) {
    return MessageBoxA(static_cast<HWND>(owner), text, caption, style);
}

void installFrontEnd() {
    QeFrontEnd fe{};
    fe.currentInstance = qeThreadCurrentInstance;
    fe.selectInstance = qeThreadSelectInstance;
    fe.threadKind = qeThreadKind;
    fe.logWinAppendText = logToStderr;
    fe.messageBox = boxAsWindow;
    fe.debugOutput = traceWhenVerbose;
    fe.frameHwnd = qePluginFrameHwnd;
    fe.postCloseFrame = qePluginPostCloseFrame;
    fe.get3DWindowSize = qePluginViewSize;
    qeSetFrontEnd(&fe);
}

std::string withSlashes(const char *url) {
    std::string s(url ? url : "");
    for (char &c : s)
        if (c == '\\') c = '/';
    return s;
}

// Copies s into a field of size bytes; false (field untouched) when it does not fit.
bool copyInto(char *field, size_t size, const std::string &s) {
    if (s.size() + 1 > size) return false;
    std::memcpy(field, s.c_str(), s.size() + 1);
    return true;
}

// The local path of a browser file name: unescaped, then in this system's form.
bool localFileOf(const char *fname, char *out, size_t size) {
    std::string unescaped(std::strlen(fname) + 1, '\0');
    qeUnescapeFileName(fname, unescaped.data(), unescaped.size());
    return qePathToLocal(unescaped.c_str(), out, size) == 0;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void closeFrame(QeInstance *inst) {
    if (inst->frameWindow) qeFrame().closeFrame(inst);
    qeFree(inst->viewWindow);
    qeFree(inst->frameWindow);
    qeFree(inst->windowCopy);
    inst->viewWindow = nullptr;
    inst->frameWindow = nullptr;
    inst->windowCopy = nullptr;
}

void copyGeometry(QeWindowCopy *copy, const NPWindow *w) {
    copy->x = w->x;
    copy->y = w->y;
    copy->width = w->width;
    copy->height = w->height;
}

enum { DAMAGED = -2 }; // showWorld: the file holds no world to read, which was told

// The file became the instance's world: record it and start the loader.
int showWorld(QeInstance *inst, const std::string &url, const char *file) {
    if (url.size() + 1 > QE_URL_SIZE) {
        qeLogMessage("qeStreamAsFile() : the URL '%.60s...' is longer than %d characters; "
                     "the world is not shown.",
                     url.c_str(), QE_URL_SIZE - 1);
        return -1;
    }
    char prepared[QE_MAX_PATH];
    // As for the world's parts (localfile.h): the browser's download of any URL
    // but a "file:" one is ours to drop once unpacked or converted; the file of
    // a "file:" URL is the user's own and stays.
    int handOver = qeGetUrlProtocol(url.c_str()) == QE_PROTO_FILE ? 0 : 1;
    if (qePreProcessFile(handOver, file, prepared, sizeof prepared) != 0) {
        // It came, but holds no world to read (a gzip file cut short): told
        // in the window as a world that did not come, once its download has
        // ended (whose end clears the loading sign); the world on view stays.
        qeFrame().downloadEnded(inst);
        qeGFmessageStatus(13, url.c_str(), "the file is damaged");
        qeFrame().worldMissed(inst, url.c_str());
        return DAMAGED;
    }
    copyInto(inst->browserFile, sizeof inst->browserFile, file);
    copyInto(inst->preparedFile, sizeof inst->preparedFile, prepared);
    copyInto(inst->worldUrl, sizeof inst->worldUrl, url);
    return qeFrame().startLoader(inst);
}

// A stream the browser has open for an instance. The browser calls come on
// its thread only, which alone touches the list.
struct OpenStream {
    QeInstance *inst; // the instance it goes to
    NPStream *stream; // the browser's record, valid until the stream ends
    bool world;       // no fetch waits for it: it brings a world to show
    bool handedOver;  // its file went to the loader
};
std::vector<OpenStream> openStreams;

// Takes the stream out of the list; false when it was not in it.
bool takeStream(const QeInstance *inst, const NPStream *stream, OpenStream *out) {
    for (auto it = openStreams.begin(); it != openStreams.end(); ++it)
        if (it->inst == inst && it->stream == stream) {
            *out = *it;
            openStreams.erase(it);
            return true;
        }
    return false;
}

// The stream is no longer the instance's: a world that did not reach the
// loader leaves the instance as it was before it came.
void forgetStream(QeInstance *inst, const NPStream *stream) {
    OpenStream gone{};
    if (!takeStream(inst, stream, &gone) || !gone.world || gone.handedOver) return;
    qeSelectInstance(inst);
    qeFrame().downloadEnded(inst);
}

// Asks the browser to end the instance's streams that pass the test. Its
// answer (NPP_DestroyStream) forgets each; one the browser cannot end is
// forgotten here.
template <class Which> void endStreams(QeInstance *inst, Which which) {
    std::vector<NPStream *> ending;
    for (const OpenStream &o : openStreams)
        if (o.inst == inst && which(o)) ending.push_back(o.stream);
    for (NPStream *stream : ending)
        if (NPN_DestroyStream(inst->npp, stream, NPRES_USER_BREAK) != NPERR_NO_ERROR)
            forgetStream(inst, stream);
}

struct ReasonText {
    int reason;       // NPRES_*
    const char *text; // for the log
};

const ReasonText reasonTexts[] = {
    {NPRES_DONE, "the stream ended without a file"},
    {NPRES_NETWORK_ERR, "network error"},
    {NPRES_USER_BREAK, "stopped by the user"},
};

// qePluginOpenURL cuts a URL at its '#': one in a file name is written %23 so
// that the whole name reaches the browser.
std::string withEscapedHashes(const char *url) {
    std::string s;
    for (const char *p = url; *p; ++p)
        s += *p == '#' ? std::string("%23") : std::string(1, *p);
    return s;
}

// The frame named by "TARGET = name" parameters, if any.
std::optional<std::string> targetOf(const char *params) {
    if (!params || strncasecmp(params, "TARGET", 6) != 0) return std::nullopt;
    const char *p = params + 6;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p != '=') return std::nullopt;
    ++p;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (!*p) return std::nullopt;
    return std::string(p);
}

} // namespace

namespace {

// What the sync queue does for a Java thread that is none of a world's own.
void *loadForSync(const char *url, void *base, QeWorld *world) {
    return qeWwwLoadFileWithWorld(url, static_cast<QeUrlHash *>(base), world);
}
const char *localFileForSync(void *entry) {
    return entry ? qeGetLocalFile(static_cast<QeUrlHash *>(entry)) : nullptr;
}
void *nodesForSync(QeWorld *world, const char *file, void *base) {
    return qePFcreateVrmlFromUrl(world, file, static_cast<QeUrlHash *>(base));
}
char *requestLocalFile(const char *url, QeUrlHash *base, QeWorld *world) {
    return qeMFrequestQeSyncQueueGetLocalFile(url, base, world);
}
QeMFNode *requestNodes(const char *file, QeUrlHash *base, QeWorld *world) {
    return static_cast<QeMFNode *>(qeMFrequestQeSyncQueueCreateMfNodeFromFile(file, base, world));
}

// Java Script nodes run, and their browser calls reach the plug-in.
void registerJava() {
    const QeSyncQueueServices sync = {loadForSync, localFileForSync, nodesForSync};
    qeSetSyncQueueServices(&sync);
    const QeJFBrowserServices browser = {qePluginLoadURL, nullptr, requestLocalFile,
                                         requestNodes};
    qeJFsetBrowserServices(&browser);
    qeJFregisterScriptBinding();
}

} // namespace

int qePluginGlobalInit() {
    installFrontEnd();
    registerJava();
    qeSelectInstance(nullptr);
    qePluginClearUrlRequests();
    qeSetUrlFetcher(qePluginFetchUrl);
    // The frame's start-up brings up the scheduler and the core (viewer,
    // dictionary, bookmarks, numbered messages, the modules' registrations).
    if (qeFrame().globalInit() != 0) {
        qeLogMessage("qePluginGlobalInit() : the start-up failed.");
        return -1;
    }
    return 0;
}

void qePluginGlobalTerm() {
    // The URL cache must not ask a browser that is going away.
    qeSetUrlFetcher(nullptr);
    qePluginClearUrlRequests();
    openStreams.clear();
    qeSelectInstance(nullptr);
    // Releases only what its start-up started; a second call does nothing.
    qeFrame().globalTerm();
    qeJFunregisterScriptBinding();
    qeJFsetBrowserServices(nullptr);
    qeSetFrontEnd(nullptr);
}

void qePluginPostCloseFrame() {
    HWND frame = static_cast<HWND>(qePluginFrameHwnd());
    if (!frame) return;
    PostMessageA(frame, QE_WM_USER + 6, 0, 0);
    PostMessageA(frame, WM_CLOSE, 0, 0);
}

QeHwnd qePluginFrameHwnd() {
    QeInstance *inst = qeGetCurrentInstance();
    return inst && inst->frameWindow ? inst->frameWindow->hwnd : nullptr;
}

void qePluginViewSize(int *width, int *height) {
    QeInstance *inst = qeGetCurrentInstance();
    RECT r{};
    if (!inst || !inst->viewWindow || !GetClientRect(static_cast<HWND>(inst->viewWindow->hwnd), &r))
        r = {};
    if (width) *width = r.right;
    if (height) *height = r.bottom;
}

int qePluginInitInstance(QeInstance *inst) {
    if (!inst) return -1;
    qeSelectInstance(inst);
    return qeFrame().initInstance(inst) == 0 ? 0 : -1;
}

int qePluginDestroyInstance(QeInstance *inst) {
    if (!inst) return -1;
    qeSelectInstance(inst);
    // Its threads end and are joined first: none may touch the record once it goes.
    // A load in progress hears the stop between two nodes and ends at once.
    inst->stopLoading = 1;
    // A script's call in progress is stopped now, not at its time bound.
    qeJFstopScriptCallsOf(inst);
    int ended = qeKillInstanceThreads(inst);
    qePluginDropUrlRequests(inst);
    // A browser ends the streams first; one that did not leaves no trace.
    std::erase_if(openStreams, [inst](const OpenStream &o) { return o.inst == inst; });
    closeFrame(inst);
    if (ended != 0) {
        // A thread still runs: the record, its registration (no new threads, no
        // requests) and its locks stay for it.
        qeLogMessage("qePluginDestroyInstance() : a thread of the instance still runs; "
                     "its record is kept.");
        qeSelectInstance(nullptr);
        return -1;
    }
    qeJFreleaseInstance(inst);
    qeFrame().termInstance(inst);
    qePluginSetUrlTarget(inst, nullptr);
    // A later record at the same address must not inherit its texts.
    qeForgetInstanceTexts(inst);
    // The record is about to be freed: no thread may find it selected.
    qeSelectInstance(nullptr);
    return 0;
}

int qePluginSetWindow(QeInstance *inst, NPWindow *window) {
    if (!inst) return -1;
    qeSelectInstance(inst);
    if (!window || !window->window) return -1;
    if (!inst->windowCopy) {
        inst->windowCopy = qeNew<QeWindowCopy>();
        if (!inst->windowCopy) return -1;
        inst->windowCopy->handle = window->window;
        copyGeometry(inst->windowCopy, window);
        if (qeFrame().buildFrame(inst) != 0 || !inst->frameWindow) return -1;
        return 0;
    }
    const QeWindowCopy *c = inst->windowCopy;
    if (c->x != window->x || c->y != window->y || c->width != window->width ||
        c->height != window->height)
        qeFrame().moveFrame(inst, window->width, window->height);
    copyGeometry(inst->windowCopy, window);
    return 0;
}

int qeStreamAsFile(QeInstance *inst, const char *url, const char *fname) {
    if (!inst) return -1;
    if (!url) {
        qeLogMessage("qeStreamAsFile() : a stream without a URL is ignored.");
        return -1;
    }
    std::string u = withSlashes(url);
    qeSelectInstance(inst);
    int answered = qePluginAnswerUrlRequest(u.c_str());
    char file[QE_MAX_PATH];
    bool hasFile = false;
    if (fname) {
        hasFile = localFileOf(fname, file, sizeof file);
        if (!hasFile)
            qeLogMessage("qeStreamAsFile() : the file name of '%s' is longer than %d characters; "
                         "it is refused.",
                         u.c_str(), QE_MAX_PATH - 1);
    }
    if (qeThreadPostUrlFile(u.c_str(), hasFile ? file : nullptr) == 0) return 0;
    // A file under a name nothing asked for, that names the fetch in flight,
    // is that fetch's answer: it is no world to show.
    if (answered == 0 && qePluginFailUnmatchedFetch(inst, u.c_str())) return -1;
    if (answered == QE_URL_FETCH) {
        // Fetched for a world part whose thread is gone: it is no world to show.
        qeLogMessage("qeStreamAsFile() : no thread waits for '%s' any more.", u.c_str());
        return -1;
    }
    if (!hasFile) {
        qeGFmessageBox(__LINE__, __FILE__, 1, 0, u);
        return -1;
    }
    return showWorld(inst, u, file);
}

void qePluginStreamOpened(QeInstance *inst, NPStream *stream) {
    if (!inst || !stream || !stream->url) return;
    const std::string u = withSlashes(stream->url);
    const bool world = qePluginTouchUrlRequest(u.c_str()) == 0;
    // One world at a time: a new one replaces one still coming, as a page does.
    if (world) endStreams(inst, [](const OpenStream &o) { return o.world && !o.handedOver; });
    openStreams.push_back({inst, stream, world, false});
    if (!world) return;
    qeSelectInstance(inst);
    qeFrame().downloadStarted(inst, u.c_str());
}

int qePluginStreamAsFile(QeInstance *inst, NPStream *stream, const char *fname) {
    if (!inst || !stream) return -1;
    const int status = qeStreamAsFile(inst, stream->url, fname);
    OpenStream told{};
    // Its download's end was told with the damage: the stream's end changes nothing more.
    if (status == DAMAGED) takeStream(inst, stream, &told);
    for (OpenStream &o : openStreams)
        if (o.inst == inst && o.stream == stream) o.handedOver = status == 0;
    return status == 0 ? 0 : -1;
}

void qePluginStreamStarted(QeInstance *inst, const char *url) {
    if (inst && url) qePluginTouchUrlRequest(withSlashes(url).c_str());
}

void qePluginStopStreams(QeInstance *inst) {
    if (inst) endStreams(inst, [](const OpenStream &) { return true; });
}

void qePluginStreamEnded(QeInstance *inst, NPStream *stream, int reason) {
    if (!inst || !stream || !stream->url) return;
    const char *told = stream->headers;
    std::string why = qeFormat("reason %d", reason);
    for (const ReasonText &r : reasonTexts)
        if (r.reason == reason) why = r.text;
    // The browser's own reason says more (the server's "404", a refusal).
    if (reason == NPRES_NETWORK_ERR && told && *told) why = told;
    const std::string u = withSlashes(stream->url);
    forgetStream(inst, stream);
    if (qePluginFailUrlRequest(u.c_str(), why.c_str()) || reason == NPRES_DONE) return;
    qePluginFailUnmatchedFetch(inst, u.c_str());
    if (reason != NPRES_NETWORK_ERR) return;
    // No part of a world waited for it: a world asked to be opened (the URL
    // bar, an Anchor, a bookmark) did not come. The world on view stays; the
    // user is told in the message line (which the log keeps too), with why
    // when the browser says it (not found, refused, timed out).
    qeSelectInstance(inst);
    if (told && *told)
        qeGFmessageStatus(13, u.c_str(), told);
    else
        qeGFmessageStatus(0, u.c_str());
    qeFrame().worldMissed(inst, u.c_str());
}

int qePluginLoadURL(const char *url, const char *params) {
    QeInstance *inst = qeGetCurrentInstance();
    if (!inst) return -5;
    qePluginSetUrlTarget(inst, nullptr);
    std::optional<std::string> target = targetOf(params);
    if (target && qePluginSetUrlTarget(inst, target->c_str()) != 0) return -5;
    return qePluginOpenURL(url);
}

int qePluginOpenURL(const char *url) {
    if (!url) return -1;
    const char *anchor = qeDdeParseAnchor("", url);
    if (!anchor) {
        qeLogMessage("qePluginOpenURL() : can not resolve '%s'.", url);
        return -1;
    }
    std::string resolved = anchor;
    size_t hash = resolved.find('#');
    if (hash != std::string::npos) resolved.erase(hash);
    return qePluginAddUrlRequest(QE_URL_OPEN, resolved.c_str());
}

int qePluginOpenLocalFile(const char *path) {
    char cwd[QE_MAX_PATH];
    char absolute[QE_MAX_PATH];
    if (!getcwd(cwd, sizeof cwd) || qePathAbsolute(path, cwd, absolute, sizeof absolute) != 0) {
        qeLogMessage("qePluginOpenLocalFile() : can not find '%s' from the current folder.",
                     path ? path : "");
        return -1;
    }
    const char *url = qePathToFileUrl(absolute);
    if (!url) return -1;
    return qePluginOpenURL(withEscapedHashes(url).c_str());
}

int qePluginFetchUrl(const char *absUrl, std::string *localFile) {
    if (!localFile) return -1;
    localFile->clear();
    if (!qeGetCurrentInstance() || !absUrl) return -1;
    std::string url = withSlashes(absUrl);
    // The browser thread delivers the file and paints under the render lock:
    // waiting here with that lock held would stop both for ever.
    if (qeHoldsRenderLock()) {
        qeLogMessage("qePluginFetchUrl() : '%s' is not fetched while the view is being built; "
                     "it is left out.",
                     url.c_str());
        return -1;
    }
    // Expect before queueing: the answer may come before this thread waits.
    if (qeThreadExpectUrlFile(url.c_str()) != 0) return -1;
    if (qePluginAddUrlRequest(QE_URL_FETCH, url.c_str()) != 0) {
        qeThreadForgetUrlFile();
        return -1;
    }
    char *file = qeThreadWaitUrlFile(url.c_str());
    if (!file) return -1;
    *localFile = file;
    qeFree(file);
    return 0;
}

int qeUnescapeFileName(const char *in, char *out, size_t size) {
    if (!out || size == 0) return -1;
    std::string s;
    for (const char *p = in ? in : ""; *p; ++p) {
        int hi = p[0] == '%' ? hexValue(p[1]) : -1;
        int lo = hi >= 0 ? hexValue(p[2]) : -1;
        // "%00" would end the name early: it stays as text like any bad escape.
        if (hi < 0 || lo < 0 || hi * 16 + lo == 0) {
            s += *p;
            continue;
        }
        char c = static_cast<char>(hi * 16 + lo);
        s += c == '|' ? ':' : c;
        p += 2;
    }
    if (s.size() + 1 > size) {
        out[0] = '\0';
        return -1;
    }
    std::memcpy(out, s.c_str(), s.size() + 1);
    return 0;
}

int qeIsEmbedded(const QeInstance *inst) {
    return inst && inst->mode == NP_EMBED ? 1 : 0;
}
