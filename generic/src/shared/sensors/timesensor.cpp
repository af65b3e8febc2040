// timesensor.cpp: the TimeSensor record and its machine.
#include "timesensor.h"

#include "cascade.h"
#include "event.h"
#include "evhandler.h"
#include "message.h"
#include "nodefield.h"
#include "nodename.h"
#include "qealloc.h"
#include "qeassert.h"
#include "timeout.h"
#include "vrml.h"
#include "world.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// ---- time ----

// Seconds to whole milliseconds, the clock's grain; NaN counts as 0 and
// values beyond any date are held at a bound that cannot overflow.
int64_t toMs(double seconds) {
    // The product is rounded and not cut, so 0.7 s gives 700 even when the double lands just below
    // it.
    const double ms = seconds * 1000.0;
    if (std::isnan(ms)) return 0;
    // The bound also keeps differences whole: 4.0e18 minus -4.0e18 is 8.0e18, still within
    // int64_t, so delayTo can subtract two results without overflow.
    return std::llround(std::clamp(ms, -4.0e18, 4.0e18));
}

// A delay for a timer: the milliseconds from now to target, at least floor.
uint32_t delayTo(int64_t targetMs, int64_t nowMs, uint32_t floor) {
    const int64_t d = targetMs - nowMs;
    // The comparison is made in signed 64 bits, so a target in the past gives a negative d and
    // ends here instead of wrapping to a huge unsigned delay.
    if (d <= int64_t{floor}) return floor;
    return d >= int64_t{UINT32_MAX} ? UINT32_MAX : static_cast<uint32_t>(d);
}

// State changes go through here so that enabled, which the getter hands out as a field of its own,
// cannot drift from the state.
void setState(QeTimeSensor *s, int state) {
    s->state = state;
    s->enabled = state != qeGEtimeSensorDisabled;
}

// The fraction an update stores.
enum class FractionMode { Start, End, Running };

// Samples the clock; inside the sensor's time (started, with a positive
// interval) stores the fraction of the cycle, overridden by the mode.
void updateCurrentTimeAndFraction(QeTimeSensor *s, FractionMode mode) {
    QeFtime now{};
    qeGetCurrentFtime(&now);
    qeGFtimeToDouble(&s->time, &now);
    // Before the start, or with an interval that is zero, negative or NaN, the time is refreshed
    // but the old fraction stays. The negated test is what catches NaN.
    if (toMs(s->startTime) > toMs(s->time) || !(s->cycleInterval > 0.0)) return;
    // Whole cycles are cut off: with startTime 10, cycleInterval 4 and time 15, q is 1.25 and the
    // fraction 0.25.
    const double q = (s->time - s->startTime) / s->cycleInterval;
    float f = static_cast<float>(q - std::trunc(q));
    // A fractional part just below 1 may round up to 1 as a float: a running
    // cycle's fraction stays below 1.
    if (f >= 1.0f) f = std::nextafter(1.0f, 0.0f);
    // The forced values matter at the edges of a cycle. At an exact cycle end q is whole and its
    // fractional part 0, yet the end has to be sent as 1; at a start that comes some milliseconds
    // late the fraction still has to be 0.
    if (mode == FractionMode::Start) f = 0.0f;
    if (mode == FractionMode::End) f = 1.0f;
    s->fraction = f;
}

// Tells whether the sensor is at or past its end, judged by the stored time and not by the clock.
// Callers therefore run updateCurrentTimeAndFraction first; on an old sample the answer would be
// old too.
bool isThisInvocationLastOne(const QeTimeSensor *s) {
    const int64_t now = toMs(s->time);
    const int64_t stop = toMs(s->stopTime);
    // A stopTime counts when it lies after startTime. With both at 0 this test fails, so the
    // default stop never ends a sensor.
    if (stop > toMs(s->startTime) && now >= stop) return true;
    if (s->loop) return false;
    // The sum is taken in seconds and rounded once: start 0.123 and interval 0.7 end at
    // millisecond 823, whatever the last bits of the doubles are.
    return now >= toMs(s->startTime + s->cycleInterval);
}

// ---- events ----

