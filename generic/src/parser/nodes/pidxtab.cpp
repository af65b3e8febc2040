// pidxtab.cpp: the storage and the shared steps of the face and line tables.
#include "pidxtab.h"

#include "facestore.h"
#include "pbinding.h"
#include "pfmessage.h"
#include "pftrav.h"
#include "pmat.h"
#include "pvertex.h"
#include "pnode.h"
#include "pshdvtx.h"
#include "objext.h"
#include "qealloc.h"
#include "qematerial.h"

#include <algorithm>
#include <iterator>

namespace {

// Holds an indexed set as a table of parts (faces or lines) and works out the material, normal and
// texture coordinate of each part or vertex. Coordinates must be set before initParts, which
// checks the indices against them; the binding steps come after it, because they run over the
// parts it made. Per-vertex arrays run parallel to coordIndex, so one position serves them all.
// The getters at the end then copy one part at a time into leaf lists. Coordinates, normals and
// material lists are borrowed from the node records and must outlive the table.
constexpr VpTableMaterial kDefaultMaterial = {
    {0.2f, 0.2f, 0.2f}, {0.8f, 0.8f, 0.8f}, {0, 0, 0}, {0, 0, 0}, 0.2f, 0, 0,
};

// A list without storage counts as empty, whatever its count says.
int countOf(const QeMFColor *l) {
    return l && l->values ? l->count : 0;
}
int countOf(const QeMFFloat *l) {
    return l && l->values ? l->count : 0;
}

// Entry i of a list, its last entry when it is shorter; false when empty.
template <class MF, class E> bool pick(const MF *list, int i, E *out) {
    // An empty list leaves *out untouched, which lets getMaterial fill in its defaults beforehand.
    // With 3 entries, i = 5 gives entry 2.
    const int n = countOf(list);
    if (n < 1) return false;
    *out = list->values[std::min(i, n - 1)];
    return true;
}

// Walks a list that holds one group per part, each ended by -1: the first
// entry of the next group, or false when the list has no group left.
bool nextGroupEntry(const QeMFInt32 &list, int *pos, int *entry) {
    // For 4 7 -1 2 -1 the calls give 4, then 2, then false. If the last group lacks its -1, *pos
    // ends one past the count, hence the >= test.
    if (*pos >= list.count) return false;
    *entry = list.values[*pos];
    while (*pos < list.count && list.values[*pos] != -1)
        ++*pos;
    ++*pos;
    return true;
}

} // namespace

VpMaterialLists qePFmaterialLists(const VpMaterial *m) {
    // Only addresses are taken, so the record has to stay alive as long as the lists are used.
    return VpMaterialLists{&m->ambientColor,  &m->diffuseColor, &m->specularColor,
                           &m->emissiveColor, &m->shininess,    &m->transparency};
}

void *qePFelementRecord(int kind) {
    VpNodeList *node = qePFresolveNode(static_cast<VpNodeList *>(qePFgetVpElement(kind)));
    // Null stands both for no node and for a node without record; callers need only one test.
    return node ? node->vpRecord : nullptr;
}

namespace {
// What the binding keywords become for an indexed set, by code.
constexpr int32_t kMaterialBindings[] = {
    qePEbindOverall, qePEbindOverall,        qePEbindPerFace,   qePEbindPerFaceIndexed,
    qePEbindPerFace, qePEbindPerFaceIndexed, qePEbindPerVertex, qePEbindPerVertexIndexed,
};
// Differs from the material table only at code 0, which means one normal per indexed vertex here
// but one material overall there.
constexpr int32_t kNormalBindings[] = {
    qePEbindPerVertexIndexed, qePEbindOverall,        qePEbindPerFace,   qePEbindPerFaceIndexed,
    qePEbindPerFace,          qePEbindPerFaceIndexed, qePEbindPerVertex, qePEbindPerVertexIndexed,
};
} // namespace

