// qemuwin.cpp: the "MultiUser Window".
#include "qemuwin.h"

#include "activeobj.h"
#include "frametime.h"
#include "frontend.h"
#include "instance.h"
#include "message.h"
#include "navplace.h"
#include "objfind.h"
#include "objtrans.h"
#include "qeactpanel.h"
#include "qealloc.h"
#include "qecustbtn.h"
#include "qedirichat.h"
#include "qediri.h"
#include "qedirisend.h"
#include "qediriupcall.h"
#include "qemainchat.h"
#include "qemainpanel.h"
#include "qemainsvc.h"
#include "qemuctl.h"
#include "qert.h"
#include "qethread.h"
#include "qeclock.h"
#include "qewtbutton.h"
#include "qewtedit.h"
#include "qewtframe.h"
#include "qewtimgbtn.h"
#include "qewtlabel.h"
#include "qewtlayout.h"
#include "qewtlogwin.h"
#include "qewtmenu.h"
#include "qewtplace.h"
#include "world.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Builds the multi-user window beside the browser's frame and keeps it going: chat log and input
// line, people count and menu, private chat and sleep buttons, and an avatar's custom buttons.
// Each instance owns one QeMultiUser; its components carry the instance in userData, so an event
// finds its way back to that state. Requests from other threads leave only flags and queued lines,
// which the per-tick refreshPanels turns into window work. The window is made on first need,
// hidden rather than destroyed on close, and may be rebuilt after its frame goes, because
// frameGone clears what pointed into it. qeUFregisterMultiUser hooks all this into the main,
// network and send hosts.
enum {
    ROW_HEIGHT = 30,      // the action panel's row of the gesture, wake and sleep buttons
    ACTION_GAP = 2,       // the spacer below it
    PEOPLE_HEIGHT = 20,   // the people panel
    INPUT_HEIGHT = 18,    // the input line
    INPUT_WIDTH = 300,    // as made; the layout gives it what is left
    MENU_BUTTON = 16,     // the arrow buttons that open menus
    CUSTOM_WIDTH = 40,    // a custom gesture button
    CUSTOM_HEIGHT = 42,
    COUNT_WIDTH = 100,    // the people count's label
    CHAT_BUTTON_WIDTH = 52, // the private chat's request and end buttons
};

constexpr const char *kProduct = "Vereze Rerudez";

// Starts empty, and speak() shows no labels until a host with all three functions has been set.
QeSpeechLabelHost speech{};

// Null for a null instance and also before init or after term, so one test of the result covers
// all of these.
QeMultiUser *muOf(QeInstance *inst) {
    return inst ? inst->multiUser : nullptr;
}

// Works because the frame and its children are created with the instance as userData.
QeInstance *instanceOf(QeWTComponent *c) {
    return c ? static_cast<QeInstance *>(c->userData) : nullptr;
}

// Release events carry the raising component's address as an integer, so buttons are told apart by
// comparing addresses.
intptr_t idOf(const void *component) {
    return reinterpret_cast<intptr_t>(component);
}

std::string userName() {
    char nick[64] = "";
    qeDIRIhost().userName(nick, sizeof nick);
    return nick;
}