enum : unsigned {
    // One bit for each eventOut, so that a create function below can name the set it sends.
    kCycleTime = 1,
    kFraction = 2,
    kIsActive = 4,
    kTime = 8,
};

// Fills the event of one route from the record when its source field is
// among those named; -1 (no event) for any other field.
int fill(const QeTimeSensor *s, QeMwEvent *event, unsigned fields) {
    // The record keeps isActive as an int; the event is given a QeSFBool of exactly 1 or 0.
    const QeSFBool active = s->isActive ? 1u : 0u;
    switch (event->fieldId) {
    case qeGEfieldCycleTime:
        if (fields & kCycleTime) return qeGFsetEventValue(event, qeGEsfTime, &s->cycleTime);
        break;
    // Routes may name the fraction by either id; both read the same float.
    case qeGEfieldFraction:
    case qeGEfieldFraction_changed:
        if (fields & kFraction) return qeGFsetEventValue(event, qeGEsfFloat, &s->fraction);
        break;
    case qeGEfieldIsActive:
        if (fields & kIsActive) return qeGFsetEventValue(event, qeGEsfBool, &active);
        break;
    case qeGEfieldTime:
        if (fields & kTime) return qeGFsetEventValue(event, qeGEsfTime, &s->time);
        break;
    default:
        break;
    }
    return -1;
}

// The cast holds because node is the first member of QeTimeSensor. Putting a member before it
// would break the create functions, the timer handlers and the field access alike.
QeTimeSensor *sensorOf(QeNode *node) {
    return reinterpret_cast<QeTimeSensor *>(node);
}

// The fraction is set here once more because updateCurrentTimeAndFraction leaves it untouched when
// the interval is not positive, and the start must still be sent as 0.
int createEventForTimeSensorFirstTime(QeNode *sender, QeMwEvent *event) {
    sensorOf(sender)->fraction = 0.0f;
    return fill(sensorOf(sender), event, kCycleTime | kFraction | kIsActive | kTime);
}
// The end is sent as 1 even where the update stored no fraction. isActive goes out as the record
// holds it, so the caller clears it beforehand.
int createEventForTimeSensorLastTime(QeNode *sender, QeMwEvent *event) {
    sensorOf(sender)->fraction = 1.0f;
    return fill(sensorOf(sender), event, kCycleTime | kFraction | kIsActive | kTime);
}
// A cycle end after which the sensor goes on: isActive is left out because it has not changed.
int createEventForTimeSensorCountingUp(QeNode *sender, QeMwEvent *event) {
    return fill(sensorOf(sender), event, kCycleTime | kFraction | kTime);
}
// A tick within a cycle leaves out cycleTime, which changes at a start or a cycle end.
int createEventForTimeSensorNonDiscrete(QeNode *sender, QeMwEvent *event) {
    return fill(sensorOf(sender), event, kFraction | kTime);
}
int createEventForTimeSensorDeactivated(QeNode *sender, QeMwEvent *event) {
    return fill(sensorOf(sender), event, kIsActive);
}

// Sends along every route; logs a failed delivery under the caller's name.
int send(QeTimeSensor *s, QeEventCreateFunc create, const char *caller) {
    // The result is passed on, and callers differ in its use: the two timer entries go on after a
    // failure, while the tick returns it.
    const int result = qeGFsendEventsWithCreateFunc(&s->node, create);
    if (result != 0) qeLogWarning("%s : fail to create and route events.", caller);
    return result;
}

// An active sensor that stops sends isActive FALSE, so that what it drives
// sees the end.
void deactivate(QeTimeSensor *s, const char *caller) {
    // A sensor that was still waiting for its start has sent no TRUE, so it sends no FALSE either.
    if (!s->isActive) return;
    // Cleared before sending, since fill reads the value from the record.
    s->isActive = 0;
    send(s, createEventForTimeSensorDeactivated, caller);
}

// ---- timers ----

int firstTimeHandler(QeNode *node, QeObjEvent *event, const char *) {
    // The time stamp of the timer is handed over but not used as the time; the invocation samples
    // the clock for itself.
    return qeGFinvokeTimeSensorFirstTime(sensorOf(node), &event->time);
}
int nextTimeHandler(QeNode *node, QeObjEvent *event, const char *) {
    return qeGFinvokeTimeSensorNextTime(sensorOf(node), &event->time);
}

