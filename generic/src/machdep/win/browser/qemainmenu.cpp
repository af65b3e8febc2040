// qemainmenu.cpp: the main menu and the upkeep of items and buttons.
#include "qemainmenu.h"

#include "bookmark.h"
#include "frametime.h"
#include "frontend.h"
#include "history.h"
#include "instance.h"
#include "jfscript.h"
#include "message.h"
#include "pref.h"
#include "qealloc.h"
#include "qediri.h"
#include "qemainpanel.h"
#include "qemainsvc.h"
#include "qethread.h"
#include "qewtbutton.h"
#include "qewtedit.h"
#include "rfbackground.h"
#include "rfbuild.h"
#include "rfrecord.h"
#include "rftexture.h"
#include "qewfavatar.h"
#include "qewtimgbtn.h"
#include "world.h"

#include <cstdio>
#include <cstring>

namespace {

enum Kind { POPUP, LIST, ITEM, ENTRY };

// One node of the menu: its slot, the slot of the menu it goes into, what it
// is and its label.
struct Entry {
    int slot;          // QeMainMenuSlot
    int parent;        // the menu's slot
    Kind kind;         // what to make
    const char *label; // its text
};

// In the order they appear.
const Entry layout[] = {
    {QE_MENU_FILE, QE_MENU_ROOT, POPUP, "&File"},
    {QE_MENU_SAVE_IMAGE, QE_MENU_FILE, ITEM, "Save As &Image..."},
    {QE_MENU_SAVE_VRML, QE_MENU_FILE, ITEM, "Save As &VRML..."},
    {QE_MENU_GO, QE_MENU_ROOT, LIST, "&Go"},
    {QE_MENU_HOME, QE_MENU_GO, ITEM, "&Home"},
    {QE_MENU_STOP, QE_MENU_GO, ITEM, "&Stop Loading"},
    {QE_MENU_TURN_RIGHT, QE_MENU_GO, ITEM, "Turn to the Ri&ght"},
    {QE_MENU_ROTATE, QE_MENU_GO, ITEM, "R&otate"},
    {QE_MENU_TURN_LEFT, QE_MENU_GO, ITEM, "Turn to the L&eft"},
    {QE_MENU_FLOAT, QE_MENU_GO, ITEM, "F&loat"},
    {QE_MENU_MULTIUSER, QE_MENU_ROOT, LIST, "&MultiUser"},
    {QE_MENU_MULTIUSER_WINDOW, QE_MENU_MULTIUSER, ITEM, "&MultiUser Window"},
    {QE_MENU_RADAR, QE_MENU_MULTIUSER, ITEM, "&Radar Map"},
    {QE_MENU_SELECT_AVATAR, QE_MENU_MULTIUSER, ITEM, "&Select Avatar..."},
    {QE_MENU_EDIT_AVATAR, QE_MENU_MULTIUSER, ITEM, "&Edit Avatar..."},
    {QE_MENU_CONNECT, QE_MENU_MULTIUSER, ENTRY, "C&onnect"},
    {QE_MENU_DISCONNECT, QE_MENU_MULTIUSER, ENTRY, "&Disconnect"},
    {QE_MENU_BOOKMARK, QE_MENU_ROOT, LIST, "&Bookmark"},
    {QE_MENU_ADD_BOOKMARK, QE_MENU_BOOKMARK, ITEM, "&Add Bookmark"},
    {QE_MENU_EDIT_BOOKMARKS, QE_MENU_BOOKMARK, ITEM, "&Edit Bookmarks..."},
    {QE_MENU_OPTIONS, QE_MENU_ROOT, POPUP, "&Options"},
    {QE_MENU_SCOUTER, QE_MENU_OPTIONS, ITEM, "S&couter"},
    {QE_MENU_SOUND, QE_MENU_OPTIONS, ITEM, "&Sound"},
    {QE_MENU_HEADLIGHT, QE_MENU_OPTIONS, ITEM, "&Head Light"},
    {QE_MENU_AUTO_TEXTURES, QE_MENU_OPTIONS, ITEM, "Auto Load &Textures"},
    {QE_MENU_AUTO_SOUNDS, QE_MENU_OPTIONS, ITEM, "Auto &Load Sounds"},
    {QE_MENU_TOOL_BAR, QE_MENU_OPTIONS, ITEM, "Tool &Bar"},
    {QE_MENU_NAVI_BAR, QE_MENU_OPTIONS, ITEM, "&Navi Bar"},
    {QE_MENU_PREFERENCES, QE_MENU_OPTIONS, ITEM, "&Preferences..."},
    {QE_MENU_NAVIGATION, QE_MENU_OPTIONS, POPUP, "&Navigation Mode"},
    {QE_MENU_WALK, QE_MENU_NAVIGATION, ITEM, "&Walk"},
    {QE_MENU_EXAMINE, QE_MENU_NAVIGATION, ITEM, "&Examine"},
    {QE_MENU_FLY, QE_MENU_NAVIGATION, ITEM, "&Fly"},
    {QE_MENU_NONE, QE_MENU_NAVIGATION, ITEM, "&None"},
    {QE_MENU_DETAIL, QE_MENU_OPTIONS, POPUP, "&Detail Level"},
    {QE_MENU_SOLID, QE_MENU_DETAIL, ITEM, "&Solid"},
    {QE_MENU_NO_TEXTURE, QE_MENU_DETAIL, ITEM, "Solid(no &Texture)"},
    {QE_MENU_WIRE_FRAME, QE_MENU_DETAIL, ITEM, "&Wire Frame"},
    {QE_MENU_COLLISION, QE_MENU_OPTIONS, POPUP, "&Collision"},
    {QE_MENU_WALL, QE_MENU_COLLISION, ITEM, "&Wall"},
    {QE_MENU_FLOOR, QE_MENU_COLLISION, ITEM, "&Floor"},
    {QE_MENU_HELP, QE_MENU_ROOT, POPUP, "&Help"},
    {QE_MENU_ABOUT, QE_MENU_HELP, ITEM, "&About..."},
};

QeWTMenuNode *make(QeWTMenuNode *parent, const Entry &e) {
    switch (e.kind) {
    case POPUP:
        return qeUFnewPopupMenuWT(parent, e.label);
    case LIST:
        return qeUFnewListMenuWT(parent, e.label);
    default:
        return qeUFnewMenuItemWT(parent, e.label);
    }
}

// An entry is in its list only while the connect button offers it.
bool listed(QeMainMenu *m, int slot) {
    QeWTMenuNode *n = m->slots[slot];
    return n && qeUFfindListEntryByIdWT(m->slots[QE_MENU_MULTIUSER], n->id, nullptr) >= 0;
}

// What the updaters read of the instance, taken once a round.
struct State {
    QeInstance *inst;  // the instance
    QeMainPanel *panel; // its main panel
    QeWorld *world;    // its world, or null
    int loadState;     // 0-4
    bool busy;         // a critical section runs
    bool idle;         // not busy and not loading
    bool shared;       // a shared world
    int sock;          // the socket state
    int navType;       // the world's navigation type, -1 without a world
};

State stateOf(QeInstance *inst) {
    State s{};
    s.inst = inst;
    s.panel = inst->mainPanel;
    s.world = inst->currentWorld;
    s.loadState = inst->loadState;
    qeLockCriticalSectionCount();
    s.busy = inst->busy != 0;
    qeUnlockCriticalSectionCount();
    s.idle = !s.busy && s.loadState != 3;
    s.shared = s.world && qeMainSvc().isMultiUserWorld(s.world) == 1;
    s.sock = inst->diriState;
    s.navType = s.world ? s.world->navigationType : -1;
    return s;
}

QeWTMenuNode *slotOf(const State &s, int slot) {
    return s.panel && s.panel->menu ? s.panel->menu->slots[slot] : nullptr;
}

// Greys or enables the item, only when it changes.
void enableItem(const State &s, int slot, bool on) {
    QeWTMenuNode *n = slotOf(s, slot);
    if (n && n->enabled != int(on)) qeUFenableMenuNodeWT(n, on);
}

void checkItem(const State &s, int slot, bool on) {
    QeWTMenuNode *n = slotOf(s, slot);
    if (n && n->checked != int(on)) qeUFcheckMenuNodeWT(n, on);
}

void enableButton(QeWTComponent *b, bool on) {
    if (!b || !b->window) return;
    // An image button draws its disabled bitmap; either kind takes no clicks.
    auto *image = b->kind == QE_WT_IMAGEBUTTON ? reinterpret_cast<QeWTImageButton *>(b) : nullptr;
    if (image && image->enabled != int(on)) qeUFenableImageButtonWT(image, on);
    EnableWindow(b->window, on); // repainted only on a change
}

// Shows an image button's set.
void showImageSet(QeWTComponent *b, int set) {
    if (b && b->kind == QE_WT_IMAGEBUTTON)
        qeUFselectImageSetWT(reinterpret_cast<QeWTImageButton *>(b), set);
}

void enableTool(const State &s, int which, bool on) {
    if (s.panel) enableButton(s.panel->toolButtons[which], on);
}

bool pref(int id) {
    int32_t v = 0;
    return qeGetPreference(id, &v) == 0 && v != 0;
}

bool hasBox(const QeWorld *w) {
    for (float f : w->boundingBox)
        if (f != 0.0f) return true;
    return false;
}

bool listsType(const QeWorld *w, const char *type) {
    const QeMFString &types = w->navigationInfo.type;
    for (int i = 0; i < types.count; ++i)
        if (types.values[i] && std::strcmp(types.values[i], type) == 0) return true;
    return false;
}

bool moving(const State &s) {
    return s.world && qeMainSvc().navGetMoveStatus() != 0;
}

// The Float item and the fit button.
void updateFloat(const State &s) {
    const bool on = s.idle && s.world && s.navType != 1 && s.navType != 3 && hasBox(s.world);
    enableItem(s, QE_MENU_FLOAT, on);
    enableTool(s, QE_TOOL_FIT, on);
    const bool move = moving(s);
    checkItem(s, QE_MENU_FLOAT, move);
    if (s.inst->autoMoveShown != int(move)) {
        s.inst->autoMoveShown = move;
        if (s.panel && s.panel->toolButtons[QE_TOOL_FIT] && s.panel->toolButtons[QE_TOOL_FIT]->window)
            InvalidateRect(s.panel->toolButtons[QE_TOOL_FIT]->window, nullptr, 1);
    }
}

void updateTurn(const State &s) {
    const bool on = !s.busy && s.world && s.navType != 1 && s.navType != 3;
    // Turning needs the world's leave too (its Dazu_WorldInfo may forbid it).
    const bool turn = on && s.world->dazuWorldInfo.turnButtonAvailable;
    for (int slot : {QE_MENU_TURN_LEFT, QE_MENU_ROTATE, QE_MENU_TURN_RIGHT})
        enableItem(s, slot, turn);
    enableTool(s, QE_TOOL_TURN, turn);
    enableTool(s, QE_TOOL_TWO_PART, on);
    if (!s.panel) return;
    for (auto &group : s.panel->naviButtons)
        for (QeWTComponent *b : group)
            enableButton(b, on);
}

void updateHome(const State &s) {
    const bool on = !s.busy && s.world && s.navType != 3 && s.world->personRoot;
    enableItem(s, QE_MENU_HOME, on);
    enableTool(s, QE_TOOL_HOME, on);
}

void updateNavigation(const State &s) {
    enableTool(s, QE_TOOL_NAV_MODE, s.idle && s.world);
    static const struct {
        int slot;         // the item
        const char *type; // the NavigationInfo type it stands for
    } modes[] = {{QE_MENU_WALK, "WALK"},
                 {QE_MENU_EXAMINE, "EXAMINE"},
                 {QE_MENU_FLY, "FLY"},
                 {QE_MENU_NONE, "NONE"}};
    for (int i = 0; i < 4; ++i) {
        enableItem(s, modes[i].slot, !s.busy && s.world && listsType(s.world, modes[i].type));
        checkItem(s, modes[i].slot, s.navType == i);
    }
    // A world that offers no navigation walks when it is a WALK world and
    // floats when it is a FLY world; collision stays as it is.
    const bool none = !s.busy && s.world && listsType(s.world, "NONE");
    if (none && (s.navType == 0 || s.navType == 2)) qeMainSvc().navSetWalk(s.navType == 0);
    if (s.world && s.panel) qeUFshowNavigationType(s.inst, s.navType);
    updateFloat(s);
    updateTurn(s);
    updateHome(s);
}

// "&Wall" and "&Floor" show the navigation's collision and walk switches.
void updateNavSwitch(const State &s) {
    const bool on = !s.busy && s.world && s.world->renderingRecord;
    int collision = 0, walk = 0;
    if (s.world) qeMainSvc().navGetCollisionAndWalk(&collision, &walk);
    enableItem(s, QE_MENU_WALL, on);
    enableItem(s, QE_MENU_FLOOR, on && s.navType != 2);
    checkItem(s, QE_MENU_WALL, s.world && collision);
    checkItem(s, QE_MENU_FLOOR, s.world && walk);
}

// The world drawn as the preferences say: wire frame or solid, with or
// without textures; only what changed is applied (a walk of the whole world).
void applyDetail(QeWorld *world, bool wire, bool textures) {
    qeRenderingStruct *rec = world->renderingRecord;
    const bool drawChange = rec->wireFrame != int(wire);
    const bool textureChange = rec->texturesOff != int(!textures);
    if (!drawChange && !textureChange) return;
    qeLockRender();
    if (textureChange) qeRenderSetWorldTextureMode(world, textures);
    if (drawChange) qeRenderSetWorldDrawMode(world, !wire);
    // The background's cube shows only solid and textured.
    qeRenderSetBgTextureState(&world->background, !wire && textures);
    qeUnlockRender();
    rec->wireFrame = wire;
    rec->texturesOff = !textures;
    qeNoteWorldChange();
}

void updateDetail(const State &s) {
    const bool on = !s.busy && s.world && s.world->renderingRecord;
    for (int slot : {QE_MENU_SOLID, QE_MENU_NO_TEXTURE, QE_MENU_WIRE_FRAME})
        enableItem(s, slot, on);
    const bool wire = pref(QE_PREF_WIREFRAME), textures = pref(QE_PREF_TEXTURE);
    // Only a world built whole: a part built later would come solid and textured.
    if (on && s.world->renderingRecord->constructionFinished)
        applyDetail(s.world, wire, textures);
    checkItem(s, QE_MENU_SOLID, !wire && textures);
    checkItem(s, QE_MENU_NO_TEXTURE, !wire && !textures);
    checkItem(s, QE_MENU_WIRE_FRAME, wire);
    updateNavSwitch(s);
}

// The "&Bookmark" menu lists the bookmarks by title, in order.
bool bookmarksListed(QeWTMenuNode *list) {
    QeWTMenuNode *entry = nullptr;
    for (int i = 0;; ++i) {
        entry = qeUFnextListEntryWT(list, entry);
        const QeBookmark *b = qeGetBookmarkEntry(i, nullptr);
        if (!entry || !b) return !entry && !b;
        const char *text = qeUFgetMenuNodeTextWT(entry);
        if (std::strcmp(text ? text : "", b->title ? b->title : "") != 0) return false;
    }
}

void updateBookmarks(const State &s) {
    enableItem(s, QE_MENU_ADD_BOOKMARK, s.idle && s.world);
    enableItem(s, QE_MENU_EDIT_BOOKMARKS, !s.busy && qeGetBookmarkNum() > 0);
    QeWTMenuNode *list = slotOf(s, QE_MENU_BOOKMARK);
    if (!list || bookmarksListed(list)) return;
    qeUFclearListWT(list);
    for (int i = 0; const QeBookmark *b = qeGetBookmarkEntry(i, nullptr); ++i) {
        QeWTMenuNode *entry = qeUFnewMenuItemWT(list, b->title ? b->title : "");
        if (!entry || !qeUFaddListEntryWT(list, entry)) {
            qeUFdeleteMenuNodeWT(entry);
            return;
        }
    }
}

// The URL bar shows the URL of the world on view, set each time that world
// changes (with none on view, the one asked for last, which did not come or
// is coming); but not over what the user is typing there (the line has the
// focus and holds another text than was set, and than it last sent: a URL
// sent with Enter or "Go" is typed no more). Set while the line has the
// focus, the URL is selected, so that what is typed next replaces it: a user
// who clicked the bar before the first URL came types a URL of their own.
void updateUrlBar(const State &s) {
    QeMainPanel *p = s.panel;
    if (!p || !p->urlEdit || !s.inst->worldUrl[0] || std::strcmp(p->urlShown, s.inst->worldUrl) == 0)
        return;
    HWND line = p->urlEdit->edit;
    char typed[QE_URL_SIZE] = "";
    if (line) GetWindowTextA(line, typed, sizeof typed);
    if (line && GetFocus() == line && std::strcmp(typed, p->urlShown) != 0 &&
        std::strcmp(typed, p->urlSent) != 0)
        return;
    std::snprintf(p->urlShown, sizeof p->urlShown, "%s", s.inst->worldUrl);
    qeUFsetEditTextWT(p->urlEdit, p->urlShown);
    if (line && GetFocus() == line) SendMessageA(line, EM_SETSEL, 0, -1);
}

// The Java console follows its switch.
void updateJavaConsole(const State &s) {
    checkItem(s, QE_MENU_JAVA_CONSOLE, s.inst->javaConsoleShown);
    if (!s.panel || s.panel->javaConsoleApplied == s.inst->javaConsoleShown) return;
    s.inst->javaConsoleShown ? qeJFshowJavaConsole() : qeJFhideJavaConsole();
    s.panel->javaConsoleApplied = s.inst->javaConsoleShown;
}

// The updaters in their order.
void (*const updaters[])(const State &) = {
    [](const State &s) {
        enableItem(s, QE_MENU_OPEN_FILE, s.idle && s.loadState != 0);
        enableItem(s, QE_MENU_OPEN_URL, s.idle && s.loadState != 0);
        const bool save = s.idle && s.world && s.world->topObjCount > 0;
        enableItem(s, QE_MENU_SAVE_IMAGE, save);
        enableItem(s, QE_MENU_SAVE_VRML, save);
    },
    [](const State &s) {
        const bool back = !s.busy && s.loadState != 1 && qeGetPrevHistory(s.inst->historyEntry);
        enableItem(s, QE_MENU_BACK, back);
        enableTool(s, QE_TOOL_BACK, back);
        const bool forward = !s.busy && qeGetNextHistory(s.inst->historyEntry);
        enableItem(s, QE_MENU_FORWARD, forward);
        enableTool(s, QE_TOOL_FORWARD, forward);
    },
    updateHome,
    [](const State &s) {
        enableItem(s, QE_MENU_RELOAD, s.idle && s.inst->historyEntry);
        enableItem(s, QE_MENU_STOP, s.loadState == 3);
        enableTool(s, QE_TOOL_STOP, s.loadState == 3);
    },
    updateFloat,
    [](const State &s) {
        enableItem(s, QE_MENU_MULTIUSER, s.idle && s.world && s.shared);
        enableItem(s, QE_MENU_MULTIUSER_WINDOW, s.idle && s.world && s.shared && s.sock == 2);
        enableItem(s, QE_MENU_EDIT_AVATAR, s.idle && s.shared && qeWFcolorRoomOffered(s.inst));
        checkItem(s, QE_MENU_MULTIUSER_WINDOW, s.inst->multiUserShown);
        qeUFupdateRader(s.inst);
    },
    updateBookmarks,
    updateUrlBar,
    updateNavigation,
    updateDetail,
    [](const State &s) {
        checkItem(s, QE_MENU_SCOUTER, s.inst->avatarChooserOn);
        checkItem(s, QE_MENU_SOUND, pref(QE_PREF_SOUND));
        checkItem(s, QE_MENU_AUTO_TEXTURES, pref(QE_PREF_LOAD_TEXTURE));
        checkItem(s, QE_MENU_AUTO_SOUNDS, pref(QE_PREF_LOAD_SOUND));
        qeUFupdateHeadlightMenu(s.inst);
        updateJavaConsole(s);
        checkItem(s, QE_MENU_TOOL_BAR, s.inst->eastPanel);
        checkItem(s, QE_MENU_NAVI_BAR, s.inst->southPanel);
    },
};

// Connect button transitions and what each does to the "&MultiUser" list.
struct Transition {
    int from, to;  // states
    int remove;    // slot taken out of the list, 0 none
    int removeToo; // a second one
    int add;       // slot put in, 0 none
};
const Transition transitions[] = {
    {1, 0, 0, 0, 0},
    {0, 3, 0, 0, QE_MENU_CONNECT},
    {1, 3, 0, 0, QE_MENU_CONNECT},
    {3, 0, QE_MENU_CONNECT, 0, 0},
    {3, 2, QE_MENU_CONNECT, 0, QE_MENU_DISCONNECT},
    {2, 3, QE_MENU_DISCONNECT, 0, QE_MENU_CONNECT},
    {2, 0, QE_MENU_DISCONNECT, 0, 0},
    {0, 2, 0, 0, QE_MENU_DISCONNECT},
    {2, 1, QE_MENU_DISCONNECT, 0, 0},
    {0, 1, 0, 0, 0},
    {3, 1, QE_MENU_CONNECT, 0, 0},
    {1, 2, 0, 0, QE_MENU_DISCONNECT},
};

// The connect button's image set in each state: single user; connected;
// a shared world not connected.
const int connectSets[] = {0, 0, 2, 1};

void moveEntry(QeMainMenu *m, int slot, bool in) {
    QeWTMenuNode *list = m->slots[QE_MENU_MULTIUSER], *n = m->slots[slot];
    if (!list || !n || listed(m, slot) == in) return;
    in ? qeUFaddListEntryWT(list, n) : qeUFdetachListEntryWT(list, n);
}

int connectTarget(const State &s) {
    if (!s.world) return QE_CONNECT_NO_WORLD;
    if (!s.shared || s.loadState == 3) return QE_CONNECT_NOT_SHARED;
    switch (s.sock) {
    case 0:
    case 1:
        return QE_CONNECT_OFFERED;
    case 2:
    case 3:
        return QE_CONNECT_CONNECTED;
    default:
        qeLogMessage("%s : invalid DIRI sock state.", "qeUFupdateConnect");
        return QE_CONNECT_NO_WORLD;
    }
}

// Windows belong to the browser's thread: a worker's request waits for the
// next tick.
bool deferred(QeInstance *inst) {
    if (qeThreadGetKind() == 0) return false;
    inst->mainPanel->layoutPending = 1;
    return true;
}

} // namespace

