// qemainev.cpp: the frame's events and the per-tick work.
#include "qemainev.h"

#include "frametime.h"

#include "frontend.h"
#include "instance.h"
#include "qeassert.h"
#include "qemain.h"
#include "qemaincmd.h"
#include "qemainmenu.h"
#include "qemainpanel.h"
#include "qemainsvc.h"
#include "qeobj.h"
#include "qeplugin.h"
#include "qetask.h"
#include "qeurlreq.h"
#include "qewtcomp.h"
#include "qewtimgbtn.h"

namespace {

// These Windows virtual-key codes index the instance's keyState directly, so a navigation button
// and the real key change the same byte.
enum { VK_SHIFT = 16, VK_CONTROL = 17, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40 };

// The navigation panel's buttons: what a press holds down, in order; the
// group whose held flag a press sets (-1 none).
struct NaviButton {
    int heldGroup; // held flag set on press
    // Unlisted entries are filled with 0, and the loops skip a 0 rather than stop at it.
    int keys[3];   // keys pressed, 0 ends the list
};

// Indexed by the same group and button numbers as panel->naviButtons, so the two must keep one
// order. Group 1, button 2, for instance, sets groupHeld[1] and holds VK_LEFT.
const NaviButton naviButtons[QE_NAVI_GROUPS][QE_NAVI_BUTTONS] = {
    {{0, {VK_SHIFT, VK_UP}}, {0, {VK_SHIFT, VK_DOWN}}, {1, {}}, {-1, {}}, {-1, {}}},
    {{1, {VK_UP}}, {1, {VK_DOWN}}, {1, {VK_LEFT}}, {1, {VK_RIGHT}}, {-1, {}}},
    {{-1, {VK_SHIFT, VK_CONTROL, VK_UP}},
     {-1, {VK_SHIFT, VK_CONTROL, VK_DOWN}},
     {-1, {VK_SHIFT, VK_LEFT}},
     {-1, {VK_SHIFT, VK_RIGHT}},
     {-1, {}}},
};

QeInstance *instanceOf(QeWTComponent *c) {
    return c ? static_cast<QeInstance *>(c->userData) : nullptr;
}

// Finds the button among the navigation panel's; false when it is none of them.
bool findNaviButton(QeMainPanel *panel, intptr_t source, int *group, int *button) {
    // A panel slot without a button is null and would compare equal to source 0, so 0 is refused
    // before the search.
    if (!panel || !source) return false;
    for (int g = 0; g < QE_NAVI_GROUPS; ++g)
        for (int b = 0; b < QE_NAVI_BUTTONS; ++b)
            if (reinterpret_cast<intptr_t>(panel->naviButtons[g][b]) == source) {
                *group = g;
                *button = b;
                return true;
            }
    return false;
}

// Press and release read the same table row, so what goes down here comes up in releaseButton.
// Group 0, button 0 sets groupHeld[0] and then puts keys 16 and 38 down. A source that is no
// navigation button answers 0 and changes nothing.
int pressButton(QeInstance *inst, intptr_t source) {
    int g = 0, b = 0;
    if (!inst || !findNaviButton(inst->mainPanel, source, &g, &b)) return 0;
    const NaviButton &nb = naviButtons[g][b];
    if (nb.heldGroup >= 0) inst->mainPanel->groupHeld[nb.heldGroup] = 1;
    for (int key : nb.keys)
        if (key) qeInputKeyDown(inst, key);
    return 1;
}

int releaseButton(QeInstance *inst, intptr_t source) {
    QE_ASSERT(inst != nullptr);
    int g = 0, b = 0;
    if (!findNaviButton(inst->mainPanel, source, &g, &b)) return 0;
    if (g == 0 && b == 2) return qeMainSvc().resetEyeTilt(inst->currentWorld) == 0 ? 1 : 0;
    // This button's row has no group and no keys, so its press changes nothing and its work is
    // done here, on release.
    if (g == 2 && b == 4) {
        qeMainSvc().navSetWalk(1);
        return 1;
    }
    const NaviButton &nb = naviButtons[g][b];
    if (nb.heldGroup >= 0) inst->mainPanel->groupHeld[nb.heldGroup] = 0;
    for (int key : nb.keys)
        if (key) qeInputKeyUp(inst, key);
    // The third group's first two buttons report their release as not handled.
    return g == 2 && b < 2 ? 0 : 1;
}

// The URL bar's or the frame's own request to open a URL.
int openUrlEvent(QeInstance *inst, intptr_t argument) {
    QeLoadRequest request;
    // Taken before the stopping test, so that a request arriving during a stop is used up and not
    // left waiting.
    if (!qeMainTakeLoadRequest(inst, argument, &request)) return 1; // not one of ours
    if (inst->stopping) return 1;
    if (inst->loadState == 3) qeMainStopLoading(inst);
    qeMainOpenAnchor(request.url, request.hasView ? &request.view : nullptr);
    return 1;
}

int dropFileEvent(QeInstance *inst, QeWTEvent *event) {
    QeMainPanel *panel = inst->mainPanel;
    // The source must be the 3-D view itself; a drop on another component is answered 0, not
    // handled.
    if (!panel || !panel->view || event->source != reinterpret_cast<intptr_t>(panel->view))
        return 0;
    if (inst->stopping) return 1;
    if (inst->loadState == 3) qeMainStopLoading(inst);
    qePluginOpenLocalFile(reinterpret_cast<const char *>(event->argument));
    return 1;
}

// An image button with one set for each part shows the part pressed.
void showPressedPart(QeWTComponent *button, int part) {
    if (button->kind == QE_WT_IMAGEBUTTON && part >= 0)
        qeUFselectImageSetWT(reinterpret_cast<QeWTImageButton *>(button), part);
}

} // namespace

