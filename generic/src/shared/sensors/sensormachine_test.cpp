// Tests of the pointing-device sensors: the TouchSensor machine, the
// PlaneSensor and SphereSensor drags, the sensor search and the forgetting of
// deleted objects. The machines run on a world of boxes seen from the
// default camera at (0, 0, 10), their routes received by a recording node.
#include "nodefield.h"
#include "objtrans.h"
#include "planesensor.h"
#include "qeleaf.h"
#include "routeresolver_fake.h"
#include "runworld_fake.h"
#include "sensormachine.h"
#include "sensorstate.h"
#include "shapeworld_fake.h"
#include "spheresensor.h"
#include "touchsensor.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// What a route delivered, as text: "isOver TRUE", "touchTime 1000.5",
// "hitNode B", "translation 1 0.6472 0" ...
std::string describe(const FakeFieldSet &s, QeObj *const *named, const char *const *names,
                     int count) {
    std::string text = qeGFgetFieldName(s.fieldId);
    char buf[96];
    switch (s.dataType) {
    case qeGEsfBool:
        return text + (*static_cast<QeSFBool *>(s.value) ? " TRUE" : " FALSE");
    case qeGEsfTime:
        std::snprintf(buf, sizeof buf, " %.1f", *static_cast<double *>(s.value));
        return text + buf;
    case qeGEsfNode:
        for (int i = 0; i < count; ++i)
            if (static_cast<void *>(named[i]) == s.value) return text + " " + names[i];
        return text + " ?";
    case qeGEsfVec3f: {
        auto *v = static_cast<QeSFVec3f *>(s.value);
        std::snprintf(buf, sizeof buf, " %.4g %.4g %.4g", v->x, v->y, v->z);
        return text + buf;
    }
    case qeGEsfRotation: {
        auto *r = static_cast<QeSFRotation *>(s.value);
        std::snprintf(buf, sizeof buf, " %.3f %.3f %.3f %.3f", r->x, r->y, r->z, r->angle);
        return text + buf;
    }
    default:
        return text + " (type " + std::to_string(s.dataType) + ")";
    }
}

// A world of boxes, a recording receiver and the camera of 128 x 128 pixels
// whose view window makes 20 pixels from the centre 1.2944 units at z = 0.
struct SensorWorld : ::testing::Test {
    FakeClock clock{1000500}; // 1000.5 s
    FakeShapeWorld sw;
    FakeCameraView view{&sw.w.world};
    FakeFieldAccess access{qeGEvrmlTransform};
    FakeRouteResolver resolver{{{"isOver", qeGEsfBool},
                                {"isActive", qeGEsfBool},
                                {"touchTime", qeGEsfTime},
                                {"hitNode", qeGEsfNode},
                                {"translation_changed", qeGEsfVec3f},
                                {"translation", qeGEsfVec3f},
                                {"rotation_changed", qeGEsfRotation},
                                {"rotation", qeGEsfRotation}}};
    QeNode receiver{};
    std::vector<std::string> heard;
    std::vector<QeObj *> named;
    std::vector<const char *> names;
    QeWorld *world = &sw.w.world;

    SensorWorld() {
        view.width = view.height = 128;
        view.viewWidth = view.viewHeight = 0.41421356f;
        qeGFinitQeNode(&receiver, qeGEvrmlTransform, nullptr);
        receiver.world = world;
        access.onSet = [this](const FakeFieldSet &s) {
            heard.push_back(describe(s, named.data(), names.data(), int(named.size())));
            return 0;
        };
    }
    // The fake world is no world the program made, so nothing drops its
    // machines: the next test's world, often at the same address, would
    // start in this one's states.
    ~SensorWorld() override {
        qeDropSensorMachines(world);
        qeGFclearQeNode(&receiver);
    }