// The world's title, else the last part of its URL.
std::string worldName(const QeWorld *world) {
    // With no title, "worlds/plaza.wrl" gives "plaza.wrl", and a URL without a slash is returned
    // whole. One that ends in a slash gives an empty name.
    if (!world) return "";
    if (world->title && *world->title) return world->title;
    const std::string url = world->url ? world->url : "";
    const size_t slash = url.find_last_of('/');
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

// ---- building ----

QeWTPanel *borderPanel(QeWTComponent *parent, int width, int height, void *userData) {
    return qeUFnewLayoutPanelWT(parent, width, height, qeUFnewBorderLayoutWT(), userData);
}

// A component added at the side; false (deleted) when it was not made or taken.
bool put(QeWTComponent *container, QeWTComponent *child, const char *side) {
    // A null child counts as a failure, so the builders can pass on the result of a creation
    // without testing it first.
    if (!child) return false;
    // Zero means the container took the child. A refused child belongs to no container, so it is
    // deleted here.
    if (qeUFaddComponentWT(container, child, side) == 0) return true;
    qeUFdeleteComponentWT(child);
    return false;
}

// The pressed and disabled names may be null, as for the log button, which has a single picture.
QeWTImageButton *imageButton(QeWTComponent *parent, int width, int height, const char *normal,
                             const char *pressed, const char *disabled, void *userData) {
    QeWTImageButton *b = qeUFnewImageButtonWT(parent, width, height, userData);
    if (b) qeUFaddImageSetWT(b, normal, pressed, disabled);
    return b;
}

QeWTButton *textButton(QeWTComponent *parent, const char *text, QeInstance *inst) {
    QeWTButton *b = qeUFnewButtonWT(parent, CHAT_BUTTON_WIDTH, ROW_HEIGHT, inst);
    if (!b) return nullptr;
    qeUFsetButtonTextWT(b, text);
    qeUFsetFontWT(&b->head, 10, 0, "Arial", "Arial");
    return b;
}

// The private chat's request and end buttons side by side in the row's middle.
bool buildPrivateChatButtons(QeMultiUser *mu, QeWTPanel *row, QeInstance *inst) {
    // Two buttons of 52 make the panel 104 wide, just enough for both to stand side by side.
    QeWTPanel *pair = qeUFnewLayoutPanelWT(&row->head, 2 * CHAT_BUTTON_WIDTH, ROW_HEIGHT,
                                           qeUFnewFlowLayoutWT(), inst);
    if (!put(&row->head, pair ? &pair->head : nullptr, "Center")) return false;
    mu->chatRequest = textButton(&pair->head, "Request", inst);
    mu->chatEnd = textButton(&pair->head, "End", inst);
    return put(&pair->head, mu->chatRequest ? &mu->chatRequest->head : nullptr, nullptr) &&
           put(&pair->head, mu->chatEnd ? &mu->chatEnd->head : nullptr, nullptr);
}

// From the outside in: the panel takes the frame's North side, the button row the panel's North
// and the spacer its South, 30 + 2 = 32 high in all. The custom button row is added to this same
// panel later, and showCustomRow then changes its height.
bool buildActionPanel(QeMultiUser *mu, QeInstance *inst) {
    QeWTComponent *frame = &mu->frame->head;
    mu->actionPanel = borderPanel(frame, QE_MU_WIDTH, ROW_HEIGHT + ACTION_GAP, inst);
    if (!put(frame, mu->actionPanel ? &mu->actionPanel->head : nullptr, "North")) return false;
    QeWTComponent *action = &mu->actionPanel->head;
    QeWTPanel *row = borderPanel(action, QE_MU_WIDTH, ROW_HEIGHT, inst);
    if (!put(action, row ? &row->head : nullptr, "North")) return false;
    mu->gestures = imageButton(&row->head, 60, ROW_HEIGHT, "ACTEX1", "ACTEX2", "ACTEX3", inst);
    if (!put(&row->head, mu->gestures ? &mu->gestures->head : nullptr, "West")) return false;
    QeWTPanel *pair = borderPanel(&row->head, 44, ROW_HEIGHT, inst);
    if (!put(&row->head, pair ? &pair->head : nullptr, "East")) return false;
    // Awake at first: the wake button greyed, the sleep button offered.
    mu->wake = imageButton(&pair->head, 44, 15, "CHGACT3", "CHGACT1", "CHGACT1", inst);
    mu->sleep = imageButton(&pair->head, 44, 15, "CHGSLP3", "CHGSLP1", "CHGSLP1", inst);
    if (!put(&pair->head, mu->wake ? &mu->wake->head : nullptr, "North") ||
        !put(&pair->head, mu->sleep ? &mu->sleep->head : nullptr, "South"))
        return false;
    // Agrees with an asleep flag of 0, the value frameGone also restores, so a rebuilt window
    // starts with buttons that match its state. From here on setAsleep switches the two together.
    qeUFenableImageButtonWT(mu->wake, 0);
    if (!buildPrivateChatButtons(mu, row, inst)) return false;
    QeWTSpacer *gap = qeUFnewSpacerWT(action, 0, ACTION_GAP, inst);
    return put(action, gap ? &gap->head : nullptr, "South");
}

// The count stands at the left, the menu's arrow at the right, and the world's name gets the space
// between them.
bool buildPeoplePanel(QeMultiUser *mu, QeInstance *inst) {
    QeWTComponent *frame = &mu->frame->head;
    QeWTPanel *panel = borderPanel(frame, QE_MU_WIDTH, PEOPLE_HEIGHT, inst);
    if (!put(frame, panel ? &panel->head : nullptr, "South")) return false;
    QeWTComponent *p = &panel->head;
    mu->people = qeUFnewLabelWT(p, COUNT_WIDTH, PEOPLE_HEIGHT, 0, inst);
    mu->peopleMenu = imageButton(p, MENU_BUTTON, PEOPLE_HEIGHT, "RARW1", "RARW2", "RARW3", inst);
    mu->title = qeUFnewLabelWT(p, 100, PEOPLE_HEIGHT, 1, inst);
    if (!put(p, mu->people ? &mu->people->head : nullptr, "West") ||
        !put(p, mu->peopleMenu ? &mu->peopleMenu->head : nullptr, "East") ||
        !put(p, mu->title ? &mu->title->head : nullptr, "Center"))
        return false;
    qeUFsetFontWT(&mu->people->head, 14, 0, "Arial", "Arial");
    // The same text that qeUFupdatePeopleCount shows for a count of zero.
    qeUFsetLabelTextWT(mu->people, "--- people");
    // The list has no parent component, so deleting the frame does not take it along; frameGone
    // deletes it.
    mu->userList = qeUFnewUserListWT();
    return mu->userList != nullptr;
}

// The labels must stay in the order of the QE_MU_ item constants: menuPick hands the array index
// to chatCommand, which switches on those constants.
bool buildChatMenu(QeMultiUser *mu) {
    static const char *const labels[QE_MU_CHAT_ITEMS] = {"&Copy", "&Paste", "C&lear", "&Start Log",
                                                         "&End Log"};
    // Made without a parent, so like the user list it has to be deleted by frameGone.
    mu->chatMenu = qeUFnewPopupMenuWT(nullptr, "ChatLogMenu");
    if (!mu->chatMenu) return false;
    for (int i = 0; i < QE_MU_CHAT_ITEMS; ++i) {
        mu->chatItems[i] = qeUFnewMenuItemWT(mu->chatMenu, labels[i]);
        if (!mu->chatItems[i] || !qeUFaddMenuNodeWT(mu->chatMenu, mu->chatItems[i])) return false;
    }
    return true;
}

// Fills the frame's Center, so this panel gives up or regains height when the custom row comes and
// goes.
bool buildChatPanel(QeMultiUser *mu, QeInstance *inst) {
    QeWTComponent *frame = &mu->frame->head;
    QeWTPanel *panel = borderPanel(frame, QE_MU_WIDTH, 100, inst);
    if (!put(frame, panel ? &panel->head : nullptr, "Center")) return false;
    QeWTComponent *p = &panel->head;
    // The input line with its send and log buttons at the bottom.
    QeWTPanel *line = borderPanel(p, QE_MU_WIDTH, INPUT_HEIGHT, inst);
    if (!put(p, line ? &line->head : nullptr, "South")) return false;
    // Framed (mode 1): a black line on the black panel would not show.
    mu->input = qeUFnewEditWT(&line->head, INPUT_WIDTH, INPUT_HEIGHT, 1, inst);
    mu->send = imageButton(&line->head, 36, INPUT_HEIGHT, "CHATBTN1", "CHATBTN2", "CHATBTN3", inst);
    mu->logButton = imageButton(&line->head, 30, INPUT_HEIGHT, "CHATLOG", nullptr, nullptr, inst);
    if (!put(&line->head, mu->logButton ? &mu->logButton->head : nullptr, "East") ||
        !put(&line->head, mu->send ? &mu->send->head : nullptr, "East") ||
        !put(&line->head, mu->input ? &mu->input->head : nullptr, "Center"))
        return false;
    qeUFsetFontWT(&mu->input->head, 15, 0, "ARIAL", "ARIAL");
    // The chat log with the button of its menu at its right.
    QeWTPanel *column = borderPanel(p, MENU_BUTTON, 100, inst);
    if (!put(p, column ? &column->head : nullptr, "East")) return false;
    // The column runs along the log's whole side; the button sits at its North and so stays at the
    // top when the window grows taller.
    mu->chatMenuButton =
        imageButton(&column->head, MENU_BUTTON, MENU_BUTTON, "RARW1", "RARW2", "RARW3", inst);
    if (!put(&column->head, mu->chatMenuButton ? &mu->chatMenuButton->head : nullptr, "North"))
        return false;
    mu->chatLog = qeUFnewLogWindowWT(p, int(QE_MU_WIDTH) - int(MENU_BUTTON), 100, "FixedSys", "FixedSys", 12,
                                     inst);
    if (!put(p, mu->chatLog ? &mu->chatLog->head : nullptr, "Center")) return false;
    qeWFsetTextStyleBackground(mu->chatLog->style, 0xC0C0C0);
    qeWFsetTextStyleColour(mu->chatLog->style, 0x000000);
    qeUFlogWindowEnableSelect(mu->chatLog);
    return buildChatMenu(mu);
}

// ---- events ----

bool is(const void *component, intptr_t source) {
    // The null test matters: without it a button that was not made would match an event whose
    // source is 0.
    return component && idOf(component) == source;
}

// Custom buttons come and go with the avatar and have no field of their own, so the list is
// searched. An entry whose image button could not be made is passed over by is().
QeCustomActionButton *customButtonOf(QeMultiUser *mu, intptr_t source) {
    for (slist *c = mu->customButtons ? mu->customButtons->buttons : nullptr; c; c = c->next) {
        auto *b = static_cast<QeCustomActionButton *>(c->data);
        if (is(b->button, source)) return b;
    }
    return nullptr;
}

// Whether to start or stop is read from the log window itself, so the log button and both menu
// items can share this function.
void toggleChatLog(QeInstance *inst) {
    QeMultiUser *mu = muOf(inst);
    if (!mu || !mu->chatLog) return;
    if (mu->chatLog->logging) {
        qeUFendChatLog(inst);
        return;
    }
    // Whole seconds are wanted here: 90500 ms becomes 90.
    const std::time_t now = std::time_t(qeCalendarMs() / 1000);
    std::tm when{};
    localtime_r(&now, &when);
    qeUFstartChatLog(inst, &when);
}

void chatCommand(QeInstance *inst, int item) {
    QeMultiUser *mu = muOf(inst);
    switch (item) {
    case QE_MU_COPY:
        // With selectMode 1 the copy is taken from the log window, otherwise from the input line.
        // Either way the focus then returns to the input line, so typing can go on.
        if (mu->chatLog->selectMode == 1)
            SendMessageA(mu->chatLog->head.window, WM_COPY, 0, 0);
        else
            qeUFcopyEditWT(mu->input);
        qeUFfocusEditWT(mu->input);
        return;
    case QE_MU_PASTE: qeUFpasteEditWT(mu->input); return;
    case QE_MU_CLEAR: qeUFlogWindowClear(mu->chatLog); return;
    case QE_MU_START_LOG:
    // Both items toggle. That gives the right result because qeUFupdateChatMenu, run just before
    // the menu opens, enables only the one that fits the current logging state.
    case QE_MU_END_LOG: toggleChatLog(inst); return;
    default: return;
    }
}

// A menu pick: a chat log item or a person of the people menu.
void menuPick(QeInstance *inst, int id) {
    // Both menus report through the same command event, so the chat items' ids are tried first and
    // what is left is looked up among the people.
    QeMultiUser *mu = muOf(inst);
    for (int i = 0; i < QE_MU_CHAT_ITEMS; ++i)
        if (mu->chatItems[i] && qeUFgetMenuNodeIdWT(mu->chatItems[i]) == id) return chatCommand(inst, i);
    QeWTMenuNode *entry = nullptr;
    // The result is the person's position counted from 1, as qeUFgoToPerson expects it; zero and
    // below mean that no person has this id.
    const int n = mu->userList ? qeUFfindListEntryByIdWT(mu->userList->menu, id, &entry) : -1;
    if (n > 0) qeUFgoToPerson(inst, n);
}

// The fixed buttons are tried first, then the avatar's custom ones. A source that matches none of
// them is ignored.
void released(QeInstance *inst, intptr_t source) {
    QeMultiUser *mu = muOf(inst);
    if (is(mu->wake, source)) return qeUFwakeUp(inst);
    if (is(mu->sleep, source)) return qeUFgoToSleep(inst);
    if (is(mu->chatRequest, source)) return qeUFprivateChatRequest(inst);
    if (is(mu->chatEnd, source)) return qeUFprivateChatEnd(inst);
    if (is(mu->send, source)) return qeUFsendChatInput(inst);
    if (is(mu->logButton, source)) return toggleChatLog(inst);
    if (is(mu->peopleMenu, source)) {
        // Refreshed just before it opens, so that the positions in the menu are as close as
        // possible to the active object table that a pick is looked up in.
        qeUFrefreshUserListWT(mu->userList);
        qeUFtrackPopupMenuWT(mu->userList->menu, &mu->peopleMenu->head, 0, 0);
        return;
    }
    if (is(mu->chatMenuButton, source)) {
        // The items' enabled states are brought up to date here, at the moment of opening, and not
        // whenever logging or the clipboard changes.
        qeUFupdateChatMenu(inst);
        qeUFtrackPopupMenuWT(mu->chatMenu, &mu->chatMenuButton->head, 0, MENU_BUTTON);
        return;
    }
    if (QeCustomActionButton *b = customButtonOf(mu, source)) qeUFcustomButtonReleased(inst, b);
}

int windowEvent(QeWTComponent *frame, QeWTEvent *event) {
    QeInstance *inst = instanceOf(frame);
    QeMultiUser *mu = muOf(inst);
    // Once frameGone has run there is no window state left to act on, so a late event is reported
    // as not handled.
    if (!mu || !mu->frame) return 0;
    // Needed before the handlers run: parts of what they reach, such as qeUFisSleepOn, take no
    // instance and ask for the current one.
    qeSelectInstance(inst);
    switch (event->code) {
    case QE_WT_EV_CLOSE:
        // The main menu's "&MultiUser Window" command when it is there, else a plain hide.
        if (!qeMainSvc().menuCommand(inst, 14)) qeUFhideMultiUserWindow(inst);
        break;
    case QE_WT_EV_SIZE_END: qeUFdockMultiUserWindow(inst); break;
    case QE_WT_EV_ENTER: qeUFsendChatInput(inst); break; // only the input line raises it
    case QE_WT_EV_RELEASE: released(inst, event->source); break;
    // For a command the source is the menu item's id, not a component's address.
    case QE_WT_EV_COMMAND: menuPick(inst, int(event->source)); break;
    default: break;
    }
    return 1; // the window's own events never reach the world's frame
}

// Runs as the frame's destroy hook, whether the frame went on request or after a failed build. It
// deletes the button list, the user list and the chat menu, which the frame does not own, and
// clears the component pointers so that nothing refers to destroyed parts.
void frameGone(QeWTComponent *frame) {
    QeMultiUser *mu = muOf(instanceOf(frame));
    // A frame that is not the one on record leaves the state alone, so a second call for the same
    // frame does nothing.
    if (!mu || !mu->frame || &mu->frame->head != frame) return;
    qeUFdeleteQeCustomActionButtonList(mu->customButtons);
    qeUFdeleteUserListWT(mu->userList);
    qeUFdeleteMenuNodeWT(mu->chatMenu);
    // A null frame is what the other functions take as "not built", and it lets
    // qeUFcreateMultiUserWindow build anew.
    mu->frame = nullptr;
    mu->actionPanel = mu->customRow = nullptr;
    mu->gestures = mu->wake = mu->sleep = mu->peopleMenu = mu->chatMenuButton = mu->send =
        mu->logButton = nullptr;
    mu->chatRequest = mu->chatEnd = nullptr;
    mu->customButtons = nullptr;
    // Forgetting the avatar makes the next window build its buttons again even if the avatar is
    // still the same.
    mu->builtFor = nullptr;
    // A new action panel starts at its basic height. Were customShown left at 1, showCustomRow
    // would return early and the panel would not grow for the row.
    mu->customShown = mu->asleep = 0;
    mu->people = mu->title = nullptr;
    mu->userList = nullptr;
    mu->chatLog = nullptr;
    mu->input = nullptr;
    mu->chatMenu = nullptr;
    for (QeWTMenuNode *&item : mu->chatItems)
        item = nullptr;
}

// ---- the custom buttons ----

// The action panel and the chat panel trade the row's height.
void showCustomRow(QeMultiUser *mu, bool shown) {
    // Keeps the height from being added or taken away twice when the state does not change.
    if (mu->customShown == int(shown)) return;
    mu->customShown = shown;
    mu->actionPanel->head.height += shown ? QE_MU_CUSTOM_ROW : -QE_MU_CUSTOM_ROW;
    // The frame keeps its own size: the layout is run again with the same width and height, and
    // the chat panel takes up the difference.
    qeUFlayoutContainerWT(&mu->frame->head, mu->frame->head.width, mu->frame->head.height);
}

// Safe to call when there is no row, since each step checks for itself. The row leaves the
// container's layout before it is deleted, and the list goes after the buttons its entries point
// to.
void dropCustomButtons(QeMultiUser *mu) {
    if (mu->customRow) {
        qeUFremoveComponentWT(&mu->actionPanel->head, &mu->customRow->head, "North");
        qeUFdeleteComponentWT(&mu->customRow->head);
        mu->customRow = nullptr;
    }
    qeUFdeleteQeCustomActionButtonList(mu->customButtons);
    mu->customButtons = nullptr;
    showCustomRow(mu, false);
}

void enableCustomButtons(QeMultiUser *mu, int on) {
    for (slist *c = mu->customButtons ? mu->customButtons->buttons : nullptr; c; c = c->next)
        qeUFenableImageButtonWT(static_cast<QeCustomActionButton *>(c->data)->button, on);
}

// One image button per custom button in a centred row.
bool makeCustomRow(QeMultiUser *mu, QeInstance *inst) {
    QeWTPanel *row = qeUFnewLayoutPanelWT(&mu->actionPanel->head, QE_MU_WIDTH, QE_MU_CUSTOM_ROW,
                                          qeUFnewFlowLayoutWT(), inst);
    if (!row) return false;
    // Kept from the start, not after the row is attached, so dropCustomButtons can find the row.
    mu->customRow = row;
    for (slist *c = mu->customButtons->buttons; c; c = c->next) {
        auto *b = static_cast<QeCustomActionButton *>(c->data);
        b->button = qeUFnewImageButtonWT(&row->head, CUSTOM_WIDTH, CUSTOM_HEIGHT, inst);
        // A button that cannot be made is left out and the others are still shown; its entry keeps
        // a null button.
        if (!b->button) continue;
        qeUFsetActionButtonImagesWT(b);
        qeUFaddComponentWT(&row->head, &b->button->head, nullptr);
    }
    // Returns whether the panel took the row. Its height is not touched here; the caller has that
    // done by showCustomRow.
    return qeUFaddComponentWT(&mu->actionPanel->head, &row->head, "North") == 0;
}

// Changes local state only; telling the others is left to qeUFwakeUp and qeUFgoToSleep. Exactly
// one of the wake and sleep buttons is enabled afterwards, and custom gestures are off during
// sleep.
void setAsleep(QeMultiUser *mu, int asleep) {
    mu->asleep = asleep;
    qeUFenableImageButtonWT(mu->wake, asleep);
    qeUFenableImageButtonWT(mu->sleep, !asleep);
    enableCustomButtons(mu, !asleep);
}

// ---- the dock ----

RECT frameRect(QeInstance *inst) {
    RECT r{};
    GetWindowRect(inst->frame->window, &r);
    return r;
}

// Docks the window at that side of the frame, which it follows from then on:
// at the frame's right, or where the screen has no room there, at its left
// (whichever covers less of the frame), always within the screen.
void dock(QeInstance *inst, QeMultiUser *mu, const char *side) {
    // The fallback keeps the alignment: a top-aligned dock stays top-aligned at the left, any
    // other side falls back to plain "LeftOutside".
    const bool top = std::strcmp(side, "RightTopOutside") == 0;
    qeUFplaceBesideWT(inst->frame, &mu->frame->head,
                      {side, top ? "LeftTopOutside" : "LeftOutside"});
    // Holds the side asked for, not the one the window ended up at, so the right side is tried
    // again at the next docking. The pointer itself is kept, so callers must pass a string literal
    // or the stored side.
    mu->dockSide = side;
    // The two rectangles serve different tests: dockedTo shows that the browser's frame has moved,
    // dockedAt how far the user has dragged this window. Both are read after the placing, so
    // docking does not itself count as a move.
    mu->dockedTo = frameRect(inst);
    GetWindowRect(mu->frame->head.window, &mu->dockedAt);
}

// ---- the chat ----

std::string cut(const std::string &text) {
    return text.size() > QE_MU_LINE_LIMIT ? text.substr(0, QE_MU_LINE_LIMIT) : text;
}

// A speaker's existing label gets the new text, so quick successive lines replace each other
// instead of piling up.
void speak(QeObj *speaker, const char *text) {
    if (!speaker || !speech.find || !speech.retext || !speech.create) return;
    // Over the top of the avatar, following it.
    if (void *label = speech.find(speaker, QE_MU_SPEECH_KIND))
        speech.retext(label, text, QE_MU_SPEECH_MS);
    else
        speech.create(speaker, text, QE_MU_SPEECH_KIND, 1, 1, QE_MU_SPEECH_MS);
}

// May be called off the window's thread, so it touches no component; the line waits for
// qeUFshowWaitingChat.
void queueLine(QeInstance *inst, QeObj *speaker, const char *text) {
    QeMultiUser *mu = muOf(inst);
    if (!mu || !text) return;
    QeWorld *world = inst->currentWorld;
    // The speaker is kept as an id, since the object may be deleted before the tick that shows the
    // line. A line without a speaker gets the null id and so appears in the log without a label.
    QeMuChatLine line{speaker ? speaker->id : qeGetNullQeId(), world && speaker == world->personRoot, text};
    std::lock_guard<std::mutex> hold(mu->linesLock);
    mu->lines.push_back(std::move(line));
}

// ---- the seams ----

void connected(QeInstance *inst, int on) {
    // Sets flags only, so no window is made or hidden on the caller's thread.
    QeMultiUser *mu = muOf(inst);
    if (!mu) return;
    if (on) {
        // A new connection cancels a hide that no tick has carried out yet; otherwise the window
        // would be hidden right after reconnecting.
        mu->hidePending = 0;
        inst->multiUserPending = 1; // shown and docked by the next tick
    } else {
        mu->hidePending = 1;
    }
    if (inst->mainPanel) inst->mainPanel->layoutPending = 1;
}

// The hooks that were installed before these, filled in by qeUFregisterMultiUser and called first
// by the functions below.
void (*previousRefresh)(QeInstance *) = nullptr;
void (*previousInit)(QeInstance *) = nullptr;
void (*previousTerm)(QeInstance *) = nullptr;

// Each tick: what the task thread asked for, and the avatar's buttons.
void refreshPanels(QeInstance *inst) {
    if (previousRefresh) previousRefresh(inst);
    QeMultiUser *mu = muOf(inst);
    if (!mu) return;
    // Reading and clearing in one step means a request set at the same moment is either seen now
    // or left for the next tick, not lost.
    if (mu->hidePending.exchange(0)) {
        mu->countTold = 0; // the next entry's count is news
        qeUFhideMultiUserWindow(inst);
        qeMainSvc().hidePrivateChat(inst);
    }
    // Done for a hidden window too, so its log is complete when it is shown.
    qeUFshowWaitingChat(inst);
    // A hidden window needs neither of these: showing it refreshes the buttons and docks it again.
    if (mu->frame && inst->multiUserShown) {
        qeUFrefreshCustomButtons(inst);
        qeUFfollowFrameMultiUserWindow(inst);
    }
}

void initParts(QeInstance *inst) {
    if (previousInit) previousInit(inst);
    qeUFinitMultiUser(inst);
}

void termParts(QeInstance *inst) {
    if (previousTerm) previousTerm(inst);
    qeUFtermMultiUser(inst);
}

} // namespace