bool qePFmaterialBindingOf(uint32_t code, int32_t *binding) {
    // A code beyond the table leaves *binding as it was, so the caller can keep its default.
    if (code >= std::size(kMaterialBindings)) return false;
    *binding = kMaterialBindings[code];
    return true;
}

bool qePFnormalBindingOf(uint32_t code, int32_t *binding) {
    if (code >= std::size(kNormalBindings)) return false;
    *binding = kNormalBindings[code];
    return true;
}

int qePFsizeLeafMaterial(QeMaterial *m, int n, const char *step, const char *const names[7]) {
    // Whatever the material held is released first, so it must already be in a state that can be
    // deleted.
    qeDeleteMaterial(m);
    const bool made[] = {
        qeGFinitMFColor(&m->ambient_color, n) == 0,  qeGFinitMFColor(&m->diffuse_color, n) == 0,
        qeGFinitMFColor(&m->specular_color, n) == 0, qeGFinitMFColor(&m->emmisive_color, n) == 0,
        qeGFinitMFFloat(&m->shininess, n) == 0,      qeGFinitMFFloat(&m->transparency, n) == 0,
        qeGFinitMFFloat(&m->specularpower, n) == 0,
    };
    // All seven lists were tried before this test, and names must follow the same order as made.
    // One failure drops them all, so a material is never left half sized.
    for (int i = 0; i < 7; ++i)
        if (!made[i]) {
            qeDeleteMaterial(m);
            qePFprintError2(step, "cannot allocate memory for %s.", names[i]);
            return -5;
        }
    m->numMaterials = n;
    return 0;
}

// Entry i must lie below the n given to qePFsizeLeafMaterial; nothing checks it here.
void qePFputLeafMaterial(QeMaterial *m, int i, const VpTableMaterial &e) {
    m->ambient_color.values[i] = e.ambient;
    m->diffuse_color.values[i] = e.diffuse;
    m->specular_color.values[i] = e.specular;
    m->emmisive_color.values[i] = e.emissive;
    m->shininess.values[i] = e.shininess;
    m->transparency.values[i] = e.transparency;
    m->specularpower.values[i] = e.specularPower;
}

VpIndexTable::~VpIndexTable() {
    // The parts and the per-vertex arrays live in the scratch store and go with it; only texCoords
    // has an allocation of its own.
    qeReleaseFaceStore(scratch);
    qeFree(texCoords);
}

// Gives back the storage of the parts before f, so those parts and their vertices must not be read
// again. If a part took 32 bytes, for example, the step would be 524288 / 32 = 16384 parts.
void VpIndexTable::forgetBefore(int f) {
    // Every quarter of a large page of parts: few calls, and the store
    // gives back whole large pages only.
    constexpr int kStep = (512 << 10) / static_cast<int>(sizeof(VpTablePart));
    // Calls that advance less than a step do nothing, so a loop may call this for each part.
    if (!scratch || f - forgotten < kStep || f > partCount) return;
    forgotten = f;
    qeFaceStoreForget(scratch, parts, parts + f);
    // Vertex arrays are indexed by coordIndex position, so all before the first vertex of part f
    // belongs to earlier parts. parts[f] itself lies outside the range just given back; at the end
    // of the table the whole pool goes.
    const int32_t vertices = f < partCount ? parts[f].first : poolUsed;
    if (vertexTexCoords) qeFaceStoreForget(scratch, vertexTexCoords, vertexTexCoords + vertices);
    if (vertexMaterials) qeFaceStoreForget(scratch, vertexMaterials, vertexMaterials + vertices);
    if (vertexNormals) qeFaceStoreForget(scratch, vertexNormals, vertexNormals + vertices);
}

template <class E> E *VpIndexTable::scratchArray(int n) {
    // The first array asked for creates the store and sets its starting size; later ones share it.
    if (!scratch && !(scratch = qeNewFaceStore(sizeof(E) * static_cast<size_t>(n))))
        return nullptr;
    return qeFaceStoreArray<E>(scratch, n);
}

