// rftransfer_test.cpp: queueing moved objects and picking.
#include "rftransfer.h"

#include "objext.h"
#include "objtrans.h"
#include "qeleaf.h"
#include "rfbuild.h"
#include "rfcamera.h"
#include "rfframe.h"
#include "rfleaf_fake.h"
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

namespace {

// A shape of the built leaves, moved to (x, 0, 0) and built as the loader
// builds it.
QeObj *builtShapeAt(FakeRenderWorld &r, std::initializer_list<QeLeaf *> leaves, float x) {
    QeObj *obj = fakeShape(r, leaves);
    const QeSFVec3f at{x, 0, 0};
    setQeObjTranslation(obj, &at);
    EXPECT_EQ(qeRenderConstructPartInViewer(obj), 0);
    return obj;
}

} // namespace

// In a view of an odd number of rows, the ray through the middle row runs
// level, at the eye's height, straight through the seams where the round
// shapes' facets meet: a click there meets the shape as the rows above and
// below do. The eye is 10 from the shapes, the sphere 4 to its right, as a
// sphere 8 to the side of an eye 20 away is seen at 640 x 477; the columns
// are taken every twentieth of a unit across the middle nine tenths of each
// shape's width at the eye's height.
TEST(RenderPick, ARayAtTheEyesHeightMeetsRoundShapesOffTheAxis) {
    FakeRenderWorld r;
    qeRwSetViewport(0, 0, 640, 477);
    struct Case {
        const char *name; // the shape
        QeObj *shape;     // its object
        float x;          // where its axis stands
    } cases[] = {
        {"sphere", builtShapeAt(r, {fakeSphere(0.5f)}, 4), 4},
        {"cone", builtShapeAt(r, {fakeConeSide(1, 1), fakeDisc(QE_LEAF_CONE_BOTTOM, 1, 1)}, -4),
         -4},
        {"cylinder",
         builtShapeAt(r,
                      {fakeCylinderSide(0.5f, 1), fakeDisc(QE_LEAF_CYLINDER_BOTTOM, 0.5f, 1),
                       fakeDisc(QE_LEAF_CYLINDER_TOP, 0.5f, 1)},
                      -1.5f),
         -1.5f},
    };
    for (const Case &c : cases)
        for (float across = -0.45f; across <= 0.45f; across += 0.05f) {
            const QeSFVec3f at{c.x + across, 0, 0};
            int x = 0, middle = 0, in = 0;
            ASSERT_EQ(qeRenderProjectPoint(r.world(), &at, &x, &middle, &in), 0);
            ASSERT_EQ(middle, 238) << "the eye's row";
            for (int y : {middle - 1, middle, middle + 1}) {
                QePickResult result{};
                qePickupQeShape(r.world(), x, y, &result);
                EXPECT_EQ(result.object, c.shape) << c.name << " at " << x << "," << y;
            }
        }
}
