// Tests of the virtual trackball: the turn two sphere points give, the turn
// of an object and of the world, the object drag (move and turn, grabbing,
// release) and the shared-world senders every change goes through.
#include "trackball.h"

#include "camera.h"
#include "diriobj.h"
#include "instance.h"
#include "navworld_fake.h"
#include "objtrans.h"
#include "objworld_fake.h"
#include "vrml.h"
#include "window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

std::vector<QeObj *> sent; // what reached the shared-world sender

struct Trackball : ::testing::Test {
    FakeNavWorld n;
    QeTrackballDrag *drag = qeTrackballDragOf(n.instance());

    Trackball() {
        sent.clear();
        diriSetObjRotTransSender([](QeObj *obj) { sent.push_back(obj); });
    }
    ~Trackball() override {
        diriSetObjRotTransSender(nullptr);
        qeTrackballDropInstance(n.instance());
    }

    QeSFVec3f position(QeObj *obj) {
        QeRotateTrans wrt;
        getQeObjWRT(&wrt, obj);
        return wrt.t;
    }
    // The world direction the object's own +z axis points to.
    QeSFVec3f front(QeObj *obj) {
        QeRotateTrans wrt;
        getQeObjWRT(&wrt, obj);
        return {wrt.r.m[6], wrt.r.m[7], wrt.r.m[8]};
    }
};

TEST(TrackballTurn, AnglesBetweenSpherePoints) {
    const double s60 = std::sin(M_PI / 3), c60 = std::cos(M_PI / 3);
    struct Case {
        QeSFVec3f a, b;
        int status;
        double angle;
    };
    const Case cases[] = {
        {{0, 0, 1}, {float(s60), 0, float(c60)}, 0, 1.5 * std::asin(s60)}, // about 1.571
        {{0, 0, 1}, {1, 0, 0}, 0, (std::asin(1.0) + 1.5707964) * 1.5},     // about 4.712
        {{0, 0, 1}, {0, 0, 1}, -1, 0},                                     // the same point
        {{0, 0, 1}, {0, 0, -1}, -1, 0},                                    // opposite points
    };
    for (const Case &c : cases) {
        QeSFVec3f axis{};
        double angle = 0;
        EXPECT_EQ(qeTrackballTurn(&c.a, &c.b, &axis, &angle), c.status);
        if (c.status == 0) {
            EXPECT_NEAR(angle, c.angle, 1e-5);
            EXPECT_NEAR(axis.y, 1.0f, 1e-6) << "a x b, normalised";
        }
    }
    EXPECT_NEAR(1.5 * std::asin(s60), 1.571, 1e-3);
}

TEST_F(Trackball, ADragTurnsTheObjectWithTheCursor) {
    QeObj *box = n.s.box(nullptr, {-1, -1, -1}, {1, 1, 1});
    // From the centre 10 pixels right: the front turns right about y.
    ASSERT_EQ(qeApplyVirtualTrackball(0, 1.0f, box, 160, 120, 170, 120), 0);
    const QeSFVec3f f = front(box);
    EXPECT_GT(f.x, 0.01f);
    EXPECT_NEAR(f.y, 0.0f, 1e-5);
    EXPECT_EQ(sent, std::vector<QeObj *>{box});
    // The same point twice, and points missing even the doubled sphere, move nothing.
    sent.clear();
    EXPECT_EQ(qeApplyVirtualTrackball(0, 1.0f, box, 160, 120, 160, 120), 0);
    EXPECT_EQ(qeApplyVirtualTrackball(0, 1.0f, box, 0, 0, 5, 0), 0);
    EXPECT_TRUE(sent.empty());
    const QeSFVec3f g = front(box);
    EXPECT_FLOAT_EQ(g.x, f.x);
}

TEST_F(Trackball, AnUnknownModeIsFatal) {
    EXPECT_EQ(qeApplyVirtualTrackball(5, 1.0f, nullptr, 0, 0, 1, 1), -1);
    bool shown = false;
    for (const FakeBox &b : n.s.w.fe.boxes)
        shown = shown || b.text.find("qeApplyVirtualTrackball: unknown mode") != std::string::npos;
    EXPECT_TRUE(shown);
}

TEST(TrackballWorld, TheExamineDragTurnsTheWorldOneWayFromOutsideAndTheOtherFromInside) {
    // From outside the cursor drags the front of the world's sphere, from
    // inside (the ray leaving it) its back, whose turn has the other sign: the
    // viewer's orbit is undone outside only, so it goes left both times. The
    // world seen from outside follows the drag; seen from inside it turns
    // the other way. A viewpoint standing in a group with the shapes, as
    // exported worlds have it, takes the person into the group: the group's
    // shapes are the world all the same.
    struct Case {
        float half;   // half-size of the world's only box
        float sign;   // where the viewer goes when the drag goes right
        bool grouped; // the person stands in the box's group
    };
    const Case cases[] = {{1, -1, false}, {20, -1, false}, {1, -1, true}, {20, -1, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.half) + (c.grouped ? " in the box's group" : " at the top"));
        FakeNavWorld w;
        QeObj *group = c.grouped ? w.s.group(qeGEvrmlTransform) : nullptr;
        w.s.box(group, {-c.half, -c.half, -c.half}, {c.half, c.half, c.half});
        QeObj *person = w.addPerson(group, fakeTranslation(0, 0, 10));
        ASSERT_EQ(qeApplyVirtualTrackball(2, 1.0f, nullptr, 160, 120, 170, 120), 0);
        QeRotateTrans wrt;
        getQeObjWRT(&wrt, person);
        EXPECT_GT(wrt.t.x * c.sign, 0.01f);
    }
}