int VpIndexTable::isValidPart(int n) const {
    return n >= 0 && n < partCount && parts[n].usable == 1 ? 1 : 0;
}

VpTableMaterial VpIndexTable::getMaterial(int i) const {
    VpTableMaterial m = kDefaultMaterial;
    if (materialCount < 1) return m;
    // Indices wrap round the longest list, then pick holds shorter ones at their last entry: with
    // 4 diffuse colours and 1 shininess, i = 6 gives diffuse 2 and shininess 0. A negative index,
    // such as the -1 of a part without a material, reads entry 0. specularPower keeps its default,
    // since no list supplies it.
    const int k = i < 0 ? 0 : i % materialCount;
    const VpMaterialLists &l = materialLists;
    pick(l.ambient, k, &m.ambient);
    pick(l.diffuse, k, &m.diffuse);
    pick(l.specular, k, &m.specular);
    pick(l.emissive, k, &m.emissive);
    pick(l.shininess, k, &m.shininess);
    pick(l.transparency, k, &m.transparency);
    return m;
}

void VpIndexTable::getShapeHints(QeSharedVertexInfo *info) const {
    // The table stores clockwise while the record wants the opposite sense, so 1 becomes 0 and
    // anything else becomes 1.
    info->ccw = clockwise == 1 ? 0 : 1;
    info->solid = solid;
    info->convex = convex;
    // Provisional for a record that goes through qePFgiveSetInfo, which writes the VpSetBuild
    // value over it.
    info->creaseAngle = static_cast<float>(creaseAngle);
    info->normalsGiven = normalsGiven;
}

std::string VpIndexTable::stepName(const char *step) const {
    return std::string(tableName()) + "::" + step;
}

void VpIndexTable::setShapeHints10(const VpShapeHints *r, const char *step) {
    clockwise = 0;
    solid = 0;
    convex = 1;
    creaseAngle = 0.5;
    // Without ShapeHints the four values just set remain in force.
    if (!r) return;
    switch (r->vertexOrdering) {
    case 0:
    case 2:
        clockwise = 0;
        break;
    case 1:
        clockwise = 1;
        break;
    default:
        qePFprintError2(step, "Invalid vertexOrdering of ShapeHints."), clockwise = 1;
    }
    // Each hint is judged on its own: a bad one is logged and replaced, and the others still
    // count.
    if (r->shapeType <= 1)
        solid = static_cast<int32_t>(r->shapeType);
    else
        qePFprintError2(step, "Invalid shapeType of ShapeHints."), solid = 0;
    if (r->faceType <= 1)
        convex = static_cast<int32_t>(r->faceType);
    else
        qePFprintError2(step, "Invalid faceType of ShapeHints."), convex = 1;
    creaseAngle = r->creaseAngle;
}

int VpIndexTable::setMaterialsFrom(const VpMaterialLists &l) {
    materialLists = l;
    // The longest list decides, with at least one material: 3 diffuse colours and 1 shininess make
    // 3.
    materialCount =
        std::max({1, countOf(l.ambient), countOf(l.diffuse), countOf(l.specular),
                  countOf(l.emissive), countOf(l.shininess), countOf(l.transparency)});
    return 0;
}

int VpIndexTable::setDefaultMaterial() {
    // With null lists each pick in getMaterial finds nothing, so entry 0 is the plain default
    // material.
    materialLists = {};
    materialCount = 1;
    return 0;
}

int VpIndexTable::setTexCoordsFrom(const QeMFVec2f *points, const char *step) {
    qeFree(texCoords);
    // Zeroed before the allocation, so that after a failure no reader tries to fetch an entry.
    texCoordCount = 0;
    if (points && points->count > 0 && points->values) {
        texCoords = qeNew<QeSFVec2f>(static_cast<size_t>(points->count));
        if (!texCoords) {
            qePFprintError2(stepName(step).c_str(), "Can not allocate memory for texture coords.");
            return -5;
        }
        std::copy(points->values, points->values + points->count, texCoords);
        texCoordCount = points->count;
        return 0;
    }
    // A set without points still gets one coordinate; a count of 1 makes partUVInto use it for
    // every vertex and setTexCoordIndices skip its work.
    texCoords = qeNew<QeSFVec2f>();
    if (!texCoords) {
        qePFprintError2(stepName("setDefaultTexCoord").c_str(),
                        "Can not allocate memory for a texture coord.");
        return -5;
    }
    texCoordCount = 1;
    return 0;
}

