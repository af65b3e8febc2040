// mwshap.cpp: shape leaves, the by-type leaf copy and delete, the leaf
// records' operations, and the ElevationGrid and Extrusion records.
#include "mwshap.h"

#include "gfmaterial.h"
#include "message.h"
#include "qealloc.h"
#include "qeassert.h"
#include "qeobj.h"
#include "qetexture.h"
#include "vrml.h"
#include "world.h"

#include <cmath>
#include <cstring>
#include <iterator>

namespace {

// Leaf records derive from QeLeaf, so they are not standard-layout and
// offsetof is no sound way to reach their members: each table entry holds
// a function made from a pointer to the member instead.

template <class M> struct MemberOf;
template <class R, class T> struct MemberOf<T R::*> {
    using Record = R; // the record the member belongs to
};

// The address of an owned MF array in a leaf of its record type.
using ArrayAt = void *(*)(QeLeaf *leaf);
template <auto Member> void *arrayAt(QeLeaf *leaf) {
    using R = typename MemberOf<decltype(Member)>::Record;
    return &(static_cast<R *>(leaf)->*Member);
}

// An owned MF array of a leaf record: its data type and place.
struct ArrayField {
    int type;   // qeGEmf... data type; 0 ends a list
    ArrayAt at; // its place in a leaf
};

#define QE_ARRAY(R, type, member) ArrayField{type, arrayAt<&R::member>}

void *arrayIn(const ArrayField &f, const QeLeaf *leaf) {
    // Only the source's arrays are reached through a const leaf, and only read.
    return f.at(const_cast<QeLeaf *>(leaf));
}

// Copies src's own values into dst by value: everything after the shape-leaf
// part (and after the base of a node leaf), except the members Kept, which
// dst keeps (lists the record rebuilds from its node rather than copies).
template <class R, auto... Kept> void copyValues(QeLeaf *dst, const QeLeaf *src) {
    auto &d = static_cast<R &>(*dst);
    const R before = d;
    d = static_cast<const R &>(*src);
    static_cast<QeShapeLeaf &>(d) = static_cast<const QeShapeLeaf &>(before);
    if constexpr (requires { d.base; }) d.base = before.base;
    ((d.*Kept = before.*Kept), ...);
}

void clearArray(int type, void *mf) {
    switch (type) {
    case qeGEmfColor: return qeGFclearMFColor(static_cast<QeMFColor *>(mf));
    case qeGEmfFloat: return qeGFclearMFFloat(static_cast<QeMFFloat *>(mf));
    case qeGEmfInt32: return qeGFclearMFInt32(static_cast<QeMFInt32 *>(mf));
    case qeGEmfRotation: return qeGFclearMFRotation(static_cast<QeMFRotation *>(mf));
    case qeGEmfVec2f: return qeGFclearMFVec2f(static_cast<QeMFVec2f *>(mf));
    case qeGEmfVec3f: return qeGFclearMFVec3f(static_cast<QeMFVec3f *>(mf));
    }
    QE_ASSERT(!"an array type of no leaf record");
}

// dst's array (which it does not own yet: its bytes are the source's) becomes
// its own copy of src's; an empty source leaves it empty. 0 or -5.
int copyArray(const ArrayField &f, QeLeaf *dstLeaf, const QeLeaf *srcLeaf) {
    auto *dst = static_cast<QeMFInt32 *>(f.at(dstLeaf));
    const auto *src = static_cast<const QeMFInt32 *>(arrayIn(f, srcLeaf));
    *dst = QeMFInt32{};
    if (src->count < 1 || !src->values) return 0;
    return qeGFreplaceMFValue(f.type, dst, src);
}

constexpr ArrayField kNoArrays[] = {{0, nullptr}};
constexpr ArrayField kLineArrays[] = {QE_ARRAY(QeLine, qeGEmfVec3f, points), {0, nullptr}};
constexpr ArrayField kPointArrays[] = {QE_ARRAY(QePointSet, qeGEmfVec3f, firstArray),
                                       QE_ARRAY(QePointSet, qeGEmfVec3f, secondArray), {0, nullptr}};
constexpr ArrayField kGridArrays[] = {
    QE_ARRAY(QeMwElevationGrid, qeGEmfColor, color),
    QE_ARRAY(QeMwElevationGrid, qeGEmfVec3f, normal),
    QE_ARRAY(QeMwElevationGrid, qeGEmfVec2f, texCoord),
    QE_ARRAY(QeMwElevationGrid, qeGEmfFloat, height), {0, nullptr}};
constexpr ArrayField kExtrusionArrays[] = {
    QE_ARRAY(QeMwExtrusion, qeGEmfVec2f, crossSection),
    QE_ARRAY(QeMwExtrusion, qeGEmfRotation, orientation),
    QE_ARRAY(QeMwExtrusion, qeGEmfVec2f, scale),
    QE_ARRAY(QeMwExtrusion, qeGEmfVec3f, spine), {0, nullptr}};

#define QE_WHOLE(R, arrays) sizeof(R), copyValues<R>, arrays
#define QE_KEEPING(R, arrays, ...) sizeof(R), copyValues<R, __VA_ARGS__>, arrays

struct CopyRow {
    int type;                                           // leaf type
    size_t size;                                        // bytes of the record
    void (*copyValues)(QeLeaf *dst, const QeLeaf *src); // its own values, by value
    const ArrayField *arrays; // arrays among them, each the copy's own; ends with type 0
};

// The leaf types the by-type copy and delete serve, with how they copy. The
// face's last fields (the coordinate list it points into) are copied as
// they are, the line's and point set's index and coordinate lists are not:
// those records own them, and they are rebuilt from the node.
constexpr CopyRow kCopyRows[] = {
    {QE_LEAF_CONE_SIDE, QE_WHOLE(QeConeSide, kNoArrays)},
    {QE_LEAF_CONE_BOTTOM, QE_WHOLE(QeCircle, kNoArrays)},
    {QE_LEAF_CYLINDER_SIDE, QE_WHOLE(QeCylinderSide, kNoArrays)},
    {QE_LEAF_CYLINDER_BOTTOM, QE_WHOLE(QeCircle, kNoArrays)},
    {QE_LEAF_CYLINDER_TOP, QE_WHOLE(QeCircle, kNoArrays)},
    {QE_LEAF_CIRCLE, QE_WHOLE(QeCircle, kNoArrays)},
    {QE_LEAF_FACE, QE_WHOLE(QeFace, kNoArrays)}, // its list block: qeCopyFaceLists
    {QE_LEAF_LINE, QE_KEEPING(QeLine, kLineArrays, &QeLine::colorIndex, &QeLine::colorPerVertex,
                              &QeLine::coordIndex, &QeLine::coord)},
    {QE_LEAF_POINT_SET,
     QE_KEEPING(QePointSet, kPointArrays, &QePointSet::coord, &QePointSet::color)},
    {QE_LEAF_SPHERE, QE_WHOLE(QeSphere, kNoArrays)},
    {QE_LEAF_ELEVATION_GRID, QE_WHOLE(QeMwElevationGrid, kGridArrays)},
    {QE_LEAF_EXTRUSION, QE_WHOLE(QeMwExtrusion, kExtrusionArrays)},
};

// The copies other modules register (TouchSensor 29, Sound 37).
QeLeafCopier touchSensorCopier = nullptr;
QeLeafCopier soundCopier = nullptr;

QeLeafCopier *registeredCopier(int type) {
    if (type == QE_LEAF_TOUCH_SENSOR) return &touchSensorCopier;
    if (type == QE_LEAF_SOUND) return &soundCopier;
    return nullptr;
}

const CopyRow *copyRowOf(int type) {
    for (const CopyRow &row : kCopyRows)
        if (row.type == type) return &row;
    return nullptr;
}

bool isNodeLeaf(int type) {
    return type == QE_LEAF_ELEVATION_GRID || type == QE_LEAF_EXTRUSION;
}

QeMwAttrNode *baseOf(QeLeaf *leaf) {
    if (leaf->type == QE_LEAF_ELEVATION_GRID) return &static_cast<QeMwElevationGrid *>(leaf)->base;
    return &static_cast<QeMwExtrusion *>(leaf)->base;
}
const QeMwAttrNode *baseOf(const QeLeaf *leaf) {
    return baseOf(const_cast<QeLeaf *>(leaf));
}

// Frees the arrays of a 12 or 13 record (a shallow copy's are only
// forgotten) and its base.
int releaseNodeArrays(QeLeaf *leaf) {
    auto *shape = static_cast<QeShapeLeaf *>(leaf);
    const bool borrowed = shape->flags & QE_LEAF_BORROWED_ARRAYS;
    for (const ArrayField *f = copyRowOf(leaf->type)->arrays; f->type; ++f) {
        if (borrowed)
            *static_cast<QeMFInt32 *>(f->at(leaf)) = QeMFInt32{};
        else
            clearArray(f->type, f->at(leaf));
    }
    shape->flags &= ~QE_LEAF_BORROWED_ARRAYS;
    return qeGFclearQeMwAttrNode(baseOf(leaf));
}

// The deleter of 12 and 13 (qeDeleteLeaf has freed the shape parts): the
// arrays, the base and the record.
int deleteNodeLeaf(QeLeaf *leaf) {
    const int status = releaseNodeArrays(leaf);
    qeFree(leaf);
    return status;
}

// Frees what a record of the table holds (its arrays, a node leaf's base, its
// parts) and zeroes its size bytes, before it starts again or takes a copy.
int releaseLeaf(QeShapeLeaf *leaf, size_t size) {
    int status = 0;
    if (isNodeLeaf(leaf->type))
        status = releaseNodeArrays(leaf);
    else
        qeReleaseLeafArrays(leaf);
    qeGFclearShapeLeaf(leaf);
    std::memset(static_cast<void *>(leaf), 0, size);
    return status;
}

// dst (zeroed, of src's size) becomes a deep copy of src. 0 or the first
// failing step's status; what was copied stays for the caller's delete.
int copyByRow(const CopyRow &row, QeLeaf *dst, const QeLeaf *src) {
    auto *shapeDst = static_cast<QeShapeLeaf *>(dst);
    if (int status = qeGFinitShapeLeaf(shapeDst, src->type); status != 0) return status;
    if (int status = qeGFcopyShapeLeaf(shapeDst, static_cast<const QeShapeLeaf *>(src));
        status != 0)
        return status;
    if (isNodeLeaf(src->type) && qeGFcopyQeMwAttrNode(baseOf(dst), baseOf(src)) != 0) return -1;
    row.copyValues(dst, src);
    // Forget every borrowed array before copying any, so that a failure
    // leaves nothing of the source's for the delete to free.
    for (const ArrayField *f = row.arrays; f->type; ++f)
        *static_cast<QeMFInt32 *>(f->at(dst)) = QeMFInt32{};
    if (src->type == QE_LEAF_FACE)
        return qeCopyFaceLists(static_cast<QeFace *>(dst), static_cast<const QeFace *>(src));
    for (const ArrayField *f = row.arrays; f->type; ++f)
        if (int status = copyArray(*f, dst, src); status != 0) return status;
    return 0;
}

// A face's shallow copy stops before its index lists: it takes the plain
// words, the face's normal and its mark, and borrows the normals; its index
// lists and the words after them stay empty.
void shallowCopyFaceHead(QeFace *dst, const QeFace *src) {
    dst->faceWord0 = src->faceWord0;
    dst->faceWord1 = src->faceWord1;
    dst->faceWord2 = src->faceWord2;
    dst->faceNormal = src->faceNormal;
    dst->orthogonal_normal_valid = src->orthogonal_normal_valid;
    dst->normalCount = src->normalCount;
    dst->normalsAlike = src->normalsAlike;
    // Without index lists a block starts with its normals: dst's are src's.
    dst->lists = reinterpret_cast<int32_t *>(qeFaceNormals(src).values);
}

// dst (zeroed, of src's size) becomes a shallow copy of src: it borrows src's
// parts (and a node leaf's base) and its arrays, marked borrowed, and holds
// its other values. 0, or -1 when dst's parts cannot be made; what was
// copied stays for the caller's delete.
int shallowCopyByRow(const CopyRow &row, QeShapeLeaf *dst, const QeShapeLeaf *src) {
    if (qeGFinitShapeLeaf(dst, src->type) != 0 || qeGFshallowCopyShapeLeaf(dst, src) != 0)
        return -1;
    if (isNodeLeaf(src->type)) qeGFshallowCopyQeMwAttrNode(baseOf(dst), baseOf(src));
    if (src->type == QE_LEAF_FACE)
        shallowCopyFaceHead(static_cast<QeFace *>(dst), static_cast<const QeFace *>(src));
    else
        row.copyValues(dst, src);
    dst->flags |= QE_LEAF_BORROWED_ARRAYS;
    return 0;
}

QeLeaf *newCopyByRow(const CopyRow &row, const QeLeaf *src, const char *name) {
    if (isNodeLeaf(row.type)) {
        // The deleter a failed copy needs must be in place.
        qeRegisterLeafDeleter(row.type, deleteNodeLeaf, 0);
    }
    auto *copy = static_cast<QeLeaf *>(qeMalloc(row.size));
    if (!copy) {
        qeLogWarning("%s : can not allocate memory.", name);
        return nullptr;
    }
    if (copyByRow(row, copy, src) != 0) {
        qeDeleteLeaf(copy);
        return nullptr;
    }
    return copy;
}

void logUnsupported(const char *name, int type) {
    qeLogWarning("%s : non supported type (%d).", name, type);
}

template <class R> R *newNodeLeaf(int (*init)(R *), const char *name) {
    auto *record = static_cast<R *>(qeMalloc(sizeof(R)));
    if (!record) {
        qeLogWarning("%s : can not allocate memory.", name);
        return nullptr;
    }
    if (init(record) != 0) {
        qeFree(record);
        return nullptr;
    }
    return record;
}

int initNodeLeaf(QeShapeLeaf *leaf, QeMwAttrNode *base, int leafType, int vrmlType) {
    // Whoever makes such a leaf may free it through qeDeleteLeaf.
    qeRegisterLeafDeleter(leafType, deleteNodeLeaf, 0);
    if (qeGFinitShapeLeaf(leaf, leafType) != 0) return -1;
    return qeGFinitQeMwAttrNode(base, vrmlType) != 0 ? -1 : 0;
}

} // namespace

