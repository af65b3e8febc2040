// Tests of the hash table and the string hash.
#include "frontend_fake.h"
#include "qealloc.h"
#include "qeflags.h"
#include "qehash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Hash : ::testing::Test {
    FakeFrontEnd fe;
    QeHash *table = nullptr;
    void SetUp() override {
        qeResetFlags();
        ASSERT_EQ(qeNewHash(7, &table, qeHashString), 0);
    }
    void TearDown() override { qeDeleteHash(table); }
    void add(const char *key, intptr_t value) {
        ASSERT_EQ(qeNewHashEntry(table, key, static_cast<uint32_t>(std::strlen(key) + 1),
                                 reinterpret_cast<void *>(value)),
                  0);
    }
    intptr_t lookup(const char *key) {
        void *v = nullptr;
        if (qeLookupHashEntry(table, key, static_cast<uint32_t>(std::strlen(key) + 1), &v) != 0)
            return -1;
        return reinterpret_cast<intptr_t>(v);
    }
};

TEST(HashString, ValuesOfThePart) {
    EXPECT_EQ(qeHashString(""), 0u);
    EXPECT_EQ(qeHashString("A"), 65u);
    EXPECT_EQ(qeHashString("AB"), 593u); // 65 + 66 * 8
    EXPECT_EQ(qeHashString("ABC"), 65u + 66u * 8u + 67u * 27u);
}

// FNV-1a's own values.
TEST(HashText, ValuesOfFnv1a) {
    EXPECT_EQ(qeHashText(""), 0x811C9DC5u);
    EXPECT_EQ(qeHashText("a"), 0xE40C292Cu);
    EXPECT_EQ(qeHashText("foobar"), 0xBF9CF968u);
}

TEST(HashString, CharactersAreSignedAndTheSumIsAbsolute) {
    // "\xff" is -1: the sum -1 gives 1; "\x80" is -128.
    EXPECT_EQ(qeHashString("\xff"), 1u);
    EXPECT_EQ(qeHashString("a\x80"), 128u * 8u - 97u);
    // A long text wraps without trouble (no signed overflow under UBSan).
    std::string longText(5000, 'z');
    const uint32_t h = qeHashString(longText.c_str());
    EXPECT_TRUE(h <= 0x80000000u);
}

TEST_F(Hash, EntriesAreFoundByLengthAndBytes) {
    add("alpha", 1);
    add("beta", 2);
    EXPECT_EQ(lookup("alpha"), 1);
    EXPECT_EQ(lookup("beta"), 2);
    EXPECT_EQ(lookup("gamma"), -1);
    // A prefix of a stored key (shorter length) is not found.
    void *v = nullptr;
    EXPECT_EQ(qeLookupHashEntry(table, "alpha", 3, &v), -1);
}

TEST_F(Hash, EqualKeysAreNotMergedAndTheFirstWins) {
    add("same", 1);
    add("same", 2);
    EXPECT_EQ(lookup("same"), 1);
    EXPECT_EQ(qeDeleteHashEntry(table, "same"), 0);
    EXPECT_EQ(lookup("same"), 2);
    EXPECT_EQ(qeDeleteHashEntry(table, "same"), 0);
    EXPECT_EQ(lookup("same"), -1);
    EXPECT_EQ(qeDeleteHashEntry(table, "same"), -1); // nothing happens
}

// A table let grow takes more buckets as it fills, so that a bucket stays
// short; every entry is found after, equal keys keep their order, and
// deleting counts. A table not let grow keeps its buckets.
TEST_F(Hash, ATableLetGrowKeepsItsBucketsShortAndEveryEntry) {
    add("same", 1);
    add("same", 2);
    for (int i = 0; i < 1000; ++i)
        add(("http://h/avatars/a" + std::to_string(i) + ".wrl").c_str(), 100 + i);
    EXPECT_EQ(table->size, 7u); // not let grow
    EXPECT_EQ(table->count, 1002u);
    qeLetHashGrow(table);
    for (int i = 1000; i < 5000; ++i)
        add(("http://h/avatars/a" + std::to_string(i) + ".wrl").c_str(), 100 + i);
    EXPECT_GE(table->size * QE_HASH_LOAD, table->count);
    EXPECT_EQ(table->count, 5002u);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(lookup(("http://h/avatars/a" + std::to_string(i) + ".wrl").c_str()), 100 + i);
    EXPECT_EQ(lookup("same"), 1);
    EXPECT_EQ(qeDeleteHashEntry(table, "same"), 0);
    EXPECT_EQ(lookup("same"), 2);
    EXPECT_EQ(table->count, 5001u);
    EXPECT_EQ(qeForEachHashEntryDelete(
                  table, [](void *, void *) { return 0; }, nullptr),
              0);
    EXPECT_EQ(table->count, 0u);
}