// Splits the list at its -1 entries. The list 0 1 2 -1 3 4 5 6 -1 gives part 0 with first 0 and 3
// vertices, and part 1 with first 4 and 4 vertices. A negative count means the number of parts
// isn't known beforehand. The list isn't copied and must outlive the table.
int VpIndexTable::initParts(const QeMFInt32 &list, int count, int minimum,
                            unsigned long line) {
    // Uncounted, every entry may end a part; the pages of the parts that are
    // not there are never touched.
    const int room = count < 0 ? list.count : count;
    if (!(parts = scratchArray<VpTablePart>(room))) {
        qePFprintError2(stepName((std::string("init") + partName() + "s").c_str()).c_str(),
                        "Can not allocate memory for %s.", partsWord());
        return -5;
    }
    // The vertices are read from the list in place; the arrays a vertex may
    // need beside run along it.
    coordIndex = &list;
    // The bound for the check in initPart. Without coordinates it is 0, so every index is invalid
    // and its part unusable.
    coordCount_ = coordinates ? coordinates->count : 0;
    // Counts the -1 entries too, so that an array of this length can be indexed by coordIndex
    // position directly.
    poolUsed = list.count;
    int p = 0;
    int f = 0;
    for (; p < list.count && f < room; ++f) {
        int n = 0;
        while (p + n < list.count && list.values[p + n] != -1)
            ++n;
        // Material -1 means none assigned yet; the binding steps replace it.
        parts[f] = VpTablePart{p, n, -1, {0, 0, 0}, 1};
        // A part below the minimum is only reported; it stays in the table, so that later parts
        // keep their numbers.
        if (n < minimum) reportShortPart(line, n);
        // A part without vertices gives nothing to draw.
        if (n > 0)
            initPart(f, list, p, n);
        else
            parts[f].usable = 0;
        // The extra 1 steps over the closing -1.
        p += n + 1;
    }
    for (; f < count; ++f)
        parts[f] = VpTablePart{0, 0, -1, {0, 0, 0}, 1};
    // With a negative count the loop above doesn't run, and this is the number of parts found.
    partCount = f;
    return 0;
}

int VpIndexTable::initPart(int f, const QeMFInt32 &list, int at, int n) {
    VpTablePart &part = parts[f];
    int status = 0;
    for (int v = 0; v < n; ++v) {
        // The readers of the index lists also go through vertexPosition with a group's start,
        // length and v, so the coordinate, material, normal and texture index of a vertex stay in
        // step. Bypassing it in one place would break that match.
        const int32_t k = list.values[vertexPosition(at, n, v)];
        if (k >= 0 && k < coordCount_) continue;
        qePFprintError2(stepName((std::string("init") + partName()).c_str()).c_str(),
                        "Invalid coordIndex.");
        // One bad index spoils the whole part, but the loop goes on so that each one is logged.
        // With 4 coordinates, 0 to 3 are valid. initParts ignores the status, so the other parts
        // are still used.
        part.usable = 0;
        status = -1;
    }
    return status;
}

