// qemuwin.h: the "MultiUser Window" of an instance: a small top-level frame
// docked at the right edge of the plug-in's frame while the user is in a
// shared world, with the action panel (the default gesture button, wake and
// sleep, and the world's own gesture buttons for the user's avatar), the
// chat panel (the chat log with its menu, the input line and its send and
// log buttons) and the people panel (how many people are there, the people
// menu, the world's name).
//
// The top row holds too the private chat's request and end buttons.
//
// The window's widgets live on the browser's user-interface thread. The
// shared-world client's handlers run on the task thread: their chat lines
// and people counts wait in the record until the next tick shows them.
#pragma once

#include "qeobj.h"
#include "qewtlayout.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

struct QeCustomActionButton;
struct QeCustomActionButtonList;
struct QeInstance;
struct QeUserList;
struct QeWTButton;
struct QeWTEdit;
struct QeWTFrame;
struct QeWTImageButton;
struct QeWTLabel;
struct QeWTLogWindow;
struct QeWTMenuNode;

enum {
    QE_MU_WIDTH = 247, // the window's size
    QE_MU_HEIGHT = 235,
    QE_MU_CUSTOM_ROW = 45,       // the height the custom buttons' row takes
    QE_MU_DOCK_SNAP = 15,        // a move ending this near the dock snaps to it
    QE_MU_LINE_LIMIT = 30000,    // characters of one chat text the log keeps
    QE_MU_SPEECH_MS = 5000,      // a speech label's lifetime
    QE_MU_SPEECH_KIND = 2,       // the kind of label a speech label is
};

// The chat log menu's items, in order.
enum { QE_MU_COPY, QE_MU_PASTE, QE_MU_CLEAR, QE_MU_START_LOG, QE_MU_END_LOG, QE_MU_CHAT_ITEMS };

// A chat line waiting for the tick.
struct QeMuChatLine {
    QeId speaker;     // the speaking avatar's id (looked up again when shown)
    bool own;         // the user's own line: no speech label
    std::string text; // the line as said
};

struct QeMultiUser {
    QeWTFrame *frame;                        // the window, null until first shown
    // The action panel (North).
    QeWTPanel *actionPanel;                  // a border layout
    QeWTImageButton *gestures;               // "ACTEX": the default gesture panel's button
    QeWTImageButton *wake;                   // "CHGACT": enabled while asleep
    QeWTImageButton *sleep;                  // "CHGSLP": enabled while awake
    QeWTButton *chatRequest;                 // asks the private chat's partner again
    QeWTButton *chatEnd;                     // stops waiting for the partner
    QeWTPanel *customRow;                    // the avatar's gesture buttons, null when none
    QeCustomActionButtonList *customButtons; // made for builtFor, or null
    QeObj *builtFor;                         // the avatar object they were made for
    int customShown;                         // the row is in the action panel
    int asleep;                              // the wake button is enabled
    // The people panel (South).
    QeWTLabel *people;           // "--- people", "  7 people"
    QeWTImageButton *peopleMenu; // "RARW": opens the people menu
    QeWTLabel *title;            // " world name "
    QeUserList *userList;        // the people menu
    // The chat panel (Center).
    QeWTLogWindow *chatLog;                  // the chat, "FixedSys" 12
    QeWTImageButton *chatMenuButton;         // "RARW": opens the chat log menu
    QeWTEdit *input;                         // the input line, "ARIAL" 15
    QeWTImageButton *send;                   // "CHATBTN"
    QeWTImageButton *logButton;              // "CHATLOG": starts or ends the chat's log file
    QeWTMenuNode *chatMenu;                  // "ChatLogMenu"
    QeWTMenuNode *chatItems[QE_MU_CHAT_ITEMS]; // its items
    // Its place beside the plug-in's frame.
    const char *dockSide; // "RightTopOutside" or "RightOutside"; null: undocked
    RECT dockedTo;        // the frame's screen rectangle it was docked to
    RECT dockedAt;        // its own screen rectangle the dock gave it
    // What the tick does next.
    int dockPending;                        // dock at "RightTopOutside" when next connected
    std::atomic<int> hidePending;           // the connection ended: hide
    std::atomic<int> peoplePending;         // the people count changed
    unsigned countTold; // the people count the log last told; 0 until told in this connection
    std::mutex linesLock;                   // guards lines
    std::vector<QeMuChatLine> lines;        // chat lines waiting for the tick
};