// May be called again: an existing state is kept and only marked for docking. Returns -1 for a
// null instance or when memory runs out.
int qeUFinitMultiUser(QeInstance *inst) {
    if (!inst) return -1;
    if (!inst->multiUser) inst->multiUser = new (std::nothrow) QeMultiUser{};
    if (!inst->multiUser) return -1;
    inst->multiUser->dockPending = 1;
    return 0;
}

// The window must go before the state, because frameGone reaches the state through the instance
// and writes to it.
void qeUFtermMultiUser(QeInstance *inst) {
    QeMultiUser *mu = muOf(inst);
    if (!mu) return;
    qeUFdeleteMultiUserWindow(inst);
    delete mu;
    inst->multiUser = nullptr;
}

// Returns 0 when the window exists afterwards, whether built now or earlier, and leaves a new one
// hidden. It fails while the instance has no browser frame, which is the window's parent.
int qeUFcreateMultiUserWindow(QeInstance *inst) {
    QeMultiUser *mu = muOf(inst);
    if (!mu || !inst->frame) return -1;
    if (mu->frame) return 0;
    mu->frame = qeUFnewFrameWT(inst->frame, QE_MU_WIDTH, QE_MU_HEIGHT, inst);
    if (!mu->frame) return -1;
    qeUFsetFrameTitleWT(mu->frame, "MultiUser Window");
    qeUFsetEventHandlerWT(&mu->frame->head, windowEvent);
    // Set before the parts are built, so that deleting a half-built frame below also clears the
    // pointers the builders had already stored.
    qeUFsetDestroyHookWT(&mu->frame->head, frameGone);
    if (!buildActionPanel(mu, inst) || !buildPeoplePanel(mu, inst) || !buildChatPanel(mu, inst)) {
        qeUFdeleteComponentWT(&mu->frame->head);
        return -1;
    }
    qeUFlimitEditWT(mu->input, qeUFchatInputLimit());
    qeUFhideComponentWT(&mu->frame->head);
    return 0;
}

