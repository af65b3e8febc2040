// pviewpoint.cpp: the Viewpoint node module.
#include "pviewpoint.h"

#include "camera.h"
#include "message.h"
#include "pfmessage.h"
#include "pfnumber.h"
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
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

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

// The fields stored by offset and size through the default case of the setter. The description and
// the events are missing here because they have cases of their own: one hands over a string, the
// others keep nothing.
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
// initViewpoint makes the events in this order and clearViewpoint frees them in reverse, so a new
// event needs a member in the record and a row here, and neither loop changes.
constexpr EventRow kEvents[] = {
    {&VpViewpoint::setBind, qeGEsfBool, "set_bind"},
    {&VpViewpoint::bindTime, qeGEsfTime, "bindTime"},
    {&VpViewpoint::isBound, qeGEsfBool, "isBound"},
};

// Also runs from initViewpoint when an event cannot be made, so it has to accept a record in which
// only the first events exist.
void clearViewpoint(VpViewpoint *r) {
    qePFfreeMFIS(&r->isList);
    // The index is signed because the loop ends by going below zero: three events give 2, 1, 0,
    // then -1. An unsigned index would never fail the test.
    for (int i = static_cast<int>(std::size(kEvents)) - 1; i >= 0; --i)
        qePFfreeSFEvent(&(r->*kEvents[i].member));
    qeFree(r->description);
    r->description = nullptr;
}

// Sets the values that hold when the file leaves a field out: a view angle of 45 degrees in
// radians, no turn, and a place 10 units up the z axis. A failure clears what was made and gives
// -5.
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

// Gives -1 when the node has no parse record or a description comes without a value; the old
// description is then kept.
int qePFsetFieldViewpoint(VpNodeList *node, VpFieldList *field) {
    auto *r = static_cast<VpViewpoint *>(node->vpRecord);
    if (!r) return -1;
    switch (field->fieldId) {
    case qeGEfieldIS:
        return qePFaddMFIS(&r->isList, field);
    case qeGEfieldDescription:
        if (!field->value) return -1;
        qeFree(r->description);
        // The record takes over the string itself, not a copy, and frees it with qeFree on the
        // next description or when it is cleared.
        r->description = static_cast<char *>(field->value);
        return 0;
    case qeGEfieldSet_bind:
    case qeGEfieldBindTime:
    case qeGEfieldIsBound:
        // Events act at run time; nothing read here is kept.
        qePFdropFieldValue(field->type, field->value);
        return 0;
    default:
        // An unusable value is marked and still goes on to be stored; the later steps look at the
        // mark before they use it. The jump field has no row among the camera values and passes
        // unjudged.
        qePFjudgeCameraValue(&r->unusable, field->fieldId, field->value);
        return qePFstoreValueField(kValues, r, field);
    }
}

const VpViewpoint *recordOf(VpNodeList *node) {
    VpNodeList *n = qePFresolveNode(node);
    return n ? static_cast<const VpViewpoint *>(n->vpRecord) : nullptr;
}

// The answer of qePFtellUnusableCameraValues is not needed here: a viewpoint that cannot be placed
// still gets its leaf, and the matrix and rest steps leave it out. Without a record no leaf is
// made, and that is no error.
int qePFnewLeafViewpoint(VpNodeList *node) {
    const VpViewpoint *r = recordOf(node);
    if (!r) return 0;
    qePFtellUnusableCameraValues(node, "Viewpoint", r->unusable);
    const float fieldOfView =
        r->unusable.field[vpCameraLens] ? QE_CAMERA_DEFAULT_HEIGHT_ANGLE : r->fieldOfView;
    return qePFnewViewpointLeaf(node, fieldOfView, r->jump, r->description, "qePFnewLeafViewpoint");
}

void qePFsetMatrixViewpoint(VpNodeList *node) {
    if (const VpViewpoint *r = recordOf(node); r && qePFcameraCanBePlaced(r->unusable))
        qePFplaceViewpoint(node, r->orientation, r->position);
}

