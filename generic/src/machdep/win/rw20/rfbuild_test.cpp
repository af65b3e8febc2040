// rfbuild_test.cpp: scene building and rebuilding, Switch and LOD construction,
// switching only the shapes of a tree, the construction flag, the box wire.
#include "rfbuild.h"
#include "rfcamera.h"

#include "boundcube.h"
#include "funmf.h"
#include "mwsund.h"
#include "objext.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "rfframe.h"
#include "rfleaf_fake.h"
#include "rftransfer.h"
#include "rfworld_fake.h"
#include "soundseam_fake.h"
#include "vrml.h"
#include "world.h"

#include <gtest/gtest.h>

namespace {

void setChoice(QeObj *obj, int choice) {
    auto *word = qeNew<int32_t>();
    *word = choice;
    qeRegisterObjExtension(obj, QE_EXT_WHICH_CHILD, word);
}

bool shown(const QeObj *o) {
    return o->obj_flags & QE_OBJ_VISIBLE;
}

} // namespace

TEST(RenderBuild, SwitchShowingAllShowsVrml1ChildrenOfAVrml1SwitchOnly) {
    FakeRenderWorld r;
    struct Case {
        int dialect;
        bool expectShown;
    } cases[] = {{2, true}, {1, false}};
    for (const Case &c : cases) {
        QeObj *sw = r.w.add(qeGEvrmlSwitch);
        sw->node.versionType = c.dialect;
        setChoice(sw, -3);
        QeObj *a = r.quad(1, 0, 0, 1, 0, sw), *b = r.quad(0, 1, 0, 1, 0, sw);
        a->node.versionType = b->node.versionType = c.dialect;
        ASSERT_EQ(qeRenderConstructPartInViewer(sw), 0);
        EXPECT_EQ(shown(a), c.expectShown);
        EXPECT_EQ(shown(b), c.expectShown);
    }
}

TEST(RenderBuild, SwitchWithoutChoiceWordShowsNothing) {
    FakeRenderWorld r;
    QeObj *sw = r.w.add(qeGEvrmlSwitch);
    QeObj *a = r.quad(1, 0, 0, 1, 0, sw);
    ASSERT_EQ(qeRenderConstructPartInViewer(sw), 0);
    EXPECT_FALSE(shown(a));
}

// A choice made while the Switch was hidden is the one shown with it.
TEST(RenderBuild, ShowingASwitchShowsTheChoiceMadeWhileItWasHidden) {
    FakeRenderWorld r;
    QeObj *sw = r.w.add(qeGEvrmlSwitch);
    setChoice(sw, 0);
    QeObj *a = r.quad(1, 0, 0, 1, 0, sw), *b = r.quad(0, 1, 0, 1, 0, sw);
    ASSERT_EQ(qeRenderConstructPartInViewer(sw), 0);
    qeRenderSetObjState(sw, 1);
    ASSERT_TRUE(shown(a));
    qeRenderSetObjState(sw, 0);
    EXPECT_FALSE(shown(a));
    *static_cast<int32_t *>(qeGetObjExtension(sw, QE_EXT_WHICH_CHILD)) = 1;
    qeRenderSetObjState(sw, 1);
    EXPECT_FALSE(shown(a));
    EXPECT_TRUE(shown(b));
}

TEST(RenderBuild, LodWithAsManyRangesAsChildrenWarnsAndHidesThem) {
    FakeRenderWorld r;
    QeObj *lod = r.w.add(qeGEvrmlLOD);
    auto *rec = qeNew<QeLOD>();
    rec->range.count = 3;
    rec->range.values = qeNew<float>(3);
    qeRegisterObjExtension(lod, QE_EXT_LOD, rec);
    QeObj *kids[3];
    for (QeObj *&k : kids)
        k = r.quad(1, 1, 1, 1, 0, lod);
    EXPECT_EQ(qeRenderConstructPartInViewer(lod), 0);
    EXPECT_TRUE(r.w.logged("qeRenderConstructPartInViewer() : number of LOD range or children is wrong"));
    for (QeObj *k : kids)
        EXPECT_FALSE(shown(k));
}

TEST(RenderBuild, ObjectWithChildrenBuildsOnlyItsChildren) {
    FakeRenderWorld r;
    auto textLeaf = [](QeObj *obj) {
        auto *text = static_cast<QeAsciiText *>(qeNewShape(QE_LEAF_ASCII_TEXT));
        qeInitFontStyle(&text->font, 1);
        qeGFaddMFString(&text->strings, qeStrdup("a"));
        fakeMaterial(text->material, {1, 1, 1});
        qeAddLeaf(obj, 0, text);
        return text;
    };
    QeObj *parent = r.w.add(qeGEvrmlTransform);
    QeAsciiText *parentText = textLeaf(parent);
    QeObj *child = r.w.add(qeGEvrmlShape, parent);
    child->node.versionType = 1;
    QeAsciiText *childText = textLeaf(child);
    ASSERT_EQ(qeRenderConstructPartInViewer(parent), 0);
    EXPECT_EQ(parentText->rendering, nullptr);
    EXPECT_NE(childText->rendering, nullptr);
}