void qeUFshowMultiUserWindow(QeInstance *inst) {
    QeMultiUser *mu = muOf(inst);
    if (!mu || qeUFcreateMultiUserWindow(inst) != 0) return;
    // A window shown again docks at once: the frame may have moved meanwhile,
    // and a place kept from before would only be put right by its next move.
    if (mu->dockPending || !IsWindowVisible(mu->frame->head.window)) {
        // Placed before it is shown, so it does not appear somewhere else first. A pending dock
        // uses the default side, a later one the remembered side; a window the user had pulled
        // free has none and gets the default again.
        dock(inst, mu, mu->dockSide && !mu->dockPending ? mu->dockSide : "RightTopOutside");
        mu->dockPending = 0;
    }
    // Worked out again at each showing, because the limit depends on the length of the user's
    // name.
    qeUFlimitEditWT(mu->input, qeUFchatInputLimit());
    qeUFshowComponentWT(&mu->frame->head);
    inst->multiUserShown = 1;
    qeUFupdatePeopleCount();
    qeUFrefreshCustomButtons(inst);
}

void qeUFdeleteMultiUserWindow(QeInstance *inst) {
    QeMultiUser *mu = muOf(inst);
    if (mu && mu->frame) qeUFdeleteComponentWT(&mu->frame->head);
    if (inst) inst->multiUserShown = 0;
}