// Plans a single call of fn after delay milliseconds. Callers keep the result in pRefHandler,
// which is what removeHandler needs to cancel it; null means that no timer was made.
QeTimeOutHandlerList *plan(QeTimeSensor *s, uint32_t delay, QeTimeOutFn fn) {
    return qeAddTimeOutHandler(&s->node, nullptr, delay, QE_TIMEOUT_NATIVE,
                               reinterpret_cast<const void *>(fn), nullptr, QE_TIMEOUT_ONCE);
}

// The first invocation at startTime, to the millisecond; now when it is past.
QeTimeOutHandlerList *registerHandlerForFirstInvocation(QeTimeSensor *s) {
    // The delay is counted from the stored time, so the caller must have sampled it just before. A
    // start 2.7 s ahead gives 2700, one in the past gives 0.
    return plan(s, delayTo(toMs(s->startTime), toMs(s->time), 0), firstTimeHandler);
}

// The next invocation at the cycle end, or at stopTime when that comes first.
// At least 1 ms ahead: a cycle end already past (a tiny or negative interval
// of a looping sensor) would otherwise be due again in the same wake-up, for
// ever.
QeTimeOutHandlerList *registerHandlerForNextInvocation(QeTimeSensor *s) {
    // The cycle is counted from cycleTime, the time sampled at the last invocation, and not from
    // startTime.
    const double next = s->cycleTime + s->cycleInterval;
    // With a start and cycleTime of 100, an interval of 1 and a stopTime of 100.4, the timer is
    // due after 400 ms and not after 1000. A stopTime at or before startTime is passed over, as in
    // isThisInvocationLastOne.
    const bool stopFirst = s->stopTime > s->startTime && s->stopTime < next;
    const double target = stopFirst ? s->stopTime : next;
    return plan(s, delayTo(toMs(target), toMs(s->time), 1), nextTimeHandler);
}

// Plans the next invocation and waits for it (state 3); false after the log.
bool waitForNext(QeTimeSensor *s, const char *caller) {
    // The timer comes before the state, so that state 3 is not entered without one. Any earlier
    // timer must be gone by now, because its handle is overwritten here.
    s->pRefHandler = registerHandlerForNextInvocation(s);
    if (!s->pRefHandler) {
        qeLogWarning("%s : fail to register a timeout handler.", caller);
        return false;
    }
    setState(s, qeGEtimeSensorWaitingForNextInvocation);
    return true;
}

// Cancels a planned timer and forgets its handle, which makes a second call harmless. Without a
// world there is no timer to take out, and the handle is just dropped.
void removeHandler(QeTimeSensor *s) {
    if (s->pRefHandler && s->node.world) qeRemoveTimeOutHandler(&s->node, s->pRefHandler);
    s->pRefHandler = nullptr;
}

// Writes the handle over without cancelling anything: a planned timer has to be removed before
// this call, as clear and reinit do, or it would stay planned with no handle to reach it.
void setFields(QeTimeSensor *s, const double *startTime, const double *stopTime,
               const double *cycleInterval, int enabled, int loop) {
    s->pRefHandler = nullptr;
    // Exactly 1 enables; any other number, such as 2, gives a disabled sensor.
    setState(s, enabled == 1 ? qeGEtimeSensorIdle : qeGEtimeSensorDisabled);
    s->time = 0.0;
    s->fraction = 0.0f;
    s->cycleInterval = *cycleInterval;
    s->loop = loop;
    s->startTime = *startTime;
    s->stopTime = *stopTime;
    s->cycleTime = 0.0;
    s->isActive = 0;
}

// ---- setters ----

bool invalidState(const QeTimeSensor *s, const char *caller) {
    // The range test leans on the order of the enum, with Disabled the lowest value and Idle the
    // highest. A new state has to be placed between them.
    if (s->state >= qeGEtimeSensorDisabled && s->state <= qeGEtimeSensorIdle) return false;
    qeLogWarning("%s : invalid state (%d).", caller, s->state);
    return true;
}

