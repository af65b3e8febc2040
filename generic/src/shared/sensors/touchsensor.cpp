// touchsensor.cpp: the TouchSensor leaf.
#include "touchsensor.h"

#include "message.h"
#include "qealloc.h"
#include "qeassert.h"
#include "sensorleaf.h"
#include "cascade.h"
#include "event.h"
#include "nodefield.h"
#include "qeobj.h"
#include "sensormachine.h"
#include "timesensor.h"
#include "vrml.h"
#include "world.h"

// Creates, copies and frees TouchSensor leaves, turns pointer moves and button changes into their
// events, and gives access to their fields by id. The three fire functions fetch the world's
// machine, switch on its state and call send with a small filler; the filler runs fill, which
// records bool and time values in the leaf as it puts them in the event, so the field getter later
// finds the last values sent. The machine's pSensor, pNodeUnderCursor, pRefHitNode and state are
// shared by all three, and a press or release acts on what earlier moves recorded there.
QeTouchSensor *qeGFnewQeTouchSensor() {
    auto *leaf = qeNew<QeTouchSensor>();
    if (!leaf) {
        qeFatalError("qeGFnewQeTouchSensor : can not allocate memory");
        return nullptr;
    }
    qeGFinitQeTouchSensor(leaf);
    return leaf;
}

int qeGFinitQeTouchSensor(QeTouchSensor *leaf) {
    QE_ASSERT(leaf != nullptr);
    *leaf = QeTouchSensor{};
    // Must follow the assignment above, which overwrites the QeLeaf header as well and would wipe
    // the type set here.
    return qeInitLeaf(leaf, QE_LEAF_TOUCH_SENSOR);
}

int qeGFclearQeTouchSensor(QeTouchSensor *leaf) {
    QE_ASSERT(leaf != nullptr);
    *leaf = QeTouchSensor{};
    return qeClearLeaf(leaf);
}

int qeGFdeleteQeTouchSensor(QeTouchSensor *leaf) {
    if (!leaf) return 0;
    // The status is kept in a local because the leaf is gone by the time it is returned.
    const int status = qeGFclearQeTouchSensor(leaf);
    qeFree(leaf);
    return status;
}

int qeGFcopyQeTouchSensor(QeTouchSensor *dst, const QeTouchSensor *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    return qeCopySensorValues(dst, src, sizeof(QeTouchSensor));
}

QeTouchSensor *qeGFnewCopyQeTouchSensor(const QeTouchSensor *src) {
    QE_ASSERT(src != nullptr);
    return static_cast<QeTouchSensor *>(qeNewCopySensorLeaf(
        src, sizeof(QeTouchSensor), "qeGFnewCopyQeTouchSensor : can not allocate memory"));
}

// ---- the machine ----