// Reduces the bindings to three: after success materialBinding is overall, per face indexed or per
// vertex indexed, since the plain per-face and per-vertex forms are turned into their indexed
// ones.
int VpIndexTable::setMaterialsByBinding(const QeMFInt32 &list, bool grouped, const char *step) {
    switch (materialBinding) {
    case qePEbindOverall:
        return 0;
    case qePEbindPerFace:
        // Part f takes material f; the index list isn't read.
        for (int f = 0; f < partCount; ++f)
            parts[f].materialIndex = f;
        materialBinding = qePEbindPerFaceIndexed;
        return 0;
    case qePEbindPerFaceIndexed: {
        int pos = 0;
        for (int f = 0; f < partCount; ++f) {
            int entry = -1;
            // A grouped list has one group per part and only its first entry counts; otherwise
            // entry f belongs to part f. Running short fails the step, though the parts before
            // keep what they were given.
            bool have = grouped ? nextGroupEntry(list, &pos, &entry) : f < list.count;
            if (!have) {
                qePFprintError2(stepName("setMaterialsPerFaceIndexed").c_str(),
                                "not enough color info for all %s.", partsWord());
                return -1;
            }
            parts[f].materialIndex = grouped ? entry : list.values[f];
        }
        return 0;
    }
    case qePEbindPerVertex: {
        if (int s = makeVertexArray(&vertexMaterials, -1, step); s != 0) return s;
        // base counts vertices without the -1 entries, while the store position includes them.
        // After a part of 3 vertices, the next one of 4 takes materials 3 to 6 but writes from
        // position 4.
        int base = 0;
        for (int f = 0; f < partCount; ++f) {
            const int n = parts[f].vertexCount;
            for (int v = 0; v < n; ++v)
                vertexMaterials[parts[f].first + v] = vertexPosition(base, n, v);
            base += n;
        }
        materialBinding = qePEbindPerVertexIndexed;
        return 0;
    }
    case qePEbindPerVertexIndexed:
        return materialsPerVertexIndexed(list);
    default:
        qePFprintError2(stepName(step).c_str(), "non-supported material binding type.");
        return -1;
    }
}

int VpIndexTable::materialsPerVertexIndexed(const QeMFInt32 &list) {
    if (int s = makeVertexArray(&vertexMaterials, -1, "setMaterialsPerVertexIndexed"); s != 0)
        return s;
    // The list must be grouped like coordIndex, because p moves on by each part's own vertex count
    // plus the separator.
    int p = 0;
    for (int f = 0; f < partCount && p < list.count; ++f) {
        VpTablePart &part = parts[f];
        const int n = part.vertexCount;
        // Tests the group's last entry before reading any of it: with p = 4, n = 3 and 6 entries,
        // 6 >= 6 fails. A list that ends exactly between two groups is accepted, and the remaining
        // vertices keep the fill value -1.
        if (p + n - 1 >= list.count) {
            qePFprintError2(
                stepName((std::string("setMaterialsPerVertexIndexedIn") + partName()).c_str())
                    .c_str(),
                "run out of materialIndex.");
            return -1;
        }
        for (int v = 0; v < n; ++v)
            vertexMaterials[part.first + v] = list.values[vertexPosition(p, n, v)];
        p += n + 1;
    }
    return 0;
}

bool VpIndexTable::givenNormal(int i, QeSFVec3f *out) const {
    // On false *out keeps its value, and callers count on that to leave a normal as it was.
    if (!normals || !normals->values || i < 0 || i >= normals->count) return false;
    *out = normals->values[i];
    return true;
}

int VpIndexTable::setNormalsByBinding(const QeMFInt32 &list, bool grouped, const char *step) {
    switch (normalBinding) {
    case qePEbindOverall:
        // The single normal stays in the borrowed list, where partNormalsInto reads its first
        // entry; nothing is stored per part.
        if (normalsGiven) return 0;
        qePFprintError2(stepName(step).c_str(),
                        "no normal is defined when normalBinding = OVERALL.");
        return -1;
    case qePEbindPerFace:
        // The binding is changed to its indexed form because partNormalCount accepts only that
        // one; the normals still come by part number.
        normalBinding = qePEbindPerFaceIndexed;
        return normalsPerFace();
    case qePEbindPerFaceIndexed:
        return normalsPerFaceIndexed(list, grouped);
    case qePEbindPerVertex:
        normalBinding = qePEbindPerVertexIndexed;
        return normalsPerVertex();
    case qePEbindPerVertexIndexed:
        return normalsPerVertexIndexed(list);
    default:
        qePFprintError2(stepName(step).c_str(), "non-supported normal binding type.");
        return -1;
    }
}