// ---- shape leaves ----

namespace {

// The flags that say whose a leaf's block and arrays are: each leaf's own.
constexpr uint32_t kOwnershipFlags = uint32_t{QE_LEAF_SHARED_MATERIAL} | QE_LEAF_BORROWED_ARRAYS;

// src's flags, but whose dst's block and arrays are stays dst's.
void copyFlags(QeShapeLeaf *dst, const QeShapeLeaf *src) {
    dst->flags = (src->flags & ~kOwnershipFlags) | (dst->flags & kOwnershipFlags);
}

} // namespace

int qeGFinitShapeLeaf(QeShapeLeaf *leaf, int type) {
    QE_ASSERT(leaf != nullptr);
    qeInitLeaf(leaf, type);
    leaf->flags &= ~QE_LEAF_RENDERER_FLAGS;
    // A part of its own starts again; one other leaves hold is left to them.
    if (leaf->texture && leaf->texture->holders <= 1)
        qeInitTexture(leaf->texture);
    else if (!qeOwnLeafTexture(leaf))
        return -1;
    if (leaf->material && !(leaf->flags & QE_LEAF_SHARED_MATERIAL)) {
        qeDeleteMaterial(leaf->material);
        return 0;
    }
    leaf->material = nullptr;
    return qeOwnLeafMaterial(leaf) ? 0 : -1;
}

