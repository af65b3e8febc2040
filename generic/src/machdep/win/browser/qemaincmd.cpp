// qemaincmd.cpp: the main menu's commands.
#include "qemaincmd.h"

#include "bookmark.h"
#include "camera.h"
#include "frametime.h"
#include "frontend.h"
#include "instance.h"
#include "message.h"
#include "navctx.h"
#include "navplace.h"
#include "objfield.h"
#include "objtrans.h"
#include "person.h"
#include "pref.h"
#include "qelist.h"
#include "qemain.h"
#include "qemainev.h"
#include "qemaindlg.h"
#include "qemainfile.h"
#include "qemainmenu.h"
#include "qemainpanel.h"
#include "qemainsvc.h"
#include "qeobj.h"
#include "qeplugin.h"
#include "qethread.h"
#include "rfbuild.h"
#include "vrml.h"
#include "world.h"

#include <string>

namespace {

// Null when the instance is null or has no main panel yet, so the lookups built on it need no
// checks of their own.
QeMainMenu *menuOf(QeInstance *inst) {
    return inst && inst->mainPanel ? inst->mainPanel->menu : nullptr;
}

// A slot outside 0 to QE_MENU_SLOTS - 1 gives null, just as a missing menu does. This lets
// qeMainDoMenuCommand pass on the -1 of a failed qeMainCommandSlot unchecked.
QeWTMenuNode *itemOf(QeInstance *inst, int slot) {
    QeMainMenu *menu = menuOf(inst);
    return menu && slot >= 0 && slot < QE_MENU_SLOTS ? menu->slots[slot] : nullptr;
}

// Every instance's items follow a change of a program-wide switch.
void layoutEveryInstance() {
    // The walk starts from null and ends when qeNextInstance gives null again, so i must keep its
    // value between rounds.
    for (QeInstance *i = nullptr; (i = qeNextInstance(i));)
        qeUFlayoutPanels(i);
}

bool embedded(QeInstance *inst) {
    return qeIsEmbedded(inst) == 1;
}

// ---- the commands ----

int closeFrame(QeInstance *inst) {
    // Loading is stopped before the close is asked for. WM_CLOSE is posted, not sent, so this
    // command returns first and the window handles the message later from its queue.
    if (inst->loadState == 3) qeMainStopLoading(inst);
    if (inst->frame && inst->frame->window) PostMessageA(inst->frame->window, WM_CLOSE, 0, 0);
    return 0;
}

// Back where the world was entered: EXAMINE worlds take the view saved on
// entering it, the others the bound viewpoint's place.
int goHome(QeInstance *inst) {
    // Without a world or a person in it there is nothing to move, and the world is not marked as
    // changed.
    QeWorld *world = inst->currentWorld;
    if (!world || !world->personRoot) return 0;
    // Both ways back move the person, so they run under the instance's object lock. The change is
    // noted once the lock is released.
    qeLockInstanceObjects(inst);
    if (world->navigationType == 1)
        qeMainRestoreExamineView(world);
    else
        qeGFadjustPersonToBoundCamera(world);
    qeUnlockInstanceObjects(inst);
    qeNoteWorldChange();
    return 0;
}

int stopLoading(QeInstance *inst) {
    if (!qeGetCriticalSection()) qeMainStopLoading(inst);
    return 0;
}

int fitWorld(QeInstance *inst) {
    if (inst->currentWorld) qeNavFitWorldInView(inst->currentWorld);
    return 0;
}

int toggleMultiUserWindow(QeInstance *inst) {
    // The switch flips first and its new value picks the call: from 0 it becomes 1 and the window
    // is shown, from 1 it becomes 0 and the window is hidden.
    if (qeMainToggle(&inst->multiUserShown))
        qeMainSvc().showMultiUserWindow(inst);
    else
        qeMainSvc().hideMultiUserWindow(inst);
    qeUFlayoutPanels(inst);
    return 0;
}

int toggleRadar(QeInstance *inst) {
    qeMainToggle(&inst->radarShown);
    qeUFupdateRader(inst);
    qeNoteWorldChange(); // a world that stands still is drawn again, with or without it
    return 0;
}

int connectOrNot(QeInstance *inst) {
    // Connect and Disconnect share this command. It acts as a release of the connect tool, so the
    // menu and the tool bar take the same path.
    return qeUFtoolCommand(inst, QE_TOOL_CONNECT, QE_WT_EV_RELEASE), 0;
}

// The item stays greyed while the bookmark and its thumbnail are made.
int addBookmark(QeInstance *inst) {
    if (!inst->currentWorld) return 0;
    // The item may be null when the instance has no menu. The bookmark is still made then, and
    // just the greying is left out.
    QeWTMenuNode *item = itemOf(inst, QE_MENU_ADD_BOOKMARK);
    if (item) qeUFenableMenuNodeWT(item, 0);
    // The thumbnail is saved only when qeAddBookmark reports success. The item is enabled again
    // either way, so a failed bookmark does not leave it grey.
    if (qeAddBookmark(inst->currentWorld)) qeMainDialogs().saveBookmarkImage(inst);
    if (item) qeUFenableMenuNodeWT(item, 1);
    layoutEveryInstance();
    return 0;
}

int editBookmarks(QeInstance *inst) {
    qeMainDialogs().viewBookmark(inst);
    layoutEveryInstance();
    return 0;
}

int toggleScouter(QeInstance *inst) {
    qeMainDialogs().setScouter(inst, qeMainToggle(&inst->avatarChooserOn));
    qeUFlayoutPanels(inst);
    return 0;
}

int toggleSound(QeInstance *) {
    // The preference is flipped and stored first, and its new value goes straight to the sound
    // service, so the two agree.
    qeMainSvc().soundSetOn(qeMainTogglePreference(QE_PREF_SOUND));
    layoutEveryInstance();
    return 0;
}

int toggleLoadSound(QeInstance *) {
    qeMainSvc().soundSetLoad(qeMainTogglePreference(QE_PREF_LOAD_SOUND));
    layoutEveryInstance();
    return 0;
}

int toggleLoadTextures(QeInstance *) {
    qeMainTogglePreference(QE_PREF_LOAD_TEXTURE);
    layoutEveryInstance();
    return 0;
}

int toggleHeadlight(QeInstance *inst) {
    QeWorld *world = inst->currentWorld;
    if (!world || !world->personRoot) return 0;
    // Any nonzero value counts as on and becomes 0. The world's navigation info is changed first,
    // because the next line hands that value to the person's light.
    world->navigationInfo.headlight = world->navigationInfo.headlight ? 0 : 1;
    qeSetHeadLight(world->personRoot, world->navigationInfo.headlight);
    qeNoteWorldChange();
    qeUFupdateHeadlightMenu(inst);
    return 0;
}

int toggleJavaConsole(QeInstance *inst) {
    qeMainToggle(&inst->javaConsoleShown);
    qeUFlayoutPanels(inst);
    return 0;
}

// A bar joins or leaves its border layout; the switch flips, and a
// full-page instance keeps it as the preference.
void toggleBar(QeInstance *inst, QeWTComponent *container, QeWTComponent *bar, const char *side,
               int *shown, int preference) {
    // With either part missing nothing changes, neither switch nor preference, so the switch keeps
    // matching what the layout holds.
    if (!container || !bar) return;
    // The old value of the switch decides between removing and adding, so this must come before
    // the flip below. A bar with *shown at 1 is removed, then the switch and the stored preference
    // become 0.
    if (*shown)
        qeUFremoveComponentWT(container, bar, side);
    else
        qeUFaddComponentWT(container, bar, side);
    const int32_t on = qeMainToggle(shown);
    if (!embedded(inst)) qeSetPreference(uint32_t(preference), &on);
    qeUFlayoutPanels(inst);
}

int toggleNorth(QeInstance *inst) {
    QeMainPanel *p = inst->mainPanel;
    if (p) toggleBar(inst, &p->panel.head, p->urlBar, "North", &inst->northPanel, QE_PREF_SHOW_URL_BAR);
    return 0;
}

int toggleEast(QeInstance *inst) {
    qeMainToggleToolBar(inst);
    return 0;
}

int toggleSouth(QeInstance *inst) {
    QeMainPanel *p = inst->mainPanel;
    if (p) toggleBar(inst, &p->panel.head, p->naviBar, "South", &inst->southPanel, QE_PREF_SHOW_NAVI_BAR);
    return 0;
}

// Solid, solid without textures, wire frame.
void setDetail(QeInstance *inst, int wire, int textures) {
    const int32_t w = wire;
    qeSetPreference(QE_PREF_WIREFRAME, &w);
    if (textures >= 0) {
        const int32_t t = textures;
        qeSetPreference(QE_PREF_TEXTURE, &t);
    }
    // The preferences are stored even when no world is loaded. The draw mode belongs to the world
    // and is changed under the render lock, with 0 for wire frame and 1 for the solid modes.
    if (QeWorld *world = inst->currentWorld) {
        qeLockRender();
        qeRenderSetWorldDrawMode(world, wire ? 0 : 1);
        qeUnlockRender();
        qeNoteWorldChange();
    }
    qeUFlayoutPanels(inst);
}

// Flips the navigation's collision (wall) or walk (floor) switch.
int toggleNavSwitch(QeInstance *inst, bool wall) {
    int collision = 0, walk = 0;
    // The service sets both switches in one call, so both are read first and the untouched one is
    // written back as it was. With collision 1 and walk 1, a pick of the wall item writes 0 and 1.
    qeMainSvc().navGetCollisionAndWalk(&collision, &walk);
    int &flag = wall ? collision : walk;
    flag = flag ? 0 : 1;
    qeMainSvc().navSetCollisionAndWalk(collision, walk);
    qeUFupdateNavSwitchMenu(inst);
    return 0;
}

int nothing(QeInstance *) {
    return 0;
}

// One slot of the menu: its command, and the number Java names it by (-1 none).
struct Command {
    // The int that run returns is ignored by both callers in this file, which report only that a
    // command was found. A command therefore has to deal with a missing world by itself.
    int slot;                   // QeMainMenuSlot
    int number;                 // for qeMainDoMenuCommand, -1 none
    int (*run)(QeInstance *);   // the command
};

// In the order the items are matched.
const Command commands[] = {
    {QE_MENU_OPEN_FILE, 0, qeMainOpenFile},
    {QE_MENU_OPEN_URL, 1, qeMainOpenUrl},
    {QE_MENU_SAVE_IMAGE, 2, qeMainSaveAsImage},
    {QE_MENU_SAVE_VRML, 3, qeMainSaveAsVrml},
    {QE_MENU_CLOSE, 4, closeFrame},
    {QE_MENU_BACK, 5, [](QeInstance *i) { return qeMainMoveHistory(i, -1), 0; }},
    {QE_MENU_FORWARD, 6, [](QeInstance *i) { return qeMainMoveHistory(i, 1), 0; }},
    {QE_MENU_HOME, 7, goHome},
    {QE_MENU_RELOAD, 8, [](QeInstance *i) { return qeMainUnloadWorld(i), 0; }},
    {QE_MENU_STOP, 9, stopLoading},
    {QE_MENU_FLOAT, 10, fitWorld},
    {QE_MENU_TURN_LEFT, 11, [](QeInstance *i) { return qeMainSetTurnPreset(i, 1), 0; }},
    {QE_MENU_ROTATE, 12, [](QeInstance *i) { return qeMainSetTurnPreset(i, 0), 0; }},
    {QE_MENU_TURN_RIGHT, 13, [](QeInstance *i) { return qeMainSetTurnPreset(i, 2), 0; }},
    {QE_MENU_MULTIUSER_WINDOW, 14, toggleMultiUserWindow},
    {QE_MENU_RADAR, 15, toggleRadar},
    {QE_MENU_SELECT_AVATAR, 16, [](QeInstance *i) { return qeMainDialogs().viewAvatar(i), 0; }},
    {QE_MENU_EDIT_AVATAR, 17, [](QeInstance *i) { return qeMainDialogs().openColorRoom(i), 0; }},
    {QE_MENU_SPARE, 25, nothing},
    {QE_MENU_CONNECT, 18, connectOrNot},
    {QE_MENU_DISCONNECT, 19, connectOrNot},
    {QE_MENU_ADD_BOOKMARK, 20, addBookmark},
    {QE_MENU_EDIT_BOOKMARKS, 21, editBookmarks},
    {QE_MENU_WALK, 34, [](QeInstance *i) { return qeMainSetNavigationType(i, 0), 0; }},
    {QE_MENU_EXAMINE, 35, [](QeInstance *i) { return qeMainSetNavigationType(i, 1), 0; }},
    {QE_MENU_FLY, 36, [](QeInstance *i) { return qeMainSetNavigationType(i, 2), 0; }},
    {QE_MENU_NONE, -1, [](QeInstance *i) { return qeMainSetNavigationType(i, 3), 0; }},
    {QE_MENU_SOLID, 37, [](QeInstance *i) { return setDetail(i, 0, 1), 0; }},
    {QE_MENU_NO_TEXTURE, 38, [](QeInstance *i) { return setDetail(i, 0, 0), 0; }},
    {QE_MENU_WIRE_FRAME, 39, [](QeInstance *i) { return setDetail(i, 1, -1), 0; }},
    {QE_MENU_WALL, 40, [](QeInstance *i) { return toggleNavSwitch(i, true); }},
    {QE_MENU_FLOOR, 41, [](QeInstance *i) { return toggleNavSwitch(i, false); }},
    {QE_MENU_SCOUTER, 22, toggleScouter},
    {QE_MENU_SOUND, 23, toggleSound},
    {QE_MENU_HEADLIGHT, 26, toggleHeadlight},
    {QE_MENU_AUTO_TEXTURES, 27, toggleLoadTextures},
    {QE_MENU_AUTO_SOUNDS, 28, toggleLoadSound},
    {QE_MENU_JAVA_CONSOLE, 29, toggleJavaConsole},
    {QE_MENU_PREFERENCES, 30, [](QeInstance *i) { return qeMainDialogs().preference(i), 0; }},
    {QE_MENU_URL_BAR, 31, toggleNorth},
    {QE_MENU_TOOL_BAR, 32, toggleEast},
    {QE_MENU_NAVI_BAR, 33, toggleSouth},
    {QE_MENU_ABOUT, 42, [](QeInstance *) { return qeMainAboutBox(), 0; }},
};

// A pick in one of the menu's lists: the entry's place, -1 when not there.
int entryIndex(QeInstance *inst, int slot, int itemId) {
    return qeUFfindListEntryByIdWT(itemOf(inst, slot), itemId, nullptr);
}

// A viewpoint's description as a menu item's label: one line, each line
// break (CR, LF or both) and tab a blank, where a menu would show a glyph.
std::string oneLine(const char *description) {
    // The CR of a CR LF pair is skipped, so the pair gives one blank: "a\r\nb" becomes "a b". Two
    // LFs in a row give two blanks, as runs are not merged.
    std::string label;
    for (const char *p = description; *p; ++p) {
        if (*p == '\r' && p[1] == '\n') ++p;
        label += *p == '\r' || *p == '\n' || *p == '\t' ? ' ' : *p;
    }
    return label;
}

} // namespace

