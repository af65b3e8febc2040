// plineset.cpp: the IndexedLineSet node module and its line-leaf builder.
#include "plineset.h"
#include "pidxset.h"

#include "leafnew.h"
#include "objext.h"
#include "pappear.h"
#include "pbinding.h"
#include "pfaceset.h"
#include "pfmessage.h"
#include "pfnodelist.h"
#include "pftrav.h"
#include "pfutil.h"
#include "pltab.h"
#include "pmat.h"
#include "pnode.h"
#include "pshdvtx.h"
#include "pvertex.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "vrml.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

// Builds line leaves from IndexedLineSet nodes, one for each polyline that can be made. The
// traversal entry notes the dialect in st and branches; the VRML 2.0 branch first completes the
// index lists, then creates leaves, object and attachments in buildMW. The leaf builder has a
// VpLineTable split the set into polylines, fills a QeLine from each, and points them all at one
// shared vertex record. That record travels to the object through st.build. Because st is shared
// by the whole file, a leaf build depends on the traversal that set the dialect before it.
constexpr const char *kTrvMW = "trvIndexedLineSetMW";
constexpr const char *kTrv10 = "trvIndexedLineSet10";
constexpr const char *kNewLeaf = "qePFnewLeafIndexedLineSet";
constexpr int kMessageBadTable = 145; // the line table could not be set up
constexpr int kMessageBadLines = 150; // its polylines, materials or normals failed

// Both dialects share this table. The two set_ rows make the names known to the lookup, although
// the setter keeps no value for them.
const VpFieldTable kTable[] = {
    qePFfieldRow(qePEkindExposedField, qeGEsfNode, qeGEfieldColor, "color"),
    qePFfieldRow(qePEkindExposedField, qeGEsfNode, qeGEfieldCoord, "coord"),
    qePFfieldRow(qePEkindField, qeGEmfInt32, qeGEfieldColorIndex, "colorIndex"),
    qePFfieldRow(qePEkindField, qeGEsfBool, qeGEfieldColorPerVertex, "colorPerVertex"),
    qePFfieldRow(qePEkindField, qeGEmfInt32, qeGEfieldCoordIndex, "coordIndex"),
    qePFfieldRow(qePEkindEventIn, qeGEmfInt32, qeGEfieldSet_colorIndex, "set_colorIndex"),
    qePFfieldRow(qePEkindEventIn, qeGEmfInt32, qeGEfieldSet_coordIndex, "set_coordIndex"),
    qePFfieldRow(qePEkindField10, qeGEmfInt32, qeGEfieldMaterialIndex, "materialIndex"),
    qePFfieldRow(qePEkindField10, qeGEmfInt32, qeGEfieldNormalIndex, "normalIndex"),
    qePFfieldRow(qePEkindField10, qeGEmfInt32, qeGEfieldTextureCoordIndex, "textureCoordIndex"),
    qePFfieldTableEnd,
};

// One line set is traversed and built at a time, on the traversing thread.
struct LineSetState {
    int dialect = 0;              // of the set being traversed
    bool colorIndexGiven = false; // the file gave colorIndex
    int cursor = 0;               // VRML 2.0: where the next polyline's colour indexes begin
    int counter = 0;              // VRML 2.0: polylines whose colour indexes were cut
    VpSetBuild build;             // the set's record on its way to the object
};
LineSetState st;

// Reads the node's own record and does not follow a USE to its definition, unlike the light
// modules' recordOf.
VpIndexedLineSet *rec(VpNodeList *node) {
    return static_cast<VpIndexedLineSet *>(node->vpRecord);
}

// ---- record ----

void clearRecord(VpIndexedLineSet *r) {
    // Shared by a failed initialisation and by deletion. It leaves the IS list and the child nodes
    // alone, which deletion releases itself.
    qePFfreeSFEvent(&r->setColorIndex);
    qePFfreeSFEvent(&r->setCoordIndex);
    for (QeMFInt32 *l : {&r->colorIndex, &r->coordIndex, &r->materialIndex, &r->normalIndex,
                         &r->textureCoordIndex})
        qeGFclearMFInt32(l);
}

