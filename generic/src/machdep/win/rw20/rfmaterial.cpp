// rfmaterial.cpp: material blocks condensed into polygon surfaces.
#include "rfmaterial.h"

#include "message.h"
#include "mwmaterial.h"
#include "mwshap.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "rftexture.h"
#include "rftransfer.h"

#include <algorithm>

namespace {

// Set on a leaf, this makes its polygons double-sided.
constexpr uint32_t kLeafNotSolid = 0x20;
// Chooses smooth over flat light sampling. qeRenderSetMaterial() sets or clears it by leaf type
// before the surface is worked out.
constexpr uint32_t kLeafSmooth = 0x40;
constexpr int kBindingPerVertex = 6; // 6 and 7: one material per vertex
constexpr int32_t kVrml10 = 2;       // an object's dialect word for VRML 1.0

// One element of a block, every attribute read at its own last index when
// it has fewer values; an attribute without values reads as zero.
struct Element {
    QeSFColor ambient, diffuse, specular, emissive;
    float transparency;
};

// Entry e, or the last one when the list is shorter: index 5 of a list of 2 reads entry 1. Only
// the upper end is clamped, so e must be 0 or more.
QeSFColor colorAt(const QeMFColor &list, int e) {
    if (list.count < 1 || !list.values) return {0, 0, 0};
    return list.values[std::min(e, list.count - 1)];
}

float floatAt(const QeMFFloat &list, int e) {
    if (list.count < 1 || !list.values) return 0;
    return list.values[std::min(e, list.count - 1)];
}

// Each attribute is clamped by itself. With three diffuse colours and one specular, element 2 has
// diffuse 2 and specular 0.
Element elementAt(const QeMaterial *block, int e) {
    return {colorAt(block->ambient_color, e), colorAt(block->diffuse_color, e),
            colorAt(block->specular_color, e), colorAt(block->emmisive_color, e),
            floatAt(block->transparency, e)};
}

float sum(const QeSFColor &c) {
    return c.r + c.g + c.b;
}

// Splits colours into weights and one hue. Diffuse (0.4, 0.2, 0) with ambient (0.1, 0.1, 0.1) and
// no emissive gives ambient 0.3 / 4 = 0.075 and diffuse 0.6 / 4 = 0.15; the channels add up to
// (0.5, 0.3, 0.1), and divided by 0.5 the colour is (1, 0.6, 0.2). Smooth, two-sided and drawing
// words are not touched; leafWords() fills those.
void condense(QePolygonMaterial *out, const Element &el) {
    out->ambient = sum(el.ambient) * 0.25f + sum(el.emissive) * 0.25f;
    out->diffuse = sum(el.diffuse) * 0.25f;
    // The three weights add up to 1, so white specular gives 1.
    out->specular = 0.32f * el.specular.r + 0.57f * el.specular.g + 0.11f * el.specular.b;
    const QeSFColor s = {el.emissive.r + el.diffuse.r + el.ambient.r,
                         el.emissive.g + el.diffuse.g + el.ambient.g,
                         el.emissive.b + el.diffuse.b + el.ambient.b};
    const float m = std::max({s.r, s.g, s.b});
    // The brightest channel becomes 1; black stays black instead of dividing by zero.
    out->red = m > 0 ? s.r / m : 0;
    out->green = m > 0 ? s.g / m : 0;
    out->blue = m > 0 ? s.b / m : 0;
    out->opacity = 1 - el.transparency;
}

// True, after a message, when the block has no elements. qeRwCalcMaterial() relies on this check,
// as it takes a remainder by numMaterials.
bool noElements(const QeMaterial *block) {
    if (block->numMaterials != 0) return false;
    qeFatalError("%s : %s", "qeRwCalcMaterial()",
                 "max element number of material attributes is set to zero");
    return true;
}

// Smooth, two-sided and drawing words from the leaf's and its object's flags.
void leafWords(QePolygonMaterial *m, const QeShapeLeaf *leaf) {
    m->smooth = leaf->flags & kLeafSmooth ? 1 : 0;
    m->twoSided = leaf->flags & kLeafNotSolid ? 1 : 0;
    // Drawing word 1 is wire frame and 0 is solid; a leaf without an owner counts as solid.
    m->drawing = leaf->owner && !(leaf->owner->obj_flags & QE_OBJ_SOLID) ? 1 : 0;
}

QeShapeLeaf *shape(QeLeaf *leaf) {
    return static_cast<QeShapeLeaf *>(leaf);
}

// Reports and returns null, so each refused step of the setter can leave in one statement.
RwPolygon *failPolygon(const char *text) {
    qeFatalError("%s : %s", "qeRwSetMaterialToPolygon()", text);
    return nullptr;
}

RwPolygon *applyToPolygon(RwPolygon *p, void *data) {
    return qeRwSetMaterialToPolygon(p, static_cast<const QePolygonMaterial *>(data));
}

// A leaf without a clump is no error here: there is nothing to colour, and the answer is 0.
int setClumpFrom(QeLeaf *leaf, QePolygonMaterial *m, const char *name) {
    if (!qeRwGetLeafClump(leaf)) return 0;
    if (qeRwSetMaterialToAllPolygonsInClump(leaf, m) == 0) return 0;
    qeFatalError("%s : %s", name, "cannot set material to all polygons in clump");
    return -1;
}

// The search starts at the object's first leaf, so faces before this one count too. A leaf without
// an owner starts at itself.
bool anyFaceBuilt(const QeLeaf *leaf) {
    const QeLeaf *first = leaf->owner ? leaf->owner->leaf : leaf;
    for (const QeLeaf *l = first; l; l = l->next)
        if (l->type == QE_LEAF_FACE && l->rendering) return true;
    return false;
}

// The surface of the shape's Material alone (its defaults without one): what
// a colour picture leaves of the colours the shape's Color node gives.
int materialAlone(QePolygonMaterial *out, const QeObj *obj) {
    // The block is built on the stack with one value per attribute. Its lists point at these
    // locals, which is enough because qeRwCalcMaterial() reduces them to numbers in out before the
    // function returns.
    QeSFColor colours[4] = {};
    float shininess = 0, transparency = 0;
    QeMaterial one{};
    one.numMaterials = 1;
    QeMFColor *lists[] = {&one.ambient_color, &one.diffuse_color, &one.specular_color,
                          &one.emmisive_color};
    for (int i = 0; i < 4; ++i)
        lists[i]->count = 1, lists[i]->values = &colours[i];
    one.shininess.count = one.transparency.count = 1;
    one.shininess.values = &shininess;
    one.transparency.values = &transparency;
    const auto *material = reinterpret_cast<const QeMwMaterial *>(obj->attrNodes[QE_SLOT_MATERIAL]);
    qeGFconvertQeMwMaterialIntoQeMaterial(material, nullptr, 0, &one, 0, obj->node.vrmlType);
    return qeRwCalcMaterial(out, &one, 0);
}

// pictured: the grid shows a colour picture, which its colours give way to.
int setOneTriangle(QeLeaf *leaf, RwClump *clump, int tag, bool pictured) {
    static const char *const kName = "qeRenderSetElevationMaterial()";
    RwPolygon *p = RwFindTaggedPolygon(clump, tag);
    if (!p) {
        qeFatalError("%s : %s", kName, "cannot find tagged polygon");
        return -1;
    }
    // The triangle's colour goes into a copy of element 0; the leaf's own
    // diffuse list stays the node's colour.
    Element el = elementAt(shape(leaf)->material, 0);
    float rgb[3];
    // When the grid has no usable colour for this triangle the call returns -1, and the material's
    // own diffuse stays.
    if (!pictured && qeRwElevationTriangleColor(leaf, tag, rgb) == 0)
        el.diffuse = {rgb[0], rgb[1], rgb[2]};
    QePolygonMaterial m{};
    condense(&m, el);
    leafWords(&m, shape(leaf));
    if (!qeRwSetMaterialToPolygon(p, &m)) {
        qeFatalError("%s : %s", kName, "cannot set material to polygon");
        return -1;
    }
    return 0;
}

// Adds without dividing; the callers scale the sum themselves.
void meanInto(QeSFColor *acc, const QeSFColor &c) {
    acc->r += c.r;
    acc->g += c.g;
    acc->b += c.b;
}

} // namespace

