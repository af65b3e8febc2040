// rfbackground.cpp: the background cube and the backdrop.
#include "rfbackground.h"

#include "message.h"
#include "mwworldrec.h"
#include "qeassert.h"
#include "rfcamera.h"
#include "rfrecord.h"
#include "rfshape.h"
#include "rftexture.h"
#include "urlhash.h"
#include "world.h"

#include <cmath>

namespace {

// Types 1 and 2 choose the backdrop, 0 leaves the choice to the node's version, and other values
// fall to the cube. Type 1 also keeps the backdrop from moving with the view.
constexpr int kImageTypeWord = 0; // the background's image type among its words

// One cube face: its URL field and corners.
struct Face {
    // A pointer to member, so that one loop over the table can read the same six fields of any
    // QeBackground.
    MFUrlHash QeBackground::*urls; // the field
    float corners[4][3];           // corners 1 to 4
};

// Corners run bottom left, bottom right, top right, top left as seen from the cube's centre, the
// order the UV table in setBgPolygonAndTexture() relies on. The top face's lower edge and the
// bottom face's upper edge both meet the front face.
const Face kFaces[] = {
    {&QeBackground::frontUrl, {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}}},
    {&QeBackground::leftUrl, {{-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}}},
    {&QeBackground::rightUrl, {{1, -1, -1}, {1, -1, 1}, {1, 1, 1}, {1, 1, -1}}},
    {&QeBackground::topUrl, {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}},
    {&QeBackground::bottomUrl, {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}}},
    {&QeBackground::backUrl, {{1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}}},
};

// Only the first URL of a field is used; later ones are not tried when it fails.
QeUrlHash *firstEntry(const MFUrlHash &urls) {
    return urls.count > 0 && urls.entries ? urls.entries[0] : nullptr;
}

// Whether the backdrop (not the cube) stands for the background.
bool usesBackdrop(const QeBackground &bg) {
    // The version counts only for type 0: type 0 with version 2 or 3 takes the backdrop, while
    // type 0 with version 1 takes the cube.
    const int type = bg.bgWord[kImageTypeWord];
    if (type == 1 || type == 2) return true;
    if (type != 0) return false;
    return bg.base.node.versionType == 2 || bg.base.node.versionType == 3;
}

// The constant -1 lets callers report and leave in a single return.
int fatal(const char *name, const char *what) {
    qeFatalError("%s : %s", name, what);
    return -1;
}

// Each face adds four vertices of its own, because neighbouring faces need different UVs at a
// shared corner. V is 1 at the lower corners and 0 at the upper ones. An unreadable picture gives
// a warning where the other failures are fatal errors, and the polygon is already in the clump by
// then.
int setBgPolygonAndTexture(RwClump *clump, const float corners[4][3], QeUrlHash *entry) {
    static const char *const kName = "setBgPolygonAndTexture()";
    static const float kUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    int v[4];
    for (int i = 0; i < 4; ++i) {
        v[i] = RwAddVertexToClump(clump, corners[i][0], corners[i][1], corners[i][2]);
        // Vertex indices start at 1, so zero counts as a failure too.
        if (v[i] <= 0) return fatal(kName, "cannot add vertex");
        if (!RwSetClumpVertexUV(clump, v[i], kUV[i][0], kUV[i][1]))
            return fatal(kName, "cannot set vertex UV");
    }
    RwPolygon *polygon = RwAddPolygonToClump(clump, 4, v);
    if (!polygon) return fatal(kName, "cannot add polygon");
    RwTexture *texture = qeRFreadTexture(entry);
    if (!texture) {
        qeLogWarning("%s : %s", kName, "cannot load texture");
        return -1;
    }
    if (!RwSetPolygonTexture(polygon, texture)) return fatal(kName, "cannot set texture");
    if (!RwSetPolygonTextureModes(polygon, 6)) return fatal(kName, "cannot set texture modes");
    return 0;
}

} // namespace

