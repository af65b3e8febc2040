// qeleaf.cpp: the leaf type table, hanging and deleting leaves, the leaf
// predicates and lookups, and the debug text of leaves.
#include "qeleaf.h"

#include "boundcube.h"
#include "facestore.h"

#include "message.h"
#include "objseam.h"
#include "qealloc.h"
#include "qeassert.h"
#include "qeobj.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// How qeDeleteLeaf treats a type.
enum class Rule : uint8_t {
    // Has to stay first, with value 0: makeTable starts from zeroed rows, so a type without an
    // entry in kRows comes out as Unknown.
    Unknown,      // no such type: logged, kept
    Own,          // record and deleter of this module
    Waiting,      // another module builds the record and registers the deleter
    WaitingSized, // the same, and the registration brings the size qeGetLeafSize reports
    Refused,      // the viewpoint: never deleted here
};

struct LeafRow {
    Rule rule;            // how deletion treats the type
    size_t size;          // record size qeGetLeafSize reports; 0 for none
    QeLeafDeleter remove; // what is particular to the type; null while none is registered
};

// Serves the records that own nothing beyond what deleteShapeParts has already dropped, and the
// lights.
int freeRecord(QeLeaf *leaf) {
    qeFree(leaf);
    return 0;
}

// Frees only what is particular to text; qeDeleteLeaf has dropped the material and texture before
// this runs.
int deleteAsciiText(QeLeaf *leaf) {
    auto *text = static_cast<QeAsciiText *>(leaf);
    // The font part owns the language text the FontStyle record copied in.
    qeClearFontStyle(&text->font);
    qeGFclearMFString(&text->strings);
    qeGFclearMFFloat(&text->widths);
    qeFree(text);
    return 0;
}

// The table as written: one row per type that has one.
struct RowSpec {
    int type;    // leaf type
    LeafRow row; // its row
};

// The order of the entries does not matter, since makeTable places each by its type. The waiting
// types start without a deleter, so their leaves are kept until qeRegisterLeafDeleter supplies
// one.
constexpr RowSpec kRows[] = {
    {QE_LEAF_ASCII_TEXT, {Rule::Own, sizeof(QeAsciiText), deleteAsciiText}},
    {QE_LEAF_CONE_SIDE, {Rule::Own, sizeof(QeConeSide), freeRecord}},
    {QE_LEAF_CONE_BOTTOM, {Rule::Own, sizeof(QeCircle), freeRecord}},
    {QE_LEAF_CYLINDER_SIDE, {Rule::Own, sizeof(QeCylinderSide), freeRecord}},
    {QE_LEAF_CYLINDER_BOTTOM, {Rule::Own, sizeof(QeCircle), freeRecord}},
    {QE_LEAF_CYLINDER_TOP, {Rule::Own, sizeof(QeCircle), freeRecord}},
    {QE_LEAF_CIRCLE, {Rule::Own, sizeof(QeCircle), freeRecord}},
    {QE_LEAF_FACE, {Rule::Own, sizeof(QeFace), qeDeleteFace}},
    {QE_LEAF_LINE, {Rule::Own, sizeof(QeLine), qeDeleteLine}},
    {QE_LEAF_POINT_SET, {Rule::Own, sizeof(QePointSet), qeDeletePointSet}},
    {QE_LEAF_SPHERE, {Rule::Own, sizeof(QeSphere), freeRecord}},
    {QE_LEAF_ELEVATION_GRID, {Rule::Waiting, 0, nullptr}},
    {QE_LEAF_EXTRUSION, {Rule::Waiting, 0, nullptr}},
    {QE_LEAF_POINT_LIGHT, {Rule::Own, sizeof(QePointLight), freeRecord}},
    {QE_LEAF_SPOT_LIGHT, {Rule::Own, sizeof(QeSpotLight), freeRecord}},
    {QE_LEAF_DIRECTIONAL_LIGHT, {Rule::Own, sizeof(QeDirectionalLight), freeRecord}},
    {QE_LEAF_FOG, {Rule::WaitingSized, 0, nullptr}},
    {QE_LEAF_ORTHOGRAPHIC_CAMERA, {Rule::WaitingSized, 0, nullptr}},
    {QE_LEAF_PERSPECTIVE_CAMERA, {Rule::WaitingSized, 0, nullptr}},
    {QE_LEAF_VIEWPOINT, {Rule::Refused, 0, nullptr}},
    {QE_LEAF_VISIBILITY_SENSOR, {Rule::Waiting, 0, nullptr}},
    {QE_LEAF_PROXIMITY_SENSOR, {Rule::Waiting, 0, nullptr}},
    {QE_LEAF_TOUCH_SENSOR, {Rule::Waiting, 0, nullptr}},
    {QE_LEAF_PLANE_SENSOR, {Rule::Waiting, 0, nullptr}},
    {QE_LEAF_SPHERE_SENSOR, {Rule::Waiting, 0, nullptr}},
    {QE_LEAF_SOUND_SOURCE, {Rule::WaitingSized, 0, nullptr}},
    {QE_LEAF_SOUND, {Rule::Waiting, 0, nullptr}},
};

