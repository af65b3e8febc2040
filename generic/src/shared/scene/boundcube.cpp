// boundcube.cpp: vector helpers and the lazily cached bounding boxes of scene objects.
#include "boundcube.h"

#include "facerays.h"
#include "message.h"
#include "mwshap.h"
#include "objchoice.h"
#include "objseam.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "textlines.h"
#include "toptree.h"
#include "vrml.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Held by value, both pointers null until qeSetTextMetrics is given a set;
// qeSetAsciiTextBoundingCube answers 0 while either is null.
QeTextMetrics gText{};

constexpr int kStackPoints = 12; // face and line boxes gather this many without allocating
constexpr float kTextUnit = 90.0f; // font metrics per text unit, as the glyph builder uses
constexpr int kVersion10 = 2;      // dialect word of a VRML 1.0 object

// The cube as the six local and six outer floats.
float *localOf(QeObj *obj) {
    // The code counts on the cube being twelve floats in a row: local min, local max, outer min,
    // outer max. This pointer covers the first six, and qeBoxIsLeftOut reads all twelve, so the
    // order of the fields must stay as it is.
    return &obj->boundingCube.local_min.x;
}

void setBox(float local[6], const QeSFVec3f &min, const QeSFVec3f &max) {
    const float v[6] = {min.x, min.y, min.z, max.x, max.y, max.z};
    std::copy(v, v + 6, local);
}

// local must already hold a box: leftover values would be taken in as part of the union. That is
// why callers copy the first box and widen from the second on.
void widen(float local[6], const float other[6]) {
    for (int i = 0; i < 3; ++i) {
        local[i] = std::min(local[i], other[i]);
        local[i + 3] = std::max(local[i + 3], other[i + 3]);
    }
}

// ---- face and line chains ----

// The geometry part shared by face and line leaves.
struct IndexedPoints {
    QeMFInt32 index;        // vertex indices, a view of the leaf's
    const QeMFVec3f *coord; // the coordinates they index
};

// Whatever is not a face is cast to a line, so the caller must have checked the type first, as
// chainBox does against its ChainKind.
IndexedPoints indexedOf(QeLeaf *leaf) {
    if (leaf->type == QE_LEAF_FACE) {
        auto *f = static_cast<QeFace *>(leaf);
        return {qeFaceIndex(f, QE_FACE_COORD_INDEX), f->coord};
    }
    auto *l = static_cast<QeLine *>(leaf);
    return {l->coordIndex, l->coord};
}

// The box of a chain of face (or line) leaves; the messages name the kind.
struct ChainKind {
    int type;
    const char *foreign;
    const char *noMemory;
    const char *empty;
};

const ChainKind kFaceChain = {QE_LEAF_FACE,
                              "qeSetFaceBoundingCube: QeFace is linked to another type of a leaf\n",
                              "qeSetFaceBoundingCube: cannot allocate memory.",
                              "qeSetFaceBoundingCube: empty leaves."};
const ChainKind kLineChain = {QE_LEAF_LINE,
                              "qeSetLineBoundingCube: QeLine is linked to another type of a leaf",
                              "qeSetLineBoundingCube: cannot allocate memory.",
                              "qeSetLineBoundingCube: empty leaves"};

// Gathers the indexed points of one leaf into buf; indices outside the
// coordinates are passed over. The number of points gathered.
int gather(const IndexedPoints &p, QeSFVec3f *buf) {
    // buf needs room for p.index.count points, the most that can be gathered. The range test also
    // drops the -1 that ends a polygon or line: indices 0, -1, 7 over four coordinates gather one
    // point.
    int n = 0;
    for (int k = 0; k < p.index.count; ++k) {
        const int i = p.index.values[k];
        if (i >= 0 && i < p.coord->count) buf[n++] = p.coord->values[i];
    }
    return n;
}

