// rftransfer_test.cpp: queueing moved objects and picking.
#include "rftransfer.h"

#include "objext.h"
#include "objtrans.h"
#include "rfbuild.h"
#include "rfcamera.h"
#include "rfframe.h"
#include "rfrecord.h"
#include "rfworld_fake.h"
#include "vrml.h"
#include "world.h"

#include <gtest/gtest.h>

TEST(RenderTransfer, MovingTwiceQueuesOnceAndTheFlushPosesTheClump) {
    FakeRenderWorld r;
    QeObj *obj = r.quad(1, 0, 0);
    const QeSFVec3f a{1, 0, 0}, b{3, 0, 0};
    setQeObjTranslation(obj, &a);
    setQeObjTranslation(obj, &b);
    qeRenderingStruct *rec = r.world()->renderingRecord;
    ASSERT_NE(rec->transferred, nullptr);
    EXPECT_EQ(rec->transferred->next, nullptr);
    ASSERT_EQ(qeRenderTransferObjList(r.world()), 0);
    EXPECT_EQ(rec->transferred, nullptr);
    RwMatrix m{};
    RwGetClumpLTM(static_cast<RwClump *>(obj->leaf->rendering), &m);
    EXPECT_FLOAT_EQ(m.m[3][0], 3);
    EXPECT_TRUE(obj->obj_flags & QE_OBJ_RENDERED);
}

TEST(RenderTransfer, WithoutRecordQueueingFails) {
    FakeRenderWorld r;
    QeObj *obj = r.w.add(qeGEvrmlTransform);
    qeRwFreeRWStruct(r.world());
    EXPECT_EQ(qeRenderAddObjToTransferedObjList(obj), -1);
}

TEST(RenderPick, OutsideViewportEmptySpaceAndTheSurfaceBehindABoxWire) {
    FakeRenderWorld r;
    QePickResult result{};
    EXPECT_EQ(qePickupQeShape(r.world(), 100, 10, &result), -1);
    EXPECT_EQ(qePickupQeShape(r.world(), 32, 32, &result), -7);
    QeObj *obj = r.quad(1, 0, 0, 2, -1);
    ASSERT_EQ(qeRenderSetBoundingBoxInViewer(obj), 0);
    ASSERT_EQ(qePickupQeShape(r.world(), 32, 32, &result), 0);
    EXPECT_EQ(result.object, obj);
    EXPECT_EQ(result.clump, obj->leaf->rendering);
    EXPECT_EQ(result.element, obj->leaf);
    EXPECT_NEAR(result.distance, 11, 1e-3);
    EXPECT_EQ(result.normalValid, 1);
    EXPECT_NEAR(result.normal.z, 1, 1e-5); // towards the viewer
    // The wire is back in the scene after the pick.
    auto *wire = static_cast<RwClump *>(qeGetObjExtension(obj, QE_EXT_BOUNDING_BOX));
    EXPECT_EQ(RwGetSceneNumClumps(r.world()->renderingRecord->scene), 2);
    EXPECT_NE(wire, nullptr);
}

TEST(RenderPick, ShapesAndTheWireGoBackIntoTheirOwnWorldWhateverWorldIsCurrent) {
    FakeRenderWorld r;
    QeWorld other{}; // current on this thread, with a scene of its own
    ASSERT_EQ(qeRwInitRWStruct(&other), 0);
    ASSERT_EQ(qeRwCreateScene(&other), 0);
    r.w.instance.currentWorld = &other;
    RwScene *own = qeRwGetScene(r.world()), *current = qeRwGetScene(&other);
    QeObj *obj = r.quad(1, 0, 0, 2, -1);
    ASSERT_EQ(qeRenderSetShapeState(obj, 0), 0);
    EXPECT_EQ(RwGetSceneNumClumps(own), 0);
    ASSERT_EQ(qeRenderSetShapeState(obj, 1), 0);
    EXPECT_EQ(RwGetSceneNumClumps(own), 1);
    ASSERT_EQ(qeRenderSetBoundingBoxInViewer(obj), 0);
    QePickResult result{};
    ASSERT_EQ(qePickupQeShape(r.world(), 32, 32, &result), 0);
    EXPECT_EQ(result.object, obj);
    EXPECT_EQ(RwGetSceneNumClumps(own), 2); // shape and wire
    EXPECT_EQ(RwGetSceneNumClumps(current), 0);
    r.w.instance.currentWorld = r.world();
    qeRwFreeRWStruct(&other);
}