// Gives the slot for one of Java's numbers, or -1 when no row has it, as with 24. Number -1 would
// match the QE_MENU_NONE row, so a caller has to reject negative numbers first.
int qeMainCommandSlot(int number) {
    for (const Command &c : commands)
        if (c.number == number) return c.slot;
    return -1;
}

// Returns 1 when the slot has a row in the table, whatever the command itself did, and 0 for a
// null instance or an unlisted slot.
int qeMainRunCommand(QeInstance *inst, int slot) {
    if (!inst) return 0;
    for (const Command &c : commands)
        if (c.slot == slot) return c.run(inst), 1;
    return 0;
}

int qeMainMenuCommand(QeInstance *inst, int itemId) {
    // The view's input came first.
    if (inst && inst->mainPanel) qeUFhandOnMouse3DWindowWT(inst->mainPanel->view);
    // An id of 0 is never looked up, so it cannot match an item or a list entry.
    if (!inst || !menuOf(inst) || itemId == 0) return 0;
    // The two lists are searched before the fixed commands. Their entries are made at run time and
    // have no row in the table, so a pick is turned into its place in the list, and that place
    // names the bookmark or viewpoint.
    if (int n = entryIndex(inst, QE_MENU_BOOKMARK, itemId); n >= 0) {
        qeGoToBookmark(n);
        qeUFlayoutPanels(inst);
        return 1;
    }
    // Unlike the other picks, this one returns 0 when the entry was found but the viewpoint could
    // not be bound.
    if (int n = entryIndex(inst, QE_MENU_GO, itemId); n >= 0)
        return qeMainBindViewpoint(inst->currentWorld, n) == 0 ? 1 : 0;
    for (const Command &c : commands) {
        QeWTMenuNode *item = itemOf(inst, c.slot);
        if (item && item->id == itemId) {
            c.run(inst);
            return 1;
        }
    }
    return 0;
}

