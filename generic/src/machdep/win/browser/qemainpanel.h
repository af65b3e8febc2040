// qemainpanel.h: an instance's user interface assembled from the widget kit:
// the frame widget inside the browser's window with the tool bar at its East,
// the main panel in it with the URL bar (North), the navigation bar with the
// logo (South) and the 3-D view, the main menu, the message line of the 3-D panel, and the
// guard of the program's temporary folder.
//
// The bars' buttons are image buttons showing the program's named bitmaps.
#pragma once

#include "qemain3d.h"
#include "qewt3d.h"
#include "qewtframe.h"

#include <atomic>

struct QeInstance;
struct QeMainMenu;
struct QeWTEdit;
struct QeWTImageButton;

enum { QE_NAVI_GROUPS = 3, QE_NAVI_BUTTONS = 5 }; // the navigation panel's button groups

// Tool-bar buttons, by what they do.
enum QeToolButton {
    QE_TOOL_BACK,
    QE_TOOL_FORWARD,
    QE_TOOL_STOP,
    QE_TOOL_HOME,
    QE_TOOL_FIT,
    QE_TOOL_TWO_PART,
    QE_TOOL_NAV_MODE,
    QE_TOOL_TURN,
    QE_TOOL_CONNECT,
    QE_TOOL_BUTTONS,
};

enum { QE_MESSAGE_SIZE = 256 }; // the message line's text with its terminator

// The main panel: a panel record extended by the frame's state.
struct QeMainPanel {
    QeWTPanel panel;               // kind 1, windowless, at the frame's Center
    QeInstance *instance;          // the instance it belongs to
    QeWT3DWindow *view;            // the 3-D view at the panel's Center
    // The message line as last asked for (under the message lock: any thread asks).
    char message[QE_MESSAGE_SIZE]; // its text, "" when clear
    int messageRepeat;             // 3 shown, -1 status, -2 sticky
    char messagePlace[16];         // where it is placed ("Center"), "" where it was
    unsigned messageSerial;        // counts the changes asked for
    unsigned messageApplied;       // the change the widget shows
    QeMain3DPanel overlays;        // the message line, radar and progress bars
    // Buttons of the navigation panel by group, null until the bar is built.
    QeWTComponent *naviButtons[QE_NAVI_GROUPS][QE_NAVI_BUTTONS];
    int groupHeld[QE_NAVI_GROUPS];               // a button of the group is held
    int shiftArrowsOff;   // 1: held keys light no Shift arrow buttons (their plain ones)
    int controlArrowsOff; // 1: held keys light no Control and Shift arrow buttons
    QeWTComponent *toolButtons[QE_TOOL_BUTTONS]; // the tool bar's buttons, null until built
    int turnPart;                                // turn preset shown by the turn button, -1 none
    int twoPartState; // the two-part switch: 1 when pressed in its right half
    QeMainMenu *menu;          // the main menu, null until built
    QeWTComponent *urlBar;     // the URL bar (the panel's North), null until built
    QeWTEdit *urlEdit;         // its edit line
    QeWTComponent *urlButton;  // its button
    QeWTComponent *toolBar;    // the tool bar (the frame's East), null until built
    QeWTComponent *naviBar;    // the navigation bar (the panel's South), null until built
    QeWTImageButton *logo;     // the logo at its left, shown disabled
    char urlShown[256];        // the world URL the URL bar was last given
    char urlSent[256];         // what the URL bar last sent to be opened
    int connectState;          // what the connect button shows (QeConnectState); 1 at first
    int atomLock;              // the lock that counts this frame among the live ones, -1 none
    int javaConsoleApplied;    // the Java console as last shown (1) or hidden (0)
    // Set by a worker thread that asked for the items and buttons to be
    // brought up to date (windows are the browser thread's); the next tick does it.
    std::atomic<int> layoutPending;
};

// The frame widget as a child of the browser's window with the window's size,
// its main panel and 3-D view; stored in the instance. Null (nothing left)
// when it cannot be made.
QeWTFrame *qeUFcreateMainFrame(QeInstance *inst);
// The main panel inside the frame (a border layout with the 3-D view at its
// Center, which takes dropped files): event callback qeMainFrameEvent, the
// window records filled, the frame's timer 1 at 20 ms. Null on failure.
QeMainPanel *qeUFcreateMainPanel(QeWTFrame *frame, QeInstance *inst);
// Registers what the kit's shared message handling hands the browser frame:
// keys on a kit window reach the keyboard navigation.
void qeUFregisterMainSlotsWT();
// The program's temporary folder (tmpDir, with its closing '/') is emptied of
// all but the folders of running processes (qeMFsweepTempDir) when no other
// frame of any process holds lockPath; then this frame holds it
// (shared) until qeUFreleaseTempFolder. A folder that is null or not absolute
// is never emptied. The lock, or -1 when the lock file cannot be had.
int qeUFholdTempFolder(const char *lockPath, const char *tmpDir);
void qeUFreleaseTempFolder(int lock);
// Brings the menu items and buttons in line with the instance's state.
void qeUFlayoutPanels(QeInstance *inst);
// Shows text in the message line (null position: where it is); the repeat
// count 3, -1 (status) or -2 (sticky). Nothing changes when text is null.
void qeUFshow3DMessage(const char *text, const char *position);
void qeUFshowStatusMessage(const char *text, const char *position);
void qeUFshowStickyMessage(const char *text);
// Shows as qeUFshow3DMessage does a text about what the pointer is over (an
// Anchor's description), which, coming back at every hover, is not traced on
// standard error.
void qeUFshowPointedMessage(const char *text, const char *position);
// Clears the line when it shows text (any text when null); -1 without a panel.
int qeUFclear3DMessage(const char *text);
// The line's text of the current instance, "" without one.
const char *qeUFget3DMessage();
// Asks for the 3-D view to be painted at the next pump.
void qeUFredraw3DView(QeMainPanel *panel);
