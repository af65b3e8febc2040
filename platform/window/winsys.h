// winsys.h: the system services the front end asks of the platform beside its
// windows: the tick count and multimedia time (both the layer's clock), the
// user's login name and message boxes.
#pragma once

#include "window.h"

#include <cstdint>

enum { MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_YESNO = 0x4, MB_TYPEMASK = 0xF };
enum { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };
enum { NO_ERROR = 0, ERROR_MORE_DATA = 234, ERROR_NOT_CONNECTED = 2250 };

// Milliseconds of the layer's clock (qeWinClockMs), never going back.
uint32_t GetTickCount();
uint32_t timeGetTime();
// The user's login name (the local name is ignored) into name, whose size
// *length gives; NO_ERROR, ERROR_MORE_DATA with *length set to the size
// needed, or ERROR_NOT_CONNECTED when no name is known.
unsigned long WNetGetUserA(const char *localName, char *name, unsigned long *length);
// A modal box of the text (one line a '\n') with the caption as its title and
// the buttons of the type (MB_OK, MB_OKCANCEL, MB_YESNO; the icon bits are
// ignored), owned by the owner's top-level window: a dialog of the window
// layer (windialog.h), answered by a person or the display's modal hook; its
// default button is the first (OK, Yes). A box closed or escaped, or with
// nobody to answer it, is answered OK when it only tells, else Cancel or No.
// "caption: text" is always written to standard error. Called on another
// thread than the one that pumps the display, the box is only written there
// and answered as one nobody answered, since the dialog's loop must run on
// the pump's thread. The button's id.
int MessageBoxA(HWND owner, const char *text, const char *caption, unsigned type);
