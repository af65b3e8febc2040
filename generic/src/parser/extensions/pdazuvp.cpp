// pdazuvp.cpp: the Dazu_Viewpoint node.
#include "pdazuvp.h"

#include "camera.h"
#include "pdazuapp.h"
#include "pfmessage.h"
#include "pfnodelist.h"
#include "pfnodesvc.h"
#include "pftrav.h"
#include "pfutil.h"
#include "pviewpoint.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "vrml.h"

#include <cstddef>

namespace {

constexpr auto row = qePFfieldRow;
// Both qePFsrhDazuViewpoint and the field table hook read this one table, and its end row stops
// the search, so a new row goes above that one.
const VpFieldTable kFields[] = {
    row(qePEkindEventIn, qeGEsfBool, qeGEfieldSnapshot, "snapshot"),
    row(qePEkindEventOut, qeGEsfImage, qeGEfieldSnapped_image, "snapped_image"),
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
// Pins these field ids to fixed numbers: the build stops if the enumeration is reordered or gets
// an entry inserted before them.
static_assert(qeGEfieldSnapshot == 245 && qeGEfieldSnapped_image == 246 &&
              qeGEfieldFieldOfView == 48 && qeGEfieldJump == 68 && qeGEfieldOrientation == 95 &&
              qeGEfieldPosition == 99 && qeGEfieldSet_bind == 166 && qeGEfieldBindTime == 15 &&
              qeGEfieldIsBound == 66);

constexpr const char *kNew = "qePFnewDazuViewpoint";
constexpr const char *kTrv = "qePFtrvDazuViewpoint";
constexpr const char *kTypeName = "Dazu_Viewpoint";

// The node's built-in events, by member, with their types and names.
struct EventRow {
    VpSFEvent VpDazuViewpoint::*member;
    uint32_t type;
    const char *name;
};
// Creating and freeing a record both walk this table, so an event added to the record needs a row
// here to be set up and released.
constexpr EventRow kEvents[] = {
    {&VpDazuViewpoint::set_bind, qeGEsfBool, "set_bind"},
    {&VpDazuViewpoint::bindTime, qeGEsfTime, "bindTime"},
    {&VpDazuViewpoint::isBound, qeGEsfBool, "isBound"},
    {&VpDazuViewpoint::snapshot, qeGEsfBool, "snapshot"},
    {&VpDazuViewpoint::snapped_image, qeGEsfImage, "snapped_image"},
};

VpDazuViewpoint *recordOf(VpNodeList *node) {
    return static_cast<VpDazuViewpoint *>(node->vpRecord);
}

// qeDeleteLeaf hands back the leaf to delete next, and null ends the loop. The chain is cleared
// afterwards so the node keeps no pointer to deleted leaves.
void deleteLeafChain(VpNodeList *node) {
    for (QeLeaf *leaf = node->leafChain; leaf;)
        leaf = qeDeleteLeaf(leaf);
    node->leafChain = nullptr;
}

} // namespace

// Returns a record filled with the node's defaults, or null when memory runs out, with nothing
// left allocated.
void *qePFnewDazuViewpoint() {
    auto *r = static_cast<VpDazuViewpoint *>(qePFnewClassRecord(
        sizeof(VpDazuViewpoint), offsetof(VpDazuViewpoint, isList), "VpDazuViewpoint", kNew));
    if (!r) return nullptr;
    // A quarter of pi in radians, that is 45 degrees.
    r->fieldOfView = 0.785398f;
    r->jump = 1;
    r->orientation = {0, 0, 1, 0};
    r->position = {0, 0, 10};
    for (const EventRow &e : kEvents) {
        // A failure part way, say at the third event, frees the whole record, and that walks all
        // five events, including those not yet set up.
        if (qePFsetSFEvent(&(r->*e.member), e.type, e.name, 0) != 0) {
            qePFprintError(kNew, "cannot allocate memory for %s.", "VpDazuViewpoint");
            qePFfreeDazuViewpoint(r);
            // The list lies inside the record just freed, so the current parse node must not go on
            // pointing at it.
            if (VpNodeList *cur = qePFgetCurrentVpNodeList()) cur->isList = nullptr;
            return nullptr;
        }
    }
    return r;
}

// Takes null. What the members own is released first, since the list and the events are embedded
// in the record.
void qePFfreeDazuViewpoint(void *record) {
    auto *r = static_cast<VpDazuViewpoint *>(record);
    if (!r) return;
    qePFfreeMFIS(&r->isList);
    for (const EventRow &e : kEvents)
        qePFfreeSFEvent(&(r->*e.member));
    qeFree(r->description);
    qeFree(r);
}

// Returns 0 when the field is taken and -1 when it is refused or unknown. Numbers are copied into
// the record, while description takes over the string itself.
int qePFsetFieldDazuViewpoint(VpNodeList *node, VpFieldList *field) {
    VpDazuViewpoint *r = recordOf(node);
    void *v = field->value;
    if (!qePFcanTakeFieldValue(r, field)) return -1;
    // An unusable value is still stored below; the mark made here is what the leaf, matrix and
    // registration steps look at later.
    qePFjudgeCameraValue(&r->unusable, field->fieldId, v);
    switch (field->fieldId) {
    case qeGEfieldFieldOfView: r->fieldOfView = *static_cast<float *>(v); return 0;
    case qeGEfieldJump: r->jump = *static_cast<QeSFBool *>(v); return 0;
    case qeGEfieldOrientation: r->orientation = *static_cast<QeSFRotation *>(v); return 0;
    case qeGEfieldPosition: r->position = *static_cast<QeSFVec3f *>(v); return 0;
    case qeGEfieldDescription:
        // A description written twice replaces the first, which would leak if it were not freed
        // here.
        qeFree(r->description);
        r->description = static_cast<char *>(v);
        return 0;
    case qeGEfieldSet_bind:
    case qeGEfieldBindTime:
    case qeGEfieldIsBound:
    case qeGEfieldSnapshot:
    case qeGEfieldSnapped_image:
        // An event carries no value of the file's: it is read and let go.
        qePFdropFieldValue(field->type, v);
        return 0;
    case qeGEfieldIS: return qePFaddMFIS(&r->isList, field);
    default: return -1;
    }
}

int qePFsrhDazuViewpoint(VpFieldList *field) {
    return qePFsrhFieldTable(kFields, field);
}

const VpFieldTable *qePFgetDazuViewpointFieldTable() {
    return kFields;
}

// A node without a record gets a leaf with the same defaults a new record has: 0.785398, jump on
// and no description.
int qePFnewLeafDazuViewpoint(VpNodeList *node) {
    VpDazuViewpoint *r = recordOf(node);
    if (!r) return qePFnewViewpointLeaf(node, 0.785398f, 1, nullptr, "qePFnewLeafDazuViewpoint");
    qePFtellUnusableCameraValues(node, kTypeName, r->unusable);
    // Only the leaf gets the substitute angle; the record keeps the value the file gave.
    const float fieldOfView =
        r->unusable.field[vpCameraLens] ? QE_CAMERA_DEFAULT_HEIGHT_ANGLE : r->fieldOfView;
    return qePFnewViewpointLeaf(node, fieldOfView, r->jump, r->description,
                                "qePFnewLeafDazuViewpoint");
}

// Without a record, or with a position or orientation marked unusable, the object's matrix is left
// as it was.
void qePFsetMatrixDazuViewpoint(VpNodeList *node) {
    VpDazuViewpoint *r = recordOf(node);
    if (r && qePFcameraCanBePlaced(r->unusable))
        qePFplaceViewpoint(node, r->orientation, r->position);
}

// One that cannot be placed is left out of the camera table, as a Viewpoint is.
int qePFtrvRestDazuViewpoint(VpNodeList *node) {
    // Returning 0 lets the traversal carry on. A node without a record passes this test and is
    // still registered.
    if (VpDazuViewpoint *r = recordOf(node); r && !qePFcameraCanBePlaced(r->unusable)) return 0;
    return qePFregisterViewpointCamera(node, "qePFtrvRestDazuViewpoint");
}

// Makes the leaf, then the object, names and places it, attaches the leaf and registers the
// camera. A failure to make the object or in the last step ends the node with that status; the
// others are only reported.
int qePFtrvDazuViewpoint(VpNodeList *node) {
    // Set before anything can fail, so an early return also leaves the traversal pointing past
    // this subtree.
    node->nextTraverse = qePFafterSubtree(node);
    if (qePFnewLeaf(node) != 0) qePFprintError(kTrv, "qePFnewQeLeaf( ) failed.");
    if (int status = qePFnewQeObj(node); status != 0) {
        // The leaves are not attached to any object yet, so they have to be deleted here.
        deleteLeafChain(node);
        return status;
    }
    QeObj *obj = node->qeObj;
    obj->node.vrmlType = qeGEvrmlPerspectiveCamera;
    // The object owns its type name, so the old one is freed before the copy replaces it. If the
    // copy fails the name stays null and the node goes on.
    qeFree(obj->node.typeName);
    obj->node.typeName = qeStrdup(kTypeName);
    if (!obj->node.typeName)
        qePFprintError(kTrv, "Cannot allocate memory for 'Dazu_Viewpoint' string.");
    if (qePFsetDazu_AppearanceToQeObj(node) != 0)
        qePFprintError("func", "%s( ) failed.", "qePFsetQeDazuAppearance");
    qePFsetQeObjMatrix(node);
    qePFaddQeLeaf(node);
    int status = qePFtrvRestMW(node);
    if (status != 0) {
        // The leaf has been added to the object by now, so the object is deleted rather than the
        // leaf chain.
        qePFdeleteQeObj(kTrv, node);
        return status;
    }
    qePFupdateBoundingCube(node);
    node->nextTraverse = qePFafterSubtree(node);
    return 0;
}

// Ties the functions above to the node type, so the reader reaches them through this class entry;
// hooks not set here stay null.
void qePFregisterDazuViewpointClass() {
    VpNodeClass ops{};
    ops.newRecord = qePFnewDazuViewpoint;
    ops.deleteRecord = qePFfreeDazuViewpoint;
    ops.setField = qePFsetFieldDazuViewpoint;
    ops.srhField = qePFsrhDazuViewpoint;
    ops.traverse = qePFtrvDazuViewpoint;
    ops.newLeaf = qePFnewLeafDazuViewpoint;
    ops.setObjectMatrix = qePFsetMatrixDazuViewpoint;
    ops.trvRest = qePFtrvRestDazuViewpoint;
    ops.getFieldTable = qePFgetDazuViewpointFieldTable;
    qePFregisterNodeClass(qeGEvrmlDazu_Viewpoint, &ops);
}
