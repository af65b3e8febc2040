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
//
// The chat with the partner is asked for, going on, or not there at all
// (never begun, answered busy or no, left unanswered, ended by either side,
// or its partner gone): an answer closes the request it answers, and an end
// is over at once, so that a later request from anyone rings and asks,
// whether or not the chat window still shows the old one. The user is busy,
// and answered so without being asked, only while a chat is going on or
// asked for. A line of chat text is never a request: from anyone but the
// partner of a chat going on it is not shown.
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
    int withdrawn;         // put to the user, then over: the chat message that says how
                           // (301 its asker ended, 305 left; 300 or 303 the user's own
                           // request to its asker answered it); 0 while it stands
};

// Where the chat with the partner stands.
enum {
    QE_CHAT_NONE = 0,    // no chat: never begun, answered, ended or its partner gone
    QE_CHAT_ASKING = 1,  // the user asked the partner and waits for the answer
    QE_CHAT_TALKING = 2, // the chat is going on
};

// The chat partner.
struct QeChatObjInfo {
    QeId id;    // the partner's object id; the null id when there is none
    char *name; // owned copy of its name, or null
    int flag;   // 1: the partner ended or refused, so a request of ours waits longer
    int phase;  // QE_CHAT_NONE, QE_CHAT_ASKING or QE_CHAT_TALKING
    uint64_t askedAt; // qeClockMs when the user's request began to wait (QE_CHAT_ASKING)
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
// The request, taken out of the list, is put to the user now (null: no
// longer, and its withdrawn field is settled; the caller still owns it):
// while its box is up, its asker's end or departure, or the user's own
// request to its asker (the two cross), marks it withdrawn, and the answer
// is to go nowhere.
void qeUFputChatRequest(QeChatReqRecord *r);
// How the request put to the user came to be over (its withdrawn field,
// settled once it is); 0 while it stands, or when none is put to the user.
int qeUFchatRequestWithdrawn();

// n partner records, the first with the null id; null for n < 1 or without
// memory (logged).
QeChatObjInfo *qeUFnewChatObjInfo(int n);
// 0, or -1 when the name cannot be copied; the phase is kept.
int qeUFsetChatObjInfo(QeChatObjInfo *info, QeId id, const char *name, int flag);
void qeUFclearChatObjInfo(QeChatObjInfo *info);
void qeUFdeleteChatObjInfo(QeChatObjInfo *info);

// The user invites the avatar of that id, which must exist and bear that
// name (null: no name) (else -1, nothing sent): it becomes the partner.
// "%%ACCEPT" answers a request pending from it (the request goes): 1, the
// chat has started; else "%%REQ" is sent and the user waits: 0 (a chat
// going on with it goes on, and its "%%OK" answers).
int qeUFrequestPrivateChat(QeId id, const char *name);
// The user refused the request of the avatar of that id: "%%REJECT" to it
// when it is still there.
void qeUFrefuseChatRequest(QeId id);
// A request of the avatar of that id waited while the user began a chat or
// asked for one: 1 when the user is so busy, and is not to be asked (the
// avatar hears "%%BUSY", unless it is the partner, whose request the chat
// answered); 0 when the user is free.
int qeUFanswerChatRequestBusy(QeId id);
// Text to the partner, clearing its flag: sent when the partner is a shared
// object, else chat message 307 unless the text is a control text. Chat text
// passes only while the chat is going on; "%%REQ" waits for the partner's
// answer (a chat going on goes on); "%%END" is said once, only while a chat
// is going on or asked for, and the chat is over. 0; 1 when nothing was
// sent for want of a chat (a line, or an end of a chat that is over); -1
// when the partner object does not exist.
int qeUFsendPrivateChatText(const char *text);
// A request of the user's that has waited longer than waitMs for its answer
// (an acceptance, a refusal, busy) is over as though the partner had said
// nothing: chat message 304, the window's states idle, and the user is free.
// 1 when it ended so, else 0. At the tick.
int qeUFendUnansweredChatRequest(uint64_t waitMs);
// Where the current instance's chat stands (QE_CHAT_NONE without a partner
// record).
int qeUFprivateChatPhase();
// The instance's chat is over without a word to the partner (the world is
// left).
void qeUFdropPrivateChat(QeInstance *inst);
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
// The server removed obj: its requests go (one put to the user is
// withdrawn); when it is the open chat's partner, message 305, the window's
// states 2 and 1, and the chat is over.
void diriChatPartnerLeft(QeObj *obj);
// The partner took a new name: the record takes it (flag 1), the title
// follows, message 312.
void diriChatPartnerRenamed(QeObj *obj, const char *name);
