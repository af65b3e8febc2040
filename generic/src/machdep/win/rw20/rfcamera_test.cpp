// rfcamera_test.cpp: view window, clipping, projection, levels of detail, the
// scene model's camera forwarders and the person's body shown and hidden.
#include "rfcamera.h"

#include "camera.h"
#include "mwworldrec.h"
#include "objext.h"
#include "objtrans.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "rfbuild.h"
#include "rfframe.h"
#include "rfleaf_fake.h"
#include "rfrecord.h"
#include "rfworld_fake.h"
#include "vrml.h"
#include "world.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

QeObj *defaultCamera(FakeRenderWorld &r) {
    return r.world()->cameraTable->pDefaultCamera;
}

} // namespace

TEST(RenderCamera, ViewWindowFollowsTheViewportForFrameAndQueryAlike) {
    FakeRenderWorld r;
    struct Case {
        int w, h;
        float angle, ww, wh;
    } cases[] = {{400, 300, 0.785398f, 0.55228f, 0.41421f},
                 {1, 1, 0.785398f, 1.0f, 1.0f},
                 {400, 300, 1.0f, 0.72840f, 0.54630f},
                 // No usable angle: none, a speck, half a turn and more, beyond a float.
                 {400, 300, -1.0f, 0.55228f, 0.41421f},
                 {400, 300, 1e-30f, 0.55228f, 0.41421f},
                 {400, 300, float(M_PI), 0.55228f, 0.41421f},
                 {400, 300, 3e38f, 0.55228f, 0.41421f},
                 {400, 300, INFINITY, 0.55228f, 0.41421f}};
    for (const Case &c : cases) {
        qeRwSetViewport(0, 0, c.w, c.h);
        static_cast<QePerspectiveCamera *>(defaultCamera(r)->leaf)->heightAngle = c.angle;
        float qw = 0, qh = 0, fw = 0, fh = 0;
        ASSERT_EQ(qeRenderGetCameraViewWindow(defaultCamera(r), &qw, &qh), 0);
        ASSERT_NE(qeRwGetCamera(r.world()), nullptr);
        RwGetCameraViewwindow(qeRwGetCamera(r.world()), &fw, &fh);
        EXPECT_NEAR(qw, c.ww, 1e-4) << c.w;
        EXPECT_NEAR(qh, c.wh, 1e-4) << c.w;
        EXPECT_FLOAT_EQ(fw, qw);
        EXPECT_FLOAT_EQ(fh, qh);
    }
}

// A parallel view whose height makes no window in the viewport (none, below
// none, not a number, or one that overflows across a wide viewport) takes the
// default height 2, and the shared camera is set up from it.
TEST(RenderCamera, AParallelViewOfAnUnusableHeightTakesTheDefault) {
    FakeRenderWorld r;
    QeObj *obj = r.w.add(qeGEvrmlOrthographicCamera);
    auto *lens = QeNewOrthographicCamera();
    qeAddLeaf(obj, 0, lens);
    struct Case {
        int w, h;     // viewport
        float height; // the camera's
        float ww, wh; // the view window
    } cases[] = {{400, 200, 4, 4, 2},
                 {400, 200, 1e-5f, 1e-5f, 5e-6f},
                 {400, 200, 1e10f, 1e10f, 5e9f},
                 {400, 200, 0, 2, 1},
                 {400, 200, -3, 2, 1},
                 {400, 200, std::nanf(""), 2, 1},
                 {400, 200, 1e-20f, 2, 1},
                 {400, 200, 1e30f, 2, 1},
                 {4000, 2, 3e38f, 2000, 1}};
    for (const Case &c : cases) {
        qeRwSetViewport(0, 0, c.w, c.h);
        lens->height = c.height;
        float ww = 0, wh = 0;
        ASSERT_EQ(qeRenderGetCameraViewWindow(obj, &ww, &wh), 0) << c.height;
        EXPECT_FLOAT_EQ(ww, c.ww) << c.height;
        EXPECT_FLOAT_EQ(wh, c.wh) << c.height;
        EXPECT_NE(qeRwGetCameraFromQeLeaf(lens), nullptr) << c.height;
    }
    EXPECT_FALSE(rwReported(r, "cannot set view window"));
}

