// qedirichat.cpp: the private chat protocol, the request and partner records,
// and the shared-object table.
#include "qedirichat.h"

#include "activeobj.h"
#include "codec.h"
#include "instance.h"
#include "message.h"
#include "objfind.h"
#include "qealloc.h"
#include "qeclock.h"
#include "qedirisend.h"
#include "qelist.h"
#include "world.h"

#include <cstring>
#include <mutex>

namespace {

constexpr int MAX_REQUESTS = 3; // pending requests kept
constexpr int TABLE_START = 20; // shared-object table: first room
constexpr int TABLE_STEP = 10;  // and its growth

// The chat window states (talking 2 and 1, idle 1 and 1).
enum { IDLE = 1, TALKING = 2 };
// Chat messages: a request taken back (its asker ended it, or left), one
// answered by the user's own request (the chat started, or is called for),
// and one of the user's that had no answer.
enum { STARTED = 300, ENDED = 301, CALLING = 303, SILENT = 304, LEFT = 305 };

int notActive() {
    return 0;
}
int noneToAnswer() {
    return 2;
}
void showNoText(QeObj *, const char *) {}
int showNoMessage(int) {
    return 0;
}
void keepStates(int, int) {}
void keepTitle(const char *) {}
const QeChatWindowHost defaults = {notActive,     noneToAnswer, showNoText,
                                   showNoMessage, keepStates,   keepTitle};
QeChatWindowHost host = defaults;

// The request lists and partner records of every instance: the task thread
// adds requests and reads the partner, the browser thread takes requests and
// names the partner.
std::mutex requestsLock;

char *copyOf(const char *text) {
    return text ? qeStrdup(text) : nullptr;
}

const char *nameOf(const QeObj *obj) {
    return obj->node.comment[1];
}

// Whether obj is the partner: the same id and the same name.
bool isPartner(const QeChatObjInfo *partner, const QeObj *obj) {
    if (!partner || !qeIsValidQeId(&partner->id) || partner->id != obj->id) return false;
    const char *name = nameOf(obj);
    return partner->name ? name && std::strcmp(partner->name, name) == 0 : !name;
}

QeObj *objectById(QeInstance *inst, QeId id) {
    QeWorld *world = inst ? inst->currentWorld : nullptr;
    return world ? qeLookupQeObjById(world, &id) : nullptr;
}

// Whether the id is that of the user's own person in the current world.
bool isForMe(QeInstance *inst, uint32_t id) {
    const QeWorld *world = inst ? inst->currentWorld : nullptr;
    const QeObj *person = world ? world->personRoot : nullptr;
    return person && qeIsValidQeId(&person->id) && uint32_t(person->id) == id;
}

void send(QeObj *to, const char *text) {
    diriSendPrivateChat(to, text);
}

// Records the request, then puts it to the user; a refusal is told to the
// sender.
int consult(QeObj *sender, const char *text) {
    if (qeUFaddChatRequest(sender->id, nameOf(sender), text) != 0) return -1;
    if (host.answerRequest() == 0) send(sender, "%%REJECT");
    return 0;
}

// A request (or text, or an acceptance) from someone who is not in a chat
// with the user. A user in a chat, or asking for one, is busy: the caller
// hears that alone, and the user is not asked, so that the chat is neither
// interrupted nor dropped. Otherwise it rings and the request is put to the
// user.
int notForNow(bool busy, QeObj *sender, const char *text) {
    if (busy) {
        send(sender, "%%BUSY");
        return 0;
    }
    send(sender, "%%RINGING");
    return consult(sender, text);
}

void setState(int state) {
    host.setStates(state, IDLE);
}

// The phase, under the lock: a request of the user's begins to wait when
// the chat comes to be asked for, or the user asks anew.
void enterPhase(QeChatObjInfo *partner, int phase, bool askedAnew = false) {
    if (phase == QE_CHAT_ASKING && (askedAnew || partner->phase != QE_CHAT_ASKING))
        partner->askedAt = qeClockMs();
    partner->phase = phase;
}

// Moves the chat to its next phase; the window shows it waiting or talking
// while the chat is asked for or going on.
void setPhase(QeChatObjInfo *partner, int phase) {
    {
        std::lock_guard<std::mutex> hold(requestsLock);
        enterPhase(partner, phase);
    }
    setState(phase == QE_CHAT_NONE ? IDLE : TALKING);
}

// Drops the pending requests of the avatar: its request was answered or
// taken back. The caller holds the lock.
bool dropRequestsOf(QeInstance *inst, QeId id) {
    bool dropped = false;
    for (QeChatReqRecord **link = &inst->chatRequests; *link;) {
        if ((*link)->id != id) {
            link = &(*link)->next;
            continue;
        }
        QeChatReqRecord *r = *link;
        *link = r->next;
        qeUFdeleteChatReqRecord(r);
        dropped = true;
    }
    return dropped;
}

// The avatar took back its requests (it ended or left): those waiting go,
// and one put to the user is withdrawn, told by the chat message. The
// caller holds the lock.
void withdrawRequestsOf(QeInstance *inst, QeId id, int told) {
    dropRequestsOf(inst, id);
    if (inst->chatAsked && inst->chatAsked->id == id) inst->chatAsked->withdrawn = told;
}

// The request put to the user is over once the user asks its asker too, or
// talks with them (the requests crossed): the user's own request answers
// it. Kept once found, so that the answer given after goes nowhere whatever
// comes next. The caller holds the lock.
void settleAsked(QeInstance *inst) {
    QeChatReqRecord *r = inst->chatAsked;
    const QeChatObjInfo *partner = inst->chatPartner;
    if (!r || r->withdrawn || !partner || partner->id != r->id) return;
    if (partner->phase == QE_CHAT_TALKING) r->withdrawn = STARTED;
    if (partner->phase == QE_CHAT_ASKING) r->withdrawn = CALLING;
}

// The chat with the partner is going on: a request of theirs still waiting
// is answered by it.
void partnerStarts(QeInstance *inst, QeChatObjInfo *partner, QeObj *sender) {
    {
        std::lock_guard<std::mutex> hold(requestsLock);
        dropRequestsOf(inst, sender->id);
    }
    setPhase(partner, QE_CHAT_TALKING);
}

// The partner's answers within a chat going on or asked for, and where each
// leaves it.
struct PartnerAnswer {
    const char *text; // the control text
    int message;      // chat message shown, 0 none
    int phase;        // the chat's phase after it
    int endsPartner;  // 1: a later request of ours waits longer
};
const PartnerAnswer partnerAnswers[] = {
    {"%%END", 301, QE_CHAT_NONE, 1},       {"%%BUSY", 302, QE_CHAT_NONE, 0},
    {"%%RINGING", 303, QE_CHAT_ASKING, 0}, {"%%OK", 0, QE_CHAT_TALKING, 0},
    {"%%SILENT", 304, QE_CHAT_NONE, 0},    {"%%REJECT", 311, QE_CHAT_NONE, 1},
};

int partnerAnswer(QeChatObjInfo *partner, const char *text) {
    for (const PartnerAnswer &a : partnerAnswers) {
        if (std::strcmp(a.text, text) != 0) continue;
        if (a.message) host.addMessage(a.message);
        if (a.endsPartner) partner->flag = 1;
        setPhase(partner, a.phase);
        return 0;
    }
    return 0; // an unknown control text is ignored
}

// The partner asks: while talking, "already talking"; while the user asks
// them too, both want the chat, and it starts.
int partnerRequest(QeInstance *inst, QeChatObjInfo *partner, int phase, QeObj *sender) {
    if (phase == QE_CHAT_TALKING) {
        send(sender, "%%OK");
    } else {
        host.addMessage(308);
        send(sender, "%%ACCEPT");
    }
    partnerStarts(inst, partner, sender);
    return 0;
}

// The partner accepted the user's request: the chat has started (a second
// acceptance, as when both asked at once, says nothing more).
int partnerAccepted(QeInstance *inst, QeChatObjInfo *partner, int phase, QeObj *sender) {
    if (phase == QE_CHAT_ASKING) host.addMessage(300);
    partnerStarts(inst, partner, sender);
    return 0;
}

} // namespace

