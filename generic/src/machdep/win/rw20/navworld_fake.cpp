// navworld_fake.cpp: the navigation test world.
#include "navworld_fake.h"

#include "camera.h"
#include "instance.h"
#include "intersect.h"
#include "navplace.h"
#include "navstep.h"
#include "objtrans.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "vrml.h"

#include <algorithm>

namespace {

// The service callbacks capture nothing, so they reach the test's state through this pointer;
// constructing a second world redirects them to it, and destroying either world clears it.
FakeNavWorld *current = nullptr; // the world whose keys, alerts and rays the services use

int fakeRay(QeWorld *, const QeSFVec3f *p0, const QeSFVec3f *p1, float, QeObj **hitObj,
            QeSFVec3f *hit) {
    QeSFVec3f normal{};
    bool faced = false;
    // The test must assign rays before a ray is cast, since calling an empty std::function throws.
    // A miss returns here with hitObj and the instance untouched.
    if (!current->rays(*p0, *p1, hit, &normal, &faced)) return 0;
    *hitObj = current->rayObject;
    // Without a face, the instance keeps whatever normal and flag an earlier hit left there.
    if (faced) {
        current->s.w.instance.lastHitFaceNormal = normal;
        current->s.w.instance.lastHitFaceNormalSet = 1;
    }
    return 1;
}

} // namespace

FakeNavWorld::FakeNavWorld() {
    current = this;
    QeNavServices services{};
    services.getKeyStateArray = [](uint8_t out[256]) {
        std::copy(current->keys, current->keys + 256, out);
    };
    services.alertCollision = [](int strong) { current->alerts.push_back(strong); };
    qeNavSetServices(&services);
    s.w.instance.loadState = 2;
    s.w.instance.freeNavigation = 1;
    s.w.world.navigationSpeed = 1.0f;
    qeNavInit();
    // Needs the context, so it follows qeNavInit; dating the last step now makes a first
    // step(1000) span 1000 ms, not the clock's whole starting value.
    s.w.world.naviContext->lastStepMs = clock.now();
}

FakeNavWorld::~FakeNavWorld() {
    qeNavSetServices(nullptr);
    current = nullptr;
    qeNavFreeContext(&s.w.world);
    s.w.world.personRoot = nullptr;
}

QeObj *FakeNavWorld::addPerson(float x, float y, float z) {
    return addPerson(nullptr, fakeTranslation(x, y, z));
}

QeObj *FakeNavWorld::addPerson(QeObj *parent, const QeRotateTrans &pose) {
    person = s.group(qeGEvrmlTransform, parent);
    eye = s.w.add(qeGEvrmlViewpoint, person);
    auto *lens = static_cast<QePerspectiveCamera *>(qeMalloc(sizeof(QePerspectiveCamera)));
    lens->type = QE_LEAF_PERSPECTIVE_CAMERA;
    qeAddLeaf(eye, 0, lens);
    qeReginsterToCameraTable(eye, qePersonCamera);
    s.w.world.personRoot = person;
    s.w.instance.freeNavigation = 0;
    // Placed last, once the eye has its lens and camera table entry and the person is the root.
    qeNavPlaceObject(person, &pose);
    return person;
}

QeRotateTrans FakeNavWorld::eyePose() {
    QeRotateTrans wrt;
    getQeObjWRT(&wrt, qeGetActiveCamera(&s.w.world));
    return wrt;
}

void FakeNavWorld::step() {
    step(1000);
}

void FakeNavWorld::step(uint64_t ms) {
    // The clock moves first, so that qeNavStep finds ms elapsed since the previous step.
    clock.advance(ms);
    qeNavStep();
}

void FakeNavWorld::fakeRays() {
    // An object the test chose beforehand, or one from an earlier call, is kept.
    if (!rayObject) rayObject = s.group(qeGEvrmlTransform);
    QeNavServices services{};
    services.castRay = fakeRay;
    qeNavSetServices(&services);
}