void qeMainDoMenuCommand(int number) {
    // 42 is the highest number in the table. The lower bound matters as well, since -1 marks a row
    // that has no number for Java.
    if (number < 0 || number > 42) return;
    QeInstance *inst = qeGetCurrentInstance();
    QeWTMenuNode *item = itemOf(inst, qeMainCommandSlot(number));
    // The frame takes the pick from its queue, as a pick of the menu itself,
    // on the thread its windows belong to.
    if (item && inst->frame && inst->frame->window)
        PostMessageA(inst->frame->window, WM_COMMAND, WPARAM(item->id & 0xFFFF), 0);
}

int qeUFdeleteViewpointMenu(QeInstance *inst) {
    // Clears the entries of the Go list and keeps the list item itself. It returns -1 when there
    // is no such item, which makes qeUFcreateViewpointMenu give up before adding anything.
    QeWTMenuNode *go = itemOf(inst, QE_MENU_GO);
    if (!go) {
        qeLogMessage("%s : fail to delete menu items.", "qeUFdeleteViewpointMenu");
        return -1;
    }
    qeUFclearListWT(go);
    return 0;
}

int qeUFcreateViewpointMenu(QeWorld *world) {
    static const char *const name = "qeUFcreateViewpointMenu";
    QeInstance *inst = world && world->instance ? world->instance : qeGetCurrentInstance();
    // The old entries are cleared before new ones are added. Otherwise an entry's place in the
    // list would no longer be the viewpoint's place in the camera table, which qeMainBindViewpoint
    // relies on.
    if (!world || !world->cameraTable || qeUFdeleteViewpointMenu(inst) != 0) return -1;
    QeWTMenuNode *go = itemOf(inst, QE_MENU_GO);
    for (slist *c = nullptr; (c = qeNextSlist(world->cameraTable->viewpoints, c));) {
        auto *camera = static_cast<QeObj *>(c->data);
        auto *leaf = static_cast<QePerspectiveCamera *>(camera->leaf);
        // A viewpoint without a description still gets an entry, with an empty label. Skipping it
        // would shift the later entries, and a pick would bind the wrong viewpoint.
        const std::string label = oneLine(leaf && leaf->description ? leaf->description : "");
        QeWTMenuNode *entry = qeUFnewMenuItemWT(go, label.c_str());
        // An entry that could not be added belongs to no list, so it is deleted here. The entries
        // added before it stay in the menu.
        if (!entry || !qeUFaddListEntryWT(go, entry)) {
            qeUFdeleteMenuNodeWT(entry);
            qeLogMessage("%s : fail to create a menu item.", name);
            return -1;
        }
    }
    return 0;
}

