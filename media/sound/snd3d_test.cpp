// Tests of the 3-D sound system: the ellipsoid attenuation, gain and pan by
// kind, the ranking and channel limits of the manager with its restarts and
// switches, the sound leaves' automatic play, pause and resume, the by-name
// calls, and the sound lock under a second thread.
#include "snd3d.h"

#include "msgtable.h"
#include "mwsund.h"
#include "objtrans.h"
#include "objworld_fake.h"
#include "qealloc.h"
#include "camera.h"
#include "soundfixture_fake.h"
#include "soundleaf.h"
#include "soundobj.h"
#include "tzsound_fake.h"
#include "tzsoundchannel.h"
#include "urlhash.h"
#include "vrml.h"
#include "winsound.h"
#include "world.h"
#include "worldsvc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Checks the 3-D sound system from its arithmetic up to its threads. The first tests call the
// attenuation and the gain and pan on a bare record, with no list and no channel. The later ones
// use the SoundWorld fixture: it installs the seam, makes a world current for sound and hands out
// listed sources, and a tick then gives them channels on recording sounds whose calls land in
// kinds.log. Most changes to a record show in its channel at the next tick, so those tests change,
// tick and then look. The log is shared between threads and is read under logLock.
Qe3dSoundSource plainSound() {
    Qe3dSoundSource s;
    qeSFinitQe3dSoundSource(&s);
    s.kind = QE_SOUND_KIND_VRML2;
    s.playState = QE_SOUND_TO_PLAY;
    return s;
}

QeRotateTrans at(float x, float y, float z) {
    return fakeTranslation(x, y, z);
}