// Switches the machine on or off. A value that would change nothing is refused with -1, so a
// repeated TRUE does not plan a second timer over the first.
int setTimeSensorEnabled(QeTimeSensor *s, const void *value) {
    const char *name = "setTimeSensorEnabled";
    if (invalidState(s, name)) return -1;
    const QeSFBool on = *static_cast<const QeSFBool *>(value);
    if (s->state != qeGEtimeSensorDisabled) {
        if (on != 0) return -1;
        // The timer goes and the state changes before isActive FALSE is sent, because the
        // receivers may come back into these setters and must find the sensor already disabled.
        removeHandler(s);
        setState(s, qeGEtimeSensorDisabled);
        deactivate(s, name);
        return 0;
    }
    if (on != 1) return -1;
    // A sensor whose time is over has nothing to start: with startTime 0, interval 1 and no loop
    // it becomes idle at once, without a timer.
    if (isThisInvocationLastOne(s)) {
        setState(s, qeGEtimeSensorIdle);
        return 0;
    }
    s->pRefHandler = registerHandlerForFirstInvocation(s);
    setState(s, qeGEtimeSensorWaitingForFirstInvocation);
    if (s->pRefHandler) return 0;
    qeLogWarning("%s : fail to register a timeout handler.", name);
    return -1;
}

// Outside state 3 the interval is just stored, since the timer of state 1 depends on startTime
// alone. In state 3 the planned cycle end depends on it and has to be planned anew.
int setTimeSensorCycleInterval(QeTimeSensor *s, const void *value) {
    if (invalidState(s, "setTimeSensorCycleInterval")) return -1;
    const double interval = *static_cast<const QeSFTime *>(value);
    if (s->state != qeGEtimeSensorWaitingForNextInvocation) {
        s->cycleInterval = interval;
        return 0;
    }
    // The new end still counts from the start of the running cycle. With cycleTime 100 and time
    // 102, an interval changed from 10 to 4 leaves 2000 ms; changed to 1, the end is past and
    // comes after the floor of 1 ms.
    removeHandler(s);
    s->cycleInterval = interval;
    return waitForNext(s, "setTimeSensorCycleInterval") ? 0 : -1;
}

int setTimeSensorLoop(QeTimeSensor *s, const void *value) {
    if (invalidState(s, "setTimeSensorLoop")) return -1;
    // Nothing is planned anew: the timer stays, and the flag is read when it comes due.
    s->loop = static_cast<int>(*static_cast<const QeSFBool *>(value));
    return 0;
}

int setTimeSensorStartTime(QeTimeSensor *s, const void *value) {
    const char *name = "setTimeSensorStartTime";
    if (invalidState(s, name)) return -1;
    // A sensor that waits or runs keeps the start it has.
    if (s->state != qeGEtimeSensorDisabled && s->state != qeGEtimeSensorIdle) return 0;
    // For a disabled sensor the value is kept until it is enabled, when the first invocation is
    // planned from it.
    s->startTime = *static_cast<const QeSFTime *>(value);
    if (s->state == qeGEtimeSensorDisabled) return 0;
    // Whether the sensor's time is already over is not asked here, unlike on enabling or joining a
    // world: an idle sensor given a start in the past runs its first invocation with a delay of 0.
    s->pRefHandler = registerHandlerForFirstInvocation(s);
    if (!s->pRefHandler) {
        qeLogWarning("%s : fail to register a timeout handler.", name);
        return -1;
    }
    setState(s, qeGEtimeSensorWaitingForFirstInvocation);
    return 0;
}

// Stores the stop and, in state 3, ends the sensor or moves its timer. In the other states no
// planned timer depends on stopTime, so storing is enough.
int setTimeSensorStopTime(QeTimeSensor *s, const void *value) {
    const char *name = "setTimeSensorStopTime";
    if (invalidState(s, name)) return -1;
    const double stop = *static_cast<const QeSFTime *>(value);
    if (s->state != qeGEtimeSensorWaitingForNextInvocation) {
        s->stopTime = stop;
        return 0;
    }
    removeHandler(s);
    s->stopTime = stop;
    // A stop already reached ends the sensor on the spot. Idle is set first, then isActive FALSE
    // goes out alone, without a last fraction or cycleTime.
    if (isThisInvocationLastOne(s)) {
        setState(s, qeGEtimeSensorIdle);
        deactivate(s, name);
        return 0;
    }
    // The new timer is due at the stop or at the cycle end, whichever is earlier; moving the stop
    // later can thus bring back the full cycle.
    return waitForNext(s, name) ? 0 : -1;
}

