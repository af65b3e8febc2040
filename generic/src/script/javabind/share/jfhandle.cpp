// jfhandle.cpp: the handle table: slots with generations and a free list.
//
// A handle is (generation << 20) | (slot index + 1): never 0, always positive.
// A slot's generation moves on each time its handle is dropped, so the old
// number no longer matches; generations run from 1 to 2047 and then wrap.
#include "jfhandle.h"

#include "node.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

enum { INDEX_BITS = 20, GENERATION_MAX = 2047 };

// One slot of the table.
struct Slot {
    void *object;   // the record named, null while the slot is free
    int kind;       // its QeJFHandleKind
    int generation; // the generation of the slot's current (or next) handle
    int nextFree;   // index of the next free slot, -1 at the end of the free list
    void *owner;    // a scene record's owner, else null
    int type;       // a scene record's field type code, else 0
};

// A scene record as the maps below know it.
struct RecordKey {
    const void *record; // the record
    int kind;           // its handle kind
    bool operator==(const RecordKey &o) const { return record == o.record && kind == o.kind; }
};
struct RecordKeyHash {
    size_t operator()(const RecordKey &k) const {
        return std::hash<const void *>()(k.record) ^ static_cast<size_t>(k.kind);
    }
};

std::mutex lock;         // Java threads and native threads use the table at once
std::vector<Slot> slots; // grows up to QE_JF_HANDLE_SLOTS
int firstFree = -1;      // head of the free list
int live = 0;            // handles given and not dropped
std::unordered_map<RecordKey, int32_t, RecordKeyHash> handleOfRecord; // scene records' handles
std::unordered_map<const void *, std::vector<int32_t>> ownedBy; // handles an owner's drop drops
std::atomic<int> recordHandles{0}; // live scene-record handles: most drops find none

bool isRecordKind(int kind) {
    return kind == QE_JF_HANDLE_NODE || kind == QE_JF_HANDLE_FIELD || kind == QE_JF_HANDLE_VALUE;
}

int32_t handleOf(int index, int generation) {
    return static_cast<int32_t>(generation) << INDEX_BITS | (index + 1);
}

// The slot of a live handle of that kind, else null. Caller holds the lock.
Slot *find(int32_t handle, int kind) {
    if (handle <= 0) return nullptr;
    int index = (handle & ((1 << INDEX_BITS) - 1)) - 1;
    int generation = handle >> INDEX_BITS;
    if (index < 0 || static_cast<size_t>(index) >= slots.size()) return nullptr;
    Slot &s = slots[static_cast<size_t>(index)];
    if (!s.object || s.generation != generation || (kind && s.kind != kind)) return nullptr;
    return &s;
}

void release(Slot *s) {
    if (isRecordKind(s->kind)) {
        handleOfRecord.erase({s->object, s->kind});
        recordHandles.fetch_sub(1, std::memory_order_relaxed);
    }
    s->object = nullptr;
    s->owner = nullptr;
    s->type = 0;
    s->kind = 0;
    s->generation = s->generation == GENERATION_MAX ? 1 : s->generation + 1;
    s->nextFree = firstFree;
    firstFree = static_cast<int>(s - slots.data());
    --live;
}

// A new handle. Caller holds the lock.
int32_t newHandleLocked(void *object, int kind, void *owner, int type) {
    int index = firstFree;
    if (index >= 0) {
        firstFree = slots[static_cast<size_t>(index)].nextFree;
    } else {
        if (slots.size() >= QE_JF_HANDLE_SLOTS) return 0;
        slots.push_back({nullptr, 0, 1, -1, nullptr, 0});
        index = static_cast<int>(slots.size()) - 1;
    }
    Slot &s = slots[static_cast<size_t>(index)];
    s.object = object;
    s.kind = kind;
    s.nextFree = -1;
    s.owner = owner;
    s.type = type;
    ++live;
    return handleOf(index, s.generation);
}

// Drops the handles kept for record and the handles it owns. Caller holds the lock.
void dropRecordLocked(const void *record) {
    for (int kind : {QE_JF_HANDLE_NODE, QE_JF_HANDLE_FIELD, QE_JF_HANDLE_VALUE}) {
        auto it = handleOfRecord.find({record, kind});
        if (it == handleOfRecord.end()) continue;
        if (Slot *s = find(it->second, kind)) release(s);
    }
    auto owned = ownedBy.find(record);
    if (owned == ownedBy.end()) return;
    std::vector<int32_t> handles = std::move(owned->second);
    ownedBy.erase(owned);
    for (int32_t h : handles) {
        Slot *s = find(h, 0);
        if (s && s->owner == record) {
            const void *inner = s->object;
            release(s);
            dropRecordLocked(inner); // a field's value handles go with the field
        }
    }
}

void dropHook(const void *record) {
    if (recordHandles.load(std::memory_order_relaxed) == 0) return;
    std::lock_guard<std::mutex> hold(lock);
    dropRecordLocked(record);
}

} // namespace

int32_t qeJFnewHandle(void *object, int kind) {
    if (!object) return 0;
    std::lock_guard<std::mutex> hold(lock);
    return newHandleLocked(object, kind, nullptr, 0);
}

int32_t qeJFrecordHandle(void *record, int kind, void *owner, int type) {
    if (!record || !isRecordKind(kind)) return 0;
    static std::once_flag hooked;
    std::call_once(hooked, [] { qeGFsetRecordDropHook(dropHook); });
    std::lock_guard<std::mutex> hold(lock);
    auto known = handleOfRecord.find({record, kind});
    if (known != handleOfRecord.end()) return known->second;
    int32_t h = newHandleLocked(record, kind, owner, type);
    if (!h) return 0;
    handleOfRecord[{record, kind}] = h;
    recordHandles.fetch_add(1, std::memory_order_relaxed);
    if (owner) {
        std::vector<int32_t> &list = ownedBy[owner];
        // Handles of records gone meanwhile leave their places to new ones.
        std::erase_if(list, [owner](int32_t old) {
            Slot *s = find(old, 0);
            return !s || s->owner != owner;
        });
        list.push_back(h);
    }
    return h;
}

void *qeJFrecordOf(int32_t handle, int kind, void **owner, int *type) {
    std::lock_guard<std::mutex> hold(lock);
    Slot *s = isRecordKind(kind) ? find(handle, kind) : nullptr;
    if (owner) *owner = s ? s->owner : nullptr;
    if (type) *type = s ? s->type : 0;
    return s ? s->object : nullptr;
}

int32_t qeJFfindRecordHandle(const void *record, int kind) {
    std::lock_guard<std::mutex> hold(lock);
    auto known = handleOfRecord.find({record, kind});
    return known == handleOfRecord.end() ? 0 : known->second;
}

void qeJFdropRecordHandles(const void *record) {
    if (!record) return;
    std::lock_guard<std::mutex> hold(lock);
    dropRecordLocked(record);
}

void *qeJFhandleObject(int32_t handle, int kind) {
    std::lock_guard<std::mutex> hold(lock);
    Slot *s = find(handle, kind);
    return s ? s->object : nullptr;
}

void *qeJFtakeHandle(int32_t handle, int kind) {
    std::lock_guard<std::mutex> hold(lock);
    Slot *s = find(handle, kind);
    if (!s) return nullptr;
    void *object = s->object;
    release(s);
    return object;
}

int qeJFdropHandle(int32_t handle) {
    std::lock_guard<std::mutex> hold(lock);
    Slot *s = find(handle, 0);
    if (!s) return -1;
    release(s);
    return 0;
}

int qeJFhandleCount() {
    std::lock_guard<std::mutex> hold(lock);
    return live;
}