int qeGFclearShapeLeaf(QeShapeLeaf *leaf) {
    QE_ASSERT(leaf != nullptr);
    qeClearLeaf(leaf);
    leaf->flags &= ~QE_LEAF_RENDERER_FLAGS;
    qeDropLeafTexture(leaf);
    qeDropLeafMaterial(leaf);
    return 0;
}

int qeGFshallowCopyShapeLeaf(QeShapeLeaf *dst, const QeShapeLeaf *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    qeCopyLeaf(dst, src);
    copyFlags(dst, src);
    QeTexture *part = qeOwnLeafTexture(dst);
    if (!part) return -1;
    qeGFshallowCopyQeTexture(part, src->texture);
    QeMaterial *own = qeOwnLeafMaterial(dst);
    if (!own) return -1;
    if (src->flags & QE_LEAF_SHARED_MATERIAL) return qeCopyLeafEntries(own, src);
    return qeGFshallowCopyQeMaterial(own, src->material);
}

int qeGFcopyShapeLeaf(QeShapeLeaf *dst, const QeShapeLeaf *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    qeCopyLeaf(dst, src);
    copyFlags(dst, src);
    QeTexture *part = qeOwnLeafTexture(dst);
    if (!part) return -1;
    if (int status = qeGFcopyQeTexture(part, src->texture); status != 0) return status;
    QeMaterial *own = qeOwnLeafMaterial(dst);
    if (!own) return -1;
    if (src->flags & QE_LEAF_SHARED_MATERIAL) return qeCopyLeafEntries(own, src);
    return qeGFcopyQeMaterial(own, src->material);
}