// One field of the record: its id, data type, place and setter (none for
// the eventOuts).
struct Field {
    int fieldId;
    int dataType;
    // Counted from the start of QeTimeSensor; the getter adds it to the record's address.
    size_t offset;
    // Runs after the time is sampled and the data type checked, so it may read value as its own
    // type. Null makes the field read-only.
    int (*set)(QeTimeSensor *s, const void *value);
};

// The two fraction ids share one place. enabled, loop and isActive are ints in the record but are
// handed out as SFBool, so a change of their type in the struct has to be matched here.
const Field kFields[] = {
    {qeGEfieldCycleInterval, qeGEsfTime, offsetof(QeTimeSensor, cycleInterval),
     setTimeSensorCycleInterval},
    {qeGEfieldCycleTime, qeGEsfTime, offsetof(QeTimeSensor, cycleTime), nullptr},
    {qeGEfieldEnabled, qeGEsfBool, offsetof(QeTimeSensor, enabled), setTimeSensorEnabled},
    {qeGEfieldFraction, qeGEsfFloat, offsetof(QeTimeSensor, fraction), nullptr},
    {qeGEfieldFraction_changed, qeGEsfFloat, offsetof(QeTimeSensor, fraction), nullptr},
    {qeGEfieldIsActive, qeGEsfBool, offsetof(QeTimeSensor, isActive), nullptr},
    {qeGEfieldLoop, qeGEsfBool, offsetof(QeTimeSensor, loop), setTimeSensorLoop},
    {qeGEfieldStartTime, qeGEsfTime, offsetof(QeTimeSensor, startTime), setTimeSensorStartTime},
    {qeGEfieldStopTime, qeGEsfTime, offsetof(QeTimeSensor, stopTime), setTimeSensorStopTime},
    {qeGEfieldTime, qeGEsfTime, offsetof(QeTimeSensor, time), nullptr},
};

const Field *fieldOf(int fieldId) {
    for (const Field &f : kFields)
        if (f.fieldId == fieldId) return &f;
    return nullptr;
}

// The name goes into a %s of the log, where a null pointer must not arrive; an id without a name
// prints as nothing.
const char *fieldName(int fieldId) {
    const char *name = qeGFgetFieldName(fieldId);
    return name ? name : "";
}

} // namespace

// Both parts are read as unsigned, so a count of seconds past 2147483647, negative in the int32_t,
// still gives a positive time.
int qeGFtimeToDouble(double *out, const QeFtime *time) {
    *out = static_cast<uint32_t>(time->seconds) +
           static_cast<uint32_t>(time->milliseconds) / 1000.0;
    return 0;
}

int qeGFdoubleToTime(QeFtime *out, double seconds) {
    const double whole = std::trunc(seconds);
    // The detour over uint32_t mirrors qeGFtimeToDouble: 3000000000 s is stored as a negative
    // int32_t and read back as 3000000000. The input has to lie from 0 to below 4294967296, the
    // range this conversion is defined for.
    out->seconds = static_cast<int32_t>(static_cast<uint32_t>(whole));
    // Cutting instead of rounding keeps the part within 0 to 999, so no carry into the seconds is
    // needed.
    out->milliseconds = static_cast<int32_t>(std::trunc((seconds - whole) * 1000.0));
    return 0;
}

QeTimeSensor *qeGFnewQeTimeSensor(const double *startTime, const double *stopTime,
                                  const double *cycleInterval, int enabled, int loop) {
    auto *s = qeNew<QeTimeSensor>();
    if (!s) {
        qeLogWarning("qeGFnewQeTimeSensor: can not allocate memory.");
        return nullptr;
    }
    if (qeGFinitQeTimeSensor(s, startTime, stopTime, cycleInterval, enabled, loop) != 0) {
        // Delete also clears what the init had set up before it failed.
        qeGFdeleteQeTimeSensor(s);
        return nullptr;
    }
    return s;
}

