// qewtmenu.cpp: the kit's menus.
#include "qewtmenu.h"

#include "qealloc.h"
#include "qewtidmgr.h"

#include <cstring>

namespace {

// Keeps a tree of menu nodes in step with the native Win32 menus. Creating a node gives it a text
// and an id, and a handle if it is a menu, but it appears nowhere until an add function puts it
// into a parent's native menu and then into one of the parent's lists. A list menu has two of
// these: fixed children first, then entries that can be walked, searched and cleared. Deleting a
// menu deletes the nodes in its lists too. An owner-drawn item carries its node's address as item
// data, which the measure and draw messages hand back.
enum {
    TEXT_INDENT = 40,   // an owner-drawn item's text starts this far right
    BITMAP_X = 10,      // and its bitmap here,
    BITMAP_WIDTH = 20,  // stretched to this size
    BITMAP_HEIGHT = 16, //
};

char *copyOf(const char *text) {
    const size_t n = text ? std::strlen(text) : 0;
    char *copy = static_cast<char *>(qeMalloc(n + 1));
    if (copy && text) std::memcpy(copy, text, n + 1);
    return copy;
}

// Sets parent but does not link the node into the parent's lists; the add functions do that. Null
// when the node or its text can't be allocated.
QeWTMenuNode *newNode(int kind, QeWTMenuNode *parent, const char *text) {
    auto *n = qeNew<QeWTMenuNode>();
    if (!n) return nullptr;
    n->kind = kind;
    n->parent = parent;
    n->enabled = 1;
    n->text = copyOf(text);
    n->id = qeUFgetIdWT(qeUFgetIdManagerWT(), n);
    // The id is already registered to this node, so it has to be given back before the node is
    // freed.
    if (!n->text) {
        qeUFreleaseIdWT(qeUFgetIdManagerWT(), n);
        qeFree(n);
        return nullptr;
    }
    return n;
}

QeWTMenuNode *newMenu(int kind, QeWTMenuNode *parent, const char *text) {
    QeWTMenuNode *n = newNode(kind, parent, text);
    if (!n) return nullptr;
    n->menu = kind == QE_WT_MENU_BAR ? CreateMenu() : CreatePopupMenu();
    if (!n->menu) {
        // The full delete also suits a half-made node: it is in no list yet, so unlinking it finds
        // nothing.
        qeUFdeleteMenuNodeWT(n);
        return nullptr;
    }
    return n;
}

bool isMenu(const QeWTMenuNode *n) {
    return n && (n->kind == QE_WT_MENU_BAR || n->kind == QE_WT_MENU_POPUP ||
                 n->kind == QE_WT_MENU_LIST);
}

// The kinds that sit in another menu as a submenu, so a bar is not one. Unlike isMenu, it needs a
// node that isn't null.
bool isPopup(const QeWTMenuNode *n) {
    return n->kind == QE_WT_MENU_POPUP || n->kind == QE_WT_MENU_LIST;
}

// How the node's entry is named in its menu: a popup by its menu, others by id.
uintptr_t keyOf(const QeWTMenuNode *n) {
    // Must agree with the id putInto gives the entry, or later MF_BYCOMMAND calls miss it. The
    // cast through unsigned keeps a negative id from being sign-extended to 64 bits.
    return isPopup(n) ? reinterpret_cast<uintptr_t>(n->menu) : uintptr_t(unsigned(n->id));
}

// The node's entry in menu: before the entry named by before (0: at the end).
int putInto(HMENU menu, QeWTMenuNode *n, uintptr_t before) {
    unsigned flags = MF_STRING;
    uintptr_t id = uintptr_t(unsigned(n->id));
    const char *item = n->text;
    switch (n->kind) {
    case QE_WT_MENU_POPUP:
    case QE_WT_MENU_LIST:
        flags = MF_POPUP;
        id = reinterpret_cast<uintptr_t>(n->menu);
        break;
    case QE_WT_MENU_SEPARATOR:
        return AppendMenuA(menu, MF_SEPARATOR, 0, nullptr); // never inserted
    case QE_WT_MENU_OWNERDRAW:
        flags = MF_OWNERDRAW;
        // Windows stores this pointer and returns it as itemData, so the node must live as long as
        // its entry.
        item = reinterpret_cast<const char *>(n);
        break;
    default:
        break;
    }
    // A node can be disabled or checked before it is added; its state goes into the native entry
    // here.
    if (!n->enabled) flags |= MF_GRAYED;
    if (n->checked && !isPopup(n)) flags |= MF_CHECKED;
    return before ? InsertMenuA(menu, before, flags | MF_BYCOMMAND, id, item)
                  : AppendMenuA(menu, flags, id, item);
}

// Does nothing when the node isn't in the list, so a caller may try several lists in turn.
void unlink(slist **list, QeWTMenuNode *n) {
    slist *cell = nullptr;
    if (qeFindSlist(*list, n, nullptr, &cell)) qeRemoveSlist(list, &cell);
}

void deleteAll(slist **list) {
    // The list is emptied before its nodes are deleted. Each delete tries to unlink its node from
    // the parent, and would otherwise take cells out of the very list being freed.
    slist *taken = *list;
    *list = nullptr;
    qeFreeSlist(&taken, [](void *data) { qeUFdeleteMenuNodeWT(static_cast<QeWTMenuNode *>(data)); });
}

} // namespace