// The record of the instance (made with the instance's parts); 0 or -1.
int qeUFinitMultiUser(QeInstance *inst);
// Frees the window and the record.
void qeUFtermMultiUser(QeInstance *inst);
// Makes the window's widgets (hidden) when they are not there: 0 or -1.
int qeUFcreateMultiUserWindow(QeInstance *inst);
// Shows the window, made when needed, docked the first time.
void qeUFshowMultiUserWindow(QeInstance *inst);
void qeUFhideMultiUserWindow(QeInstance *inst);
// Deletes the window's widgets (the instance's frame is going).
void qeUFdeleteMultiUserWindow(QeInstance *inst);

// The connection's seams: the window docks, shows and the main panel follows
// (at the next tick); or it hides.
void qeUFmultiUserConnected();
void qeUFmultiUserDisconnected();
// 1 while the user is asleep (the wake button enabled).
int qeUFisSleepOn();
// Shows "%3d people" of the current world, "--- people" for none or no
// world, and the world's name as the title; with "Verbose" on, the count is
// logged too ("People in the shared world: 2").
void qeUFupdatePeopleCount();
// A chat line of the speaker: into the chat log (cut to 30,000 characters)
// and, when the speaker is not the user's own person, over its avatar as a
// speech label. Shown at the next tick; any thread. With "Verbose" on the
// line is logged as the chat log shows it.
void qeUFchatAddText(QeObj *speaker, const char *text);
// Shows the waiting chat lines and the people count; the browser thread.
void qeUFshowWaitingChat(QeInstance *inst);
// The longest text the input line takes: the server's limit less the user's
// name and ": ".
int qeUFchatInputLimit();
// Sends what the input line holds as "name: text", into the log too.
void qeUFsendChatInput(QeInstance *inst);
// Makes the custom gesture buttons again when the world's avatar object is
// not the one they were made for; the action and chat panels trade 45 pixels.
void qeUFrefreshCustomButtons(QeInstance *inst);
// Wake (code 4) or sleep (code 5): the buttons, the custom buttons and the
// avatar attribute follow.
void qeUFwakeUp(QeInstance *inst);
void qeUFgoToSleep(QeInstance *inst);
// The private chat's buttons. Request asks the partner again ("%%REQ"); with
// the chat window open the first request state waits (2), and the second
// too when the partner had ended or refused; without a partner nothing
// happens. End ends the chat: the partner is told ("%%END"), chat message
// 306 (neither when the chat was over already), both states idle.
void qeUFprivateChatRequest(QeInstance *inst);
void qeUFprivateChatEnd(QeInstance *inst);
// A custom button released: Remote ones are sent and set, Local ones set.
void qeUFcustomButtonReleased(QeInstance *inst, QeCustomActionButton *b);
// The people menu's entry n (1: the first avatar): the user's view moves
// next to it, at its eye's height, as navigation places the person (the
// others hear of it with the person's next position). An entry whose avatar
// has gone does nothing.
void qeUFgoToPerson(QeInstance *inst, int n);
// After the user moved the window: snapped to "RightTopOutside" when it
// ends within 15 pixels of the frame's right top corner, else to
// "RightOutside" when within 15 pixels of the right edge; elsewhere it stays
// where the user put it, undocked.
void qeUFdockMultiUserWindow(QeInstance *inst);
// Each tick: a docked window follows the frame when the frame moved or
// changed its size on the screen (the browser's window was moved).
void qeUFfollowFrameMultiUserWindow(QeInstance *inst);
// The chat log menu's items enabled by the state (Paste: the log selecting
// and text on the clipboard).
void qeUFupdateChatMenu(QeInstance *inst);
// The chat log's file: asked for, then started with its header line at the
// time given; or ended. 0, or -1 without a log or a file (none chosen, or
// one that cannot be written).
int qeUFstartChatLog(QeInstance *inst, const std::tm *when);
void qeUFendChatLog(QeInstance *inst);
// "*** Vereze Rerudez Chat Log 2024/ 3/ 5  9: 7: 2 ***" for that time.
std::string qeUFchatLogHeader(const std::tm *when);

// Where speech labels go: the object labels of the 3-D view, registered by
// them. Until they are, no label is shown. The calls are made on the
// browser's thread under the render lock, which keeps the speaker alive.
struct QeSpeechLabelHost {
    // The speaker's label of that kind, or null.
    void *(*find)(QeObj *speaker, int kind);
    // Gives the label new text and lifetime.
    void (*retext)(void *label, const char *text, int lifetimeMs);
    // A new label over the speaker.
    void *(*create)(QeObj *speaker, const char *text, int kind, int anchoring, int flag,
                    int lifetimeMs);
};
void qeUFsetSpeechLabelHost(const QeSpeechLabelHost *host);
// The host in force.
QeSpeechLabelHost qeUFspeechLabelHost();

// Registers the window with the frame (show, tick, instance parts) and with
// the shared-world client (connection, sleep, chat, people).
void qeUFregisterMultiUser();
