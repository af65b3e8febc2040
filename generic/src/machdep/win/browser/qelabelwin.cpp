// qelabelwin.cpp: object labels over the 3-D view.
#include "qelabelwin.h"

#include "boundcube.h"
#include "frametime.h"
#include "frontend.h"
#include "instance.h"
#include "message.h"
#include "objseam.h"
#include "objtrans.h"
#include "qealloc.h"
#include "qeclock.h"
#include "qeleaf.h"
#include "qemaindlg.h"
#include "qemainsvc.h"
#include "qemuwin.h"
#include "qescouter.h"
#include "qewt3d.h"
#include "qeobj.h"
#include "qethread.h"
#include "qewftext.h"
#include "rfframe.h"
#include "world.h"
#include "worldseam.h"

#include <algorithm>

namespace {

// Labels come and go on the browser's thread (the scouter, painting) and on
// the task thread (objects deleted, perhaps under the render lock); they are
// placed through the camera and drawn in the frame, both under that lock. So
// the render lock guards the lists too, taken here unless the thread holds it.
struct LabelHold {
    // Initialised before the constructor's body runs, so it records whether this hold is the
    // outermost. A nested hold, such as the one qeLabelWinDestroy takes inside
    // qeLabelWinUpdateAll, finds the lock held, takes nothing and releases nothing.
    bool took = !qeHoldsRenderLock();
    LabelHold() {
        if (took) qeLockRender();
    }
    ~LabelHold() {
        if (took) qeUnlockRender();
    }
    LabelHold(const LabelHold &) = delete;
    LabelHold &operator=(const LabelHold &) = delete;
};

// The view's point of a world point, under the render lock held.
int project(QeWorld *world, const QeSFVec3f *point, POINT *p, int *visible) {
    *visible = 0;
    // With no world the result is -1 and *visible stays 0. Callers need both a 0 result and
    // *visible set before they use the point.
    return world ? qeWorldSeam().projectPoint(world, point, &p->x, &p->y, visible) : -1;
}

HWND windowOf(const QeWindowRecord *record) {
    return record ? static_cast<HWND>(record->hwnd) : nullptr;
}

// The instance whose list holds the object's labels: its world's, else the
// current one.
QeInstance *instanceOfObject(QeObj *object) {
    QeWorld *world = object ? object->node.world : nullptr;
    return world && world->instance ? world->instance : qeGetCurrentInstance();
}

// Needs the render lock held. Besides the neighbours, both of the instance's own pointers to the
// label are mended, the list head and scouterLabel, since the label is freed next.
void unlink(QeLabel *label) {
    QeInstance *inst = label->instance;
    if (label->prev) label->prev->next = label->next;
    if (label->next) label->next->prev = label->prev;
    if (inst && inst->labels == label) inst->labels = label->next;
    if (inst && inst->scouterLabel == label) inst->scouterLabel = nullptr;
    label->next = label->prev = nullptr;
}

void destroyAll(QeInstance *inst) {
    if (!inst) return;
    LabelHold hold;
    // The head is read afresh each round because qeLabelWinDestroy unlinks it and moves
    // inst->labels on. That is what ends the loop.
    while (inst->labels)
        qeLabelWinDestroy(inst->labels);
}

// The first object of the subtree, itself first, with a shape leaf.
QeObj *firstShape(QeObj *object, int depth = 0) {
    // The depth limit bounds the recursion: nothing deeper than 1000 levels below the starting
    // object is searched.
    if (!object || depth > 1000) return nullptr;
    if (qeHasShapeLeaf(object)) return object;
    for (QeObjCell *c = object->child.head; c; c = c->next)
        if (QeObj *found = firstShape(c->obj, depth + 1)) return found;
    return nullptr;
}

enum { EDGE = 8 }; // pixels a label keeps off the view's right and bottom edges

// A label's lines are no wider than the view leaves room for, up to
// QE_LABEL_WRAP: a longer line would be cut at the view's edges (another's
// chat line over an avatar in a small window). Laid out again, sized and
// drawn anew when the room changed.
void fitWrap(QeLabel *label, const RECT &client) {
    // A view 240 pixels wide leaves room for 232; one 400 wide would leave 392, so the limit of
    // 320 applies.
    const int room = std::min(int(client.right) - EDGE, int(QE_LABEL_WRAP));
    // Views of 8 pixels or less leave the layout as it is. An unchanged room returns here too, so
    // the text is not laid out again at each placing.
    if (room <= 0 || !label->block || label->block->wrapWidth == room) return;
    qeWFsetTextBlockWrap(label->block, room, 1);
    label->width = qeWFgetTextBlockWidest(label->block);
    label->height = qeWFgetTextBlockHeight(label->block);
    if (!(label->flags & QE_LABEL_HIDDEN)) qeNoteWorldChange();
}

// Keeps a label inside the view's client area, whatever its anchoring: one
// standing over an object near an edge would be cut there.
void holdInside(const QeLabel *label, const RECT &client, POINT *p) {
    // With a view 240 wide and a label 100 wide at x 150, 150 + 100 + 4 reaches past 240, so x
    // becomes 132 and the label ends at 232.
    if (p->x + label->width + 4 >= client.right) p->x = client.right - label->width - EDGE;
    if (p->y + label->height + 2 >= client.bottom) p->y = client.bottom - label->height - 6;
    // Left and top are corrected last and so win over right and bottom: a label larger than the
    // view shows its beginning and loses its end.
    if (p->x < 0) p->x = 0;
    if (p->y < 0) p->y = 0;
}

void drawLabel(const QeLabel *label, QeDC *dc) {
    const QeTextStyle *style = label->style;
    const QeTextBlock *block = label->block;
    if (!style || !block) return;
    const int lineHeight = qeWFgetTextStyleLineHeight(style);
    if (style->flags & QE_TEXT_PATTERN) {
        // The background's rows through the pattern: every other one.
        for (int y = label->y; y < label->y + block->lineCount * lineHeight; y += 2) {
            RECT row{label->x, y, label->x + block->widest, y + 1};
            FillRect(dc, &row, style->background);
        }
    }
    SelectObject(dc, style->font);
    // Only the strokes of the letters are painted, so the pattern's rows or the 3-D picture stay
    // visible between them.
    SetBkMode(dc, TRANSPARENT);
    // Runs on through all paragraphs without a reset, one line height for each laid-out line.
    int y = label->y;
    for (const QeTextPara *p = block->first; p; p = p->next)
        for (const QeTextLine *l = p->lines; l; l = l->next, y += lineHeight) {
            // A line is a stretch of its paragraph's text, not a string of its own, so TextOutA is
            // given the count l->drawn.
            const char *text = p->text + l->start;
            // The shadow goes first, one pixel right and down, so that the coloured text lies over
            // it.
            if (style->flags & QE_TEXT_SHADOW) {
                SetTextColor(dc, 0x000000);
                TextOutA(dc, label->x + 1, y + 1, text, l->drawn);
            }
            SetTextColor(dc, p->colour);
            TextOutA(dc, label->x, y, text, l->drawn);
        }
}

// The renderer's painter: the current instance's labels over the frame.
void paintLabels(RwDrawSurface *surface) {
    if (!surface || !surface->pixels) return;
    QeDC *dc = qeWinCreatePixelDC(surface->pixels, surface->width, surface->height, surface->stride);
    if (!dc) return;
    qeLabelWinDrawAll(dc);
    qeWinDeletePixelDC(dc);
}

} // namespace

