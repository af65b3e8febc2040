// navworld_fake.h: a world to move through for navigation tests: box
// shapes to stand on and walk into (shapeworld_fake.h), the camera table of a
// camera view, the user's person with its eye, the navigation context, a clock
// the test steps, steps one second apart (so that speeds are moves per step)
// unless a test says otherwise, the footstep sounds recorded by name, the
// key bytes navigation reads, the collision alerts it raises, and, when a
// test asks, rays answered by the test instead of the scene.
#pragma once

#include "navctx.h"
#include "runworld_fake.h"
#include "shapeworld_fake.h"
#include "soundseam_fake.h"

#include <cstdint>
#include <functional>
#include <vector>

struct FakeNavWorld {
    FakeShapeWorld s;                // the world, current and loaded, with its boxes
    FakeCameraView view{&s.w.world}; // its default camera at (0, 0, 10) looking along -z
    FakeSoundSeam sounds;            // sounds.ambient: "play NAME" / "stop NAME"
    FakeClock clock{1000000000};     // qeGetCurrentFtime
    QeObj *person = nullptr;         // the person root, once added
    QeObj *eye = nullptr;            // its eye, the active camera once added
    uint8_t keys[256] = {};          // the key bytes navigation reads (bit 0x80 held)
    std::vector<int> alerts;         // collision alerts raised, in order (1 sliding, 0 stopped)
    // The answer to a ray from p0 towards p1 once fakeRays was called: 1 with
    // the point hit (of rayObject) and, when *faced is set, the face's normal.
    std::function<int(const QeSFVec3f &p0, const QeSFVec3f &p1, QeSFVec3f *hit, QeSFVec3f *normal,
                      bool *faced)>
        rays;
    QeObj *rayObject = nullptr; // the object the fake rays hit

    FakeNavWorld();  // the context made, free navigation
    ~FakeNavWorld(); // the context freed, the frame timing back to none
    FakeNavWorld(const FakeNavWorld &) = delete;
    FakeNavWorld &operator=(const FakeNavWorld &) = delete;

    QeWorld *world() { return &s.w.world; }
    QeInstance *instance() { return &s.w.instance; }
    QeNaviContext *context() { return s.w.world.naviContext; }
    // The person with its eye at (x, y, z) looking along -z, in person mode.
    QeObj *addPerson(float x, float y, float z);
    // The same in the group parent, its eye placed at the world pose.
    QeObj *addPerson(QeObj *parent, const QeRotateTrans &pose);
    // The active camera's world transform.
    QeRotateTrans eyePose();
    // One navigation step, a second (or ms) after the one before.
    void step();
    void step(uint64_t ms);
    // Holds a virtual key down, or lets it go.
    void press(int vk) { keys[vk] |= 0x80; }
    void release(int vk) { keys[vk] &= 0x7F; }
    // From now on the rays are answered by rays, hitting rayObject.
    void fakeRays();
};
