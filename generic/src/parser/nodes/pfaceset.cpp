// pfaceset.cpp: the IndexedFaceSet node module and its face-leaf builder.
#include "pfaceset.h"

#include "pfunnode.h"

#include "facestore.h"
#include "leafnew.h"
#include "mwmvtx.h"
#include "objext.h"
#include "pappear.h"
#include "pbinding.h"
#include "pdazuapp.h"
#include "pfmessage.h"
#include "pfnodelist.h"
#include "pftab.h"
#include "pidxset.h"
#include "pftrav.h"
#include "pfutil.h"
#include "pnode.h"
#include "pshdvtx.h"
#include "ptexture.h"
#include "ptexture2.h"
#include "pvertex.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "qetexture.h"
#include "texmovie.h"
#include "vrml.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

namespace {

constexpr const char *kTrvMW = "trvIndexedFaceSetMW";
constexpr const char *kTrv10 = "trvIndexedFaceSet10";
constexpr const char *kNewLeaf = "qePFnewLeafIndexedFaceSet";

const VpFieldTable kTable[] = {
    qePFfieldRow(qePEkindExposedField, qeGEsfNode, qeGEfieldColor, "color"),
    qePFfieldRow(qePEkindExposedField, qeGEsfNode, qeGEfieldCoord, "coord"),
    qePFfieldRow(qePEkindExposedField, qeGEsfNode, qeGEfieldNormal, "normal"),
    qePFfieldRow(qePEkindExposedField, qeGEsfNode, qeGEfieldTexCoord, "texCoord"),
    qePFfieldRow(qePEkindField, qeGEsfBool, qeGEfieldCcw, "ccw"),
    qePFfieldRow(qePEkindField, qeGEmfInt32, qeGEfieldColorIndex, "colorIndex"),
    qePFfieldRow(qePEkindField, qeGEsfBool, qeGEfieldColorPerVertex, "colorPerVertex"),
    qePFfieldRow(qePEkindField, qeGEsfBool, qeGEfieldConvex, "convex"),
    qePFfieldRow(qePEkindField, qeGEmfInt32, qeGEfieldCoordIndex, "coordIndex"),
    qePFfieldRow(qePEkindField, qeGEsfFloat, qeGEfieldCreaseAngle, "creaseAngle"),
    qePFfieldRow(qePEkindField, qeGEmfInt32, qeGEfieldNormalIndex, "normalIndex"),
    qePFfieldRow(qePEkindField, qeGEsfBool, qeGEfieldNormalPerVertex, "normalPerVertex"),
    qePFfieldRow(qePEkindField, qeGEsfBool, qeGEfieldSolid, "solid"),
    qePFfieldRow(qePEkindField, qeGEmfInt32, qeGEfieldTexCoordIndex, "texCoordIndex"),
    qePFfieldRow(qePEkindEventIn, qeGEmfInt32, qeGEfieldSet_colorIndex, "set_colorIndex"),
    qePFfieldRow(qePEkindEventIn, qeGEmfInt32, qeGEfieldSet_coordIndex, "set_coordIndex"),
    qePFfieldRow(qePEkindEventIn, qeGEmfInt32, qeGEfieldSet_normalIndex, "set_normalIndex"),
    qePFfieldRow(qePEkindEventIn, qeGEmfInt32, qeGEfieldSet_texCoordIndex, "set_texCoordIndex"),
    qePFfieldRow(qePEkindField10, qeGEmfInt32, qeGEfieldMaterialIndex, "materialIndex"),
    qePFfieldRow(qePEkindField10, qeGEmfInt32, qeGEfieldTextureCoordIndex, "textureCoordIndex"),
    qePFfieldTableEnd,
};

// Where one face's entries of colorIndex, normalIndex or texCoordIndex begin.
struct IndexCursor {
    int nextFace; // the face whose entries come next
    int pos;      // where they begin
};
enum { kColorCursor, kNormalCursor, kTexCoordCursor, kCursors };

// One face set is traversed and built at a time, on the traversing thread.
struct FaceSetState {
    int dialect = 0;                    // of the set being traversed
    VpSetBuild build;                   // the set's record on its way to the object
    IndexCursor cursors[kCursors] = {}; // VRML 2.0 per-face list positions
    QeFaceStore *store = nullptr;       // where the set's faces are cut from while it builds
    QeFace *last = nullptr;             // the face made before the one being made; null first
    std::vector<int32_t> vertices;      // the vertex indices of the face being made
    std::vector<QeSFVec3f> normals;     // the normals of the face being made
    std::vector<QeSFVec2f> uv;          // the texture coordinates of the face being made
    // The last set whose coordIndex was made ready, with that list, so that
    // the face table need not walk it to count its faces.
    const VpIndexedFaceSet *prepared = nullptr; // that set's record
    const int32_t *preparedValues = nullptr;    // its coordIndex entries then
    int32_t preparedEntries = 0;                // their number
    int preparedFaces = -1;                     // the faces, -1 when not counted
};
FaceSetState st;

VpIndexedFaceSet *rec(VpNodeList *node) {
    return static_cast<VpIndexedFaceSet *>(node->vpRecord);
}

// ---- record ----

void clearRecord(VpIndexedFaceSet *r) {
    for (VpSFEvent *e :
         {&r->setColorIndex, &r->setCoordIndex, &r->setNormalIndex, &r->setTexCoordIndex})
        qePFfreeSFEvent(e);
    for (QeMFInt32 *l :
         {&r->colorIndex, &r->coordIndex, &r->normalIndex, &r->texCoordIndex, &r->materialIndex})
        qeGFclearMFInt32(l);
}

int initIndexedFaceSet(VpIndexedFaceSet *r) {
    const int dialect = qePFgetVRMLVersionType(qePFgetCurrentVpNodeList());
    if (dialect == qePEversion20) {
        r->ccw = r->colorPerVertex = r->convex = r->normalPerVertex = r->solid = 1;
        r->creaseAngle = 0;
        const int status = qePFsetIndexEvents({{&r->setColorIndex, "set_colorIndex"},
                                               {&r->setCoordIndex, "set_coordIndex"},
                                               {&r->setNormalIndex, "set_normalIndex"},
                                               {&r->setTexCoordIndex, "set_texCoordIndex"}});
        if (status != 0) clearRecord(r);
        return status;
    }
    if (dialect != qePEversion10) return -1;
    const int status = qePFsetIndexDefaults({{&r->coordIndex, 0, "coordIndex"},
                                             {&r->materialIndex, -1, "materialIndex"},
                                             {&r->normalIndex, -1, "normalIndex"},
                                             {&r->texCoordIndex, -1, "textureCoordIndex"}},
                                            "initIndexedFaceSet");
    if (status != 0) clearRecord(r);
    return status;
}

void *qePFnewIndexedFaceSet() {
    return qePFnewModuleRecord<VpIndexedFaceSet, initIndexedFaceSet>("qePFnewIndexedFaceSet",
                                                                     "VpIndexedFaceSet");
}

void qePFdeleteIndexedFaceSet(void *record) {
    auto *r = static_cast<VpIndexedFaceSet *>(record);
    if (!r) return;
    qePFfreeMFIS(&r->isList);
    clearRecord(r);
    // Children belong to the node list; only a value that made its node frees it.
    for (VpSFNode *child : {&r->color, &r->coord, &r->normal, &r->texCoord})
        qePFfreeSFNode(child);
    qeFree(r);
}

VpSFNode *childField(VpIndexedFaceSet *r, uint32_t id) {
    switch (id) {
    case qeGEfieldColor:
        return &r->color;
    case qeGEfieldCoord:
        return &r->coord;
    case qeGEfieldNormal:
        return &r->normal;
    case qeGEfieldTexCoord:
        return &r->texCoord;
    default:
        return nullptr;
    }
}

QeMFInt32 *listField(VpIndexedFaceSet *r, uint32_t id) {
    switch (id) {
    case qeGEfieldColorIndex:
        return &r->colorIndex;
    case qeGEfieldCoordIndex:
        return &r->coordIndex;
    case qeGEfieldNormalIndex:
        return &r->normalIndex;
    case qeGEfieldTexCoordIndex:
    case qeGEfieldTextureCoordIndex:
        return &r->texCoordIndex;
    case qeGEfieldMaterialIndex:
        return &r->materialIndex;
    default:
        return nullptr;
    }
}

// The one 32-bit word of each SFBool and SFFloat field.
void *wordField(VpIndexedFaceSet *r, uint32_t id) {
    switch (id) {
    case qeGEfieldCcw:
        return &r->ccw;
    case qeGEfieldColorPerVertex:
        return &r->colorPerVertex;
    case qeGEfieldConvex:
        return &r->convex;
    case qeGEfieldCreaseAngle:
        return &r->creaseAngle;
    case qeGEfieldNormalPerVertex:
        return &r->normalPerVertex;
    case qeGEfieldSolid:
        return &r->solid;
    default:
        return nullptr;
    }
}

int qePFsetFieldIndexedFaceSet(VpNodeList *node, VpFieldList *field) {
    VpIndexedFaceSet *r = rec(node);
    if (!r) return -1;
    const uint32_t id = field->fieldId;
    if (id == qeGEfieldIS) return qePFaddMFIS(&r->isList, field);
    // Events act at run time; a file gives them no value to keep.
    if (id == qeGEfieldSet_colorIndex || id == qeGEfieldSet_coordIndex ||
        id == qeGEfieldSet_normalIndex || id == qeGEfieldSet_texCoordIndex)
        return 0;
    if (!field->value) return -1;
    if (VpSFNode *child = childField(r, id)) {
        qePFstoreSFNode(child, *static_cast<const VpSFNode *>(field->value));
        return 0;
    }
    if (QeMFInt32 *list = listField(r, id)) {
        qeGFclearMFInt32(list);
        *list = *static_cast<const QeMFInt32 *>(field->value);
        return 0;
    }
    if (void *word = wordField(r, id)) {
        std::memcpy(word, field->value, sizeof(uint32_t));
        return 0;
    }
    return -1;
}

// ---- index lists ----

} // namespace

