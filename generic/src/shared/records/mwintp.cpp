// mwintp.cpp: the interpolator record, its key search and the value step of
// each kind, driven by one table of the six kinds.
#include "mwintp.h"

#include "cascade.h"
#include "event.h"
#include "message.h"
#include "nodefield.h"
#include "nodename.h"
#include "qealloc.h"
#include "qeassert.h"
#include "qelist.h"
#include "qequat.h"
#include "vrml.h"
#include "world.h"

namespace {

// Where a fraction falls: the two key values blended and how far between.
struct Span {
    int from; // the value at t = 0
    int to;   // the value at t = 1: the next one, or from itself for a single key
    float t;  // the local fraction
};

// Computes the value of the span into the last value.
typedef int (*ValueStep)(QeMwInterpolator *record, const char *name, const Span &span);

struct Kind {
    int vrmlType;   // node type
    int valuesType; // field type of keyValue
    int outType;    // field type of value_changed
    const char *stepName; // the value step's name in its messages
    ValueStep step;       // the value step
};

QeSFColor blend(const QeSFColor &a, const QeSFColor &b, float t) {
    const float s = 1 - t;
    return {s * a.r + t * b.r, s * a.g + t * b.g, s * a.b + t * b.b};
}
QeSFVec3f blend(const QeSFVec3f &a, const QeSFVec3f &b, float t) {
    const float s = 1 - t;
    return {s * a.x + t * b.x, s * a.y + t * b.y, s * a.z + t * b.z};
}
float blend(float a, float b, float t) {
    return (1 - t) * a + t * b;
}

// The key values as their MF type; an interpolator without values has none.
template <class MF> const MF *valuesOf(const QeMwInterpolator *record) {
    return static_cast<const MF *>(record->keyValue);
}
template <class MF> int valueCount(const QeMwInterpolator *record) {
    const MF *v = valuesOf<MF>(record);
    return v && v->values ? v->count : 0;
}

// The span needs both of its values.
bool hasPair(const Span &span, int count, const char *name) {
    if (span.from >= 0 && count > span.from && count > span.to) return true;
    qeLogWarning("%s : invalid index for values.", name);
    return false;
}

// Colour, position and scalar: one element blended from two.
template <class MF, class Out>
int blendOne(QeMwInterpolator *record, const char *name, const Span &span) {
    if (!hasPair(span, valueCount<MF>(record), name)) return -1;
    const auto *v = valuesOf<MF>(record)->values;
    *static_cast<Out *>(record->pLastValue) = blend(v[span.from], v[span.to], span.t);
    return 0;
}

// Coordinate and normal: each key owns a run of count / keys vectors; the
// runs of the span's two keys are blended element by element.
int blendRuns(QeMwInterpolator *record, const char *name, const Span &span) {
    const int m = valueCount<QeMFVec3f>(record);
    if (!hasPair(span, m, name)) return -1;
    const int keys = record->key.count;
    if (keys <= 0 || m <= 0) {
        qeLogWarning("%s : keys or values contains no data.", name);
        return -1;
    }
    if (keys > m) {
        qeLogWarning("%s : keys contains more entries than values.", name);
        return -1;
    }
    const int c = m / keys;
    auto *out = static_cast<QeMFVec3f *>(record->pLastValue);
    // The run length rarely changes between ticks: keep the array then.
    if (out->count != c || !out->values) {
        qeGFclearMFVec3f(out);
        if (qeGFinitMFVec3f(out, c) != 0) return -1;
    }
    const QeSFVec3f *v = valuesOf<QeMFVec3f>(record)->values;
    for (int j = 0; j < c; ++j)
        out->values[j] = blend(v[span.from * c + j], v[span.to * c + j], span.t);
    return 0;
}

QeQuat quatOf(const QeSFRotation &r) {
    const double axis[3] = {r.x, r.y, r.z};
    QeQuat q;
    qeQuatFromRotation(&q, axis, r.angle);
    return q;
}

// Orientation: the shorter spherical path between the two rotations.
int blendRotations(QeMwInterpolator *record, const char *name, const Span &span) {
    if (!hasPair(span, valueCount<QeMFRotation>(record), name)) return -1;
    const QeSFRotation *v = valuesOf<QeMFRotation>(record)->values;
    const QeQuat q0 = quatOf(v[span.from]), q1 = quatOf(v[span.to]);
    QeQuat q;
    qeQuatSlerp(&q, &q0, &q1, span.t, 0);
    double axis[3], angle;
    qeQuatToRotation(axis, &angle, &q);
    *static_cast<QeSFRotation *>(record->pLastValue) = {
        static_cast<float>(axis[0]), static_cast<float>(axis[1]), static_cast<float>(axis[2]),
        static_cast<float>(angle)};
    return 0;
}

constexpr Kind kKinds[] = {
    {qeGEvrmlColorInterpolator, qeGEmfColor, qeGEsfColor, "newColorIntpOutValueEvent",
     blendOne<QeMFColor, QeSFColor>},
    {qeGEvrmlCoordinateInterpolator, qeGEmfVec3f, qeGEmfVec3f, "newCoordinateIntpOutValueEvent",
     blendRuns},
    {qeGEvrmlNormalInterpolator, qeGEmfVec3f, qeGEmfVec3f, "newNormalIntpOutValueEvent",
     blendRuns},
    {qeGEvrmlOrientationInterpolator, qeGEmfRotation, qeGEsfRotation,
     "newOrientationIntpOutValueEvent", blendRotations},
    {qeGEvrmlPositionInterpolator, qeGEmfVec3f, qeGEsfVec3f, "newPositionIntpOutValueEvent",
     blendOne<QeMFVec3f, QeSFVec3f>},
    {qeGEvrmlScalarInterpolator, qeGEmfFloat, qeGEsfFloat, "newScalarIntpOutValueEvent",
     blendOne<QeMFFloat, QeSFFloat>},
};

const Kind *kindOf(int vrmlType) {
    for (const Kind &k : kKinds)
        if (k.vrmlType == vrmlType) return &k;
    return nullptr;
}

const Kind &kindOf(const QeMwInterpolator *record) {
    const Kind *kind = kindOf(record->node.vrmlType);
    QE_ASSERT(kind != nullptr);
    return *kind;
}

// The span of the fraction f; false when none holds it. A single key is its
// one value at every fraction. Two equal keys holding f give t = 0 rather
// than 0 / 0.
bool findInterval(const QeMFFloat &key, float f, Span *span) {
    const int n = key.values ? key.count : 0;
    if (n <= 0 || f != f) return false; // no keys, or not a number
    const float *k = key.values;
    if (n == 1) {
        *span = {0, 0, 0};
        return true;
    }
    if (f < k[0]) {
        *span = {0, 1, 0};
        return true;
    }
    if (f > k[n - 1]) {
        *span = {n - 2, n - 1, 1};
        return true;
    }
    for (int j = 0; j + 1 < n; ++j) {
        if (k[j] <= f && f <= k[j + 1]) {
            const float width = k[j + 1] - k[j];
            *span = {j, j + 1, width == 0 ? 0 : (f - k[j]) / width};
            return true;
        }
    }
    return false;
}

QeMwInterpolator *recordOf(QeNode *node) {
    QE_ASSERT(node != nullptr && kindOf(node->vrmlType) != nullptr);
    return reinterpret_cast<QeMwInterpolator *>(node);
}

int invalidArgs() {
    qeLogWarning("qeGFsetInterpolatorFieldOrEventInOut : invalid args.");
    return -1;
}

} // namespace