// The ellipsoids along the sound's direction, seen from several places.
TEST(SoundAttenuation, TheEllipsoidsFadeFromFullToATenthThenSilence) {
    // Read by rows: the third row is where +z ends up, so (0, 0, 1) becomes (1, 0, 0).
    const float kTurnY[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0}; // +z goes to +x
    const struct {
        const char *name;
        float minFront, maxFront, minBack, maxBack;
        QeSFVec3f direction, ear;
        bool turned; // the owner is turned a quarter about y
        // Exact results have low equal to high. Halfway needs a band: at 5.5 between reaches 1 and
        // 10, an even fall of 20 decibels gives about 0.32, while a straight line from 1 to 0.1
        // would give 0.55 and fail.
        float low, high;
    } cases[] = {
        {"inside the inner front", 10, 10, 1, 1, {0, 0, 1}, {0, 0, 5}, false, 1, 1},
        {"beyond the outer front", 10, 10, 1, 1, {0, 0, 1}, {0, 0, 10.5f}, false, 0, 0},
        {"just inside the outer", 1, 10, 1, 10, {0, 0, 1}, {0, 0, 9.99f}, false, 0.1f, 0.11f},
        {"on the outer", 1, 10, 1, 10, {0, 0, 1}, {0, 10, 0}, false, 0, 0},
        {"halfway", 1, 10, 1, 10, {0, 0, 1}, {5.5f, 0, 0}, false, 0.2f, 0.5f},
        {"at the centre", 1, 10, 1, 10, {0, 0, 1}, {0, 0, 0}, false, 1, 1},
        {"ahead along x", 10, 10, 1, 1, {1, 0, 0}, {5, 0, 0}, false, 1, 1},
        {"behind along x", 10, 10, 1, 1, {1, 0, 0}, {-5, 0, 0}, false, 0, 0},
        {"zero direction", 10, 10, 1, 1, {0, 0, 0}, {0, 0, 5}, false, 1, 1},
        {"the owner's turn", 10, 10, 1, 1, {0, 0, 1}, {5, 0, 0}, true, 1, 1},
        {"not ahead once turned", 10, 10, 1, 1, {0, 0, 1}, {0, 0, 5}, true, 0, 0},
        {"zero reaches", 0, 0, 0, 0, {0, 0, 1}, {0, 0, 5}, false, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Qe3dSoundSource s = plainSound();
        s.fields.minFront = c.minFront;
        s.fields.maxFront = c.maxFront;
        s.fields.minBack = c.minBack;
        s.fields.maxBack = c.maxBack;
        s.fields.direction = c.direction;
        // The turn goes into the owner's frame and the direction stays (0, 0, 1), so the
        // attenuation itself has to carry the direction through the frame. It then points along
        // +x: a listener at x = 5 is ahead, one at z = 5 is not.
        if (c.turned) std::copy(kTurnY, kTurnY + 9, s.wrt.r.m);
        const float a = qeSF3dSoundAttenuation(&s, &c.ear);
        EXPECT_GE(a, c.low);
        EXPECT_LE(a, c.high);
    }
    // The call must mend the record's own direction and not just a local value, since the stored
    // field is what is read back here.
    Qe3dSoundSource zero = plainSound();
    zero.fields.direction = {0, 0, 0};
    const QeSFVec3f ear{0, 0, 1};
    qeSF3dSoundAttenuation(&zero, &ear);
    EXPECT_EQ(zero.fields.direction.z, 1.0f);
    EXPECT_EQ(zero.fields.direction.x, 0.0f);
}

// Gain and pan by kind; the pan stays within -1..1 and is never NaN.
TEST(SoundGain, EachKindHasItsGainAndASpatialSoundItsPan) {
    FakeObjWorld w;
    QeObj *box = w.add(qeGEvrmlAmbientSound);
    box->boundingCube.local_min = {-10, -10, -10};
    box->boundingCube.local_max = {10, 10, 10};
    // The cube was written straight into the object, so the flags must say that the local box
    // holds and that a world box does not.
    box->obj_flags =
        (box->obj_flags | QE_OBJ_LOCAL_BOX_VALID | QE_OBJ_HAS_BOX) & ~QE_OBJ_WORLD_BOX_VALID;
    const struct {
        const char *name;
        int kind;
        QeSFVec3f place, location;
        QeSFVec3f ear;
        int wanted;
        // The bounded kind falls off evenly over its range: 5 away with range 20 and intensity 0.8
        // gives 0.8 x (1 - 5/20) = 0.6. Very near it stays full, as 0.5 away is wanted at 0.8 and
        // not 0.78. At 11 the listener is within the range but outside the box of 10, which alone
        // makes it silent.
        float gain, pan; // pan: NAN when it stays as it was (0.25)
    } cases[] = {
        {"sound to the right", 3, {5, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 0.8f, 1},
        {"sound to the left", 3, {-5, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 0.8f, -1},
        {"sound ahead", 3, {0, 0, -5}, {0, 0, 0}, {0, 0, 0}, 1, 0.8f, 0},
        {"moved past the listener", 3, {1, 0, 0}, {3, 0, 0}, {0, 0, 0}, 1, 0.8f, 1},
        {"on the listener", 3, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 0.8f, 0},
        {"far away", 3, {0, 0, -30}, {0, 0, 0}, {0, 0, 0}, 1, 0, NAN},
        {"not wanted", 3, {5, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, 0, NAN},
        {"bounded, 5 away", 1, {0, 0, 0}, {0, 0, 0}, {0, 0, 5}, 1, 0.6f, NAN},
        {"bounded, 0.5 away", 1, {0, 0, 0}, {0, 0, 0}, {0, 0.5f, 0}, 1, 0.8f, NAN},
        {"bounded, out of the box", 1, {0, 0, 0}, {0, 0, 0}, {0, 0, 11}, 1, 0, NAN},
        {"ambient", 2, {0, 0, 0}, {0, 0, 0}, {0, 0, 30}, 1, 0.8f, NAN},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Qe3dSoundSource s = plainSound();
        s.kind = c.kind;
        s.owner = box;
        s.range = 20;
        s.fields.intensity = 0.8f;
        // With an inner reach of 10, the spatial cases up to 5 away are not faded and their gain
        // is the plain intensity, 0.8. The one at 30 lies past the outer 20.
        s.fields.minFront = s.fields.minBack = 10;
        s.fields.maxFront = s.fields.maxBack = 20;
        s.wrt.t = c.place;
        s.fields.location = c.location;
        s.playState = c.wanted ? QE_SOUND_TO_PLAY : QE_SOUND_IDLE;
        // No case expects 0.25 as a new pan, so finding it afterwards shows that the call left the
        // pan alone.
        s.pan = 0.25f;
        const QeRotateTrans ear = at(c.ear.x, c.ear.y, c.ear.z);
        qeSF3dSoundGainAndPan(&s, &ear);
        EXPECT_NEAR(s.gain, c.gain, 1e-5);
        // NAN in the table is a marker and has to be tested with isnan, since it equals nothing. A
        // NaN pan from the call would fail here too, because no comparison with it holds.
        EXPECT_NEAR(s.pan, std::isnan(c.pan) ? 0.25f : c.pan, 1e-5);
    }
    Qe3dSoundSource s = plainSound();
    // Starts at 1 so that the 0 below has to come from the call.
    s.gain = 1;
    qeSF3dSoundGainAndPan(&s, nullptr); // no listener
    EXPECT_EQ(s.gain, 0);
}

// ---- the manager over the recording sources ----

struct SoundWorld : testing::Test {
    FakeSoundKinds kinds;
    FakeObjWorld w;
    QeCameraTable cameras{};
    std::string file = writeTempFile("s.wav", "RIFF");
    std::string url = "file:///tmp/s.wav";
    // Holds bare pointers into the two strings above, so those must stay unchanged for as long as
    // a source or leaf uses the entry.
    QeUrlHash entry{};

    SoundWorld() {
        QeSoundSeam seam{};
        qeFill3dSoundSeam(&seam);
        qeFillSoundObjSeam(&seam);
        qeSetSoundSeam(&seam);
        entry.url = entry.absUrl = url.data();
        entry.localFilename = file.data();
        cameras.pDefaultCamera = w.add(qeGEvrmlViewpoint);
        w.world.cameraTable = &cameras;
        // From here on, records made by sound() are listed for this world, which is why no test
        // has to register them.
        qeSoundSetWorld(&w.world);
    }
    ~SoundWorld() override {
        qeSoundDetachWorld();
        // Both switches outlive a single test. They are put back here and not in the test, so a
        // failed assertion that leaves a test early cannot silence the next one.
        qeSF3dSoundSetEnable(1);
        qeWinSoundSetSoundOn(1);
        TzSoundChannel::instance().deleteAll();
        // The recording object services free no leaves: the sound leaves go here.
        while (w.world.soundObjs.count > 0) {
            // Takes the first object each time and relies on the deletion of its leaf to take the
            // object off the list; without that the count would never fall and the loop would not
            // end.
            QeObj *obj = w.world.soundObjs.objs[0];
            // The entry belongs to the fixture and the leaf merely borrowed it, so the leaf lets
            // go of it before it is deleted.
            static_cast<QeSoundLeaf *>(obj->leaf)->url = nullptr;
            qeDeleteLeaf(obj->leaf);
            obj->leaf = obj->lastLeaf = nullptr;
        }
        // The table is declared after w and is therefore destroyed before it; the world must not
        // keep the pointer.
        w.world.cameraTable = nullptr;
        qeSetSoundSeam(nullptr);
        qeClearQeMFObj(&w.world.soundObjs);
    }
    // A listed, wanted ambient wave sound of that priority and intensity.
    Qe3dSoundSource *sound(float priority, float intensity = 1, int media = QE_SOUND_MEDIA_WAVE) {
        // The caller owns the record and deletes it before the test ends.
        Qe3dSoundSource *s = qeSFnewQe3dSoundSource();
        // An ambient sound's gain is its intensity wherever the listener stands, so the tests can
        // set the rank exactly through the two arguments.
        s->kind = QE_SOUND_KIND_AMBIENT;
        s->mediaType = media;
        s->url = &entry;
        s->fields.priority = priority;
        s->fields.intensity = intensity;
        s->playState = QE_SOUND_TO_PLAY;
        return s;
    }
    void tick() { qeSF3dSoundUpdate(&w.world); }
    // Counts how often a sound was opened, as each opening logs one load. It takes logLock itself,
    // so a caller must not hold that lock already.
    int loads() {
        std::lock_guard<std::mutex> hold(kinds.logLock);
        return int(std::count_if(kinds.log.begin(), kinds.log.end(), [](const std::string &l) {
            return l.find("load") != std::string::npos;
        }));
    }
    // An object carrying a sound leaf of this world's file, in its list.
    QeObj *soundObj(const char *name) {
        // The object's leaf is freed by the fixture's destructor, which walks the world's list, so
        // a test does not clean up after this call.
        QeObj *obj = w.add(qeGEvrmlAmbientSound, nullptr, name);
        QeSoundLeaf *leaf = qeNewSoundLeaf();
        leaf->url = &entry;
        leaf->autoPlay = 1;
        qeAddLeaf(obj, 0, leaf);
        qeAddSoundObj(&w.world, obj);
        return obj;
    }
    static QeSoundLeaf *leafOf(QeObj *obj) { return static_cast<QeSoundLeaf *>(obj->leaf); }
};

// The rank is priority x 10,000 + gain: the five come to 10,001, 20,000.1, 30,000.5, 30,000.6 and
// 40,000.2. The first is the lowest and gets no channel, although it is the loudest.
TEST_F(SoundWorld, TheFourHighestByPriorityAndGainPlay) {
    // Priority 1 with full gain ranks below priority 2 with a tenth.
    Qe3dSoundSource *s[5] = {sound(1, 1), sound(2, 0.1f), sound(3, 0.5f), sound(3, 0.6f),
                             sound(4, 0.2f)};
    tick();
    EXPECT_EQ(s[0]->channel, -1);
    for (int i = 1; i < 5; ++i)
        EXPECT_GE(s[i]->channel, 0) << i;
    EXPECT_EQ(kinds.live, 4);
    // One of them is no longer wanted: the fifth takes its place.
    s[2]->playState = QE_SOUND_IDLE;
    // One tick has to do both halves, closing s[2] and opening s[0], for the live count to be four
    // again.
    tick();
    EXPECT_EQ(s[2]->channel, -1);
    EXPECT_GE(s[0]->channel, 0);
    EXPECT_EQ(kinds.live, 4);
    // Deleting closes the channel at once: the count must reach 0 with no further tick.
    for (Qe3dSoundSource *x : s)
        qeSFdeleteQe3dSoundSource(x);
    EXPECT_EQ(kinds.live, 0);
}

// A sound past the limit that is no longer wanted stops too.
TEST_F(SoundWorld, AnUnwantedSoundPastTheLimitStops) {
    Qe3dSoundSource *s[5] = {sound(5), sound(4), sound(3), sound(2), sound(1)};
    // With the middle three idle there is room for s[4], the lowest of all. On the second tick the
    // roles are swapped: four wanted sounds rank above it and it stands fifth, where it must still
    // be stopped and not passed over.
    for (int i = 1; i < 4; ++i)
        s[i]->playState = QE_SOUND_IDLE;
    tick();
    ASSERT_GE(s[4]->channel, 0);
    for (int i = 1; i < 4; ++i)
        s[i]->playState = QE_SOUND_TO_PLAY;
    s[4]->playState = QE_SOUND_IDLE;
    tick();
    EXPECT_EQ(s[4]->channel, -1);
    EXPECT_EQ(s[4]->playing, 0);
    EXPECT_EQ(kinds.live, 4);
    for (Qe3dSoundSource *x : s)
        qeSFdeleteQe3dSoundSource(x);
}

TEST_F(SoundWorld, ANewStartTimeRestartsAndTheSwitchesCloseAndReopen) {
    Qe3dSoundSource *a = sound(1), *movie = sound(2, 1, QE_SOUND_MEDIA_AVI);
    tick();
    ASSERT_GE(a->channel, 0);
    EXPECT_EQ(movie->channel, -1); // AVI is not managed
    EXPECT_EQ(loads(), 1);
    tick();
    EXPECT_EQ(loads(), 1); // kept, brought up to date
    // A start time that differs from the one being played counts as a new play. The file is loaded
    // again, and the live count of 1 shows that the old channel was closed.
    a->startTime = 50;
    tick();
    EXPECT_EQ(loads(), 2);
    EXPECT_EQ(kinds.live, 1);
    // Enable off closes, on reopens what played.
    EXPECT_EQ(qeSF3dSoundSetEnable(0), 1);
    EXPECT_EQ(a->channel, -1);
    EXPECT_EQ(kinds.live, 0);
    tick();
    // The record stays marked as playing while the system is off, even after a tick. That mark
    // tells the switch what to reopen.
    EXPECT_EQ(a->playing, 1);
    EXPECT_EQ(qeSF3dSoundSetEnable(1), 0);
    // Reopened by the switch itself, before another tick.
    EXPECT_GE(a->channel, 0);
    EXPECT_EQ(kinds.live, 1);
    // Sound off makes every source unwanted.
    qeWinSoundSetSoundOn(0);
    tick();
    // The tick writes the idle state into the record, so this differs from the enable switch
    // above, which leaves the source wanted.
    EXPECT_EQ(a->playState, QE_SOUND_IDLE);
    EXPECT_EQ(a->channel, -1);
    EXPECT_EQ(kinds.live, 0);
    qeSFdeleteQe3dSoundSource(a);
    qeSFdeleteQe3dSoundSource(movie);
}

// A playing spatial sound follows the listener from tick to tick: its channel
// gets the new volume and side, and its pitch, without being opened again.
TEST_F(SoundWorld, APlayingSoundFollowsTheListenerAsItMoves) {
    Qe3dSoundSource *s = sound(1);
    s->kind = QE_SOUND_KIND_VRML2;
    s->fields.maxFront = s->fields.maxBack = 20;
    // The sound stays at z = -2 and the listener moves. The three distances, about 3.6, 2.2 and
    // 6.1, all lie between the inner reach of 1 and the outer 20, so every step has its own gain.
    s->wrt.t = {0, 0, -2};
    QeObj *ear = cameras.pDefaultCamera;
    const struct {
        const char *name;
        QeSFVec3f ear;
    } steps[] = {
        {"the sound to the right", {-3, 0, 0}},
        {"nearer, still to the right", {-1, 0, 0}},
        {"past it, to the left", {6, 0, -1}},
    };
    std::vector<std::string> lastHeard;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        setQeObjTranslation(ear, &step.ear);
        {
            std::lock_guard<std::mutex> hold(kinds.logLock);
            // Emptied before each tick, so that the lines found below belong to this step.
            kinds.log.clear();
        }
        tick();
        ASSERT_GE(s->channel, 0);
        EXPECT_GT(s->gain, 0.1f);
        // The sound is at x = 0: a listener at a negative x has it on the right, where the pan is
        // positive.
        EXPECT_EQ(s->pan > 0, step.ear.x < 0) << s->pan;
        // The first step opens the channel and must load, so the check starts with the second.
        if (!lastHeard.empty()) EXPECT_EQ(loads(), 0) << "brought up to date, not reopened";
        char volume[64], pan[64];
        std::snprintf(volume, sizeof volume, "wave:setVolume(%g)", s->gain);
        std::snprintf(pan, sizeof pan, "wave:setPan(%g)", s->pan);
        // Taken after the call to loads(), which locks the same mutex; holding it earlier would
        // lock it twice on one thread.
        std::lock_guard<std::mutex> hold(kinds.logLock);
        EXPECT_NE(std::find(kinds.log.begin(), kinds.log.end(), volume), kinds.log.end());
        EXPECT_NE(std::find(kinds.log.begin(), kinds.log.end(), pan), kinds.log.end());
        EXPECT_NE(std::find(kinds.log.begin(), kinds.log.end(), "wave:setFrequency(1)"),
                  kinds.log.end());
        EXPECT_NE(kinds.log, lastHeard) << "each place is heard apart";
        lastHeard = kinds.log;
    }
    qeSFdeleteQe3dSoundSource(s);
}

// What the 3-D view's message line was asked to show and to clear.
std::vector<std::pair<std::string, int>> shownLines;
// The message line's two functions capture nothing, so what they record has to live outside the
// test. The test empties both lists before it starts.
std::vector<std::string> clearedLines;

// A described sound shows its text on the message line while it plays; the
// text goes when the sound stops or its record goes. A sound without text
// leaves the line alone.
TEST_F(SoundWorld, ASoundsDescriptionShowsWhileItPlays) {
    // The line in force is kept and set again at the end, since the replacement is a local of this
    // test.
    const QeMessageLine before = qeMessageLineInForce();
    const QeMessageLine line = {[](const char *t, int kind) { shownLines.emplace_back(t, kind); },
                                [](const char *t) {
                                    clearedLines.emplace_back(t);
                                    return 0;
                                }};
    qeSetMessageLine(&line);
    shownLines.clear();
    clearedLines.clear();
    // Both sounds play, but just one has a description, so any extra entry in the lists would come
    // from the plain one.
    Qe3dSoundSource *rain = sound(2), *plain = sound(1);
    ASSERT_EQ(qeSFset3dSoundDescription(rain, "rain on the roof"), 0);
    tick();
    ASSERT_GE(rain->channel, 0);
    ASSERT_GE(plain->channel, 0);
    const std::vector<std::pair<std::string, int>> shown = {{"rain on the roof", 3}};
    EXPECT_EQ(shownLines, shown);
    tick();
    EXPECT_EQ(shownLines, shown) << "shown once, not every tick";
    EXPECT_TRUE(clearedLines.empty());
    rain->playState = QE_SOUND_IDLE;
    plain->playState = QE_SOUND_IDLE;
    tick();
    EXPECT_EQ(clearedLines, std::vector<std::string>{"rain on the roof"});
    // Wanted again, then deleted while it plays.
    rain->playState = QE_SOUND_TO_PLAY;
    tick();
    EXPECT_EQ(shownLines.size(), 2u);
    // No tick follows: the deletion itself has to clear the text, or the line would go on showing
    // a sound that no longer exists.
    qeSFdeleteQe3dSoundSource(rain);
    EXPECT_EQ(clearedLines.size(), 2u);
    qeSFdeleteQe3dSoundSource(plain);
    EXPECT_EQ(shownLines.size(), 2u);
    EXPECT_EQ(clearedLines.size(), 2u);
    qeSetMessageLine(&before);
}

// A stream Sound is fed through its Sound node once it has a channel.
TEST_F(SoundWorld, AStreamIsFedThroughItsSoundNode) {
    QeMwSound holder{};
    EXPECT_EQ(qeSF3dSoundWriteStream(&holder, "abc", 3), -1) << "no source";
    EXPECT_EQ(qeSF3dSoundGetStreamTime(&holder), -1);
    holder.source = sound(1, 1, QE_SOUND_MEDIA_STREAM);
    EXPECT_EQ(qeSF3dSoundWriteStream(&holder, "abc", 3), -1) << "no channel yet";
    // With a source but no channel the time is 0 and not -1: nothing is waiting, which is not an
    // error, while writing still fails.
    EXPECT_EQ(qeSF3dSoundGetStreamTime(&holder), 0);
    // The channel comes from the tick, so a stream cannot be fed before its source has been ranked
    // and opened.
    tick();
    ASSERT_GE(holder.source->channel, 0);
    EXPECT_EQ(qeSF3dSoundWriteStream(&holder, "abcd", 4), 0);
    {
        std::lock_guard<std::mutex> hold(kinds.logLock);
        EXPECT_NE(std::find(kinds.log.begin(), kinds.log.end(), "stream:write(4)"),
                  kinds.log.end());
    }
    EXPECT_EQ(qeSF3dSoundGetStreamTime(&holder), 120);
    qeSFdeleteQe3dSoundSource(holder.source);
}

// A copy is a sound of the same settings, with no channel and its own text;
// a shallow copy shares the text.
TEST_F(SoundWorld, ACopyHasTheSettingsButNoChannel) {
    Qe3dSoundSource *a = sound(3, 0.5f);
    ASSERT_EQ(qeSFset3dSoundDescription(a, "rain"), 0);
    // The original must really be playing before it is copied; otherwise the copy's channel of -1
    // and playing of 0 would prove nothing.
    tick();
    ASSERT_GE(a->channel, 0);
    Qe3dSoundSource *copy = qeSFnewCopyQe3dSoundSource(a);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->fields.priority, 3.0f);
    EXPECT_EQ(copy->fields.intensity, 0.5f);
    EXPECT_EQ(copy->url, &entry);
    EXPECT_EQ(copy->playState, QE_SOUND_TO_PLAY);
    EXPECT_EQ(copy->channel, -1);
    EXPECT_EQ(copy->playing, 0);
    EXPECT_STREQ(copy->description, "rain");
    EXPECT_NE(copy->description, a->description);
    EXPECT_EQ(qeSF3dSoundListedCount(), 1) << "a copy is not listed";
    // This view borrows the original's text, so it is left to go out of scope without a clear,
    // which would free a description that a still uses.
    Qe3dSoundSource view;
    qeSFinitQe3dSoundSource(&view);
    EXPECT_EQ(qeSFshallowCopyQe3dSoundSource(&view, a), 0);
    EXPECT_EQ(view.description, a->description);
    EXPECT_EQ(view.channel, -1);
    EXPECT_EQ(qeSFdeleteQe3dSoundSource(copy), 0);
    EXPECT_STREQ(a->description, "rain") << "the copy's text was its own";
    EXPECT_EQ(kinds.live, 1) << "the source's channel plays on";
    qeFailAllocationAfter(1);
    EXPECT_EQ(qeSFnewCopyQe3dSoundSource(a), nullptr);
    // The forced failure covers just the copy above and is lifted before anything else runs.
    qeFailAllocationAfter(0);
    qeSFdeleteQe3dSoundSource(a);
}

TEST_F(SoundWorld, AnotherWorldStopsTheSoundsAndListsItsOwn) {
    Qe3dSoundSource *a = sound(1);
    tick();
    ASSERT_GE(a->channel, 0);
    EXPECT_EQ(qeSF3dSoundListedCount(), 1);
    QeWorld other{};
    qeSoundSetWorld(&other);
    EXPECT_EQ(a->channel, -1);
    EXPECT_EQ(kinds.live, 0);
    EXPECT_EQ(qeSF3dSoundListedCount(), 0);
    // The other world is a local and goes at the end of this test, so the first one is made
    // current again before that.
    qeSoundSetWorld(&w.world);
    // The record left the list when the world changed, but it is still the test's to delete.
    qeSFdeleteQe3dSoundSource(a);
}

// A world going stops its own sounds only: another world's play on.
TEST_F(SoundWorld, AWorldGoingStopsOnlyItsOwnSounds) {
    QeWorldServices services{};
    // This entry is how the deletion of a world reaches the sound system; with it, a deleted world
    // stops being the world of sound.
    services.soundSetWorld = qeSoundSetWorld;
    qeSetWorldServices(&services);
    Qe3dSoundSource *a = sound(1);
    tick();
    ASSERT_GE(a->channel, 0);
    QeWorld *other = qeNewWorld("other.wrl");
    ASSERT_NE(other, nullptr);
    // This world was never current for sound, so its deletion must leave the current world and the
    // channel of a alone.
    qeDeleteWorld(other);
    EXPECT_EQ(qeSF3dSoundGetWorld(), &w.world);
    EXPECT_GE(a->channel, 0);
    QeWorld *next = qeNewWorld("next.wrl");
    // Here the world is made current first, which already stops a. Deleting it then has to leave
    // no world of sound, not a pointer to a freed one.
    qeSoundSetWorld(next);
    qeDeleteWorld(next);
    EXPECT_EQ(qeSF3dSoundGetWorld(), nullptr);
    EXPECT_EQ(a->channel, -1);
    // The table is a local, so it is taken out before it goes.
    qeSetWorldServices(nullptr);
    qeSFdeleteQe3dSoundSource(a);
}

// ---- sound leaves ----

TEST_F(SoundWorld, AutomaticPlaySetsRangeIntensityAndKind) {
    const struct {
        const char *name;
        bool box;
        // With a box the range is half its diagonal: sqrt(9 + 16 + 144) = 13, so 6.5. Without one
        // it falls back to 20.
        float range;
    } cases[] = {{"a 3 x 4 x 12 box", true, 6.5f}, {"no box", false, 20.0f}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QeObj *obj = soundObj(c.name);
        if (c.box) {
            obj->boundingCube.local_min = {0, 0, 0};
            obj->boundingCube.local_max = {3, 4, 12};
            obj->obj_flags = (obj->obj_flags | QE_OBJ_LOCAL_BOX_VALID | QE_OBJ_HAS_BOX) &
                             ~QE_OBJ_WORLD_BOX_VALID;
        } else {
            // The local box is marked valid but absent, which states that the object has no box
            // and not that the box is still to be worked out.
            obj->obj_flags = (obj->obj_flags | QE_OBJ_LOCAL_BOX_VALID) &
                             ~(QE_OBJ_HAS_BOX | QE_OBJ_WORLD_BOX_VALID);
        }
        leafOf(obj)->volume = 128;
        ASSERT_EQ(qeSoundAutoPlay(&w.world), 0);
        QeSoundLeaf *leaf = leafOf(obj);
        EXPECT_FLOAT_EQ(leaf->distance, c.range);
        EXPECT_EQ(leaf->state, 2);
        EXPECT_FLOAT_EQ(leaf->source->range, c.range);
        // Volume runs to 255: 128 / 255 = 0.50196.
        EXPECT_NEAR(leaf->source->fields.intensity, 0.50196f, 1e-5);
        EXPECT_EQ(leaf->source->kind, QE_SOUND_KIND_BOUNDED);
        EXPECT_EQ(leaf->source->mediaType, QE_SOUND_MEDIA_WAVE);
    }
    EXPECT_EQ(qeSoundAutoPlay(nullptr), -1);
    EXPECT_TRUE(w.logged("qeSoundAutoPlay: world is NULL"));
}

TEST_F(SoundWorld, PauseStopsResumePlaysFromTheStartAndAnEndStops) {
    QeObj *obj = soundObj("bird");
    leafOf(obj)->ambient = 1;
    qeSoundAutoPlay(&w.world);
    // Setting the same world again changes nothing, so the way to have its sources listed anew
    // leads through no world at all.
    qeSoundSetWorld(nullptr);
    qeSoundSetWorld(&w.world); // lists the new object's source
    Qe3dSoundSource *src = leafOf(obj)->source;
    ASSERT_EQ(qeSoundUpdate(), 0);
    ASSERT_GE(src->channel, 0);
    EXPECT_EQ(src->kind, QE_SOUND_KIND_AMBIENT);
    EXPECT_EQ(qeSoundPause("bird"), 0);
    // The leaf's state is 4 after a pause, 2 after a play or resume and 1 once the sound has
    // ended.
    EXPECT_EQ(leafOf(obj)->state, 4);
    EXPECT_GE(src->channel, 0); // until the next tick
    qeSoundUpdate();
    EXPECT_EQ(src->channel, -1);
    EXPECT_EQ(qeSoundResume("bird"), 0);
    qeSoundUpdate();
    ASSERT_GE(src->channel, 0);
    // A resume is a new opening: the file is loaded a second time, and the position is set to 0
    // and not to where the pause came.
    EXPECT_EQ(loads(), 2);
    {
        std::lock_guard<std::mutex> hold(kinds.logLock);
        EXPECT_EQ(kinds.log.back(), "wave:play");
        // Looks at the last six lines alone, to judge the reopening and not the first start. The
        // log must hold at least six.
        EXPECT_NE(std::find(kinds.log.end() - 6, kinds.log.end(), "wave:setPosition(0)"),
                  kinds.log.end());
    }
    // The sound plays out: its leaf stops, and a play call starts it again.
    TzSoundChannel::instance().with(
        src->channel, [](TzSound *s) { static_cast<FakeSound *>(s)->playing = false; });
    // This update finds that the sound has ended and stops its leaf. The channel is checked after
    // the next one, which sees a source that is no longer wanted.
    qeSoundUpdate();
    EXPECT_EQ(leafOf(obj)->state, 1);
    qeSoundUpdate();
    EXPECT_EQ(src->channel, -1);
    EXPECT_EQ(qeAmbientSoundPlay("bird", 1), 0);
    qeSoundUpdate();
    EXPECT_GE(src->channel, 0);
    EXPECT_EQ(src->loop, 1);
    // Pausing and resuming every sound of the world; a positional play.
    EXPECT_EQ(qeSoundPauseAll(), 0);
    EXPECT_EQ(leafOf(obj)->state, 4);
    EXPECT_EQ(qeSoundResumeAll(), 0);
    EXPECT_EQ(leafOf(obj)->state, 2);
    EXPECT_EQ(qeSoundPlayPositional("bird", 0), 0);
    // The leaf was made ambient at the start of the test; a positional play has to take that back.
    EXPECT_EQ(leafOf(obj)->ambient, 0);
    EXPECT_EQ(leafOf(obj)->loop, 0);
    EXPECT_EQ(qeSoundPlayPositional("nobody", 0), -1);
}

TEST_F(SoundWorld, NamesAreFoundOnlyInTheCurrentWorldOfSound) {
    QeObj *obj = soundObj("bird");
    EXPECT_EQ(qeFindSoundObj("bird"), obj);
    EXPECT_EQ(qeSoundSetVolume("bird", 128), 0);
    EXPECT_NEAR(leafOf(obj)->source->fields.intensity, 0.50196f, 1e-5);
    EXPECT_EQ(qeAmbientSoundStop("nobody"), -1);
    // Remembers the length of the log, so that the failed call below can be shown to add nothing
    // to it.
    const size_t lines = w.fe.log.size();
    QeWorld other{};
    qeSoundSetWorld(&other); // the current world is no longer the world of sound
    EXPECT_EQ(qeAmbientSoundPlay("bird", 0), -1);
    EXPECT_EQ(w.fe.log.size(), lines); // without a message
    qeSoundSetWorld(&w.world);
    QeObj *bare = w.add(qeGEvrmlAmbientSound, nullptr, "bare");
    // Put on the list directly and without a leaf, to reach the case where the name is found but
    // there is nothing to play.
    qeAddQeObjToQeMFObj(&w.world.soundObjs, bare);
    EXPECT_EQ(qeAmbientSoundPlay("bare", 0), -1);
    EXPECT_TRUE(w.logged("qeAmbientSoundPlay: sound object bare has no sound leaf"));
    EXPECT_EQ(qeSoundObjStop(bare), -1);
    EXPECT_TRUE(w.logged("qeAmbientSoundPlay: sound object has no sound leaf"));
    // Has to be taken off here: the fixture's destructor uses the leaf of each object on the list,
    // and this one has none.
    qeRemoveQeObjFromQeMFObj(&w.world.soundObjs, bare);
}

// Sources come and go on another thread while the tick plays them: the sound
// lock keeps the list whole and no channel outlives its record.
TEST_F(SoundWorld, SourcesComeAndGoWhileTheTickRuns) {
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (int i = 0; i < 300; ++i) {
            Qe3dSoundSource *s = sound(float(i % 7));
            // Gives the ticking thread a chance to run between the making and the deleting, where
            // it may find the record listed and open a channel for it.
            std::this_thread::yield();
            qeSFdeleteQe3dSoundSource(s);
        }
        done = true;
    });
    while (!done)
        tick();
    // Joined before the last tick, so that the counts below are read when no other thread changes
    // them.
    loader.join();
    tick();
    EXPECT_EQ(qeSF3dSoundListedCount(), 0);
    EXPECT_EQ(kinds.live, 0);
    // Calls into the sound engine are made with the sound lock let go; the recording sounds note
    // whether one ever came while it was held.
    EXPECT_FALSE(kinds.soundLockHeldInCall);
}

} // namespace
