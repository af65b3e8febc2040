// qemain3d.cpp: the 3-D panel's overlays and the message line's text.
#include "qemain3d.h"

#include "frontend.h"
#include "instance.h"
#include "message.h"
#include "msgtable.h"
#include "qedirichat.h"
#include "qelabelwin.h"
#include "qemainmenu.h"
#include "qemainpanel.h"
#include "qemainsvc.h"
#include "rfframe.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>

namespace {

enum {
    MESSAGE_FONT = 14,     // the message line's font height ("Arial")
    MESSAGE_LEFT = 10,     // the message line's distance from the view's left edge
    MESSAGE_HEIGHT = 20,   // its height
    MESSAGE_BOTTOM = 6,    // its distance from the view's bottom edge
    RADAR_PART = 5,        // the radar takes this part of the view's width
    BAR_WIDTH = 2,         // a progress bar's strip
    SHOWN = 3,             // repeat counts of the message line: shown three times,
    STATUS = -1,           // scrolling until replaced,
    STICKY = -2,           // standing still
    SOCK_CONNECTED = 2,    // socket states in which the radar shows
    SOCK_CLOSING = 3,
};

// The message line is asked for on any thread and drawn on the browser's.
std::mutex messageLock;

// ---- placement rules: where each overlay lies over a view of w x h ----

struct Place {
    int x, y, width, height; // in the view's client coordinates
};

Place messagePlace(int w, int h) {
    return {MESSAGE_LEFT, h - MESSAGE_HEIGHT - MESSAGE_BOTTOM, std::max(w - 2 * MESSAGE_LEFT, 0),
            MESSAGE_HEIGHT};
}

Place radarPlace(int w, int) {
    const int side = w / RADAR_PART;
    return {w - side - QE_PROGRESS_BARS * BAR_WIDTH, 0, side, side};
}

Place barPlace(int w, int h, int bar) {
    return {w - (QE_PROGRESS_BARS - bar) * BAR_WIDTH, 0, BAR_WIDTH, h};
}

void put(QeWTComponent *c, const Place &p) {
    if (c) qeUFmoveComponentWT(c, p.x, p.y, p.width, p.height);
}

void placeOverlays(QeMain3DPanel *o, int w, int h) {
    put(o->message ? &o->message->head : nullptr, messagePlace(w, h));
    put(o->radar ? &o->radar->head : nullptr, radarPlace(w, h));
    for (int i = 0; i < QE_PROGRESS_BARS; ++i)
        put(o->progress[i] ? &o->progress[i]->head : nullptr, barPlace(w, h, i));
}

// The bars: empty cells not drawn, filled ones yellow (objects) and red
// (textures), counted upwards from the bottom.
QeWTGauge *newBar(QeMainPanel *panel, int filledColour) {
    QeWTGauge *g = qeUFnewGaugeWT(&panel->panel.head, BAR_WIDTH, 1, panel->instance);
    if (!g) return nullptr;
    qeUFsetGaugeColorsWT(g, QE_GAUGE_NONE, filledColour);
    qeUFsetGaugeOrientationWT(g, 1);
    qeUFsetGaugeDirectionWT(g, 0);
    return g;
}

// ---- the message line ----

QeMainPanel *panelOfCurrent() {
    QeInstance *inst = qeGetCurrentInstance();
    return inst ? inst->mainPanel : nullptr;
}

// What the line shows is traced on standard error (when traced), not logged:
// a log line opens the "Messages" window, and every load's "Loading" line
// would open it over the world, still saying "Loading" once the world is there.
void setMessage(const char *text, int repeat, const char *position, bool traced = true) {
    QeMainPanel *panel = panelOfCurrent();
    if (!panel || !text) return;
    {
        std::lock_guard<std::mutex> hold(messageLock);
        if (std::strcmp(panel->message, text) == 0) return;
        std::snprintf(panel->message, sizeof panel->message, "%s", text);
        panel->messageRepeat = repeat;
        std::snprintf(panel->messagePlace, sizeof panel->messagePlace, "%s",
                      repeat != STICKY && position ? position : "");
        ++panel->messageSerial;
    }
    if (traced) std::fprintf(stderr, "%s\n", text);
}

// The widget takes the text last asked for; a text that ran its passes is
// forgotten, so that showing it again shows it.
void drawMessage(QeMainPanel *panel, QeWTMessage *line, QeDC *dc) {
    {
        std::lock_guard<std::mutex> hold(messageLock);
        if (panel->messageApplied != panel->messageSerial) {
            panel->messageApplied = panel->messageSerial;
            if (panel->message[0]) {
                qeUFsetMessageTextWT(line, panel->message, panel->messageRepeat);
                // A text that stands still would stand past the right edge,
                // where scrolling texts start: it stands at the left.
                if (panel->messagePlace[0] || panel->messageRepeat == STICKY)
                    qeUFalignMessageWT(line, panel->messagePlace);
            } else {
                qeUFclearMessageTextWT(line);
            }
        }
    }
    qeUFdrawMessageWT(line, dc);
    if (!qeUFgetMessageTextWT(line)) {
        std::lock_guard<std::mutex> hold(messageLock);
        if (panel->messageApplied == panel->messageSerial) panel->message[0] = '\0';
    }
}

// ---- the other overlays ----

void drawRadar(QeMainPanel *panel, QeDC *dc) {
    QeInstance *inst = panel->instance;
    qeUFupdateRader(inst);
    QeWorld *world = inst->currentWorld;
    if (!world || qeMainSvc().isMultiUserWorld(world) != 1) return;
    const int sock = inst->diriState.load();
    if (sock != SOCK_CONNECTED && sock != SOCK_CLOSING) {
        if (sock < 0 || sock > SOCK_CLOSING)
            qeLogMessage("%s : invalid DIRI sock state.", "qeUFuserDraw3DPanel");
        return;
    }
    if (inst->radarShown == 1) qeUFdrawRadarWT(panel->overlays.radar, dc);
}

// The bars by the load phase: the objects built, then the textures loaded.
void drawProgress(QeMainPanel *panel, QeDC *dc) {
    const QeInstance *inst = panel->instance;
    QeWTGauge *objects = panel->overlays.progress[0], *textures = panel->overlays.progress[1];
    int first = 0, second = 0;
    switch (inst->loadPhase) {
    case 1:
        first = inst->loadProgress;
        break;
    case 2:
        first = inst->loadTotal;
        second = inst->loadProgress;
        break;
    case 3:
        first = inst->loadTotal;
        second = inst->loadPendingTextures;
        break;
    default:
        break;
    }
    qeUFsetGaugeMaxWT(objects, inst->loadTotal);
    qeUFsetGaugeMaxWT(textures, inst->loadPendingTextures);
    qeUFsetGaugeValueWT(objects, first);
    qeUFsetGaugeValueWT(textures, second);
    qeUFdrawGaugeWT(objects, dc);
    qeUFdrawGaugeWT(textures, dc);
}

// The radar's people: the shared-object table of the current instance's
// world, which leaves the user's own person out.
void visitSharedPeople(QeWorld *world, QeWTRadarVisit visit, void *data) {
    const QeInstance *inst = qeGetCurrentInstance();
    if (!inst || !world || inst->currentWorld != world) return;
    int count = 0;
    QeObj **table = diriGetActiveObjTable(&count);
    for (int i = 0; table && i < count; ++i)
        visit(table[i], data);
}

// ---- what the other parts are given ----

// The renderer's finished frame, painted over through a context of its pixels.
void paintPanel(RwDrawSurface *surface) {
    QeMainPanel *panel = panelOfCurrent();
    if (!panel || !surface || !surface->pixels) return;
    QeDC *dc = qeWinCreatePixelDC(surface->pixels, surface->width, surface->height,
                                  surface->stride);
    if (!dc) return;
    qeUFuserDraw3DPanel(panel, dc);
    qeWinDeletePixelDC(dc);
}

QeWT3DWindow *viewOf(QeInstance *inst) {
    return inst && inst->mainPanel ? inst->mainPanel->view : nullptr;
}

// The tick's timer again with the id and period the last frame asks for.
void retimeTick(QeWT3DWindow *view, unsigned id, unsigned periodMs) {
    auto *inst = static_cast<QeInstance *>(view->head.userData);
    if (!inst || !inst->frame) return;
    qeUFkillTimerWT(inst->frame);
    qeUFsetTimerWT(inst->frame, id, periodMs);
}

// A message line that still scrolls needs frames although the world stands.
int overlayMoving(QeWT3DWindow *view) {
    auto *inst = static_cast<QeInstance *>(view->head.userData);
    QeMainPanel *panel = inst ? inst->mainPanel : nullptr;
    if (!panel) return 0;
    if (qeLabelWinDue(inst)) return 1; // a frame takes the timed-out label away
    std::lock_guard<std::mutex> hold(messageLock);
    if (panel->messageApplied != panel->messageSerial) return 1;
    const QeWTMessage *line = panel->overlays.message;
    return line && line->text && line->repeat != 0 && line->repeat != STICKY ? 1 : 0;
}

} // namespace

