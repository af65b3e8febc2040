// winsock.h: the socket library of the platform the system was written for,
// over POSIX sockets: a library loaded at run time by name whose entry points
// are found by name, with the numbers, records and error codes its callers see.
//
// Sockets are POSIX descriptors. Errors are kept per thread and read with the
// "WSAGetLastError" entry in the library's own codes (10035 would block,
// 10060 timed out, 10061 refused, ...). What differs from plain POSIX:
// - "send" never raises SIGPIPE: a closed peer is an error result.
// - "connect" on a socket with a send time limit ("setsockopt" SOL_SOCKET
//   SO_SNDTIMEO, in milliseconds) gives up after it (10060), and while it
//   waits "WSAIsBlocking" says so and "WSACancelBlockingCall" ends it (10004).
// - "recv" on a socket with a receive time limit (SO_RCVTIMEO, ms) gives up
//   after it with 10060.
// - "WSAAsyncSelect" hands the socket to a poller thread that posts the given
//   message to the window for each event: wparam the socket, lparam the event
//   (FD_READ 1, FD_CLOSE 32) with an error code in its high 16 bits. FD_READ
//   comes once and again only after the next "recv" on the socket; FD_CLOSE
//   once, when the peer closed and nothing is left to read, or on an error.
//   Events 0 takes the socket off the poller; "closesocket" does that first,
//   so that no event names a descriptor after it was closed.
#pragma once

#include <cstdint>

typedef int QeSocket; // a socket: a POSIX descriptor

enum : int {
    QE_INVALID_SOCKET = -1,
    QE_SOCKET_ERROR = -1,
    QE_AF_INET = 2,
    QE_SOCK_STREAM = 1,
    QE_IPPROTO_TCP = 6,
    QE_TCP_NODELAY = 1,
    QE_SOL_SOCKET = 0xFFFF,
    QE_SO_SNDTIMEO = 0x1005, // a DWORD of milliseconds; 0 no limit
    QE_SO_RCVTIMEO = 0x1006, // a DWORD of milliseconds; 0 no limit
    QE_FD_READ = 1,
    QE_FD_CLOSE = 32,
    QE_MSG_PEEK = 2,
};
enum : long {
    QE_FIONREAD = 0x4004667F, // bytes that can be read without blocking
    QE_FIONBIO = 0x8004667E,  // nonzero: calls that would block fail with 10035
};
enum : uint32_t { QE_INADDR_NONE = 0xFFFFFFFFu };

// Error codes of "WSAGetLastError".
enum {
    QE_WSAEINTR = 10004,
    QE_WSAEBADF = 10009,
    QE_WSAEFAULT = 10014,
    QE_WSAEINVAL = 10022,
    QE_WSAEWOULDBLOCK = 10035,
    QE_WSAENOTSOCK = 10038,
    QE_WSAECONNABORTED = 10053,
    QE_WSAECONNRESET = 10054,
    QE_WSAENOTCONN = 10057,
    QE_WSAETIMEDOUT = 10060,
    QE_WSAECONNREFUSED = 10061,
    QE_WSAEHOSTUNREACH = 10065,
    QE_WSANOTINITIALISED = 10093,
    QE_WSAHOST_NOT_FOUND = 11001,
    QE_WSAENOBUFS = 10055,
};

// An IPv4 socket address as it travels to "connect" and "bind": 16 bytes.
struct QeSockAddrIn {
    uint16_t family; // QE_AF_INET
    uint16_t port;   // network order
    uint32_t addr;   // network order
    uint8_t zero[8]; // unused
};
static_assert(sizeof(QeSockAddrIn) == 16, "the library's IPv4 address is 16 bytes");

// What "gethostbyname" gives: one per thread, valid until its next call.
struct QeHostEnt {
    char *name;       // the name asked for
    char **aliases;   // none: a list holding only null
    int16_t addrType; // QE_AF_INET
    int16_t length;   // 4
    char **addrList;  // the IPv4 addresses (network order), null-terminated
};

// What "WSAStartup" fills.
struct QeWsaData {
    uint16_t version;     // the version given
    uint16_t highVersion; // 0x0202
    char description[257];
};

typedef void (*QeProc)();

// The library by file name: "Wsock32.dll" (any letter case) gives its handle,
// anything else null (as does every call while qeSockFailLoad is on).
void *qeSockLoadLibrary(const char *name);
// An entry point of the library by name, or null for a name it lacks.
QeProc qeSockGetProcAddress(void *library, const char *name);
// Test switch: nonzero makes qeSockLoadLibrary fail.
void qeSockFailLoad(int fail);

// Where the poller posts: by default PostMessageA of the window layer; tests
// put their own (null restores it). The window is the one WSAAsyncSelect got.
typedef int (*QeSockPoster)(void *window, unsigned message, uintptr_t wparam, intptr_t lparam);
void qeSockSetPoster(QeSockPoster poster);
// Sockets the poller watches (tests check nothing is left over).
int qeSockWatchedCount();

// The library's 24 entry points with their types, in the order the system
// resolves them (the names in quotes are the names asked for).
struct QeWinsockTable {
    // "WSAAsyncSelect": events to post as message to window; 0 or -1
    int (*asyncSelect)(QeSocket s, void *window, unsigned message, long events);
    int (*cancelBlockingCall)();                  // "WSACancelBlockingCall": 0, -1 when none runs
    int (*cleanup)();                             // "WSACleanup": 0, -1 when not started
    int (*getLastError)();                        // "WSAGetLastError"
    int (*isBlocking)();                          // "WSAIsBlocking": 1 while a connect waits
    int (*startup)(uint16_t version, QeWsaData *); // "WSAStartup": 0, or an error code
    int (*closeSocket)(QeSocket s);               // "closesocket"
    int (*connect)(QeSocket s, const void *addr, int length);        // "connect"
    QeHostEnt *(*getHostByName)(const char *name);                   // "gethostbyname"
    int (*getHostName)(char *name, int size);                        // "gethostname"
    uint32_t (*hToNl)(uint32_t v);                                   // "htonl"
    uint16_t (*hToNs)(uint16_t v);                                   // "htons"
    uint32_t (*inetAddr)(const char *text);                          // "inet_addr"
    char *(*inetNtoa)(uint32_t addr);                                // "inet_ntoa" (per thread)
    int (*ioctlSocket)(QeSocket s, long command, unsigned long *arg); // "ioctlsocket"
    uint32_t (*nToHl)(uint32_t v);                                   // "ntohl"
    uint16_t (*nToHs)(uint16_t v);                                   // "ntohs"
    int (*recv)(QeSocket s, char *buffer, int length, int flags);    // "recv"
    int (*send)(QeSocket s, const char *bytes, int length, int flags); // "send"
    int (*recvFrom)(QeSocket s, char *buffer, int length, int flags, void *from,
                    int *fromLength);                                // "recvfrom"
    int (*sendTo)(QeSocket s, const char *bytes, int length, int flags, const void *to,
                  int toLength);                                     // "sendto"
    int (*bind)(QeSocket s, const void *addr, int length);           // "bind"
    int (*setSockOpt)(QeSocket s, int level, int name, const char *value, int length); // "setsockopt"
    QeSocket (*socket)(int family, int type, int protocol);          // "socket"
};

// The entry names in slot order.
extern const char *const qeWinsockEntryNames[24];