namespace {

// Where the cursor is and whether the button is held: nothing under it, over an object with the
// button up, held over the pressed object, held over another object, held over nothing. The state
// follows the pointer even when no sensor was found; send then simply does nothing.
enum { IDLE = 0, OVER = 1, PRESSED_ON = 2, PRESSED_OTHER = 3, PRESSED_NONE = 4 };

// What a filler gives each eventOut; an eventOut it does not name gets no event.
enum : unsigned {
    // TRUE and FALSE have separate bits so that a filler can also leave the field out, which a
    // single bit could not express.
    OVER_TRUE = 1,
    OVER_FALSE = 2,
    ACTIVE_TRUE = 4,
    ACTIVE_FALSE = 8,
    TOUCH_TIME = 16,
    HIT_NODE = 32,
};

// Null for a null object, a missing leaf or a leaf of another type, so the downcast happens only
// after the type check.
QeTouchSensor *leafOf(QeObj *sensor) {
    QeLeaf *leaf = sensor ? sensor->leaf : nullptr;
    return leaf && leaf->type == QE_LEAF_TOUCH_SENSOR ? static_cast<QeTouchSensor *>(leaf)
                                                      : nullptr;
}

int fillBool(QeMwEvent *event, int32_t *field, int32_t value) {
    *field = value;
    const QeSFBool b = value ? 1u : 0u;
    return qeGFsetEventValue(event, qeGEsfBool, &b);
}

// Called for one eventOut at a time, chosen by event->fieldId. Example: press passes 4 | 32 = 36;
// for isActive, 36 & 12 is nonzero and 36 & 4 gives TRUE, while for isOver 36 & 3 is 0, so the
// result is -1 and no event goes out.
int fill(QeNode *sender, QeMwEvent *event, unsigned what) {
    // Relies on node being at the start of QeObj, since send passes the address of that member.
    auto *obj = reinterpret_cast<QeObj *>(sender);
    QeTouchSensor *leaf = leafOf(obj);
    QE_ASSERT(leaf != nullptr);
    switch (event->fieldId) {
    case qeGEfieldIsOver:
        if (what & (OVER_TRUE | OVER_FALSE))
            return fillBool(event, &leaf->isOver, what & OVER_TRUE);
        break;
    case qeGEfieldIsActive:
        if (what & (ACTIVE_TRUE | ACTIVE_FALSE))
            return fillBool(event, &leaf->isActive, what & ACTIVE_TRUE ? 1 : 0);
        break;
    case qeGEfieldTouchTime:
        if (what & TOUCH_TIME) {
            QeFtime now;
            qeGetCurrentFtime(&now);
            qeGFtimeToDouble(&leaf->touchTime, &now);
            return qeGFsetEventValue(event, qeGEsfTime, &leaf->touchTime);
        }
        break;
    case qeGEfieldHitNode: {
        QeSensorMachines *m = qeGetSensorMachines(obj->node.world);
        // The hit node is read from the machine, not the leaf, so pRefHitNode has to be set before
        // a filler with HIT_NODE runs.
        QeObj *hit = m ? m->touch.pRefHitNode : nullptr;
        if ((what & HIT_NODE) && hit) return qeGFsetEventValue(event, qeGEsfNode, &hit->node);
        break;
    }
    default:
        break;
    }
    return -1;
}

int overOn(QeNode *s, QeMwEvent *e) {
    return fill(s, e, OVER_TRUE);
}
int overOff(QeNode *s, QeMwEvent *e) {
    return fill(s, e, OVER_FALSE);
}
int press(QeNode *s, QeMwEvent *e) {
    return fill(s, e, ACTIVE_TRUE | HIT_NODE);
}
int release(QeNode *s, QeMwEvent *e) {
    return fill(s, e, ACTIVE_FALSE | TOUCH_TIME);
}
int hitNode(QeNode *s, QeMwEvent *e) {
    return fill(s, e, HIT_NODE);
}
int backOver(QeNode *s, QeMwEvent *e) {
    return fill(s, e, OVER_TRUE | HIT_NODE);
}
// No TOUCH_TIME here: touchTime is sent only when the button comes up over the pressed object.
int releaseAway(QeNode *s, QeMwEvent *e) {
    return fill(s, e, ACTIVE_FALSE);
}

// Sends with the filler when the machine has a sensor; a receiver that
// disabled the sensor makes the machine forget it.
void send(QeTouchSensorMachine *s, QeEventCreateFunc filler) {
    QeObj *sensor = s->pSensor;
    if (!sensor || !leafOf(sensor)) return;
    // Receivers run inside this call and may change the machine, so s->pSensor is compared with
    // the local copy before the sensor is touched again.
    qeGFsendEventsWithCreateFunc(&sensor->node, filler);
    // The cascade may have deleted the sensor (then already forgotten).
    if (s->pSensor == sensor && leafOf(sensor)->enabled == 0) s->pSensor = nullptr;
}

// The world's TouchSensor machine; null without one.
QeTouchSensorMachine *machineOf(QeWorld *world) {
    QeSensorMachines *m = qeGetSensorMachines(world);
    return m ? &m->touch : nullptr;
}

QeObj *search(QeObj *node) {
    return qeGFfindEnabledSensorObj(node, qeGEvrmlTouchSensor);
}

int invalid(const char *caller, int state) {
    qeLogWarning("%s : invalid state transition. state = %d", caller, state);
    return -1;
}

// Case 13: the release over the pressed object.
void releaseOver(QeTouchSensorMachine *s) {
    // Sent while the machine still holds the press; pRefHitNode is dropped only afterwards.
    send(s, release);
    s->pRefHitNode = nullptr;
    s->state = OVER;
}

// Case 4: the press over the object under the cursor.
void pressOver(QeTouchSensorMachine *s) {
    // Has to precede the send, because fill takes the hitNode value from here.
    s->pRefHitNode = s->pNodeUnderCursor;
    send(s, press);
    s->state = PRESSED_ON;
}

} // namespace

