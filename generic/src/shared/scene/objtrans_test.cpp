// Tests of object transforms: the local transform of the five fields, the
// world-transform cache, moves in the three coordinate systems, and moves that
// are refused with the object left as it was.
#include "gfobj.h"
#include "objext.h"
#include "objtrans.h"
#include "objworld_fake.h"
#include "qealloc.h"
#include "qert.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>

namespace {

// Transforms act on row vectors, so a quarter turn about z takes (1,0,0) to (0,1,0) and (0,1,0) to
// (-1,0,0); the worked points below rely on that direction.
constexpr float kHalfPi = 1.5707964f;

// The tolerance is absolute: the cosine of kHalfPi is a tiny non-zero float, so results that are 0
// or 1 on paper come out slightly off.
void expectNear(const QeSFVec3f &v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-5);
    EXPECT_NEAR(v.y, y, 1e-5);
    EXPECT_NEAR(v.z, z, 1e-5);
}

void expectRTNear(const QeRotateTrans &a, const QeRotateTrans &b) {
    // Elements run row by row, three to a row, so a reported k of 5 means row 1, column 2.
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(a.r.m[k], b.r.m[k], 1e-5) << k;
    expectNear(a.t, b.t.x, b.t.y, b.t.z);
}

// The point comes in by value because qeRTtransformPointSelf overwrites its argument; the caller's
// point stays as it was.
QeSFVec3f through(const QeRotateTrans &rt, QeSFVec3f p) {
    qeRTtransformPointSelf(&rt, &p);
    return p;
}

// Compares the raw bytes from translation up to, but not including, carriedWord, so even a
// rounding difference in that stretch counts as a change. It depends on the member order of QeObj:
// a field moved out of that range is no longer checked.
bool sameBytes(const QeObj &a, const QeObj &b) {
    return std::memcmp(&a.translation, &b.translation,
                       offsetof(QeObj, carriedWord) - offsetof(QeObj, translation)) == 0;
}

// googletest builds a new fixture for each test, so the recorded calls, the log and the preset
// answers start afresh.
struct Transforms : ::testing::Test {
    FakeObjWorld w;
};

TEST_F(Transforms, TheFieldsMakeTheLocalTransformAboutTheCenter) {
    QeObj *obj = w.add(qeGEvrmlTransform);
    const QeSFVec3f t = {1, 2, 3}, s = {2, 1, 1}, c = {1, 0, 0};
    const QeSFRotation r = {0, 0, 2, kHalfPi}; // the axis is normalised
    ASSERT_EQ(setQeObjTranslation(obj, &t), 0);
    ASSERT_EQ(setQeObjRotation(obj, &r), 0);
    ASSERT_EQ(setQeObjScale(obj, &s), 0);
    ASSERT_EQ(setQeObjCenter(obj, &c), 0);
    EXPECT_EQ(obj->rotation.z, 1.0f);
    // (2,0,0) - c = (1,0,0); scaled (2,0,0); turned (0,2,0); + c (1,2,0); + t.
    expectNear(through(obj->localRT, {2, 0, 0}), 2, 4, 3);
    // One queue entry per setter: each ends in fieldChanged, which queues the object once.
    EXPECT_EQ(w.seam.count("addObjToTransferedObjList", obj), 4);
    // A centre off every axis, turned about x: (1,2,4) - c = (0,0,1); turned
    // (0,-1,0); + c (1,1,3).
    QeObj *hinged = w.add(qeGEvrmlTransform);
    const QeSFVec3f c3 = {1, 2, 3};
    const QeSFRotation aboutX = {1, 0, 0, kHalfPi};
    ASSERT_EQ(setQeObjCenter(hinged, &c3), 0);
    ASSERT_EQ(setQeObjRotation(hinged, &aboutX), 0);
    expectNear(through(hinged->localRT, {1, 2, 4}), 1, 1, 3);
    // With a zero translation the center is the fixed point of the transform, whatever the
    // rotation.
    expectNear(through(hinged->localRT, c3), 1, 2, 3);
}

