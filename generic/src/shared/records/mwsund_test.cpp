// Tests of the Sound record: field settings mirrored into the 3-D sound source,
// the refusals, the setup, the per-tick update from an AudioClip or a
// MovieTexture (end of sound, hidden objects), copies, and that each record is
// freed once whichever of its object and its world goes first.
#include "mwattr_fake.h"
#include "mwaucl.h"
#include "mwshap.h"
#include "mwsund.h"
#include "objtrans.h"
#include "qeclock.h"
#include "routeresolver_fake.h"
#include "soundseam_fake.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

uint64_t clockMs = 0;
uint64_t testClock() {
    return clockMs;
}

struct Sounds : ::testing::Test {
    FakeSoundSeam snd; // outlives the world, whose leaves delete their sources through it
    FakeAttrWorld w;
    QeObj *obj = nullptr;
    QeMwSound *sound = nullptr;
    QeMwAudioClip *clip = nullptr;
    QeUrlHash *wav = nullptr;

    Sounds() {
        qeSetClockSource(testClock);
        clockMs = 1000 * 1000;
        qeGFregisterSoundFieldAccess();
        qeGFregisterAudioClipFieldAccess();
        wav = qeWwwLoadFile("bird.wav", nullptr);
        clip = qeGFnewQeMwAudioClip();
        qeGFaddMFUrlHash(&clip->url, wav);
        qeGFaddAudioClip(&w.world, clip); // no preloading: duration -1
        clip->pitch = 1.5f;
        clip->startTime = 10;
        clip->stopTime = 5;
        clip->loop = 1;
        obj = soundObject(clip);
        sound = static_cast<QeMwSound *>(obj->leaf);
    }
    ~Sounds() override {
        // As the world's teardown does: its lists first, then its objects.
        while (slist *cell = w.world.soundNodes) {
            auto *s = static_cast<QeMwSound *>(cell->data);
            qeRemoveSlist(&w.world.soundNodes, &cell);
            qeGFdeleteQeMwSound(s);
        }
        while (slist *cell = w.world.audioClipNodes) {
            auto *c = static_cast<QeMwAudioClip *>(cell->data);
            qeRemoveSlist(&w.world.audioClipNodes, &cell);
            qeGFdeleteQeMwAudioClip(c);
        }
        qeSetClockSource(nullptr);
    }
    // A Sound object of the world playing the clip or the movie, set up as the
    // reader does.
    QeObj *soundObject(QeMwAudioClip *source, QeMwMovieTexture *movie = nullptr) {
        QeObj *o = w.add(qeGEvrmlSound);
        QeMwSound *s = qeGFnewQeMwSound();
        s->audioClip = source;
        s->movieTexture = movie;
        qeGFaddMwSound(&w.world, s);
        qeAddLeaf(o, 0, s);
        qeGFsetupMwSoundLeaf(s);
        return o;
    }
    void tick() {
        qeGFupdateAudioClips(w.world.audioClipNodes);
        qeGFupdateMwSounds(w.world.soundNodes);
    }
    int set(QeObj *o, int fieldId, int dataType, void *value) {
        return qeGFsetNodeField(&o->node, nullptr, fieldId, dataType, value);
    }
};

TEST_F(Sounds, SettingsReachTheSourceAtOnce) {
    float near = 3;
    QeSFBool spatial = 1;
    QeSFVec3f place{1, 2, 3};
    EXPECT_EQ(set(obj, qeGEfieldMinFront, qeGEsfFloat, &near), 0);
    EXPECT_EQ(set(obj, qeGEfieldSpatialize, qeGEsfBool, &spatial), 0);
    EXPECT_EQ(set(obj, qeGEfieldLocation, qeGEsfVec3f, &place), 0);
    EXPECT_EQ(sound->fields.minFront, 3);
    EXPECT_EQ(sound->fields.spatialize, 1);
    EXPECT_EQ(sound->fields.location.z, 3);
    EXPECT_EQ(std::memcmp(&sound->source->fields, &sound->fields, sizeof(QeSoundFields)), 0);
    int type = 0;
    void *value = nullptr;
    ASSERT_EQ(qeGFgetNodeField(&obj->node, nullptr, qeGEfieldLocation, &type, &value), 0);
    EXPECT_EQ(type, qeGEsfVec3f);
    EXPECT_EQ(value, &sound->fields.location);
}

