// objfield.cpp: the field setters and getters of grouping, camera, light, fog,
// background and navigation-info nodes, each a table of its fields run
// through the frame of objframe.h.
#include "objfield.h"

#include "boundcube.h"
#include "camera.h"
#include "cascade.h"
#include "event.h"
#include "fieldseam.h"
#include "frontend.h"
#include "funmf.h"
#include "geomfield.h"
#include "message.h"
#include "msgtable.h"
#include "mwshap.h"
#include "mwworldrec.h"
#include "nodefield.h"
#include "objattr.h"
#include "objext.h"
#include "objframe.h"
#include "objseam.h"
#include "objtrans.h"
#include "pmath.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "qert.h"
#include "urlhash.h"
#include "vrml.h"
#include "world.h"
#include "worldload.h"
#include "worldseam.h"

#include <cmath>
#include <cstring>
#include <span>

namespace {

using namespace qeframe;

// Carries out reads and writes of single fields on scene nodes, given a field id, a data type and
// an untyped value. A setter or getter first finds what stands behind the node (object, leaf,
// extension, or a record kept in the world), then passes its Handler and a lambda to dispatchSet
// or dispatchGet; the rows decide which ids reach the lambda. The lambda's last branch often
// stands for the one field left over, so rows and lambda must change together. Setters of scene
// objects also clear the bounding cube. Child lists go through addChildren and removeChildren,
// which share the world's detachedObjs list with takeFromItsPlace and isDetached.
// qeGFregisterObjectFieldAccess ties each node type to its setter and getter.
constexpr int kSF3 = qeGEsfVec3f;

// ---- children of Transform and Group ----

bool isAncestorOrSelf(const QeObj *candidate, const QeObj *obj) {
    // The walk starts at obj itself, so an object counts as its own ancestor. With A above B above
    // C, candidate A and obj C give true, while candidate C and obj A give false. A null obj gives
    // false.
    for (const QeObj *o = obj; o; o = o->parent)
        if (o == candidate) return true;
    return false;
}

// The node types whose records the world keeps in its lists, never as scene
// objects: a value of one of them cannot be a child.
constexpr int kRecordTypes[] = {
    qeGEvrmlNone,
    qeGEvrmlAppearance,
    qeGEvrmlAudioClip,
    qeGEvrmlBackground,
    qeGEvrmlColor,
    qeGEvrmlColorInterpolator,
    qeGEvrmlCoordinate,
    qeGEvrmlCoordinateInterpolator,
    qeGEvrmlFontStyle,
    qeGEvrmlImageTexture,
    qeGEvrmlMaterial,
    qeGEvrmlMovieTexture,
    qeGEvrmlNavigationInfo,
    qeGEvrmlNormal,
    qeGEvrmlNormalInterpolator,
    qeGEvrmlOrientationInterpolator,
    qeGEvrmlPixelTexture,
    qeGEvrmlPositionInterpolator,
    qeGEvrmlScalarInterpolator,
    qeGEvrmlScript,
    qeGEvrmlTextureTransform,
    qeGEvrmlTextureCoordinate,
    qeGEvrmlTimeSensor,
    qeGEvrmlWorldInfo,
    qeGEvrmlPROTO,
    qeGEvrmlEXTERNPROTO,
    qeGEvrmlROUTE,
    qeGEvrmlDazu_Appearance,
    qeGEvrmlDazu_WorldInfo,
    qeGEvrmlDazu_NavigationInfo,
};

// A code outside 1 to qeGEvrmlMax is treated as a record, so an unknown type is never cast to a
// scene object. Zero falls under this too, and a caller that wants to accept it has to test for it
// first, as qeGFisObjectNode does.
bool isRecordType(int type) {
    if (type <= 0 || type > qeGEvrmlMax) return true;
    for (int t : kRecordTypes)
        if (t == type) return true;
    return false;
}

} // namespace

// A Shape answers 0 because its node is a record and not the object itself, although childOf can
// still reach the object through the record's owner. Type 0 is let through before isRecordType
// would turn it down.
int qeGFisObjectNode(const QeNode *node) {
    if (!node) return 0;
    const int type = node->vrmlType;
    return type == 0 || (type != qeGEvrmlShape && !isRecordType(type));
}

