// texmovie_test.cpp: playing texture movies on a stepped clock: the step
// interval by rate and speed, standing still, playing backwards, stopping at
// the end, and the handler going with the shape or the movie.
#include "texmovie.h"

#include "objseam.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "runworld_fake.h"
#include "timeout.h"
#include "urlhash.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> *shown = nullptr; // frames the renderer was asked to show

// A running world with one textured sphere whose picture is a strip of three
// frames, the movies registered and a recording renderer.
struct Movies : ::testing::Test {
    RunWorld w;
    std::vector<int> frames;
    QeObj *shape = nullptr;
    void SetUp() override {
        shown = &frames;
        qeRegisterTextureMovies();
        useStrips();
        shape = makeShape();
    }
    // The recording renderer, to which every picture is a strip.
    static void useStrips() {
        QeMovieRenderer renderer{};
        renderer.movieFormat = [](QeUrlHash *, int *width, int *height, int *count, int *format) {
            *width = *height = 128;
            *count = 3;
            *format = 4;
            return 0;
        };
        renderer.showFrame = [](QeObj *, int frame) {
            shown->push_back(frame);
            return 0;
        };
        qeSetMovieRenderer(&renderer);
    }
    void TearDown() override {
        qeSetMovieRenderer(nullptr);
        qeSetObjSeam(nullptr);
        shown = nullptr;
    }
    QeObj *makeShape() {
        QeObj *obj = nullptr;
        EXPECT_EQ(qeNewQeObj(w.world, &obj, 0), 0);
        qeAddTopObject(obj, nullptr);
        auto *leaf = static_cast<QeShapeLeaf *>(qeNewShape(QE_LEAF_SPHERE));
        leaf->texture->picture = qeNewUrlHashEntry(w.world->urlHash, "file:///strip.bmp",
                                                  "/strip.bmp", 4, QE_URL_NO_BASE);
        qeAddLeaf(obj, 0, leaf);
        return obj;
    }
    QeTextureMovie *movie() { return qeGetObjTextureMovie(shape); }
    // The intervals of the shape's handlers.
    std::vector<int> handlers() {
        std::vector<int> cycles;
        qeVisitTimeOutHandlersOfObj(
            &shape->node,
            [](const QeTimeOutView *v, void *arg) {
                static_cast<std::vector<int> *>(arg)->push_back(v->cycle);
            },
            &cycles);
        return cycles;
    }
    // Moves the clock on by ms and runs the wake-up.
    void run(uint64_t ms) {
        w.clock.advance(ms);
        qeWakeUpTask(w.world);
    }
};

} // namespace

TEST_F(Movies, AStripBecomesAMovieThatStepsAtItsRateTimesItsSpeed) {
    qeSetObjTextureMovie(shape);
    ASSERT_NE(movie(), nullptr);
    EXPECT_EQ(qeGet3DMovieFrameNum(shape), 3);
    EXPECT_EQ(handlers(), std::vector<int>{250});
    run(249);
    EXPECT_TRUE(frames.empty());
    run(1);
    EXPECT_EQ(frames, std::vector<int>{1});
    EXPECT_EQ(qeSet3DMovieSpeed(shape, 3.0f), 0);
    EXPECT_EQ(handlers(), std::vector<int>{83}); // whole milliseconds, cut
    EXPECT_FLOAT_EQ(qeGet3DMovieSpeed(shape), 3.0f);
    run(83);
    EXPECT_EQ(frames, (std::vector<int>{1, 2}));
    run(83);
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 0})); // looping wraps
}

TEST_F(Movies, SpeedZeroStandsStillUntilASpeedIsGiven) {
    qeSetObjTextureMovie(shape);
    ASSERT_EQ(qeSet3DMovieSpeed(shape, 0.0f), 0);
    EXPECT_TRUE(handlers().empty());
    EXPECT_EQ(movie()->paused, 0);
    run(5000);
    EXPECT_TRUE(frames.empty());
    ASSERT_EQ(qeSet3DMovieSpeed(shape, 1.0f), 0);
    EXPECT_EQ(handlers(), std::vector<int>{250});
}

TEST_F(Movies, ANegativeSpeedStepsBackAtTheSameInterval) {
    qeSetObjTextureMovie(shape);
    ASSERT_EQ(qeSet3DMovieSpeed(shape, -1.0f), 0);
    EXPECT_EQ(handlers(), std::vector<int>{250});
    run(250);
    run(250);
    EXPECT_EQ(frames, (std::vector<int>{2, 1}));
}

