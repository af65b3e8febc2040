// qemainchat.h: the private chat frame of an instance: a small top-level
// frame with the conversation above an input line, opened beside the 3-D
// view when the user asks another user for a chat or accepts a request, and
// the two request states of the chat window with their time-outs, and the
// requests of other users put to the user.
//
// The frame's widgets are made on first use and live until the instance's
// frame goes; the record with the states lives with the instance. Everything
// that touches the widgets runs on the browser's user-interface thread; the
// task thread (incoming private messages) only asks questions, sets states
// and leaves the opening of a chat, and the box that asks the user whether
// to accept a request, to the next tick.
#pragma once

#include <atomic>
#include <cstdint>

struct QeInstance;
struct QeObj;
struct QeWTEdit;
struct QeWTFrame;
struct QeWTLogWindow;
struct QeWnd;

enum {
    QE_CHAT_WIDTH = 255, // the frame's size before its first opening
    QE_CHAT_HEIGHT = 280,
    QE_CHAT_REQUEST_MS = 10000,        // a request of the first kind waits this long
    QE_CHAT_SECOND_REQUEST_MS = 25000, // one of the second kind this long
};

struct QePrivateChat {
    QeWTFrame *frame;       // the frame, null until first opened
    QeWTLogWindow *text;    // the conversation, "Arial" 12
    QeWTEdit *input;        // the input line
    int inUse;              // 1 while a chat is open
    int placed;             // 1 once sized and placed beside the view
    int state;              // first request state: 1 idle, 2 waiting or talking
    int state2;             // second request state
    uint64_t stateSince;    // qeClockMs when the first state last became 2
    uint64_t state2Since;   // and the second
    std::atomic<int> toAsk; // requests the task thread recorded, not yet put to the user
    int asking;             // a request's box is up (the ticks inside it ask nothing)
    QeWnd *box;             // that box's window, as the first tick inside it found it
    std::atomic<int> toFront; // the partner said something for the window: front at the tick
};

// The record of the instance (made once, with the chat partner); 0 or -1.
int qeUFinitPrivateChat(QeInstance *inst);
// Frees the record and the chat records of the instance.
void qeUFtermPrivateChat(QeInstance *inst);
// Makes the frame's widgets, hidden: 0, or -1 (nothing left).
int qeUFcreatePrivateChatFrame(QeInstance *inst);
// Deletes the frame's widgets (the instance's frame is going).
void qeUFdeletePrivateChatFrame(QeInstance *inst);

// Opens the chat with the partner: the first time sized to 40 % x 80 % of
// the 3-D view and placed beside the frame where it covers neither the
// frame (the view's menus and radar) nor the multi-user window, as far as
// the screen has room; shown on top, titled "chat with
// <name>" ("someone" without one), the partner recorded and invited. A chat
// open with another partner is closed first. Opened to accept the partner's
// request, it says that the chat has started (message 300), as the partner's
// does when the acceptance comes.
void qeUFopenPrivateChat(QeObj *partner);
void qeUFsetPrivateChatTitle(const char *name);
void qeUFshowPrivateChatFrame(QeWTFrame *frame);
// Tells the partner "%%END" (unless the chat had ended already), resets
// both states, hides the frame and empties it.
void qeUFclosePrivateChat(QeWTFrame *frame);
// The user ended the chat: the partner hears "%%END", once however many
// ways the user ends it (End, then the window's close), and only while a
// chat is going on or asked for: one the partner ended is over already.
// Whether it was said.
bool qeUFtellPrivateChatEnd(QeInstance *inst);
// The user picked another user's avatar: asks with box 310 and opens the chat
// when the answer is yes.
void qeUFstartPrivateChat(QeObj *partner);
// 1 while the current instance's chat is open.
int qeUFisPrivateChatActive();
// Puts the oldest pending request to the user with box 309: 1 accepted (the
// chat opens at the next tick), 0 refused ("%%REJECT" goes to its avatar),
// 2 when there is none or its avatar has gone. A user who began a chat or
// asked for one since the request came is not asked: 0, its avatar hears
// "%%BUSY". A request its avatar takes back (ends, or leaves) while the box
// is up closes the box (at the next tick) and is answered nothing: 2, and
// the view's message line says how it ended. The browser's thread.
int qeUFanswerChatRequest();
// At the tick: a request the task thread recorded is put to the user, one a
// tick; the box waits for the user's answer while the world runs on, and
// goes when its request is taken back.
void qeUFaskPrivateChat(QeInstance *inst);
// Appends a line to the conversation; -1 without a frame.
int qeUFprivateChatAddText(const char *text);
// Appends numbered message n; -1 when the message is unknown.
int qeUFprivateChatAddMessage(int n);
// The first and second request states; entering 2 stamps the time.
void qeUFsetPrivateChatState(int state);
void qeUFsetPrivateChatState2(int state);
// Each tick while a world is loaded: a request state left at 2 too long
// goes back to 1, and a request of the user's unanswered as long is over
// (message 304); what the partner said since the last tick is shown, and
// brings the open window to the front of the screen (the user may have
// raised the world's window over it).
void qeUFtickPrivateChat();
// Hides the frame without a word to the partner, and the chat is over (the
// world is left).
void qeUFhidePrivateChat(QeInstance *inst);

// Registers the chat window with the shared-world client and the frame's
// services (open, hide, tick; the instance's chat records).
void qeUFregisterPrivateChat();
