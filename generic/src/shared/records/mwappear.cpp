// mwappear.cpp: the Appearance record.
#include "mwappear.h"

#include "message.h"
#include "mwmaterial.h"
#include "mwtexture.h"
#include "mwtxtf.h"
#include "objseam.h"
#include "qeassert.h"
#include "vrml.h"
#include "world.h"

#include <iterator>

namespace {

// The references are plain values to the frame: copies carry them as they
// are, and clearing frees nothing they name. Events never reach them through
// the frame (field id 0): the setter below copies into the records instead.
constexpr QeAttrField kFields[] = {
    QE_ATTR_FIELD(QeMwAppearance, 0, 0, value, material, nullptr),
    QE_ATTR_FIELD(QeMwAppearance, 0, 0, value, imageTexture, nullptr),
    QE_ATTR_FIELD(QeMwAppearance, 0, 0, value, movieTexture, nullptr),
    QE_ATTR_FIELD(QeMwAppearance, 0, 0, value, pixelTexture, nullptr),
    QE_ATTR_FIELD(QeMwAppearance, 0, 0, value, textureTransform, nullptr),
};

// Describes the plain Appearance to the shared record functions. Most functions below are thin
// wrappers that choose this table or the Dazu one by the record's node type and pass it on.
// Setting and getting a field are written out instead, because they work on the records an
// Appearance refers to.
const QeAttrKind kAppearance = {
    .vrmlType = qeGEvrmlAppearance,
    .size = sizeof(QeMwAppearance),
    .slot = QE_SLOT_APPEARANCE,
    .list = &QeWorld::appearanceNodes,
    .fields = kFields,
    .fieldCount = std::size(kFields),
    .names = QE_ATTR_KIND_NAMES(Appearance),
    .addFailed = "%s : fail to add a Appearance to world.",
    .noWorld = "%s : cannot remove the appearance from no world.",
    .setInvalid = "%s : invalid field kind. '%s'",
    .getInvalid = "%s : invalid field kind. '%s'",
    .newCopyFailed = nullptr,
    .notifyAfterInvalid = false,
    .store = nullptr,
    .notify = nullptr,
    .attached = nullptr,
};

// Dazu_Appearance records are Appearance records in every respect but their
// node type: same fields, slot, world list and messages.
QeAttrKind dazuKind() {
    // Starting from a copy keeps both kinds in step: a change to kAppearance carries over without
    // a second edit.
    QeAttrKind kind = kAppearance;
    kind.vrmlType = qeGEvrmlDazu_Appearance;
    return kind;
}
// Must stay below kAppearance: within one file, objects that need run-time initialisation get it
// in order of definition, and dazuKind() reads that table.
const QeAttrKind kDazuAppearance = dazuKind();

// The kind table of a record, by its node type.
const QeAttrKind &kindOf(const QeMwAppearance *node) {
    // Reads the node, so callers rule out null first. Any type other than Dazu_Appearance gets the
    // plain table.
    return node->base.node.vrmlType == qeGEvrmlDazu_Appearance ? kDazuAppearance : kAppearance;
}

constexpr const char *kSetName = "qeGFsetAppearanceField";
constexpr const char *kGetName = "qeGFgetAppearanceField";

QeMwAppearance *appearanceOf(QeNode *node) {
    // The cast needs the QeNode to lie at the very start of the record, and the type test admits
    // just the two node types that share this layout.
    QE_ASSERT(node != nullptr && (node->vrmlType == qeGEvrmlAppearance ||
                                  node->vrmlType == qeGEvrmlDazu_Appearance));
    return reinterpret_cast<QeMwAppearance *>(node);
}

// The value carries no type of its own here: the texture the Appearance already holds decides how
// it is read. The caller must therefore pass a record of that same kind. When both references are
// set, the image texture wins.
int copyTexture(QeMwAppearance *a, const void *value) {
    if (a->imageTexture)
        return qeGFcopyQeMwImageTexture(a->imageTexture,
                                        static_cast<const QeMwImageTexture *>(value));
    if (a->movieTexture)
        return qeObjSeam().copyQeMwMovieTexture(a->movieTexture,
                                                static_cast<const QeMwMovieTexture *>(value));
    qeLogWarning("%s: refarance pointer is null for texture.", kSetName);
    return -1;
}

} // namespace

QE_ATTR_DEFINE_NEW_INIT(Appearance, kAppearance)

QeMwAppearance *qeGFnewQeMwDazuAppearance() {
    // Both node types use the same C++ struct; only the table handed over makes this a
    // Dazu_Appearance.
    return reinterpret_cast<QeMwAppearance *>(qeGFnewAttrRecord(kDazuAppearance));
}

