// pidxset.cpp: what the traverses of the indexed face and line sets share.
#include "pidxset.h"

#include "funmf.h"
#include "objext.h"
#include "pbinding.h"
#include "pfaceset.h"
#include "pfclass.h"
#include "pfmessage.h"
#include "pftrav.h"
#include "pfutil.h"
#include "pidxtab.h"
#include "pnode.h"
#include "pshdvtx.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "vrml.h"

// Carries an indexed face or line set from its index lists to a finished object. Small helpers
// count the parts of a coordIndex and fill default lists and events. A leaf build leaves leaves on
// the node and a shared vertex record in VpSetBuild; qePFnewSetObject then makes the object and
// qePFgiveSetInfo passes the record to it, so the object must exist first. Until that hand-over
// the record belongs to VpSetBuild, and each failing exit up to there frees it.
int qePFcountIndexParts(QeMFInt32 *coordIndex, const char *function, const char *setName) {
    if (coordIndex->count < 1) {
        qePFprintError(function, "coordIndex has no data in %s.", setName);
        return 0;
    }
    int parts = 0;
    for (int32_t i = 0; i < coordIndex->count; ++i)
        if (coordIndex->values[i] == -1) ++parts;
    // The last part may lack its -1: for 0 1 2 -1 3 4 5 the loop counts 1, the list gets closed,
    // and the result is 2.
    if (coordIndex->values[coordIndex->count - 1] == -1) return parts;
    if (reallocFieldIndex(coordIndex, "coordIndex") != 0) return 0;
    return parts + 1;
}

int qePFonePerPart(QeMFInt32 *list, int parts) {
    if (qeGFinitMFInt32(list, 2 * parts) != 0) return -5;
    for (int i = 0; i < parts; ++i) {
        list->values[2 * i] = i;
        list->values[2 * i + 1] = -1;
    }
    return 0;
}

int qePFsetIndexEvents(std::initializer_list<std::pair<VpSFEvent *, const char *>> events) {
    // Stops at the first failure; the events before it stay set up.
    for (const auto &[event, name] : events)
        if (int status = qePFsetSFEvent(event, qeGEmfInt32, name, 0); status != 0) return status;
    return 0;
}

int qePFsetIndexDefaults(std::initializer_list<VpIndexDefault> lists, const char *function) {
    for (const VpIndexDefault &d : lists) {
        if (qeGFinitMFInt32(d.list, 1) != 0) {
            qePFprintError(function, "cannot allocate memory for %s.", d.name);
            return -5;
        }
        d.list->values[0] = d.value;
    }
    return 0;
}

void qePFdropSetInfo(VpSetBuild *build) {
    qePFdeleteSharedVertexInfo(build->info);
    build->info = nullptr;
}

bool qePFnewSetObject(VpNodeList *node, VpSetBuild *build, int *status) {
    *status = 0;
    // What an earlier traversal of the node (a USE's) built is not this one's.
    node->qeObj = nullptr;
    // A set without leaves is no failure: *status stays 0, yet false tells the caller that there
    // is no object to work on.
    if (!node->leafChain) {
        qePFdropSetInfo(build);
        qePFskipSubtree(node);
        return false;
    }
    if ((*status = qePFnewQeObj(node)) != 0) {
        // No object took the leaves, so they are freed here, and the chain is nulled so that
        // nothing reaches them afterwards.
        for (QeLeaf *leaf = node->leafChain; leaf;)
            leaf = qeDeleteLeaf(leaf);
        node->leafChain = nullptr;
        qePFdropSetInfo(build);
        return false;
    }
    return true;
}

int qePFgiveSetInfo(VpNodeList *node, VpSetBuild *build, const char *name) {
    if (!build->info) return 0;
    // Must be written before registration, since the record belongs to the object after it.
    build->info->creaseAngle = build->creaseAngle;
    int status = qeRegisterObjExtension(node->qeObj, QE_EXT_INDEXED_FACE_SET, build->info);
    if (status != 0) {
        qePFprintError(name, "qeRegisterObjExtension( ) failed.");
        // A refused record is still ours, so it is freed on its own before the object goes.
        qePFdropSetInfo(build);
        qePFdeleteQeObj(name, node);
        return status;
    }
    build->info = nullptr; // the object owns it now
    return 0;
}

namespace {

// A VRML 1.0 face set shows both sides of its faces unless the shape hints
// in force promise a solid whose vertex ordering is known: only then can the
// faces turned away be left undrawn. An Attributes' dblside adds to this.
void bothSidesUnlessSolid10(VpNodeList *node) {
    if (node->type != qeGEvrmlIndexedFaceSet) return;
    const auto *hints = qePFelementRecordOf<VpShapeHints>(qePEelementShapeHints);
    const bool ordered = hints && (hints->vertexOrdering == 1 || hints->vertexOrdering == 2);
    // Missing hints, an unknown ordering or another shape type all lead here; vertexOrdering 2
    // with shapeType 0, for instance, still draws both sides.
    if (!(ordered && hints->shapeType == 1)) qePFsetQeLeafSolid(node->type, node->leafChain, 0);
}

int build10(VpNodeList *node, VpSetBuild *build, const char *name) {
    // Only logged: qePFnewSetObject decides by the leaf chain whether there is anything to go on
    // with.
    if (qePFnewLeaf(node) != 0) qePFprintError(name, "qePFnewQeLeaf( ) failed.");
    int status = 0;
    if (!qePFnewSetObject(node, build, &status)) return status;
    // The handler's status isn't judged here but travels on to qePFtrvRest10, after the object has
    // its leaves and record.
    const int handler = qePFbehaviourSteps(node, name);
    bothSidesUnlessSolid10(node);
    qePFsetQeObjMatrix(node);
    qePFaddQeLeaf(node);
    if ((status = qePFgiveSetInfo(node, build, name)) != 0) return status;
    status = qePFtrvRest10(node, handler);
    if (status != 0) qePFdeleteQeObj(name, node);
    qePFupdateBoundingCube(node);
    if (status == 0) qePFskipSubtree(node);
    return status;
}

} // namespace

int qePFtrvSet10(VpNodeList *node, VpSetBuild *build, const char *name) {
    build->info = nullptr;
    // The VRML 1.0 vertex numbering of the index tables looks coordinates up while the leaves are
    // built. build10 has several early returns, so the hash is opened and freed out here, where
    // each of them passes.
    qePFinitHashTableForSubCoord3();
    int status = build10(node, build, name);
    qePFfreeHashTableForSubCoord3();
    return status;
}

int qePFtrvIndexedSet(VpNodeList *node, int (*mw)(VpNodeList *), int (*v10)(VpNodeList *)) {
    if (node->dialect == qePEversion20) {
        if (!qePFjudgeTravNode(node, "Shape", "geometry")) {
            qePFskipSubtree(node);
            return 0;
        }
        return mw(node);
    }
    if (node->dialect == qePEversion10) return v10(node);
    // Any other dialect fails without touching the node.
    return -1;
}