int qeLabelWinInit() {
    return 0;
}

void qeLabelWinTerm() {
    destroyAll(qeGetCurrentInstance());
}

void qeLabelWinInitInstance(QeInstance *inst) {
    if (!inst) return;
    // Drops whatever the list held without freeing it, so this has to run before the instance gets
    // its first label.
    inst->labels = nullptr;
    inst->labelsShown = 1;
}

void qeLabelWinTermInstance(QeInstance *inst) {
    destroyAll(inst);
}

QeLabel *qeLabelWinCreate(QeObj *object, QeLeaf *element, QeTextStyle *style, int kind) {
    QeInstance *inst = instanceOfObject(object);
    if (!inst) return nullptr;
    // Flags, prev, onScreen and the sizes are not assigned below: they start as qeNew leaves them,
    // and the flags are only ORed into.
    auto *label = qeNew<QeLabel>();
    if (!label) return nullptr;
    label->block = qeWFnewTextBlock(style);
    if (!label->block) {
        qeFree(label);
        return nullptr;
    }
    qeWFsetTextBlockWindow(label->block, windowOf(inst->frameWindow));
    qeWFsetTextBlockEscapes(label->block, 1);
    qeWFsetTextBlockWrap(label->block, QE_LABEL_WRAP, 1);
    label->instance = inst;
    label->style = style;
    label->kind = kind;
    label->object = object;
    label->element = element;
    // -1 marks a label not yet placed. qeLabelWinUpdatePos relies on it to let a QE_LABEL_ONCE
    // label take its first place.
    label->x = label->y = -1;
    // The lock is needed only from here: until it is linked, no other thread can reach the label.
    LabelHold hold;
    if (!inst->labelsShown) label->flags |= QE_LABEL_HIDDEN;
    label->next = inst->labels;
    if (inst->labels) inst->labels->prev = label;
    inst->labels = label;
    return label;
}

