// Tests of the sync queue: a foreign thread's request is done by the task
// thread, a failure stops the round, and unloading or deleting the world wakes
// every requester.
#include "instance.h"
#include "qealloc.h"
#include "qesyncqueue.h"
#include "qetask.h"
#include "qethread.h"
#include "scheduler_fake.h"
#include "world.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

int entry = 0; // the URL-cache entry every good fetch gives
void *fetch(const char *url, void *, QeWorld *) {
    return std::string(url).find("bad") == std::string::npos ? &entry : nullptr;
}
const char *localFileOf(void *) {
    return "/tmp/fetched.wrl";
}

struct SyncQueue : ::testing::Test {
    SchedulerRun run{qeTestJavaWorkers};
    QeInstance *inst = nullptr;
    QeWorld world{};
    void SetUp() override {
        QeSyncQueueServices s{fetch, localFileOf, nullptr};
        qeSetSyncQueueServices(&s);
        inst = run.newInstance();
        world.instance = inst;
        inst->currentWorld = &world;
    }
    void TearDown() override {
        qeMFremoveAllQeSyncQueue(&world);
        inst->currentWorld = nullptr;
    }
    int queued() {
        qeLockSyncQueue();
        int n = 0;
        for (slist *c = world.syncQueue; c; c = c->next)
            ++n;
        qeUnlockSyncQueue();
        return n;
    }
};

// A foreign thread asking for a file; its answer, "(null)" for none.
struct Requester {
    std::string answer;
    std::thread thread;
    Requester(const char *url, QeWorld *world) {
        thread = std::thread([this, url, world] {
            char *file = qeMFrequestQeSyncQueueGetLocalFile(url, nullptr, world);
            answer = file ? file : "(null)";
            qeFree(file);
        });
    }
};

TEST_F(SyncQueue, AForeignThreadsRequestIsDoneByTheTaskThread) {
    ASSERT_EQ(qeStartTaskThread(inst), 0);
    Requester r("http://h/good.wrl", &world);
    ASSERT_TRUE(within5s([this] { return queued() == 1; }));
    EXPECT_EQ(qeSyncQueueWaiterCount(), 1);
    EXPECT_EQ(qePostSyncQueue(inst), 0);
    EXPECT_EQ(qePostSyncQueue(inst), -1); // one kind-9 request at a time
    r.thread.join();
    EXPECT_EQ(r.answer, "/tmp/fetched.wrl");
    EXPECT_EQ(qeSyncQueueWaiterCount(), 0);
    EXPECT_EQ(qePostSyncQueue(inst), -1); // nothing waits: nothing to post
}

TEST_F(SyncQueue, AFailedRequestStopsTheRoundAndTheNextIsServedLater) {
    Requester bad("http://h/bad.wrl", &world);
    ASSERT_TRUE(within5s([this] { return queued() == 1; }));
    Requester good("http://h/good.wrl", &world);
    ASSERT_TRUE(within5s([this] { return queued() == 2; }));
    EXPECT_EQ(qeMFprocessQeSyncQueue(&world), -1);
    bad.thread.join();
    EXPECT_EQ(bad.answer, "(null)");
    EXPECT_EQ(queued(), 1);
    EXPECT_EQ(qeMFprocessQeSyncQueue(&world), 0);
    good.thread.join();
    EXPECT_EQ(good.answer, "/tmp/fetched.wrl");
}

TEST_F(SyncQueue, UnloadingTheWorldWakesEveryRequester) {
    std::vector<std::unique_ptr<Requester>> waiting;
    for (int i = 0; i < 3; ++i)
        waiting.push_back(std::make_unique<Requester>("http://h/good.wrl", &world));
    ASSERT_TRUE(within5s([this] { return queued() == 3; }));
    EXPECT_EQ(qeSyncQueueWaiterCount(), 3);
    EXPECT_EQ(qeMFremoveAllQeSyncQueue(&world), 0);
    for (auto &r : waiting) {
        r->thread.join();
        EXPECT_EQ(r->answer, "(null)");
    }
    EXPECT_EQ(qeSyncQueueWaiterCount(), 0);
    EXPECT_EQ(queued(), 0);
    // A request that comes once the world is going would wait forever: it is refused.
    Requester late("http://h/good.wrl", &world);
    late.thread.join();
    EXPECT_EQ(late.answer, "(null)");
}

TEST_F(SyncQueue, DeletingAWorldWakesItsRequesters) {
    QeWorld *doomed = qeNewWorld("http://h/w.wrl");
    ASSERT_NE(doomed, nullptr);
    Requester r("http://h/good.wrl", doomed);
    ASSERT_TRUE(within5s([doomed] {
        qeLockSyncQueue();
        const bool queued = doomed->syncQueue != nullptr;
        qeUnlockSyncQueue();
        return queued;
    }));
    EXPECT_EQ(qeDeleteWorld(doomed), 0);
    r.thread.join();
    EXPECT_EQ(r.answer, "(null)");
    EXPECT_EQ(qeSyncQueueWaiterCount(), 0);
}

TEST_F(SyncQueue, NodesFromAFileAreMadeWithoutAReaderAsNothing) {
    std::atomic<bool> done{false};
    void *nodes = &entry;
    std::thread t([&] {
        nodes = qeMFrequestQeSyncQueueCreateMfNodeFromFile("/tmp/x.wrl", nullptr, &world);
        done = true;
    });
    ASSERT_TRUE(within5s([this] { return queued() == 1; }));
    EXPECT_EQ(qeMFprocessQeSyncQueue(&world), 0);
    t.join();
    EXPECT_EQ(nodes, nullptr);
}

std::atomic<int> mainThreadAnswer{-1};
void askIsMain(QeInstance *inst) {
    mainThreadAnswer = qeWFisMainThread(inst->currentWorld);
}

TEST_F(SyncQueue, OnlyTheInstancesOwnThreadsAreMainThreads) {
    EXPECT_EQ(qeWFisMainThread(&world), 1); // the browser thread
    int foreign = -1;
    std::thread([&] { foreign = qeWFisMainThread(&world); }).join();
    EXPECT_EQ(foreign, 0);
    QeWorld orphan{};
    EXPECT_EQ(qeWFisMainThread(&orphan), 0);
    EXPECT_EQ(qeWFisMainThread(nullptr), 0);
    // A thread recorded as the instance's main thread is one of its own; a
    // thread it starts is not.
    int recorded = -1, started = -1;
    std::thread([&] {
        qeWFsetMainThread(inst);
        recorded = qeWFisMainThread(&world);
        std::thread([&] { started = qeWFisMainThread(&world); }).join();
    }).join();
    EXPECT_EQ(recorded, 1);
    EXPECT_EQ(started, 0);
    inst->mainThreadId = 0;
    // The task thread is one of the instance's own.
    QeTaskWork work{};
    work.wakeUp = askIsMain;
    qeSetTaskWork(&work);
    ASSERT_EQ(qeStartTaskThread(inst), 0);
    ASSERT_EQ(qePostWakeUp(inst), 0);
    ASSERT_TRUE(within5s([] { return mainThreadAnswer != -1; }));
    EXPECT_EQ(mainThreadAnswer, 1);
}

} // namespace