using LeafTable = std::array<LeafRow, QE_LEAF_TYPE_LIMIT>;

LeafTable makeTable() {
    LeafTable table{};
    for (const RowSpec &spec : kRows)
        table[spec.type] = spec.row;
    return table;
}

// Registrations change the rows of the waiting types.
LeafTable table = makeTable();

LeafRow *rowOf(int type) {
    // The type comes from callers and from leaf records, so it is checked before it indexes the
    // table.
    if (type < 0 || type >= QE_LEAF_TYPE_LIMIT) return nullptr;
    return &table[type];
}

bool isShapeType(int type) {
    // Relies on the geometry types being numbered without a gap between these two. A type numbered
    // inside the range is cast to QeShapeLeaf by qeNewShape and qeDeleteLeaf, so its record must
    // derive from that.
    return type >= QE_LEAF_ASCII_TEXT && type <= QE_LEAF_EXTRUSION;
}

// Step one of deleting a geometry leaf: the parts every geometry leaf has.
void deleteShapeParts(QeShapeLeaf *shape) {
    qeDropLeafMaterial(shape);
    // An object's movie plays on its first leaf: stop it before that texture goes.
    QeObj *owner = shape->owner;
    // Only the object's first leaf stops the movie; deleting a later leaf leaves it playing.
    if (owner && owner->leaf == shape) {
        qeObjSeam().pause3DMovie(owner);
        shape->owner = nullptr;
    }
    qeDropLeafTexture(shape);
}

void dumpLeaf(const QeLeaf *leaf, std::string *out) {
    switch (leaf->type) {
    case QE_LEAF_CONE_SIDE: {
        const auto *cone = static_cast<const QeConeSide *>(leaf);
        out->append(qeFormat("<pConeSide = %p>\n", static_cast<const void *>(cone)));
        out->append(qeFormat("bottom_radius = %f\n", cone->bottom_radius));
        out->append(qeFormat("height = %f\n", cone->height));
        out->append(qeFormat("rendering = %p\n", cone->rendering));
        return;
    }
    case QE_LEAF_CONE_BOTTOM:
    case QE_LEAF_CYLINDER_BOTTOM:
    case QE_LEAF_CYLINDER_TOP:
    case QE_LEAF_CIRCLE: {
        const auto *circle = static_cast<const QeCircle *>(leaf);
        out->append(qeFormat("<pCircle = %p>\n", static_cast<const void *>(circle)));
        out->append(qeFormat("radius = %f\n", circle->radius));
        out->append(qeFormat("rendering = %p\n", circle->rendering));
        return;
    }
    case QE_LEAF_FACE: {
        const auto *face = static_cast<const QeFace *>(leaf);
        out->append(qeFormat("<pFace = %p>\n", static_cast<const void *>(face)));
        // For a face the addresses of the fields are printed, not their contents.
        out->append(qeFormat("&lists = %p\n", static_cast<const void *>(&face->lists)));
        out->append(qeFormat("&orthogonal_normal_valid = %p\n",
                             static_cast<const void *>(&face->orthogonal_normal_valid)));
        out->append(qeFormat("&face_type = %p\n", static_cast<const void *>(&face->face_type)));
        return;
    }
    default:
        out->append("<a QeLeaf .... (dump routine does not support yet)>\n");
    }
}

} // namespace

