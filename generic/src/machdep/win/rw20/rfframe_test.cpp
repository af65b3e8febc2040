// rfframe_test.cpp: drawing a frame offscreen, taking a snapshot, opening and
// closing the renderer, the scene's figures and copied images.
#include "rfframe.h"

#include "camera.h"
#include "objattr.h"
#include "funsf.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "rfcamera.h"
#include "rfrecord.h"
#include "rftransfer.h"
#include "rfworld_fake.h"
#include "vrml.h"
#include "world.h"

#include <gtest/gtest.h>

#include <algorithm>

// The software GL driver keeps allocations for the life of the process; the
// suppressions name only its libraries.
extern "C" const char *__lsan_default_options() {
    return "suppressions=" QE_SOURCE_DIR "/platform/rw/lsan.supp:print_suppressions=0";
}

// Of several sky colours (a gradient from the zenith down) the first, the
// zenith's, fills the sky.
TEST(RenderFrame, DrawsTheSceneFromTheActiveCameraOverTheSky) {
    FakeRenderWorld r;
    QeSFColor sky[] = {{0, 1, 0}, {0, 0, 1}, {0, 0, 1}};
    r.world()->background.skyColor.count = 3;
    r.world()->background.skyColor.values = sky;
    r.quad(1, 0, 0);
    ASSERT_EQ(qeRenderShowWorld(r.world()), 0);
    int centre[3], corner[3];
    r.pixel(32, 32, centre);
    r.pixel(1, 1, corner);
    EXPECT_GT(centre[0], 200);
    EXPECT_LT(centre[1], 50);
    EXPECT_GT(corner[1], 200);
    EXPECT_LT(corner[0], 50);
    r.world()->background.skyColor = {};
}

// An object a script hides through its attributes leaves the picture, and
// comes back when shown again.
TEST(RenderFrame, AnObjectHiddenThroughItsAttributesIsNotDrawn) {
    FakeRenderWorld r;
    QeObj *q = r.quad(1, 0, 0);
    const struct {
        int32_t visible; // the attribute set
        bool red;        // the centre is red after
    } cases[] = {{0, false}, {1, true}};
    for (const auto &c : cases) {
        ASSERT_EQ(qeSetObjAttrbute(q, QE_ATTR_VISIBLE, &c.visible), 0);
        ASSERT_EQ(qeRenderShowWorld(r.world()), 0);
        int centre[3];
        r.pixel(32, 32, centre);
        EXPECT_EQ(centre[0] > 200, c.red) << "visible " << c.visible;
        void *value = nullptr;
        EXPECT_EQ(qeGetObjAttrbute(q, QE_ATTR_VISIBLE, &value), 0);
        EXPECT_EQ(*static_cast<int32_t *>(value), c.visible);
    }
}

namespace {
int markRow = 0; // the row the painter below marks white
void markPainter(RwDrawSurface *s) {
    std::fill_n(s->pixels + size_t(markRow) * size_t(s->stride), s->width, 0xFFFFFFFFu);
}
} // namespace

// What lies over a world that stands (a message line that scrolls) is
// painted again over the world's last frame without drawing the world: the
// painter's new mark shows and its old one is gone, and a change of the world
// waits for the next frame of it.
TEST(RenderFrame, OverlaysArePaintedAgainOverTheLastFrameAlone) {
    FakeRenderWorld r;
    const QeOverlayPainters saved = qeRenderOverlayPaintersInForce();
    QeOverlayPainters painters{};
    painters.panel = markPainter;
    qeRenderSetOverlayPainters(&painters);
    QeObj *q = r.quad(1, 0, 0);
    EXPECT_EQ(qeRenderShowOverlays(r.world()), -1) << "no frame of the world to paint over";
    markRow = 5;
    ASSERT_EQ(qeRenderShowWorld(r.world()), 0);
    const int32_t hidden = 0;
    ASSERT_EQ(qeSetObjAttrbute(q, QE_ATTR_VISIBLE, &hidden), 0);
    markRow = 10;
    ASSERT_EQ(qeRenderShowOverlays(r.world()), 0);
    int centre[3], oldMark[3], newMark[3];
    r.pixel(32, 32, centre);
    r.pixel(1, 5, oldMark);
    r.pixel(1, 10, newMark);
    EXPECT_GT(centre[0], 200) << "the world as last drawn";
    EXPECT_LT(oldMark[1], 50) << "the overlays of the last frame are gone";
    EXPECT_GT(newMark[1], 200);
    ASSERT_EQ(qeRenderShowWorld(r.world()), 0);
    r.pixel(32, 32, centre);
    EXPECT_LT(centre[0], 50) << "the next frame of the world shows its change";
    qeRenderSetOverlayPainters(nullptr);
    qeRenderSetOverlayPainters(&saved);
}

TEST(RenderFrame, AWorldWithoutActiveCameraIsNotDrawn) {
    FakeRenderWorld r;
    qeDeleteWorldCameraTable(r.world());
    EXPECT_EQ(qeRenderShowWorld(r.world()), -1);
    ASSERT_FALSE(r.w.fe.boxes.empty()); // a fatal report
    EXPECT_EQ(r.w.fe.boxes.back().text, "qeRenderShowWorld() : cannot get active camera");
}

