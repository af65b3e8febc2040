// facestore.cpp: the blocks of a face store, cut front to back.
#include "facestore.h"

#include "facerays.h"
#include "mwshap.h"
#include "qealloc.h"
#include "qeleaf.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <new>
#include <utility>

namespace {

// One block: this header, then its bytes.
struct alignas(16) Block {
    Block *next;   // the block made before this one; null for the first
    size_t size;   // bytes after the header
    size_t used;   // bytes cut so far
    size_t mapped; // bytes of the mapping it is, 0 for a heap block
};

// The block's own bytes, zeroed at creation, right after its header.
unsigned char *bytesOf(Block *b) {
    return reinterpret_cast<unsigned char *>(b + 1);
}

// A block is never smaller, so that a small set still needs only one, and
// never grows past this, so that a long build wastes little of its last one.
constexpr size_t kSmallest = 4096;
constexpr size_t kLargest = size_t(64) << 20;
// The first block takes what its maker foresees, up to this: its untouched
// pages cost nothing, where a second block would take a large page of its
// own at once for its header.
constexpr size_t kFirstLargest = size_t(1) << 30;
constexpr size_t kHugePage = size_t(2) << 20;

size_t alignedUp(size_t n, size_t align) {
    return (n + align - 1) & ~(align - 1);
}

// The system's own page, the least that can be given back.
size_t smallPage() {
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return page;
}

// A mapping of at least bytes (a multiple of kHugePage) starting on a huge
// page, which the kernel is asked to back with huge pages: a set of half a
// million faces then costs a few hundred page faults instead of a hundred
// thousand, which were most of its reading time. Null when it cannot be had.
void *mapHuge(size_t bytes) {
    void *raw = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    // Only the aligned middle is kept.
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = alignedUp(start, kHugePage);
    if (aligned > start) munmap(raw, aligned - start);
    if (const size_t tail = start + kHugePage - aligned; tail > 0)
        munmap(reinterpret_cast<void *>(aligned + bytes), tail);
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void *>(aligned), bytes, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void *>(aligned);
}

Block *newBlock(size_t size, Block *next) {
    // Both ways give zeroed memory, and a large block comes as untouched
    // pages: bytes the store never cuts cost no memory.
    size_t mapped = 0;
    Block *block = nullptr;
    if (sizeof(Block) + size >= kHugePage) {
        mapped = alignedUp(sizeof(Block) + size, kHugePage);
        block = static_cast<Block *>(mapHuge(mapped));
        if (block) size = mapped - sizeof(Block);
    }
    if (!block) {
        mapped = 0;
        block = static_cast<Block *>(qeMalloc(sizeof(Block) + size));
    }
    if (!block) return nullptr;
    block->next = next;
    block->size = size;
    block->used = 0;
    block->mapped = mapped;
    return block;
}

void freeBlock(Block *block) {
    if (block->mapped)
        munmap(block, block->mapped);
    else
        qeFree(block);
}

// Every block of every live store by its first byte: the store of a face
// record is found from the record's address. One lock, as worlds may be
// read and freed on different threads; a set takes a block per doubling of
// its size, so the map stays small.
struct BlockMap {
    std::mutex lock;                                      // guards blocks
    std::map<uintptr_t, std::pair<uintptr_t, QeFaceStore *>> blocks; // start: end, store
};
BlockMap &blockMap() {
    static BlockMap *map = new BlockMap; // never destroyed: stores may outlive static objects
    return *map;
}

void enterBlock(Block *b, QeFaceStore *store) {
    const auto start = reinterpret_cast<uintptr_t>(bytesOf(b));
    BlockMap &m = blockMap();
    std::lock_guard<std::mutex> hold(m.lock);
    m.blocks[start] = {start + b->size, store};
}

void leaveBlock(Block *b) {
    BlockMap &m = blockMap();
    std::lock_guard<std::mutex> hold(m.lock);
    m.blocks.erase(reinterpret_cast<uintptr_t>(bytesOf(b)));
}

} // namespace

struct QeFaceStore {
    Block *last = nullptr;           // the block being cut; the others follow it
    std::atomic<int> holders{1};     // the maker and every record cut from the store
    size_t bytes = 0;                // sum of the blocks' sizes
    QeFaceRays *rays = nullptr;      // the ray tests' record of the set, owned
};

