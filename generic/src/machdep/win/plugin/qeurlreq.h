// qeurlreq.h: the program-wide queue of URL requests that the instances hand
// to the browser, one request per tick, oldest first.
//
// A fetch request (a worker thread waits for the file) stays in the queue once
// sent until the browser answers it: by delivering the file for that URL, by
// ending the stream of that URL without a file, by refusing the request, or by
// not answering for QE_URL_TIMEOUT_MS. Each of these wakes the waiting thread,
// with the file or with a failure. While a fetch is unanswered nothing else is
// sent, so requests reach the browser strictly one after another. An open
// request (show the URL in a browser frame) is forgotten once sent.
//
// Worker threads add requests while the browser thread sends and answers them;
// one lock guards the queue and the instances' target fields.
#pragma once

#include <cstdint>

struct QeInstance;

enum { QE_URL_QUEUED = 1, QE_URL_SENT = 2 }; // request states
enum { QE_URL_FETCH = 1, QE_URL_OPEN = 2 };  // request kinds
enum { QE_URL_TIMEOUT_MS = 60000 };          // silence after which a fetch fails

// One request; the queue is linked newest first.
struct QeUrlRequest {
    QeUrlRequest *next;   // the next older request
    int state;            // QE_URL_QUEUED, or QE_URL_SENT once handed to the browser
    int kind;             // QE_URL_FETCH or QE_URL_OPEN
    char *url;            // the URL, own copy with slashes for backslashes
    QeInstance *instance; // the instance that asked
    uint64_t serial;      // identity of the request, unique for the program's life
    uint64_t signMs;      // when it was sent or the browser last showed its stream coming
};

// Queues a request of the current instance; 0, or -1 (nothing queued) for a
// null URL, an unregistered instance, an unknown kind or no memory.
int qePluginAddUrlRequest(int kind, const char *url);
// The per-tick step: fails the fetches unanswered for too long, then sends the
// oldest request if it is still queued.
void qePluginSendUrlRequest();
// The browser delivered url: drops the oldest sent request for exactly that URL;
// its kind, or 0 when no sent request has that URL.
int qePluginAnswerUrlRequest(const char *url);
// The browser shows that the stream of url is coming: its time-out starts
// again. 1 when a sent fetch waits for url, else 0.
int qePluginTouchUrlRequest(const char *url);
// The stream of url ended without a file (why, for the log): drops the oldest
// sent request for url and wakes its waiting thread with failure; 1 when such a
// request was pending, else 0.
int qePluginFailUrlRequest(const char *url, const char *why);
// The browser answered the instance with a URL no sent request has: when it
// ends with the URL of the instance's fetch in flight (the browser resolved
// that URL against the page), it is that fetch's answer under another name,
// which is not trusted: the waiting thread is woken with failure at once
// rather than after the time-out. 1 when there was such a fetch, else 0.
int qePluginFailUnmatchedFetch(const QeInstance *inst, const char *answered);
// Forgets every request of an instance that goes away.
void qePluginDropUrlRequests(const QeInstance *inst);
// Forgets every request (program shutdown).
void qePluginClearUrlRequests();
// Sets (own copy) or clears (null) the browser frame for the instance's next
// open request; 0, or -5 without memory.
int qePluginSetUrlTarget(QeInstance *inst, const char *target);