// n counts from 0 in the order of the camera table's viewpoints, the same order in which
// qeUFcreateViewpointMenu fills the Go list. Returns 0 when bound and -1 otherwise.
int qeMainBindViewpoint(QeWorld *world, int n) {
    if (!world || !world->cameraTable || n < 0) return -1;
    slist *c = nullptr;
    // The list is advanced before i is compared with n, so n = 0 stops at the first viewpoint and
    // n = 2 at the third. A list that is too short ends with c null, which the check below turns
    // into -1.
    for (int i = 0; (c = qeNextSlist(world->cameraTable->viewpoints, c)) && i < n; ++i) {
    }
    if (!c) return -1;
    int32_t on = 1;
    QeInstance *inst = world->instance;
    if (inst) qeLockInstanceObjects(inst);
    // Binding goes through the viewpoint's bind field, set to true, and is done under the object
    // lock when the world has an instance.
    const int status =
        qeGFsetViewpointField(&static_cast<QeObj *>(c->data)->node, qeGEfieldBind, qeGEsfBool, &on);
    if (inst) qeUnlockInstanceObjects(inst);
    qeNoteWorldChange();
    return status == 0 ? 0 : -1;
}

// Flips the switch in place and returns its new value, which callers use to choose between showing
// and hiding. Any nonzero value becomes 0, and a null pointer gives 0.
int qeMainToggle(int *value) {
    if (!value) return 0;
    *value = *value == 0 ? 1 : 0;
    return *value;
}

