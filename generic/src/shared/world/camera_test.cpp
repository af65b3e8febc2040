// camera_test.cpp: the camera table, the bind stack and the camera frame.
#include "camera.h"

#include "message.h"
#include "objattr.h"
#include "objtrans.h"
#include "objworld_fake.h"
#include "qealloc.h"
#include "vrml.h"
#include "world.h"
#include "worldseam.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// A world with its camera table and real leaves.
struct CameraWorld {
    FakeObjWorld w;
    CameraWorld() {
        qeSetObjSeam(nullptr);
        qeInitCameraModule();
        qeSetCameraTableToWorld(&w.world);
    }
    ~CameraWorld() { qeDeleteWorldCameraTable(&w.world); }
    QeObj *camera(int type = qeGEvrmlViewpoint, const char *description = nullptr) {
        QeObj *obj = w.add(type);
        QePerspectiveCamera *leaf = QeNewPerspectiveCamera();
        if (description) leaf->description = qeStrdup(description);
        qeAddLeaf(obj, 0, leaf);
        qeReginsterToCameraTable(obj, qeInactiveCamera);
        return obj;
    }
    int entries() {
        int n = 0;
        for (slist *c = w.world.cameraTable->list; c; c = c->next)
            ++n;
        return n;
    }
};

} // namespace

TEST(CameraTable, NewWorldHasTheDefaultCameraActive) {
    CameraWorld c;
    QeCameraTable *table = c.w.world.cameraTable;
    ASSERT_EQ(c.entries(), 1);
    EXPECT_EQ(static_cast<QeCameraEntry *>(table->list->data)->id, qeDefaultCamera);
    QeObj *cam = table->pDefaultCamera;
    EXPECT_STREQ(cam->node.comment[1], "DEFALUT_CAMERA");
    EXPECT_EQ(qeGetActiveCamera(&c.w.world), cam);
    QeSFVec3f p, at, up;
    ASSERT_EQ(qeGetCameraPosition(cam, &p), 0);
    qeGetCameraLookAt(cam, &at);
    qeGetCameraLookUp(cam, &up);
    EXPECT_FLOAT_EQ(p.z, 10);
    EXPECT_FLOAT_EQ(at.z, -1);
    EXPECT_FLOAT_EQ(up.y, 1);
    EXPECT_EQ(qeReginsterToCameraTable(cam, qeInactiveCamera), -1);
    EXPECT_EQ(c.entries(), 1);
}

TEST(CameraTable, ASecondTableReplacesTheFirstWithoutLeaking) {
    CameraWorld c;
    const uint32_t objects = c.w.world.objCount;
    EXPECT_EQ(qeSetCameraTableToWorld(&c.w.world), 0);
    EXPECT_TRUE(c.w.logged("qeSetCameraTableToWorld() : camera table is already exists"));
    EXPECT_EQ(c.w.world.objCount, objects); // the old default camera went
    EXPECT_EQ(c.entries(), 1);
}

TEST(CameraTable, BindStackAndRefusedBinds) {
    CameraWorld c;
    QeObj *a = c.camera(), *b = c.camera();
    QeObj *def = c.w.world.cameraTable->pDefaultCamera;
    EXPECT_EQ(qeGFbindCamera(a), 0);
    EXPECT_EQ(qeGFbindCamera(b), 0);
    EXPECT_EQ(qeGFunbindCamera(b), 0);
    EXPECT_EQ(qeGetBoundCamera(&c.w.world), a);
    EXPECT_EQ(static_cast<QePerspectiveCamera *>(b->leaf)->isBound, 0);
    EXPECT_EQ(qeGFunbindCamera(a), 0);
    EXPECT_EQ(qeGetBoundCamera(&c.w.world), def);
    EXPECT_EQ(qeGFbindCamera(def), -1);
    EXPECT_TRUE(c.w.logged("qeGFbindCamera : ID is invalid for making the camera active."));
}

TEST(CameraTable, OnlyDescribedViewpointsAreListedAndDeletionUnregisters) {
    CameraWorld c;
    c.camera(qeGEvrmlViewpoint, "");
    QeObj *named = c.camera(qeGEvrmlViewpoint, "Door");
    slist *vp = c.w.world.cameraTable->viewpoints;
    ASSERT_NE(vp, nullptr);
    EXPECT_EQ(vp->data, named);
    EXPECT_EQ(vp->next, nullptr);
    qeDeleteQeObj(named);
    EXPECT_EQ(c.w.world.cameraTable->viewpoints, nullptr);
    EXPECT_EQ(c.entries(), 2);
}

TEST(CameraTable, PersonEyeIsActiveAndFirstWorldCameraIsBound) {
    CameraWorld c;
    QeObj *eye = c.camera(qeGEvrmlPerspectiveCamera);
    QeObj *first = c.camera();
    const QeSFVec3f at{5, 0, 0};
    setQeObjTranslation(first, &at);
    EXPECT_EQ(qeGFbindFirstCamera(&c.w.world, eye), 0);
    EXPECT_EQ(qeGetActiveCamera(&c.w.world), eye);
    EXPECT_EQ(qeGetBoundCamera(&c.w.world), first);
    EXPECT_FLOAT_EQ(c.w.world.eyeRT.t.x, 5);
}

