// sensormachine.cpp: the machines of the pointing-device sensors, the
// sensor search and the drag machine of the PlaneSensor and the SphereSensor.
#include "sensormachine.h"

#include "camera.h"
#include "objtrans.h"
#include "planesensor.h"
#include "qert.h"
#include "spheresensor.h"
#include "touchsensor.h"
#include "vrml.h"
#include "world.h"

#include <map>
#include <mutex>

namespace {

enum { DRAG_IDLE = 0, DRAG_OVER = 1, DRAG_PRESSED_NONE = 2, DRAG_DRAGGING = 3 };

// The enabled field of a pointing sensor's leaf; 0 without one.
int32_t enabledOf(const QeObj *sensor) {
    const QeLeaf *leaf = sensor->leaf;
    if (!leaf) return 0;
    switch (leaf->type) {
    case QE_LEAF_TOUCH_SENSOR:
        return static_cast<const QeTouchSensor *>(leaf)->enabled;
    case QE_LEAF_PLANE_SENSOR:
        return static_cast<const QePlaneSensor *>(leaf)->enabled;
    case QE_LEAF_SPHERE_SENSOR:
        return static_cast<const QeSphereSensor *>(leaf)->enabled;
    default:
        return 0;
    }
}

void forgetDrag(QeDragSensorMachine *s, const QeObj *obj) {
    if (s->node == obj) s->node = nullptr;
    if (s->sensor != obj) return;
    // The drag or the hover it was part of ends with it.
    s->sensor = nullptr;
    s->node = nullptr;
    s->state = s->state == DRAG_DRAGGING ? DRAG_PRESSED_NONE : DRAG_IDLE;
}

void forgetTouch(QeTouchSensorMachine *s, const QeObj *obj) {
    if (s->pNodeUnderCursor == obj) s->pNodeUnderCursor = nullptr;
    if (s->pRefHitNode == obj) s->pRefHitNode = nullptr;
    if (s->pSensor == obj) s->pSensor = nullptr;
    // A press whose object went is a press over nothing; over nothing with
    // the button up is idle.
    if ((s->state == 2 || s->state == 3) && !s->pRefHitNode) s->state = 4;
    if (s->state == 1 && !s->pNodeUnderCursor) s->state = 0;
}

// The sensor found for the input's node, or null.
QeObj *sensorFor(const QeDragSensorKind &kind, const QeDragInput &in) {
    return qeGFfindEnabledSensorObj(in.node, kind.vrmlType);
}

// The kind's machine of the world; null without memory.
QeDragSensorMachine *machineOf(const QeDragSensorKind &kind, QeWorld *world) {
    QeSensorMachines *m = qeGetSensorMachines(world);
    return m ? &(m->*kind.machine) : nullptr;
}

// Over what the pointer rests now: state 1 with its sensor, else 0.
void hover(QeDragSensorMachine *s, const QeDragSensorKind &kind, const QeDragInput &in) {
    if (QeObj *found = sensorFor(kind, in)) {
        s->sensor = found;
        s->node = in.node;
        s->state = DRAG_OVER;
    } else {
        s->sensor = nullptr;
        s->node = nullptr;
        s->state = DRAG_IDLE;
    }
}

} // namespace

namespace {

void (*forgetHook)(QeObj *) = nullptr;

// The machines of each world that used them. The map's entries stay where
// they are while others come and go, so a machine found stays valid until
// its world drops it.
std::mutex tableLock;
std::map<const QeWorld *, QeSensorMachines> table;

QeSensorMachines *find(const QeWorld *world) {
    std::lock_guard<std::mutex> hold(tableLock);
    auto it = table.find(world);
    return it == table.end() ? nullptr : &it->second;
}

} // namespace

QeSensorMachines *qeGetSensorMachines(QeWorld *world) {
    if (!world) return nullptr;
    std::lock_guard<std::mutex> hold(tableLock);
    return &table[world];
}

void qeDropSensorMachines(QeWorld *world) {
    std::lock_guard<std::mutex> hold(tableLock);
    table.erase(world);
}

