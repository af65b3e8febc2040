// rfframe.cpp: opening the renderer, the rendering record, the frame, the
// snapshot and the statistics.
#include "rfframe.h"

#include "boundcube.h"
#include "camera.h"
#include "fieldseam.h"
#include "intersectshape.h"
#include "message.h"
#include "navctx.h"
#include "objattr.h"
#include "objseam.h"
#include "objtrans.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "qethread.h"
#include "rfascii.h"
#include "rfbackground.h"
#include "rfbuild.h"
#include "rfcamera.h"
#include "rfextrusion.h"
#include "rfmaterial.h"
#include "rfrecord.h"
#include "rftext.h"
#include "rftexture.h"
#include "rftransfer.h"
#include "texmovie.h"
#include "urlhash.h"
#include "world.h"
#include "worldseam.h"

#include <algorithm>
#include <vector>

namespace {

// The painters called over each full frame and by qeRenderShowOverlays(). A null entry is skipped,
// so the empty start value paints nothing.
QeOverlayPainters gPainters{};

// Snapshot textures, numbered from 1 in an image's renderer word (a 32-bit
// word cannot hold the handle itself).
std::vector<RwTexture *> gSnapshotTextures;

constexpr float kSnapshotBlack = 0.02f; // a black sky would be lost against a black image

// The running totals that qeRFgetStatistics() hands to countClump() through the scene walk's data
// pointer.
struct Counts {
    int polygons = 0, clumps = 0, textured = 0;
};

// Called for each clump of the scene. Returning the clump keeps the walk going, where null would
// end it.
RwClump *countClump(RwClump *clump, void *data) {
    auto *c = static_cast<Counts *>(data);
    const int n = RwGetClumpNumPolygons(clump);
    c->polygons += n;
    ++c->clumps;
    const auto *obj = static_cast<const QeObj *>(RwGetClumpData(clump));
    // The tests run from left to right and the cast below depends on them: only a shape leaf has a
    // texture to ask. The first leaf speaks for the whole clump, so a clump of 12 polygons adds 12
    // to the textured count or nothing. A clump without an object still counts in the other
    // totals.
    if (obj && obj->leaf && qeIsShapeLeaf(obj->leaf) &&
        qeTextureHasPicture(*static_cast<const QeShapeLeaf *>(obj->leaf)->texture))
        c->textured += n;
    return clump;
}

// Takes the first sky colour alone, as the flat colour the viewport is cleared to. A background
// without sky colours gives black.
void skyColour(const QeWorld *world, float rgb[3]) {
    const QeMFColor &sky = world->background.skyColor;
    const QeSFColor c = sky.count ? sky.values[0] : QeSFColor{0, 0, 0};
    rgb[0] = c.r;
    rgb[1] = c.g;
    rgb[2] = c.b;
}

// The camera's image as the overlays are painted on it; null on a device
// that paints none.
RwDrawSurface *overlaySurface(RwCamera *camera) {
    // Starts as "no overlay", and a device that cannot answer the question is treated like one
    // that says so.
    int32_t noOverlay = 1;
    if (!RwGetDeviceSetting(RW_DEVICE_NO_OVERLAY, &noOverlay, sizeof noOverlay) || noOverlay != 0)
        return nullptr;
    return RwGetCameraDrawSurface(camera);
}

// Painted in this order, so the panel lies over the drag feedback and that over the labels.
void paintOverlays(RwDrawSurface *surface) {
    for (auto paint : {gPainters.labels, gPainters.dragFeedback, gPainters.panel})
        if (paint) paint(surface);
}

// The stride is counted in pixels, so any padding at the ends of the rows is included. A stride of
// 640 and a height of 480 give 307200 pixels, or 1228800 bytes in keepPicture(). Widening before
// the multiplication keeps a large surface from overflowing an int.
size_t pixelsOf(const RwDrawSurface &s) {
    return size_t(s.stride) * size_t(s.height);
}

// The world's picture is kept before anything is painted over it; its block
// is made again only when the size changes.
void keepPicture(qeRenderingStruct *rec, const RwDrawSurface &s) {
    // The stride is compared as well as the size, because the copy is one straight run of pixels
    // and would be skewed by another row length.
    if (!rec->picture || rec->pictureWidth != s.width || rec->pictureHeight != s.height ||
        rec->pictureStride != s.stride) {
        qeFree(rec->picture);
        rec->picture = static_cast<uint32_t *>(qeMalloc(pixelsOf(s) * sizeof(uint32_t)));
        rec->pictureWidth = s.width;
        rec->pictureHeight = s.height;
        rec->pictureStride = s.stride;
    }
    // After a failed allocation the frame goes on without a kept picture. The null pointer makes
    // the next frame try again, and qeRenderShowOverlays() returns -1 until then.
    if (rec->picture) std::copy(s.pixels, s.pixels + pixelsOf(s), rec->picture);
}

void drawOverlays(RwCamera *camera, QeWorld *world) {
    RwDrawSurface *surface = overlaySurface(camera);
    if (!surface) return;
    // Must come before the painting: with the overlays already in the kept picture,
    // qeRenderShowOverlays() would put old ones back under the new.
    if (world->renderingRecord) keepPicture(world->renderingRecord, *surface);
    paintOverlays(surface);
}

// One camera update: colour, clear, render; the frame's and the snapshot's
// common steps. false after the fatal report naming the caller.
bool renderInto(RwCamera *camera, QeWorld *world, const float sky[3], const char *name,
                bool overlays) {
    // The chain stops at the first step that fails and keeps its message, so later steps do not
    // run on a half-prepared camera. The back colour has to be set before the clear that uses it,
    // and the clear has to come before the scene.
    const char *failure = nullptr;
    if (!RwSetCameraBackColor(camera, sky[0], sky[1], sky[2]))
        failure = "cannot set background color";
    else if (!RwInvalidateCameraViewport(camera))
        failure = "cannot invalidate camera viewport";
    else if (!RwBeginCameraUpdate(camera, qeRwGetUpdateWindow(world)))
        failure = "cannot begin updating the current camera";
    else if (qeRenderUpdateBackground(camera, world) != 0)
        failure = "cannot update the background";
    else if (!RwClearCameraViewport(camera))
        failure = "cannot clear camera viewport";
    else if (!RwRenderScene(qeRwGetScene(world)))
        failure = "cannot render scene";
    // Overlays go on top of the finished scene, but while the update is still open, since they are
    // painted on the camera's own surface.
    if (!failure && overlays) drawOverlays(camera, world);
    if (!failure && !RwEndCameraUpdate(camera)) failure = "cannot end updating the current camera";
    if (failure) {
        RwEndCameraUpdate(camera); // a failed frame must not leave the update open
        qeFatalError("%s : %s", name, failure);
    }
    return !failure;
}

// ---- the snapshot's person ----

// What a snapshot changes of the person, to be put back afterwards.
struct PersonPose {
    QeObj *shown = nullptr; // the object whose shapes were switched on
    // Null for a world without an avatar. The pose below is then unset, and hidePerson() does not
    // put it back.
    QeObj *avatar = nullptr;
    QeSFVec3f translation{};
    QeSFRotation rotation{};
};

// Makes the person visible for the picture. An avatar is moved to where the person root stands,
// and its former pose is returned for hidePerson(). The world must have a person root, which
// qeRFtakeSnapshot() checks first.
PersonPose showPerson(QeWorld *world) {
    PersonPose pose;
    if (QeObj *avatar = world->avatarObj) {
        pose.avatar = avatar;
        // The old pose has to be read before the setters below overwrite it.
        getQeObjTranslation(&pose.translation, avatar);
        getQeObjRotation(&pose.rotation, avatar);
        QeSFVec3f t;
        QeSFRotation r;
        setQeObjTranslation(avatar, getQeObjTranslation(&t, world->personRoot));
        setQeObjRotation(avatar, getQeObjRotation(&r, world->personRoot));
    }
    // Without an avatar the shapes of the person root itself are shown, where they stand.
    pose.shown = pose.avatar ? pose.avatar : world->personRoot;
    // Held for the switch alone. qeRFtakeSnapshot() takes the lock again for the picture once this
    // has returned.
    qeLockRender();
    qeRenderSetObjShapeState(pose.shown, 1);
    qeUnlockRender();
    return pose;
}

// Undoes showPerson() and needs the pose it returned. It runs after a failed snapshot too, so the
// person does not stay visible or displaced.
void hidePerson(const PersonPose &pose) {
    if (pose.avatar) {
        setQeObjTranslation(pose.avatar, &pose.translation);
        setQeObjRotation(pose.avatar, &pose.rotation);
    }
    qeLockRender();
    qeRenderSetObjShapeState(pose.shown, 0);
    qeUnlockRender();
}

// The image's snapshot texture, made on first use; null after a warning.
RwTexture *snapshotTexture(QeSFImage *image) {
    if (RwTexture *made = qeRFgetSnapshotTexture(image)) {
        // A second snapshot of the same size draws into the texture the image already has, so its
        // number does not change.
        RwRaster *old = RwGetTextureRaster(made);
        if (old && RwGetRasterWidth(old) == image->width && RwGetRasterHeight(old) == image->height)
            return made;
        // The old number now finds null, and the image gets a new one below.
        qeRFdeleteImage(made); // another size: a texture of its own
    }
    RwRaster *raster = RwCreateRaster(image->width, image->height);
    if (!raster) {
        qeLogWarning("%s : %s", "qeRFtakeSnapshot()", "cannot create raster");
        return nullptr;
    }
    RwTexture *texture = RwCreateTexture(raster);
    if (!texture) {
        qeLogWarning("%s : %s", "qeRFtakeSnapshot()", "cannot create texture");
        // No texture took the raster over, so it must be freed here or it would be lost.
        if (!RwDestroyRaster(raster)) qeLogWarning("%s : %s", "qeRFtakeSnapshot()", "cannot destroy raster");
        return nullptr;
    }
    gSnapshotTextures.push_back(texture);
    // The size after the insertion is the number: the first texture gets 1. This leaves 0 free to
    // mean that the image has no texture.
    image->second = uint32_t(gSnapshotTextures.size());
    return texture;
}

// Steps 4 to 7 of a snapshot, under the lock with the viewport set. 0 / -1.
int renderSnapshot(QeObj *camera, QeWorld *world, QeSFImage *image) {
    static const char *const kName = "qeRFtakeSnapshot()";
    RwCamera *rw = qeRwGetCameraFromQeLeaf(camera->leaf);
    // The caller has checked that the camera has a leaf, but the leaf may still have no renderer
    // camera. Objects waiting to enter the scene are brought in first so that the picture shows
    // them.
    if (!rw || qeRenderTransferObjList(world) != 0) return -1;
    // The head light follows the snapshot's camera here. The next qeRenderShowWorld() poses it for
    // the active camera again.
    qeRenderPoseHeadLight(world, camera);
    qeRwEvalAllLOD(world);
    float sky[3];
    skyColour(world, sky);
    // Only an exact black is raised, to 0.02 in each channel. A sky of (0, 0, 0.01) stays as it
    // is.
    if (sky[0] == 0 && sky[1] == 0 && sky[2] == 0) sky[0] = sky[1] = sky[2] = kSnapshotBlack;
    // Drawn without overlays, which also leaves the kept picture of the last frame untouched.
    if (!renderInto(rw, world, sky, kName, false)) return -1;
    image->components = 3;
    RwTexture *texture = snapshotTexture(image);
    // The scene was rendered but there is nowhere to put it. snapshotTexture() has warned, and
    // this does not count as a failed snapshot.
    if (!texture) return 0;
    RwRaster *raster = RwGetTextureRaster(texture);
    if (!raster) {
        qeFatalError("%s : %s", kName, "cannot get raster");
        return -1;
    }
    // The update is closed by now, so the camera's image is complete when it is copied.
    RwCopyCameraImage(rw, raster);
    image->flag = 0;
    return 0;
}

void loadPendingTextures() {
    qeVFloadAllPendingTexturesLocked(); // the loader calls it without the render lock
}

int freeRecordHook(QeWorld *world) {
    return qeRwFreeRWStruct(world);
}

// A shape that is to stay untextured (1) is no failure of the setting.
int textureCoordHook(QeObj *obj) {
    const int status = qeRenderSetObjTextureCoord(obj);
    return status == 1 ? 0 : status;
}

// Connects the scene code to this renderer. For the object, world, attribute and field seams the
// table in force is read, this renderer's entries are replaced and the whole is set again, so
// entries not named here keep their values.
void registerWithScene() {
    qeInitCameraModule();
    qeNavRegister();
    qeRegisterBoundingCube();
    // An Extrusion's triangles live only in its clump; the ray tests walk them there.
    static const QeShapeTriangles triangles = {qeRwLeafPolygonCount, qeRwGetTaggedTriangleCorners};
    qeSetExtrusionTriangles(&triangles);
    qeRegisterTextureMovies();
    QeObjSeam obj = qeObjSeam();
    obj.removeObjFromViewer = qeRenderDestructPartInViewer;
    obj.addObjToTransferedObjList = qeRenderAddObjToTransferedObjList;
    obj.removeObjFromTransferedObjList = qeRenderRemoveObjFromTransferedObjList;
    obj.deleteBoundingBoxInViewer = qeRenderDeleteBoundingBoxInViewer;
    obj.setCoordIFS = qeRFsetCoordIFS;
    obj.setCoordILS = qeRFsetCoordILS;
    obj.setPScoord = qeRFsetPScoord;
    // A new picture or texture transform set on a shape maps it again.
    obj.setObjTextureMap = qeRenderSetObjTextureMap;
    obj.setObjTextureMapEx = qeRenderRemapPixelTexture;
    obj.setObjTextureCoord = textureCoordHook;
    obj.renderDestructPartInViewer = qeRenderDestructPartInViewer;
    obj.renderConstructPartInViewer = qeRenderConstructPartInViewer;
    obj.renderSetMaterial = qeRenderSetMaterial;
    obj.rwSetAsciiText = qeRwSetAsciiText;
    qeSetObjSeam(&obj);
    QeWorldSeam world = qeWorldSeam();
    world.freeRenderingRecord = freeRecordHook;
    world.lockRender = qeLockRender;
    world.unlockRender = qeUnlockRender;
    world.beforeIncrementalLoading = qeRenderBeforeIncrementalLoading;
    world.beginConstruction = qeRenderBeginConstruction;
    world.endConstruction = qeRenderEndConstruction;
    world.reinitWorld = qeRenderReinitWorld;
    world.showWorld = qeRenderShowWorld;
    world.showOverlays = qeRenderShowOverlays;
    world.setObjState = qeRenderSetObjState;
    world.setObjShapeState = qeRenderSetObjShapeState;
    world.setWorldBackground = qeRenderSetWorldBackground;
    world.pendingTextureCount = qeVFgetPendingTextureCount;
    // Goes through the wrapper that takes no render lock, because of where the loader calls it
    // from.
    world.loadAllPendingTextures = loadPendingTextures;
    world.projectPoint = qeRenderProjectPoint;
    world.startTimeLimit = qeRenderStartTimeLimit;
    world.stopTimeLimit = qeRenderStopTimeLimit;
    world.videoNextFrame = qeRenderVideoNextFrame;
    world.videoSetFrame = qeRenderVideoSetFrame;
    world.setObjTexture = qeRenderSetObjTexture;
    world.setLeafTexture = qeRenderSetLeafTexture;
    world.setBoundingBox = qeRenderSetBoundingBoxInViewer;
    world.deleteBoundingBox = qeRenderDeleteBoundingBoxInViewer;
    world.setLeafDrawMode = qeRenderSetLeafDrawMode;
    world.setObjDrawMode = qeRenderSetObjDrawMode;
    world.worldCountRatio = qeRenderGetWorldCountRatio;
    world.closeViewer = qeRenderCloseViewer;
    world.movieFormat = qeRenderMovieFormat;
    qeSetWorldSeam(&world);
    // What scripts set of an object's attributes reaches the scene.
    QeAttrSeam attr = qeAttrSeam();
    attr.renderSetObjState = qeRenderSetObjState;
    attr.renderSetObjDrawMode = qeRenderSetObjDrawMode;
    attr.renderSetLightAttribute = qeRenderSetLightAttribute;
    attr.renderSetCameraAttribute = qeRenderSetCameraAttribute;
    attr.getCameraPosition = qeGetCameraPosition;
    attr.getCameraLookAt = qeRenderGetCameraLookAt;
    qeSetAttrSeam(&attr);
    // Filled by position: the order must match the declaration of QeCameraRenderer, and a swap of
    // two functions of the same type would compile without complaint.
    const QeCameraRenderer camera = {
        qeRenderSetViewport,           qeRenderGetViewport,
        qeRenderGetCameraViewWindow,   qeRenderGetActiveCameraViewWindow,
        qeRenderGetCameraNearClipping, qeRenderGetActiveCameraNearClipping,
        qeRenderGetCameraFarClipping,  qeRenderGetActiveCameraFarClipping,
        qeRenderSetViewParam,          qeRenderSetObjShapeState,
    };
    qeSetCameraRenderer(&camera);
    // Movies step on the task thread: each frame change under the render lock.
    QeMovieRenderer movies{};
    // Adapts the renderer's function, which takes one argument more, by passing null for the last.
    movies.movieFormat = [](QeUrlHash *entry, int *width, int *height, int *frames, int *format) {
        return qeRenderMovieFormat(entry, width, height, frames, format, nullptr);
    };
    movies.showFrame = [](QeObj *shape, int frame) {
        // The status is kept in a variable so that the lock is released before returning, whether
        // or not the frame could be set.
        qeLockRender();
        const int status = qeRenderVideoSetFrame(shape, frame);
        qeUnlockRender();
        return status;
    };
    qeSetMovieRenderer(&movies);
    QeFieldSeam field = qeFieldSeam();
    field.takeSnapshot = qeRFtakeSnapshot;
    field.destroyWorldBgTexture = qeVFdestroyWorldBgTexture;
    qeSetFieldSeam(&field);
}

} // namespace

