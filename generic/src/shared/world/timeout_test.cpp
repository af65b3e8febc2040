// Tests of a world's timers and the wake-up task, on a stepped clock.
#include "evhandler.h"
#include "frametime.h"
#include "node.h"
#include "runworld_fake.h"
#include "timeout.h"
#include "timesensor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the native handlers did, in order: (user data, milliseconds of now).
struct Call {
    std::string who;
    uint64_t atMs;
};
std::vector<Call> *calls = nullptr;
// Answer of a handler at its n-th call (from 1); 0 by default.
int stopAtCall = 0;

int record(QeNode *, QeObjEvent *event, const char *userData) {
    EXPECT_EQ(event->kind, QE_EVENT_TIMER);
    const uint64_t at = uint64_t(event->time.seconds) * 1000 + event->time.milliseconds;
    calls->push_back({userData ? userData : "", at});
    return stopAtCall != 0 && int(calls->size()) == stopAtCall ? 1 : 0;
}

// A handler that, at its first call, removes another one.
QeNode *victimOwner = nullptr;
QeTimeOutHandlerList *victim = nullptr;
int removeVictim(QeNode *node, QeObjEvent *event, const char *userData) {
    if (victim) qeRemoveTimeOutHandler(victimOwner, victim);
    victim = nullptr;
    return record(node, event, userData);
}

struct Timers : ::testing::Test {
    RunWorld w;
    QeNode owner{}, other{};
    std::vector<Call> log;
    uint64_t t0 = 0;

    void SetUp() override {
        owner.world = other.world = w.world;
        calls = &log;
        stopAtCall = 0;
        t0 = w.clock.now();
    }
    void TearDown() override { calls = nullptr; }

    QeTimeOutHandlerList *add(QeNode *node, uint32_t interval, uint32_t mode, const char *who) {
        return qeAddTimeOutHandler(node, nullptr, interval, QE_TIMEOUT_NATIVE,
                                   reinterpret_cast<const void *>(record), who, mode);
    }
    // The user data of the handlers in list order.
    std::vector<std::string> order() const {
        std::vector<std::string> out;
        for (auto *h = w.world->timeOutHandlers; h; h = h->next)
            out.push_back(h->userData);
        return out;
    }
    void wakeAt(uint64_t ms) {
        w.clock.set(t0 + ms);
        EXPECT_EQ(qeWakeUpTask(w.world), 0);
    }
};

TEST_F(Timers, PeriodicHandlersRunInDueOrderAndTheLaterInsertedGoesBehindAnEqualHead) {
    add(&owner, 5000, QE_TIMEOUT_PERIODIC, "5000");
    add(&owner, 1000, QE_TIMEOUT_PERIODIC, "1000");
    EXPECT_EQ(order(), (std::vector<std::string>{"1000", "5000"}));
    for (uint64_t ms = 500; ms <= 5000; ms += 500)
        wakeAt(ms);
    std::vector<std::string> who;
    for (const Call &c : log)
        who.push_back(c.who + "@" + std::to_string(c.atMs - t0));
    EXPECT_EQ(who, (std::vector<std::string>{"1000@1000", "1000@2000", "1000@3000", "1000@4000",
                                             "5000@5000", "1000@5000"}));
}

// The handlers of one pass are re-armed from where the last one went; a
// handler removed by another's call in the middle of the pass must not be
// that place (the sanitizers see it used after it was freed).
TEST_F(Timers, APassRearmsInOrderWhenAHandlerRemovesAnotherMidway) {
    add(&owner, 20, QE_TIMEOUT_PERIODIC, "a");
    QeTimeOutHandlerList *b = add(&owner, 20, QE_TIMEOUT_PERIODIC, "b");
    add(&owner, 20, QE_TIMEOUT_PERIODIC, "c");
    ASSERT_NE(qeAddTimeOutHandler(&owner, nullptr, 20, QE_TIMEOUT_NATIVE,
                                  reinterpret_cast<const void *>(removeVictim), "k",
                                  QE_TIMEOUT_PERIODIC),
              nullptr);
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "k", "c", "b"}));
    victimOwner = &owner;
    victim = b; // the last of the pass, after which "a" is re-armed
    for (uint64_t ms : {20, 40, 60})
        wakeAt(ms);
    std::vector<std::string> who;
    for (const Call &c : log)
        who.push_back(c.who + "@" + std::to_string(c.atMs - t0));
    // Equal dues: a re-armed handler goes before those already waiting, bar
    // the head, so the three take turns.
    EXPECT_EQ(who, (std::vector<std::string>{"a@20", "k@20", "c@20", "k@40", "c@40", "a@40",
                                             "c@60", "a@60", "k@60"}));
    EXPECT_EQ(order().size(), 3u);
}

TEST_F(Timers, RearmingCarriesTheMillisecondsIntoTheSeconds) {
    w.clock.set(12997);
    auto *h = add(&owner, 2, QE_TIMEOUT_PERIODIC, "p");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->dueSeconds, 12u);
    EXPECT_EQ(h->dueMillis, 999u);
    w.clock.set(12999);
    ASSERT_EQ(qeWakeUpTask(w.world), 0);
    EXPECT_EQ(h->dueSeconds, 13u);
    EXPECT_EQ(h->dueMillis, 1u);
}

