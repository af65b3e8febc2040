// collide_test.cpp: box overlaps, and collisions of moving box shapes with
// a world of them, with the handlers that hear of them.
#include "collide.h"

#include "boundcube.h"
#include "evhandler.h"
#include "qert.h"
#include "shapeworld_fake.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> *heard = nullptr;

// Records "target<-other" for each collision event.
void record(QeObj *obj, QeObjEvent *event, const char *) {
    const auto *other = reinterpret_cast<const QeObj *>(event->args[0]);
    heard->push_back(std::string(obj->node.comment[1]) + "<-" + other->node.comment[1] + " kind " +
                     std::to_string(event->kind));
}

struct Collisions : ::testing::Test {
    FakeShapeWorld s;
    std::vector<std::string> events;
    int stop = -1;
    void SetUp() override { heard = &events; }
    void TearDown() override { heard = nullptr; }

    void listen(QeObj *obj) {
        ASSERT_EQ(qeAddEventHandler(obj, nullptr, QE_EVENT_COLLISION, QE_HANDLER_NATIVE,
                                    reinterpret_cast<const void *>(record), "", nullptr),
                  0);
    }
    // A unit box shape centred at (x, y, z), listening.
    QeObj *cube(const char *name, float x, float y, float z, float h = 0.5f) {
        QeObj *obj = s.box(nullptr, {x - h, y - h, z - h}, {x + h, y + h, z + h}, name);
        listen(obj);
        return obj;
    }
};

} // namespace

TEST(BoxOverlap, OuterBoxesTouchWithinTheMarginAndAMissingBoxNeverOverlaps) {
    FakeShapeWorld s;
    QeObj *a = s.box(nullptr, {0, 0, 0}, {1, 1, 1}, "a");
    struct Case {
        float gap;   // from a's x maximum to b's x minimum
        int overlap; // expected
    } const cases[] = {{-0.5f, 1}, {0, 1}, {0.9e-5f, 1}, {2e-5f, 0}, {1, 0}};
    for (const Case &c : cases) {
        QeObj *b = s.box(nullptr, {1 + c.gap, 0, 0}, {2 + c.gap, 1, 1}, "b");
        EXPECT_EQ(qeIntersectOuterBoxes(a, b), c.overlap) << c.gap;
        EXPECT_EQ(qeIntersectOuterBoxes(b, a), c.overlap) << c.gap;
    }
    QeObj *light = s.group(qeGEvrmlDirectionalLight);
    light->obj_flags &= ~QE_OBJ_HAS_BOX;
    light->obj_flags |= QE_OBJ_LOCAL_BOX_VALID | QE_OBJ_WORLD_BOX_VALID;
    EXPECT_EQ(qeIntersectOuterBoxes(a, light), 0);
    EXPECT_EQ(qeIntersectOuterBoxes(nullptr, a), 0);
}

TEST(BoxOverlap, OrientedBoxesMeetByCornersOrByEdgesCrossingFaces) {
    const QeSFVec3f min{-1, -1, -1}, max{1, 1, 1};
    // A long thin bar through the middle of the cube has no corner in it and
    // the cube none in the bar: only the bar's edges cross the cube's faces.
    const QeSFVec3f barMin{-5, -0.1f, -0.1f}, barMax{5, 0.1f, 0.1f};
    const QeRotateTrans id = fakeTranslation(0, 0, 0);
    EXPECT_EQ(qeIntersectBoxAndBox(&id, &barMin, &barMax, &id, &min, &max), 1);
    // Two bars crossing like a plus sign: edges of each cross the other.
    const QeSFVec3f upMin{-0.1f, -5, -0.1f}, upMax{0.1f, 5, 0.1f};
    EXPECT_EQ(qeIntersectBoxAndBox(&id, &barMin, &barMax, &id, &upMin, &upMax), 1);
    // A corner in the other box, from either side.
    const QeRotateTrans near = fakeTranslation(1.5f, 1.5f, 1.5f);
    EXPECT_EQ(qeIntersectBoxAndBox(&near, &min, &max, &id, &min, &max), 1);
    // Rotated 45 degrees about z and set off so that only its corner region
    // would reach within the axis-aligned boxes: apart.
    QeRotateTrans turned = fakeTranslation(2.5f, 0, 0);
    const QeSFVec3f axis{0, 0, 1};
    qeMat3fromAxisAngle(&axis, 0.78539816, &turned.r);
    EXPECT_EQ(qeIntersectBoxAndBox(&turned, &min, &max, &id, &min, &max), 0);
    turned.t.x = 2.3f; // its corner at x 2.3 - 1.414 < 1
    EXPECT_EQ(qeIntersectBoxAndBox(&turned, &min, &max, &id, &min, &max), 1);
    const QeRotateTrans far = fakeTranslation(3, 0, 0);
    EXPECT_EQ(qeIntersectBoxAndBox(&far, &min, &max, &id, &min, &max), 0);
}

TEST_F(Collisions, TwoSolidObjectsTellBothHandlersAndStop) {
    QeObj *me = cube("me", 0, 0, 0);
    cube("far", 10, 0, 0);
    cube("wall", 0.8f, 0, 0);
    EXPECT_EQ(qeCollideObjWithWorld(me, 1, 1, &stop), 0);
    EXPECT_EQ(stop, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"me<-wall kind 4", "wall<-me kind 4"}));
}