// Returns a copy, so a caller can hold on to it while the painters in force are changed.
QeOverlayPainters qeRenderOverlayPaintersInForce() {
    return gPainters;
}

// Null removes all the painters. Otherwise the given entries replace theirs and null entries
// change nothing: labels set in one call and a panel in the next are both in force. To remove a
// single painter, clear them all and set the others again.
void qeRenderSetOverlayPainters(const QeOverlayPainters *painters) {
    if (!painters) {
        gPainters = {};
        return;
    }
    if (painters->labels) gPainters.labels = painters->labels;
    if (painters->dragFeedback) gPainters.dragFeedback = painters->dragFeedback;
    if (painters->panel) gPainters.panel = painters->panel;
}

// Opens the library and then connects the renderer to the scene. Returns 0, -5 when memory ran out
// or -1 for another failure. After a failure nothing has been registered.
int qeRenderInitViewer() {
    if (!RwOpen("MSWindows", nullptr)) {
        // Asked for at once, before another library call can replace the error.
        const bool noMemory = RwGetError() == RW_ERR_NO_MEMORY;
        qeFatalError("%s : %s", "qeRenderInitViewer()",
                     noMemory ? "Insufficient memory to open the RenderWare library"
                              : "Error opening the renderWare library");
        return noMemory ? -5 : -1;
    }
    // A camera handle left from an earlier opening means nothing to the new one, so it is dropped
    // here rather than destroyed.
    qeRwForgetSharedCamera();
    gSnapshotTextures.clear(); // the layer starts empty
    qeRFclearAsciiCaches();    // the glyphs of the previous opening are gone
    qeRFregisterTextMetrics();
    registerWithScene();
    return 0;
}

