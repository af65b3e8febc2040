// geomfield.cpp: the field setters and getters of the geometry node types,
// each a table of its fields run through the frame of objframe.h.
#include "geomfield.h"

#include "boundcube.h"
#include "funmf.h"
#include "message.h"
#include "mwshap.h"
#include "objext.h"
#include "objframe.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "vrml.h"

#include <cstdint>

namespace {

using namespace qeframe;

// Sets and reads the fields of geometry nodes by field id. Each node type has a table of rows
// giving a field's data type and how a set and a get are answered; the lambdas passed to
// dispatchSet and dispatchGet supply the rows marked apply and give. A setter clears the object's
// bounding cube, finds the leaf or extension that holds the values, and makes the change inside
// rebuilding. Getters clear their outputs first and mostly hand out the address of the stored
// value itself. IndexedFaceSet, IndexedLineSet and PointSet have tables but no field that can be
// changed or read.
constexpr int kBool = qeGEsfBool;
constexpr int kFloat = qeGEsfFloat;
constexpr int kInt = qeGEsfInt32;

// The renderer holds a part of a shape object when the object or its first
// leaf has a handle.
bool isBuilt(const QeObj *obj) {
    // The setters evaluate this as an argument to rebuilding, so it describes the object before
    // the field changes. An object without leaves counts as built only through its own handle.
    return obj->rendering || (obj->leaf && obj->leaf->rendering);
}

// A getter's outputs before it answers: nothing handed out, data type 0.
void clearOutputs(int *dataType, void **value) {
    *dataType = 0;
    *value = nullptr;
}

// The object's first leaf when it is of the type, else null after "%s : no %s leaf.".
template <class T> T *firstLeafOf(QeObj *obj, int type, const char *name, const char *what) {
    // Only the head of the chain is looked at; a matching leaf further down is not found. The type
    // test is what makes the cast valid.
    if (obj->leaf && obj->leaf->type == type) return static_cast<T *>(obj->leaf);
    qeLogWarning("%s : no %s leaf.", name, what);
    return nullptr;
}

// Copies an MF value in, unless it is the stored value itself handed back.
template <class MF> int copyIn(MF *dst, void *value, int (*copy)(MF *, const MF *)) {
    // Getters hand out the address of the stored list, so a caller may pass that same pointer back
    // to the setter. Source and destination are then one list and the result is 0 without a copy;
    // the call still runs inside the setter's rebuilding.
    const auto *src = static_cast<const MF *>(value);
    return src == dst ? 0 : copy(dst, src);
}

// Nothing is checked here: value must point to a 32-bit integer. Flags and the grid's dimensions
// are both stored in this form.
void storeInt(int32_t *slot, const void *value) {
    *slot = *static_cast<const int32_t *>(value);
}
// As storeInt, for a value that must point to a float.
void storeFloat(float *slot, const void *value) {
    *slot = *static_cast<const float *>(value);
}

// ---- IndexedFaceSet, IndexedLineSet, PointSet ----

constexpr FieldRow kFaceSetRows[] = {
    {qeGEfieldCcw, kBool, Set::notImplTight, Get::notImplemented},
    {qeGEfieldColor, qeGEsfNode, Set::notImplTight, Get::notImplemented},
    {qeGEfieldColorIndex, qeGEmfInt32, Set::notImplTight, Get::notImplemented},
    {qeGEfieldColorPerVertex, kBool, Set::notImplTight, Get::notImplemented},
    {qeGEfieldConvex, kBool, Set::notImplTight, Get::notImplemented},
    {qeGEfieldCoord, qeGEsfNode, Set::notImplTight, Get::notImplemented},
    {qeGEfieldCoordIndex, qeGEmfInt32, Set::notImplTight, Get::notImplemented},
    {qeGEfieldCreaseAngle, kFloat, Set::notImplTight, Get::notImplemented},
    {qeGEfieldNormal, qeGEsfNode, Set::notImplTight, Get::notImplemented},
    {qeGEfieldNormalIndex, qeGEmfInt32, Set::notImplTight, Get::notImplemented},
    {qeGEfieldNormalPerVertex, kBool, Set::notImplTight, Get::notImplemented},
    {qeGEfieldSolid, kBool, Set::notImplTight, Get::notImplemented},
    {qeGEfieldTexCoord, qeGEsfNode, Set::notImplTight, Get::notImplemented},
    {qeGEfieldTexCoordIndex, qeGEmfInt32, Set::notImplTight, Get::notImplemented},
    {qeGEfieldSet_colorIndex, qeGEmfInt32, Set::notImplTight, Get::invalid},
    {qeGEfieldSet_coordIndex, qeGEmfInt32, Set::notImplTight, Get::invalid},
    {qeGEfieldSet_normalIndex, qeGEmfInt32, Set::notImplTight, Get::invalid},
    {qeGEfieldSet_texCoordIndex, qeGEmfInt32, Set::notImplTight, Get::invalid},
};
// The first two texts are the setName and getName that messages start with.
const Handler kFaceSet{"qeGFsetIndexedFaceSetField", "qeGFgetIndexedFaceSetField", "IndexedFaceSet",
                       kFaceSetRows};

// These rows refuse a set with Set::notImplemented, where the face set and the point set use
// Set::notImplTight; the two are distinct answers, so rows cannot simply be copied between the
// tables.
constexpr FieldRow kLineSetRows[] = {
    {qeGEfieldColor, qeGEsfNode, Set::notImplemented, Get::notImplemented},
    {qeGEfieldColorIndex, qeGEmfInt32, Set::notImplemented, Get::notImplemented},
    {qeGEfieldColorPerVertex, kBool, Set::notImplemented, Get::notImplemented},
    {qeGEfieldCoord, qeGEsfNode, Set::notImplemented, Get::notImplemented},
    {qeGEfieldCoordIndex, qeGEmfInt32, Set::notImplemented, Get::notImplemented},
    {qeGEfieldSet_colorIndex, qeGEmfInt32, Set::notImplemented, Get::invalid},
    {qeGEfieldSet_coordIndex, qeGEmfInt32, Set::notImplemented, Get::invalid},
};
const Handler kLineSet{"qeGFsetIndexedLineSetField", "qeGFgetIndexedLineSetField", "IndexedLineSet",
                       kLineSetRows};

constexpr FieldRow kPointSetRows[] = {
    {qeGEfieldColor, qeGEsfNode, Set::notImplTight, Get::notImplemented},
    {qeGEfieldCoord, qeGEsfNode, Set::notImplTight, Get::notImplemented},
};
const Handler kPointSet{"qeGFsetPointSetField", "qeGFgetPointSetField", "PointSet", kPointSetRows};

// Every row of these handlers is answered by the frame.
int setUnchanged(const Handler &h, QeNode *node, int fieldId, int dataType, void *value) {
    // The cube is cleared on each call, although no field of these nodes changes.
    qeClearBoundingCube(objOf(node));
    // The lambda only fills the parameter: none of the three tables has a Set::apply row. A row
    // changed to apply would get -1 from here until its node has a setter of its own.
    return dispatchSet(h, fieldId, dataType, value, [](int, void *) { return -1; });
}
// Takes no node, because none of these rows reads a value from one.
int getUnserved(const Handler &h, int fieldId, int *dataType, void **value) {
    clearOutputs(dataType, value);
    return dispatchGet(h, fieldId, dataType, value, [](int, void **) { return -1; });
}

// ---- ElevationGrid ----

constexpr FieldRow kGridRows[] = {
    {qeGEfieldCcw, kBool, Set::apply, Get::give},
    {qeGEfieldColor, qeGEsfNode, Set::notImplemented, Get::notImplemented},
    {qeGEfieldColorPerVertex, kBool, Set::apply, Get::give},
    {qeGEfieldCreaseAngle, kFloat, Set::apply, Get::give},
    {qeGEfieldHeight, qeGEmfFloat, Set::apply, Get::give},
    {qeGEfieldSet_height, qeGEmfFloat, Set::apply, Get::invalid},
    {qeGEfieldNormal, qeGEsfNode, Set::notImplemented, Get::notImplemented},
    {qeGEfieldNormalPerVertex, kBool, Set::apply, Get::give},
    {qeGEfieldSolid, kBool, Set::apply, Get::give},
    {qeGEfieldTexCoord, qeGEsfNode, Set::notImplemented, Get::notImplemented},
    {qeGEfieldXDimension, kInt, Set::apply, Get::give},
    {qeGEfieldXSpacing, kFloat, Set::apply, Get::give},
    {qeGEfieldZDimension, kInt, Set::apply, Get::give},
    {qeGEfieldZSpacing, kFloat, Set::apply, Get::give},
};
// height and set_height write the same list, but only height can be read; the eventIn's row
// answers a get with Get::invalid.
const Handler kGrid{"qeGFsetElevationGridField", "qeGFgetElevationGridField", "ElevationGrid",
                    kGridRows};

// Where a plain field of the grid lives (not height).
void *gridField(QeMwElevationGrid *g, int fieldId) {
    // The address comes back untyped, so the caller must cast it to the field's own type: float
    // for creaseAngle and the two spacings, int32_t for the flags and the two dimensions.
    switch (fieldId) {
    case qeGEfieldCcw:
        return &g->ccw;
    case qeGEfieldColorPerVertex:
        return &g->colorPerVertex;
    case qeGEfieldCreaseAngle:
        return &g->creaseAngle;
    case qeGEfieldNormalPerVertex:
        return &g->normalPerVertex;
    case qeGEfieldSolid:
        return &g->solid;
    case qeGEfieldXDimension:
        return &g->xDimension;
    case qeGEfieldXSpacing:
        return &g->xSpacing;
    case qeGEfieldZDimension:
        return &g->zDimension;
    // Any id without a case lands here. The callers therefore handle height before calling, and a
    // new row in kGridRows needs its own case, or it would read and write zSpacing.
    default: // zSpacing
        return &g->zSpacing;
    }
}

// ---- Sphere and Box ----

constexpr FieldRow kSphereRows[] = {
    {qeGEfieldRadius, kFloat, Set::apply, Get::give},
};
const Handler kSphere{"qeGFsetSphereField", "qeGFgetSphereField", "Sphere", kSphereRows};

constexpr FieldRow kBoxRows[] = {
    {qeGEfieldSize, qeGEsfVec3f, Set::apply, Get::give},
};
const Handler kBox{"qeGFsetBoxField", "qeGFgetBoxField", "Box", kBoxRows};

// The corner list the Box's faces share, or null when it has none.
QeMFVec3f *boxCorners(QeObj *obj) {
    // The first face decides: if its list is missing or too short, later faces are not tried.
    for (QeLeaf *l = obj->leaf; l; l = l->next)
        if (l->type == QE_LEAF_FACE) {
            QeMFVec3f *list = static_cast<QeFace *>(l)->coord;
            // setBoxCorners writes entries 0 to 7 without looking at count, so a shorter list must
            // be turned away here.
            return list && list->values && list->count >= 8 ? list : nullptr;
        }
    return nullptr;
}

// Corner signs in the order the faces index them.
constexpr float kCornerSigns[8][3] = {
    {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1},   {1, 1, 1},
    {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1},
};

void setBoxCorners(QeMFVec3f *corners, const QeSFVec3f &size) {
    // The box is centred on the origin, so each corner lies half a size away along each axis. A
    // size of 2 4 6 gives halves 1 2 3, which puts corner 0 at (-1, 2, 3) and corner 6 at (-1, -2,
    // -3).
    const float half[3] = {size.x / 2, size.y / 2, size.z / 2};
    // The entries are overwritten in place and in the order of kCornerSigns; another order would
    // join the wrong corners, since the faces refer to them by index.
    for (int i = 0; i < 8; ++i)
        corners->values[i] = QeSFVec3f{kCornerSigns[i][0] * half[0], kCornerSigns[i][1] * half[1],
                                       kCornerSigns[i][2] * half[2]};
}

// ---- Cone and Cylinder ----

// The fields their leaves take; the flags are reported, not applied.
constexpr FieldRow kConeLeafRows[] = {
    {qeGEfieldBottom, kBool, Set::apply, Get::give},
    {qeGEfieldSide, kBool, Set::apply, Get::give},
    {qeGEfieldBottomRadius, kFloat, Set::apply, Get::give},
    {qeGEfieldHeight, kFloat, Set::apply, Get::give},
};
constexpr FieldRow kCylinderLeafRows[] = {
    {qeGEfieldBottom, kBool, Set::apply, Get::give},
    {qeGEfieldSide, kBool, Set::apply, Get::give},
    {qeGEfieldTop, kBool, Set::apply, Get::give},
    {qeGEfieldRadius, kFloat, Set::apply, Get::give},
    {qeGEfieldHeight, kFloat, Set::apply, Get::give},
};
// These two handlers share their row tables with the leaf setters below. leafSetterOf pairs them
// by the address of the table, so a handler given its own copy of the rows would find no setter
// for its leaves.
const Handler kCone{"qeGFsetConeField", "qeGFgetConeField", "Cone", kConeLeafRows};
const Handler kCylinder{"qeGFsetCylinderField", "qeGFgetCylinderField", "Cylinder",
                        kCylinderLeafRows};

// One leaf type's setter: its name, its fields, and whether its report of an
// unsupported flag quotes the field's name.
struct LeafSetter {
    int leafType;   // the leaf type it serves
    Handler fields; // its name and fields
    bool quoted;    // "'bottom' field" rather than "bottom field"
};
// The getter names are empty because these handlers are used for setting only.
const LeafSetter kLeafSetters[] = {
    {QE_LEAF_CONE_SIDE, {"setConeSideLeafField", "", "Cone", kConeLeafRows}, false},
    {QE_LEAF_CONE_BOTTOM, {"setConeBottomLeafField", "", "Cone", kConeLeafRows}, false},
    {QE_LEAF_CYLINDER_SIDE, {"setCylinderSideLeafField", "", "Cylinder", kCylinderLeafRows}, false},
    {QE_LEAF_CYLINDER_BOTTOM,
     {"setCylinderBottomLeafField", "", "Cylinder", kCylinderLeafRows},
     true},
    {QE_LEAF_CYLINDER_TOP, {"setCylinderTopLeafField", "", "Cylinder", kCylinderLeafRows}, false},
};

// The setter of the leaf type among the handler's own (a Cone takes cone
// leaves, a Cylinder cylinder leaves); null for any other type.
const LeafSetter *leafSetterOf(const Handler &h, int leafType) {
    // Both the type and the table must match: a cone leaf in a Cylinder's chain has an entry here,
    // but with the cone's rows, so the result is null and setEachLeaf refuses the leaf.
    for (const LeafSetter &s : kLeafSetters)
        if (s.leafType == leafType && s.fields.rows.data() == h.rows.data()) return &s;
    return nullptr;
}

// A flag the leaves cannot change: reported, 14.
int unsupportedFlag(const LeafSetter &s, int fieldId) {
    qeLogWarning(s.quoted ? "%s: '%s' field is unsuppoterd yet."
                          : "%s: %s field is unsuppoterd yet.",
                 s.fields.setName, fieldName(fieldId));
    // setEachLeaf goes on after 14, so a flag set on a Cylinder with side, bottom and top leaves
    // is reported three times, each time under that leaf's setter name.
    return 14;
}

// A radius or a height into one leaf.
int applyToLeaf(const LeafSetter &s, QeLeaf *leaf, int fieldId, void *value) {
    // Must come before the read below: a flag's value is an integer and may not be read as a
    // float.
    if (fieldId == qeGEfieldBottom || fieldId == qeGEfieldSide || fieldId == qeGEfieldTop)
        return unsupportedFlag(s, fieldId);
    const float v = *static_cast<const float *>(value);
    // With the flags gone, only height and one radius field remain in either table, bottomRadius
    // for a Cone and radius for a Cylinder, so whatever is not height is the radius.
    const bool height = fieldId == qeGEfieldHeight;
    switch (leaf->type) {
    case QE_LEAF_CONE_SIDE: {
        auto *side = static_cast<QeConeSide *>(leaf);
        (height ? side->height : side->bottom_radius) = v;
        break;
    }
    case QE_LEAF_CYLINDER_SIDE: {
        auto *side = static_cast<QeCylinderSide *>(leaf);
        // The side has a radius at each end while the node has one, so both are written together.
        // The Cylinder getter relies on this when it reads top_radius alone.
        if (height)
            side->height = v;
        else
            side->top_radius = side->bottom_radius = v;
        break;
    }
    // leafSetterOf has already limited the types, so what arrives here is a cone bottom, a
    // cylinder bottom or a cylinder top, each of them a QeCircle. The circles keep the height as
    // well, which lets a getter answer from whichever leaf it finds.
    default: { // the circles
        auto *circle = static_cast<QeCircle *>(leaf);
        (height ? circle->height : circle->radius) = v;
        break;
    }
    }
    return 0;
}

// The field into every leaf of the chain in turn; a leaf's result other than
// 0 or 14 stops the walk. The last leaf's result.
int setEachLeaf(const Handler &h, QeObj *obj, int fieldId, int dataType, void *value) {
    // Without this test an empty chain would skip the loop and return 0, as if the field had been
    // set.
    if (!obj->leaf) {
        qeLogWarning("%s : no leaf.", h.setName);
        return -1;
    }
    int result = 0;
    for (QeLeaf *leaf = obj->leaf; leaf; leaf = leaf->next) {
        const LeafSetter *s = leafSetterOf(h, leaf->type);
        // The walk ends at the first foreign leaf, but leaves before it keep the new value;
        // nothing is rolled back.
        if (!s) {
            qeLogWarning("%s : invalid leaf type. 'No=%d'", h.setName, leaf->type);
            return -1;
        }
        // The frame runs once for each leaf, with the handler of that leaf's type, so its messages
        // carry the leaf setter's name and not h.setName.
        result = dispatchSet(s->fields, fieldId, dataType, value,
                             [&](int id, void *v) { return applyToLeaf(*s, leaf, id, v); });
        // 14 marks an unsupported flag and does not end the walk, so the remaining leaves report
        // it too.
        if (result != 0 && result != 14) break;
    }
    return result;
}

int setRound(const Handler &h, QeNode *node, int fieldId, int dataType, void *value) {
    QeObj *obj = objOf(node);
    qeClearBoundingCube(obj);
    // rebuilding encloses the whole walk, not each leaf, so the leaves change together within one
    // call.
    return rebuilding(obj, isBuilt(obj),
                      [&] { return setEachLeaf(h, obj, fieldId, dataType, value); });
}

// The first leaf of the chain of one of the types, or null.
QeLeaf *findLeaf(QeObj *obj, int typeA, int typeB = -1) {
    // Chain order decides, not the order of the arguments: with two types given, whichever leaf
    // stands first is returned. Callers after a single type leave typeB at -1.
    for (QeLeaf *l = obj->leaf; l; l = l->next)
        if (l->type == typeA || l->type == typeB) return l;
    return nullptr;
}

// A flag getter's answer in the calling thread's own cell: a Java thread and
// the task thread may read at once.
int handOutFlag(void **out, int32_t *cell, bool on) {
    *cell = on ? 1 : 0;
    // The caller receives the cell's address, so the cell must outlive the call; the getters keep
    // theirs static for this reason.
    return handOut(out, cell);
}

// The value of a leaf that the chain lacks: refused, nothing handed out.
int noLeaf(const char *name, const char *what) {
    qeLogWarning("%s : no %s leaf.", name, what);
    return -1;
}

// ---- Extrusion ----

constexpr FieldRow kExtrusionRows[] = {
    {qeGEfieldBeginCap, kBool, Set::apply, Get::give},
    {qeGEfieldCcw, kBool, Set::apply, Get::give},
    {qeGEfieldConvex, kBool, Set::apply, Get::give},
    {qeGEfieldCreaseAngle, kFloat, Set::apply, Get::give},
    {qeGEfieldCrossSection, qeGEmfVec2f, Set::apply, Get::give},
    {qeGEfieldSet_crossSection, qeGEmfVec2f, Set::apply, Get::invalid},
    {qeGEfieldEndCap, kBool, Set::apply, Get::give},
    {qeGEfieldOrientation, qeGEmfRotation, Set::apply, Get::give},
    {qeGEfieldSet_orientation, qeGEmfRotation, Set::apply, Get::invalid},
    {qeGEfieldScale, qeGEmfVec2f, Set::apply, Get::give},
    {qeGEfieldSet_scale, qeGEmfVec2f, Set::apply, Get::invalid},
    {qeGEfieldSolid, kBool, Set::apply, Get::give},
    {qeGEfieldSpine, qeGEmfVec3f, Set::apply, Get::give},
    {qeGEfieldSet_spine, qeGEmfVec3f, Set::apply, Get::invalid},
};
const Handler kExtrusion{"qeGFsetExtrusionField", "qeGFgetExtrusionField", "Extrusion",
                         kExtrusionRows};

// Where a field of the extrusion lives, its eventIn named by the field.
void *extrusionField(QeMwExtrusion *e, int fieldId) {
    // Like gridField, this gives an untyped address. applyExtrusion chooses the cast in a switch
    // of its own, so a new field needs a matching case in both.
    switch (fieldId) {
    case qeGEfieldBeginCap:
        return &e->beginCap;
    case qeGEfieldCcw:
        return &e->ccw;
    case qeGEfieldConvex:
        return &e->convex;
    case qeGEfieldCreaseAngle:
        return &e->creaseAngle;
    case qeGEfieldCrossSection:
    case qeGEfieldSet_crossSection:
        return &e->crossSection;
    case qeGEfieldEndCap:
        return &e->endCap;
    case qeGEfieldOrientation:
    case qeGEfieldSet_orientation:
        return &e->orientation;
    case qeGEfieldScale:
    case qeGEfieldSet_scale:
        return &e->scale;
    case qeGEfieldSolid:
        return &e->solid;
    // An id without a case would end up here and be treated as the spine.
    default: // spine, set_spine
        return &e->spine;
    }
}

int applyExtrusion(QeMwExtrusion *e, int fieldId, void *value) {
    void *at = extrusionField(e, fieldId);
    // The lists are grouped by element type, as each type has its own copy function, and that
    // function's result becomes the setter's result. Each eventIn shares the case of its field, so
    // set_spine and spine do the same.
    switch (fieldId) {
    case qeGEfieldCrossSection:
    case qeGEfieldSet_crossSection:
    case qeGEfieldScale:
    case qeGEfieldSet_scale:
        return copyIn(static_cast<QeMFVec2f *>(at), value, qeGFcopyMFVec2f);
    case qeGEfieldOrientation:
    case qeGEfieldSet_orientation:
        return copyIn(static_cast<QeMFRotation *>(at), value, qeGFcopyMFRotation);
    case qeGEfieldSpine:
    case qeGEfieldSet_spine:
        return copyIn(static_cast<QeMFVec3f *>(at), value, qeGFcopyMFVec3f);
    case qeGEfieldCreaseAngle:
        storeFloat(static_cast<float *>(at), value);
        return 0;
    // beginCap, ccw, convex, endCap and solid. A float field left without a case above would have
    // its bits stored as an integer.
    default: // the flags
        storeInt(static_cast<int32_t *>(at), value);
        return 0;
    }
}

} // namespace