    QeObj *name(QeObj *obj, const char *n) {
        named.push_back(obj);
        names.push_back(n);
        return obj;
    }
    // A box of half-size h at the origin of its parent.
    QeObj *box(QeObj *parent, const char *n, float h = 1) {
        return name(sw.box(parent, {-h, -h, -h}, {h, h, h}), n);
    }
    // A sensor object with its leaf under parent, its eventOuts routed.
    QeObj *sensor(int type, QeObj *parent, QeLeaf *leaf, std::initializer_list<const char *> outs) {
        QeObj *obj = sw.group(type, parent);
        qeAddLeaf(obj, 0, leaf);
        for (const char *out : outs) {
            const char *in = std::string(out) == "translation_changed" ? "translation"
                             : std::string(out) == "rotation_changed"  ? "rotation"
                                                                       : out;
            EXPECT_EQ(qeGFaddRoute(&obj->node, out, &receiver, in), 0) << out;
        }
        return obj;
    }
    QeObj *touch(QeObj *parent, int enabled = 1) {
        QeTouchSensor *leaf = qeGFnewQeTouchSensor();
        leaf->enabled = enabled;
        return sensor(qeGEvrmlTouchSensor, parent, leaf,
                      {"isOver", "isActive", "touchTime", "hitNode"});
    }
    QeSensorMachines *machines() { return qeGetSensorMachines(world); }
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(heard);
        return out;
    }
};

using Strings = std::vector<std::string>;

// ---- the search ----

TEST_F(SensorWorld, TheNearestEnclosingEnabledSensorGoverns) {
    QeObj *outer = sw.group(qeGEvrmlGroup);
    QeObj *outerSensor = touch(outer);
    QeObj *inner = sw.group(qeGEvrmlTransform, outer);
    QeObj *deep = sw.group(qeGEvrmlTransform, inner);
    QeObj *b = box(deep, "B");
    EXPECT_EQ(qeGFfindEnabledSensorObj(b, qeGEvrmlTouchSensor), outerSensor);
    EXPECT_EQ(qeGFfindEnabledSensorObj(b, qeGEvrmlPlaneSensor), nullptr);
    QeObj *innerSensor = touch(inner, 0);
    // A disabled sensor is none, and the search does not go on above it.
    EXPECT_EQ(qeGFfindSensorObj(deep, qeGEvrmlTouchSensor), innerSensor);
    EXPECT_EQ(qeGFfindEnabledSensorObj(b, qeGEvrmlTouchSensor), nullptr);
    EXPECT_EQ(qeGFfindEnabledSensorObj(outer, qeGEvrmlTouchSensor), nullptr) << "no parent";
    EXPECT_EQ(qeGFfindEnabledSensorObj(nullptr, qeGEvrmlTouchSensor), nullptr);
}

// ---- TouchSensor ----

struct Touch : SensorWorld {
    QeObj *group = sw.group(qeGEvrmlGroup);
    QeObj *ts = touch(group);
    QeObj *b = box(group, "B");
    QeObj *c = box(group, "C");
    QeObj *other = sw.group(qeGEvrmlGroup);
    QeObj *ts2 = touch(other);
    QeObj *d = box(other, "D");
    QeObj *bare = box(nullptr, "bare");

    int moved(QeObj *n) { return qeGFfireTouchSensorWhenMoved(n, world); }
    int pressed() { return qeGFfireTouchSensorWhenPressed(nullptr, world); }
    int released() { return qeGFfireTouchSensorWhenReleased(nullptr, world); }
};

TEST_F(Touch, OverWithinAndOff) {
    moved(b);
    EXPECT_EQ(take(), Strings{"isOver TRUE"});
    moved(b);
    EXPECT_EQ(take(), Strings{});
    moved(nullptr);
    EXPECT_EQ(take(), Strings{"isOver FALSE"});
    // From one object to another under the same sensor: off, then on.
    moved(b);
    moved(c);
    EXPECT_EQ(take(), (Strings{"isOver TRUE", "isOver FALSE", "isOver TRUE"}));
    // Geometry without a sensor sends nothing.
    moved(bare);
    EXPECT_EQ(take(), Strings{"isOver FALSE"});
    moved(nullptr);
    EXPECT_EQ(take(), Strings{});
}

