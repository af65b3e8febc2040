// qewfmenu.h: the state of items of a window's menu bar (winmenu.h), found
// by command id through its popups, and the clipboard's text.
#pragma once

#include "window.h"

// Menus come from the library's resources on the platform the system was
// written for; this system builds its menus in code: -1.
int qeWFloadMenu(HWND window, const char *menuName);
// state 1 enables the item, anything else greys it; the bar is redrawn. 0,
// or -1 without a menu or such an item.
int qeWFenableMenuItem(HWND window, unsigned id, int state);
// 1 when the item is neither greyed nor disabled, 0 when it is, -1 without it.
int qeWFisMenuItemEnabled(HWND window, unsigned id);
// state 1 checks the item, anything else unchecks it; redrawn. 0 or -1.
int qeWFcheckMenuItem(HWND window, unsigned id, int state);
// 1 when the item carries a check mark, 0 when not, -1 without it.
int qeWFisMenuItemChecked(HWND window, unsigned id);

// Puts a copy of the text on the clipboard: 0, or -1 for a null text.
int qeWFsetClipboardText(HWND window, const char *text);
// A new copy (qeMalloc) of the clipboard's text into *text: 0, or -1 when
// the clipboard holds no text.
int qeWFgetClipboardText(HWND window, char **text);
