// pftab.cpp: the face table.
#include "pftab.h"

#include "boundcube.h"
#include "pbinding.h"
#include "pfaceset.h"
#include "pfmessage.h"
#include "pftrav.h"
#include "pmat.h"
#include "pnode.h"
#include "pvertex.h"
#include "qeassert.h"

#include <iterator>

namespace {

// Collects the inputs of one indexed face set and assigns materials, normals and texture
// coordinates to its faces. setInfo10 or setInfoMW has to run first, since it sets grouped_, the
// bindings and the source lists that the later steps read. initFaces then splits coordIndex into
// parts, and the last three methods choose the index list that fits each binding and pass it to
// the base table. VRML 1.0 inputs come from the traversal state, VRML 2.0 inputs from the record
// and its child nodes, apart from the Material, which is taken from the state in both.
constexpr const char *kMaterialBinding10 = "VpFaceTable::_setInfoInVpMaterialBinding10";
constexpr const char *kNormalBinding10 = "VpFaceTable::_setInfoInVpNormalBinding10";
constexpr const char *kShapeHints10 = "VpFaceTable::_setInfoInVpShapeHints10";

} // namespace

void VpFaceTable::reportShortPart(unsigned long line, int n) const {
    qePFprintError2("VpFaceTable::initFaces",
                    "Line %lu: %d found a face with less than three vertices.", line, n);
}

int VpFaceTable::calcPartNormal(int f, QeSFVec3f *out) {
    *out = QeSFVec3f{0, 0, 0};
    // Only the first three vertices count, and out is already zero for the early returns. A short
    // face is an error, whereas a bad index returns 0 with the zero normal.
    const VpTablePart &face = parts[f];
    if (face.vertexCount < 3) {
        qePFprintError2("VpFaceTable::_calcNormalOfFace", "a face has less than three vertices.");
        return -1;
    }
    // A face with a bad index has no leaf; its normal is never drawn.
    for (int v = 0; v < 3; ++v)
        if (vertexCoord(face, v) < 0) return 0;
    const QeSFVec3f *p = coordinates->values;
    qeCalcPlaneNormal(&p[vertexCoord(face, 0)], &p[vertexCoord(face, 1)], &p[vertexCoord(face, 2)],
                      out);
    return 0;
}

// ---- VRML 1.0 ----

int VpFaceTable::setInfo10() {
    grouped_ = false;
    // A braced list is evaluated from left to right and in full, so every step runs even after one
    // has failed, and the statuses are looked at only afterwards.
    const int statuses[] = {
        materialBinding10(),
        normalBinding10(),
        shapeHints10(),
        coords10("VpFaceTable::_setCoords10"),
        (normals10(), 0),
        materials10(),
        setTexCoordsFrom(
            [] {
                const auto *r =
                    qePFelementRecordOf<VpTextureCoordinate2>(qePEelementTextureCoordinate2);
                return r ? &r->list : nullptr;
            }(),
            "_setTexCoords10"),
    };
    for (int s : statuses)
        if (s != 0) return -1;
    return 0;
}

int VpFaceTable::materialBinding10() {
    const auto *r = qePFelementRecordOf<VpMaterialBinding>(qePEelementMaterialBinding);
    // Set before the state is read, so that a state without a MaterialBinding means one material
    // for the whole set. An invalid value is reported but does not fail the step.
    materialBinding = qePEbindOverall;
    if (r && !qePFmaterialBindingOf(r->value, &materialBinding))
        qePFprintError2(kMaterialBinding10, "Invalid value of MaterialBinding.");
    return 0;
}

int VpFaceTable::normalBinding10() {
    const auto *r = qePFelementRecordOf<VpNormalBinding>(qePEelementNormalBinding);
    // Without a NormalBinding in the state, normals go to vertices by index.
    normalBinding = qePEbindPerVertexIndexed;
    if (r && !qePFnormalBindingOf(r->value, &normalBinding))
        qePFprintError2(kNormalBinding10, "Invalid value of NormalBinding.");
    return 0;
}

