// winsys.h: the system services the front end asks of the platform beside its
// windows: the tick count and multimedia time (both the layer's clock), the
// user's login name and message boxes, which have no screen here: each is
// logged and answered OK.
#pragma once

#include "window.h"

#include <cstdint>

enum { MB_OK = 0x0, IDOK = 1, IDCANCEL = 2 };
enum { NO_ERROR = 0, ERROR_MORE_DATA = 234, ERROR_NOT_CONNECTED = 2250 };

// Milliseconds of the layer's clock (qeWinClockMs), never going back.
uint32_t GetTickCount();
uint32_t timeGetTime();
// The user's login name (the local name is ignored) into name, whose size
// *length gives; NO_ERROR, ERROR_MORE_DATA with *length set to the size
// needed, or ERROR_NOT_CONNECTED when no name is known.
unsigned long WNetGetUserA(const char *localName, char *name, unsigned long *length);
// Writes "caption: text" to standard error and answers IDOK.
int MessageBoxA(HWND owner, const char *text, const char *caption, unsigned type);