// ---- IndexedFaceSet, IndexedLineSet, PointSet ----

int qeGFsetIndexedFaceSetField(QeNode *node, int fieldId, int dataType, void *value) {
    return setUnchanged(kFaceSet, node, fieldId, dataType, value);
}
int qeGFgetIndexedFaceSetField(QeNode *, int fieldId, int *dataType, void **value) {
    return getUnserved(kFaceSet, fieldId, dataType, value);
}
int qeGFsetIndexedLineSetField(QeNode *node, int fieldId, int dataType, void *value) {
    return setUnchanged(kLineSet, node, fieldId, dataType, value);
}
int qeGFgetIndexedLineSetField(QeNode *, int fieldId, int *dataType, void **value) {
    return getUnserved(kLineSet, fieldId, dataType, value);
}
int qeGFsetPointSetField(QeNode *node, int fieldId, int dataType, void *value) {
    return setUnchanged(kPointSet, node, fieldId, dataType, value);
}
int qeGFgetPointSetField(QeNode *, int fieldId, int *dataType, void **value) {
    return getUnserved(kPointSet, fieldId, dataType, value);
}

// ---- ElevationGrid ----

int qeGFsetElevationGridField(QeNode *node, int fieldId, int dataType, void *value) {
    QeObj *obj = objOf(node);
    // Done before the leaf is looked up, so the cube is cleared even when the call then fails with
    // -1.
    qeClearBoundingCube(obj);
    auto *grid = firstLeafOf<QeMwElevationGrid>(obj, QE_LEAF_ELEVATION_GRID, kGrid.setName,
                                                "elevation grid");
    if (!grid) return -1;
    return rebuilding(obj, isBuilt(obj), [&] {
        return dispatchSet(kGrid, fieldId, dataType, value, [&](int id, void *v) {
            // The list is taken out first: gridField has no case for it and would return the
            // address of zSpacing.
            if (id == qeGEfieldHeight || id == qeGEfieldSet_height)
                return copyIn(&grid->height, v, qeGFcopyMFFloat);
            // The caller's dataType selects the cast, so it must agree with the row's type:
            // creaseAngle, xSpacing and zSpacing are floats, and the remaining plain fields are
            // integers.
            if (dataType == kFloat)
                storeFloat(static_cast<float *>(gridField(grid, id)), v);
            else
                storeInt(static_cast<int32_t *>(gridField(grid, id)), v);
            return 0;
        });
    });
}

