// qemainpanel.cpp: the frame, the main panel and the message line.
#include "qemainpanel.h"

#include "frontend.h"
#include "instance.h"
#include "message.h"
#include "npapi.h"
#include "qemain.h"
#include "qekeyin.h"
#include "qemainchat.h"
#include "qemainev.h"
#include "qemainsvc.h"
#include "qealloc.h"
#include "qeactpanel.h"
#include "qelocal.h"
#include "qemainmenu.h"
#include "qemuctl.h"
#include "qemuwin.h"
#include "qewtbutton.h"
#include "qewtimgbtn.h"
#include "qewtedit.h"
#include "qewtlabel.h"
#include "fieldseam.h"
#include "tempfile.h"
#include "winatom.h"
#include "qethread.h"
#include "winsound.h"
#include "world.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

enum { TICK_TIMER_ID = 1, TICK_MS = 20 };
enum {
    BAR_HEIGHT = 24,      // the URL bar
    LOGO_HEIGHT = 27,     // the navigation bar, which carries the logo
    LOGO_WIDTH = 60,      // the logo at its left
    TOOL_WIDTH = 64,      // the tool bar
    TOOL_HEIGHT = 24,     // a tool-bar button
    URL_BUTTON_WIDTH = 40 // the URL bar's button
};

// The tool bar's image buttons, top to bottom: their image sets (normal,
// pressed, disabled) and whether they report presses too.
struct ToolButton {
    int which;                    // QeToolButton
    int pressReport;              // the press tells which part was hit
    const char *sets[4][3];       // image sets, up to four; null ends them
};
const ToolButton toolLayout[] = {
    {QE_TOOL_BACK, 0, {{"BACK1", "BACK2", "BACK3"}}},
    {QE_TOOL_FORWARD, 0, {{"FORWARD1", "FORWARD2", "FORWARD3"}}},
    {QE_TOOL_NAV_MODE,
     0,
     {{"WALK1", "WALK2", "WALK3"},
      {"EXAMINOR1", "EXAMINOR2", "EXAMINOR3"},
      {"FLY1", "FLY2", "FLY3"},
      {"NONE1", "NONE2", "NONE3"}}},
    {QE_TOOL_TURN,
     1,
     {{"TURN1", "TURN2", "TURN3"}, {"TURN1", "TURN4", "TURN3"}, {"TURN1", "TURN5", "TURN3"}}},
    {QE_TOOL_TWO_PART, 1, {{"JMP1", "JMP2", "JMP3"}, {"JMP4", "JMP5", "JMP3"}}},
    {QE_TOOL_HOME, 0, {{"HOM1", "HOM2", "HOM3"}}},
    {QE_TOOL_FIT, 0, {{"FIT1", "FIT2", "FIT3"}}},
    {QE_TOOL_STOP, 0, {{"STOP1", "STOP2", "STOP3"}}},
};
// The single/multi switch below them: single user, a shared world not
// connected, connected (QeMainPanel::connectState picks the set).
const ToolButton connectButton = {
    QE_TOOL_CONNECT, 0, {{"SINGLE1", "SINGLE2", nullptr}, {"MULTI11", "MULTI12", nullptr},
                         {"MULTI21", "MULTI22", nullptr}}};

QeWTComponent *imageButton(QeWTComponent *parent, const ToolButton &t, QeInstance *inst) {
    QeWTImageButton *b = qeUFnewImageButtonWT(parent, TOOL_WIDTH, TOOL_HEIGHT, inst);
    if (!b) return nullptr;
    for (const auto &set : t.sets)
        if (set[0]) qeUFaddImageSetWT(b, set[0], set[1], set[2]);
    qeUFsetImageButtonPressWT(b, t.pressReport);
    qeUFsetEventHandlerWT(&b->head, qeMainToolButton);
    return &b->head;
}

QeWTComponent *labelledButton(QeWTComponent *parent, int width, int height, const char *label,
                              QeInstance *inst) {
    QeWTButton *b = qeUFnewButtonWT(parent, width, height, inst);
    if (!b) return nullptr;
    qeUFsetButtonTextWT(b, label);
    qeUFsetFontWT(&b->head, 10, 0, "Arial", "Arial");
    return &b->head;
}