TEST(RenderCamera, ClippingDefaultsVisibilityLimitAndFog) {
    FakeRenderWorld r;
    float n = 0, f = 0;
    ASSERT_EQ(qeRenderGetCameraNearClipping(defaultCamera(r), &n), 0);
    ASSERT_EQ(qeRenderGetCameraFarClipping(defaultCamera(r), &f), 0);
    EXPECT_FLOAT_EQ(n, 0.3f);
    EXPECT_FLOAT_EQ(f, 1e8f);
    r.world()->navigationInfo.visibilityLimit = 50;
    qeRenderGetCameraFarClipping(defaultCamera(r), &f);
    EXPECT_FLOAT_EQ(f, 50);
    QeFog fog{};
    fog.visibilityRange = 20;
    RwScene *scene = r.world()->renderingRecord->scene;
    RwSetSceneFogRecord(scene, &fog);
    qeRenderGetCameraFarClipping(defaultCamera(r), &f);
    EXPECT_FLOAT_EQ(f, 20);
    EXPECT_EQ(RwGetSceneFog(scene), RW_FOG_ON);
    RwSetSceneFogRecord(scene, nullptr);
}

// Distances beyond a float leave the renderer's own, where the camera was
// refused and no frame drawn: a camera's near and far, the world's
// visibility limit and a fog's range (no fog then).
TEST(RenderCamera, DistancesBeyondAFloatLeaveTheRenderersOwn) {
    FakeRenderWorld r;
    auto *lens = static_cast<QePerspectiveCamera *>(defaultCamera(r)->leaf);
    lens->nearDistance = INFINITY;
    lens->farDistance = INFINITY;
    r.world()->navigationInfo.visibilityLimit = INFINITY;
    QeFog fog{};
    fog.visibilityRange = INFINITY;
    RwScene *scene = r.world()->renderingRecord->scene;
    RwSetSceneFogRecord(scene, &fog);
    float n = 0, f = 0;
    ASSERT_EQ(qeRenderGetCameraNearClipping(defaultCamera(r), &n), 0);
    ASSERT_EQ(qeRenderGetCameraFarClipping(defaultCamera(r), &f), 0);
    EXPECT_FLOAT_EQ(n, 0.3f);
    EXPECT_FLOAT_EQ(f, 1e8f);
    EXPECT_EQ(RwGetSceneFog(scene), RW_FOG_OFF);
    EXPECT_FALSE(rwReported(r, "cannot set camera"));
    RwSetSceneFogRecord(scene, nullptr);
}

TEST(RenderCamera, ProjectsAheadToTheCentreAndBehindOutOfView) {
    FakeRenderWorld r;
    qeRwSetViewport(0, 0, 400, 300);
    int x = -1, y = -1, in = -1;
    const QeSFVec3f ahead{0, 0, 0}, behind{0, 0, 20};
    ASSERT_EQ(qeRenderProjectPoint(r.world(), &ahead, &x, &y, &in), 0);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 150);
    EXPECT_EQ(in, 1);
    ASSERT_EQ(qeRenderProjectPoint(r.world(), &behind, &x, &y, &in), 0);
    EXPECT_EQ(in, 0);
    EXPECT_EQ(qeRenderProjectPoint(nullptr, &ahead, &x, &y, &in), -1);
}

namespace {

// An LOD object with ranges, children and its level word.
QeObj *lodObject(FakeRenderWorld &r, std::initializer_list<float> ranges, int children, int level) {
    QeObj *lod = r.w.add(qeGEvrmlLOD);
    auto *rec = qeNew<QeLOD>();
    rec->range.count = int(ranges.size());
    rec->range.values = qeNew<float>(ranges.size());
    std::copy(ranges.begin(), ranges.end(), rec->range.values);
    qeRegisterObjExtension(lod, QE_EXT_LOD, rec);
    for (int i = 0; i < children; ++i)
        r.w.add(qeGEvrmlGroup, lod);
    auto *word = qeNew<int32_t>();
    *word = level;
    qeRegisterObjExtension(lod, QE_EXT_WHICH_CHILD, word);
    qeAddQeObjToQeMFObj(&r.world()->lodObjs, lod);
    return lod;
}

int levelOf(const QeObj *lod) {
    return *static_cast<int32_t *>(qeGetObjExtension(lod, QE_EXT_WHICH_CHILD));
}

} // namespace

TEST(RenderCamera, LodStepsFartherOnlyPastTheMarginAndBackAtOnce) {
    FakeRenderWorld r;
    QeObj *lod = lodObject(r, {10, 20}, 3, 0);
    const QeSFVec3f dir{0, 0, -1};
    struct Step {
        float distance;
        int level;
    } steps[] = {{10.5f, 0}, {11, 1}, {10.5f, 1}, {9.9f, 0}, {25, 2}};
    for (const Step &s : steps) {
        const QeSFVec3f eye{0, 0, s.distance};
        qeRwEvalLOD(lod, &eye, &dir, 1);
        EXPECT_EQ(levelOf(lod), s.level) << s.distance;
    }
}

