// qescouter.cpp: the object scouter.
#include "qescouter.h"

#include "frontend.h"
#include "instance.h"
#include "message.h"
#include "qelabelwin.h"
#include "qeobj.h"
#include "qethread.h"
#include "qewftext.h"
#include "rftransfer.h"
#include "world.h"

#include <cstring>

namespace {

// "ＭＳ Ｐゴシック" in the Shift-JIS code page, as the face is named there.
const char kGothic[] = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";
const char kFallback[] = "ARIAL Italic";
enum { SCOUTER_HEIGHT = 16 };
constexpr COLORREF kGrey = 0x808080, kWhite = 0xFFFFFF;

// Whether the style's font carries the face asked for (a face that is not
// installed leaves it without).
bool carries(const QeTextStyle *style, const char *face) {
    LOGFONTA font{};
    return style && GetObjectA(style->font, sizeof font, &font) == int(sizeof font) &&
           std::strcmp(font.lfFaceName, face) == 0;
}

// The object, or its nearest ancestor, whose comment slot holds a text.
QeObj *commented(QeObj *object) {
    for (QeObj *o = object; o; o = o->parent)
        if (o->node.comment[QE_NODE_COMMENTS - 1]) return o;
    return nullptr;
}

// The scouter's label of the object, made when missing, showing text for
// three seconds more; null when it cannot be made.
QeLabel *showComment(QeInstance *inst, QeObj *holder, const char *text, const QePickResult &hit) {
    QeLabel *label = qeLabelWinFind(holder, QE_SCOUTER_KIND);
    if (label) {
        if (!label->block || !label->block->first || std::strcmp(label->block->first->text, text)) {
            if (qeLabelWinSetText(label, text) != 0) {
                qeLabelWinDestroy(label);
                return nullptr;
            }
        }
    } else {
        label = qeLabelWinCreate(holder, hit.object ? hit.object->leaf : nullptr,
                                 inst->scouterStyle, QE_SCOUTER_KIND);
        if (!label) return nullptr;
        if (qeLabelWinSetText(label, text) != 0) {
            qeLabelWinDestroy(label);
            return nullptr;
        }
        qeLabelWinSet3DPos(label, &hit.point);
        qeLabelWinSetAnchoring(label, QE_ANCHOR_POINT);
        qeLabelWinSetFlags(label, QE_LABEL_FOLLOW);
    }
    qeLabelWinSetTimer(label, QE_SCOUTER_MS);
    qeLabelWinUpdatePos(label);
    return label;
}

} // namespace

void qeScouterInitInstance(QeInstance *inst) {
    if (!inst || inst->scouterStyle) return;
    inst->scouterStyle = qeWFcreateTextStyle(kGothic, SCOUTER_HEIGHT, kGrey, kWhite, QE_TEXT_SHADOW);
    if (carries(inst->scouterStyle, kGothic)) return;
    qeWFdeleteTextStyle(inst->scouterStyle);
    inst->scouterStyle =
        qeWFcreateTextStyle(kFallback, SCOUTER_HEIGHT, kGrey, kWhite, QE_TEXT_SHADOW);
}

void qeScouterTermInstance(QeInstance *inst) {
    if (!inst) return;
    qeWFdeleteTextStyle(inst->scouterStyle);
    inst->scouterStyle = nullptr;
}

namespace {

// Switches the current instance's scouter, showing or hiding its label; the
// switch before.
int setScouter(int on) {
    QeInstance *inst = qeGetCurrentInstance();
    if (!inst) return 0;
    const int was = inst->avatarChooserOn;
    inst->avatarChooserOn = on;
    if (inst->scouterLabel) {
        on ? qeLabelWinClearFlags(inst->scouterLabel, QE_LABEL_HIDDEN)
           : qeLabelWinSetFlags(inst->scouterLabel, QE_LABEL_HIDDEN);
    }
    return was;
}

} // namespace

int qeScouterOn() {
    return setScouter(1);
}

int qeScouterOff() {
    return setScouter(0);
}

void qeScouterMouseMoved(HWND, unsigned, WPARAM, LPARAM position) {
    QeInstance *inst = qeGetCurrentInstance();
    QeWorld *world = inst ? inst->currentWorld : nullptr;
    if (!world || inst->avatarChooserOn != 1) return;
    const int x = int(int16_t(position & 0xFFFF)), y = int(int16_t(position >> 16 & 0xFFFF));
    QePickResult hit{};
    QeLabel *label = nullptr;
    if (qePickupQeShape(world, x, y, &hit) == 0 && hit.object) {
        // Under the render lock, which guards the labels: the task thread may
        // delete the object's labels with the object meanwhile.
        qeLockRender();
        if (QeObj *holder = commented(hit.object))
            label = showComment(inst, holder, holder->node.comment[QE_NODE_COMMENTS - 1], hit);
        qeUnlockRender();
    }
    inst->scouterLabel = label;
}

const char *qeGetObjComment(QeObj *object) {
    if (!object) {
        qeLogWarning("qeGetObjComment: parameter is NULL");
        return nullptr;
    }
    QeObj *holder = commented(object);
    return holder ? holder->node.comment[QE_NODE_COMMENTS - 1] : nullptr;
}

const char *qeGetObjName(QeObj *object) {
    if (!object) {
        qeLogWarning("qeGetObjName: parameter is NULL");
        return nullptr;
    }
    for (QeObj *o = object; o; o = o->parent)
        if (o->node.comment[1]) return o->node.comment[1];
    return nullptr;
}