// Unites the boxes of the leaves in the chain, using the stack buffer for short leaves and one
// heap buffer, grown when needed, for longer ones. local is written once a leaf yields a point, so
// a result of 0 for an empty chain leaves it untouched.
int chainBox(QeLeaf *leaf, float local[6], const ChainKind &kind) {
    QeSFVec3f stack[kStackPoints];
    QeSFVec3f *heap = nullptr;
    int heapRoom = 0;
    bool any = false;
    for (; leaf; leaf = leaf->next) {
        // A foreign leaf ends the walk but not the result: the box of the leaves before it still
        // counts. The check has to come before indexedOf, which casts by type.
        if (leaf->type != kind.type) {
            qeLogWarning("%s", kind.foreign);
            break;
        }
        const IndexedPoints p = indexedOf(leaf);
        const int n = p.index.count;
        if (n <= 0 || !p.coord) continue;
        QeSFVec3f *buf = stack;
        if (n > kStackPoints) {
            // The old points are not needed again, so the buffer is freed before the larger one is
            // allocated instead of being copied. With leaves of 20, 15 and 30 indices it is
            // allocated for the first and the third, and the second reuses it.
            if (n > heapRoom) {
                qeFree(heap);
                heap = qeNew<QeSFVec3f>(n);
                heapRoom = heap ? n : 0;
                if (!heap) {
                    qeLogWarning("%s", kind.noMemory);
                    return 0;
                }
            }
            buf = heap;
        }
        const int got = gather(p, buf);
        // With no point gathered, buf[0] holds nothing from this leaf, and qeVectorMinMax needs at
        // least one point.
        if (got == 0) continue;
        QeSFVec3f min, max;
        qeVectorMinMax(buf, got, &max, &min);
        float box[6];
        setBox(box, min, max);
        // The first box overwrites local, whose contents on entry mean nothing; later ones are
        // merged into it.
        if (any)
            widen(local, box);
        else
            std::copy(box, box + 6, local);
        any = true;
    }
    qeFree(heap);
    if (!any) qeLogWarning("%s", kind.empty);
    return any ? 1 : 0;
}

// ---- text ----

int justificationCode(const char *s) {
    // The position in this table is the code: BEGIN 0, FIRST 1, MIDDLE 2, END 3. A missing or
    // empty word counts as BEGIN, an unknown one gives -1, which the text box later warns about.
    static const char *const kNames[] = {"BEGIN", "FIRST", "MIDDLE", "END"};
    if (!s || !*s) return 0;
    for (int i = 0; i < 4; ++i)
        if (std::strcmp(s, kNames[i]) == 0) return i;
    return -1;
}

// Major (along the line) and minor (across lines) justification; false for
// an unknown dialect.
bool textJustification(const QeAsciiText *text, int version, int *major, int *minor) {
    *major = *minor = 1;
    // The first string is the major justification, the second the minor. A string that is absent
    // leaves its code at the preset 1, FIRST.
    if (version == 1) {
        const QeMFString &j = text->font.justify;
        if (j.count >= 2) *minor = justificationCode(j.values[1]);
        if (j.count >= 1) *major = justificationCode(j.values[0]);
        return true;
    }
    if (version == 2) {
        // Maps the numeric field onto the same codes as the words, passing over FIRST: 0 becomes
        // BEGIN, 1 MIDDLE (2) and 2 END (3). Other values keep the preset 1, and minor stays 1 in
        // this dialect.
        static const int kMajor[] = {0, 2, 3};
        if (text->justification >= 0 && text->justification <= 2)
            *major = kMajor[text->justification];
        return true;
    }
    qeLogWarning("%s : %s %d", "qeSetAsciiTextBoundingCube()", "illegal versionType", version);
    return false;
}

// The lines with their widths and the lengths asked for, in the strings'
// order: the box is the same in the order they are drawn. False when a width
// fails.
bool textLines(QeAsciiText *text, std::vector<QeTextLine> *lines) {
    lines->assign(size_t(text->strings.count), QeTextLine{});
    for (int i = 0; i < text->strings.count; ++i) {
        float w = 0;
        if (gText.lineWidth(text, i, &w) != 0) return false;
        QeTextLine &line = (*lines)[size_t(i)];
        line.width = w * kTextUnit;
        // The list of lengths may be shorter than the list of strings; lines past its end keep the
        // length that QeTextLine{} starts with.
        if (i < text->widths.count && text->widths.values) line.length = text->widths.values[i];
    }
    return true;
}

// ---- the leaf table ----

using LeafBox = int (*)(QeLeaf *, float[6]);

