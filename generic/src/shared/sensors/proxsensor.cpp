// proxsensor.cpp: the ProximitySensor leaf and the world's list of its objects.
#include "proxsensor.h"

#include "camera.h"
#include "cascade.h"
#include "event.h"
#include "intersect.h"
#include "message.h"
#include "nodefield.h"
#include "objtrans.h"
#include "qealloc.h"
#include "qeassert.h"
#include "qeftime.h"
#include "qelist.h"
#include "qeobj.h"
#include "qert.h"
#include "sensorleaf.h"
#include "timesensor.h"
#include "vrml.h"
#include "world.h"

namespace {

// One descriptor serves adding, removing and unlisting on delete, so the three work on the same
// world list. The second text is a format whose %s takes the first one.
const QeSensorList kList = {&QeWorld::proximitySensorObjs, "qeGFaddProximitySensor",
                            "%s: can not add ProximitySensor to slist",
                            "qeGFremoveProximitySensor"};

// An unchecked downcast. A null leaf stays null through it, which lets invokeProximitySensor test
// the result before it reads the type.
QeProximitySensor *leafOf(QeObj *obj) {
    return static_cast<QeProximitySensor *>(obj->leaf);
}

// Valid only while node sits at the very start of QeObj, since send passes &obj->node and the
// pointer is turned back into the object here.
QeProximitySensor *leafOf(QeNode *sender) {
    return leafOf(reinterpret_cast<QeObj *>(sender));
}

// Fillers of one route's event, by the route's source field; -1 (no event)
// for a field the group does not send.
int fillTime(QeNode *sender, QeMwEvent *event, int timeField, const double *time) {
    // Read from the leaf at sending time, so the caller must have stored the new state already: an
    // entry then reports 1 and an exit 0.
    const QeSFBool active = leafOf(sender)->isActive ? 1u : 0u;
    if (event->fieldId == timeField) return qeGFsetEventValue(event, qeGEsfTime, time);
    if (event->fieldId == qeGEfieldIsActive) return qeGFsetEventValue(event, qeGEsfBool, &active);
    return -1;
}

int createEventForProximitySensorEnter(QeNode *sender, QeMwEvent *event) {
    return fillTime(sender, event, qeGEfieldEnterTime, &leafOf(sender)->enterTime);
}

int createEventForProximitySensorExit(QeNode *sender, QeMwEvent *event) {
    return fillTime(sender, event, qeGEfieldExitTime, &leafOf(sender)->exitTime);
}

int createEventForProximitySensorPosition(QeNode *sender, QeMwEvent *event) {
    // Both ids stand for the same stored value. Routes from other fields get -1 and so no event in
    // this pass.
    if (event->fieldId != qeGEfieldPosition && event->fieldId != qeGEfieldPosition_changed)
        return -1;
    return qeGFsetEventValue(event, qeGEsfVec3f, &leafOf(sender)->position);
}

int createEventForProximitySensorOrientation(QeNode *sender, QeMwEvent *event) {
    if (event->fieldId != qeGEfieldOrientation && event->fieldId != qeGEfieldOrientation_changed)
        return -1;
    return qeGFsetEventValue(event, qeGEsfRotation, &leafOf(sender)->orientation);
}

int send(QeObj *obj, QeEventCreateFunc create, const char *caller) {
    const int result = qeGFsendEventsWithCreateFunc(&obj->node, create);
    if (result != 0) qeLogWarning("%s : fail to create and route events.", caller);
    return result;
}

// Exact comparison without tolerance, so the smallest change in axis or angle counts as a turn.
bool sameRotation(const QeSFRotation &a, const QeSFRotation &b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.angle == b.angle;
}

// One sensor against the viewer.
int invokeProximitySensor(QeObj *obj) {
    static const char *const kName = "invokeProximitySensor";
    QeProximitySensor *s = leafOf(obj);
    // A missing leaf, one of another type or an object outside a world is a failure, while a
    // missing camera or a disabled sensor below is a normal 0. The latter leaves isActive as it
    // was, so a sensor disabled with the viewer inside and enabled after he left sends its exit on
    // the next pass.
    if (!s || s->type != QE_LEAF_PROXIMITY_SENSOR || !obj->node.world) return -1;
    QeObj *camera = qeGetActiveCamera(obj->node.world);
    if (!camera || !s->enabled) return 0;
    QeRotateTrans sensorWRT, cameraWRT, relative{};
    getQeObjWRT(&sensorWRT, obj);
    getQeObjWRT(&cameraWRT, camera);
    // relative receives the viewer's pose in the sensor's frame and feeds both the position and
    // the orientation below. The result is compared with isActive as a number, so it has to be 0
    // or 1. With a box from -2 to 2 on each axis, a viewer at (1, 0, 0.5) is inside and one at (0,
    // 0, 10) is not.
    const int inside =
        qeIntersectRTAndBox(&cameraWRT, &sensorWRT, &s->boxMin, &s->boxMax, &relative);
    const bool changed = inside != s->isActive;
    if (changed) {
        // State and time are stored before the sending because the create functions read them from
        // the leaf. If the sending fails they stay stored, so the next pass does not repeat the
        // entry or exit.
        s->isActive = inside;
        double now = 0;
        qeGFgetCurrentTime(&now);
        (inside ? s->enterTime : s->exitTime) = now;
        const int result = send(
            obj, inside ? createEventForProximitySensorEnter : createEventForProximitySensorExit,
            kName);
        if (result != 0) return result;
    }
    const QeSFVec3f &p = relative.t;
    // A change of state sends the position even when it equals the stored one. On an exit the
    // stored value is not overwritten: a viewer last seen at (-1, 0, 0) who jumps to (0, 0, 10)
    // makes the sensor send (-1, 0, 0) once more.
    if (changed ||
        (s->isActive && (p.x != s->position.x || p.y != s->position.y || p.z != s->position.z))) {
        if (s->isActive) s->position = p;
        const int result = send(obj, createEventForProximitySensorPosition, kName);
        if (result != 0) return result;
    }
    QeSFRotation r{};
    if (s->isActive) qeMat3toRotation(&relative.r, &r);
    // Without a change of state, an outside viewer or an unturned one ends the pass here. On an
    // exit r is still zero and is not stored, so the last orientation inside goes out again.
    if (!changed && (!s->isActive || sameRotation(r, s->orientation))) return 0;
    if (s->isActive) s->orientation = r;
    return send(obj, createEventForProximitySensorOrientation, kName);
}

using P = QeProximitySensor;
// The last number says whether the setter accepts the field: only center, enabled and size. The
// plain and _changed ids of position and orientation lead to the same member.
const QeSensorField kFields[] = {
    {qeGEfieldCenter, qeGEsfVec3f, qeSensorMember<P, &P::center>, 1},
    {qeGEfieldEnabled, qeGEsfBool, qeSensorMember<P, &P::enabled>, 1},
    {qeGEfieldEnterTime, qeGEsfTime, qeSensorMember<P, &P::enterTime>, 0},
    {qeGEfieldExitTime, qeGEsfTime, qeSensorMember<P, &P::exitTime>, 0},
    {qeGEfieldIsActive, qeGEsfBool, qeSensorMember<P, &P::isActive>, 0},
    {qeGEfieldOrientation, qeGEsfRotation, qeSensorMember<P, &P::orientation>, 0},
    {qeGEfieldOrientation_changed, qeGEsfRotation, qeSensorMember<P, &P::orientation>, 0},
    {qeGEfieldPosition, qeGEsfVec3f, qeSensorMember<P, &P::position>, 0},
    {qeGEfieldPosition_changed, qeGEsfVec3f, qeSensorMember<P, &P::position>, 0},
    {qeGEfieldSize, qeGEsfVec3f, qeSensorMember<P, &P::size>, 1},
};
constexpr int kFieldCount = int(sizeof kFields / sizeof kFields[0]);

} // namespace

