// winsock.cpp: the socket library over POSIX: the entry points, the per-thread
// error code, the socket records that keep time limits and read-event arming,
// and the poller thread that turns readiness into posted window messages.
#include "winsock.h"

#include "window.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

thread_local int lastError = 0;

int fail(int code) {
    lastError = code;
    return QE_SOCKET_ERROR;
}

// The library's code for an errno of a call; timedOut names what EAGAIN means
// on a blocking socket with a time limit.
int codeOf(int err, bool timedOut = false) {
    switch (err) {
    case EAGAIN:
        return timedOut ? QE_WSAETIMEDOUT : QE_WSAEWOULDBLOCK;
    case EINPROGRESS:
        return QE_WSAEWOULDBLOCK;
    case EINTR:
        return QE_WSAEINTR;
    case EBADF:
        return QE_WSAEBADF;
    case EFAULT:
        return QE_WSAEFAULT;
    case ENOTSOCK:
        return QE_WSAENOTSOCK;
    case ECONNRESET:
    case EPIPE:
        return QE_WSAECONNRESET;
    case ECONNABORTED:
        return QE_WSAECONNABORTED;
    case ENOTCONN:
        return QE_WSAENOTCONN;
    case ETIMEDOUT:
        return QE_WSAETIMEDOUT;
    case ECONNREFUSED:
        return QE_WSAECONNREFUSED;
    case EHOSTUNREACH:
    case ENETUNREACH:
        return QE_WSAEHOSTUNREACH;
    case ENOBUFS:
    case ENOMEM:
        return QE_WSAENOBUFS;
    default:
        return QE_WSAEINVAL;
    }
}

// What the library keeps of a socket beyond its descriptor.
struct SockRecord {
    unsigned sendLimitMs = 0;   // connect and send time limit; 0 none
    bool nonBlocking = false;   // FIONBIO set
    void *window = nullptr;     // WSAAsyncSelect's window; null when not watched
    unsigned message = 0;       // its message
    long events = 0;            // FD_READ | FD_CLOSE asked for
    bool readArmed = false;     // an FD_READ may be posted
    bool closePosted = false;   // FD_CLOSE was posted: the poller is done with it
};

std::mutex lock; // guards everything below
std::map<int, SockRecord> sockets;
int started = 0;          // WSAStartup calls not yet cleaned up
bool failLoad = false;    // the test switch
QeSockPoster poster = nullptr;
// The connect waiting now (one at a time, as the library allowed one
// blocking call per thread and the system connects from one thread).
bool blocking = false;
bool cancelAsked = false;

// A thread still running at the program's end (no clean-up was called) is
// let go rather than ending the process.
struct PollerThread : std::thread {
    using std::thread::operator=;
    ~PollerThread() {
        if (joinable()) detach();
    }
};

// The poller: it rebuilds its poll set whenever woken, and tells what it has
// seen, so that a socket leaving it is never polled after it was closed.
PollerThread poller;
int wakeFd = -1;
bool pollerStop = false;
uint64_t generation = 0;     // changes of the watched set
uint64_t seenGeneration = 0; // the change the poller's current set includes
std::condition_variable seen;

void wakePoller() {
    if (wakeFd < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wakeFd, &one, sizeof one);
}

// Caller holds the lock: the set changed; returns once the poller has seen it.
void changed(std::unique_lock<std::mutex> &hold) {
    ++generation;
    if (!poller.joinable()) return;
    wakePoller();
    const uint64_t want = generation;
    seen.wait(hold, [&] { return seenGeneration >= want || pollerStop; });
}

int post(void *window, unsigned message, uintptr_t wparam, intptr_t lparam) {
    if (poster) return poster(window, message, wparam, lparam);
    return PostMessageA(static_cast<HWND>(window), message, wparam, lparam);
}