struct LeafBoxRow {
    int type;
    LeafBox box; // null: a leaf without a box
};

// Searched by _qeSetLeafBoundingCube with the type of the first leaf. Cone and cylinder parts
// share a function because any of them may head the chain. A leaf type that has no box still needs
// its null row, or it is reported as unknown.
const LeafBoxRow kLeafBoxes[] = {
    {QE_LEAF_ASCII_TEXT, qeSetAsciiTextBoundingCube},
    {QE_LEAF_CONE_SIDE, qeSetConeBoundingCube},
    {QE_LEAF_CONE_BOTTOM, qeSetConeBoundingCube},
    {QE_LEAF_CYLINDER_SIDE, qeSetCylinderBoundingCube},
    {QE_LEAF_CYLINDER_BOTTOM, qeSetCylinderBoundingCube},
    {QE_LEAF_CYLINDER_TOP, qeSetCylinderBoundingCube},
    {QE_LEAF_FACE, qeSetFaceBoundingCube},
    {QE_LEAF_LINE, qeSetLineBoundingCube},
    {QE_LEAF_POINT_SET, qeSetPointSetBoundingCube},
    {QE_LEAF_SPHERE, qeSetSphereBoundingCube},
    {QE_LEAF_ELEVATION_GRID, qeSetElevationGridBoundingCube},
    {QE_LEAF_EXTRUSION, qeSetExtrusionBoundingCube},
    {QE_LEAF_POINT_LIGHT, nullptr},
    {QE_LEAF_SPOT_LIGHT, nullptr},
    {QE_LEAF_DIRECTIONAL_LIGHT, nullptr},
    {QE_LEAF_FOG, nullptr},
    {QE_LEAF_ORTHOGRAPHIC_CAMERA, nullptr},
    {QE_LEAF_PERSPECTIVE_CAMERA, nullptr},
    {QE_LEAF_VISIBILITY_SENSOR, nullptr},
    {QE_LEAF_PROXIMITY_SENSOR, nullptr},
    {QE_LEAF_TOUCH_SENSOR, nullptr},
    {QE_LEAF_PLANE_SENSOR, nullptr},
    {QE_LEAF_SPHERE_SENSOR, nullptr},
    {QE_LEAF_SOUND_SOURCE, nullptr},
    {QE_LEAF_SOUND, nullptr},
};

// The outer box from the local box and the local transform (p' = p R + T).
void computeOuter(QeObj *obj) {
    // Finds the extremes of the eight turned corners without transforming them all. It starts at
    // the image of the min corner and adds the three box edges as the rotation carries them, each
    // component going to the max if positive and to the min if negative.
    QeBoundingCube &c = obj->boundingCube;
    const QeRotateTrans &rt = obj->localRT;
    const float *lmin = &c.local_min.x, *lmax = &c.local_max.x;
    QeSFVec3f corner;
    qeRTtransformPoint(&rt, &c.local_min, &corner);
    float omin[3] = {corner.x, corner.y, corner.z}, omax[3] = {corner.x, corner.y, corner.z};
    for (int i = 0; i < 3; ++i) {
        const float size = lmax[i] - lmin[i];
        for (int j = 0; j < 3; ++j) {
            // Edge i is size times row i of the matrix, since points are row vectors here. For the
            // cube -1..1 turned 45 degrees about y, the x and z edges each contribute 1.414 in
            // size to x and to z, so both ranges become -1.414..1.414 while y stays -1..1.
            const float e = rt.r.m[3 * i + j] * size;
            (e >= 0 ? omax[j] : omin[j]) += e;
        }
    }
    c.p_local_min = {omin[0], omin[1], omin[2]};
    c.p_local_max = {omax[0], omax[1], omax[2]};
}

const float *cubeFloats(QeObj *obj) {
    // Brings the box up to date as a side effect, then exposes it as the twelve floats that
    // qeBoxIsLeftOut also takes.
    QeBoundingCube *c = qeGetBoundingCube(obj);
    return c ? &c->local_min.x : nullptr;
}

} // namespace

// ---- vectors ----