// ---- by type ----

QeLeaf *qeGFnewCopyQeLeafDescendant(const QeLeaf *leaf) {
    static const char *const kName = "qeGFnewCopyQeLeafDescendant";
    QE_ASSERT(leaf != nullptr);
    if (const CopyRow *row = copyRowOf(leaf->type)) return newCopyByRow(*row, leaf, kName);
    if (QeLeafCopier *copier = registeredCopier(leaf->type)) {
        if (*copier) return (*copier)(leaf);
        qeLogWarning("%s : leaf type (%d) has no copy yet.", kName, leaf->type);
        return nullptr;
    }
    logUnsupported(kName, leaf->type);
    return nullptr;
}

int qeGFdeleteQeLeafDescendant(QeLeaf *leaf) {
    static const char *const kName = "qeGFdeleteQeLeafDescendant";
    if (!leaf) return 0;
    if (!copyRowOf(leaf->type) && !registeredCopier(leaf->type)) {
        logUnsupported(kName, leaf->type);
        return -1;
    }
    if (isNodeLeaf(leaf->type)) qeRegisterLeafDeleter(leaf->type, deleteNodeLeaf, 0);
    // A type whose module has not registered its delete yet is kept whole.
    if (!qeLeafDeletable(leaf->type)) {
        qeLogWarning("%s : leaf type (%d) has no delete yet.", kName, leaf->type);
        return -1;
    }
    qeDeleteLeaf(leaf);
    return 0;
}