namespace {

// The scene object a node of an MFNode value stands for: the object itself,
// or for a Shape record the object built for its geometry. Null for a null
// node; null after a warning for a record of another kind, a Shape without
// its object, or an object of another world.
QeObj *childOf(QeNode *node, const QeObj *parent, const char *setName) {
    // An empty slot in the list is no error, so it is passed over without the warning that the
    // cases below give.
    if (!node) return nullptr;
    QeObj *child = nullptr;
    // A Shape node must not be cast to a scene object, because its memory is a QeMwShape. The
    // object is taken from the record's owner, which may still be null and then ends in the
    // warning below.
    if (node->vrmlType == qeGEvrmlShape)
        child = reinterpret_cast<QeMwShape *>(node)->owner;
    else if (!isRecordType(node->vrmlType))
        child = objOf(node);
    // Both ways of having no object meet here: a record type, for which child was never set, and a
    // Shape whose owner is null.
    if (!child) {
        // The name can be null for a type without one, and "%s" must not be given a null pointer,
        // hence the "?" in the warning.
        const char *type = qeGFgetVrmlTypeName(node->vrmlType);
        qeLogWarning("%s : a %s node is no object; it is skipped.", setName, type ? type : "?");
        return nullptr;
    }
    // takeFromItsPlace works on the child's world and removeChildren on the parent's. This test
    // makes the two the same, so a child is looked up in and taken from the right detachedObjs
    // list.
    if (child->node.world != parent->node.world) {
        qeLogWarning("%s : an object of another world is skipped.", setName);
        return nullptr;
    }
    return child;
}

// Whether the object lies in a subtree that removeChildren took out.
bool isDetached(const QeObj *obj) {
    // The detachedObjs list names just the tops of the subtrees taken out. An object deep inside
    // one is recognised by climbing to its root and looking that up.
    const QeObj *root = obj;
    while (root->parent)
        root = root->parent;
    // A root without a parent may also be an ordinary top object of the scene, so a missing parent
    // proves nothing and the list has to decide. Without a world the answer is false.
    QeWorld *world = root->node.world;
    return world && qeIsQeObjInQeMFObj(&world->detachedObjs, root);
}

// Takes a child from where it stands: from the world's detached objects, or
// out of the viewer and out of its parent or the top list. 0 or -1.
int takeFromItsPlace(QeObj *child) {
    QeWorld *world = child->node.world;
    // A detached child has already left the viewer and the tree, so dropping its list entry is all
    // that is needed. The parent is tested first because a child that has one stands in the tree.
    if (!child->parent && world && qeIsQeObjInQeMFObj(&world->detachedObjs, child))
        return qeRemoveQeObjFromQeMFObj(&world->detachedObjs, child);
    // The viewer goes first, while the child still hangs in its place. If that fails the tree step
    // is not tried and the caller gets -1.
    if (qeRemoveObjFromViewer(child) != 0) return -1;
    return qeRemoveQeObj(child);
}

// The object's tree leaves the viewer, each node joins its children, and the
// tree is built again. A node already among the children stays where it is;
// one that stands elsewhere in the scene, or that removeChildren took out, is
// moved here, so that no object ever has two owners; the object itself or one
// of its ancestors would close a loop and is refused.
int addChildren(QeObj *obj, const QeMFNode *nodes, const char *setName) {
    // The whole object leaves the viewer before its child list changes, and a failure here ends
    // the call with the child list as it was.
    int status = qeRemoveObjFromViewer(obj);
    if (status != 0) return status;
    // The loop ends early on a failed qeAddChild alone. Nodes that are refused or cannot be taken
    // give a warning and leave status at 0: of three nodes with the second refused, the first and
    // third are added and the call can still succeed.
    for (int32_t i = 0; i < nodes->count && status == 0; ++i) {
        QeObj *child = childOf(static_cast<QeNode *>(nodes->values[i]), obj, setName);
        // The parent test also covers a node named twice in one value: by its second turn it is
        // already a child of obj and is passed over.
        if (!child || child->parent == obj) continue;
        // This test has to come before takeFromItsPlace. An ancestor taken out first would carry
        // obj away with it, and adding it below obj would make a ring that the parent walks in
        // this code never leave.
        if (isAncestorOrSelf(child, obj)) {
            qeLogWarning("%s : an object cannot become a child of itself.", setName);
            continue;
        }
        // The child must be free of its old parent or list before qeAddChild links it here,
        // otherwise two places would hold the same object.
        if (takeFromItsPlace(child) != 0) {
            qeLogWarning("%s : fail to take a child from its place.", setName);
            continue;
        }
        status = qeAddChild(obj, child);
    }
    // The identity in the object's own frame refreshes the cached world
    // transforms of the new children and queues the object.
    QeRotateTrans identity;
    qeRTidentity(&identity);
    qeObjectRotateTrans(obj, &identity, QE_COORD_OWN, 1);
    // A group that is itself out of the tree is not drawn.
    const int built = isDetached(obj) ? 0 : qeAddObjToViewer(obj);
    // The rebuild runs even after a failed add, since the object left the viewer at the top and
    // the children it has must come back. The add's status is reported before the rebuild's.
    return status != 0 ? status : built;
}

// Each child named leaves the viewer and the tree: it no longer picks,
// collides or counts in the object's box, and a later rebuild of the tree
// does not bring it back. The world keeps it (and frees it with itself)
// until addChildren takes it back. A node that is not a child of the object
// is left alone.
int removeChildren(QeObj *obj, const QeMFNode *nodes, const char *setName) {
    // The world owns the list that keeps children once they are out. An object without a world
    // therefore removes nothing and still answers 0.
    QeWorld *world = obj->node.world;
    int status = 0;
    for (int32_t i = 0; i < nodes->count; ++i) {
        QeObj *child = childOf(static_cast<QeNode *>(nodes->values[i]), obj, setName);
        // The parent test makes a second mention of the same child harmless: after the first
        // removal its parent is no longer obj.
        if (!child || child->parent != obj || !world) continue;
        // Kept first, so that a child is never out of the tree and unowned.
        if (qeAddQeObjToQeMFObj(&world->detachedObjs, child) != 0) {
            // The child could not be listed, so it stays in the tree, where it still has an owner.
            // The loop goes on to the next node.
            status = -5;
            continue;
        }
        // The || stops at the first failure, so a child that could not leave the viewer is not
        // unlinked from the tree either.
        if (qeRemoveObjFromViewer(child) != 0 || qeRemoveQeObj(child) != 0) {
            // Takes back the entry made just above. A child that did not leave the tree must not
            // remain listed, or it would have two owners, and the world frees what it keeps in the
            // list.
            qeRemoveQeObjFromQeMFObj(&world->detachedObjs, child);
            qeLogWarning("%s : fail to take a child out.", setName);
            status = -1;
        }
    }
    // Unlike addChildren, a failure does not end the loop, and the last one is the answer: a -5
    // followed by a -1 gives -1, while a later success does not clear an earlier error.
    return status;
}

// ---- Transform ----

constexpr FieldRow kTransformRows[] = {
    {qeGEfieldAddChildren, qeGEmfNode, Set::apply, Get::invalid},
    {qeGEfieldBboxCenter, kSF3, Set::model, Get::model},
    {qeGEfieldBboxSize, kSF3, Set::model, Get::model},
    {qeGEfieldChildren, qeGEmfNode, Set::model, Get::model},
    {qeGEfieldCenter, kSF3, Set::apply, Get::give},
    {qeGEfieldRemoveChildren, qeGEmfNode, Set::apply, Get::invalid},
    {qeGEfieldRotation, qeGEsfRotation, Set::apply, Get::give},
    {qeGEfieldScale, kSF3, Set::apply, Get::give},
    {qeGEfieldScaleOrientation, qeGEsfRotation, Set::apply, Get::give},
    {qeGEfieldTranslation, kSF3, Set::apply, Get::give},
};
// Seven rows ask for Set::apply. Six of them have a case in qeGFsetTransformField and translation
// is its default, so a new apply row without a case of its own would be stored as a translation.
const Handler kTransform{"qeGFsetTransformField", "qeGFgetTransformField", "Transform",
                         kTransformRows};

// A rotation whose axis has no length is reported; the object refuses it.
int setRotation(QeObj *obj, const QeSFRotation *value) {
    QeSFRotation r = *value; // the sender's value stays as it was sent
    QeSFVec3f axis{r.x, r.y, r.z};
    // A sent axis of (0, 3, 4) becomes (0, 0.6, 0.8), and the angle is not touched. When the axis
    // cannot be normalized, r keeps the sent numbers and goes on to setQeObjRotation, whose answer
    // becomes the result.
    if (qeVec3normalize(&axis) != 0)
        qeGFmessageLog(215, "Transform", fieldName(qeGEfieldRotation));
    else
        r.x = axis.x, r.y = axis.y, r.z = axis.z;
    return setQeObjRotation(obj, &r);
}

// ---- Group ----

constexpr FieldRow kGroupRows[] = {
    {qeGEfieldAddChildren, qeGEmfNode, Set::apply, Get::notImplemented},
    {qeGEfieldBboxCenter, kSF3, Set::model, Get::notImplemented},
    {qeGEfieldBboxSize, kSF3, Set::model, Get::notImplemented},
    {qeGEfieldChildren, qeGEmfNode, Set::model, Get::notImplemented},
    {qeGEfieldRemoveChildren, qeGEmfNode, Set::apply, Get::notImplemented},
};
// Just addChildren and removeChildren carry Set::apply, which is what lets the setter's lambda
// choose between the two with one comparison.
const Handler kGroup{"qeGFsetGroupField", "qeGFgetGroupField", "Group", kGroupRows};

// ---- LOD, Switch, Billboard ----

constexpr FieldRow kLODRows[] = {
    {qeGEfieldCenter, kSF3, Set::apply, Get::give},
    {qeGEfieldLevel, qeGEmfNode, Set::model, Get::model},
    {qeGEfieldRange, qeGEmfFloat, Set::apply, Get::give},
};
const Handler kLOD{"qeGFsetLODField", "qeGFgetLODField", "LOD", kLODRows};

// whichChoice is the one row with apply and give, so the Switch lambdas do not look at the id they
// receive.
constexpr FieldRow kSwitchRows[] = {
    {qeGEfieldChoice, qeGEmfNode, Set::model, Get::model},
    {qeGEfieldWhichChoice, qeGEsfInt32, Set::apply, Get::give},
};
const Handler kSwitch{"qeGFsetSwitchField", "qeGFgetSwitchField", "Switch", kSwitchRows};

// axisOfRotation is the one row that reaches the Billboard lambdas. They ignore the id, so a
// second apply or give row would need a real choice there.
constexpr FieldRow kBillboardRows[] = {
    {qeGEfieldAddChildren, qeGEmfNode, Set::notImplemented, Get::invalid},
    {qeGEfieldAxisOfRotation, kSF3, Set::apply, Get::give},
    {qeGEfieldBboxCenter, kSF3, Set::notImplemented, Get::notImplemented},
    {qeGEfieldBboxSize, kSF3, Set::notImplemented, Get::notImplemented},
    {qeGEfieldChildren, qeGEmfNode, Set::notImplemented, Get::notImplemented},
    {qeGEfieldRemoveChildren, qeGEmfNode, Set::notImplemented, Get::invalid},
};
const Handler kBillboard{"qeGFsetBillboardField", "qeGFgetBillboardField", "Billboard",
                         kBillboardRows};

// ---- Viewpoint and PerspectiveCamera ----

constexpr FieldRow kViewpointRows[] = {
    {qeGEfieldBind, qeGEsfBool, Set::apply, Get::invalid},
    {qeGEfieldSet_bind, qeGEsfBool, Set::apply, Get::invalid},
    {qeGEfieldBindTime, qeGEsfTime, Set::invalid, Get::give},
    {qeGEfieldDescription, qeGEsfString, Set::apply, Get::give},
    {qeGEfieldFieldOfView, qeGEsfFloat, Set::apply, Get::give},
    {qeGEfieldIsBound, qeGEsfBool, Set::invalid, Get::give},
    {qeGEfieldJump, qeGEsfBool, Set::apply, Get::give},
    {qeGEfieldOrientation, qeGEsfRotation, Set::apply, Get::give},
    {qeGEfieldPosition, kSF3, Set::apply, Get::give},
    {qeGEfieldSnapshot, qeGEsfBool, Set::apply, Get::invalid},
};
// isBound and bindTime can be read but not set, and the bind fields can be set but not read: a
// sender asks for binding through the one pair and sees its outcome through the other.
const Handler kViewpoint{"qeGFsetViewpointField", "qeGFgetViewpointField", "Viewpoint",
                         kViewpointRows};

// The object's camera leaf, or null after "%s : no camera leaf.".
QePerspectiveCamera *cameraLeafOf(QeObj *obj, const char *name) {
    // The type must be tested before the cast, because leaf can point to a light or a fog just as
    // well.
    if (obj->leaf && obj->leaf->type == QE_LEAF_PERSPECTIVE_CAMERA)
        return static_cast<QePerspectiveCamera *>(obj->leaf);
    qeLogWarning("%s : no camera leaf.", name);
    return nullptr;
}

// The camera table and its list are tested before qeGetBoundCamera is asked. A world that has
// neither gives false, as does an object without a world.
bool isBoundCamera(QeObj *obj) {
    QeWorld *world = obj->node.world;
    return world && world->cameraTable && world->cameraTable->list &&
           qeGetBoundCamera(world) == obj;
}

// Binding moves the person beside the bound camera, and onto it for a jump;
// the person follows whatever is bound now even when the binding failed,
// and the failure is the answer.
int bindViewpoint(QeObj *obj, const QePerspectiveCamera *leaf, int32_t on) {
    // Exactly 1 binds and any other number unbinds. The result is kept aside because the person
    // has to be moved before returning.
    const int result = on == 1 ? qeGFbindCamera(obj) : qeGFunbindCamera(obj);
    if (QeWorld *world = obj->node.world) {
        const QeFieldSeam &seam = qeFieldSeam();
        // The person is attached first and then adjusted, so that the jump goes to the camera that
        // is bound after this call. On an unbind that may be another camera than obj, yet it is
        // the jump flag of obj's own leaf that decides.
        seam.attachPersonToBoundCamera(world);
        if (leaf->jump == 1) seam.adjustPersonToBoundCamera(world);
    }
    return result;
}

// A viewpoint of the system's own kind (its head carries a type name) renders
// its view and sends the picture as snapped_image.
int takeSnapshot(QeObj *obj, QePerspectiveCamera *leaf, int32_t on) {
    // A value of 0 asks for no picture and is answered with -1, the same answer a node without a
    // type name gets.
    if (on != 1 || !obj->node.typeName) return -1;
    // The picture is written into the leaf's own snapshot, and the event below is filled from
    // there, so the rendering must have succeeded before the event is built.
    if (qeFieldSeam().takeSnapshot(obj, &leaf->snapshot) != 0) return -1;
    QeMwEvent event;
    qeGFinitQeMwEvent(&event);
    // The viewpoint is the sender as well as the node passed to qeGFsendEvent, so the picture
    // travels along whatever leads out of this node.
    event.sender = &obj->node;
    event.fieldId = qeGEfieldSnapped_image;
    if (qeGFsetEventValue(&event, qeGEsfImage, &leaf->snapshot) != 0) return -1;
    // The result is saved so that the event can be cleared once it has been sent and before the
    // function returns.
    const int result = qeGFsendEvent(&obj->node, &event);
    qeGFclearQeMwEvent(&event);
    return result;
}

// Takes the fields that do not bind. Description, angle and jump are kept in the camera leaf,
// while orientation and position belong to the object that carries it, which is why both pointers
// are needed.
int applyViewpoint(QeObj *obj, QePerspectiveCamera *leaf, int fieldId, void *value) {
    switch (fieldId) {
    case qeGEfieldDescription:
        return replaceText(&leaf->description, static_cast<const char *>(value), kViewpoint.setName,
                           "description");
    case qeGEfieldFieldOfView:
        leaf->heightAngle = *static_cast<const float *>(value);
        return 0;
    case qeGEfieldJump:
        leaf->jump = *static_cast<const int32_t *>(value);
        return 0;
    case qeGEfieldOrientation:
        return setQeObjRotation(obj, static_cast<const QeSFRotation *>(value));
    case qeGEfieldPosition:
        return setQeObjTranslation(obj, static_cast<const QeSFVec3f *>(value));
    default: // snapshot
        return takeSnapshot(obj, leaf, *static_cast<const int32_t *>(value));
    }
}

// ---- lights ----

enum : unsigned {
    // One bit for each kind, so that a row can name several kinds in one mask. Placed is 2 | 4 = 6
    // and aimed is 1 | 4 = 5: a point light (2) shares a bit with 6 but none with 5, so it has a
    // location and no direction.
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightSpot = 4,
    kLightPlaced = kLightPoint | kLightSpot,      // location, attenuation, radius
    kLightAimed = kLightDirectional | kLightSpot, // direction
};

// Light fields; the attribute codes of those the renderer keeps come from
// lightAttribute.
constexpr FieldRow kLightRows[] = {
    {qeGEfieldAmbientIntensity, qeGEsfFloat, Set::apply, Get::give},
    {qeGEfieldAttenuation, kSF3, Set::apply, Get::give, kLightPlaced},
    {qeGEfieldBeamWidth, qeGEsfFloat, Set::apply, Get::give, kLightSpot},
    {qeGEfieldColor, qeGEsfColor, Set::apply, Get::give},
    {qeGEfieldCutOffAngle, qeGEsfFloat, Set::apply, Get::give, kLightSpot},
    {qeGEfieldDirection, kSF3, Set::apply, Get::give, kLightAimed},
    {qeGEfieldIntensity, qeGEsfFloat, Set::apply, Get::give},
    {qeGEfieldLocation, kSF3, Set::apply, Get::give, kLightPlaced},
    {qeGEfieldOn, qeGEsfBool, Set::apply, Get::give},
    {qeGEfieldRadius, qeGEsfFloat, Set::apply, Get::give, kLightPlaced},
};
// The three light handlers share one row table and differ in their names and kind bit. A field
// added to kLightRows without a mask is offered by all three.
const Handler kDirectionalLight{"qeGFsetDirectionalLightField", "qeGFgetDirectionalLightField",
                                "DirectionalLight", kLightRows, kLightDirectional};
const Handler kPointLight{"qeGFsetPointLightField", "qeGFgetPointLightField", "PointLight",
                          kLightRows, kLightPoint};
const Handler kSpotLight{"qeGFsetSpotLightField", "qeGFgetSpotLightField", "SpotLight", kLightRows,
                         kLightSpot};

// The light attribute code of a field the renderer keeps; -1 for the others.
int lightAttribute(int fieldId) {
    // Callers test for a code of 0 or more, so -1 is free to mean that the field is kept
    // elsewhere: in the leaf, or in the object's translation or rotation.
    switch (fieldId) {
    case qeGEfieldOn:
        return QE_LIGHT_ON;
    case qeGEfieldIntensity:
        return QE_LIGHT_INTENSITY;
    case qeGEfieldColor:
        return QE_LIGHT_COLOR;
    case qeGEfieldCutOffAngle:
        return QE_LIGHT_CUT_OFF_ANGLE;
    default:
        return -1;
    }
}

// The last branch takes whatever is neither point nor spot, so a new kind of light needs its own
// test here or it would be looked up as a directional light.
int leafTypeOf(const Handler &h) {
    return h.kind == kLightPoint  ? QE_LEAF_POINT_LIGHT
           : h.kind == kLightSpot ? QE_LEAF_SPOT_LIGHT
                                  : QE_LEAF_DIRECTIONAL_LIGHT;
}

// The object's light leaf of the handler's kind, or null after "%s : no light leaf.".
QeLightLeaf *lightLeafOf(QeObj *obj, const Handler &h, const char *name) {
    // The leaf must be of exactly the handler's kind. leafField later picks the struct by the
    // leaf's type, while the rows were sorted by the handler's kind, so the two have to agree.
    if (obj->leaf && obj->leaf->type == leafTypeOf(h)) return static_cast<QeLightLeaf *>(obj->leaf);
    qeLogWarning("%s : no light leaf.", name);
    return nullptr;
}

// Where a field kept in the leaf alone lives (ambientIntensity, attenuation,
// radius, beamWidth), and the leaf's direction field; the rows have already
// sorted out the fields a light does not have.
void *leafField(QeLightLeaf *leaf, int fieldId) {
    auto *point = static_cast<QePointLight *>(leaf);
    auto *spot = static_cast<QeSpotLight *>(leaf);
    // Attenuation and radius exist in both the point and the spot struct, each with its own
    // member, so the leaf's type picks which one is meant.
    const bool isSpot = leaf->type == QE_LEAF_SPOT_LIGHT;
    switch (fieldId) {
    case qeGEfieldAttenuation:
        return isSpot ? &spot->attenuation : &point->attenuation;
    case qeGEfieldRadius:
        return isSpot ? &spot->radius : &point->radius;
    case qeGEfieldBeamWidth:
        return &spot->beamWidth;
    // No point light arrives here, as the direction row is masked with kLightAimed. A leaf that is
    // not a spot must therefore be directional.
    case qeGEfieldDirection:
        return isSpot ? &spot->direction : &static_cast<QeDirectionalLight *>(leaf)->direction;
    default:
        return &leaf->ambientIntensity;
    }
}

int setLightField(const Handler &h, QeNode *node, int fieldId, int dataType, void *value) {
    QeObj *obj = objOf(node);
    qeClearBoundingCube(obj);
    QeLightLeaf *leaf = lightLeafOf(obj, h, h.setName);
    if (!leaf) return -1;
    return dispatchSet(h, fieldId, dataType, value, [&](int id, void *v) {
        // The renderer's fields are handled first and need no storage in the leaf. The answer of
        // qeSetLightAttribute is not passed on, so the sender gets 0 for a refused value too.
        if (const int code = lightAttribute(id); code >= 0) {
            qeSetLightAttribute(obj, code, v); // the renderer's refusal keeps the old value
            return 0;
        }
        // A light has no location of its own: it shines from where its object stands, so setting
        // the location moves the object.
        if (id == qeGEfieldLocation) return setQeObjTranslation(obj, static_cast<QeSFVec3f *>(v));
        if (id == qeGEfieldDirection) {
            // The direction lives in the object's rotation.
            QeRotateTrans m;
            // The direction becomes a matrix, the matrix an axis and angle, and that the object's
            // rotation. getLightField goes the other way by turning (0, 0, -1) with the object's
            // rotation, so both must keep to the same resting direction.
            qePFmakeDirectionMatrix(static_cast<const QeSFVec3f *>(v), &m);
            QeSFRotation r;
            qeMat3toRotation(&m.r, &r);
            return setQeObjRotation(obj, &r);
        }
        // Copies as many bytes as the data type takes: a whole vector for attenuation, a single
        // float for radius, beamWidth and ambientIntensity. leafField must therefore return a
        // member of that very type.
        std::memcpy(leafField(leaf, id), v, getVRMLFieldSize(dataType));
        return 0;
    });
}

int getLightField(const Handler &h, QeNode *node, int fieldId, int *dataType, void **value) {
    QeObj *obj = objOf(node);
    QeLightLeaf *leaf = lightLeafOf(obj, h, h.getName);
    if (!leaf) return -1;
    return dispatchGet(h, fieldId, dataType, value, [&](int id, void **out) {
        if (const int code = lightAttribute(id); code >= 0)
            return qeGetLightAttribute(obj, code, out);
        if (id == qeGEfieldLocation) return handOut(out, &obj->translation);
        if (id == qeGEfieldDirection) {
            // The leaf's direction member serves as the place for the answer, because the caller
            // receives a pointer that must outlive this call. It is worked out anew at each read,
            // and the next read overwrites it.
            auto *dir = static_cast<QeSFVec3f *>(leafField(leaf, id));
            *dir = QeSFVec3f{0, 0, -1};
            // An unrotated light answers (0, 0, -1), and one turned half a circle about the y axis
            // answers (0, 0, 1).
            QeRotateTrans rt;
            getQeObjRT(&rt, obj);
            qeVec3mulMat3Self(&rt.r, dir);
            return handOut(out, dir);
        }
        return handOut(out, leafField(leaf, id));
    });
}

// ---- Fog ----

constexpr FieldRow kFogRows[] = {
    {qeGEfieldBind, qeGEsfBool, Set::notImplemented, Get::invalid},
    {qeGEfieldSet_bind, qeGEsfBool, Set::notImplemented, Get::invalid},
    {qeGEfieldColor, qeGEsfColor, Set::apply, Get::give},
    {qeGEfieldFogType, qeGEsfString, Set::apply, Get::give},
    {qeGEfieldIsBound, qeGEsfBool, Set::invalid, Get::notImplemented},
    {qeGEfieldVisibilityRange, qeGEsfFloat, Set::apply, Get::give},
};
const Handler kFog{"qeGFsetFogField", "qeGFgetFogField", "Fog", kFogRows};

QeFog *fogLeafOf(QeObj *obj, const char *name) {
    if (obj->leaf && obj->leaf->type == QE_LEAF_FOG) return static_cast<QeFog *>(obj->leaf);
    qeLogWarning("%s : no fog leaf.", name);
    return nullptr;
}

// ---- Background ----

constexpr FieldRow kBackgroundRows[] = {
    {qeGEfieldBackUrl, qeGEmfString, Set::apply, Get::give},
    {qeGEfieldBottomUrl, qeGEmfString, Set::apply, Get::give},
    {qeGEfieldFrontUrl, qeGEmfString, Set::apply, Get::give},
    {qeGEfieldLeftUrl, qeGEmfString, Set::apply, Get::give},
    {qeGEfieldRightUrl, qeGEmfString, Set::apply, Get::give},
    {qeGEfieldTopUrl, qeGEmfString, Set::apply, Get::give},
    {qeGEfieldBind, qeGEsfBool, Set::notImplTight, Get::notImplemented},
    {qeGEfieldSet_bind, qeGEsfBool, Set::notImplTight, Get::invalid},
    {qeGEfieldIsBound, qeGEsfBool, Set::invalid, Get::notImplemented},
    {qeGEfieldGroundAngle, qeGEmfFloat, Set::apply, Get::give},
    {qeGEfieldSkyAngle, qeGEmfFloat, Set::apply, Get::give},
    {qeGEfieldGroundColor, qeGEmfColor, Set::apply, Get::give},
    {qeGEfieldSkyColor, qeGEmfColor, Set::apply, Get::give},
};
// Ten rows carry apply: six sides, found through sideOf, then two angle lists and two colour
// lists. The setter's last line and the getter's default both stand for skyColor.
const Handler kBackground{"qeGFsetBackgroundField", "qeGFgetBackgroundField", "Background",
                          kBackgroundRows};

// The side a URL field names; null for the other fields.
MFUrlHash *sideOf(QeBackground *bg, int fieldId) {
    // Null is an expected answer here. The setter and the getter ask this first and go on to the
    // angles and colours when no side is named.
    switch (fieldId) {
    case qeGEfieldBackUrl:
        return &bg->backUrl;
    case qeGEfieldBottomUrl:
        return &bg->bottomUrl;
    case qeGEfieldFrontUrl:
        return &bg->frontUrl;
    case qeGEfieldLeftUrl:
        return &bg->leftUrl;
    case qeGEfieldRightUrl:
        return &bg->rightUrl;
    case qeGEfieldTopUrl:
        return &bg->topUrl;
    default:
        return nullptr;
    }
}

// strcmp must not be given a null pointer. A missing URL is compared as an empty text, so two
// missing ones count as equal.
const char *textOr(const char *text) {
    return text ? text : "";
}

// The side keeps its pictures when it has as many URLs and the first is the same.
bool isSameBackgroundUrl(const MFUrlHash *side, const QeMFString *urls) {
    // Just the count and the first URL are compared. Lists {a, b} and {a, c} count as the same,
    // {a} and {a, b} do not, and two empty lists do.
    if (side->count != urls->count) return false;
    if (urls->count < 1) return true;
    return std::strcmp(textOr(side->entries[0] ? side->entries[0]->url : nullptr),
                       textOr(urls->values[0])) == 0;
}

// The side's first entry whose URL is url, or null.
QeUrlHash *findBackgroundUrlHash(const MFUrlHash *side, const char *url) {
    // Slots without an entry are passed over. The url must not be null, which the caller ensures
    // with textOr.
    for (int32_t i = 0; i < side->count; ++i)
        if (side->entries[i] && std::strcmp(textOr(side->entries[i]->url), url) == 0)
            return side->entries[i];
    return nullptr;
}

// ---- NavigationInfo ----

constexpr FieldRow kNavigationInfoRows[] = {
    {qeGEfieldAvatarSize, qeGEmfFloat, Set::apply, Get::give},
    {qeGEfieldBind, qeGEsfBool, Set::notImplemented, Get::notImplemented},
    {qeGEfieldSet_bind, qeGEsfBool, Set::notImplemented, Get::invalid},
    {qeGEfieldHeadlight, qeGEsfBool, Set::apply, Get::give},
    {qeGEfieldSpeed, qeGEsfFloat, Set::apply, Get::give},
    {qeGEfieldType, qeGEmfString, Set::apply, Get::give},
    {qeGEfieldVisibilityLimit, qeGEsfFloat, Set::apply, Get::give},
};
const Handler kNavigationInfo{"qeGFsetNavigationInfoField", "qeGFgetNavigationInfoField",
                              "NavigationInfo", kNavigationInfoRows};

// NavigationInfo values live in the world and not in the node, so without a world there is nothing
// to read or write and the callers return -1.
QeWorld *worldOf(QeNode *node, const char *name) {
    if (!node->world) qeLogWarning("%s : no world.", name);
    return node->world;
}

// ---- registration ----

struct Access {
    int vrmlType;             // node type
    QeNodeFieldSetter setter; // its setter
    QeNodeFieldGetter getter; // its getter
};

} // namespace