// ---- the type table ----

size_t qeGetLeafSize(int type) {
    const LeafRow *row = rowOf(type);
    // A known type whose size is 0, such as a waiting one, is logged and answered just like an
    // unknown type.
    if (row && row->size) return row->size;
    qeLogWarning("%s %d", "Undefined QE leaf", type);
    return 0;
}

int qeRegisterLeafDeleter(int type, QeLeafDeleter deleter, size_t size) {
    LeafRow *row = rowOf(type);
    // Only waiting types can be registered; the deleters of this module and the refusal of the
    // viewpoint cannot be replaced.
    if (!row || (row->rule != Rule::Waiting && row->rule != Rule::WaitingSized)) return -1;
    row->remove = deleter;
    if (row->rule == Rule::WaitingSized) {
        // qeNewShape allocates this size and writes the type into it, so it must hold at least the
        // leaf header. A null deleter withdraws the registration and sets the size back to 0.
        QE_ASSERT(!deleter || size >= sizeof(QeLeaf));
        row->size = deleter ? size : 0;
    }
    return 0;
}

int qeLeafDeletable(int type) {
    const LeafRow *row = rowOf(type);
    // Answers 1 in just the cases where qeDeleteLeaf would call the deleter.
    return row && row->rule != Rule::Unknown && row->rule != Rule::Refused && row->remove ? 1 : 0;
}

// ---- making, adding and deleting ----

QeLeaf *qeNewShape(int type) {
    const size_t size = qeGetLeafSize(type);
    if (size == 0) return nullptr;
    auto *leaf = static_cast<QeLeaf *>(qeMalloc(size));
    if (!leaf) {
        qeFatalError("qeNewShape: qeMalloc failed\n%d", type);
        return nullptr;
    }
    leaf->type = type;
    if (isShapeType(type)) {
        auto *shape = static_cast<QeShapeLeaf *>(leaf);
        shape->flags &= ~QE_LEAF_RENDERER_FLAGS;
        // The material is tried only once the texture has succeeded, so on failure there is at
        // most a texture to drop before the record is freed.
        if (!qeOwnLeafTexture(shape) || !qeOwnLeafMaterial(shape)) {
            qeDropLeafTexture(shape);
            qeFree(leaf);
            qeFatalError("qeNewShape: qeMalloc failed\n%d", type);
            return nullptr;
        }
    }
    return leaf;
}

void qeAddLeaf(QeObj *obj, int index, QeLeaf *chain) {
    QE_ASSERT(obj != NULL);
    // A refused chain is neither linked nor freed; it stays with the caller.
    if (index != 0) {
        qeLogWarning("qeAddLeaf : leaf[%d] is specified, which is prohibited.", index);
        return;
    }
    if (!chain) return;
    QeLeaf *last = chain;
    // The chain may hold several leaves: each gets the owner, and the last one is remembered for
    // lastLeaf.
    for (QeLeaf *leaf = chain; leaf; leaf = leaf->next) {
        leaf->owner = obj;
        last = leaf;
    }
    if (!obj->leaf) {
        obj->leaf = chain;
    } else {
        // lastLeaf only shortens the search; the walk from there finds the true end even if leaves
        // were linked behind it. With A and B in place and C, D added, B->next becomes C and
        // lastLeaf becomes D.
        QeLeaf *tail = obj->lastLeaf ? obj->lastLeaf : obj->leaf;
        while (tail->next)
            tail = tail->next;
        tail->next = chain;
    }
    obj->lastLeaf = last;
}