int VpFaceTable::shapeHints10() {
    setShapeHints10(qePFelementRecordOf<VpShapeHints>(qePEelementShapeHints), kShapeHints10);
    return 0;
}

int VpFaceTable::materials10() {
    auto *element = static_cast<VpNodeList *>(qePFgetVpElement(qePEelementMaterial));
    // A state without a Material is normal and gets the default silently; an element without a
    // record is reported first and then gets the same default.
    if (!element) return setDefaultMaterial();
    const auto *m = static_cast<const VpMaterial *>(qePFresolveNode(element)->vpRecord);
    if (!m) {
        qePFprintError2("VpFaceTable::_setMaterials10", "Material doesn't exists.");
        return setDefaultMaterial();
    }
    return setMaterialsFrom(qePFmaterialLists(m));
}

// ---- VRML 2.0 ----

int VpFaceTable::setInfoMW(const VpIndexedFaceSet *r) {
    QE_ASSERT(r != nullptr); // pVpNode != NULL
    // From here on, per-face index lists are read as one group per face, and initFaces may use a
    // prepared coordIndex.
    grouped_ = true;
    materialBindingMW(r);
    normalBinding = r->normalPerVertex == 1 ? qePEbindPerVertexIndexed : qePEbindPerFaceIndexed;
    shapeHintsMW(r);
    // The status is kept instead of returned, so that normals, materials and texture coordinates
    // are still set up when the coordinates fail.
    const int coords = coordsMW(r);
    const auto *n = qePFchildRecord<VpNormal>(r->normal, qeGEvrmlNormal);
    // A Normal node with an empty list counts as no normals at all; setNormalsOfFacesOrVertices
    // depends on this flag.
    normalsGiven = 0;
    if (n && n->list.count > 0 && n->list.values) {
        normals = &n->list;
        normalsGiven = 1;
    }
    const int mats = materialsMW(r);
    const auto *t = qePFchildRecord<VpTextureCoordinate2>(r->texCoord, qeGEvrmlTextureCoordinate);
    const int tex = setTexCoordsFrom(t ? &t->list : nullptr, "_setTexCoords");
    return coords != 0 || mats != 0 || tex != 0 ? -1 : 0;
}

int VpFaceTable::materialBindingMW(const VpIndexedFaceSet *r) {
    const auto *c = qePFchildRecord<VpColor>(r->color, qeGEvrmlColor);
    // This must stay the same test as in materialsMW, so that a binding by colour goes with a
    // diffuse list from the Color node. With three colours and colorPerVertex 0 the binding is per
    // face by index; with an empty Color node it is overall.
    if (c && c->list.count > 0)
        materialBinding =
            r->colorPerVertex == 1 ? qePEbindPerVertexIndexed : qePEbindPerFaceIndexed;
    else
        materialBinding = qePEbindOverall;
    return 0;
}

int VpFaceTable::shapeHintsMW(const VpIndexedFaceSet *r) {
    // The record tells counterclockwise and the table clockwise, so the flag is turned round: ccw
    // 1 gives 0, and a ccw other than 1 gives 1.
    clockwise = r->ccw == 1 ? 0 : 1;
    solid = static_cast<int32_t>(r->solid);
    convex = static_cast<int32_t>(r->convex);
    creaseAngle = r->creaseAngle;
    return 0;
}

int VpFaceTable::coordsMW(const VpIndexedFaceSet *r) {
    constexpr const char *kName = "VpFaceTable::_setCoordsMW";
    // A missing node is told apart from a Coordinate without points, which coordsOf reports with
    // the second message.
    if (!qePFholdsNode(r->coord)) {
        qePFprintError2(kName, "IndexedFaceSet has no 'coord' field.");
        return -1;
    }
    return coordsOf(r->coord, kName, "Coordinate has no 'point' field.");
}

