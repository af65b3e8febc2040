// ptimesensor.cpp: the TimeSensor node module.
#include "ptimesensor.h"

#include "pnode.h"
#include "pworldnode.h"
#include "qealloc.h"
#include "timesensor.h"
#include "usecopy.h"
#include "vrml.h"

#include <cstddef>

namespace {

// Reads a TimeSensor into a record and, on traversal, makes a runtime sensor from it that joins
// the world. Creation sets the defaults and prepares the four eventOuts; the setter then stores
// fields through a table of offsets. Traversal hands the collected values to the sensor
// constructor and leaves the joining to a shared helper, which gets its add and delete steps from
// kJoin.
const VpFieldTable kTable[] = {
    qePFfieldRow(qePEkindExposedField, qeGEsfTime, qeGEfieldCycleInterval, "cycleInterval"),
    qePFfieldRow(qePEkindExposedField, qeGEsfBool, qeGEfieldEnabled, "enabled"),
    qePFfieldRow(qePEkindExposedField, qeGEsfBool, qeGEfieldLoop, "loop"),
    qePFfieldRow(qePEkindExposedField, qeGEsfTime, qeGEfieldStartTime, "startTime"),
    qePFfieldRow(qePEkindExposedField, qeGEsfTime, qeGEfieldStopTime, "stopTime"),
    qePFfieldRow(qePEkindEventOut, qeGEsfTime, qeGEfieldCycleTime, "cycleTime"),
    qePFfieldRow(qePEkindEventOut, qeGEsfFloat, qeGEfieldFraction_changed, "fraction_changed"),
    qePFfieldRow(qePEkindEventOut, qeGEsfBool, qeGEfieldIsActive, "isActive"),
    qePFfieldRow(qePEkindEventOut, qeGEsfTime, qeGEfieldTime, "time"),
    qePFfieldTableEnd,
};

// The eventOuts: their record, type and name, in the order they are made.
struct EventOut {
    // A pointer to member lets initialising and clearing loop over the same table, so an event
    // added there is handled by both.
    VpSFEvent VpTimeSensor::*event; // its record
    uint32_t type;                  // data type
    const char *name;               // event name
};
const EventOut kEvents[] = {
    {&VpTimeSensor::cycleTime, qeGEsfTime, "cycleTime"},
    {&VpTimeSensor::fraction_changed, qeGEsfFloat, "fraction_changed"},
    {&VpTimeSensor::isActive, qeGEsfBool, "isActive"},
    {&VpTimeSensor::time, qeGEsfTime, "time"},
};

constexpr std::size_t kTimeBytes = sizeof(double);
constexpr std::size_t kWord = sizeof(uint32_t);
// The eventOut words lie one after another from here. With four-byte words, isActive is the third
// and sits at kValues + 8.
constexpr std::size_t kValues = offsetof(VpTimeSensor, eventValues);
// The fields stored by value; an eventOut only keeps the word it was given.
const VpValueField kValueFields[] = {
    {qeGEfieldCycleInterval, offsetof(VpTimeSensor, cycleInterval), kTimeBytes},
    {qeGEfieldEnabled, offsetof(VpTimeSensor, enabled), kWord},
    {qeGEfieldLoop, offsetof(VpTimeSensor, loop), kWord},
    {qeGEfieldStartTime, offsetof(VpTimeSensor, startTime), kTimeBytes},
    {qeGEfieldStopTime, offsetof(VpTimeSensor, stopTime), kTimeBytes},
    {qeGEfieldCycleTime, kValues, kWord},
    {qeGEfieldFraction_changed, kValues + kWord, kWord},
    {qeGEfieldIsActive, kValues + 2 * kWord, kWord},
    {qeGEfieldTime, kValues + 3 * kWord, kWord},
};

// Frees what the record holds but not the record itself, so it serves both a failed initialisation
// and the delete function.
void clearTimeSensor(VpTimeSensor *r) {
    qePFfreeMFIS(&r->isList);
    for (const EventOut &e : kEvents)
        qePFfreeSFEvent(&(r->*e.event));
}

int initTimeSensor(VpTimeSensor *r) {
    r->cycleInterval = 1.0;
    r->enabled = 1;
    r->loop = 0;
    r->startTime = 0;
    r->stopTime = 0;
    for (const EventOut &e : kEvents) {
        if (qePFsetSFEvent(&(r->*e.event), e.type, e.name, 0) != 0) {
            // If the third event fails, the loop in clearTimeSensor still visits all four, so the
            // events not yet set must already be in a state that can be freed.
            clearTimeSensor(r);
            return -5;
        }
    }
    return 0;
}

void *qePFnewTimeSensor() {
    return qePFnewModuleRecord<VpTimeSensor, initTimeSensor>("qePFnewTimeSensor", "VpTimeSensor");
}

void qePFdeleteTimeSensor(void *record) {
    qePFdeleteModuleRecord<VpTimeSensor, clearTimeSensor>(record);
}

int qePFsetFieldTimeSensor(VpNodeList *node, VpFieldList *field) {
    auto *r = static_cast<VpTimeSensor *>(node->vpRecord);
    if (!r) return -1;
    if (field->fieldId == qeGEfieldIS) return qePFaddMFIS(&r->isList, field);
    // The remaining fields are plain values; the table gives the offset and size for each id.
    return qePFstoreValueField(kValueFields, r, field);
}

const VpWorldNodeJoin kJoin = {
    "qePFtrvTimeSensor",
    [](QeWorld *world, QeNode *head) {
        // The cast from the node head back to the sensor holds while node is the first member of
        // QeTimeSensor; moving it would break both callbacks.
        return qeGFaddTimeSensor(world, reinterpret_cast<QeTimeSensor *>(head));
    },
    nullptr, // the world's own message says it
    [](QeNode *head) { return qeGFdeleteQeTimeSensor(reinterpret_cast<QeTimeSensor *>(head)); },
};

// A USE has no record, and a USE's copy builds none: neither makes a second
// sensor.
int qePFtrvTimeSensor(VpNodeList *node) {
    auto *r = static_cast<VpTimeSensor *>(node->vpRecord);
    if (!r || qePFbuildingUseCopy()) {
        // The subtree is skipped even though nothing is built, so that traversal moves on, and 0
        // keeps the rest of the world loading.
        qePFskipSubtree(node);
        return 0;
    }
    // The sensor is made from the record as it stands now, so field values must be stored before
    // traversal. Times go by address and flags by value.
    QeTimeSensor *sensor =
        qeGFnewQeTimeSensor(&r->startTime, &r->stopTime, &r->cycleInterval, r->enabled, r->loop);
    if (!sensor) return -5;
    // The helper gets the embedded node, not the sensor; the callbacks in kJoin turn it back.
    return qePFjoinWorldNode(node, &sensor->node, kJoin);
}

} // namespace

// The three null hooks stay empty because a TimeSensor builds no leaf and has no finishing step on
// an object.
const VpNodeClass qePFnodeClassTimeSensor = {
    qePFnewTimeSensor,
    qePFdeleteTimeSensor,
    qePFsetFieldTimeSensor,
    qePFsearchTable<kTable>,
    qePFtrvTimeSensor,
    nullptr,
    nullptr,
    nullptr,
    qePFtableOf<kTable>,
};
