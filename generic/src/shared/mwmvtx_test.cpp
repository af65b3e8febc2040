// Tests of the MovieTexture record: its fields through the per-type field
// access (readable eventOuts that cannot be set, repeat flags out of reach),
// settings handed on to the owners' leaf movies, a new first URL, and the
// links between the record and its leaves' movies in both directions.
#include "mwattr_fake.h"
#include "mwmvtx.h"
#include "mwaucl.h"
#include "nodefield.h"
#include "qetexture.h"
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
        leaf->texture.movie = movie;
        movie->texture = &leaf->texture;
        movie->movieTexture = node;
        node->movie = movie;
        node->texture = &leaf->texture;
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
    EXPECT_EQ(node->isActive, 0);
    EXPECT_FLOAT_EQ(node->duration, -1.0f);
    QeSFBool repeat = 0;
    EXPECT_EQ(set(qeGEfieldRepeatS, qeGEsfBool, &repeat), -1);
    EXPECT_EQ(node->repeatS, 1);
    double wrongType = 7;
    EXPECT_EQ(set(qeGEfieldSpeed, qeGEsfTime, &wrongType), -1);
    EXPECT_FLOAT_EQ(node->speed, 2.5f);
}

// A new first URL becomes the leaves' picture and sets the movie up again on
// each owner; the same first URL changes neither.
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
    ASSERT_EQ(setUrls({"http://host/a.avi"}), 0);
    EXPECT_EQ(w.seam.count("setObjTextureMovie", owner), 1);
    EXPECT_STREQ(qeGetUrlOfUrlHash(leaf->texture.picture), "http://host/a.avi");
    ASSERT_EQ(setUrls({"http://host/a.avi", "http://host/b.avi"}), 0);
    EXPECT_EQ(setUrls({"http://host/a.avi", "http://host/b.avi"}), 0);
    EXPECT_EQ(w.seam.count("setObjTextureMovie"), 0);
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
    qeDeleteTexture(&leaf->texture);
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

} // namespace