TEST_F(Hash, DeleteWithAShorterKeyReadsNothingPastIt) {
    // Both in one bucket, so the short key is compared with the long one.
    QeHash *one = nullptr;
    ASSERT_EQ(qeNewHash(1, &one, nullptr), 0);
    ASSERT_EQ(qeNewHashEntry(one, "a much longer key", 18, nullptr), 0);
    char *shortKey = qeStrdup("a"); // a 2-byte block: ASan sees any overread
    EXPECT_EQ(qeDeleteHashEntry(one, shortKey), -1);
    EXPECT_EQ(qeDeleteHashEntry(one, "a much longer key"), 0);
    qeFree(shortKey);
    qeDeleteHash(one);
}

TEST_F(Hash, FindKeyByValue) {
    add("one", 1);
    add("two", 2);
    const void *key = nullptr;
    ASSERT_EQ(qeFindHashKey(table, reinterpret_cast<void *>(2), &key), 0);
    EXPECT_STREQ(static_cast<const char *>(key), "two");
    EXPECT_EQ(qeFindHashKey(table, reinterpret_cast<void *>(3), &key), -1);
}

int calls = 0;
int stopAtOnce(void *, void *) {
    ++calls;
    return 0;
}
int sumValues(void *value, void *arg) {
    *static_cast<intptr_t *>(arg) += reinterpret_cast<intptr_t>(value);
    return 1;
}

TEST_F(Hash, ForEachVisitsEveryEntryOrStops) {
    add("one", 1);
    add("two", 2);
    add("three", 3);
    intptr_t sum = 0;
    EXPECT_EQ(qeForEachHashEntry(table, sumValues, &sum), 0);
    EXPECT_EQ(sum, 6);
    calls = 0;
    EXPECT_EQ(qeForEachHashEntry(table, stopAtOnce, nullptr), -1);
    EXPECT_EQ(calls, 1);
}

// Deletes odd values, keeps even ones; stops with 3 (a kept entry) at value 100.
int oddGoes(void *value, void *) {
    intptr_t v = reinterpret_cast<intptr_t>(value);
    if (v == 100) return 3;
    return v % 2 ? 0 : 2;
}
int deleteAndStop(void *, void *) {
    return 1;
}

TEST_F(Hash, ForEachDeleteActsOnTheAnswer) {
    for (intptr_t v = 1; v <= 10; ++v)
        add(std::to_string(v).c_str(), v);
    EXPECT_EQ(qeForEachHashEntryDelete(table, oddGoes, nullptr), 0);
    for (intptr_t v = 1; v <= 10; ++v)
        EXPECT_EQ(lookup(std::to_string(v).c_str()), v % 2 ? -1 : v) << v;
    add("hundred", 100);
    EXPECT_EQ(qeForEachHashEntryDelete(table, oddGoes, nullptr), -1);
    EXPECT_EQ(lookup("hundred"), 100);
    // 1: delete this one and stop; exactly one entry goes.
    int before = 0, after = 0;
    qeForEachHashEntry(
        table, [](void *, void *n) { return ++*static_cast<int *>(n), 1; }, &before);
    EXPECT_EQ(qeForEachHashEntryDelete(table, deleteAndStop, nullptr), -1);
    qeForEachHashEntry(
        table, [](void *, void *n) { return ++*static_cast<int *>(n), 1; }, &after);
    EXPECT_EQ(after, before - 1);
}

uint32_t firstByte(const void *key) {
    return *static_cast<const unsigned char *>(key);
}

TEST_F(Hash, APluggableHashFunctionTakesBinaryKeys) {
    QeHash *ids = nullptr;
    ASSERT_EQ(qeNewHash(499, &ids, firstByte), 0);
    const int32_t key[2] = {0, 7}; // zero bytes inside: not a text
    ASSERT_EQ(qeNewHashEntry(ids, key, sizeof key, &fe), 0);
    void *v = nullptr;
    EXPECT_EQ(qeLookupHashEntry(ids, key, sizeof key, &v), 0);
    EXPECT_EQ(v, &fe);
    qeDeleteHash(ids);
    qeDeleteHash(nullptr);
}

TEST_F(Hash, SizeZeroIsRefusedAndOutOfMemoryIsFatal) {
    QeHash *t = &*table; // must be reset
    EXPECT_EQ(qeNewHash(0, &t, nullptr), -1);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(fe.lastLog(), "qeNewHash: size is 0.");

    qeFailAllocationAfter(2); // the bucket array
    EXPECT_EQ(qeNewHash(5, &t, nullptr), -5);
    EXPECT_EQ(t, nullptr);
    ASSERT_FALSE(fe.boxes.empty());
    EXPECT_EQ(fe.boxes.back().text, "qeNewHash: Memory Allocation Failed.");

    qeFailAllocationAfter(2); // the key copy
    EXPECT_EQ(qeNewHashEntry(table, "k", 2, nullptr), -5);
    EXPECT_EQ(fe.boxes.back().text, "qeNewHashEntry: Memory Allocation Failed.");
    EXPECT_EQ(lookup("k"), -1);
}

} // namespace
