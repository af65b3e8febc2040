// shapeworld_fake.h: a world of box-shaped objects for the picking,
// collision and view tests: the object world with the real bounding boxes,
// and helpers that make grouping objects, box shapes (six face leaves over
// eight corners, as a Box node gives) and moves. The leaves and their
// corners are freed with the world.
#pragma once

#include "objworld_fake.h"

#include <vector>

struct QeMFVec3f;

struct FakeShapeWorld {
    FakeObjWorld w;                  // the world, its front end and object services
    std::vector<QeObj *> shapes;     // objects given leaves here
    std::vector<QeMFVec3f *> coords; // corner lists of the box shapes

    FakeShapeWorld(); // the real box functions installed over the object services
    ~FakeShapeWorld();
    FakeShapeWorld(const FakeShapeWorld &) = delete;
    FakeShapeWorld &operator=(const FakeShapeWorld &) = delete;

    // An object of that type (a child of parent, else a top object).
    QeObj *group(int vrmlType, QeObj *parent = nullptr, const char *name = nullptr);
    // A Shape object whose face chain spans the box (min, max) of its frame.
    QeObj *box(QeObj *parent, QeSFVec3f min, QeSFVec3f max, const char *name = nullptr);
    // The same in no list, to become a Collision's proxy.
    QeObj *looseBox(QeSFVec3f min, QeSFVec3f max);
    // The object given its first leaf (kept with the shapes).
    QeObj *withLeaf(QeObj *obj, QeLeaf *leaf);
    // The eight corners of a box, freed with the world.
    QeMFVec3f *corners(QeSFVec3f min, QeSFVec3f max);
    // Sets the object's translation.
    static void move(QeObj *obj, float x, float y, float z);
    // A Switch or LOD choice word.
    static void choose(QeObj *obj, int choice);
    // Gives obj a Collision record: given box (size -1 for none) and proxy.
    static void collision(QeObj *obj, QeSFVec3f center, QeSFVec3f size, QeObj *proxy);
};

// The world's camera table with its default camera at (0, 0, 10) looking
// along -z as the active camera, and a renderer answering the camera queries
// with the fields below. One at a time.
struct FakeCameraView {
    QeWorld *world;          // whose table it made
    int width = 320;         // viewport, pixels
    int height = 240;        // its height
    float viewWidth = 0.5f;  // view window half-extents at distance 1
    float viewHeight = 0.5f; // its height
    float nearDistance = 1;  // clipping distances
    float farDistance = 100; // the far one

    explicit FakeCameraView(QeWorld *world);
    ~FakeCameraView();
    FakeCameraView(const FakeCameraView &) = delete;
    FakeCameraView &operator=(const FakeCameraView &) = delete;
};