// What was made through the library is let go before RwClose(), because the handles are of no use
// after it.
int qeRenderCloseViewer() {
    qeRFcloseAscii();
    qeRwDestroySharedCamera();
    gSnapshotTextures.clear();
    RwClose();
    return 0;
}

// Draws one full frame: waiting objects enter the scene, the head light and the levels of detail
// are set for this view, then the scene is rendered and shown. Returns 0 or -1. A world without a
// scene gives -1 with no fatal report.
int qeRenderShowWorld(QeWorld *world) {
    static const char *const kName = "qeRenderShowWorld()";
    // A world the loader is still setting up (its record made, its scene
    // not yet) has nothing to draw: the frame waits for it, no fault.
    if (!world || !qeRwGetScene(world) || qeRenderTransferObjList(world) != 0) return -1;
    qeRenderPoseHeadLight(world, qeGetActiveCamera(world));
    RwCamera *camera = qeRwGetCamera(world);
    if (!camera) {
        qeFatalError("%s : %s", kName, "cannot get active camera");
        return -1;
    }
    // Comes after the transfer, so that objects which have just entered the scene are included,
    // and before the rendering that shows the chosen levels.
    qeRwEvalAllLOD(world);
    float sky[3];
    skyColour(world, sky);
    if (!renderInto(camera, world, sky, kName, true)) return -1;
    // Rendering only fills the camera's image. This step brings it to the window's device context.
    if (!RwShowCameraImage(camera, qeRwGetShowDC(world))) {
        qeFatalError("%s : %s", kName, "cannot show camera image");
        return -1;
    }
    return 0;
}

