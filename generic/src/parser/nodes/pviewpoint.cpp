// pviewpoint.cpp: the Viewpoint node module.
#include "pviewpoint.h"

#include "camera.h"
#include "pftrav.h"
#include "pmath.h"
#include "pnode.h"
#include "pfnodesvc.h"
#include "qeleaf.h"
#include "objtrans.h"
#include "qeobj.h"
#include "qert.h"
#include "vrml.h"
#include "worldsvc.h"

#include <cstddef>
#include <iterator>

namespace {

constexpr auto row = qePFfieldRow;
const VpFieldTable kTable[] = {
    row(qePEkindExposedField, qeGEsfFloat, qeGEfieldFieldOfView, "fieldOfView"),
    row(qePEkindExposedField, qeGEsfBool, qeGEfieldJump, "jump"),
    row(qePEkindExposedField, qeGEsfRotation, qeGEfieldOrientation, "orientation"),
    row(qePEkindExposedField, qeGEsfVec3f, qeGEfieldPosition, "position"),
    row(qePEkindField, qeGEsfString, qeGEfieldDescription, "description"),
    row(qePEkindEventIn, qeGEsfBool, qeGEfieldSet_bind, "set_bind"),
    row(qePEkindEventOut, qeGEsfTime, qeGEfieldBindTime, "bindTime"),
    row(qePEkindEventOut, qeGEsfBool, qeGEfieldIsBound, "isBound"),
    qePFfieldTableEnd,
};

const VpValueField kValues[] = {
    {qeGEfieldFieldOfView, offsetof(VpViewpoint, fieldOfView), sizeof(float)},
    {qeGEfieldJump, offsetof(VpViewpoint, jump), sizeof(QeSFBool)},
    {qeGEfieldOrientation, offsetof(VpViewpoint, orientation), sizeof(QeSFRotation)},
    {qeGEfieldPosition, offsetof(VpViewpoint, position), sizeof(QeSFVec3f)},
};

// The built-in events, in the order they are made.
struct EventRow {
    VpSFEvent VpViewpoint::*member; // its record in the parse record
    uint32_t type;                  // field data type
    const char *name;               // event name
};
constexpr EventRow kEvents[] = {
    {&VpViewpoint::setBind, qeGEsfBool, "set_bind"},
    {&VpViewpoint::bindTime, qeGEsfTime, "bindTime"},
    {&VpViewpoint::isBound, qeGEsfBool, "isBound"},
};

void clearViewpoint(VpViewpoint *r) {
    qePFfreeMFIS(&r->isList);
    for (int i = static_cast<int>(std::size(kEvents)) - 1; i >= 0; --i)
        qePFfreeSFEvent(&(r->*kEvents[i].member));
    qeFree(r->description);
    r->description = nullptr;
}

int initViewpoint(VpViewpoint *r) {
    r->fieldOfView = 0.785398f;
    r->jump = 1;
    r->orientation = QeSFRotation{0, 0, 1, 0};
    r->position = QeSFVec3f{0, 0, 10};
    for (const EventRow &e : kEvents)
        if (qePFsetSFEvent(&(r->*e.member), e.type, e.name, 0) != 0) {
            clearViewpoint(r);
            return -5;
        }
    return 0;
}

void *qePFnewViewpoint() {
    return qePFnewModuleRecord<VpViewpoint, initViewpoint>("qePFnewViewpoint", "VpViewpoint");
}

void qePFdeleteViewpoint(void *record) {
    qePFdeleteModuleRecord<VpViewpoint, clearViewpoint>(record);
}

int qePFsetFieldViewpoint(VpNodeList *node, VpFieldList *field) {
    auto *r = static_cast<VpViewpoint *>(node->vpRecord);
    if (!r) return -1;
    switch (field->fieldId) {
    case qeGEfieldIS:
        return qePFaddMFIS(&r->isList, field);
    case qeGEfieldDescription:
        if (!field->value) return -1;
        qeFree(r->description);
        r->description = static_cast<char *>(field->value);
        return 0;
    case qeGEfieldSet_bind:
    case qeGEfieldBindTime:
    case qeGEfieldIsBound:
        // Events act at run time; nothing read here is kept.
        qePFdropFieldValue(field->type, field->value);
        return 0;
    default:
        return qePFstoreValueField(kValues, r, field);
    }
}

const VpViewpoint *recordOf(VpNodeList *node) {
    VpNodeList *n = qePFresolveNode(node);
    return n ? static_cast<const VpViewpoint *>(n->vpRecord) : nullptr;
}

int qePFnewLeafViewpoint(VpNodeList *node) {
    const VpViewpoint *r = recordOf(node);
    if (!r) return 0;
    return qePFnewViewpointLeaf(node, r->fieldOfView, r->jump, r->description,
                                "qePFnewLeafViewpoint");
}

void qePFsetMatrixViewpoint(VpNodeList *node) {
    if (const VpViewpoint *r = recordOf(node))
        qePFplaceViewpoint(node, r->orientation, r->position);
}

int qePFtrvRestViewpoint(VpNodeList *node) {
    return qePFregisterViewpointCamera(node, "qePFtrvRestViewpoint");
}

// The rest of the system treats a viewpoint as a perspective camera.
void becomeCamera(VpNodeList *node) {
    node->qeObj->node.vrmlType = qeGEvrmlPerspectiveCamera;
}

int qePFtrvViewpoint(VpNodeList *node) {
    return qePFtrvGeometry(node, VpGeometryTrv{nullptr, "qePFtrvViewpoint", true, becomeCamera});
}

} // namespace