int qeGFinitQeTimeSensor(QeTimeSensor *sensor, const double *startTime, const double *stopTime,
                         const double *cycleInterval, int enabled, int loop) {
    QE_ASSERT(sensor && startTime && stopTime && cycleInterval);
    // The head comes first; when it fails the fields below are not written.
    if (qeGFinitQeNode(&sensor->node, qeGEvrmlTimeSensor, nullptr) != 0) return -1;
    sensor->node.versionType = 1;
    setFields(sensor, startTime, stopTime, cycleInterval, enabled, loop);
    return 0;
}

int qeGFreinitQeTimeSensor(QeTimeSensor *sensor, const double *startTime, const double *stopTime,
                           const double *cycleInterval, int enabled, int loop) {
    QE_ASSERT(sensor && startTime && stopTime && cycleInterval);
    // Kept aside because qeGFremoveTimeSensor sets node.world to null, and the sensor has to go
    // back into the same world.
    QeWorld *world = sensor->node.world;
    if (!world || qeGFremoveTimeSensor(sensor) != 0) {
        qeLogWarning("%s : fail to reinit QeTimeSensor.", "qeGFreinitQeTimeSensor");
        return -1;
    }
    // The removal has cancelled the old timer, which setFields requires.
    setFields(sensor, startTime, stopTime, cycleInterval, enabled, loop);
    if (qeGFaddTimeSensor(world, sensor) != 0) {
        qeLogWarning("%s : fail to reinit QeTimeSensor.", "qeGFreinitQeTimeSensor");
        return -1;
    }
    return 0;
}

int qeGFclearQeTimeSensor(QeTimeSensor *sensor) {
    QE_ASSERT(sensor != nullptr);
    // Must precede setFields, which drops the handle that is needed to cancel the timer.
    removeHandler(sensor);
    const double zero = 0.0, one = 1.0;
    setFields(sensor, &zero, &zero, &one, 1, 0);
    return qeGFclearQeNode(&sensor->node) == 0 ? 0 : -1;
}

// Neither the clear nor the free takes the sensor off a world's list, so one that has joined a
// world has to leave it through qeGFremoveTimeSensor first.
int qeGFdeleteQeTimeSensor(QeTimeSensor *sensor) {
    if (!sensor) return 0;
    if (qeGFclearQeTimeSensor(sensor) != 0) return -1;
    qeFree(sensor);
    return 0;
}

int qeGFcopyQeTimeSensor(QeTimeSensor *dst, const QeTimeSensor *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    if (qeGFcopyQeNode(&dst->node, &src->node) != 0) return -1;
    // The timer belongs to src; with a shared handle, deleting one sensor could cancel the other's
    // start.
    dst->pRefHandler = nullptr;
    // The state is taken as it is, so a copy may say that it waits while it has no timer.
    // qeGFaddTimeSensor plans one when the copy joins a world.
    setState(dst, src->state);
    dst->time = src->time;
    dst->fraction = src->fraction;
    dst->cycleInterval = src->cycleInterval;
    dst->loop = src->loop;
    dst->startTime = src->startTime;
    dst->stopTime = src->stopTime;
    dst->cycleTime = src->cycleTime;
    dst->isActive = src->isActive;
    return 0;
}

QeTimeSensor *qeGFnewCopyQeTimeSensor(const QeTimeSensor *src) {
    auto *s = qeNew<QeTimeSensor>();
    if (!s) {
        qeLogWarning("qeGFnewCopyQeTimeSensor: can not allocate memory.");
        return nullptr;
    }
    if (qeGFcopyQeTimeSensor(s, src) != 0) {
        qeGFdeleteQeTimeSensor(s);
        return nullptr;
    }
    return s;
}

