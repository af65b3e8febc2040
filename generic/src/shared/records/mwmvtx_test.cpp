// Tests of the MovieTexture record: its fields through the per-type field
// access (readable eventOuts that cannot be set, repeat flags out of reach),
// settings handed on to the owners' leaf movies, a new first URL, and the
// links between the record and its leaves' movies in both directions.
#include "mwattr_fake.h"
#include "mwmvtx.h"
#include "mwaucl.h"
#include "nodefield.h"
#include "qetexture.h"
#include "runworld_fake.h"
#include "soundseam.h"
#include "texmovie.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct MovieTextures : ::testing::Test {
    FakeAttrWorld w;
    QeMwMovieTexture *node = nullptr;
    QeObj *owner = nullptr;
    QeShapeLeaf *leaf = nullptr;

    MovieTextures() {
        node = qeGFnewQeMwMovieTexture();
        qeGFaddMovieTextureToWorld(&w.world, node);
        owner = w.shape(qeGEvrmlBox);
        leaf = FakeAttrWorld::addLeaf(owner, QE_LEAF_FACE);
        qeGFattachMovieTextureToShape(owner, node);
    }
    // Gives the leaf a movie of the record, as the reader does.
    QeTextureMovie *showOnLeaf() {
        QeTextureMovie *movie = qeNewTextureMovie();
        leaf->texture->movie = movie;
        movie->texture = leaf->texture;
        movie->movieTexture = node;
        node->movie = movie;
        node->texture = leaf->texture;
        return movie;
    }
    int set(int fieldId, int type, void *value) {
        return qeGFsetNodeField(&node->base.node, nullptr, fieldId, type, value);
    }
};

TEST_F(MovieTextures, StartValues) {
    EXPECT_EQ(node->base.node.vrmlType, qeGEvrmlMovieTexture);
    EXPECT_FLOAT_EQ(node->speed, 1.0f);
    EXPECT_EQ(node->loop, 0);
    EXPECT_EQ(node->repeatS, 1);
    EXPECT_EQ(node->repeatT, 1);
    EXPECT_FLOAT_EQ(node->duration, -1.0f);
    EXPECT_EQ(node->isActive, 1);
    EXPECT_EQ(owner->attrNodes[QE_SLOT_MOVIE_TEXTURE], &node->base.node);
}

// Each settable field reaches the record through the field table and the
// leaves' movies take it; the eventOuts are read, never set.
TEST_F(MovieTextures, FieldsThroughTheTableReachTheLeafMovies) {
    QeTextureMovie *movie = showOnLeaf();
    QeSFBool loop = 1;
    float speed = 2.5f;
    QeSFTime start = 100, stop = 105;
    ASSERT_EQ(set(qeGEfieldLoop, qeGEsfBool, &loop), 0);
    ASSERT_EQ(set(qeGEfieldSpeed, qeGEsfFloat, &speed), 0);
    ASSERT_EQ(set(qeGEfieldStartTime, qeGEsfTime, &start), 0);
    ASSERT_EQ(set(qeGEfieldStopTime, qeGEsfTime, &stop), 0);
    EXPECT_EQ(movie->loop, 1);
    EXPECT_EQ(movie->nodeLoop, 1);
    EXPECT_FLOAT_EQ(movie->speed, 2.5f);
    EXPECT_FLOAT_EQ(movie->nodeSpeed, 2.5f);
    EXPECT_DOUBLE_EQ(movie->startTime, 100);
    EXPECT_DOUBLE_EQ(movie->stopTime, 105);

    struct Read {
        int fieldId;
        int type;
    } reads[] = {{qeGEfieldLoop, qeGEsfBool},      {qeGEfieldSpeed, qeGEsfFloat},
                 {qeGEfieldStartTime, qeGEsfTime}, {qeGEfieldStopTime, qeGEsfTime},
                 {qeGEfieldIsActive, qeGEsfBool},  {qeGEfieldDuration_changed, qeGEsfFloat}};
    for (const Read &r : reads) {
        int type = 0;
        void *value = nullptr;
        EXPECT_EQ(qeGFgetNodeField(&node->base.node, nullptr, r.fieldId, &type, &value), 0)
            << r.fieldId;
        EXPECT_EQ(type, r.type) << r.fieldId;
        EXPECT_NE(value, nullptr) << r.fieldId;
    }

    QeSFBool active = 1;
    float seconds = 3;
    EXPECT_EQ(set(qeGEfieldIsActive, qeGEsfBool, &active), -1);
    EXPECT_EQ(w.fe.lastLog(), "qeGFsetMovieTextureField : invalid field kind. 'isActive'");
    EXPECT_EQ(set(qeGEfieldDuration_changed, qeGEsfFloat, &seconds), -1);
    EXPECT_EQ(node->isActive, 1);
    EXPECT_FLOAT_EQ(node->duration, -1.0f);
    QeSFBool repeat = 0;
    EXPECT_EQ(set(qeGEfieldRepeatS, qeGEsfBool, &repeat), -1);
    EXPECT_EQ(node->repeatS, 1);
    double wrongType = 7;
    EXPECT_EQ(set(qeGEfieldSpeed, qeGEsfTime, &wrongType), -1);
    EXPECT_FLOAT_EQ(node->speed, 2.5f);
}

