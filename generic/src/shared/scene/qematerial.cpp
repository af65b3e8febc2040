// qematerial.cpp: the material block of geometry leaves and its set, get and
// update operations on leaves, objects and subtrees.
#include "qematerial.h"

#include "gfmaterial.h"
#include "message.h"
#include "objseam.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"

#include <algorithm>
#include <cstring>

namespace {

// The colour attributes by code 1-4 and the float attributes by code 5-6.
constexpr QeMFColor QeMaterial::*kColors[] = {
    nullptr,
    &QeMaterial::ambient_color,
    &QeMaterial::diffuse_color,
    &QeMaterial::specular_color,
    &QeMaterial::emmisive_color,
};
constexpr QeMFFloat QeMaterial::*kFloats[] = {
    &QeMaterial::shininess,
    &QeMaterial::transparency,
};

bool isColorCode(int code) {
    return code >= QE_MATERIAL_AMBIENT_COLOR && code <= QE_MATERIAL_EMISSIVE_COLOR;
}
bool isFloatCode(int code) {
    return code == QE_MATERIAL_SHININESS || code == QE_MATERIAL_TRANSPARENCY;
}

QeMFColor *colorOf(QeMaterial *block, int code) {
    return &(block->*kColors[code]);
}
QeMFFloat *floatOf(QeMaterial *block, int code) {
    return &(block->*kFloats[code - QE_MATERIAL_SHININESS]);
}

template <class MF> void freeArray(MF *mf, const char *name) {
    if (mf->count != 0 && !mf->values) qeLogWarning("qeDeleteMaterial: %s is invalid\n", name);
    qeFree(mf->values);
}

// The messages of one of the two setters.
struct SetterText {
    const char *leafType;  // the leaf is no geometry leaf
    const char *attribute; // the code is not one of the setter's
    const char *value;     // the value counts entries it has no array for
    const char *memory;    // the new array cannot be had (fatal)
};
constexpr SetterText kColorText = {
    "qeSetLeafMaterialColor: LeafType is invalid\n",
    "qeSetLeafMaterialColor: attribute is invalid\n",
    "qeSetLeafMaterialColor: value is invalid\n",
    "qeSetLeafMaterialColor : qeMalloc Failure\n",
};
constexpr SetterText kFloatText = {
    "qeSetLeafMaterialFloat: LeafType is invalid\n",
    "qeSetLeafMaterialFloat: attribute is invalid\n",
    "qeSetLeafMaterialFloat: value is invalid\n",
    "qeSetLeafMaterialFloat : qeMalloc Failure\n",
};

// Makes the attribute a copy of the value. The new array is had before the
// old one goes, so that a failure leaves the attribute as it was; the value
// may be the attribute itself.
template <class MF> int copyInto(MF *slot, const MF *value, const SetterText &text) {
    using E = typename MF::Element;
    if (value->count != slot->count || (slot->count > 0 && !slot->values)) {
        E *fresh = nullptr;
        if (value->count > 0 && !(fresh = qeNew<E>(static_cast<size_t>(value->count)))) {
            qeFatalError("%s", text.memory);
            return -1;
        }
        qeFree(slot->values);
        slot->values = fresh;
        slot->count = value->count;
    }
    if (value->count > 0)
        std::memmove(slot->values, value->values, sizeof(E) * static_cast<size_t>(value->count));
    return 0;
}

// A block whose arrays are borrowed (a shallow copy's, or those of a face
// in its set's store) takes copies of its own before one of them changes
// size: freeing or growing a borrowed array would pull memory from under
// its owner. 0, or -1 with the block as it was.
int ownArrays(QeMaterial *block, const SetterText &text) {
    if (!block->shared) return 0;
    QeMaterial own{};
    if (qeGFcopyQeMaterial(&own, block) != 0) {
        qeDeleteMaterial(&own);
        qeFatalError("%s", text.memory);
        return -1;
    }
    *block = own;
    return 0;
}

// The common steps of both setters: checks, copy, renderer.
template <class MF>
int setLeafArray(QeLeaf *leaf, const MF *value, int code, bool codeFits,
                 MF *(*slotOf)(QeMaterial *, int), const SetterText &text) {
    if (!qeIsShapeLeaf(leaf)) {
        qeLogWarning("%s", text.leafType);
        return -1;
    }
    if (!codeFits) {
        qeLogWarning("%s", text.attribute);
        return -1;
    }
    if (!value || value->count < 0 || (value->count > 0 && !value->values)) {
        qeLogWarning("%s", text.value);
        return -1;
    }
    // A face sharing its set's block gets its own before the write.
    QeMaterial *block = qeOwnLeafMaterial(static_cast<QeShapeLeaf *>(leaf));
    if (!block) {
        qeFatalError("%s", text.memory);
        return -1;
    }
    // Arrays other leaves use too (2) are copied before any write.
    if ((value->count != slotOf(block, code)->count || block->shared == 2) &&
        ownArrays(block, text) != 0)
        return -1;
    if (copyInto(slotOf(block, code), value, text) != 0) return -1;
    return qeUpdateLeafMaterial(leaf);
}

bool firstLeafIsShape(const QeObj *obj) {
    return qeIsShapeLeaf(obj->leaf);
}

} // namespace