int qeGFgetElevationGridField(QeNode *node, int fieldId, int *dataType, void **value) {
    clearOutputs(dataType, value);
    auto *grid = firstLeafOf<QeMwElevationGrid>(objOf(node), QE_LEAF_ELEVATION_GRID, kGrid.getName,
                                                "elevation grid");
    if (!grid) return -1;
    return dispatchGet(kGrid, fieldId, dataType, value, [&](int id, void **out) {
        // set_height never gets this far, since its row is Get::invalid, so testing for height is
        // enough. What goes out is the address inside the leaf, which is the case copyIn watches
        // for when the list comes back.
        return handOut(out, id == qeGEfieldHeight ? &grid->height : gridField(grid, id));
    });
}

// ---- Sphere ----

int qeGFsetSphereField(QeNode *node, int fieldId, int dataType, void *value) {
    QeObj *obj = objOf(node);
    qeClearBoundingCube(obj);
    auto *sphere = firstLeafOf<QeSphere>(obj, QE_LEAF_SPHERE, kSphere.setName, "sphere");
    if (!sphere) return -1;
    return rebuilding(obj, isBuilt(obj), [&] {
        // The id is ignored because radius is the table's only row.
        return dispatchSet(kSphere, fieldId, dataType, value, [&](int, void *v) {
            storeFloat(&sphere->radius, v);
            return 0;
        });
    });
}