TEST_F(Transforms, ScaleOrientationTurnsTheAxesTheScaleActsAlong) {
    QeObj *obj = w.add(qeGEvrmlTransform);
    const QeSFVec3f s = {3, 1, 1};
    const QeSFRotation so = {0, 0, 1, kHalfPi}; // scale along y instead of x
    setQeObjScale(obj, &s);
    setQeObjScaleOrientation(obj, &so);
    // (0,1,0) is first turned back by the orientation to (1,0,0), scaled to (3,0,0), then turned
    // forward to (0,3,0). The point on x is turned onto y, where the factor is 1, and returns
    // unchanged.
    expectNear(through(obj->localRT, {0, 1, 0}), 0, 3, 0);
    expectNear(through(obj->localRT, {1, 0, 0}), 1, 0, 0);
}

TEST_F(Transforms, RotatingAboutALineInTheParentsCoordinates) {
    QeObj *obj = w.add(qeGEvrmlTransform);
    const QeSFRotation r = {0, 0, 1, 3.14159265f / 2};
    const QeSFVec3f p = {1, 0, 0};
    ASSERT_EQ(qeGFrotateAroundLine(obj, &r, &p, QE_COORD_PARENT, 1), 0);
    // The move's translation is (-point) R + point: (-1,0,0) turns to (0,-1,0), plus (1,0,0) gives
    // (1,-1,0).
    expectNear(obj->translation, 1, -1, 0);
    EXPECT_NEAR(obj->rotation.z, 1, 1e-5);
    EXPECT_NEAR(obj->rotation.angle, kHalfPi, 1e-5);
    expectNear(through(obj->localRT, {1, 0, 0}), 1, 0, 0); // the line stays
    // A move in the parent's coordinates rewrites only the local transform, so the cached world
    // one must be marked stale.
    EXPECT_FALSE(obj->obj_flags & QE_OBJ_WRT_VALID);
}

TEST_F(Transforms, MovingAParentInTheWorldKeepsTheChildrensLocalTransforms) {
    QeObj *parent = w.add(qeGEvrmlTransform);
    QeObj *child = w.add(qeGEvrmlTransform, parent);
    QeObj *grandchild = w.add(qeGEvrmlTransform, child);
    const QeSFVec3f ct = {0, 1, 0}, gt = {0, 0, 1};
    setQeObjTranslation(child, &ct);
    setQeObjTranslation(grandchild, &gt);
    // Fills the caches first; the setters do not set the valid flag, and without this the stale
    // checks after the move would prove nothing.
    ASSERT_EQ(qeValidateChildWRT(parent), 0);
    ASSERT_TRUE(grandchild->obj_flags & QE_OBJ_WRT_VALID);
    const QeRotateTrans childLocal = child->localRT;

    const QeSFVec3f z = {0, 0, 1};
    QeRotateTrans m;
    qeMat3fromAxisAngle(&z, kHalfPi, &m.r);
    m.t = {5, 0, 0};
    ASSERT_EQ(qeObjectRotateTrans(parent, &m, QE_COORD_WORLD, 0), 0);
    // A world move already knows the resulting world transform, so it stores it and sets the flag
    // itself; only the descendants are left to be recomputed.
    EXPECT_TRUE(parent->obj_flags & QE_OBJ_WRT_VALID);
    EXPECT_FALSE(child->obj_flags & QE_OBJ_WRT_VALID);
    EXPECT_FALSE(grandchild->obj_flags & QE_OBJ_WRT_VALID);
    expectRTNear(child->localRT, childLocal);

    QeRotateTrans expected, got;
    qeRTcompose(&m, &childLocal, &expected); // child local, then the parent's world
    expectRTNear(*getQeObjWRT(&got, child), expected);
    EXPECT_TRUE(child->obj_flags & QE_OBJ_WRT_VALID);
    // The grandchild's origin is (0,0,1) in the child and (0,1,1) in the parent; the quarter turn
    // makes it (-1,0,1), and adding (5,0,0) gives (4,0,1).
    expectNear(through(*getQeObjWRT(&got, grandchild), {0, 0, 0}), 4, 0, 1);
}