QeLeaf *qeDeleteLeaf(QeLeaf *leaf) {
    if (!leaf) {
        qeLogWarning("qeDeleteLeaf: NULL leaf pointer argument.");
        return nullptr;
    }
    // Read before the record is freed, and returned even when the leaf is kept, so that
    // qeDeleteAllLeaf moves on. The leaf is not unlinked: whoever holds the chain must update its
    // own pointers.
    QeLeaf *next = leaf->next;
    const LeafRow *row = rowOf(leaf->type);
    if (!row || row->rule == Rule::Unknown) {
        qeLogWarning("qeDeleteLeaf: unknown leaf type (%d).", leaf->type);
    } else if (row->rule == Rule::Refused) {
        qeLogWarning("qeDeleteLeaf : an instance of QeViewPoint must not exist.");
    } else if (!row->remove) {
        // Freeing a record whose owned parts are unknown here would lose them
        // or worse; keeping it costs only its memory.
        qeLogWarning("qeDeleteLeaf: leaf type (%d) has no deleter yet; the leaf is kept.",
                     leaf->type);
    } else {
        // The common parts go first, because the type's deleter frees the record they hang on.
        if (isShapeType(leaf->type)) deleteShapeParts(static_cast<QeShapeLeaf *>(leaf));
        row->remove(leaf);
    }
    return next;
}

void qeDeleteAllLeaf(QeLeaf *first) {
    if (!first) {
        qeLogWarning("qeDeleteAllLeaf: NULL specified.\n");
        return;
    }
    // Leaves that cannot be deleted are passed over. The owner's leaf and lastLeaf are not reset
    // here.
    for (QeLeaf *leaf = first; leaf;)
        leaf = qeDeleteLeaf(leaf);
}

// ---- a face's lists ----

namespace {

// Whether the block is the face's to free: one in a set's store, or one a
// shallow copy borrows, is not.
bool ownsLists(const QeFace *face) {
    // The flag and the pointer are both read here, so this must be asked before either is cleared.
    return face->lists && !(face->flags & QE_LEAF_BORROWED_ARRAYS) && !qeFaceStoreOf(face->lists);
}

// Item 0..3 an index list, 4 the normals (3 words each).
constexpr int kNormals = QE_FACE_INDEX_LISTS;

// A block of the face's own with its lists as they are, except item which,
// which gets n zeroed entries; its entries, or null for n < 1 or out of
// memory (then the face is unchanged and *ok false).
int32_t *remakeLists(QeFace *face, int which, int n, bool *ok) {
    if (ok) *ok = true;
    // A negative count is taken as 0, which removes the item.
    n = std::max(n, 0);
    int32_t counts[QE_FACE_INDEX_LISTS];
    QeMFInt32 views[QE_FACE_INDEX_LISTS];
    for (int i = 0; i < QE_FACE_INDEX_LISTS; ++i) {
        // The views point into the present block, so that block has to live until everything is
        // copied out of it.
        views[i] = qeFaceIndex(face, i);
        counts[i] = i == which ? n : views[i].count;
    }
    QeMFVec3f normals = qeFaceNormals(face);
    // New normals are one per entry; otherwise the face keeps its present mode.
    int8_t alike = which == kNormals ? int8_t(QE_FACE_NORMALS_APART) : face->normalsAlike;
    // A normal its plane gave is kept as it is now, stored: a write of the
    // face's vertices does not turn it.
    QeSFVec3f plane;
    if (alike == QE_FACE_NORMALS_OF_PLANE) {
        // The vector is held outside this block because normals points at it until the copy below.
        plane = qeFacePlaneNormal(face);
        normals = QeMFVec3f{1, &plane};
        alike = QE_FACE_NORMALS_ALIKE;
    }
    // normalCount is what the face reports, storedNormals how many vectors lie in the block. They
    // differ when the normals are alike: a face may count 4 normals and store 1.
    const int32_t normalCount = which == kNormals ? n : face->normalCount;
    const int32_t storedNormals = which == kNormals ? n : normals.count;
    // The normals follow the index lists in one block. If the lists take 8 words and one normal is
    // stored, that makes 32 + 12 = 44 bytes. With nothing to hold no block is made and lists stays
    // null.
    const size_t bytes = qeFaceListBytes(counts, storedNormals);
    int32_t *block = nullptr;
    if (bytes > 0) {
        block = static_cast<int32_t *>(qeMalloc(bytes)); // zeroed
        if (!block) {
            if (ok) *ok = false;
            return nullptr;
        }
    }
    // The other lists move to the offsets the new counts give. The list being replaced is skipped,
    // which leaves its entries zero.
    for (int i = 0; i < QE_FACE_INDEX_LISTS; ++i)
        if (i != which && counts[i] > 0)
            std::memcpy(block + qeFaceListOffset(counts, i), views[i].values,
                        sizeof(int32_t) * static_cast<size_t>(counts[i]));
    int32_t *normalsAt = block ? block + qeFaceListOffset(counts, QE_FACE_INDEX_LISTS) : nullptr;
    if (which != kNormals && storedNormals > 0)
        std::memcpy(normalsAt, normals.values,
                    sizeof(QeSFVec3f) * static_cast<size_t>(storedNormals));
    // Only now may the old block go, since the views and normals read from it. Dropping also
    // clears the counts, the normal mode and the borrowed flag, so the new values have to be set
    // after it, and the face owns its new block.
    qeDropFaceLists(face);
    face->lists = block;
    std::copy(counts, counts + QE_FACE_INDEX_LISTS, face->indexCount);
    face->normalCount = normalCount;
    face->normalsAlike = alike;
    // Null here is no failure: *ok stays true, which tells an emptied item from a lack of memory.
    if (n < 1) return nullptr;
    return which == kNormals ? normalsAt : block + qeFaceListOffset(counts, which);
}

} // namespace