// ---- Transform and Group ----

int qeGFsetTransformField(QeNode *node, int fieldId, int dataType, void *value) {
    QeObj *obj = objOf(node);
    // The box is dropped before the field is even looked at, so a refused field clears it as well.
    // It has to go because the children and the transform both decide how much space the object
    // takes.
    qeClearBoundingCube(obj);
    return dispatchSet(kTransform, fieldId, dataType, value, [&](int id, void *v) {
        switch (id) {
        case qeGEfieldAddChildren:
            return addChildren(obj, static_cast<const QeMFNode *>(v), kTransform.setName);
        case qeGEfieldRemoveChildren:
            return removeChildren(obj, static_cast<const QeMFNode *>(v), kTransform.setName);
        case qeGEfieldCenter:
            return setQeObjCenter(obj, static_cast<const QeSFVec3f *>(v));
        case qeGEfieldRotation:
            return setRotation(obj, static_cast<const QeSFRotation *>(v));
        case qeGEfieldScale:
            return setQeObjScale(obj, static_cast<const QeSFVec3f *>(v));
        case qeGEfieldScaleOrientation:
            return setQeObjScaleOrientation(obj, static_cast<const QeSFRotation *>(v));
        default: // translation
            return setQeObjTranslation(obj, static_cast<const QeSFVec3f *>(v));
        }
    });
}