TEST_F(Transforms, ATopObjectsWorldTransformIsItsLocalOne) {
    QeObj *obj = w.add(qeGEvrmlTransform);
    const QeSFVec3f v = {1, 2, 3};
    // The own-coordinates branch leaves the flag cleared, so the read below goes through the
    // parentless case of currentWRT, which copies the local transform.
    ASSERT_EQ(qeObjectTranslate(obj, &v, QE_COORD_OWN, 1), 0);
    QeRotateTrans world;
    expectRTNear(*getQeObjWRT(&world, obj), obj->localRT);
}

TEST_F(Transforms, TranslatingInTheWorldPlacesOrMovesTheOrigin) {
    QeObj *parent = w.add(qeGEvrmlTransform);
    QeObj *obj = w.add(qeGEvrmlTransform, parent);
    const QeSFVec3f ps = {2, 2, 2};
    const QeSFRotation pr = {0, 1, 0, kHalfPi};
    setQeObjScale(parent, &ps);
    setQeObjRotation(parent, &pr);
    const QeSFRotation own = {1, 0, 0, 0.5f};
    setQeObjRotation(obj, &own);
    QeRotateTrans before, after;
    getQeObjWRT(&before, obj);

    const QeSFVec3f at = {1, 2, 3}, by = {1, 0, 0};
    // Without combine the move starts from the object's present world transform and replaces only
    // its translation, hence the unchanged matrix below. The local transform then comes from the
    // inverse of the parent's.
    ASSERT_EQ(qeObjectTranslate(obj, &at, QE_COORD_WORLD, 0), 0);
    getQeObjWRT(&after, obj);
    expectNear(after.t, 1, 2, 3);
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(after.r.m[k], before.r.m[k], 1e-5);
    ASSERT_EQ(qeObjectTranslate(obj, &by, QE_COORD_WORLD, 1), 0);
    // The step is taken in world units: x goes from 1 to 2, not scaled by the parent's factor of
    // 2.
    expectNear(getQeObjWRT(&after, obj)->t, 2, 2, 3);
}

TEST_F(Transforms, CombiningInOwnCoordinatesChangesOnlyRotationAndTranslation) {
    QeObj *obj = w.add(qeGEvrmlTransform);
    const QeSFVec3f s = {2, 2, 2}, c = {0, 1, 0};
    const QeSFRotation so = {1, 0, 0, 0.3f};
    setQeObjScale(obj, &s);
    setQeObjCenter(obj, &c);
    setQeObjScaleOrientation(obj, &so);
    const QeSFVec3f z = {0, 0, 1};
    QeMat3 r;
    qeMat3fromAxisAngle(&z, kHalfPi, &r);
    // This path writes only the rotation and translation fields, so the others can be compared
    // exactly. Since the rotation field turns about the center, the translation field must
    // compensate: the local translation would go from (0,-1,0) to (2,1,0), so the field becomes
    // (-2,-2,0).
    ASSERT_EQ(qeObjectRotate(obj, &r, QE_COORD_OWN, 1), 0);
    EXPECT_NEAR(obj->rotation.angle, kHalfPi, 1e-5);
    EXPECT_EQ(obj->scale.x, 2.0f);
    EXPECT_EQ(obj->center.y, 1.0f);
    EXPECT_EQ(obj->scaleOrientation.angle, 0.3f);
}

TEST_F(Transforms, AShearIsKeptAsMatrixButNotAsFields) {
    QeObj *obj = w.add(qeGEvrmlTransform);
    const QeSFVec3f t = {1, 1, 1};
    setQeObjTranslation(obj, &t);
    QeRotateTrans shear;
    qeRTidentity(&shear);
    shear.r.m[1] = 0.5f;
    // The matrix is stored even though the fields cannot express it, so the two disagree from here
    // on. A later field setter rebuilds the local transform from the fields and the shear is lost.
    setQeObjRT(obj, &shear);
    EXPECT_EQ(w.fe.lastLog(), "setQeObjTransRotateScale: Invalid RT ?\n"
                              "RT[0]: 1 0.5 0\nRT[1]: 0 1 0\nRT[2]: 0 0 1\nRT[3]: 0 0 0\n");
    expectNear(obj->translation, 1, 1, 1);
    EXPECT_EQ(obj->rotation.angle, 0.0f);
    EXPECT_EQ(obj->localRT.r.m[1], 0.5f);
}