TEST_F(Touch, PressAndReleaseOverTheObjectTouch) {
    moved(b);
    take();
    EXPECT_EQ(pressed(), 0);
    EXPECT_EQ(take(), (Strings{"isActive TRUE", "hitNode B"}));
    moved(b);
    EXPECT_EQ(take(), Strings{"hitNode B"});
    EXPECT_EQ(released(), 0);
    EXPECT_EQ(take(), (Strings{"isActive FALSE", "touchTime 1000.5"}));
    auto *leaf = static_cast<QeTouchSensor *>(ts->leaf);
    EXPECT_EQ(leaf->isActive, 0);
    EXPECT_EQ(leaf->isOver, 1);
    EXPECT_DOUBLE_EQ(leaf->touchTime, 1000.5);
    EXPECT_EQ(machines()->touch.state, 1);
}

TEST_F(Touch, DraggedOffAndReleasedElsewhereIsNoTouch) {
    moved(b);
    pressed();
    take();
    moved(nullptr);
    EXPECT_EQ(take(), Strings{"isOver FALSE"});
    EXPECT_EQ(moved(nullptr), -1) << "nothing, over nothing again";
    moved(d);
    EXPECT_EQ(machines()->touch.state, 3);
    released();
    // The pressed sensor ends without touchTime; the one under the cursor is over.
    EXPECT_EQ(take(), (Strings{"isActive FALSE", "isOver TRUE"}));
    EXPECT_EQ(machines()->touch.pSensor, ts2);
    // Over nothing: the release ends idle.
    pressed();
    moved(nullptr);
    take();
    released();
    EXPECT_EQ(take(), Strings{"isActive FALSE"});
    EXPECT_EQ(machines()->touch.state, 0);
}

TEST_F(Touch, DraggedOffAndBackIsATouch) {
    moved(b);
    pressed();
    take();
    moved(c);
    EXPECT_EQ(take(), Strings{"isOver FALSE"});
    moved(b);
    EXPECT_EQ(take(), (Strings{"isOver TRUE", "hitNode B"}));
    released();
    EXPECT_EQ(take(), (Strings{"isActive FALSE", "touchTime 1000.5"}));
    // Back from nothing: isOver without hitNode.
    pressed();
    moved(nullptr);
    take();
    moved(b);
    EXPECT_EQ(take(), Strings{"isOver TRUE"});
    EXPECT_EQ(machines()->touch.state, 2);
}

TEST_F(Touch, ASecondPressAndImpossibleTransitions) {
    moved(b);
    pressed();
    take();
    EXPECT_EQ(pressed(), 0);
    EXPECT_EQ(take(),
              (Strings{"isActive FALSE", "touchTime 1000.5", "isActive TRUE", "hitNode B"}));
    moved(c);
    EXPECT_EQ(pressed(), -1);
    EXPECT_TRUE(
        sw.w.logged("qeGFfireTouchSensorWhenPressed : invalid state transition. state = 3"));
    EXPECT_EQ(machines()->touch.state, 3);
    // A press over nothing is nothing.
    released();
    moved(nullptr);
    take();
    EXPECT_EQ(pressed(), 0);
    EXPECT_EQ(take(), Strings{});
}

TEST_F(Touch, DisabledSensorsAreSkippedAndAReceiverDisablingOneIsForgotten) {
    QeObj *inner = sw.group(qeGEvrmlTransform, group);
    touch(inner, 0);
    QeObj *e = box(inner, "E");
    moved(e);
    EXPECT_EQ(take(), Strings{}) << "the outer sensor does not govern E";
    moved(nullptr);
    auto *leaf = static_cast<QeTouchSensor *>(ts->leaf);
    access.onSet = [&](const FakeFieldSet &) {
        leaf->enabled = 0;
        return 0;
    };
    moved(b);
    EXPECT_EQ(machines()->touch.pSensor, nullptr);
    size_t before = access.sets.size();
    pressed();
    released();
    EXPECT_EQ(access.sets.size(), before) << "a forgotten sensor sends nothing";
}

