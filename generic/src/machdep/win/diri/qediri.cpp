// qediri.cpp: connecting to a shared-world server, the handshake and login,
// leaving, and the user-interface seam of the connection.
#include "qediri.h"

#include "activeobj.h"
#include "codec.h"
#include "instance.h"
#include "localfile.h"
#include "message.h"
#include "msgtable.h"
#include "objtrans.h"
#include "pref.h"
#include "qealloc.h"
#include "qedirisend.h"
#include "qediriupcall.h"
#include "qethread.h"
#include "qewwwurl.h"
#include "qewls.h"
#include "urlhash.h"
#include "world.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void defaultUserName(char *out, int size) {
    char nick[64] = "";
    qeGetPreference(QE_PREF_NICKNAME, nick);
    std::snprintf(out, size_t(size), "%s", nick);
}
const char *noAvatar() {
    return nullptr;
}
int noLoad(QeInstance *, const char *) {
    return -1;
}
void noPanels(QeInstance *, int) {}
// The client's own switch-off: the shown flag cleared, the tree hidden.
void switchOff(QeObj *obj) {
    diriSwitchOffSharedObj(obj);
}

const QeDiriHost defaults = {defaultUserName, noAvatar, noLoad, noPanels, switchOff};
QeDiriHost host = defaults;

std::atomic<int> limitMs{10000};

// A location server may send the client on to a server that refuses it; it
// is asked again this many times at most.
constexpr int LOCATION_ROUNDS = 8;

enum { FAILED = 5, CONNECTED = 6, REPLACED = 7 }; // results of the connection ways

// The connection failed for the reason of numbered message n: a box says
// why, and so does the view's message line, in place of "Connecting ...".
void connectFailed(int line, int n) {
    qeGFmessageBox(line, __FILE__, 1, n);
    qeGFmessageStatus(n);
}

// The limit on every wait of the socket: connect and sends, and receives.
void setLimits(QeSocket s) {
    const uint32_t ms = uint32_t(limitMs.load());
    const char *v = reinterpret_cast<const char *>(&ms);
    qeWinsock().setSockOpt(s, QE_SOL_SOCKET, QE_SO_SNDTIMEO, v, sizeof ms);
    qeWinsock().setSockOpt(s, QE_SOL_SOCKET, QE_SO_RCVTIMEO, v, sizeof ms);
}

// The IPv4 address of a dotted address or a host name.
bool resolve(const char *name, uint32_t *addr) {
    QeWinsockTable &ws = qeWinsock();
    const uint32_t a = ws.inetAddr(name);
    if (a != QE_INADDR_NONE) {
        *addr = a;
        return true;
    }
    QeHostEnt *h = ws.getHostByName(name);
    if (!h || !h->addrList || !h->addrList[0]) return false;
    std::memcpy(addr, h->addrList[0], 4);
    return true;
}

// A port number 1..65535, or -1.
int parsePort(const char *text) {
    if (!text || !*text) return -1;
    char *end = nullptr;
    const long v = std::strtol(text, &end, 10);
    return *end || v < 1 || v > 65535 ? -1 : int(v);
}

// Cuts a copy of "host:port" into parts; false when it is missing, too long
// or has no separator.
bool splitCopy(const char *address, char sep, char *copy, size_t size, char **h, char **p) {
    if (!address || std::strlen(address) >= size) return false;
    std::memcpy(copy, address, std::strlen(address) + 1);
    return qeSplitAddress(copy, sep, h, p) == 0;
}

void socksFailed(const char *proxy, const char *why) {
    if (why) qeLogVerbose("%s", why);
    qeGFmessageBox(__LINE__, __FILE__, 1, 55, proxy);
}