QeWTMenuNode *qeUFnewMenuBarWT() {
    return newMenu(QE_WT_MENU_BAR, nullptr, "MenuBar");
}

QeWTMenuNode *qeUFnewPopupMenuWT(QeWTMenuNode *parent, const char *text) {
    return newMenu(QE_WT_MENU_POPUP, parent, text);
}

QeWTMenuNode *qeUFnewListMenuWT(QeWTMenuNode *parent, const char *text) {
    return newMenu(QE_WT_MENU_LIST, parent, text);
}

QeWTMenuNode *qeUFnewMenuItemWT(QeWTMenuNode *parent, const char *text) {
    return newNode(QE_WT_MENU_ITEM, parent, text);
}

QeWTMenuNode *qeUFnewMenuSeparatorWT(QeWTMenuNode *parent) {
    return newNode(QE_WT_MENU_SEPARATOR, parent, "-");
}

QeWTMenuNode *qeUFnewOwnerDrawItemWT(QeWTMenuNode *parent, const char *text) {
    QeWTMenuNode *n = newNode(QE_WT_MENU_OWNERDRAW, parent, text);
    if (!n) return nullptr;
    // The one-pixel image lives on the stack, so the DC drawing on it must be deleted before the
    // function returns.
    uint32_t pixel = 0;
    if (QeDC *screen = qeWinCreatePixelDC(&pixel, 1, 1, 1)) { // the default font
        SIZE size{};
        GetTextExtentPoint32A(screen, n->text, int(std::strlen(n->text)), &size);
        n->textWidth = size.cx;
        qeWinDeletePixelDC(screen);
    }
    n->itemHeight = GetSystemMetrics(SM_CYMENU);
    return n;
}

// The item takes over the bitmap: it is deleted when another replaces it or when the item goes.
// Setting the same handle again keeps it, and null just drops the old one.
void qeUFsetOwnerDrawBitmapWT(QeWTMenuNode *item, HBITMAP bitmap) {
    if (!item || item->kind != QE_WT_MENU_OWNERDRAW) return;
    if (item->bitmap && item->bitmap != bitmap) DeleteObject(item->bitmap);
    item->bitmap = bitmap;
}

int qeUFaddMenuNodeWT(QeWTMenuNode *menu, QeWTMenuNode *node) {
    if (!isMenu(menu) || !node) return 0;
    uintptr_t before = 0;
    // Fixed children stay above the entries: with child A and entries x and y, adding B gives A,
    // B, x, y. The first entry's key marks the place.
    if (menu->kind == QE_WT_MENU_LIST && menu->entries)
        before = keyOf(static_cast<QeWTMenuNode *>(menu->entries->data));
    if (!putInto(menu->menu, node, before) || !qeAppendSlist(&menu->children, node)) return 0;
    node->parent = menu;
    return 1;
}