// A bar is a panel with a window of its own, so that hiding it hides its buttons.
QeWTComponent *newBar(QeWTComponent *parent, int width, int height, QeWTLayout *layout,
                      QeInstance *inst) {
    QeWTPanel *bar = qeUFnewWindowPanelWT(parent, width, height, inst);
    if (!bar || !layout) {
        qeFree(layout);
        if (bar) qeUFdeleteComponentWT(&bar->head);
        return nullptr;
    }
    qeUFsetLayoutWT(&bar->head, layout);
    return &bar->head;
}

// Enter in the URL line or its button asks the frame to load what it holds.
int urlBarEvent(QeWTComponent *bar, QeWTEvent *event) {
    auto *inst = static_cast<QeInstance *>(bar->userData);
    QeMainPanel *panel = inst ? inst->mainPanel : nullptr;
    if (!panel || !panel->urlEdit) return 0;
    char url[QE_URL_SIZE] = "";
    if (event->code == QE_WT_EV_ENTER &&
        event->source == reinterpret_cast<intptr_t>(panel->urlEdit)) {
        if (const char *text = qeUFgetEditTextWT(panel->urlEdit))
            std::snprintf(url, sizeof url, "%s", text);
    } else if (event->source == reinterpret_cast<intptr_t>(panel->urlButton)) {
        if (event->code != QE_WT_EV_RELEASE) return 1;
        GetWindowTextA(panel->urlEdit->edit, url, sizeof url);
    } else {
        return 0;
    }
    if (!url[0]) return 1;
    // Sent, it is no longer being typed: the bar follows the worlds again.
    std::snprintf(panel->urlSent, sizeof panel->urlSent, "%s", url);
    qeWFrequestLoadURL(inst, url, nullptr);
    return 1;
}

bool buildUrlBar(QeMainPanel *panel, QeInstance *inst) {
    QeWTComponent *bar =
        newBar(&panel->panel.head, panel->panel.head.width, BAR_HEIGHT, qeUFnewBorderLayoutWT(), inst);
    if (!bar) return false;
    panel->urlBar = bar;
    qeUFsetEventHandlerWT(bar, urlBarEvent);
    QeWTLabel *label = qeUFnewLabelWT(bar, 40, BAR_HEIGHT, 1, inst);
    panel->urlEdit = qeUFnewEditWT(bar, 100, BAR_HEIGHT, 1, inst);
    panel->urlButton = labelledButton(bar, URL_BUTTON_WIDTH, BAR_HEIGHT, "Go", inst);
    if (!label || !panel->urlEdit || !panel->urlButton) {
        qeUFdeleteComponentWT(label ? &label->head : nullptr);
        qeUFdeleteComponentWT(panel->urlEdit ? &panel->urlEdit->head : nullptr);
        qeUFdeleteComponentWT(panel->urlButton);
        panel->urlEdit = nullptr;
        panel->urlButton = nullptr;
        return false;
    }
    qeUFsetFontWT(&label->head, 12, 0, "Arial", "Arial");
    qeUFsetLabelTextWT(label, "URL");
    qeUFsetFontWT(&panel->urlEdit->head, 14, 0, "Arial", "Arial");
    qeUFaddComponentWT(bar, &label->head, "West");
    qeUFaddComponentWT(bar, &panel->urlEdit->head, "Center");
    qeUFaddComponentWT(bar, panel->urlButton, "East");
    return true;
}

