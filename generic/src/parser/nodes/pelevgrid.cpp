// pelevgrid.cpp: the ElevationGrid node module.
#include "pelevgrid.h"
#include "pidxset.h"

#include "mwshap.h"
#include "pappear.h"
#include "pbinding.h"
#include "pfmessage.h"
#include "pfnodelist.h"
#include "pftrav.h"
#include "pfutil.h"
#include "pmat.h"
#include "pnode.h"
#include "ptexture.h"
#include "pvertex.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "vrml.h"

#include <cstddef>
#include <iterator>

namespace {

constexpr const char *kTrv = "qePFtrvElevationGrid";
constexpr const char *kNewLeaf = "qePFnewLeafElevationGrid";

// The height has two rows: the field whose value a file gives, and the set_height event, for which
// qePFsetFieldElevationGrid stores nothing.
const VpFieldTable kTable[] = {
    qePFfieldRow(qePEkindExposedField, qeGEsfNode, qeGEfieldColor, "color"),
    qePFfieldRow(qePEkindExposedField, qeGEsfNode, qeGEfieldNormal, "normal"),
    qePFfieldRow(qePEkindExposedField, qeGEsfNode, qeGEfieldTexCoord, "texCoord"),
    qePFfieldRow(qePEkindField, qeGEmfFloat, qeGEfieldHeight, "height"),
    qePFfieldRow(qePEkindField, qeGEsfBool, qeGEfieldCcw, "ccw"),
    qePFfieldRow(qePEkindField, qeGEsfBool, qeGEfieldColorPerVertex, "colorPerVertex"),
    qePFfieldRow(qePEkindField, qeGEsfFloat, qeGEfieldCreaseAngle, "creaseAngle"),
    qePFfieldRow(qePEkindField, qeGEsfBool, qeGEfieldNormalPerVertex, "normalPerVertex"),
    qePFfieldRow(qePEkindField, qeGEsfBool, qeGEfieldSolid, "solid"),
    qePFfieldRow(qePEkindField, qeGEsfInt32, qeGEfieldXDimension, "xDimension"),
    qePFfieldRow(qePEkindField, qeGEsfFloat, qeGEfieldXSpacing, "xSpacing"),
    qePFfieldRow(qePEkindField, qeGEsfInt32, qeGEfieldZDimension, "zDimension"),
    qePFfieldRow(qePEkindField, qeGEsfFloat, qeGEfieldZSpacing, "zSpacing"),
    qePFfieldRow(qePEkindEventIn, qeGEmfFloat, qeGEfieldSet_height, "set_height"),
    qePFfieldTableEnd,
};

// One row of kWords: the field id, the member's offset and the size of one word. It fits only
// members of 32 bits.
#define QE_WORD(field, id)                                                                         \
    { id, offsetof(VpElevationGrid, field), sizeof(uint32_t) }
// Only plain words belong here. The nodes and the height list own memory, so
// qePFsetFieldElevationGrid handles them itself; a bare word copy would neither release the old
// value nor take the whole new one.
const VpValueField kWords[] = {
    QE_WORD(ccw, qeGEfieldCcw),
    QE_WORD(colorPerVertex, qeGEfieldColorPerVertex),
    QE_WORD(creaseAngle, qeGEfieldCreaseAngle),
    QE_WORD(normalPerVertex, qeGEfieldNormalPerVertex),
    QE_WORD(solid, qeGEfieldSolid),
    QE_WORD(xDimension, qeGEfieldXDimension),
    QE_WORD(xSpacing, qeGEfieldXSpacing),
    QE_WORD(zDimension, qeGEfieldZDimension),
    QE_WORD(zSpacing, qeGEfieldZSpacing),
};
#undef QE_WORD

// The children in the order they are traversed, with the element kind each
// pushes.
struct Child {
    // A pointer to member lets setup, release, IS mapping and traversal all run over the same list
    // of children.
    VpSFNode VpElevationGrid::*field; // the SFNode field
    const char *name;                 // its name, for IS mappings
    int kind;                         // the element kind its node pushes
};
// The traversal names the kinds of these entries by index, so a fourth child would also have to be
// added to the list in qePFtrvElevationGrid.
const Child kChildren[] = {
    {&VpElevationGrid::color, "color", qePEelementColor},
    {&VpElevationGrid::normal, "normal", qePEelementNormal},
    {&VpElevationGrid::texCoord, "texCoord", qePEelementTextureCoordinate2},
};

VpElevationGrid *rec(VpNodeList *node) {
    return static_cast<VpElevationGrid *>(node->vpRecord);
}

int initElevationGrid(VpElevationGrid *r) {
    for (const Child &c : kChildren)
        qePFinitSFNode(&(r->*c.field));
    r->ccw = r->colorPerVertex = r->normalPerVertex = r->solid = 1;
    // Worlds leave the spacing out meaning a unit a step; at 0 such a grid
    // would collapse to nothing.
    r->xSpacing = r->zSpacing = 1.0f;
    // Setting up the event is the one step that reports a status, and that becomes the result of
    // the whole setup.
    return qePFsetSFEvent(&r->setHeight, qeGEmfFloat, "set_height", 0);
}

void *qePFnewElevationGrid() {
    return qePFnewModuleRecord<VpElevationGrid, initElevationGrid>("qePFnewElevationGrid",
                                                                   "VpElevationGrid");
}

void qePFdeleteElevationGrid(void *record) {
    auto *r = static_cast<VpElevationGrid *>(record);
    if (!r) return;
    // Everything the record owns is released before the record itself; the child loop covers the
    // same fields that the setup initialised.
    qePFfreeMFIS(&r->isList);
    qePFfreeSFEvent(&r->setHeight);
    qeGFclearMFFloat(&r->height);
    for (const Child &c : kChildren)
        qePFfreeSFNode(&(r->*c.field));
    qeFree(r);
}

int qePFsetFieldElevationGrid(VpNodeList *node, VpFieldList *field) {
    VpElevationGrid *r = rec(node);
    if (!r) return -1;
    const uint32_t id = field->fieldId;
    // IS and set_height are dealt with before the null check, because neither needs a value here.
    if (id == qeGEfieldIS) return qePFaddMFIS(&r->isList, field);
    // Events act at run time; a file gives them no value to keep.
    if (id == qeGEfieldSet_height) return 0;
    if (!field->value) return -1;
    // The cast is made before the id is known. Only the three node branches may use it; for the
    // other fields the value has another type.
    const auto *node_value = static_cast<const VpSFNode *>(field->value);
    if (id == qeGEfieldColor) return qePFstoreSFNode(&r->color, *node_value), 0;
    if (id == qeGEfieldNormal) return qePFstoreSFNode(&r->normal, *node_value), 0;
    if (id == qeGEfieldTexCoord) return qePFstoreSFNode(&r->texCoord, *node_value), 0;
    if (id == qeGEfieldHeight) {
        // The old list is released first, so a repeated height keeps the last one. The struct copy
        // then takes over the new array, which qePFdeleteElevationGrid later releases.
        qeGFclearMFFloat(&r->height);
        r->height = *static_cast<const QeMFFloat *>(field->value);
        return 0;
    }
    return qePFstoreValueField(kWords, r, field);
}

// ---- the leaf ----

// A copy of a child's list; nothing when there is no child or it is empty.
template <class MF> int copyChild(MF *dst, const MF *src, int (*copy)(MF *, const MF *)) {
    if (!src || src->count < 1 || !src->values) return 0;
    return copy(dst, src);
}

// Copies the record and its children into the leaf. The lists are duplicated, so the leaf stays
// valid when the parse record frees its own. After a failure the leaf may be partly filled, and
// the caller deletes it whole.
int fillGrid(const VpElevationGrid *r, QeMwElevationGrid *g) {
    // Each child record is asked for by node type and may be null, which copyChild takes as
    // nothing to copy.
    const auto *color = qePFchildRecord<VpColor>(r->color, qeGEvrmlColor);
    const auto *normal = qePFchildRecord<VpNormal>(r->normal, qeGEvrmlNormal);
    const auto *tex = qePFchildRecord<VpTextureCoordinate2>(r->texCoord, qeGEvrmlTextureCoordinate);
    if (int s = copyChild(&g->color, color ? &color->list : nullptr, qeGFcopyMFColor); s != 0)
        return s;
    if (int s = copyChild(&g->normal, normal ? &normal->list : nullptr, qeGFcopyMFVec3f); s != 0)
        return s;
    if (int s = copyChild(&g->texCoord, tex ? &tex->list : nullptr, qeGFcopyMFVec2f); s != 0)
        return s;
    if (int s = copyChild(&g->height, &r->height, qeGFcopyMFFloat); s != 0) return s;
    g->colorPerVertex = static_cast<int32_t>(r->colorPerVertex);
    g->normalPerVertex = static_cast<int32_t>(r->normalPerVertex);
    g->xDimension = r->xDimension;
    g->xSpacing = r->xSpacing;
    g->zDimension = r->zDimension;
    g->zSpacing = r->zSpacing;
    g->creaseAngle = r->creaseAngle;
    g->ccw = static_cast<int32_t>(r->ccw);
    g->solid = static_cast<int32_t>(r->solid);
    return 0;
}

int qePFnewLeafElevationGrid(VpNodeList *node) {
    VpElevationGrid *r = rec(node);
    if (!r) return 0;
    QeMwElevationGrid *g = qeGFnewQeMwElevationGrid();
    if (!g) {
        qePFprintError(kNewLeaf, "cannot allocate memory for QeMwElevationGrid.");
        return -5;
    }
    // The DEF name goes to comment slot 1 of the leaf's node. The false asks for the texture
    // before the material.
    int status = qePFsetSurfaceParts(node, g, &g->base.node.comment[1], false, kNewLeaf);
    if (status == 0) status = fillGrid(r, g);
    if (status != 0) {
        // One delete covers a failure at either step, along with whatever the leaf had received by
        // then. The node's chain is not set yet, so nothing still points to the leaf.
        qeGFdeleteQeMwElevationGrid(g);
        return status;
    }
    g->base.node.world = qePFgetCurrentQeWorld();
    // From here on the node holds the leaf, and qePFfinishSurface goes on with it through
    // leafChain.
    node->leafChain = g;
    return 0;
}

// ---- traverse ----

void setISValues(VpElevationGrid *r) {
    // Only mappings to color, normal and texCoord have an effect here; those to other fields match
    // no name. A mapping without a value leaves the field as the file set it.
    for (int32_t i = 0; i < r->isList.count; ++i) {
        const VpSFIS &is = r->isList.values[i];
        const auto *value = static_cast<const VpSFNode *>(qePFisValue(is));
        if (!value) continue;
        for (const Child &c : kChildren)
            if (qeStreq(is.fieldName, c.name)) qePFstoreSFNode(&(r->*c.field), *value);
    }
}

int build(VpNodeList *node, VpElevationGrid *r) {
    // The object comes first, because the children are traversed for it. If one of them fails, the
    // object is deleted again before the status is returned.
    if (int status = qePFnewQeObj(node); status != 0) return status;
    for (const Child &c : kChildren)
        if (qePFholdsNode(r->*c.field))
            if (int status = qePFtrvStackingSFNodeMW(node, &(r->*c.field)); status != 0) {
                qePFdeleteQeObj(kTrv, node);
                return status;
            }
    // No cleanup is needed after this call: qePFfinishSurface deletes the object itself when it
    // fails.
    return qePFfinishSurface(node, r->solid, kTrv);
}

int qePFtrvElevationGrid(VpNodeList *node) {
    VpElevationGrid *r = rec(node);
    // Three cases end in skipping the grid: another dialect, a place other than a Shape's geometry
    // field, and a missing record. All return 0, so the rest of the file is still read.
    if (node->dialect != qePEversion20) {
        qePFprintError(kTrv, "Invalid version type, so it ignored.");
    } else if (qePFjudgeTravNode(node, "Shape", "geometry")) {
        if (!r) qePFprintError(kTrv, "ElevationGrid has no data, so it ignored.");
    } else {
        // A misplaced grid is treated as one without data, so the test below covers both.
        r = nullptr;
    }
    // The dialect is tested again because in that case r may still point to a record.
    if (node->dialect != qePEversion20 || !r) {
        qePFskipSubtree(node);
        return 0;
    }
    // Must run before the children are traversed: build looks at the fields and would otherwise
    // miss nodes that come in through an IS.
    setISValues(r);
    // The children are traversed by build, once the object stands.
    const int status =
        qePFtrvSetChildren(node, {}, {kChildren[0].kind, kChildren[1].kind, kChildren[2].kind},
                           [&] { return build(node, r); });
    // The build has already traversed the children, so the main traversal must go past them and
    // not visit them twice.
    if (status == 0) qePFskipSubtree(node);
    return status;
}

int qePFtrvRestElevationGrid(VpNodeList *node) {
    constexpr const char *kName = "qePFtrvRestElevationGrid";
    QeObj *obj = node->qeObj;
    if (!obj) {
        qePFprintError(kName, "pointer to QeObj is null.");
        return 0;
    }
    // The steps weigh differently. A failed appearance ends the function, failed colors or normals
    // are only reported, and a failed texture coordinate is reported and also becomes the result.
    if (int status = qePFattachAppearanceToShape(obj); status != 0) {
        qePFprintError(kName, "Can not attach Appearance to Shape.");
        return status;
    }
    if (qePFattachColorToShape(obj) != 0) qePFprintError(kName, "Can not attach Color to Shape.");
    if (qePFattachNormalToShape(obj) != 0) qePFprintError(kName, "Can not attach Normal to Shape.");
    const int status = qePFattachTextureCoordinateToShape(obj);
    if (status != 0) qePFprintError(kName, "Can not attach TextureCoordinate to Shape.");
    return status;
}

} // namespace

