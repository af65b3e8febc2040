// Tests of the face store: cuts are zeroed, aligned and never overlap, also
// across blocks; only the store's own bytes count as held; forgotten bytes
// go back by whole large pages, and a block's first past its header; the
// last holder frees it (the leak check sees a store left behind).
#include "facestore.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

TEST(FaceStore, CutsAreZeroedAlignedAndApartAcrossBlocks) {
    QeFaceStore *store = qeNewFaceStore(64); // raised to the smallest block
    size_t total = 0;
    // Odd sizes and alignments, far more than one block holds.
    const size_t sizes[] = {1, 12, 400, 3, 8, 5000, 16, 7};
    const size_t aligns[] = {1, 4, 8, 16};
    for (int i = 0; i < 400; ++i) {
        const size_t bytes = sizes[i % 8], align = aligns[i % 4];
        auto *p = static_cast<unsigned char *>(qeFaceStoreTake(store, bytes, align));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u);
        for (size_t b = 0; b < bytes; ++b)
            ASSERT_EQ(p[b], 0) << "cut " << i;
        std::memset(p, 0xab, bytes); // overlapping cuts would show as non-zero bytes above
        EXPECT_TRUE(qeFaceStoreHolds(store, p));
        EXPECT_TRUE(qeFaceStoreHolds(store, p + bytes - 1));
        total += bytes;
    }
    EXPECT_GE(qeFaceStoreBytes(store), total); // it grew past its first block
    EXPECT_EQ(qeFaceStoreTake(store, 0, 4), nullptr);
    EXPECT_EQ(qeFaceStoreArray<int32_t>(store, 0), nullptr);
    qeReleaseFaceStore(store);
}

TEST(FaceStore, OnlyItsOwnBytesAreHeld) {
    QeFaceStore *store = qeNewFaceStore(4096);
    int32_t *mine = qeFaceStoreArray<int32_t>(store, 4);
    std::vector<int32_t> heap(4);
    int32_t local = 0;
    EXPECT_TRUE(qeFaceStoreHolds(store, mine));
    EXPECT_FALSE(qeFaceStoreHolds(store, heap.data()));
    EXPECT_FALSE(qeFaceStoreHolds(store, &local));
    EXPECT_FALSE(qeFaceStoreHolds(store, nullptr));
    // The same by address alone, among every live store.
    QeFaceStore *other = qeNewFaceStore(4096);
    EXPECT_EQ(qeFaceStoreOf(mine), store);
    EXPECT_EQ(qeFaceStoreOf(qeFaceStoreArray<int32_t>(other, 1)), other);
    EXPECT_EQ(qeFaceStoreOf(heap.data()), nullptr);
    EXPECT_EQ(qeFaceStoreOf(&local), nullptr);
    qeReleaseFaceStore(other);
    qeReleaseFaceStore(store);
    EXPECT_EQ(qeFaceStoreOf(mine), nullptr); // gone with its store
}

TEST(FaceStore, ForgettingGivesBackWholeLargePagesAndKeepsTheRest) {
    constexpr size_t kPage = size_t(2) << 20;
    struct Case {
        size_t storeBytes; // the first block foreseen
        size_t from, to;   // the forgotten range, in bytes of the array
    };
    const Case cases[] = {
        {12 << 20, 1 << 20, 9 << 20},       // pages inside, ragged ends kept
        {12 << 20, 0, 12 << 20},            // the whole array, its first page after the header's
        {12 << 20, 0, 1 << 20},             // from the start, short of the first page: nothing
        {12 << 20, 3 << 20, (3 << 20) + 1}, // less than a page: nothing goes
        {4096, 0, 4000},                    // a small block keeps its bytes
    };
    const auto smallPage = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    for (const Case &c : cases) {
        QeFaceStore *store = qeNewFaceStore(c.storeBytes);
        const size_t n = std::min<size_t>(c.storeBytes - 64, size_t(12) << 20) - 64;
        auto *bytes = static_cast<unsigned char *>(qeFaceStoreTake(store, n, 1));
        ASSERT_NE(bytes, nullptr);
        std::memset(bytes, 0xab, n);
        qeFaceStoreForget(store, bytes + c.from, bytes + std::min(c.to, n));
        const auto at = reinterpret_cast<uintptr_t>(bytes);
        uintptr_t first = (at + c.from + kPage - 1) & ~(kPage - 1);
        const uintptr_t end = (at + std::min(c.to, n)) & ~(kPage - 1);
        // The array is the block's first: its first large page, which holds
        // the block's header, goes once a range from the start covers it.
        if (c.from == 0 && end > (at & ~(kPage - 1)))
            first = (at + smallPage - 1) & ~(smallPage - 1);
        const bool mapped = c.storeBytes >= kPage;
        size_t wrong = 0;
        for (size_t i = 0; i < n; ++i) {
            const bool gone = mapped && at + i >= first && at + i < end;
            wrong += bytes[i] != (gone ? 0 : 0xab);
        }
        EXPECT_EQ(wrong, 0u) << c.storeBytes << " " << c.from << " " << c.to;
        // What was given back can be written again.
        bytes[c.from] = 1;
        EXPECT_EQ(bytes[c.from], 1);
        qeReleaseFaceStore(store);
    }
    qeFaceStoreForget(nullptr, nullptr, nullptr);
}

TEST(FaceStore, TheLastHolderFreesIt) {
    QeFaceStore *store = qeNewFaceStore(0);
    qeHoldFaceStore(store);
    qeHoldFaceStore(store);
    int32_t *kept = qeFaceStoreArray<int32_t>(store, 3);
    qeReleaseFaceStore(store); // the maker goes first
    qeReleaseFaceStore(store);
    kept[2] = 7; // still held once: a use after free would be reported
    EXPECT_EQ(kept[2], 7);
    qeReleaseFaceStore(store);
    qeReleaseFaceStore(nullptr);
}

} // namespace
