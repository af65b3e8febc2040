// mwmaterial.cpp: the Material record and the colour mapping of the shapes
// that own Material and Color nodes.
#include "mwmaterial.h"

#include "message.h"
#include "objseam.h"
#include "qeassert.h"
#include "qeleaf.h"
#include "vrml.h"
#include "world.h"

#include <algorithm>
#include <climits>
#include <iterator>

namespace {

// The VRML defaults of a Material, also what a shape without Material gets.
constexpr QeSFColor kDiffuse = {0.8f, 0.8f, 0.8f};
// The defaults are named constants because kMaterialFields takes their addresses. kDefaults is
// built from the same ones, so a shape without a Material and a Material field at its default
// cannot drift apart.
constexpr float kAmbientIntensity = 0.2f;
constexpr QeSFColor kBlack = {0, 0, 0};
constexpr float kShininess = 0.2f;
constexpr float kZero = 0;

// Stands in for a missing Material in the conversion. Its node part stays zeroed and it belongs to
// no world, so nothing but its six fields may be used.
const QeMwMaterial kDefaults = [] {
    QeMwMaterial m{};
    m.diffuseColor = kDiffuse;
    m.ambientIntensity = kAmbientIntensity;
    m.specularColor = kBlack;
    m.emissiveColor = kBlack;
    m.shininess = kShininess;
    m.transparency = kZero;
    return m;
}();

// Tests the array as well as the count, since a list may have a count without storage. Negative
// indices are refused too.
bool hasEntry(const QeMFColor &list, int i) {
    return i >= 0 && i < list.count && list.values;
}
bool hasEntry(const QeMFFloat &list, int i) {
    return i >= 0 && i < list.count && list.values;
}
// An entry outside the list is skipped without an error, so a block whose lists differ in length
// takes what fits.
void putColor(QeMFColor *list, int i, const QeSFColor &c) {
    if (hasEntry(*list, i)) list->values[i] = c;
}
void putFloat(QeMFFloat *list, int i, float f) {
    if (hasEntry(*list, i)) list->values[i] = f;
}

// The cast relies on the record beginning with its attribute node, and on this slot holding
// nothing but Materials. An empty slot gives null, which the conversion accepts.
const QeMwMaterial *materialOf(const QeObj *obj) {
    return reinterpret_cast<const QeMwMaterial *>(obj->attrNodes[QE_SLOT_MATERIAL]);
}
// The same cast for the Color slot; null means that the shape has no Color node.
const QeMwColor *colorOf(const QeObj *obj) {
    return reinterpret_cast<const QeMwColor *>(obj->attrNodes[QE_SLOT_COLOR]);
}

// Entries picked through a list of indices (the colour or vertex indices of
// a face or line): entry first + j by index j, stopping at the first failure.
// A face of a set reads its entries of the set's block from first on.
int mapByIndices(QeObj *obj, const QeMFInt32 &indices, QeMaterial *block, int vrmlType,
                 int first = 0, int entries = INT_MAX) {
    const QeMwMaterial *material = materialOf(obj);
    const QeMwColor *color = colorOf(obj);
    int result = 0;
    // Takes the smaller of the two, so neither the index list is read past its end nor a
    // neighbour's entries written: 6 indices with room for 4 entries map 4.
    const int n = std::min(indices.count, entries);
    // With indices {3, 0, 5} and first = 8, entry 8 gets colour 3, entry 9 colour 0 and entry 10
    // colour 5.
    for (int j = 0; j < n && result == 0; ++j)
        result = qeGFconvertQeMwMaterialIntoQeMaterial(material, color, indices.values[j], block,
                                                       first + j, vrmlType);
    return result;
}

// Entry first: by the first colour index, or without colour when there is none.
int mapFirst(QeObj *obj, const QeMFInt32 &colorIndex, QeMaterial *block, int vrmlType,
             int first = 0) {
    // Passing null as the Color node leaves the Material's diffuse colour in the entry; index 0 is
    // then not looked at.
    if (colorIndex.count < 1)
        return qeGFconvertQeMwMaterialIntoQeMaterial(materialOf(obj), nullptr, 0, block, first,
                                                     vrmlType);
    return qeGFconvertQeMwMaterialIntoQeMaterial(materialOf(obj), colorOf(obj),
                                                 colorIndex.values[0], block, first, vrmlType);
}

// Whether the renderer has made a polygon of any face of the object.
bool anyFaceRendered(const QeObj *obj) {
    for (const QeLeaf *l = obj->leaf; l; l = l->next)
        if (l->type == QE_LEAF_FACE && l->rendering) return true;
    return false;
}

// A renderer failure is logged under the caller's name and goes no further: the block keeps its
// new values and the walk over the leaves continues.
void applyBlock(QeLeaf *leaf, const char *driver) {
    if (qeObjSeam().renderSetMaterial(leaf) != 0)
        qeLogWarning("%s : fail to update RW color.", driver);
}

// Carries a changed Material to the shapes that own it. One Material can be shared, so the owners
// are walked and each is remapped by the routine for its node type, which rewrites the leaves'
// blocks from the record.
int notifyMaterial(QeMwAttrNode *node, int) {
    int result = 0;
    for (slist *c = nullptr; (c = qeNextSlist(node->owners, c));) {
        auto *obj = static_cast<QeObj *>(c->data);
        switch (obj->node.vrmlType) {
        case qeGEvrmlBox:
        case qeGEvrmlCone:
        case qeGEvrmlCylinder:
        case qeGEvrmlSphere:
        case qeGEvrmlText:
        case qeGEvrmlElevationGrid:
        case qeGEvrmlExtrusion:
            result = notifySimpleShapeChangeMaterial(obj);
            break;
        case qeGEvrmlIndexedFaceSet:
            result = qeGFnotifyIndexedFaceSetChangeColorMaterial(obj);
            break;
        case qeGEvrmlIndexedLineSet:
            result = qeGFnotifyIndexedLineSetChangeColorMaterial(obj);
            break;
        // An owner of another type is logged and passed over; the owners after it are still
        // served.
        default:
            qeLogWarning("%s : invalid VRML type for changing its Material. (%s)",
                         "qeGFsetMaterialField", qeGFattrOwnerTypeName(obj));
        }
    }
    return result;
}

// Ties each field to its data type, its member and the address of its default. A new field needs a
// row here as well as a value in kDefaults and a line in the conversion.
constexpr QeAttrField kMaterialFields[] = {
    QE_ATTR_FIELD(QeMwMaterial, qeGEfieldDiffuseColor, qeGEsfColor, value, diffuseColor, &kDiffuse),
    QE_ATTR_FIELD(QeMwMaterial, qeGEfieldAmbientIntensity, qeGEsfFloat, value, ambientIntensity,
                  &kAmbientIntensity),
    QE_ATTR_FIELD(QeMwMaterial, qeGEfieldSpecularColor, qeGEsfColor, value, specularColor, &kBlack),
    QE_ATTR_FIELD(QeMwMaterial, qeGEfieldEmissiveColor, qeGEsfColor, value, emissiveColor, &kBlack),
    QE_ATTR_FIELD(QeMwMaterial, qeGEfieldShininess, qeGEsfFloat, value, shininess, &kShininess),
    QE_ATTR_FIELD(QeMwMaterial, qeGEfieldTransparency, qeGEsfFloat, value, transparency, &kZero),
};

// Describes Material to the code shared by the attribute nodes: record size, object slot, world
// list, fields and message texts. The field count is taken from the array, so a new row is counted
// by itself.
const QeAttrKind kMaterial = {
    .vrmlType = qeGEvrmlMaterial,
    .size = sizeof(QeMwMaterial),
    .slot = QE_SLOT_MATERIAL,
    .list = &QeWorld::materialNodes,
    .fields = kMaterialFields,
    .fieldCount = std::size(kMaterialFields),
    .names = QE_ATTR_KIND_NAMES(Material),
    .addFailed = "%s : fail to add a Material to world.",
    .noWorld = "%s : cannot remove the material from no world.",
    .setInvalid = "%s : invalid field kind (%s)",
    .getInvalid = "%s : invalid field kind '%s'",
    .newCopyFailed = "qeGFnewCopyQeMwMaterial: can not allocate memory.",
    .notifyAfterInvalid = true,
    .store = nullptr,
    .notify = notifyMaterial,
    .attached = nullptr,
};

} // namespace