// The tool bar: the buttons from the top, the single/multi switch at the bottom.
bool buildToolBar(QeWTFrame *frame, QeMainPanel *panel, QeInstance *inst) {
    QeWTComponent *bar = newBar(&frame->head, TOOL_WIDTH, frame->head.height,
                                qeUFnewBorderLayoutWT(), inst);
    if (!bar) return false;
    panel->toolBar = bar;
    QeWTPanel *column = qeUFnewPanelWT(bar, TOOL_WIDTH, 0, inst);
    QeWTLayout *flow = qeUFnewFlowLayoutWT();
    if (!column || !flow) {
        qeFree(flow);
        qeUFdeleteComponentWT(column ? &column->head : nullptr);
        return false;
    }
    qeUFsetFlowOrientationWT(flow, "Vertical");
    qeUFsetFlowAlignWT(flow, "Top");
    qeUFsetLayoutWT(&column->head, flow);
    qeUFaddComponentWT(bar, &column->head, "Center");
    for (const ToolButton &t : toolLayout) {
        QeWTComponent *b = imageButton(&column->head, t, inst);
        if (!b) return false;
        qeUFaddComponentWT(&column->head, b, nullptr);
        panel->toolButtons[t.which] = b;
    }
    QeWTComponent *b = imageButton(bar, connectButton, inst);
    if (!b) return false;
    qeUFaddComponentWT(bar, b, "South");
    panel->toolButtons[QE_TOOL_CONNECT] = b;
    return true;
}

// The navigation bar is the logo panel: the "DAZU" logo at its left (an
// image button kept disabled, so that it is only shown) and the navigation
// control in the middle of the rest.
bool buildNaviBar(QeMainPanel *panel, QeInstance *inst) {
    QeWTComponent *bar = newBar(&panel->panel.head, panel->panel.head.width, LOGO_HEIGHT,
                                qeUFnewBorderLayoutWT(), inst);
    if (!bar) return false;
    panel->naviBar = bar;
    QeWTImageButton *logo = qeUFnewImageButtonWT(bar, LOGO_WIDTH, LOGO_HEIGHT, inst);
    if (!logo) return false;
    qeUFaddImageSetWT(logo, "DAZU", nullptr, nullptr);
    qeUFenableImageButtonWT(logo, 0);
    qeUFaddComponentWT(bar, &logo->head, "West");
    panel->logo = logo;
    QeNavControl *nav = qeUFnewNavControlWT(bar, inst);
    if (!nav) return false;
    qeUFaddComponentWT(bar, &nav->panel.head, "Center");
    for (int g = 0; g < QE_NAV_GROUPS; ++g)
        for (int b = 0; b < QE_NAV_BUTTONS; ++b)
            panel->naviButtons[g][b] = nav->buttons[g][b] ? &nav->buttons[g][b]->head : nullptr;
    return true;
}

// A bar whose switch is on joins its container's layout; one that is off stays hidden.
void placeBar(QeWTComponent *container, QeWTComponent *bar, int on, const char *side) {
    if (on)
        qeUFaddComponentWT(container, bar, side);
    else
        qeUFhideComponentWT(bar);
}

// The lock file beside the installation's folders, and its temporary folder.
int holdInstallTempFolder() {
    char tmp[QE_MAX_PATH];
    const int n = qeMFgetTzDirName(7, tmp, sizeof tmp);
    if (n <= 0) return -1; // no installation folder: nothing is emptied
    std::string lock(tmp, size_t(n));
    lock.erase(lock.size() - 4); // "tmp/"
    lock += "TZ_ATOM.lock";
    return qeUFholdTempFolder(lock.c_str(), tmp);
}

HWND browserWindowOf(const QeInstance *inst) {
    return inst->window ? static_cast<HWND>(inst->window->window) : nullptr;
}

// Events of the frame go to the main panel's callback (menu commands always).
int frameEvent(QeWTComponent *frame, QeWTEvent *event) {
    auto *inst = static_cast<QeInstance *>(frame->userData);
    QeMainPanel *panel = inst ? inst->mainPanel : nullptr;
    if (!panel || (!panel->panel.head.eventHandler && event->code != QE_WT_EV_COMMAND)) return 0;
    return qeMainFrameEvent(&panel->panel.head, event);
}