int qeGFfireTouchSensorWhenMoved(QeObj *node, QeWorld *world) {
    QE_ASSERT(world != nullptr);
    QeTouchSensorMachine *s = machineOf(world);
    if (!s) return 0;
    switch (s->state) {
    case IDLE:
        if (!node) return 0;
        s->pSensor = search(node);
        s->pNodeUnderCursor = node;
        // Taken even if search found no sensor, so that the next move is compared with this node.
        s->state = OVER;
        send(s, overOn);
        return 0;
    case OVER:
        if (node == s->pNodeUnderCursor) return 0;
        // Goes out before pSensor is replaced, so the old sensor gets isOver FALSE. If both
        // objects lead to the same sensor, it gets FALSE and then TRUE.
        send(s, overOff);
        if (!node) {
            s->pSensor = nullptr;
            s->pNodeUnderCursor = nullptr;
            s->state = IDLE;
            return 0;
        }
        s->pSensor = search(node);
        s->pNodeUnderCursor = node;
        send(s, overOn);
        return 0;
    // While the button is held, no branch searches for a new sensor: the pressed one keeps
    // receiving events wherever the cursor goes.
    case PRESSED_ON:
        if (node == s->pRefHitNode) {
            // Repeated for every move that stays on the pressed object.
            send(s, hitNode);
        } else if (node) {
            send(s, overOff);
            s->pNodeUnderCursor = node;
            s->state = PRESSED_OTHER;
        } else {
            s->pNodeUnderCursor = nullptr;
            send(s, overOff);
            s->state = PRESSED_NONE;
        }
        return 0;
    case PRESSED_OTHER:
    case PRESSED_NONE:
        if (node && node == s->pRefHitNode) {
            s->pNodeUnderCursor = node;
            // The state is still the old one here and picks the filler: coming back from another
            // object also sends hitNode, coming back from nothing sends isOver alone.
            send(s, s->state == PRESSED_OTHER ? backOver : overOn);
            s->state = PRESSED_ON;
        } else if (node) {
            s->pNodeUnderCursor = node;
            s->state = PRESSED_OTHER;
        } else {
            // Sampled before the state is overwritten; only a repeated move over nothing gives -1,
            // the first one gives 0.
            const bool wasNone = s->state == PRESSED_NONE;
            s->pNodeUnderCursor = nullptr;
            s->state = PRESSED_NONE;
            return wasNone ? -1 : 0;
        }
        return 0;
    default:
        return 0;
    }
}

int qeGFfireTouchSensorWhenPressed(QeObj *, QeWorld *world) {
    QE_ASSERT(world != nullptr);
    QeTouchSensorMachine *s = machineOf(world);
    if (!s) return 0;
    switch (s->state) {
    case IDLE:
        return 0;
    case OVER:
        pressOver(s);
        return 0;
    case PRESSED_ON:
        // A press without its release: the release first.
        releaseOver(s);
        pressOver(s);
        return 0;
    // A second press while the button is held away from the pressed object is logged and leaves
    // the machine as it was.
    default:
        return invalid("qeGFfireTouchSensorWhenPressed", s->state);
    }
}

int qeGFfireTouchSensorWhenReleased(QeObj *, QeWorld *world) {
    QE_ASSERT(world != nullptr);
    QeTouchSensorMachine *s = machineOf(world);
    if (!s) return 0;
    switch (s->state) {
    case IDLE:
    case OVER:
        return 0;
    case PRESSED_ON:
        releaseOver(s);
        return 0;
    case PRESSED_OTHER:
        // Example: press on A, drag to B, release. A's sensor got isOver FALSE when the cursor
        // left, gets isActive FALSE here, and only then does search look from B, whose sensor gets
        // isOver TRUE.
        send(s, releaseAway);
        s->pSensor = search(s->pNodeUnderCursor);
        s->pRefHitNode = nullptr;
        s->state = OVER;
        send(s, overOn);
        return 0;
    case PRESSED_NONE:
        send(s, releaseAway);
        // isOver FALSE was already sent when the cursor left the pressed object, so the sensor can
        // be dropped after isActive FALSE.
        s->pSensor = nullptr;
        s->pRefHitNode = nullptr;
        s->state = IDLE;
        return 0;
    default:
        return invalid("qeGFfireTouchSensorWhenReleased", s->state);
    }
}

