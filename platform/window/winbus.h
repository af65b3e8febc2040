// winbus.h: whether the desktop's session bus answers, asked before the
// screen's start uses it.
//
// SDL's video start on X11 connects to the session bus (for input methods and
// the screen saver) on the program's thread, and the bus library waits for
// the bus's first answers without a bound: a bus that takes the connection
// and never answers holds the window's start for ever, where no signal
// handler that only notes the signal can end it. Here the bus is asked the
// way a client starts (the EXTERNAL authentication, then the bus's Hello)
// under a bound of our own; one that says nothing within it is taken as
// absent.
#pragma once

#include <string>

// The transports of a D-Bus address that are probed: unix:path=,
// unix:abstract=, unix:runtime=yes and tcp:host=,port=. An address of
// several entries is tried entry by entry, as the bus library does: an entry
// nothing listens on is passed over, the first that takes the connection is
// asked. Another transport (autolaunch:, unixexec:, nonce-tcp: ...) is left
// to the library unasked.
//
// 1 when the bus at address takes a connection and then says nothing for
// boundMs milliseconds (why then names the address and what it did not
// answer); 0 when it answers, when nothing takes the connection, for an
// empty or null address, and for a transport not probed.
int qeWinBusSilent(const char *address, int boundMs, std::string *why);