// A viewpoint that cannot be placed is left out of the camera table: the
// world is seen, bound and listed as without it.
int qePFtrvRestViewpoint(VpNodeList *node) {
    // Returning 0 lets the traversal go on as after a success; the navigation reset inside
    // qePFregisterViewpointCamera is skipped too.
    if (const VpViewpoint *r = recordOf(node); r && !qePFcameraCanBePlaced(r->unusable)) return 0;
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

// The entries are matched by position. Several of these functions have the same signature, so two
// of them swapped would still compile.
const VpNodeClass qePFnodeClassViewpoint = {
    qePFnewViewpoint,        qePFdeleteViewpoint,  qePFsetFieldViewpoint,
    qePFsearchTable<kTable>, qePFtrvViewpoint,     qePFnewLeafViewpoint,
    qePFsetMatrixViewpoint,  qePFtrvRestViewpoint, qePFtableOf<kTable>,
};

namespace {

// How a camera's value is judged and told, by its field.
struct CameraValueRow {
    uint32_t fieldId;    // the field
    const char *name;    // its name
    VpCameraValue which; // what it is to the camera
    int floats;          // floats in its value
    bool (*usable)(const void *value);
    const char *instead; // the default the camera draws with instead; null: left out
};

bool usablePosition(const void *v) {
    return qeIsUsableCameraPosition(static_cast<const QeSFVec3f *>(v));
}
bool usableOrientation(const void *v) {
    return qeIsUsableCameraOrientation(static_cast<const QeSFRotation *>(v));
}
bool usableAngle(const void *v) {
    return qeIsUsableHeightAngle(*static_cast<const float *>(v));
}
bool usableHeight(const void *v) {
    return qeIsUsableViewHeight(*static_cast<const float *>(v));
}
bool usableDistance(const void *v) {
    return qeIsUsableCameraDistance(*static_cast<const float *>(v));
}

// The fields fieldOfView, heightAngle and height share the slot vpCameraLens, so a slot alone does
// not name its row. The rows without a default are the two that qePFcameraCanBePlaced asks about.
constexpr CameraValueRow kCameraValues[] = {
    {qeGEfieldPosition, "position", vpCameraPosition, 3, usablePosition, nullptr},
    {qeGEfieldOrientation, "orientation", vpCameraOrientation, 4, usableOrientation, nullptr},
    {qeGEfieldFieldOfView, "fieldOfView", vpCameraLens, 1, usableAngle, "0.785398"},
    {qeGEfieldHeightAngle, "heightAngle", vpCameraLens, 1, usableAngle, "0.785398"},
    {qeGEfieldHeight, "height", vpCameraLens, 1, usableHeight, "2"},
    {qeGEfieldNearDistance, "nearDistance", vpCameraNear, 1, usableDistance, "0"},
    {qeGEfieldFarDistance, "farDistance", vpCameraFar, 1, usableDistance, "0"},
};

const CameraValueRow *cameraValueRow(uint32_t fieldId) {
    for (const CameraValueRow &row : kCameraValues)
        if (row.fieldId == fieldId) return &row;
    return nullptr;
}

// The value as the file writes it, or, given other than by the file (an
// IS of a PROTO), as read.
void keepWritten(char (&to)[64], const float *value, int floats) {
    if (const char *written = qePFwrittenValue()) {
        std::snprintf(to, sizeof to, "%s", written);
        return;
    }
    // snprintf returns the length it wanted, so the offset can pass 64 when the text is cut; the
    // loop test then stops before the remaining size would wrap around. The rotation 0 0 1 0 moves
    // the offset through 1, 3, 5 and 7.
    int at = 0;
    for (int i = 0; i < floats && at < int(sizeof to); ++i)
        at += std::snprintf(to + at, sizeof to - size_t(at), i ? " %g" : "%g", double(value[i]));
}

} // namespace

// The last value given decides: a usable one wipes the mark of an earlier unusable one in the same
// slot. A missing value or a field without a row changes nothing.
void qePFjudgeCameraValue(VpCameraUnusable *kept, uint32_t fieldId, const void *value) {
    const CameraValueRow *row = cameraValueRow(fieldId);
    if (!row || !value) return;
    if (row->usable(value)) {
        kept->field[row->which] = nullptr;
        return;
    }
    // Points at the table's literal, so nothing has to be freed; a non-null name is itself the
    // mark for unusable.
    kept->field[row->which] = row->name;
    keepWritten(kept->written[row->which], static_cast<const float *>(value), row->floats);
}

bool qePFcameraCanBePlaced(const VpCameraUnusable &kept) {
    return !kept.field[vpCameraPosition] && !kept.field[vpCameraOrientation];
}

bool qePFtellUnusableCameraValues(const VpNodeList *node, const char *nodeName,
                                  const VpCameraUnusable &kept) {
    for (int which = 0; which < vpCameraValues; ++which) {
        const char *field = kept.field[which];
        if (!field) continue;
        const CameraValueRow *row = nullptr;
        // Both slot and name must match: an unusable height then reports that the height 2 is
        // used, not the 0.785398 of the other lens fields.
        for (const CameraValueRow &r : kCameraValues)
            if (r.which == which && std::strcmp(r.name, field) == 0) row = &r;
        const std::string instead =
            row && row->instead ? std::string("the ") + field + " " + row->instead + " is used."
                                : "the world is shown without it.";
        qeLogNote("Line %lu: the %s's %s %s cannot be used; %s\nVrmlFile: %s",
                  static_cast<unsigned long>(node->line), nodeName, field, kept.written[which],
                  instead.c_str(), qePFgetCurrentFileName());
    }
    return qePFcameraCanBePlaced(kept);
}

// The leaf gets its own copy of the description, as the parse record frees its string itself. The
// leaf is hung on the node only once complete; on -5 leafChain is untouched.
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
    // The other order would swing the position around the origin: with position (0, 0, 10) and a
    // quarter turn about y, the camera would land at (10, 0, 0).
    qeRTcompose(&move, &turn, &frame); // turned first, then moved
    qePFplaceInOwnFrame(node, frame);
}

// The navigation is set up again even when the registration failed; the status returned is that of
// the registration.
int qePFregisterViewpointCamera(VpNodeList *node, const char *function, bool resetNavigation) {
    int status = qeReginsterToCameraTable(node->qeObj, qeInactiveCamera);
    if (status != 0) qePFprintError(function, "qeRegisterCamera( ) failed.");
    if (resetNavigation) qeWorldServices().navInit(qePFgetCurrentQeWorld());
    return status;
}