int VpIndexTable::normalsPerFace() {
    int status = 0;
    for (int f = 0; f < partCount; ++f) {
        VpTablePart &part = parts[f];
        // Given normals are used as far as they reach; parts beyond the list get one calculated
        // from their geometry. A failed calculation is remembered, but the remaining parts are
        // still done.
        if (normalsGiven && givenNormal(f, &part.normal)) {
            continue;
        }
        if (calcPartNormal(f, &part.normal) != 0) status = -1;
    }
    return status;
}

int VpIndexTable::normalsPerFaceIndexed(const QeMFInt32 &list, bool grouped) {
    int status = 0;
    int pos = 0;
    int f = 0;
    for (; f < partCount; ++f) {
        int entry = -1;
        // A list that is too short is no error here, unlike for materials: the loop below
        // calculates the normals of the parts left over.
        if (!(grouped ? nextGroupEntry(list, &pos, &entry) : f < list.count)) break;
        if (!grouped) entry = list.values[f];
        VpTablePart &part = parts[f];
        if (normalsGiven)
            givenNormal(entry, &part.normal); // an index outside the list leaves zero
        else if (calcPartNormal(f, &part.normal) != 0)
            status = -1;
    }
    for (; f < partCount; ++f)
        if (calcPartNormal(f, &parts[f].normal) != 0) status = -1;
    return status;
}

int VpIndexTable::makeVertexNormals(const char *step) {
    // Success doesn't mean there is an array: without given normals vertexNormals stays null, and
    // vertexNormal then answers with the part's normal. That is why the callers test the pointer
    // before writing.
    if (!normalsGiven || poolUsed < 1 || vertexNormals) return 0;
    if ((vertexNormals = scratchArray<QeSFVec3f>(poolUsed))) return 0;
    qePFprintError2(stepName(step).c_str(), "Can not allocate memory for vertex normals.");
    return -5;
}

int VpIndexTable::makeVertexArray(int32_t **list, int32_t fill, const char *step) {
    // An array made earlier is kept with its contents and not filled again.
    if (poolUsed < 1 || *list) return 0;
    if (!(*list = scratchArray<int32_t>(poolUsed))) {
        qePFprintError2(stepName(step).c_str(), "Can not allocate memory for Vertex.");
        return -5;
    }
    std::fill(*list, *list + poolUsed, fill);
    return 0;
}

const QeSFVec3f &VpIndexTable::vertexNormal(int f, int v) const {
    const VpTablePart &part = parts[f];
    return vertexNormals ? vertexNormals[part.first + v] : part.normal;
}

int VpIndexTable::normalsPerVertexIndexed(const QeMFInt32 &list) {
    if (int s = makeVertexNormals("setNormalsOfFacesOrVertices"); s != 0) return s;
    int p = 0;
    int f = 0;
    for (; f < partCount && p < list.count; ++f) {
        VpTablePart &part = parts[f];
        const int n = part.vertexCount;
        // Calculated for each part even when its vertices have normals of their own; the status is
        // ignored, so a part that yields none doesn't stop the set.
        calcPartNormal(f, &part.normal);
        if (vertexNormals)
            for (int v = 0; v < n; ++v)
                if (const int pos = vertexPosition(p, n, v); pos < list.count)
                    givenNormal(list.values[pos], &vertexNormals[part.first + v]);
        p += n + 1;
    }
    // With the list 0 1 2 -1 and two triangles, p reaches 4 after the first, so the second gets
    // its calculated normal at each vertex.
    for (; f < partCount; ++f)
        partNormalToVertices(f);
    return 0;
}

