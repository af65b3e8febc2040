// Tests of the VisibilitySensor at run time: boxes coming into and leaving
// the active camera's view volume, disabled sensors, a camera that gives no
// volume, the field setter and getter, and copies. Events go along the
// routes to a recording receiver.
#include "camera.h"
#include "nodefield_fake.h"
#include "objtrans.h"
#include "route.h"
#include "runworld_fake.h"
#include "sensorleaf_fake.h"
#include "shapeworld_fake.h"
#include "vissensor.h"
#include "vrml.h"
#include "world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Drives whole sensor steps and watches what arrives at the far end of the routes. Each sensor
// gets a leaf, a place on the world's list and three routes to a bare receiver node, whose fake
// field access records field and value in got. Tests then turn the camera, change fields or
// advance the clock, and call invoke(), which empties got first so that it holds the events of
// that step alone. The sensor type's real setter and getter are registered for the life of the
// fixture and taken out again at its end.
struct VisSensors : ::testing::Test {
    FakeSensorDeleters deleters; // before the world: they outlive it
    FakeShapeWorld s;
    FakeCameraView view{&s.w.world}; // the camera at (0, 0, 10) looking along -z
    FakeClock clock{2000000250};
    FakeFieldAccess access{qeGEvrmlTransform};
    QeNode receiver{};
    std::vector<std::pair<int, double>> got; // field and value (SFTime, SFBool)

    VisSensors() {
        receiver.vrmlType = qeGEvrmlTransform;
        receiver.world = &s.w.world;
        access.onSet = [this](const FakeFieldSet &set) {
            // Only SFTime and SFBool travel on the routes that sensor() sets up, so anything that
            // is not a time is read as a bool.
            const double v = set.dataType == qeGEsfTime ? *static_cast<QeSFTime *>(set.value)
                                                        : *static_cast<QeSFBool *>(set.value);
            got.push_back({set.fieldId, v});
            return 0;
        };
        qeGFregisterVisibilitySensorFieldAccess();
    }
    ~VisSensors() override {
        // The receiver is a plain member that no scene object owns, so the fixture clears it
        // itself.
        qeGFclearQeNode(&receiver);
        qeGFregisterNodeFieldAccess(qeGEvrmlVisibilitySensor, nullptr, nullptr);
    }

    QeWorld *world() { return &s.w.world; }
    QeObj *camera() { return s.w.world.cameraTable->pDefaultCamera; }
    // The turn is about the vertical axis in the camera's own frame, so the camera keeps its place
    // and only its direction changes.
    void turnCamera(double degrees) {
        QeMat3 r;
        const QeSFVec3f up{0, 1, 0};
        qeMat3fromAxisAngle(&up, degrees * M_PI / 180, &r);
        qeObjectRotate(camera(), &r, QE_COORD_OWN, 1);
    }
    QeObj *sensor(QeSFVec3f center, QeSFVec3f size) {
        QeObj *obj = s.group(qeGEvrmlVisibilitySensor);
        s.withLeaf(obj, qeGFnewQeVisibilitySensor(center, size, 1));
        EXPECT_EQ(qeGFaddVisibilitySensor(world(), obj), 0);
        // The receiving field has the same id as the sending one, so an entry in got names its
        // source. The order here also fixes the order in got: the time of a change arrives before
        // isActive.
        for (auto [field, type] :
             {std::pair{qeGEfieldEnterTime, qeGEsfTime}, std::pair{qeGEfieldExitTime, qeGEsfTime},
              std::pair{qeGEfieldIsActive, qeGEsfBool}}) {
            const QeRoute r{nullptr, field, &receiver, nullptr, field, type};
            EXPECT_EQ(qeGFcopyAndAddRoute(&obj->node.routes, &r), 0);
        }
        return obj;
    }
    static QeVisibilitySensor *leafOf(QeObj *obj) {
        return static_cast<QeVisibilitySensor *>(obj->leaf);
    }
    int invoke() {
        got.clear();
        return qeGFinvokeVisibilitySensor(world());
    }
};

TEST_F(VisSensors, OnlyChangesOfVisibilityAreSentAndTurningAloneCanMakeOne) {
    QeObj *ahead = sensor({0, 0, 0}, {1, 1, 1});
    // Boxes of size 0 shrink to single points, 20 units to either side of the eye and level with
    // it, so neither is in view until the camera turns.
    QeObj *right = sensor({20, 0, 10}, {0, 0, 0}); // points beside the camera
    QeObj *left = sensor({-20, 0, 10}, {0, 0, 0});
    ASSERT_EQ(invoke(), 0);
    ASSERT_EQ(got.size(), 2u); // only the box ahead comes into view
    // The clock starts at 2000000250 milliseconds, which is 2000000.25 in SFTime seconds.
    EXPECT_EQ(got[0], (std::pair<int, double>{qeGEfieldEnterTime, 2000000.25}));
    EXPECT_EQ(got[1], (std::pair<int, double>{qeGEfieldIsActive, 1}));
    ASSERT_EQ(invoke(), 0);
    EXPECT_TRUE(got.empty()); // still in view: nothing
    clock.advance(1000);
    turnCamera(90); // now looking sideways: one point is in view, the box not
    ASSERT_EQ(invoke(), 0);
    // Two events come from the box that left and two from the point that came into view. The box
    // was listed first, so its events lead.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], (std::pair<int, double>{qeGEfieldExitTime, 2000001.25}));
    EXPECT_EQ(got[1], (std::pair<int, double>{qeGEfieldIsActive, 0}));
    EXPECT_EQ(got[2], (std::pair<int, double>{qeGEfieldEnterTime, 2000001.25}));
    EXPECT_EQ(leafOf(ahead)->isActive, 0);
    // The sum leaves open which of the two points is seen, so the test does not depend on the
    // sense of the rotation.
    EXPECT_EQ(leafOf(right)->isActive + leafOf(left)->isActive, 1);
}