namespace {

// Entry e of a list as the renderer reads it: a list shorter than e reads
// its last entry.
// 1 when out of memory.
template <class MF> int copyEntries(MF *dst, const MF &src, int first, int n) {
    *dst = MF{};
    if (src.count < 1 || !src.values || n < 1) return 0;
    using E = typename MF::Element;
    dst->values = qeNew<E>(static_cast<size_t>(n));
    if (!dst->values) return 1;
    dst->count = n;
    for (int i = 0; i < n; ++i)
        dst->values[i] = src.values[std::min(first + i, src.count - 1)];
    return 0;
}

} // namespace

// The entries a face of a set reads: one per vertex under a per-vertex
// binding, else one.
int qeLeafEntryCount(const QeShapeLeaf *leaf) {
    if (leaf->type != QE_LEAF_FACE) return std::max(leaf->material->numMaterials, 1);
    const auto *face = static_cast<const QeFace *>(leaf);
    const bool perVertex = face->faceWord0 == 6 || face->faceWord0 == 7;
    return perVertex ? std::max(qeFaceIndex(face, QE_FACE_COORD_INDEX).count, 1) : 1;
}

int qeCopyLeafEntries(QeMaterial *dst, const QeShapeLeaf *leaf) {
    qeDeleteMaterial(dst);
    const QeMaterial &from = *leaf->material;
    const int first = leaf->materialEntry, n = qeLeafEntryCount(leaf);
    int missing = 0;
    missing |= copyEntries(&dst->ambient_color, from.ambient_color, first, n);
    missing |= copyEntries(&dst->diffuse_color, from.diffuse_color, first, n);
    missing |= copyEntries(&dst->specular_color, from.specular_color, first, n);
    missing |= copyEntries(&dst->emmisive_color, from.emmisive_color, first, n);
    missing |= copyEntries(&dst->shininess, from.shininess, first, n);
    missing |= copyEntries(&dst->transparency, from.transparency, first, n);
    missing |= copyEntries(&dst->specularpower, from.specularpower, first, n);
    dst->numMaterials = n;
    dst->ambientIntensity = from.ambientIntensity;
    if (!missing) return 0;
    qeDeleteMaterial(dst);
    return -1;
}

QeMaterial *qeOwnLeafMaterial(QeShapeLeaf *leaf) {
    const bool shared = leaf->flags & QE_LEAF_SHARED_MATERIAL;
    if (leaf->material && !shared) return leaf->material;
    auto *own = qeNew<QeMaterial>();
    if (!own) return nullptr;
    if (shared && leaf->material && qeCopyLeafEntries(own, leaf) != 0) {
        qeDeleteMaterial(own);
        qeFree(own);
        return nullptr;
    }
    leaf->material = own;
    leaf->materialEntry = 0;
    leaf->flags &= ~QE_LEAF_SHARED_MATERIAL;
    return own;
}