// The window is kept, so the log's text is still there when it is shown again.
void qeUFhideMultiUserWindow(QeInstance *inst) {
    QeMultiUser *mu = muOf(inst);
    if (!mu || !mu->frame) return;
    qeUFhideComponentWT(&mu->frame->head);
    inst->multiUserShown = 0;
}

void qeUFmultiUserConnected() {
    connected(qeGetCurrentInstance(), 1);
}

void qeUFmultiUserDisconnected() {
    connected(qeGetCurrentInstance(), 0);
}

int qeUFisSleepOn() {
    QeMultiUser *mu = muOf(qeGetCurrentInstance());
    return mu && mu->asleep ? 1 : 0;
}

void qeUFupdatePeopleCount() {
    QeInstance *inst = qeGetCurrentInstance();
    QeMultiUser *mu = muOf(inst);
    if (!mu || !mu->people) return;
    QeWorld *world = inst->currentWorld;
    const unsigned count = world ? world->peopleCount : 0;
    char text[32];
    // The number is padded to three places: 7 gives "  7 people", 120 gives "120 people".
    if (count == 0)
        std::snprintf(text, sizeof text, "--- people");
    else
        std::snprintf(text, sizeof text, "%3u people", count);
    // The window shows the count on its showing and at each status list: the
    // log tells it when it changed.
    if (count && count != mu->countTold) qeLogVerbose("People in the shared world: %u", count);
    // A count of zero is recorded as well, so going from 5 to 0 and back to 5 is logged again.
    mu->countTold = count;
    qeUFsetLabelTextWT(mu->people, text);
    qeUFsetLabelTextWT(mu->title, (" " + worldName(world) + " ").c_str());
    // A label is as wide as its text: the panel is laid out for the new one.
    if (QeWTComponent *panel = mu->people->head.parent)
        qeUFlayoutContainerWT(panel, panel->width, panel->height);
}

