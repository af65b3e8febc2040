// qewtmenu.h: the kit's menus: menu bars, popups, list menus (a popup whose
// lower part is a list of entries that comes and goes, such as the users of a
// shared world), text items, separators and owner-drawn items with a small
// bitmap. Each node takes its command number from the kit's ID manager.
#pragma once

#include "qelist.h"
#include "qewtcomp.h"
#include "winmenu.h"

enum QeWTMenuKind {
    QE_WT_MENU_BAR = 0,
    QE_WT_MENU_POPUP = 2,
    QE_WT_MENU_LIST = 3,
    QE_WT_MENU_ITEM = 4,
    QE_WT_MENU_SEPARATOR = 5,
    QE_WT_MENU_OWNERDRAW = 6,
};

struct QeWTMenuNode {
    int kind;                   // QeWTMenuKind
    QeWTMenuNode *parent;       // the menu it was made for, or null
    HMENU menu;                 // kinds 0, 2, 3: its menu
    int enabled;                // 1 at first
    int checked;                // 0 at first
    char *text;                 // its label (owned): "MenuBar" for a bar, "-" for a separator
    int id;                     // its command number
    slist *children;            // kinds 0, 2, 3: the nodes added
    QeWTComponent *ownerFrame;  // kind 0: the frame it is the bar of, or null
    slist *entries;             // kind 3: the list's entries
    slist *cursor;              // kind 3: where qeUFnextListEntryWT stands
    HBITMAP bitmap;             // kind 6: its picture, or null
    int textWidth;              // kind 6: pixels of its text
    int itemHeight;             // kind 6: pixels of its row
};

QeWTMenuNode *qeUFnewMenuBarWT();
QeWTMenuNode *qeUFnewPopupMenuWT(QeWTMenuNode *parent, const char *text);
QeWTMenuNode *qeUFnewListMenuWT(QeWTMenuNode *parent, const char *text);
QeWTMenuNode *qeUFnewMenuItemWT(QeWTMenuNode *parent, const char *text);
QeWTMenuNode *qeUFnewMenuSeparatorWT(QeWTMenuNode *parent);
QeWTMenuNode *qeUFnewOwnerDrawItemWT(QeWTMenuNode *parent, const char *text);
// The item takes the bitmap (deleted with it).
void qeUFsetOwnerDrawBitmapWT(QeWTMenuNode *item, HBITMAP bitmap);
// Into a bar or popup: appended; into a list menu: above its first entry
// (appended while the list is empty). 1, or 0.
int qeUFaddMenuNodeWT(QeWTMenuNode *menu, QeWTMenuNode *node);
// An entry at the end of a list menu's list. 1, or 0.
int qeUFaddListEntryWT(QeWTMenuNode *list, QeWTMenuNode *node);
// The entry after previous (null: the first); null after the last.
QeWTMenuNode *qeUFnextListEntryWT(QeWTMenuNode *list, QeWTMenuNode *previous);
// The entry's index and the entry into *entry, or -1.
int qeUFfindListEntryByIdWT(QeWTMenuNode *list, int id, QeWTMenuNode **entry);
int qeUFfindListEntryByTextWT(QeWTMenuNode *list, const char *text, QeWTMenuNode **entry);
// Every entry out of the menu and deleted: 1, or 0 when the list was empty.
int qeUFclearListWT(QeWTMenuNode *list);
// The entry out of the menu and the list, and deleted (remove) or kept
// (detach): 1, or 0 when it is not there.
int qeUFremoveListEntryWT(QeWTMenuNode *list, QeWTMenuNode *entry);
int qeUFdetachListEntryWT(QeWTMenuNode *list, QeWTMenuNode *entry);
// The popup among the menu's children with that menu, or null.
QeWTMenuNode *qeUFfindSubMenuWT(QeWTMenuNode *menu, HMENU handle);
// Shows the popup at (x, y) of the component's window, owned by that window;
// the pick comes later as event 1001.
void qeUFtrackPopupMenuWT(QeWTMenuNode *popup, QeWTComponent *component, int x, int y);
// Enables or greys the node in its parent; 1, or 0 when its parent did not
// know it.
int qeUFenableMenuNodeWT(QeWTMenuNode *node, int flag);
// Checks or unchecks it; 1, or 0.
int qeUFcheckMenuNodeWT(QeWTMenuNode *node, int flag);
int qeUFisMenuNodeEnabledWT(const QeWTMenuNode *node);
int qeUFisMenuNodeCheckedWT(const QeWTMenuNode *node);
int qeUFgetMenuNodeIdWT(const QeWTMenuNode *node);
const char *qeUFgetMenuNodeTextWT(const QeWTMenuNode *node);
// Deletes the node (a menu with everything in it); null is ignored.
void qeUFdeleteMenuNodeWT(QeWTMenuNode *node);
// A frame's menu bar: shown on the frame's window.
void qeUFsetFrameWTMenuBar(QeWTComponent *frame, QeWTMenuNode *bar);
// WM_DRAWITEM and WM_MEASUREITEM of an owner-drawn item (the kit's message slot).
void qeUFmenuItemMessageWT(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam);
