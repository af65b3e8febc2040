// Tests of the AudioClip record: its activity over time (with the clock set
// by the test), the isActive events, the settings that restart it, the field
// access refusals and the preloading of its sound when it joins a world.
#include "mwattr_fake.h"
#include "mwaucl.h"
#include "qeclock.h"
#include "routeresolver_fake.h"
#include "soundseam_fake.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Kept outside the fixture because testClock, a plain function, has no object to read it from.
uint64_t clockMs = 0;
uint64_t testClock() {
    return clockMs;
}
void setNow(double seconds) {
    // Adding 0.5 rounds to the nearest millisecond; a product such as 1009.999 * 1000 that lands
    // just under 1009999 would otherwise be cut to 1009998.
    clockMs = static_cast<uint64_t>(seconds * 1000 + 0.5);
}

// A world with one clip whose isActive is routed to a recording receiver.
struct AudioClips : ::testing::Test {
    FakeAttrWorld w;
    FakeSoundSeam sound;
    // Declared after w because it is built from w.world, and members are built in order of
    // declaration.
    FakeListener ear{&w.world, "isActive", qeGEsfBool};
    QeMwAudioClip *clip = nullptr;

    AudioClips() {
        qeSetClockSource(testClock);
        qeGFregisterAudioClipFieldAccess();
        clip = qeGFnewQeMwAudioClip();
        // The clip has no URL yet, so joining gives it the length -1; tests that need a length
        // write it to the record afterwards.
        qeGFaddAudioClip(&w.world, clip);
        ear.listenTo(&clip->base.node);
    }
    ~AudioClips() override {
        // Takes the head of the list until none is left, which also frees clips that a test added
        // itself. The cell goes first, because deleting a clip does not touch the list.
        while (slist *cell = w.world.audioClipNodes) {
            auto *c = static_cast<QeMwAudioClip *>(cell->data);
            qeRemoveSlist(&w.world.audioClipNodes, &cell);
            qeGFdeleteQeMwAudioClip(c);
        }
        qeSetClockSource(nullptr);
    }
    int set(int fieldId, int dataType, void *value) {
        // Goes through the per-type table instead of calling the setter directly, so the
        // registration made in the constructor is tested as well.
        return qeGFsetNodeField(&clip->base.node, nullptr, fieldId, dataType, value);
    }
    // Evaluates the world's clips at the time: the isActive values sent.
    std::vector<int> tick(double now) {
        setNow(now);
        // Emptied before each evaluation, so the result holds only what this tick sent.
        ear.heard.clear();
        qeGFupdateAudioClips(w.world.audioClipNodes);
        return std::vector<int>(ear.heard.begin(), ear.heard.end());
    }
};

// The braces list elements: kFalse is one entry with the value 0, meaning that FALSE was sent,
// while kNone is empty, meaning that nothing was sent.
const std::vector<int> kNone{}, kTrue{1}, kFalse{0};

// Each case sets up the record directly and then runs its steps in order; the state carries over
// from step to step, so their times must not be reordered.
TEST_F(AudioClips, ActivityFollowsTheClock) {
    struct Step {
        double now;               // seconds
        int state;                // state afterwards
        std::vector<int> sent;    // isActive values sent
    };
    struct Case {
        const char *what;
        double start, stop;
        QeSFBool loop;
        int32_t duration;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"started long ago, played out", 0, 0, 0, 5, {{1000, 2, kNone}}},
        {"started long ago, looping", 0, 0, 1, 5, {{1000, 1, kTrue}}},
        {"starting in ten seconds", 1010, 0, 0, -1,
         {{1000, 0, kNone}, {1009.999, 0, kNone}, {1010, 1, kTrue}, {5000, 1, kNone}}},
        {"stop before start is ignored", 100, 50, 1, -1,
         {{99, 0, kNone}, {100, 1, kTrue}, {5000, 1, kNone}}},
        {"the stop time ends a longer sound", 100, 200, 0, 300,
         {{100, 1, kTrue}, {199.9, 1, kNone}, {200, 0, kFalse}}},
        {"a shorter sound ends before the stop time", 100, 200, 0, 30,
         {{100, 1, kTrue}, {129.9, 1, kNone}, {130, 0, kFalse}, {150, 0, kNone}}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        clip->startTime = k.start;
        clip->stopTime = k.stop;
        clip->loop = k.loop;
        clip->duration = k.duration;
        // The cases share one clip. Without this reset the state 2 left by the first case would be
        // held, and the looping second case would never become active.
        clip->state = 0;
        clip->isActive = 0;
        for (const Step &s : k.steps) {
            SCOPED_TRACE(s.now);
            // The tick must come before the other two checks, since it is what computes state and
            // isActive.
            EXPECT_EQ(tick(s.now), s.sent);
            EXPECT_EQ(clip->state, s.state);
            EXPECT_EQ(clip->isActive, s.state == 1 ? 1u : 0u);
        }
    }
}