// Puts the node at the end of the native menu and records it in entries, not children, so that
// clearing the list removes it and leaves the fixed items alone.
int qeUFaddListEntryWT(QeWTMenuNode *list, QeWTMenuNode *node) {
    if (!list || list->kind != QE_WT_MENU_LIST || !node) return 0;
    if (!putInto(list->menu, node, 0) || !qeAppendSlist(&list->entries, node)) return 0;
    node->parent = list;
    return 1;
}

// Null starts at the first entry. The cursor remembers the cell last returned, so an ordinary walk
// needs no search; any other previous entry is looked up, and one that isn't in the list ends the
// walk with null.
QeWTMenuNode *qeUFnextListEntryWT(QeWTMenuNode *list, QeWTMenuNode *previous) {
    if (!list || list->kind != QE_WT_MENU_LIST) return nullptr;
    slist *cell = nullptr;
    if (previous) {
        if (list->cursor && list->cursor->data == previous) {
            cell = list->cursor;
        } else if (!qeFindSlist(list->entries, previous, nullptr, &cell)) {
            list->cursor = nullptr;
            return nullptr;
        }
    }
    list->cursor = qeNextSlist(list->entries, cell);
    return list->cursor ? static_cast<QeWTMenuNode *>(list->cursor->data) : nullptr;
}

// The index counts entries only, from 0, without the fixed children above them. When nothing
// matches, the result is -1 and *entry is left untouched.
int qeUFfindListEntryByIdWT(QeWTMenuNode *list, int id, QeWTMenuNode **entry) {
    int index = 0;
    for (slist *c = nullptr; list && (c = qeNextSlist(list->entries, c)); ++index)
        if (static_cast<QeWTMenuNode *>(c->data)->id == id) {
            if (entry) *entry = static_cast<QeWTMenuNode *>(c->data);
            return index;
        }
    return -1;
}

// The comparison is exact and case-sensitive; of several entries with the same text, the first is
// found.
int qeUFfindListEntryByTextWT(QeWTMenuNode *list, const char *text, QeWTMenuNode **entry) {
    int index = 0;
    for (slist *c = nullptr; list && text && (c = qeNextSlist(list->entries, c)); ++index)
        if (std::strcmp(static_cast<QeWTMenuNode *>(c->data)->text, text) == 0) {
            if (entry) *entry = static_cast<QeWTMenuNode *>(c->data);
            return index;
        }
    return -1;
}

int qeUFclearListWT(QeWTMenuNode *list) {
    if (!list || !list->entries) return 0;
    // The native entries go first, because their keys are read from nodes that must still exist.
    // RemoveMenu only detaches a submenu; its handle is destroyed with its node.
    for (slist *c = nullptr; (c = qeNextSlist(list->entries, c));)
        RemoveMenu(list->menu, keyOf(static_cast<QeWTMenuNode *>(c->data)), MF_BYCOMMAND);
    // The cursor points at a cell that is about to be freed.
    list->cursor = nullptr;
    deleteAll(&list->entries);
    return 1;
}

// Takes the entry out of the native menu and the list but leaves the node alive, and its deletion
// to the caller. If the walk's cursor was on it, the cursor is dropped before the cell goes.
int qeUFdetachListEntryWT(QeWTMenuNode *list, QeWTMenuNode *entry) {
    slist *cell = nullptr;
    if (!list || !entry || !qeFindSlist(list->entries, entry, nullptr, &cell)) return 0;
    if (list->cursor == cell) list->cursor = nullptr;
    RemoveMenu(list->menu, keyOf(entry), MF_BYCOMMAND);
    qeRemoveSlist(&list->entries, &cell);
    return 1;
}

