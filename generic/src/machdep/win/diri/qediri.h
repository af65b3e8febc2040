// qediri.h: the instance's one connection to a shared-world server:
// connecting (directly, through the world location server, or through a
// SOCKS4 proxy), the "hello" handshake and login, the socket procedure that
// reads on the task thread, and leaving.
//
// Every wait on the peer has a limit (qeDIRIsetLimit, 10 s at start): a
// silent server, proxy or location server ends the attempt with its box
// instead of holding the thread for ever. The socket and the state are
// guarded by the instance's diriLock where threads meet; the lock is held
// around reads and the socket's closing, never around a handler.
#pragma once

#include "qesock.h"

#include <cstdint>

struct QeInstance;
struct QeObj;
struct QeRotateTrans;
struct QeWorld;

// What the connection needs of the user interface, filled by the parts that
// own it; a null member keeps the default.
struct QeDiriHost {
    // The user's nick name into out (size bytes); default: preference "NickName".
    void (*userName)(char *out, int size);
    // The chosen avatar's URL, or null for none; default: none.
    const char *(*currentAvatar)();
    // Has the frame load url (the location server sent the user on); 0 or -1.
    // Default: -1.
    int (*requestLoadURL)(QeInstance *, const char *url);
    // The panels' connected (1) or disconnected (0) state; default: nothing.
    void (*showConnected)(QeInstance *, int connected);
    // Switches a shared object off in the view (the user's own avatar the
    // server built, and every shared object when the connection ends);
    // default: the client's own switch-off (diriSwitchOffSharedObj).
    void (*turnOffObj)(QeObj *);
};
// Installs the members given; null restores every default.
void qeDIRIsetHost(const QeDiriHost *host);
const QeDiriHost &qeDIRIhost();

// The limit of each wait on a peer (connect, SOCKS reply, handshake, location
// answer), in milliseconds; 0 means none.
void qeDIRIsetLimit(int ms);
int qeDIRIgetLimit();

// Socket states.
enum {
    QE_DIRI_IDLE = 0,
    QE_DIRI_CONNECTING = 1,
    QE_DIRI_CONNECTED = 2,
    QE_DIRI_CLOSING = 3,
    QE_WM_DIRI_SOCKET = 0x404, // the socket's window message
};

// 1 when the world names a shared-world server (directly or through a location server).
int diriIsMultiUserWorld(const QeWorld *world);
// The current instance's socket state (0 without an instance).
int diriGetSockState();
// The current instance's socket, -1 when not connected.
QeSocket diriGetSocket();

// Connects the current instance to the server its current world names: 0
// connected (state 2, the socket's events go to the frame window as 0x404),
// or the world is being replaced by one the location server named; -1 failed
// (state 0, the reason shown in a box).
int qeDIRIConnect();
// Leaves: control code 3 to the server, the socket closed, state 0, status
// message 57, the shared objects switched off and forgotten. 0, or -1.
int qeDIRIExit();
// The socket procedure, on the task thread for each forwarded window message:
// reads what came into the receive ring and hands whole packets to their
// handlers (one add-object a pass: the next pass is posted). A closed peer,
// an FD_CLOSE or a stream that lost its packet boundaries ends the connection
// here. 0 or -1.
int qeSockProc(void *window, unsigned message, uintptr_t wparam, intptr_t lparam);

// Sends a whole packet on the current instance's connection, under its lock;
// n, or -1 when not connected or the send fails.
int diriSendPacket(QeInstance *inst, const uint8_t *packet, int n);

// Whether a URL a shared-world server (or its location server) named for
// the current world may be fetched or opened: resolved against the world,
// a local file only inside the world's folder (localfile.h). A refusal is
// told in the log under who's name.
bool qeDIRImayFetch(const char *url, const char *who);

// Ends a connection from any thread (the socket procedure's closing, or
// qeDIRIExit): control code 3, the socket closed, state 0, message 57, the
// shared objects of world (may be null) released. 0, or -1 in states 1 and 3.
int qeDIRILeave(QeInstance *inst, QeWorld *world);

// ---- the steps, for tests ----

// A TCP connection to host:port (through the SOCKS proxy of preferences 10
// and 11 when both are set), with the limit on its waits; the socket or -1.
QeSocket qeConnectTcpStream(QeInstance *inst, const char *host, int port);
// The hello and the login on a fresh connection: 0 logged in, 1 rejected with
// reason 0, 2 failed.
int qeDIRIHandshake(QeInstance *inst, QeSocket s);
