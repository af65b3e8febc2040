// psensor.cpp: the sensor node modules.
#include "psensor.h"

#include "planesensor.h"
#include "pnode.h"
#include "proxsensor.h"
#include "pftrav.h"
#include "qealloc.h"
#include "spheresensor.h"
#include "touchsensor.h"
#include "vissensor.h"
#include "vrml.h"

#include <cstddef>

namespace {

// Describes six sensor node types through tables and one shared set of templates, and publishes a
// VpNodeClass for each at the end. For every sensor, one table maps field names to ids and types,
// one says where values land in its record, and one lists its eventOuts; a Module descriptor ties
// these to the defaults, leaf and rest functions. A record is created with defaults and named
// events, filled field by field, then copied into a scene leaf when the node is traversed. The
// field id is the key shared by the name table and the value table, so the two must list the same
// ids.
constexpr auto row = qePFfieldRow;
constexpr QePFfieldKind kEx = qePEkindExposedField;
constexpr QePFfieldKind kOut = qePEkindEventOut;

// The end row is required, because takeISValues walks a table until it meets a type of 0 and has
// no other bound. Each id here needs an entry in kTouchFields as well, or a name that is found
// would have nowhere to put its value.
const VpFieldTable kTouchTable[] = {
    row(kEx, qeGEsfBool, qeGEfieldEnabled, "enabled"),
    row(kOut, qeGEsfVec3f, qeGEfieldHitNormal_changed, "hitNormal_changed"),
    row(kOut, qeGEsfVec3f, qeGEfieldHitPoint_changed, "hitPoint_changed"),
    row(kOut, qeGEsfVec2f, qeGEfieldHitTexCoord_changed, "hitTexCoord_changed"),
    row(kOut, qeGEsfBool, qeGEfieldIsActive, "isActive"),
    row(kOut, qeGEsfBool, qeGEfieldIsOver, "isOver"),
    row(kOut, qeGEsfTime, qeGEfieldTouchTime, "touchTime"),
    qePFfieldTableEnd,
};
const VpFieldTable kPlaneTable[] = {
    row(kEx, qeGEsfBool, qeGEfieldAutoOffset, "autoOffset"),
    row(kEx, qeGEsfBool, qeGEfieldEnabled, "enabled"),
    row(kEx, qeGEsfVec2f, qeGEfieldMaxPosition, "maxPosition"),
    row(kEx, qeGEsfVec2f, qeGEfieldMinPosition, "minPosition"),
    row(kEx, qeGEsfVec3f, qeGEfieldOffset, "offset"),
    row(kOut, qeGEsfBool, qeGEfieldIsActive, "isActive"),
    row(kOut, qeGEsfVec3f, qeGEfieldTrackPoint_changed, "trackPoint_changed"),
    row(kOut, qeGEsfVec3f, qeGEfieldTranslation_changed, "translation_changed"),
    qePFfieldTableEnd,
};
// The id qeGEfieldOffset is shared between sensors but its type is not: a rotation here, a SFVec3f
// in the plane table and a single float in the cylinder table. An id therefore has meaning only
// together with the table of its own sensor.
const VpFieldTable kSphereTable[] = {
    row(kEx, qeGEsfBool, qeGEfieldAutoOffset, "autoOffset"),
    row(kEx, qeGEsfBool, qeGEfieldEnabled, "enabled"),
    row(kEx, qeGEsfRotation, qeGEfieldOffset, "offset"),
    row(kOut, qeGEsfBool, qeGEfieldIsActive, "isActive"),
    row(kOut, qeGEsfRotation, qeGEfieldRotation_changed, "rotation_changed"),
    row(kOut, qeGEsfVec3f, qeGEfieldTrackPoint_changed, "trackPoint_changed"),
    qePFfieldTableEnd,
};
const VpFieldTable kCylinderTable[] = {
    row(kEx, qeGEsfBool, qeGEfieldAutoOffset, "autoOffset"),
    row(kEx, qeGEsfFloat, qeGEfieldDiskAngle, "diskAngle"),
    row(kEx, qeGEsfBool, qeGEfieldEnabled, "enabled"),
    row(kEx, qeGEsfFloat, qeGEfieldMaxAngle, "maxAngle"),
    row(kEx, qeGEsfFloat, qeGEfieldMinAngle, "minAngle"),
    row(kEx, qeGEsfFloat, qeGEfieldOffset, "offset"),
    row(kOut, qeGEsfBool, qeGEfieldIsActive, "isActive"),
    row(kOut, qeGEsfRotation, qeGEfieldRotation_changed, "rotation_changed"),
    row(kOut, qeGEsfVec3f, qeGEfieldTrackPoint_changed, "trackPoint_changed"),
    qePFfieldTableEnd,
};
const VpFieldTable kProximityTable[] = {
    row(kEx, qeGEsfVec3f, qeGEfieldCenter, "center"),
    row(kEx, qeGEsfVec3f, qeGEfieldSize, "size"),
    row(kEx, qeGEsfBool, qeGEfieldEnabled, "enabled"),
    row(kOut, qeGEsfBool, qeGEfieldIsActive, "isActive"),
    row(kOut, qeGEsfVec3f, qeGEfieldPosition_changed, "position_changed"),
    row(kOut, qeGEsfRotation, qeGEfieldOrientation_changed, "orientation_changed"),
    row(kOut, qeGEsfTime, qeGEfieldEnterTime, "enterTime"),
    row(kOut, qeGEsfTime, qeGEfieldExitTime, "exitTime"),
    qePFfieldTableEnd,
};
const VpFieldTable kVisibilityTable[] = {
    row(kEx, qeGEsfVec3f, qeGEfieldCenter, "center"),
    row(kEx, qeGEsfBool, qeGEfieldEnabled, "enabled"),
    row(kEx, qeGEsfVec3f, qeGEfieldSize, "size"),
    row(kOut, qeGEsfTime, qeGEfieldEnterTime, "enterTime"),
    row(kOut, qeGEsfTime, qeGEfieldExitTime, "exitTime"),
    row(kOut, qeGEsfBool, qeGEfieldIsActive, "isActive"),
    qePFfieldTableEnd,
};

// An eventOut of a record: where its event lies, its type and name, in the
// order the events are made.
struct EventOut {
    std::size_t at;   // offset of its VpSFEvent in the record
    uint32_t type;    // data type
    const char *name; // event name
};

// The member name is turned into the event name as well as the offset, so renaming a member of a
// record in the header also renames the event that is created from it.
#define QE_EVENT(R, member, type)                                                                  \
    EventOut {                                                                                     \
        offsetof(R, member), type, #member                                                         \
    }
// An eventOut keeps only the first word of what it is given.
#define QE_WORD(R, id, i)                                                                          \
    VpValueField {                                                                                 \
        id, offsetof(R, eventValues) + (i) * sizeof(uint32_t), sizeof(uint32_t)                    \
    }

// The events are made in this order and the eventValues words below follow the same order, 0 for
// hitNormal_changed up to 5 for touchTime. With 4-byte words, touchTime's word lies 20 bytes into
// eventValues.
const EventOut kTouchEvents[] = {
    QE_EVENT(VpTouchSensor, hitNormal_changed, qeGEsfVec3f),
    QE_EVENT(VpTouchSensor, hitPoint_changed, qeGEsfVec3f),
    QE_EVENT(VpTouchSensor, hitTexCoord_changed, qeGEsfVec2f),
    QE_EVENT(VpTouchSensor, isActive, qeGEsfBool),
    QE_EVENT(VpTouchSensor, isOver, qeGEsfBool),
    QE_EVENT(VpTouchSensor, touchTime, qeGEsfTime),
};
// Only enabled is stored in full. The eventOuts get one word each, so index 5 is the last that
// fits eventValues[6]; a further eventOut needs a larger array in the header, a row in kTouchTable
// and an entry in kTouchEvents.
const VpValueField kTouchFields[] = {
    QE_PF_VALUE_FIELD(VpTouchSensor, qeGEfieldEnabled, enabled),
    QE_WORD(VpTouchSensor, qeGEfieldHitNormal_changed, 0),
    QE_WORD(VpTouchSensor, qeGEfieldHitPoint_changed, 1),
    QE_WORD(VpTouchSensor, qeGEfieldHitTexCoord_changed, 2),
    QE_WORD(VpTouchSensor, qeGEfieldIsActive, 3),
    QE_WORD(VpTouchSensor, qeGEfieldIsOver, 4),
    QE_WORD(VpTouchSensor, qeGEfieldTouchTime, 5),
};

const EventOut kPlaneEvents[] = {
    QE_EVENT(VpPlaneSensor, isActive, qeGEsfBool),
    QE_EVENT(VpPlaneSensor, trackPoint_changed, qeGEsfVec3f),
    QE_EVENT(VpPlaneSensor, translation_changed, qeGEsfVec3f),
};
// Values are stored at member offsets, so the order of the entries need not match the record. The
// word indexes do matter: 0 to 2 fill eventValues[3] exactly, and two entries with the same index
// would overwrite each other.
const VpValueField kPlaneFields[] = {
    QE_PF_VALUE_FIELD(VpPlaneSensor, qeGEfieldAutoOffset, autoOffset),
    QE_PF_VALUE_FIELD(VpPlaneSensor, qeGEfieldEnabled, enabled),
    QE_PF_VALUE_FIELD(VpPlaneSensor, qeGEfieldMaxPosition, maxPosition),
    QE_PF_VALUE_FIELD(VpPlaneSensor, qeGEfieldMinPosition, minPosition),
    QE_PF_VALUE_FIELD(VpPlaneSensor, qeGEfieldOffset, offset),
    QE_WORD(VpPlaneSensor, qeGEfieldIsActive, 0),
    QE_WORD(VpPlaneSensor, qeGEfieldTrackPoint_changed, 1),
    QE_WORD(VpPlaneSensor, qeGEfieldTranslation_changed, 2),
};

const EventOut kSphereEvents[] = {
    QE_EVENT(VpSphereSensor, isActive, qeGEsfBool),
    QE_EVENT(VpSphereSensor, rotation_changed, qeGEsfRotation),
    QE_EVENT(VpSphereSensor, trackPoint_changed, qeGEsfVec3f),
};
const VpValueField kSphereFields[] = {
    QE_PF_VALUE_FIELD(VpSphereSensor, qeGEfieldAutoOffset, autoOffset),
    QE_PF_VALUE_FIELD(VpSphereSensor, qeGEfieldEnabled, enabled),
    QE_PF_VALUE_FIELD(VpSphereSensor, qeGEfieldOffset, offset),
    QE_WORD(VpSphereSensor, qeGEfieldIsActive, 0),
    QE_WORD(VpSphereSensor, qeGEfieldRotation_changed, 1),
    QE_WORD(VpSphereSensor, qeGEfieldTrackPoint_changed, 2),
};

const EventOut kCylinderEvents[] = {
    QE_EVENT(VpCylinderSensor, isActive, qeGEsfBool),
    QE_EVENT(VpCylinderSensor, rotation_changed, qeGEsfRotation),
    QE_EVENT(VpCylinderSensor, trackPoint_changed, qeGEsfVec3f),
};
const VpValueField kCylinderFields[] = {
    QE_PF_VALUE_FIELD(VpCylinderSensor, qeGEfieldAutoOffset, autoOffset),
    QE_PF_VALUE_FIELD(VpCylinderSensor, qeGEfieldDiskAngle, diskAngle),
    QE_PF_VALUE_FIELD(VpCylinderSensor, qeGEfieldEnabled, enabled),
    QE_PF_VALUE_FIELD(VpCylinderSensor, qeGEfieldMaxAngle, maxAngle),
    QE_PF_VALUE_FIELD(VpCylinderSensor, qeGEfieldMinAngle, minAngle),
    QE_PF_VALUE_FIELD(VpCylinderSensor, qeGEfieldOffset, offset),
    QE_WORD(VpCylinderSensor, qeGEfieldIsActive, 0),
    QE_WORD(VpCylinderSensor, qeGEfieldRotation_changed, 1),
    QE_WORD(VpCylinderSensor, qeGEfieldTrackPoint_changed, 2),
};

// Five events make this the second longest list, and each one needs an allocation for its name.
// Creating a ProximitySensor record can therefore fail at six points, the record itself and then
// each name, and initSensor has to cope with all of them.
const EventOut kProximityEvents[] = {
    QE_EVENT(VpProximitySensor, isActive, qeGEsfBool),
    QE_EVENT(VpProximitySensor, position_changed, qeGEsfVec3f),
    QE_EVENT(VpProximitySensor, orientation_changed, qeGEsfRotation),
    QE_EVENT(VpProximitySensor, enterTime, qeGEsfTime),
    QE_EVENT(VpProximitySensor, exitTime, qeGEsfTime),
};
const VpValueField kProximityFields[] = {
    QE_PF_VALUE_FIELD(VpProximitySensor, qeGEfieldCenter, center),
    QE_PF_VALUE_FIELD(VpProximitySensor, qeGEfieldSize, size),
    QE_PF_VALUE_FIELD(VpProximitySensor, qeGEfieldEnabled, enabled),
    QE_WORD(VpProximitySensor, qeGEfieldIsActive, 0),
    QE_WORD(VpProximitySensor, qeGEfieldPosition_changed, 1),
    QE_WORD(VpProximitySensor, qeGEfieldOrientation_changed, 2),
    QE_WORD(VpProximitySensor, qeGEfieldEnterTime, 3),
    QE_WORD(VpProximitySensor, qeGEfieldExitTime, 4),
};

// The times come before isActive here, unlike in the proximity list, so the word for isActive is 2
// and not 0. Word indexes cannot be carried over from one sensor to another.
const EventOut kVisibilityEvents[] = {
    QE_EVENT(VpVisibilitySensor, enterTime, qeGEsfTime),
    QE_EVENT(VpVisibilitySensor, exitTime, qeGEsfTime),
    QE_EVENT(VpVisibilitySensor, isActive, qeGEsfBool),
};
const VpValueField kVisibilityFields[] = {
    QE_PF_VALUE_FIELD(VpVisibilitySensor, qeGEfieldCenter, center),
    QE_PF_VALUE_FIELD(VpVisibilitySensor, qeGEfieldEnabled, enabled),
    QE_PF_VALUE_FIELD(VpVisibilitySensor, qeGEfieldSize, size),
    QE_WORD(VpVisibilitySensor, qeGEfieldEnterTime, 0),
    QE_WORD(VpVisibilitySensor, qeGEfieldExitTime, 1),
    QE_WORD(VpVisibilitySensor, qeGEfieldIsActive, 2),
};

#undef QE_EVENT
#undef QE_WORD

// ---- defaults ----

void touchDefaults(void *p) {
    // The defaults functions set only what differs from zero, so they count on a record that
    // starts out zeroed. The eventOut words and the IS list are left alone for the same reason.
    static_cast<VpTouchSensor *>(p)->enabled = 1;
}
void planeDefaults(void *p) {
    auto *r = static_cast<VpPlaneSensor *>(p);
    r->autoOffset = r->enabled = 1;
    // A maximum of -1 below the minimum of 0 is how VRML says that an axis is not clamped.
    // minPosition and offset stay at zero and so need no line here.
    r->maxPosition = QeSFVec2f{-1, -1};
}
void sphereDefaults(void *p) {
    auto *r = static_cast<VpSphereSensor *>(p);
    r->autoOffset = r->enabled = 1;
    // An angle of 0 about the y axis is no rotation, but the axis still has to be a real one. Left
    // at zero, the rotation would have no axis at all.
    r->offset = QeSFRotation{0, 1, 0, 0};
}
void cylinderDefaults(void *p) {
    auto *r = static_cast<VpCylinderSensor *>(p);
    r->autoOffset = r->enabled = 1;
    // The angle is in radians, so 0.262 is about 15 degrees.
    r->diskAngle = 0.262f;
    // As for the plane sensor, a maximum of -1 below the zero minAngle stands for no clamping.
    r->maxAngle = -1.0f;
}
void proximityDefaults(void *p) {
    static_cast<VpProximitySensor *>(p)->enabled = 1;
}
void visibilityDefaults(void *p) {
    static_cast<VpVisibilitySensor *>(p)->enabled = 1;
}

// ---- leaves: what each sensor's leaf takes of its record ----

int touchLeaf(VpNodeList *node, const void *p) {
    const auto *r = static_cast<const VpTouchSensor *>(p);
    QeTouchSensor *leaf = qeGFnewQeTouchSensor();
    // The leaf functions share one contract: -5 when no leaf could be allocated, 0 on success, and
    // node->leafChain is written only once the leaf is complete. A failed call thus leaves the
    // node's chain as it was.
    if (!leaf) return -5;
    leaf->enabled = static_cast<int32_t>(r->enabled);
    node->leafChain = leaf;
    return 0;
}

int planeLeaf(VpNodeList *node, const void *p) {
    const auto *r = static_cast<const VpPlaneSensor *>(p);
    QePlaneSensor *leaf = qeGFnewQePlaneSensor();
    if (!leaf) return -5;
    leaf->autoOffset = static_cast<int32_t>(r->autoOffset);
    leaf->enabled = static_cast<int32_t>(r->enabled);
    // The limits are copied as they are, also when the maximum lies below the minimum, since that
    // order carries a meaning of its own.
    leaf->maxPosition = r->maxPosition;
    leaf->minPosition = r->minPosition;
    leaf->offset = r->offset;
    node->leafChain = leaf;
    return 0;
}

int sphereLeaf(VpNodeList *node, const void *p) {
    const auto *r = static_cast<const VpSphereSensor *>(p);
    QeSphereSensor *leaf = qeGFnewQeSphereSensor();
    if (!leaf) return -5;
    leaf->autoOffset = static_cast<int32_t>(r->autoOffset);
    leaf->enabled = static_cast<int32_t>(r->enabled);
    leaf->offset = r->offset;
    node->leafChain = leaf;
    return 0;
}

int proximityLeaf(VpNodeList *node, const void *p) {
    const auto *r = static_cast<const VpProximitySensor *>(p);
    QeProximitySensor *leaf = qeGFnewQeProximitySensor();
    if (!leaf) return -5;
    // Making this leaf takes two steps, and the second can fail after the first has allocated. The
    // leaf is not yet on the node at that point, so nothing else would free it; it is deleted here
    // and the status of the initialiser is passed on.
    if (int status =
            qeGFinitQeProximitySensor(leaf, r->center, r->size, static_cast<int>(r->enabled));
        status != 0) {
        qeGFdeleteQeProximitySensor(leaf);
        return status;
    }
    node->leafChain = leaf;
    return 0;
}

int visibilityLeaf(VpNodeList *node, const void *p) {
    const auto *r = static_cast<const VpVisibilitySensor *>(p);
    // Here the factory takes the values itself, so there is no separate initialising step to undo
    // and a null result is the only failure to handle.
    QeVisibilitySensor *leaf =
        qeGFnewQeVisibilitySensor(r->center, r->size, static_cast<int>(r->enabled));
    if (!leaf) return -5;
    node->leafChain = leaf;
    return 0;
}

// ---- the rest: the environmental sensors join the world's lists ----

int proximityRest(VpNodeList *node) {
    // The status of the list call is returned unchanged, so a sensor that cannot be added is
    // reported to the caller as a failure of the rest step.
    return qeGFaddProximitySensor(qePFgetCurrentQeWorld(), node->qeObj);
}

int visibilityRest(VpNodeList *node) {
    constexpr const char *kName = "qePFtrvRestVisibilitySensor";
    QeWorld *world = qePFgetCurrentQeWorld();
    // A missing world or object is reported under the name in kName but returned as 0, so the
    // caller sees success and the sensor is simply not listed. Only the add call itself can give a
    // failure.
    if (!world) {
        qePFprintError2(kName, "QeWorld is null pointer, so it ignored");
        return 0;
    }
    if (!node->qeObj) {
        qePFprintError2(kName, "QeObj is null pointer, so it ignored");
        return 0;
    }
    return qeGFaddVisibilitySensor(world, node->qeObj);
}

// A pointing-device sensor's object needs nothing once its leaf is on it.
int restNothing(VpNodeList *) {
    return 0;
}

// ---- the module frame, one descriptor per sensor ----

struct Module {
    const char *newName;        // function name of the out-of-memory line
    const char *recordName;     // record name of that line and of the no-data line
    const char *leafName;       // function name of the no-data line
    const char *trvName;        // function name of the traverse's messages
    const char *nodeName;       // the node type's name
    void (*defaults)(void *r);  // the record's defaults beyond zero
    const EventOut *events;     // its eventOuts
    std::size_t eventCount;     // their number
    const VpValueField *fields; // the fields it stores by value, eventOut words included
    std::size_t fieldCount;     // their number
    const VpFieldTable *table;  // its field table
    bool builds;                // false: read, nothing built
    int (*leaf)(VpNodeList *node, const void *r); // its leaf from the record
    int (*rest)(VpNodeList *node);                // its trvRest
};

#define QE_LIST(a) a, std::size(a)

// The initialisers are positional and must follow the order of Module's members. QE_LIST supplies
// two of them, the array and its length, so a count cannot drift from its table when an entry is
// added. The descriptors must be constexpr because their addresses and table pointers are used as
// template arguments.
constexpr Module kTouch{"qePFnewTouchSensor",
                        "VpTouchSensor",
                        "qePFnewLeafTouchSensor",
                        "qePFtrvTouchSensor",
                        "TouchSensor",
                        touchDefaults,
                        QE_LIST(kTouchEvents),
                        QE_LIST(kTouchFields),
                        kTouchTable,
                        true,
                        touchLeaf,
                        restNothing};
constexpr Module kPlane{"qePFnewPlaneSensor",
                        "VpPlaneSensor",
                        "qePFnewLeafPlaneSensor",
                        "qePFtrvPlaneSensor",
                        "PlaneSensor",
                        planeDefaults,
                        QE_LIST(kPlaneEvents),
                        QE_LIST(kPlaneFields),
                        kPlaneTable,
                        true,
                        planeLeaf,
                        restNothing};
constexpr Module kSphere{"qePFnewSphereSensor",
                         "VpSphereSensor",
                         "qePFnewLeafSphereSensor",
                         "qePFtrvSphereSensor",
                         "SphereSensor",
                         sphereDefaults,
                         QE_LIST(kSphereEvents),
                         QE_LIST(kSphereFields),
                         kSphereTable,
                         true,
                         sphereLeaf,
                         restNothing};
// With builds false the leaf pointer may be null: newSensorLeaf returns before it would call it,
// and trvSensor skips the node earlier still. The record side is complete all the same, so the
// fields of a CylinderSensor are parsed and stored like those of the others.
constexpr Module kCylinder{"qePFnewCylinderSensor",
                           "VpCylinderSensor",
                           "qePFnewLeafCylinderSensor",
                           "qePFtrvCylinderSensor",
                           "CylinderSensor",
                           cylinderDefaults,
                           QE_LIST(kCylinderEvents),
                           QE_LIST(kCylinderFields),
                           kCylinderTable,
                           false,
                           nullptr,
                           restNothing};
constexpr Module kProximity{"qePFnewProximitySensor",
                            "VpProximitySensor",
                            "qePFnewLeafProximitySensor",
                            "qePFtrvProximitySensor",
                            "ProximitySensor",
                            proximityDefaults,
                            QE_LIST(kProximityEvents),
                            QE_LIST(kProximityFields),
                            kProximityTable,
                            true,
                            proximityLeaf,
                            proximityRest};
constexpr Module kVisibility{"qePFnewVisibilitySensor",
                             "VpVisibilitySensor",
                             "qePFnewLeafVisibilitySensor",
                             "qePFtrvVisibilitySensor",
                             "VisibilitySensor",
                             visibilityDefaults,
                             QE_LIST(kVisibilityEvents),
                             QE_LIST(kVisibilityFields),
                             kVisibilityTable,
                             true,
                             visibilityLeaf,
                             visibilityRest};

#undef QE_LIST

// The offset is in bytes, hence the step through char *. It is valid only for the record type it
// was taken from, so r must be the record that belongs to the descriptor of e.
VpSFEvent *eventAt(void *r, const EventOut &e) {
    return reinterpret_cast<VpSFEvent *>(static_cast<char *>(r) + e.at);
}

// Serves both deletion and the failure path of initSensor. In the second case it also visits
// events that were never set, which relies on those still being zero from the record's allocation.
template <class R, const Module *M> void clearSensor(R *r) {
    qePFfreeMFIS(&r->isList);
    for (std::size_t i = 0; i < M->eventCount; ++i)
        qePFfreeSFEvent(eventAt(r, M->events[i]));
}

// Applies the defaults first and then names the events one by one. If the third of five events
// fails, the two already made are released by clearSensor and -5 is returned, so a record is
// either complete or not kept.
template <class R, const Module *M> int initSensor(R *r) {
    M->defaults(r);
    for (std::size_t i = 0; i < M->eventCount; ++i) {
        const EventOut &e = M->events[i];
        if (qePFsetSFEvent(eventAt(r, e), e.type, e.name, 0) != 0) {
            clearSensor<R, M>(r);
            return -5;
        }
    }
    return 0;
}

// The two names serve the message that is printed when memory runs out. initSensor is handed over
// as a template argument, which lets the shared allocator finish the record before anyone sees it.
template <class R, const Module *M> void *newSensor() {
    return qePFnewModuleRecord<R, initSensor<R, M>>(M->newName, M->recordName);
}

template <class R, const Module *M> void deleteSensor(void *record) {
    qePFdeleteModuleRecord<R, clearSensor<R, M>>(record);
}

// No value is checked against a range: the runtime takes what it is given.
template <class R, const Module *M> int setSensorField(VpNodeList *node, VpFieldList *field) {
    auto *r = static_cast<R *>(node->vpRecord);
    if (!r) return -1;
    if (field->fieldId == qeGEfieldIS) return qePFaddMFIS(&r->isList, field);
    return qePFstoreValueField(M->fields, M->fieldCount, r, field);
}

// Inside a PROTO body the record is built once per instance: the fields
// mapped by IS take the instance's values (or the interface defaults) into
// the record before its leaf is made.
void takeISValues(void *r, const VpMFIS &list, const Module &m) {
    for (int32_t i = 0; i < list.count; ++i) {
        const VpSFIS &is = list.values[i];
        const void *value = qePFisValue(is);
        // A mapping with no value to give leaves the record's field as it stands, at its default
        // or at what the file gave.
        if (!value) continue;
        // The mapping knows the field by name while the store works by id, so the field table
        // translates between them. For "center IS c" with c at 1 2 3, the row named center yields
        // qeGEfieldCenter, and the store then writes 1 2 3 into the record's center.
        for (const VpFieldTable *t = m.table; t->type != 0; ++t) {
            if (!qeStreq(t->name, is.fieldName)) continue;
            VpFieldList field{};
            field.fieldId = t->fieldId;
            // VpFieldList holds a plain void pointer, so the const has to be cast away to reuse
            // the same store function that setSensorField uses.
            field.value = const_cast<void *>(value);
            qePFstoreValueField(m.fields, m.fieldCount, r, &field);
        }
    }
}

// A USE is traversed as its DEF node, so a record is there; a node that has
// none builds no leaf.
template <class R, const Module *M> int newSensorLeaf(VpNodeList *node) {
    VpNodeList *resolved = qePFresolveNode(node);
    auto *r = resolved ? static_cast<R *>(resolved->vpRecord) : nullptr;
    if (!r) {
        qePFprintError2(M->leafName, "%s has no data, so it ignored", M->recordName);
        return 0;
    }
    if (!M->builds) return 0;
    takeISValues(r, r->isList, *M);
    return M->leaf(node, r);
}

// Built wherever it stands, in either dialect; without its leaf the object
// would be a sensor that nothing could read, so none is made.
template <const Module *M> int trvSensor(VpNodeList *node) {
    if (!M->builds) {
        qePFprintNumberedMessage(M->trvName, 204, static_cast<long>(node->line), M->nodeName);
        qePFskipSubtree(node);
        return 0;
    }
    return qePFtrvGeometry(node, VpGeometryTrv{nullptr, M->trvName, true, nullptr, true, true});
}

// Joins the shared templates for one record type and one descriptor. R and M must belong together:
// the offsets in M are applied to R without any check, so a wrong pair can compile and still write
// to the wrong members.
template <class R, const Module *M>
constexpr VpNodeClass kClass = {
    newSensor<R, M>,
    deleteSensor<R, M>,
    setSensorField<R, M>,
    qePFsearchTable<M->table>,
    trvSensor<M>,
    newSensorLeaf<R, M>,
    nullptr,
    M->rest,
    qePFtableOf<M->table>,
};

} // namespace

// The extern declarations in the header give these constants external linkage, which a const at
// namespace scope would not have by itself. They are copies of constexpr values, so they are ready
// before any dynamic initialisation runs.
const VpNodeClass qePFnodeClassTouchSensor = kClass<VpTouchSensor, &kTouch>;
const VpNodeClass qePFnodeClassPlaneSensor = kClass<VpPlaneSensor, &kPlane>;
const VpNodeClass qePFnodeClassSphereSensor = kClass<VpSphereSensor, &kSphere>;
const VpNodeClass qePFnodeClassCylinderSensor = kClass<VpCylinderSensor, &kCylinder>;
const VpNodeClass qePFnodeClassProximitySensor = kClass<VpProximitySensor, &kProximity>;
const VpNodeClass qePFnodeClassVisibilitySensor = kClass<VpVisibilitySensor, &kVisibility>;