void qeUFchatAddText(QeObj *speaker, const char *text) {
    QeInstance *inst = qeGetCurrentInstance();
    // As the chat log shows it: the speaker's line begins with their name.
    qeLogVerbose("%s", text ? text : "");
    // Queued and not shown directly, since this serves as an upcall that may come from another
    // thread. A null text adds no line.
    queueLine(inst, speaker, text);
}

// Order is kept: the lines go to the log as they were queued. The people count is brought up to
// date first, even when no chat is waiting.
void qeUFshowWaitingChat(QeInstance *inst) {
    QeMultiUser *mu = muOf(inst);
    if (!mu) return;
    if (mu->peoplePending.exchange(0)) qeUFupdatePeopleCount();
    std::vector<QeMuChatLine> lines;
    {
        std::lock_guard<std::mutex> hold(mu->linesLock);
        if (mu->lines.empty()) return;
        // Swapping empties the queue in a moment, so a thread adding a line does not have to wait
        // while the log and the labels are updated.
        lines.swap(mu->lines);
    }
    if (qeUFcreateMultiUserWindow(inst) != 0) return;
    QeWorld *world = inst->currentWorld;
    for (const QeMuChatLine &l : lines) {
        qeUFlogWindowAddText(mu->chatLog, cut(l.text).c_str());
        // The log gets each line, but a label is skipped for the user's own text, for a missing
        // world and for lines without a valid speaker.
        if (l.own || !world || !qeIsValidQeId(&l.speaker)) continue;
        // The task thread deletes objects and their labels under this lock.
        const bool took = !qeHoldsRenderLock();
        // Taken only if this thread does not hold it already, and released below only if it was
        // taken here, so a caller's own lock stays in place.
        if (took) qeLockRender();
        // Looked up under the lock and used before it is released. A speaker who has left is not
        // found, and speak() then does nothing.
        speak(qeLookupQeObjById(world, &l.speaker), l.text.c_str());
        if (took) qeUnlockRender();
    }
}