// Repaints the overlays without rendering the scene: the picture kept by the last full frame is
// put back, which wipes the old overlays, and the painters run over it. Returns -1 when there is
// no picture to use, and then only a full frame can bring the view up to date.
int qeRenderShowOverlays(QeWorld *world) {
    static const char *const kName = "qeRenderShowOverlays()";
    qeRenderingStruct *rec = world ? world->renderingRecord : nullptr;
    // A record without a picture has had no full frame on a device with overlays, so the camera is
    // not even looked up.
    RwCamera *camera = rec && rec->picture ? qeRwGetCamera(world) : nullptr;
    if (!camera || !RwBeginCameraUpdate(camera, qeRwGetUpdateWindow(world))) return -1;
    RwDrawSurface *surface = overlaySurface(camera);
    // The camera is shared by every world's view: another size is another view's.
    const bool kept = surface && surface->width == rec->pictureWidth &&
                      surface->height == rec->pictureHeight &&
                      surface->stride == rec->pictureStride;
    if (kept) {
        // The three comparisons above make this safe in length: both blocks hold the same stride
        // times height.
        std::copy(rec->picture, rec->picture + pixelsOf(*surface), surface->pixels);
        paintOverlays(surface);
    }
    // The end of the update stands first in the condition so that it runs even when the picture
    // did not fit. Nothing is shown in that case.
    if (!RwEndCameraUpdate(camera) || !kept) return -1;
    if (!RwShowCameraImage(camera, qeRwGetShowDC(world))) {
        qeFatalError("%s : %s", kName, "cannot show camera image");
        return -1;
    }
    return 0;
}

