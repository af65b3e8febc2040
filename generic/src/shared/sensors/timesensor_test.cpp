// Tests of the TimeSensor machine on a stepped clock, with its eventOuts
// routed to a recording receiver.
#include "nodefield_fake.h"
#include "route.h"
#include "runworld_fake.h"
#include "timeout.h"
#include "timesensor.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// One event the receiver got.
struct Got {
    // The id of the receiving field, which make sets equal to the id of the sending eventOut.
    int fieldId;
    double value; // SFBool and SFFloat widened
};

// Joins a world on a hand-set clock to a receiver that writes down what it is sent. A test makes
// sensors, steps the clock with wakeAt and compares the lists that values picks out of got.
struct TimeSensors : ::testing::Test {
    RunWorld w;
    // Registered for the node type that SetUp gives the receiver, so that events for the receiver
    // end in onSet.
    FakeFieldAccess access{qeGEvrmlTransform};
    QeNode receiver{};
    std::vector<Got> got;
    std::vector<QeTimeSensor *> sensors;
    // The clock reading in milliseconds that wakeAt counts from.
    uint64_t t0 = 0;
    int refused = -1; // the field whose events the receiver refuses (recorded all the same)

    void SetUp() override {
        receiver.vrmlType = qeGEvrmlTransform;
        receiver.world = w.world;
        access.onSet = [this](const FakeFieldSet &set) {
            // Stays 0 for a data type other than the three read below.
            double v = 0;
            if (set.dataType == qeGEsfBool) v = *static_cast<QeSFBool *>(set.value);
            if (set.dataType == qeGEsfFloat) v = *static_cast<QeSFFloat *>(set.value);
            if (set.dataType == qeGEsfTime) v = *static_cast<QeSFTime *>(set.value);
            // Recorded before the answer is given, so a refused event can still be counted.
            got.push_back({set.fieldId, v});
            return set.fieldId == refused ? -1 : 0;
        };
        t0 = w.clock.now();
    }
    void TearDown() override { qeGFclearQeNode(&receiver); }

    // The clock runs in milliseconds, while the sensor's fields are in seconds.
    double now() const { return double(w.clock.now()) / 1000; }

    // A sensor with every eventOut routed to the receiver, added to the world.
    QeTimeSensor *make(double start, double stop, double interval, int enabled, int loop) {
        QeTimeSensor *s = qeGFnewQeTimeSensor(&start, &stop, &interval, enabled, loop);
        EXPECT_NE(s, nullptr);
        // The four eventOuts, each with the type its route carries.
        for (auto [field, type] : {std::pair{qeGEfieldIsActive, qeGEsfBool},
                                   std::pair{qeGEfieldCycleTime, qeGEsfTime},
                                   std::pair{qeGEfieldFraction_changed, qeGEsfFloat},
                                   std::pair{qeGEfieldTime, qeGEsfTime}}) {
            // The same id serves as source and target field, which lets a test look up events by
            // the name of the eventOut.
            const QeRoute r{nullptr, field, &receiver, nullptr, field, type};
            EXPECT_EQ(qeGFcopyAndAddRoute(&s->node.routes, &r), 0);
        }
        // Added once the routes are in place. Joining just plans the start; nothing is sent before
        // a wake-up.
        EXPECT_EQ(qeGFaddTimeSensor(w.world, s), 0);
        return s;
    }
    // Sets the clock to ms after t0, not after the previous call, and runs the world's wake-up
    // once, with due timers and ticks.
    void wakeAt(uint64_t ms) {
        w.clock.set(t0 + ms);
        EXPECT_EQ(qeWakeUpTask(w.world), 0);
    }
    // The values received for one field, in order of arrival.
    std::vector<double> values(int fieldId) const {
        std::vector<double> out;
        for (const Got &g : got)
            if (g.fieldId == fieldId) out.push_back(g.value);
        return out;
    }
    // Passes the value as SFTime whatever the field is, which also serves to try a field that
    // cannot be set.
    int set(QeTimeSensor *s, int fieldId, double time) {
        return qeGFsetTimeSensorField(&s->node, fieldId, qeGEsfTime, &time);
    }
    int setBool(QeTimeSensor *s, int fieldId, QeSFBool on) {
        return qeGFsetTimeSensorField(&s->node, fieldId, qeGEsfBool, &on);
    }
};