void qeVectorCross(const QeSFVec3f *a, const QeSFVec3f *b, QeSFVec3f *out) {
    // The product of two floats is exact in double, so nearly parallel vectors lose little in the
    // subtraction. All three components are computed before out is written.
    const double x = double(a->y) * b->z - double(b->y) * a->z;
    const double y = double(a->z) * b->x - double(b->z) * a->x;
    const double z = double(b->y) * a->x - double(a->y) * b->x;
    *out = {float(x), float(y), float(z)};
}

double qeVectorDot(const QeSFVec3f *a, const QeSFVec3f *b) {
    // Summed in double so that squares of large floats do not overflow: 3e38 squared is 9e76, far
    // past a float but well within a double.
    return double(a->x) * b->x + double(a->y) * b->y + double(a->z) * b->z;
}

QeSFVec3f *qeVectorAdd(const QeSFVec3f *a, const QeSFVec3f *b, QeSFVec3f *out) {
    *out = {a->x + b->x, a->y + b->y, a->z + b->z};
    return out;
}

void qeVectorSub(const QeSFVec3f *a, const QeSFVec3f *b, QeSFVec3f *out) {
    *out = {a->x - b->x, a->y - b->y, a->z - b->z};
}

void qeCalcPlaneNormal(const QeSFVec3f *p0, const QeSFVec3f *p1, const QeSFVec3f *p2,
                       QeSFVec3f *out) {
    QeSFVec3f a, b;
    qeVectorSub(p1, p0, &a);
    qeVectorSub(p2, p0, &b);
    qeVectorCross(&a, &b, out);
    // Normalises in place, which qeVectorNormalize allows. Three points on one line whose cross
    // product is zero give (0, 0, 0) instead of a division by zero.
    qeVectorNormalize(out, out);
}

void qeVectorNormalize(const QeSFVec3f *v, QeSFVec3f *out) {
    // The length is taken in double, so even the smallest float components do not square to zero;
    // the exact test below then catches just the zero vector.
    const double len = std::sqrt(qeVectorDot(v, v));
    if (len == 0.0) {
        *out = {0, 0, 0};
        return;
    }
    *out = {float(v->x / len), float(v->y / len), float(v->z / len)};
}

void qeVectorMin(const QeSFVec3f *points, int n, QeSFVec3f *out) {
    QeSFVec3f max;
    qeVectorMinMax(points, n, &max, out);
}

void qeVectorMax(const QeSFVec3f *points, int n, QeSFVec3f *out) {
    QeSFVec3f min;
    qeVectorMinMax(points, n, out, &min);
}