// ---- request records ----

QeChatReqRecord *qeUFnewChatReqRecord(int n) {
    if (n < 1) return nullptr;
    auto *r = qeNew<QeChatReqRecord>(size_t(n));
    if (!r) qeLogMessage("%s: cannot allocate memory for QeChatReqRecord.", "qeUFnewChatReqRecord");
    return r;
}

int qeUFsetChatReqRecord(QeChatReqRecord *r, QeId id, const char *name, const char *text) {
    if (!r) return -1;
    qeUFclearChatReqRecord(r);
    r->id = id;
    qeGetCurrentFtime(&r->arrived);
    r->name = copyOf(name);
    r->text = copyOf(text);
    return (name && !r->name) || (text && !r->text) ? -1 : 0;
}

void qeUFclearChatReqRecord(QeChatReqRecord *r) {
    if (!r) return;
    qeFree(r->name);
    qeFree(r->text);
    r->name = r->text = nullptr;
    r->id = 0;
    r->arrived = {};
    r->withdrawn = 0;
}

void qeUFdeleteChatReqRecord(QeChatReqRecord *r) {
    qeUFclearChatReqRecord(r);
    qeFree(r);
}

int qeUFaddChatRequest(QeId id, const char *name, const char *text) {
    QeInstance *inst = qeGetCurrentInstance();
    QeChatReqRecord *r = inst ? qeUFnewChatReqRecord(1) : nullptr;
    if (!r) return -1;
    if (qeUFsetChatReqRecord(r, id, name, text) != 0) {
        qeUFdeleteChatReqRecord(r);
        return -1;
    }
    std::lock_guard<std::mutex> hold(requestsLock);
    // An earlier request of the same avatar goes; then the list is cut to its newest.
    QeChatReqRecord **link = &inst->chatRequests;
    while (*link) {
        if ((*link)->id == id) {
            QeChatReqRecord *old = *link;
            *link = old->next;
            qeUFdeleteChatReqRecord(old);
            continue;
        }
        link = &(*link)->next;
    }
    r->next = inst->chatRequests;
    inst->chatRequests = r;
    QeChatReqRecord *last = r;
    for (int kept = 1; last->next && kept < MAX_REQUESTS; ++kept)
        last = last->next;
    QeChatReqRecord *dropped = last->next;
    last->next = nullptr;
    while (dropped) {
        QeChatReqRecord *next = dropped->next;
        qeUFdeleteChatReqRecord(dropped);
        dropped = next;
    }
    return 0;
}