TEST(TimeConversion, SecondsAndMillisecondsBothWays) {
    struct Case {
        QeFtime time;
        double seconds;
    };
    for (const Case c : {Case{{5, 250}, 5.25}, Case{{0, 0}, 0.0}, Case{{1000000, 999}, 1000000.999}}) {
        // Starts at a value that no case expects, so an output left unwritten would show.
        double d = -1;
        EXPECT_EQ(qeGFtimeToDouble(&d, &c.time), 0);
        EXPECT_DOUBLE_EQ(d, c.seconds);
    }
    QeFtime t{};
    // 5.25 is exact in binary, so cutting the milliseconds gives 250 and not 249.
    EXPECT_EQ(qeGFdoubleToTime(&t, 5.25), 0);
    EXPECT_EQ(t.seconds, 5);
    EXPECT_EQ(t.milliseconds, 250);
}

TEST_F(TimeSensors, TheFirstInvocationIsPlannedToTheMillisecond) {
    QeTimeSensor *s = make(now() + 2.7, 0, 1, 1, 0);
    ASSERT_NE(s->pRefHandler, nullptr);
    // 2.7 s from now has to become 2700 ms although neither number is exact as a double; cutting
    // could have given 2699.
    EXPECT_EQ(s->pRefHandler->interval, 2700u);
    EXPECT_EQ(s->state, qeGEtimeSensorWaitingForFirstInvocation);
    // One millisecond early nothing may be sent; the next wake-up, on the millisecond, starts the
    // sensor.
    wakeAt(2699);
    EXPECT_TRUE(got.empty());
    wakeAt(2700);
    EXPECT_EQ(values(qeGEfieldIsActive), (std::vector<double>{1}));
}

TEST_F(TimeSensors, OneCycleSendsStartTicksAndEnd) {
    // Odd start and interval: the end is found at its millisecond, not a
    // cycle later through the rounding of doubles.
    struct Case {
        uint64_t startMs;
        double interval;
    };
    for (const Case c : {Case{0, 1.0}, Case{123, 0.7}, Case{7, 0.3}}) {
        SCOPED_TRACE(c.interval);
        // The sensors of earlier cases stay in the world but are idle, so what is recorded from
        // here on comes from the new one.
        got.clear();
        t0 = w.clock.now(); // each case from where the last one left the clock
        const double start = double(t0 + c.startMs) / 1000;
        QeTimeSensor *s = make(start, 0, c.interval, 1, 0);
        // Rounded as the sensor rounds, so that 0.7 gives 700 and the last wake-up falls exactly
        // on the cycle end.
        const uint64_t ms = std::llround(c.interval * 1000);
        wakeAt(c.startMs);
        ASSERT_EQ(s->state, qeGEtimeSensorWaitingForNextInvocation);
        EXPECT_EQ(values(qeGEfieldIsActive), (std::vector<double>{1}));
        // The first invocation, then the tick of the same wake-up.
        EXPECT_EQ(values(qeGEfieldFraction_changed), (std::vector<double>{0.0, 0.0}));
        EXPECT_DOUBLE_EQ(values(qeGEfieldCycleTime).at(0), start);
        // Nine wake-ups within the cycle, a tenth of it apart; for the interval of 0.3 they come
        // every 30 ms.
        for (uint64_t tick = 1; tick < 10; ++tick)
            wakeAt(c.startMs + ms * tick / 10);
        wakeAt(c.startMs + ms);
        wakeAt(c.startMs + 3 * ms); // nothing after the end
        const std::vector<double> fractions = values(qeGEfieldFraction_changed);
        // Twelve in all: two at the start, nine ticks and one at the end.
        ASSERT_EQ(fractions.size(), 12u);
        // Leaves out the last entry, the end itself, which is the one allowed to reach 1.
        for (size_t i = 1; i + 1 < fractions.size(); ++i) {
            EXPECT_GE(fractions[i], 0.0);
            EXPECT_LT(fractions[i], 1.0);
        }
        EXPECT_EQ(fractions.back(), 1.0);
        EXPECT_EQ(values(qeGEfieldIsActive), (std::vector<double>{1, 0}));
        EXPECT_EQ(s->state, qeGEtimeSensorIdle);
        EXPECT_EQ(s->pRefHandler, nullptr);
    }
}