// One normal per vertex in the order of the vertices, counted over the whole
// set; a vertex past the given list keeps a zero normal.
int VpIndexTable::normalsPerVertex() {
    if (int s = makeVertexNormals("setNormalsOfFacesOrVertices"); s != 0) return s;
    // Runs on without the -1 entries, so the given normals are taken in one unbroken sequence
    // across parts.
    int base = 0;
    for (int f = 0; f < partCount; ++f) {
        VpTablePart &part = parts[f];
        const int n = part.vertexCount;
        calcPartNormal(f, &part.normal);
        if (vertexNormals)
            for (int v = 0; v < n; ++v)
                givenNormal(vertexPosition(base, n, v), &vertexNormals[part.first + v]);
        base += n;
    }
    return 0;
}

void VpIndexTable::partNormalToVertices(int f) {
    VpTablePart &part = parts[f];
    calcPartNormal(f, &part.normal);
    if (vertexNormals)
        for (int v = 0; v < part.vertexCount; ++v)
            vertexNormals[part.first + v] = part.normal;
}

int VpIndexTable::setTexCoordIndices(const QeMFInt32 &list) {
    // Without texture coordinates no vertex reads its index, and with one
    // every index names it.
    if (texCoordCount <= 1) return 0;
    if (int s = makeVertexArray(&vertexTexCoords, -1, "setTexCoordsOfVertices"); s != 0) return s;
    int p = 0;
    for (int f = 0; f < partCount; ++f) {
        VpTablePart &part = parts[f];
        const int n = part.vertexCount;
        for (int v = 0; v < n; ++v) {
            const int pos = vertexPosition(p, n, v);
            // A vertex past the end of the list reads as -1, and any index outside the coordinates
            // becomes 0: with 4 coordinates, 9 turns into 0. The stored indices are therefore in
            // range for texCoords.
            const int32_t k = pos < list.count ? list.values[pos] : -1;
            vertexTexCoords[part.first + v] = k >= 0 && k < texCoordCount ? k : 0;
        }
        p += n + 1;
    }
    return 0;
}

int VpIndexTable::coords10(const char *function) {
    // Takes the Coordinate3 in force on the element stack, so this has to run while that element
    // is still there, and before initParts. On failure coordinates isn't changed.
    const auto *r = static_cast<const VpCoordinate3 *>(qePFelementRecord(qePEelementCoordinate3));
    if (!r) {
        qePFprintError2(function, "Coordinate3 doesn't exists.");
        return -1;
    }
    if (r->list.count < 1 || !r->list.values) {
        qePFprintError2(function, "Coordinate3 has no coordinates.");
        return -1;
    }
    coordinates = &r->list;
    return 0;
}

void VpIndexTable::normals10() {
    const auto *r = static_cast<const VpNormal *>(qePFelementRecord(qePEelementNormal));
    // Missing normals aren't an error: with 0 here the per-face and per-vertex steps calculate
    // them, and only the overall binding fails.
    normalsGiven = 0;
    if (r && r->list.count > 0 && r->list.values) {
        normals = &r->list;
        normalsGiven = 1;
    }
}

void VpIndexTable::partUVInto(int i, bool byIndex, QeSFVec2f *uv) const {
    const VpTablePart &part = parts[i];
    if (texCoordCount == 1) {
        std::fill(uv, uv + part.vertexCount, texCoords[0]);
        return;
    }
    for (int v = 0; v < part.vertexCount && texCoordCount > 0; ++v) {
        // Without texture indices the vertex's coordinate index picks the texture coordinate as
        // well. Both kinds are clamped: with 4 entries, 7 reads entry 3 and -1 reads entry 0. With
        // no entries the loop writes nothing.
        int k = byIndex ? vertexTexCoord(part, v) : vertexCoord(part, v);
        if (k >= texCoordCount) k = texCoordCount - 1;
        uv[v] = texCoords[k < 0 ? 0 : k];
    }
}

int VpIndexTable::partUV(int i, bool byIndex, QeMFVec2f *uv, const char *name) const {
    // The old contents are released first, so uv must be a valid list even on its first use.
    qeGFclearMFVec2f(uv);
    if (qeGFinitMFVec2f(uv, parts[i].vertexCount) != 0) {
        qePFprintError2(name, "cannot allocate memory for uv.");
        return -5;
    }
    if (uv->values) partUVInto(i, byIndex, uv->values);
    return 0;
}

