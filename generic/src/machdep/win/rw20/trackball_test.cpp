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

// An object turns about the centre of its box, whatever transform it has
// of its own and however its parts lie about its origin: after a drag of
// several steps the centre stands where it stood and the object turned.
TEST(TrackballObject, AnObjectTurnsAboutItsOwnCentre) {
    struct Case {
        const char *what;
        QeSFVec3f translation, center, scale; // the group's own fields
        float angle;                          // its own rotation about y
        bool twoParts;                        // two boxes apart, else one off the origin
    } const cases[] = {
        {"a bar off its origin", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0, false},
        {"two parts apart", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0, true},
        {"moved and turned", {1, 0.5f, 0}, {0, 0, 0}, {1, 1, 1}, 0.5f, false},
        {"with a centre of its own", {0, 0, 0}, {-0.5f, 0, 0}, {1, 1, 1}, 0.3f, true},
        {"scaled", {0, 0, 0}, {0, 0, 0}, {1.5f, 1.5f, 1.5f}, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeNavWorld w;
        QeObj *group = w.s.group(qeGEvrmlTransform);
        group->obj_flags |= QE_OBJ_MOBILE;
        setQeObjTranslation(group, &c.translation);
        setQeObjCenter(group, &c.center);
        setQeObjScale(group, &c.scale);
        const QeSFRotation turn{0, 1, 0, c.angle};
        setQeObjRotation(group, &turn);
        if (c.twoParts) {
            w.s.box(group, {-2, -0.5f, -0.5f}, {-1, 0.5f, 0.5f});
            w.s.box(group, {1, -0.5f, -0.5f}, {2, 0.5f, 0.5f});
        } else {
            w.s.box(group, {-1, -0.2f, -0.2f}, {2, 0.2f, 0.2f});
        }
        QeSFVec3f before, after;
        ASSERT_EQ(qeTrackballBoxCentre(group, &before), 0);
        QeRotateTrans was;
        getQeObjWRT(&was, group);
        for (int x = 160; x < 190; x += 5)
            ASSERT_EQ(qeApplyVirtualTrackball(0, 1.0f, group, x, 120, x + 5, 120), 0);
        ASSERT_EQ(qeTrackballBoxCentre(group, &after), 0);
        EXPECT_NEAR(after.x, before.x, 1e-3);
        EXPECT_NEAR(after.y, before.y, 1e-3);
        EXPECT_NEAR(after.z, before.z, 1e-3);
        QeRotateTrans now;
        getQeObjWRT(&now, group);
        EXPECT_GT(std::fabs(now.r.m[6] - was.r.m[6]), 0.1f) << "it turned";
    }
}

TEST_F(Trackball, AnUnknownModeIsFatal) {
    EXPECT_EQ(qeApplyVirtualTrackball(5, 1.0f, nullptr, 0, 0, 1, 1), -1);
    bool shown = false;
    for (const FakeBox &b : n.s.w.fe.boxes)
        shown = shown || b.text.find("qeApplyVirtualTrackball: unknown mode") != std::string::npos;
    EXPECT_TRUE(shown);
}

// How the world is seen to have turned, from the viewer's camera: the turn
// about the vertical (the view's right swung towards the world's back,
// positive when the world went right), its tip (the world's up leaning
// towards the viewer) and its roll (the world's up leaning sideways on the
// screen), in degrees.
struct SeenTurn {
    double turn, tip, roll;
};
SeenTurn seenTurn(const QeRotateTrans &eye) {
    const float *r = eye.r.m; // rows: the view's right, up and back in the world
    const double deg = 180 / M_PI;
    return {std::atan2(r[2], r[0]) * deg, std::atan2(r[7], r[4]) * deg,
            std::atan2(r[1], r[4]) * deg};
}

// The person of a world stands in a group with its shapes as exporters
// write many, or at the top; outside the world's sphere or inside it. A
// drag right turns the world right all the same: the viewer goes left.
TEST(TrackballWorld, ADragRightTurnsTheWorldRightWhereverThePersonStands) {
    struct Case {
        float half;   // half-size of the world's only box
        bool grouped; // the person stands in the box's group
    };
    const Case cases[] = {{1, false}, {20, false}, {1, true}, {20, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.half) + (c.grouped ? " in the box's group" : " at the top"));
        FakeNavWorld w;
        QeObj *group = c.grouped ? w.s.group(qeGEvrmlTransform) : nullptr;
        w.s.box(group, {-c.half, -c.half, -c.half}, {c.half, c.half, c.half});
        QeObj *person = w.addPerson(group, fakeTranslation(0, 0, 10));
        ASSERT_EQ(qeApplyVirtualTrackball(2, 1.0f, nullptr, 160, 120, 170, 120), 0);
        QeRotateTrans wrt;
        getQeObjWRT(&wrt, person);
        EXPECT_LT(wrt.t.x, -0.01f);
        EXPECT_GT(seenTurn(w.eyePose()).turn, 1.0);
    }
}