TEST_F(AudioClips, LoopAndTimesRestartTheActivityButPitchDoesNot) {
    clip->duration = 5;
    // Start 0 plus length 5 is long past at 1000, so the clip goes straight to 2 and no event is
    // sent.
    ASSERT_EQ(tick(1000), kNone);
    ASSERT_EQ(clip->state, 2);
    float pitch = 2;
    EXPECT_EQ(set(qeGEfieldPitch, qeGEsfFloat, &pitch), 0);
    EXPECT_EQ(clip->pitch, 2);
    // Still 2 after the pitch was set: the restart flag of that field is false.
    EXPECT_EQ(clip->state, 2);
    QeSFBool loop = 1;
    EXPECT_EQ(set(qeGEfieldLoop, qeGEsfBool, &loop), 0);
    EXPECT_EQ(clip->state, 0);
    // From state 0 a looping clip becomes active, so TRUE is sent; had the 2 been kept, it would
    // have been held and nothing sent.
    EXPECT_EQ(tick(1001), kTrue);
    EXPECT_EQ(clip->state, 1);
    // A new start time restarts it as well.
    double start = 2000;
    EXPECT_EQ(set(qeGEfieldStartTime, qeGEsfTime, &start), 0);
    EXPECT_EQ(clip->state, 0);
    // The start of 2000 lies ahead of 1002, so the clip that was active turns inactive and sends
    // FALSE.
    EXPECT_EQ(tick(1002), kFalse);
}

TEST_F(AudioClips, FieldAccessRefusesWhatItCannotTake) {
    // A float where a time belongs must not be read as a double.
    float shortTime = 5;
    // A value different from the 5 offered below, so that an unwanted write would show.
    clip->startTime = 7;
    EXPECT_EQ(set(qeGEfieldStartTime, qeGEsfFloat, &shortTime), -1);
    EXPECT_EQ(w.fe.lastLog(), "qeSFsetAudioClipField : invalid field kind. 'startTime'");
    EXPECT_EQ(clip->startTime, 7);
    QeMFString urls{};
    // The url has no entry in the setter's table, so it is refused even with its proper type.
    EXPECT_EQ(set(qeGEfieldUrl, qeGEmfString, &urls), -1);
    EXPECT_EQ(w.fe.lastLog(), "qeSFsetAudioClipField : invalid field kind. 'url'");
    char text[] = "birds";
    EXPECT_EQ(set(qeGEfieldDescription, qeGEsfString, text), 0);
    EXPECT_STREQ(clip->description, "birds");
    // The record must hold its own copy, not the caller's buffer.
    EXPECT_NE(clip->description, text);
    // Null removes the description and counts as success.
    EXPECT_EQ(set(qeGEfieldDescription, qeGEsfString, nullptr), 0);
    EXPECT_EQ(clip->description, nullptr);

    struct Get {
        int fieldId;
        int result;
        int dataType;
        const char *message; // null: nothing logged
    };
    const Get gets[] = {
        {qeGEfieldPitch, 0, qeGEsfFloat, nullptr},
        {qeGEfieldStopTime, 0, qeGEsfTime, nullptr},
        {qeGEfieldIsActive, -1, 0, "qeSFgetAudioClipField : getting 'isActive' is not implemented yet."},
        {qeGEfieldUrl, -1, 0, "qeSFgetAudioClipField : getting 'url' is not implemented yet."},
        {qeGEfieldIntensity, -1, 0, "qeSFgetAudioClipField : invalid field kind. 'intensity'"},
    };
    for (const Get &g : gets) {
        SCOPED_TRACE(g.fieldId);
        // Emptied so that a successful get can be checked for having logged nothing.
        w.fe.log.clear();
        // Both outputs start with values no failure may leave behind, which proves that the getter
        // resets them to 0 and null.
        int type = -1;
        void *value = &type;
        EXPECT_EQ(qeGFgetNodeField(&clip->base.node, nullptr, g.fieldId, &type, &value), g.result);
        EXPECT_EQ(type, g.dataType);
        // Checks both directions: null after a failure, a real pointer after success.
        EXPECT_EQ(value == nullptr, g.result != 0);
        EXPECT_EQ(w.fe.lastLog(), g.message ? g.message : "");
    }
}

TEST_F(AudioClips, JoiningAWorldPreloadsTheFirstUrlWhenSoundsLoad) {
    // Two entries, so the test can tell that only the first is preloaded.
    QeUrlHash *first = qeWwwLoadFile("a.wav", nullptr);
    QeUrlHash *second = qeWwwLoadFile("b.wav", nullptr);
    // The length the fake reports; it should turn up as the duration in the first case only.
    sound.preloadResult = 4;
    struct Case {
        const char *what;
        int loadSound;
        int urls;
        int32_t duration;
        int preloads;
    };
    const Case cases[] = {
        {"loading sounds", 1, 2, 4, 1},
        {"\"LoadSound\" off", 0, 2, -1, 0},
        {"no URL", 1, 0, -1, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // Set before the clip is added, because joining the world is when the setting is read.
        sound.loadSound = k.loadSound;
        sound.preloaded.clear();
        // A new clip for each case, as the duration is set on joining; the fixture's destructor
        // frees them through the world's list.
        QeMwAudioClip *c = qeGFnewQeMwAudioClip();
        if (k.urls) {
            qeGFaddMFUrlHash(&c->url, first);
            qeGFaddMFUrlHash(&c->url, second);
        }
        // Before joining the length is 0, not -1, so the -1 expected below must come from the add.
        EXPECT_EQ(c->duration, 0);
        ASSERT_EQ(qeGFaddAudioClip(&w.world, c), 0);
        EXPECT_EQ(c->base.node.world, &w.world);
        EXPECT_EQ(c->duration, k.duration);
        EXPECT_EQ(static_cast<int>(sound.preloaded.size()), k.preloads);
        if (k.preloads) {
            EXPECT_EQ(sound.preloaded[0], first);
        }
    }
}

} // namespace