TEST(RenderBuild, FlatObjectGetsAThinBoxWire) {
    FakeRenderWorld r;
    QeObj *obj = r.w.add(qeGEvrmlShape);
    QePointSet *points = static_cast<QePointSet *>(qeNewShape(QE_LEAF_POINT_SET));
    qeAddLeaf(obj, 0, points);
    points->coord = qeNew<QeMFVec3f>();
    points->coord->count = 2;
    points->coord->values = qeNew<QeSFVec3f>(2);
    points->coord->values[1] = {2, 0, 4}; // flat along y
    ASSERT_EQ(qeRenderSetBoundingBoxInViewer(obj), 0);
    auto *wire = static_cast<RwClump *>(qeGetObjExtension(obj, QE_EXT_BOUNDING_BOX));
    ASSERT_NE(wire, nullptr);
    EXPECT_EQ(RwGetClumpNumVertices(wire), 16);
    EXPECT_EQ(RwGetClumpNumPolygons(wire), 12);
    RwV3d low{}, high{};
    RwGetClumpVertex(wire, 1, &low);
    RwGetClumpVertex(wire, 8, &high);
    EXPECT_NEAR(high.y - low.y, 0.01f, 1e-6);
    EXPECT_NEAR(high.x - low.x, 2, 1e-6);
    EXPECT_EQ(RwGetClumpData(wire), obj);
}

TEST(RenderBuild, HidingASoundObjectSilencesItsSoundAndShowingLetsItPlay) {
    FakeSoundSeam sounds; // outlives the world, whose leaves delete their sources through it
    FakeRenderWorld r;
    qeGFregisterSoundFieldAccess(); // the Sound leaf's deleter
    QeObj *obj = r.w.add(qeGEvrmlSound);
    QeMwSound *sound = qeGFnewQeMwSound();
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(sound->source, nullptr);
    qeAddLeaf(obj, 0, sound);
    qeRenderSetObjState(obj, 0);
    EXPECT_EQ(sound->source->playState, QE_SOUND_HIDDEN);
    EXPECT_FALSE(shown(obj));
    qeRenderSetObjState(obj, 1);
    EXPECT_EQ(sound->source->playState, QE_SOUND_IDLE);
    EXPECT_TRUE(shown(obj));
}

// The person's shapes are switched without its other parts: the shapes of a
// tree go off and on, a Switch's unchosen child stays hidden either way.
TEST(RenderBuild, SwitchingOnlyTheShapesOfATreeFollowsItsSwitches) {
    FakeRenderWorld r;
    QeObj *root = r.w.add(qeGEvrmlTransform);
    QeObj *a = r.quad(1, 0, 0, 1, 0, root);
    QeObj *sw = r.w.add(qeGEvrmlSwitch, root);
    setChoice(sw, 1);
    QeObj *b = r.quad(0, 1, 0, 1, 0, sw), *c = r.quad(0, 0, 1, 1, 0, sw);
    ASSERT_EQ(qeRenderConstructPartInViewer(root), 0);
    qeRenderSetObjState(root, 1);
    ASSERT_TRUE(shown(a) && shown(c) && !shown(b));
    qeRenderSetObjShapeState(root, 0);
    EXPECT_FALSE(shown(a));
    EXPECT_FALSE(shown(c));
    EXPECT_FALSE(shown(b));
    qeRenderSetObjShapeState(root, 1);
    EXPECT_TRUE(shown(a));
    EXPECT_TRUE(shown(c));
    EXPECT_FALSE(shown(b)) << "the unchosen child";
}

// The construction flag reads 0 while a world is built, 1 after, and 0 for a
// world with no rendering record.
TEST(RenderBuild, TheConstructionFlagFollowsTheBuild) {
    FakeRenderWorld r;
    QeWorld *world = &r.w.world;
    ASSERT_EQ(qeRenderBeginConstruction(world), 0);
    EXPECT_EQ(qeRenderGetConstructionFlag(world), 0);
    ASSERT_EQ(qeRenderEndConstruction(world), 0);
    EXPECT_EQ(qeRenderGetConstructionFlag(world), 1);
    QeWorld bare{};
    EXPECT_EQ(qeRenderGetConstructionFlag(&bare), 0);
    EXPECT_EQ(qeRenderEndConstruction(&bare), 0);
}

// Rebuilding a world's scene from scratch gives it a new scene holding every
// shape again, each leaf with its new clump; the world draws as before.
TEST(RenderBuild, RebuildingTheWorldBuildsEveryShapeIntoANewScene) {
    FakeRenderWorld r;
    QeObj *ball = fakeShape(r, {fakeSphere(1)});
    QeObj *group = r.w.add(qeGEvrmlTransform);
    QeObj *inner = fakeShape(r, {fakeSphere(2)}, 0, group);
    QeWorld *world = &r.w.world;
    ASSERT_EQ(qeRenderBuildWorld(world), 0);
    ASSERT_EQ(RwGetSceneNumClumps(qeRwGetScene(world)), 2);
    ASSERT_EQ(qeRenderReinitWorld(world), 0);
    ASSERT_NE(world->renderingRecord, nullptr);
    EXPECT_EQ(RwGetSceneNumClumps(qeRwGetScene(world)), 2);
    for (QeObj *o : {ball, inner}) {
        RwClump *clump = qeRwGetLeafClump(o->leaf);
        ASSERT_NE(clump, nullptr);
        EXPECT_GT(RwGetClumpNumPolygons(clump), 0);
    }
}
