// vissensor.cpp: the VisibilitySensor leaf and the world's list of its objects.
#include "vissensor.h"

#include "camera.h"
#include "cascade.h"
#include "event.h"
#include "funmf.h"
#include "message.h"
#include "nodefield.h"
#include "proxsensor.h"
#include "qealloc.h"
#include "qeassert.h"
#include "qelist.h"
#include "qeobj.h"
#include "sensorleaf.h"
#include "viewvol.h"
#include "vrml.h"
#include "world.h"

namespace {

// Runs the sensors once per step and gives the rest of the program access to their leaves. A step
// fetches the view volume once, tests each listed object against it, and on a change stores the
// new state and time in the leaf before it sends events; the event fillers then read those values
// back from the leaf. Creation, copying, listing and field access go through the helpers shared by
// sensor leaves, steered by the list descriptor and the field table here. The box corners are
// derived from center and size, so code that changes either must recompute them.
const QeSensorList kList = {&QeWorld::visibilitySensorObjs, "qeGFaddVisibilitySensor",
                            "%s: can not add VisibilitySensor to slist",
                            "qeGFremoveVisibilitySensor"};

// Does not check the leaf's type, so the caller must know it or test it before reading sensor
// members.
QeVisibilitySensor *leafOf(QeObj *obj) {
    return static_cast<QeVisibilitySensor *>(obj->leaf);
}

// The cast holds only while the node is the first member of QeObj, so that both share one address.
QeVisibilitySensor *leafOf(QeNode *sender) {
    return leafOf(reinterpret_cast<QeObj *>(sender));
}

// Fillers of one route's event by its source field; -1 (no event) for a field
// the group does not send.
int fill(QeNode *sender, QeMwEvent *event, int timeField, const double *time) {
    // isActive is an int32_t in the leaf, so it is turned into a true QeSFBool, whose address can
    // be handed over as an SFBool value.
    const QeSFBool active = leafOf(sender)->isActive ? 1u : 0u;
    if (event->fieldId == timeField) return qeGFsetEventValue(event, qeGEsfTime, time);
    if (event->fieldId == qeGEfieldIsActive) return qeGFsetEventValue(event, qeGEsfBool, &active);
    return -1;
}

// A route from exitTime gets no event here, because only enterTime and isActive match; the exit
// filler mirrors this.
int createEventForVisibilitySensorEnter(QeNode *sender, QeMwEvent *event) {
    return fill(sender, event, qeGEfieldEnterTime, &leafOf(sender)->enterTime);
}

int createEventForVisibilitySensorExit(QeNode *sender, QeMwEvent *event) {
    return fill(sender, event, qeGEfieldExitTime, &leafOf(sender)->exitTime);
}

// The view volume of one step: the near and far rectangles, or none.
struct ViewVolume {
    QeSFVec3f nearCorners[4]; // world coordinates
    QeSFVec3f farCorners[4];  // world coordinates
    bool valid;               // the camera gave them
};

// One sensor against the view volume.
int invokeVisibilitySensor(QeObj *obj, const ViewVolume &volume) {
    // Returns 0 when nothing changed or the events went out, and -1 for a listed object without
    // the right leaf or a step without a volume.
    static const char *const kName = "invokeVisibilitySensor";
    QeVisibilitySensor *s = leafOf(obj);
    if (!s || s->type != QE_LEAF_VISIBILITY_SENSOR) return -1;
    // Comes before the check of the volume, so a disabled sensor does not make the step fail when
    // the camera gives no view.
    if (!s->enabled) return 0;
    if (!volume.valid) {
        qeLogWarning("%s can not get current view volume", kName);
        return -1;
    }
    QeMFVec3f nearPolygon, farPolygon;
    nearPolygon.count = farPolygon.count = 4;
    // The polygon type holds a non-const pointer, while the volume is shared by all sensors of the
    // step. The test takes the polygons as const.
    nearPolygon.values = const_cast<QeSFVec3f *>(volume.nearCorners);
    farPolygon.values = const_cast<QeSFVec3f *>(volume.farCorners);
    const int visible = qeIntersectBoxAndViewVolume(obj, &nearPolygon, &farPolygon) ? 1 : 0;
    // visible is forced to 0 or 1 above, so it can be compared directly with the stored state.
    if (visible == s->isActive) return 0;
    // State and time must be stored before the sending, because the fillers read them from the
    // leaf. They stay even if the sending fails, so the next step does not send the same change
    // again.
    s->isActive = visible;
    // Only the time of this change is written; the other keeps the moment of the last opposite
    // change.
    qeGFgetCurrentTime(visible ? &s->enterTime : &s->exitTime);
    const int result =
        qeGFsendEventsWithCreateFunc(&obj->node, visible ? createEventForVisibilitySensorEnter
                                                         : createEventForVisibilitySensorExit);
    if (result != 0) qeLogWarning("%s : fail to create and route events.", kName);
    return result;
}

using V = QeVisibilitySensor;
// The last column tells whether the setter accepts the field: 1 for center, enabled and size, 0
// for the values that the sensor itself produces. boxMin and boxMax are absent because they follow
// from center and size.
const QeSensorField kFields[] = {
    {qeGEfieldCenter, qeGEsfVec3f, qeSensorMember<V, &V::center>, 1},
    {qeGEfieldEnabled, qeGEsfBool, qeSensorMember<V, &V::enabled>, 1},
    {qeGEfieldEnterTime, qeGEsfTime, qeSensorMember<V, &V::enterTime>, 0},
    {qeGEfieldExitTime, qeGEsfTime, qeSensorMember<V, &V::exitTime>, 0},
    {qeGEfieldIsActive, qeGEsfBool, qeSensorMember<V, &V::isActive>, 0},
    {qeGEfieldSize, qeGEsfVec3f, qeSensorMember<V, &V::size>, 1},
};
constexpr int kFieldCount = int(sizeof kFields / sizeof kFields[0]);

} // namespace

