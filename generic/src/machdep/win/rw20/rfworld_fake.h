// rfworld_fake.h: a world for renderer tests: the object test world with the
// renderer open and registered, a rendering record with its scene, a camera
// table, and a 64 x 64 viewport on the current instance.
#pragma once

#include "objworld_fake.h"
#include "rw.h"

struct FakeRenderWorld {
    FakeObjWorld w; // the world, its instance and the recording front end

    FakeRenderWorld();
    ~FakeRenderWorld();
    FakeRenderWorld(const FakeRenderWorld &) = delete;
    FakeRenderWorld &operator=(const FakeRenderWorld &) = delete;

    QeWorld *world() { return &w.world; }
    // A top (or child) object with a sphere leaf drawn as a square of the
    // given side facing +z at depth z in its own coordinates, in the scene.
    QeObj *quad(float r, float g, float b, float side = 2, float z = 0, QeObj *parent = nullptr);
    // The pixel at (x, y) of the last frame, as 0-255 channels.
    void pixel(int x, int y, int rgb[3]);
};
