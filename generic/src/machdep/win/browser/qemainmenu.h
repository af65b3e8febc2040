// qemainmenu.h: the frame's main menu, a popup opened by the right button
// (a plug-in's frame has no menu bar), held in a record of one item per slot
// (a slot the menu does not fill is null); and the upkeep that keeps its
// items, the tool-bar buttons and the connect button in step with the
// instance's state.
#pragma once

#include "qewtmenu.h"

struct QeInstance;
struct QeMainPanel;

// Slots of the main menu, in record order.
enum QeMainMenuSlot {
    QE_MENU_ROOT = 0, // the "MainMenu" popup itself
    QE_MENU_FILE = 2,
    QE_MENU_OPEN_FILE = 3,
    QE_MENU_OPEN_URL = 4,
    QE_MENU_SAVE_IMAGE = 5,
    QE_MENU_SAVE_VRML = 6,
    QE_MENU_CLOSE = 8,
    QE_MENU_GO = 9,
    QE_MENU_BACK = 10,
    QE_MENU_FORWARD = 11,
    QE_MENU_HOME = 12,
    QE_MENU_RELOAD = 13,
    QE_MENU_STOP = 14,
    QE_MENU_FLOAT = 15,
    QE_MENU_TURN_LEFT = 16,
    QE_MENU_ROTATE = 17,
    QE_MENU_TURN_RIGHT = 18,
    QE_MENU_MULTIUSER = 19,
    QE_MENU_MULTIUSER_WINDOW = 20,
    QE_MENU_RADAR = 21,
    QE_MENU_SELECT_AVATAR = 22,
    QE_MENU_EDIT_AVATAR = 23,
    QE_MENU_SPARE = 24, // empty
    QE_MENU_CONNECT = 25,
    QE_MENU_DISCONNECT = 26,
    QE_MENU_BOOKMARK = 27,
    QE_MENU_ADD_BOOKMARK = 28,
    QE_MENU_EDIT_BOOKMARKS = 29,
    QE_MENU_NAVIGATION = 30,
    QE_MENU_WALK = 31,
    QE_MENU_EXAMINE = 32,
    QE_MENU_FLY = 33,
    QE_MENU_NONE = 34,
    QE_MENU_DETAIL = 35,
    QE_MENU_SOLID = 36,
    QE_MENU_NO_TEXTURE = 37,
    QE_MENU_WIRE_FRAME = 38,
    QE_MENU_COLLISION = 39,
    QE_MENU_WALL = 40,
    QE_MENU_FLOOR = 41,
    QE_MENU_OPTIONS = 42,
    QE_MENU_SCOUTER = 43,
    QE_MENU_SOUND = 44,
    QE_MENU_HEADLIGHT = 45,
    QE_MENU_AUTO_TEXTURES = 46,
    QE_MENU_AUTO_SOUNDS = 47,
    QE_MENU_JAVA_CONSOLE = 48, // no item: its switch shows the Java console
    QE_MENU_PREFERENCES = 49,
    QE_MENU_URL_BAR = 50, // empty
    QE_MENU_TOOL_BAR = 51,
    QE_MENU_NAVI_BAR = 52,
    QE_MENU_HELP = 53,
    QE_MENU_ABOUT = 54,
    QE_MENU_SLOTS = 55,
};

// Connect button states: what it shows.
enum QeConnectState {
    QE_CONNECT_NOT_SHARED = 0, // not a shared world (disabled)
    QE_CONNECT_NO_WORLD = 1,   // no world (disabled)
    QE_CONNECT_CONNECTED = 2,  // offers to disconnect
    QE_CONNECT_OFFERED = 3,    // not connected: offers to connect
};

struct QeMainMenu {
    QeWTMenuNode *slots[QE_MENU_SLOTS]; // the item of each slot, or null
};

// The main menu of 7 popups; "C&onnect" and "&Disconnect" are made as entries
// of the "&MultiUser" list, shown only as the connect button offers them.
// Null when it cannot be made (nothing left).
QeMainMenu *qeUFnewMainMenu();
void qeUFdeleteMainMenu(QeMainMenu *menu);
// Opens it at (x, y) of the main frame (after bringing its items up to date).
void qeUFpopupMainMenu(QeInstance *inst, int x, int y);

// Every updater in order: menu items, tool-bar and navigation buttons.
void qeUFlayoutPanelsNow(QeInstance *inst);
// The per tick part: the Float item's check and the connect button; nothing
// is drawn again unless something changed.
void qeUFrefreshPanelsNow(QeInstance *inst);
// The connect button and its menu items, by the world and the socket state.
void qeUFupdateConnect(QeInstance *inst);
// The "&Radar Map" item.
void qeUFupdateRader(QeInstance *inst);
// The "&Head Light" item's check from the world's head light.
void qeUFupdateHeadlightMenu(QeInstance *inst);
// "&Wall" and "&Floor": enabled with a world ready to draw ("&Floor" not when
// flying), checked from the navigation's collision and walk switches.
void qeUFupdateNavSwitchMenu(QeInstance *inst);
// The navigation-mode button shows the world's type (0 WALK .. 3 NONE).
void qeUFshowNavigationType(QeInstance *inst, int type);
// The tool-bar buttons of this part: the navigation-mode menu and connect; 1 handled.
int qeUFtoolCommand(QeInstance *inst, int button, int code);
