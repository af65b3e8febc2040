// qesock.cpp: loading the socket library, the entry-point table and the
// whole-buffer transfers.
#include "qesock.h"

#include "message.h"
#include "msgtable.h"

#include <cstring>

namespace {

// Zeroed until qeLoadWinsock() succeeds and again after qeCloseWinsock(). The transfers below test
// library, not the slots, so filling a slot alone does not enable them.
QeWinsockTable table{};
void *library = nullptr; // non-null: loaded

} // namespace

// Hands out the live table, so a replaced slot is used from the next call on, until a load or
// close overwrites it.
QeWinsockTable &qeWinsock() {
    return table;
}

int qeWinsockLoaded() {
    return library ? 1 : 0;
}

int qeLoadWinsock() {
    void *lib = qeSockLoadLibrary("Wsock32.dll");
    if (!lib) {
        qeGFmessageBox(__LINE__, __FILE__, 1, 64);
        return 0;
    }
    QeProc slots[24];
    QeWinsockTable t{};
    // Checks the total size only. The order of qeWinsockEntryNames must also match the order of
    // the table's members, or a pointer lands in the wrong slot.
    static_assert(sizeof t == sizeof slots, "one slot per entry point");
    for (int i = 0; i < 24; ++i) {
        slots[i] = qeSockGetProcAddress(lib, qeWinsockEntryNames[i]);
        if (!slots[i]) {
            qeLogWarning("%s : %s is missing.", "qeLoadWinsock()", qeWinsockEntryNames[i]);
            return -1;
        }
    }
    // Copied, not written through a cast: an optimising build may assume the
    // table's typed members untouched by stores of another pointer type and
    // call the null it was made with.
    std::memcpy(&t, slots, sizeof t);
    QeWsaData data;
    if (t.startup(0x0101, &data) != 0) {
        qeFatalError("Can't initialize socket");
        return -1;
    }
    // Published only after start-up succeeded; an earlier return leaves table and library as they
    // were.
    table = t;
    library = lib;
    return 0;
}

int qeCloseWinsock() {
    if (!library) return 0;
    // Called before the table is cleared, since the clean-up is itself a slot. The state is reset
    // whatever the status, so a second close returns 0.
    const int status = table.cleanup();
    library = nullptr;
    table = QeWinsockTable{};
    if (status != 0) {
        qeLogWarning("error occured in close winsock");
        return -1;
    }
    return 0;
}

int qeSendAll(QeSocket s, const void *bytes, int n) {
    if (!library) return -1;
    const char *p = static_cast<const char *>(bytes);
    // A send may take only part: with n = 10 and k = 4, the next pass offers 6 bytes from p + 4.
    // An n of 0 returns 0 without a call.
    for (int done = 0; done < n;) {
        const int k = table.send(s, p + done, n - done, 0);
        // Zero counts as failure too, because done would not advance and the loop would not end.
        if (k == QE_SOCKET_ERROR || k <= 0) {
            table.getLastError();
            return -1;
        }
        done += k;
    }
    return n;
}

int qeRecvAll(QeSocket s, void *buffer, int n) {
    if (!library) return -1;
    char *p = static_cast<char *>(buffer);
    for (int done = 0; done < n;) {
        const int k = table.recv(s, p + done, n - done, 0);
        // Also returned when the peer closes midway; bytes already received stay in buffer, but
        // their count is not reported.
        if (k == 0) return 0;
        if (k < 0) {
            // Retries at once without waiting, so on a non-blocking socket this loop keeps the
            // thread busy until data comes.
            if (table.getLastError() == QE_WSAEWOULDBLOCK) continue;
            return -1;
        }
        done += k;
    }
    return n;
}

int qeSendToAll(QeSocket s, const void *bytes, int n, const QeSockAddrIn *to) {
    if (!library) return -1;
    const char *p = static_cast<const char *>(bytes);
    for (int done = 0; done < n;) {
        const int k = table.sendTo(s, p + done, n - done, 0, to, sizeof *to);
        if (k <= 0) {
            table.getLastError();
            return -1;
        }
        done += k;
    }
    return n;
}

int qeRecvFromAll(QeSocket s, void *buffer, int n, QeSockAddrIn *from) {
    if (!library) return -1;
    char *p = static_cast<char *>(buffer);
    for (int done = 0; done < n;) {
        // Set afresh on each pass because recvfrom overwrites it with the length of the address it
        // stored.
        int len = sizeof *from;
        const int k = table.recvFrom(s, p + done, n - done, 0, from, &len);
        if (k == 0) return 0;
        if (k < 0) {
            if (table.getLastError() == QE_WSAEWOULDBLOCK) continue;
            return -1;
        }
        done += k;
    }
    return n;
}

int qeBindSocket(QeSocket s, const QeSockAddrIn *addr) {
    if (!library) return -1;
    if (table.bind(s, addr, sizeof *addr) != 0) {
        table.getLastError();
        return -1;
    }
    return 0;
}

int qeSplitAddress(char *text, char sep, char **host, char **port) {
    // With ':' as sep, "a:b:c" gives host "a" and port "b:c". Null text or no sep leaves text,
    // *host and *port untouched.
    char *at = text ? std::strchr(text, sep) : nullptr;
    if (!at) return -1;
    *at = '\0';
    *host = text;
    *port = at + 1;
    return 0;
}