const VpNodeClass qePFnodeClassViewpoint = {
    qePFnewViewpoint,        qePFdeleteViewpoint,  qePFsetFieldViewpoint,
    qePFsearchTable<kTable>, qePFtrvViewpoint,     qePFnewLeafViewpoint,
    qePFsetMatrixViewpoint,  qePFtrvRestViewpoint, qePFtableOf<kTable>,
};

int qePFnewViewpointLeaf(VpNodeList *node, float fieldOfView, QeSFBool jump,
                         const char *description, const char *function) {
    QePerspectiveCamera *leaf = QeNewPerspectiveCamera();
    if (!leaf) {
        qePFprintError(function, "cannot allocate memory for QePerspectiveCamera.");
        return -5;
    }
    leaf->focalDistance = 5.0f;
    leaf->heightAngle = fieldOfView;
    leaf->nearDistance = 0.0f;
    leaf->farDistance = 0.0f;
    leaf->jump = static_cast<int32_t>(jump);
    if (description && !(leaf->description = qeStrdup(description))) {
        qePFprintError(function, "cannot allocate memory for description.");
        qeDeleteLeaf(leaf);
        return -5;
    }
    node->leafChain = leaf;
    return 0;
}

void qePFplaceViewpoint(VpNodeList *node, const QeSFRotation &orientation,
                        const QeSFVec3f &position) {
    // What the object's transform holds so far is the frame the camera stands
    // in (a VRML 1.0 camera's Transforms): walking keeps upright in it.
    if (QeObj *obj = node->qeObj) {
        QeRotateTrans standing{};
        getQeObjRT(&standing, obj);
        qeSetCameraFrameTurn(node->leafChain ? node->leafChain : obj->leaf, &standing.r);
    }
    QeRotateTrans turn{}, move{}, frame{};
    qePFmakeRotateMatrix(&orientation, &turn);
    qePFmakeTranslateMatrix(&position, &move);
    qeRTcompose(&move, &turn, &frame); // turned first, then moved
    qePFplaceInOwnFrame(node, frame);
}

int qePFregisterViewpointCamera(VpNodeList *node, const char *function, bool resetNavigation) {
    int status = qeReginsterToCameraTable(node->qeObj, qeInactiveCamera);
    if (status != 0) qePFprintError(function, "qeRegisterCamera( ) failed.");
    if (resetNavigation) qeWorldServices().navInit(qePFgetCurrentQeWorld());
    return status;
}