TEST_F(Sounds, RefusalsChangeNothing) {
    QeObj *bare = w.add(qeGEvrmlSound);
    QeObj *other = w.add(qeGEvrmlSound);
    FakeAttrWorld::addLeaf(other, QE_LEAF_SPHERE);
    float loud = 0.5f;
    EXPECT_EQ(set(bare, qeGEfieldIntensity, qeGEsfFloat, &loud), -1);
    // Another leaf type is no Sound record to write into.
    EXPECT_EQ(set(other, qeGEfieldIntensity, qeGEsfFloat, &loud), -1);
    int type = 0;
    void *value = nullptr;
    EXPECT_EQ(qeGFgetNodeField(&other->node, nullptr, qeGEfieldIntensity, &type, &value), -1);
    EXPECT_EQ(value, nullptr);

    const QeSoundFields before = sound->fields;
    struct Case {
        int fieldId;
        int dataType;
        const char *message;
    };
    const Case cases[] = {
        // A float where three belong must not be read as three.
        {qeGEfieldDirection, qeGEsfFloat, "qeSFsetMwSoundField : invalid field kind. 'direction'"},
        {qeGEfieldPitch, qeGEsfFloat, "qeSFsetMwSoundField : invalid field kind. 'pitch'"},
        {qeGEfieldSource, qeGEsfNode,
         "qeSFsetMwSoundField : changing 'source' is not implemented yet."},
    };
    float f = 9;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.message);
        EXPECT_EQ(set(obj, k.fieldId, k.dataType, &f), -1);
        EXPECT_EQ(w.fe.lastLog(), k.message);
    }
    EXPECT_EQ(std::memcmp(&before, &sound->fields, sizeof before), 0);
    EXPECT_EQ(std::memcmp(&before, &sound->source->fields, sizeof before), 0);
    EXPECT_EQ(qeGFgetNodeField(&obj->node, nullptr, qeGEfieldSource, &type, &value), -1);
    EXPECT_EQ(w.fe.lastLog(), "qeSFgetMwSoundField : getting 'source' is not implemented yet.");
}

TEST_F(Sounds, SetupPreparesTheSourceFromTheClip) {
    const Qe3dSoundSource *src = sound->source;
    EXPECT_EQ(src->kind, QE_SOUND_KIND_VRML2);
    EXPECT_EQ(src->owner, obj);
    EXPECT_EQ(src->url, wav);
    EXPECT_EQ(src->soundLength, -1);
    EXPECT_EQ(src->pitch, 1.5f);
    EXPECT_EQ(src->mediaType, snd.mediaType);
    EXPECT_EQ(src->fields.minFront, 10);
    EXPECT_EQ(src->playState, QE_SOUND_IDLE);
}

TEST_F(Sounds, AnActiveClipIsCopiedIntoThePlayingSource) {
    char text[] = "a bird";
    qeGFsetNodeField(&clip->base.node, nullptr, qeGEfieldDescription, qeGEsfString, text);
    const QeSFVec3f where{4, 5, 6};
    setQeObjTranslation(obj, &where);
    Qe3dSoundSource *src = sound->source;
    src->url = nullptr;
    tick();
    EXPECT_EQ(clip->state, QE_CLIP_ACTIVE);
    EXPECT_EQ(src->playState, QE_SOUND_TO_PLAY);
    EXPECT_EQ(src->url, wav);
    EXPECT_EQ(src->loop, 1);
    EXPECT_EQ(src->pitch, 1.5f);
    EXPECT_EQ(src->startTime, 10);
    EXPECT_EQ(src->stopTime, 5);
    EXPECT_STREQ(src->description, "a bird");
    QeRotateTrans wrt;
    getQeObjWRT(&wrt, obj);
    EXPECT_EQ(std::memcmp(&src->wrt, &wrt, sizeof wrt), 0);
    EXPECT_EQ(src->wrt.t.y, 5);
}

TEST_F(Sounds, TheEndOfTheSoundFinishesTheClip) {
    FakeListener ear{&w.world, "isActive", qeGEsfBool};
    clip->loop = 0;
    clip->stopTime = 0;
    ear.listenTo(&clip->base.node);
    tick();
    ASSERT_EQ(sound->source->playState, QE_SOUND_TO_PLAY);
    sound->source->playState = QE_SOUND_ENDED; // the sound system's report
    qeGFupdateMwSounds(w.world.soundNodes);
    EXPECT_EQ(clip->state, QE_CLIP_FINISHED);
    EXPECT_EQ(sound->source->playState, QE_SOUND_IDLE);
    ear.heard.clear();
    tick();
    EXPECT_EQ(clip->state, QE_CLIP_FINISHED);
    EXPECT_EQ(ear.heard, std::vector<double>{0});
    EXPECT_EQ(sound->source->playState, QE_SOUND_IDLE); // not started again
}

