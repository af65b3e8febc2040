// windowstub.cpp: the one function of the window layer the socket library
// uses, for the client's fuzzer, which runs the socket procedure itself and
// asks the library for no events: nothing is ever posted.
#include "window.h"

int PostMessageA(HWND, unsigned, WPARAM, LPARAM) {
    return 0;
}
