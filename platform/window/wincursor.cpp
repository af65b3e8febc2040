// wincursor.cpp: cursors. The layer knows the system's arrow and the
// library's own cursors by name; it keeps the one shown (one for the
// process, as a screen has one pointer), so that tests can read it, and shows
// it on the screen as the nearest of SDL's system cursors.
#include "wininternal.h"

#include <cstring>

struct QeWinCursor {
    const char *name;          // its resource name; "ARROW" for the system's arrow
    SDL_SystemCursor onScreen; // what stands for it on the screen
    SDL_Cursor *made;          // made on first showing, kept for the process
};

namespace {

QeWinCursor cursors[] = {
    {"ARROW", SDL_SYSTEM_CURSOR_ARROW, nullptr},  {"URL", SDL_SYSTEM_CURSOR_HAND, nullptr},
    {"PICK", SDL_SYSTEM_CURSOR_HAND, nullptr},    {"GRAB", SDL_SYSTEM_CURSOR_SIZEALL, nullptr},
    {"DRAG", SDL_SYSTEM_CURSOR_SIZEALL, nullptr}, {"TALK1", SDL_SYSTEM_CURSOR_CROSSHAIR, nullptr},
    {"TALK2", SDL_SYSTEM_CURSOR_WAIT, nullptr},
};

enum : uintptr_t { ARROW_ID = 32512 };

HCURSOR shown = nullptr; // the cursor shown; only the pump's thread sets it

} // namespace

HCURSOR LoadCursorA(void *module, const char *name) {
    if (reinterpret_cast<uintptr_t>(name) == ARROW_ID) return module ? nullptr : &cursors[0];
    if (reinterpret_cast<uintptr_t>(name) < 0x10000) return nullptr; // other integer names
    for (QeWinCursor &c : cursors)
        if (&c != &cursors[0] && std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = shown;
    shown = cursor;
    QeWinDisplay *d = qeWinKnownDisplay();
    if (cursor && cursor != old && d && d->screen) {
        if (!cursor->made) cursor->made = SDL_CreateSystemCursor(cursor->onScreen);
        if (cursor->made) SDL_SetCursor(cursor->made);
    }
    return old;
}

HCURSOR qeWinGetCursor() {
    return shown;
}

const char *qeWinCursorName(HCURSOR cursor) {
    return cursor ? cursor->name : "";
}