int qeGFaddTimeSensor(QeWorld *world, QeTimeSensor *sensor) {
    QE_ASSERT(world != nullptr && sensor != nullptr);
    // Set before the name and the timer are registered, as those calls are given just the node.
    // The failure path below sets it back to null.
    sensor->node.world = world;
    // A sensor without a DEF name has nothing to enter in a name table (and
    // needs none: worlds are also built without an instance).
    const char *defName = sensor->node.comment[1];
    // The name is registered after the list has taken the sensor, and of its results -5 alone
    // counts as a failure.
    bool ok = qeAppendSlist(&world->timeSensorNodes, sensor) &&
              (!defName || !*defName || qeGFregisterNodeName(&sensor->node) != -5);
    if (ok) {
        // Needed before the next two steps: both the end test and the delay read the stored time.
        updateCurrentTimeAndFraction(sensor, FractionMode::Start);
        // Such a sensor still belongs to the world and counts as added; it simply has no timer,
        // and its state stays as it was.
        if (sensor->state == qeGEtimeSensorDisabled || isThisInvocationLastOne(sensor)) return 0;
        sensor->pRefHandler = registerHandlerForFirstInvocation(sensor);
        ok = sensor->pRefHandler != nullptr;
    }
    if (ok) {
        setState(sensor, qeGEtimeSensorWaitingForFirstInvocation);
        return 0;
    }
    qeLogWarning("%s : fail to add a TimeSensor.", "qeGFaddTimeSensor");
    slist *cell = nullptr;
    // When the append itself failed, the search finds no cell and there is nothing to undo.
    if (qeFindSlist(world->timeSensorNodes, sensor, nullptr, &cell))
        qeRemoveSlist(&world->timeSensorNodes, &cell);
    sensor->node.world = nullptr;
    return -1;
}

int qeGFremoveTimeSensor(QeTimeSensor *sensor) {
    QE_ASSERT(sensor != nullptr && sensor->node.world != nullptr);
    QeWorld *world = sensor->node.world;
    // Has to come while node.world is still set, because removeHandler cancels nothing for a node
    // without a world.
    removeHandler(sensor);
    slist *cell = nullptr;
    if (!qeFindSlist(world->timeSensorNodes, sensor, nullptr, &cell) ||
        !qeRemoveSlist(&world->timeSensorNodes, &cell))
        return -1;
    sensor->node.world = nullptr;
    return 0;
}

int qeGFsetTimeSensorField(QeNode *node, int fieldId, int dataType, void *value) {
    QE_ASSERT(node != nullptr && value != nullptr);
    QeTimeSensor *s = sensorOf(node);
    // Setters judge the end and count delays by the stored time, so it is refreshed before any of
    // them runs. A write that is then refused has refreshed time and fraction all the same.
    updateCurrentTimeAndFraction(s, FractionMode::Running);
    const Field *f = fieldOf(fieldId);
    // An unknown id and an eventOut, which has no setter, are refused alike.
    if (!f || !f->set) {
        qeLogWarning("%s : invalid field kind. '%s'", "qeGFsetTimeSensorField",
                     fieldName(fieldId));
        return -1;
    }
    // Java may name the field with a value of another type: reading it as
    // the field's type would read past it.
    if (dataType != f->dataType) {
        qeLogWarning("%s : data type %d does not fit '%s'.", "qeGFsetTimeSensorField", dataType,
                     fieldName(fieldId));
        return -1;
    }
    return f->set(s, value);
}

int qeGFgetTimeSensorField(QeNode *node, int fieldId, int *dataType, void **value) {
    QE_ASSERT(node != nullptr && dataType != nullptr && value != nullptr);
    // The getter does not sample the clock: time and fraction are those of the last update.
    const Field *f = fieldOf(fieldId);
    if (!f) {
        qeLogWarning("%s : invalid field kind '%s'", "qeGFgetTimeSensorField", fieldName(fieldId));
        return -1;
    }
    *dataType = f->dataType;
    *value = reinterpret_cast<char *>(sensorOf(node)) + f->offset;
    return 0;
}

int qeGFregisterTimeSensorFieldAccess() {
    return qeGFregisterNodeFieldAccess(qeGEvrmlTimeSensor, qeGFsetTimeSensorField,
                                       qeGFgetTimeSensorField);
}