void frameDestroyed(QeWTComponent *frame) {
    auto *inst = static_cast<QeInstance *>(frame->userData);
    if (!inst) return;
    qeUFdeletePrivateChatFrame(inst); // its window is owned by the frame's
    qeUFdeleteMultiUserWindow(inst);  // and so is this one's
    if (QeMainPanel *panel = inst->mainPanel) {
        qeUFdeleteMainMenu(panel->menu);
        panel->menu = nullptr;
        if (!inst->eastPanel) qeUFdeleteComponentWT(panel->toolBar); // not in the layout
        panel->toolBar = nullptr;
        for (QeWTComponent *&b : panel->toolButtons)
            b = nullptr;
        qeUFreleaseTempFolder(panel->atomLock);
        panel->atomLock = -1;
    }
    if (inst->frame == frame) inst->frame = nullptr;
}

void panelDestroyed(QeWTComponent *component) {
    auto *panel = reinterpret_cast<QeMainPanel *>(component);
    QeInstance *inst = panel->instance;
    if (!inst) return;
    qeSelectInstance(inst);
    qeMainExitWorld(inst);
    qeSetCurrentWorld(nullptr);
    // Bars whose switch is off are in no layout.
    if (!inst->northPanel) qeUFdeleteComponentWT(panel->urlBar);
    if (!inst->southPanel) qeUFdeleteComponentWT(panel->naviBar);
    panel->urlBar = panel->naviBar = nullptr;
    panel->logo = nullptr;
    qeUFdelete3DPanel(panel);
    if (inst->mainPanel == panel) inst->mainPanel = nullptr;
}

} // namespace

QeWTFrame *qeUFcreateMainFrame(QeInstance *inst) {
    HWND browser = browserWindowOf(inst);
    RECT size{};
    if (!IsWindow(browser) || !GetClientRect(browser, &size)) return nullptr;
    QeWTFrame *frame = qeUFnewChildFrameWT(nullptr, browser, size.right, size.bottom, inst);
    if (!frame) return nullptr;
    qeUFsetEventHandlerWT(&frame->head, frameEvent);
    qeUFsetDestroyHookWT(&frame->head, frameDestroyed);
    inst->frame = &frame->head;
    QeMainPanel *panel = qeUFcreateMainPanel(frame, inst);
    if (!panel) {
        qeUFdeleteComponentWT(&frame->head);
        return nullptr;
    }
    inst->mainPanel = panel;
    panel->atomLock = holdInstallTempFolder();
    panel->menu = qeUFnewMainMenu();
    if (!panel->menu || !buildUrlBar(panel, inst) || !buildToolBar(frame, panel, inst) ||
        !buildNaviBar(panel, inst)) {
        qeUFdeleteComponentWT(&frame->head);
        return nullptr;
    }
    placeBar(&frame->head, panel->toolBar, inst->eastPanel, "East");
    placeBar(&panel->panel.head, panel->urlBar, inst->northPanel, "North");
    placeBar(&panel->panel.head, panel->naviBar, inst->southPanel, "South");
    return frame;
}

QeMainPanel *qeUFcreateMainPanel(QeWTFrame *frame, QeInstance *inst) {
    auto *panel = qeNew<QeMainPanel>();
    if (!panel) return nullptr;
    QeWTLayout *layout = qeUFnewBorderLayoutWT();
    if (!layout || !qeUFinitPanelWT(&panel->panel, &frame->head, frame->head.width,
                                    frame->head.height, 0, inst)) {
        qeFree(layout);
        qeFree(panel);
        return nullptr;
    }
    qeUFsetLayoutWT(&panel->panel.head, layout);
    panel->instance = inst;
    panel->turnPart = -1;
    panel->connectState = QE_CONNECT_NO_WORLD;
    panel->atomLock = -1;
    qeUFaddComponentWT(&frame->head, &panel->panel.head, "Center");
    panel->view =
        qeUFnew3DWindowWT(&panel->panel.head, frame->head.width, frame->head.height, inst);
    if (!panel->view || !qeUFsetTimerWT(&frame->head, TICK_TIMER_ID, TICK_MS)) {
        // The panel is the frame's child now: it goes with the frame.
        return nullptr;
    }
    qeUFaddComponentWT(&panel->panel.head, &panel->view->head, "Center");
    if (qeUFcreate3DPanel(panel) != 0) return nullptr;
    // Files dropped on the view are opened as worlds.
    DragAcceptFiles(panel->view->head.window, 1);
    qeUFsetEventHandlerWT(&panel->panel.head, qeMainFrameEvent);
    qeUFsetDestroyHookWT(&panel->panel.head, panelDestroyed);
    if (inst->frameWindow) inst->frameWindow->hwnd = frame->head.window;
    if (inst->viewWindow) inst->viewWindow->hwnd = panel->view->head.window;
    return panel;
}

