// Tests of the word dictionary and the global dictionary.
#include "frontend_fake.h"
#include "qealloc.h"
#include "qedict.h"
#include "qeflags.h"
#include "qehash.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Checks that interning gives one stable entry per exact text, first on private dictionaries and
// then on the global one, including from several threads at once. Tests of the global dictionary
// delete it first, since it is shared by the whole process and may be left from earlier use. The
// fake front end captures the log lines of failed allocations.
struct Dictionary : ::testing::Test {
    FakeFrontEnd fe;
    void SetUp() override { qeResetFlags(); }
};

TEST_F(Dictionary, DefaultSizeIs131) {
    for (int size : {0, -3}) {
        QeDictionary *d = qeNewDictionary(size);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->size, 131);
        qeDeleteDictionary(d);
    }
    QeDictionary *d = qeNewDictionary(17);
    EXPECT_EQ(d->size, 17);
    EXPECT_EQ(qeDeleteDictionary(d), 0);
}

TEST_F(Dictionary, InterningTwiceGivesTheSameEntry) {
    QeDictionary *d = qeNewDictionary(0);
    const QeDictionaryEntry *a = qeDictionaryFindOrAdd(d, "translation");
    const QeDictionaryEntry *b = qeDictionaryFindOrAdd(d, "translation");
    const QeDictionaryEntry *c = qeDictionaryFindOrAdd(d, "Translation");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c); // exact comparison
    EXPECT_STREQ(a->word, "translation");
    // The word is a private copy.
    std::string text = "set_fraction";
    const QeDictionaryEntry *e = qeDictionaryFindOrAdd(d, text.c_str());
    // Changing the caller's text must not alter the stored word, or the next lookup would miss and
    // add a second entry.
    text[0] = 'X';
    EXPECT_EQ(qeDictionaryFindOrAdd(d, "set_fraction"), e);
    qeDeleteDictionary(d);
}

TEST_F(Dictionary, NewEntriesGoToTheHeadOfTheirBucket) {
    QeDictionary *d = qeNewDictionary(1); // one bucket: every word collides
    const QeDictionaryEntry *first = qeDictionaryFindOrAdd(d, "first");
    const QeDictionaryEntry *second = qeDictionaryFindOrAdd(d, "second");
    EXPECT_EQ(d->buckets[0], second);
    EXPECT_EQ(second->next, first);
    qeDeleteDictionary(d);
}

TEST_F(Dictionary, OutOfMemoryIsLoggedAndGivesNull) {
    QeDictionary *d = qeNewDictionary(0);
    // A new word takes two allocations, first the entry and then its text, so 1 and 2 make each of
    // them fail in turn.
    qeFailAllocationAfter(1);
    EXPECT_EQ(qeDictionaryFindOrAdd(d, "word"), nullptr);
    EXPECT_EQ(fe.lastLog(), "newQeDictionaryEntry: cannot allocate memory.");
    qeFailAllocationAfter(2); // the copy of the word
    EXPECT_EQ(qeDictionaryFindOrAdd(d, "word"), nullptr);
    EXPECT_EQ(fe.lastLog(), "newQeDictionaryEntry: fail to copy the word.");
    // The hook has fired and is off, so the same word can now be added.
    EXPECT_NE(qeDictionaryFindOrAdd(d, "word"), nullptr);
    qeDeleteDictionary(d);
}

TEST_F(Dictionary, GlobalDictionaryIsMadeOnFirstUseAndByInit) {
    qeTermWordDictionary();
    const QeDictionaryEntry *id = qeRegisterWord("position_changed"); // before any init
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(qeInitWordDictionary(), 0); // already there: kept
    EXPECT_EQ(qeRegisterWord("position_changed"), id);
    EXPECT_EQ(qeUnregisterWord(id), 0);
    EXPECT_EQ(qeRegisterWord("position_changed"), id); // ids stay valid
    EXPECT_EQ(qeRegisterWord(nullptr), nullptr);
    qeTermWordDictionary();
    EXPECT_EQ(qeInitWordDictionary(), 0);
    // Only checked for null: the old id was freed with its dictionary, and the new address may or
    // may not equal it.
    EXPECT_NE(qeRegisterWord("position_changed"), nullptr);
    qeTermWordDictionary();
}

TEST_F(Dictionary, ThreadsRegisteringTheSameNamesGetTheSameIds) {
    qeTermWordDictionary(); // the first registration races to create it
    constexpr int kThreads = 8, kWords = 300;
    // Sized before the threads start, and each thread appends only to its own inner vector, so the
    // results need no lock.
    std::vector<std::vector<const QeDictionaryEntry *>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &ids] {
            for (int w = 0; w < kWords; ++w)
                ids[t].push_back(
                    qeRegisterWord(("word" + std::to_string((w + t) % kWords)).c_str()));
        });
    }
    for (auto &th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t) {
        for (int w = 0; w < kWords; ++w) {
            const QeDictionaryEntry *id = ids[t][w];
            ASSERT_NE(id, nullptr);
            // Slot w of thread t holds word (w + t) % 300, which thread 0 keeps at that index: for
            // t = 3 and w = 299 it is word 2.
            EXPECT_EQ(id, ids[0][(w + t) % kWords]);
        }
    }
    qeTermWordDictionary();
}

} // namespace