int storeTouchSensorInfo(QeObj *obj) {
    QeWorld *world = obj ? obj->node.world : nullptr;
    if (!world) {
        qeLogWarning("storeTouchSensorInfo : touched object belongs to no world.");
        return -1;
    }
    QeSensorMachines *m = qeGetSensorMachines(world);
    // Replaces only the pressed object; the state stays and nothing is sent. Later moves compare
    // against it, and hitNode events carry it.
    if (m) m->touch.pRefHitNode = obj;
    return 0;
}

// ---- fields ----

namespace {

struct Field {
    int fieldId;                  // the field
    int dataType;                 // its type
    void *(*at)(QeTouchSensor *); // where the leaf holds it
};
// Read by the getter alone, so a new row makes a field readable but not settable. hitNode has no
// row because the leaf does not store it.
const Field fields[] = {
    {qeGEfieldEnabled, qeGEsfBool, [](QeTouchSensor *l) -> void * { return &l->enabled; }},
    {qeGEfieldIsActive, qeGEsfBool, [](QeTouchSensor *l) -> void * { return &l->isActive; }},
    {qeGEfieldIsOver, qeGEsfBool, [](QeTouchSensor *l) -> void * { return &l->isOver; }},
    {qeGEfieldTouchTime, qeGEsfTime, [](QeTouchSensor *l) -> void * { return &l->touchTime; }},
    {qeGEfieldHitNormal_changed, qeGEsfVec3f,
     [](QeTouchSensor *l) -> void * { return &l->hitNormal_changed; }},
    {qeGEfieldHitPoint_changed, qeGEsfVec3f,
     [](QeTouchSensor *l) -> void * { return &l->hitPoint_changed; }},
    {qeGEfieldHitTexCoord_changed, qeGEsfVec2f,
     [](QeTouchSensor *l) -> void * { return &l->hitTexCoord_changed; }},
};

const char *nameOf(int fieldId) {
    const char *name = qeGFgetFieldName(fieldId);
    // Keeps a null pointer from reaching the %s of the warnings.
    return name ? name : "";
}

} // namespace

int qeGFsetTouchSensorField(QeNode *node, int fieldId, int dataType, void *value) {
    QE_ASSERT(node != nullptr);
    QeTouchSensor *leaf = leafOf(reinterpret_cast<QeObj *>(node));
    // A value of another type would be read past its end.
    if (fieldId != qeGEfieldEnabled || dataType != qeGEsfBool || !value || !leaf) {
        qeLogWarning("%s : invalid field kind. '%s'", "qeGFsetTouchSensorField", nameOf(fieldId));
        return -1;
    }
    // Any nonzero value becomes exactly 1, the one value that counts as enabled.
    leaf->enabled = *static_cast<const QeSFBool *>(value) ? 1 : 0;
    return 0;
}

int qeGFgetTouchSensorField(QeNode *node, int fieldId, int *dataType, void **value) {
    QE_ASSERT(node != nullptr && dataType != nullptr && value != nullptr);
    QeTouchSensor *leaf = leafOf(reinterpret_cast<QeObj *>(node));
    QE_ASSERT(leaf != nullptr);
    // The caller receives a pointer into the leaf itself, valid only as long as the leaf lives.
    // Without a match both outputs stay untouched.
    for (const Field &f : fields) {
        if (f.fieldId != fieldId) continue;
        *dataType = f.dataType;
        *value = f.at(leaf);
        return 0;
    }
    qeLogWarning("%s : invalid field kind '%s'", "qeGFgetTouchSensorField", nameOf(fieldId));
    return -1;
}

int qeGFregisterTouchSensorFieldAccess() {
    return qeGFregisterNodeFieldAccess(qeGEvrmlTouchSensor, qeGFsetTouchSensorField,
                                       qeGFgetTouchSensorField);
}