// VRML 2.0 starts with empty index lists and sets up the two events; VRML 1.0 gives its lists
// default values instead. Any other dialect fails with -1 before anything is allocated.
int initIndexedLineSet(VpIndexedLineSet *r) {
    const int dialect = qePFgetVRMLVersionType(qePFgetCurrentVpNodeList());
    if (dialect == qePEversion20) {
        r->colorPerVertex = 1;
        const int status = qePFsetIndexEvents(
            {{&r->setColorIndex, "set_colorIndex"}, {&r->setCoordIndex, "set_coordIndex"}});
        // Some of the events may already be set up when a later one fails, so whatever was made is
        // released here.
        if (status != 0) clearRecord(r);
        return status;
    }
    if (dialect != qePEversion10) return -1;
    // The -1 defaults mean "not given"; fillLine later compares the first textureCoordIndex entry
    // with -1 to tell whether the file supplied one.
    const int status = qePFsetIndexDefaults({{&r->coordIndex, 0, "coordIndex"},
                                             {&r->materialIndex, -1, "materialIndex"},
                                             {&r->normalIndex, -1, "normalIndex"},
                                             {&r->textureCoordIndex, -1, "textureCoordIndex"}},
                                            "setDefaultMFInt32");
    if (status != 0) clearRecord(r);
    return status;
}

void *qePFnewIndexedLineSet() {
    return qePFnewModuleRecord<VpIndexedLineSet, initIndexedLineSet>("qePFnewIndexedLineSet",
                                                                     "VpIndexedLineSet");
}

void qePFdeleteIndexedLineSet(void *record) {
    auto *r = static_cast<VpIndexedLineSet *>(record);
    if (!r) return;
    qePFfreeMFIS(&r->isList);
    clearRecord(r);
    // Children belong to the node list; only a value that made its node frees it.
    qePFfreeSFNode(&r->color);
    qePFfreeSFNode(&r->coord);
    qeFree(r);
}

// Null means the id is not an index list, which lets the setter go on to its remaining cases.
QeMFInt32 *listField(VpIndexedLineSet *r, uint32_t id) {
    switch (id) {
    case qeGEfieldColorIndex:
        return &r->colorIndex;
    case qeGEfieldCoordIndex:
        return &r->coordIndex;
    case qeGEfieldMaterialIndex:
        return &r->materialIndex;
    case qeGEfieldNormalIndex:
        return &r->normalIndex;
    case qeGEfieldTextureCoordIndex:
        return &r->textureCoordIndex;
    default:
        return nullptr;
    }
}

int qePFsetFieldIndexedLineSet(VpNodeList *node, VpFieldList *field) {
    VpIndexedLineSet *r = rec(node);
    if (!r) return -1;
    const uint32_t id = field->fieldId;
    // IS and the events are dealt with before the check for a missing value, since neither needs
    // one stored.
    if (id == qeGEfieldIS) return qePFaddMFIS(&r->isList, field);
    // Events act at run time; a file gives them no value to keep.
    if (id == qeGEfieldSet_colorIndex || id == qeGEfieldSet_coordIndex) return 0;
    if (!field->value) return -1;
    if (VpSFNode *child = qePFcolorCoordField(r, id)) {
        qePFstoreSFNode(child, *static_cast<const VpSFNode *>(field->value));
        return 0;
    }
    if (QeMFInt32 *list = listField(r, id)) {
        // A field given twice replaces its list: the earlier one is released first. The assignment
        // below then takes over the array of the field's value rather than duplicating it with
        // qeGFcopyMFInt32.
        qeGFclearMFInt32(list);
        *list = *static_cast<const QeMFInt32 *>(field->value);
        return 0;
    }
    if (id == qeGEfieldColorPerVertex) {
        std::memcpy(&r->colorPerVertex, field->value, sizeof r->colorPerVertex);
        return 0;
    }
    return -1;
}

// ---- index lists ----

int copyList(QeMFInt32 *dst, const QeMFInt32 &src) {
    // Clearing comes first so that an empty source yields an empty result. For the same reason src
    // must not be the list dst points to.
    qeGFclearMFInt32(dst);
    if (src.count < 1) return 0;
    return qeGFcopyMFInt32(dst, &src);
}