// Each refused move: -1, its warning, no fatal box, the object unchanged.
TEST_F(Transforms, ImpossibleMovesAreRefusedAndChangeNothing) {
    QeObj *parent = w.add(qeGEvrmlTransform);
    QeObj *obj = w.add(qeGEvrmlTransform, parent);
    const QeSFVec3f flat = {1, 0, 1}; // scale 0 set by an event
    // A zero factor on y makes the parent's world matrix singular, which is what the last case
    // below needs.
    setQeObjScale(parent, &flat);
    const QeSFVec3f t = {1, 2, 3};
    setQeObjTranslation(obj, &t);
    QeRotateTrans ignored;
    // Makes the object's cache current before the snapshot, so a refused move that wrongly marked
    // it stale would show up in the flags comparison.
    getQeObjWRT(&ignored, obj);
    const QeObj before = *obj;

    QeRotateTrans m;
    qeRTidentity(&m);
    m.t = {9, 9, 9};
    const QeSFRotation zeroAxis = {0, 0, 0, 1}, turn = {0, 1, 0, 1};
    const QeSFVec3f origin = {0, 0, 0};
    // The cases run one after another on the same object against one snapshot. Coordinate system 3
    // is just past QE_COORD_PARENT, and the box case relies on the seam's boundingCube still being
    // null.
    struct Case {
        const char *log;
        std::function<int()> move;
    } cases[] = {
        {"qeObjectRotateTrans() : invalid coordinate system",
         [&] { return qeObjectRotateTrans(obj, &m, 3, 0); }},
        {"qeGFrotateAroundLine: rotation around zero vector",
         [&] { return qeGFrotateAroundLine(obj, &zeroAxis, &origin, QE_COORD_PARENT, 1); }},
        {"qeGFrotateAroundBBoxCenter: no bounding box",
         [&] { return qeGFrotateAroundBBoxCenter(obj, &turn, QE_COORD_PARENT, 1); }},
        {"qeObjectRotateTrans() : the parent's world transform cannot be inverted",
         [&] { return qeObjectRotateTrans(obj, &m, QE_COORD_WORLD, 0); }},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.move(), -1) << c.log;
        EXPECT_EQ(w.fe.lastLog(), c.log);
        EXPECT_TRUE(sameBytes(*obj, before)) << c.log;
        EXPECT_EQ(obj->obj_flags, before.obj_flags) << c.log;
    }
    EXPECT_TRUE(w.fe.boxes.empty());
    // The setter normalises the axis before it stores anything, so a zero axis returns early; it
    // logs no warning of its own, so only the result and the fields are checked.
    EXPECT_EQ(setQeObjRotation(obj, &zeroAxis), -1);
    EXPECT_TRUE(sameBytes(*obj, before));
}

TEST_F(Transforms, RotatingAboutTheBoxCenter) {
    QeObj *obj = w.add(qeGEvrmlTransform);
    // Only the first six floats are read: the center is ((0+2)/2, (0+2)/2, 0) = (1,1,0), and a
    // half turn about it swaps the corners (0,0,0) and (2,2,0).
    const float cube[12] = {0, 0, 0, 2, 2, 0}; // local min and max
    w.seam.boundingCube = cube;
    const QeSFRotation r = {0, 0, 1, 3.14159265f};
    ASSERT_EQ(qeGFrotateAroundBBoxCenter(obj, &r, QE_COORD_PARENT, 0), 0);
    expectNear(through(obj->localRT, {1, 1, 0}), 1, 1, 0);
    expectNear(through(obj->localRT, {0, 0, 0}), 2, 2, 0);
}

TEST_F(Transforms, AMoveIsQueuedAndAFullQueueIsReported) {
    QeObj *obj = w.add(qeGEvrmlTransform);
    const QeSFVec3f v = {1, 0, 0};
    // The queue is asked last, after the transform is stored, so -1 here does not mean that the
    // object stayed put.
    w.seam.queueResult = -1;
    EXPECT_EQ(qeObjectTranslate(obj, &v, QE_COORD_PARENT, 1), -1);
    EXPECT_EQ(obj->translation.x, 1.0f); // done all the same
    EXPECT_EQ(w.seam.count("clearParentBoundingCube", obj), 1);
    EXPECT_EQ(setQeObjTranslation(obj, &v), -1);
}

