// kinobj_test.cpp: body files (body section, capture section, motion data)
// and the kinematic objects built and posed from them.
#include "kinobj.h"

#include "kinbody.h"
#include "kincap.h"
#include "objext.h"
#include "objfind.h"
#include "objseam.h"
#include "objtrans.h"
#include "objworld_fake.h"
#include "qeflags.h"
#include "qehash.h"
#include "qeleaf.h"
#include "qert.h"
#include "tempdir_fake.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Two segments joined by one joint; nine values a frame, the joint on
// channel 7; three frames.
const std::string kBody = "made by hand\n"
                          "bgnbody name Pole\n"
                          "bgnsegment name base scale 1 1 1\n"
                          " bgnsite name root xfm 0 0 0 0 0 0 endsite\n"
                          " bgnsite name top xfm 0 1 0 0 0 0 endsite\n"
                          "endsegment\n"
                          "bgnsegment name arm scale 1 1 1\n"
                          " bgnsite name hinge xfm 0 0 0 0 0 0 endsite\n"
                          " bgnsite name tip xfm 0 1 0 0 0 0 # 1 2 3 4 5 6 7 endsite\n"
                          "endsegment\n"
                          "root base.root xfm 0 0 0 0 0 0\n"
                          "bgnjoint name elbow connect base.top arm.hinge limits 0 0 endjoint\n"
                          "bgnhandle name grip endhandle\n"
                          "endbody\n"
                          "bgncapture\n"
                          "bgninput name in file 9 filename pole.mot endinput\n"
                          "bgntarget object body Pole 0 0 1 endtarget\n"
                          "bgntarget object joint Pole.elbow 0 0 7 endtarget\n"
                          "endcapture\n";
// The first three values place the root, the next three turn it, and the last three are the angles
// of the elbow. Root x runs 5, 6, 8; frame 1 bends the elbow by 90 degrees and frame 2 turns the
// root instead.
const std::string kFrames = "5 0 0 0 0 0 0 0 0\n"
                            "6 0 0 0 0 0 0 0 90\n"
                            "8 0 0 0 90 0 0 0 0\n";