namespace {

// A frame that carries a chat passes the focus it is given on to its input
// line while it shows, else back to the main frame; focus elsewhere stays.
// The 3-D view that gets the keyboard back starts with no key held.
void passFocus(QeInstance *inst, QeWTComponent *focused) {
    if (!inst || !focused) return;
    if (inst->mainPanel && inst->mainPanel->view && focused == &inst->mainPanel->view->head)
        qeInputForgetKeys(inst);
    QePrivateChat *chat = inst->privateChat;
    const struct {
        QeWTComponent *frame; // the frame with a chat
        QeWTEdit *entry;      // its input line
    } bearers[] = {
        {chat && chat->frame ? &chat->frame->head : nullptr, chat ? chat->input : nullptr},
    };
    for (const auto &b : bearers) {
        if (!b.frame || b.frame != focused) continue;
        HWND to = inst->frame ? inst->frame->window : nullptr;
        if (b.entry && b.entry->edit && IsWindowVisible(b.frame->window)) to = b.entry->edit;
        if (to) SetFocus(to);
        return;
    }
}

} // namespace

void qeUFregisterMainSlotsWT() {
    QeWTMessageSlots slots{};
    slots.setFocus = passFocus;
    slots.key = qeWFkeyEvent;
    slots.waveOut = [](HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
        qeWinSoundWaveOutProc(hwnd, message, wparam, lparam);
    };
    slots.menuItem = qeUFmenuItemMessageWT;
    qeUFsetMessageSlotsWT(&slots);
    QeMainServices svc{};
    svc.layoutPanels = qeUFlayoutPanelsNow;
    svc.refreshPanels = qeUFrefreshPanelsNow;
    svc.popupMainMenu = qeUFpopupMainMenu;
    svc.showNavigationType = qeUFshowNavigationType;
    svc.toolCommand = qeUFtoolCommand;
    qeSetMainServices(&svc);
    // On top of what the renderer and the person registered: a fresh record
    // would put their snapshot and background release back to the stand-ins.
    QeFieldSeam field = qeFieldSeam();
    field.updateHeadlightMenu = qeUFupdateHeadlightMenu;
    qeSetFieldSeam(&field);
    qeUFregister3DPanel();
    qeGFregisterActionPanels();
    qeUFregisterMultiUser(); // chains onto the services registered above
}

void qeUFlayoutPanels(QeInstance *inst) {
    if (inst) qeMainSvc().layoutPanels(inst);
}

void qeUFredraw3DView(QeMainPanel *panel) {
    if (!panel || !panel->view || !panel->view->head.window) return;
    // The mouse moved since the last tick: navigation takes the last place,
    // then one frame is drawn (when it would differ from the last).
    qeUFflushMouse3DWindowWT(panel->view);
}

int qeUFholdTempFolder(const char *lockPath, const char *tmpDir) {
    int alone = 0;
    const int lock = qeWinHoldAtom(lockPath, &alone);
    if (lock < 0) return -1;
    // Only below an absolute folder: a relative one would empty wherever we
    // stand. Processes without a frame (the checking tools) may be running:
    // their folders stay.
    if (alone && tmpDir && tmpDir[0] == '/') qeMFsweepTempDir(tmpDir);
    qeWinShareAtom(lock);
    return lock;
}

void qeUFreleaseTempFolder(int lock) {
    qeWinReleaseAtom(lock);
}
