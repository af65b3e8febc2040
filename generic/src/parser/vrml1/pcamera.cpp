// pcamera.cpp: the VRML 1.0 camera node modules.
#include "pcamera.h"

#include "camera.h"
#include "pfmessage.h"
#include "pnode.h"
#include "pviewpoint.h"
#include "vrml.h"

#include <cstddef>

namespace {

constexpr auto row = qePFfieldRow;
constexpr QePFfieldKind k10 = qePEkindField10;

// Only this table knows heightAngle, so a lookup of "height" on a PerspectiveCamera fails with -1.
// A row added here also needs an entry in setFieldCamera, which says where in the record the value
// goes.
const VpFieldTable kPerspectiveTable[] = {
    row(k10, qeGEsfVec3f, qeGEfieldPosition, "position"),
    row(k10, qeGEsfRotation, qeGEfieldOrientation, "orientation"),
    row(k10, qeGEsfFloat, qeGEfieldFocalDistance, "focalDistance"),
    row(k10, qeGEsfFloat, qeGEfieldHeightAngle, "heightAngle"),
    row(k10, qeGEsfFloat, qeGEfieldNearDistance, "nearDistance"),
    row(k10, qeGEsfFloat, qeGEfieldFarDistance, "farDistance"),
    qePFfieldTableEnd,
};
// The same rows with height in place of heightAngle; the other five fields are common to both
// cameras.
const VpFieldTable kOrthographicTable[] = {
    row(k10, qeGEsfVec3f, qeGEfieldPosition, "position"),
    row(k10, qeGEsfRotation, qeGEfieldOrientation, "orientation"),
    row(k10, qeGEsfFloat, qeGEfieldFocalDistance, "focalDistance"),
    row(k10, qeGEsfFloat, qeGEfieldHeight, "height"),
    row(k10, qeGEsfFloat, qeGEfieldNearDistance, "nearDistance"),
    row(k10, qeGEsfFloat, qeGEfieldFarDistance, "farDistance"),
    qePFfieldTableEnd,
};

// What the two modules do differently: record, leaf, the third camera
// parameter, names and whether the camera resets navigation.
template <class R> struct Camera;
template <> struct Camera<VpPerspectiveCamera> {
    using Leaf = QePerspectiveCamera;
    // The record member as a pointer, for newCamera and newLeafCamera to read and write it by
    // type.
    static constexpr float VpPerspectiveCamera::*param = &VpPerspectiveCamera::heightAngle;
    // The same member as a byte offset, as VpValueField takes it. It has to name the member param
    // points to, or a parsed value would land in one field and the leaf would read another.
    static constexpr std::size_t paramAt = offsetof(VpPerspectiveCamera, heightAngle);
    static constexpr float Leaf::*leafParam = &Leaf::heightAngle;
    static constexpr uint32_t paramId = qeGEfieldHeightAngle;
    // pi/4, or 45 degrees. It serves twice: as the value of a new record and as the substitute for
    // an unusable one, so heightAngle 1e39 gives a leaf with 0.785398.
    static constexpr float paramDefault = 0.785398f;
    static constexpr bool resetsNavigation = true;
    static constexpr const char *newName = "qePFnewPerspectiveCamera";
    static constexpr const char *recordName = "VpPerspectiveCamera";
    static constexpr const char *trvName = "qePFtrvPerspectiveCamera";
    static constexpr const char *leafName = "qePFnewLeafPerspectiveCamera";
    static constexpr const char *leafMessage = "cannot allocate memory for PerspectiveCamera Leaf.";
    static constexpr const char *restName = "qePFtrvRestPerspectiveCamera";
    static constexpr const char *nodeName = "PerspectiveCamera";
    static Leaf *newLeaf() { return QeNewPerspectiveCamera(); }
};
template <> struct Camera<VpOrthographicCamera> {
    using Leaf = QeOrthographicCamera;
    static constexpr float VpOrthographicCamera::*param = &VpOrthographicCamera::height;
    static constexpr std::size_t paramAt = offsetof(VpOrthographicCamera, height);
    static constexpr float Leaf::*leafParam = &Leaf::height;
    static constexpr uint32_t paramId = qeGEfieldHeight;
    static constexpr float paramDefault = 2.0f;
    // In a file with two perspective cameras and one orthographic, navigation is therefore reset
    // twice, not three times.
    static constexpr bool resetsNavigation = false;
    static constexpr const char *newName = "qePFnewOrthographicCamera";
    static constexpr const char *recordName = "VpOrthographicCamera";
    static constexpr const char *trvName = "qePFtrvOrthographicCamera";
    static constexpr const char *leafName = "qePFnewLeafOrthographicCamera";
    static constexpr const char *leafMessage = "cannot allocate memory for OrthographicCamera Leaf.";
    static constexpr const char *restName = "qePFtrvRestOrthographicCamera";
    static constexpr const char *nodeName = "OrthographicCamera";
    static Leaf *newLeaf() { return QeNewOrthographicCamera(); }
};

template <class R> void *newCamera() {
    using C = Camera<R>;
    // nearDistance, farDistance and unusable are not set below, so they must come zeroed from
    // qeNew: 0 is the default of both distances, and a stray flag would reject a good value.
    auto *r = qeNew<R>();
    if (!r) {
        qePFprintError(C::newName, "cannot allocate memory for %s.", C::recordName);
        return nullptr;
    }
    r->position = QeSFVec3f{0, 0, 1};
    r->orientation = QeSFRotation{0, 0, 1, 0};
    r->focalDistance = 5.0f;
    r->*C::param = C::paramDefault;
    return r;
}

// One function serves both records because neither needs more than its own block freed; a field
// owning memory would need its own release here.
void deleteCamera(void *record) {
    qeFree(record);
}

template <class R> int setFieldCamera(VpNodeList *node, VpFieldList *field) {
    using C = Camera<R>;
    // The verdict is kept in the record because it is acted on later, when the leaf is built,
    // placed and registered. The value itself is stored below whatever the verdict.
    if (auto *r = static_cast<R *>(node->vpRecord))
        qePFjudgeCameraValue(&r->unusable, field->fieldId, field->value);
    // Built per record type, since the offsets are those of R and the fourth entry differs between
    // the cameras.
    const VpValueField fields[] = {
        {qeGEfieldPosition, offsetof(R, position), sizeof(QeSFVec3f)},
        {qeGEfieldOrientation, offsetof(R, orientation), sizeof(QeSFRotation)},
        {qeGEfieldFocalDistance, offsetof(R, focalDistance), sizeof(float)},
        {C::paramId, C::paramAt, sizeof(float)},
        {qeGEfieldNearDistance, offsetof(R, nearDistance), sizeof(float)},
        {qeGEfieldFarDistance, offsetof(R, farDistance), sizeof(float)},
    };
    return qePFstoreValueField(fields, node->vpRecord, field);
}

// The node's record; a USE reads the record of the node it names.
template <class R> const R *recordOf(VpNodeList *node) {
    // Null comes back both for a node that does not resolve and for one without a record, so
    // callers test only the result.
    VpNodeList *n = qePFresolveNode(node);
    return n ? static_cast<const R *>(n->vpRecord) : nullptr;
}

template <class R> int newLeafCamera(VpNodeList *node) {
    using C = Camera<R>;
    const R *r = recordOf<R>(node);
    // A node without a record is no error: it gets no leaf and the traversal goes on.
    if (!r) return 0;
    typename C::Leaf *leaf = C::newLeaf();
    if (!leaf) {
        qePFprintError(C::leafName, C::leafMessage);
        return -5;
    }
    // A value the camera cannot be drawn with is told, and the default taken.
    const VpCameraUnusable &kept = r->unusable;
    qePFtellUnusableCameraValues(node, C::nodeName, kept);
    // Copied without a check of the flags: even focalDistance 1e39 is neither told nor replaced.
    leaf->focalDistance = r->focalDistance;
    // For example, height 1e-20 is flagged and the leaf gets 2, while height 1e-5 is usable and
    // stays. The record keeps the value as read.
    leaf->*C::leafParam = kept.field[vpCameraLens] ? C::paramDefault : r->*C::param;
    leaf->nearDistance = kept.field[vpCameraNear] ? 0.0f : r->nearDistance;
    leaf->farDistance = kept.field[vpCameraFar] ? 0.0f : r->farDistance;
    // Position and orientation have no substitute. An unusable one still reaches the leaf, but
    // setMatrixCamera and trvRestCamera then leave the camera unplaced and unregistered.
    leaf->position = r->position;
    leaf->orientation = r->orientation;
    node->leafChain = leaf;
    return 0;
}

// The camera stands where the state placed it, moved by its own position and
// turned by its own orientation (turned first); the leaf keeps both as read.
template <class R> void setMatrixCamera(VpNodeList *node) {
    // The values come from the resolved record but the placement goes to the node itself. So a
    // camera defined at 0 0 4 and used after a translation of 2 0 0 stands at 2 0 4.
    if (const R *r = recordOf<R>(node); r && qePFcameraCanBePlaced(r->unusable))
        qePFplaceViewpoint(node, r->orientation, r->position);
}

// A camera that cannot be placed is left out of the camera table: the world
// is seen as without it.
template <class R> int trvRestCamera(VpNodeList *node) {
    using C = Camera<R>;
    // Returning 0 keeps the object and its leaf and lets the file read on; a perspective camera
    // skipped here does not reset navigation either.
    if (const R *r = recordOf<R>(node); r && !qePFcameraCanBePlaced(r->unusable)) return 0;
    return qePFregisterViewpointCamera(node, C::restName, C::resetsNavigation);
}

// A camera is a VRML 1.0 node: the VRML 1.0 steps whatever the file.
template <class R> int trvCamera(VpNodeList *node) {
    return qePFtrvGeometry10(node, VpGeometryTrv{nullptr, Camera<R>::trvName, true});
}

// The entries are positional and must follow the member order of VpNodeClass. The table is a
// template argument so that the search and table functions are instantiated for it.
template <class R, const VpFieldTable *T>
constexpr VpNodeClass kClass = {
    newCamera<R>,       deleteCamera,         setFieldCamera<R>,
    qePFsearchTable<T>, trvCamera<R>,         newLeafCamera<R>,
    setMatrixCamera<R>, trvRestCamera<R>,     qePFtableOf<T>,
};

} // namespace

// A const at namespace scope is local to its source file unless declared extern first, so the
// declaration in pcamera.h must stay visible here for other files to link to it.
const VpNodeClass qePFnodeClassPerspectiveCamera =
    kClass<VpPerspectiveCamera, kPerspectiveTable>;
const VpNodeClass qePFnodeClassOrthographicCamera =
    kClass<VpOrthographicCamera, kOrthographicTable>;
