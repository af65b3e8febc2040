// ppointset.cpp: the PointSet node module.
#include "ppointset.h"
#include "pidxset.h"

#include "leafnew.h"
#include "mwvertex.h"
#include "pappear.h"
#include "pbinding.h"
#include "pfmessage.h"
#include "pfnodelist.h"
#include "pftrav.h"
#include "pfutil.h"
#include "pidxtab.h"
#include "plineset.h"
#include "pmat.h"
#include "pmwnode.h"
#include "pnode.h"
#include "pvertex.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "vrml.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr const char *kTrv = "qePFtrvPointSet";

const VpFieldTable kTable[] = {
    qePFfieldRow(qePEkindExposedField, qeGEsfNode, qeGEfieldColor, "color"),
    qePFfieldRow(qePEkindExposedField, qeGEsfNode, qeGEfieldCoord, "coord"),
    qePFfieldRow(qePEkindField10, qeGEsfInt32, qeGEfieldStartIndex, "startIndex"),
    qePFfieldRow(qePEkindField10, qeGEsfInt32, qeGEfieldNumPoints, "numPoints"),
    qePFfieldTableEnd,
};

const VpValueField kWords[] = {
    {qeGEfieldStartIndex, offsetof(VpPointSet, startIndex), sizeof(int32_t)},
    {qeGEfieldNumPoints, offsetof(VpPointSet, numPoints), sizeof(int32_t)},
};

VpPointSet *rec(VpNodeList *node) {
    return static_cast<VpPointSet *>(node->vpRecord);
}

int initPointSet(VpPointSet *r) {
    const int dialect = qePFgetVRMLVersionType(qePFgetCurrentVpNodeList());
    if (dialect != qePEversion20 && dialect != qePEversion10) return -1;
    qePFinitSFNode(&r->color);
    qePFinitSFNode(&r->coord);
    r->startIndex = 0;
    r->numPoints = dialect == qePEversion10 ? -1 : 0;
    return 0;
}

void *qePFnewPointSet() {
    return qePFnewModuleRecord<VpPointSet, initPointSet>("qePFnewPointSet", "VpPointSet");
}

void qePFdeletePointSet(void *record) {
    auto *r = static_cast<VpPointSet *>(record);
    if (!r) return;
    qePFfreeMFIS(&r->isList);
    qePFfreeSFNode(&r->color);
    qePFfreeSFNode(&r->coord);
    qeFree(r);
}

int qePFsetFieldPointSet(VpNodeList *node, VpFieldList *field) {
    VpPointSet *r = rec(node);
    if (!r) return -1;
    const uint32_t id = field->fieldId;
    if (id == qeGEfieldIS) return qePFaddMFIS(&r->isList, field);
    VpSFNode *child = qePFcolorCoordField(r, id);
    if (field->value && child) {
        qePFstoreSFNode(child, *static_cast<const VpSFNode *>(field->value));
        return 0;
    }
    return qePFstoreValueField(kWords, r, field);
}

// ---- the leaf ----

// The current element of a kind resolved through a USE; null when none.
VpNodeList *element(int kind) {
    return qePFresolveNode(static_cast<VpNodeList *>(qePFgetVpElement(kind)));
}

// A colour record of the leaf's own: the colours, the dialect word and the
// DEF/USE word of the node they came from.
int setColorRecord(QePointSet *leaf, const QeMFColor &colors, int useWord) {
    leaf->color = qeGFnewQeMwColor(&colors);
    if (!leaf->color) return -5;
    leaf->color->base.node.versionType = qePEversion20;
    leaf->color->base.node.useMark = useWord;
    leaf->pointWord0 = qePEbindOverall;
    leaf->pointWord1 = qePEbindOverall;
    return 0;
}

// Without a usable Color the leaf shows the Material's emissive colours;
// without a Material, none (the points take their unlit colour then).
int copyColorPointSet(QePointSet *leaf) {
    VpNodeList *m = element(qePEelementMaterial);
    const auto *material = m ? static_cast<const VpMaterial *>(m->vpRecord) : nullptr;
    if (m && !material) qePFprintError("copyColorPointSet", "Material has no data.");
    const QeMFColor none{};
    return setColorRecord(leaf, material ? material->emissiveColor : none, 0);
}

// The Color in force, its colours as the leaf's colour record: the record it
// came from (null when the leaf shows the Material's colours).
int setColorPointSet(QePointSet *leaf, const VpColor **used) {
    *used = nullptr;
    auto *top = static_cast<VpNodeList *>(qePFgetVpElement(qePEelementColor));
    if (!top) return copyColorPointSet(leaf);
    const auto *c = static_cast<const VpColor *>(qePFresolveNode(top)->vpRecord);
    if (!c) qePFprintError("setColorPointSet", "Color has no data.");
    if (!c || c->list.count < 1) return copyColorPointSet(leaf);
    if (int status = setColorRecord(leaf, c->list, qePFrecordUseWord(top)); status != 0)
        return status;
    *used = c;
    return 0;
}