// The SOCKS4 exchange on a connection to the proxy; true when granted.
bool socks4(QeInstance *inst, QeSocket s, const char *host, int port, const char *proxy) {
    uint32_t dest;
    if (!resolve(host, &dest)) {
        socksFailed(proxy, "connect_tcp_stream: gethostbyname failed.");
        return false;
    }
    char name[64];
    qeDIRIhost().userName(name, sizeof name);
    const int n = 8 + int(std::strlen(name)) + 1;
    auto *req = static_cast<uint8_t *>(qeMalloc(size_t(n)));
    if (!req) {
        socksFailed(proxy, "connect_tcp_stream: malloc for SOCKS failed.");
        return false;
    }
    const uint16_t p = qeWinsock().hToNs(uint16_t(port));
    req[0] = 4; // version
    req[1] = 1; // CONNECT
    std::memcpy(req + 2, &p, 2);
    std::memcpy(req + 4, &dest, 4);
    std::memcpy(req + 8, name, std::strlen(name) + 1);
    const int sent = qeSendAll(s, req, n);
    qeFree(req);
    if (sent != n) {
        socksFailed(proxy, "connect_tcp_stream: send to SOCKS failed.");
        return false;
    }
    uint8_t reply[8];
    if (qeRecvAll(s, reply, sizeof reply) != int(sizeof reply)) {
        qeWinsock().getLastError();
        socksFailed(proxy, "connect_tcp_stream: recv to SOCKS failed.");
        return false;
    }
    if (reply[1] != 90) {
        socksFailed(proxy, "connect_tcp_stream: reject By SOCKS.");
        return false;
    }
    qeGFmessageStatus(52, proxy);
    return true;
}

// Which server a connection went to, for the user who follows it.
void logPlace(const char *host, const char *port) {
    qeLogVerbose("The shared-world server is %s:%s.", host, port);
}
void logPlace(const char *host, int port) {
    logPlace(host, std::to_string(port).c_str());
}

// Direct connection: FAILED or CONNECTED with *out.
int direct(QeInstance *inst, const char *host, int port, QeSocket *out) {
    const QeSocket s = qeConnectTcpStream(inst, host, port);
    if (s == QE_INVALID_SOCKET) {
        connectFailed(__LINE__, 54);
        logPlace(host, port);
        return FAILED;
    }
    qeGFmessageStatus(51);
    logPlace(host, port);
    if (qeDIRIHandshake(inst, s) != 0) {
        connectFailed(__LINE__, 56);
        logPlace(host, port);
        qeWinsock().closeSocket(s);
        return FAILED;
    }
    *out = s;
    return CONNECTED;
}

int directToServer(QeInstance *inst, QeWorld *world, QeSocket *out) {
    char copy[256];
    char *h, *p;
    if (!splitCopy(world->dazuWorldInfo.tzDranel, ':', copy, sizeof copy, &h, &p)) return FAILED;
    return direct(inst, h, parsePort(p), out);
}

// Through the world location server: FAILED, CONNECTED with *out, or
// REPLACED when the world is being replaced.
int viaLocation(QeInstance *inst, QeWorld *world, const char *wlsHost, const char *wlsPort,
                QeSocket *out) {
    char retry = '0';
    char prevHost[128] = "", prevPort[16] = "";
    for (int round = 0; round < LOCATION_ROUNDS; ++round) {
        QeRotateTrans rt;
        const QeRotateTrans *where = world->personRoot ? getQeObjWRT(&rt, world->personRoot) : nullptr;
        int kind = 0;
        char text[256];
        if (qeWLSQuery(inst, &kind, text, sizeof text, wlsHost, wlsPort, world->url, where, retry,
                       prevHost[0] ? prevHost : nullptr, prevPort[0] ? prevPort : nullptr) != 0)
            break;
        if (kind == 1) {
            if (qeDIRImayFetch(text, "qeDIRIConnect") &&
                qeDIRIhost().requestLoadURL(inst, text) == 0)
                return REPLACED;
            break;
        }
        char *h, *p;
        if (qeSplitAddress(text, ',', &h, &p) != 0) break;
        const QeSocket s = qeConnectTcpStream(inst, h, parsePort(p));
        if (s == QE_INVALID_SOCKET) {
            connectFailed(__LINE__, 54);
            logPlace(h, p);
            return FAILED;
        }
        qeGFmessageStatus(51);
        logPlace(h, p);
        const int shake = qeDIRIHandshake(inst, s);
        if (shake == 0) {
            *out = s;
            return CONNECTED;
        }
        connectFailed(__LINE__, 56);
        qeWinsock().closeSocket(s);
        if (shake != 1) {
            qeLogVerbose("The shared-world server at %s:%s did not answer the greeting.", h, p);
            break;
        }
        logPlace(h, p);
        retry = '1';
        std::snprintf(prevHost, sizeof prevHost, "%s", h);
        std::snprintf(prevPort, sizeof prevPort, "%s", p);
    }
    return directToServer(inst, world, out);
}