int getValuesType(int vrmlType) {
    if (const Kind *kind = kindOf(vrmlType)) return kind->valuesType;
    qeLogWarning("getValuesType : invalid type given.");
    return 0;
}

int getOutValueType(int vrmlType) {
    if (const Kind *kind = kindOf(vrmlType)) return kind->outType;
    qeLogWarning("getOutValueType : invalid type given.");
    return 0;
}

QeMwInterpolator *qeGFnewQeMwInterpolator(int vrmlType) {
    auto *record = qeNew<QeMwInterpolator>();
    if (!record) {
        qeLogWarning("%s : can not allocate memory.", "qeGFnewQeMwInterpolator");
        return nullptr;
    }
    if (qeGFinitQeMwInterpolator(record, vrmlType) != 0) {
        qeGFdeleteQeMwInterpolator(record);
        return nullptr;
    }
    return record;
}

int qeGFinitQeMwInterpolator(QeMwInterpolator *record, int vrmlType) {
    QE_ASSERT(record != nullptr && kindOf(vrmlType) != nullptr);
    record->key = QeMFFloat{};
    record->keyValue = nullptr;
    record->pLastValue = nullptr;
    if (qeGFinitQeNode(&record->node, vrmlType, nullptr) != 0) return -1;
    record->node.versionType = 1;
    record->pLastValue = qeGFnewQeVRMLField(kindOf(vrmlType)->outType);
    if (!record->pLastValue) {
        qeLogWarning("%s : fail to initialize pLastValue.", "qeGFinitQeMwInterpolator");
        return -1;
    }
    return 0;
}

int qeGFdeleteQeMwInterpolator(QeMwInterpolator *record) {
    if (!record) return 0;
    const int status = qeGFclearQeMwInterpolator(record);
    qeFree(record);
    return status;
}

int qeGFclearQeMwInterpolator(QeMwInterpolator *record) {
    QE_ASSERT(record != nullptr);
    qeGFclearMFFloat(&record->key);
    // A record whose head never got its type holds nothing typed.
    if (const Kind *kind = kindOf(record->node.vrmlType)) {
        if (record->keyValue) qeGFdeleteQeVRMLField(kind->valuesType, record->keyValue);
        if (record->pLastValue) qeGFdeleteQeVRMLField(kind->outType, record->pLastValue);
    }
    record->keyValue = nullptr;
    record->pLastValue = nullptr;
    return qeGFclearQeNode(&record->node) != 0 ? -1 : 0;
}