int qeGFregisterLeafCopier(int type, QeLeafCopier copier) {
    QeLeafCopier *slot = registeredCopier(type);
    if (!slot) return -1;
    *slot = copier;
    return 0;
}

QeLeafCopier qeGFleafCopier(int type) {
    QeLeafCopier *slot = registeredCopier(type);
    return slot ? *slot : nullptr;
}

int qeGFdeleteLeavesByType(QeObj *obj) {
    QE_ASSERT(obj != nullptr);
    while (QeLeaf *leaf = obj->leaf) {
        QeLeaf *next = leaf->next;
        if (qeGFdeleteQeLeafDescendant(leaf) != 0) return -1;
        obj->leaf = next;
    }
    obj->lastLeaf = nullptr;
    return 0;
}

namespace {

// The texture part a geometry leaf holds; null for another leaf.
QeTexture *partOf(const QeLeaf *leaf) {
    return leaf && qeIsShapeLeaf(leaf) ? static_cast<const QeShapeLeaf *>(leaf)->texture : nullptr;
}

} // namespace

int qeGFcopyLeaves(QeObj *dst, const QeObj *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    const QeLeaf *before = nullptr; // the leaf copied last, and its copy
    QeLeaf *beforeCopy = nullptr;
    for (const QeLeaf *leaf = src->leaf; leaf; leaf = leaf->next) {
        QeLeaf *copy = qeGFnewCopyQeLeafDescendant(leaf);
        if (!copy) return -1;
        // Copies of a run of leaves holding one part hold one copy of it.
        if (partOf(leaf) && partOf(leaf) == partOf(before) && partOf(beforeCopy))
            qeShareLeafTexture(static_cast<QeShapeLeaf *>(copy), partOf(beforeCopy));
        qeAddLeaf(dst, 0, copy);
        before = leaf;
        beforeCopy = copy;
    }
    return 0;
}