TEST(RenderCamera, EachFrameExaminesTenLodObjectsOnFromWhereTheLastStopped) {
    FakeRenderWorld r;
    std::vector<QeObj *> lods;
    for (int i = 0; i < 25; ++i)
        lods.push_back(lodObject(r, {1000}, 2, 0)); // the eye stays at level 0: no change
    // An examined object has its world transform computed, which the cache flag shows.
    auto examined = [&] {
        for (QeObj *o : lods)
            o->obj_flags &= ~QE_OBJ_WRT_VALID;
        qeRwEvalAllLOD(r.world());
        std::vector<int> seen;
        for (int i = 0; i < 25; ++i)
            if (lods[i]->obj_flags & QE_OBJ_WRT_VALID) seen.push_back(i);
        return std::make_pair(seen.front(), seen.back());
    };
    examined(); // wherever an earlier test left the cursor, it is at 10, 20 or 0 now...
    while (examined().first != 0) {
    }
    EXPECT_EQ(examined(), std::make_pair(10, 19));
    EXPECT_EQ(examined(), std::make_pair(20, 24));
    EXPECT_EQ(examined(), std::make_pair(0, 9));
}

// What the scene model asks of the renderer through its camera forwarders:
// the viewport, the active camera's view window and clipping distances.
TEST(RenderCamera, TheScenesForwardersAnswerWhatTheRendererKnows) {
    FakeRenderWorld r;
    QeWorld *world = r.world();
    ASSERT_EQ(qeSetViewportRect(world, 0, 0, 400, 300), 0);
    for (auto get : {qeGetViewportRect, qeGetViewportRect2}) {
        int x = -1, y = -1, w = 0, h = 0;
        ASSERT_EQ(get(world, &x, &y, &w, &h), 0);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(w, 400);
        EXPECT_EQ(h, 300);
    }
    float w = 0, h = 0, expectedW = 0, expectedH = 0;
    ASSERT_EQ(qeRenderGetCameraViewWindow(defaultCamera(r), &expectedW, &expectedH), 0);
    ASSERT_EQ(qeGetActiveCameraViewWindow(world, &w, &h), 0);
    EXPECT_FLOAT_EQ(w, expectedW);
    EXPECT_FLOAT_EQ(h, expectedH);
    EXPECT_NE(w, h) << "a 4:3 view";
    world->navigationInfo.visibilityLimit = 50;
    float nearest = 0, farthest = 0, activeFar = 0;
    ASSERT_EQ(qeGetCameraNearClipping(defaultCamera(r), &nearest), 0);
    ASSERT_EQ(qeGetCameraFarClipping(defaultCamera(r), &farthest), 0);
    ASSERT_EQ(qeGetActiveCameraFarClipping(world, &activeFar), 0);
    EXPECT_FLOAT_EQ(nearest, 0.3f);
    EXPECT_FLOAT_EQ(farthest, 50);
    EXPECT_FLOAT_EQ(activeFar, 50);
    world->navigationInfo.visibilityLimit = 0;
}

// The person's own body leaves the picture and comes back in mode 1; mode 0
// leaves the shapes alone. A world without a person answers -1.
TEST(RenderCamera, ThePersonsBodyIsShownAndHiddenInModeOne) {
    FakeRenderWorld r;
    EXPECT_EQ(qeHidePersonBody(1), -1);
    EXPECT_EQ(qeShowPersonBody(1, 1), -1);
    r.world()->personRoot = r.quad(1, 0, 0);
    const struct {
        bool show;     // show, else hide
        int mode;      // the mode passed
        bool redAfter; // the body is drawn after
    } steps[] = {{false, 0, true}, {false, 1, false}, {true, 0, false}, {true, 1, true}};
    for (const auto &s : steps) {
        ASSERT_EQ(s.show ? qeShowPersonBody(s.mode, 2.5f) : qeHidePersonBody(s.mode), 0);
        ASSERT_EQ(qeRenderShowWorld(r.world()), 0);
        int centre[3];
        r.pixel(32, 32, centre);
        EXPECT_EQ(centre[0] > 200, s.redAfter) << (s.show ? "show" : "hide") << " mode " << s.mode;
    }
    EXPECT_FLOAT_EQ(r.w.instance.viewParam, 2.5f);
    r.world()->personRoot = nullptr;
}
