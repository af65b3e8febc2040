// Tests of the deferred field settings: own copies of what is queued, a pass
// in queue order that sends nothing on, settings queued by a setter during a
// pass, failures and bad arguments, and queueing from several threads while
// the world's thread applies.
#include "fieldqueue.h"
#include "frontend_fake.h"
#include "funmf.h"
#include "node.h"
#include "nodefield_fake.h"
#include "qealloc.h"
#include "qedict.h"
#include "qeflags.h"
#include "vrml.h"
#include "world.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Gives each test one world with two transforms and a script in it, so whatever they queue lands
// in the same list. The fake field access stands at the far end of a pass: it records each setting
// that reaches it in sets, and a test can put a function in onSet to inspect the value or choose
// the status returned.
struct FieldQueue : ::testing::Test {
    FakeFrontEnd fe;
    FakeFieldAccess fields{qeGEvrmlTransform, qeGEvrmlScript};
    QeWorld world{};
    QeNode transform{}, script{}, other{};

    void SetUp() override {
        // One test turns the warning flag off, so every test begins by putting the flags back.
        qeResetFlags();
        for (auto [n, type] :
             {std::pair{&transform, qeGEvrmlTransform}, std::pair{&script, qeGEvrmlScript},
              std::pair{&other, qeGEvrmlTransform}}) {
            qeGFinitQeNode(n, type, nullptr);
            n->world = &world;
        }
    }
    void TearDown() override {
        // Settings point at nodes without owning them, so the queue is emptied before the nodes
        // are cleared.
        qeGFclearFieldSettingQueue(&world);
        for (QeNode *n : {&transform, &script, &other})
            qeGFclearQeNode(n);
    }
    // Walks the list without the lock, so it is for moments when no other thread is queueing.
    int queued() const {
        int n = 0;
        for (const slist *c = world.settingQueue; c; c = c->next)
            ++n;
        return n;
    }
};

TEST_F(FieldQueue, APassAppliesOwnCopiesInQueueOrderAndSendsNothingOn) {
    // This route is the trap for forwarding: if applying the translation also sent it on, a fourth
    // set would show up for the other transform, and the count of three below would fail.
    const QeRoute onward{nullptr, qeGEfieldTranslation, &other,
                         nullptr, qeGEfieldTranslation, qeGEsfVec3f};
    qeGFcopyAndAddRoute(&transform.routes, &onward);
    char *text = qeStrdup("hello");
    QeSFVec3f v{1, 2, 3};
    ASSERT_EQ(qeGFqueueSettingNodeFieldNamedWithString(&script, "greeting", qeGEsfString, text), 0);
    ASSERT_EQ(qeGFqueueSettingNodeFieldNamedWithString(&transform, "translation", qeGEsfVec3f, &v),
              0);
    ASSERT_EQ(qeGFqueueSettingNodeFieldNamedWithString(&script, "target", qeGEsfNode, &other), 0);
    // The caller's text is overwritten and freed before the pass, so the "hello" expected below
    // can only come from the queued copy.
    std::strcpy(text, "HELLO");
    qeFree(text);
    v.x = 9;
    EXPECT_TRUE(fields.sets.empty()); // nothing is applied before the pass

    EXPECT_EQ(qeGFprocessSettingNodeFieldNamedWithString(&world), 0);
    ASSERT_EQ(fields.sets.size(), 3u);
    EXPECT_EQ(fields.sets[0].text, "hello");
    EXPECT_STREQ(fields.sets[0].name->word, "greeting");
    EXPECT_EQ(fields.sets[1].node, &transform);
    EXPECT_EQ(fields.sets[1].fieldId, qeGEfieldTranslation);
    // A node is queued by pointer, so the very same address has to arrive.
    EXPECT_EQ(fields.sets[2].value, &other);
    EXPECT_EQ(world.settingQueue, nullptr);
    EXPECT_EQ(qeGFprocessSettingNodeFieldNamedWithString(&world), 0); // empty queue
    EXPECT_EQ(fields.sets.size(), 3u);
}