int qeMainTogglePreference(int id) {
    // Counts as off unless qeGetPreference fills in a value, so a preference left unfilled is
    // switched on by the first toggle.
    int32_t value = 0;
    qeGetPreference(uint32_t(id), &value);
    value = value == 0 ? 1 : 0;
    qeSetPreference(uint32_t(id), &value);
    return value;
}

// Stores two placements, the person's and the eye's, for qeMainRestoreExamineView. The callers in
// this file hold the instance's object lock around both functions.
void qeMainSaveExamineView(QeWorld *world) {
    if (!world->personRoot) return;
    getQeObjWRT(&world->examineSaved, world->personRoot);
    QeObj *eye = qeGetActiveCamera(world);
    // The person's placement stands in for the eye's when there is no active camera, so the
    // restore has a usable eye placement in either case.
    world->examineSavedEye = world->examineSaved;
    if (eye) getQeObjWRT(&world->examineSavedEye, eye);
}

void qeMainRestoreExamineView(QeWorld *world) {
    if (!world->personRoot) return;
    // The person is put back first, and the placing by the saved eye then starts from there.
    qeObjectRotateTrans(world->personRoot, &world->examineSaved, QE_COORD_WORLD, 0);
    // A viewpoint bound since then (the Go menu's) left the eye tilted in
    // the person as it looked: the eye looks as it did on entering again.
    qeNavPlaceObject(world->personRoot, &world->examineSavedEye);
}