int reallocFieldIndex(QeMFInt32 *list, const char *name) {
    if (list->count < 1 || list->values[list->count - 1] == -1) return 0;
    auto *grown = static_cast<int32_t *>(
        qeRealloc(list->values, (static_cast<size_t>(list->count) + 1) * sizeof(int32_t)));
    if (!grown) {
        qeGFclearMFInt32(list);
        qePFprintError("reallocFieldIndex", "cannot allocate memory for %s.", name);
        return -5;
    }
    grown[list->count] = -1;
    list->values = grown;
    ++list->count;
    return 0;
}

namespace {

bool hasEnd(const QeMFInt32 &list) {
    for (int32_t i = 0; i < list.count; ++i)
        if (list.values[i] == -1) return true;
    return false;
}

// The face count the list operations share, counted on first need.
struct FaceCount {
    VpIndexedFaceSet *record; // whose coordIndex is counted
    int count = -1;           // -1 until counted
    int operator()() {
        if (count < 0) count = qePFgetNumFaces(record);
        return count;
    }
};

// A per-face list without -1 becomes index, -1 ... (its n entries in F
// groups of n / F, each closed by -1, the remainder after them).
int remakeFieldIndex(QeMFInt32 *list, FaceCount &faces, const char *name) {
    if (list->count < 1) return 0;
    if (hasEnd(*list)) return reallocFieldIndex(list, name);
    const int f = faces();
    if (f <= 0) return 0;
    const int n = list->count;
    if (n < f) {
        qePFprintError("remakeFieldIndex", "%s number is bad.", name);
        return 0;
    }
    QeMFInt32 made{};
    if (qeGFinitMFInt32(&made, n + f) != 0) {
        qePFprintError("remakeFieldIndex", "fail to initial MFInt32 for %s.", name);
        return -5;
    }
    const int group = n / f;
    int from = 0, to = 0;
    for (int g = 0; g < f; ++g) {
        for (int i = 0; i < group; ++i)
            made.values[to++] = list->values[from++];
        made.values[to++] = -1;
    }
    while (from < n)
        made.values[to++] = list->values[from++];
    qeGFclearMFInt32(list);
    *list = made;
    return 0;
}

// VRML 2.0: the lists into the form the face table reads. Colour indices
// the file leaves out are read through qePFcolorIndexOf, not made.
int prepareIndexLists(VpIndexedFaceSet *r) {
    FaceCount faces{r};
    const struct {
        QeMFInt32 *list;
        const char *name;
    } lists[] = {{&r->colorIndex, "colorIndex"},
                 {&r->normalIndex, "normalIndex"},
                 {&r->texCoordIndex, "texCoordIndex"}};
    for (const auto &l : lists)
        if (int status = remakeFieldIndex(l.list, faces, l.name); status != 0) return status;
    st.prepared = nullptr;
    if (r->coordIndex.count < 1) return 0;
    // The faces are counted only when a list above needed them; the face
    // table counts them as it splits coordIndex.
    st.preparedFaces = faces.count;
    if (st.preparedFaces < 0) reallocFieldIndex(&r->coordIndex, "coordIndex");
    if (r->coordIndex.count < 1) return 0;
    st.prepared = r;
    st.preparedValues = r->coordIndex.values;
    st.preparedEntries = r->coordIndex.count;
    return 0;
}

} // namespace