namespace {
QeRenderTimeLimit timeLimit; // see qeRenderStartTimeLimit
} // namespace

// Sets the limit half a second from now, replacing one that was already running.
void qeRenderStartTimeLimit() {
    QeFtime now{};
    qeGetCurrentFtime(&now);
    // Carries the surplus into the seconds: at 10 s 700 ms the sum is 1200, which gives 11 s 200
    // ms. The milliseconds thus stay below 1000.
    const int32_t ms = now.milliseconds + 500;
    timeLimit = {1, {now.seconds + ms / 1000, ms % 1000}};
}

// Clears the switch alone and leaves the old time in place, so a reader must look at the switch
// before the time.
void qeRenderStopTimeLimit() {
    timeLimit.on = 0;
}

// A reference to the one shared limit, not a copy: later starts and stops show through it.
const QeRenderTimeLimit &qeRenderGetTimeLimit() {
    return timeLimit;
}

// Gives the world its rendering record, or returns -5. The pointer is overwritten without a look
// at its old value, so the world must not have a record yet.
int qeRwInitRWStruct(QeWorld *world) {
    auto *rec = qeNew<qeRenderingStruct>();
    if (!rec) {
        qeFatalError("%s : %s", "qeRwInitRWStruct()", "cannot allocate memory");
        return -5;
    }
    world->renderingRecord = rec;
    return 0;
}

