// Tests of the ProximitySensor at run time: the viewer (the active camera)
// entering, moving and turning in a sensor's box and leaving it, in the
// sensor's own frame; disabled sensors, leaving the world, and the field
// setter and getter. Events go along the routes to a recording receiver.
#include "camera.h"
#include "nodefield_fake.h"
#include "objtrans.h"
#include "proxsensor.h"
#include "qelist.h"
#include "qert.h"
#include "route.h"
#include "runworld_fake.h"
#include "sensorleaf_fake.h"
#include "shapeworld_fake.h"
#include "vrml.h"
#include "world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// One event the receiver got: the field and its value's numbers.
struct Got {
    int fieldId;
    std::vector<double> v; // SFBool and SFTime one number, SFVec3f three, SFRotation four
};

struct ProxSensors : ::testing::Test {
    FakeSensorDeleters deleters; // before the world: they outlive it
    FakeShapeWorld s;
    FakeCameraView view{&s.w.world};
    FakeClock clock{1000000500};
    FakeFieldAccess access{qeGEvrmlTransform};
    QeNode receiver{};
    std::vector<Got> got;

    ProxSensors() {
        receiver.vrmlType = qeGEvrmlTransform;
        receiver.world = &s.w.world;
        access.onSet = [this](const FakeFieldSet &set) {
            Got g{set.fieldId, {}};
            if (set.dataType == qeGEsfBool) g.v = {double(*static_cast<QeSFBool *>(set.value))};
            if (set.dataType == qeGEsfTime) g.v = {*static_cast<QeSFTime *>(set.value)};
            if (set.dataType == qeGEsfVec3f) {
                const auto *p = static_cast<QeSFVec3f *>(set.value);
                g.v = {p->x, p->y, p->z};
            }
            if (set.dataType == qeGEsfRotation) {
                const auto *r = static_cast<QeSFRotation *>(set.value);
                g.v = {r->x, r->y, r->z, r->angle};
            }
            got.push_back(g);
            return 0;
        };
        qeGFregisterProximitySensorFieldAccess();
    }
    ~ProxSensors() override {
        qeGFclearQeNode(&receiver);
        qeGFregisterNodeFieldAccess(qeGEvrmlProximitySensor, nullptr, nullptr);
    }

    QeWorld *world() { return &s.w.world; }
    QeObj *camera() { return s.w.world.cameraTable->pDefaultCamera; }
    void viewerAt(float x, float y, float z) { FakeShapeWorld::move(camera(), x, y, z); }
    void turnViewer(double degrees) {
        QeMat3 r;
        const QeSFVec3f up{0, 1, 0};
        qeMat3fromAxisAngle(&up, degrees * M_PI / 180, &r);
        qeObjectRotate(camera(), &r, QE_COORD_OWN, 1);
    }

    // A sensor of the box, in the world's list, with its eventOuts routed.
    QeObj *sensor(QeSFVec3f center, QeSFVec3f size, QeObj *parent = nullptr) {
        QeObj *obj = s.group(qeGEvrmlProximitySensor, parent);
        QeProximitySensor *leaf = qeGFnewQeProximitySensor();
        qeGFinitQeProximitySensor(leaf, center, size, 1);
        s.withLeaf(obj, leaf);
        EXPECT_EQ(qeGFaddProximitySensor(world(), obj), 0);
        for (auto [field, type] :
             {std::pair{qeGEfieldEnterTime, qeGEsfTime}, std::pair{qeGEfieldExitTime, qeGEsfTime},
              std::pair{qeGEfieldIsActive, qeGEsfBool},
              std::pair{qeGEfieldPosition_changed, qeGEsfVec3f},
              std::pair{qeGEfieldOrientation_changed, qeGEsfRotation}}) {
            const QeRoute r{nullptr, field, &receiver, nullptr, field, type};
            EXPECT_EQ(qeGFcopyAndAddRoute(&obj->node.routes, &r), 0);
        }
        return obj;
    }
    static QeProximitySensor *leafOf(QeObj *obj) {
        return static_cast<QeProximitySensor *>(obj->leaf);
    }
    std::vector<int> fields() const {
        std::vector<int> out;
        for (const Got &g : got)
            out.push_back(g.fieldId);
        return out;
    }
    int invoke() {
        got.clear();
        return qeGFinvokeProximitySensor(world());
    }
};

