// navworld_fake.cpp: the navigation test world.
#include "navworld_fake.h"

#include "camera.h"
#include "frametime.h"
#include "navplace.h"
#include "objtrans.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "vrml.h"

FakeNavWorld::FakeNavWorld() {
    s.w.instance.loadState = 2;
    s.w.instance.freeNavigation = 1;
    s.w.world.navigationSpeed = 1.0f;
    qeSetTimerValues(0, 0, 1000);
    qeNavInit();
}

FakeNavWorld::~FakeNavWorld() {
    qeNavFreeContext(&s.w.world);
    qeSetTimerValues(0, 0, 0);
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