// A receiver that refuses the fractions (an interpolator that cannot take
// them) is logged and skipped: the sensor goes on through its cycles, its
// other routes hearing every start, tick and cycle end. A refusal of the
// first invocation once left the sensor in it for good, silent.
TEST_F(TimeSensors, AReceiverThatRefusesIsSkippedAndTheSensorRunsOn) {
    refused = qeGEfieldFraction_changed;
    // A start of 0 with loop set lies in the past and so begins at the first wake-up.
    QeTimeSensor *s = make(0, 0, 1, 1, 1);
    for (uint64_t ms = 0; ms <= 2500; ms += 250)
        wakeAt(ms);
    EXPECT_TRUE(w.logged("qeGFinvokeTimeSensorFirstTime : fail to create and route events."));
    EXPECT_EQ(s->state, qeGEtimeSensorWaitingForNextInvocation);
    EXPECT_EQ(values(qeGEfieldIsActive), (std::vector<double>{1}));
    // The start at 0 ms and the ends at 1000 and 2000 ms; the wake-up at 2500 lies inside the
    // third cycle.
    EXPECT_EQ(values(qeGEfieldCycleTime).size(), 3u) << "the start and two cycle ends";
    // Each invocation and tick sends both fields. As refusals are recorded too, equal counts show
    // that the refusal did not keep the time from going out.
    EXPECT_EQ(values(qeGEfieldFraction_changed).size(), values(qeGEfieldTime).size());
    EXPECT_GT(values(qeGEfieldTime).size(), 10u);
}

TEST_F(TimeSensors, WithoutLoopTheDefaultStartIsIdleWithLoopItStartsAtOnce) {
    // Its single cycle would have ended one second after time 0, long past on this clock, so
    // joining the world plans nothing.
    QeTimeSensor *idle = make(0, 0, 1, 1, 0);
    EXPECT_EQ(idle->state, qeGEtimeSensorIdle);
    EXPECT_EQ(w.world->timeOutHandlers, nullptr);
    // The same times with loop: there is no end without a stopTime after the start, so a timer is
    // planned with a delay of 0.
    QeTimeSensor *looping = make(0, 0, 1, 1, 1);
    EXPECT_EQ(looping->state, qeGEtimeSensorWaitingForFirstInvocation);
    wakeAt(0);
    EXPECT_EQ(values(qeGEfieldIsActive), (std::vector<double>{1}));
    for (uint64_t ms = 500; ms <= 3000; ms += 500)
        wakeAt(ms);
    EXPECT_EQ(values(qeGEfieldIsActive), (std::vector<double>{1})); // never ends
    EXPECT_EQ(looping->state, qeGEtimeSensorWaitingForNextInvocation);
}

TEST_F(TimeSensors, ACycleIntervalOfZeroSendsTheStartOnly) {
    // Loop is set, yet with no cycle length there is nothing to repeat.
    QeTimeSensor *s = make(0, 0, 0, 1, 1);
    for (uint64_t ms : {0, 100, 2000})
        wakeAt(ms);
    EXPECT_EQ(values(qeGEfieldIsActive), (std::vector<double>{1}));
    // The start alone. Had the sensor entered a cycle, the tick of the same wake-up would have
    // added a second time.
    EXPECT_EQ(values(qeGEfieldTime).size(), 1u);
    EXPECT_EQ(s->state, qeGEtimeSensorIdle);
}

TEST_F(TimeSensors, ALoopThatCannotAdvanceDoesNotHangTheWakeUp) {
    // A tenth of a millisecond and a negative interval: both put the next cycle end at or before
    // the present millisecond, where the floor of 1 ms has to move the timer on.
    for (double interval : {0.0001, -1.0})
        make(0, 0, interval, 1, 1);
    for (uint64_t ms : {0, 1, 2, 3})
        wakeAt(ms); // each returns
    EXPECT_FALSE(values(qeGEfieldCycleTime).empty());
}