// Takes down what the renderer holds for the world, in an order where users go before what they
// use. Without a record only the teardown count and the background are dealt with. If the scene or
// the backdrop cannot be destroyed, it returns -1 and the record stays attached to the world.
int qeRwFreeRWStruct(QeWorld *world) {
    ++world->rendererTeardowns;
    // The background's pictures and cube go first: the scene holds the cube,
    // and the pictures' holds would otherwise outlive the world.
    qeVFdestroyWorldBgTexture(world);
    qeRenderingStruct *rec = world->renderingRecord;
    if (!rec) return 0;
    // The objects let go of their clumps and lights first: the scene takes
    // them all with it, and a leaf must not keep a handle to one.
    QeTopObjList *cursor = world->topObjHead;
    while (QeObj *obj = qeGetNextTopObject(&cursor))
        qeRenderDestructPartInViewer(obj);
    // Tested first because qeRwDestroyScene() treats a missing scene as an error, while a world
    // may well be closed before it has one.
    if (rec->scene && qeRwDestroyScene(rec) != 0) return -1;
    if (qeRwDestroyBackdrop(rec) != 0) return -1;
    while (QeTransferCell *c = rec->transferred) {
        // The head moves on before the cell is freed, since the link cannot be read afterwards.
        rec->transferred = c->next;
        qeFree(c);
    }
    qeFree(rec->picture);
    qeFree(rec);
    // The functions here that test for a record now see a world without a renderer instead of
    // freed memory.
    world->renderingRecord = nullptr;
    return 0;
}