// The Color node's colours stand in for the Material's diffuse colours; the
// Material's record, which other shapes share through USE, stays as it is.
int VpFaceTable::materialsMW(const VpIndexedFaceSet *r) {
    constexpr const char *kName = "VpFaceTable::_setMaterialsMW";
    auto *element = static_cast<VpNodeList *>(qePFgetVpElement(qePEelementMaterial));
    const auto *m =
        element ? static_cast<const VpMaterial *>(qePFresolveNode(element)->vpRecord) : nullptr;
    if (!m) {
        qePFprintError2(kName, "Material doesn't exists. Its used to default Material.");
        return setDefaultMaterial();
    }
    VpMaterialLists lists = qePFmaterialLists(m);
    // Only the pointer in the local lists is changed. It refers to the Color node's own list, and
    // no colours are copied here.
    if (const auto *c = qePFchildRecord<VpColor>(r->color, qeGEvrmlColor); c && c->list.count > 0)
        lists.diffuse = &c->list;
    return setMaterialsFrom(lists);
}

// ---- both ----

int VpFaceTable::initFaces(VpIndexedFaceSet *r, const VpNodeList *node) {
    line_ = node->line;
    // A list the traverse made ready is counted while it is split, if the
    // traverse had no need to count it.
    int count = -1;
    // VRML 1.0 sets never take the prepared path, because grouped_ is false for them.
    const bool prepared = grouped_ && qePFpreparedCoordIndex(r, &count);
    if (!prepared) count = qePFgetNumFaces(r);
    // Only 0 ends the work here. A count of -1 from a prepared list means not counted yet and goes
    // on to initParts.
    if (count == 0) {
        qePFprintError2("VpFaceTable::initFaces", "Line %lu: no faces?", line_);
        return 0;
    }
    // The 3 is the smallest number of vertices a face may have, the same limit as in
    // calcPartNormal.
    return initParts(r->coordIndex, count, 3, line_);
}

int VpFaceTable::setMaterialsOfFacesOrVertices(const VpIndexedFaceSet *r) {
    if (grouped_) {
        // VRML 2.0: by the colour indices; colours per face without any go
        // to the faces in order.
        const QeMFInt32 &colours = qePFcolorIndexOf(r);
        // The binding itself is changed, so the base table no longer looks for indices: face 0
        // takes colour 0, face 1 takes colour 1.
        if (colours.count < 1 && materialBinding == qePEbindPerFaceIndexed)
            materialBinding = qePEbindPerFace;
        return setMaterialsByBinding(colours, true, "setMaterialsOfFacesOrVertices");
    }
    // VRML 1.0: a materialIndex left at its default indexes by coordIndex.
    const bool byCoords = !grouped_ && materialBinding == qePEbindPerVertexIndexed &&
                          qePFisDefaultIndex(r->materialIndex);
    // Only the binding per vertex by index borrows coordIndex; with any other binding
    // materialIndex is passed even at its default.
    return setMaterialsByBinding(byCoords ? r->coordIndex : r->materialIndex, grouped_,
                                 "setMaterialsOfFacesOrVertices");
}

int VpFaceTable::setNormalsOfFacesOrVertices(const VpIndexedFaceSet *r) {
    const QeMFInt32 *list = &r->normalIndex;
    // Given normals without their own indices: per vertex they follow
    // coordIndex, per face (VRML 2.0) they go to the faces in order.
    if (normalsGiven) {
        // The dialects show a missing normalIndex differently: an empty list in VRML 2.0, a list
        // still at its default in VRML 1.0.
        const bool noIndex = grouped_ ? list->count == 0 : qePFisDefaultIndex(*list);
        // With coordIndex 0 1 2 -1 and no normalIndex, the three vertices take normals 0, 1 and 2.
        if (noIndex && normalBinding == qePEbindPerVertexIndexed) list = &r->coordIndex;
        if (noIndex && grouped_ && normalBinding == qePEbindPerFaceIndexed)
            normalBinding = qePEbindPerFace;
    }
    return setNormalsByBinding(*list, grouped_, "setNormalsOfFacesOrVertices");
}

int VpFaceTable::setTexCoordsOfVertices(const VpIndexedFaceSet *r) {
    return setTexCoordIndices(qePFtexCoordIndexOf(r));
}
