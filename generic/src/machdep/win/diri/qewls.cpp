// qewls.cpp: the world location server's query: building it, the exchange,
// and reading the answer.
#include "qewls.h"

#include "message.h"
#include "msgtable.h"
#include "qediri.h"
#include "qevec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Asks a location server over its own TCP connection where a world is served. qeWLSQuery drives
// the exchange: it finds the local address, has qeWLSBuildQuery join the fields into one line,
// sends that with its NUL, gathers the answer up to its NUL and passes it to qeWLSParseAnswer.
// Failures inside the exchange share one exit, which closes the socket if it is still open and
// shows the message box.
constexpr int QUERY_MAX = 256; // query and answer, with their NUL

// Appends a text while it fits with room for the NUL; false when not.
bool put(char *out, int size, int *at, const char *text) {
    const int n = int(std::strlen(text));
    // With size 256 and *at 250, five characters fit and the NUL takes byte 255; six are refused.
    if (n >= size - *at) return false;
    std::memcpy(out + *at, text, size_t(n) + 1);
    *at += n;
    return true;
}

// The local host's IPv4 address in dotted form; 127.0.0.1 when the host's
// own name does not resolve.
void localAddress(char *out, size_t size) {
    QeWinsockTable &ws = qeWinsock();
    char name[256] = "";
    QeHostEnt *h = ws.getHostName(name, sizeof name) == 0 ? ws.getHostByName(name) : nullptr;
    uint32_t a = 0x0100007F; // 127.0.0.1 in network order
    // Host entries hold their addresses in network order already, so the four bytes are copied
    // without swapping.
    if (h && h->addrList && h->addrList[0]) std::memcpy(&a, h->addrList[0], 4);
    std::snprintf(out, size, "%s", ws.inetNtoa(a));
}

} // namespace

int qeWLSBuildQuery(char *out, int size, const char *ip, const char *worldUrl,
                    const QeRotateTrans *where, char retry, const char *prevHost,
                    const char *prevPort) {
    if (!out || size <= 0 || !ip || !worldUrl) return -1;
    if (size > QUERY_MAX) size = QUERY_MAX;
    int at = 0;
    out[0] = '\0';
    char num[64];
    // The && chain stops at the first field that does not fit, leaving out terminated but
    // incomplete.
    bool ok = put(out, size, &at, "f,") && put(out, size, &at, ip) && put(out, size, &at, ",") &&
              put(out, size, &at, worldUrl) && put(out, size, &at, ",");
    const float place[3] = {where ? where->t.x : 0, where ? where->t.y : 0, where ? where->t.z : 0};
    for (int i = 0; ok && i < 3; ++i) {
        // An empty number still gets its comma, so the field positions never shift: without place,
        // retry or previous host, the URL "u" is followed by six commas.
        num[0] = '\0';
        if (where) std::snprintf(num, sizeof num, "%f", double(place[i]));
        ok = put(out, size, &at, num) && put(out, size, &at, ",");
    }
    const char retryText[2] = {retry == '0' ? '\0' : retry, '\0'};
    ok = ok && put(out, size, &at, retryText) && put(out, size, &at, ",") &&
         put(out, size, &at, prevHost ? prevHost : "") && put(out, size, &at, ",") &&
         put(out, size, &at, prevPort ? prevPort : "");
    // The NUL is counted because the caller sends exactly this many bytes and the line ends with
    // it.
    return ok ? at + 1 : -1;
}

int qeWLSParseAnswer(const char *answer, int *kind, char *text, int capacity) {
    // Bytes are tested in order, so a short answer is refused before anything past its NUL is
    // read.
    if (!answer || answer[0] != 'f' || !answer[1]) return -1;
    // "f,0,host,80" gives kind 0 and the text "host,80", which needs a capacity of at least 8.
    // *kind is set before the length checks, so it may change even when -1 is returned.
    if (answer[2] == '0')
        *kind = 0;
    else if (answer[2] == '1' || answer[2] == '2')
        *kind = 1;
    else
        return -1;
    if (!answer[3]) return -1;
    const char *payload = answer + 4;
    if (int(std::strlen(payload)) >= capacity) return -1;
    std::memcpy(text, payload, std::strlen(payload) + 1);
    return 0;
}

int qeWLSQuery(QeInstance *inst, int *kind, char *text, int capacity, const char *host,
               const char *port, const char *worldUrl, const QeRotateTrans *where, char retry,
               const char *prevHost, const char *prevPort) {
    if (!worldUrl) return -1;
    QeWinsockTable &ws = qeWinsock();
    const int portNumber = port ? std::atoi(port) : 0;
    QeSocket s = QE_INVALID_SOCKET;
    bool ok = false;
    do {
        char query[QUERY_MAX];
        char ip[32];
        localAddress(ip, sizeof ip);
        // Built first: a query that cannot be made costs no connection.
        const int n =
            qeWLSBuildQuery(query, sizeof query, ip, worldUrl, where, retry, prevHost, prevPort);
        if (n <= 1) break;
        s = qeConnectTcpStream(inst, host, portNumber);
        if (s == QE_INVALID_SOCKET) break;
        if (qeSendAll(s, query, n) != n) break;
        char answer[QUERY_MAX];
        int got = 0;
        // Reading single bytes stops exactly at the NUL; 256 bytes without one fail the check
        // after the loop.
        while (got < QUERY_MAX) {
            if (qeRecvAll(s, answer + got, 1) != 1) break;
            if (answer[got++] == '\0') break;
        }
        if (got == 0 || answer[got - 1] != '\0') break;
        ws.closeSocket(s);
        // Marks the socket as closed, so a bad answer does not make the exit below close it again.
        s = QE_INVALID_SOCKET;
        if (qeWLSParseAnswer(answer, kind, text, capacity) != 0) break;
        qeGFmessageStatus(50, host);
        ok = true;
    } while (false);
    if (ok) return 0;
    if (s != QE_INVALID_SOCKET) ws.closeSocket(s);
    qeGFmessageBox(__LINE__, __FILE__, 1, 53);
    return -1;
}