// Gives a new surface leaf its DEF name, texture and material, and returns the first failing
// status. Parts already set stay in the leaf, so the caller has to delete it on failure, as
// qePFnewLeafElevationGrid does.
int qePFsetSurfaceParts(VpNodeList *node, QeShapeLeaf *leaf, char **defName, bool materialFirst,
                        const char *name) {
    if (int status = qePFstrdupDEF(defName, node->defName); status != 0) {
        qePFprintError(name, "%s: cannot allocate memory for DEF name.", name);
        return status;
    }
    // The two dialects take the texture from different sources. Any other dialect gives -1, which
    // with materialFirst false ends the function before the material is touched.
    auto texture = [&] {
        if (node->dialect == qePEversion20) return qePFsetLeafTextureMW(leaf->texture);
        if (node->dialect == qePEversion10) return qePFsetQeTexture(leaf->texture);
        return -1;
    };
    auto material = [&] { return qePFsetLeafMaterial(leaf->material, node->dialect); };
    if (materialFirst) {
        if (int status = material(); status != 0) return status;
        return texture();
    }
    if (int status = texture(); status != 0) return status;
    return material();
}

// Shared last stretch for surface nodes: make the leaf, set it up, add it to the object, attach
// the rest and update the bounds. The object must already exist. When the leaf or the rest fails,
// the object is deleted here, so callers must not delete it again.
int qePFfinishSurface(VpNodeList *node, uint32_t solid, const char *name) {
    if (int status = qePFnewLeaf(node); status != 0) {
        qePFprintError(name, "qePFnewQeLeaf( ) failed.");
        qePFdeleteQeObj(name, node);
        return status;
    }
    // Works on node->leafChain, so it has to come after qePFnewLeaf has filled it.
    qePFsetQeLeafSolid(node->type, node->leafChain, static_cast<int>(solid));
    // A failure here is reported but does not cost the surface.
    if (qePFsetQeDazuAppearance(node) != 0)
        qePFprintError(name, "%s( ) failed.", "qePFsetQeDazuAppearance");
    qePFsetQeObjMatrix(node);
    qePFaddQeLeaf(node);
    if (int status = qePFtrvRestMW(node); status != 0) {
        qePFdeleteQeObj(name, node);
        return status;
    }
    // Comes last, so only an object that was completed changes the bounds.
    qePFupdateBoundingCube(node);
    return 0;
}

// Filled by position, so the order must follow VpNodeClass. The seventh slot is not used by this
// node.
const VpNodeClass qePFnodeClassElevationGrid = {
    qePFnewElevationGrid,
    qePFdeleteElevationGrid,
    qePFsetFieldElevationGrid,
    qePFsearchTable<kTable>,
    qePFtrvElevationGrid,
    qePFnewLeafElevationGrid,
    nullptr,
    qePFtrvRestElevationGrid,
    qePFtableOf<kTable>,
};