TEST_F(Touch, FieldsThroughTheNodeDispatch) {
    ASSERT_EQ(qeGFregisterTouchSensorFieldAccess(), 0);
    QeSFBool off = 0;
    EXPECT_EQ(qeGFsetNodeField(&ts->node, nullptr, qeGEfieldEnabled, qeGEsfBool, &off), 0);
    EXPECT_EQ(static_cast<QeTouchSensor *>(ts->leaf)->enabled, 0);
    EXPECT_EQ(qeGFsetNodeField(&ts->node, nullptr, qeGEfieldIsOver, qeGEsfBool, &off), -1);
    EXPECT_TRUE(sw.w.logged("qeGFsetTouchSensorField : invalid field kind. 'isOver'"));
    int type = 0;
    void *value = nullptr;
    ASSERT_EQ(qeGFgetNodeField(&ts->node, nullptr, qeGEfieldHitPoint_changed, &type, &value), 0);
    EXPECT_EQ(type, qeGEsfVec3f);
    auto *p = static_cast<QeSFVec3f *>(value);
    EXPECT_EQ(p->x, 0);
    EXPECT_EQ(p->y, 0);
    EXPECT_EQ(p->z, 0);
    EXPECT_EQ(qeGFgetNodeField(&ts->node, nullptr, qeGEfieldTouchTime, &type, &value), 0);
    EXPECT_EQ(type, qeGEsfTime);
    EXPECT_EQ(qeGFgetNodeField(&ts->node, nullptr, qeGEfieldCenter, &type, &value), -1);
    EXPECT_TRUE(sw.w.logged("qeGFgetTouchSensorField : invalid field kind 'center'"));
    qeGFregisterNodeFieldAccess(qeGEvrmlTouchSensor, nullptr, nullptr);
}

TEST_F(Touch, ADeletedObjectIsForgotten) {
    moved(b);
    pressed();
    take();
    EXPECT_EQ(storeTouchSensorInfo(b), 0);
    ASSERT_EQ(qeDeleteQeObj(ts), 0);
    const QeTouchSensorMachine &s = machines()->touch;
    EXPECT_EQ(s.pSensor, nullptr);
    moved(nullptr);
    released();
    EXPECT_EQ(take(), Strings{});
    EXPECT_EQ(s.state, 0);
    // A world cleared starts its machines again.
    moved(c);
    ASSERT_EQ(machines()->touch.state, 1);
    qeClearSensorStates(world);
    EXPECT_EQ(machines()->touch.state, 0);
    EXPECT_EQ(machines()->touch.pNodeUnderCursor, nullptr);
}

// ---- PlaneSensor ----

struct Plane : SensorWorld {
    QeObj *group = sw.group(qeGEvrmlGroup);
    QePlaneSensor *leaf = qeGFnewQePlaneSensor();
    QeObj *ps = sensor(qeGEvrmlPlaneSensor, group, leaf, {"translation_changed"});
    QeObj *p = box(group, "P");

    void moved(int x, int y, QeObj *n) { qeGFfirePlaneSensorWhenMoved(x, y, n, 0, 0, 0, world); }
    void pressed(int x, int y, QeObj *n) {
        qeGFfirePlaneSensorWhenPressed(x, y, n, 0, 0, 0, world);
    }
    void released(int x, int y, QeObj *n) {
        qeGFfirePlaneSensorWhenReleased(x, y, n, 0, 0, 0, world);
    }
    // Press at the centre, then two moves: right 10, then right 20 and up 10.
    void drag() {
        moved(64, 64, p);
        pressed(64, 64, p);
        moved(74, 64, p);
        moved(84, 54, p);
    }
};

