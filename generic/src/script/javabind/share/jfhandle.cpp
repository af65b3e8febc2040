// jfhandle.cpp: the handle table: slots with generations and a free list.
//
// A handle is (generation << 20) | (slot index + 1): never 0, always positive.
// A slot's generation moves on each time its handle is dropped, so the old
// number no longer matches; generations run from 1 to 2047 and then wrap.
#include "jfhandle.h"

#include <mutex>
#include <vector>

namespace {

enum { INDEX_BITS = 20, GENERATION_MAX = 2047 };

// One slot of the table.
struct Slot {
    void *object;   // the record named, null while the slot is free
    int kind;       // its QeJFHandleKind
    int generation; // the generation of the slot's current (or next) handle
    int nextFree;   // index of the next free slot, -1 at the end of the free list
};

std::mutex lock;         // Java threads and native threads use the table at once
std::vector<Slot> slots; // grows up to QE_JF_HANDLE_SLOTS
int firstFree = -1;      // head of the free list
int live = 0;            // handles given and not dropped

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
    s->object = nullptr;
    s->kind = 0;
    s->generation = s->generation == GENERATION_MAX ? 1 : s->generation + 1;
    s->nextFree = firstFree;
    firstFree = static_cast<int>(s - slots.data());
    --live;
}

} // namespace

int32_t qeJFnewHandle(void *object, int kind) {
    if (!object) return 0;
    std::lock_guard<std::mutex> hold(lock);
    int index = firstFree;
    if (index >= 0) {
        firstFree = slots[static_cast<size_t>(index)].nextFree;
    } else {
        if (slots.size() >= QE_JF_HANDLE_SLOTS) return 0;
        slots.push_back({nullptr, 0, 1, -1});
        index = static_cast<int>(slots.size()) - 1;
    }
    Slot &s = slots[static_cast<size_t>(index)];
    s.object = object;
    s.kind = kind;
    s.nextFree = -1;
    ++live;
    return handleOf(index, s.generation);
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