// ---- whether the 3-D layer can take a shape ----

namespace {

bool allFinite(const float *v, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// Every number of an array whose elements are floats alone.
template <class E> bool finiteArray(const QeMFValue<E> *a) {
    static_assert(sizeof(E) % sizeof(float) == 0, "an element of floats");
    if (!a || !a->values || a->count < 1) return true;
    return allFinite(reinterpret_cast<const float *>(a->values),
                     size_t(a->count) * (sizeof(E) / sizeof(float)));
}

template <class... F> bool finiteSizes(F... f) {
    const float v[] = {f...};
    return allFinite(v, sizeof...(F));
}

// The numbers of one leaf that its builder makes vertices of. The faces
// and points of a set share one coordinate list: it is read once, when the
// chain first meets it (*seen the list read last).
bool leafFinite(const QeLeaf *l, const QeMFVec3f **seen) {
    auto coordFinite = [seen](const QeMFVec3f *coord) {
        if (coord == *seen) return true;
        *seen = coord;
        return finiteArray(coord);
    };
    switch (l->type) {
    case QE_LEAF_CONE_SIDE: {
        const auto *c = static_cast<const QeConeSide *>(l);
        return finiteSizes(c->bottom_radius, c->height);
    }
    case QE_LEAF_CONE_BOTTOM:
    case QE_LEAF_CYLINDER_BOTTOM:
    case QE_LEAF_CYLINDER_TOP: {
        const auto *c = static_cast<const QeCircle *>(l);
        return finiteSizes(c->radius, c->height);
    }
    case QE_LEAF_CYLINDER_SIDE: {
        const auto *c = static_cast<const QeCylinderSide *>(l);
        return finiteSizes(c->top_radius, c->bottom_radius, c->height);
    }
    case QE_LEAF_SPHERE: return finiteSizes(static_cast<const QeSphere *>(l)->radius);
    case QE_LEAF_FACE: return coordFinite(static_cast<const QeFace *>(l)->coord);
    case QE_LEAF_POINT_SET: return coordFinite(static_cast<const QePointSet *>(l)->coord);
    case QE_LEAF_ELEVATION_GRID: {
        const auto *g = static_cast<const QeMwElevationGrid *>(l);
        return finiteSizes(g->xSpacing, g->zSpacing) && finiteArray(&g->height);
    }
    case QE_LEAF_EXTRUSION: {
        const auto *e = static_cast<const QeMwExtrusion *>(l);
        return finiteArray(&e->spine) && finiteArray(&e->crossSection) &&
               finiteArray(&e->scale) && finiteArray(&e->orientation);
    }
    default: return true; // lines and text: their builders take any number
    }
}

} // namespace

int qeGFshapeGeometryFinite(const QeObj *obj) {
    const QeMFVec3f *seen = nullptr;
    for (const QeLeaf *l = obj ? obj->leaf : nullptr; l; l = l->next)
        if (!leafFinite(l, &seen)) return 0;
    return 1;
}

// ---- the leaf records ----

namespace {

// The row of a record's type, which is of the record's size.
template <class R> const CopyRow &rowFor(const R *leaf) {
    const CopyRow *row = copyRowOf(leaf->type);
    QE_ASSERT(row != nullptr && row->size == sizeof(R));
    return *row;
}

// The record as new, of the type.
int initAs(QeShapeLeaf *leaf, int type) {
    if (type == QE_LEAF_ELEVATION_GRID)
        return qeGFinitQeMwElevationGrid(static_cast<QeMwElevationGrid *>(leaf));
    if (type == QE_LEAF_EXTRUSION) return qeGFinitQeMwExtrusion(static_cast<QeMwExtrusion *>(leaf));
    return qeGFinitShapeLeaf(leaf, type);
}

template <class R> int clearRecord(R *leaf) {
    QE_ASSERT(leaf != nullptr);
    const int type = leaf->type;
    const int status = releaseLeaf(leaf, sizeof(R));
    return initAs(leaf, type) != 0 ? -1 : status;
}

template <class R> int copyRecord(R *dst, const R *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    if (dst == src) return 0;
    const CopyRow &row = rowFor(src);
    releaseLeaf(dst, sizeof(R));
    return copyByRow(row, dst, src);
}

template <class R> int shallowCopyRecord(R *dst, const R *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    if (dst == src) return 0;
    const CopyRow &row = rowFor(src);
    releaseLeaf(dst, sizeof(R));
    return shallowCopyByRow(row, dst, src);
}

template <class R> R *newCopyRecord(const R *src, const char *name) {
    QE_ASSERT(src != nullptr);
    return static_cast<R *>(newCopyByRow(rowFor(src), src, name));
}

} // namespace

// Each record's operations over the templates above; its delete is the
// by-type delete.
#define QE_LEAF_RECORD_DEFINE_OPS(Record)                                                          \
    int qeGFdelete##Record(Record *leaf) {                                                         \
        return qeGFdeleteQeLeafDescendant(leaf);                                                   \
    }                                                                                              \
    int qeGFclear##Record(Record *leaf) {                                                          \
        return clearRecord(leaf);                                                                  \
    }                                                                                              \
    Record *qeGFnewCopy##Record(const Record *src) {                                               \
        return newCopyRecord(src, "qeGFnewCopy" #Record);                                          \
    }                                                                                              \
    int qeGFcopy##Record(Record *dst, const Record *src) {                                         \
        return copyRecord(dst, src);                                                               \
    }                                                                                              \
    int qeGFshallowCopy##Record(Record *dst, const Record *src) {                                  \
        return shallowCopyRecord(dst, src);                                                        \
    }