int qeGFgetSphereField(QeNode *node, int fieldId, int *dataType, void **value) {
    clearOutputs(dataType, value);
    auto *sphere = firstLeafOf<QeSphere>(objOf(node), QE_LEAF_SPHERE, kSphere.getName, "sphere");
    if (!sphere) return -1;
    return dispatchGet(kSphere, fieldId, dataType, value,
                       [&](int, void **out) { return handOut(out, &sphere->radius); });
}

// ---- Box ----

int qeGFsetBoxField(QeNode *node, int fieldId, int dataType, void *value) {
    QeObj *obj = objOf(node);
    // A Box keeps its size in an extension of the object, while its faces take their shape from a
    // shared corner list; a set has to change both. The extension is fetched first, so a failure
    // here leaves the bounding cube alone.
    auto *box = extensionOf<QeExtBox>(obj, QE_EXT_BOX, kBox.setName);
    if (!box) return -1;
    qeClearBoundingCube(obj);
    QeMFVec3f *corners = boxCorners(obj);
    // Only a field that has a row is refused here. An id without one goes on with corners still
    // null, so that dispatchSet gives its usual answer for an unknown field; the lambda, which
    // needs the corners, serves the size row only.
    if (!corners && rowOf(kBox, fieldId)) {
        // Without the list the faces cannot follow: the size stays as drawn.
        qeLogWarning("%s : the faces have no corner list.", kBox.setName);
        return -1;
    }
    return rebuilding(obj, isBuilt(obj), [&] {
        return dispatchSet(kBox, fieldId, dataType, value, [&](int, void *v) {
            // The size is stored first and the corners are worked out from the stored copy, so the
            // getter and the faces agree.
            box->size = *static_cast<const QeSFVec3f *>(v);
            setBoxCorners(corners, box->size);
            return 0;
        });
    });
}

