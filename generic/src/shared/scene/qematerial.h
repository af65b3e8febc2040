// qematerial.h: the material block of a geometry leaf: the per-leaf colours
// and material floats the renderer turns into its materials, and the
// operations that set or get one attribute on a leaf, on an object's leaves
// or on a subtree, each followed by an update of the renderer.
//
// The Material node records and the Java binding change a shape's look
// through these operations; the object operations refuse a null object (-1 or
// null), as the binding may find no object for a Shape. A setting that cannot
// get memory for the new array leaves the attribute as it was, so a block
// never counts entries that it has no array for.
#pragma once

#include "funmf.h"

#include <cstdint>

struct QeLeaf;
struct QeObj;

// Attribute codes of the block.
enum QeMaterialCode : int {
    QE_MATERIAL_AMBIENT_COLOR = 1,
    QE_MATERIAL_DIFFUSE_COLOR = 2,
    QE_MATERIAL_SPECULAR_COLOR = 3,
    QE_MATERIAL_EMISSIVE_COLOR = 4,
    QE_MATERIAL_SHININESS = 5,
    QE_MATERIAL_TRANSPARENCY = 6,
};

// The block; every array is owned by it. QeMFColor is the counted colour
// array (count, then count RGB colours), QeMFFloat the counted float array.
struct QeMaterial {
    int32_t numMaterials;     // entries: one per face, per face vertex or one for the leaf;
                              // set by the leaf builders with the list sizes
    QeMFColor ambient_color;  // attribute 1
    QeMFColor diffuse_color;  // attribute 2
    QeMFColor specular_color; // attribute 3
    QeMFColor emmisive_color; // attribute 4
    QeMFFloat shininess;      // attribute 5
    QeMFFloat transparency;   // attribute 6
    QeMFFloat specularpower;  // freed with the block; nothing here sets it
    float ambientIntensity;   // for the whole block, from the Material node's colour mapping
    int32_t shared; // 1 when the arrays are borrowed from the block this was shallow-copied
                    // from (or a face set's store); 2 when other faces of the store use
                    // them too, so that a setting copies them before it writes
};

// Every count 0, every array null, ambient intensity 0.
void qeInitMaterial(QeMaterial *block);
// Frees every array (a shallow copy's borrowed arrays are only dropped) and
// leaves the block empty, as after qeInitMaterial. An
// array counted but missing logs "qeDeleteMaterial: <array> is invalid\n"
// (ambient_color, diffuse_color, specular_color, emmisive_color, shininess,
// transparency, specularpower).
void qeDeleteMaterial(QeMaterial *block);

// ---- colour arrays ----

// A zeroed array of n colours; null for n < 1 or out of memory.
QeSFColor *qeNewColorArray(int n);
// A record with n zeroed colours (none for n < 1); null after the fatal error
// "qeNewQeMFColor: qeMalloc failed\n".
QeMFColor *qeNewQeMFColor(int n);
// Frees the array and the record; null is ignored.
void qeDeleteQeMFColor(QeMFColor *mfColor);
// Colour i, for i in 0..count-1: 0; another index (or a record without array)
// logs "qeSetQeMFColor: index %d is out of range (%d colours)." (qeGetQeMFColor
// the same) and writes nothing, -1.
int qeSetQeMFColor(QeMFColor *mfColor, int i, float r, float g, float b);
int qeGetQeMFColor(const QeMFColor *mfColor, int i, float *r, float *g, float *b);

// ---- setting ----

// Codes 1-4 on a geometry leaf (types 1-13): the attribute becomes a copy of
// the value (a new array only when the count changes), then the renderer is
// told (its status is the result). -1 with "qeSetLeafMaterialColor: LeafType is
// invalid\n", "qeSetLeafMaterialColor: attribute is invalid\n", "...: value is
// invalid\n" (a count with no colours), or the fatal error
// "qeSetLeafMaterialColor : qeMalloc Failure\n" (the attribute unchanged).
int qeSetLeafMaterialColor(QeLeaf *leaf, const QeMFColor *value, int code);
// The same for codes 5-6 with float arrays, messages under
// "qeSetLeafMaterialFloat".
int qeSetLeafMaterialFloat(QeLeaf *leaf, const QeMFFloat *value, int code);
// Codes 1-4 take a QeMFColor, 5-6 a QeMFFloat; another code logs
// "qeSetLeafMaterial: attribute is invalid\n". 0 or -1.
int qeSetLeafMaterial(QeLeaf *leaf, const void *value, int code);
// An object whose first leaf is a geometry leaf: every leaf of its chain, -1
// at the first failure. Any other object: qeSetObjMaterial on each child (the
// results are not collected), 0.
int qeSetObjMaterial(QeObj *obj, const void *value, int code);
// qeSetObjMaterial on the object, then qeSetMaterialInTree on each child; -1
// at the first failure.
int qeSetMaterialInTree(QeObj *obj, const void *value, int code);

// ---- getting ----

// The attribute's record in the leaf's block (a QeMFColor for codes 1-4, a
// QeMFFloat for 5-6); null for a leaf that is not a geometry leaf, or, with
// "qeGetLeafMaterial: attribute is invalid\n", another code.
void *qeGetLeafMaterial(QeLeaf *leaf, int code);
// The first record a leaf of the object's chain gives, or null.
void *qeGetObjMaterial(QeObj *obj, int code);
// The object's, else the first found depth first among its children.
void *qeGetMaterialInTree(QeObj *obj, int code);

// ---- telling the renderer ----

// The renderer's status of applying the leaf's block.
int qeUpdateLeafMaterial(QeLeaf *leaf);
// For an object whose first leaf is a geometry leaf, each leaf of its chain
// until one fails (-1); 0 otherwise.
int qeUpdateObjMaterial(QeObj *obj);
// The object's update, then that of each direct child (one level); -1 at the
// first failure.
int qeUpdateMaterialInTree(QeObj *obj);

// ---- one entry point per attribute and operation ----

// (name, value record, code) of each attribute.
#define QE_MATERIAL_ATTRIBUTES(X)                                                                  \
    X(AmbientColor, QeMFColor, QE_MATERIAL_AMBIENT_COLOR)                                          \
    X(DiffuseColor, QeMFColor, QE_MATERIAL_DIFFUSE_COLOR)                                          \
    X(SpecularColor, QeMFColor, QE_MATERIAL_SPECULAR_COLOR)                                        \
    X(EmissiveColor, QeMFColor, QE_MATERIAL_EMISSIVE_COLOR)                                        \
    X(Shininess, QeMFFloat, QE_MATERIAL_SHININESS)                                                 \
    X(Transparency, QeMFFloat, QE_MATERIAL_TRANSPARENCY)

// qeSetLeaf<Name>, qeSetObj<Name>, qeSet<Name>InTree, qeGetLeaf<Name>,
// qeGetObj<Name>, qeGet<Name>InTree: the general operations with the code.
#define QE_MATERIAL_DECLARE(Name, Record, code)                                                    \
    int qeSetLeaf##Name(QeLeaf *leaf, const Record *value);                                        \
    int qeSetObj##Name(QeObj *obj, const Record *value);                                           \
    int qeSet##Name##InTree(QeObj *obj, const Record *value);                                      \
    Record *qeGetLeaf##Name(QeLeaf *leaf);                                                         \
    Record *qeGetObj##Name(QeObj *obj);                                                            \
    Record *qeGet##Name##InTree(QeObj *obj);
QE_MATERIAL_ATTRIBUTES(QE_MATERIAL_DECLARE)
#undef QE_MATERIAL_DECLARE