int qeGFgetTransformField(QeNode *node, int fieldId, int *dataType, void **value) {
    QeObj *obj = objOf(node);
    return dispatchGet(kTransform, fieldId, dataType, value, [&](int id, void **out) {
        switch (id) {
        case qeGEfieldCenter:
            // The address passed on is that of the object's own member, so no copy is made here
            // and the caller should treat the value as the object's.
            return handOut(out, &obj->center);
        case qeGEfieldRotation:
            return handOut(out, &obj->rotation);
        case qeGEfieldScale:
            return handOut(out, &obj->scale);
        case qeGEfieldScaleOrientation:
            return handOut(out, &obj->scaleOrientation);
        default: // translation
            return handOut(out, &obj->translation);
        }
    });
}

int qeGFsetGroupField(QeNode *node, int fieldId, int dataType, void *value) {
    QeObj *obj = objOf(node);
    qeClearBoundingCube(obj);
    return dispatchSet(kGroup, fieldId, dataType, value, [&](int id, void *v) {
        const auto *nodes = static_cast<const QeMFNode *>(v);
        // The test is enough because the rows let no other id through. Anything but addChildren is
        // taken as a removal.
        return id == qeGEfieldAddChildren ? addChildren(obj, nodes, kGroup.setName)
                                          : removeChildren(obj, nodes, kGroup.setName);
    });
}

