// leafnew.cpp: the geometry and light leaf constructors.
#include "leafnew.h"

#include "message.h"
#include "mwshap.h"
#include "qealloc.h"

#include <algorithm>

namespace {

// The cast is unchecked: Record must be the record that qeNewShape makes for this type. A null
// result stays null through the cast.
template <class Record> Record *newShape(int type) {
    return static_cast<Record *>(qeNewShape(type));
}

// Serves the cone's bottom and both cylinder discs, which differ in type alone. The height is that
// of the whole solid, passed on by the callers.
QeLeaf *newCircleOf(int type, float radius, float height) {
    auto *circle = newShape<QeCircle>(type);
    if (!circle) return nullptr;
    circle->radius = radius;
    circle->height = height;
    return circle;
}

QeLeaf *newConeSideOf(float bottomRadius, float height) {
    auto *side = newShape<QeConeSide>(QE_LEAF_CONE_SIDE);
    if (!side) return nullptr;
    side->bottom_radius = bottomRadius;
    side->height = height;
    return side;
}

QeLeaf *newCylinderSideOf(float topRadius, float bottomRadius, float height) {
    auto *side = newShape<QeCylinderSide>(QE_LEAF_CYLINDER_SIDE);
    if (!side) return nullptr;
    side->top_radius = topRadius;
    side->bottom_radius = bottomRadius;
    side->height = height;
    return side;
}

// Builds a chain part by part; once a part fails, the chain is dropped.
struct Chain {
    QeLeaf *first = nullptr; // first part
    QeLeaf *last = nullptr;  // last part
    bool failed = false;     // a part could not be made

