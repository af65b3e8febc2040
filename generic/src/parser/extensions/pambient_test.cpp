// Tests of the AmbientSound module: the sound object with its box and leaf,
// its place in the world's sound-object list, and a sound file that cannot be
// had.
#include "pambient.h"
#include "pnode_fake.h"

#include "qeobj.h"
#include "soundleaf.h"
#include "urlhash.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const std::string k10 = "#VRML V1.0 ascii\n";

TEST(AmbientSoundModule, BoxLeafAndListEntry) {
    ModuleWorld w;
    w.write("sea.wav", "RIFF");
    ASSERT_EQ(w.read(k10 + "Separator { AmbientSound { filename \"sea.wav\" bboxCenter 1 2 3 "
                           "bboxSize 2 4 6 } }"),
              0);
    ASSERT_EQ(w.tops().size(), 1u);
    QeObj *obj = w.tops()[0];
    EXPECT_EQ(obj->node.vrmlType, qeGEvrmlAmbientSound);
    const QeBoundingCube &box = obj->boundingCube;
    EXPECT_FLOAT_EQ(box.local_min.x, 0);
    EXPECT_FLOAT_EQ(box.local_min.y, 0);
    EXPECT_FLOAT_EQ(box.local_min.z, 0);
    EXPECT_FLOAT_EQ(box.local_max.x, 2);
    EXPECT_FLOAT_EQ(box.local_max.y, 4);
    EXPECT_FLOAT_EQ(box.local_max.z, 6);
    EXPECT_EQ(obj->obj_flags & 0xC000u, 0xC000u);
    ASSERT_EQ(w.world.soundObjs.count, 1);
    EXPECT_EQ(w.world.soundObjs.objs[0], obj);
    ASSERT_TRUE(qeIsSoundLeaf(obj->leaf));
    auto *leaf = static_cast<const QeSoundLeaf *>(obj->leaf);
    ASSERT_NE(leaf->url, nullptr);
    EXPECT_EQ(std::string(leaf->url->absUrl).rfind("/sea.wav"), std::strlen(leaf->url->absUrl) - 8);
    EXPECT_NE(leaf->url->localFilename, nullptr); // fetched when listed
    EXPECT_EQ(leaf->autoPlay, 1);
    EXPECT_EQ(leaf->loop, 1);
    EXPECT_EQ(leaf->volume, 255);
    EXPECT_FLOAT_EQ(leaf->distance, 20.0f);
    EXPECT_EQ(leaf->next, nullptr);
}

TEST(AmbientSoundModule, SwitchesAndTransformsAreTaken) {
    ModuleWorld w;
    w.write("a.wav", "RIFF");
    ASSERT_EQ(w.read(k10 + "Separator { Translation { translation 0 5 0 }\n"
                           "AmbientSound { filename \"a.wav\" autoPlay FALSE loop FALSE }\n"
                           "AmbientSound { filename \"a.wav\" } }"),
              0);
    ASSERT_EQ(w.tops().size(), 2u);
    auto *off = static_cast<const QeSoundLeaf *>(w.tops()[0]->leaf);
    auto *on = static_cast<const QeSoundLeaf *>(w.tops()[1]->leaf);
    EXPECT_EQ(off->autoPlay, 0);
    EXPECT_EQ(off->loop, 0);
    EXPECT_EQ(on->autoPlay, 1);
    EXPECT_EQ(off->url, on->url); // one cache entry for one file
    EXPECT_FLOAT_EQ(w.tops()[0]->worldRT.t.y, 5.0f);
    // A box of no size sits at the centre.
    EXPECT_FLOAT_EQ(w.tops()[1]->boundingCube.local_max.x, 0);
    EXPECT_EQ(w.world.soundObjs.count, 2);
}

// The leaf goes (freed, its source with it) and the object stays bare and
// unlisted; LeakSanitizer sees what would be lost.
TEST(AmbientSoundModule, AFileThatCannotBeHadLeavesABareUnlistedObject) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k10 + "Separator { AmbientSound { filename "
                           "\"../../../../../../../../../../../../x.wav\" bboxSize 2 2 2 } }"),
              0);
    ASSERT_EQ(w.tops().size(), 1u);
    QeObj *obj = w.tops()[0];
    EXPECT_EQ(obj->leaf, nullptr);
    EXPECT_EQ(w.world.soundObjs.count, 0);
    EXPECT_FLOAT_EQ(obj->boundingCube.local_max.x, 1.0f);
    size_t load = w.fe.log.size(), leaf = load;
    for (size_t i = 0; i < w.fe.log.size(); ++i) {
        const std::string &l = w.fe.log[i];
        if (l.find("qePFnewLeafAmbientSound: qePFwwwLoadFile( ) failed.") != std::string::npos)
            load = i;
        if (l.find("qePFtrvAmbientSound: qePFnewQeLeaf( ) failed.") != std::string::npos)
            leaf = i;
    }
    ASSERT_LT(load, w.fe.log.size());
    ASSERT_LT(leaf, w.fe.log.size());
    EXPECT_LT(load, leaf);
}

} // namespace
