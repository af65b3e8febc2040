// Tests of the sound leaves: their start values and own source, the world's
// sound-object list that an object joins and leaves with its leaf, and the
// objects that list refuses.
#include "objworld_fake.h"
#include "soundleaf.h"
#include "soundseam_fake.h"
#include "urlhash.h"
#include "vrml.h"

#include <gtest/gtest.h>

namespace {

struct SoundLeaves : ::testing::Test {
    FakeSoundSeam snd; // outlives the world, whose leaves delete their sources through it
    FakeObjWorld w;
};

TEST_F(SoundLeaves, ANewLeafHasItsStartValuesAndItsOwnSource) {
    QeSoundLeaf *a = qeNewSoundLeaf();
    QeSoundLeaf *b = qeNewSoundLeaf();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->type, QE_LEAF_SOUND_SOURCE);
    EXPECT_EQ(a->url, nullptr);
    EXPECT_EQ(a->autoPlay, 0);
    EXPECT_EQ(a->loop, 0);
    EXPECT_EQ(a->state, 1);
    EXPECT_EQ(a->volume, 255);
    EXPECT_FLOAT_EQ(a->distance, 20.0f);
    ASSERT_NE(a->source, nullptr);
    EXPECT_NE(a->source, b->source);
    EXPECT_EQ(snd.sources.size(), 2u);
    // A leaf on no object leaves no list; the record and its source go.
    EXPECT_EQ(qeDeleteSoundLeaf(a), 0);
    EXPECT_EQ(qeDeleteLeaf(b), nullptr);
    EXPECT_TRUE(snd.sources.empty());
    EXPECT_EQ(qeDeleteSoundLeaf(nullptr), -1);
}

TEST_F(SoundLeaves, AnObjectIsListedWhileItsLeafLives) {
    QeObj *keep = w.add(qeGEvrmlAmbientSound);
    QeObj *gone = w.add(qeGEvrmlAmbientSound);
    for (QeObj *obj : {keep, gone}) {
        QeSoundLeaf *leaf = qeNewSoundLeaf();
        ASSERT_NE(leaf, nullptr);
        leaf->url = qeWwwLoadFile("bird.wav", nullptr);
        qeAddLeaf(obj, 0, leaf);
        EXPECT_EQ(qeAddSoundObj(&w.world, obj), 0);
    }
    ASSERT_EQ(w.world.soundObjs.count, 2);
    // The leaf deleter of the object's teardown.
    EXPECT_EQ(qeDeleteLeaf(gone->leaf), nullptr);
    gone->leaf = gone->lastLeaf = nullptr;
    ASSERT_EQ(w.world.soundObjs.count, 1);
    EXPECT_EQ(w.world.soundObjs.objs[0], keep);
    qeClearQeMFObj(&w.world.soundObjs); // as the world's teardown does
}

TEST_F(SoundLeaves, OnlyAnObjectWithASoundLeafIsListed) {
    QeObj *bare = w.add(qeGEvrmlAmbientSound);
    EXPECT_EQ(qeAddSoundObj(&w.world, bare), -1);
    EXPECT_EQ(qeAddSoundObj(nullptr, bare), -1);
    EXPECT_EQ(w.world.soundObjs.count, 0);
}

} // namespace