int qePFgetNumFaces(VpIndexedFaceSet *r) {
    return qePFcountIndexParts(&r->coordIndex, "qePFgetNumFaces", "IndexedFaceSet");
}

const QeMFInt32 &qePFtexCoordIndexOf(const VpIndexedFaceSet *r) {
    return r->texCoordIndex.count > 0 ? r->texCoordIndex : r->coordIndex;
}

const QeMFInt32 &qePFcolorIndexOf(const VpIndexedFaceSet *r) {
    static const QeMFInt32 none{};
    if (r->colorIndex.count > 0) return r->colorIndex;
    return r->colorPerVertex == 1 ? r->coordIndex : none;
}

bool qePFpreparedCoordIndex(const VpIndexedFaceSet *r, int *faces) {
    if (st.prepared != r || st.preparedValues != r->coordIndex.values ||
        st.preparedEntries != r->coordIndex.count)
        return false;
    *faces = st.preparedFaces;
    return true;
}

namespace {

// ---- face leaves ----

// n zeroed entries of a list of a face, cut from the set's store (an empty
// list for n < 1); false when the store has no room.
template <class MF> bool takeList(MF *list, int n) {
    using E = typename MF::Element;
    list->values = qeFaceStoreArray<E>(st.store, n);
    list->count = list->values ? n : 0;
    return n < 1 || list->values;
}

const char *const kIndexNames[kCursors] = {"colorIndex", "normalIndex", "texCoordIndex"};
const char *const kIndexSteps[kCursors] = {"_setColorIndexInQeFace", "_setNormalIndexInQeFace",
                                           "_setTexCoordIndexInQeFace"};

// Face f's entries of a VRML 2.0 index list: per vertex the run up to the
// next -1, per face the one entry before it; they go to *out (which a
// failure leaves empty). With out null the cursor only moves past them (a
// face that got no leaf), silently.
void cutFaceIndex(const QeMFInt32 &list, bool perVertex, int which, int f, QeMFInt32 *out,
                  unsigned long line) {
    IndexCursor &c = st.cursors[which];
    const char *name = kIndexNames[which];
    const char *step = kIndexSteps[which];
    if (out) *out = QeMFInt32{};
    if (list.count < 1) return;
    if (c.nextFace != f) {
        if (out) qePFprintError2(step, "NodeLine %lu: %s order is bad.", line, name);
        return;
    }
    int from = c.pos;
    int n = 1;
    if (perVertex) {
        int end = from;
        while (end < list.count && list.values[end] != -1)
            ++end;
        if (end >= list.count) {
            if (out) qePFprintError2(step, "%s is not enough.", name);
            c.pos = list.count;
            ++c.nextFace;
            return;
        }
        n = end - from;
        c.pos = end + 1;
    } else {
        if (from >= list.count) {
            if (out) qePFprintError2(step, "%s is not enough.", name);
            ++c.nextFace;
            return;
        }
        c.pos += 2;
    }
    ++c.nextFace;
    if (out && n > 0) *out = QeMFInt32{n, list.values + from};
}

// A face that got no leaf still owns its entries: the faces after it must
// find theirs.
void skipFaceIndices(const VpIndexedFaceSet *r, int f) {
    cutFaceIndex(qePFcolorIndexOf(r), r->colorPerVertex == 1, kColorCursor, f, nullptr, 0);
    cutFaceIndex(r->normalIndex, r->normalPerVertex == 1, kNormalCursor, f, nullptr, 0);
    cutFaceIndex(qePFtexCoordIndexOf(r), true, kTexCoordCursor, f, nullptr, 0);
}

// Face f's runs of the set's colour, normal and texture-coordinate indices
// (index lists by QeFaceIndexList; the vertex indices are not among them).
void cutFaceIndices(const VpIndexedFaceSet *r, int f, QeFace *face, unsigned long line,
                    QeMFInt32 *runs) {
    face->colorPerVertex = static_cast<int8_t>(r->colorPerVertex);
    face->normalPerVertex = static_cast<int8_t>(r->normalPerVertex);
    cutFaceIndex(qePFcolorIndexOf(r), r->colorPerVertex == 1, kColorCursor, f,
                 &runs[QE_FACE_COLOR_INDEX], line);
    // Colours per face without colorIndex: the face's colour is its number,
    // which its record holds.
    if (r->colorPerVertex != 1 && r->colorIndex.count < 1 && r->coordIndex.count > 0)
        runs[QE_FACE_COLOR_INDEX] = QeMFInt32{QE_FACE_OWN_NUMBER, nullptr};
    cutFaceIndex(r->normalIndex, r->normalPerVertex == 1, kNormalCursor, f,
                 &runs[QE_FACE_NORMAL_INDEX], line);
    cutFaceIndex(qePFtexCoordIndexOf(r), true, kTexCoordCursor, f, &runs[QE_FACE_TEX_COORD_INDEX],
                 line);
}

// The material block the set's faces share, cut from the store: each face
// reads its entries (one, or one per vertex under a per-vertex binding) from
// its materialEntry on. The diffuse colours have an entry for every entry of
// every face, as a Color node gives them face by face or vertex by vertex;
// every other list holds one entry while all faces agree on it (it comes
// from the set's one Material), read for every entry as the renderer reads a
// short list, and gets its full length only at the first entry that differs.
struct SetMaterial {
    QeMaterial *block = nullptr; // the shared block; null when the binding gives none
    int total = 0;               // entries of every face that may be made
    int next = 0;                // the next face's first entry
};
SetMaterial setMaterial;

// Entries face f takes under the table's binding; 0 for a binding that
// gives faces no material.
int entriesOfFace(const VpFaceTable &t, int f) {
    switch (t.materialBinding) {
    case qePEbindOverall:
    case qePEbindPerFaceIndexed: return 1;
    case qePEbindPerVertexIndexed: return t.parts[f].vertexCount;
    default: return 0;
    }
}

// The shared block with its diffuse list at full length and the others
// with one entry; 0, or -5 out of memory.
int makeSetMaterial(const VpFaceTable &t) {
    setMaterial = SetMaterial{};
    int total = 0;
    for (int f = 0; f < t.partCount; ++f)
        if (t.isValidFace(f)) total += entriesOfFace(t, f);
    if (total < 1) return 0;
    auto *m = static_cast<QeMaterial *>(
        qeFaceStoreTake(st.store, sizeof(QeMaterial), alignof(QeMaterial)));
    if (!m || !takeList(&m->diffuse_color, total) || !takeList(&m->ambient_color, 1) ||
        !takeList(&m->specular_color, 1) || !takeList(&m->emmisive_color, 1) ||
        !takeList(&m->shininess, 1) || !takeList(&m->transparency, 1) ||
        !takeList(&m->specularpower, 1)) {
        qePFprintError2("_initQeMaterial", "cannot allocate memory for %s.", "qeMat");
        return -5;
    }
    m->numMaterials = total;
    m->shared = 2;
    setMaterial.block = m;
    setMaterial.total = total;
    return 0;
}

// Entry e of a list that holds one entry while all entries agree.
template <class MF, class E> bool putAgreeing(MF *list, int e, const E &value, int total) {
    if (list->count == total) {
        list->values[e] = value;
        return true;
    }
    if (e == 0 || std::memcmp(&list->values[0], &value, sizeof(E)) == 0) {
        if (e == 0) list->values[0] = value;
        return true;
    }
    const E first = list->values[0];
    if (!takeList(list, total)) return false;
    for (int i = 0; i < e; ++i)
        list->values[i] = first;
    list->values[e] = value;
    return true;
}

bool putSetEntry(int e, const VpTableMaterial &v) {
    QeMaterial *m = setMaterial.block;
    const int n = setMaterial.total;
    m->diffuse_color.values[e] = v.diffuse;
    return putAgreeing(&m->ambient_color, e, v.ambient, n) &&
           putAgreeing(&m->specular_color, e, v.specular, n) &&
           putAgreeing(&m->emmisive_color, e, v.emissive, n) &&
           putAgreeing(&m->shininess, e, v.shininess, n) &&
           putAgreeing(&m->transparency, e, v.transparency, n) &&
           putAgreeing(&m->specularpower, e, v.specularPower, n);
}

int setFaceMaterial(const VpFaceTable &t, int f, QeFace *face) {
    const VpTablePart &part = t.parts[f];
    const int n = entriesOfFace(t, f);
    if (n < 1 || !setMaterial.block) {
        qePFprintError2("_setQeMaterialForQeFace", "unsupported material binding type.");
        return qeOwnLeafMaterial(face) ? 0 : -5;
    }
    const int first = setMaterial.next;
    bool made = true;
    if (t.materialBinding == qePEbindPerVertexIndexed) {
        for (int v = 0; v < part.vertexCount && made; ++v)
            made = putSetEntry(first + v, t.getMaterial(t.vertexMaterial(part, v)));
    } else {
        const int index = t.materialBinding == qePEbindOverall ? 0 : part.materialIndex;
        made = putSetEntry(first, t.getMaterial(index));
    }
    if (!made) {
        qePFprintError2("_initQeMaterial", "cannot allocate memory for %s.", "qeMat");
        return -5;
    }
    setMaterial.next += n;
    qeDropLeafMaterial(face);
    face->material = setMaterial.block;
    face->materialEntry = first;
    face->flags |= QE_LEAF_SHARED_MATERIAL;
    return 0;
}

// The picture of the texture in force; the coordinates are the face's own
// (setFaceUV).
int setFaceTexture(QeTexture *part) {
    if (st.dialect == qePEversion20) return qePFsetLeafPictureMW(part);
    if (st.dialect == qePEversion10) return qePFsetQePicture(part);
    return -1;
}

// Face f's texture coordinates into the part: the face before's array when
// they agree (a set without texture coordinates gives every face the same
// (0, 0)s), else an array of its own cut from the store.
int setFaceUV(const VpIndexedFaceSet *r, const VpFaceTable &t, int f, QeTexture *part) {
    const int n = t.parts[f].vertexCount;
    part->uv = QeMFVec2f{};
    part->uvShared = 1;
    if (n < 1) return 0;
    std::vector<QeSFVec2f> &uv = st.uv;
    uv.resize(static_cast<size_t>(n));
    const QeMFInt32 &texIndex = qePFtexCoordIndexOf(r);
    t.partUVInto(f, texIndex.count > 0 && texIndex.values[0] != -1, uv.data());
    if (st.last) {
        QeTexture &before = *st.last->texture;
        if (before.uv.count == n && before.uv.values &&
            std::memcmp(before.uv.values, uv.data(), sizeof(QeSFVec2f) * uv.size()) == 0) {
            part->uv = before.uv;
            part->uvShared = before.uvShared = 2;
            return 0;
        }
    }
    if (!takeList(&part->uv, n)) {
        qePFprintError2("_setQeTextureUVForQeFace", "cannot allocate memory for uv.");
        return -5;
    }
    std::copy(uv.begin(), uv.end(), part->uv.values);
    return 0;
}

// Whether two texture parts say the same, their coordinates one array.
// A part with a movie is never shared: each leaf plays its own.
bool sameTexture(const QeTexture &a, const QeTexture &b) {
    return !a.movie && !b.movie && a.picture == b.picture && a.mask == b.mask &&
           a.image == b.image &&
           std::memcmp(&a.transform, &b.transform, sizeof a.transform) == 0 &&
           a.uv.count == b.uv.count && a.uv.values == b.uv.values &&
           a.uvShared == b.uvShared && a.wrapS == b.wrapS && a.wrapT == b.wrapT;
}

// A part made on the stack moves into the store: the movie it may have
// made, and that movie's record, name it by its address.
void movePart(QeTexture *to, QeTexture *from) {
    *to = *from;
    QeTextureMovie *movie = to->movie;
    if (!movie) return;
    if (movie->texture == from) movie->texture = to;
    if (movie->movieTexture && movie->movieTexture->texture == from)
        movie->movieTexture->texture = to;
}

// Face f's texture part. It is made on the stack first: a face whose part
// says what the face before's says holds that part instead, and the store
// cuts nothing for it (a set's faces mostly agree on every word of it).
// Otherwise the face gets the part as its own in the store.
int setFacePart(const VpIndexedFaceSet *r, const VpFaceTable &t, int f, QeFace *face) {
    QeTexture probe{};
    qeInitTexture(&probe);
    probe.holders = 1;
    int s = setFaceTexture(&probe);
    if (s == 0) s = setFaceUV(r, t, f, &probe);
    if (s == 0 && st.last && sameTexture(probe, *st.last->texture)) {
        qeDeleteTexture(&probe);
        qeShareLeafTexture(face, st.last->texture);
        return 0;
    }
    QeTexture *part = s == 0 ? qeNewStoredTexture(st.store) : nullptr;
    if (!part) {
        if (s == 0) {
            qePFprintError2("_createQeFace", "cannot allocate memory for QeFace.");
            s = -5;
        }
        qeDeleteTexture(&probe);
        return s;
    }
    movePart(part, &probe);
    face->texture = part;
    return 0;
}

// Face f's normals (count of them) in st.normals; how many the face's block
// must hold: one when all are alike, as a flat face's per vertex are.
int faceNormals(const VpFaceTable &t, int f, int count) {
    std::vector<QeSFVec3f> &vectors = st.normals;
    vectors.assign(static_cast<size_t>(count), QeSFVec3f{0, 0, 0});
    if (count < 1) return 0;
    t.partNormalsInto(f, vectors.data());
    const bool alike = std::all_of(vectors.begin() + 1, vectors.end(), [&](const QeSFVec3f &v) {
        return std::memcmp(&v, &vectors[0], sizeof v) == 0;
    });
    return alike ? 1 : count;
}

// How the face's normals are held, stored of them in st.normals: one that
// the set computed and that is the plane's normal as the face reads it back
// (qeFacePlaneNormal) is not stored. Normals the file gives stay stored, as
// they are the file's whatever the points do. Only under VRML 2.0 are the
// vertex numbers indices into the points the face will read (its set's
// Coordinate); VRML 1.0's are numbers of the set's own compact list, made
// after the faces.
int8_t normalsHeld(const VpFaceTable &t, int *stored) {
    if (*stored < 1) return QE_FACE_NORMALS_APART;
    if (*stored == 1 && st.dialect == qePEversion20 && t.normalsGiven != 1) {
        const QeSFVec3f plane = qePlaneNormalOf(
            t.coordinates, QeMFInt32{static_cast<int32_t>(st.vertices.size()), st.vertices.data()});
        if (std::memcmp(&plane, &st.normals[0], sizeof plane) == 0) {
            *stored = 0;
            return QE_FACE_NORMALS_OF_PLANE;
        }
    }
    return *stored < static_cast<int>(st.normals.size()) ? QE_FACE_NORMALS_ALIKE
                                                         : QE_FACE_NORMALS_APART;
}

// Face f's lists in one block cut from the set's store: its vertex indices,
// under VRML 2.0 its runs of the set's other index lists, and its normals
// (none under a binding the table cannot give them by). Texture-coordinate
// indices equal to the vertex indices, as a set without its own gets them,
// and a colour index that is the face's own number take no entries; normals
// all alike, as a flat face's per vertex are, are stored once, and not at
// all when they are the plane's normal, as the set's computed ones are. 0,
// -5 out of memory, or the vertices' failure.
int setFaceLists(VpNodeList *node, const VpIndexedFaceSet *r, const VpFaceTable &t, int f,
                 QeFace *face) {
    const int normals = std::max(t.partNormalCount(f, "_setQeNormalForQeFace"), 0);
    const int n = t.parts[f].vertexCount;
    std::vector<int32_t> &vertices = st.vertices;
    vertices.assign(static_cast<size_t>(std::max(n, 0)), 0);
    if (n > 0)
        if (int s = t.partVerticesInto(f, st.dialect, vertices.data(), "_setVerticesInQeFace",
                                       "invalid VRML version");
            s != 0)
            return s;
    QeMFInt32 runs[QE_FACE_INDEX_LISTS] = {};
    runs[QE_FACE_COORD_INDEX] = QeMFInt32{static_cast<int32_t>(vertices.size()), vertices.data()};
    if (st.dialect == qePEversion20) cutFaceIndices(r, f, face, node->line, runs);
    int32_t counts[QE_FACE_INDEX_LISTS];
    for (int i = 0; i < QE_FACE_INDEX_LISTS; ++i)
        counts[i] = runs[i].count;
    const QeMFInt32 &tex = runs[QE_FACE_TEX_COORD_INDEX];
    if (tex.count > 0 && tex.count == n &&
        std::memcmp(tex.values, vertices.data(), sizeof(int32_t) * static_cast<size_t>(n)) == 0)
        counts[QE_FACE_TEX_COORD_INDEX] = QE_FACE_SAME_AS_COORD;
    int stored = faceNormals(t, f, normals);
    const int8_t held = normalsHeld(t, &stored);
    const size_t bytes = qeFaceListBytes(counts, stored);
    auto *block = static_cast<int32_t *>(bytes ? qeFaceStoreTake(st.store, bytes, alignof(int32_t))
                                               : nullptr);
    if (bytes && !block) {
        qePFprintError2("_setVerticesInQeFace", "cannot allocate memory for indexedVertex.");
        return -5;
    }
    qeDropFaceLists(face);
    face->lists = block;
    std::copy(counts, counts + QE_FACE_INDEX_LISTS, face->indexCount);
    face->normalCount = normals;
    face->normalsAlike = held;
    for (int i = 0; i < QE_FACE_INDEX_LISTS; ++i)
        if (counts[i] > 0)
            std::memcpy(block + qeFaceListOffset(counts, i), runs[i].values,
                        sizeof(int32_t) * static_cast<size_t>(counts[i]));
    if (stored > 0)
        std::memcpy(qeFaceNormals(face).values, st.normals.data(),
                    sizeof(QeSFVec3f) * static_cast<size_t>(stored));
    return 0;
}

int fillFace(VpNodeList *node, const VpIndexedFaceSet *r, const VpFaceTable &t, int f,
             QeFace *face) {
    if (int s = setFacePart(r, t, f, face); s != 0) return s;
    if (int s = setFaceMaterial(t, f, face); s != 0) return s;
    face->faceWord0 = static_cast<int8_t>(t.materialBinding);
    face->faceWord1 = static_cast<int8_t>(t.normalBinding);
    face->face_type = t.convex == 1 ? 1 : 0;
    return setFaceLists(node, r, t, f, face);
}

// Face f's leaf, or null for a face that gets none; *status is -5 when
// memory ran out, which ends the set's build (every later face would fail
// the same way, each with its own message).
QeFace *createQeFace(VpNodeList *node, const VpIndexedFaceSet *r, const VpFaceTable &t, int f,
                     int *status) {
    *status = 0;
    if (!t.isValidFace(f)) return nullptr;
    QeFace *face = qeNewStoredFace(st.store);
    if (!face) {
        qePFprintError2("_createQeFace", "cannot allocate memory for QeFace.");
        *status = -5;
        return nullptr;
    }
    face->number = f;
    if (int s = fillFace(node, r, t, f, face); s != 0) {
        qeDeleteLeaf(face);
        *status = s == -5 ? -5 : 0;
        return nullptr;
    }
    return face;
}

// The table's steps after its set-up; the first failure is reported.
int runFaceSteps(VpFaceTable &t, VpIndexedFaceSet *r, VpNodeList *node) {
    if (int s = t.initFaces(r, node); s != 0) {
        qePFprintError2(kNewLeaf, "face info is invalid.");
        return s;
    }
    if (int s = t.setMaterialsOfFacesOrVertices(r); s != 0) {
        qePFprintError2(kNewLeaf, "fails to set materials.");
        return s;
    }
    if (int s = t.setNormalsOfFacesOrVertices(r); s != 0) {
        qePFprintError2(kNewLeaf, "fails to set normals.");
        return s;
    }
    if (int s = t.setTexCoordsOfVertices(r); s != 0) {
        qePFprintError2(kNewLeaf, "fails to set texture coords.");
        return s;
    }
    return 0;
}

// About the bytes the set's faces take in their store: a record and a
// colour per face, and per vertex its number and normal; more blocks come
// when a set has more lists.
size_t storeBytes(const VpFaceTable &t) {
    size_t vertices = 0;
    for (int f = 0; f < t.partCount; ++f)
        vertices += static_cast<size_t>(t.parts[f].vertexCount);
    return static_cast<size_t>(t.partCount) * (sizeof(QeFace) + 16) + vertices * 16;
}

// The shared vertex record of the leaves just made.
QeSharedVertexInfo *makeSharedInfo(const VpIndexedFaceSet *r, const VpFaceTable &t) {
    if (st.dialect == qePEversion20) {
        const auto *c = qePFchildRecord<VpCoordinate3>(r->coord, qeGEvrmlCoordinate);
        return c ? qePFcreateSharedVertexInfoMW(&c->list, c->lent) : nullptr;
    }
    return qePFcreateSharedVertexInfo(t.coordinates);
}

int qePFnewLeafIndexedFaceSet(VpNodeList *node) {
    node->leafChain = nullptr;
    st.build.info = nullptr;
    VpIndexedFaceSet *r = rec(node);
    if (!r) return 0;
    VpFaceTable t;
    int status = -1;
    if (st.dialect == qePEversion20) {
        status = t.setInfoMW(r);
        for (IndexCursor &c : st.cursors)
            c = IndexCursor{0, 0};
    } else if (st.dialect == qePEversion10) {
        status = t.setInfo10();
    }
    if (status != 0) {
        qePFprintError2(kNewLeaf, "state info is insufficient.");
        return status;
    }
    if ((status = runFaceSteps(t, r, node)) != 0) return status;
    // Beyond the load's bound the set keeps the faces before it: none, and
    // it builds nothing.
    if (t.partCount > 0 && (t.partCount = qePFtakeFaceVertices(node, t.parts, t.partCount)) == 0)
        return 0;
    st.build.creaseAngle =
        st.dialect == qePEversion20 ? r->creaseAngle : static_cast<float>(t.creaseAngle);
    st.last = nullptr;
    if (!(st.store = qeNewFaceStore(storeBytes(t)))) {
        qePFprintError2("_createQeFace", "cannot allocate memory for QeFace.");
        return -5;
    }
    if ((status = makeSetMaterial(t)) != 0) {
        qeReleaseFaceStore(st.store);
        st.store = nullptr;
        qePFprintError2(kNewLeaf, "out of memory at face %d of %d; the set is left out.", 0,
                        t.partCount);
        return status;
    }
    QeLeaf *chain = nullptr;
    QeLeaf **tail = &chain;
    int f = 0;
    for (; f < t.partCount && status == 0; ++f) {
        if (QeFace *face = createQeFace(node, r, t, f, &status)) {
            *tail = face;
            tail = &face->next;
            st.last = face;
        }
        if (st.dialect == qePEversion20) skipFaceIndices(r, f);
        t.forgetBefore(f + 1);
    }
    // The faces hold the store from here on; without faces it is gone.
    qeReleaseFaceStore(st.store);
    st.store = nullptr;
    st.last = nullptr;
    setMaterial = SetMaterial{};
    // The scratch goes with the set, or one very large face would keep it.
    std::vector<int32_t>().swap(st.vertices);
    std::vector<QeSFVec3f>().swap(st.normals);
    std::vector<QeSFVec2f>().swap(st.uv);
    if (status != 0) {
        // A set cut short by memory is not shown in part: its faces go.
        if (chain) qeDeleteAllLeaf(chain);
        qePFprintError2(kNewLeaf, "out of memory at face %d of %d; the set is left out.", f,
                        t.partCount);
        return status;
    }
    if (!chain) {
        qePFprintError2(kNewLeaf, "no face generated.");
        return 0;
    }
    st.build.info = makeSharedInfo(r, t);
    if (st.build.info) t.getShapeHints(st.build.info);
    for (QeLeaf *l = chain; l; l = l->next)
        static_cast<QeFace *>(l)->coord = st.build.info ? &st.build.info->points : nullptr;
    node->leafChain = chain;
    return 0;
}

// ---- traverse ----

// Leaves, object, placement, shared record and the rest, once the children
// have pushed their elements.
int buildMW(VpNodeList *node, VpIndexedFaceSet *r) {
    if (qePFnewLeaf(node) != 0)
        qePFprintError(kTrvMW, "Fail to create a new leaf for IndexedFaceSet, so it ignored.");
    int status = 0;
    if (!qePFnewSetObject(node, &st.build, &status)) return status;
    if (qePFsetQeDazuAppearance(node) != 0)
        qePFprintError("func", "%s( ) failed.", "qePFsetQeDazuAppearance");
    qePFsetQeLeafSolid(qeGEvrmlIndexedFaceSet, node->leafChain, static_cast<int>(r->solid));
    qePFsetQeObjMatrix(node);
    qePFaddQeLeaf(node);
    if ((status = qePFgiveSetInfo(node, &st.build, kTrvMW)) != 0) return status;
    if (qePFtrvRestMW(node) != 0) {
        // The world goes on without this set.
        qePFdeleteQeObj(kTrvMW, node);
        qePFprintError(kTrvMW, "Line %lu: IndexedFaceSet dropped.",
                       static_cast<unsigned long>(node->line));
    }
    qePFupdateBoundingCube(node);
    qePFskipSubtree(node);
    return 0;
}

int trvIndexedFaceSetMW(VpNodeList *node) {
    VpIndexedFaceSet *r = rec(node);
    if (!r) {
        qePFprintError(kTrvMW, "IndexedFaceSet has no data, so it ignored.");
        return 0;
    }
    qePFsetSFNodeISValues<VpIndexedFaceSet, childField>(r, kTable);
    if (r->solid == 1) r->solid = static_cast<uint32_t>(qePFisNotBackfaceDazu_Appearance());
    if (int status = prepareIndexLists(r); status != 0) return status;
    return qePFtrvSetChildren(node, {&r->coord, &r->color, &r->normal, &r->texCoord},
                              {qePEelementCoordinate3, qePEelementColor, qePEelementNormal,
                               qePEelementTextureCoordinate2},
                              [&] { return buildMW(node, r); });
}

int trvIndexedFaceSet10(VpNodeList *node) {
    return qePFtrvSet10(node, &st.build, kTrv10);
}

int qePFtrvIndexedFaceSet(VpNodeList *node) {
    st.dialect = node->dialect;
    return qePFtrvIndexedSet(node, trvIndexedFaceSetMW, trvIndexedFaceSet10);
}

int qePFtrvRestIndexedFaceSet(VpNodeList *node) {
    constexpr const char *kName = "qePFtrvRestIndexedFaceSet";
    if (node->dialect != qePEversion20) return 0;
    QeObj *obj = node->qeObj;
    if (!obj) {
        qePFprintError(kName, "No created to QeObj.");
        return 0;
    }
    if (int s = qePFattachAppearanceToShape(obj); s != 0) {
        qePFprintError(kName, "Can not attach Appearance to Shape.");
        return s;
    }
    if (int s = qePFattachCoordinateToShape(obj); s != 0) {
        qePFprintError(kName, "Can not attach Coordinate to Shape.");
        return s;
    }
    if (qePFattachColorToShape(obj) != 0) qePFprintError(kName, "Can not attach Color to Shape.");
    if (qePFattachNormalToShape(obj) != 0) qePFprintError(kName, "Can not attach Normal to Shape.");
    int status = qePFattachTextureCoordinateToShape(obj);
    if (status != 0) qePFprintError(kName, "Can not attach TextureCoordinate to Shape.");
    return status;
}

} // namespace

const VpNodeClass qePFnodeClassIndexedFaceSet = {
    qePFnewIndexedFaceSet,
    qePFdeleteIndexedFaceSet,
    qePFsetFieldIndexedFaceSet,
    qePFsearchTable<kTable>,
    qePFtrvIndexedFaceSet,
    qePFnewLeafIndexedFaceSet,
    nullptr,
    qePFtrvRestIndexedFaceSet,
    qePFtableOf<kTable>,
};