int qeRwCalcMaterial(QePolygonMaterial *out, const QeMaterial *block, int e) {
    if (noElements(block)) return -1;
    // The index wraps around the block: of 3 elements, 5 reads element 2. C++ keeps the sign of a
    // remainder, so -1 stays -1 and the next line lifts it to 2.
    int i = e % block->numMaterials;
    if (i < 0) i += block->numMaterials;
    condense(out, elementAt(block, i));
    return 0;
}

// Mean of count elements from first on, for faces with one material per vertex. The indices do not
// wrap as in qeRwCalcMaterial(): past the end, each attribute repeats its last value.
int qeRwCalcMeanMaterial(QePolygonMaterial *out, const QeMaterial *block, int first, int count) {
    if (count <= 0) {
        qeFatalError("%s : %s", "qeRwCalcMeanMaterial()", "the number of vertex is zero");
        return -1;
    }
    if (noElements(block)) return -1;
    Element mean{};
    for (int i = first; i < first + count; ++i) {
        const Element el = elementAt(block, i);
        meanInto(&mean.ambient, el.ambient);
        meanInto(&mean.diffuse, el.diffuse);
        meanInto(&mean.specular, el.specular);
        meanInto(&mean.emissive, el.emissive);
        mean.transparency += el.transparency;
    }
    // The mean is taken before condensing, because condensing scales the brightest channel to 1.
    // Diffuse (1, 0, 0) and (0, 0.2, 0) average to (0.5, 0.1, 0) and give the hue (1, 0.2, 0);
    // averaging two finished hues would give (0.5, 0.5, 0).
    const float k = 1.0f / static_cast<float>(count);
    for (QeSFColor *c : {&mean.ambient, &mean.diffuse, &mean.specular, &mean.emissive})
        *c = {c->r * k, c->g * k, c->b * k};
    mean.transparency *= k;
    condense(out, mean);
    return 0;
}