// Turns the view direction into pixels: yaw / fovX viewport widths sideways, pitch / fovY viewport
// heights up or down. The look vector must have unit length, since the pitch is the arc cosine of
// its horizontal part. A field of view of zero or less gives no shift instead of a division by
// zero.
QeBackdropPlace qeRwBackdropPlace(int w, int h, int imageHeight, double fovX, double fovY,
                                  RwV3d look) {
    QeBackdropPlace p{};
    const double horizontal = std::sqrt(double(look.x) * look.x + double(look.z) * look.z);
    // Looking straight up or down leaves no horizontal direction; +z stands in, which makes the
    // yaw 0 and the pitch a quarter turn.
    const double vx = horizontal > 0 ? look.x / horizontal : 0,
                 vz = horizontal > 0 ? look.z / horizontal : 1;
    // Rounding can push the value just past 1 or -1, where acos would give NaN. acos covers only
    // half a turn, so views towards -x are mirrored into the other half: +x gives pi / 2, -x gives
    // 3 pi / 2.
    double yaw = std::acos(std::fmax(-1.0, std::fmin(1.0, vz)));
    if (look.x < 0) yaw = 6.2831855 - yaw;
    p.offsetX = fovX > 0 ? static_cast<int>(-(yaw / fovX * w)) : 0;
    double pitch = std::acos(std::fmax(-1.0, std::fmin(1.0, look.x * vx + look.z * vz)));
    // acos drops the sign, so looking down has to restore it; a negative pitch moves the image up.
    if (look.y < 0) pitch = -pitch;
    int offsetY = fovY > 0 ? static_cast<int>(pitch / fovY * h) : 0;
    // The image is centred, then shifted by the pitch. With h 300 and a 500 row image at level
    // view, top is -100: the first 100 rows are cut off, offsetY becomes 100 and visible 400. Only
    // the upper edge is clipped here, so visible may exceed the viewport's height.
    int top = (h - imageHeight) / 2 + offsetY;
    int visible = imageHeight;
    if (top < 0) {
        visible = imageHeight + top;
        if (visible < 0)
            visible = 0;
        else
            offsetY = imageHeight - visible;
        top = 0;
    } else {
        // The image starts inside the viewport, so it shows from its row 0 and top alone carries
        // the shift.
        offsetY = 0;
    }
    p.offsetY = offsetY;
    p.top = top;
    p.visible = visible;
    return p;
}

// Counts entries only; whether their pictures can be read plays no part.
int qeRenderHasBgUrl(QeWorld *world) {
    if (!world) return 0;
    for (const Face &f : kFaces)
        if ((world->background.*f.urls).count > 0) return 1;
    return 0;
}

int qeRenderLoadBackdrop(QeWorld *world) {
    qeRenderingStruct *record = world ? world->renderingRecord : nullptr;
    if (!record) return -1;
    QeUrlHash *entry = firstEntry(world->background.frontUrl);
    const char *file = entry ? qeGetLocalFile(entry) : nullptr;
    // An entry without a local file is no error; a backdrop read earlier stays in place.
    if (!file) return 0;
    if (RwRaster *raster = RwReadRaster(file, 0x12)) {
        // The old raster goes only once the new one has been read, so a failed read keeps the
        // previous backdrop.
        if (record->backdrop) RwDestroyRaster(record->backdrop);
        record->backdrop = raster;
    }
    return 0;
}

