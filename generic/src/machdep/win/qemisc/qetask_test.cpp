// Tests of the task thread and its queue: requests that may be queued once,
// forwarded window messages that are never dropped, and the order of work.
#include "instance.h"
#include "qetask.h"
#include "qethread.h"
#include "scheduler_fake.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex seenLock;
std::vector<std::string> seen;       // the work done, in order
std::atomic<bool> holdWakeUp{false}; // a wake-up waits while set
std::atomic<int> wakeUps{0};

void note(const std::string &s) {
    std::lock_guard<std::mutex> hold(seenLock);
    seen.push_back(s);
}

std::vector<std::string> seenSoFar() {
    std::lock_guard<std::mutex> hold(seenLock);
    return seen;
}

void wakeUp(QeInstance *) {
    ++wakeUps;
    for (int i = 0; i < 5000 && holdWakeUp; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    note("wake-up");
}

QeInstance *postedFrom = nullptr; // the instance whose sockProc posts once more
int sockProc(QeHwnd, unsigned message, uintptr_t wparam, intptr_t lparam) {
    note(std::to_string(message) + "/" + std::to_string(wparam) + "/" + std::to_string(lparam));
    if (postedFrom && message == QE_WM_SOCKET && lparam == 1) {
        // A socket event that comes while the forwarding runs joins it.
        QeInstance *inst = postedFrom;
        postedFrom = nullptr;
        qePostSocketMessage(inst, nullptr, QE_WM_SOCKET, 9, 2);
    }
    return 0;
}

void text(QeInstance *, const char *t) {
    note(std::string("text ") + t);
}

struct Tasks : ::testing::Test {
    SchedulerRun run{qeTestJavaWorkers};
    QeInstance *inst = nullptr;
    void SetUp() override {
        {
            std::lock_guard<std::mutex> hold(seenLock);
            seen.clear();
        }
        wakeUps = 0;
        holdWakeUp = false;
        QeTaskWork work{};
        work.wakeUp = wakeUp;
        work.sockProc = sockProc;
        work.stringRequest = text;
        qeSetTaskWork(&work);
        inst = run.newInstance();
    }
    void startTaskThread() {
        ASSERT_EQ(qeStartTaskThread(inst), 0);
        ASSERT_TRUE(within5s([this] { return qeGetInstanceThreadId(inst, 2) != 0; }));
    }
};

TEST_F(Tasks, TwoWakeUpsLeaveOneRequestQueuedOrRunning) {
    EXPECT_EQ(qePostWakeUp(inst), 0);
    EXPECT_EQ(qePostWakeUp(inst), -1);
    EXPECT_EQ(qeTaskQueueCount(inst, QE_TASK_WAKE_UP), 1);
    // While it runs it stays at the head: still no second one.
    holdWakeUp = true;
    startTaskThread();
    ASSERT_TRUE(within5s([] { return wakeUps == 1; }));
    EXPECT_EQ(qePostWakeUp(inst), -1);
    EXPECT_EQ(qeTaskQueueCount(inst, QE_TASK_WAKE_UP), 1);
    holdWakeUp = false;
    ASSERT_TRUE(within5s([this] { return qeTaskQueueCount(inst, -1) == 0; }));
    EXPECT_EQ(qePostWakeUp(inst), 0);
    ASSERT_TRUE(within5s([] { return wakeUps == 2; }));
}

TEST_F(Tasks, ForwardedMessagesJoinOneRequestOneEntryPerKind) {
    const unsigned mouseMove = 0x200;
    struct Post {
        unsigned message; // window message
        uintptr_t wparam; // the socket, or the keys
        intptr_t lparam;  // the socket event, or the position
    } posts[] = {
        {QE_WM_SOCKET, 7, 1},    // read
        {mouseMove, 0, 10},      // a mouse move
        {QE_WM_SOCKET, 7, 0x20}, // close: another event, kept apart
        {QE_WM_SOCKET, 8, 1},    // read again: the read entry is refreshed
        {mouseMove, 0, 20},      // the mouse entry is refreshed
    };
    for (const Post &p : posts)
        EXPECT_EQ(qePostSocketMessage(inst, nullptr, p.message, p.wparam, p.lparam), 0);
    EXPECT_EQ(qeTaskQueueCount(inst, QE_TASK_SOCKET), 1);
    postedFrom = inst;
    startTaskThread();
    ASSERT_TRUE(within5s([this] { return qeTaskQueueCount(inst, -1) == 0; }));
    EXPECT_EQ(seenSoFar(),
              (std::vector<std::string>{"1028/8/1", "512/0/20", "1028/7/32", "1028/9/2"}));
}

// Forwarded messages that keep coming (a pass that re-posts itself while a
// server floods the world) let the requests behind them run between them.
TEST_F(Tasks, ForwardedMessagesLetTheRequestsBehindThemRunBetween) {
    ASSERT_EQ(qePostSocketMessage(inst, nullptr, QE_WM_SOCKET, 7, 1), 0);
    ASSERT_EQ(qePostSocketMessage(inst, nullptr, QE_WM_SOCKET, 7, 0x20), 0);
    ASSERT_EQ(qePostStringRequest(inst, "step"), 0);
    ASSERT_EQ(qePostWakeUp(inst), 0);
    postedFrom = inst; // the read re-posts itself once
    startTaskThread();
    ASSERT_TRUE(within5s([this] { return qeTaskQueueCount(inst, -1) == 0; }));
    EXPECT_EQ(seenSoFar(), (std::vector<std::string>{"1028/7/1", "text step", "wake-up",
                                                     "1028/7/32", "1028/9/2"}));
}

TEST_F(Tasks, RequestsRunOldestFirstAndCopyWhatTheyCarry) {
    char words[] = "first";
    ASSERT_EQ(qePostStringRequest(inst, words), 0);
    words[0] = 'F'; // the request has its own copy
    ASSERT_EQ(qePostWakeUp(inst), 0);
    ASSERT_EQ(qePostStringRequest(inst, "second"), 0);
    EXPECT_EQ(qePostStringRequest(inst, nullptr), -1);
    startTaskThread();
    ASSERT_TRUE(within5s([this] { return qeTaskQueueCount(inst, -1) == 0; }));
    EXPECT_EQ(seenSoFar(), (std::vector<std::string>{"text first", "wake-up", "text second"}));
    // Posts to an idle task thread wake it.
    ASSERT_EQ(qePostStringRequest(inst, "later"), 0);
    ASSERT_TRUE(within5s([] { return seenSoFar().size() == 4; }));
}

TEST_F(Tasks, AnInstanceWhoseThreadsWereKilledTakesNoRequests) {
    startTaskThread();
    ASSERT_EQ(qePostWakeUp(inst), 0);
    EXPECT_EQ(qeKillInstanceThreads(inst), 0);
    EXPECT_EQ(qeTaskQueueCount(inst, -1), 0); // what was left is freed
    EXPECT_EQ(qePostWakeUp(inst), -1);
    EXPECT_EQ(qePostSocketMessage(inst, nullptr, QE_WM_SOCKET, 1, 1), -1);
    QeInstance stranger{};
    EXPECT_EQ(qePostWakeUp(&stranger), -1);
}

TEST_F(Tasks, OneTaskThreadServesAnInstance) {
    startTaskThread();
    int id = qeGetInstanceThreadId(inst, 2);
    EXPECT_EQ(qeStartTaskThread(inst), 0);
    EXPECT_EQ(qeGetInstanceThreadId(inst, 2), id);
    EXPECT_EQ(qeThreadCount(), 1);
}

} // namespace