// These macros produce the Material's functions from kMaterial, so their behaviour is changed
// through that description and not here.
QE_ATTR_DEFINE_NEW_INIT(Material, kMaterial)
QE_ATTR_DEFINE_OPS(Material, kMaterial)

// ---- the mapping ----

int qeGFconvertQeMwMaterialIntoQeMaterial(const QeMwMaterial *material, const QeMwColor *color,
                                          int colorIndex, QeMaterial *block, int entry,
                                          int vrmlType) {
    // The block is required, while material and color may both be null.
    QE_ASSERT(block != nullptr);
    const QeMwMaterial &m = material ? *material : kDefaults;
    const float a = m.ambientIntensity;
    // Written first as the fallback; an entry of the Color node replaces it at the end, which is
    // why that step has to come later.
    putColor(&block->diffuse_color, entry, m.diffuseColor);
    // One number for the whole block, unlike the lists around it, so it does not depend on the
    // entry.
    block->ambientIntensity = a;
    putColor(&block->specular_color, entry, m.specularColor);
    // The ambient colour is a grey made from the intensity: 0.2 gives (0.2, 0.2, 0.2).
    putColor(&block->ambient_color, entry, QeSFColor{a, a, a});
    putColor(&block->emmisive_color, entry, m.emissiveColor);
    putFloat(&block->shininess, entry, m.shininess);
    putFloat(&block->transparency, entry, m.transparency);
    // An index outside the Color node's list reads nothing: the entry keeps
    // the Material's diffuse colour.
    if (vrmlType != qeGEvrmlIndexedLineSet && color && hasEntry(color->color, colorIndex))
        putColor(&block->diffuse_color, entry, color->color.values[colorIndex]);
    return 0;
}