QeLabel *qeLabelWinCreateForObj(QeObj *object, QeTextStyle *style, int kind) {
    QeObj *shape = firstShape(object);
    return qeLabelWinCreate(object, shape ? shape->leaf : nullptr, style, kind);
}

int qeLabelWinDestroy(QeLabel *label) {
    if (!label) return -1;
    {
        // The hold ends with this block. Once unlinked, the label can no longer be found through
        // the instance, so it can be freed after the lock is given back, unless the caller holds
        // it anyway.
        LabelHold hold;
        unlink(label);
    }
    if (label->onScreen) qeNoteWorldChange(); // the next frame is without it
    qeWFdeleteTextBlock(label->block);
    qeFree(label);
    return 0;
}

QeLabel *qeLabelWinFind(QeObj *object, int kind) {
    QeInstance *inst = instanceOfObject(object);
    if (!inst) return nullptr;
    LabelHold hold;
    for (QeLabel *l = inst->labels; l; l = l->next)
        if (l->object == object && (kind == 0 || l->kind == kind)) return l;
    return nullptr;
}

int qeLabelWinDeleteObjLabels(QeObj *object) {
    QeInstance *inst = instanceOfObject(object);
    // A null object must stop here: instanceOfObject would answer with the current instance, and
    // labels made without an object would match.
    if (!inst || !object) return 0;
    LabelHold hold;
    for (QeLabel *l = inst->labels; l;) {
        // Read before the label may be destroyed, as l->next is gone afterwards.
        QeLabel *next = l->next;
        if (l->object == object) qeLabelWinDestroy(l);
        l = next;
    }
    return 0;
}

int qeLabelWinSetText(QeLabel *label, const char *text) {
    if (!label || !label->block) return -1;
    // The old text goes first, so a failed append leaves the label without it while width and
    // height keep their former values. The label is neither placed again nor is a new frame asked
    // for here; qeLabelWinRetextSpeech does both itself.
    qeWFclearTextBlock(label->block);
    if (qeWFappendText(label->block, text ? text : "", QE_TEXT_STYLE_COLOUR,
                       QE_TEXT_STYLE_COLOUR) != 0)
        return -1;
    label->width = qeWFgetTextBlockWidest(label->block);
    label->height = qeWFgetTextBlockHeight(label->block);
    return 0;
}