int qeMainFrameEvent(QeWTComponent *frame, QeWTEvent *event) {
    QeInstance *inst = instanceOf(frame);
    if (!inst || !event) return 0;
    switch (event->code) {
    case QE_WT_EV_ENTER:
        return 0;
    case QE_WT_EV_PRESS:
        return pressButton(inst, event->source);
    case QE_WT_EV_RELEASE:
        return releaseButton(inst, event->source);
    case QE_WT_EV_CONTEXT:
        // The argument packs two 16-bit numbers, low half first: 0x00050003 is passed on as 3 and
        // 5.
        qeMainSvc().popupMainMenu(inst, int(event->argument & 0xFFFF),
                                  int(event->argument >> 16 & 0xFFFF));
        return 1;
    case QE_WT_EV_OPEN_URL:
        return openUrlEvent(inst, event->argument);
    case QE_WT_EV_COMMAND:
        // For a command, source carries the menu command's number, not a component's address.
        return qeMainSvc().menuCommand(inst, int(event->source));
    case QE_WT_EV_TICK:
        qeMainTick(inst);
        return 1;
    case QE_WT_EV_DROP_FILE:
        return dropFileEvent(inst, event);
    default:
        return 0;
    }
}

void qeMainTick(QeInstance *inst) {
    if (!inst) return;
    const QeMainServices &svc = qeMainSvc();
    // Some calls below, such as qePluginSendUrlRequest, take no instance. It is therefore selected
    // here and again after the services that show windows or ask the user, during which another
    // may become current.
    qeSelectInstance(inst);
    if (inst->multiUserPending == 1) {
        svc.showMultiUserWindow(inst);
        qeSelectInstance(inst);
        inst->multiUserPending = 0;
    }
    if (const int pending = inst->chatPartnerPending) {
        // Cleared first: the question below waits for the user while ticks go on.
        inst->chatPartnerPending = 0;
        const QeId id = inst->chatPartnerId;
        // The partner is looked up by id only now. If there is no world or the object has left it,
        // the request is dropped, since the pending flag is already 0.
        if (QeObj *partner =
                inst->currentWorld ? qeLookupQeObjById(inst->currentWorld, &id) : nullptr) {
            if (pending == QE_CHAT_ASK)
                svc.startPrivateChat(inst, partner);
            else
                svc.openPrivateChat(inst, partner);
            qeSelectInstance(inst);
        }
    }
    svc.askPrivateChat(inst);
    qeSelectInstance(inst);
    // The log window is left alone while the critical-section count is raised; the && keeps the
    // service from being called at all.
    if (!qeGetCriticalSection() && svc.logWindowUpdate(inst)) qeSelectInstance(inst);
    svc.animateCursor(inst);
    if (inst->currentWorld) {
        qePostFieldSettings(inst);
        qePostSyncQueue(inst);
    }
    qeUFredraw3DView(inst->mainPanel);
    svc.refreshPanels(inst);
    qePluginSendUrlRequest();
    // The world's work only while loaded; state 4 meanwhile keeps a second
    // tick (or a mouse message) out of it.
    int loaded = 2;
    // Test and change are one atomic step: only state 2 becomes 4, and in states 1, 3 or 4 the
    // tick ends here. The work above, sending URL requests included, has been done in every state.
    if (!inst->loadState.compare_exchange_strong(loaded, 4)) return;
    // A raised critical section holds back only the wake-up; sound and movie textures still run.
    if (!qeGetCriticalSection()) qePostWakeUp(inst);
    svc.soundUpdate(inst->currentWorld);
    svc.tickMovieTextures(inst->currentWorld);
    svc.tickPrivateChat(inst);
    svc.releaseAlert(inst);
    // Each path past the exchange must get here. A return added in between would leave state 4,
    // and later ticks would skip the world's work.
    inst->loadState = 2;
}