QeFaceStore *qeNewFaceStore(size_t bytes) {
    auto *store = new (std::nothrow) QeFaceStore;
    if (!store) return nullptr;
    store->last = newBlock(std::clamp(bytes, kSmallest, kFirstLargest), nullptr);
    if (!store->last) {
        delete store;
        return nullptr;
    }
    store->bytes = store->last->size;
    enterBlock(store->last, store);
    return store;
}

void *qeFaceStoreTake(QeFaceStore *store, size_t bytes, size_t align) {
    if (bytes == 0) return nullptr;
    Block *b = store->last;
    size_t at = alignedUp(b->used, align);
    if (at + bytes > b->size) {
        const size_t size = std::max(bytes, std::min(b->size * 2, kLargest));
        Block *fresh = newBlock(size, b);
        if (!fresh) return nullptr;
        enterBlock(fresh, store);
        store->last = b = fresh;
        store->bytes += fresh->size;
        at = 0;
    }
    b->used = at + bytes;
    return bytesOf(b) + at;
}

bool qeFaceStoreHolds(const QeFaceStore *store, const void *p) {
    // Through the map, not the store's own list of blocks: deleting the faces
    // of a set of millions asks this for every array of every face, and a
    // large set has a hundred blocks.
    return p && qeFaceStoreOf(p) == store;
}

void qeHoldFaceStore(QeFaceStore *store) {
    store->holders.fetch_add(1, std::memory_order_relaxed);
}

void qeReleaseFaceStore(QeFaceStore *store) {
    if (!store || store->holders.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    for (Block *b = store->last; b;) {
        Block *next = b->next;
        leaveBlock(b);
        freeBlock(b);
        b = next;
    }
    qeFreeFaceRays(store->rays);
    delete store;
}

void qeFaceStoreForget(QeFaceStore *store, const void *from, const void *to) {
    const auto lo = reinterpret_cast<uintptr_t>(from);
    const auto hi = reinterpret_cast<uintptr_t>(to);
    for (Block *b = store ? store->last : nullptr; b && lo < hi; b = b->next) {
        const auto start = reinterpret_cast<uintptr_t>(bytesOf(b));
        if (!b->mapped || hi <= start || lo >= start + b->size) continue;
        // Whole huge pages only: the kernel would split a huge page to give
        // back a part of it.
        uintptr_t first = alignedUp(std::max(lo, start), kHugePage);
        const uintptr_t end = std::min(hi, start + b->size) & ~(kHugePage - 1);
        // Except the first, which holds the block's header and so never lies
        // whole in a range: once a range from the block's start covers it,
        // all of it after the header's page goes back too (split once).
        const uintptr_t head = reinterpret_cast<uintptr_t>(b);
        if (lo <= start && end > head) first = alignedUp(start, smallPage());
        if (first < end) madvise(reinterpret_cast<void *>(first), end - first, MADV_DONTNEED);
    }
}

size_t qeFaceStoreBytes(const QeFaceStore *store) {
    return store->bytes;
}

QeFaceRays *qeFaceStoreRays(const QeFaceStore *store) {
    return store->rays;
}

void qeSetFaceStoreRays(QeFaceStore *store, QeFaceRays *rays) {
    store->rays = rays;
}

QeFaceStore *qeFaceStoreOf(const void *p) {
    const auto at = reinterpret_cast<uintptr_t>(p);
    BlockMap &m = blockMap();
    std::lock_guard<std::mutex> hold(m.lock);
    auto it = m.blocks.upper_bound(at);
    if (it == m.blocks.begin()) return nullptr;
    --it;
    return at < it->second.first ? it->second.second : nullptr;
}

QeFace *qeNewStoredFace(QeFaceStore *store) {
    // The store's bytes come zeroed: the record needs only its type and words.
    auto *face = static_cast<QeFace *>(qeFaceStoreTake(store, sizeof(QeFace), alignof(QeFace)));
    if (!face) return nullptr;
    // No material block yet: the set's builder gives the face its entries
    // of the block the set's faces share.
    qeInitLeaf(face, QE_LEAF_FACE);
    face->face_type = 1;
    qeHoldFaceStore(store);
    return face;
}

QeTexture *qeNewStoredTexture(QeFaceStore *store) {
    auto *part =
        static_cast<QeTexture *>(qeFaceStoreTake(store, sizeof(QeTexture), alignof(QeTexture)));
    if (!part) return nullptr;
    qeInitTexture(part);
    part->holders = 1;
    return part;
}