// Applies the surface step by step and stops at the first refusal, so a polygon that fails keeps
// the parts already set.
RwPolygon *qeRwSetMaterialToPolygon(RwPolygon *p, const QePolygonMaterial *m) {
    if (!RwSetPolygonSurface(p, m->ambient, m->diffuse, m->specular))
        return failPolygon("cannot set polygon surface");
    if (!RwSetPolygonColor(p, m->red, m->green, m->blue)) return failPolygon("cannot set polygon color");
    if (!RwSetPolygonOpacity(p, m->opacity)) return failPolygon("cannot set polygon opacity");
    if (!RwSetPolygonLightSampling(p, m->smooth == 1 ? RW_SMOOTH : RW_FLAT))
        return failPolygon("cannot set polygon light sampling");
    if (!RwSetPolygonMaterialModes(p, m->twoSided == 1 ? RW_DOUBLE_SIDED : 0))
        return failPolygon("cannot set polygon material modes");
    static const int kSampling[] = {RW_SOLID, RW_WIREFRAME, RW_POINTS}; // by drawing word
    const int sampling = kSampling[std::clamp(m->drawing, 0, 2)];
    if (!RwSetPolygonGeometrySampling(p, sampling))
        return failPolygon("cannot set polygon geometry sampling");
    return p;
}

// The cast only fits the callback's untyped argument; applyToPolygon() reads the material as
// const. A leaf without a clump gives -1 here, which is why setClumpFrom() checks for one first.
int qeRwSetMaterialToAllPolygonsInClump(QeLeaf *leaf, const QePolygonMaterial *m) {
    RwClump *clump = qeRwGetLeafClump(leaf);
    if (!clump || !RwForAllPolygonsInClump(clump, applyToPolygon, const_cast<QePolygonMaterial *>(m)))
        return -1;
    return 0;
}