QeChatReqRecord *qeUFgetChatReqList() {
    QeInstance *inst = qeGetCurrentInstance();
    return inst ? inst->chatRequests : nullptr;
}

QeChatReqRecord *qeUFtakeOldestChatRequest() {
    QeInstance *inst = qeGetCurrentInstance();
    if (!inst) return nullptr;
    std::lock_guard<std::mutex> hold(requestsLock);
    QeChatReqRecord **link = &inst->chatRequests;
    if (!*link) return nullptr;
    while ((*link)->next)
        link = &(*link)->next;
    QeChatReqRecord *oldest = *link;
    *link = nullptr;
    return oldest;
}

void qeUFclearChatRequests(QeInstance *inst) {
    if (!inst) return;
    std::lock_guard<std::mutex> hold(requestsLock);
    while (QeChatReqRecord *r = inst->chatRequests) {
        inst->chatRequests = r->next;
        qeUFdeleteChatReqRecord(r);
    }
}

void qeUFputChatRequest(QeChatReqRecord *r) {
    QeInstance *inst = qeGetCurrentInstance();
    if (!inst) return;
    std::lock_guard<std::mutex> hold(requestsLock);
    settleAsked(inst);
    inst->chatAsked = r;
}

int qeUFchatRequestWithdrawn() {
    QeInstance *inst = qeGetCurrentInstance();
    if (!inst) return 0;
    std::lock_guard<std::mutex> hold(requestsLock);
    settleAsked(inst);
    return inst->chatAsked ? inst->chatAsked->withdrawn : 0;
}

