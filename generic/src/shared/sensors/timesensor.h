// timesensor.h: the TimeSensor node record and its machine: it plans its
// start and each cycle end as one-shot timers of its world, is ticked by the
// wake-up task while inside a cycle, and sends isActive, cycleTime,
// fraction_changed and time along its routes. Also the conversion between
// the time stamp of timers ({seconds, milliseconds}) and SFTime seconds.
//
// Times are compared in whole milliseconds, the grain of the clock, so that
// the rounding of doubles never makes a cycle end look early (which would
// plan a whole extra cycle).
#pragma once

#include "node.h"
#include "qeftime.h"

struct QeTimeOutHandlerList;
struct QeWorld;

// The states of the machine.
enum QeTimeSensorState : int {
    qeGEtimeSensorDisabled = 0,                  // enabled FALSE; no timer
    qeGEtimeSensorWaitingForFirstInvocation = 1, // a timer planned for startTime
    qeGEtimeSensorInFirstInvocation = 2,         // the first invocation is sending
    qeGEtimeSensorWaitingForNextInvocation = 3,  // inside a cycle; ticks send
    qeGEtimeSensorInNextInvocation = 4,          // a cycle end or a tick is running
    qeGEtimeSensorIdle = 5,                      // enabled, nothing planned
};

struct QeTimeSensor {
    QeNode node;                       // head: type 72; its routes are the eventOut routes
    QeTimeOutHandlerList *pRefHandler; // the planned timer of the next invocation, or null
    int state;                         // QeTimeSensorState
    double time;                       // the time sampled at the last update; eventOut time
    float fraction;                    // eventOut fraction_changed
    double cycleInterval;              // seconds; 1.0 by default
    int enabled;                       // kept equal to (state != 0)
    int loop;                          // 0 or 1
    double startTime;                  // seconds since 1970
    double stopTime;                   // seconds since 1970; ignored unless after startTime
    double cycleTime;                  // time of the last invocation; eventOut cycleTime
    int isActive;                      // eventOut isActive
};

// {seconds, milliseconds} to seconds and back (milliseconds truncated); 0.
int qeGFtimeToDouble(double *out, const QeFtime *time);
int qeGFdoubleToTime(QeFtime *out, double seconds);

// A new record inited with the values; null after "qeGFnewQeTimeSensor: can
// not allocate memory." or when the init fails.
QeTimeSensor *qeGFnewQeTimeSensor(const double *startTime, const double *stopTime,
                                  const double *cycleInterval, int enabled, int loop);
// The head (type 72, dialect 1), no timer, state 5 for enabled 1 else 0, the
// values given, the eventOuts 0. 0, or -1 when the head fails.
int qeGFinitQeTimeSensor(QeTimeSensor *sensor, const double *startTime, const double *stopTime,
                         const double *cycleInterval, int enabled, int loop);
// Out of its world, the fields as init sets them (head kept), back into the
// world (which may plan its start). The sensor must belong to a world. 0, or
// -1 with "qeGFreinitQeTimeSensor : fail to reinit QeTimeSensor.".
int qeGFreinitQeTimeSensor(QeTimeSensor *sensor, const double *startTime, const double *stopTime,
                           const double *cycleInterval, int enabled, int loop);
// Removes a planned timer, the fields to their defaults (enabled, interval 1),
// clears the head; stays in its world's list. 0, or -1 when the head fails.
int qeGFclearQeTimeSensor(QeTimeSensor *sensor);
// Clear, then free; -1 (record kept) when the clear fails. Null gives 0.
int qeGFdeleteQeTimeSensor(QeTimeSensor *sensor);
// Deep copy of the head and the fields, without world or timer. 0 or -1.
int qeGFcopyQeTimeSensor(QeTimeSensor *dst, const QeTimeSensor *src);
// A new copy; null after "qeGFnewCopyQeTimeSensor: can not allocate memory."
// or when the copy fails.
QeTimeSensor *qeGFnewCopyQeTimeSensor(const QeTimeSensor *src);

// Joins the world's TimeSensor list and its DEF name the name table, then
// plans the first invocation unless the sensor is disabled or past its end.
// 0, or -1 after "qeGFaddTimeSensor : fail to add a TimeSensor." (the sensor
// then in no world).
int qeGFaddTimeSensor(QeWorld *world, QeTimeSensor *sensor);
// Removes a planned timer and leaves the world's list; 0, or -1 when the list
// lacks it. The sensor must belong to a world.
int qeGFremoveTimeSensor(QeTimeSensor *sensor);

// Setter and getter of the field table (node type 72), by field id. The
// setter first samples the time; -1 with "qeGFsetTimeSensorField : invalid
// field kind. '%s'" for a field it lacks. The getter gives a pointer into the
// record; -1 with "qeGFgetTimeSensorField : invalid field kind '%s'".
int qeGFsetTimeSensorField(QeNode *node, int fieldId, int dataType, void *value);
int qeGFgetTimeSensorField(QeNode *node, int fieldId, int *dataType, void **value);
// Registers the two in the field table (nodefield.h); the table's answer.
int qeGFregisterTimeSensorFieldAccess();

// The timers' entries: the first invocation (state 1) and each later one
// (state 3). time must not be null; each samples the clock itself. 0.
int qeGFinvokeTimeSensorFirstTime(QeTimeSensor *sensor, const QeFtime *time);
int qeGFinvokeTimeSensorNextTime(QeTimeSensor *sensor, const QeFtime *time);
// The tick inside a cycle (state 3): fraction_changed and time unless the
// cycle is over. 0, or -1 when a delivery failed.
int qeGFinvokeTimeSensorForNonDiscrete(QeTimeSensor *sensor);