// VRML 2.0: a colorIndex when the file gave none (one colour per polyline, or
// the coordinates' own indexes), and materialIndex as its copy.
int setColorIndexDefaults(VpIndexedLineSet *r) {
    // Starts from "given" and is lowered only if a list has to be made up, because cutColorIndex
    // reads generated and supplied lists differently.
    st.colorIndexGiven = true;
    if (r->colorIndex.count < 1 && r->coordIndex.count < 1) return 0;
    if (r->colorIndex.count < 1) {
        st.colorIndexGiven = false;
        // The count relies on the closing -1, so trvIndexedLineSetMW must have completed
        // coordIndex before calling this.
        const int lines = qePFgetNumLines(r); // coordIndex now ends with -1
        if (r->colorPerVertex == 1) {
            // With coordIndex 0 1 2 -1 3 4 -1 and colours per vertex, colorIndex becomes the same
            // seven entries, so vertex 3 takes colour 3.
            if (int status = copyList(&r->colorIndex, r->coordIndex); status != 0) return status;
        } else if (lines > 0) {
            // The same coordinates with colours per polyline need two colours, one for each run.
            // Without any polylines colorIndex stays empty.
            if (qePFonePerPart(&r->colorIndex, lines) != 0) return -5;
        }
    }
    return copyList(&r->materialIndex, r->colorIndex);
}

} // namespace

// Derived from coordIndex on every call and not stored, so the result follows later changes to the
// list.
int qePFgetNumLines(VpIndexedLineSet *r) {
    return qePFcountIndexParts(&r->coordIndex, "qePFgetNumLines", "IndexedLineSet");
}