int qeGFgetGroupField(QeNode *node, int fieldId, int *dataType, void **value) {
    // Every field of the row table is refused before a value is wanted.
    return dispatchGet(kGroup, fieldId, dataType, value, [](int, void **) { return -1; });
}

// ---- LOD, Switch, Billboard ----

int qeGFsetLODField(QeNode *node, int fieldId, int dataType, void *value) {
    QeObj *obj = objOf(node);
    // The centre and the ranges are kept in an extension of the object. Without it the setter
    // stops before the bounding cube is cleared or the object rebuilt.
    auto *lod = extensionOf<QeLOD>(obj, QE_EXT_LOD, kLOD.setName);
    if (!lod) return -1;
    qeClearBoundingCube(obj);
    // The whole dispatch runs inside rebuilding, and the lambda's answer is handed back through
    // it. The Billboard setter is built the same way.
    return rebuilding(obj, [&] {
        return dispatchSet(kLOD, fieldId, dataType, value, [&](int id, void *v) {
            if (id == qeGEfieldRange)
                return qeGFcopyMFFloat(&lod->range, static_cast<QeMFFloat *>(v));
            // The centre is a plain struct and is copied by assignment, while the range list above
            // owns an array and has to go through qeGFcopyMFFloat.
            lod->center = *static_cast<const QeSFVec3f *>(v);
            return 0;
        });
    });
}