// The world's centre below the middle of the view: a drag begun on the
// background, off the world's sphere, turns the world as one from its edge
// does; a level drag through the middle turns it about the vertical alone,
// the viewer staying level and at its height.
TEST(TrackballWorld, ADragAnywhereTurnsTheWorldAndALevelOneThroughTheMiddleKeepsItUpright) {
    struct Case {
        const char *what;
        int x0, y0, x1, y1; // the drag, window pixels (the middle at 160, 120)
        bool level;         // the viewer stays level
    } const cases[] = {
        {"level through the middle", 160, 120, 200, 120, true},
        {"on the background", 10, 10, 50, 10, false},
        {"down the left edge", 5, 100, 5, 140, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeNavWorld w;
        w.s.box(nullptr, {-1, -1.5f, -1}, {1, 0.5f, 1});
        QeObj *person = w.addPerson(0, 0, 10);
        ASSERT_EQ(qeApplyVirtualTrackball(2, 1.0f, nullptr, c.x0, c.y0, c.x1, c.y1), 0);
        QeRotateTrans wrt;
        getQeObjWRT(&wrt, person);
        const QeSFVec3f up{wrt.r.m[3], wrt.r.m[4], wrt.r.m[5]};
        const double moved = std::hypot(wrt.t.x, wrt.t.y, wrt.t.z - 10);
        EXPECT_GT(moved, 0.05) << "the world turned";
        if (!c.level) continue;
        EXPECT_NEAR(up.x, 0, 1e-4) << "no roll";
        EXPECT_NEAR(up.z, 0, 1e-4) << "no tilt";
        EXPECT_NEAR(wrt.t.y, 0, 1e-4);
    }
}

TEST_F(Trackball, TheObjectDragMovesWithTheCursorAndEndsAtTheRelease) {
    QeObj *group = n.s.group(qeGEvrmlTransform);
    group->obj_flags |= QE_OBJ_MOBILE;
    n.s.box(group, {-1, -1, -1}, {1, 1, 1});
    QeObj *camera = qeGetActiveCamera(n.world());
    QeSFVec3f grab, centre;
    ASSERT_EQ(qeTrackballGrabPoint(group, camera, 160, 120, &grab), 0);
    ASSERT_EQ(qeTrackballBoxCentre(group, &centre), 0);
    EXPECT_NEAR(grab.z, 0.0f, 1e-4) << "the plane through the centre, facing the camera";
    drag->dragObject = group;
    drag->dragMode = 1;
    drag->grabOffset = {centre.x - grab.x, centre.y - grab.y, centre.z - grab.z};
    drag->lastX = 160;
    drag->lastY = 120;
    ASSERT_EQ(qeTrackballDrag(200, 120), 0);
    const QeSFVec3f p = position(group);
    EXPECT_GT(p.x, 0.5f);
    EXPECT_NEAR(p.y, 0.0f, 1e-4);
    EXPECT_NEAR(p.z, 0.0f, 1e-4);
    EXPECT_EQ(drag->lastX, 200);
    EXPECT_EQ(sent, std::vector<QeObj *>{group});
    // A release ends the drag; a move afterwards does nothing.
    qeTrackballMouseProc(nullptr, WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(drag->dragMode, 0);
    EXPECT_EQ(qeTrackballDrag(220, 120), -1);
    // An object deleted mid-drag is forgotten; the drag waits for its release.
    drag->dragObject = group;
    drag->dragMode = 2;
    qeTrackballForgetObj(group);
    EXPECT_EQ(drag->dragObject, nullptr);
    EXPECT_EQ(qeTrackballDrag(230, 120), -1);
    qeTrackballEndDrag();
    EXPECT_EQ(drag->dragMode, 0);
}

TEST_F(Trackball, APressGrabsTheNearestMobileObjectUpTheParents) {
    QeObj *outer = n.s.group(qeGEvrmlTransform);
    QeObj *group = n.s.group(qeGEvrmlTransform, outer);
    QeObj *box = n.s.box(group, {-1, -1, -1}, {1, 1, 1});
    EXPECT_EQ(qeTrackballGrabbable(box), nullptr) << "nothing flagged";
    outer->obj_flags |= QE_OBJ_MOBILE;
    group->obj_flags |= QE_OBJ_MOBILE;
    EXPECT_EQ(qeTrackballGrabbable(box), group);
    EXPECT_EQ(qeTrackballGrabbable(outer), outer);
    EXPECT_EQ(qeTrackballGrabbable(nullptr), nullptr);
}

TEST_F(Trackball, TheSendersApplyTheChangeBeforeSending) {
    QeObj *box = n.s.box(nullptr, {-1, -1, -1}, {1, 1, 1});
    const QeSFVec3f v{1, 2, 3};
    EXPECT_EQ(diriSetObjTranslationAndSend(box, &v, QE_COORD_WORLD, 1), 0);
    EXPECT_FLOAT_EQ(position(box).y, 2.0f);
    QeRotateTrans m = fakeTranslation(0, 1, 0);
    EXPECT_EQ(diriRotateTransObjAndSend(box, &m, QE_COORD_WORLD, 1), 0);
    EXPECT_FLOAT_EQ(position(box).y, 3.0f);
    EXPECT_EQ(sent, (std::vector<QeObj *>{box, box}));
}

} // namespace
