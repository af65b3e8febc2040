// qesock.h: the socket library as the shared-world client uses it: loaded at
// start-up, its entry points in one table that every sender and reader goes
// through (tests replace single slots), and the whole-buffer send and receive.
#pragma once

#include "winsock.h"

// The library's entry points; all null while it is not loaded.
QeWinsockTable &qeWinsock();
// 1 while the library is loaded.
int qeWinsockLoaded();

// At program start: loads "Wsock32.dll" and finds its entry points by name.
// 0 loaded; 0 too when the library is missing (numbered box 64: the program
// runs without multi-user); -1 when an entry point is missing or the start-up
// of the library fails ("Can't initialize socket").
int qeLoadWinsock();
// At program end, when loaded: the library's clean-up; 0, or -1 with "error
// occured in close winsock".
int qeCloseWinsock();

// Sends all n bytes: n, or -1 (library error, or not loaded).
int qeSendAll(QeSocket s, const void *bytes, int n);
// Receives exactly n bytes: n; 0 when the peer closed first; -1 on an error
// (a would-block is retried) or when not loaded.
int qeRecvAll(QeSocket s, void *buffer, int n);
// The same over sendto/recvfrom, and bind; -1 when not loaded.
int qeSendToAll(QeSocket s, const void *bytes, int n, const QeSockAddrIn *to);
int qeRecvFromAll(QeSocket s, void *buffer, int n, QeSockAddrIn *from);
int qeBindSocket(QeSocket s, const QeSockAddrIn *addr);

// Cuts "host<sep>port" at the first sep in place: *host and *port point into
// text. 0, or -1 when there is no sep.
int qeSplitAddress(char *text, char sep, char **host, char **port);