int qeGFgetLODField(QeNode *node, int fieldId, int *dataType, void **value) {
    auto *lod = extensionOf<QeLOD>(objOf(node), QE_EXT_LOD, kLOD.getName);
    if (!lod) return -1;
    return dispatchGet(kLOD, fieldId, dataType, value, [&](int id, void **out) {
        return id == qeGEfieldRange ? handOut(out, &lod->range) : handOut(out, &lod->center);
    });
}

int qeGFsetSwitchField(QeNode *node, int fieldId, int dataType, void *value) {
    QeObj *obj = objOf(node);
    qeClearBoundingCube(obj);
    return dispatchSet(kSwitch, fieldId, dataType, value, [&](int, void *v) {
        // The number is handed to qeSetSwitchObjNo as sent, and its answer is the setter's, so a
        // refused number reaches the sender from there.
        return qeSetSwitchObjNo(obj, *static_cast<const int32_t *>(v));
    });
}

int qeGFgetSwitchField(QeNode *node, int fieldId, int *dataType, void **value) {
    QeObj *obj = objOf(node);
    return dispatchGet(kSwitch, fieldId, dataType, value, [&](int, void **out) {
        // A Switch without children has no choice to report. The caller's pointer is set to null,
        // so that it does not keep an older value beside the -1.
        if (!obj->child.head) {
            *out = nullptr;
            qeLogWarning("%s : no child object", kSwitch.getName);
            return -1;
        }
        // The extension is at once the sign that a child is active and the storage of its number,
        // so its address can be handed out directly.
        void *choice = qeGetObjExtension(obj, QE_EXT_WHICH_CHILD);
        if (!choice) {
            qeLogWarning("%s : no active child.", kSwitch.getName);
            return -1;
        }
        return handOut(out, choice);
    });
}

int qeGFsetBillboardField(QeNode *node, int fieldId, int dataType, void *value) {
    QeObj *obj = objOf(node);
    auto *bb = extensionOf<QeExtBillboard>(obj, QE_EXT_BILLBOARD, kBillboard.setName);
    if (!bb) return -1;
    qeClearBoundingCube(obj);
    return rebuilding(obj, [&] {
        return dispatchSet(kBillboard, fieldId, dataType, value, [&](int, void *v) {
            bb->axisOfRotation = *static_cast<const QeSFVec3f *>(v);
            return 0;
        });
    });
}

int qeGFgetBillboardField(QeNode *node, int fieldId, int *dataType, void **value) {
    auto *bb = extensionOf<QeExtBillboard>(objOf(node), QE_EXT_BILLBOARD, kBillboard.getName);
    if (!bb) return -1;
    return dispatchGet(kBillboard, fieldId, dataType, value,
                       [&](int, void **out) { return handOut(out, &bb->axisOfRotation); });
}

// ---- Viewpoint ----

int qeGFsetViewpointField(QeNode *node, int fieldId, int dataType, void *value) {
    QeObj *obj = objOf(node);
    qeClearBoundingCube(obj);
    QePerspectiveCamera *leaf = cameraLeafOf(obj, kViewpoint.setName);
    if (!leaf) return -1;
    // Binding is told apart by the requested id because it matters twice: it picks the function
    // inside the lambda, and it holds back the person step after the dispatch.
    const bool binding = fieldId == qeGEfieldBind || fieldId == qeGEfieldSet_bind;
    // The result waits while the person is moved. The jump flag is read after the dispatch, so
    // setting jump to 1 on the bound viewpoint moves the person in the same call.
    const int result = dispatchSet(kViewpoint, fieldId, dataType, value, [&](int id, void *v) {
        // bindViewpoint attaches and adjusts the person itself, which is why the step below leaves
        // out the binding fields; otherwise the person would be adjusted twice.
        if (binding) return bindViewpoint(obj, leaf, *static_cast<const int32_t *>(v));
        return applyViewpoint(obj, leaf, id, v);
    });
    // A change to the bound viewpoint moves the person at once.
    if (!binding && leaf->jump == 1 && isBoundCamera(obj))
        qeFieldSeam().adjustPersonToBoundCamera(obj->node.world);
    return result;
}