// ---- the partner ----

QeChatObjInfo *qeUFnewChatObjInfo(int n) {
    if (n < 1) return nullptr;
    auto *info = qeNew<QeChatObjInfo>(size_t(n));
    if (!info) qeLogMessage("%s: cannot allocate memory for QeChatObjInfo.", "qeUFnewChatObjInfo");
    return info; // zeroed: the null id
}

int qeUFsetChatObjInfo(QeChatObjInfo *info, QeId id, const char *name, int flag) {
    if (!info) return -1;
    char *copy = copyOf(name);
    if (name && !copy) return -1;
    qeFree(info->name);
    info->id = id;
    info->name = copy;
    info->flag = flag;
    return 0;
}

void qeUFclearChatObjInfo(QeChatObjInfo *info) {
    if (!info) return;
    qeFree(info->name);
    info->name = nullptr;
    info->id = 0;
    info->phase = QE_CHAT_NONE;
}

void qeUFdeleteChatObjInfo(QeChatObjInfo *info) {
    qeUFclearChatObjInfo(info);
    qeFree(info);
}

// ---- the user's side ----

int qeUFrequestPrivateChat(QeId id, const char *name) {
    QeInstance *inst = qeGetCurrentInstance();
    QeObj *obj = objectById(inst, id);
    // A nameless avatar is asked for by no name.
    const bool named = name ? qeIsQeObjNamed(obj, name) : obj && !nameOf(obj);
    if (!obj || !inst->chatPartner || !named) return -1;
    bool pending = false;
    {
        std::lock_guard<std::mutex> hold(requestsLock);
        QeChatObjInfo *partner = inst->chatPartner;
        // Asking the partner one talks with again keeps the chat going.
        const bool talking = partner->phase == QE_CHAT_TALKING && isPartner(partner, obj);
        if (qeUFsetChatObjInfo(partner, id, name, 0) != 0) return -1;
        pending = dropRequestsOf(inst, id);
        if (pending || talking)
            enterPhase(partner, QE_CHAT_TALKING);
        else
            enterPhase(partner, QE_CHAT_ASKING, true);
    }
    send(obj, pending ? "%%ACCEPT" : "%%REQ");
    return pending ? 1 : 0;
}

void qeUFrefuseChatRequest(QeId id) {
    if (QeObj *obj = objectById(qeGetCurrentInstance(), id)) send(obj, "%%REJECT");
}

int qeUFanswerChatRequestBusy(QeId id) {
    QeInstance *inst = qeGetCurrentInstance();
    QeChatObjInfo *partner = inst ? inst->chatPartner : nullptr;
    if (!partner) return 0;
    bool partnersOwn;
    {
        std::lock_guard<std::mutex> hold(requestsLock);
        if (partner->phase == QE_CHAT_NONE) return 0;
        partnersOwn = partner->id == id;
    }
    QeObj *obj = objectById(inst, id);
    if (!partnersOwn && obj) send(obj, "%%BUSY");
    return 1;
}

int qeUFsendPrivateChatText(const char *text) {
    QeInstance *inst = qeGetCurrentInstance();
    QeChatObjInfo *partner = inst ? inst->chatPartner : nullptr;
    if (!partner || !text) return -1;
    QeObj *obj = objectById(inst, partner->id);
    if (!obj) return -1;
    const bool chatText = std::strncmp(text, "%%", 2) != 0;
    {
        std::lock_guard<std::mutex> hold(requestsLock);
        int &phase = partner->phase;
        // A chat that ended lets no line through, and is ended once.
        if (chatText && phase != QE_CHAT_TALKING) return 1;
        if (std::strcmp(text, "%%END") == 0) {
            if (phase == QE_CHAT_NONE) return 1;
            phase = QE_CHAT_NONE;
        } else if (std::strcmp(text, "%%REQ") == 0 && phase != QE_CHAT_TALKING) {
            enterPhase(partner, QE_CHAT_ASKING, true);
        }
    }
    partner->flag = 0;
    if (qeIsActiveObj(obj) == 0)
        send(obj, text);
    else if (chatText)
        host.addMessage(307);
    return 0;
}