QeProximitySensor *qeGFnewQeProximitySensor() {
    return static_cast<QeProximitySensor *>(
        qeNewSensorLeaf(sizeof(QeProximitySensor), QE_LEAF_PROXIMITY_SENSOR,
                        "qeGFnewQeProximitySensor : can not allocate memory."));
}

int qeGFinitQeProximitySensor(QeProximitySensor *leaf, const QeSFVec3f &center,
                              const QeSFVec3f &size, int enabled) {
    // The type is checked before qeInitLeaf writes it, so the leaf must already carry it, as one
    // from qeGFnewQeProximitySensor does.
    QE_ASSERT(leaf != nullptr && leaf->type == QE_LEAF_PROXIMITY_SENSOR);
    qeInitLeaf(leaf, QE_LEAF_PROXIMITY_SENSOR);
    leaf->center = center;
    leaf->size = size;
    // The box is kept in the leaf so that the test in each step need not derive it. Whoever
    // changes center or size must call this again.
    qeGFsensorBox(center, size, &leaf->boxMin, &leaf->boxMax);
    leaf->enabled = enabled;
    leaf->isActive = 0;
    leaf->position = QeSFVec3f{};
    leaf->orientation = QeSFRotation{};
    leaf->enterTime = leaf->exitTime = 0;
    return 0;
}

int qeGFclearQeProximitySensor(QeProximitySensor *leaf) {
    QE_ASSERT(leaf != nullptr);
    *leaf = QeProximitySensor{};
    leaf->enabled = 1;
    return qeClearLeaf(leaf);
}

