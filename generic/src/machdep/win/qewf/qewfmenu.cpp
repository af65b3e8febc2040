// qewfmenu.cpp: menu items by command id, and the clipboard's text.
#include "qewfmenu.h"

#include "qealloc.h"
#include "winmenu.h"

#include <cstring>

namespace {

// Changes the item's state (EnableMenuItem or CheckMenuItem) and redraws the bar.
int change(HWND window, unsigned id, int (*set)(HMENU, uintptr_t, unsigned), unsigned flags) {
    HMENU menu = GetMenu(window);
    if (!menu || set(menu, id, MF_BYCOMMAND | flags) == -1) return -1;
    DrawMenuBar(window);
    return 0;
}

// 1 when any of the flags is set on the item, 0 when none, -1 without it.
int has(HWND window, unsigned id, unsigned flags) {
    HMENU menu = GetMenu(window);
    const unsigned s = menu ? GetMenuState(menu, id, MF_BYCOMMAND) : 0xFFFFFFFFu;
    if (s == 0xFFFFFFFFu) return -1;
    return s & flags ? 1 : 0;
}

} // namespace

int qeWFloadMenu(HWND, const char *) {
    return -1;
}

int qeWFenableMenuItem(HWND window, unsigned id, int state) {
    return change(window, id, EnableMenuItem, state == 1 ? MF_ENABLED : MF_GRAYED);
}

int qeWFisMenuItemEnabled(HWND window, unsigned id) {
    const int greyed = has(window, id, MF_GRAYED | MF_DISABLED);
    return greyed < 0 ? -1 : 1 - greyed;
}

int qeWFcheckMenuItem(HWND window, unsigned id, int state) {
    return change(window, id, CheckMenuItem, state == 1 ? MF_CHECKED : MF_UNCHECKED);
}

int qeWFisMenuItemChecked(HWND window, unsigned id) {
    return has(window, id, MF_CHECKED);
}

int qeWFsetClipboardText(HWND, const char *text) {
    if (!text) return -1;
    qeWinSetClipboardText(text);
    return 0;
}

int qeWFgetClipboardText(HWND, char **text) {
    const char *held = qeWinGetClipboardText();
    if (!text || !held || !*held) return -1;
    *text = qeStrdup(held);
    return *text ? 0 : -1;
}