void qeMainSetNavigationType(QeInstance *inst, int type) {
    QeWorld *world = inst ? inst->currentWorld : nullptr;
    if (!world || type < 0 || type > 3) return;
    if (world->personRoot) {
        qeLockInstanceObjects(inst);
        // Leaving EXAMINE (1) restores the saved view, and choosing it saves the present one, even
        // if it was already on. A change such as 0 to 2 does neither. The test needs the old type,
        // so navigationType is assigned only after this block.
        if (world->navigationType == 1 && type != 1)
            qeMainRestoreExamineView(world);
        else if (type == 1)
            qeMainSaveExamineView(world);
        qeUnlockInstanceObjects(inst);
        qeNoteWorldChange();
    }
    world->navigationType = type;
    qeMainSvc().showNavigationType(inst, type);
    qeUFlayoutPanels(inst);
}

void qeMainToggleToolBar(QeInstance *inst) {
    QeMainPanel *p = inst ? inst->mainPanel : nullptr;
    // The tool bar sits in the frame's own layout, while the URL and navigation bars sit in the
    // main panel's head, so the frame is the container here and must exist.
    if (p && inst->frame)
        toggleBar(inst, inst->frame, p->toolBar, "East", &inst->eastPanel, QE_PREF_SHOW_TOOL_BAR);
}

void qeMainRegisterCommands() {
    qeMainRegisterDialogs();
    // Value-initialised, so each service not set below is null in the table that is handed over.
    QeMainServices svc{};
    svc.menuCommand = qeMainMenuCommand;
    // The service is given an instance, but the menu is built from a world. A null instance
    // becomes a null world, for which qeUFcreateViewpointMenu returns -1.
    svc.createViewpointMenu = [](QeInstance *inst) {
        return qeUFcreateViewpointMenu(inst ? inst->currentWorld : nullptr);
    };
    qeSetMainServices(&svc);
}