QeVisibilitySensor *qeGFnewQeVisibilitySensor(const QeSFVec3f &center, const QeSFVec3f &size,
                                              int enabled) {
    auto *leaf = static_cast<QeVisibilitySensor *>(
        qeNewSensorLeaf(sizeof(QeVisibilitySensor), QE_LEAF_VISIBILITY_SENSOR,
                        "qeGFnewQeVisibilitySensor : can not allocate memory."));
    if (leaf) qeGFinitQeVisibilitySensor(leaf, center, size, enabled);
    return leaf;
}

int qeGFinitQeVisibilitySensor(QeVisibilitySensor *leaf, const QeSFVec3f &center,
                               const QeSFVec3f &size, int enabled) {
    // The type is asserted before the header is initialised, so a leaf must already carry its type
    // when it arrives here, as one from qeNewSensorLeaf has to.
    QE_ASSERT(leaf != nullptr && leaf->type == QE_LEAF_VISIBILITY_SENSOR);
    qeInitLeaf(leaf, QE_LEAF_VISIBILITY_SENSOR);
    leaf->center = center;
    leaf->size = size;
    // A center of 0 and a size of 1 give corners at -0.5 and 0.5 on each axis.
    qeGFsensorBox(center, size, &leaf->boxMin, &leaf->boxMax);
    leaf->enabled = enabled;
    leaf->enterTime = leaf->exitTime = 0;
    leaf->isActive = 0;
    return 0;
}

int qeGFclearQeVisibilitySensor(QeVisibilitySensor *leaf) {
    QE_ASSERT(leaf != nullptr);
    *leaf = QeVisibilitySensor{};
    return qeClearLeaf(leaf);
}