// Tells how much room partNormalsInto needs, so the two must agree on each binding. The plain
// per-face and per-vertex codes are refused, because setNormalsByBinding has replaced them by now.
int VpIndexTable::partNormalCount(int i, const char *name) const {
    switch (normalBinding) {
    case qePEbindOverall:
    case qePEbindPerFaceIndexed:
        return 1;
    case qePEbindPerVertexIndexed:
        return parts[i].vertexCount;
    default:
        qePFprintError2(name, "unsupported normal binding type.");
        return -1;
    }
}

void VpIndexTable::partNormalsInto(int i, QeSFVec3f *out) const {
    const VpTablePart &part = parts[i];
    if (normalBinding == qePEbindOverall) {
        if (normals && normals->count > 0) out[0] = normals->values[0];
    } else if (normalBinding == qePEbindPerFaceIndexed) {
        out[0] = part.normal;
    } else {
        // Takes every binding that isn't one of the two above, so the caller must have had it
        // accepted by partNormalCount.
        for (int v = 0; v < part.vertexCount; ++v)
            out[v] = vertexNormal(i, v);
    }
}

int VpIndexTable::partNormals(int i, QeMFVec3f *out, const char *name, int unknownStatus) const {
    const int n = partNormalCount(i, name);
    // The caller chooses the status for an unknown binding; out isn't cleared in that case and
    // keeps its old contents.
    if (n < 0) return unknownStatus;
    qeGFclearMFVec3f(out);
    if (qeGFinitMFVec3f(out, n) != 0) {
        qePFprintError2(name, "cannot allocate memory.");
        return -5;
    }
    if (out->values) partNormalsInto(i, out->values);
    return 0;
}

int VpIndexTable::partVerticesInto(int i, int dialect, int32_t *numbers,
                                   const char *name, const char *badDialect) const {
    const VpTablePart &part = parts[i];
    for (int v = 0; v < part.vertexCount; ++v) {
        const int32_t k = vertexCoord(part, v);
        if (dialect == qePEversion20) {
            numbers[v] = k;
        } else if (dialect == qePEversion10) {
            // VRML 1.0 numbers come from the coordIndex hash, which qePFtrvSet10 keeps live around
            // the build; VRML 2.0 uses the coordinate index itself. A negative answer ends the
            // part, with the numbers before it already written.
            const int number = qePFcheckInCoordIndex(k);
            if (number < 0) return -1;
            numbers[v] = number;
        } else {
            qePFprintError2(name, "%s", badDialect);
        }
    }
    return 0;
}

int VpIndexTable::partVertices(int i, int dialect, QeMFInt32 *numbers, const char *name,
                               const char *badDialect) const {
    qeGFclearMFInt32(numbers);
    if (qeGFinitMFInt32(numbers, parts[i].vertexCount) != 0) {
        qePFprintError2(name, "cannot allocate memory for indexedVertex.");
        return -5;
    }
    // A part without vertices may have no storage, which counts as success.
    if (!numbers->values) return 0;
    return partVerticesInto(i, dialect, numbers->values, name, badDialect);
}

int VpIndexTable::coordsOf(const VpSFNode &coord, const char *function, const char *noPoints) {
    // The VRML 2.0 counterpart of coords10: the coordinates come from the set's own field instead
    // of the element stack, under the same rules. The list is borrowed and must be in place before
    // initParts.
    const auto *c = qePFchildRecord<VpCoordinate3>(coord, qeGEvrmlCoordinate);
    if (!c) {
        qePFprintError2(function, "Coordinate doesn't exists.");
        return -1;
    }
    if (c->list.count < 1 || !c->list.values) {
        qePFprintError2(function, "%s", noPoints);
        return -1;
    }
    coordinates = &c->list;
    return 0;
}
