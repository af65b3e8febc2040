// rfbackground_test.cpp: the background cube, its place every frame, and
// where a backdrop image lies.
#include "rfbackground.h"

#include "mwworldrec.h"
#include "rfcamera.h"
#include "rfframe.h"
#include "rfrecord.h"
#include "qewwwurl.h"
#include "rwimagefile_fake.h"
#include "urlhash.h"
#include "world.h"
#include "rfworld_fake.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Gives the background's field one picture entry.
void addPicture(FakeRenderWorld &r, MFUrlHash *field, const char *name) {
    // Makes a 2 x 2 bitmap under the given name and enters it in the world's URL cache, so a
    // UrlCache must exist before this is called.
    QeUrlHash *entry =
        qeNewUrlHashEntry(r.w.world.urlHash, (std::string("file:///") + name).c_str(),
                          rwFakeFile(name, rwFakeBmp(2, 2, {0xff0000, 0xff00, 0xff, 0})).c_str(),
                          QE_MIME_BMP, QE_URL_NO_BASE);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_NE(entry, nullptr);
    qeGFaddMFUrlHash(field, entry);
}

// The world's URL cache for one test.
struct UrlCache {
    QeWorld *world;
    // Declare it after the FakeRenderWorld: locals are destroyed in reverse order, so the cache
    // goes while its world still exists.
    explicit UrlCache(QeWorld *w) : world(w) { qeNewUrlHash(QE_URL_HASH_SIZE, &world->urlHash); }
    ~UrlCache() {
        qeDeleteUrlHash(world->urlHash);
        world->urlHash = nullptr;
    }
};

// Borrowed from the record, which must exist; null while no cube has been built.
RwClump *cubeOf(FakeRenderWorld &r) {
    return r.world()->renderingRecord->backgroundCube;
}

// A VRML 2.0 background of a front and a back picture, made into its cube.
void setFrontAndBack(FakeRenderWorld &r) {
    QeBackground &bg = r.world()->background;
    // Version 1 with an image type of 0 makes usesBackdrop() choose the cube.
    bg.base.node.versionType = 1;
    addPicture(r, &bg.frontUrl, "front.bmp");
    addPicture(r, &bg.backUrl, "back.bmp");
    // Callers check HasFatalFailure() after this helper, since its ASSERTs cannot stop them.
    ASSERT_EQ(qeRenderSetWorldBackground(r.world()), 0);
    ASSERT_NE(cubeOf(r), nullptr);
}

} // namespace

TEST(Background, EachGivenSideBecomesOneFaceOfACubeBuiltOnce) {
    FakeRenderWorld r;
    UrlCache cache(r.world());
    QeBackground &bg = r.world()->background;
    bg.base.node.versionType = 1;
    ASSERT_EQ(qeRenderSetWorldBackground(r.world()), 0);
    EXPECT_EQ(cubeOf(r), nullptr) << "no URL, no cube";
    addPicture(r, &bg.topUrl, "top.bmp");
    ASSERT_EQ(qeRenderSetWorldBackground(r.world()), 0);
    RwClump *cube = cubeOf(r);
    ASSERT_NE(cube, nullptr);
    // The clump has room for six faces, but only the top field has an entry, so one polygon with
    // four vertices is expected.
    EXPECT_EQ(RwGetClumpNumPolygons(cube), 1);
    EXPECT_EQ(RwGetClumpNumVertices(cube), 4);
    // A repeated call must return the same clump, not a second cube.
    ASSERT_EQ(qeRenderSetWorldBackground(r.world()), 0);
    EXPECT_EQ(cubeOf(r), cube);
    // Switched off and on through the background's own world, then destroyed.
    bg.base.node.world = r.world();
    // Removal comes first in both directions, so switching on works whether or not the cube is in
    // the scene.
    EXPECT_EQ(qeRenderSetBgTextureState(&bg, 0), 0);
    EXPECT_EQ(qeRenderSetBgTextureState(&bg, 1), 0);
    const char *file = qeGetLocalFile(bg.topUrl.entries[0]);
    ASSERT_NE(RwFindNamedTexture(file), nullptr);
    // The URL field is still filled here because the textures are looked up through it; it is
    // cleared only at the end.
    EXPECT_EQ(qeVFdestroyWorldBgTexture(r.world()), 0);
    EXPECT_EQ(cubeOf(r), nullptr);
    EXPECT_EQ(RwFindNamedTexture(file), nullptr) << "the face's texture went with it";
    qeGFclearMFUrlHash(&bg.topUrl);
}