// Changes the first match alone: replacing "Pole" renames the body but not the capture targets. A
// missing match fails the test, so a case cannot quietly run on unchanged text.
std::string replaced(std::string text, const std::string &from, const std::string &to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::string crlf(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Reads body texts through a real file and owns the resulting body. A test that hands the body to
// an object must set the pointer to null, or TearDown frees what the object still holds.
struct Bodies : ::testing::Test {
    FakeObjWorld w;
    TempDir dir;
    QeKinBody *body = nullptr;
    void SetUp() override {
        // The tests look for warnings in the log of the fake world, so warnings are switched on
        // first.
        qeSetFlagById(QE_FLAG_WARNING);
        qeSetObjSeam(nullptr); // real leaves, deleted whole
    }
    void TearDown() override { qeKinDeleteBody(body); }
    // Frees the body of the previous read, so a segment pointer fetched earlier is dead after this
    // and has to be looked up again. The pointer is null before reading, which lets tests see that
    // a refused file sets nothing.
    int read(const std::string &text) {
        qeKinDeleteBody(body);
        body = nullptr;
        return qeKinReadBodyFile(writeFile(dir.file("pole.bod"), text).c_str(), &body);
    }
    // Searches the body read last, which must exist.
    QeKinSegment *segment(const char *name) {
        return static_cast<QeKinSegment *>(qeKinLookup(body->segments, name));
    }
};

// Compares entry by entry with a tolerance of 1e-5, as the matrices come out of sines and cosines
// in floating point.
bool near(const QeMat3 &a, const QeMat3 &b) {
    for (int i = 0; i < 9; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > 1e-5f) return false;
    return true;
}

QeMat3 identity() {
    QeMat3 m;
    qeMat3identity(&m);
    return m;
}

} // namespace

TEST_F(Bodies, AWholeFileGivesSegmentsJointsAndFrames) {
    ASSERT_EQ(read(kBody + kFrames), 0);
    EXPECT_STREQ(body->name, "Pole");
    EXPECT_EQ(body->channelCount, 9);
    EXPECT_EQ(body->frameCount, 3);
    // The root line names base.root, so the segment of that site becomes the root of the body.
    ASSERT_EQ(body->root, segment("base"));
    QeKinSegment *arm = segment("arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_STREQ(arm->inboard->name, "arm.hinge");
    EXPECT_FLOAT_EQ(arm->position.y, 1); // the top site of its parent
    // Frame 0's step is zero whatever it holds; later steps are differences.
    EXPECT_FLOAT_EQ(body->rootSteps[0].x, 0);
    // Root x goes 5, 6, 8, so the steps are 6 - 5 = 1 and 8 - 6 = 2.
    EXPECT_FLOAT_EQ(body->rootSteps[1].x, 1);
    EXPECT_FLOAT_EQ(body->rootSteps[2].x, 2);
    QeMat3 quarterZ;
    // This call takes radians while the motion data holds degrees, so the 90 in the file is
    // compared with half of pi.
    qeMat3fromEuler(0, 0, 3.14159265358979 / 2, &quarterZ);
    EXPECT_TRUE(near(arm->frames[1], quarterZ));
    EXPECT_TRUE(near(segment("base")->frames[1], identity())); // driven by no channel
    // A CRLF copy reads the same.
    ASSERT_EQ(read(crlf(kBody + kFrames)), 0);
    EXPECT_EQ(body->frameCount, 3);
    EXPECT_TRUE(near(segment("arm")->frames[1], quarterZ));
}

TEST_F(Bodies, AnglesAreDegrees) {
    QeMat3 m;
    qeKinAnglesToMat3(90, 0, 0, &m);
    QeSFVec3f y = {0, 1, 0}, turned;
    // A quarter turn about x carries the y axis onto the z axis. The absolute value below leaves
    // open which way it turns.
    qeVec3mulMat3(&m, &y, &turned);
    EXPECT_NEAR(std::fabs(turned.z), 1, 1e-6); // a quarter turn about x
    EXPECT_NEAR(turned.y, 0, 1e-6);
}

TEST_F(Bodies, FilesThatAreRefused) {
    // Apart from the first, each text is kBody with a single change, so the warning can be traced
    // to that change. The looping case joins arm.tip back to base.root, which makes base its own
    // descendant.
    const struct {
        const char *name;
        std::string text;
        const char *warning;
    } cases[] = {
        {"no body", "just words\n", "Zodevozuzu bod file seems corrupted. 0"},
        {"no name", replaced(kBody, "bgnbody name", "bgnbody called"),
         "Zodevozuzu bod file seems corrupted. 2"},
        {"a site without endsite",
         replaced(kBody, "0 1 0 0 0 0 endsite\nendsegment", "0 1 0 0 0 0\nendsegment"),
         "Zodevozuzu bod file has incorrect segment declaration."},
        {"a root site unknown", replaced(kBody, "root base.root", "root base.nowhere"),
         "Zodevozuzu bod file has incorrect root declaration."},
        {"a word of 150 characters", replaced(kBody, "Pole", std::string(150, 'P')),
         "qeKinNew: qeKinParseBody failed."},
        {"five values a frame", replaced(kBody, "file 9", "file 5"), "qeKinNew: parseCapFile failed."},
        {"a frame cut short", kBody + "1 2 3\n", "qeKinNew: qeLoadMov failed."},
        {"a tree that loops",
         replaced(kBody, "bgnhandle", "bgnjoint name back connect arm.tip base.root endjoint\nbgnhandle"),
         "Zodevozuzu bod file has incorrect tree structure."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, or a warning left by an earlier one could satisfy the check.
        w.fe.log.clear();
        // The frames follow every text, so a case fails for its own defect and not for lack of
        // motion data. In the short-frame case the three values come before the good frames.
        EXPECT_EQ(read(c.text + kFrames), -1);
        EXPECT_EQ(body, nullptr);
        EXPECT_TRUE(w.logged(c.warning)) << w.fe.lastLog();
        EXPECT_TRUE(w.fe.boxes.empty());
    }
}

TEST_F(Bodies, LooseEndsThatStillLoad) {
    // A joint naming a site the body lacks ends the joints quietly.
    ASSERT_EQ(read(replaced(replaced(kBody, "base.top arm.hinge", "base.top arm.elbow"),
                            "object joint Pole.elbow", "object body Pole") +
                   kFrames),
              0);
    // The joint was dropped, so nothing connects to the arm. The capture target is changed in the
    // same text because it named the elbow, which this body does not get.
    EXPECT_EQ(segment("arm")->inboard, nullptr);
    EXPECT_FALSE(w.logged("Zodevozuzu bod file has incorrect joint declaration."));
    // Words between the capture's targets are passed over.
    ASSERT_EQ(
        read(replaced(kBody, "bgntarget object joint", "made by hand bgntarget object joint") +
             kFrames),
        0);
    QeMat3 quarterZ;
    qeMat3fromEuler(0, 0, 3.14159265358979 / 2, &quarterZ);
    // The elbow target after the stray words still took effect, since frame 1 bends the arm.
    EXPECT_TRUE(near(segment("arm")->frames[1], quarterZ));
    // Blank lines after the motion are no frames.
    ASSERT_EQ(read(kBody + kFrames + "\n  \n\r\n"), 0);
    EXPECT_EQ(body->frameCount, 3);
    // A last frame without a line end is a frame all the same.
    ASSERT_EQ(read(kBody + kFrames.substr(0, kFrames.size() - 1)), 0);
    EXPECT_EQ(body->frameCount, 3);
    // A channel that would read past the frame's values is ignored.
    w.fe.log.clear();
    // A joint target reads three values from its channel on. With nine a frame, 7 reads 7 to 9 and
    // is the last that fits; 8 would need a tenth.
    ASSERT_EQ(read(replaced(kBody, "0 0 7 endtarget", "0 0 8 endtarget") + kFrames), 0);
    EXPECT_TRUE(w.logged("parseCapTarget: channel 8 of Pole.elbow is outside 1 to 7; it is ignored."))
        << w.fe.lastLog();
    // With its target ignored the arm has no motion and keeps the identity in each frame.
    EXPECT_TRUE(near(segment("arm")->frames[1], identity()));
    // Six values a frame move the root only.
    ASSERT_EQ(read(replaced(kBody, "file 9", "file 6") + "0 0 0 0 0 0\n1 0 0 0 0 90\n"), 0);
    // This text brings two frames of six values instead of kFrames. The elbow's channel 7 lies
    // past the sixth value, so the 90 at the end turns the root and the arm stays straight.
    EXPECT_EQ(body->frameCount, 2);
    EXPECT_TRUE(near(segment("arm")->frames[1], identity()));
    EXPECT_FALSE(near(body->rootRotations[1], identity()));
}

namespace {

// A kinematic object of the two-segment body, with bones.
struct Posed : Bodies {
    QeObj *root = nullptr;
    void SetUp() override {
        // Runs first because it resets the seam; the deleter registered at the end would be lost
        // the other way round.
        Bodies::SetUp();
        ASSERT_EQ(read(kBody + kFrames), 0);
        root = w.add(0);
        ASSERT_EQ(qeKinObjHierarchy(root, body, nullptr), 0);
        body = nullptr; // the object owns it now
        qeRegisterKinematics();
    }
    // The search also finds root itself, which is named after the root segment, so "base" gives
    // the kinematic root.
    QeObj *named(const char *name) { return qeFindQeObjByName(root, name); }
    // The transform relative to the parent object. The name has to exist in the tree.
    QeRotateTrans local(const char *name) {
        QeRotateTrans rt;
        getQeObjRT(&rt, named(name));
        return rt;
    }
};

} // namespace

TEST_F(Posed, TheTreeHasAnObjectPerSegmentAndAGreenBoneEach) {
    ASSERT_NE(named("arm"), nullptr);
    // The arm hangs directly under root because root stands for the base segment and no separate
    // object is made for it.
    EXPECT_EQ(qeGetParentQeObj(named("arm")), root);
    // The rest position of the arm is the top site of the base, at y 1.
    EXPECT_FLOAT_EQ(local("arm").t.y, 1);
    const QeObj *bone = named("arm.bone");
    ASSERT_NE(bone, nullptr);
    ASSERT_NE(bone->leaf, nullptr);
    EXPECT_EQ(bone->leaf->type, QE_LEAF_LINE); // one outboard site
    const QeMaterial &m = *static_cast<QeShapeLeaf *>(bone->leaf)->material;
    ASSERT_EQ(m.ambient_color.count, 1);
    EXPECT_FLOAT_EQ(m.ambient_color.values[0].g, 0.8f);
    EXPECT_FLOAT_EQ(m.diffuse_color.values[0].g, 1.0f);
    int frame = 0, count = 0;
    EXPECT_EQ(qeKinGetFrame(root, &frame), 0);
    EXPECT_EQ(frame, -1);
    EXPECT_EQ(qeKinGetFrameNum(root, &count), 0);
    EXPECT_EQ(count, 3);
    // The arm holds a segment but neither body nor posing state, so the getter refuses it.
    EXPECT_EQ(qeKinGetFrame(named("arm"), &frame), -1); // no kinematic root
}

TEST_F(Posed, StepsWrapBothWaysAndFramesAreChecked) {
    int frame = 0;
    // A fresh object is at -1, so the first step poses frame 0.
    EXPECT_EQ(qeKinSetNextFrame(root), 0);
    qeKinGetFrame(root, &frame);
    EXPECT_EQ(frame, 0);
    EXPECT_EQ(qeKinSetNextFrame(root), 0);
    qeKinGetFrame(root, &frame);
    EXPECT_EQ(frame, 1);
    QeMat3 quarterZ;
    qeMat3fromEuler(0, 0, 3.14159265358979 / 2, &quarterZ);
    EXPECT_TRUE(near(local("arm").r, quarterZ));
    // Frame 0 adds a zero step and frame 1 adds 6 - 5 = 1, although x is 6 in the file: the root
    // moves by differences, not to the recorded positions.
    EXPECT_FLOAT_EQ(local("base").t.x, 1); // the root moved on by frame 1's step
    // Three frames are numbered 0 to 2, so 3 is the first one refused. The checks below show that
    // frame 1 stays current.
    EXPECT_EQ(qeKinSetFrame(root, 3), -4);
    EXPECT_TRUE(w.logged("KinSetFrame: out of range (max_frame = 3)"));
    EXPECT_TRUE(w.fe.boxes.empty());
    EXPECT_EQ(w.fe.closes, 0);
    qeKinGetFrame(root, &frame);
    EXPECT_EQ(frame, 1);
}

TEST_F(Posed, TheFirstStepBackPosesTheLastFrame) {
    int frame = 0;
    EXPECT_EQ(qeKinSetPrevFrame(root), 0);
    qeKinGetFrame(root, &frame);
    // From -1 one step back gives -2, which wraps to the last of three frames.
    EXPECT_EQ(frame, 2);
    EXPECT_EQ(qeKinSetFrame(root, 0), 0);
    // The elbow angles of frame 0 are zero, so setting that frame directly straightens the arm.
    EXPECT_TRUE(near(local("arm").r, identity()));
}

TEST_F(Bodies, ASkinPieceNeedsAChildToGive) {
    ASSERT_EQ(read(kBody + kFrames), 0);
    QeObj *skin = w.add(0);
    QeObj *base = w.add(0, skin, "base");
    w.add(0, base, "basePiece");
    w.add(0, skin, "arm"); // nothing to give
    QeObj *root = w.add(0);
    // The base gets its piece, then the arm fails and the whole build with it. The body stays with
    // the fixture, which frees it in TearDown.
    EXPECT_EQ(qeKinObjHierarchy(root, body, skin), -1);
    EXPECT_TRUE(w.logged("MakeSkin: incorrect structure in QeObj tree."));
    // The body is registered after the tree is complete, so a failed tree leaves none on root.
    EXPECT_EQ(qeGetObjExtension(root, QE_EXT_KIN_BODY), nullptr);
}

TEST_F(Bodies, SkinPiecesMoveUnderTheirSegmentsKeepingTheirPlace) {
    ASSERT_EQ(read(kBody + kFrames), 0);
    QeObj *skin = w.add(0);
    QeObj *base = w.add(0, skin, "base");
    QeObj *basePiece = w.add(0, base, "basePiece");
    QeObj *arm = w.add(0, skin, "arm");
    QeObj *armPiece = w.add(0, arm, "armPiece");
    QeRotateTrans at = fakeTranslation(0, 1.5f, 0);
    setQeObjRT(armPiece, &at);
    // The transform was set directly, so the cached world transforms are dropped by hand; MakeSkin
    // would otherwise start from the old place.
    invalidateChildWRT(armPiece);
    armPiece->obj_flags &= ~uint32_t(QE_OBJ_WRT_VALID);
    w.add(0, skin, "extra");
    QeObj *root = w.add(0);
    ASSERT_EQ(qeKinObjHierarchy(root, body, skin), 0);
    body = nullptr;
    qeRegisterKinematics();
    EXPECT_EQ(qeGetParentQeObj(basePiece), root);
    // Two levels up, because the piece sits under the arm's segment object, which sits under root.
    EXPECT_EQ(qeGetParentQeObj(qeGetParentQeObj(armPiece)), root);
    QeRotateTrans world;
    getQeObjWRT(&world, armPiece);
    // The arm stands at y 1, so the piece keeps its world y of 1.5 with a local y of 0.5.
    EXPECT_FLOAT_EQ(world.t.y, 1.5f);
    // No segment is called "extra", so that object stays behind in the skin.
    EXPECT_EQ(qeFindQeObjByName(root, "extra"), nullptr);
}