QeMainMenu *qeUFnewMainMenu() {
    auto *m = qeNew<QeMainMenu>();
    if (!m) return nullptr;
    m->slots[QE_MENU_ROOT] = qeUFnewPopupMenuWT(nullptr, "MainMenu");
    bool ok = m->slots[QE_MENU_ROOT] != nullptr;
    for (const Entry &e : layout) {
        if (!ok) break;
        QeWTMenuNode *parent = m->slots[e.parent];
        QeWTMenuNode *n = make(parent, e);
        m->slots[e.slot] = n;
        ok = n && (e.kind == ENTRY || qeUFaddMenuNodeWT(parent, n));
    }
    if (!ok) {
        qeUFdeleteMainMenu(m);
        return nullptr;
    }
    qeUFenableMenuNodeWT(m->slots[QE_MENU_SELECT_AVATAR], 0);
    qeUFenableMenuNodeWT(m->slots[QE_MENU_EDIT_AVATAR], 0);
    return m;
}

void qeUFdeleteMainMenu(QeMainMenu *m) {
    if (!m) return;
    // Entries out of their list are nobody's but ours.
    for (int slot : {QE_MENU_CONNECT, QE_MENU_DISCONNECT})
        if (m->slots[slot] && !listed(m, slot)) qeUFdeleteMenuNodeWT(m->slots[slot]);
    qeUFdeleteMenuNodeWT(m->slots[QE_MENU_ROOT]);
    qeFree(m);
}