TEST_F(Movies, AMovieThatDoesNotLoopPausesAfterItsLastFrame) {
    qeSetObjTextureMovie(shape);
    qeSet3DMovieLoop(shape, 0);
    for (int i = 0; i < 5; ++i)
        run(250);
    EXPECT_EQ(frames, (std::vector<int>{1, 2}));
    EXPECT_EQ(qeGet3DMovieFrame(shape), 2);
    EXPECT_EQ(movie()->paused, 1);
    EXPECT_TRUE(handlers().empty());
    EXPECT_EQ(qePause3DMovie(shape), -1); // not running any more
    EXPECT_EQ(qePlay3DMovie(shape), 0);
    EXPECT_EQ(handlers().size(), 1u);
}

TEST_F(Movies, SettingAFrameKeepsItInTheStrip) {
    qeSetObjTextureMovie(shape);
    const struct {
        int asked, got;
    } cases[] = {{1, 1}, {7, 2}, {-3, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(qeSet3DMovieFrame(shape, c.asked), 0);
        EXPECT_EQ(qeGet3DMovieFrame(shape), c.got);
        EXPECT_EQ(frames.back(), c.got);
    }
    EXPECT_EQ(qeSet3DMoviePrevFrame(shape), 0);
    EXPECT_EQ(qeGet3DMovieFrame(shape), 2); // before the first comes the last
    EXPECT_EQ(qeSet3DMovieNextFrame(shape), 0);
    EXPECT_EQ(qeGet3DMovieFrame(shape), 0);
}

TEST_F(Movies, TheHandlerGoesWithTheShapeOrTheMovie) {
    qeSetObjTextureMovie(shape);
    ASSERT_EQ(handlers().size(), 1u);
    qeDeleteTexture(static_cast<QeShapeLeaf *>(shape->leaf)->texture); // the movie goes
    EXPECT_TRUE(handlers().empty());
    run(1000);
    EXPECT_TRUE(frames.empty());

    QeObj *other = makeShape();
    qeSetObjTextureMovie(other);
    QeTimeOutHandlerList *head = w.world->timeOutHandlers;
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(qeDeleteQeObj(other), 0);
    EXPECT_EQ(w.world->timeOutHandlers, nullptr);
    run(1000);
    EXPECT_TRUE(frames.empty());
}

TEST_F(Movies, AShapeWithoutAMovieOrAStripHasNone) {
    QeObj *plain = nullptr;
    ASSERT_EQ(qeNewQeObj(w.world, &plain, 0), 0);
    qeAddTopObject(plain, nullptr);
    qeSetObjTextureMovie(plain); // no leaf: nothing
    EXPECT_EQ(qePlay3DMovie(plain), -1);
    EXPECT_EQ(qePause3DMovie(plain), -1);
    EXPECT_EQ(qeSet3DMovieFrame(plain, 1), -1);
    EXPECT_EQ(qeGet3DMovieFrame(plain), -1);
    EXPECT_EQ(qeGet3DMovieFrameNum(plain), -1);
    EXPECT_FLOAT_EQ(qeGet3DMovieSpeed(plain), -1.0f);
    EXPECT_EQ(qeGet3DMovieLoop(plain), 0);
    QeMovieRenderer still{}; // the renderer says the picture is no strip
    still.movieFormat = [](QeUrlHash *, int *, int *, int *, int *) { return -1; };
    qeSetMovieRenderer(&still);
    qeSetObjTextureMovie(shape);
    EXPECT_EQ(movie(), nullptr);
    EXPECT_TRUE(handlers().empty());
}

// The movie is the first leaf's alone: a part the first leaf holds with
// others becomes its own before the movie goes in, and the others keep the
// picture without a movie. An ordinary picture copies nothing.
TEST_F(Movies, AStripOnAPartOthersHoldGivesTheFirstLeafItsOwn) {
    auto *first = static_cast<QeShapeLeaf *>(shape->leaf);
    auto *second = static_cast<QeShapeLeaf *>(qeNewShape(QE_LEAF_SPHERE));
    qeShareLeafTexture(second, first->texture);
    qeAddLeaf(shape, 0, second);
    QeTexture *part = first->texture;

    QeMovieRenderer still{};
    still.movieFormat = [](QeUrlHash *, int *, int *, int *, int *) { return -1; };
    qeSetMovieRenderer(&still);
    qeSetObjTextureMovie(shape);
    EXPECT_EQ(first->texture, part);
    EXPECT_EQ(part->holders, 2);

    useStrips();
    qeSetObjTextureMovie(shape);
    ASSERT_NE(movie(), nullptr);
    EXPECT_NE(first->texture, part);
    EXPECT_EQ(movie()->texture, first->texture);
    EXPECT_EQ(first->texture->picture, part->picture);
    EXPECT_EQ(second->texture, part);
    EXPECT_EQ(part->holders, 1);
    EXPECT_EQ(part->movie, nullptr);
    EXPECT_EQ(qeGet3DMovieFrameNum(shape), 3);
}