// A short level drag turns the world about the vertical, with the drag and
// without a roll, wherever it begins: on the world, on the sky above it, in
// the margins beside it, on the background, on a ground as wide as 400
// around the eye. The view is 320 x 240 (the middle at 160, 120); the
// castle is seen from 40 away, a little from above; the ground from 30
// away and 2 above it. A drag up or down tips the world and does not turn
// it; a drag twice as long turns it twice as far.
TEST(TrackballWorld, AShortLevelDragTurnsTheWorldWithItAndKeepsItUpright) {
    struct World {
        QeSFVec3f min, max; // its ground
        float eyeY, eyeZ;   // where the eye stands
        float pitch;        // how far it looks down, radians
    };
    const World castle{{-15, -0.1f, -15}, {15, 0.1f, 15}, 8, 40, 0.2f};
    const World ground{{-200, -0.1f, -200}, {200, 0.1f, 200}, 2, 30, 0};
    struct Case {
        const char *what;
        const World &world;
        int x0, y0, x1, y1; // the drag, window pixels
        double turn, tip;   // the turn and tip expected, degrees (1 either way)
    } const cases[] = {
        {"on the castle", castle, 145, 130, 175, 130, 22.5, 0},
        {"on the castle, leftwards", castle, 175, 130, 145, 130, -22.5, 0},
        {"twice as long on the castle", castle, 130, 130, 190, 130, 45, 0},
        {"in the left margin", castle, 2, 120, 32, 120, 22.5, 0},
        {"in the right margin", castle, 285, 120, 315, 120, 22.5, 0},
        {"from the top left background", castle, 5, 5, 35, 5, 22.5, 0},
        {"down on the castle", castle, 160, 100, 160, 130, 0, 22.5},
        {"on the ground", ground, 145, 200, 175, 200, 22.5, 0},
        {"on the sky above the middle", ground, 145, 30, 175, 30, 22.5, 0},
        {"lower right", ground, 260, 220, 290, 220, 22.5, 0},
        {"in the left margin", ground, 2, 120, 32, 120, 22.5, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what + std::string(c.world.eyeZ == 40 ? " (castle)" : " (ground)"));
        FakeNavWorld w;
        w.s.box(nullptr, c.world.min, c.world.max);
        w.s.box(nullptr, {-1, 0, -1}, {1, 10, 1}); // a tower or a pillar
        QeRotateTrans pose = fakeTranslation(0, c.world.eyeY, c.world.eyeZ);
        const QeSFVec3f right{1, 0, 0};
        qeMat3fromAxisAngle(&right, -c.world.pitch, &pose.r);
        w.addPerson(nullptr, pose);
        const SeenTurn before = seenTurn(w.eyePose());
        ASSERT_EQ(qeApplyVirtualTrackball(2, 1.0f, nullptr, c.x0, c.y0, c.x1, c.y1), 0);
        const SeenTurn after = seenTurn(w.eyePose());
        EXPECT_NEAR(after.turn, c.turn, 1.0);
        EXPECT_NEAR(after.tip - before.tip, c.tip, 1.0);
        EXPECT_NEAR(after.roll, 0, 0.05);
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