void qeDropLeafMaterial(QeShapeLeaf *leaf) {
    if (leaf->material && !(leaf->flags & QE_LEAF_SHARED_MATERIAL)) {
        qeDeleteMaterial(leaf->material);
        qeFree(leaf->material);
    }
    leaf->material = nullptr;
    leaf->materialEntry = 0;
    leaf->flags &= ~QE_LEAF_SHARED_MATERIAL;
}

void qeInitMaterial(QeMaterial *block) {
    *block = QeMaterial{};
}

void qeDeleteMaterial(QeMaterial *block) {
    if (block->shared) {
        qeInitMaterial(block); // the arrays are another block's, which frees them
        return;
    }
    freeArray(&block->ambient_color, "ambient_color");
    freeArray(&block->diffuse_color, "diffuse_color");
    freeArray(&block->specular_color, "specular_color");
    freeArray(&block->emmisive_color, "emmisive_color");
    freeArray(&block->shininess, "shininess");
    freeArray(&block->transparency, "transparency");
    freeArray(&block->specularpower, "specularpower");
    // Nothing may point at the freed arrays: a geometry record's own clear
    // empties the block again after the leaf deletion did.
    qeInitMaterial(block);
}

// ---- colour arrays ----

QeSFColor *qeNewColorArray(int n) {
    if (n < 1) return nullptr;
    return qeNew<QeSFColor>(static_cast<size_t>(n));
}

QeMFColor *qeNewQeMFColor(int n) {
    auto *mf = qeNew<QeMFColor>();
    if (mf && n > 0 && !(mf->values = qeNewColorArray(n))) {
        qeFree(mf);
        mf = nullptr;
    }
    if (!mf) {
        qeFatalError("qeNewQeMFColor: qeMalloc failed\n");
        return nullptr;
    }
    mf->count = n > 0 ? n : 0;
    return mf;
}

void qeDeleteQeMFColor(QeMFColor *mfColor) {
    if (!mfColor) return;
    qeFree(mfColor->values);
    qeFree(mfColor);
}

int qeSetQeMFColor(QeMFColor *mfColor, int i, float r, float g, float b) {
    if (!mfColor || !mfColor->values || i < 0 || i >= mfColor->count) {
        qeLogWarning("qeSetQeMFColor: index %d is out of range (%d colours).", i,
                     mfColor ? mfColor->count : 0);
        return -1;
    }
    mfColor->values[i] = {r, g, b};
    return 0;
}

int qeGetQeMFColor(const QeMFColor *mfColor, int i, float *r, float *g, float *b) {
    if (!mfColor || !mfColor->values || i < 0 || i >= mfColor->count) {
        qeLogWarning("qeGetQeMFColor: index %d is out of range (%d colours).", i,
                     mfColor ? mfColor->count : 0);
        return -1;
    }
    *r = mfColor->values[i].r;
    *g = mfColor->values[i].g;
    *b = mfColor->values[i].b;
    return 0;
}

// ---- setting ----

int qeSetLeafMaterialColor(QeLeaf *leaf, const QeMFColor *value, int code) {
    return setLeafArray(leaf, value, code, isColorCode(code), colorOf, kColorText);
}

int qeSetLeafMaterialFloat(QeLeaf *leaf, const QeMFFloat *value, int code) {
    return setLeafArray(leaf, value, code, isFloatCode(code), floatOf, kFloatText);
}

int qeSetLeafMaterial(QeLeaf *leaf, const void *value, int code) {
    if (isColorCode(code))
        return qeSetLeafMaterialColor(leaf, static_cast<const QeMFColor *>(value), code);
    if (isFloatCode(code))
        return qeSetLeafMaterialFloat(leaf, static_cast<const QeMFFloat *>(value), code);
    qeLogWarning("qeSetLeafMaterial: attribute is invalid\n");
    return -1;
}

int qeSetObjMaterial(QeObj *obj, const void *value, int code) {
    if (!obj) return -1;
    if (!firstLeafIsShape(obj)) {
        for (QeObjCell *c = obj->child.head; QeObj *child = qeNextQeObjInList(&c);)
            qeSetObjMaterial(child, value, code);
        return 0;
    }
    for (QeLeaf *leaf = obj->leaf; leaf; leaf = leaf->next)
        if (qeSetLeafMaterial(leaf, value, code) != 0) return -1;
    return 0;
}

