// navworld_fake.h: a world to move through for navigation tests: box
// shapes to stand on and walk into (shapeworld_fake.h), the camera table of a
// camera view, the user's person with its eye, the navigation context, a clock
// the test steps, steps one second apart (so that speeds are moves per step)
// and the footstep sounds recorded by name.
#pragma once

#include "navctx.h"
#include "runworld_fake.h"
#include "shapeworld_fake.h"
#include "soundseam_fake.h"

struct FakeNavWorld {
    FakeShapeWorld s;                // the world, current and loaded, with its boxes
    FakeCameraView view{&s.w.world}; // its default camera at (0, 0, 10) looking along -z
    FakeSoundSeam sounds;            // sounds.ambient: "play NAME" / "stop NAME"
    FakeClock clock{1000000000};     // qeGetCurrentFtime
    QeObj *person = nullptr;         // the person root, once added
    QeObj *eye = nullptr;            // its eye, the active camera once added

    FakeNavWorld();  // the context made, free navigation
    ~FakeNavWorld(); // the context freed, the frame timing back to none
    FakeNavWorld(const FakeNavWorld &) = delete;
    FakeNavWorld &operator=(const FakeNavWorld &) = delete;

    QeWorld *world() { return &s.w.world; }
    QeInstance *instance() { return &s.w.instance; }
    QeNaviContext *context() { return s.w.world.naviContext; }
    // The person with its eye at (x, y, z) looking along -z, in person mode.
    QeObj *addPerson(float x, float y, float z);
    // The active camera's world transform.
    QeRotateTrans eyePose();
    // One navigation step, a second after the one before.
    void step();
};