void qeVectorMinMax(const QeSFVec3f *points, int n, QeSFVec3f *max, QeSFVec3f *min) {
    // The first point seeds both extremes, so n must be at least 1; n is not checked here.
    QeSFVec3f lo = points[0], hi = points[0];
    for (int i = 1; i < n; ++i) {
        const QeSFVec3f &p = points[i];
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    *max = hi;
    *min = lo;
}

// ---- boxes ----

QeBoundingCube *qeGetBoundingCube(QeObj *obj) {
    // A reference, because the functions called below change QE_OBJ_HAS_BOX through obj and the
    // tests after them must see the new value. Children are brought up to date by recursion:
    // qeSetChildrenBoundingCube merges each one it shows through this function.
    uint32_t &flags = obj->obj_flags;
    if (!(flags & QE_OBJ_WORLD_BOX_VALID)) {
        if (!(flags & QE_OBJ_LOCAL_BOX_VALID)) {
            // Children take precedence: the leaf of an object that also has children does not
            // enter its box.
            if (obj->child.head) {
                qeSetChildrenBoundingCube(obj);
            } else if (!obj->leaf) {
                std::fill(localOf(obj), localOf(obj) + 6, 0.0f); // a point at its origin
                flags |= QE_OBJ_HAS_BOX;
            } else {
                _qeSetLeafBoundingCube(obj);
            }
            // Set whether or not a box was found, so that having none is cached as well and the
            // next query does not search again.
            flags |= QE_OBJ_LOCAL_BOX_VALID;
        }
        // The outer box depends on the local one, so it comes second. A change of transform clears
        // just the world bit, and the query then redoes this step without reading the geometry
        // again.
        if (flags & QE_OBJ_HAS_BOX) computeOuter(obj);
        flags |= QE_OBJ_WORLD_BOX_VALID;
    }
    return (flags & QE_OBJ_HAS_BOX) ? &obj->boundingCube : nullptr;
}

QeBoundingCube *qeGetBoundingCubeChecked(QeObj *obj) {
    return obj ? qeGetBoundingCube(obj) : nullptr;
}

QeBoundingCube *qeGetQeObjBoundingCube(QeObj *obj) {
    return qeGetBoundingCube(obj);
}

void qeClearBoundingCube(QeObj *obj) {
    // The climb stops at the first stale box: everything above it is stale already.
    while (obj && (obj->obj_flags & QE_OBJ_LOCAL_BOX_VALID)) {
        obj->obj_flags &= ~QE_OBJ_LOCAL_BOX_VALID;
        // The local box can be valid while the outer one is stale, after a change of transform.
        // The local bit still has to go, but the parents were told when the outer box went stale,
        // so the climb can end here.
        if (!(obj->obj_flags & QE_OBJ_WORLD_BOX_VALID)) return;
        obj->obj_flags &= ~QE_OBJ_WORLD_BOX_VALID;
        if (!obj->parent) qeTopTreeBoxChanged(obj); // its world finds it by its box
        obj = obj->parent;
    }
}

void qeInvalidateBoundingCube(QeObj *obj) {
    qeClearBoundingCube(obj);
}

void qeClearParentBoundingCube(QeObj *obj) {
    // A world box that is already stale was announced when it became so, which makes repeated
    // moves between two queries cheap.
    if (!obj || !(obj->obj_flags & QE_OBJ_WORLD_BOX_VALID)) return;
    obj->obj_flags &= ~QE_OBJ_WORLD_BOX_VALID;
    if (!obj->parent) qeTopTreeBoxChanged(obj);
    // The parent's local box is a union of its children's outer boxes, so a moved child makes it
    // stale even though the child's own local box holds. A null parent ends the climb at once.
    qeClearBoundingCube(obj->parent);
}

int qeGetBoundingSphere(QeObj *obj, QeSFVec3f *center, float *radius) {
    // The sphere lies in the object's own frame: its centre is the middle of the local box and its
    // radius half the diagonal. The cube -1..1 gives radius 1.732. Without a box, center and
    // radius are left unwritten.
    QeBoundingCube *c = qeGetBoundingCube(obj);
    if (!c) return 0;
    *center = {(c->local_min.x + c->local_max.x) / 2, (c->local_min.y + c->local_max.y) / 2,
               (c->local_min.z + c->local_max.z) / 2};
    QeSFVec3f d;
    qeVectorSub(&c->local_max, center, &d);
    *radius = float(std::sqrt(qeVectorDot(&d, &d)));
    return 1;
}

void _qeSetLeafBoundingCube(QeObj *obj) {
    // obj->leaf must not be null. Its type alone picks the function; those for shapes made of
    // several leaves walk the rest of the chain themselves.
    QeLeaf *leaf = obj->leaf;
    int has = 0;
    const LeafBoxRow *row = std::find_if(std::begin(kLeafBoxes), std::end(kLeafBoxes),
                                         [&](const LeafBoxRow &r) { return r.type == leaf->type; });
    if (row == std::end(kLeafBoxes))
        qeLogWarning("_qeSetLeafBoundingCube: unknwon leaf type: %d", leaf->type);
    else if (row->box)
        has = row->box(leaf, localOf(obj));
    // The bit is cleared as well as set, since geometry that had a box before may have lost it.
    if (has)
        obj->obj_flags |= QE_OBJ_HAS_BOX;
    else
        obj->obj_flags &= ~QE_OBJ_HAS_BOX;
}

void qeSetChildrenBoundingCube(QeObj *obj) {
    // Must come before any merge: qeMergeChildBoundingCube takes this bit to mean that local
    // already holds a box. Left set from an earlier computation, it would widen the old box, which
    // could then not shrink when a child leaves.
    obj->obj_flags &= ~QE_OBJ_HAS_BOX;
    const int type = obj->node.vrmlType;
    if (type == qeGEvrmlSwitch || type == qeGEvrmlLOD) {
        const int choice = obj->child.head ? qeGetSwitchObjNo(obj) : QE_CHOICE_NONE;
        // A VRML 1.0 Switch showing all is drawn and picked whole: its box
        // is that of all its children, as a group's. So is an LOD whose level
        // the renderer has not picked yet (before the first frame, when a
        // world without a camera is framed): any of them may be the one seen.
        const bool all = choice == QE_CHOICE_ALL_V1 && obj->node.versionType == kVersion10;
        const bool unpicked = type == qeGEvrmlLOD && choice == QE_CHOICE_NONE;
        if (!all && !unpicked) {
            // Negative choices that get this far show nothing, for instance the show-all word in
            // an object that is not VRML 1.0. The has-a-box bit then stays clear and the object
            // has no box.
            QeObj *shown = choice >= 0 ? qeGetSwitchObjByNo(obj, choice) : nullptr;
            if (shown) qeMergeChildBoundingCube(obj, shown, localOf(obj));
            return;
        }
    }
    QeObjCell *cursor = obj->child.head;
    while (QeObj *child = qeNextQeObjInList(&cursor))
        qeMergeChildBoundingCube(obj, child, localOf(obj));
}

bool qeBoxIsLeftOut(const QeObj *obj, const float *cube) {
    // Checks local and outer box alike, so a child whose own box is finite is still left out when
    // its transform carries it to infinity.
    for (int i = 0; i < 12; ++i)
        if (!std::isfinite(cube[i])) return true;
    // A flat or single-point box is kept if the object has a leaf or children; the test for a
    // point below is meant for bare objects.
    if (obj->leaf || obj->child.head) return false;
    // Exact comparison works because the box of a bare object is filled with zeros: its edges have
    // length 0, so computeOuter adds nothing and the outer min and max stay equal at any finite
    // place.
    for (int i = 0; i < 3; ++i)
        if (cube[i] != cube[i + 3] || cube[i + 6] != cube[i + 9]) return false;
    return true;
}

void qeMergeChildBoundingCube(QeObj *obj, QeObj *child, float local[6]) {
    // This query is what recurses down the tree, and it leaves the child's boxes valid before they
    // are used.
    QeBoundingCube *c = qeGetBoundingCube(child);
    if (!c || qeBoxIsLeftOut(child, &c->local_min.x)) return;
    float outer[6];
    // The outer box is the one in obj's frame; the child's local box would ignore the child's
    // transform.
    setBox(outer, c->p_local_min, c->p_local_max);
    // local has to be the box that obj's bit speaks of. The first child merged replaces its
    // contents and sets the bit, later ones widen it.
    if (obj->obj_flags & QE_OBJ_HAS_BOX) {
        widen(local, outer);
    } else {
        std::copy(outer, outer + 6, local);
        obj->obj_flags |= QE_OBJ_HAS_BOX;
    }
}

int qeSetSphereBoundingCube(QeLeaf *leaf, float local[6]) {
    const float r = static_cast<QeSphere *>(leaf)->radius;
    setBox(local, {-r, -r, -r}, {r, r, r});
    return 1;
}

int qeSetConeBoundingCube(QeLeaf *leaf, float local[6]) {
    const QeConeSide *side = nullptr;
    const QeCircle *bottom = nullptr;
    for (; leaf; leaf = leaf->next) {
        if (leaf->type == QE_LEAF_CONE_SIDE)
            side = static_cast<QeConeSide *>(leaf);
        else if (leaf->type == QE_LEAF_CONE_BOTTOM)
            bottom = static_cast<QeCircle *>(leaf);
        else {
            qeFatalError("qeSetConeBoundingCube: wrong leaf type");
            return 0;
        }
    }
    // The side spans the full height and its base radius, so it covers the bottom disc and decides
    // alone. The cone is centred on its origin, with the base at -height / 2.
    if (side) {
        const float r = side->bottom_radius, h = side->height / 2;
        setBox(local, {-r, -h, -r}, {r, h, r});
        return 1;
    }
    if (!bottom) return 0;
    // A lone disc gives a box with no thickness where it would close the cone: radius 1 and height
    // 4 give y = -2 for both min and max.
    const float r = bottom->radius, y = -bottom->height / 2;
    setBox(local, {-r, y, -r}, {r, y, r});
    return 1;
}

int qeSetCylinderBoundingCube(QeLeaf *leaf, float local[6]) {
    const QeCylinderSide *side = nullptr;
    const QeCircle *bottom = nullptr, *top = nullptr;
    for (; leaf; leaf = leaf->next) {
        switch (leaf->type) {
        case QE_LEAF_CYLINDER_SIDE: side = static_cast<QeCylinderSide *>(leaf); break;
        case QE_LEAF_CYLINDER_BOTTOM: bottom = static_cast<QeCircle *>(leaf); break;
        case QE_LEAF_CYLINDER_TOP: top = static_cast<QeCircle *>(leaf); break;
        default: qeFatalError("qeSetCylinderBoundingCube: wrong leaf type"); return 0;
        }
    }
    float r, ymin, ymax;
    // The side decides if present; otherwise both discs together span the height, and a single
    // disc is flat at its own end. Discs of radius 1 and 2 with height 6 give -2..2 in x and z and
    // -3..3 in y; the top alone lies at y = 3.
    if (side) {
        r = std::max(side->top_radius, side->bottom_radius);
        ymax = side->height / 2;
        ymin = -ymax;
    } else if (bottom && top) {
        r = std::max(bottom->radius, top->radius);
        ymax = bottom->height / 2;
        ymin = -ymax;
    } else if (bottom) {
        r = bottom->radius;
        ymin = ymax = -bottom->height / 2;
    } else if (top) {
        r = top->radius;
        ymin = ymax = top->height / 2;
    } else {
        // None of the three parts was found, as with an empty chain; local is left untouched.
        return 0;
    }
    setBox(local, {-r, ymin, -r}, {r, ymax, r});
    return 1;
}

int qeSetFaceBoundingCube(QeLeaf *leaf, float local[6]) {
    qeForgetFaceRays(leaf); // the box is computed afresh after a change of the geometry
    return chainBox(leaf, local, kFaceChain);
}

int qeSetLineBoundingCube(QeLeaf *leaf, float local[6]) {
    return chainBox(leaf, local, kLineChain);
}

int qeSetPointSetBoundingCube(QeLeaf *leaf, float local[6]) {
    const QeMFVec3f *coord = static_cast<QePointSet *>(leaf)->coord;
    // Guards qeVectorMinMax, which reads the first point unconditionally. A point set has no index
    // here, so every coordinate counts.
    if (!coord || coord->count < 1) {
        qeLogWarning("qeSetPointSetBoundingCube: obj has 0 vertex");
        return 0;
    }
    QeSFVec3f min, max;
    qeVectorMinMax(coord->values, coord->count, &max, &min);
    setBox(local, min, max);
    return 1;
}

int qeSetElevationGridBoundingCube(QeLeaf *leaf, float local[6]) {
    const auto *grid = static_cast<QeMwElevationGrid *>(leaf);
    // Only the heights the grid holds: a dimension larger than the height list
    // must not read past it.
    const long long cells = (long long)std::max(grid->xDimension, 0) * std::max(grid->zDimension, 0);
    // The smaller of the two counts fits an int because height.count does. A grid of 3 by 2 with
    // seven heights reads six; one of 100 by 100 with two heights reads two. Negative dimensions
    // count as 0 cells and give no box.
    const int n = int(std::min<long long>(grid->height.count, cells));
    if (n <= 0) return 0;
    // The range is not empty here, which dereferencing lo and hi requires.
    const auto [lo, hi] = std::minmax_element(grid->height.values, grid->height.values + n);
    // The grid starts at its origin and is not centred on it. Width and depth follow from
    // dimensions and spacing even if heights are short: 100 points at spacing 1 reach 99.
    setBox(local, {0, *lo, 0},
           {(grid->xDimension - 1) * grid->xSpacing, *hi, (grid->zDimension - 1) * grid->zSpacing});
    return 1;
}

int qeSetExtrusionBoundingCube(QeLeaf *leaf, float local[6]) {
    const auto *ex = static_cast<QeMwExtrusion *>(leaf);
    if (ex->spine.count < 1 || ex->crossSection.count < 1) return 0;
    // The largest absolute coordinate in the cross-section, by which the spine's box is grown on
    // every side. A section with corners at 1 and -1 along a spine from (0, 0, 0) to (0, 5, 0)
    // gives -1..1 in x and z and -1..6 in y.
    float r = 0;
    for (int i = 0; i < ex->crossSection.count; ++i)
        r = std::max({r, std::fabs(ex->crossSection.values[i].x),
                      std::fabs(ex->crossSection.values[i].y)});
    QeSFVec3f min, max;
    qeVectorMinMax(ex->spine.values, ex->spine.count, &max, &min);
    setBox(local, {min.x - r, min.y - r, min.z - r}, {max.x + r, max.y + r, max.z + r});
    return 1;
}

int qeSetAsciiTextBoundingCube(QeLeaf *leaf, float local[6]) {
    if (leaf->type != QE_LEAF_ASCII_TEXT) {
        qeLogWarning("qeSetAsciiTextBoundingCube: QeAsciiText is linked to another type of a leaf\n");
        return 0;
    }
    auto *text = static_cast<QeAsciiText *>(leaf);
    float a = 0, b = 0;
    // The pointers are tested before the call, so text without registered metrics simply has no
    // box. a and b come back in font units and are scaled by kTextUnit below.
    if (!gText.textHeight || !gText.lineWidth || gText.textHeight(text, &a, &b) != 0) return 0;
    int major = 1, minor = 1;
    // The dialect is read from the owning object. A leaf without an owner gets 0, which
    // textJustification rejects with a warning, so it has no box.
    const int version = leaf->owner ? leaf->owner->node.versionType : 0;
    if (!textJustification(text, version, &major, &minor)) return 0;
    std::vector<QeTextLine> lines;
    // At least one line must remain, because the box is seeded from lines[0].
    if (text->strings.count < 1 || !textLines(text, &lines)) return 0;
    // The box of the lines where the builder draws them, each from the
    // lowest reach of its letters to the highest.
    const float ascent = a * kTextUnit, descent = b * kTextUnit;
    // Must run before the loop: start, baseline and extent of each line are read from here on.
    qePlaceTextLines(text, major, minor, ascent, &lines);
    // Seeding with a point of the first line, not with zero, keeps the origin out of the box when
    // the text lies away from it. z stays 0, so the box is flat.
    QeSFVec3f min{lines[0].start, lines[0].baseline, 0}, max = min;
    for (const QeTextLine &line : lines) {
        // An unknown justification is reported once per line but does not stop the box.
        if (major < 0 || major > 3)
            qeLogWarning("%s : %s [%d]", "qeSetAsciiTextBoundingCube()",
                         "illegal text justification.", major);
        // Both ends are tried against both extremes, so the result does not depend on the sign of
        // extent.
        for (float x : {line.start, line.start + line.extent}) {
            min.x = std::min(min.x, x);
            max.x = std::max(max.x, x);
        }
        for (float y : {line.baseline + ascent, line.baseline + descent}) {
            min.y = std::min(min.y, y);
            max.y = std::max(max.y, y);
        }
    }
    // A size that overflows (1e39, or 3e38 over a few letters) leaves the
    // text without a box: rays pass it by, as nothing of it is drawn.
    for (float v : {min.x, min.y, max.x, max.y})
        if (!std::isfinite(v)) return 0;
    setBox(local, min, max);
    return 1;
}

QeTextMetrics qeTextMetricsInForce() {
    return gText;
}

void qeSetTextMetrics(const QeTextMetrics *metrics) {
    // The struct is copied, so the caller's need not outlive the call. Text boxes cached earlier
    // are not marked stale by this and keep their values until they are cleared.
    gText = metrics ? *metrics : QeTextMetrics{};
}

void qeRegisterBoundingCube() {
    // Starts from the services in force and replaces three of them, so that those installed by
    // others stay in place.
    QeObjSeam seam = qeObjSeam();
    seam.getBoundingCube = cubeFloats;
    seam.clearBoundingCube = qeClearBoundingCube;
    seam.clearParentBoundingCube = qeClearParentBoundingCube;
    qeSetObjSeam(&seam);
}