// A world the loader is setting up, its record made and its scene not yet,
// is not drawn and is no fault: the frame that comes meanwhile waits for it.
TEST(RenderFrame, AWorldWhoseSceneIsNotMadeYetIsNotDrawnAndNoFault) {
    FakeRenderWorld r;
    RwScene *scene = r.world()->renderingRecord->scene;
    r.world()->renderingRecord->scene = nullptr;
    const size_t boxes = r.w.fe.boxes.size();
    EXPECT_EQ(qeRenderShowWorld(r.world()), -1);
    EXPECT_EQ(r.w.fe.boxes.size(), boxes) << r.w.fe.boxes.back().text;
    r.world()->renderingRecord->scene = scene;
    EXPECT_EQ(qeRenderShowWorld(r.world()), 0);
}

// The renderer cannot open a library someone else holds: the user is told
// and the caller gets -1; its close frees the library for the next opening.
TEST(RenderFrame, AFailedOpeningIsReportedAndTheCloseLetsTheNextOneOpen) {
    FakeObjWorld w;
    ASSERT_NE(RwOpen("MSWindows", nullptr), 0);
    EXPECT_EQ(qeRenderInitViewer(), -1);
    ASSERT_FALSE(w.fe.boxes.empty()); // a fatal report
    EXPECT_EQ(w.fe.boxes.back().text,
              "qeRenderInitViewer() : Error opening the renderWare library");
    RwClose();
    EXPECT_EQ(qeRenderInitViewer(), 0);
    EXPECT_EQ(qeRenderCloseViewer(), 0);
    EXPECT_EQ(RwClose(), 0) << "the renderer's close closed the library";
    EXPECT_EQ(qeRenderInitViewer(), 0);
    EXPECT_EQ(qeRenderCloseViewer(), 0);
}

TEST(RenderFrame, SnapshotNeedsAPersonAndClearsBlackSkyToDarkGrey) {
    FakeRenderWorld r;
    QeObj *camera = r.world()->cameraTable->pDefaultCamera;
    QeSFImage image{};
    EXPECT_EQ(qeRFtakeSnapshot(camera, &image), -1);
    EXPECT_EQ(image.width, 0);

    r.world()->personRoot = r.w.add(qeGEvrmlGroup);
    r.w.instance.viewportX = 0;
    r.w.instance.viewportWidth = 200;
    r.w.instance.viewportHeight = 200;
    ASSERT_EQ(qeRFtakeSnapshot(camera, &image), 0);
    EXPECT_EQ(image.width, 128);
    EXPECT_EQ(image.components, 3);
    EXPECT_EQ(r.w.instance.viewportWidth, 200); // the viewport is given back
    RwRaster *raster = RwGetTextureRaster(qeRFgetSnapshotTexture(&image));
    ASSERT_NE(raster, nullptr);
    const std::uint32_t p = RwGetRasterPixels(raster)[64 * 128 + 64];
    EXPECT_NEAR(int(p & 0xff), 5, 1);
    EXPECT_NEAR(int(p >> 8 & 0xff), 5, 1);
    int x, y, w, h;
    qeRwGetViewport(&x, &y, &w, &h);
    EXPECT_EQ(w, 200);
    r.world()->personRoot = nullptr;
}

// The scene's figures: every clump, its polygons, and those of shapes that
// show a picture.
TEST(RenderFrame, StatisticsCountTheScenesClumpsPolygonsAndTexturedOnes) {
    FakeRenderWorld r;
    r.quad(1, 0, 0);
    ASSERT_EQ(qeRFgetStatistics(r.world()), 0);
    const int clumps = r.world()->statClumps, polygons = r.world()->statPolygons;
    EXPECT_GT(polygons, 0);
    EXPECT_EQ(r.world()->statTexturedPolygons, 0);
    QeObj *pictured = r.quad(0, 1, 0, 1, -1);
    const int more = RwGetClumpNumPolygons(qeRwGetLeafClump(pictured->leaf));
    ASSERT_GT(more, 0);
    // Only whether the shape names a picture is counted, not the picture.
    int stand = 0;
    auto *shape = static_cast<QeShapeLeaf *>(pictured->leaf);
    shape->texture->picture = reinterpret_cast<QeUrlHash *>(&stand);
    ASSERT_EQ(qeRFgetStatistics(r.world()), 0);
    shape->texture->picture = nullptr;
    EXPECT_EQ(r.world()->statClumps, clumps + 1);
    EXPECT_EQ(r.world()->statPolygons, polygons + more);
    EXPECT_EQ(r.world()->statTexturedPolygons, more);
}

// A copy of an image keeps its pixels when the original changes.
TEST(RenderFrame, ACopiedImageIsItsOwnAndNoImageIsReported) {
    FakeRenderWorld r;
    RwRaster *raster = RwCreateRaster(2, 1);
    RwGetRasterPixels(raster)[1] = 0xff00ff00u;
    RwTexture *original = RwCreateTexture(raster);
    RwTexture *copy = nullptr;
    ASSERT_EQ(qeRFcopyImage(&copy, original), 0);
    ASSERT_NE(copy, nullptr);
    RwRaster *copied = RwGetTextureRaster(copy);
    ASSERT_NE(copied, raster);
    RwGetRasterPixels(raster)[1] = 0;
    EXPECT_EQ(RwGetRasterWidth(copied), 2);
    EXPECT_EQ(RwGetRasterPixels(copied)[1], 0xff00ff00u);
    EXPECT_EQ(qeRFdeleteImage(copy), 0);
    EXPECT_EQ(qeRFdeleteImage(original), 0);
    EXPECT_EQ(qeRFcopyImage(&copy, nullptr), -1);
    EXPECT_EQ(r.w.fe.boxes.back().text, "qeRFcopyImage() : cannot get raster");
}
