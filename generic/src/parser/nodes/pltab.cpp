// pltab.cpp: the line table.
#include "pltab.h"

#include "pbinding.h"
#include "pfmessage.h"
#include "pftrav.h"
#include "plineset.h"
#include "pmat.h"
#include "pnode.h"
#include "pvertex.h"
#include "qeassert.h"

// Here n = 0 stands for the empty polyline, so the message starts at n = 1, as for a coordIndex
// part such as "3 -1".
void VpLineTable::reportShortPart(unsigned long, int n) const {
    // An empty polyline (two -1 in a row) is passed over without a word.
    if (n > 0)
        qePFprintError2("VpLineTable::initLines", "%d found a line with less than two vertices.",
                        n);
}

// Writes *out in both outcomes: a zero normal with -1 for a short line, otherwise the fixed one
// with 0. The index n is not checked, so it must name an existing part.
int VpLineTable::calcPartNormal(int n, QeSFVec3f *out) {
    if (parts[n].vertexCount < 2) {
        *out = QeSFVec3f{0, 0, 0};
        qePFprintError2("VpLineTable::calcNormalOfLine", "a line has less than two vertices.");
        return -1;
    }
    *out = QeSFVec3f{1, 1, 1};
    // The fixed normal is not of unit length; (1, 1, 1) measures about 1.73.
    return 0;
}

// ---- VRML 1.0 ----

int VpLineTable::init10() {
    bindings10();
    setShapeHints10(qePFelementRecordOf<VpShapeHints>(qePEelementShapeHints),
                    "VpLineTable::setInfoInVpShapeHints");
    // Results are kept in locals and tested together at the end, so that a failed coordinate step
    // does not keep the materials and texture coordinates from being set up.
    const int coords = coords10("VpLineTable::setCoords");
    normals10();
    const int mats = materials10();
    const auto *t = qePFelementRecordOf<VpTextureCoordinate2>(qePEelementTextureCoordinate2);
    // Without a TextureCoordinate2 element a null list is passed on, and the base table's step
    // still runs.
    const int tex = setTexCoordsFrom(t ? &t->list : nullptr, "setTexCoords10");
    return coords != 0 || mats != 0 || tex != 0 ? -1 : 0;
}

// Sets each default first, so a missing binding element needs no branch of its own. After an
// invalid value the default is written again, whatever the converter left in the member.
void VpLineTable::bindings10() {
    materialBinding = qePEbindOverall;
    if (const auto *m = qePFelementRecordOf<VpMaterialBinding>(qePEelementMaterialBinding))
        if (!qePFmaterialBindingOf(m->value, &materialBinding)) {
            qePFprintError2("VpLineTable::setInfoInVpMaterialBinding10",
                            "Invalid MaterialBinding.");
            materialBinding = qePEbindOverall;
        }
    normalBinding = qePEbindPerVertexIndexed;
    if (const auto *n = qePFelementRecordOf<VpNormalBinding>(qePEelementNormalBinding))
        if (!qePFnormalBindingOf(n->value, &normalBinding)) {
            qePFprintError2("VpLineTable::setInfoInVpNormalBinding10", "Invalid NormalBinding.");
            normalBinding = qePEbindPerVertexIndexed;
        }
}

// The current element may be a USE, so the record is looked up on the resolved node. With no
// Material element at all the default is taken silently; an element without a record is reported
// first.
int VpLineTable::materials10() {
    auto *element = static_cast<VpNodeList *>(qePFgetVpElement(qePEelementMaterial));
    if (!element) return setDefaultMaterial();
    const auto *m = static_cast<const VpMaterial *>(qePFresolveNode(element)->vpRecord);
    if (!m) {
        qePFprintError2("VpLineTable::setMaterials", "Material doesn't exists.");
        return setDefaultMaterial();
    }
    return setMaterialsFrom(qePFmaterialLists(m));
}

// ---- VRML 2.0 ----