// A camera the world cannot be seen from (standing beyond a float, or
// farther than distances from the eye are reckoned) is passed over by the
// first binding, which binds the next camera, and refused by a later one,
// the bound camera staying; each time a line names it as the file does.
TEST(CameraTable, ACameraTheWorldCannotBeSeenFromIsNeitherBoundFirstNorLater) {
    CameraWorld c;
    QeObj *eye = c.camera(qeGEvrmlPerspectiveCamera);
    const auto placed = [&](float x, float y, uint32_t line) {
        QeObj *obj = c.camera(qeGEvrmlPerspectiveCamera);
        obj->node.versionType = 1; // a Viewpoint, made a perspective camera as it is read
        obj->line = line;
        const QeSFVec3f at{x, y, 0};
        setQeObjTranslation(obj, &at);
        return obj;
    };
    QeObj *far = placed(3e38f, 0, 7);
    placed(0, std::numeric_limits<float>::infinity(), 8);
    QeObj *good = placed(5, 0, 9);
    EXPECT_EQ(qeGFbindFirstCamera(&c.w.world, eye), 0);
    EXPECT_EQ(qeGetBoundCamera(&c.w.world), good);
    EXPECT_FLOAT_EQ(c.w.world.eyeRT.t.x, 5);
    for (int line : {7, 8})
        EXPECT_TRUE(c.w.logged("The Viewpoint at line " + std::to_string(line) +
                               " cannot be used: the world is shown without it."))
            << line;
    c.w.fe.log.clear();
    EXPECT_EQ(qeGFbindCamera(far), -1);
    EXPECT_EQ(qeGetBoundCamera(&c.w.world), good);
    EXPECT_TRUE(
        c.w.logged("The Viewpoint at line 7 cannot be used: the world is shown without it."));
    EXPECT_EQ(static_cast<QePerspectiveCamera *>(far->leaf)->isBound, 0);
}

// A camera is told by the name its file gives its node.
TEST(CameraTable, ACameraIsNamedAsItsFileNamesIt) {
    CameraWorld c;
    QeObj *viewpoint = c.camera(qeGEvrmlPerspectiveCamera);
    viewpoint->node.versionType = 1;
    viewpoint->line = 2;
    QeObj *perspective = c.camera(qeGEvrmlPerspectiveCamera);
    perspective->node.versionType = 2;
    perspective->line = 3;
    QeObj *own = c.camera(qeGEvrmlPerspectiveCamera);
    own->node.versionType = 1;
    own->node.typeName = qeStrdup("Dazu_Viewpoint");
    QeObj *ortho = c.camera(qeGEvrmlOrthographicCamera);
    ortho->node.versionType = 2;
    ortho->line = 5;
    EXPECT_EQ(qeCameraWords(viewpoint), "Viewpoint at line 2");
    EXPECT_EQ(qeCameraWords(perspective), "PerspectiveCamera at line 3");
    EXPECT_EQ(qeCameraWords(own), "Dazu_Viewpoint");
    EXPECT_EQ(qeCameraWords(ortho), "OrthographicCamera at line 5");
}

TEST(CameraTable, LookAtStraightUpKeepsTheRotation) {
    CameraWorld c;
    QeObj *cam = c.w.world.cameraTable->pDefaultCamera;
    const QeSFVec3f side{1, 0, 0}, up{0, 2, 0};
    ASSERT_EQ(qeSetCameraLookAt(cam, &side), 0);
    QeSFVec3f at;
    qeGetCameraLookAt(cam, &at);
    EXPECT_NEAR(at.x, 1, 1e-6);
    EXPECT_EQ(qeSetCameraLookAt(cam, &up), -1);
    qeGetCameraLookAt(cam, &at);
    EXPECT_NEAR(at.x, 1, 1e-6);
    QeSFVec3f p;
    qeGetCameraPosition(cam, &p);
    EXPECT_FLOAT_EQ(p.z, 10);
}

// A script's look-at attribute turns the camera where it stands.
TEST(CameraTable, TheLookAtAttributeTurnsTheCamera) {
    CameraWorld c;
    QeObj *cam = c.camera();
    const QeSFVec3f side{1, 0, 0};
    qeSetCameraAttribute(cam, QE_CAMERA_LOOK_AT, &side);
    QeSFVec3f at;
    ASSERT_EQ(qeGetCameraLookAt(cam, &at), 0);
    EXPECT_NEAR(at.x, 1, 1e-6);
    EXPECT_NEAR(at.z, 0, 1e-6);
    qeSetAttrSeam(nullptr);
}

// The active camera's position, look-at and look-up, as the renderer and
// scripts read them: the default camera turned to look along +x; a world
// without a camera table answers -1 and leaves the output alone.
TEST(CameraTable, TheActiveCamerasFrameIsReadBack) {
    CameraWorld c;
    QeObj *cam = c.w.world.cameraTable->pDefaultCamera;
    const QeSFVec3f side{1, 0, 0};
    ASSERT_EQ(qeSetCameraLookAt(cam, &side), 0);
    QeSFVec3f p{}, at{}, up{};
    ASSERT_EQ(qeGetActiveCameraPosition(&c.w.world, &p), 0);
    ASSERT_EQ(qeGetActiveCameraLookAt(&c.w.world, &at), 0);
    ASSERT_EQ(qeGetActiveCameraLookUp(&c.w.world, &up), 0);
    EXPECT_FLOAT_EQ(p.z, 10);
    EXPECT_NEAR(at.x, 1, 1e-6);
    EXPECT_NEAR(at.z, 0, 1e-6);
    EXPECT_NEAR(up.y, 1, 1e-6);
    QeWorld bare{};
    QeSFVec3f untouched{7, 7, 7};
    EXPECT_EQ(qeGetActiveCameraPosition(&bare, &untouched), -1);
    EXPECT_EQ(qeGetActiveCameraLookAt(&bare, &untouched), -1);
    EXPECT_EQ(qeGetActiveCameraLookUp(&bare, &untouched), -1);
    EXPECT_FLOAT_EQ(untouched.x, 7);
}