// The next successful qeLabelWinUpdatePos replaces this place. Any x other than -1 also makes a
// QE_LABEL_ONCE label count as already placed.
void qeLabelWinSetPos(QeLabel *label, int x, int y) {
    if (!label) return;
    label->x = x;
    label->y = y;
}

void qeLabelWinSet3DPos(QeLabel *label, const QeSFVec3f *position) {
    // Read only under QE_ANCHOR_POINT; the other anchorings take their point from the object's
    // box.
    if (label && position) label->position = *position;
}

void qeLabelWinSetAnchoring(QeLabel *label, int anchoring) {
    if (label) label->anchoring = anchoring;
}

void qeLabelWinSetFlags(QeLabel *label, int flags) {
    if (label) label->flags |= flags;
}

void qeLabelWinClearFlags(QeLabel *label, int flags) {
    if (label) label->flags &= ~flags;
}

// Each call starts the time anew: 3000 ms set at clock 10000 ends at 13000, and set again at 12000
// it ends at 15000.
void qeLabelWinSetTimer(QeLabel *label, unsigned ms) {
    if (!label) return;
    label->flags |= QE_LABEL_TIMED;
    label->expiresMs = qeClockMs() + ms;
}

int qeLabelWinSetObjPos(QeWorld *world, QeObj *object, POINT *point, int anchoring) {
    // QE_ANCHOR_POINT is refused as well, since it belongs to the label and not to the object;
    // qeLabelWinUpdatePos handles it before coming here.
    if (anchoring < QE_ANCHOR_CENTRE || anchoring > QE_ANCHOR_BOTTOM) {
        qeLogWarning("qeLabelWinSetObjPos: unknown geometry");
        return -1;
    }
    QeBoundingCube *box = qeGetBoundingCubeChecked(object);
    if (!world || !box || !point) return -1;
    const QeSFVec3f &lo = box->local_min, &hi = box->local_max;
    // Worked out in the object's own coordinates: a box from -1 to 1 has its centre at (0, 0, 0)
    // and its top at (0, 1, 0). As the transform follows, the top of a tilted object is tilted
    // with it.
    QeSFVec3f local{(lo.x + hi.x) / 2.0f, (lo.y + hi.y) / 2.0f, (lo.z + hi.z) / 2.0f};
    if (anchoring == QE_ANCHOR_TOP) local.y = hi.y;
    if (anchoring == QE_ANCHOR_BOTTOM) local.y = lo.y;
    QeRotateTrans wrt;
    getQeObjWRT(&wrt, object);
    QeSFVec3f p;
    qeRTtransformPoint(&wrt, &local, &p);
    int visible = 0;
    LabelHold hold;
    return project(world, &p, point, &visible) == 0 && visible ? 0 : -1;
}

// Finds the anchor's point in the view, turns it into the label's top left corner and asks for a
// new frame only if the picture changes. A result of 0 may also mean that a QE_LABEL_ONCE label
// was destroyed, so such a label must not be touched after the call.
int qeLabelWinUpdatePos(QeLabel *label) {
    if (!label || !label->instance) return -1;
    LabelHold hold;
    QeWorld *world = label->instance->currentWorld;
    POINT p{};
    int status = -1;
    if (label->anchoring == QE_ANCHOR_POINT) {
        int visible = 0;
        if (project(world, &label->position, &p, &visible) == 0 && visible) status = 0;
    } else {
        status = qeLabelWinSetObjPos(world, label->object, &p, label->anchoring);
    }
    // x and y keep the last place while the label is out of view; a frame is asked for only on the
    // change from shown to not shown.
    if (status != 0) {
        if (label->onScreen) qeNoteWorldChange();
        label->onScreen = 0;
        return -1;
    }
    const int wasOnScreen = label->onScreen;
    label->onScreen = 1;
    RECT client{};
    const bool inView = GetClientRect(windowOf(label->instance->viewWindow), &client);
    // Has to come before the centring, because a new wrap changes the width and height used there.
    if (inView) fitWrap(label, client);
    // A point at (120, 100) with a text of 60 by 16 pixels gives the corner (90, 84).
    p.x -= label->width / 2; // centred above the point
    p.y -= label->height;
    if (inView) holdInside(label, client, &p);
    // Compared after holdInside, so a label pressed against an edge counts as unmoved while its
    // point travels on beyond. One back from out of view at its old place still needs a frame.
    if (p.x == label->x && p.y == label->y) {
        if (!wasOnScreen) qeNoteWorldChange();
        return 0;
    }
    if ((label->flags & QE_LABEL_ONCE) && label->x != -1) return qeLabelWinDestroy(label);
    label->x = p.x;
    label->y = p.y;
    if (!(label->flags & QE_LABEL_HIDDEN)) qeNoteWorldChange();
    return 0;
}

