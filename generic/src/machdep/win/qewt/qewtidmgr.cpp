// qewtidmgr.cpp: the ID manager.
#include "qewtidmgr.h"

#include "qealloc.h"

#include <cstring>

namespace {

// Numbers objects with two arrays: pairs, where the slot fixes the number, and index, pointers to
// the used pairs sorted by object address. A lookup searches the index, and when it fails its hint
// tells newId where to insert. Releasing clears the pair and closes the gap in the index, which
// makes the slot available again. Pairs stay in place except when grow moves them all, so an
// object's number never changes while it is held.
QeWTIdManager *processManager = nullptr;

// The addresses are compared as integers because < on pointers to unrelated objects has no order
// the language guarantees.
bool below(const void *a, const void *b) {
    return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
}

// Binary search from lo = -1, hi = count - 1; the index of the object, or -1
// with *hint the last place looked at (-1 for an empty index).
int find(const QeWTIdManager *m, const void *object, int *hint) {
    int lo = -1, hi = m->count - 1, mid = -1;
    while (hi > lo) {
        // The step rounds up, so mid is always above lo and the range shrinks on each pass. With
        // three entries the first look is at 1, and a larger object leads to 2.
        const int step = (hi - lo + 1) / 2;
        mid = lo + step;
        const void *key = m->index[mid]->object;
        if (key == object) return mid;
        if (below(key, object)) {
            lo += step;
        } else {
            hi -= step;
        }
    }
    *hint = mid;
    return -1;
}

// Room for ten more pairs in new arrays; the old ones stay when it fails.
bool grow(QeWTIdManager *m) {
    const int capacity = m->capacity + QE_WT_ID_GROWTH;
    auto *pairs = qeNew<QeWTIdPair>(size_t(capacity));
    auto *index = qeNew<QeWTIdPair *>(size_t(capacity));
    if (!pairs || !index) {
        qeFree(pairs);
        qeFree(index);
        return false;
    }
    std::memcpy(pairs, m->pairs, sizeof(QeWTIdPair) * size_t(m->capacity));
    // The subtraction recovers each pair's slot and needs the old array, so this runs before the
    // arrays are freed.
    for (int i = 0; i < m->count; ++i)
        index[i] = pairs + (m->index[i] - m->pairs); // re-based into the moved pairs
    qeFree(m->pairs);
    qeFree(m->index);
    m->pairs = pairs;
    m->index = index;
    m->capacity = capacity;
    return true;
}

int newId(QeWTIdManager *m, const void *object, int hint) {
    int slot = 0;
    // Scanning from slot 0 finds the lowest free number. When all are taken, slot equals the old
    // capacity, which is the first new slot after growing: slot 50 gives number 150.
    while (slot < m->capacity && m->pairs[slot].object)
        ++slot;
    if (slot == m->capacity && !grow(m)) return 0;
    // Taken only after grow, which replaces the array.
    QeWTIdPair *pair = &m->pairs[slot];
    *pair = {object, slot + QE_WT_ID_BASE};
    // The hint is a neighbour of the right place: with hint 2 the object goes to 3 if entry 2 has
    // a lower address, otherwise to 2.
    int at = hint < 0 ? 0 : hint;
    if (hint >= 0 && below(m->index[hint]->object, object)) ++at;
    std::memmove(m->index + at + 1, m->index + at, sizeof(QeWTIdPair *) * size_t(m->count - at));
    m->index[at] = pair;
    ++m->count;
    return pair->id;
}

} // namespace

QeWTIdManager *qeUFnewIdManagerRecordWT() {
    auto *m = qeNew<QeWTIdManager>();
    if (!m) return nullptr;
    m->pairs = qeNew<QeWTIdPair>(QE_WT_ID_START_SLOTS);
    m->index = qeNew<QeWTIdPair *>(QE_WT_ID_START_SLOTS);
    if (!m->pairs || !m->index) {
        qeUFdeleteIdManagerWT(m);
        return nullptr;
    }
    m->capacity = QE_WT_ID_START_SLOTS;
    return m;
}

void qeUFdeleteIdManagerWT(QeWTIdManager *m) {
    if (!m) return;
    qeFree(m->pairs);
    qeFree(m->index);
    qeFree(m);
}

int qeUFnewIdManagerWT() {
    // A repeated call keeps the existing manager and its numbers and returns 0.
    if (!processManager) processManager = qeUFnewIdManagerRecordWT();
    return processManager ? 0 : -5;
}

void qeUFfreeIdManagerWT() {
    qeUFdeleteIdManagerWT(processManager);
    processManager = nullptr;
}

QeWTIdManager *qeUFgetIdManagerWT() {
    return processManager;
}

int qeUFgetIdWT(QeWTIdManager *m, const void *object) {
    if (!m || !object) return 0;
    int hint = -1;
    const int at = find(m, object, &hint);
    return at >= 0 ? m->index[at]->id : newId(m, object, hint);
}

void qeUFreleaseIdWT(QeWTIdManager *m, const void *object) {
    if (!m || !object) return;
    int hint = -1;
    const int at = find(m, object, &hint);
    if (at < 0) return;
    *m->index[at] = {nullptr, 0};
    // The pair was cleared through index[at] first, because this shift overwrites that pointer.
    // Releasing entry 1 of 4 moves 2 pointers.
    std::memmove(m->index + at, m->index + at + 1,
                 sizeof(QeWTIdPair *) * size_t(m->count - at - 1));
    --m->count;
}