bool namesServer(const QeWorld *world) {
    return diriIsMultiUserWorld(world) == 1;
}

// The shared objects go out of the view and out of the list, and the person
// leaves the id table. The list is walked before it is emptied. Those there
// stay in the world for the next entry, which shows them again; those kept
// from the entry before that this one did not show again go, so that what a
// world holds of people is those of one entry, however often it is entered.
// The instance's objects are locked for the change, unless the calling thread
// holds them already: a handler of the server's messages (the task thread,
// in the middle of its pass) may end the connection.
void releaseSharedObjects(QeInstance *inst, QeWorld *world) {
    const bool held = qeHoldsInstanceObjects(inst);
    if (!held) qeLockInstanceObjects(inst);
    qeDeleteSharedObjsNotActive(world);
    for (slist *c = world->activeObjs; c; c = c->next) {
        const QeId *id = static_cast<const QeId *>(c->data);
        if (!qeIsValidQeId(id) || *id < 0) continue;
        if (QeObj *obj = qeLookupQeObjById(world, id)) qeDIRIhost().turnOffObj(obj);
    }
    qeClearActiveObjList(world);
    if (world->personRoot && qeIsValidQeId(&world->personRoot->id))
        qeForgetQeObjId(world->personRoot);
    if (!held) qeUnlockInstanceObjects(inst);
}

} // namespace

// Ends a connection in state 2 from whichever thread: the last word to the
// server, the socket closed (it leaves the poller first), state 0.
int qeDIRILeave(QeInstance *inst, QeWorld *world) {
    switch (inst->diriState.load()) {
    case QE_DIRI_IDLE:
        return 0;
    case QE_DIRI_CONNECTING:
        if (!qeWinsock().isBlocking()) {
            qeLogVerbose("qeDIRIExit: strange! 1");
            return -1;
        }
        qeWinsock().cancelBlockingCall();
        return -1;
    case QE_DIRI_CLOSING:
        qeLogVerbose("qeDIRIExit: strange! 3");
        return -1;
    }
    {
        std::lock_guard<std::mutex> hold(inst->diriLock);
        if (inst->diriState != QE_DIRI_CONNECTED) return 0; // another thread left first
        if (inst->diriSocket != QE_INVALID_SOCKET) {
            uint8_t pkt[DIRI_MAX_PACKET];
            const int n = diriPackControlCodeOf(inst, pkt, 3);
            qeSendAll(inst->diriSocket, pkt, n); // a peer already gone is no matter
            inst->diriState = QE_DIRI_CLOSING;
            qeWinsock().closeSocket(inst->diriSocket);
        } else {
            qeLogVerbose("qeDIRIExit: strange! 2");
        }
        inst->diriSocket = QE_INVALID_SOCKET;
        inst->diriState = QE_DIRI_IDLE;
    }
    qeGFmessageStatus(57);
    qeDIRIhost().showConnected(inst, 0);
    if (world) releaseSharedObjects(inst, world);
    return 0;
}

bool qeDIRImayFetch(const char *url, const char *who) {
    const QeWorld *world = qeGetCurrentWorld();
    const char *base = world && world->ownUrlHash ? world->ownUrlHash->absUrl : "";
    // Resolved as the cache resolves it: a '\\' is a '/'.
    std::string named = url ? url : "";
    std::replace(named.begin(), named.end(), '\\', '/');
    const char *resolved = url ? qeDdeParseAnchor(base, named.c_str()) : nullptr;
    if (resolved && qeServerMayName(world, resolved)) return true;
    qeLogMessage("%s: '%s' is refused: a shared-world server may name no local file outside the "
                 "world's folder.",
                 who, url ? url : "");
    return false;
}

