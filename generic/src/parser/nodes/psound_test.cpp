// Tests of the Sound and AudioClip modules: the field tables, the Sound
// record with its values and its source (an AudioClip inside it, one read
// before it at the same level, or a movie), the world's lists, and what a
// Sound leaves behind when memory runs out at any step.
#include "psound.h"
#include "pnode_fake.h"

#include "mwaucl.h"
#include "mwmvtx.h"
#include "mwsund.h"
#include "pftrav.h"
#include "qeleaf.h"
#include "urlhash.h"
#include "vrml.h"
#include "world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const std::string k20 = "#VRML V2.0 utf8\n";

template <class R> std::vector<R *> listed(slist *list) {
    std::vector<R *> out;
    for (slist *c = list; c; c = c->next)
        out.push_back(static_cast<R *>(c->data));
    return out;
}

QeMwSound *soundOf(const QeObj *obj) {
    return obj && obj->leaf && obj->leaf->type == QE_LEAF_SOUND
               ? static_cast<QeMwSound *>(obj->leaf)
               : nullptr;
}

TEST(SoundModule, FieldTablesGiveKindTypeAndId) {
    const struct {
        const VpNodeClass *ops;
        const char *name;
        QePFfieldKind kind;
        uint32_t type;
        uint32_t id;
    } rows[] = {
        {&qePFnodeClassSound, "spatialize", qePEkindField, qeGEsfBool, 119},
        {&qePFnodeClassSound, "source", qePEkindExposedField, qeGEsfNode, qeGEfieldSource},
        {&qePFnodeClassSound, "minFront", qePEkindExposedField, qeGEsfFloat, qeGEfieldMinFront},
        {&qePFnodeClassAudioClip, "duration_changed", qePEkindEventOut, qeGEsfTime, 155},
        {&qePFnodeClassAudioClip, "url", qePEkindExposedField, qeGEmfString, qeGEfieldUrl},
        {&qePFnodeClassAudioClip, "startTime", qePEkindExposedField, qeGEsfTime,
         qeGEfieldStartTime},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        VpFieldList f{};
        f.name = const_cast<char *>(r.name);
        ASSERT_EQ(r.ops->srhField(&f), 0);
        EXPECT_EQ(f.kind, r.kind);
        EXPECT_EQ(f.type, r.type);
        EXPECT_EQ(f.fieldId, r.id);
    }
}

// The AudioClip inside the Sound is made and pushed in the Sound's frame,
// attached to its record and gone from the state after it: the next Sound
// at that level gets none.
TEST(SoundModule, AnAudioClipSourceServesItsOwnSoundOnly) {
    ModuleWorld w;
    w.write("a.wav", "RIFF");
    ASSERT_EQ(w.read(k20 + "Sound { source AudioClip { url \"a.wav\" pitch 2 loop TRUE "
                           "description \"bell\" } minFront 2 minBack 3 intensity 0.5 "
                           "location 1 2 3 spatialize FALSE }\nSound { }\n"),
              0);
    auto tops = w.tops();
    ASSERT_EQ(tops.size(), 2u);
    QeMwSound *first = soundOf(tops[0]);
    QeMwSound *second = soundOf(tops[1]);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(tops[0]->node.vrmlType, qeGEvrmlSound);
    auto clips = listed<QeMwAudioClip>(w.world.audioClipNodes);
    ASSERT_EQ(clips.size(), 1u);
    QeMwAudioClip *clip = clips[0];
    EXPECT_EQ(first->audioClip, clip);
    EXPECT_EQ(second->audioClip, nullptr);
    EXPECT_EQ(second->movieTexture, nullptr);
    ASSERT_EQ(clip->url.count, 1);
    EXPECT_NE(std::string(clip->url.entries[0]->absUrl).find("/a.wav"), std::string::npos);
    EXPECT_FLOAT_EQ(clip->pitch, 2.0f);
    EXPECT_EQ(clip->loop, 1);
    EXPECT_STREQ(clip->description, "bell");
    const QeSoundFields &f = first->fields;
    EXPECT_FLOAT_EQ(f.minFront, 2.0f); // kept apart although the ids run the other way
    EXPECT_FLOAT_EQ(f.minBack, 3.0f);
    EXPECT_FLOAT_EQ(f.maxFront, 10.0f);
    EXPECT_FLOAT_EQ(f.intensity, 0.5f);
    EXPECT_FLOAT_EQ(f.location.z, 3.0f);
    EXPECT_EQ(f.spatialize, 0);
    EXPECT_FLOAT_EQ(second->fields.minFront, 1.0f); // the node's defaults
    EXPECT_EQ(second->fields.spatialize, 1);
    // Both in the world's list, each on its object; the set-up reached the source.
    EXPECT_EQ(listed<QeMwSound>(w.world.soundNodes), (std::vector<QeMwSound *>{first, second}));
    EXPECT_EQ(first->owner, tops[0]);
    ASSERT_NE(first->source, nullptr);
    EXPECT_EQ(first->source->url, clip->url.entries[0]);
    EXPECT_EQ(first->source->owner, tops[0]);
    EXPECT_EQ(qePFgetVpElement(30), nullptr);
}

