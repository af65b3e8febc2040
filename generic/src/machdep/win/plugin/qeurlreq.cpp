// qeurlreq.cpp: the URL request queue.
#include "qeurlreq.h"

#include "instance.h"
#include "message.h"
#include "npnfuncs.h"
#include "qealloc.h"
#include "qeclock.h"
#include "qethread.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex lock;                  // guards the queue, the serials and the targets
QeUrlRequest *requests = nullptr; // newest first
uint64_t lastSerial = 0;

// A request taken out of the queue whose waiter must still hear of it.
struct Ended {
    int kind;        // its kind
    std::string url; // its URL
};

std::string withSlashes(const char *url) {
    std::string s(url);
    for (char &c : s)
        if (c == '\\') c = '/';
    return s;
}

void freeRequest(QeUrlRequest *r) {
    qeFree(r->url);
    qeFree(r);
}

// Unlinks and frees every request for which drop(request) holds; returns the
// ended requests, oldest first. Caller holds the lock.
template <class Pred> std::vector<Ended> unlinkWhere(Pred drop) {
    std::vector<Ended> ended;
    for (QeUrlRequest **p = &requests; *p;) {
        QeUrlRequest *r = *p;
        if (!drop(r)) {
            p = &r->next;
            continue;
        }
        *p = r->next;
        ended.insert(ended.begin(), {r->kind, r->url});
        freeRequest(r);
    }
    return ended;
}

QeUrlRequest *oldest() {
    QeUrlRequest *r = requests;
    while (r && r->next)
        r = r->next;
    return r;
}

// The oldest sent request for url. Caller holds the lock.
QeUrlRequest *oldestSentFor(const std::string &url) {
    QeUrlRequest *found = nullptr;
    for (QeUrlRequest *r = requests; r; r = r->next)
        if (r->state == QE_URL_SENT && url == r->url) found = r;
    return found;
}

// A fetch that ended without a file: its waiting thread hears it now.
void wakeWithFailure(const Ended &e) {
    if (e.kind == QE_URL_FETCH) qeThreadPostUrlFile(e.url.c_str(), nullptr);
}

void expireRequests() {
    uint64_t now = qeClockMs();
    std::vector<Ended> expired;
    {
        std::lock_guard<std::mutex> hold(lock);
        expired = unlinkWhere([now](const QeUrlRequest *r) {
            return r->state == QE_URL_SENT && now - r->signMs >= QE_URL_TIMEOUT_MS;
        });
    }
    for (const Ended &e : expired) {
        qeLogMessage("qePluginSendUrlRequest() : no answer from the browser for '%s' in %d s; "
                     "the request is dropped.",
                     e.url.c_str(), QE_URL_TIMEOUT_MS / 1000);
        wakeWithFailure(e);
    }
}

// What the send step takes out of the queue under the lock.
struct Sending {
    uint64_t serial; // the request's identity
    int kind;        // its kind
    std::string url; // its URL
    NPP_t *npp;      // the browser's handle of its instance
    char *target;    // frame name to use (own copy), or null
    bool useCurrent; // an open request without a frame name goes to "_current"
};

// Picks the request to send and marks it sent; false when there is none, or
// when the oldest one could not be sent (it is then dropped into *dropped).
bool takeOldest(Sending *s, std::vector<Ended> *dropped) {
    std::lock_guard<std::mutex> hold(lock);
    QeUrlRequest *r = oldest();
    if (!r || r->state != QE_URL_QUEUED) return false;
    QeInstance *inst = r->instance;
    if (!r->url || !qeIsRegisteredInstance(inst) || !inst->npp ||
        (r->kind != QE_URL_FETCH && r->kind != QE_URL_OPEN)) {
        uint64_t serial = r->serial;
        *dropped = unlinkWhere([serial](const QeUrlRequest *q) { return q->serial == serial; });
        return false;
    }
    *s = {r->serial, r->kind, r->url, inst->npp, nullptr, false};
    if (r->kind == QE_URL_OPEN) {
        s->target = inst->target; // a frame name serves one request only
        inst->target = nullptr;
        s->useCurrent = s->target == nullptr;
    }
    r->state = QE_URL_SENT;
    r->signMs = qeClockMs();
    return true;
}

} // namespace