void qeDIRIsetHost(const QeDiriHost *h) {
    host = defaults;
    if (!h) return;
    if (h->userName) host.userName = h->userName;
    if (h->currentAvatar) host.currentAvatar = h->currentAvatar;
    if (h->requestLoadURL) host.requestLoadURL = h->requestLoadURL;
    if (h->showConnected) host.showConnected = h->showConnected;
    if (h->turnOffObj) host.turnOffObj = h->turnOffObj;
}

const QeDiriHost &qeDIRIhost() {
    return host;
}

void qeDIRIsetLimit(int ms) {
    limitMs = ms < 0 ? 0 : ms;
}

int qeDIRIgetLimit() {
    return limitMs;
}

int diriGetSockState() {
    QeInstance *inst = qeGetCurrentInstance();
    return inst ? inst->diriState.load() : QE_DIRI_IDLE;
}

QeSocket diriGetSocket() {
    QeInstance *inst = qeGetCurrentInstance();
    if (!inst) return QE_INVALID_SOCKET;
    std::lock_guard<std::mutex> hold(inst->diriLock);
    return inst->diriState == QE_DIRI_CONNECTED ? inst->diriSocket : QE_INVALID_SOCKET;
}

int diriSendPacket(QeInstance *inst, const uint8_t *packet, int n) {
    if (!inst || !packet || n <= 0) return -1;
    std::lock_guard<std::mutex> hold(inst->diriLock);
    if (inst->diriState != QE_DIRI_CONNECTED) return -1;
    return qeSendAll(inst->diriSocket, packet, n);
}

QeSocket qeConnectTcpStream(QeInstance *inst, const char *host, int port) {
    QeWinsockTable &ws = qeWinsock();
    if (!qeWinsockLoaded() || !host) return QE_INVALID_SOCKET;
    const QeSocket s = ws.socket(QE_AF_INET, QE_SOCK_STREAM, 0);
    if (s == QE_INVALID_SOCKET) {
        qeLogVerbose("connect_tcp_stream: socket failed.");
        return QE_INVALID_SOCKET;
    }
    auto *proxyHost = static_cast<char *>(qeMalloc(256));
    auto *proxyPort = static_cast<char *>(qeMalloc(256));
    bool ok = false;
    do {
        if (!proxyHost || !proxyPort) {
            qeLogVerbose("connect_tcp_stream: memory failed.");
            break;
        }
        qeGetPreference(QE_PREF_SOCKS_HOST, proxyHost);
        qeGetPreference(QE_PREF_SOCKS_PORT, proxyPort);
        const bool socks = proxyHost[0] && proxyPort[0];
        const int toPort = socks ? parsePort(proxyPort) : port;
        uint32_t addr;
        if (!resolve(socks ? proxyHost : host, &addr)) {
            qeLogVerbose("connect_tcp_stream: gethostbyname failed.");
            if (socks) qeGFmessageBox(__LINE__, __FILE__, 1, 55, proxyHost);
            break;
        }
        setLimits(s);
        const QeSockAddrIn sa = {QE_AF_INET, ws.hToNs(uint16_t(toPort > 0 ? toPort : 0)), addr, {}};
        inst->diriBlockingConnect = 1;
        const int rc = toPort > 0 ? ws.connect(s, &sa, sizeof sa) : QE_SOCKET_ERROR;
        inst->diriBlockingConnect = 0;
        if (rc != 0) {
            if (socks) qeGFmessageBox(__LINE__, __FILE__, 1, 55, proxyHost);
            break;
        }
        if (socks && !socks4(inst, s, host, port, proxyHost)) break;
        const uint32_t on = 1;
        if (ws.setSockOpt(s, QE_IPPROTO_TCP, QE_TCP_NODELAY, reinterpret_cast<const char *>(&on),
                          sizeof on) != 0)
            qeLogVerbose("connect_tcp_stream: setsockopt failed.");
        ok = true;
    } while (false);
    qeFree(proxyHost);
    qeFree(proxyPort);
    if (ok) return s;
    inst->diriBlockingConnect = 0;
    ws.closeSocket(s);
    return QE_INVALID_SOCKET;
}

