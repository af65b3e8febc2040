// navplace_test.cpp: the person put at a pose through its eye.
#include "navplace.h"

#include "navctx.h"

#include "camera.h"
#include "objtrans.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "qert.h"
#include "rfworld_fake.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(NavPlace, TheEyeTakesThePoseAndTheBodyOnlyItsLevelHeading) {
    FakeRenderWorld r;
    QeObj *person = r.w.add(qeGEvrmlTransform);
    QeObj *eye = r.w.add(qeGEvrmlViewpoint, person);
    auto *lens = static_cast<QePerspectiveCamera *>(qeMalloc(sizeof(QePerspectiveCamera)));
    lens->type = QE_LEAF_PERSPECTIVE_CAMERA;
    qeAddLeaf(eye, 0, lens);
    ASSERT_EQ(qeReginsterToCameraTable(eye, qePersonCamera), 0);
    const QeSFVec3f eyeHeight{0, 1.5f, 0};
    qeObjectTranslate(eye, &eyeHeight, QE_COORD_PARENT, 0);

    // Looking down a little, turned 90 degrees to the left.
    const QeSFVec3f axisX{1, 0, 0}, axisY{0, 1, 0};
    QeRotateTrans pose;
    QeMat3 turn;
    qeMat3fromAxisAngle(&axisX, -0.3, &pose.r);
    qeMat3fromAxisAngle(&axisY, M_PI / 2, &turn);
    qeMat3composeInto(&turn, &pose.r);
    pose.t = {4, 5, 6};
    ASSERT_EQ(qeNavPlaceObject(person, &pose), 0);

    QeRotateTrans eyeWRT, bodyWRT;
    getQeObjWRT(&eyeWRT, eye);
    getQeObjWRT(&bodyWRT, person);
    EXPECT_NEAR(eyeWRT.t.x, 4, 1e-4);
    EXPECT_NEAR(eyeWRT.t.y, 5, 1e-4);
    EXPECT_NEAR(eyeWRT.t.z, 6, 1e-4);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(eyeWRT.r.m[i], pose.r.m[i], 1e-5) << i;
    // The body stays upright with its z row on -x, where the pose looks, so
    // that its forward moves go there; navigation keeps the eye's tilt.
    EXPECT_NEAR(bodyWRT.r.m[4], 1, 1e-5);
    EXPECT_NEAR(bodyWRT.r.m[6], -1, 1e-5);
    EXPECT_NEAR(bodyWRT.r.m[7], 0, 1e-5);
    EXPECT_NEAR(bodyWRT.r.m[8], 0, 1e-5);
    EXPECT_NEAR(bodyWRT.t.y, 3.5, 1e-4);
    ASSERT_NE(r.world()->naviContext, nullptr); // made for the tilt
    EXPECT_NEAR(r.world()->naviContext->pitch, 17.19, 0.01);
    qeNavFreeContext(r.world());

    EXPECT_EQ(qeNavPlaceObject(nullptr, &pose), -1);
    EXPECT_EQ(qeNavPlaceObject(person, nullptr), -1);
}