int qeGFgetViewpointField(QeNode *node, int fieldId, int *dataType, void **value) {
    QeObj *obj = objOf(node);
    QePerspectiveCamera *leaf = cameraLeafOf(obj, kViewpoint.getName);
    if (!leaf) return -1;
    return dispatchGet(kViewpoint, fieldId, dataType, value, [&](int id, void **out) {
        switch (id) {
        case qeGEfieldBindTime:
            return handOut(out, &leaf->bindTime);
        case qeGEfieldDescription:
            // A string value is the text pointer itself, so it is passed without the address
            // operator that the other fields need.
            return handOut(out, leaf->description);
        case qeGEfieldFieldOfView:
            return handOut(out, &leaf->heightAngle);
        case qeGEfieldIsBound:
            return handOut(out, &leaf->isBound);
        case qeGEfieldJump:
            return handOut(out, &leaf->jump);
        // Orientation and position come from the object and not from the leaf, matching
        // applyViewpoint, which writes them there.
        case qeGEfieldOrientation:
            return handOut(out, &obj->rotation);
        default: // position
            return handOut(out, &obj->translation);
        }
    });
}

// ---- lights ----

int qeGFsetDirectionalLightField(QeNode *node, int fieldId, int dataType, void *value) {
    // The three light setters and the three getters differ just in the Handler they pass, which
    // carries the names for the warnings and the kind that selects rows and leaf type.
    return setLightField(kDirectionalLight, node, fieldId, dataType, value);
}
int qeGFgetDirectionalLightField(QeNode *node, int fieldId, int *dataType, void **value) {
    return getLightField(kDirectionalLight, node, fieldId, dataType, value);
}
int qeGFsetPointLightField(QeNode *node, int fieldId, int dataType, void *value) {
    return setLightField(kPointLight, node, fieldId, dataType, value);
}
int qeGFgetPointLightField(QeNode *node, int fieldId, int *dataType, void **value) {
    return getLightField(kPointLight, node, fieldId, dataType, value);
}
int qeGFsetSpotLightField(QeNode *node, int fieldId, int dataType, void *value) {
    return setLightField(kSpotLight, node, fieldId, dataType, value);
}
int qeGFgetSpotLightField(QeNode *node, int fieldId, int *dataType, void **value) {
    return getLightField(kSpotLight, node, fieldId, dataType, value);
}

// ---- Fog ----

int qeGFsetFogField(QeNode *node, int fieldId, int dataType, void *value) {
    QeObj *obj = objOf(node);
    qeClearBoundingCube(obj);
    QeFog *fog = fogLeafOf(obj, kFog.setName);
    if (!fog) return -1;
    return dispatchSet(kFog, fieldId, dataType, value, [&](int id, void *v) {
        switch (id) {
        case qeGEfieldColor:
            fog->color = *static_cast<const QeSFColor *>(v);
            return 0;
        case qeGEfieldFogType: {
            // A shallow copy's text is its source's: the copy gets its own.
            char *kept = fog->shared ? nullptr : fog->fogType;
            // For a shared fog, replaceText must see null as the old text, since the pointer
            // belongs to the source fog. The borrowed pointer is remembered so that a failure can
            // put it back. For a fog that owns its text, kept and borrowed are the same pointer.
            char *borrowed = fog->fogType;
            fog->fogType = kept;
            if (replaceText(&fog->fogType, static_cast<const char *>(v), kFog.setName,
                            "fog type") != 0) {
                fog->fogType = borrowed;
                return -1;
            }
            // The flag is cleared once the new text is in place. Cleared earlier, a failure would
            // leave the fog holding its source's text while claiming to own it.
            fog->shared = 0;
            return 0;
        }
        default: // visibilityRange
            fog->visibilityRange = *static_cast<const float *>(v);
            return 0;
        }
    });
}

int qeGFgetFogField(QeNode *node, int fieldId, int *dataType, void **value) {
    QeFog *fog = fogLeafOf(objOf(node), kFog.getName);
    if (!fog) return -1;
    return dispatchGet(kFog, fieldId, dataType, value, [&](int id, void **out) {
        if (id == qeGEfieldColor) return handOut(out, &fog->color);
        if (id == qeGEfieldFogType) return handOut(out, fog->fogType);
        return handOut(out, &fog->visibilityRange);
    });
}

// ---- Background ----

int qeGFsetBackgroundTexture(QeWorld *world, MFUrlHash *side, const QeMFString *urls,
                             QeUrlHash *base) {
    // The new list is built completely beside the old one, and side is not touched until every URL
    // has an entry. A load that fails halfway thus leaves the background with its former list.
    MFUrlHash fresh;
    if (int status = qeGFinitMFUrlHash(&fresh, urls->count); status != 0) return status;
    // The comparison must be made now, because side holds the new list by the time the answer is
    // needed.
    const bool same = isSameBackgroundUrl(side, urls);
    for (int32_t i = 0; i < urls->count; ++i) {
        const char *url = textOr(urls->values[i]);
        // An entry the side already has is used again, and just the others are loaded. With a side
        // of {a, b} and new URLs {b, c}, b is reused and c loaded; the first URL differs, so the
        // pictures are rebuilt.
        QeUrlHash *entry = findBackgroundUrlHash(side, url);
        if (!entry) entry = qeWwwLoadFile(url, base);
        if (!entry) {
            qeLogWarning("setBackgroundTexture: qeWwwLoadFile( ) failed.");
            qeGFclearMFUrlHash(&fresh);
            return -1;
        }
        fresh.entries[i] = entry;
        fresh.urls.values[i] = entry->url; // the cache's text, as in every URL list
    }
    // The counts are set after every slot is filled. Reading urls ends here, before side is
    // cleared, which matters when urls is the side's own list as handed out by the getter.
    fresh.count = urls->count;
    fresh.urls.count = urls->count;
    // The old list is released before it is overwritten. The new one may hold some of the same
    // entries, so this relies on the clear leaving the entries themselves alive. Afterwards side
    // owns the arrays of fresh, which is why fresh is not cleared on this path.
    qeGFclearMFUrlHash(side);
    *side = fresh;
    // An unchanged first URL and count spare the costly rebuild, though side has taken over the
    // new list all the same.
    if (same) return 0;
    // The old texture is destroyed before the new background is set. If destroying fails, the
    // second step is left out and its status returned, with side already holding the new URLs.
    int status = qeFieldSeam().destroyWorldBgTexture(world);
    if (status == 0) status = qeWorldSeam().setWorldBackground(world);
    return status;
}

int qeGFsetBackgroundField(QeNode *node, int fieldId, int dataType, void *value) {
    auto *bg = reinterpret_cast<QeBackground *>(node); // the record begins with its head
    const int result = dispatchSet(kBackground, fieldId, dataType, value, [&](int id, void *v) {
        if (MFUrlHash *side = sideOf(bg, id)) {
            // The world may be missing, so it is tested before its ownUrlHash is read. The base
            // passed on is then null.
            QeWorld *world = node->world;
            return qeGFsetBackgroundTexture(world, side, static_cast<const QeMFString *>(v),
                                            world ? world->ownUrlHash : nullptr);
        }
        if (id == qeGEfieldGroundAngle)
            return qeGFcopyMFFloat(&bg->groundAngle, static_cast<QeMFFloat *>(v));
        if (id == qeGEfieldSkyAngle)
            return qeGFcopyMFFloat(&bg->skyAngle, static_cast<QeMFFloat *>(v));
        if (id == qeGEfieldGroundColor)
            return qeGFcopyMFColor(&bg->groundColor, static_cast<QeMFColor *>(v));
        return qeGFcopyMFColor(&bg->skyColor, static_cast<QeMFColor *>(v));
    });
    // The warning covers whatever answer other than 0 the dispatch gives, whether from a row or
    // from the copy or load.
    if (result != 0) qeLogWarning("qeGFsetBackgroundField: EventIn failed");
    return result;
}