TEST_F(Plane, TheDragFollowsTheCursorOnThePlane) {
    drag();
    EXPECT_EQ(take(), (Strings{"translation 0.6472 0 0", "translation 1.294 0.6472 0"}));
    released(84, 54, p);
    EXPECT_EQ(machines()->plane.state, 1);
    // The second drag starts where the first ended (autoOffset).
    pressed(84, 54, p);
    moved(74, 54, p);
    EXPECT_EQ(take(), Strings{"translation 0.6472 0.6472 0"});
}

TEST_F(Plane, LimitsClampAsTheFileSays) {
    struct Case {
        float minX, minY, maxX, maxY;
        const char *last;
    };
    const Case cases[] = {
        {0, 0, 1, 1, "translation 1 0.6472 0"},         // max > min clamps
        {0, 0, -1, -1, "translation 1.294 0.6472 0"},   // the defaults clamp nothing
        {0.5f, 0, 0.5f, 2, "translation 0.5 0.6472 0"}, // equal gives min
    };
    for (const Case &c : cases) {
        machines()->plane = {};
        leaf->offset = {};
        leaf->minPosition = {c.minX, c.minY};
        leaf->maxPosition = {c.maxX, c.maxY};
        take();
        drag();
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.back(), c.last);
        released(84, 54, p);
    }
}

TEST_F(Plane, ModifiedOrMissedDragsKeepTheValue) {
    // A press without a sensor under it ignores the drag until the release.
    pressed(64, 64, nullptr);
    moved(74, 64, p);
    EXPECT_EQ(take(), Strings{});
    released(74, 64, p);
    EXPECT_EQ(machines()->plane.state, 1);
    // A ray along the plane (the sensor turned edge-on, exactly) is a failed
    // step: the old value is sent again.
    QeRotateTrans edgeOn{};
    edgeOn.r = QeMat3{{0, 0, -1, 0, 1, 0, 1, 0, 0}};
    setQeObjWRT(ps, &edgeOn);
    ps->obj_flags |= QE_OBJ_WRT_VALID;
    moved(74, 64, p);
    pressed(74, 64, p);
    moved(64, 64, p);
    EXPECT_EQ(take(), Strings{"translation 0 0 0"});
}

TEST_F(Plane, DeletingTheDraggedSensorMidDragSendsNothing) {
    drag();
    take();
    ASSERT_EQ(qeDeleteQeObj(ps), 0);
    moved(90, 50, p);
    released(90, 50, p);
    EXPECT_EQ(take(), Strings{});
    EXPECT_EQ(machines()->plane.sensor, nullptr);
}

// ---- SphereSensor ----

struct Sphere : SensorWorld {
    QeObj *group = sw.group(qeGEvrmlGroup);
    QeSphereSensor *leaf = qeGFnewQeSphereSensor();
    QeObj *ss = sensor(qeGEvrmlSphereSensor, group, leaf, {"rotation_changed"});
    QeObj *s = box(group, "S");

    void moved(int x, int y) { qeGFfireSphereSensorWhenMoved(x, y, s, 0, 0, 1, world); }
    void pressed(int x, int y, float hz = 1) {
        qeGFfireSphereSensorWhenMoved(x, y, s, 0, 0, hz, world);
        qeGFfireSphereSensorWhenPressed(x, y, s, 0, 0, hz, world);
    }
    void released(int x, int y) { qeGFfireSphereSensorWhenReleased(x, y, s, 0, 0, 1, world); }
    // The angle between the press point and the sphere's point under (x, y).
    double angleTo(int x, int y) {
        QeSFVec3f q;
        EXPECT_EQ(calcCursor3dPosition(leaf->radius, x, y, ss, world, &q), 0);
        const QeSFVec3f &p0 = leaf->pressPoint;
        const double c = (p0.x * q.x + p0.y * q.y + p0.z * q.z) / (leaf->radius * leaf->radius);
        return std::acos(std::max(-1.0, std::min(1.0, c)));
    }
};

