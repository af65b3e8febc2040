// qemainchat.cpp: the private chat frame and its request states.
#include "qemainchat.h"

#include "frontend.h"
#include "instance.h"
#include "message.h"
#include "msgtable.h"
#include "qealloc.h"
#include "qeclock.h"
#include "qedirichat.h"
#include "qediri.h"
#include "qemainpanel.h"
#include "qemainsvc.h"
#include "qemuwin.h"
#include "qewtedit.h"
#include "qewtframe.h"
#include "qewtlayout.h"
#include "qewtlogwin.h"
#include "qewtplace.h"
#include "windialog.h"
#include "world.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int INPUT_HEIGHT = 22;  // the input line's height, pixels
constexpr int FONT_SIZE = 12;     // the conversation's "Arial" size
constexpr int WIDTH_PERCENT = 40; // of the 3-D view, at the first opening
constexpr int HEIGHT_PERCENT = 80;
constexpr int LINE_SIZE = 256; // a numbered message as shown
constexpr int STARTED = 300;   // chat message: "The private chat has started."
constexpr int ENDED = 301;     // "The private chat has ended."
constexpr int CALLING = 303;   // "Calling your partner..."
enum { IDLE = 1, WAITING = 2 };

// Lines the task thread asks to show wait here for the browser thread.
std::mutex linesLock;
std::vector<std::pair<QeInstance *, std::string>> waitingLines;

QePrivateChat *chatOf(QeInstance *inst) {
    return inst ? inst->privateChat : nullptr;
}

const char *nameOr(const QeObj *obj, const char *none) {
    const char *name = obj ? obj->node.comment[1] : nullptr;
    return name && *name ? name : none;
}

// Shows what waits for the instance's conversation.
void showWaitingLines(QeInstance *inst) {
    QePrivateChat *chat = chatOf(inst);
    if (!chat || !chat->text) return;
    std::vector<std::string> mine;
    {
        std::lock_guard<std::mutex> hold(linesLock);
        for (auto it = waitingLines.begin(); it != waitingLines.end();) {
            if (it->first != inst) {
                ++it;
                continue;
            }
            mine.push_back(std::move(it->second));
            it = waitingLines.erase(it);
        }
    }
    for (const std::string &line : mine)
        qeUFlogWindowAddText(chat->text, line.c_str());
}

void dropWaitingLines(QeInstance *inst) {
    std::lock_guard<std::mutex> hold(linesLock);
    std::erase_if(waitingLines, [inst](const auto &l) { return l.first == inst; });
}

void setState(int *state, uint64_t *since, int value) {
    if (value == WAITING && *state != WAITING) *since = qeClockMs();
    *state = value;
}

// The user's own line: the nick name, a colon and the text.
void showOwnLine(QeInstance *inst, const char *text) {
    char nick[64];
    qeDIRIhost().userName(nick, sizeof nick);
    qeUFprivateChatAddText(qeFormat("%s: %s", nick, text).c_str());
    showWaitingLines(inst);
}

int frameEvent(QeWTComponent *frame, QeWTEvent *event) {
    auto *inst = static_cast<QeInstance *>(frame->userData);
    QePrivateChat *chat = chatOf(inst);
    if (!chat) return 0;
    qeSelectInstance(inst);
    if (event->code == QE_WT_EV_CLOSE) {
        qeUFclosePrivateChat(chat->frame);
    } else if (event->code == QE_WT_EV_ENTER) {
        if (const char *typed = qeUFgetEditTextWT(chat->input)) {
            const std::string text = typed;
            if (qeUFsendPrivateChatText(text.c_str()) == 1) {
                // No chat going on: the line stays in the input, and the
                // window says why it did not go.
                qeUFprivateChatAddMessage(qeUFprivateChatPhase() == QE_CHAT_ASKING ? CALLING
                                                                                   : ENDED);
                showWaitingLines(inst);
                return 1;
            }
            showOwnLine(inst, text.c_str());
        }
        qeUFsetEditTextWT(chat->input, nullptr);
    }
    return 1; // the chat's own events never reach the world's frame
}