namespace {

// ---- line leaves ----

// Polyline i's colour indexes (VRML 2.0): per polyline the one entry at the
// cursor, per vertex the run up to its end. The cursor moves on for every
// polyline, so one without leaf (out null) does not cost the later ones
// theirs; it is passed over without a word.
int cutColorIndex(const VpIndexedLineSet *r, int i, QeMFInt32 *out) {
    constexpr const char *kName = "setColorIndexInQeLine";
    // Emptying the output first means that each early return below leaves the leaf with no colour
    // indexes instead of old ones.
    if (out) qeGFclearMFInt32(out);
    const QeMFInt32 &ci = r->colorIndex;
    if (ci.count < 1) return 0;
    // Polylines must be asked for as 0, 1, 2 and so on, since the cursor only knows where the next
    // one begins. A call out of turn changes neither counter nor cursor.
    if (i != st.counter) {
        if (out) qePFprintError2(kName, "colorIndex order is bad.");
        return 0;
    }
    const int from = st.cursor;
    int n = 0;
    int advance = -1; // -1: the list ran out
    if (r->colorPerVertex != 1) {
        if (from < ci.count) {
            n = 1;
            const bool single =
                st.colorIndexGiven && from + 1 < ci.count && ci.values[from + 1] != -1;
            // A supplied list may separate its entries or not: in 4 5 6 the cursor moves by 1, in
            // 4 -1 5 -1 by 2 to pass the separator. Generated lists are always stepped by 2. At
            // the last entry the cursor may end one past the count, which the range checks treat
            // as exhausted.
            advance = single ? 1 : 2;
        }
    } else {
        // A given list may leave out the -1 of a polyline; the -1 of
        // coordIndex at the same place ends the run then.
        const QeMFInt32 &co = r->coordIndex;
        // For 0 1 -1 2 3 -1 the first polyline gets n = 2 and moves the cursor by 3, past the -1;
        // the second starts at entry 3 and again finds two indexes.
        for (int k = 0; from + k < ci.count; ++k) {
            if (ci.values[from + k] == -1) {
                n = k, advance = k + 1;
                break;
            }
            if (st.colorIndexGiven && from + k < co.count && co.values[from + k] == -1) {
                n = k, advance = k;
                break;
            }
        }
    }
    // Counted even when the list has run out, so the next polyline still passes the order check
    // and gets its own message about missing indexes.
    ++st.counter;
    if (advance < 0) {
        // Parking the cursor at the end makes all later polylines run out as well.
        st.cursor = ci.count;
        if (out) qePFprintError2(kName, "colorIndex is not enough.");
        return 0;
    }
    st.cursor += advance;
    // A polyline without a leaf, or with an empty run, needs no array, but the cursor has already
    // moved past its entries.
    if (!out || n < 1) return 0;
    if (qeGFinitMFInt32(out, n) != 0) {
        qePFprintError2(kName, "cannot allocate memory for colorIndex.");
        return -5;
    }
    // Copies from the saved start, because st.cursor already points to the next polyline.
    std::memcpy(out->values, ci.values + from, static_cast<size_t>(n) * sizeof(int32_t));
    return 0;
}

// VRML 2.0: the Material's lists (the defaults without one) with the Color
// node's colours as the emissive colours. The Material's record is shared
// through USE and stays as it is.
int setLineMaterialMW(const VpIndexedLineSet *r, QeLine *leaf) {
    // Works on the leaf's own material, so replacing its emissive colours does not reach other
    // users of the Material node.
    QeMaterial &m = *leaf->material;
    if (int status = qePFsetLeafMaterial(&m, qePEversion20); status != 0) return status;
    const auto *c = qePFchildRecord<VpColor>(r->color, qeGEvrmlColor);
    // With no Color child, or an empty one, the Material's emissive colours remain.
    if (!c || c->list.count < 1) return 0;
    qeGFclearMFColor(&m.emmisive_color);
    if (qeGFcopyMFColor(&m.emmisive_color, &c->list) != 0) {
        qePFprintError2("setQeMaterialForQeLineMW", "cannot copy for emissiveColor.");
        qeDeleteMaterial(&m);
        return -5;
    }
    // The count has to cover the longest list: one material with four Color entries gives 4, while
    // three materials with two colours stay at 3.
    m.numMaterials = std::max(m.numMaterials, m.emmisive_color.count);
    return 0;
}

const char *const kMaterialLists[7] = {"ambientColor",  "diffuseColor", "specularColor",
                                       "emissiveColor", "shininess",    "transparency",
                                       "specularpower"};

// VRML 1.0: one material for the leaf, for its polyline, or per vertex.
int setLineMaterial(const VpLineTable &t, int i, QeLine *leaf) {
    const VpTablePart &part = t.parts[i];
    const bool perVertex = t.materialBinding == qePEbindPerVertexIndexed;
    // An unsupported binding is refused before the lists are sized, as there would be no rule for
    // choosing an index below.
    if (t.materialBinding != qePEbindOverall && t.materialBinding != qePEbindPerFaceIndexed &&
        !perVertex) {
        qePFprintError2("setQeMaterialForQeLine", "unsupported material binding type.");
        return -1;
    }
    // A polyline of three vertices gets three materials under the per-vertex binding and a single
    // one otherwise.
    const int n = perVertex ? part.vertexCount : 1;
    if (int s = qePFsizeLeafMaterial(leaf->material, n, "initQeMaterial", kMaterialLists); s != 0)
        return s;
    for (int k = 0; k < n; ++k) {
        // Per vertex the table supplies the index for vertex k, per face the polyline's own index
        // is used, and an overall binding always takes material 0.
        const int index = perVertex                                     ? t.vertexMaterial(part, k)
                          : t.materialBinding == qePEbindPerFaceIndexed ? part.materialIndex
                                                                        : 0;
        qePFputLeafMaterial(leaf->material, k, t.getMaterial(index));
    }
    return 0;
}

int fillLine(const VpIndexedLineSet *r, const VpLineTable &t, int i, QeLine *leaf) {
    // The VRML 2.0 branch sets neither texture coordinates nor normals; of these it records just
    // the normal binding. In both branches the first failing step ends the filling, and
    // createQeLine then discards the leaf.
    if (st.dialect == qePEversion20) {
        if (int s = setLineMaterialMW(r, leaf); s != 0) return s;
        leaf->lineWord0 = t.materialBinding;
        leaf->lineWord1 = t.normalBinding;
        return t.partVertices(i, st.dialect, &leaf->coordIndex, "setVerticesInQeLine",
                              "Invalid VRML version");
    }
    if (st.dialect != qePEversion10) return -1;
    if (int s = qePFsetQeTexture(leaf->texture); s != 0) return s;
    // The count is tested before the first entry is read, so an empty list counts as "not given".
    if (int s = t.partUV(i, r->textureCoordIndex.count > 0 && r->textureCoordIndex.values[0] != -1,
                         &leaf->texture->uv, "setQeTextureUVForQeLine");
        s != 0)
        return s;
    if (int s = setLineMaterial(t, i, leaf); s != 0) return s;
    leaf->lineWord0 = t.materialBinding;
    // The normals are stored under the leaf's points member; the vertices themselves are reached
    // through coordIndex and the shared record.
    if (int s = t.partNormals(i, &leaf->points, "setQeNormalForQeLine", -1); s != 0) return s;
    leaf->lineWord1 = t.normalBinding;
    return t.partVertices(i, st.dialect, &leaf->coordIndex, "setVerticesInQeLine",
                          "Invalid VRML version");
}

QeLine *createQeLine(const VpIndexedLineSet *r, const VpLineTable &t, int i) {
    // An invalid polyline, missing memory and a failed filling all come back as null, so the
    // builder drops that polyline and carries on with the rest.
    if (!t.isValidLine(i)) return nullptr;
    auto *leaf = static_cast<QeLine *>(qeNewLine());
    if (!leaf) {
        qePFprintError2("createQeLine", "cannot allocate memory for QeLine.");
        return nullptr;
    }
    if (fillLine(r, t, i, leaf) != 0) {
        qeDeleteLeaf(leaf);
        return nullptr;
    }
    return leaf;
}

// The table's steps after its set-up; the first failure's status.
int runLineSteps(VpLineTable &t, VpIndexedLineSet *r, const VpNodeList *node) {
    if (int s = t.initLines(r, node->line); s != 0) return s;
    if (int s = t.setMaterialsOfLinesOrVertices(r); s != 0) return s;
    // partNormals and partUV are called for VRML 1.0 leaves only, so a VRML 2.0 table can stop
    // here.
    if (st.dialect != qePEversion10) return 0;
    if (int s = t.setNormalsOfLinesOrVertices(r); s != 0) return s;
    return t.setTexCoordIndices(r);
}

// The shared vertex record of the leaves just made.
QeSharedVertexInfo *makeSharedInfo(const VpIndexedLineSet *r, const VpLineTable &t) {
    // VRML 2.0 takes its points from the Coordinate child, and without one the result is null,
    // which makes the whole leaf build fail. VRML 1.0 uses the coordinates the table has
    // collected.
    if (st.dialect == qePEversion20) {
        const auto *c = qePFchildRecord<VpCoordinate3>(r->coord, qeGEvrmlCoordinate);
        return c ? qePFcreateSharedVertexInfoMW(&c->list, c->lent) : nullptr;
    }
    return qePFcreateSharedVertexInfo(t.coordinates);
}

// qeDeleteLeaf returns the leaf that follows, so the chain is never read through a freed leaf.
void deleteChain(QeLeaf *chain) {
    while (chain)
        chain = qeDeleteLeaf(chain);
}

int qePFnewLeafIndexedLineSet(VpNodeList *node) {
    // Both results are cleared at the start, so a build that fails partway cannot leave the node
    // or st with those of an earlier set.
    node->leafChain = nullptr;
    st.build.info = nullptr;
    VpIndexedLineSet *r = rec(node);
    if (!r) return 0;
    VpLineTable t;
    // Stays -1 when the dialect is neither of the two, which then ends in the table message.
    int status = -1;
    if (st.dialect == qePEversion20) {
        status = t.initMW(r);
        // Colour cutting restarts for each set; values left from the previous one would make the
        // first polyline look out of order.
        st.cursor = st.counter = 0;
    } else if (st.dialect == qePEversion10) {
        status = t.init10();
    }
    if (status != 0) {
        qePFprintNumberedMessage(kNewLeaf, kMessageBadTable);
        return status;
    }
    if ((status = runLineSteps(t, r, node)) != 0) {
        qePFprintNumberedMessage(kNewLeaf, kMessageBadLines);
        return status;
    }
    QeLeaf *chain = nullptr;
    QeLeaf **tail = &chain;
    for (int i = 0; i < t.partCount; ++i) {
        QeLine *leaf = createQeLine(r, t, i);
        if (st.dialect == qePEversion20) {
            // Called even when the polyline has no leaf, to move the cursor past its entries.
            // Failure is possible only with an output list, so the leaf deleted below is never
            // null.
            if (cutColorIndex(r, i, leaf ? &leaf->colorIndex : nullptr) != 0) {
                qeDeleteLeaf(leaf);
                leaf = nullptr;
            } else if (leaf) {
                leaf->colorPerVertex = static_cast<int32_t>(r->colorPerVertex);
            }
        }
        if (leaf) {
            *tail = leaf;
            // tail holds the address of the link to fill next, which keeps the leaves in file
            // order and needs no special case for the first.
            tail = &leaf->next;
        }
    }
    // A set without usable polylines is reported but is not a failure: the result is 0, with no
    // chain and no vertex record.
    if (!chain) {
        qePFprintError2(kNewLeaf, "no line generated.");
        return 0;
    }
    // Made after the leaves, so a set that yields none does not create a record that nobody takes
    // over.
    st.build.info = makeSharedInfo(r, t);
    if (!st.build.info) {
        qePFprintNumberedMessage(kNewLeaf, kMessageBadLines);
        deleteChain(chain);
        return -1;
    }
    // All leaves refer to the same points inside the shared record, so that record must outlive
    // every one of them.
    for (QeLeaf *l = chain; l; l = l->next)
        static_cast<QeLine *>(l)->coord = &st.build.info->points;
    // The node receives the chain last; on every earlier return its leafChain is still null.
    node->leafChain = chain;
    return 0;
}

// ---- traverse ----

int buildMW(VpNodeList *node) {
    // A failed build is reported and traversal goes on; qePFnewSetObject then decides whether to
    // continue and supplies the status if not.
    if (qePFnewLeaf(node) != 0)
        qePFprintError(kTrvMW, "Fail to create a new leaf for IndexedLineSet, so it ignored.");
    int status = 0;
    if (!qePFnewSetObject(node, &st.build, &status)) return status;
    if (qePFsetQeDazuAppearance(node) != 0)
        qePFprintError("func", "%s( ) failed.", "qePFsetQeDazuAppearance");
    qePFsetQeObjMatrix(node);
    qePFaddQeLeaf(node);
    // The vertex record is handed over after the leaves that point into it have been added to the
    // object.
    if ((status = qePFgiveSetInfo(node, &st.build, kTrvMW)) != 0) return status;
    // A failing rest loses the set only; the world goes on.
    if (qePFtrvRestMW(node) != 0) qePFdeleteQeObj(kTrvMW, node);
    qePFupdateBoundingCube(node);
    qePFskipSubtree(node);
    return 0;
}

int trvIndexedLineSetMW(VpNodeList *node) {
    VpIndexedLineSet *r = rec(node);
    if (!r) {
        qePFprintError(kTrvMW, "IndexedLineSet has no data, so it ignored.");
        return 0;
    }
    // IS values come first because they can supply the Color and Coordinate children used further
    // on. Next both lists are completed, and last the colour defaults, which count polylines in
    // the completed coordIndex.
    qePFsetSFNodeISValues<VpIndexedLineSet, qePFcolorCoordField<VpIndexedLineSet>>(r, kTable);
    if (int s = reallocFieldIndex(&r->coordIndex, "coordIndex"); s != 0) return s;
    if (int s = reallocFieldIndex(&r->colorIndex, "colorIndex"); s != 0) return s;
    if (int s = setColorIndexDefaults(r); s != 0) return s;
    return qePFtrvSetChildren(node, {&r->color, &r->coord},
                              {qePEelementColor, qePEelementCoordinate3},
                              [&] { return buildMW(node); });
}

int trvIndexedLineSet10(VpNodeList *node) {
    return qePFtrvSet10(node, &st.build, kTrv10);
}

int qePFtrvIndexedLineSet(VpNodeList *node) {
    // Must precede the dispatch, as the leaf builder reads the dialect from st and not from the
    // node.
    st.dialect = node->dialect;
    return qePFtrvIndexedSet(node, trvIndexedLineSetMW, trvIndexedLineSet10);
}

int qePFtrvRestIndexedLineSet(VpNodeList *node) {
    return qePFtrvRestLinesOrPoints(node, "qePFtrvRestIndexedLineSet");
}

} // namespace