TEST_F(Timers, OnceRunsOnceAndPeriodicEndsWhenItsFunctionAsks) {
    add(&owner, 10, QE_TIMEOUT_ONCE, "once");
    for (uint64_t ms : {10, 20, 30})
        wakeAt(ms);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(w.world->timeOutHandlers, nullptr);

    log.clear();
    stopAtCall = 3;
    add(&owner, 10, QE_TIMEOUT_PERIODIC, "p");
    for (uint64_t ms = 40; ms <= 100; ms += 10)
        wakeAt(ms);
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(w.world->timeOutHandlers, nullptr);
}

TEST_F(Timers, APeriodicIntervalOfZeroStillEndsThePass) {
    add(&owner, 0, QE_TIMEOUT_PERIODIC, "zero");
    wakeAt(0);
    EXPECT_TRUE(log.empty()); // due 1 ms on
    wakeAt(1);
    EXPECT_EQ(log.size(), 1u);
    ASSERT_NE(w.world->timeOutHandlers, nullptr);
    EXPECT_EQ(w.world->timeOutHandlers->interval, 1u);
}

TEST_F(Timers, AFailedScriptHandlerEndsThePassAndIsFreed) {
    // Language 0 has no script layer: its call fails.
    ASSERT_NE(qeAddTimeOutHandler(&owner, nullptr, 0, 0, "tick", nullptr, QE_TIMEOUT_PERIODIC),
              nullptr);
    add(&owner, 10, QE_TIMEOUT_ONCE, "after");
    w.clock.advance(5);
    EXPECT_EQ(qeWakeUpTask(w.world), -1);
    ASSERT_NE(w.world->timeOutHandlers, nullptr); // the pass stopped before it
    EXPECT_EQ(order(), (std::vector<std::string>{"after"}));
}

TEST_F(Timers, RegistrationRefusals) {
    EXPECT_EQ(qeAddTimeOutHandler(&owner, nullptr, 10, 3, nullptr, nullptr, 0), nullptr);
    EXPECT_TRUE(w.logged("qeAddTimeOutHandler: unknown script type"));
    QeNode loose{}; // of no world: no script entry to be had
    EXPECT_EQ(add(&loose, 10, QE_TIMEOUT_ONCE, "x"), nullptr);
    EXPECT_EQ(w.world->timeOutHandlers, nullptr);
    qeDeleteTimeOutHandler(nullptr);
    EXPECT_EQ(w.fe.lastLog(), "qeDeleteTimeOutHandler:null specified");
}

TEST_F(Timers, RemovingAnObjectsHandlersKeepsTheOthersInOrder) {
    add(&other, 100, QE_TIMEOUT_ONCE, "a");
    add(&owner, 200, QE_TIMEOUT_ONCE, "b");
    auto *c = add(&other, 300, QE_TIMEOUT_ONCE, "c");
    add(&owner, 400, QE_TIMEOUT_ONCE, "d");
    qeRemoveTimeOutHandlersOfObj(&owner);
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "c"}));
    qeRemoveTimeOutHandler(&other, c);
    EXPECT_EQ(order(), (std::vector<std::string>{"a"}));
}

TEST_F(Timers, ResetReordersByInterval) {
    add(&owner, 5000, QE_TIMEOUT_PERIODIC, "5000");
    w.clock.advance(4500);
    add(&owner, 1000, QE_TIMEOUT_PERIODIC, "1000");
    EXPECT_EQ(order(), (std::vector<std::string>{"5000", "1000"}));
    ASSERT_EQ(qeResetTimeOutHandlers(w.world), 0);
    EXPECT_EQ(order(), (std::vector<std::string>{"1000", "5000"}));
    qeFreeTimeOutHandlerList(w.world->timeOutHandlers);
    w.world->timeOutHandlers = nullptr;
    EXPECT_EQ(qeResetTimeOutHandlers(w.world), -1);
    EXPECT_EQ(qeWakeUpTask(nullptr), -1);
}

TEST_F(Timers, SlowFramesSkipTheTimeSensorTicksButNotTheHandlers) {
    const double start = 0, stop = 0, interval = 10;
    QeTimeSensor *s = qeGFnewQeTimeSensor(&start, &stop, &interval, 1, 1);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(qeGFaddTimeSensor(w.world, s), 0);
    wakeAt(0); // the first invocation: inside a cycle from now
    ASSERT_EQ(s->state, qeGEtimeSensorWaitingForNextInvocation);
    add(&owner, 0, QE_TIMEOUT_ONCE, "h");

    qeSetTimerValues(5, 5, 1000);
    wakeAt(500);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_DOUBLE_EQ(s->time, double(t0) / 1000); // not ticked since the start

    qeSetTimerValues(0, 0, 0); // before the first drawing
    wakeAt(700);
    EXPECT_DOUBLE_EQ(s->time, double(t0 + 700) / 1000);
}

} // namespace