// The first step makes the sensor active, so that both later parts can show the value 1 surviving:
// once while disabled, once without a volume.
TEST_F(VisSensors, ADisabledSensorKeepsItsValueAndAMissingVolumeFails) {
    QeObj *obj = sensor({0, 0, 0}, {1, 1, 1});
    invoke();
    QeSFBool off = 0;
    ASSERT_EQ(qeGFsetVisibilitySensorField(&obj->node, qeGEfieldEnabled, qeGEsfBool, &off), 0);
    // The box is now behind the camera, and an enabled sensor would send its exit here.
    turnCamera(180);
    ASSERT_EQ(invoke(), 0);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(leafOf(obj)->isActive, 1);
    QeSFBool on = 1;
    // Needed before the view is taken away: a disabled sensor returns 0 without looking at the
    // volume, and the step would not fail.
    ASSERT_EQ(qeGFsetVisibilitySensorField(&obj->node, qeGEfieldEnabled, qeGEsfBool, &on), 0);
    // The renderer gives no view: the step's test fails and the sensor stays.
    qeSetCameraRenderer(nullptr);
    EXPECT_EQ(invoke(), -1);
    EXPECT_TRUE(s.w.logged("invokeVisibilitySensor can not get current view volume"));
    EXPECT_EQ(leafOf(obj)->isActive, 1);
}

TEST_F(VisSensors, TheSetterMovesTheBoxTheGetterReadsAndACopyHoldsEveryField) {
    QeObj *obj = sensor({0, 0, 0}, {1, 1, 1});
    invoke();
    const QeSFVec3f far{0, 0, 30}; // behind the camera
    ASSERT_EQ(qeGFsetVisibilitySensorField(&obj->node, qeGEfieldCenter, qeGEsfVec3f,
                                           const_cast<QeSFVec3f *>(&far)),
              0);
    // 30 - 1/2: the box follows the new center at once, before any step has run.
    EXPECT_FLOAT_EQ(leafOf(obj)->boxMin.z, 29.5f);
    // This step moves the sensor out of view and so fills exitTime, which gives the getter and the
    // copy below a real time to show.
    invoke();
    EXPECT_EQ(leafOf(obj)->isActive, 0);
    int type = 0;
    void *value = nullptr;
    // Goes through the general field table, so it also proves that the registration in the
    // constructor leads to this getter.
    ASSERT_EQ(qeGFgetNodeField(&obj->node, nullptr, qeGEfieldExitTime, &type, &value), 0);
    EXPECT_EQ(type, qeGEsfTime);
    EXPECT_EQ(value, &leafOf(obj)->exitTime);
    // The position field exists but is not in the sensor's table, so it is refused.
    EXPECT_EQ(qeGFgetVisibilitySensorField(&obj->node, qeGEfieldPosition, &type, &value), -1);
    EXPECT_TRUE(s.w.logged("qeGFgetVisibilitySensorField : invalid field kind 'position'"));
    QeSFBool on = 1;
    // isActive can be read but not set: its entry in the table is marked read-only, and the setter
    // refuses it with a message of its own.
    EXPECT_EQ(qeGFsetVisibilitySensorField(&obj->node, qeGEfieldIsActive, qeGEsfBool, &on), -1);
    EXPECT_TRUE(s.w.logged("qeGFsetVisibilitySensorField : invalid field kind. 'isActive'"));

    QeVisibilitySensor *copy = qeGFnewCopyQeVisibilitySensor(leafOf(obj));
    ASSERT_NE(copy, nullptr);
    const QeVisibilitySensor *src = leafOf(obj);
    // A copy starts without an owner, so no object will free it and the test deletes it at the
    // end.
    EXPECT_EQ(copy->owner, nullptr);
    EXPECT_FLOAT_EQ(copy->center.z, 30);
    EXPECT_FLOAT_EQ(copy->boxMax.z, 30.5f);
    EXPECT_EQ(copy->enabled, src->enabled);
    EXPECT_DOUBLE_EQ(copy->enterTime, src->enterTime);
    EXPECT_DOUBLE_EQ(copy->exitTime, src->exitTime);
    EXPECT_EQ(copy->isActive, src->isActive);
    qeGFdeleteQeVisibilitySensor(copy);
}

} // namespace