TEST_F(Transforms, ACollisionsProxyFollowsIt) {
    QeObj *collision = w.add(qeGEvrmlCollision);
    QeObj *proxy = qeGFnewQeObj(qeGEvrmlShape, "Shape");
    // The proxy knows its parent but is not put in the child list, so invalidateChildWRT can reach
    // it only through the extension registered below.
    proxy->parent = collision;
    auto *ext = qeNew<QeExtCollision>();
    ext->proxy = proxy;
    qeRegisterObjExtension(collision, QE_EXT_COLLISION, ext);
    QeRotateTrans world;
    getQeObjWRT(&world, proxy);
    ASSERT_TRUE(proxy->obj_flags & QE_OBJ_WRT_VALID);
    const QeSFVec3f v = {0, 3, 0};
    ASSERT_EQ(qeObjectTranslate(collision, &v, QE_COORD_PARENT, 1), 0);
    EXPECT_FALSE(proxy->obj_flags & QE_OBJ_WRT_VALID);
    expectNear(getQeObjWRT(&world, proxy)->t, 0, 3, 0);
}

// A PROTO body's later objects are no children of the instance's parent but
// sit in its frame: moving the parent moves them, their children and the
// later objects of an instance that is itself such an object.
TEST_F(Transforms, ALaterBodyObjectFollowsTheFrameItsInstanceSitsIn) {
    QeObj *place = w.add(qeGEvrmlTransform);
    QeObj *representative = w.add(qeGEvrmlTransform, place);
    QeObj *later = w.add(qeGEvrmlTransform);
    QeObj *child = w.add(qeGEvrmlTransform, later);
    QeObj *laterOfLater = w.add(qeGEvrmlTransform);
    // The frame is the host's parent, not the host: later sits in place. laterOfLater has a
    // parentless host, so the search goes on through later to representative and ends at place
    // too.
    later->frameHost = representative;
    laterOfLater->frameHost = later;
    const QeSFVec3f own = {0, 0, 3}, there = {20, 0, 0}, here = {0, 1, 0};
    setQeObjTranslation(later, &own);
    setQeObjTranslation(place, &there);
    QeRotateTrans got;
    expectNear(getQeObjWRT(&got, later)->t, 20, 0, 3);
    expectNear(getQeObjWRT(&got, child)->t, 20, 0, 3);
    // The z of 3 is missing because later's own transform is not part of the frame its hosted
    // object sits in.
    expectNear(getQeObjWRT(&got, laterOfLater)->t, 20, 0, 0);
    setQeObjTranslation(place, &here);
    // The child must be read before later: moving place does not clear the child's flag, so this
    // read succeeds only because getQeObjWRT climbs to later and has it check its frame first.
    // Reading later first would mark the child stale and hide that step.
    expectNear(getQeObjWRT(&got, child)->t, 0, 1, 3); // a cached child looks up again
    expectNear(getQeObjWRT(&got, later)->t, 0, 1, 3);
    expectNear(getQeObjWRT(&got, laterOfLater)->t, 0, 1, 0);
}

TEST_F(Transforms, UniformScaleNeedsEveryAncestorUniform) {
    QeObj *parent = w.add(qeGEvrmlTransform);
    QeObj *child = w.add(qeGEvrmlTransform, parent);
    const QeSFVec3f uneven = {1, 2, 1};
    setQeObjScale(parent, &uneven);
    // The parent is updated before the child, whose flag needs both its own equal factors and the
    // parent's flag.
    qeUpdateUniformScaleFlag(child);
    EXPECT_FALSE(parent->obj_flags & QE_OBJ_UNIFORM_SCALE);
    EXPECT_FALSE(child->obj_flags & QE_OBJ_UNIFORM_SCALE);
    const QeSFVec3f even = {2, 2, 2};
    setQeObjScale(parent, &even);
    // Setting a scale does not touch the flag, so it has to be recomputed after the change.
    qeUpdateUniformScaleFlag(child);
    EXPECT_TRUE(child->obj_flags & QE_OBJ_UNIFORM_SCALE);
}

} // namespace