// The conversation above the input line, in a panel at the frame's Center.
bool buildContents(QePrivateChat *chat, QeInstance *inst) {
    QeWTFrame *f = chat->frame;
    QeWTPanel *area = qeUFnewPanelWT(&f->head, QE_CHAT_WIDTH, QE_CHAT_HEIGHT, inst);
    QeWTLayout *layout = area ? qeUFnewBorderLayoutWT() : nullptr;
    if (!layout) {
        qeUFdeleteComponentWT(area ? &area->head : nullptr);
        return false;
    }
    qeUFsetLayoutWT(&area->head, layout);
    qeUFaddComponentWT(&f->head, &area->head, "Center");
    chat->text = qeUFnewLogWindowWT(&area->head, QE_CHAT_WIDTH, QE_CHAT_HEIGHT - INPUT_HEIGHT,
                                    "Arial", "Arial", FONT_SIZE, inst);
    // Framed (mode 1), so that the line stands out of the black conversation.
    chat->input = qeUFnewEditWT(&area->head, QE_CHAT_WIDTH, INPUT_HEIGHT, 1, inst);
    if (!chat->text || !chat->input) return false;
    qeUFsetFontWT(&chat->input->head, FONT_SIZE, 0, "Arial", "Arial");
    qeUFaddComponentWT(&area->head, &chat->input->head, "South");
    qeUFaddComponentWT(&area->head, &chat->text->head, "Center");
    qeUFlogWindowEnableSelect(chat->text);
    return true;
}

void frameGone(QeWTComponent *frame) {
    QePrivateChat *chat = chatOf(static_cast<QeInstance *>(frame->userData));
    if (!chat || !chat->frame || &chat->frame->head != frame) return;
    chat->frame = nullptr;
    chat->text = nullptr;
    chat->input = nullptr;
    chat->inUse = chat->placed = 0;
}

// Whether the window covers none of the others that are shown, frames and
// all (a title bar over another window's bottom row hides it too).
bool coversNone(QeWTComponent *c, std::initializer_list<QeWTComponent *> others) {
    RECT r{}, o{};
    qeWinFrameRect(c->window, &r);
    for (QeWTComponent *other : others)
        if (other && other->window && IsWindowVisible(other->window) &&
            qeWinFrameRect(other->window, &o) && r.left < o.right && o.left < r.right &&
            r.top < o.bottom && o.top < r.bottom)
            return false;
    return true;
}

// Beside the frame, never over it: a window over the view would hide the
// popup menus that open there and the radar at its top right. Under the
// multi-user window, which docks at the frame's side, when there is room;
// else below the frame, at its right, at its left or above it, past the
// multi-user window where that stands in the way, as the screen has room.
void placeBeside(QeInstance *inst, QeWTComponent *frame) {
    QeMultiUser *mu = inst->multiUser;
    QeWTComponent *spare = mu && mu->frame && inst->multiUserShown ? &mu->frame->head : nullptr;
    if (spare && qeUFplaceBesideWT(spare, frame, {"BottomLeftOutside"}, {inst->frame}) &&
        coversNone(frame, {spare, inst->frame}))
        return;
    qeUFplaceBesideWT(inst->frame, frame,
                      {"BottomLeftOutside", "RightTopOutside", "LeftTopOutside", "TopLeftOutside"},
                      {spare});
}

// Sized to the view, but never narrower than the frame's own width: the
// title bar a window manager puts on it keeps room for its buttons, and a
// narrower one cut "chat with carol" down to a letter or two.
void sizeToView(QeWTComponent *view, QeWTComponent *frame) {
    qeUFsizeRelativeWT(view, frame, WIDTH_PERCENT, HEIGHT_PERCENT);
    RECT r{};
    GetClientRect(frame->window, &r);
    if (r.right < QE_CHAT_WIDTH)
        SetWindowPos(frame->window, nullptr, 0, 0, QE_CHAT_WIDTH, r.bottom,
                     SWP_NOMOVE | SWP_NOZORDER);
}