TEST(Background, TheCubeFollowsTheCameraInsideTheFarPlane) {
    FakeRenderWorld r;
    UrlCache cache(r.world());
    setFrontAndBack(r);
    if (HasFatalFailure()) return;
    QeBackground &bg = r.world()->background;
    EXPECT_EQ(RwGetClumpNumPolygons(cubeOf(r)), 2);
    RwCamera *camera = qeRwGetCamera(r.world());
    ASSERT_NE(camera, nullptr);
    // A round distance makes the expected scale easy to check: 1000 / 1.732 is about 577.4.
    RwSetCameraFarClipping(camera, 1000);
    ASSERT_EQ(qeRenderUpdateBackground(camera, r.world()), 0);
    RwMatrix *m = RwCreateMatrix();
    RwGetClumpLTM(cubeOf(r), m);
    RwV3d at{};
    RwGetCameraPosition(camera, &at);
    // Diagonal elements hold the scale, and row 3 holds the translation, whose z must equal the
    // camera's.
    EXPECT_NEAR(RwGetMatrixElement(m, 0, 0), 1000 / 1.732, 0.01);
    EXPECT_NEAR(RwGetMatrixElement(m, 2, 2), 1000 / 1.732, 0.01);
    EXPECT_NEAR(RwGetMatrixElement(m, 3, 2), at.z, 1e-3);
    RwDestroyMatrix(m);
    qeGFclearMFUrlHash(&bg.frontUrl);
    qeGFclearMFUrlHash(&bg.backUrl);
}

TEST(Background, ABackdropWithoutAnImageIsNone) {
    FakeRenderWorld r;
    QeBackground &bg = r.world()->background;
    // Type 2 selects the backdrop whatever the version. With no URL there is no file to read,
    // which counts as success and leaves the record without a raster.
    bg.bgWord[0] = 2;
    ASSERT_EQ(qeRenderSetWorldBackground(r.world()), 0);
    EXPECT_EQ(r.world()->renderingRecord->backdrop, nullptr);
    EXPECT_EQ(cubeOf(r), nullptr);
    // Without a URL the update takes the camera's backdrop away and succeeds, whereas placing a
    // null backdrop directly is an error.
    EXPECT_EQ(qeRenderUpdateBackground(qeRwGetCamera(r.world()), r.world()), 0);
    EXPECT_EQ(TrackBackdropToCamera(qeRwGetCamera(r.world()), nullptr, r.world()), -1);
    EXPECT_TRUE(r.w.logged("TrackBackdropToCamera : no camera or backdrop"));
}

TEST(Background, AFollowingBackdropPansWithTheView) {
    // The angle a view window of 0.5 gives, about 0.927 radians, used for both directions.
    const double fov = 2 * std::atan(0.5);
    struct Case {
        const char *name;
        int h, imageHeight;
        RwV3d look;
        // For a 300 row viewport, 500 rows centre at -100, so 100 are cut and 400 remain; 200 rows
        // centre at 50. Looking up by 0.2 adds int(0.2 / 0.927 * 300) = 64, putting the top at
        // 114.
        int offsetX, offsetY, top, visible;
    } cases[] = {
        // Looking along -z is half a turn round: yaw pi.
        {"taller image, level", 300, 500, {0, 0, -1}, int(-(M_PI / fov * 400)), 100, 0, 400},
        {"shorter image", 300, 200, {0, 0, -1}, int(-(M_PI / fov * 400)), 0, 50, 200},
        {"along +z", 300, 200, {0, 0, 1}, 0, 0, 50, 200},
        {"looking up pushes the image down",
         300,
         200,
         {0, std::sin(0.2f), std::cos(0.2f)},
         0,
         0,
         50 + int(0.2 / fov * 300),
         200},
    };
    for (const Case &c : cases) {
        const QeBackdropPlace p = qeRwBackdropPlace(400, c.h, c.imageHeight, fov, fov, c.look);
        // Half a turn at a width of 400 is pi / 0.927 * 400, truncated to -1355; the view along +z
        // is the zero point.
        EXPECT_EQ(p.offsetX, c.offsetX) << c.name;
        EXPECT_EQ(p.offsetY, c.offsetY) << c.name;
        EXPECT_EQ(p.top, c.top) << c.name;
        EXPECT_EQ(p.visible, c.visible) << c.name;
    }
}

// Freeing a world's rendering record lets go of the background's pictures
// and cube, or each world loaded after would keep its textures for good.
TEST(Background, FreeingTheRenderingRecordReleasesTheBackgroundTextures) {
    FakeRenderWorld r;
    UrlCache cache(r.world());
    setFrontAndBack(r);
    if (HasFatalFailure()) return;
    QeBackground &bg = r.world()->background;
    // The paths are taken before the record is freed, so the same names can be looked up before
    // and after.
    const char *files[] = {qeGetLocalFile(bg.frontUrl.entries[0]),
                           qeGetLocalFile(bg.backUrl.entries[0])};
    // Shows that both textures were loaded; otherwise their absence later would prove nothing.
    for (const char *file : files)
        ASSERT_NE(RwFindNamedTexture(file), nullptr);
    EXPECT_EQ(qeRwFreeRWStruct(r.world()), 0);
    EXPECT_EQ(r.world()->renderingRecord, nullptr);
    for (const char *file : files)
        EXPECT_EQ(RwFindNamedTexture(file), nullptr) << file;
    // Cleared only after the free, as qeVFdestroyWorldBgTexture() needs the entries to find the
    // textures.
    qeGFclearMFUrlHash(&bg.frontUrl);
    qeGFclearMFUrlHash(&bg.backUrl);
}