// Null is accepted and answers 0, unlike in the functions below, which assert. The kind is looked
// up before the delete, while the node type can still be read.
int qeGFdeleteQeMwAppearance(QeMwAppearance *node) {
    return node ? qeGFdeleteAttrRecord(kindOf(node), &node->base) : 0;
}
int qeGFclearQeMwAppearance(QeMwAppearance *node) {
    QE_ASSERT(node != nullptr);
    return qeGFclearAttrRecord(kindOf(node), &node->base);
}
QeMwAppearance *qeGFnewCopyQeMwAppearance(const QeMwAppearance *src) {
    QE_ASSERT(src != nullptr);
    // The kind comes from the source, so copying a Dazu_Appearance uses the Dazu table.
    return reinterpret_cast<QeMwAppearance *>(qeGFnewCopyAttrRecord(kindOf(src), &src->base));
}
int qeGFcopyQeMwAppearance(QeMwAppearance *dst, const QeMwAppearance *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    // The source's node type picks the table, not the destination's.
    const int status = qeGFcopyAttrRecord(kindOf(src), &dst->base, &src->base);
    // The copy shares the five records rather than copying them.
    qeLogWarning("%s : not implemented yet.", "qeGFcopyQeMwAppearance");
    return status;
}
int qeGFshallowCopyQeMwAppearance(QeMwAppearance *dst, const QeMwAppearance *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    return qeGFshallowCopyAttrRecord(kindOf(src), &dst->base, &src->base);
}
int qeGFattachAppearanceToShape(QeObj *obj, QeMwAppearance *node) {
    QE_ASSERT(obj != nullptr && node != nullptr);
    return qeGFattachAttrRecord(kindOf(node), obj, &node->base);
}
int qeGFdetachAppearanceFromShape(QeObj *obj, QeMwAppearance *node) {
    QE_ASSERT(obj != nullptr && node != nullptr);
    return qeGFdetachAttrRecord(kindOf(node), obj, &node->base);
}
int qeGFaddAppearanceToWorld(QeWorld *world, QeMwAppearance *node) {
    QE_ASSERT(world != nullptr && node != nullptr);
    return qeGFaddAttrRecordToWorld(kindOf(node), world, &node->base);
}
int qeGFremoveAppearanceFromWorld(QeMwAppearance *node) {
    QE_ASSERT(node != nullptr);
    return qeGFremoveAttrRecordFromWorld(kindOf(node), &node->base);
}

// Copies the value's contents into the record the Appearance already refers to and leaves the
// reference itself alone, so whoever else shares that record sees the change. With no record in
// place there is nothing to copy into, and the answer is -1. The value must be a record of the
// kind the field holds, since it is cast without a test.
int qeGFsetAppearanceField(QeNode *node, int fieldId, int dataType, void *value) {
    QeMwAppearance *a = appearanceOf(node);
    QE_ASSERT(dataType == qeGEsfNode && value != nullptr);
    switch (fieldId) {
    case qeGEfieldMaterial:
        if (!a->material) {
            qeLogWarning("%s: refarance pointer is null for Material.", kSetName);
            return -1;
        }
        return qeGFcopyQeMwMaterial(a->material, static_cast<const QeMwMaterial *>(value));
    case qeGEfieldTexture: return copyTexture(a, value);
    case qeGEfieldTextureTransform:
        if (!a->textureTransform) {
            qeLogWarning("%s: refarance pointer is null for textureTransform.", kSetName);
            return -1;
        }
        return qeGFcopyQeMwTextureTransform(a->textureTransform,
                                            static_cast<const QeMwTextureTransform *>(value));
    }
    qeLogWarning("%s : invalid field kind. '%s'", kSetName, qeGFattrFieldName(fieldId));
    return -1;
}

// Hands out the referenced record itself, not a copy, so changes made through the pointer show in
// the Appearance. On failure the type is 0 and the value null, as both are reset before the field
// is looked at.
int qeGFgetAppearanceField(QeNode *node, int fieldId, int *dataType, void **value) {
    QeMwAppearance *a = appearanceOf(node);
    QE_ASSERT(dataType != nullptr && value != nullptr);
    *dataType = 0;
    *value = nullptr;
    // Each case fills in the reference and the message for its absence, so that one test after the
    // switch serves all three fields.
    void *reference = nullptr;
    const char *missing = nullptr;
    switch (fieldId) {
    case qeGEfieldMaterial:
        reference = a->material;
        missing = "%s: refarance pointer is null for material.";
        break;
    case qeGEfieldTexture:
        // Image before movie, the same order as in copyTexture, so getting and setting act on the
        // same record. The cast gives both branches a common pointer type.
        reference = a->imageTexture ? static_cast<void *>(a->imageTexture) : a->movieTexture;
        missing = "%s: refarance pointer is null for texture.";
        break;
    case qeGEfieldTextureTransform:
        reference = a->textureTransform;
        missing = "%s: refarance pointer is null for textureTransform.";
        break;
    default:
        // Returns at once, because an unknown field has no missing message for the test below.
        qeLogWarning("%s : invalid field kind. '%s'", kGetName, qeGFattrFieldName(fieldId));
        return -1;
    }
    if (!reference) {
        // missing is used as the format itself: every case that reaches this point has set it to a
        // string with a single %s, filled by the function's name. A new case must do the same.
        qeLogWarning(missing, kGetName);
        return -1;
    }
    *dataType = qeGEsfNode;
    *value = reference;
    return 0;
}