int qeGFdeleteQeVisibilitySensor(QeVisibilitySensor *leaf) {
    if (!leaf) return 0;
    // Must come before the clearing, which wipes the owner that leads to the list.
    qeUnlistSensorOwner(kList, leaf);
    const int status = qeGFclearQeVisibilitySensor(leaf);
    qeFree(leaf);
    return status;
}

// isActive and both times are copied as well, so a copy of a visible sensor starts out as visible
// and sends no enter event for a box that is still in view.
int qeGFcopyQeVisibilitySensor(QeVisibilitySensor *dst, const QeVisibilitySensor *src) {
    QE_ASSERT(dst != nullptr && src != nullptr && src->type == QE_LEAF_VISIBILITY_SENSOR);
    return qeCopySensorValues(dst, src, sizeof(QeVisibilitySensor));
}

int qeGFshallowCopyQeVisibilitySensor(QeVisibilitySensor *dst, const QeVisibilitySensor *src) {
    return qeGFcopyQeVisibilitySensor(dst, src);
}

QeVisibilitySensor *qeGFnewCopyQeVisibilitySensor(const QeVisibilitySensor *src) {
    QE_ASSERT(src != nullptr && src->type == QE_LEAF_VISIBILITY_SENSOR);
    return static_cast<QeVisibilitySensor *>(
        qeNewCopySensorLeaf(src, sizeof(QeVisibilitySensor),
                            "qeGFnewCopyQeVisibilitySensor: can not allocate memory."));
}

int qeGFaddVisibilitySensor(QeWorld *world, QeObj *obj) {
    QE_ASSERT(obj != nullptr && obj->leaf && obj->leaf->type == QE_LEAF_VISIBILITY_SENSOR);
    return qeAddSensorObj(kList, world, obj);
}

int qeGFremoveVisibilitySensor(QeObj *obj) {
    return qeRemoveSensorObj(kList, obj);
}

int qeGFinvokeVisibilitySensor(QeWorld *world) {
    // With no sensors listed the camera is not asked at all, so a world without them succeeds even
    // when there is no view.
    if (!world || !world->visibilitySensorObjs) return 0;
    ViewVolume volume{};
    // A missing volume does not end the step here: each enabled sensor reports it for itself,
    // while disabled ones still return 0.
    volume.valid = qeGetViewVolumeCorners(world, volume.nearCorners, volume.farCorners) == 0;
    int status = 0;
    for (slist *cell = world->visibilitySensorObjs; cell; cell = cell->next)
        if (invokeVisibilitySensor(static_cast<QeObj *>(cell->data), volume) != 0) status = -1;
    return status;
}

int qeGFsetVisibilitySensorField(QeNode *node, int fieldId, int dataType, void *value) {
    QE_ASSERT(node != nullptr);
    QeVisibilitySensor *s = leafOf(node);
    const int result = qeSetSensorLeafField("qeGFsetVisibilitySensorField", kFields, kFieldCount, s,
                                            fieldId, dataType, value);
    // Runs after any accepted field, enabled included, where it merely gives the same box again.
    // With size 1, setting center.z to 30 moves the box to 29.5 to 30.5. A refused value leaves
    // the box alone, and events wait for the next step.
    if (result == 0) qeGFsensorBox(s->center, s->size, &s->boxMin, &s->boxMax);
    return result;
}

// The value handed out points into the leaf itself, so it shows later changes and must not be used
// after the leaf is freed.
int qeGFgetVisibilitySensorField(QeNode *node, int fieldId, int *dataType, void **value) {
    QE_ASSERT(node != nullptr && dataType != nullptr && value != nullptr);
    return qeGetSensorLeafField("qeGFgetVisibilitySensorField", kFields, kFieldCount, leafOf(node),
                                fieldId, dataType, value);
}

int qeGFregisterVisibilitySensorFieldAccess() {
    return qeGFregisterNodeFieldAccess(qeGEvrmlVisibilitySensor, qeGFsetVisibilitySensorField,
                                       qeGFgetVisibilitySensorField);
}