int qeGFgetBoxField(QeNode *node, int fieldId, int *dataType, void **value) {
    clearOutputs(dataType, value);
    // Reading needs only the extension, so the size can be read even where the missing corner list
    // makes a set fail.
    auto *box = extensionOf<QeExtBox>(objOf(node), QE_EXT_BOX, kBox.getName);
    if (!box) return -1;
    return dispatchGet(kBox, fieldId, dataType, value,
                       [&](int, void **out) { return handOut(out, &box->size); });
}

// ---- Cone ----

int qeGFsetConeField(QeNode *node, int fieldId, int dataType, void *value) {
    return setRound(kCone, node, fieldId, dataType, value);
}

int qeGFgetConeField(QeNode *node, int fieldId, int *dataType, void **value) {
    // One cell for each flag, so that reading side does not overwrite a bottom value the same
    // thread still holds. A second read of the same flag does reuse its cell.
    static thread_local int32_t bottomCell, sideCell;
    clearOutputs(dataType, value);
    QeObj *obj = objOf(node);
    return dispatchGet(kCone, fieldId, dataType, value, [&](int id, void **out) {
        // The flags are not stored as such: a part counts as on when its leaf is in the chain. A
        // cone built without a bottom leaf answers 0 for bottom and 1 for side.
        if (id == qeGEfieldBottom)
            return handOutFlag(out, &bottomCell, findLeaf(obj, QE_LEAF_CONE_BOTTOM) != nullptr);
        if (id == qeGEfieldSide)
            return handOutFlag(out, &sideCell, findLeaf(obj, QE_LEAF_CONE_SIDE) != nullptr);
        // Either kind of leaf will do, since setEachLeaf writes radius and height into each leaf
        // of the chain; the first one found answers.
        QeLeaf *leaf = findLeaf(obj, QE_LEAF_CONE_SIDE, QE_LEAF_CONE_BOTTOM);
        if (!leaf) return noLeaf(kCone.getName, "cone");
        const bool height = id == qeGEfieldHeight;
        if (leaf->type == QE_LEAF_CONE_SIDE) {
            auto *side = static_cast<QeConeSide *>(leaf);
            return handOut(out, height ? &side->height : &side->bottom_radius);
        }
        // findLeaf was asked for two types and the side is ruled out above, so this is the bottom
        // circle.
        auto *circle = static_cast<QeCircle *>(leaf);
        return handOut(out, height ? &circle->height : &circle->radius);
    });
}