TEST_F(FieldQueue, TheCopiedValueIsTheOneApplied) {
    QeMFString names{};
    qeGFaddMFString(&names, qeStrdup("a"));
    qeGFaddMFString(&names, qeStrdup("b"));
    ASSERT_EQ(qeGFqueueSettingNodeFieldNamedWithString(&script, "names", qeGEmfString, &names), 0);
    // Clearing the source before the pass leaves the queued copy as the only place the callback
    // can read the strings from.
    qeGFclearMFString(&names);
    std::string seen;
    fields.onSet = [&seen](const FakeFieldSet &s) {
        const auto *mf = static_cast<const QeMFString *>(s.value);
        for (int i = 0; i < mf->count; ++i)
            seen += mf->values[i];
        return 0;
    };
    EXPECT_EQ(qeGFprocessSettingNodeFieldNamedWithString(&world), 0);
    // Joining the strings checks both their number and their order at once.
    EXPECT_EQ(seen, "ab");
}

// A setter that queues (a Script eventIn whose Java sets a field) must not
// wait for the lock the pass holds; its setting waits for the next pass.
TEST_F(FieldQueue, ASetterThatQueuesDoesNotHang) {
    const QeSFFloat f = 1;
    fields.onSet = [this, &f](const FakeFieldSet &s) {
        // Only the script's setting queues another one. The transform's answers 0 without
        // queueing, so the second pass leaves nothing behind.
        if (s.node != &script) return 0;
        return qeGFqueueSettingNodeFieldNamedWithString(&transform, "scale", qeGEsfFloat, &f);
    };
    ASSERT_EQ(qeGFqueueSettingNodeFieldNamedWithString(&script, "go", qeGEsfFloat, &f), 0);
    EXPECT_EQ(qeGFprocessSettingNodeFieldNamedWithString(&world), 0);
    // The first pass applies just the script's setting; the one queued meanwhile is still waiting,
    // which shows that the pass works on a detached list.
    EXPECT_EQ(fields.sets.size(), 1u);
    EXPECT_EQ(queued(), 1);
    EXPECT_EQ(qeGFprocessSettingNodeFieldNamedWithString(&world), 0);
    ASSERT_EQ(fields.sets.size(), 2u);
    EXPECT_EQ(fields.sets[1].node, &transform);
}

TEST_F(FieldQueue, AFailedSettingFailsThePassButNotTheOthers) {
    const QeSFFloat f = 1;
    // The script's setting is recorded and then fails, while the unknown name fails before it
    // reaches the fake. Of three settings two are therefore recorded, and the second is the scale
    // queued last.
    fields.onSet = [this](const FakeFieldSet &s) { return s.node == &script ? -1 : 0; };
    qeGFqueueSettingNodeFieldNamedWithString(&script, "x", qeGEsfFloat, &f);
    qeGFqueueSettingNodeFieldNamedWithString(&transform, "no_such_field", qeGEsfFloat, &f);
    qeGFqueueSettingNodeFieldNamedWithString(&transform, "scale", qeGEsfFloat, &f);
    EXPECT_EQ(qeGFprocessSettingNodeFieldNamedWithString(&world), -1);
    ASSERT_EQ(fields.sets.size(), 2u);
    EXPECT_EQ(fields.sets[1].fieldId, qeGEfieldScale);
    EXPECT_EQ(world.settingQueue, nullptr);
}

TEST_F(FieldQueue, BadArgumentsAreRefusedWithAWarning) {
    // Initialised but given no world, so it passes the argument checks and is stopped by the
    // separate world test.
    QeNode lonely{};
    qeGFinitQeNode(&lonely, qeGEvrmlTransform, nullptr);
    const QeSFFloat f = 1;
    struct Case {
        QeNode *node;
        const char *name;
        int type;
        const void *value;
        const char *message;
    };
    // Each row spoils one argument and leaves the others valid, so the expected message names the
    // check that refused it. Types 0 and 99 lie on either side of the valid range 1 to 24.
    const Case cases[] = {
        {nullptr, "scale", qeGEsfFloat, &f, "node is null."},
        {&transform, nullptr, qeGEsfFloat, &f, "field name is null."},
        {&transform, "scale", qeGEsfFloat, nullptr, "value is null."},
        {&transform, "scale", 0, &f, "invalid data type 0."},
        {&transform, "scale", 99, &f, "invalid data type 99."},
        {&lonely, "scale", qeGEsfFloat, &f, "node is in no world."},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.message);
        EXPECT_EQ(qeGFqueueSettingNodeFieldNamedWithString(k.node, k.name, k.type, k.value), -1);
        EXPECT_EQ(fe.lastLog(),
                  std::string("qeGFqueueSettingNodeFieldNamedWithString : ") + k.message);
    }
    EXPECT_EQ(queued(), 0);
}