int qeGFdeleteQeProximitySensor(QeProximitySensor *leaf) {
    if (!leaf) return 0;
    // Must come before the clearing, which overwrites the owner pointer through which the object
    // and its world are found.
    qeUnlistSensorOwner(kList, leaf);
    qeGFclearQeProximitySensor(leaf);
    qeFree(leaf);
    return 0;
}

int qeGFcopyQeProximitySensor(QeProximitySensor *dst, const QeProximitySensor *src) {
    QE_ASSERT(dst != nullptr && src != nullptr && src->type == QE_LEAF_PROXIMITY_SENSOR);
    // Copies the run-time state too: a copy of an active sensor starts with isActive 1 and the
    // source's times, position and orientation.
    return qeCopySensorValues(dst, src, sizeof(QeProximitySensor));
}

QeProximitySensor *qeGFnewCopyQeProximitySensor(const QeProximitySensor *src) {
    QE_ASSERT(src != nullptr && src->type == QE_LEAF_PROXIMITY_SENSOR);
    return static_cast<QeProximitySensor *>(qeNewCopySensorLeaf(
        src, sizeof(QeProximitySensor), "qeGFnewCopyQeProximitySensor: can not allocate memory."));
}

int qeGFaddProximitySensor(QeWorld *world, QeObj *obj) {
    // qeGFexitProximitySensors reads the leaf of a listed object without checking it, so the type
    // is asserted before the object gets onto the list.
    QE_ASSERT(obj != nullptr && obj->leaf && obj->leaf->type == QE_LEAF_PROXIMITY_SENSOR);
    return qeAddSensorObj(kList, world, obj);
}

int qeGFremoveProximitySensor(QeObj *obj) {
    // The world comes from the object's node, so the removal has to happen while the node still
    // points to the world that lists it.
    return qeRemoveSensorObj(kList, obj);
}

int qeGFgetCurrentTime(double *out) {
    QeFtime now;
    qeGetCurrentFtime(&now);
    return qeGFtimeToDouble(out, &now);
}

int qeGFinvokeProximitySensor(QeWorld *world) {
    if (!world) return 0;
    int status = 0;
    // The next cell is read after the sensor's events have gone out, so the current cell must stay
    // on the list during the sending.
    for (slist *cell = world->proximitySensorObjs; cell; cell = cell->next)
        if (invokeProximitySensor(static_cast<QeObj *>(cell->data)) != 0) status = -1;
    return status;
}

int qeGFexitProximitySensors(QeWorld *world) {
    if (!world) return 0;
    for (slist *cell = world->proximitySensorObjs; cell; cell = cell->next) {
        QeObj *obj = static_cast<QeObj *>(cell->data);
        QeProximitySensor *s = leafOf(obj);
        // No camera or box test takes part here; the stored state alone decides, and a disabled
        // sensor keeps its 1.
        if (!s->enabled || s->isActive != 1) continue;
        s->isActive = 0;
        qeGFgetCurrentTime(&s->exitTime);
        // Only the exit time and isActive are sent, without the final position and orientation
        // that a normal exit adds.
        const int result =
            send(obj, createEventForProximitySensorExit, "qeGFinvokeProximitySensor");
        if (result != 0) return result;
    }
    return 0;
}

int qeGFsetProximitySensorField(QeNode *node, int fieldId, int dataType, void *value) {
    QE_ASSERT(node != nullptr);
    QeProximitySensor *s = leafOf(node);
    const int result = qeSetSensorLeafField("qeGFsetProximitySensorField", kFields, kFieldCount, s,
                                            fieldId, dataType, value);
    // Runs after any accepted set; for enabled it just gives the same box. With center (5, 0, 0)
    // and size (4, 2, 2) the box spans x from 3 to 7. No event leaves here: the next
    // qeGFinvokeProximitySensor finds out whether the viewer is now inside.
    if (result == 0) qeGFsensorBox(s->center, s->size, &s->boxMin, &s->boxMax);
    return result;
}

int qeGFgetProximitySensorField(QeNode *node, int fieldId, int *dataType, void **value) {
    QE_ASSERT(node != nullptr && dataType != nullptr && value != nullptr);
    // The caller gets a pointer into the leaf itself, so the value follows later steps and is
    // valid only as long as the leaf.
    return qeGetSensorLeafField("qeGFgetProximitySensorField", kFields, kFieldCount, leafOf(node),
                                fieldId, dataType, value);
}

int qeGFregisterProximitySensorFieldAccess() {
    return qeGFregisterNodeFieldAccess(qeGEvrmlProximitySensor, qeGFsetProximitySensorField,
                                       qeGFgetProximitySensorField);
}