void qeUFpopupMainMenu(QeInstance *inst, int x, int y) {
    if (!inst || !inst->mainPanel || !inst->mainPanel->menu || !inst->frame) return;
    qeUFlayoutPanelsNow(inst);
    qeUFtrackPopupMenuWT(inst->mainPanel->menu->slots[QE_MENU_ROOT], inst->frame, x, y);
}

void qeUFlayoutPanelsNow(QeInstance *inst) {
    if (!inst || !inst->mainPanel || deferred(inst)) return;
    inst->mainPanel->layoutPending = 0;
    const State s = stateOf(inst);
    for (auto update : updaters)
        update(s);
    qeUFupdateConnect(inst);
}

void qeUFrefreshPanelsNow(QeInstance *inst) {
    if (!inst || !inst->mainPanel || deferred(inst)) return;
    if (inst->mainPanel->layoutPending) {
        qeUFlayoutPanelsNow(inst);
        return;
    }
    const State s = stateOf(inst);
    updateFloat(s);
    qeUFupdateConnect(inst);
}

void qeUFupdateConnect(QeInstance *inst) {
    QeMainPanel *panel = inst ? inst->mainPanel : nullptr;
    QeWTComponent *button = panel ? panel->toolButtons[QE_TOOL_CONNECT] : nullptr;
    if (!button || !panel->menu || !panel->menu->slots[QE_MENU_MULTIUSER] || deferred(inst)) return;
    const State s = stateOf(inst);
    const int to = connectTarget(s), from = panel->connectState;
    if (to == from) return;
    const Transition *t = nullptr;
    for (const Transition &c : transitions)
        if (c.from == from && c.to == to) t = &c;
    if (t) {
        if (t->remove) moveEntry(panel->menu, t->remove, false);
        if (t->add) moveEntry(panel->menu, t->add, true);
    } else {
        qeLogMessage("%s: Abnormal state transition %d to %d.", "qeUFupdateConnect", from, to);
    }
    panel->connectState = to;
    showImageSet(button, connectSets[to >= 0 && to <= 3 ? to : 1]);
    enableButton(button, to == QE_CONNECT_CONNECTED || to == QE_CONNECT_OFFERED);
    const State now = stateOf(inst);
    enableItem(now, QE_MENU_MULTIUSER_WINDOW, now.idle && now.world && now.shared && now.sock == 2);
}

