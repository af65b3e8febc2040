// boundcube_test.cpp: lazily cached object boxes and the vector helpers.
#include "boundcube.h"

#include "objext.h"
#include "objtrans.h"
#include "objworld_fake.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "vrml.h"

#include <gtest/gtest.h>

namespace {

// A fake world with the real bounding box services, plus shapes whose coordinates the tests can
// change behind the cache's back. The seam is reset before the box services are registered, since
// the reset would remove them again.
struct BoxWorld {
    FakeObjWorld w;
    BoxWorld() {
        qeSetObjSeam(nullptr);
        qeRegisterBoundingCube();
    }
    // A shape whose face leaf spans the cube -h..h.
    QeObj *cube(QeObj *parent, float h) {
        QeObj *obj = w.add(qeGEvrmlShape, parent);
        auto *face = static_cast<QeFace *>(qeNewShape(QE_LEAF_FACE));
        auto *coord = qeNew<QeMFVec3f>();
        coord->count = 2;
        coord->values = qeNew<QeSFVec3f>(2);
        coord->values[0] = {-h, -h, -h};
        coord->values[1] = {h, h, h};
        face->coord = coord;
        // The two indices stand for opposite corners, which is enough to span the box.
        qeSetFaceIndex(face, QE_FACE_COORD_INDEX, 2)[1] = 1;
        qeAddLeaf(obj, 0, face);
        // Kept so that tests can edit the values and the destructor can free them.
        coords.push_back(coord);
        return obj;
    }
    ~BoxWorld() {
        // Objects go before the coordinates their faces point at. The list head is read anew each
        // time because deleting takes the object off the list.
        while (w.world.topObjHead)
            qeDeleteQeObj(w.world.topObjHead->obj);
        for (QeMFVec3f *c : coords) {
            qeFree(c->values);
            qeFree(c);
        }
    }
    std::vector<QeMFVec3f *> coords;
};

} // namespace

TEST(BoundingCube, RotatedTransformWidensItsOuterBox) {
    BoxWorld b;
    QeObj *t = b.w.add(qeGEvrmlTransform);
    b.cube(t, 1);
    const QeSFRotation r{0, 1, 0, 0.78539816f};
    setQeObjRotation(t, &r);
    QeBoundingCube *c = qeGetBoundingCube(t);
    ASSERT_NE(c, nullptr);
    // Turned by 45 degrees about y, the corner at (1, 1) in x and z reaches the square root of 2
    // along an axis. The extent in y does not change, and the box in the object's own coordinates
    // stays at 1.
    EXPECT_NEAR(c->p_local_max.x, 1.4142f, 1e-4);
    EXPECT_NEAR(c->p_local_min.z, -1.4142f, 1e-4);
    EXPECT_NEAR(c->p_local_max.y, 1, 1e-6);
    EXPECT_NEAR(c->local_max.x, 1, 1e-6);
}

TEST(BoundingCube, SwitchShowingNothingHasNoBoxAndBareObjectIsAPoint) {
    BoxWorld b;
    QeObj *sw = b.w.add(qeGEvrmlSwitch);
    b.cube(sw, 1);
    EXPECT_EQ(qeGetBoundingCube(sw), nullptr); // no choice word: -1
    QeObj *bare = b.w.add(qeGEvrmlGroup);
    QeBoundingCube *c = qeGetBoundingCube(bare);
    // A group without shapes still has a box, shrunk to the origin, unlike the switch above, which
    // has none.
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->local_min.x, 0);
    EXPECT_EQ(c->local_max.z, 0);
}

TEST(BoundingCube, ChangedChildGrowsTheTopAndASecondQueryRecomputesNothing) {
    BoxWorld b;
    QeObj *top = b.w.add(qeGEvrmlGroup);
    QeObj *shape = b.cube(top, 1);
    ASSERT_NE(qeGetBoundingCube(top), nullptr);
    b.coords[0]->values[1] = {3, 3, 3};
    // Called on the shape, yet it must also drop the cached box of its parent, which the next line
    // checks.
    qeClearBoundingCube(shape);
    EXPECT_FALSE(top->obj_flags & QE_OBJ_LOCAL_BOX_VALID);
    EXPECT_FLOAT_EQ(qeGetBoundingCube(top)->local_max.x, 3);
    b.coords[0]->values[1] = {9, 9, 9}; // not announced: the cache answers
    EXPECT_FLOAT_EQ(qeGetBoundingCube(top)->local_max.x, 3);
}

// A child that comes or goes changes a box cached before, up the chain.
TEST(BoundingCube, ChildrenComingAndGoingRenewTheBoxesAbove) {
    BoxWorld b;
    QeObj *top = b.w.add(qeGEvrmlGroup);
    QeObj *group = b.w.add(qeGEvrmlGroup, top);
    b.cube(group, 1);
    ASSERT_FLOAT_EQ(qeGetBoundingCube(top)->local_max.x, 1);
    QeObj *big = b.cube(group, 4);
    EXPECT_FLOAT_EQ(qeGetBoundingCube(top)->local_max.x, 4);
    // Removing keeps the object alive, so the same cube can be added again below before it is
    // deleted for good.
    ASSERT_EQ(qeRemoveQeObj(big), 0);
    EXPECT_FLOAT_EQ(qeGetBoundingCube(top)->local_max.x, 1);
    ASSERT_EQ(qeAddChild(group, big), 0);
    EXPECT_FLOAT_EQ(qeGetBoundingCube(top)->local_max.x, 4);
    ASSERT_EQ(qeDeleteQeObj(big), 0);
    EXPECT_FLOAT_EQ(qeGetBoundingCube(top)->local_max.x, 1);
}

TEST(BoundingCube, FaceIndicesOutsideTheCoordinatesAreSkipped) {
    BoxWorld b;
    QeObj *obj = b.cube(nullptr, 1);
    // With two coordinates, index 1000 is out of range and drops out. The remaining corner is (-1,
    // -1, -1), so even the maximum is -1.
    qeFaceIndex(static_cast<QeFace *>(obj->leaf), QE_FACE_COORD_INDEX).values[1] = 1000;
    QeBoundingCube *c = qeGetBoundingCube(obj);
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->local_max.x, -1);
}

TEST(VectorHelpers, NormalizeZeroGivesZero) {
    const QeSFVec3f zero{0, 0, 0}, v{3, 0, 4};
    // Starts at ones, so the zeros below prove that the result was written. The vector (3, 0, 4)
    // has length 5, which gives 4 / 5 = 0.8 for z.
    QeSFVec3f out{1, 1, 1};
    qeVectorNormalize(&zero, &out);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 0);
    qeVectorNormalize(&v, &out);
    EXPECT_FLOAT_EQ(out.z, 0.8f);
}