// A new first URL becomes the leaves' picture, rebuilds each owner's
// rendering but a Sound's and sets the movie up again; the same first URL
// changes neither.
TEST_F(MovieTextures, ANewFirstUrlSetsTheMovieUpAgain) {
    showOnLeaf();
    auto setUrls = [&](std::initializer_list<const char *> urls) {
        QeMFString value{};
        for (const char *u : urls)
            qeGFaddMFString(&value, qeStrdup(u));
        w.seam.calls.clear();
        int status = set(qeGEfieldUrl, qeGEmfString, &value);
        qeGFclearMFString(&value);
        return status;
    };
    QeObj *sound = w.shape(qeGEvrmlSound);
    qeGFattachMovieTextureToShape(sound, node);
    ASSERT_EQ(setUrls({"http://host/a.avi"}), 0);
    EXPECT_EQ(w.seam.count("setObjTextureMovie", owner), 1);
    EXPECT_EQ(w.seam.count("renderDestructPartInViewer", owner), 1);
    EXPECT_EQ(w.seam.count("renderConstructPartInViewer", owner), 1);
    EXPECT_EQ(w.seam.count("renderDestructPartInViewer", sound), 0);
    EXPECT_STREQ(qeGetUrlOfUrlHash(leaf->texture->picture), "http://host/a.avi");
    ASSERT_EQ(setUrls({"http://host/a.avi", "http://host/b.avi"}), 0);
    EXPECT_EQ(setUrls({"http://host/a.avi", "http://host/b.avi"}), 0);
    EXPECT_EQ(w.seam.count("setObjTextureMovie"), 0);
    EXPECT_EQ(w.seam.count("renderDestructPartInViewer"), 0);
    qeGFdetachMovieTextureFromShape(sound, node);
    w.fe.instance = nullptr; // no current world: a new URL cannot be entered
    EXPECT_EQ(setUrls({"http://host/c.avi"}), -1);
    EXPECT_EQ(w.fe.lastLog(), "qeSFsetMovieTextureUrl: qeWwwLoadFile( ) failed.");
    EXPECT_EQ(node->url.count, 2);
}

// A record never names a movie that is gone, and a movie never names a
// record that is gone.
TEST_F(MovieTextures, RecordAndMoviesForgetEachOther) {
    QeTextureMovie *first = showOnLeaf();
    QeTextureMovie *second = qeNewTextureMovie();
    second->movieTexture = node;
    qeDeleteTextureMovie(second); // not the first: the record keeps its own
    EXPECT_EQ(node->movie, first);
    qeDeleteTexture(leaf->texture);
    EXPECT_EQ(node->movie, nullptr);
    EXPECT_EQ(node->texture, nullptr);

    QeTextureMovie *again = showOnLeaf();
    ASSERT_EQ(qeGFremoveMovieTextureFromWorld(node), 0);
    ASSERT_EQ(qeGFdeleteQeMwMovieTexture(node), 0);
    EXPECT_EQ(again->movieTexture, nullptr);
    EXPECT_EQ(owner->attrNodes[QE_SLOT_MOVIE_TEXTURE], nullptr);
}