// The whole clump gets element 0 of the block, whatever else the block holds.
int qeRenderSetDefaultMaterial(QeLeaf *leaf) {
    if (!leaf->rendering) return 0;
    QePolygonMaterial m{};
    if (qeRwCalcMaterial(&m, shape(leaf)->material, 0) != 0) return -1;
    leafWords(&m, shape(leaf));
    return setClumpFrom(leaf, &m, "qeRenderSetDefaultMaterial()");
}

int qeRenderSetFaceMaterial(QeLeaf *leaf) {
    auto *face = static_cast<QeFace *>(leaf);
    if (!face->rendering) {
        // One face left unbuilt among others is passed over quietly; the warning is for an object
        // none of whose faces was built.
        if (!anyFaceBuilt(leaf))
            qeLogWarning("%s : %s", "qeRenderSetFaceMaterial()", "no valid face");
        return 0;
    }
    QePolygonMaterial m{};
    const int binding = face->faceWord0; // the face's material binding
    // A face of a set reads its entries of the set's block from its first on.
    const int first = face->materialEntry;
    // With a binding per vertex, a face with first entry 4 and 3 corners takes the mean of entries
    // 4, 5 and 6. With other bindings it takes entry 4 alone.
    const int status = binding == kBindingPerVertex || binding == kBindingPerVertex + 1
                           ? qeRwCalcMeanMaterial(&m, face->material, first,
                                                  qeFaceIndex(face, QE_FACE_COORD_INDEX).count)
                           : qeRwCalcMaterial(&m, face->material, first);
    if (status != 0) return -1;
    // A colour picture replaces the Color node's colours.
    const QeObj *obj = face->owner;
    // The surface just worked out is overwritten only when the object has a Color node and the
    // face shows a colour picture. The flag words come after, so they hold in both cases.
    if (obj && obj->attrNodes[QE_SLOT_COLOR] && qeRwShowsColourPicture(face) &&
        materialAlone(&m, obj) != 0)
        return -1;
    leafWords(&m, face);
    if (!qeRwSetMaterialToPolygon(static_cast<RwPolygon *>(face->rendering), &m)) {
        qeFatalError("%s : %s", "qeRenderSetFaceMaterial()", "cannot set material");
        return -1;
    }
    return 0;
}

// With a Color node the emissive entry counts even when it is black. Otherwise a black emissive
// gives way to the diffuse colour, if the object is VRML 1.0 or has a Material, and to white if
// not.
QeSFColor qeRwUnlitColor(const QeObj *obj, const QeMaterial *block, int i) {
    const QeSFColor emissive = colorAt(block->emmisive_color, i);
    if (obj->attrNodes[QE_SLOT_COLOR] || emissive.r > 0 || emissive.g > 0 || emissive.b > 0)
        return emissive;
    if (obj->node.versionType == kVrml10 || obj->attrNodes[QE_SLOT_MATERIAL])
        return colorAt(block->diffuse_color, i);
    return {1, 1, 1};
}

int qeRenderSetPointMaterial(QeLeaf *leaf) {
    if (!leaf->rendering) return 0;
    const QeSFColor c = qeRwUnlitColor(leaf->owner, shape(leaf)->material, 0);
    // The colour goes in as it is, without the scaling of condense(). The last word, 2, selects
    // point sampling; leafWords() is left out because it would replace it with solid or wire
    // frame.
    QePolygonMaterial m = {0.75f, 0, 0, c.r, c.g, c.b, 0, 0, 1, 2};
    return setClumpFrom(leaf, &m, "qeRenderSetPointMaterial()");
}