QeSFVec3f qePlaneNormalOf(const QeMFVec3f *points, const QeMFInt32 &indices) {
    QeSFVec3f n{0, 0, 0};
    // Only the first three indices define the plane. Fewer than three, no points, or an index
    // outside them, such as -1, gives the zero vector.
    if (indices.count < 3 || !points || !points->values) return n;
    const int32_t *k = indices.values;
    for (int v = 0; v < 3; ++v)
        if (k[v] < 0 || k[v] >= points->count) return n;
    const QeSFVec3f *p = points->values;
    qeCalcPlaneNormal(&p[k[0]], &p[k[1]], &p[k[2]], &n);
    return n;
}

size_t qeFaceListBytes(const int32_t *indexCount, int32_t storedNormals) {
    // The offset behind the last index list is the size of all lists in words; a negative number
    // of normals adds nothing.
    return sizeof(int32_t) * qeFaceListOffset(indexCount, QE_FACE_INDEX_LISTS) +
           sizeof(QeSFVec3f) * static_cast<size_t>(std::max(storedNormals, 0));
}

int32_t *qeSetFaceIndex(QeFace *face, int which, int n, bool *ok) {
    // Without this check a which of 4 would select the normals in remakeLists, with entries of
    // three words instead of one.
    QE_ASSERT(which >= 0 && which < QE_FACE_INDEX_LISTS);
    return remakeLists(face, which, n, ok);
}

QeSFVec3f *qeSetFaceNormals(QeFace *face, int n, bool *ok) {
    // The block is made of 32-bit words; n counts whole normals of three words each.
    return reinterpret_cast<QeSFVec3f *>(remakeLists(face, kNormals, n, ok));
}

int qeCopyFaceLists(QeFace *dst, const QeFace *src) {
    // The old pointer is overwritten without being freed, so dst must not own a block. Its flags
    // are left alone: with QE_LEAF_BORROWED_ARRAYS set, qeDropFaceLists would not free the new
    // block.
    dst->lists = nullptr;
    for (int i = 0; i < QE_FACE_INDEX_LISTS; ++i)
        dst->indexCount[i] = qeFaceIndex(src, i).count;
    dst->normalCount = std::max(src->normalCount, 0);
    // The mode is copied unchanged, so QE_FACE_NORMALS_OF_PLANE stays in force in the copy,
    // whereas remakeLists turns such a normal into a stored one.
    dst->normalsAlike = src->normalsAlike;
    const size_t bytes = qeFaceListBytes(dst->indexCount, qeFaceStoredNormals(src));
    if (bytes == 0) return 0;
    auto *block = static_cast<int32_t *>(qeMalloc(bytes));
    if (!block) {
        // Counts without a block would describe lists that are not there, so a failed copy leaves
        // the face empty.
        std::fill(dst->indexCount, dst->indexCount + QE_FACE_INDEX_LISTS, 0);
        dst->normalCount = 0;
        dst->normalsAlike = 0;
        return -5;
    }
    for (int i = 0; i < QE_FACE_INDEX_LISTS; ++i)
        if (const QeMFInt32 list = qeFaceIndex(src, i); list.count > 0)
            std::memcpy(block + qeFaceListOffset(dst->indexCount, i), list.values,
                        sizeof(int32_t) * static_cast<size_t>(list.count));
    if (const QeMFVec3f normals = qeFaceNormals(src); normals.count > 0)
        std::memcpy(block + qeFaceListOffset(dst->indexCount, QE_FACE_INDEX_LISTS), normals.values,
                    sizeof(QeSFVec3f) * static_cast<size_t>(normals.count));
    dst->lists = block;
    return 0;
}