int qeGFinvokeTimeSensorFirstTime(QeTimeSensor *sensor, const QeFtime *time) {
    QE_ASSERT(sensor != nullptr && time != nullptr);
    const char *name = "qeGFinvokeTimeSensorFirstTime";
    // A call in any other state does nothing, so a timer that comes after a change of state cannot
    // start the sensor twice.
    if (sensor->state != qeGEtimeSensorWaitingForFirstInvocation) return 0;
    // State 2 marks the sending. A setter called by a receiver sees it and just stores its value,
    // and this function plans from the stored values afterwards.
    setState(sensor, qeGEtimeSensorInFirstInvocation);
    updateCurrentTimeAndFraction(sensor, FractionMode::Start);
    // The record is filled in before sending, since the create function reads the values from it.
    sensor->isActive = 1;
    sensor->cycleTime = sensor->time;
    // The one-shot timer has fired. Its handle is dropped before the cascade, where a setter might
    // otherwise try to cancel it.
    sensor->pRefHandler = nullptr;
    // A receiver that refuses is logged and skipped: the sensor runs on for
    // the others, as it does after a refusal at a cycle's end.
    send(sensor, createEventForTimeSensorFirstTime, name);
    // Sending takes time, and the delay of the next timer is counted from the stored time, so the
    // clock is sampled again.
    updateCurrentTimeAndFraction(sensor, FractionMode::Running);
    // The cascade may have changed the state through the setters.
    if (sensor->state != qeGEtimeSensorInFirstInvocation) return 0;
    // Without a length there is no cycle end to wait for: the sensor goes idle after its start,
    // even with loop set.
    if (sensor->cycleInterval == 0.0)
        setState(sensor, qeGEtimeSensorIdle);
    else
        waitForNext(sensor, name);
    return 0;
}

int qeGFinvokeTimeSensorNextTime(QeTimeSensor *sensor, const QeFtime *time) {
    QE_ASSERT(sensor != nullptr && time != nullptr);
    const char *name = "qeGFinvokeTimeSensorNextTime";
    if (sensor->state != qeGEtimeSensorWaitingForNextInvocation) return 0;
    setState(sensor, qeGEtimeSensorInNextInvocation);
    updateCurrentTimeAndFraction(sensor, FractionMode::End);
    sensor->pRefHandler = nullptr;
    sensor->cycleTime = sensor->time;
    // Decided on the sample taken above and before sending, as it chooses which events go out: the
    // last ones with isActive FALSE, or those of a cycle end that leads into another cycle.
    if (isThisInvocationLastOne(sensor)) {
        sensor->isActive = 0;
        send(sensor, createEventForTimeSensorLastTime, name);
    } else {
        send(sensor, createEventForTimeSensorCountingUp, name);
    }
    updateCurrentTimeAndFraction(sensor, FractionMode::Running);
    if (sensor->state != qeGEtimeSensorInNextInvocation) return 0;
    // Asked again, on a new sample and on the fields as the receivers left them: a stopTime or
    // loop set during the cascade counts here.
    if (isThisInvocationLastOne(sensor))
        setState(sensor, qeGEtimeSensorIdle);
    else
        waitForNext(sensor, name);
    return 0;
}

// Leaves pRefHandler alone: the timer planned for the cycle end stays in place across ticks.
int qeGFinvokeTimeSensorForNonDiscrete(QeTimeSensor *sensor) {
    if (sensor->state != qeGEtimeSensorWaitingForNextInvocation) return 0;
    // While the tick is sending, state 4 makes a second tick or a timer entry return at once.
    setState(sensor, qeGEtimeSensorInNextInvocation);
    updateCurrentTimeAndFraction(sensor, FractionMode::Running);
    int result = 0;
    // Past the end a tick keeps silent. The planned timer sends the closing events, with the
    // fraction 1 that a running sample never gives.
    if (!isThisInvocationLastOne(sensor))
        result = send(sensor, createEventForTimeSensorNonDiscrete,
                      "qeGFinvokeTimeSensorForNonDiscrete");
    // A sensor the cascade disabled stays disabled.
    if (sensor->state == qeGEtimeSensorInNextInvocation)
        setState(sensor, qeGEtimeSensorWaitingForNextInvocation);
    return result;
}