// VRML 1.0 nodes have nothing to attach and succeed at once. A missing object is reported but also
// returns 0, so only a failing attachment makes buildMW delete the object.
int qePFtrvRestLinesOrPoints(VpNodeList *node, const char *name) {
    if (node->dialect != qePEversion20) return 0;
    QeObj *obj = node->qeObj;
    if (!obj) {
        qePFprintError(name, "No created to QeObj.");
        return 0;
    }
    const struct {
        int (*attach)(QeObj *);
        const char *failed;
    } steps[] = {
        {qePFattachAppearanceToShape, "Can not attach Appearance to Shape."},
        {qePFattachCoordinateToShape, "Can not attach Coordinate to Shape."},
        {qePFattachColorToShape, "Can not attach Color to Shape."},
    };
    // The steps run in the order listed, and the first failure skips those after it and passes on
    // its status.
    for (const auto &s : steps)
        if (int status = s.attach(obj); status != 0) {
            qePFprintError(name, "%s", s.failed);
            return status;
        }
    return 0;
}

// The null sits where the light classes have their placement function, as a line set has no
// location or direction of its own. The slot after it is the rest traversal.
const VpNodeClass qePFnodeClassIndexedLineSet = {
    qePFnewIndexedLineSet,
    qePFdeleteIndexedLineSet,
    qePFsetFieldIndexedLineSet,
    qePFsearchTable<kTable>,
    qePFtrvIndexedLineSet,
    qePFnewLeafIndexedLineSet,
    nullptr,
    qePFtrvRestIndexedLineSet,
    qePFtableOf<kTable>,
};
