// mwintp.h: the six VRML 2.0 interpolators (Color, Coordinate, Normal,
// Orientation, Position, Scalar) as one record kind.
//
// An interpolator holds keys and key values; a fraction that reaches it (an
// event to set_fraction, usually from a TimeSensor) is placed between two keys,
// the value for it is blended from the two key values, kept as the last value
// and sent as value_changed along the interpolator's routes. This is the step
// by which a running world animates colours, positions, rotations and point
// arrays, so it runs many times a tick and allocates nothing on the way but
// the event it sends.
//
// Keys are searched from the first on every call and are expected in
// non-decreasing order. A fraction below the first key takes the first value,
// one above the last key the last interval's end; a fraction on an inner key
// falls into the interval that ends there. Two equal keys holding the
// fraction give the first of their values.
#pragma once

#include "funmf.h"
#include "node.h"

struct QeWorld;

struct QeMwInterpolator {
    QeNode node;             // head: the interpolator's node type, dialect 1 (VRML 2.0)
    QeMFFloat key;           // keys, owned; empty at start
    QeVRMLField *keyValue;   // key values of the kind's values type, owned; null until set
    QeVRMLField *pLastValue; // last computed value of the kind's output type, owned; zeroed
};

// The field type of a kind's key values (MFColor, MFVec3f, MFRotation or
// MFFloat) and of its output (SFColor, MFVec3f, SFRotation, SFVec3f or
// SFFloat); any other node type logs "getValuesType : invalid type given." or
// "getOutValueType : invalid type given." and gives 0.
int getValuesType(int vrmlType);
int getOutValueType(int vrmlType);

// A new record of one of the six node types (asserted); null after "%s : can
// not allocate memory." or when init fails (nothing is left).
QeMwInterpolator *qeGFnewQeMwInterpolator(int vrmlType);
// Head with the type and dialect 1, no keys, no values, a zeroed last value.
// 0; -1 when the head cannot be made, or after "%s : fail to initialize
// pLastValue.".
int qeGFinitQeMwInterpolator(QeMwInterpolator *record, int vrmlType);
// Clear, then free; null gives 0. This is the deleter of the world's
// interpolator list, which it does not touch.
int qeGFdeleteQeMwInterpolator(QeMwInterpolator *record);
// Frees keys, values and last value, then clears the head; 0 or -1.
int qeGFclearQeMwInterpolator(QeMwInterpolator *record);

// Copies keys into the record: the MFFloat copy's status (an empty keys value
// leaves the keys as they were).
int qeGFsetInterpolatorKeys(QeMwInterpolator *record, const QeMFFloat *keys);
// Copies values of the kind's values type into the record: 0 or the copy's
// failure; another type logs "qeGFsetInterpolatorValues : given type does not
// match." and gives -1.
int qeGFsetInterpolatorValues(QeMwInterpolator *record, int dataType, const QeVRMLField *values);

// The setter of the six types: fraction or set_fraction (SFFloat) computes and
// sends the value; key (MFFloat) and keyValue (values type) replace them.
// Anything else, a wrong data type included, logs
// "qeGFsetInterpolatorFieldOrEventInOut : invalid args." and gives -1.
int qeGFsetInterpolatorFieldOrEventInOut(QeNode *node, int fieldId, int dataType, void *value);
// The getter: key, keyValue (a null pointer before values are set) and
// value_changed (the last value); another field logs "%s : invalid field kind
// '%s'" and gives -1 with data type 0 and a null pointer.
int qeGFgetInterpolatorField(QeNode *node, int fieldId, int *dataType, void **value);

// The record joins the world's interpolator list and its DEF name the current
// name table: 0 (a name already taken counts as done), -1 when the name cannot
// be entered or the list cannot grow ("qeGFaddInterpolatorToWorld : fail to add
// an interpolator."; the record then of no world and in no list).
int qeGFaddInterpolatorToWorld(QeWorld *world, QeMwInterpolator *record);

// Computes the value for the fraction into the last value and sends it as
// value_changed: the send's result; -1 after "sendOutValueEvent : invalid
// fraction given." (no keys, or none holds the fraction) or the kind's "%s :
// invalid index for values." (too few values), with nothing sent.
int sendOutValueEvent(QeMwInterpolator *record, float fraction);

// Registers the setter and getter of the six node types in the per-type field
// table; 0, or -1 when the table refuses one.
int qeGFregisterInterpolatorFieldAccess();