void qeDropFaceLists(QeFace *face) {
    // Ownership is settled first, because it depends on the pointer and flag cleared below. A
    // block that is not the face's own is only forgotten.
    if (ownsLists(face)) qeFree(face->lists);
    face->lists = nullptr;
    face->flags &= ~QE_LEAF_BORROWED_ARRAYS; // the lists were all a face borrows
    std::fill(face->indexCount, face->indexCount + QE_FACE_INDEX_LISTS, 0);
    face->normalCount = 0;
    face->normalsAlike = 0;
}

namespace {

// Frees an array the leaf owns; one it borrows is only forgotten.
void releaseArray(QeMFVec3f *array, bool borrowed) {
    if (borrowed)
        *array = QeMFVec3f{};
    else
        qeGFclearMFVec3f(array);
}

void releaseLine(QeLine *line) {
    releaseArray(&line->points, line->flags & QE_LEAF_BORROWED_ARRAYS);
    // The index lists are never borrowed: copies do not take them.
    qeGFclearMFInt32(&line->colorIndex);
    qeGFclearMFInt32(&line->coordIndex);
}

void releasePointSet(QePointSet *points) {
    // One flag covers both arrays, so they are borrowed or owned together.
    const bool borrowed = points->flags & QE_LEAF_BORROWED_ARRAYS;
    releaseArray(&points->firstArray, borrowed);
    releaseArray(&points->secondArray, borrowed);
    // The coordinate list and the Color record are never borrowed either.
    qeGFdeleteMFVec3f(points->coord);
    points->coord = nullptr;
    if (points->color) qeObjSeam().deleteMwColor(points->color);
    points->color = nullptr;
}

} // namespace

void qeReleaseLeafArrays(QeLeaf *leaf) {
    switch (leaf->type) {
    // A face clears the borrowed flag itself; for lines and point sets it is cleared below, after
    // the releases that read it.
    case QE_LEAF_FACE: return qeDropFaceLists(static_cast<QeFace *>(leaf));
    case QE_LEAF_LINE: releaseLine(static_cast<QeLine *>(leaf)); break;
    case QE_LEAF_POINT_SET: releasePointSet(static_cast<QePointSet *>(leaf)); break;
    default: return;
    }
    static_cast<QeShapeLeaf *>(leaf)->flags &= ~QE_LEAF_BORROWED_ARRAYS;
}

int qeDeleteFace(QeLeaf *leaf) {
    auto *face = static_cast<QeFace *>(leaf);
    QeFaceStore *store = qeFaceStoreOf(face);
    qeReleaseLeafArrays(face);
    // A face inside a store is not an allocation of its own, so its record must not be passed to
    // qeFree.
    if (store)
        qeReleaseFaceStore(store); // the record goes with the store
    else
        qeFree(face);
    return 0;
}

int qeDeleteLine(QeLeaf *leaf) {
    qeReleaseLeafArrays(leaf);
    qeFree(leaf);
    return 0;
}

int qeDeletePointSet(QeLeaf *leaf) {
    qeReleaseLeafArrays(leaf);
    qeFree(leaf);
    return 0;
}

int qeInitFontStyle(QeFontStyle *font, int dialect) {
    int status = 0;
    // The dialect decides only the default size: 1.0 for 1 and 10.0 for 2. Any other gives -1, yet
    // the record is still filled in completely, with size 1.0.
    if (dialect == 1) {
        font->size = 1.0f;
    } else if (dialect == 2) {
        font->size = 10.0f;
    } else {
        qeLogWarning("qeInitFontStyle: Invalid version type.");
        font->size = 1.0f;
        status = -1;
    }
    font->family = 0;
    font->style = 1;
    font->horizontal = 1;
    font->leftToRight = 1;
    font->topToBottom = 1;
    // Overwritten without being freed, so a font that already holds a language text must go
    // through qeClearFontStyle first.
    font->language = nullptr;
    qeGFinitMFString(&font->justify, 0);
    font->spacing = 1.0f;
    return status;
}