int qeRenderSetElevationMaterial(QeLeaf *leaf) {
    RwClump *clump = qeRwGetLeafClump(leaf);
    if (!clump) return 0;
    // Checked once for the whole grid, since setOneTriangle() reads element 0 without a check of
    // its own.
    if (noElements(shape(leaf)->material)) return -1;
    const int count = RwGetClumpNumPolygons(clump);
    const bool pictured = qeRwShowsColourPicture(leaf);
    // Counts on the grid's triangles being tagged from 0 without gaps; a missing tag ends the loop
    // with -1 and leaves the earlier triangles coloured.
    for (int tag = 0; tag < count; ++tag)
        if (setOneTriangle(leaf, clump, tag, pictured) != 0) return -1;
    return 0;
}

// Finds the colour of a grid triangle, two triangles to a cell. It returns -1 with rgb untouched
// when the grid has no colour for it.
int qeRwElevationTriangleColor(QeLeaf *leaf, int tag, float rgb[3]) {
    const auto *grid = static_cast<const QeMwElevationGrid *>(leaf);
    const int x = grid->xDimension, z = grid->zDimension, cell = tag / 2;
    const QeMFColor &colors = grid->color;
    // A grid narrower than 2 has no cells, and x - 1 is a divisor below.
    if (x < 2 || z < 2 || cell < 0 || !colors.values) return -1;
    if (grid->colorPerVertex != 1) {
        // A list too short for all the cells is refused as a whole, so a grid is not coloured in
        // part.
        if (colors.count < (x - 1) * (z - 1) || cell >= colors.count) return -1;
        const QeSFColor &c = colors.values[cell];
        rgb[0] = c.r, rgb[1] = c.g, rgb[2] = c.b;
        return 0;
    }
    if (colors.count < x * z) return -1;
    // The cell's first corner. In a grid of 4 by 3 points, tag 9 is cell 4: row 4 / 3 = 1, column
    // 4 % 3 = 1, so v = 4 * 1 + 1 = 5. The corners averaged are 5, 6, 9 and 10.
    const int v = x * (cell / (x - 1)) + cell % (x - 1);
    // The far corner is the highest index read, so this one check covers all four.
    if (v + x + 1 >= colors.count) return -1;
    QeSFColor acc{};
    for (int corner : {v, v + 1, v + x, v + x + 1})
        meanInto(&acc, colors.values[corner]);
    rgb[0] = acc.r / 4, rgb[1] = acc.g / 4, rgb[2] = acc.b / 4;
    return 0;
}

// Chooses the material routine by leaf type. Flat ends, circles and text lose the smooth flag and
// curved sides and spheres gain it, before the default routine reads it through leafWords(). An
// extrusion keeps the flag it has.
int qeRenderSetMaterial(QeLeaf *leaf) {
    if (!leaf) return -1;
    switch (leaf->type) {
    case QE_LEAF_ASCII_TEXT:
    case QE_LEAF_CONE_BOTTOM:
    case QE_LEAF_CYLINDER_BOTTOM:
    case QE_LEAF_CYLINDER_TOP:
    case QE_LEAF_CIRCLE: shape(leaf)->flags &= ~kLeafSmooth; return qeRenderSetDefaultMaterial(leaf);
    case QE_LEAF_CONE_SIDE:
    case QE_LEAF_CYLINDER_SIDE:
    case QE_LEAF_SPHERE: shape(leaf)->flags |= kLeafSmooth; return qeRenderSetDefaultMaterial(leaf);
    case QE_LEAF_FACE: return qeRenderSetFaceMaterial(leaf);
    case QE_LEAF_LINE: return 0; // lines take their colours when drawn
    case QE_LEAF_POINT_SET: return qeRenderSetPointMaterial(leaf);
    case QE_LEAF_ELEVATION_GRID: return qeRenderSetElevationMaterial(leaf);
    case QE_LEAF_EXTRUSION: return qeRenderSetDefaultMaterial(leaf);
    default: qeFatalError("%s : %s", "qeRenderSetMaterial()", "invalid leaf type"); return -1;
    }
}