int qeSetMaterialInTree(QeObj *obj, const void *value, int code) {
    if (!obj) return -1;
    if (qeSetObjMaterial(obj, value, code) != 0) return -1;
    for (QeObjCell *c = obj->child.head; QeObj *child = qeNextQeObjInList(&c);)
        if (qeSetMaterialInTree(child, value, code) != 0) return -1;
    return 0;
}

// ---- getting ----

void *qeGetLeafMaterial(QeLeaf *leaf, int code) {
    if (!qeIsShapeLeaf(leaf)) return nullptr;
    // A face sharing its set's block answers with the set's lists, which it
    // reads from its first entry on.
    QeMaterial *block = static_cast<QeShapeLeaf *>(leaf)->material;
    if (!block) return nullptr;
    if (isColorCode(code)) return colorOf(block, code);
    if (isFloatCode(code)) return floatOf(block, code);
    qeLogWarning("qeGetLeafMaterial: attribute is invalid\n");
    return nullptr;
}

void *qeGetObjMaterial(QeObj *obj, int code) {
    if (!obj) return nullptr;
    for (QeLeaf *leaf = obj->leaf; leaf; leaf = leaf->next)
        if (void *record = qeGetLeafMaterial(leaf, code)) return record;
    return nullptr;
}

void *qeGetMaterialInTree(QeObj *obj, int code) {
    if (!obj) return nullptr;
    if (void *record = qeGetObjMaterial(obj, code)) return record;
    for (QeObjCell *c = obj->child.head; QeObj *child = qeNextQeObjInList(&c);)
        if (void *record = qeGetMaterialInTree(child, code)) return record;
    return nullptr;
}

// ---- telling the renderer ----

int qeUpdateLeafMaterial(QeLeaf *leaf) {
    return qeObjSeam().renderSetMaterial(leaf);
}

int qeUpdateObjMaterial(QeObj *obj) {
    if (!obj) return -1;
    if (!firstLeafIsShape(obj)) return 0;
    for (QeLeaf *leaf = obj->leaf; leaf; leaf = leaf->next)
        if (qeUpdateLeafMaterial(leaf) != 0) return -1;
    return 0;
}

int qeUpdateMaterialInTree(QeObj *obj) {
    if (!obj) return -1;
    if (qeUpdateObjMaterial(obj) != 0) return -1;
    for (QeObjCell *c = obj->child.head; QeObj *child = qeNextQeObjInList(&c);)
        if (qeUpdateObjMaterial(child) != 0) return -1;
    return 0;
}

// ---- one entry point per attribute and operation ----

#define QE_MATERIAL_DEFINE(Name, Record, code)                                                     \
    int qeSetLeaf##Name(QeLeaf *leaf, const Record *value) {                                       \
        return qeSetLeafMaterial(leaf, value, code);                                               \
    }                                                                                              \
    int qeSetObj##Name(QeObj *obj, const Record *value) {                                          \
        return qeSetObjMaterial(obj, value, code);                                                 \
    }                                                                                              \
    int qeSet##Name##InTree(QeObj *obj, const Record *value) {                                     \
        return qeSetMaterialInTree(obj, value, code);                                              \
    }                                                                                              \
    Record *qeGetLeaf##Name(QeLeaf *leaf) {                                                        \
        return static_cast<Record *>(qeGetLeafMaterial(leaf, code));                               \
    }                                                                                              \
    Record *qeGetObj##Name(QeObj *obj) {                                                           \
        return static_cast<Record *>(qeGetObjMaterial(obj, code));                                 \
    }                                                                                              \
    Record *qeGet##Name##InTree(QeObj *obj) {                                                      \
        return static_cast<Record *>(qeGetMaterialInTree(obj, code));                              \
    }
QE_MATERIAL_ATTRIBUTES(QE_MATERIAL_DEFINE)
#undef QE_MATERIAL_DEFINE