int qeUFcreate3DPanel(QeMainPanel *panel) {
    QeMain3DPanel &o = panel->overlays;
    QeWTComponent *head = &panel->panel.head;
    o.message = qeUFnewMessageWT(head, 1, MESSAGE_HEIGHT, panel->instance);
    o.radar = qeUFnewRadarWT(head, 1, 1, panel->instance);
    o.progress[0] = newBar(panel, QE_GAUGE_YELLOW);
    o.progress[1] = newBar(panel, QE_GAUGE_RED);
    if (!o.message || !o.radar || !o.progress[0] || !o.progress[1]) {
        qeUFdelete3DPanel(panel);
        return -1;
    }
    qeUFsetFontWT(&o.message->head, MESSAGE_FONT, 0, "Arial", "Arial");
    return 0;
}

void qeUFdelete3DPanel(QeMainPanel *panel) {
    if (!panel) return;
    QeMain3DPanel &o = panel->overlays;
    qeUFdeleteComponentWT(o.message ? &o.message->head : nullptr);
    qeUFdeleteComponentWT(o.radar ? &o.radar->head : nullptr);
    for (QeWTGauge *&g : o.progress) {
        qeUFdeleteComponentWT(g ? &g->head : nullptr);
        g = nullptr;
    }
    o.message = nullptr;
    o.radar = nullptr;
}