QE_LEAF_RECORD_DEFINE_OPS(QeConeSide)
QE_LEAF_RECORD_DEFINE_OPS(QeCylinderSide)
QE_LEAF_RECORD_DEFINE_OPS(QeCircle)
QE_LEAF_RECORD_DEFINE_OPS(QeFace)
QE_LEAF_RECORD_DEFINE_OPS(QeLine)
QE_LEAF_RECORD_DEFINE_OPS(QePointSet)
QE_LEAF_RECORD_DEFINE_OPS(QeSphere)
QE_LEAF_RECORD_DEFINE_OPS(QeMwElevationGrid)
QE_LEAF_RECORD_DEFINE_OPS(QeMwExtrusion)

// ---- ElevationGrid and Extrusion ----

int qeGFinitQeMwElevationGrid(QeMwElevationGrid *grid) {
    QE_ASSERT(grid != nullptr);
    if (initNodeLeaf(grid, &grid->base, QE_LEAF_ELEVATION_GRID, qeGEvrmlElevationGrid) != 0)
        return -1;
    grid->colorPerVertex = grid->normalPerVertex = 1;
    grid->ccw = grid->solid = 1;
    return 0;
}

QeMwElevationGrid *qeGFnewQeMwElevationGrid() {
    return newNodeLeaf<QeMwElevationGrid>(qeGFinitQeMwElevationGrid, "qeGFnewQeMwElevationGrid");
}

int qeGFinitQeMwExtrusion(QeMwExtrusion *extrusion) {
    QE_ASSERT(extrusion != nullptr);
    if (initNodeLeaf(extrusion, &extrusion->base, QE_LEAF_EXTRUSION, qeGEvrmlExtrusion) != 0)
        return -1;
    extrusion->beginCap = extrusion->endCap = 1;
    extrusion->ccw = extrusion->solid = extrusion->convex = 1;
    return 0;
}

QeMwExtrusion *qeGFnewQeMwExtrusion() {
    return newNodeLeaf<QeMwExtrusion>(qeGFinitQeMwExtrusion, "qeGFnewQeMwExtrusion");
}