void setStates(int first, int second) {
    qeUFsetPrivateChatState(first);
    qeUFsetPrivateChatState2(second);
}

// The chat window as the shared-world client sees it (the task thread):
// whatever the partner says for it brings it to the front at the tick.
void toFront() {
    if (QePrivateChat *chat = chatOf(qeGetCurrentInstance())) chat->toFront = 1;
}
void addSpokenText(QeObj *speaker, const char *text) {
    qeUFprivateChatAddText(qeFormat("%s: %s", nameOr(speaker, "someone"), text).c_str());
    toFront();
}
int addPartnersMessage(int n) {
    toFront();
    return qeUFprivateChatAddMessage(n);
}
void setPartnersStates(int first, int second) {
    setStates(first, second);
    toFront();
}

// The task thread cannot show a box: the request is put to the user at the
// next tick, and its answer goes from there.
int askAtTheTick() {
    if (QePrivateChat *chat = chatOf(qeGetCurrentInstance())) ++chat->toAsk;
    return 2;
}

// Box 309 for the request: the answer (1 yes), while the request is the
// one put to the user, whose asker may take it back meanwhile.
int askUser(QeChatReqRecord *r) {
    qeUFputChatRequest(r);
    const int answer = qeGFmessageBox(__LINE__, __FILE__, 0, 309, r->name ? r->name : "someone");
    qeUFputChatRequest(nullptr); // r->withdrawn is settled from here on
    return answer;
}

// A tick inside the request's box: the first finds the box (the dialog then
// innermost on the frame's display); once the request is taken back, the box
// is ended as unanswered, so that nobody is asked about what no longer is.
void closeWithdrawnBox(QeInstance *inst, QePrivateChat *chat) {
    HWND frame = inst->frame ? inst->frame->window : nullptr;
    if (!chat->box && frame) chat->box = qeWinActiveDialog(qeWinDisplayOf(frame));
    if (chat->box && IsWindow(chat->box) && qeUFchatRequestWithdrawn()) {
        EndDialog(chat->box, IDNO);
        chat->box = nullptr;
    }
}

} // namespace

int qeUFinitPrivateChat(QeInstance *inst) {
    if (!inst) return -1;
    if (!inst->privateChat) inst->privateChat = qeNew<QePrivateChat>();
    if (!inst->chatPartner) inst->chatPartner = qeUFnewChatObjInfo(1);
    if (!inst->privateChat || !inst->chatPartner) return -1;
    inst->privateChat->state = inst->privateChat->state2 = IDLE;
    return 0;
}

void qeUFtermPrivateChat(QeInstance *inst) {
    if (!inst) return;
    qeUFdeletePrivateChatFrame(inst);
    dropWaitingLines(inst);
    qeFree(inst->privateChat);
    inst->privateChat = nullptr;
    qeUFdeleteChatObjInfo(inst->chatPartner);
    inst->chatPartner = nullptr;
    qeUFclearChatRequests(inst);
    diriFreeActiveObjTable(inst);
}

int qeUFcreatePrivateChatFrame(QeInstance *inst) {
    QePrivateChat *chat = chatOf(inst);
    if (!chat) return -1;
    if (chat->frame) return 0;
    chat->frame = qeUFnewFrameWT(inst->frame, QE_CHAT_WIDTH, QE_CHAT_HEIGHT, inst);
    if (!chat->frame) return -1;
    qeUFsetEventHandlerWT(&chat->frame->head, frameEvent);
    qeUFsetDestroyHookWT(&chat->frame->head, frameGone);
    if (!buildContents(chat, inst)) {
        qeUFdeleteComponentWT(&chat->frame->head);
        return -1;
    }
    return 0;
}

void qeUFdeletePrivateChatFrame(QeInstance *inst) {
    QePrivateChat *chat = chatOf(inst);
    if (chat && chat->frame) qeUFdeleteComponentWT(&chat->frame->head);
}