TEST_F(ProxSensors, EnteringMovingTurningAndLeavingSendTheirEventsInOrder) {
    QeObj *obj = sensor({0, 0, 0}, {4, 4, 4});
    ASSERT_EQ(invoke(), 0); // the viewer at (0, 0, 10): outside
    EXPECT_TRUE(got.empty());

    viewerAt(1, 0, 0.5f);
    ASSERT_EQ(invoke(), 0);
    const std::vector<int> enter = {qeGEfieldEnterTime, qeGEfieldIsActive,
                                    qeGEfieldPosition_changed, qeGEfieldOrientation_changed};
    EXPECT_EQ(fields(), enter);
    EXPECT_DOUBLE_EQ(got[0].v[0], 1000000.5);
    EXPECT_EQ(got[1].v[0], 1);
    EXPECT_EQ(got[2].v, (std::vector<double>{1, 0, 0.5}));
    EXPECT_EQ(leafOf(obj)->isActive, 1);

    ASSERT_EQ(invoke(), 0); // standing still sends nothing
    EXPECT_TRUE(got.empty());
    turnViewer(30); // turning on the spot: only the orientation
    ASSERT_EQ(invoke(), 0);
    ASSERT_EQ(fields(), std::vector<int>{qeGEfieldOrientation_changed});
    EXPECT_NEAR(got[0].v[1], 1, 1e-5);
    EXPECT_NEAR(got[0].v[3], 30 * M_PI / 180, 1e-5);
    viewerAt(-1, 0, 0); // moving: only the position
    ASSERT_EQ(invoke(), 0);
    EXPECT_EQ(fields(), std::vector<int>{qeGEfieldPosition_changed});

    clock.advance(2000);
    viewerAt(0, 0, 10);
    ASSERT_EQ(invoke(), 0);
    const std::vector<int> exit = {qeGEfieldExitTime, qeGEfieldIsActive, qeGEfieldPosition_changed,
                                   qeGEfieldOrientation_changed};
    EXPECT_EQ(fields(), exit);
    EXPECT_DOUBLE_EQ(got[0].v[0], 1000002.5);
    EXPECT_EQ(got[1].v[0], 0);
    EXPECT_EQ(got[2].v, (std::vector<double>{-1, 0, 0})); // the last one inside, again
    EXPECT_EQ(leafOf(obj)->isActive, 0);
}

TEST_F(ProxSensors, TheBoxHoldsItsFacesAndAFlatBoxItsPlane) {
    struct Case {
        QeSFVec3f size;
        QeSFVec3f viewer;
        int inside;
    };
    const Case cases[] = {
        {{4, 4, 4}, {2, 0, 0}, 1},         // on a face
        {{4, 4, 4}, {2.0001f, 0, 0}, 0},   // just beyond it
        {{4, 0, 4}, {1, 0.000005f, 1}, 1}, // flat in y: within 1e-5 of its plane
        {{4, 0, 4}, {1, 0.00002f, 1}, 0},  // and beyond
        {{0, 0, 0}, {0, 0, 0}, 1},         // a point
    };
    for (const Case &k : cases) {
        QeObj *obj = sensor({0, 0, 0}, k.size);
        viewerAt(k.viewer.x, k.viewer.y, k.viewer.z);
        invoke();
        EXPECT_EQ(leafOf(obj)->isActive, k.inside) << k.viewer.x << " " << k.viewer.y;
        ASSERT_EQ(qeGFremoveProximitySensor(obj), 0);
    }
}

TEST_F(ProxSensors, ARotatedSensorReportsInItsOwnFrame) {
    QeObj *group = s.group(qeGEvrmlTransform);
    FakeShapeWorld::move(group, 10, 0, 0);
    QeMat3 r;
    const QeSFVec3f up{0, 1, 0};
    qeMat3fromAxisAngle(&up, M_PI / 2, &r); // the sensor's -z looks along world -x
    qeObjectRotate(group, &r, QE_COORD_OWN, 1);
    sensor({0, 0, 0}, {2, 2, 6}, group);
    viewerAt(12, 0, 0.5f); // inside only when the box's long side lies along world x
    invoke();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_NEAR(std::fabs(got[2].v[0]), 0.5, 1e-5);
    EXPECT_NEAR(std::fabs(got[2].v[2]), 2, 1e-5);
    // Seen from the sensor the viewer is turned a quarter about y.
    EXPECT_NEAR(std::fabs(got[3].v[1]), 1, 1e-5);
    EXPECT_NEAR(std::cos(got[3].v[3]), 0, 1e-5);
}