TEST_F(TimeSensors, AStartTimeWhileWaitingOrRunningIsDropped) {
    QeTimeSensor *s = make(now() + 1, 0, 1, 1, 0);
    ASSERT_EQ(s->state, qeGEtimeSensorWaitingForFirstInvocation);
    const double planned = s->startTime;
    // The setter answers 0 although it drops the value, so the field itself has to be checked as
    // well.
    EXPECT_EQ(set(s, qeGEfieldStartTime, now() + 50), 0);
    EXPECT_EQ(s->startTime, planned);
    wakeAt(1000);
    ASSERT_EQ(s->state, qeGEtimeSensorWaitingForNextInvocation);
    EXPECT_EQ(set(s, qeGEfieldStartTime, now() + 50), 0);
    EXPECT_EQ(s->startTime, planned);

    // Idle, a startTime starts it again, even one in the past.
    wakeAt(2000);
    ASSERT_EQ(s->state, qeGEtimeSensorIdle);
    // The one-second cycle from ten seconds ago is over, but the setter plans it all the same,
    // with a delay of 0.
    EXPECT_EQ(set(s, qeGEfieldStartTime, now() - 10), 0);
    EXPECT_EQ(s->state, qeGEtimeSensorWaitingForFirstInvocation);
}

TEST_F(TimeSensors, EnablingTwiceOrDisablingTwiceIsRefused) {
    QeTimeSensor *s = make(now() + 1, 0, 1, 1, 0);
    // Refused with -1, and the state below shows that the timer planned at joining still stands.
    EXPECT_EQ(setBool(s, qeGEfieldEnabled, 1), -1);
    EXPECT_EQ(s->state, qeGEtimeSensorWaitingForFirstInvocation);
    EXPECT_EQ(setBool(s, qeGEfieldEnabled, 0), 0);
    EXPECT_EQ(s->state, qeGEtimeSensorDisabled);
    EXPECT_EQ(w.world->timeOutHandlers, nullptr);
    EXPECT_EQ(setBool(s, qeGEfieldEnabled, 0), -1);
    // Disabled before its first invocation, the sensor never sent TRUE and so owes no FALSE.
    EXPECT_TRUE(got.empty()); // it never was active
    EXPECT_EQ(setBool(s, qeGEfieldEnabled, 1), 0);
    EXPECT_EQ(s->state, qeGEtimeSensorWaitingForFirstInvocation);
}

TEST_F(TimeSensors, StoppingAnActiveSensorSendsIsActiveFalse) {
    QeTimeSensor *byEnabled = make(0, 0, 10, 1, 1);
    wakeAt(0);
    ASSERT_EQ(byEnabled->state, qeGEtimeSensorWaitingForNextInvocation);
    // Drops the events of the start, so that what follows holds nothing but the answer to the
    // disabling.
    got.clear();
    EXPECT_EQ(setBool(byEnabled, qeGEfieldEnabled, 0), 0);
    EXPECT_EQ(values(qeGEfieldIsActive), (std::vector<double>{0}));
    EXPECT_EQ(byEnabled->state, qeGEtimeSensorDisabled);
    EXPECT_EQ(w.world->timeOutHandlers, nullptr);
    wakeAt(500);
    // The list was emptied before the disabling, so a single tick at 500 ms would show here.
    EXPECT_EQ(values(qeGEfieldTime).size(), 0u); // no more ticks

    QeTimeSensor *byStop = make(0, 0, 10, 1, 1);
    wakeAt(1000);
    got.clear();
    // A stop at the present moment lies after the start of 0 and has been reached, so the sensor
    // ends inside the setter, with no wake-up needed.
    EXPECT_EQ(set(byStop, qeGEfieldStopTime, now()), 0);
    EXPECT_EQ(values(qeGEfieldIsActive), (std::vector<double>{0}));
    EXPECT_EQ(byStop->state, qeGEtimeSensorIdle);
}