    // The first part lands in first, later ones in last->next, so the chain keeps the order of the
    // calls. A null leaf just marks the chain as failed; the parts already linked stay until
    // finish frees them.
    void add(QeLeaf *leaf) {
        if (!leaf) {
            failed = true;
            return;
        }
        (last ? last->next : first) = leaf;
        last = leaf;
    }
    QeLeaf *finish() {
        // When the very first part failed there is nothing to free, and first is already null.
        if (failed && first) {
            qeDeleteAllLeaf(first);
            first = nullptr;
        }
        return first;
    }
};

// QE_PARTS_ALL is a bit of its own, not the sum of the others: 0x1 asks for each part the solid
// has, while 0xA asks for the sides (0x2) and the bottom (0x8).
bool wants(int parts, int bit) {
    return (parts & QE_PARTS_ALL) || (parts & bit);
}

// One face of the cube: its normal and its corners, counter-clockwise seen
// from outside.
struct CubeFace {
    QeSFVec3f normal;  // outward normal
    int32_t corner[4]; // indices into the eight cube corners
};

// Each corner index occurs in three faces, and their normals fix its place: 0 is listed under +z,
// -x and +y, 5 under -z, +x and -y. The coordinate list used with these faces must number its
// corners the same way.
constexpr CubeFace kCubeFaces[6] = {
    {{0, 0, 1}, {1, 2, 3, 0}}, {{0, 0, -1}, {5, 6, 7, 4}}, {{-1, 0, 0}, {6, 1, 0, 7}},
    {{1, 0, 0}, {2, 5, 4, 3}}, {{0, 1, 0}, {0, 3, 4, 7}},  {{0, -1, 0}, {6, 5, 2, 1}},
};

QeLeaf *newCubeFace(const CubeFace &spec) {
    auto *face = static_cast<QeFace *>(qeNewFace());
    if (!face) return nullptr;
    QeSFVec3f *normal = qeSetFaceNormals(face, 1);
    // The index list is requested only once the normal exists, so the single null test below
    // covers both failures.
    int32_t *corners = normal ? qeSetFaceIndex(face, QE_FACE_COORD_INDEX, 4) : nullptr;
    if (!corners) {
        qeDeleteLeaf(face);
        return nullptr;
    }
    // The normals are looked up again instead of written through the earlier pointer: they share a
    // block with the index lists, and setting an index list may move them.
    qeFaceNormals(face).values[0] = spec.normal;
    face->faceNormal = spec.normal;
    face->orthogonal_normal_valid = 1;
    std::copy(spec.corner, spec.corner + 4, corners);
    return face;
}

// A light record of the type with the defaults every light has.
template <class Record> Record *newLight(int type, const char *failure) {
    auto *light = qeNew<Record>();
    if (!light) {
        qeFatalError("%s", failure);
        return nullptr;
    }
    light->type = type;
    light->on = 1;
    light->intensity = 1.0f;
    light->color = {1.0f, 1.0f, 1.0f};
    return light;
}

// The leaf records made by name, each with its own failure text.
struct NamedRecord {
    int type;            // leaf type of a new record
    const char *failure; // logged when memory runs out
};
// These values index kNamedRecords, so both lists must keep the same order: kCircle is 2 and picks
// the third entry.
enum { kConeSide, kCylinderSide, kCircle, kFace, kLine, kPointSet, kSphere };
constexpr NamedRecord kNamedRecords[] = {
    {QE_LEAF_CONE_SIDE, "qeGFnewQeConeSide: can not allocate memory."},
    {QE_LEAF_CYLINDER_SIDE, "qeGFnewQeCylinderSide: can not allocate memory."},
    {QE_LEAF_CIRCLE, "qeGFnewQeCircle: can not allocate memory."},
    {QE_LEAF_FACE, "qeGFnewQeFace: can not allocate memory."},
    {QE_LEAF_LINE, "qeGFnewQeLine: can not allocate memory."},
    {QE_LEAF_POINT_SET, "qeGFnewQePointSet: can not allocate memory."},
    {QE_LEAF_SPHERE, "qeGFnewQeSphere: can not allocate memory."},
};

template <class Record> Record *newNamedRecord(int which) {
    const NamedRecord &n = kNamedRecords[which];
    auto *leaf = static_cast<Record *>(qeMalloc(sizeof(Record)));
    // Status 0 means the texture and material parts are both in place. Otherwise the record goes
    // to the by-type delete, which also frees a part that was already made.
    if (leaf && qeGFinitShapeLeaf(leaf, n.type) == 0) return leaf;
    // A record without both parts is no leaf the renderer or a copy can take.
    if (leaf) qeGFdeleteQeLeafDescendant(leaf);
    qeLogWarning("%s", n.failure);
    return nullptr;
}

} // namespace

QeConeSide *qeGFnewQeConeSide() {
    return newNamedRecord<QeConeSide>(kConeSide);
}
QeCylinderSide *qeGFnewQeCylinderSide() {
    return newNamedRecord<QeCylinderSide>(kCylinderSide);
}
QeCircle *qeGFnewQeCircle() {
    return newNamedRecord<QeCircle>(kCircle);
}
QeFace *qeGFnewQeFace() {
    return newNamedRecord<QeFace>(kFace);
}
QeLine *qeGFnewQeLine() {
    return newNamedRecord<QeLine>(kLine);
}
QePointSet *qeGFnewQePointSet() {
    return newNamedRecord<QePointSet>(kPointSet);
}
QeSphere *qeGFnewQeSphere() {
    return newNamedRecord<QeSphere>(kSphere);
}

QeLeaf *qeNewLine() {
    return qeNewShape(QE_LEAF_LINE);
}

QeLeaf *qeNewFace() {
    auto *face = newShape<QeFace>(QE_LEAF_FACE);
    // newCubeFace builds on this constructor, so the cube's faces get face_type 1 as well;
    // qeGFnewQeFace does not set it.
    if (face) face->face_type = 1;
    return face;
}

QeLeaf *qeNewPointSet() {
    return qeNewShape(QE_LEAF_POINT_SET);
}

