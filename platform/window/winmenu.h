// winmenu.h: menus of the window layer: menu bars and popup menus holding
// text items, separators, owner-drawn items and popups, each item enabled,
// greyed or disabled and checked or not; found by command id (through the
// popups below too) or by position.
//
// TrackPopupMenu shows a popup at a screen point over its owner's top-level
// window and returns at once: the popup takes the pointer (capture); a press
// on a popup item opens it beside (WM_INITMENUPOPUP to the owner first, as
// for the popup itself); a release on an enabled item closes the menus and
// posts WM_COMMAND with its id to the owner, then WM_EXITMENULOOP; a press
// outside closes them with WM_EXITMENULOOP alone. So the pick arrives later,
// from the pump, and the host's loop and the test driver keep running.
// Owner-drawn items are measured and drawn by the owner (WM_MEASUREITEM,
// WM_DRAWITEM with a first parameter of 0).
//
// A menu bar set on a top-level window (SetMenu) shows as a row of the
// window's own pixels above its client area, which shrinks by the row
// (WM_SIZE); DrawMenuBar draws the row again. A press on a bar item whose
// popup is enabled sends WM_INITMENUPOPUP and opens the popup below it, tracked
// as above (a pick posts WM_COMMAND, then WM_EXITMENULOOP); a command item on
// the bar posts its WM_COMMAND and WM_EXITMENULOOP at once. A child window
// keeps the bar it is given without a row.
#pragma once

#include "window.h"

struct QeMenu;
typedef QeMenu *HMENU;

// Item flags.
enum : unsigned {
    MF_STRING = 0x0,
    MF_BYCOMMAND = 0x0,
    MF_ENABLED = 0x0,
    MF_UNCHECKED = 0x0,
    MF_GRAYED = 0x1,
    MF_DISABLED = 0x2,
    MF_CHECKED = 0x8,
    MF_POPUP = 0x10,
    MF_OWNERDRAW = 0x100,
    MF_BYPOSITION = 0x400,
    MF_SEPARATOR = 0x800,
};
enum : unsigned { TPM_LEFTALIGN = 0x0, TPM_RIGHTBUTTON = 0x2 };
// Owner drawing.
enum : unsigned { ODT_MENU = 1, ODA_DRAWENTIRE = 1 };
enum : unsigned { ODS_SELECTED = 0x1, ODS_GRAYED = 0x2, ODS_DISABLED = 0x4, ODS_CHECKED = 0x8 };

struct DRAWITEMSTRUCT {
    unsigned CtlType;    // ODT_MENU
    unsigned CtlID;      // 0 for a menu
    unsigned itemID;     // the item's command id
    unsigned itemAction; // ODA_DRAWENTIRE
    unsigned itemState;  // ODS_* flags
    HWND hwndItem;       // for a menu: the menu handle
    QeDC *hDC;           // the context to draw in
    RECT rcItem;         // the item's rectangle in it
    uintptr_t itemData;  // the item's data
};

struct MEASUREITEMSTRUCT {
    unsigned CtlType;    // ODT_MENU
    unsigned CtlID;      // 0 for a menu
    unsigned itemID;     // the item's command id
    unsigned itemWidth;  // answered: pixels
    unsigned itemHeight; // answered: pixels
    uintptr_t itemData;  // the item's data
};

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and the popups in it; 0 for a menu that is not there.
int DestroyMenu(HMENU menu);
// An item at the end: idOrMenu is the command id, or the popup for MF_POPUP;
// item the text, or the item data for MF_OWNERDRAW. 1, or 0.
int AppendMenuA(HMENU menu, unsigned flags, uintptr_t idOrMenu, const char *item);
// The same, before the item named by position (MF_BYCOMMAND or MF_BYPOSITION);
// appended when there is no such item.
int InsertMenuA(HMENU menu, uintptr_t position, unsigned flags, uintptr_t idOrMenu,
                const char *item);
// Takes the item out; DeleteMenu also destroys a popup in it. 1, or 0.
int DeleteMenu(HMENU menu, uintptr_t position, unsigned flags);
int RemoveMenu(HMENU menu, uintptr_t position, unsigned flags);
// MF_ENABLED, MF_GRAYED or MF_DISABLED: the item's state before, or -1 when
// there is no such item.
int EnableMenuItem(HMENU menu, uintptr_t item, unsigned flags);
// MF_CHECKED or MF_UNCHECKED: the check before, or -1.
int CheckMenuItem(HMENU menu, uintptr_t item, unsigned flags);
// The item's flags, or 0xFFFFFFFF.
unsigned GetMenuState(HMENU menu, uintptr_t item, unsigned flags);
int GetMenuItemCount(HMENU menu);
// The command id at the position; 0xFFFFFFFF for a popup or none.
unsigned GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
// The item's text without its data; its length.
int GetMenuStringA(HMENU menu, uintptr_t item, char *text, int size, unsigned flags);
int SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);
int DrawMenuBar(HWND hwnd);
// Shows the popup at screen point (x, y) for owner and returns at once (above).
int TrackPopupMenu(HMENU menu, unsigned flags, int x, int y, int reserved, HWND owner,
                   const RECT *rect);

// ---- for tests and the driver ----
// The window of the open popup at depth level (0 the tracked one), or null.
HWND qeWinMenuWindow(int level);
// The rectangle of the item at position in an open popup's window (client
// coordinates): 1, or 0.
int qeWinMenuItemRect(HWND popup, int position, RECT *rect);
// Sent to an open popup's window ("#32768"), which answers for the copy of the
// layer that opened it: the item whose label is the text of the first
// parameter (as written, or as shown without its '&' marks) goes with its
// rectangle (client coordinates) into the RECT of the second; its position + 1,
// or 0 when the popup has no such item.
enum : unsigned { QE_WM_MENU_FIND_ITEM = WM_USER + 0x7B00 };