// A Sound without source opens its frame from the enclosing one: an
// AudioClip read before it at the same level is its source.
TEST(SoundModule, ASoundWithoutSourceTakesTheAudioClipBeforeIt) {
    ModuleWorld w;
    w.write("a.wav", "RIFF");
    ASSERT_EQ(w.read(k20 + "AudioClip { url \"a.wav\" }\nSound { }\n"), 0);
    auto tops = w.tops();
    ASSERT_EQ(tops.size(), 1u);
    auto clips = listed<QeMwAudioClip>(w.world.audioClipNodes);
    ASSERT_EQ(clips.size(), 1u);
    ASSERT_NE(soundOf(tops[0]), nullptr);
    EXPECT_EQ(soundOf(tops[0])->audioClip, clips[0]);
}

TEST(SoundModule, AMovieTextureSourceJoinsTheSound) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "Sound { source MovieTexture { url \"m.avi\" } }\n"), 0);
    auto tops = w.tops();
    ASSERT_EQ(tops.size(), 1u);
    QeMwSound *sound = soundOf(tops[0]);
    ASSERT_NE(sound, nullptr);
    auto movies = listed<QeMwMovieTexture>(w.world.movieTextureNodes);
    ASSERT_EQ(movies.size(), 1u);
    EXPECT_EQ(sound->movieTexture, movies[0]);
    EXPECT_EQ(sound->audioClip, nullptr);
    EXPECT_FALSE(w.logged("belongs in"));
    EXPECT_EQ(listed<QeObj>(movies[0]->base.owners), (std::vector<QeObj *>{tops[0]}));
}

// Memory running out at any allocation of the traversal: every Sound record
// left in the world's list hangs on a live Sound object (a failed object
// takes its record out of the list), nothing leaks, and a Sound whose record
// could not be made is still built or cleanly dropped.
TEST(SoundModule, MemoryRunningOutAtAnyStepLeavesNoHalfSoundBehind) {
    const std::string file = k20 + "Sound { source AudioClip { url \"a.wav\" } minBack 3 }\n"
                                   "Sound { source MovieTexture { url \"m.avi\" } }\n";
    // Past the last allocation of the traversal nothing fails any more.
    constexpr int kAllocations = 80;
    for (int failAt = 1; failAt <= kAllocations; ++failAt) {
        SCOPED_TRACE(failAt);
        ModuleWorld w;
        w.write("a.wav", "RIFF");
        ASSERT_EQ(w.parse(file), 0);
        qeFailAllocationAfter(failAt);
        const int status = trvWorldVRML(w.head, "r.wrl");
        qeFailAllocationAfter(0);
        auto tops = w.tops();
        for (QeMwSound *s : listed<QeMwSound>(w.world.soundNodes)) {
            ASSERT_NE(s->owner, nullptr);
            EXPECT_NE(std::find(tops.begin(), tops.end(), s->owner), tops.end());
            EXPECT_EQ(soundOf(s->owner), s);
        }
        if (failAt == kAllocations) {
            EXPECT_EQ(status, 0);
            ASSERT_EQ(tops.size(), 2u);
            EXPECT_NE(soundOf(tops[0]), nullptr);
            EXPECT_NE(soundOf(tops[1]), nullptr);
        }
    }
}

} // namespace