void qeLabelWinUpdateAll() {
    QeInstance *inst = qeGetCurrentInstance();
    if (!inst) return;
    LabelHold hold;
    // One reading serves the whole pass, so all labels are judged by the same moment.
    const uint64_t now = qeClockMs();
    for (QeLabel *l = inst->labels; l;) {
        // Either branch below may destroy the label, the second through QE_LABEL_ONCE.
        QeLabel *next = l->next;
        // Tested before the hidden flag, so a hidden label runs out of time too.
        if ((l->flags & QE_LABEL_TIMED) && l->expiresMs <= now)
            qeLabelWinDestroy(l);
        else if (!(l->flags & QE_LABEL_HIDDEN) && (l->flags & (QE_LABEL_FOLLOW | QE_LABEL_ONCE)))
            qeLabelWinUpdatePos(l);
        l = next;
    }
}

void qeLabelWinDrawAll(QeDC *dc) {
    QeInstance *inst = qeGetCurrentInstance();
    if (!inst || !dc) return;
    LabelHold hold;
    if (!inst->labelsShown) return;
    // Newest first, so where labels overlap the older one is drawn later and lies on top.
    for (const QeLabel *l = inst->labels; l; l = l->next)
        if (l->onScreen && !(l->flags & QE_LABEL_HIDDEN)) drawLabel(l, dc);
}

void qeLabelWinHideAll() {
    if (QeInstance *inst = qeGetCurrentInstance()) {
        // The labels themselves are untouched: they are still placed and still expire, and only
        // qeLabelWinDrawAll skips them.
        inst->labelsShown = 0;
        qeNoteWorldChange();
    }
}

void qeLabelWinShowAll() {
    if (QeInstance *inst = qeGetCurrentInstance()) {
        inst->labelsShown = 1;
        qeNoteWorldChange();
    }
}

int qeLabelWinDue(QeInstance *inst) {
    if (!inst) return 0;
    LabelHold hold;
    const uint64_t now = qeClockMs();
    // Has to stay the same test as in qeLabelWinUpdateAll; otherwise a label reported here could
    // outlast the frame drawn to remove it.
    for (const QeLabel *l = inst->labels; l; l = l->next)
        if ((l->flags & QE_LABEL_TIMED) && l->expiresMs <= now) return 1;
    return 0;
}

namespace {

// The other parts' instance set-up and teardown, which these chain to.
void (*otherInit)(QeInstance *) = nullptr;
void (*otherTerm)(QeInstance *) = nullptr;

void initParts(QeInstance *inst) {
    if (otherInit) otherInit(inst);
    qeLabelWinInitInstance(inst);
}

// The reverse of the set-up: labels go first, as they point to the scouter's style without owning
// it, and the chained teardown runs last.
void termParts(QeInstance *inst) {
    qeLabelWinTermInstance(inst);
    qeScouterTermInstance(inst);
    if (otherTerm) otherTerm(inst);
}

} // namespace