int qePluginAddUrlRequest(int kind, const char *url) {
    QeInstance *inst = qeGetCurrentInstance();
    if (!url || !qeIsRegisteredInstance(inst) || (kind != QE_URL_FETCH && kind != QE_URL_OPEN))
        return -1;
    QeUrlRequest *r = qeNew<QeUrlRequest>();
    if (!r) return -1;
    r->url = qeStrdup(withSlashes(url).c_str());
    if (!r->url) {
        qeFree(r);
        return -1;
    }
    r->state = QE_URL_QUEUED;
    r->kind = kind;
    r->instance = inst;
    std::lock_guard<std::mutex> hold(lock);
    r->serial = ++lastSerial;
    r->next = requests;
    requests = r;
    return 0;
}

void qePluginSendUrlRequest() {
    expireRequests();
    Sending s{};
    std::vector<Ended> dropped;
    if (!takeOldest(&s, &dropped)) {
        for (const Ended &e : dropped) {
            qeLogMessage("qePluginSendUrlRequest() : can not send '%s'; the request is dropped.",
                         e.url.c_str());
            wakeWithFailure(e);
        }
        return;
    }
    // The browser may answer before it returns, so the queue is not held here.
    NPError err = NPN_GetURL(s.npp, s.url.c_str(), s.useCurrent ? "_current" : s.target);
    qeFree(s.target);
    if (s.kind == QE_URL_OPEN || err != NPERR_NO_ERROR) {
        std::lock_guard<std::mutex> hold(lock);
        unlinkWhere([&s](const QeUrlRequest *q) { return q->serial == s.serial; });
    }
    if (err != NPERR_NO_ERROR) {
        qeLogMessage("qePluginSendUrlRequest() : the browser refused '%s' (%s).", s.url.c_str(),
                     npErrorName(err));
        wakeWithFailure({s.kind, s.url});
    }
}

int qePluginAnswerUrlRequest(const char *url) {
    if (!url) return 0;
    std::lock_guard<std::mutex> hold(lock);
    QeUrlRequest *r = oldestSentFor(withSlashes(url));
    if (!r) return 0;
    int kind = r->kind;
    unlinkWhere([r](const QeUrlRequest *q) { return q == r; });
    return kind;
}

int qePluginTouchUrlRequest(const char *url) {
    if (!url) return 0;
    std::lock_guard<std::mutex> hold(lock);
    QeUrlRequest *r = oldestSentFor(withSlashes(url));
    if (!r) return 0;
    r->signMs = qeClockMs();
    return 1;
}

int qePluginFailUrlRequest(const char *url, const char *why) {
    if (!url) return 0;
    std::vector<Ended> ended;
    {
        std::lock_guard<std::mutex> hold(lock);
        QeUrlRequest *r = oldestSentFor(withSlashes(url));
        if (!r) return 0;
        ended = unlinkWhere([r](const QeUrlRequest *q) { return q == r; });
    }
    for (const Ended &e : ended) {
        qeLogNote("'%s' did not come (%s).", e.url.c_str(), why ? why : "no reason given");
        wakeWithFailure(e);
    }
    return 1;
}

int qePluginFailUnmatchedFetch(const QeInstance *inst, const char *answered) {
    if (!answered) return 0;
    const std::string name = withSlashes(answered);
    auto endsWith = [&name](const char *url) {
        const size_t n = std::strlen(url);
        return n < name.size() && name.compare(name.size() - n, n, url) == 0;
    };
    std::vector<Ended> ended;
    {
        std::lock_guard<std::mutex> hold(lock);
        ended = unlinkWhere([&](const QeUrlRequest *q) {
            return q->instance == inst && q->state == QE_URL_SENT && q->kind == QE_URL_FETCH &&
                   endsWith(q->url);
        });
    }
    for (const Ended &e : ended) {
        qeLogMessage("qePluginFailUrlRequest() : the browser answered '%s' for '%s'; the request "
                     "is dropped.",
                     name.c_str(), e.url.c_str());
        wakeWithFailure(e);
    }
    return ended.empty() ? 0 : 1;
}

void qePluginDropUrlRequests(const QeInstance *inst) {
    std::lock_guard<std::mutex> hold(lock);
    unlinkWhere([inst](const QeUrlRequest *q) { return q->instance == inst; });
}

void qePluginClearUrlRequests() {
    std::lock_guard<std::mutex> hold(lock);
    unlinkWhere([](const QeUrlRequest *) { return true; });
}

int qePluginSetUrlTarget(QeInstance *inst, const char *target) {
    if (!inst) return -5;
    char *copy = nullptr;
    if (target) {
        copy = qeStrdup(target);
        if (!copy) return -5;
    }
    std::lock_guard<std::mutex> hold(lock);
    qeFree(inst->target);
    inst->target = copy;
    return 0;
}