// Destroys the record's scene. A missing one gives a warning and -1, unlike a missing backdrop.
// The handle is cleared only on success.
int qeRwDestroyScene(qeRenderingStruct *record) {
    if (!record->scene) {
        qeLogWarning("%s : %s", "qeRwDestroyScene()", "cannot get scene");
        return -1;
    }
    if (!RwDestroyScene(record->scene)) {
        qeFatalError("%s : %s", "qeRwDestroyScene()", "cannot destroy scene");
        return -1;
    }
    record->scene = nullptr;
    return 0;
}

// Having no backdrop is normal and returns 0. The handle is cleared only once the raster is gone.
int qeRwDestroyBackdrop(qeRenderingStruct *record) {
    if (!record->backdrop) return 0;
    if (!RwDestroyRaster(record->backdrop)) {
        qeFatalError("%s : %s", "qeRwDestroyBackdrop()", "cannot destroy backdrop");
        return -1;
    }
    record->backdrop = nullptr;
    return 0;
}

// Finds the texture by the entry's local file name, so one without a local file, or whose picture
// was not made into a texture of that name, gives a warning and -1. A null entry has nothing to
// destroy and returns 0.
int qeRwDestroyTexture(QeUrlHash *entry) {
    if (!entry) return 0;
    const char *file = qeGetLocalFilenameOfUrlHash(entry);
    RwTexture *texture = file ? RwFindNamedTexture(file) : nullptr;
    if (!texture) {
        qeLogWarning("%s : %s '%s'.", "qeRwDestroyTexture()", "cannot get texture",
                     entry->url ? entry->url : "");
        return -1;
    }
    if (!RwDestroyTexture(texture)) {
        qeFatalError("%s : %s", "qeRwDestroyTexture()", "cannot destroy texture");
        return -1;
    }
    return 0;
}

// Marks the world as under construction until qeRenderEndConstruction(). Without a record there is
// nothing to mark, and that is no error.
int qeRenderBeginConstruction(QeWorld *world) {
    if (world->renderingRecord) world->renderingRecord->constructionFinished = 0;
    return 0;
}

int qeRenderEndConstruction(QeWorld *world) {
    if (world->renderingRecord) world->renderingRecord->constructionFinished = 1;
    return 0;
}

// 1 once construction has ended. A world without a record gives 0, the same as one still being
// built.
int qeRenderGetConstructionFlag(QeWorld *world) {
    return world->renderingRecord ? world->renderingRecord->constructionFinished : 0;
}

