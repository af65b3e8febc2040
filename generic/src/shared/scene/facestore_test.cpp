// Tests of the face store: cuts are zeroed, aligned and never overlap, also
// across blocks; only the store's own bytes count as held; the last holder
// frees it (the leak check sees a store left behind).
#include "facestore.h"

#include <gtest/gtest.h>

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