TEST_F(ProxSensors, ADisabledSensorKeepsItsStateAndLeavingTheWorldExitsEnabledOnes) {
    QeObj *a = sensor({0, 0, 0}, {4, 4, 4});
    QeObj *b = sensor({0, 0, 0}, {6, 6, 6});
    viewerAt(0, 0, 0);
    invoke();
    QeSFBool off = 0;
    ASSERT_EQ(qeGFsetProximitySensorField(&b->node, qeGEfieldEnabled, qeGEsfBool, &off), 0);
    viewerAt(0, 0, 10);
    invoke(); // a exits; b stays active and says nothing
    EXPECT_EQ(got.size(), 4u);
    EXPECT_EQ(leafOf(a)->isActive, 0);
    EXPECT_EQ(leafOf(b)->isActive, 1);
    viewerAt(0, 0, 0);
    invoke(); // a enters again
    got.clear();
    ASSERT_EQ(qeGFexitProximitySensors(world()), 0);
    EXPECT_EQ(fields(), (std::vector<int>{qeGEfieldExitTime, qeGEfieldIsActive}));
    EXPECT_EQ(leafOf(a)->isActive, 0);
    EXPECT_EQ(leafOf(b)->isActive, 1); // disabled: not told
}

TEST_F(ProxSensors, TheSetterMovesTheBoxAndTheGetterReadsEveryField) {
    QeObj *obj = sensor({0, 0, 0}, {2, 2, 2});
    const QeSFVec3f center{5, 0, 0}, size{4, 2, 2};
    ASSERT_EQ(qeGFsetProximitySensorField(&obj->node, qeGEfieldCenter, qeGEsfVec3f,
                                          const_cast<QeSFVec3f *>(&center)),
              0);
    ASSERT_EQ(qeGFsetProximitySensorField(&obj->node, qeGEfieldSize, qeGEsfVec3f,
                                          const_cast<QeSFVec3f *>(&size)),
              0);
    EXPECT_FLOAT_EQ(leafOf(obj)->boxMin.x, 3);
    EXPECT_FLOAT_EQ(leafOf(obj)->boxMax.x, 7);
    viewerAt(6.5f, 0, 0);
    invoke();
    EXPECT_EQ(leafOf(obj)->isActive, 1);

    struct Read {
        int fieldId, dataType;
        const void *at;
    };
    QeProximitySensor *leaf = leafOf(obj);
    const Read reads[] = {
        {qeGEfieldCenter, qeGEsfVec3f, &leaf->center},
        {qeGEfieldEnabled, qeGEsfBool, &leaf->enabled},
        {qeGEfieldEnterTime, qeGEsfTime, &leaf->enterTime},
        {qeGEfieldExitTime, qeGEsfTime, &leaf->exitTime},
        {qeGEfieldIsActive, qeGEsfBool, &leaf->isActive},
        {qeGEfieldOrientation, qeGEsfRotation, &leaf->orientation},
        {qeGEfieldOrientation_changed, qeGEsfRotation, &leaf->orientation},
        {qeGEfieldPosition, qeGEsfVec3f, &leaf->position},
        {qeGEfieldPosition_changed, qeGEsfVec3f, &leaf->position},
        {qeGEfieldSize, qeGEsfVec3f, &leaf->size},
    };
    for (const Read &r : reads) {
        int type = -1;
        void *value = nullptr;
        ASSERT_EQ(qeGFgetProximitySensorField(&obj->node, r.fieldId, &type, &value), 0);
        EXPECT_EQ(type, r.dataType) << r.fieldId;
        EXPECT_EQ(value, r.at) << r.fieldId;
    }
    // Through the generic dispatch, as routes and Java reach it.
    int type = 0;
    void *value = nullptr;
    ASSERT_EQ(qeGFgetNodeField(&obj->node, nullptr, qeGEfieldPosition_changed, &type, &value), 0);
    EXPECT_FLOAT_EQ(static_cast<QeSFVec3f *>(value)->x, 6.5f); // in the sensor's frame

    type = 7;
    value = &type;
    EXPECT_EQ(qeGFgetProximitySensorField(&obj->node, qeGEfieldTranslation, &type, &value), -1);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(value, nullptr);
    EXPECT_TRUE(s.w.logged("qeGFgetProximitySensorField : invalid field kind 'translation'"));
    QeSFTime t = 5;
    EXPECT_EQ(qeGFsetProximitySensorField(&obj->node, qeGEfieldEnterTime, qeGEsfTime, &t), -1);
    EXPECT_TRUE(s.w.logged("qeGFsetProximitySensorField : invalid field kind. 'enterTime'"));
    QeSFBool on = 1;
    EXPECT_EQ(qeGFsetProximitySensorField(&obj->node, qeGEfieldCenter, qeGEsfBool, &on), -1);
    EXPECT_FLOAT_EQ(leaf->center.x, 5); // a value of another type is not read
}

} // namespace