// ---- Cylinder ----

int qeGFsetCylinderField(QeNode *node, int fieldId, int dataType, void *value) {
    return setRound(kCylinder, node, fieldId, dataType, value);
}

int qeGFgetCylinderField(QeNode *node, int fieldId, int *dataType, void **value) {
    // Separate cells as in the Cone getter, with one more for the top.
    static thread_local int32_t bottomCell, sideCell, topCell;
    clearOutputs(dataType, value);
    QeObj *obj = objOf(node);
    return dispatchGet(kCylinder, fieldId, dataType, value, [&](int id, void **out) {
        switch (id) {
        case qeGEfieldBottom:
            // The pointer turns into the flag: a leaf found gives 1, null gives 0.
            return handOutFlag(out, &bottomCell, findLeaf(obj, QE_LEAF_CYLINDER_BOTTOM));
        case qeGEfieldSide:
            return handOutFlag(out, &sideCell, findLeaf(obj, QE_LEAF_CYLINDER_SIDE));
        case qeGEfieldTop:
            return handOutFlag(out, &topCell, findLeaf(obj, QE_LEAF_CYLINDER_TOP));
        default:
            break;
        }
        // Radius and height come from the chain's last leaf.
        QeLeaf *last = nullptr;
        // The range test needs the side to have the lowest number of the cylinder leaf types, the
        // top the highest, and no foreign type in between. Since last is overwritten at each
        // match, a side, bottom, top chain answers from the top circle.
        for (QeLeaf *l = obj->leaf; l; l = l->next)
            if (l->type >= QE_LEAF_CYLINDER_SIDE && l->type <= QE_LEAF_CYLINDER_TOP) last = l;
        if (!last) return noLeaf(kCylinder.getName, "cylinder");
        const bool height = id == qeGEfieldHeight;
        if (last->type == QE_LEAF_CYLINDER_SIDE) {
            auto *side = static_cast<QeCylinderSide *>(last);
            // top_radius can speak for both ends, because applyToLeaf sets the two alike.
            return handOut(out, height ? &side->height : &side->top_radius);
        }
        auto *circle = static_cast<QeCircle *>(last);
        return handOut(out, height ? &circle->height : &circle->radius);
    });
}