// Rewrites one entry per shape leaf from the Material alone, without a Color node, and reports
// each to the renderer. An object without leaves gives 0 and has no effect.
int notifySimpleShapeChangeMaterial(QeObj *obj) {
    QE_ASSERT(obj != nullptr);
    for (QeLeaf *leaf = obj->leaf; leaf; leaf = leaf->next) {
        // Other leaves lack the material members, so the cast below would be wrong for them.
        if (!qeIsShapeLeaf(leaf)) continue;
        auto *shape = static_cast<QeShapeLeaf *>(leaf);
        // Leaves may share a block, so materialEntry selects the one that belongs to this leaf.
        qeGFconvertQeMwMaterialIntoQeMaterial(materialOf(obj), nullptr, 0, shape->material,
                                              shape->materialEntry, obj->node.vrmlType);
        applyBlock(leaf, "notifySimpleShapeChangeMaterial");
    }
    return 0;
}

int qeGFnotifyIndexedFaceSetChangeColorMaterial(QeObj *obj) {
    QE_ASSERT(obj != nullptr);
    // While the set is read no face has its polygon yet: the blocks change,
    // and the renderer hears of it once (it reports the set without faces)
    // instead of once per face, each time searching the chain for a polygon.
    const bool built = anyFaceRendered(obj);
    // Set after the first report. With three faces and no polygon yet, all three are mapped but
    // one is reported; once polygons exist, all three are reported.
    bool told = false;
    for (QeLeaf *leaf = obj->leaf; leaf; leaf = leaf->next) {
        if (leaf->type != QE_LEAF_FACE) continue;
        auto *face = static_cast<QeFace *>(leaf);
        // Per vertex, the face gets an entry for each index; per face, it gets one entry in all.
        const int status = face->colorPerVertex == 1 ? mapColorPerVertexForIndexedFaceSet(obj, face)
                                                     : mapColorPerFaceForIndexedFaceSet(obj, face);
        if (status != 0 || (!built && told)) continue;
        applyBlock(leaf, "qeGFnotifyIndexedFaceSetChangeColorMaterial");
        told = true;
    }
    return 0;
}