TEST_F(Sphere, ThePressFixesTheRadiusAndTheDragTurnsAboutTheCentre) {
    pressed(64, 64, 1);
    EXPECT_FLOAT_EQ(leaf->radius, 1.0f);
    EXPECT_NEAR(leaf->pressPoint.z, 1.0f, 1e-5);
    // Dragged right about y, past 45 degrees from the press point in small
    // steps: the reference point is moved on, the value sent is the same.
    for (int x = 65; x <= 79; x += 2)
        moved(x, 64);
    const double expected = angleTo(79, 64);
    ASSERT_GT(expected, 0.7853981633974483);
    EXPECT_NEAR(leaf->rotation_changed.y, 1.0f, 1e-4);
    EXPECT_NEAR(leaf->rotation_changed.angle, expected, 1e-4);
    EXPECT_NE(leaf->referencePoint.x, leaf->pressPoint.x) << "re-based";
    EXPECT_EQ(take().size(), 8u);
}

// One step across more than a quarter turn: pressed left of the outline and
// dragged to its right in one step, the point goes from the sphere's left
// side round its back to the right (about -y), and the sphere turns the whole
// obtuse angle between the two points, not its mirror below a quarter turn.
TEST_F(Sphere, OneStepPastAQuarterTurnTurnsTheObtuseAngle) {
    pressed(48, 64);
    ASSERT_LT(leaf->pressPoint.x, -0.9f);
    moved(88, 64);
    const double expected = angleTo(88, 64);
    ASSERT_GT(expected, 1.5707963267948966 + 0.5);
    EXPECT_NEAR(leaf->rotation_changed.y, -1.0f, 1e-4);
    EXPECT_NEAR(leaf->rotation_changed.angle, expected, 1e-3);
}

TEST_F(Sphere, ASecondDragContinuesTheFirstFromTheFileOffset) {
    leaf->offset = {0, 1, 0, 1.57f};
    pressed(64, 64);
    moved(64, 64);
    EXPECT_EQ(take(), Strings{"rotation 0.000 1.000 0.000 1.570"});
    moved(70, 64);
    const double turn = leaf->rotation_changed.angle - 1.57;
    released(70, 64);
    pressed(64, 64);
    moved(70, 64);
    EXPECT_NEAR(leaf->rotation_changed.angle, 1.57 + 2 * turn, 1e-3);
}

TEST_F(Sphere, AFailedStepResendsTheValue) {
    pressed(64, 64, 0); // a hit at the centre: radius 0
    take();
    moved(70, 64);
    EXPECT_EQ(take(), Strings{"rotation 0.000 1.000 0.000 0.000"});
    EXPECT_TRUE(sw.w.logged("adjustCursor3dPosition : radius is too small."));
    // The eye inside the sphere.
    const QeSFVec3f eye{0, 0, 2}, along{1, 0, 0};
    QeSFVec3f out;
    EXPECT_EQ(adjustCursor3dPosition(5, &eye, &along, &out), -1);
    EXPECT_TRUE(sw.w.logged("adjustCursor3dPosition : viewpoint is inside the sensor sphere."));
    EXPECT_EQ(adjustCursor3dPosition(1, &eye, &along, &out), -1);
    EXPECT_TRUE(
        sw.w.logged("adjustCursor3dPosition : inner product of cursorVec and viewpoint == 0"));
}

TEST_F(Sphere, OffTheOutlineTheTurnGoesOn) {
    // Eye at 10 looking at a sphere of radius 1: the ray beside it misses,
    // and the substitute point lies on the sphere turned towards the cursor.
    pressed(64, 64);
    QeSFVec3f p;
    ASSERT_EQ(calcCursor3dPosition(1, 82, 64, ss, world, &p), 0);
    EXPECT_NEAR(p.x * p.x + p.y * p.y + p.z * p.z, 1.0, 1e-4);
    EXPECT_GT(p.x, 0.9f);
    moved(82, 64);
    EXPECT_GT(leaf->rotation_changed.angle, 1.2f);
}

} // namespace
