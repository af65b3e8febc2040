// pshdvtx.cpp: the shared vertex info and the coordIndex hash.
#include "pshdvtx.h"

#include "funmf.h"
#include "message.h"
#include "objext.h"
#include "qealloc.h"
#include "qehash.h"

#include <cstring>
#include <vector>

namespace {

// Numbers the coordinate indices of one set compactly and builds the point records its leaves
// read. For VRML 1.0 the calls run in order: init, a check-in for each index used,
// qePFcreateSharedVertexInfo while the entered indices are still held, then free. The table and
// the order list are shared file state and grow together, so the list's length is the next number.
// The VRML 2.0 path, qePFcreateSharedVertexInfoMW, touches neither.
constexpr uint32_t kBuckets = 499;

struct CoordHash {
    QeHash *table = nullptr;    // coordinate index -> compact number
    std::vector<int32_t> order; // entered indices, in order of first use
};
CoordHash hash;

// The compact number travels as the entry's value word.
void *asValue(int n) {
    return reinterpret_cast<void *>(static_cast<intptr_t>(n));
}
int fromValue(void *v) {
    return static_cast<int>(reinterpret_cast<intptr_t>(v));
}

QeSharedVertexInfo *newInfo(const char *failure) {
    auto *info = qeNew<QeSharedVertexInfo>();
    if (!info) qeLogWarning("%s", failure);
    return info;
}

} // namespace

uint32_t qePFhashCoordIndex(const void *key) {
    uint32_t k = 0;
    // Copying the bytes avoids any alignment demand on key. Unsigned multiplication wraps, so
    // index 500 lands in bucket 250000 % 499 = 1, and so does -1, whose square wraps to 1.
    std::memcpy(&k, key, sizeof k);
    return (k * k) % kBuckets;
}

void qePFinitHashTableForSubCoord3() {
    qePFfreeHashTableForSubCoord3();
    if (qeNewHash(kBuckets, &hash.table, qePFhashCoordIndex) != 0) {
        hash.table = nullptr;
        qeLogWarning("%s: qeNewHash for coordIndex failed.", "qePFinitHashTableForSubCoord3");
    }
}

void qePFfreeHashTableForSubCoord3() {
    if (hash.table) qeDeleteHash(hash.table);
    hash.table = nullptr;
    hash.order.clear();
}

int qePFcheckInCoordIndex(int32_t k) {
    if (!hash.table) {
        qeLogWarning("qeNewQeObj: qeNewHashEntry failed.");
        return -1;
    }
    void *found = nullptr;
    if (qeLookupHashEntry(hash.table, &k, sizeof k, &found) == 0) return fromValue(found);
    const int number = static_cast<int>(hash.order.size());
    if (qeNewHashEntry(hash.table, &k, sizeof k, asValue(number)) != 0) {
        qeLogWarning("qeNewQeObj: qeNewHashEntry failed.");
        return -1;
    }
    // Appended only after the table took the entry, so a failed entry uses up no number. Indices
    // 7, 3, 7 give 0, 1, 0.
    hash.order.push_back(k);
    return number;
}

int qePFcountCoordIndices() {
    return static_cast<int>(hash.order.size());
}

QeSharedVertexInfo *qePFcreateSharedVertexInfo(const QeMFVec3f *points) {
    if (hash.order.empty() || !points) return nullptr;
    // The leaves were given only indices inside the list; a stray one would
    // read past it.
    for (int32_t k : hash.order)
        if (k < 0 || k >= points->count) return nullptr;
    QeSharedVertexInfo *info = newInfo("qePFcreateSharedVertexInfo: cannot allocate memory.");
    if (!info) return nullptr;
    if (qeGFinitMFVec3f(&info->points, static_cast<int>(hash.order.size())) != 0) {
        qeFree(info);
        return nullptr;
    }
    for (size_t i = 0; i < hash.order.size(); ++i)
        info->points.values[i] = points->values[hash.order[i]];
    info->creaseAngle = 0.5f;
    return info;
}

QeSharedVertexInfo *qePFcreateSharedVertexInfoMW(const QeMFVec3f *points, bool borrow) {
    QeSharedVertexInfo *info = newInfo("qePFcreateSharedVertexInfoMW: cannot allocate memory.");
    if (!info) return nullptr;
    // Borrowing copies only the list's header, so both share one array and the borrowed mark
    // records that this one does not own it. An empty list is not borrowed; it falls through to a
    // record without copied points.
    if (borrow && points && points->count > 0 && points->values) {
        info->points = *points;
        info->borrowed = 1;
        return info;
    }
    if (points && points->count > 0 && qeGFcopyMFVec3f(&info->points, points) != 0) {
        qeFree(info);
        return nullptr;
    }
    return info;
}

void qePFdeleteSharedVertexInfo(QeSharedVertexInfo *info) {
    qeFreeSharedVertexInfo(info);
}