int qeUFendUnansweredChatRequest(uint64_t waitMs) {
    QeInstance *inst = qeGetCurrentInstance();
    QeChatObjInfo *partner = inst ? inst->chatPartner : nullptr;
    if (!partner) return 0;
    {
        std::lock_guard<std::mutex> hold(requestsLock);
        if (partner->phase != QE_CHAT_ASKING || qeClockMs() - partner->askedAt <= waitMs) return 0;
        partner->phase = QE_CHAT_NONE;
    }
    host.addMessage(SILENT);
    setState(IDLE);
    return 1;
}

int qeUFprivateChatPhase() {
    QeInstance *inst = qeGetCurrentInstance();
    if (!inst || !inst->chatPartner) return QE_CHAT_NONE;
    std::lock_guard<std::mutex> hold(requestsLock);
    return inst->chatPartner->phase;
}

void qeUFdropPrivateChat(QeInstance *inst) {
    if (!inst || !inst->chatPartner) return;
    std::lock_guard<std::mutex> hold(requestsLock);
    inst->chatPartner->phase = QE_CHAT_NONE;
}

// ---- incoming ----

int diriUpcallPrivateChat(const uint8_t *packet, int size) {
    uint32_t targetId = 0, senderId = 0;
    const char *text = nullptr;
    if (diriUnpackPrivateChat(packet, size, &targetId, &senderId, &text, nullptr) != 0) return -1;
    QeInstance *inst = qeGetCurrentInstance();
    // A server may pass a private message on to everyone: it is for the
    // user whose person its target is, and nobody else answers it.
    if (!isForMe(inst, targetId)) return 0;
    QeObj *sender = objectById(inst, QeId(senderId));
    if (!sender) {
        qeLogMessage("diriUpcallApplSpecific: target object is not found.");
        return -1;
    }
    if (qeIsActiveObj(sender) != 0) return 0; // not one of the server's objects
    QeChatObjInfo *partner = inst->chatPartner;
    if (!partner) return 0;
    bool fromPartner;
    int phase;
    {
        // The browser thread may be naming a new partner.
        std::lock_guard<std::mutex> hold(requestsLock);
        fromPartner = isPartner(partner, sender);
        phase = partner->phase;
        // An end takes back a request of the sender still waiting, or put
        // to the user.
        if (std::strcmp(text, "%%END") == 0) withdrawRequestsOf(inst, sender->id, ENDED);
    }
    const bool busy = phase != QE_CHAT_NONE;
    const bool control = std::strncmp(text, "%%", 2) == 0;
    const bool asks = std::strcmp(text, "%%REQ") == 0 || std::strcmp(text, "%%ACCEPT") == 0;
    // Whoever is not in a chat with the user, the partner of one that ended
    // too, asks anew with a request or an acceptance; their other control
    // texts answer nothing of ours. A line of theirs is no request (a user
    // who is busy says so): it crossed an end, or an answer that never came.
    if (!fromPartner || !busy) {
        if (asks) return notForNow(busy, sender, text);
        if (!control && busy) send(sender, "%%BUSY");
        return 0;
    }
    if (!control) {
        // Only an acceptance starts the chat: a line that comes while the
        // user still asks (the last of a chat that ended, crossing the new
        // request) is neither shown nor taken for one.
        if (phase != QE_CHAT_TALKING) return 0;
        host.addText(sender, text);
        setPhase(partner, QE_CHAT_TALKING);
        return 0;
    }
    if (std::strcmp(text, "%%REQ") == 0) return partnerRequest(inst, partner, phase, sender);
    if (std::strcmp(text, "%%ACCEPT") == 0) return partnerAccepted(inst, partner, phase, sender);
    return partnerAnswer(partner, text);
}