TEST_F(Sounds, HiddenAndDisabledSourcesWait) {
    EXPECT_EQ(qeGFsetMwSoundLeafState(sound, 0), 0);
    sound->source->url = nullptr;
    tick();
    EXPECT_EQ(clip->state, QE_CLIP_ACTIVE);
    EXPECT_EQ(sound->source->playState, QE_SOUND_HIDDEN);
    EXPECT_EQ(sound->source->url, nullptr);
    EXPECT_EQ(qeGFsetMwSoundLeafState(sound, 1), 0);
    tick();
    EXPECT_EQ(sound->source->playState, QE_SOUND_TO_PLAY);
    EXPECT_EQ(qeGFenableMwSoundLeaf(sound, 0), 0);
    EXPECT_EQ(qeGFsetMwSoundLeafState(sound, 1), 0); // showing does not enable
    tick();
    EXPECT_EQ(sound->source->playState, QE_SOUND_DISABLED);
}

TEST_F(Sounds, AMovieTextureCanBeTheSource) {
    auto *movie = reinterpret_cast<QeMwMovieTexture *>(&snd); // any address stands for one
    QeUrlHash *avi = qeWwwLoadFile("clip.avi", nullptr);
    snd.movies[movie] = {avi, 2.0f, 0, 3, 4, QE_SOUND_TO_PLAY};
    auto *s = static_cast<QeMwSound *>(soundObject(nullptr, movie)->leaf);
    EXPECT_EQ(s->source->url, avi);
    EXPECT_EQ(s->source->pitch, 2.0f);
    qeGFupdateMwSounds(w.world.soundNodes);
    EXPECT_EQ(s->source->playState, QE_SOUND_TO_PLAY);
    EXPECT_EQ(s->source->stopTime, 4);
    s->source->playState = QE_SOUND_ENDED;
    qeGFupdateMwSounds(w.world.soundNodes);
    EXPECT_EQ(snd.movies[movie].playState, QE_CLIP_FINISHED);
    EXPECT_EQ(s->source->playState, QE_SOUND_IDLE);
}

TEST_F(Sounds, ACopyHasNoWorldAndItsOwnSource) {
    float near = 3;
    set(obj, qeGEfieldMinFront, qeGEsfFloat, &near);
    QeLeaf *leaf = qeGFnewCopyQeLeafDescendant(sound);
    ASSERT_NE(leaf, nullptr);
    ASSERT_EQ(leaf->type, QE_LEAF_SOUND);
    auto *copy = static_cast<QeMwSound *>(leaf);
    EXPECT_EQ(copy->pWorld, nullptr);
    EXPECT_EQ(copy->owner, nullptr);
    EXPECT_EQ(copy->audioClip, clip);
    EXPECT_EQ(copy->fields.minFront, 3);
    ASSERT_NE(copy->source, nullptr);
    EXPECT_NE(copy->source, sound->source);
    EXPECT_EQ(snd.sources.size(), 2u);
    EXPECT_EQ(qeGFdeleteQeLeafDescendant(leaf), 0);
    EXPECT_EQ(snd.sources.size(), 1u);
}

TEST_F(Sounds, EachRecordIsFreedOnceWhicheverGoesFirst) {
    QeObj *second = soundObject(clip);
    // The object goes first: its record leaves the world's list.
    qeDeleteAllLeaf(second->leaf);
    second->leaf = second->lastLeaf = nullptr;
    int listed = 0;
    for (slist *c = nullptr; (c = qeNextSlist(w.world.soundNodes, c));) {
        EXPECT_EQ(c->data, sound);
        ++listed;
    }
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(snd.sources.size(), 1u);
    // A record on no object is the list's to free.
    QeMwSound *loose = qeGFnewQeMwSound();
    qeGFaddMwSound(&w.world, loose);
    EXPECT_EQ(snd.sources.size(), 2u);
    // The fixture's teardown empties the list before the objects: the loose
    // record goes then, the first one with its object (the sanitizer checks
    // that nothing is freed twice or lost).
}

} // namespace