TEST_F(Collisions, NotifySelfZeroTellsTheOtherOnly) {
    QeObj *me = cube("me", 0, 0, 0);
    cube("wall", 0.8f, 0, 0);
    EXPECT_EQ(qeCollideObjWithWorld(me, 0, 1, &stop), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"wall<-me kind 4"}));
}

TEST_F(Collisions, ASolidAgainstANonSolidObjectTellsNobody) {
    QeObj *me = cube("me", 0, 0, 0);
    QeObj *ghost = cube("ghost", 0.8f, 0, 0);
    ghost->obj_flags &= ~QE_OBJ_SOLID;
    EXPECT_EQ(qeCollideObjWithWorld(me, 1, 1, &stop), 0);
    EXPECT_EQ(stop, 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(Collisions, ABoxInsideASolidBoxWithoutCrossingItsFacesDoesNotCollide) {
    cube("room", 0, 0, 0, 5);
    QeObj *me = cube("me", 1, 0, 0);
    EXPECT_EQ(qeCollideObjWithWorld(me, 1, 1, &stop), 0);
    EXPECT_EQ(stop, 0);
    EXPECT_TRUE(events.empty());
    // Moved against the room's wall: its edges cross the face x = 5.
    FakeShapeWorld::move(me, 4, 0, 0);
    EXPECT_EQ(qeCollideObjWithWorld(me, 1, 1, &stop), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"me<-room kind 4", "room<-me kind 4"}));
}

TEST_F(Collisions, AHandlerFailureEndsTheSearchAndIsReturned) {
    QeObj *me = cube("me", 0, 0, 0);
    QeObj *wall = cube("wall", 0.8f, 0, 0);
    ASSERT_EQ(qeAddEventHandler(wall, "wall.js", QE_EVENT_COLLISION, 2, "onHit", "", nullptr), 0);
    s.w.seam.scriptResult = -1;
    EXPECT_EQ(qeCollideObjWithWorld(me, 0, 1, &stop), -1);
    EXPECT_EQ(stop, 1);
}

TEST_F(Collisions, SubtreesAreSearchedWhereTheirBoxesOverlap) {
    QeObj *me = cube("me", 0, 0, 0);
    // A shape whose leaf is not a face never collides.
    QeObj *ball = s.group(qeGEvrmlShape, nullptr, "ball");
    s.withLeaf(ball, qeNewShape(QE_LEAF_SPHERE));
    listen(ball);
    QeObj *group = s.group(qeGEvrmlGroup, nullptr, "group");
    s.box(group, {5, -0.5f, -0.5f}, {6, 0.5f, 0.5f}, "away");
    QeObj *post = s.box(group, {0.3f, -0.5f, -0.5f}, {1.3f, 0.5f, 0.5f}, "post");
    listen(post);
    EXPECT_EQ(qeCollideObjWithWorld(me, 1, 0, &stop), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"me<-post kind 4"}));

    // A group out of collision tests still has its children tested; a
    // childless object out of them is never reached.
    events.clear();
    group->obj_flags &= ~QE_OBJ_COLLISION;
    post->obj_flags &= ~QE_OBJ_COLLISION;
    EXPECT_EQ(qeCollideObjWithWorld(me, 1, 0, &stop), 0);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(stop, 0);
}

TEST_F(Collisions, ACollisionProxyDecidesForItsChildren) {
    QeObj *me = cube("me", 0, 0, 0);
    QeObj *col = s.group(qeGEvrmlCollision, nullptr, "col");
    QeObj *child = s.box(col, {0.3f, -0.5f, -0.5f}, {1.3f, 0.5f, 0.5f}, "child");
    listen(child);
    // The proxy lies far away: the child is never reached.
    s.collision(col, {0, 0, 0}, {-1, -1, -1}, s.looseBox({8, -1, -1}, {9, 1, 1}));
    EXPECT_EQ(qeCollideObjWithWorld(me, 1, 0, &stop), 0);
    EXPECT_TRUE(events.empty());
    // Moved to the proxy: its faces are crossed, and the child is told.
    FakeShapeWorld::move(me, 8, 0, 0);
    FakeShapeWorld::move(child, 8, 0, 0);
    EXPECT_EQ(qeCollideObjWithWorld(me, 1, 0, &stop), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"me<-child kind 4"}));
}

TEST_F(Collisions, TopPairsAndSubObjects) {
    QeObj *me = cube("me", 0, 0, 0);
    QeObj *wall = cube("wall", 0.8f, 0, 0);
    QeObj *group = s.group(qeGEvrmlGroup, nullptr, "group");
    QeObj *arm = s.box(group, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, "arm");
    listen(arm);
    EXPECT_EQ(qeCollideTopObjs(me, me, 1, 1, &stop), 0);
    EXPECT_EQ(qeCollideTopObjs(arm, wall, 1, 1, &stop), -1);
    EXPECT_TRUE(s.w.logged("sub object is specified as me"));
    EXPECT_EQ(qeCollideTopObjs(wall, arm, 1, 1, &stop), -1);
    EXPECT_TRUE(s.w.logged("sub object is specified as you"));
    EXPECT_EQ(qeCollideTopObjs(me, wall, 1, 0, &stop), 0);
    EXPECT_EQ(stop, 1);
    // A sub-object moves against everything but its own top object.
    events.clear();
    EXPECT_EQ(qeCollideObjWithWorld(arm, 1, 0, &stop), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"arm<-me kind 4"}));
    events.clear();
    EXPECT_EQ(qeIntersectQeObjAndTree(arm, wall, 1, 0, &stop), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"arm<-wall kind 4"}));
}