// Stores the window and device context for later frames. The record must exist first, otherwise
// nothing is stored and the result is -1. Only the handles are kept, so the caller must keep what
// they refer to alive.
int qeRenderSetWorldWindow(QeWorld *world, void *window, void *deviceContext) {
    if (!world->renderingRecord) return -1;
    world->renderingRecord->updateWindow = window;
    world->renderingRecord->showDC = deviceContext;
    return 0;
}

// Renders the world from the given camera into a texture of the image, at the asked size. The
// person's pose and the viewport are borrowed for this and put back on success and failure alike.
// Unusable arguments return -1 before anything has been changed.
int qeRFtakeSnapshot(QeObj *camera, QeSFImage *image, int width, int height) {
    QeWorld *world = camera ? camera->node.world : nullptr;
    if (!world || !world->personRoot || !world->renderingRecord || !camera->leaf) return -1;
    if (width <= 0 || height <= 0) return -1;
    const PersonPose pose = showPerson(world);
    qeLockRender();
    int x, y, w, h;
    // Saved so that the view's own viewport can be set again below.
    qeRwGetViewport(&x, &y, &w, &h);
    // Centres the snapshot in the viewport: in one 640 wide from x = 0, a width of 320 starts at
    // 160. One wider than the viewport would start below zero, for example 50 - 150 = -100, and is
    // moved to 0.
    qeRwSetViewport(std::max(0, x + w / 2 - width / 2), std::max(0, y + h / 2 - height / 2),
                    width, height);
    // The size must be in the image before the rendering, because snapshotTexture() makes or
    // reuses its texture by it.
    image->width = width;
    image->height = height;
    const int status = renderSnapshot(camera, world, image);
    qeRwSetViewport(x, y, w, h);
    qeUnlockRender();
    hidePerson(pose);
    return status;
}

// Turns the number kept in the image into its texture: 3 finds entry 2. The result is null for 0,
// for a number past the end and for a texture that has been deleted.
RwTexture *qeRFgetSnapshotTexture(const QeSFImage *image) {
    const uint32_t slot = image->second;
    return slot >= 1 && slot <= gSnapshotTextures.size() ? gSnapshotTextures[slot - 1] : nullptr;
}

// Copies the pixels into a raster of their own and makes a new texture on it, so changes to one
// picture do not reach the other. The new texture is the caller's.
int qeRFcopyImage(RwTexture **out, RwTexture *texture) {
    static const char *const kName = "qeRFcopyImage()";
    RwRaster *raster = RwGetTextureRaster(texture);
    if (!raster) {
        qeFatalError("%s : %s", kName, "cannot get raster");
        return -1;
    }
    RwRaster *copy = RwCopyRaster(raster);
    if (!copy) {
        qeFatalError("%s : %s", kName, "cannot copy raster");
        return -1;
    }
    *out = RwCreateTexture(copy);
    if (!*out) {
        // The copy has no texture to belong to, so it is freed here.
        RwDestroyRaster(copy);
        qeFatalError("%s : %s", kName, "cannot create texture");
        return -1;
    }
    return 0;
}

int qeRFdeleteImage(RwTexture *texture) {
    if (!texture) return 0;
    // The slot is emptied, not removed: the images hold positions in this list, and removing the
    // first of three would make number 3 point past the end and number 2 find the wrong picture.
    for (RwTexture *&t : gSnapshotTextures)
        if (t == texture) t = nullptr;
    if (!RwDestroyTexture(texture)) {
        qeLogWarning("qeRFdeleteImage : cannot destroy texture");
        return -1;
    }
    return 0;
}

// Counts the clumps now in the scene, so a hidden object that was left out of it adds nothing. The
// world's figures are written only after a complete walk. On failure the earlier ones stay.
int qeRFgetStatistics(QeWorld *world) {
    Counts counts;
    RwScene *scene = qeRwGetScene(world);
    if (!scene || !RwForAllClumpsInScene(scene, countClump, &counts)) {
        qeLogWarning("%s : %s", "qeRFgetStatistics", "cannot get statistics");
        return -1;
    }
    world->statPolygons = counts.polygons;
    world->statClumps = counts.clumps;
    world->statTexturedPolygons = counts.textured;
    return 0;
}