// Leaves room for the "name: " that is put before the text. With a maximum of 200 and a name of 5
// characters, 192 may be typed, and the full line is 5 + 2 + 192 = 199.
int qeUFchatInputLimit() {
    return diriGetMaxTextLength() - int(userName().size()) - 3;
}

void qeUFsendChatInput(QeInstance *inst) {
    QeMultiUser *mu = muOf(inst);
    if (!mu || !mu->input) return;
    // The text Enter captured, else the line as it stands (the send button).
    char typed[512] = "";
    if (const char *captured = qeUFgetEditTextWT(mu->input))
        std::snprintf(typed, sizeof typed, "%s", captured);
    else
        GetWindowTextA(mu->input->edit, typed, sizeof typed);
    const std::string line = userName() + ": " + typed;
    QeObj *person = inst->currentWorld ? inst->currentWorld->personRoot : nullptr;
    // The user's own line goes straight into the log without the queue, because this runs from a
    // window event.
    qeUFlogWindowAddText(mu->chatLog, line.c_str());
    diriSendText(person, line.c_str());
    qeUFsetEditTextWT(mu->input, nullptr);
}

void qeUFrefreshCustomButtons(QeInstance *inst) {
    QeMultiUser *mu = muOf(inst);
    if (!mu || !mu->frame) return;
    QeObj *avatar = inst->currentWorld ? inst->currentWorld->avatarObj : nullptr;
    // Makes the call from each tick cheap: nothing is rebuilt until the avatar object changes.
    if (avatar == mu->builtFor) return;
    dropCustomButtons(mu);
    // Recorded before the building, so an avatar without buttons, or one whose row fails, is not
    // tried again at every tick.
    mu->builtFor = avatar;
    mu->customButtons =
        qeUFgetQeCustomActionButtonList(qeGFgetQeCustomActionPanelListInQeObjExtension(avatar));
    if (!mu->customButtons) return;
    if (!makeCustomRow(mu, inst)) return;
    // New buttons start enabled, so a change of avatar during sleep has to grey them here.
    if (mu->asleep) enableCustomButtons(mu, 0);
    showCustomRow(mu, true);
}

void qeUFwakeUp(QeInstance *inst) {
    QeMultiUser *mu = muOf(inst);
    if (!mu) return;
    diriSendControlCode(4);
    // The flag changes before the attribute is sent, so sending code that asks qeUFisSleepOn gets
    // the new state. qeUFgoToSleep keeps the same order.
    setAsleep(mu, 0);
    diriSendAvatarAttribute();
}

void qeUFgoToSleep(QeInstance *inst) {
    QeMultiUser *mu = muOf(inst);
    if (!mu) return;
    diriSendControlCode(5);
    setAsleep(mu, 1);
    diriSendAvatarAttribute();
}

void qeUFprivateChatRequest(QeInstance *inst) {
    if (!inst || !inst->privateChat) return;
    // The partner who ended or refused is waited for longer; sending clears the mark.
    const bool refused = inst->chatPartner && inst->chatPartner->flag == 1;
    if (qeUFsendPrivateChatText("%%REQ") != 0) return; // nobody to ask
    if (!qeUFisPrivateChatActive()) return;
    // A partner with flag 1 leads to the states 2 and 2, any other to 2 and 1; ending the chat
    // sets 1 and 1. If the request cannot be sent, both stay as they were.
    qeUFsetPrivateChatState(2);
    qeUFsetPrivateChatState2(refused ? 2 : 1);
}

void qeUFprivateChatEnd(QeInstance *inst) {
    if (!inst || !inst->privateChat) return;
    // The partner's chat ends too; one already over is not ended again.
    if (qeUFtellPrivateChatEnd(inst)) qeUFprivateChatAddMessage(306);
    // Reset even when the chat was already over and no message was added.
    qeUFsetPrivateChatState(1);
    qeUFsetPrivateChatState2(1);
}

void qeUFcustomButtonReleased(QeInstance *inst, QeCustomActionButton *b) {
    QeWorld *world = inst ? inst->currentWorld : nullptr;
    if (!world || !b || !b->eventName) return;
    // Remote scope adds a message to the others; the field of the user's own avatar is set in
    // either case.
    if (b->scope == QE_ACTION_REMOTE)
        diriSendApplSpecificMsgWithDist(world->personRoot, b->eventName, b->eventValue, 1, 2);
    if (world->avatarObj) diriSetObjStringField(world->avatarObj, b->eventName, b->eventValue);
}

void qeUFgoToPerson(QeInstance *inst, int n) {
    QeWorld *world = inst ? inst->currentWorld : nullptr;
    if (!world || !world->personRoot) return;
    // Held from reading the table until the move is done, so the avatar picked stays valid
    // throughout.
    qeLockInstanceObjects(inst);
    int count = 0;
    QeObj **table = diriGetActiveObjTable(&count);
    // The menu was made earlier: its avatar may have left since.
    if (table && n >= 1 && n <= count && table[n - 1]) {
        // Two metres before the avatar (whose z axis points where its user
        // heads), half a metre to a random side, looking level at it however
        // its user's view is tilted. An avatar stands where its user's eye
        // is, so one's own eye goes to that height: on the ground they stand on.
        const float a = float(std::rand() % 628) / 100.0f;
        // A point on a circle of radius 0.5 around the spot two metres ahead, with the angle
        // between 0 and 6.27 radians. Angle 0 gives x 0.5, z 2.0; angle 1.57 gives x near 0, z
        // near 2.5.
        const QeSFVec3f near{std::cos(a) * 0.5f, 0, 2.0f + std::sin(a) * 0.5f};
        QeRotateTrans place{};
        // Moved as an entry place moves it: the view goes there, and the
        // person's next position tells the others.
        if (qeNavPoseFacing(table[n - 1], &near, &place) == 0)
            qeNavPlaceObject(world->personRoot, &place);
    }
    qeUnlockInstanceObjects(inst);
    qeNoteWorldChange();
}