// A copy takes the values, never the source's leaf links.
TEST_F(MovieTextures, ACopyNamesNoLeafOfTheSource) {
    showOnLeaf();
    node->speed = 3;
    QeMwMovieTexture *copy = qeGFnewCopyQeMwMovieTexture(node);
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->speed, 3);
    EXPECT_EQ(copy->movie, nullptr);
    EXPECT_EQ(copy->texture, nullptr);
    qeGFdeleteQeMwMovieTexture(copy);
}

// A Sound whose source is the record reads its fields and sets its play
// state through the sound calls.
TEST_F(MovieTextures, ASoundReadsTheRecord) {
    QeMFString value{};
    qeGFaddMFString(&value, qeStrdup("http://host/a.avi"));
    ASSERT_EQ(set(qeGEfieldUrl, qeGEmfString, &value), 0);
    qeGFclearMFString(&value);
    node->speed = 2;
    node->startTime = 10;
    QeMovieSoundView view{};
    ASSERT_EQ(qeSFreadMovieTextureSound(node, &view), 0);
    EXPECT_EQ(view.url, node->url.entries[0]);
    EXPECT_FLOAT_EQ(view.speed, 2);
    EXPECT_DOUBLE_EQ(view.startTime, 10);
    EXPECT_EQ(view.playState, 0);
    qeSFsetMovieTexturePlayState(node, QE_CLIP_FINISHED);
    ASSERT_EQ(qeSFreadMovieTextureSound(node, &view), 0);
    EXPECT_EQ(view.playState, QE_CLIP_FINISHED);
}

// ---- the tick, on the test's clock ----

