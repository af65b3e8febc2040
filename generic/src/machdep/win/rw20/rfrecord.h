// rfrecord.h: the renderer's record of one world (QeWorld::renderingRecord):
// its scene, the window and device context a frame draws into, whether the
// world is still being built, the objects whose transforms wait for the next
// frame, the backdrop, and the last frame's picture of the world.
#pragma once

#include "rw.h"

#include <cstdint>

struct QeObj;

// One object waiting for its transform to reach the scene.
struct QeTransferCell {
    QeTransferCell *next; // following cell, null at the end
    QeObj *obj;           // the moved object, not owned
};

struct qeRenderingStruct {
    RwScene *scene;                // every clump, light and fog of the world
    void *updateWindow;            // window handed to the camera update
    void *showDC;                  // device context the finished image is shown in
    int32_t constructionFinished;  // 0 while the world is being built, 1 after
    QeTransferCell *transferred;   // moved objects in the order moved, each once
    RwRaster *backdrop;            // the world's backdrop image, or null
    RwClump *backgroundCube;       // the Background's textured cube, in the scene; or null
    // How the world is shown as the menus last set it (built solid, textured).
    int32_t wireFrame;   // 1 drawn as wire frame
    int32_t texturesOff; // 1 drawn without textures
    // The last frame's picture of the world, before anything was painted over
    // it: what moves over a world that stands (a scrolling message line, the
    // load's progress) is painted again over it without drawing the world.
    uint32_t *picture;     // its pixels row after row (qeMalloc), or null before a frame
    int32_t pictureWidth;  // its width in pixels
    int32_t pictureHeight; // its height in pixels
    int32_t pictureStride; // pixels from one row to the next
};
