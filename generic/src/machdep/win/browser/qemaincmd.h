// qemaincmd.h: the main menu's commands. A pick of the menu reaches the frame
// as event 1001 with the item's id; the command of the item's slot runs. The
// "&Go" menu lists the world's described viewpoints after its own items, and
// the "&Bookmark" menu the bookmarks; a pick there binds the viewpoint or goes
// to the bookmark. Java applets run the same commands by number.
#pragma once

struct QeInstance;
struct QeWorld;

// The command of the picked item (the bookmark, viewpoint or slot whose item
// has the id): 1 handled, 0 when no item has it (or a viewpoint could not be bound).
int qeMainMenuCommand(QeInstance *inst, int itemId);
// Command number 0 to 42 of the current instance, as if the user had chosen
// its item: the pick is posted to the frame. Nothing for another number, an
// empty slot or without an instance, frame or menu.
void qeMainDoMenuCommand(int number);
// The slot of a command number, -1 for a number without one.
int qeMainCommandSlot(int number);
// Runs the command of a menu slot at once, as the tool bar's buttons that
// share a command with the menu do: 1, or 0 for a slot without a command.
int qeMainRunCommand(QeInstance *inst, int slot);

// The "&Go" menu's viewpoint entries: the old ones go ("%s : fail to delete
// menu items." logged, -1 when they cannot), then one entry a described
// viewpoint of the world in list order ("%s : fail to create a menu item.",
// -1). The world's instance's menu (else the current instance's). 0.
int qeUFcreateViewpointMenu(QeWorld *world);
int qeUFdeleteViewpointMenu(QeInstance *inst);
// Binds the world's n-th described viewpoint (from 0): 0, or -1 for a
// negative n or a list shorter than n + 1.
int qeMainBindViewpoint(QeWorld *world, int n);

// Flips a switch (0 becomes 1, anything else 0); the new value.
int qeMainToggle(int *value);
// Flips a preference (0 becomes 1, anything else 0) and stores it; the new value.
int qeMainTogglePreference(int id);
// The navigation type 0 WALK .. 3 NONE: leaving EXAMINE puts back the
// view saved when it was entered, entering saves it.
void qeMainSetNavigationType(QeInstance *inst, int type);
// Keeps the view on entering EXAMINE: the person's world transform and its
// eye's. Nothing without a person.
void qeMainSaveExamineView(QeWorld *world);
// Puts that view back, whole: the person where it stood, the eye looking as
// it looked (a viewpoint bound since then tilted it in the person).
void qeMainRestoreExamineView(QeWorld *world);
// Shows or hides the tool bar (the frame's East); a full-page instance keeps
// the choice in preference 22.
void qeMainToggleToolBar(QeInstance *inst);

// Registers the commands with the frame and Java's menu call.
void qeMainRegisterCommands();
