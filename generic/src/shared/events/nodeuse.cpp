// nodeuse.cpp: the rings of the heads that stand for one node, as entries of
// a table in chunks that are never moved or freed.
#include "nodeuse.h"

#include "node.h"
#include "qeassert.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>

namespace {

// One head's entry: its neighbours in its ring, by place (1 on).
struct Use {
    QeNode *node;  // the head the place belongs to; null while the place is free
    uint32_t prev; // the place before it in its ring
    uint32_t next; // the place after it; on a free place, the next free place or 0
};

constexpr uint32_t kChunkBits = 12;
constexpr uint32_t kChunkSize = 1u << kChunkBits; // entries of a chunk
constexpr uint32_t kChunks = 4096;                // chunks at most: 16M places

std::atomic<Use *> chunks[kChunks]; // allocated as the places are handed out
std::atomic<uint32_t> handedOut{0}; // places handed out so far (free ones included)
uint32_t freePlaces = 0;            // the first free place, 0 when none; under the lock
std::mutex tableLock;               // taken to link and unlink

Use &at(uint32_t place) {
    return chunks[(place - 1) >> kChunkBits].load(
        std::memory_order_acquire)[(place - 1) & (kChunkSize - 1)];
}

// The head's place, or 0 when it stands alone.
uint32_t placeOf(const QeNode *node) {
    const uint32_t place = node->extra[0];
    if (place == 0 || place > handedOut.load(std::memory_order_acquire)) return 0;
    return at(place).node == node ? place : 0;
}

// A place for the head (under the lock); 0 when the table is full.
uint32_t take(QeNode *node) {
    uint32_t place = freePlaces;
    if (place != 0) {
        freePlaces = at(place).next;
    } else {
        const uint32_t n = handedOut.load(std::memory_order_relaxed);
        if (n == kChunks * kChunkSize) return 0;
        if ((n & (kChunkSize - 1)) == 0) {
            Use *chunk = new (std::nothrow) Use[kChunkSize]();
            if (!chunk) return 0;
            chunks[n >> kChunkBits].store(chunk, std::memory_order_release);
        }
        place = n + 1;
    }
    at(place) = Use{node, place, place};
    if (place > handedOut.load(std::memory_order_relaxed))
        handedOut.store(place, std::memory_order_release);
    node->extra[0] = place;
    return place;
}

// Frees the place (under the lock); its head stands alone.
void giveBack(uint32_t place) {
    Use &u = at(place);
    u.node->extra[0] = 0;
    u = Use{nullptr, 0, freePlaces};
    freePlaces = place;
}

} // namespace

int qeGFlinkUse(QeNode *node, QeNode *copy) {
    QE_ASSERT(node != nullptr && copy != nullptr);
    if (node == copy) return -1;
    std::lock_guard<std::mutex> hold(tableLock);
    uint32_t ring = placeOf(node);
    uint32_t lone = placeOf(copy);
    if (ring != 0 && lone != 0) return -1;
    if (ring == 0 && lone != 0) {
        std::swap(node, copy);
        std::swap(ring, lone);
    }
    // A lone node makes a ring of its own first; the lone head goes after it.
    const bool fresh = ring == 0;
    if (fresh && (ring = take(node)) == 0) return -5;
    if ((lone = take(copy)) == 0) {
        if (fresh) giveBack(ring);
        return -5;
    }
    const uint32_t after = at(ring).next;
    at(lone).prev = ring;
    at(lone).next = after;
    at(after).prev = lone;
    at(ring).next = lone;
    return 0;
}

void qeGFunlinkUse(QeNode *node) {
    QE_ASSERT(node != nullptr);
    if (node->extra[0] == 0) return;
    std::lock_guard<std::mutex> hold(tableLock);
    const uint32_t place = placeOf(node);
    if (place == 0) return;
    const uint32_t prev = at(place).prev;
    const uint32_t next = at(place).next;
    giveBack(place);
    if (prev == next) {
        giveBack(prev); // the one left stands alone again
        return;
    }
    at(prev).next = next;
    at(next).prev = prev;
}

QeNode *qeGFnextUse(const QeNode *node) {
    const uint32_t place = node->extra[0] == 0 ? 0 : placeOf(node);
    return place == 0 ? nullptr : at(at(place).next).node;
}