void qeUFopenPrivateChat(QeObj *partner) {
    QeInstance *inst = qeGetCurrentInstance();
    QePrivateChat *chat = chatOf(inst);
    if (!chat || !partner || qeUFcreatePrivateChatFrame(inst) != 0) return;
    const QeChatObjInfo *was = inst->chatPartner;
    if (chat->inUse && was && was->id != partner->id) qeUFclosePrivateChat(chat->frame);
    QeWTComponent *frame = &chat->frame->head;
    QeWTComponent *view =
        inst->mainPanel && inst->mainPanel->view ? &inst->mainPanel->view->head : nullptr;
    // Placed beside the frame the first time; a window the user moved stays
    // there, unless it would open over the frame (moved there, or the frame
    // moved under it).
    const bool shown = IsWindowVisible(frame->window);
    if (view && (!chat->placed || (!shown && !coversNone(frame, {inst->frame})))) {
        if (!chat->placed) sizeToView(view, frame);
        placeBeside(inst, frame);
        chat->placed = 1;
    }
    qeUFshowPrivateChatFrame(chat->frame);
    // The keyboard goes to the chat's own input line: what is typed next is
    // for the partner alone, never the public chat that may have had it.
    qeUFfocusEditWT(chat->input);
    chat->inUse = 1;
    const char *name = nameOr(partner, nullptr);
    qeUFsetPrivateChatTitle(name ? name : "someone");
    if (qeUFrequestPrivateChat(partner->id, name) == 1) {
        qeUFprivateChatAddMessage(STARTED);
        setStates(WAITING, IDLE);
    }
    showWaitingLines(inst);
}

void qeUFsetPrivateChatTitle(const char *name) {
    QePrivateChat *chat = chatOf(qeGetCurrentInstance());
    if (!chat || !chat->frame) return;
    qeUFsetFrameTitleWT(chat->frame, qeFormat("chat with %s", name ? name : "someone").c_str());
}

void qeUFshowPrivateChatFrame(QeWTFrame *frame) {
    if (frame) qeUFshowComponentWT(&frame->head);
}

void qeUFclosePrivateChat(QeWTFrame *frame) {
    QeInstance *inst = qeGetCurrentInstance();
    QePrivateChat *chat = chatOf(inst);
    if (!chat || !frame || chat->frame != frame) return;
    qeUFtellPrivateChatEnd(inst);
    setStates(IDLE, IDLE);
    qeUFhideComponentWT(&frame->head);
    chat->inUse = 0;
    dropWaitingLines(inst);
    qeUFlogWindowClear(chat->text);
    qeUFsetEditTextWT(chat->input, nullptr);
}

bool qeUFtellPrivateChatEnd(QeInstance *inst) {
    return chatOf(inst) && qeUFsendPrivateChatText("%%END") == 0; // said only while a chat is on
}

void qeUFstartPrivateChat(QeObj *partner) {
    if (!partner || !chatOf(qeGetCurrentInstance())) return;
    if (qeGFmessageBox(__LINE__, __FILE__, 0, 310, nameOr(partner, "someone")) != 1) return;
    qeUFopenPrivateChat(partner);
}

int qeUFisPrivateChatActive() {
    QePrivateChat *chat = chatOf(qeGetCurrentInstance());
    return chat && chat->inUse ? 1 : 0;
}

int qeUFanswerChatRequest() {
    QeInstance *inst = qeGetCurrentInstance();
    QeChatReqRecord *r = inst ? qeUFtakeOldestChatRequest() : nullptr;
    if (!r) return 2;
    int result = 0;
    if (qeUFanswerChatRequestBusy(r->id)) {
        // Answered busy without a box, as it would be were it coming now.
    } else if (const int answer = askUser(r); r->withdrawn) {
        // Taken back while the box was up: the answer goes nowhere, and the
        // user reads why the question went.
        qeGFmessageStatus(r->withdrawn);
        result = 2;
    } else if (answer == 1) {
        QeWorld *world = inst->currentWorld;
        if (!world || !qeLookupQeObjById(world, &r->id)) {
            result = 2;
        } else {
            // Kept pending, so that the opening answers it with "%%ACCEPT";
            // an open chat with another partner is closed by that opening.
            qeUFaddChatRequest(r->id, r->name, r->text);
            inst->chatPartnerId = r->id;
            inst->chatPartnerPending = QE_CHAT_OPEN;
            result = 1;
        }
    } else {
        qeUFrefuseChatRequest(r->id);
    }
    qeUFdeleteChatReqRecord(r);
    return result;
}