int loadWorldBgTextureForVRML2(QeWorld *world) {
    static const char *const kName = "loadWorldBgTextureForVRML2()";
    qeRenderingStruct *record = world ? world->renderingRecord : nullptr;
    // An existing cube is kept even if the URLs have changed; qeVFdestroyWorldBgTexture() must run
    // first for new pictures to show.
    if (!record || record->backgroundCube || !qeRenderHasBgUrl(world)) return 0;
    if (!RwSetSurfaceGeometrySampling(4))
        return fatal(kName, "cannot set surface geometry sampling");
    // Room for all six faces with four unshared corners each: 6 * 4 = 24 vertices.
    RwClump *clump = RwCreateClump(24, 6);
    if (!clump) return fatal(kName, "cannot create clump");
    if (!RwSetClumpHints(clump, 1)) {
        RwDestroyClump(clump);
        return fatal(kName, "cannot set clump hints");
    }
    for (const Face &f : kFaces)
        if (QeUrlHash *entry = firstEntry(world->background.*f.urls))
            setBgPolygonAndTexture(clump, f.corners, entry); // a face that fails leaves the others
    RwScene *scene = qeRwGetScene(world);
    if (!scene) {
        RwDestroyClump(clump);
        qeLogWarning("%s : %s", kName, "cannot get scene");
        return -1;
    }
    if (!RwAddClumpToScene(scene, clump)) {
        RwDestroyClump(clump);
        return fatal(kName, "cannot add clump to scene");
    }
    // Recorded only after the scene has taken it; until then each failure destroys the clump here,
    // so the record never points to a half-built cube.
    record->backgroundCube = clump;
    return 0;
}

int qeRenderSetWorldBackground(QeWorld *world) {
    QE_ASSERT(nullptr != world);
    return usesBackdrop(world->background) ? qeRenderLoadBackdrop(world)
                                           : loadWorldBgTextureForVRML2(world);
}

// The cube is moved and scaled but not rotated, so it stays aligned with the world's axes and
// turning the camera brings other faces into view. A far distance of 1000 scales it by 1000 /
// 1.732, about 577.4. The first step that fails sets the status and skips the rest.
int adjustBgPositionForVRML2(RwCamera *camera, QeWorld *world) {
    static const char *const kName = "adjustBgPositionForVRML2()";
    qeRenderingStruct *record = world ? world->renderingRecord : nullptr;
    RwClump *cube = record ? record->backgroundCube : nullptr;
    if (!cube) return 0;
    // The scale replaces what the matrix held, and the translation is combined after it so that
    // the camera position is not scaled. Replacing the clump's transform keeps one frame's
    // placement from adding to the last.
    RwMatrix *m = RwPushScratchMatrix();
    if (!m) return fatal(kName, "cannot push scratch matrix");
    int status = 0;
    const float far = RwGetCameraFarClipping(camera);
    RwV3d at{};
    // The cube's corners lie sqrt(3) from its centre: scaled so they stay inside the far plane.
    if (far == -1.0f)
        status = fatal(kName, "cannot get camera's far clipping");
    else if (!RwScaleMatrix(m, far / 1.732f, far / 1.732f, far / 1.732f, RW_COMBINE_REPLACE))
        status = fatal(kName, "cannot scale matrix");
    else if (!RwGetCameraPosition(camera, &at))
        status = fatal(kName, "cannot get camera position");
    else if (!RwTranslateMatrix(m, at.x, at.y, at.z, RW_COMBINE_AFTER))
        status = fatal(kName, "cannot translate matrix");
    else if (!RwTransformClump(cube, m, RW_COMBINE_REPLACE))
        status = fatal(kName, "cannot transform clump");
    // Popped whatever happened, so a failure leaves the stack as it was.
    if (!RwPopScratchMatrix() && status == 0) status = fatal(kName, "cannot pop scratch matrix");
    return status;
}

