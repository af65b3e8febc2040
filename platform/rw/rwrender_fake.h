// rwrender_fake.h: a small stage for tests that draw: the library open, a scene, a 64 x 64
// camera at (0, 0, 10) looking at the origin, and quads to put in front of it.
#pragma once

#include "rw.h"

#include <cstdint>

// A pixel's colour channels.
struct RwFakeColor {
    int r; // red 0..255
    int g; // green 0..255
    int b; // blue 0..255
};

// What a drawing test works with.
struct RwFakeStage {
    RwScene *scene = nullptr;   // the scene drawn
    RwCamera *camera = nullptr; // 64 x 64, blue background, unit quad at z = 0 spans 32 pixels
    RwRaster *image = nullptr;  // the last frame
};

// Opens the library and builds the stage; false when that fails.
bool rwFakeStageOpen(RwFakeStage &stage);
// A square of the given side centred at (x, y, z), facing +z, unlit colour (ambient 1).
RwClump *rwFakeQuad(RwFakeStage &stage, float r, float g, float b, float side = 1, float z = 0,
                    float x = 0, float y = 0);
// Draws one frame and keeps its pixels; false when a frame operation fails.
bool rwFakeFrame(RwFakeStage &stage);
// A pixel of the last frame.
RwFakeColor rwFakePixel(const RwFakeStage &stage, int x, int y);