int qeGFsetInterpolatorKeys(QeMwInterpolator *record, const QeMFFloat *keys) {
    QE_ASSERT(record != nullptr && keys != nullptr);
    return qeGFcopyMFFloat(&record->key, keys);
}

int qeGFsetInterpolatorValues(QeMwInterpolator *record, int dataType, const QeVRMLField *values) {
    QE_ASSERT(record != nullptr && values != nullptr);
    const Kind &kind = kindOf(record);
    if (dataType != kind.valuesType) {
        qeLogWarning("qeGFsetInterpolatorValues : given type does not match.");
        return -1;
    }
    if (record->keyValue) return qeGFcopyQeVRMLField(dataType, record->keyValue, values);
    record->keyValue = qeGFnewCopyQeVRMLField(dataType, values);
    return record->keyValue ? 0 : -1;
}

int qeGFsetInterpolatorFieldOrEventInOut(QeNode *node, int fieldId, int dataType, void *value) {
    QeMwInterpolator *record = recordOf(node);
    if (!value) return invalidArgs();
    switch (fieldId) {
    case qeGEfieldFraction:
    case qeGEfieldSet_fraction:
        if (dataType != qeGEsfFloat) return invalidArgs();
        return sendOutValueEvent(record, *static_cast<const float *>(value));
    case qeGEfieldKey:
        if (dataType != qeGEmfFloat) return invalidArgs();
        return qeGFsetInterpolatorKeys(record, static_cast<const QeMFFloat *>(value));
    case qeGEfieldKeyValue:
        if (dataType != kindOf(record).valuesType) return invalidArgs();
        return qeGFsetInterpolatorValues(record, dataType, value);
    default:
        return invalidArgs();
    }
}

int qeGFgetInterpolatorField(QeNode *node, int fieldId, int *dataType, void **value) {
    QeMwInterpolator *record = recordOf(node);
    QE_ASSERT(dataType != nullptr && value != nullptr);
    const Kind &kind = kindOf(record);
    switch (fieldId) {
    case qeGEfieldKey:
        *dataType = qeGEmfFloat;
        *value = &record->key;
        return 0;
    case qeGEfieldKeyValue:
        *dataType = kind.valuesType;
        *value = record->keyValue;
        return 0;
    case qeGEfieldValue_changed:
        QE_ASSERT(NULL != record->pLastValue);
        *dataType = kind.outType;
        *value = record->pLastValue;
        return 0;
    default: {
        const char *name = qeGFgetFieldName(fieldId);
        qeLogWarning("%s : invalid field kind '%s'", "qeGFgetInterpolatorField", name ? name : "");
        *dataType = 0;
        *value = nullptr;
        return -1;
    }
    }
}

int qeGFaddInterpolatorToWorld(QeWorld *world, QeMwInterpolator *record) {
    QE_ASSERT(world != nullptr && record != nullptr);
    record->node.world = world;
    bool ok = qeAppendSlist(&world->interpolatorNodes, record);
    // Only a named node has anything to enter.
    const char *name = record->node.comment[1];
    if (ok && name && *name) {
        const int status = qeGFregisterNodeName(&record->node);
        ok = status == 0 || status == -1;
    }
    if (ok) return 0;
    // The caller still owns the record: the world must not free it as well.
    qeLogWarning("qeGFaddInterpolatorToWorld : fail to add an interpolator.");
    slist *cell = nullptr;
    if (qeFindSlist(world->interpolatorNodes, record, nullptr, &cell))
        qeRemoveSlist(&world->interpolatorNodes, &cell);
    record->node.world = nullptr;
    return -1;
}

int sendOutValueEvent(QeMwInterpolator *record, float fraction) {
    QE_ASSERT(record != nullptr);
    Span span{};
    if (!findInterval(record->key, fraction, &span)) {
        qeLogWarning("sendOutValueEvent : invalid fraction given.");
        return -1;
    }
    const Kind *kind = kindOf(record->node.vrmlType);
    if (!kind) {
        qeLogWarning("sendOutValueEvent : invalid interpolator type.");
        return -1;
    }
    if (kind->step(record, kind->stepName, span) != 0) return -1;
    // Without routes nobody hears the value: spare the event's copy of it.
    if (record->node.routes.count == 0) return 0;
    QeMwEvent event;
    qeGFinitQeMwEvent(&event);
    event.fieldId = qeGEfieldValue_changed;
    int status = -1;
    if (qeGFsetEventValue(&event, kind->outType, record->pLastValue) == 0)
        status = qeGFsendEvent(&record->node, &event);
    qeGFclearQeMwEvent(&event);
    return status;
}

int qeGFregisterInterpolatorFieldAccess() {
    int result = 0;
    for (const Kind &k : kKinds)
        if (qeGFregisterNodeFieldAccess(k.vrmlType, qeGFsetInterpolatorFieldOrEventInOut,
                                        qeGFgetInterpolatorField) != 0)
            result = -1;
    return result;
}