QeLeaf *qeNewSphere() {
    auto *sphere = newShape<QeSphere>(QE_LEAF_SPHERE);
    if (sphere) sphere->radius = 1.0f;
    return sphere;
}

QeLeaf *qeNewCircle() {
    return qeNewShape(QE_LEAF_CIRCLE);
}

QeLeaf *qeNewConeSide() {
    return qeNewShape(QE_LEAF_CONE_SIDE);
}

QeLeaf *qeNewCylinderSide() {
    return qeNewShape(QE_LEAF_CYLINDER_SIDE);
}

QeLeaf *qeNewAsciiText(int dialect) {
    auto *text = newShape<QeAsciiText>(QE_LEAF_ASCII_TEXT);
    if (!text) return nullptr;
    qeInitFontStyle(&text->font, dialect);
    // The leaf has a spacing of its own beside the one in its font part, which qeInitFontStyle
    // sets.
    text->spacing = 1.0f;
    return text;
}

// A null result need not mean that memory ran out: QE_PARTS_TOP alone (0x4) names no part of a
// cone, so the chain stays empty without having failed.
QeLeaf *qeNewConeParts(int parts, float bottomRadius, float height) {
    Chain chain;
    if (wants(parts, QE_PARTS_SIDES)) chain.add(newConeSideOf(bottomRadius, height));
    // After a failed side the bottom is not even tried, since finish would just free it again.
    if (!chain.failed && wants(parts, QE_PARTS_BOTTOM))
        chain.add(newCircleOf(QE_LEAF_CONE_BOTTOM, bottomRadius, height));
    return chain.finish();
}

// With parts 0xC, top radius 1 and bottom radius 2, the side is skipped and the chain is the top
// disc (type 6, radius 1) followed by the bottom disc (type 5, radius 2).
QeLeaf *qeNewCylinderParts(int parts, float topRadius, float bottomRadius, float height) {
    Chain chain;
    if (wants(parts, QE_PARTS_SIDES)) chain.add(newCylinderSideOf(topRadius, bottomRadius, height));
    if (!chain.failed && wants(parts, QE_PARTS_TOP))
        chain.add(newCircleOf(QE_LEAF_CYLINDER_TOP, topRadius, height));
    if (!chain.failed && wants(parts, QE_PARTS_BOTTOM))
        chain.add(newCircleOf(QE_LEAF_CYLINDER_BOTTOM, bottomRadius, height));
    return chain.finish();
}

QeLeaf *qeNewCubeFaces() {
    Chain chain;
    for (const CubeFace &spec : kCubeFaces) {
        chain.add(newCubeFace(spec));
        // Leaving at the first failure gives one warning per attempt; the faces built so far are
        // freed by finish.
        if (chain.failed) {
            qeLogWarning("qeNewCubeFaces: can not allocate memory.");
            break;
        }
    }
    return chain.finish();
}

QeLeaf *qeNewPointLight() {
    return newLight<QePointLight>(QE_LEAF_POINT_LIGHT, "qeNewPointLight: qeMalloc failed\n");
}

QeLeaf *qeNewSpotLight() {
    auto *spot = newLight<QeSpotLight>(QE_LEAF_SPOT_LIGHT, "qeNewSpotLight: qeMalloc failed\n");
    // newLight has already reported the failure, so null is simply passed on.
    if (!spot) return nullptr;
    // The angle is in radians, just under a quarter of pi, or about 45 degrees.
    spot->cutOffAngle = 0.785398f;
    spot->direction = {0.0f, 0.0f, -1.0f};
    return spot;
}

QeLeaf *qeNewDirectionalLight() {
    auto *light = newLight<QeDirectionalLight>(QE_LEAF_DIRECTIONAL_LIGHT,
                                               "qeNewDirectionalLight: qeMalloc failed\n");
    if (!light) return nullptr;
    light->direction = {0.0f, 0.0f, -1.0f};
    return light;
}