// ---- Extrusion ----

int qeGFsetExtrusionField(QeNode *node, int fieldId, int dataType, void *value) {
    QeObj *obj = objOf(node);
    qeClearBoundingCube(obj);
    auto *e = firstLeafOf<QeMwExtrusion>(obj, QE_LEAF_EXTRUSION, kExtrusion.setName, "extrusion");
    if (!e) return -1;
    // Lists and plain values alike are changed inside rebuilding, and a failed list copy comes
    // back as the setter's result.
    return rebuilding(obj, isBuilt(obj), [&] {
        return dispatchSet(kExtrusion, fieldId, dataType, value,
                           [&](int id, void *v) { return applyExtrusion(e, id, v); });
    });
}

int qeGFgetExtrusionField(QeNode *node, int fieldId, int *dataType, void **value) {
    clearOutputs(dataType, value);
    auto *e =
        firstLeafOf<QeMwExtrusion>(objOf(node), QE_LEAF_EXTRUSION, kExtrusion.getName, "extrusion");
    if (!e) return -1;
    // The eventIn rows are Get::invalid, so only the fields themselves reach the lambda. A list is
    // handed out by address; passing it back to the setter is the case that copyIn recognises.
    return dispatchGet(kExtrusion, fieldId, dataType, value,
                       [&](int id, void **out) { return handOut(out, extrusionField(e, id)); });
}
