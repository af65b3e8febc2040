// rwrender_fake.cpp: the drawing stage for tests.
#include "rwrender_fake.h"

// Sets up and draws a small known picture so that tests can read single pixels. rwFakeStageOpen
// comes first and fills the stage the others share. rwFakeQuad adds clumps to its scene,
// rwFakeFrame renders them and copies the result into stage.image, and rwFakePixel reads that
// copy, so it shows the last frame and not later changes.
bool rwFakeStageOpen(RwFakeStage &stage) {
    if (!RwOpen("MSWindows", nullptr)) return false;
    stage.scene = RwCreateScene();
    stage.camera = RwCreateCamera(64, 64, nullptr);
    stage.image = RwCreateRaster(64, 64);
    RwMatrix *m = RwPushScratchMatrix();
    RwTranslateMatrix(m, 0, 0, 10, RW_COMBINE_REPLACE);
    RwRotateMatrix(m, 0, 1, 0, 180, RW_COMBINE_BEFORE); // the camera looks along its own +z
    RwTransformCamera(stage.camera, m, RW_COMBINE_REPLACE);
    RwPopScratchMatrix();
    // The window reaches 0.1 to each side per unit of distance: 10 away that is 1 unit, so 64
    // pixels show 2 units.
    RwSetCameraViewwindow(stage.camera, 0.1f, 0.1f);
    RwSetCameraNearClipping(stage.camera, 1);
    RwSetCameraFarClipping(stage.camera, 100);
    RwSetCameraBackColor(stage.camera, 0, 0, 1);
    return stage.scene && stage.camera && stage.image;
}

RwClump *rwFakeQuad(RwFakeStage &stage, float r, float g, float b, float side, float z, float x,
                    float y) {
    float h = side / 2;
    RwClump *clump = RwCreateClump(4, 1);
    // The corners run counterclockwise seen from +z, which makes that side the front; the opposite
    // order would be culled.
    RwAddVertexToClump(clump, x - h, y - h, z);
    RwAddVertexToClump(clump, x + h, y - h, z);
    RwAddVertexToClump(clump, x + h, y + h, z);
    RwAddVertexToClump(clump, x - h, y + h, z);
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}}; // image upright on the quad
    for (int i = 0; i < 4; i++)
        RwSetClumpVertexUV(clump, i + 1, uv[i][0], uv[i][1]);
    int corners[] = {1, 2, 3, 4};
    RwPolygon *polygon = RwAddPolygonToClump(clump, 4, corners);
    RwSetPolygonSurface(polygon, 1, 0, 0);
    RwSetPolygonColor(polygon, r, g, b);
    RwAddClumpToScene(stage.scene, clump);
    return clump;
}

bool rwFakeFrame(RwFakeStage &stage) {
    // The chain stops at the first step that fails.
    return RwInvalidateCameraViewport(stage.camera) && RwBeginCameraUpdate(stage.camera, nullptr) &&
           RwClearCameraViewport(stage.camera) && RwRenderScene(stage.scene) &&
           RwEndCameraUpdate(stage.camera) && RwShowCameraImage(stage.camera, nullptr) &&
           RwCopyCameraImage(stage.camera, stage.image);
}

RwFakeColor rwFakePixel(const RwFakeStage &stage, int x, int y) {
    // Rows count from the top, and red is the lowest byte.
    std::uint32_t p = RwGetRasterPixels(stage.image)[y * RwGetRasterWidth(stage.image) + x];
    return {static_cast<int>(p & 0xff), static_cast<int>(p >> 8 & 0xff),
            static_cast<int>(p >> 16 & 0xff)};
}
