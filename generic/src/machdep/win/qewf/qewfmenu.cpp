// qewfmenu.cpp: menu items by command id, and the clipboard's text.
#include "qewfmenu.h"

#include "qealloc.h"
#include "winmenu.h"

#include <cstring>

namespace {

// Items are looked up by command id, not position, and one value, 0xFFFFFFFF, stands for both a
// missing menu and a missing item, which the two queries turn into -1. The setters redraw the bar
// only after a change was accepted.
unsigned stateOf(HWND window, unsigned id) {
    HMENU menu = GetMenu(window);
    return menu ? GetMenuState(menu, id, MF_BYCOMMAND) : 0xFFFFFFFFu;
}

} // namespace

int qeWFloadMenu(HWND, const char *) {
    return -1;
}

int qeWFenableMenuItem(HWND window, unsigned id, int state) {
    HMENU menu = GetMenu(window);
    // The call returns the item's previous state, so -1 means no such item, and greying an already
    // grey item still succeeds.
    if (!menu || EnableMenuItem(menu, id, MF_BYCOMMAND | (state == 1 ? MF_ENABLED : MF_GRAYED)) == -1)
        return -1;
    DrawMenuBar(window);
    return 0;
}

int qeWFisMenuItemEnabled(HWND window, unsigned id) {
    const unsigned s = stateOf(window, id);
    if (s == 0xFFFFFFFFu) return -1;
    return s & (MF_GRAYED | MF_DISABLED) ? 0 : 1;
}

int qeWFcheckMenuItem(HWND window, unsigned id, int state) {
    HMENU menu = GetMenu(window);
    if (!menu || CheckMenuItem(menu, id, MF_BYCOMMAND | (state == 1 ? MF_CHECKED : MF_UNCHECKED)) == -1)
        return -1;
    DrawMenuBar(window);
    return 0;
}

int qeWFisMenuItemChecked(HWND window, unsigned id) {
    const unsigned s = stateOf(window, id);
    if (s == 0xFFFFFFFFu) return -1;
    return s & MF_CHECKED ? 1 : 0;
}

int qeWFsetClipboardText(HWND, const char *text) {
    if (!text) return -1;
    qeWinSetClipboardText(text);
    return 0;
}

int qeWFgetClipboardText(HWND, char **text) {
    const char *held = qeWinGetClipboardText();
    // Empty text counts as none, and *text is left untouched here.
    if (!text || !held || !*held) return -1;
    *text = qeStrdup(held);
    // A failed copy leaves *text null.
    return *text ? 0 : -1;
}