int qeDIRIHandshake(QeInstance *inst, QeSocket s) {
    uint8_t hello[DIRI_CLIENT_HELLO_SIZE];
    diriPackClientHello(hello, sizeof hello, 1, 1);
    if (qeSendAll(s, hello, sizeof hello) != int(sizeof hello)) return 2;
    uint8_t answer[DIRI_SERVER_ANSWER_SIZE];
    if (qeRecvAll(s, answer, sizeof answer) != int(sizeof answer)) return 2;
    const uint32_t handshakeId =
        qeWinsock().nToHl(uint32_t(answer[6]) | uint32_t(answer[7]) << 8 |
                          uint32_t(answer[8]) << 16 | uint32_t(answer[9]) << 24);
    const uint32_t clientId =
        qeWinsock().nToHl(uint32_t(answer[10]) | uint32_t(answer[11]) << 8 |
                          uint32_t(answer[12]) << 16 | uint32_t(answer[13]) << 24);
    if (std::memcmp(answer, "reject", 6) == 0) {
        // Reason 0 sends the client to the location server; any other reason
        // is a refusal all the same, never a login.
        return answer[6] == 0 ? 1 : 2;
    }
    if (std::memcmp(answer, "hello", 5) != 0) return 2;
    inst->diriHandshakeId = handshakeId;
    inst->diriClientId = clientId;
    char name[64];
    qeDIRIhost().userName(name, sizeof name);
    const char *avatar = qeDIRIhost().currentAvatar();
    uint8_t login[DIRI_MAX_PACKET];
    diriPackHeader(login, sizeof login, 0, clientId, handshakeId);
    const int n = diriPackLogin(login, sizeof login, name, avatar ? avatar : "person.wrl");
    if (n < 0 || qeSendAll(s, login, n) != n) return 2;
    inst->diriChannelId = handshakeId;
    return 0;
}

int qeDIRIConnect() {
    QeInstance *inst = qeGetCurrentInstance();
    if (!inst) return -1;
    inst->diriReading = 0;
    QeWorld *world = inst->currentWorld;
    if (inst->diriState != QE_DIRI_IDLE || !world) return -1;
    world->masterFlag = 0;
    if (!qeWinsockLoaded() || diriInitBuffer(&inst->diriBuffer) != 0) return -1;
    inst->diriState = QE_DIRI_CONNECTING;
    QeSocket s = QE_INVALID_SOCKET;
    int result = FAILED;
    char copy[256];
    char *h, *p;
    if (splitCopy(world->dazuWorldInfo.tzDranelWLS, ':', copy, sizeof copy, &h, &p) &&
        std::strlen(h) < 128)
        result = viaLocation(inst, world, h, p, &s);
    else
        result = directToServer(inst, world, &s);
    if (result != CONNECTED) {
        inst->diriState = QE_DIRI_IDLE;
        return result == REPLACED ? 0 : -1;
    }
    qeGFclearMessageStatus(51); // "Connecting ...": done
    {
        std::lock_guard<std::mutex> hold(inst->diriLock);
        inst->diriSocket = s;
        inst->diriBroken = 0;
        inst->diriState = QE_DIRI_CONNECTED;
    }
    qeWinsock().asyncSelect(s, qeGetFrameHwnd(), QE_WM_DIRI_SOCKET, QE_FD_READ | QE_FD_CLOSE);
    qeDIRIhost().showConnected(inst, 1);
    return 0;
}

int qeDIRIExit() {
    QeInstance *inst = qeGetCurrentInstance();
    QeWorld *world = inst ? inst->currentWorld : nullptr;
    if (!namesServer(world)) return -1;
    inst->diriReading = 0;
    if (!qeWinsockLoaded()) return -1;
    if (inst->diriBlockingConnect) {
        qeWinsock().cancelBlockingCall();
        return 0;
    }
    return qeDIRILeave(inst, world);
}

int diriIsMultiUserWorld(const QeWorld *world) {
    return world && (world->dazuWorldInfo.tzDranel || world->dazuWorldInfo.tzDranelWLS) ? 1 : 0;
}
