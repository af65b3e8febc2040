// rfbuild_test.cpp: scene building and rebuilding, Switch and LOD construction,
// switching only the shapes of a tree, the construction flag, the box wire.
#include "rfbuild.h"
#include "rfcamera.h"

#include "boundcube.h"
#include "funmf.h"
#include "mwsund.h"
#include "objext.h"
#include "objtrans.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "rfframe.h"
#include "rfleaf_fake.h"
#include "rftransfer.h"
#include "rfworld_fake.h"
#include "soundseam_fake.h"
#include "vrml.h"
#include "world.h"
#include "worldnodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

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

namespace {

const float kOutOfRange = std::numeric_limits<float>::infinity(); // a file's 1e39, read

// Shapes whose builders the layer refuses: a size or a point out of range.
QeObj *coneOfHugeHeight(FakeRenderWorld &r) {
    // Its bottom is built before its side fails: that goes too.
    return fakeShape(r, {fakeDisc(QE_LEAF_CONE_BOTTOM, 1, 2), fakeConeSide(1, kOutOfRange)},
                     qeGEvrmlCone);
}
QeObj *cylinderOfHugeRadius(FakeRenderWorld &r) {
    return fakeShape(r, {fakeCylinderSide(kOutOfRange, 2)}, qeGEvrmlCylinder);
}
QeObj *sphereOfHugeRadius(FakeRenderWorld &r) {
    return fakeShape(r, {fakeSphere(kOutOfRange)}, qeGEvrmlSphere);
}
QeObj *faceSetWithAFarPoint(FakeRenderWorld &r) {
    QeObj *obj = fakeFaceSet(r, {{0, 0, 0}, {1, kOutOfRange, 0}, {1, 1, 0}}, {{0, 1, 2}});
    obj->node.vrmlType = qeGEvrmlIndexedFaceSet;
    return obj;
}
QeObj *gridWithAFarHeight(FakeRenderWorld &r) {
    QeObj *obj = fakeGrid(r, 2, 2, {0, kOutOfRange, 0, 0});
    obj->node.vrmlType = qeGEvrmlElevationGrid;
    return obj;
}
// A Transform at 3e38 under another at 3e38: each finite, their sum not.
// The inner one, and the sphere under it, cannot be placed.
QeObj *transformThatOverflows(FakeRenderWorld &r) {
    QeObj *outer = r.w.add(qeGEvrmlTransform);
    QeObj *inner = r.w.add(qeGEvrmlTransform, outer);
    const QeRotateTrans far = fakeTranslation(3e38f, 0, 0);
    setQeObjRT(outer, &far);
    setQeObjRT(inner, &far);
    fakeShape(r, {fakeSphere(1)}, 0, inner);
    return inner;
}
QeObj *extrusionWithAFarSpine(FakeRenderWorld &r) {
    QeObj *obj = fakeExtrusion(r, {{1, 1}, {1, -1}, {-1, -1}}, {{0, 0, 0}, {0, kOutOfRange, 0}});
    obj->node.vrmlType = qeGEvrmlExtrusion;
    return obj;
}

bool anyLeafBuilt(const QeObj *obj) {
    for (const QeLeaf *l = obj->leaf; l; l = l->next)
        if (l->rendering) return true;
    return false;
}

} // namespace

// A shape the renderer cannot build takes nothing else down with it: what
// its builder made goes, the walk builds the rest of the world, and one line
// names the node and its line. No fatal box, which would close the browser.
TEST(RenderBuild, AShapeThatCannotBeBuiltIsLeftOutAndTheRestIsBuilt) {
    const struct {
        QeObj *(*make)(FakeRenderWorld &); // the shape
        const char *said;                  // the line that tells of it
    } cases[] = {
        {coneOfHugeHeight, "The Cone at line 7 cannot be drawn: the world is shown without it."},
        {cylinderOfHugeRadius,
         "The Cylinder at line 7 cannot be drawn: the world is shown without it."},
        {sphereOfHugeRadius,
         "The Sphere at line 7 cannot be drawn: the world is shown without it."},
        {faceSetWithAFarPoint,
         "The IndexedFaceSet at line 7 cannot be drawn: the world is shown without it."},
        {gridWithAFarHeight,
         "The ElevationGrid at line 7 cannot be drawn: the world is shown without it."},
        {extrusionWithAFarSpine,
         "The Extrusion at line 7 cannot be drawn: the world is shown without it."},
        {transformThatOverflows,
         "The Transform at line 7 cannot be drawn: the world is shown without it."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.said);
        FakeRenderWorld r;
        QeObj *bad = c.make(r);
        bad->line = 7;
        QeObj *good = fakeShape(r, {fakeSphere(1)});
        QeWorld *world = r.world();
        ASSERT_EQ(qeRenderBuildWorld(world), 0);
        EXPECT_FALSE(anyLeafBuilt(bad));
        ASSERT_NE(qeRwGetLeafClump(good->leaf), nullptr);
        EXPECT_EQ(RwGetSceneNumClumps(qeRwGetScene(world)), 1);
        EXPECT_EQ(std::count(r.w.fe.log.begin(), r.w.fe.log.end(), c.said), 1);
        EXPECT_TRUE(r.w.fe.boxes.empty());
        EXPECT_EQ(r.w.fe.closes, 0);
        EXPECT_TRUE(bad->obj_flags & QE_OBJ_LEFT_OUT);
        EXPECT_FALSE(good->obj_flags & QE_OBJ_LEFT_OUT);
        EXPECT_EQ(qeWorldBuiltNothing(world), 0);
    }
}

// A world whose every shape the renderer left out shows nothing, whatever
// else it holds (a light is built): its load ends as one that built no shape
// does. One shape built is enough to show; a rebuild that builds the shape
// takes its mark away.
TEST(RenderBuild, AWorldOfShapesNoneOfWhichCanBeBuiltShowsNothing) {
    const struct {
        bool withGoodShape; // a sphere that can be built beside the cone
        int builtNothing;   // qeWorldBuiltNothing after
    } cases[] = {{false, 1}, {true, 0}};
    for (const auto &c : cases) {
        FakeRenderWorld r;
        QeObj *cone = coneOfHugeHeight(r);
        auto *light = static_cast<QeLightLeaf *>(qeNewShape(QE_LEAF_POINT_LIGHT));
        light->on = 1, light->intensity = 1, light->color = {1, 1, 1};
        qeAddLeaf(r.w.add(qeGEvrmlTransform), 0, light);
        if (c.withGoodShape) fakeShape(r, {fakeSphere(1)});
        ASSERT_EQ(qeRenderBuildWorld(r.world()), 0);
        EXPECT_EQ(qeWorldBuiltNothing(r.world()), c.builtNothing) << c.withGoodShape;
        static_cast<QeConeSide *>(cone->leaf->next)->height = 2;
        ASSERT_EQ(qeRenderReinitWorld(r.world()), 0);
        EXPECT_FALSE(cone->obj_flags & QE_OBJ_LEFT_OUT);
        EXPECT_EQ(qeWorldBuiltNothing(r.world()), 0);
    }
}