// One readiness of a watched socket, under the lock: data gives FD_READ (once
// until the next recv), no data left after the peer's close gives FD_CLOSE.
// A readiness whose data a recv took meanwhile (the reader was already at
// work) is no close: only the peer's hang-up or an error says so.
void serveReady(int fd, short revents) {
    auto it = sockets.find(fd);
    if (it == sockets.end() || !it->second.window || it->second.closePosted) return;
    SockRecord &r = it->second;
    int avail = 0;
    const bool readable = ioctl(fd, FIONREAD, &avail) == 0 && avail > 0;
    if (readable) {
        if (r.readArmed && (r.events & QE_FD_READ))
            post(r.window, r.message, uintptr_t(fd), QE_FD_READ);
        r.readArmed = false; // until the next recv
        return;
    }
    if (!(revents & (POLLHUP | POLLERR | POLLRDHUP))) return;
    int err = 0;
    socklen_t len = sizeof err;
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
    r.closePosted = true;
    if (r.events & QE_FD_CLOSE)
        post(r.window, r.message, uintptr_t(fd),
             intptr_t(QE_FD_CLOSE) | (err ? intptr_t(codeOf(err)) << 16 : 0));
}

void pollerProc() {
    std::vector<pollfd> set;
    std::unique_lock<std::mutex> hold(lock);
    while (!pollerStop) {
        set.clear();
        set.push_back({wakeFd, POLLIN, 0});
        for (auto &[fd, r] : sockets) {
            if (!r.window || r.closePosted) continue;
            // A disarmed socket waits for its recv: only its close counts,
            // and that too is told once the data before it was read.
            if (r.readArmed) set.push_back({fd, short(POLLIN | POLLRDHUP), 0});
        }
        seenGeneration = generation;
        seen.notify_all();
        hold.unlock();
        poll(set.data(), set.size(), -1);
        if (set[0].revents) {
            uint64_t count;
            [[maybe_unused]] ssize_t n = read(wakeFd, &count, sizeof count);
        }
        hold.lock();
        for (size_t i = 1; i < set.size(); ++i)
            if (set[i].revents) serveReady(set[i].fd, set[i].revents);
    }
    seenGeneration = generation;
    seen.notify_all();
}

void startPoller() {
    if (poller.joinable()) return;
    if (wakeFd < 0) wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) return;
    pollerStop = false;
    poller = std::thread(pollerProc);
}

void stopPoller(std::unique_lock<std::mutex> &hold) {
    if (!poller.joinable()) return;
    pollerStop = true;
    wakePoller();
    hold.unlock();
    poller.join();
    hold.lock();
}

SockRecord *recordOf(int fd) {
    auto it = sockets.find(fd);
    return it == sockets.end() ? nullptr : &it->second;
}

// ---- the entry points ----

int wsAsyncSelect(QeSocket s, void *window, unsigned message, long events) {
    std::unique_lock<std::mutex> hold(lock);
    SockRecord *r = recordOf(s);
    if (!r) return fail(QE_WSAENOTSOCK);
    r->window = events ? window : nullptr;
    r->message = message;
    r->events = events;
    r->readArmed = true;
    r->closePosted = false;
    if (events) startPoller();
    changed(hold);
    return 0;
}

int wsCancelBlockingCall() {
    std::lock_guard<std::mutex> hold(lock);
    if (!blocking) return fail(QE_WSAEINVAL);
    cancelAsked = true;
    return 0;
}

int wsCleanup() {
    std::unique_lock<std::mutex> hold(lock);
    if (started == 0) return fail(QE_WSANOTINITIALISED);
    if (--started == 0) stopPoller(hold);
    return 0;
}

int wsGetLastError() {
    return lastError;
}

int wsIsBlocking() {
    std::lock_guard<std::mutex> hold(lock);
    return blocking ? 1 : 0;
}

int wsStartup(uint16_t version, QeWsaData *data) {
    if (!data) return QE_WSAEFAULT;
    std::lock_guard<std::mutex> hold(lock);
    ++started;
    // The poller's wake-up is made once, so that descriptors counted after
    // the start-up stay as they are.
    if (wakeFd < 0) wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    *data = QeWsaData{};
    data->version = version;
    data->highVersion = 0x0202;
    std::strcpy(data->description, "POSIX sockets");
    return 0;
}

int wsCloseSocket(QeSocket s) {
    {
        std::unique_lock<std::mutex> hold(lock);
        auto it = sockets.find(s);
        if (it == sockets.end()) return fail(QE_WSAENOTSOCK);
        const bool watched = it->second.window != nullptr;
        sockets.erase(it);
        if (watched) changed(hold);
    }
    return close(s) == 0 ? 0 : fail(codeOf(errno));
}