// Maps the Material into each line's block, then puts the Color node's colours over the emissive
// list. The order matters, because the mapping writes the Material's emissive colour into that
// same list.
int qeGFnotifyIndexedLineSetChangeColorMaterial(QeObj *obj) {
    QE_ASSERT(obj != nullptr);
    const QeMwColor *color = colorOf(obj);
    for (QeLeaf *leaf = obj->leaf; leaf; leaf = leaf->next) {
        if (leaf->type != QE_LEAF_LINE) continue;
        auto *line = static_cast<QeLine *>(leaf);
        const int status = line->colorPerVertex == 1 ? mapColorPerVertexForIndexedLineSet(obj, line)
                                                     : mapColorPerFaceForIndexedLineSet(obj, line);
        // Without a Color node the emissive colour just mapped from the Material stays.
        if (status != 0 || !color) continue;
        // A line set shows its colours as emissive colours, one per colour.
        if (int copied =
                qeGFreplaceMFValue(qeGEmfColor, &line->material->emmisive_color, &color->color);
            copied != 0)
            return copied;
    }
    return 0;
}

// A face without colour indices uses its coordinate indices for the colours, so vertex i takes the
// colour numbered like its point. Entries are written from materialEntry on: a face with 4 entries
// of a shared block starting at 12 fills 12 to 15.
int mapColorPerVertexForIndexedFaceSet(QeObj *obj, QeFace *face) {
    QE_ASSERT(obj != nullptr && face != nullptr);
    const QeMFInt32 colors = qeFaceIndex(face, QE_FACE_COLOR_INDEX);
    const QeMFInt32 indices = colors.count < 1 ? qeFaceIndex(face, QE_FACE_COORD_INDEX) : colors;
    // Entries past the face's own in its set's block are the next faces'.
    const int entries =
        face->flags & QE_LEAF_SHARED_MATERIAL ? qeLeafEntryCount(face) : indices.count;
    return mapByIndices(obj, indices, face->material, qeGEvrmlIndexedFaceSet, face->materialEntry,
                        entries);
}

// One colour serves the whole face, so the first colour index decides and one entry,
// materialEntry, is written. Without colour indices the face shows the Material's diffuse colour.
int mapColorPerFaceForIndexedFaceSet(QeObj *obj, QeFace *face) {
    QE_ASSERT(obj != nullptr && face != nullptr);
    return mapFirst(obj, qeFaceIndex(face, QE_FACE_COLOR_INDEX), face->material,
                    qeGEvrmlIndexedFaceSet, face->materialEntry);
}

// Uses the coordinate indices when there are no colour indices, as the faces do, but here they
// decide just how many entries are filled: for a line set the conversion leaves the Color node out
// of the diffuse colour.
int mapColorPerVertexForIndexedLineSet(QeObj *obj, QeLine *line) {
    QE_ASSERT(obj != nullptr && line != nullptr);
    const QeMFInt32 &indices = line->colorIndex.count < 1 ? line->coordIndex : line->colorIndex;
    return mapByIndices(obj, indices, line->material, qeGEvrmlIndexedLineSet);
}

// Fills entry 0 from the Material; the line's colours arrive afterwards through the emissive list,
// in qeGFnotifyIndexedLineSetChangeColorMaterial.
int mapColorPerFaceForIndexedLineSet(QeObj *obj, QeLine *line) {
    QE_ASSERT(obj != nullptr && line != nullptr);
    return mapFirst(obj, line->colorIndex, line->material, qeGEvrmlIndexedLineSet);
}