TEST_F(TimeSensors, AStopTimeCapsTheCycleAndTicksAfterItSendNothing) {
    // The stop falls 0.4 s into a cycle of 1 s, and loop is set, so the stop alone can end the
    // sensor.
    QeTimeSensor *s = make(now(), now() + 0.4, 1, 1, 1);
    wakeAt(0);
    ASSERT_NE(s->pRefHandler, nullptr);
    // The next timer is planned for the stop, not for the cycle end at 1000 ms.
    EXPECT_EQ(s->pRefHandler->interval, 400u);
    got.clear();
    w.clock.set(t0 + 400); // a tick at the stop leaves the end to the timer
    EXPECT_EQ(qeGFinvokeTimeSensorForNonDiscrete(s), 0);
    EXPECT_TRUE(got.empty());
    // The clock stands at the same millisecond as for the tick; now the timer runs and sends the
    // closing events.
    wakeAt(400);
    EXPECT_EQ(values(qeGEfieldIsActive), (std::vector<double>{0}));
    EXPECT_EQ(s->state, qeGEtimeSensorIdle);
}

TEST_F(TimeSensors, FieldsByIdWithTheirTypes) {
    QeTimeSensor *s = make(0, 0, 2.5, 1, 0);
    int type = 0;
    void *value = nullptr;
    ASSERT_EQ(qeGFgetTimeSensorField(&s->node, qeGEfieldCycleInterval, &type, &value), 0);
    EXPECT_EQ(type, qeGEsfTime);
    EXPECT_EQ(*static_cast<double *>(value), 2.5);
    // fraction_changed reads the place that fraction has in the record.
    ASSERT_EQ(qeGFgetTimeSensorField(&s->node, qeGEfieldFraction_changed, &type, &value), 0);
    EXPECT_EQ(type, qeGEsfFloat);
    EXPECT_EQ(qeGFgetTimeSensorField(&s->node, qeGEfieldTranslation, &type, &value), -1);
    EXPECT_EQ(w.fe.lastLog(), "qeGFgetTimeSensorField : invalid field kind 'translation'");
    // The value is sent as SFTime, yet the log speaks of the field: a missing setter is found
    // before the types are compared.
    EXPECT_EQ(set(s, qeGEfieldIsActive, 1), -1); // an eventOut
    EXPECT_EQ(w.fe.lastLog(), "qeGFsetTimeSensorField : invalid field kind. 'isActive'");
    // A value of another type is refused before it is read.
    float small = 1;
    EXPECT_EQ(qeGFsetTimeSensorField(&s->node, qeGEfieldStartTime, qeGEsfFloat, &small), -1);
    // Still the value given at creation, so the refused write changed nothing.
    EXPECT_EQ(s->startTime, 0.0);
    EXPECT_EQ(setBool(s, qeGEfieldLoop, 1), 0);
    EXPECT_EQ(s->loop, 1);
}

TEST_F(TimeSensors, CopiesAndReinit) {
    QeTimeSensor *s = make(now() + 5, 0, 2, 1, 0);
    QeTimeSensor *copy = qeGFnewCopyQeTimeSensor(s);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->node.world, nullptr);
    EXPECT_EQ(copy->pRefHandler, nullptr);
    // The copy says that it waits for its start although it has no timer; joining a world would
    // plan one.
    EXPECT_EQ(copy->state, s->state);
    // The four routes of make, copied with the head.
    EXPECT_EQ(copy->node.routes.count, 4);
    EXPECT_EQ(qeGFdeleteQeTimeSensor(copy), 0);

    const double start = 0, stop = 0, interval = 1;
    // The old timer was due in 5 s. The new values start in the past and loop, so a new one is
    // planned with no delay.
    ASSERT_EQ(qeGFreinitQeTimeSensor(s, &start, &stop, &interval, 1, 1), 0);
    EXPECT_EQ(s->node.world, w.world);
    EXPECT_EQ(s->state, qeGEtimeSensorWaitingForFirstInvocation);
    ASSERT_NE(w.world->timeOutHandlers, nullptr);
    // Exactly one timer is left in the world's list.
    EXPECT_EQ(w.world->timeOutHandlers->next, nullptr); // the old plan went
    ASSERT_EQ(qeGFremoveTimeSensor(s), 0);
    EXPECT_EQ(w.world->timeOutHandlers, nullptr);
    // Without a world the reinit gives up before it reaches qeGFremoveTimeSensor, which asserts
    // that there is one.
    EXPECT_EQ(qeGFreinitQeTimeSensor(s, &start, &stop, &interval, 1, 1), -1);
    // The sensor has left the world's list, so the test frees it itself.
    EXPECT_EQ(qeGFdeleteQeTimeSensor(s), 0);
}

} // namespace