struct MovieTicks : MovieTextures {
    FakeClock clock{90'000}; // now is 90 s
    QeTextureMovie *movie = nullptr;
    slist list{}; // the world's list as the tick walks it

    MovieTicks() {
        movie = showOnLeaf();
        movie->frameCount = 40;
        movie->object = owner;
        node->speed = 2.0f;
        list.data = node;
    }
    void at(double seconds) {
        clock.set(static_cast<uint64_t>(seconds * 1000));
        ASSERT_EQ(qeSFtickMovieTextures(&list), 0);
    }
    void setTime(int fieldId, double seconds) {
        QeSFTime t = seconds;
        ASSERT_EQ(set(fieldId, qeGEsfTime, &t), 0);
    }
};

// 40 frames at speed 2.0 last 5 s: from startTime 100 the movie plays to 105
// and then ends; a stop time at 103 ends it there; looping it plays on.
TEST_F(MovieTicks, TheStateRuleStartsPausesAndEndsTheMovie) {
    const struct {
        const char *name;
        int loop;
        double stopTime;
        struct Step {
            double now;
            int state, isActive;
        } steps[5];
    } cases[] = {
        {"once", 0, 0, {{99, 0, 0}, {100, 1, 1}, {104.9, 1, 1}, {105, 2, 0}, {200, 2, 0}}},
        {"stop at 103", 0, 103, {{99, 0, 0}, {100, 1, 1}, {102.9, 1, 1}, {103, 0, 0}, {104, 0, 0}}},
        {"looping", 1, 0, {{99, 0, 0}, {100, 1, 1}, {105, 1, 1}, {300, 1, 1}, {1000, 1, 1}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        node->isActive = 1; // as a new record
        QeSFBool loop = c.loop;
        ASSERT_EQ(set(qeGEfieldLoop, qeGEsfBool, &loop), 0);
        setTime(qeGEfieldStartTime, 100);
        setTime(qeGEfieldStopTime, c.stopTime);
        for (const auto &step : c.steps) {
            SCOPED_TRACE(step.now);
            at(step.now);
            EXPECT_EQ(node->state, step.state);
            EXPECT_EQ(node->isActive, step.isActive);
            EXPECT_EQ(movie->paused, step.isActive ? 0 : 1);
        }
        EXPECT_FLOAT_EQ(node->duration, 5.0f);
    }
    // A setting makes the next tick decide afresh: the ended movie loops now.
    QeSFBool loop = 1;
    node->state = 2;
    ASSERT_EQ(set(qeGEfieldLoop, qeGEsfBool, &loop), 0);
    EXPECT_EQ(node->state, 0);
    at(500);
    EXPECT_EQ(node->isActive, 1);
}

// A movie steps from the moment its shape is set up until the first tick
// decides on it, later on a busy machine. When that tick finds it inactive it
// never played and shows its first frame; a movie paused by a later tick
// keeps the frame it reached.
TEST_F(MovieTicks, OnlyAMovieThatPlayedKeepsTheFrameItReached) {
    const struct {
        const char *name;
        double firstTick, secondTick; // seconds; startTime 100, 5 s long
        int frame;                    // shown after the second tick
    } cases[] = {
        {"ended at its first tick", 200, 201, 0},
        {"not started at its first tick", 50, 51, 0},
        {"ended after playing", 101, 106, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        node->isActive = 1; // as a new record
        node->ticked = 0;
        setTime(qeGEfieldStartTime, 100);
        movie->currentFrame = 3; // where its timer got to
        at(c.firstTick);
        at(c.secondTick);
        EXPECT_EQ(node->isActive, 0);
        EXPECT_EQ(movie->paused, 1);
        EXPECT_EQ(qeGet3DMovieFrame(owner), c.frame);
    }
}

// The length follows the speed at attaching and on every new speed; speed 0
// never ends. A new start time shows the frame reached by then.
TEST_F(MovieTicks, LengthAndTheFrameAStartTimeReaches) {
    QeObj *other = w.shape(qeGEvrmlBox);
    FakeAttrWorld::addLeaf(other, QE_LEAF_FACE);
    ASSERT_EQ(qeGFattachMovieTextureToShape(other, node), 0);
    EXPECT_FLOAT_EQ(node->duration, 5.0f);
    const struct {
        float speed;
        int loop;
        double startTime; // now is 90
        float duration;
        int frame;
    } cases[] = {
        {1.0f, 1, 88, 10, 8},   // 2 s in at 4 frames a second
        {1.0f, 1, 75, 10, 20},  // 60 frames wrap to 20
        {1.0f, 0, 75, 10, 39},  // held at the last frame
        {0.1f, 1, 80, 99, 4},   // slow: 10 s give 4 frames; 0.1 as a float lasts 99.99 s
        {0.1f, 0, 95, 99, 0},   // not yet started
        {-2.0f, 1, 89, 5, 8},   // backwards lasts as long
        {0.0f, 1, 80, -1, 0},   // standing still
        {1e-30f, 1, 80, -1, 0}, // as good as still
        {0.0f, 0, -1e300, -1, 0}, {4.0f, 0, -1e300, 2, 39},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.speed);
        SCOPED_TRACE(c.startTime);
        float speed = c.speed;
        QeSFBool loop = c.loop;
        ASSERT_EQ(set(qeGEfieldSpeed, qeGEsfFloat, &speed), 0);
        EXPECT_FLOAT_EQ(node->duration, c.duration);
        EXPECT_FLOAT_EQ(movie->speed, c.speed);
        ASSERT_EQ(set(qeGEfieldLoop, qeGEsfBool, &loop), 0);
        setTime(qeGEfieldStartTime, c.startTime);
        EXPECT_EQ(qeGet3DMovieFrame(owner), c.frame);
    }
    // A movie at speed 0 that does not loop never ends.
    float still = 0;
    ASSERT_EQ(set(qeGEfieldSpeed, qeGEsfFloat, &still), 0);
    setTime(qeGEfieldStartTime, 10);
    at(1e6);
    EXPECT_EQ(node->state, 1);
    qeGFdetachMovieTextureFromShape(other, node);
}

} // namespace