int qeGFgetBackgroundField(QeNode *node, int fieldId, int *dataType, void **value) {
    auto *bg = reinterpret_cast<QeBackground *>(node);
    return dispatchGet(kBackground, fieldId, dataType, value, [&](int id, void **out) {
        // What is handed out is the side's list of texts, not its entries. Its strings are those
        // of the entries, so they are not the caller's to free.
        if (MFUrlHash *side = sideOf(bg, id)) return handOut(out, &side->urls);
        switch (id) {
        case qeGEfieldGroundAngle:
            return handOut(out, &bg->groundAngle);
        case qeGEfieldSkyAngle:
            return handOut(out, &bg->skyAngle);
        case qeGEfieldGroundColor:
            return handOut(out, &bg->groundColor);
        default: // skyColor
            return handOut(out, &bg->skyColor);
        }
    });
}

// ---- NavigationInfo ----

int qeGFsetNavigationInfoField(QeNode *node, int fieldId, int dataType, void *value) {
    // The node serves just to find the world, so every NavigationInfo node of one world reads and
    // writes the same values.
    QeWorld *world = worldOf(node, kNavigationInfo.setName);
    if (!world) return -1;
    QeNavigationInfo *nav = &world->navigationInfo;
    return dispatchSet(kNavigationInfo, fieldId, dataType, value, [&](int id, void *v) {
        switch (id) {
        case qeGEfieldAvatarSize:
            return qeGFcopyMFFloat(&nav->avatarSize, static_cast<QeMFFloat *>(v));
        case qeGEfieldHeadlight: {
            // The value is stored before the two calls, as setHeadLight is given the stored flag.
            // The light on the person comes first and the menu follows it.
            nav->headlight = *static_cast<const int32_t *>(v);
            const QeFieldSeam &seam = qeFieldSeam();
            seam.setHeadLight(world->personRoot, nav->headlight);
            seam.updateHeadlightMenu(qeGetCurrentInstance());
            return 0;
        }
        // The sign is dropped, so a sent -2.5 is kept as 2.5. With no world on screen the value is
        // let go and the answer is still 0.
        case qeGEfieldSpeed:
            // The user moves at the speed of the world on screen.
            if (QeWorld *current = qeGetCurrentWorld())
                current->navigationSpeed = std::fabs(*static_cast<const float *>(v));
            return 0;
        case qeGEfieldType: {
            auto *types = static_cast<const QeMFString *>(v);
            // When the getter's own pointer comes back as the value, clearing nav->type would
            // empty the source before it could be copied.
            if (types == &nav->type) return 0; // its own value handed back
            // The old texts go first, so if the copy fails the former types are not brought back.
            qeGFclearMFString(&nav->type);
            return qeGFcopyMFString(&nav->type, types);
        }
        default: // visibilityLimit
            nav->visibilityLimit = *static_cast<const float *>(v);
            return 0;
        }
    });
}

int qeGFgetNavigationInfoField(QeNode *node, int fieldId, int *dataType, void **value) {
    QeWorld *world = worldOf(node, kNavigationInfo.getName);
    if (!world) return -1;
    QeNavigationInfo *nav = &world->navigationInfo;
    return dispatchGet(kNavigationInfo, fieldId, dataType, value, [&](int id, void **out) {
        switch (id) {
        case qeGEfieldAvatarSize:
            return handOut(out, &nav->avatarSize);
        case qeGEfieldHeadlight:
            return handOut(out, &nav->headlight);
        case qeGEfieldSpeed:
            return handOut(out, &world->navigationSpeed);
        case qeGEfieldType:
            return handOut(out, &nav->type);
        default: // visibilityLimit
            return handOut(out, &nav->visibilityLimit);
        }
    });
}

// ---- registration ----

int qeGFregisterObjectFieldAccess() {
    // PerspectiveCamera and Viewpoint share one pair of functions. The geometry types are
    // registered here as well, with functions declared outside this source. A new node type needs
    // a row here to be reached by its type.
    static constexpr Access kAccess[] = {
        {qeGEvrmlPerspectiveCamera, qeGFsetViewpointField, qeGFgetViewpointField},
        {qeGEvrmlViewpoint, qeGFsetViewpointField, qeGFgetViewpointField},
        {qeGEvrmlBackground, qeGFsetBackgroundField, qeGFgetBackgroundField},
        {qeGEvrmlBillboard, qeGFsetBillboardField, qeGFgetBillboardField},
        {qeGEvrmlDirectionalLight, qeGFsetDirectionalLightField, qeGFgetDirectionalLightField},
        {qeGEvrmlFog, qeGFsetFogField, qeGFgetFogField},
        {qeGEvrmlGroup, qeGFsetGroupField, qeGFgetGroupField},
        {qeGEvrmlLOD, qeGFsetLODField, qeGFgetLODField},
        {qeGEvrmlNavigationInfo, qeGFsetNavigationInfoField, qeGFgetNavigationInfoField},
        {qeGEvrmlPointLight, qeGFsetPointLightField, qeGFgetPointLightField},
        {qeGEvrmlSpotLight, qeGFsetSpotLightField, qeGFgetSpotLightField},
        {qeGEvrmlSwitch, qeGFsetSwitchField, qeGFgetSwitchField},
        {qeGEvrmlTransform, qeGFsetTransformField, qeGFgetTransformField},
        {qeGEvrmlBox, qeGFsetBoxField, qeGFgetBoxField},
        {qeGEvrmlCone, qeGFsetConeField, qeGFgetConeField},
        {qeGEvrmlCylinder, qeGFsetCylinderField, qeGFgetCylinderField},
        {qeGEvrmlElevationGrid, qeGFsetElevationGridField, qeGFgetElevationGridField},
        {qeGEvrmlExtrusion, qeGFsetExtrusionField, qeGFgetExtrusionField},
        {qeGEvrmlIndexedFaceSet, qeGFsetIndexedFaceSetField, qeGFgetIndexedFaceSetField},
        {qeGEvrmlIndexedLineSet, qeGFsetIndexedLineSetField, qeGFgetIndexedLineSetField},
        {qeGEvrmlPointSet, qeGFsetPointSetField, qeGFgetPointSetField},
        {qeGEvrmlSphere, qeGFsetSphereField, qeGFgetSphereField},
    };
    // A failed registration does not stop the loop. The remaining types are still registered, and
    // -1 tells that at least one failed without saying which.
    int result = 0;
    for (const Access &a : kAccess)
        if (qeGFregisterNodeFieldAccess(a.vrmlType, a.setter, a.getter) != 0) result = -1;
    return result;
}