// ---- the shared-object table ----

QeObj **diriGetActiveObjTable(int *count) {
    static const char *const who = "diriGetActiveObjTable";
    if (!count) {
        qeLogMessage("%s : pNum = NULL.", who);
        return nullptr;
    }
    *count = 0;
    QeInstance *inst = qeGetCurrentInstance();
    QeWorld *world = inst ? inst->currentWorld : nullptr;
    if (!world) return nullptr;
    int listed = 0;
    for (slist *c = world->activeObjs; c; c = c->next)
        ++listed;
    int room = inst->activeObjTableRoom ? inst->activeObjTableRoom : TABLE_START;
    while (room < listed)
        room += TABLE_STEP;
    if (room != inst->activeObjTableRoom || !inst->activeObjTable) {
        auto *table =
            static_cast<QeObj **>(qeRealloc(inst->activeObjTable, sizeof(QeObj *) * size_t(room)));
        if (!table) {
            qeLogMessage("%s : fail to allocate memory.", who);
            return nullptr;
        }
        inst->activeObjTable = table;
        inst->activeObjTableRoom = room;
    }
    for (slist *c = world->activeObjs; c; c = c->next) {
        QeObj *obj = qeLookupQeObjById(world, static_cast<const QeId *>(c->data));
        if (obj && obj != world->personRoot) inst->activeObjTable[(*count)++] = obj;
    }
    return inst->activeObjTable;
}

void diriFreeActiveObjTable(QeInstance *inst) {
    if (!inst) return;
    qeFree(inst->activeObjTable);
    inst->activeObjTable = nullptr;
    inst->activeObjTableRoom = 0;
}

QeObj *diriGetSharedRootObj(QeObj *obj) {
    if (!obj) return nullptr;
    while (obj->parent)
        obj = obj->parent;
    const char *name = nameOf(obj);
    return name && qeIsValidQeId(&obj->id) && obj->id >= 0 ? obj : nullptr;
}

void qeUFsetChatWindowHost(const QeChatWindowHost *h) {
    host = defaults;
    if (!h) return;
    if (h->isActive) host.isActive = h->isActive;
    if (h->answerRequest) host.answerRequest = h->answerRequest;
    if (h->addText) host.addText = h->addText;
    if (h->addMessage) host.addMessage = h->addMessage;
    if (h->setStates) host.setStates = h->setStates;
    if (h->setTitle) host.setTitle = h->setTitle;
}

const QeChatWindowHost &qeUFchatWindowHost() {
    return host;
}

bool diriChatIsPartner(QeObj *obj) {
    QeInstance *inst = qeGetCurrentInstance();
    if (!obj || !inst || !inst->chatPartner || host.isActive() == 0) return false;
    std::lock_guard<std::mutex> hold(requestsLock);
    return isPartner(inst->chatPartner, obj);
}

void diriChatPartnerLeft(QeObj *obj) {
    QeInstance *inst = qeGetCurrentInstance();
    if (!obj || !inst) return;
    {
        std::lock_guard<std::mutex> hold(requestsLock);
        withdrawRequestsOf(inst, obj->id, LEFT);
    }
    if (!diriChatIsPartner(obj)) return;
    qeUFdropPrivateChat(inst);
    host.addMessage(LEFT);
    host.setStates(TALKING, IDLE);
}

void diriChatPartnerRenamed(QeObj *obj, const char *name) {
    QeInstance *inst = qeGetCurrentInstance();
    if (!obj || !inst || !inst->chatPartner) return;
    {
        std::lock_guard<std::mutex> hold(requestsLock);
        qeUFsetChatObjInfo(inst->chatPartner, obj->id, name, 1);
    }
    host.setTitle(name);
    host.addMessage(312);
}