// ---- the Shape node record ----

namespace {

// Setting owner on attach is the hook's work; both references are plain
// values the copies carry.
int shapeAttached(QeObj *obj, QeMwAttrNode *node) {
    reinterpret_cast<QeMwShape *>(node)->owner = obj;
    return 0;
}

constexpr QeAttrField kShapeFields[] = {
    QE_ATTR_FIELD(QeMwShape, 0, 0, value, appearance, nullptr),
    QE_ATTR_FIELD(QeMwShape, 0, 0, value, owner, nullptr),
};

const QeAttrKind kShape = {
    .vrmlType = qeGEvrmlShape,
    .size = sizeof(QeMwShape),
    .slot = QE_SLOT_SHAPE,
    .list = &QeWorld::shapeNodes,
    .fields = kShapeFields,
    .fieldCount = std::size(kShapeFields),
    .names = {"qeGFnewQeMwShape", "qeGFaddShapeToWorld", "qeGFremoveShapeFromWorld",
              "qeGFsetShapeField", "qeGFgetShapeField"},
    .addFailed = "%s : fail to add a Shape to world.",
    .noWorld = "%s : cannot remove the Shape from no world.",
    .setInvalid = "%s : invalid field kind. '%s'",
    .getInvalid = "%s : invalid field kind. '%s'",
    .newCopyFailed = nullptr,
    .notifyAfterInvalid = false,
    .store = nullptr,
    .notify = nullptr,
    .attached = shapeAttached,
};

} // namespace

QeMwShape *qeGFnewQeMwShape() {
    return reinterpret_cast<QeMwShape *>(qeGFnewAttrRecord(kShape));
}
int qeGFinitQeMwShape(QeMwShape *shape) {
    QE_ASSERT(shape != nullptr);
    return qeGFinitAttrRecord(kShape, &shape->base);
}
int qeGFdeleteQeMwShape(QeMwShape *shape) {
    return shape ? qeGFdeleteAttrRecord(kShape, &shape->base) : 0;
}
int qeGFclearQeMwShape(QeMwShape *shape) {
    QE_ASSERT(shape != nullptr);
    return qeGFclearAttrRecord(kShape, &shape->base);
}
int qeGFcopyQeMwShape(QeMwShape *dst, const QeMwShape *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    return qeGFcopyAttrRecord(kShape, &dst->base, &src->base);
}
int qeGFshallowCopyQeMwShape(QeMwShape *dst, const QeMwShape *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    return qeGFshallowCopyAttrRecord(kShape, &dst->base, &src->base);
}
QeMwShape *qeGFnewCopyQeMwShape(const QeMwShape *src) {
    QE_ASSERT(src != nullptr);
    return reinterpret_cast<QeMwShape *>(qeGFnewCopyAttrRecord(kShape, &src->base));
}
int qeGFattachShapeToOwner(QeObj *obj, QeMwShape *shape) {
    QE_ASSERT(NULL != obj && NULL != shape);
    return qeGFattachAttrRecord(kShape, obj, &shape->base);
}
int qeGFdetachShapeFromOwner(QeObj *obj, QeMwShape *shape) {
    QE_ASSERT(NULL != obj && NULL != shape);
    return qeGFdetachAttrRecord(kShape, obj, &shape->base);
}
int qeGFaddShapeToWorld(QeWorld *world, QeMwShape *shape) {
    QE_ASSERT(world != nullptr && shape != nullptr);
    return qeGFaddAttrRecordToWorld(kShape, world, &shape->base);
}
int qeGFremoveShapeFromWorld(QeMwShape *shape) {
    QE_ASSERT(NULL != shape);
    return qeGFremoveAttrRecordFromWorld(kShape, &shape->base);
}
int qeGFsetShapeField(QeNode *node, int, int, void *value) {
    QE_ASSERT(NULL != node && NULL != value);
    return 0;
}
void qeGFforgetShapeOwner(QeObj *obj, QeMwShape *shape) {
    if (shape && shape->owner == obj) shape->owner = nullptr;
}