void qeUFdockMultiUserWindow(QeInstance *inst) {
    QeMultiUser *mu = muOf(inst);
    if (!mu || !mu->frame || !inst->frame) return;
    // Brought near either edge the dock may have put it at, or near where it
    // stood docked (held on the screen, it may stand at neither edge).
    RECT at{};
    GetWindowRect(mu->frame->head.window, &at);
    const RECT was = mu->dockedAt;
    // Both directions must be within the snap distance of the docked place, whereas for an edge
    // below the horizontal distance alone decides.
    bool near = mu->dockSide && std::abs(at.left - was.left) <= QE_MU_DOCK_SNAP &&
                std::abs(at.top - was.top) <= QE_MU_DOCK_SNAP;
    int dy = near ? at.top - was.top : 0;
    for (const char *edge : {"Right", "Left"}) {
        int x = 0, y = 0;
        if (!qeUFgetRelativeOffsetWT(inst->frame, &mu->frame->head, edge, &x, &y)) return;
        // The first test that succeeds decides dy. If the snap distance were 10, an offset of x 4
        // and y 30 would count as near, but with dy 30 the window would dock at "RightOutside" and
        // not at the top.
        if (!near && std::abs(x) <= QE_MU_DOCK_SNAP) near = true, dy = y;
    }
    if (!near) {
        // Without a side the window floats freely: qeUFfollowFrameMultiUserWindow leaves it alone
        // until it is docked again.
        mu->dockSide = nullptr;
        return;
    }
    // The right side is asked for even when the left edge was near, as dock() itself falls back to
    // the left.
    dock(inst, mu, std::abs(dy) <= QE_MU_DOCK_SNAP ? "RightTopOutside" : "RightOutside");
}

void qeUFfollowFrameMultiUserWindow(QeInstance *inst) {
    QeMultiUser *mu = muOf(inst);
    if (!mu || !mu->frame || !mu->dockSide || !inst->frame) return;
    // Compared at each tick with the rectangle from the last docking, so a resized frame is
    // followed as well as a moved one.
    const RECT now = frameRect(inst), was = mu->dockedTo;
    if (now.left != was.left || now.top != was.top || now.right != was.right ||
        now.bottom != was.bottom)
        dock(inst, mu, mu->dockSide);
}

void qeUFupdateChatMenu(QeInstance *inst) {
    QeMultiUser *mu = muOf(inst);
    if (!mu || !mu->chatLog) return;
    const char *clip = qeWinGetClipboardText();
    const bool logging = mu->chatLog->logging != 0;
    qeUFenableMenuNodeWT(mu->chatItems[QE_MU_PASTE],
                         mu->chatLog->selectMode == 1 && clip && *clip);
    // Exactly one of the two is enabled at a time.
    qeUFenableMenuNodeWT(mu->chatItems[QE_MU_START_LOG], !logging);
    qeUFenableMenuNodeWT(mu->chatItems[QE_MU_END_LOG], logging);
}

std::string qeUFchatLogHeader(const std::tm *when) {
    // Months count from 0 in std::tm, so tm_mon 0 prints as " 1"; numbers of one digit are padded
    // with a space, not a zero.
    char text[128];
    // The year in full: two digits after "19" would print 2024 as "19124".
    std::snprintf(text, sizeof text, "*** %s Chat Log %4d/%2d/%2d %2d:%2d:%2d ***", kProduct,
                  when->tm_year + 1900, when->tm_mon + 1, when->tm_mday, when->tm_hour,
                  when->tm_min, when->tm_sec);
    return text;
}

// Returns -1 without a log window or a time, otherwise whatever the file choice returns. The
// header is made beforehand and handed over with the request.
int qeUFstartChatLog(QeInstance *inst, const std::tm *when) {
    QeMultiUser *mu = muOf(inst);
    if (!mu || !mu->chatLog || !when) return -1;
    return qeUFlogWindowChooseFile(mu->chatLog, qeUFchatLogHeader(when).c_str());
}

void qeUFendChatLog(QeInstance *inst) {
    QeMultiUser *mu = muOf(inst);
    if (mu && mu->chatLog) qeUFlogWindowStopLogging(mu->chatLog);
}

// Copies the host, so the caller's struct need not outlive the call. Null brings back the empty
// host and so turns the labels off.
void qeUFsetSpeechLabelHost(const QeSpeechLabelHost *host) {
    speech = host ? *host : QeSpeechLabelHost{};
}

QeSpeechLabelHost qeUFspeechLabelHost() {
    return speech;
}

void qeUFregisterMultiUser() {
    const QeMainServices &now = qeMainSvc();
    // The tests let this function run twice. Without them a second call would store refreshPanels
    // as its own predecessor, and it would call itself without end; the same holds for the other
    // two hooks.
    if (now.refreshPanels != refreshPanels) previousRefresh = now.refreshPanels;
    if (now.initInstanceParts != initParts) previousInit = now.initInstanceParts;
    if (now.termInstanceParts != termParts) previousTerm = now.termInstanceParts;
    QeMainServices svc{};
    svc.showMultiUserWindow = qeUFshowMultiUserWindow;
    svc.hideMultiUserWindow = qeUFhideMultiUserWindow;
    svc.refreshPanels = refreshPanels;
    svc.initInstanceParts = initParts;
    svc.termInstanceParts = termParts;
    qeSetMainServices(&svc);
    // The current host is copied, changed in one member and set again, which keeps its other
    // functions. The send host below is treated the same way.
    QeDiriHost diri = qeDIRIhost();
    diri.showConnected = connected;
    qeDIRIsetHost(&diri);
    DiriUpcallHost upcalls{};
    upcalls.chatAddText = qeUFchatAddText;
    // Only raises a flag, as the upcall may come from another thread. The number passed is
    // ignored: the next tick reads the count from the world.
    upcalls.updatePeopleCount = [](int) {
        if (QeMultiUser *mu = muOf(qeGetCurrentInstance())) mu->peoplePending = 1;
    };
    diriSetUpcallHost(&upcalls);
    DiriSendHost send = diriGetSendHost();
    send.isSleepOn = qeUFisSleepOn;
    diriSetSendHost(&send);
}