int qeUFremoveListEntryWT(QeWTMenuNode *list, QeWTMenuNode *entry) {
    if (!qeUFdetachListEntryWT(list, entry)) return 0;
    // The entry is already out of the list, so the delete needn't go back to its old parent.
    entry->parent = nullptr;
    qeUFdeleteMenuNodeWT(entry);
    return 1;
}

// Looks only at direct children: neither a list menu's entries nor deeper submenus are searched.
QeWTMenuNode *qeUFfindSubMenuWT(QeWTMenuNode *menu, HMENU handle) {
    for (slist *c = nullptr; isMenu(menu) && (c = qeNextSlist(menu->children, c));) {
        auto *n = static_cast<QeWTMenuNode *>(c->data);
        if (isPopup(n) && n->menu == handle) return n;
    }
    return nullptr;
}

void qeUFtrackPopupMenuWT(QeWTMenuNode *popup, QeWTComponent *component, int x, int y) {
    if (!popup || !popup->menu || !component) return;
    // A component without a window of its own borrows its ancestor's. That window also receives
    // the menu's messages, and x and y are then taken in its client area.
    HWND w = component->window ? component->window : qeUFgetAncestorWindowWT(component);
    POINT p{x, y};
    if (!w || !ClientToScreen(w, &p)) return;
    TrackPopupMenu(popup->menu, TPM_RIGHTBUTTON, p.x, p.y, 0, w, nullptr);
}

int qeUFenableMenuNodeWT(QeWTMenuNode *node, int flag) {
    if (!node || !node->parent || !node->parent->menu) return 0;
    // EnableMenuItem returns the entry's previous state, or -1 when it isn't in the menu; in that
    // case the node's flag stays as it was.
    const int before = EnableMenuItem(node->parent->menu, keyOf(node),
                                      MF_BYCOMMAND | (flag ? MF_ENABLED : MF_GRAYED));
    if (before < 0) return 0;
    // Windows doesn't repaint a menu bar when one of its entries changes, so it has to be asked.
    if (node->parent->kind == QE_WT_MENU_BAR && node->parent->ownerFrame)
        DrawMenuBar(node->parent->ownerFrame->window);
    node->enabled = flag ? 1 : 0;
    return 1;
}

int qeUFcheckMenuNodeWT(QeWTMenuNode *node, int flag) {
    if (!node) return 0;
    // A popup has no native check mark, so only its flag is kept. The same goes for a node without
    // a parent, whose mark putInto applies later. With a parent set, the entry must already be in
    // that menu, or the call fails and changes nothing.
    if (!isPopup(node) && node->parent &&
        CheckMenuItem(node->parent->menu, keyOf(node),
                      MF_BYCOMMAND | (flag ? MF_CHECKED : MF_UNCHECKED)) < 0)
        return 0;
    node->checked = flag ? 1 : 0;
    return 1;
}

int qeUFisMenuNodeEnabledWT(const QeWTMenuNode *node) {
    return node ? node->enabled : 0;
}

int qeUFisMenuNodeCheckedWT(const QeWTMenuNode *node) {
    return node ? node->checked : 0;
}

int qeUFgetMenuNodeIdWT(const QeWTMenuNode *node) {
    return node ? node->id : 0;
}

const char *qeUFgetMenuNodeTextWT(const QeWTMenuNode *node) {
    return node ? node->text : nullptr;
}