void qeLabelWinRegister() {
    QeMainServices svc{};
    // On a second registration the service is already initParts; storing that as otherInit would
    // make initParts call itself without end. The same holds for termParts below.
    if (qeMainSvc().initInstanceParts != initParts) otherInit = qeMainSvc().initInstanceParts;
    if (qeMainSvc().termInstanceParts != termParts) otherTerm = qeMainSvc().termInstanceParts;
    svc.initInstanceParts = initParts;
    svc.termInstanceParts = termParts;
    svc.buildFrameParts = qeScouterInitInstance; // the labels' font
    qeSetMainServices(&svc);
    QeMainDialogs dialogs{};
    dialogs.setScouter = [](QeInstance *inst, int on) {
        // The scouter's switches take no instance and so need it selected first. It stays selected
        // afterwards.
        qeSelectInstance(inst);
        on ? qeScouterOn() : qeScouterOff();
    };
    qeSetMainDialogs(&dialogs);
    QeWT3DServices view{};
    view.updateLabels = qeLabelWinUpdateAll;
    view.pointerMoved = qeScouterMouseMoved;
    qeUFset3DServicesWT(&view);
    // Starts from the seam in force, so its other entries are kept and just the label one is
    // replaced.
    QeObjSeam obj = qeObjSeam();
    obj.labelWinDeleteObjLabels = [](QeObj *object) { qeLabelWinDeleteObjLabels(object); };
    qeSetObjSeam(&obj);
    QeOverlayPainters painters{};
    painters.labels = paintLabels;
    qeRenderSetOverlayPainters(&painters);
}

// ---- speech labels ----

void *qeLabelWinFindSpeech(QeObj *speaker, int kind) {
    // Without this check a null speaker would match a label of the current instance that has no
    // object.
    return speaker ? qeLabelWinFind(speaker, kind) : nullptr;
}

void qeLabelWinRetextSpeech(void *label, const char *text, int lifetimeMs) {
    auto *l = static_cast<QeLabel *>(label);
    if (!l) return;
    // Held over all the steps, so no frame is drawn between the emptied text and the new size and
    // place. The nested holds then take nothing.
    LabelHold hold;
    if (qeLabelWinSetText(l, text) != 0) {
        // A label whose new line could not be set is removed, not left empty over the speaker.
        qeLabelWinDestroy(l);
        return;
    }
    qeLabelWinSetTimer(l, unsigned(lifetimeMs));
    qeNoteWorldChange(); // the new text is drawn even where the place stays
    qeLabelWinUpdatePos(l);
}

void *qeLabelWinCreateSpeech(QeObj *speaker, const char *text, int kind, int anchoring, int flags,
                             int lifetimeMs) {
    QeInstance *inst = instanceOfObject(speaker);
    if (!speaker || !inst || !inst->scouterStyle) return nullptr; // no font: nothing to draw with
    LabelHold hold;
    QeLabel *label = qeLabelWinCreateForObj(speaker, inst->scouterStyle, kind);
    if (!label) return nullptr;
    if (qeLabelWinSetText(label, text) != 0) {
        qeLabelWinDestroy(label);
        return nullptr;
    }
    qeLabelWinSetAnchoring(label, anchoring);
    qeLabelWinSetFlags(label, flags);
    qeLabelWinSetTimer(label, unsigned(lifetimeMs));
    // Comes last because it needs the text's size and the anchoring. Even with QE_LABEL_ONCE this
    // first placing cannot destroy the label, since x is still -1, so the pointer returned is
    // good.
    qeLabelWinUpdatePos(label);
    return label;
}

void qeLabelWinRegisterSpeech() {
    const QeSpeechLabelHost host = {qeLabelWinFindSpeech, qeLabelWinRetextSpeech,
                                    qeLabelWinCreateSpeech};
    qeUFsetSpeechLabelHost(&host);
}