void qeClearFontStyle(QeFontStyle *font) {
    // Only the owned parts are released; size, spacing and the other plain fields keep their
    // values.
    qeFree(font->language);
    font->language = nullptr;
    qeGFclearMFString(&font->justify);
}

// ---- header helpers ----

int qeInitLeaf(QeLeaf *leaf, int type) {
    leaf->type = type;
    return 0;
}

// Resets the header fields only; whatever a larger record owns is neither freed nor changed.
int qeClearLeaf(QeLeaf *leaf) {
    *leaf = QeLeaf{};
    return 0;
}

int qeCopyLeaf(QeLeaf *dst, const QeLeaf *src) {
    *dst = QeLeaf{};
    // Only the type is taken over. The owner and the next pointer are not, so the copy belongs to
    // no object or chain until qeAddLeaf links it.
    dst->type = src->type;
    return 0;
}

int qeShallowCopyLeaf(QeLeaf *dst, const QeLeaf *src) {
    return qeCopyLeaf(dst, src);
}

// ---- predicates and lookups ----

int qeIsShapeLeaf(const QeLeaf *leaf) {
    return leaf && isShapeType(leaf->type);
}

int qeIsLightLeaf(const QeLeaf *leaf) {
    // Fog lies within the range and counts as a light here.
    return leaf && leaf->type >= QE_LEAF_POINT_LIGHT && leaf->type <= QE_LEAF_FOG;
}

int qeIsCameraLeaf(const QeLeaf *leaf) {
    // The viewpoint counts as a camera although qeDeleteLeaf refuses it.
    return leaf && leaf->type >= QE_LEAF_ORTHOGRAPHIC_CAMERA && leaf->type <= QE_LEAF_VIEWPOINT;
}

int qeHasShapeLeaf(const QeObj *obj) {
    // Only the first leaf is looked at, as in the light and camera tests below; a shape further
    // down the chain does not count.
    return obj && qeIsShapeLeaf(obj->leaf);
}

int qeHasLightLeaf(const QeObj *obj) {
    return obj && qeIsLightLeaf(obj->leaf);
}

int qeHasCameraLeaf(const QeObj *obj) {
    return obj && qeIsCameraLeaf(obj->leaf);
}

QeLeaf *qeFindLeafByType(const QeObj *obj, int type) {
    if (!obj) return nullptr;
    // The object's own leaves come before those of its children, and each child is searched with
    // its whole subtree before the next.
    for (QeLeaf *leaf = obj->leaf; leaf; leaf = leaf->next)
        if (leaf->type == type) return leaf;
    for (QeObjCell *c = obj->child.head; QeObj *child = qeNextQeObjInList(&c);)
        if (QeLeaf *found = qeFindLeafByType(child, type)) return found;
    return nullptr;
}

QeLeaf *qeFindLeafByIndex(const QeObj *obj, int n) {
    if (!obj || n < 0) return nullptr;
    QeLeaf *leaf = obj->leaf;
    for (int i = 0; leaf && i < n; ++i)
        leaf = leaf->next;
    if (leaf) return leaf;
    // The index starts anew in each child and does not run on through the tree. With one leaf here
    // and three in the first child, n = 2 finds that child's third leaf.
    for (QeObjCell *c = obj->child.head; QeObj *child = qeNextQeObjInList(&c);)
        if (QeLeaf *found = qeFindLeafByIndex(child, n)) return found;
    return nullptr;
}

void qeDumpLeaves(const QeObj *obj, std::string *out) {
    // Covers the object's own leaves, not its children's. Unlike the lookups above it needs a
    // non-null object.
    for (const QeLeaf *leaf = obj->leaf; leaf; leaf = leaf->next)
        dumpLeaf(leaf, out);
}