void qeUFuserDraw3DPanel(QeMainPanel *panel, QeDC *dc) {
    if (!panel || !dc || !panel->view || !panel->instance) return;
    QeMain3DPanel &o = panel->overlays;
    placeOverlays(&o, panel->view->head.width, panel->view->head.height);
    if (o.message) drawMessage(panel, o.message, dc);
    // A rate is that of a world drawn; none stands over the empty view.
    if (panel->instance->currentWorld) qeUFdrawFps3DWindowWT(panel->view, dc);
    qeUFstepBlink3DWindowWT(panel->view, dc);
    if (o.radar) drawRadar(panel, dc);
    if (o.progress[0] && o.progress[1]) drawProgress(panel, dc);
}

void qeUFregister3DPanel() {
    QeOverlayPainters painters{};
    painters.panel = paintPanel;
    qeRenderSetOverlayPainters(&painters);
    QeMessageLine line{};
    line.show = [](const char *text, int) { qeUFshow3DMessage(text, nullptr); };
    line.clear = qeUFclear3DMessage;
    qeSetMessageLine(&line);
    QeWT3DServices view{};
    view.retimeTick = retimeTick;
    view.overlayMoving = overlayMoving;
    view.paintOver = [](QeWT3DWindow *v, QeDC *dc) {
        auto *inst = static_cast<QeInstance *>(v->head.userData);
        if (inst) qeUFuserDraw3DPanel(inst->mainPanel, dc);
    };
    view.soundSetWorld = [](QeWorld *world) { qeMainSvc().soundSetWorld(world); };
    qeUFset3DServicesWT(&view);
    QeWTMessageSlots slots{};
    slots.startBlink = [](QeInstance *inst, COLORREF colour) {
        qeUFstartBlink3DWindowWT(viewOf(inst), colour);
    };
    qeUFsetMessageSlotsWT(&slots);
    qeUFsetRadarPeopleWT(visitSharedPeople);
}

void qeUFshow3DMessage(const char *text, const char *position) {
    setMessage(text, SHOWN, position);
}

void qeUFshowPointedMessage(const char *text, const char *position) {
    setMessage(text, SHOWN, position, false);
}

void qeUFshowStatusMessage(const char *text, const char *position) {
    setMessage(text, STATUS, position);
}

void qeUFshowStickyMessage(const char *text) {
    setMessage(text, STICKY, nullptr);
}

int qeUFclear3DMessage(const char *text) {
    QeMainPanel *panel = panelOfCurrent();
    if (!panel) return -1;
    std::lock_guard<std::mutex> hold(messageLock);
    if (panel->message[0] && (!text || std::strcmp(text, panel->message) == 0)) {
        panel->message[0] = '\0';
        ++panel->messageSerial;
    }
    return 0;
}

const char *qeUFget3DMessage() {
    QeMainPanel *panel = panelOfCurrent();
    return panel ? panel->message : "";
}