TEST_F(FieldQueue, ASettingThatCannotBeBuiltIsNotQueued) {
    QeMFFloat values{};
    qeGFinitMFFloat(&values, 3);
    for (int failAt : {1, 2, 3}) { // the record, the name, the value's block
        SCOPED_TRACE(failAt);
        qeFailAllocationAfter(failAt);
        EXPECT_EQ(qeGFqueueSettingNodeFieldNamedWithString(&transform, "key", qeGEmfFloat, &values),
                  -1);
        qeFailAllocationAfter(0);
    }
    EXPECT_EQ(queued(), 0);
    // Calls the constructor directly with the record's own allocation failing, the one failure for
    // which it logs a message itself.
    qeFailAllocationAfter(1);
    EXPECT_EQ(newQeQueuedSettingInfo(&transform, "key", qeGEmfFloat, &values), nullptr);
    EXPECT_EQ(fe.lastLog(), "newQeQueuedSettingInfo : can not allocate memory.");
    // SFBitMask has no value block to copy into.
    const QeSFBitMask mask = 1;
    EXPECT_EQ(qeGFqueueSettingNodeFieldNamedWithString(&transform, "key", qeGEsfBitMask, &mask),
              -1);
    qeGFclearMFFloat(&values);
}

// Clearing frees what each setting owns; leaks show under the sanitizer.
TEST_F(FieldQueue, ClearingFreesEveryQueuedSetting) {
    QeMFString names{};
    qeGFaddMFString(&names, qeStrdup("a"));
    // The three settings take the three ways of release: a typed field value, a plain text, and a
    // node for which there is nothing to free.
    qeGFqueueSettingNodeFieldNamedWithString(&script, "names", qeGEmfString, &names);
    qeGFqueueSettingNodeFieldNamedWithString(&script, "title", qeGEsfString, "t");
    qeGFqueueSettingNodeFieldNamedWithString(&script, "node", qeGEsfNode, nullptr);
    EXPECT_EQ(queued(), 3);
    EXPECT_EQ(qeGFclearFieldSettingQueue(&world), 0);
    EXPECT_EQ(world.settingQueue, nullptr);
    // Clearing discards the settings without running any setter.
    EXPECT_TRUE(fields.sets.empty());
    // The queue freed only its own copy; the original still belongs to the test.
    qeGFclearMFString(&names);
}

// Java threads queue while the world's thread applies: every setting is
// applied once, and each thread's settings in the order it queued them.
TEST_F(FieldQueue, ThreadsQueueWhileTheWorldThreadApplies) {
    qeClearFlagById(QE_FLAG_WARNING); // the fake front end is not for threads
    constexpr int kThreads = 4, kEach = 300;
    // Starts at -1 so that the first number expected from each thread is 0. Only the test's own
    // thread runs passes, and with them the callback, so this and the ordered flag need no lock.
    std::vector<int> last(kThreads, -1);
    bool ordered = true;
    fields.onSet = [&](const FakeFieldSet &s) {
        const int v = *static_cast<const QeSFInt32 *>(s.value);
        // Each value carries its thread and its place: thread 2's sixth setting is 2 * 300 + 5 =
        // 605, which splits back into 605 / 300 = 2 and 605 % 300 = 5. A lost, repeated or swapped
        // setting breaks the step of one.
        const int thread = v / kEach, n = v % kEach;
        ordered = ordered && n == last[thread] + 1;
        last[thread] = n;
        return 0;
    };
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t, &done] {
            for (int i = 0; i < kEach; ++i) {
                const QeSFInt32 v = t * kEach + i;
                qeGFqueueSettingNodeFieldNamedWithString(&transform, "whichChoice", qeGEsfInt32,
                                                         &v);
            }
            // Counted after the thread's last setting is queued, so a full count means that
            // nothing more will arrive.
            ++done;
        });
    }
    while (done < kThreads)
        qeGFprocessSettingNodeFieldNamedWithString(&world);
    for (std::thread &t : threads)
        t.join();
    // The loop can end right after a pass that missed the last settings, so one more pass after
    // the joins picks up what is left.
    qeGFprocessSettingNodeFieldNamedWithString(&world);
    // 4 threads times 300 settings make 1200; fewer would mean a lost setting, more would mean one
    // applied twice.
    EXPECT_EQ(fields.sets.size(), size_t{kThreads * kEach});
    EXPECT_TRUE(ordered);
}

} // namespace