// The Material's lists, the Color's colours as the emissive ones. The
// Material's record is shared through USE and stays as it is.
int setPointMaterial(QePointSet *leaf, const VpColor *used, int dialect) {
    QeMaterial &m = *leaf->material;
    if (int status = qePFsetLeafMaterial(&m, dialect); status != 0) return status;
    if (!used) return 0;
    qeGFclearMFColor(&m.emmisive_color);
    if (qeGFcopyMFColor(&m.emmisive_color, &used->list) != 0) {
        qePFprintError("setEmissiveColorInMaterial", "fail to copy MFColor for emissiveColor.");
        qeDeleteMaterial(&m);
        return -5;
    }
    m.numMaterials = std::max(m.numMaterials, m.emmisive_color.count);
    return 0;
}

// A copy of the current Coordinate's points; none without a Coordinate. A
// VRML 1.0 set takes numPoints of them from startIndex on (all the rest for
// -1), as far as there are.
int setCoordPointSet(QePointSet *leaf, const VpNodeList *node) {
    VpNodeList *c = element(qePEelementCoordinate3);
    const auto *coord = c ? static_cast<const VpCoordinate3 *>(c->vpRecord) : nullptr;
    if (!coord) return 0;
    QeMFVec3f points = coord->list;
    const auto *r = static_cast<const VpPointSet *>(node->vpRecord);
    if (node->dialect == qePEversion10 && r) {
        const int32_t first = std::clamp(r->startIndex, 0, std::max(points.count, 0));
        const int32_t left = points.count - first;
        points.values += first;
        points.count = r->numPoints < 0 ? left : std::min(r->numPoints, left);
    }
    leaf->coord = points.count > 0 ? qeGFnewCopyMFVec3f(&points) : qeGFnewMFVec3f(0);
    return leaf->coord ? 0 : -5;
}

int qePFnewLeafPointSet(VpNodeList *node) {
    auto *leaf = static_cast<QePointSet *>(qeNewPointSet());
    if (!leaf) {
        qePFprintError("qePFnewLeafPointSet", "cannot allocate memory for QePointSet.");
        return -5;
    }
    const VpColor *used = nullptr;
    int status = setCoordPointSet(leaf, node);
    if (status == 0) status = setColorPointSet(leaf, &used);
    if (status == 0) status = setPointMaterial(leaf, used, node->dialect);
    if (status != 0) {
        qeDeleteLeaf(leaf);
        return status;
    }
    node->leafChain = leaf;
    return 0;
}

// ---- traverse ----

// Object, leaf, placement and the rest, once the children have pushed their
// elements.
int build(VpNodeList *node) {
    if (int status = qePFnewQeObj(node); status != 0) return status;
    if (qePFsetQeDazuAppearance(node) != 0)
        qePFprintError(kTrv, "%s( ) failed.", "qePFsetQeDazuAppearance");
    if (int status = qePFnewLeaf(node); status != 0) {
        // A point set without colours loses itself, not the rest of the world.
        qePFprintError(kTrv, "qePFnewQeLeaf( ) failed.");
        qePFdeleteQeObj(kTrv, node);
        return status == -1 ? 0 : status;
    }
    qePFsetQeObjMatrix(node);
    qePFaddQeLeaf(node);
    if (int status = qePFtrvRestMW(node); status != 0) {
        qePFdeleteQeObj(kTrv, node);
        return status;
    }
    qePFupdateBoundingCube(node);
    return 0;
}

int qePFtrvPointSet(VpNodeList *node) {
    if (node->dialect == qePEversion10) {
        // The points of the Coordinate3 in force, in the Material in force.
        VpSetBuild build;
        return qePFtrvSet10(node, &build, kTrv);
    }
    if (node->dialect != qePEversion20) {
        qePFprintError(kTrv, "Invalid version type, so it ignored.");
        qePFskipSubtree(node);
        return 0;
    }
    VpPointSet *r = rec(node);
    const bool here = qePFjudgeTravNode(node, "Shape", "geometry");
    if (here && !r) qePFprintError(kTrv, "PointSet has no data, so it ignored.");
    if (!here || !r) {
        qePFskipSubtree(node);
        return 0;
    }
    qePFsetSFNodeISValues<VpPointSet, qePFcolorCoordField<VpPointSet>>(r, kTable);
    int status =
        qePFtrvSetChildren(node, {&r->coord, &r->color}, {qePEelementCoordinate3, qePEelementColor},
                           [&] { return build(node); });
    qePFskipSubtree(node);
    return status;
}

int qePFtrvRestPointSet(VpNodeList *node) {
    return qePFtrvRestLinesOrPoints(node, "qePFtrvRestPointSet");
}

} // namespace

const VpNodeClass qePFnodeClassPointSet = {
    qePFnewPointSet,
    qePFdeletePointSet,
    qePFsetFieldPointSet,
    qePFsearchTable<kTable>,
    qePFtrvPointSet,
    qePFnewLeafPointSet,
    nullptr,
    qePFtrvRestPointSet,
    qePFtableOf<kTable>,
};