void qeUFupdateRader(QeInstance *inst) {
    if (!inst || !inst->mainPanel || deferred(inst)) return;
    const State s = stateOf(inst);
    bool on = false;
    if (s.idle && s.world && s.shared) {
        if (s.sock == 2 || s.sock == 3)
            on = true;
        else if (s.sock != 0 && s.sock != 1)
            qeLogMessage("%s : invalid DIRI sock state.", "qeUFupdateRader");
    }
    enableItem(s, QE_MENU_RADAR, on);
    checkItem(s, QE_MENU_RADAR, s.inst->radarShown);
}

void qeUFupdateNavSwitchMenu(QeInstance *inst) {
    if (!inst || !inst->mainPanel || deferred(inst)) return;
    updateNavSwitch(stateOf(inst));
}

void qeUFupdateHeadlightMenu(QeInstance *inst) {
    if (!inst || !inst->mainPanel || deferred(inst)) return;
    const State s = stateOf(inst);
    enableItem(s, QE_MENU_HEADLIGHT, s.world != nullptr);
    checkItem(s, QE_MENU_HEADLIGHT, s.world && s.world->navigationInfo.headlight);
}

void qeUFshowNavigationType(QeInstance *inst, int type) {
    QeMainPanel *panel = inst ? inst->mainPanel : nullptr;
    QeWTComponent *b = panel ? panel->toolButtons[QE_TOOL_NAV_MODE] : nullptr;
    if (!b || type < 0 || type > 3 || deferred(inst)) return;
    showImageSet(b, type); // the sets: walk, examine, fly, none
}

int qeUFtoolCommand(QeInstance *inst, int button, int code) {
    QeMainPanel *panel = inst ? inst->mainPanel : nullptr;
    if (!panel || code != QE_WT_EV_RELEASE) return 0;
    QeWTComponent *b = panel->toolButtons[button];
    switch (button) {
    case QE_TOOL_NAV_MODE:
        if (!b || !panel->menu) return 0;
        qeUFlayoutPanelsNow(inst);
        qeUFtrackPopupMenuWT(panel->menu->slots[QE_MENU_NAVIGATION], b, b->width, 0);
        return 1;
    case QE_TOOL_CONNECT:
        if (inst->diriState == 0)
            qeMainSvc().connect(inst);
        else if (inst->diriState == 2) {
            qeMainSvc().stopPersonUpdate(inst);
            qeMainSvc().exitSharedWorld(inst);
        }
        qeUFupdateConnect(inst);
        return 1;
    default:
        return 0;
    }
}