void qeUFdeleteMenuNodeWT(QeWTMenuNode *node) {
    if (!node) return;
    // A node deleted alone leaves its menu's lists, so the menu never deletes it again.
    if (QeWTMenuNode *p = node->parent; isMenu(p)) {
        unlink(&p->children, node);
        // Has to come before the unlink, which frees the cell the cursor points at.
        if (p->cursor && p->cursor->data == node) p->cursor = nullptr;
        unlink(&p->entries, node);
    }
    if (node->kind == QE_WT_MENU_LIST) deleteAll(&node->entries);
    if (isMenu(node)) {
        // The frame's window must let go of the menu before its handle is destroyed.
        if (node->kind == QE_WT_MENU_BAR && node->ownerFrame && node->ownerFrame->window)
            SetMenu(node->ownerFrame->window, nullptr);
        DestroyMenu(node->menu);
        // With no parent, a child's own delete won't reach back into this node while it is being
        // taken apart.
        for (slist *c = nullptr; (c = qeNextSlist(node->children, c));)
            static_cast<QeWTMenuNode *>(c->data)->parent = nullptr;
        deleteAll(&node->children);
    }
    if (node->kind == QE_WT_MENU_OWNERDRAW && node->bitmap) DeleteObject(node->bitmap);
    qeFree(node->text);
    qeUFreleaseIdWT(qeUFgetIdManagerWT(), node);
    qeFree(node);
}

// Before the frame has a window, only the link to it is recorded. That link is also what later
// redraws the bar and detaches it on deletion.
void qeUFsetFrameWTMenuBar(QeWTComponent *frame, QeWTMenuNode *bar) {
    if (!frame || !bar || bar->kind != QE_WT_MENU_BAR) return;
    bar->ownerFrame = frame;
    if (frame->window) {
        SetMenu(frame->window, bar->menu);
        DrawMenuBar(frame->window);
    }
}

// Answers WM_MEASUREITEM with the size worked out when the item was created, and WM_DRAWITEM by
// painting it. Messages for other kinds of control are ignored, as their item data is not a menu
// node.
void qeUFmenuItemMessageWT(HWND, unsigned message, WPARAM, LPARAM lparam) {
    if (message == WM_MEASUREITEM) {
        auto *mi = reinterpret_cast<MEASUREITEMSTRUCT *>(lparam);
        auto *n = mi ? reinterpret_cast<QeWTMenuNode *>(mi->itemData) : nullptr;
        if (!n || mi->CtlType != ODT_MENU) return;
        mi->itemWidth = unsigned(n->textWidth);
        mi->itemHeight = unsigned(n->itemHeight);
        return;
    }
    auto *di = reinterpret_cast<DRAWITEMSTRUCT *>(lparam);
    auto *n = di ? reinterpret_cast<QeWTMenuNode *>(di->itemData) : nullptr;
    if (message != WM_DRAWITEM || !n || di->CtlType != ODT_MENU) return;
    QeDC *dc = di->hDC;
    const bool selected = di->itemState == ODS_SELECTED;
    HBRUSH brush = CreateSolidBrush(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    SetBkMode(dc, TRANSPARENT);
    const RECT &r = di->rcItem;
    Rectangle(dc, r.left, r.top, r.right + 1, r.bottom + 1); // the null pen leaves one pixel out
    // The bitmap covers x from 10 to 30, which leaves a gap of 10 pixels before the text at 40.
    RECT text{r.left + TEXT_INDENT, r.top, r.right, r.bottom};
    DrawTextA(dc, n->text, -1, &text, DT_SINGLELINE | DT_VCENTER);
    if (n->bitmap) {
        if (QeDC *mem = CreateCompatibleDC(dc)) {
            SelectObject(mem, n->bitmap);
            SetStretchBltMode(dc, COLORONCOLOR);
            int w = 0, h = 0;
            qeWinBitmapSize(n->bitmap, &w, &h);
            // Centres the bitmap in the row: with a row 20 high it starts (20 - 16) / 2 = 2 pixels
            // down.
            StretchBlt(dc, BITMAP_X, r.top + (r.bottom - r.top - BITMAP_HEIGHT) / 2, BITMAP_WIDTH,
                       BITMAP_HEIGHT, mem, 0, 0, w, h, SRCCOPY);
            DeleteDC(mem);
        }
    }
    if (oldPen) SelectObject(dc, oldPen);
    // The brush must be out of the DC before it is deleted, so a stock brush takes its place if
    // there is no old one to put back.
    SelectObject(dc, oldBrush ? oldBrush : GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
}
