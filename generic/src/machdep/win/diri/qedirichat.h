// qedirichat.h: private chat between two users and the table of the world's
// shared objects that the panels list.
//
// The conversation travels as application messages of subtype 15 whose text
// is chat text or a control text: "%%REQ" (asks for a chat), "%%RINGING" (the
// request is put to the user), "%%ACCEPT", "%%OK" (already talking), "%%BUSY"
// (talking with somebody else: the user is not asked), "%%REJECT", "%%END"
// and "%%SILENT". Any other text beginning with "%%" is ignored on receipt.
// Each instance keeps its partner and up to three pending requests, newest
// first; the browser thread (the chat frame) and the task thread (incoming
// messages) meet in them under a lock of this module.
#pragma once

#include "qeftime.h"
#include "qeobj.h"

#include <cstdint>

struct QeInstance;

// One pending request.
struct QeChatReqRecord {
    QeId id;               // the requesting avatar's object id
    char *name;            // owned copy of its name, or null
    QeFtime arrived;       // when it came
    char *text;            // owned copy of the text that came with it, or null
    QeChatReqRecord *next; // the next older request
};

// The chat partner.
struct QeChatObjInfo {
    QeId id;    // the partner's object id; the null id when there is none
    char *name; // owned copy of its name, or null
    int flag;   // 1: the partner ended or refused, so its next "%%REQ" is accepted
};

// n zeroed records, null for n < 1 or without memory (logged).
QeChatReqRecord *qeUFnewChatReqRecord(int n);
// Stamps the time and keeps copies of name and text; 0, or -1 without memory.
int qeUFsetChatReqRecord(QeChatReqRecord *r, QeId id, const char *name, const char *text);
void qeUFclearChatReqRecord(QeChatReqRecord *r);
void qeUFdeleteChatReqRecord(QeChatReqRecord *r);
// A request from the object of the current instance: put first, replacing an
// earlier one of the same object; the list keeps its three newest. 0 or -1.
int qeUFaddChatRequest(QeId id, const char *name, const char *text);
// The current instance's pending requests, newest first (read on the browser
// thread; the task thread adds).
QeChatReqRecord *qeUFgetChatReqList();
// Takes the oldest request out of the list: the caller deletes it. Null when none.
QeChatReqRecord *qeUFtakeOldestChatRequest();
// Frees every pending request of the instance.
void qeUFclearChatRequests(QeInstance *inst);

// n partner records, the first with the null id; null for n < 1 or without
// memory (logged).
QeChatObjInfo *qeUFnewChatObjInfo(int n);
// 0, or -1 when the name cannot be copied.
int qeUFsetChatObjInfo(QeChatObjInfo *info, QeId id, const char *name, int flag);
void qeUFclearChatObjInfo(QeChatObjInfo *info);
void qeUFdeleteChatObjInfo(QeChatObjInfo *info);

// The user invites the avatar of that id, which must exist and bear that
// name (null: no name) (else -1, nothing sent): it becomes the partner.
// "%%ACCEPT" answers a request pending from it (the request goes): 1, the
// chat has started; else "%%REQ" is sent: 0.
int qeUFrequestPrivateChat(QeId id, const char *name);
// The user refused the request of the avatar of that id: "%%REJECT" to it
// when it is still there.
void qeUFrefuseChatRequest(QeId id);
// Text to the partner, clearing its flag: sent when the partner is a shared
// object, else chat message 307 unless the text is a control text. -1 when
// the partner object does not exist.
int qeUFsendPrivateChatText(const char *text);
// The handler of subtype 15: a message whose target is not the user's own
// person is for someone else and changes nothing. 0, or -1 when the sender
// is unknown.
int diriUpcallPrivateChat(const uint8_t *packet, int size);

// The shared objects of the current world but the person, looked up by id, in
// a table of the instance (room for 20 at first, 10 more at a time): the table
// and *count, or null ("%s : pNum = NULL." without count).
QeObj **diriGetActiveObjTable(int *count);
void diriFreeActiveObjTable(QeInstance *inst);
// The top object of obj's parent chain when it has a name and a valid,
// non-negative id; else null.
QeObj *diriGetSharedRootObj(QeObj *obj);

// What private chat needs of the chat window; a null member keeps the default.
struct QeChatWindowHost {
    int (*isActive)();      // the chat window is open; default 0
    // Puts the oldest request to the user: 1 yes, 0 no (refused: "%%REJECT" is
    // sent), 2 none, or not now (the user answers later, and the window
    // sends the refusal then); default 2.
    int (*answerRequest)();
    void (*addText)(QeObj *speaker, const char *text); // shows chat text; default nothing
    int (*addMessage)(int number);                     // shows a chat message; default nothing
    void (*setStates)(int first, int second);          // the window's request states
    void (*setTitle)(const char *partnerName);         // titles it "chat with %s"
};
void qeUFsetChatWindowHost(const QeChatWindowHost *host);
// The members in force.
const QeChatWindowHost &qeUFchatWindowHost();

// Whether obj is the partner of the open chat (same id and name).
bool diriChatIsPartner(QeObj *obj);
// The server removed obj: when it is the open chat's partner, message 305
// and the window's states 2 and 1.
void diriChatPartnerLeft(QeObj *obj);
// The partner took a new name: the record takes it (flag 1), the title
// follows, message 312.
void diriChatPartnerRenamed(QeObj *obj, const char *name);
