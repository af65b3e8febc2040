// pinterp.cpp: the interpolator node modules.
#include "pinterp.h"

#include "mwintp.h"
#include "pfmessage.h"
#include "pnode.h"
#include "pworldnode.h"
#include "qealloc.h"
#include "usecopy.h"
#include "vrml.h"

#include <algorithm>
#include <cstring>

namespace {

// What differs between the six modules.
struct Member {
    int type;               // node type id
    const char *newName;    // name of new's message
    const char *recordName; // parse record's name
    const char *trvName;    // name of the traverse's messages
    uint32_t valuesType;    // keyValue type code
    uint32_t outType;       // value_changed type code
    bool runs;              // each key owns a run of key values (point and vector lists)
};

constexpr Member kMembers[] = {
    {qeGEvrmlScalarInterpolator, "qePFnewScalarInterpolator", "VpScalarInterpolator",
     "qePFtrvScalarInterpolator", qeGEmfFloat, qeGEsfFloat, false},
    {qeGEvrmlPositionInterpolator, "qePFnewPositionInterpolator", "VpPositionInterpolator",
     "qePFtrvPositionInterpolator", qeGEmfVec3f, qeGEsfVec3f, false},
    {qeGEvrmlOrientationInterpolator, "qePFnewOrientationInterpolator", "VpOrientationInterpolator",
     "qePFtrvOrientationInterpolator", qeGEmfRotation, qeGEsfRotation, false},
    // The traverse's name is written as the messages have always read.
    {qeGEvrmlNormalInterpolator, "qePFnewNormalInterpolator", "VpNormalInterpolator",
     "qePFtrvNormalnterpolator", qeGEmfVec3f, qeGEmfVec3f, true},
    {qeGEvrmlCoordinateInterpolator, "qePFnewCoordinate3Interpolator", "VpCoordinate3Interpolator",
     "qePFtrvCoordinate3Interpolator", qeGEmfVec3f, qeGEmfVec3f, true},
    {qeGEvrmlColorInterpolator, "qePFnewColorInterpolator", "VpColorInterpolator",
     "qePFtrvColorInterpolator", qeGEmfColor, qeGEsfColor, false},
};
enum { kScalar, kPosition, kOrientation, kNormal, kCoordinate, kColor };

// The MF type of a keyValue type code and its clear.
template <uint32_t Code> struct MFOf;
template <> struct MFOf<qeGEmfFloat> {
    using MF = QeMFFloat;
    static void clear(MF *mf) { qeGFclearMFFloat(mf); }
};
template <> struct MFOf<qeGEmfVec3f> {
    using MF = QeMFVec3f;
    static void clear(MF *mf) { qeGFclearMFVec3f(mf); }
};
template <> struct MFOf<qeGEmfRotation> {
    using MF = QeMFRotation;
    static void clear(MF *mf) { qeGFclearMFRotation(mf); }
};
template <> struct MFOf<qeGEmfColor> {
    using MF = QeMFColor;
    static void clear(MF *mf) { qeGFclearMFColor(mf); }
};

template <int I> using Values = MFOf<kMembers[I].valuesType>;
template <int I> using Record = VpInterpolatorRecord<typename Values<I>::MF>;

template <int I>
constexpr VpFieldTable kTable[] = {
    qePFfieldRow(qePEkindExposedField, qeGEmfFloat, qeGEfieldKey, "key"),
    qePFfieldRow(qePEkindExposedField, kMembers[I].valuesType, qeGEfieldKeyValue, "keyValue"),
    qePFfieldRow(qePEkindEventIn, qeGEsfFloat, qeGEfieldSet_fraction, "set_fraction"),
    qePFfieldRow(qePEkindEventOut, kMembers[I].outType, qeGEfieldValue_changed, "value_changed"),
    qePFfieldTableEnd,
};

template <int I> void clearRecord(Record<I> *r) {
    qePFfreeMFIS(&r->isList);
    qePFfreeSFEvent(&r->value_changed);
    qePFfreeSFEvent(&r->set_fraction);
    Values<I>::clear(&r->keyValue);
    qeGFclearMFFloat(&r->key);
}

template <int I> int initRecord(Record<I> *r) {
    r->key = QeMFFloat{};
    r->keyValue = typename Values<I>::MF{};
    if (qePFsetSFEvent(&r->set_fraction, qeGEsfFloat, "set_fraction", 0) == 0 &&
        qePFsetSFEvent(&r->value_changed, kMembers[I].outType, "value_changed", 0) == 0)
        return 0;
    clearRecord<I>(r);
    return -5;
}

template <int I> void *newRecord() {
    return qePFnewModuleRecord<Record<I>, initRecord<I>>(kMembers[I].newName,
                                                         kMembers[I].recordName);
}

template <int I> void deleteRecord(void *record) {
    auto *r = static_cast<Record<I> *>(record);
    if (!r) return;
    clearRecord<I>(r);
    qeFree(r);
}

// Lists are taken over, event values kept as the word they were given.
template <int I> int setField(VpNodeList *node, VpFieldList *field) {
    auto *r = static_cast<Record<I> *>(node->vpRecord);
    if (!r) return -1;
    if (field->fieldId == qeGEfieldIS) return qePFaddMFIS(&r->isList, field);
    if (!field->value) return -1;
    switch (field->fieldId) {
    case qeGEfieldKey:
        qeGFclearMFFloat(&r->key);
        r->key = *static_cast<QeMFFloat *>(field->value);
        return 0;
    case qeGEfieldKeyValue:
        Values<I>::clear(&r->keyValue);
        r->keyValue = *static_cast<typename Values<I>::MF *>(field->value);
        return 0;
    case qeGEfieldSet_fraction:
        std::memcpy(&r->fractionValue, field->value, sizeof r->fractionValue);
        return 0;
    case qeGEfieldValue_changed:
        std::memcpy(&r->changedValue, field->value, sizeof r->changedValue);
        return 0;
    default:
        return -1;
    }
}

// How many keys and key values the record is built with. Every key needs its
// value, or for point and vector lists its run of n values (n the same for
// every key): what does not pair up is dropped here with a message, so the
// running interpolator never looks for a value that is not there.
struct Counts {
    int32_t keys;   // keys used
    int32_t values; // key values used
};
Counts pairedCounts(const Member &m, int32_t keys, int32_t values) {
    keys = std::max(keys, 0);
    values = std::max(values, 0);
    Counts used{std::min(keys, values), std::min(keys, values)};
    if (m.runs && keys > 0 && values > keys) used = {keys, values / keys * keys};
    if (used.keys != keys || used.values != values)
        qePFprintError(m.trvName, "key has %d entries and keyValue %d: %d keys and %d values used.",
                       keys, values, used.keys, used.values);
    return used;
}

int addInterpolator(QeWorld *world, QeNode *head) {
    return qeGFaddInterpolatorToWorld(world, reinterpret_cast<QeMwInterpolator *>(head));
}
int removeInterpolator(QeNode *head) {
    return qeGFdeleteQeMwInterpolator(reinterpret_cast<QeMwInterpolator *>(head));
}

// A failed step of the traverse: its message, the record gone, its status.
int dropped(const Member &m, QeMwInterpolator *record, const char *what, int status) {
    qePFprintError(m.trvName, "%s", what);
    qeGFdeleteQeMwInterpolator(record);
    return status;
}

// A USE has no record, and a USE's copy builds none: neither makes a second
// interpolator.
template <int I> int traverse(VpNodeList *node) {
    const Member &m = kMembers[I];
    auto *r = static_cast<Record<I> *>(node->vpRecord);
    if (!r || qePFbuildingUseCopy()) {
        qePFskipSubtree(node);
        return 0;
    }
    QeMwInterpolator *record = qeGFnewQeMwInterpolator(m.type);
    if (!record) {
        qePFprintError(m.trvName, "cannot allocate memory for QeMwInterpolator.");
        return -5;
    }
    const Counts used = pairedCounts(m, r->key.count, r->keyValue.count);
    // Views of the parse lists cut to the counts used; the copies are the record's.
    QeMFFloat keys = r->key;
    keys.count = used.keys;
    typename Values<I>::MF values = r->keyValue;
    values.count = used.values;
    if (int status = qeGFsetInterpolatorKeys(record, &keys); status != 0)
        return dropped(m, record, "cannot set Interpolator key.", status);
    if (int status = qeGFsetInterpolatorValues(record, static_cast<int>(m.valuesType), &values);
        status != 0)
        return dropped(m, record, "cannot set Interpolator keyValue.", status);
    const VpWorldNodeJoin join{m.trvName, addInterpolator, "cannot add Interpolator.",
                               removeInterpolator};
    return qePFjoinWorldNode(node, &record->node, join);
}

template <int I> constexpr VpNodeClass classOf() {
    return VpNodeClass{
        newRecord<I>, deleteRecord<I>, setField<I>, qePFsearchTable<kTable<I>>, traverse<I>,
        nullptr,      nullptr,         nullptr,     qePFtableOf<kTable<I>>};
}

} // namespace

const VpNodeClass qePFnodeClassScalarInterpolator = classOf<kScalar>();
const VpNodeClass qePFnodeClassPositionInterpolator = classOf<kPosition>();
const VpNodeClass qePFnodeClassOrientationInterpolator = classOf<kOrientation>();
const VpNodeClass qePFnodeClassNormalInterpolator = classOf<kNormal>();
const VpNodeClass qePFnodeClassCoordinate3Interpolator = classOf<kCoordinate>();
const VpNodeClass qePFnodeClassColorInterpolator = classOf<kColor>();