int qeMainToolButton(QeWTComponent *button, QeWTEvent *event) {
    QeInstance *inst = instanceOf(button);
    QeMainPanel *panel = inst ? inst->mainPanel : nullptr;
    if (!panel || !event || event->code == QE_WT_EV_CONTEXT) return 0;
    // A mouse release the view kept while the world was held is handed on first. Otherwise the
    // glide of a Control-click would start after the HOME clicked later, instead of being ended by
    // it.
    qeUFhandOnMouse3DWindowWT(panel->view); // the view's input came first
    int which = -1;
    for (int i = 0; i < QE_TOOL_BUTTONS; ++i)
        if (panel->toolButtons[i] == button) which = i;
    switch (which) {
    case QE_TOOL_BACK:
        qeMainMoveHistory(inst, -1);
        return 1;
    case QE_TOOL_FORWARD:
        qeMainMoveHistory(inst, 1);
        return 1;
    case QE_TOOL_STOP:
        if (!qeGetCriticalSection()) qeMainStopLoading(inst);
        return 1;
    case QE_TOOL_HOME:
        return qeMainRunCommand(inst, QE_MENU_HOME);
    case QE_TOOL_FIT:
        return qeMainRunCommand(inst, QE_MENU_FLOAT);
    case QE_TOOL_TWO_PART:
        if (event->code == QE_WT_EV_PRESS) {
            // 0 for the left half and 1 for the right: with width 40, x = 19 gives 0 and x = 20
            // gives 1.
            panel->twoPartState = event->x >= button->width / 2;
            showPressedPart(button, panel->twoPartState);
        }
        // The | 1 reports the event as handled whatever the service answers.
        return qeMainSvc().toolCommand(inst, which, event->code) | 1;
    case QE_TOOL_TURN:
        if (event->code == QE_WT_EV_PRESS) {
            const int x = event->x;
            // The tests run in order, since the last range covers the first two. With width 40, x
            // = 18 gives preset 1, 19 gives 0, 28 gives 2, and 0 gives -1, no part.
            panel->turnPart = x >= 1 && x <= 18              ? 1
                              : x >= 19 && x <= 27           ? 0
                              : x >= 1 && x <= button->width ? 2
                                                             : -1;
            showPressedPart(button, panel->turnPart);
        } else if (event->code == QE_WT_EV_RELEASE) {
            // The part comes from the press; the release only confirms it. Let go above or below
            // the button, for example at y = 25 with height 20, it sets nothing.
            if (event->y >= 0 && event->y < button->height && panel->turnPart >= 0)
                qeMainSetTurnPreset(inst, panel->turnPart);
        }
        return 1;
    case -1:
        return 0;
    default:
        return qeMainSvc().toolCommand(inst, which, event->code);
    }
}

void qeInputKeyDown(QeInstance *inst, int key) {
    if (!inst || key < 0 || key > 255) return;
    // From 0 a press gives 0x81, the release 0x01 and the next press 0x80. Bit 0 flips at each
    // call, even without a release in between.
    inst->keyState[key] = static_cast<uint8_t>((inst->keyState[key] | 0x80) ^ 0x01);
}

void qeInputKeyUp(QeInstance *inst, int key) {
    if (!inst || key < 0 || key > 255) return;
    inst->keyState[key] = static_cast<uint8_t>(inst->keyState[key] & ~0x80);
}

void qeGetKeyStateArray(uint8_t keys[256]) {
    if (!keys) return;
    const QeInstance *inst = qeGetCurrentInstance();
    for (int i = 0; i < 256; ++i)
        keys[i] = inst ? inst->keyState[i] : 0;
}

void qeMainSetTurnPreset(QeInstance *inst, int preset) {
    if (!inst) return;
    static const struct {
        int steps;
        float angle;
    } presets[] = {{36, 10.0f}, {9, 10.0f}, {9, -10.0f}};
    // An unknown preset leaves the present turn as it is.
    if (preset < 0 || preset > 2) return;
    inst->turnSteps = presets[preset].steps;
    inst->turnAngle = presets[preset].angle;
    qeNoteWorldChange(); // the view draws, and each frame takes a step of the turn
}