int VpLineTable::initMW(const VpIndexedLineSet *r) {
    QE_ASSERT(r != nullptr); // pVpNode != NULL
    // A Color node counts only when it holds at least one colour. With three colours and
    // colorPerVertex 0 the binding is per face, so each polyline takes one colour; with an empty
    // Color it falls back to overall.
    const auto *c = qePFchildRecord<VpColor>(r->color, qeGEvrmlColor);
    if (c && c->list.count > 0)
        materialBinding =
            r->colorPerVertex == 1 ? qePEbindPerVertexIndexed : qePEbindPerFaceIndexed;
    else
        materialBinding = qePEbindOverall;
    // No hints record is passed, because ShapeHints is a VRML 1.0 node.
    setShapeHints10(nullptr, nullptr);
    const int coords = coordsMW(r);
    const int mats = materialsMW(r);
    return coords != 0 || mats != 0 ? -1 : 0;
}

int VpLineTable::coordsMW(const VpIndexedLineSet *r) {
    return coordsOf(r->coord, "VpLineTable::setCoordsMW", "Coordinate has no coordinates.");
}

// The Color node's colours stand in for the Material's emissive colours; the
// Material's record, which other shapes share through USE, stays as it is.
int VpLineTable::materialsMW(const VpIndexedLineSet *r) {
    constexpr const char *kName = "VpLineTable::setMaterialsMW";
    auto *element = static_cast<VpNodeList *>(qePFgetVpElement(qePEelementMaterial));
    if (!element) {
        qePFprintError2(kName, "Material doesn't exists. Its used to default Material.");
        return setDefaultMaterial();
    }
    const auto *m = static_cast<const VpMaterial *>(qePFresolveNode(element)->vpRecord);
    if (!m) {
        qePFprintError2(kName, "Material has no data. Its used to default Material.");
        return setDefaultMaterial();
    }
    // The lists are held by pointer in a local struct, so swapping one pointer below changes what
    // this table reads and nothing in the shared record.
    VpMaterialLists lists = qePFmaterialLists(m);
    // Must stay the same test as in initMW: the per-vertex and per-face bindings chosen there
    // expect the Color node's list here.
    if (const auto *c = qePFchildRecord<VpColor>(r->color, qeGEvrmlColor); c && c->list.count > 0)
        lists.emissive = &c->list;
    return setMaterialsFrom(lists);
}

// ---- both ----

int VpLineTable::initLines(VpIndexedLineSet *r, unsigned long line) {
    const int count = qePFgetNumLines(r);
    if (count <= 0) {
        qePFprintError2("VpLineTable::initLines", "no lines?");
        return 0;
    }
    // The 2 is the smallest number of vertices a polyline may have.
    return initParts(r->coordIndex, count, 2, line);
}

// Example: with coordIndex 0 1 2 -1 and no materialIndex, a per-vertex binding gives the vertices
// materials 0, 1 and 2. For the other bindings materialIndex is passed as it is.
int VpLineTable::setMaterialsOfLinesOrVertices(const VpIndexedLineSet *r) {
    // VRML 1.0: a materialIndex left at its default indexes by coordIndex.
    const bool byCoords =
        materialBinding == qePEbindPerVertexIndexed && qePFisDefaultIndex(r->materialIndex);
    return setMaterialsByBinding(byCoords ? r->coordIndex : r->materialIndex, false,
                                 "setMaterialsOfLinesOrVertices");
}

// Unlike the material case, normalsGiven must hold too; without given normals the record's
// normalIndex is passed unchanged.
int VpLineTable::setNormalsOfLinesOrVertices(const VpIndexedLineSet *r) {
    // Given normals without their own indices follow coordIndex.
    const bool byCoords = normalsGiven && normalBinding == qePEbindPerVertexIndexed &&
                          qePFisDefaultIndex(r->normalIndex);
    return setNormalsByBinding(byCoords ? r->coordIndex : r->normalIndex, false,
                               "setNormalsOfLinesOrVertices");
}

int VpLineTable::setTexCoordIndices(const VpIndexedLineSet *r) {
    // The base class name is needed, since this method hides the base's method of the same name.
    return VpIndexTable::setTexCoordIndices(r->textureCoordIndex);
}