int TrackBackdropToCamera(RwCamera *camera, RwRaster *backdrop, QeWorld *world) {
    static const char *const kName = "TrackBackdropToCamera";
    auto warn = [](const char *what) {
        qeLogWarning("%s : %s", kName, what);
        return -1;
    };
    if (!camera || !backdrop) return warn("no camera or backdrop");
    int x = 0, y = 0, w = 0, h = 0;
    if (!RwGetCameraViewport(camera, &x, &y, &w, &h)) return warn("cannot get camera viewport");
    // A fixed image fills the viewport from its own origin and needs neither view direction nor
    // image size.
    if (world && world->background.bgWord[kImageTypeWord] == 1) {
        if (!RwSetCameraBackdropOffset(camera, 0, 0)) return warn("cannot set camera viewport");
        if (!RwSetCameraBackdropViewportRect(camera, 0, 0, w, h))
            return warn("cannot set camera backdrop viewport rectangle");
        return 0;
    }
    float vx = 0, vy = 0;
    if (!RwGetCameraViewwindow(camera, &vx, &vy)) return warn("cannot set camera viewwindow");
    RwV3d look{};
    if (!RwGetCameraLookAt(camera, &look)) return warn("cannot get camera lookat");
    const int imageHeight = RwGetRasterHeight(backdrop);
    if (imageHeight == -1) return warn("cannot get backdrop height");
    // The view window values serve as tangents of the half angles: 0.5 gives 2 * atan(0.5), about
    // 0.927 radians.
    const QeBackdropPlace p =
        qeRwBackdropPlace(w, h, imageHeight, 2 * std::atan(vx), 2 * std::atan(vy), look);
    // A failed offset is only logged, and the rectangle is still set.
    if (!RwSetCameraBackdropOffset(camera, p.offsetX, p.offsetY))
        qeLogWarning("%s : %s", kName, "cannot set camera backdrop offset");
    if (!RwSetCameraBackdropViewportRect(camera, 0, p.top, w, p.visible))
        return warn("cannot set camera viewport rectangle");
    return 0;
}

int qeRenderUpdateBackground(RwCamera *camera, QeWorld *world) {
    if (!world || !qeRenderHasBgUrl(world)) {
        // Clears a backdrop the camera may still hold from an earlier background.
        RwSetCameraBackdrop(camera, nullptr);
        return 0;
    }
    if (!usesBackdrop(world->background)) return adjustBgPositionForVRML2(camera, world);
    qeRenderingStruct *record = world->renderingRecord;
    if (record && record->backdrop) {
        // Set on each update, so a raster replaced by qeRenderLoadBackdrop() reaches the camera. A
        // placement failure is logged but does not change the result.
        RwSetCameraBackdrop(camera, record->backdrop);
        TrackBackdropToCamera(camera, record->backdrop, world);
    } else {
        RwSetCameraBackdrop(camera, nullptr);
    }
    return 0;
}

int qeRenderSetBgTextureState(QeBackground *background, int on) {
    QeWorld *world = background ? background->base.node.world : nullptr;
    qeRenderingStruct *record = world ? world->renderingRecord : nullptr;
    if (!record || !record->backgroundCube) return 0;
    // The cube has no object of its own: the background's world names the scene.
    RwClump *cube = record->backgroundCube;
    RwScene *scene = qeRwGetScene(world);
    RwRemoveClumpFromScene(cube); // in at most once
    // Taking the cube out needs no scene. If adding fails, the cube stays in the record but out of
    // the scene, and a later call can add it again.
    if (on && (!scene || !RwAddClumpToScene(scene, cube))) {
        qeLogWarning("%s : %s", "qeRenderSetBgTextureState", "cannot set clump state");
        return -1;
    }
    return 0;
}

int qeVFdestroyWorldBgTexture(QeWorld *world) {
    qeRenderingStruct *record = world ? world->renderingRecord : nullptr;
    if (!record || !record->backgroundCube) return 0;
    RwDestroyClump(record->backgroundCube);
    // Cleared so that loadWorldBgTextureForVRML2() can build a new cube.
    record->backgroundCube = nullptr;
    // The read's hold on each face's texture goes too; a texture that other
    // shapes show lives on through their polygons.
    for (const Face &f : kFaces) {
        // Textures are found by the local file of the URL entries, so the fields must still be
        // filled when this runs; clear them afterwards.
        QeUrlHash *entry = firstEntry(world->background.*f.urls);
        const char *file = entry ? qeGetLocalFile(entry) : nullptr;
        if (RwTexture *texture = file ? RwFindNamedTexture(file) : nullptr)
            RwDestroyTexture(texture);
    }
    return 0;
}