void qeSetSensorForgetHook(void (*hook)(QeObj *obj)) {
    forgetHook = hook;
}

void qeForgetSensorObj(QeObj *obj) {
    if (obj && forgetHook) forgetHook(obj);
    QeSensorMachines *m = obj ? find(obj->node.world) : nullptr;
    if (!m) return;
    forgetTouch(&m->touch, obj);
    forgetDrag(&m->plane, obj);
    forgetDrag(&m->sphere, obj);
}

QeObj *qeGFfindSensorObj(QeObj *obj, int vrmlType) {
    for (; obj; obj = obj->parent) {
        if (!(obj->obj_flags & QE_OBJ_HAS_SENSOR)) continue;
        // Sensors stand first among the children.
        for (QeObjCell *c = obj->child.head; QeObj *child = qeNextQeObjInList(&c);)
            if (child->node.vrmlType == vrmlType) return child;
    }
    return nullptr;
}

QeObj *qeGFfindEnabledSensorObj(QeObj *node, int vrmlType) {
    if (!node || !node->parent) return nullptr;
    QeObj *sensor = qeGFfindSensorObj(node->parent, vrmlType);
    return sensor && enabledOf(sensor) == 1 ? sensor : nullptr;
}

int qeGFfireDragSensorWhenMoved(const QeDragSensorKind &kind, const QeDragInput &in,
                                QeWorld *world) {
    QeDragSensorMachine *s = machineOf(kind, world);
    if (!s) return 0;
    switch (s->state) {
    case DRAG_IDLE:
    case DRAG_OVER:
        if (s->state == DRAG_OVER && in.node == s->node) break;
        hover(s, kind, in);
        break;
    case DRAG_DRAGGING:
        if (s->sensor) kind.step(s->sensor, in, world);
        break;
    default:
        break;
    }
    return 0;
}

int qeGFfireDragSensorWhenPressed(const QeDragSensorKind &kind, const QeDragInput &in,
                                  QeWorld *world) {
    QeDragSensorMachine *s = machineOf(kind, world);
    if (!s) return 0;
    if (s->state == DRAG_IDLE) {
        s->state = DRAG_PRESSED_NONE;
    } else if (s->state == DRAG_OVER && s->sensor) {
        kind.start(s->sensor, in, world);
        s->state = DRAG_DRAGGING;
    }
    return 0;
}

int qeGFfireDragSensorWhenReleased(const QeDragSensorKind &kind, const QeDragInput &in,
                                   QeWorld *world) {
    QeDragSensorMachine *s = machineOf(kind, world);
    if (!s) return 0;
    if (s->state == DRAG_PRESSED_NONE) {
        hover(s, kind, in);
    } else if (s->state == DRAG_DRAGGING) {
        // A dragged sensor deleted meanwhile was forgotten (state 2 then).
        if (s->sensor && s->sensor->leaf) kind.finish(s->sensor);
        hover(s, kind, in);
    }
    return 0;
}

int qeGFsensorCursorRay(QeObj *sensor, int x, int y, QeWorld *world, QeSFVec3f *eye,
                        QeSFVec3f *direction) {
    QeObj *camera = qeGetActiveCamera(world);
    if (!camera) return -1;
    QeSFVec3f from, through;
    if (int status = qeGetCameraRay(world, camera, x, y, &from, &through); status != 0)
        return status;
    // Camera coordinates to the sensor's: the camera's world transform, then
    // the inverse of the sensor's.
    QeRotateTrans cam, sensorWorld, toLocal, m;
    getQeObjWRT(&cam, camera);
    getQeObjWRT(&sensorWorld, sensor);
    qeRTinvert(&sensorWorld, &toLocal);
    qeRTcompose(&toLocal, &cam, &m);
    qeRTtransformPoint(&m, &from, eye);
    const QeSFVec3f along{through.x - from.x, through.y - from.y, through.z - from.z};
    qeVec3mulMat3(&m.r, &along, direction);
    return 0;
}