// Waits for a connect under way on a non-blocking descriptor: 0, or -1 with
// the error set (time limit, cancel, refusal).
int finishConnect(int fd, unsigned limitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(lock);
            if (cancelAsked) return fail(QE_WSAEINTR);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              end - std::chrono::steady_clock::now())
                              .count();
        if (limitMs && left <= 0) return fail(QE_WSAETIMEDOUT);
        pollfd p{fd, POLLOUT, 0};
        const int slice = limitMs ? int(std::min<long long>(left, 50)) : 50;
        const int n = poll(&p, 1, slice);
        if (n < 0 && errno != EINTR) return fail(codeOf(errno));
        if (n <= 0) continue;
        int err = 0;
        socklen_t len = sizeof err;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        return err ? fail(codeOf(err)) : 0;
    }
}

int wsConnect(QeSocket s, const void *addr, int length) {
    if (!addr || length < int(sizeof(QeSockAddrIn))) return fail(QE_WSAEFAULT);
    QeSockAddrIn in;
    std::memcpy(&in, addr, sizeof in);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = in.port;
    sa.sin_addr.s_addr = in.addr;
    unsigned limitMs = 0;
    bool nonBlocking = false;
    {
        std::lock_guard<std::mutex> hold(lock);
        SockRecord *r = recordOf(s);
        if (!r) return fail(QE_WSAENOTSOCK);
        limitMs = r->sendLimitMs;
        nonBlocking = r->nonBlocking;
        if (!nonBlocking) {
            blocking = true;
            cancelAsked = false;
        }
    }
    if (nonBlocking) {
        if (connect(s, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0) return 0;
        return fail(codeOf(errno));
    }
    // A blocking connect waits in slices, so that a limit and a cancel end it.
    const int flags = fcntl(s, F_GETFL);
    fcntl(s, F_SETFL, flags | O_NONBLOCK);
    int status = 0;
    if (connect(s, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0)
        status = errno == EINPROGRESS ? finishConnect(s, limitMs) : fail(codeOf(errno));
    fcntl(s, F_SETFL, flags);
    std::lock_guard<std::mutex> hold(lock);
    blocking = false;
    cancelAsked = false;
    return status;
}

// One host entry per thread.
struct HostEntry {
    QeHostEnt ent;
    char name[256];
    char *aliases[1];
    uint32_t addrs[8];
    char *addrList[9];
};
thread_local HostEntry hostEntry;

QeHostEnt *wsGetHostByName(const char *name) {
    if (!name) {
        lastError = QE_WSAEFAULT;
        return nullptr;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *list = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &list) != 0 || !list) {
        lastError = QE_WSAHOST_NOT_FOUND;
        return nullptr;
    }
    HostEntry &h = hostEntry;
    std::snprintf(h.name, sizeof h.name, "%s", name);
    h.aliases[0] = nullptr;
    int n = 0;
    for (addrinfo *a = list; a && n < 8; a = a->ai_next)
        h.addrs[n++] = reinterpret_cast<sockaddr_in *>(a->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(list);
    for (int i = 0; i < n; ++i) h.addrList[i] = reinterpret_cast<char *>(&h.addrs[i]);
    h.addrList[n] = nullptr;
    h.ent = {h.name, h.aliases, QE_AF_INET, 4, h.addrList};
    return &h.ent;
}

int wsGetHostName(char *name, int size) {
    if (!name || size <= 0) return fail(QE_WSAEFAULT);
    return gethostname(name, size_t(size)) == 0 ? 0 : fail(QE_WSAEFAULT);
}

uint32_t wsHtonl(uint32_t v) {
    return htonl(v);
}
uint16_t wsHtons(uint16_t v) {
    return htons(v);
}
uint32_t wsNtohl(uint32_t v) {
    return ntohl(v);
}
uint16_t wsNtohs(uint16_t v) {
    return ntohs(v);
}

uint32_t wsInetAddr(const char *text) {
    in_addr a;
    if (!text || inet_aton(text, &a) == 0) return QE_INADDR_NONE;
    return a.s_addr;
}

thread_local char ntoaText[16];

char *wsInetNtoa(uint32_t addr) {
    in_addr a;
    a.s_addr = addr;
    inet_ntop(AF_INET, &a, ntoaText, sizeof ntoaText);
    return ntoaText;
}

int wsIoctlSocket(QeSocket s, long command, unsigned long *arg) {
    if (!arg) return fail(QE_WSAEFAULT);
    if (command == QE_FIONREAD) {
        int avail = 0;
        if (ioctl(s, FIONREAD, &avail) != 0) return fail(codeOf(errno));
        *arg = static_cast<unsigned long>(avail);
        return 0;
    }
    if (command == QE_FIONBIO) {
        std::lock_guard<std::mutex> hold(lock);
        SockRecord *r = recordOf(s);
        if (!r) return fail(QE_WSAENOTSOCK);
        r->nonBlocking = *arg != 0;
        const int flags = fcntl(s, F_GETFL);
        fcntl(s, F_SETFL, r->nonBlocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
        return 0;
    }
    return fail(QE_WSAEINVAL);
}

// After a recv the socket's next data is told again.
void rearm(QeSocket s) {
    std::lock_guard<std::mutex> hold(lock);
    SockRecord *r = recordOf(s);
    if (!r || r->readArmed) return;
    r->readArmed = true;
    if (r->window) {
        ++generation;
        wakePoller();
    }
}

int wsRecv(QeSocket s, char *buffer, int length, int flags) {
    if (!buffer || length < 0) return fail(QE_WSAEFAULT);
    const ssize_t n = recv(s, buffer, size_t(length), flags & QE_MSG_PEEK ? MSG_PEEK : 0);
    const int err = errno;
    rearm(s);
    if (n < 0) {
        std::lock_guard<std::mutex> hold(lock);
        SockRecord *r = recordOf(s);
        return fail(codeOf(err, r && !r->nonBlocking));
    }
    return int(n);
}

int wsSend(QeSocket s, const char *bytes, int length, int flags) {
    if (!bytes || length < 0) return fail(QE_WSAEFAULT);
    const ssize_t n = send(s, bytes, size_t(length), MSG_NOSIGNAL);
    if (n < 0) return fail(codeOf(errno, true));
    return int(n);
}

bool toSockaddr(const void *addr, int length, sockaddr_in *sa) {
    if (!addr || length < int(sizeof(QeSockAddrIn))) return false;
    QeSockAddrIn in;
    std::memcpy(&in, addr, sizeof in);
    *sa = sockaddr_in{};
    sa->sin_family = AF_INET;
    sa->sin_port = in.port;
    sa->sin_addr.s_addr = in.addr;
    return true;
}

int wsRecvFrom(QeSocket s, char *buffer, int length, int flags, void *from, int *fromLength) {
    if (!buffer || length < 0) return fail(QE_WSAEFAULT);
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    const ssize_t n = recvfrom(s, buffer, size_t(length), 0, reinterpret_cast<sockaddr *>(&sa), &len);
    if (n < 0) return fail(codeOf(errno, true));
    if (from && fromLength && *fromLength >= int(sizeof(QeSockAddrIn))) {
        QeSockAddrIn in{QE_AF_INET, sa.sin_port, sa.sin_addr.s_addr, {}};
        std::memcpy(from, &in, sizeof in);
        *fromLength = sizeof in;
    }
    return int(n);
}

int wsSendTo(QeSocket s, const char *bytes, int length, int flags, const void *to, int toLength) {
    sockaddr_in sa;
    if (!bytes || length < 0 || !toSockaddr(to, toLength, &sa)) return fail(QE_WSAEFAULT);
    const ssize_t n =
        sendto(s, bytes, size_t(length), MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    return n < 0 ? fail(codeOf(errno)) : int(n);
}

int wsBind(QeSocket s, const void *addr, int length) {
    sockaddr_in sa;
    if (!toSockaddr(addr, length, &sa)) return fail(QE_WSAEFAULT);
    return bind(s, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0 ? 0 : fail(codeOf(errno));
}

int wsSetSockOpt(QeSocket s, int level, int name, const char *value, int length) {
    if (!value || length < 4) return fail(QE_WSAEFAULT);
    uint32_t v;
    std::memcpy(&v, value, sizeof v);
    if (level == QE_IPPROTO_TCP && name == QE_TCP_NODELAY) {
        const int on = v != 0;
        return setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0 ? 0
                                                                            : fail(codeOf(errno));
    }
    if (level == QE_SOL_SOCKET && (name == QE_SO_SNDTIMEO || name == QE_SO_RCVTIMEO)) {
        timeval tv{time_t(v / 1000), suseconds_t((v % 1000) * 1000)};
        const int opt = name == QE_SO_SNDTIMEO ? SO_SNDTIMEO : SO_RCVTIMEO;
        if (setsockopt(s, SOL_SOCKET, opt, &tv, sizeof tv) != 0) return fail(codeOf(errno));
        std::lock_guard<std::mutex> hold(lock);
        if (SockRecord *r = recordOf(s); r && name == QE_SO_SNDTIMEO) r->sendLimitMs = v;
        return 0;
    }
    return fail(QE_WSAEINVAL);
}

QeSocket wsSocket(int family, int type, int protocol) {
    if (family != QE_AF_INET) return fail(QE_WSAEINVAL);
    const int fd = socket(AF_INET, type == QE_SOCK_STREAM ? SOCK_STREAM : SOCK_DGRAM,
                          protocol);
    if (fd < 0) return fail(codeOf(errno));
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    std::lock_guard<std::mutex> hold(lock);
    sockets[fd] = SockRecord{};
    return fd;
}

const QeProc entries[24] = {
    reinterpret_cast<QeProc>(wsAsyncSelect), reinterpret_cast<QeProc>(wsCancelBlockingCall),
    reinterpret_cast<QeProc>(wsCleanup),     reinterpret_cast<QeProc>(wsGetLastError),
    reinterpret_cast<QeProc>(wsIsBlocking),  reinterpret_cast<QeProc>(wsStartup),
    reinterpret_cast<QeProc>(wsCloseSocket), reinterpret_cast<QeProc>(wsConnect),
    reinterpret_cast<QeProc>(wsGetHostByName), reinterpret_cast<QeProc>(wsGetHostName),
    reinterpret_cast<QeProc>(wsHtonl),       reinterpret_cast<QeProc>(wsHtons),
    reinterpret_cast<QeProc>(wsInetAddr),    reinterpret_cast<QeProc>(wsInetNtoa),
    reinterpret_cast<QeProc>(wsIoctlSocket), reinterpret_cast<QeProc>(wsNtohl),
    reinterpret_cast<QeProc>(wsNtohs),       reinterpret_cast<QeProc>(wsRecv),
    reinterpret_cast<QeProc>(wsSend),        reinterpret_cast<QeProc>(wsRecvFrom),
    reinterpret_cast<QeProc>(wsSendTo),      reinterpret_cast<QeProc>(wsBind),
    reinterpret_cast<QeProc>(wsSetSockOpt),  reinterpret_cast<QeProc>(wsSocket),
};

int libraryMark; // its address is the library's handle

} // namespace

const char *const qeWinsockEntryNames[24] = {
    "WSAAsyncSelect", "WSACancelBlockingCall", "WSACleanup", "WSAGetLastError", "WSAIsBlocking",
    "WSAStartup",     "closesocket",           "connect",    "gethostbyname",   "gethostname",
    "htonl",          "htons",                 "inet_addr",  "inet_ntoa",       "ioctlsocket",
    "ntohl",          "ntohs",                 "recv",       "send",            "recvfrom",
    "sendto",         "bind",                  "setsockopt", "socket",
};

void *qeSockLoadLibrary(const char *name) {
    std::lock_guard<std::mutex> hold(lock);
    if (failLoad || !name || strcasecmp(name, "Wsock32.dll") != 0) return nullptr;
    return &libraryMark;
}

QeProc qeSockGetProcAddress(void *library, const char *name) {
    if (library != &libraryMark || !name) return nullptr;
    for (int i = 0; i < 24; ++i)
        if (std::strcmp(qeWinsockEntryNames[i], name) == 0) return entries[i];
    return nullptr;
}

void qeSockFailLoad(int fail) {
    std::lock_guard<std::mutex> hold(lock);
    failLoad = fail != 0;
}

void qeSockSetPoster(QeSockPoster p) {
    std::lock_guard<std::mutex> hold(lock);
    poster = p;
}

int qeSockWatchedCount() {
    std::lock_guard<std::mutex> hold(lock);
    int n = 0;
    for (auto &[fd, r] : sockets)
        if (r.window) ++n;
    return n;
}