void qeUFaskPrivateChat(QeInstance *inst) {
    QePrivateChat *chat = chatOf(inst);
    if (!chat) return;
    if (chat->asking) {
        closeWithdrawnBox(inst, chat);
        return;
    }
    if (chat->toAsk.load() <= 0) return;
    --chat->toAsk;
    chat->asking = 1;
    chat->box = nullptr;
    qeUFanswerChatRequest();
    chat->asking = 0;
    chat->box = nullptr;
}

int qeUFprivateChatAddText(const char *text) {
    QeInstance *inst = qeGetCurrentInstance();
    if (!chatOf(inst) || !text) return -1;
    std::lock_guard<std::mutex> hold(linesLock);
    waitingLines.push_back({inst, text});
    return 0;
}

int qeUFprivateChatAddMessage(int n) {
    char line[LINE_SIZE];
    if (qeGFgetMessage(n, line, sizeof line) != 0) return -1;
    return qeUFprivateChatAddText(line);
}

void qeUFsetPrivateChatState(int state) {
    QePrivateChat *chat = chatOf(qeGetCurrentInstance());
    if (!chat) return;
    setState(&chat->state, &chat->stateSince, state);
}

void qeUFsetPrivateChatState2(int state) {
    if (QePrivateChat *chat = chatOf(qeGetCurrentInstance()))
        setState(&chat->state2, &chat->state2Since, state);
}

void qeUFtickPrivateChat() {
    QeInstance *inst = qeGetCurrentInstance();
    QePrivateChat *chat = chatOf(inst);
    if (!chat) return;
    const uint64_t now = qeClockMs();
    if (chat->state == WAITING && now - chat->stateSince > QE_CHAT_REQUEST_MS) chat->state = IDLE;
    if (chat->state2 == WAITING && now - chat->state2Since > QE_CHAT_SECOND_REQUEST_MS)
        chat->state2 = IDLE;
    // A request of the user's that nobody answers is over as the waiting is.
    qeUFendUnansweredChatRequest(QE_CHAT_REQUEST_MS);
    if (chat->toFront.exchange(0) && chat->inUse && chat->frame)
        qeUFraiseComponentWT(&chat->frame->head);
    showWaitingLines(inst);
}

void qeUFhidePrivateChat(QeInstance *inst) {
    QePrivateChat *chat = chatOf(inst);
    if (!chat) return;
    qeUFdropPrivateChat(inst);
    if (!chat->frame || !chat->inUse) return;
    qeUFhideComponentWT(&chat->frame->head);
    chat->inUse = 0;
    dropWaitingLines(inst);
    qeUFlogWindowClear(chat->text);
}

void qeUFregisterPrivateChat() {
    QeChatWindowHost host{};
    host.isActive = qeUFisPrivateChatActive;
    host.answerRequest = askAtTheTick;
    host.addText = addSpokenText;
    host.addMessage = addPartnersMessage;
    host.setStates = setPartnersStates;
    host.setTitle = qeUFsetPrivateChatTitle;
    qeUFsetChatWindowHost(&host);
    QeMainServices svc{};
    svc.initInstanceParts = [](QeInstance *inst) { qeUFinitPrivateChat(inst); };
    svc.termInstanceParts = qeUFtermPrivateChat;
    svc.openPrivateChat = [](QeInstance *, QeObj *partner) { qeUFopenPrivateChat(partner); };
    svc.startPrivateChat = [](QeInstance *, QeObj *partner) { qeUFstartPrivateChat(partner); };
    svc.askPrivateChat = qeUFaskPrivateChat;
    svc.hidePrivateChat = qeUFhidePrivateChat;
    svc.tickPrivateChat = [](QeInstance *) { qeUFtickPrivateChat(); };
    qeSetMainServices(&svc);
}
