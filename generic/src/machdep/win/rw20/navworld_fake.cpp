// navworld_fake.cpp: the navigation test world.
#include "navworld_fake.h"

#include "camera.h"
#include "navplace.h"
#include "navstep.h"
#include "objtrans.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "vrml.h"

FakeNavWorld::FakeNavWorld() {
    s.w.instance.loadState = 2;
    s.w.instance.freeNavigation = 1;
    s.w.world.navigationSpeed = 1.0f;
    qeNavInit();
    s.w.world.naviContext->lastStepMs = clock.now();
}

FakeNavWorld::~FakeNavWorld() {
    qeNavFreeContext(&s.w.world);
    s.w.world.personRoot = nullptr;
}

QeObj *FakeNavWorld::addPerson(float x, float y, float z) {
    person = s.group(qeGEvrmlTransform);
    eye = s.w.add(qeGEvrmlViewpoint, person);
    auto *lens = static_cast<QePerspectiveCamera *>(qeMalloc(sizeof(QePerspectiveCamera)));
    lens->type = QE_LEAF_PERSPECTIVE_CAMERA;
    qeAddLeaf(eye, 0, lens);
    qeReginsterToCameraTable(eye, qePersonCamera);
    s.w.world.personRoot = person;
    s.w.instance.freeNavigation = 0;
    QeRotateTrans pose = fakeTranslation(x, y, z);
    qeNavPlaceObject(person, &pose);
    return person;
}

QeRotateTrans FakeNavWorld::eyePose() {
    QeRotateTrans wrt;
    getQeObjWRT(&wrt, qeGetActiveCamera(&s.w.world));
    return wrt;
}

void FakeNavWorld::step() {
    clock.advance(1000);
    qeNavStep();
}
