// Tests of the sensor leaves: their defaults and boxes, copies, the world's
// lists of ProximitySensor and VisibilitySensor objects, deletion through
// the scene model once registered, and running out of memory.
#include "frontend_fake.h"
#include "gfobj.h"
#include "mwshap.h"
#include "planesensor.h"
#include "proxsensor.h"
#include "qealloc.h"
#include "qeflags.h"
#include "qeobj.h"
#include "sensorleaf.h"
#include "spheresensor.h"
#include "touchsensor.h"
#include "vissensor.h"
#include "vrml.h"
#include "world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Fixture of the sensor leaf tests: a fake front end that keeps the log lines, a zeroed world, and
// the leaf deleters registered for the length of one test. Tests make leaves through the
// constructors of their types, hang them on objects of this world where ownership matters, and
// read results from the leaf, the world's lists or the log. Registration has to come before an
// object is deleted through the scene model, since that finds the leaf's deleter by type.
struct SensorLeaves : ::testing::Test {
    FakeFrontEnd fe;
    QeWorld world{};
    SensorLeaves() {
        qeResetFlags();
        qeGFregisterSensorLeaves();
    }
    // The members are destroyed after this body has run, so world and fe are still usable while
    // the lists are freed.
    ~SensorLeaves() override {
        // Other tests of this program see the types unregistered.
        for (int type : {27, 28, 29, 32, 33})
            qeRegisterLeafDeleter(type, nullptr, 0);
        qeGFregisterLeafCopier(QE_LEAF_TOUCH_SENSOR, nullptr);
        qeFreeSlist(&world.proximitySensorObjs, nullptr);
        qeFreeSlist(&world.visibilitySensorObjs, nullptr);
    }
    // Compares whole lines, not parts of them: an expected text must match the logged line to the
    // last full stop.
    bool logged(const std::string &text) const {
        return std::find(fe.log.begin(), fe.log.end(), text) != fe.log.end();
    }
    // An object of the world carrying the leaf.
    QeObj *object(int vrmlType, QeLeaf *leaf) {
        // The object is made without a world, so the world is set by hand. Deleting the leaf later
        // finds the list to leave through its owner's world; with a null world the object would
        // stay listed after it was freed.
        QeObj *obj = qeGFnewQeObj(vrmlType, nullptr);
        obj->node.world = &world;
        qeAddLeaf(obj, 0, leaf);
        return obj;
    }
    // The objects in list order, so that a test can compare order as well as membership.
    static std::vector<QeObj *> listed(slist *list) {
        std::vector<QeObj *> out;
        // A null cell asks for the head of the list and a null result ends the loop, so an empty
        // list gives an empty vector.
        for (slist *c = nullptr; (c = qeNextSlist(list, c));)
            out.push_back(static_cast<QeObj *>(c->data));
        return out;
    }
};

void expectVec(const QeSFVec3f &v, float x, float y, float z, const char *what) {
    EXPECT_FLOAT_EQ(v.x, x) << what;
    EXPECT_FLOAT_EQ(v.y, y) << what;
    EXPECT_FLOAT_EQ(v.z, z) << what;
}

// Checks the values a leaf has before anything has been read into it. Each leaf is freed by the
// deleter of its own type, without an owner or a world.
TEST_F(SensorLeaves, NewLeavesHoldTheirTypeAndDefaults) {
    QeSphereSensor *sphere = qeGFnewQeSphereSensor();
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->type, QE_LEAF_SPHERE_SENSOR);
    EXPECT_EQ(sphere->autoOffset, 1);
    EXPECT_EQ(sphere->enabled, 1);
    EXPECT_FLOAT_EQ(sphere->offset.y, 1.0f);
    EXPECT_FLOAT_EQ(sphere->rotation_changed.y, 1.0f);
    EXPECT_DOUBLE_EQ(sphere->dragRotation.w, 1.0);
    EXPECT_EQ(sphere->radius, 0.0f);
    qeGFdeleteQeSphereSensor(sphere);

    QePlaneSensor *plane = qeGFnewQePlaneSensor();
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->type, QE_LEAF_PLANE_SENSOR);
    EXPECT_EQ(plane->autoOffset, 1);
    EXPECT_EQ(plane->enabled, 1);
    // A maximum of -1 below the minimum of 0 is the VRML way to say that the axis is not clamped,
    // so these defaults leave the drag unlimited.
    EXPECT_FLOAT_EQ(plane->maxPosition.x, -1.0f);
    EXPECT_FLOAT_EQ(plane->maxPosition.y, -1.0f);
    EXPECT_FLOAT_EQ(plane->minPosition.x, 0.0f);
    qeGFdeleteQePlaneSensor(plane);

    QeTouchSensor *touch = qeGFnewQeTouchSensor();
    ASSERT_NE(touch, nullptr);
    EXPECT_EQ(touch->type, QE_LEAF_TOUCH_SENSOR);
    EXPECT_EQ(touch->enabled, 0); // the parser sets it
    EXPECT_EQ(touch->touchTime, 0.0);
    qeGFdeleteQeTouchSensor(touch);
}

// Both environmental sensors must derive the same box. In the third case z has centre 5 and size
// 0.5, so the box runs from 5 - 0.25 = 4.75 to 5 + 0.25 = 5.25.
TEST_F(SensorLeaves, TheBoxIsTheCentreGivenOrTakenHalfTheSize) {
    struct Case {
        QeSFVec3f center, size, min, max;
    };
    const Case cases[] = {
        {{0, 0, 0}, {2, 4, 6}, {-1, -2, -3}, {1, 2, 3}},
        {{1, 2, 3}, {0, 0, 0}, {1, 2, 3}, {1, 2, 3}}, // a box of one point
        {{-1, 0, 5}, {1, 3, 0.5f}, {-1.5f, -1.5f, 4.75f}, {-0.5f, 1.5f, 5.25f}},
    };
    for (const Case &c : cases) {
        // A ProximitySensor is made in two steps, the record first and its box and enabled by the
        // init; the VisibilitySensor takes the same values in one call. Enabled is 1 for one and 0
        // for the other, so a constant in either place would show.
        QeProximitySensor *prox = qeGFnewQeProximitySensor();
        ASSERT_NE(prox, nullptr);
        ASSERT_EQ(qeGFinitQeProximitySensor(prox, c.center, c.size, 1), 0);
        QeVisibilitySensor *vis = qeGFnewQeVisibilitySensor(c.center, c.size, 0);
        ASSERT_NE(vis, nullptr);
        // Only the first pair names its type; the second pair's braces take the type deduced from
        // it.
        for (auto [min, max] :
             {std::pair{prox->boxMin, prox->boxMax}, {vis->boxMin, vis->boxMax}}) {
            expectVec(min, c.min.x, c.min.y, c.min.z, "minimum");
            expectVec(max, c.max.x, c.max.y, c.max.z, "maximum");
        }
        EXPECT_EQ(prox->enabled, 1);
        EXPECT_EQ(vis->enabled, 0);
        qeGFdeleteQeProximitySensor(prox);
        qeGFdeleteQeVisibilitySensor(vis);
    }
}

// One sensor leaf type: how to make one and copy it.
struct Kind {
    const char *name;
    // Size of the whole record, header included; the byte helpers below subtract the header
    // themselves.
    std::size_t size;
    std::function<QeLeaf *()> make;
    std::function<QeLeaf *(const QeLeaf *)> newCopy;
    std::function<int(QeLeaf *, const QeLeaf *)> copy;
    std::function<int(QeLeaf *, const QeLeaf *)> shallowCopy; // empty where the type has none
};
// An implicit conversion, so it compiles only for a record type that derives from QeLeaf.
template <class L> QeLeaf *up(L *leaf) {
    return leaf;
}
// An unchecked cast: the leaf must really be an L. Each row of the table below uses one type
// throughout, which keeps this true.
template <class L> const L *down(const QeLeaf *leaf) {
    return static_cast<const L *>(leaf);
}
template <class L> L *down(QeLeaf *leaf) {
    return static_cast<L *>(leaf);
}
// One row per sensor leaf type. A nullptr in the last place becomes an empty std::function, which
// the copy test skips. The lambda that needs zero captures it by value, because the table outlives
// this function's local.
std::vector<Kind> kinds() {
    const QeSFVec3f zero{};
    return {
        {"Proximity", sizeof(QeProximitySensor),
         [] {
             QeProximitySensor *l = qeGFnewQeProximitySensor();
             qeGFinitQeProximitySensor(l, QeSFVec3f{}, QeSFVec3f{}, 1);
             return up(l);
         },
         [](const QeLeaf *l) {
             return up(qeGFnewCopyQeProximitySensor(down<QeProximitySensor>(l)));
         },
         [](QeLeaf *d, const QeLeaf *s) {
             return qeGFcopyQeProximitySensor(down<QeProximitySensor>(d),
                                              down<QeProximitySensor>(s));
         },
         nullptr},
        {"Visibility", sizeof(QeVisibilitySensor),
         [zero] { return up(qeGFnewQeVisibilitySensor(zero, zero, 1)); },
         [](const QeLeaf *l) {
             return up(qeGFnewCopyQeVisibilitySensor(down<QeVisibilitySensor>(l)));
         },
         [](QeLeaf *d, const QeLeaf *s) {
             return qeGFcopyQeVisibilitySensor(down<QeVisibilitySensor>(d),
                                               down<QeVisibilitySensor>(s));
         },
         [](QeLeaf *d, const QeLeaf *s) {
             return qeGFshallowCopyQeVisibilitySensor(down<QeVisibilitySensor>(d),
                                                      down<QeVisibilitySensor>(s));
         }},
        {"Touch", sizeof(QeTouchSensor), [] { return up(qeGFnewQeTouchSensor()); },
         [](const QeLeaf *l) { return up(qeGFnewCopyQeTouchSensor(down<QeTouchSensor>(l))); },
         [](QeLeaf *d, const QeLeaf *s) {
             return qeGFcopyQeTouchSensor(down<QeTouchSensor>(d), down<QeTouchSensor>(s));
         },
         nullptr},
        {"Plane", sizeof(QePlaneSensor), [] { return up(qeGFnewQePlaneSensor()); },
         [](const QeLeaf *l) { return up(qeGFnewCopyQePlaneSensor(down<QePlaneSensor>(l))); },
         [](QeLeaf *d, const QeLeaf *s) {
             return qeGFcopyQePlaneSensor(down<QePlaneSensor>(d), down<QePlaneSensor>(s));
         },
         [](QeLeaf *d, const QeLeaf *s) {
             return qeGFshallowCopyQePlaneSensor(down<QePlaneSensor>(d), down<QePlaneSensor>(s));
         }},
        {"Sphere", sizeof(QeSphereSensor), [] { return up(qeGFnewQeSphereSensor()); },
         [](const QeLeaf *l) { return up(qeGFnewCopyQeSphereSensor(down<QeSphereSensor>(l))); },
         [](QeLeaf *d, const QeLeaf *s) {
             return qeGFcopyQeSphereSensor(down<QeSphereSensor>(d), down<QeSphereSensor>(s));
         },
         [](QeLeaf *d, const QeLeaf *s) {
             return qeGFshallowCopyQeSphereSensor(down<QeSphereSensor>(d), down<QeSphereSensor>(s));
         }},
    };
}

// Every byte after the header set to a pattern of its own.
void scribble(QeLeaf *leaf, std::size_t size) {
    auto *bytes = reinterpret_cast<unsigned char *>(leaf);
    // Starts after the header, because the type there must survive for the copy to be checked
    // against it. Neighbouring bytes differ by 7 modulo 256, so a value left out or shifted shows
    // up: byte 40 gets 281 - 256 = 25, byte 41 gets 32.
    for (std::size_t i = sizeof(QeLeaf); i < size; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 1);
}
// Compares raw bytes after the header, any padding included, so it is stricter than comparing
// member by member. The headers are left out because a copy's header differs on purpose.
bool sameValues(const QeLeaf *a, const QeLeaf *b, std::size_t size) {
    return std::memcmp(reinterpret_cast<const char *>(a) + sizeof(QeLeaf),
                       reinterpret_cast<const char *>(b) + sizeof(QeLeaf),
                       size - sizeof(QeLeaf)) == 0;
}

// Runs each way of copying for every type against a source whose header links are all set, so a
// header copied whole would be caught by the null checks.
TEST_F(SensorLeaves, ACopyHasEveryValueOfItsSourceAndNoOwner) {
    // Only an address to point at: it stands for a next leaf and a renderer handle and must be
    // unhooked before the source is freed.
    QeLeaf other{};
    for (const Kind &k : kinds()) {
        QeLeaf *src = k.make();
        ASSERT_NE(src, nullptr) << k.name;
        scribble(src, k.size);
        QeObj *owner = object(qeGEvrmlGroup, src);
        src->next = &other;
        src->rendering = &other;
        enum Way { kNew, kInto, kShallow };
        static const char *const kWayNames[] = {" new copy", " copy", " shallow copy"};
        for (Way way : {kNew, kInto, kShallow}) {
            // The ProximitySensor and TouchSensor rows have no shallow copy; calling the empty
            // function would throw.
            if (way == kShallow && !k.shallowCopy) continue;
            QeLeaf *dst = k.make();
            if (way == kNew) {
                // The new-copy function allocates its own record, so the one made above is given
                // back first. Plain qeFree is enough because these records own no memory.
                qeFree(dst);
                dst = k.newCopy(src);
            } else {
                EXPECT_EQ((way == kInto ? k.copy : k.shallowCopy)(dst, src), 0) << k.name;
            }
            ASSERT_NE(dst, nullptr) << k.name;
            EXPECT_EQ(dst->type, src->type) << k.name;
            EXPECT_EQ(dst->owner, nullptr) << k.name;
            EXPECT_EQ(dst->next, nullptr) << k.name;
            EXPECT_EQ(dst->rendering, nullptr) << k.name;
            EXPECT_TRUE(sameValues(dst, src, k.size)) << k.name << kWayNames[way];
            qeFree(dst);
        }
        // The source is taken off its owner before it is freed; otherwise deleting the owner would
        // reach a freed leaf, and the next pointer would still lead to a local variable.
        src->next = nullptr;
        owner->leaf = owner->lastLeaf = nullptr;
        qeFree(src);
        qeGFdeleteQeObj(owner);
    }
}

// Follows three objects a, b and c through each list: appended in order, b removed by its
// deletion, a removed by hand, c removed by its deletion at the end. The same steps serve both
// lists through a pointer to the world's member.
TEST_F(SensorLeaves, TheWorldListsSensorObjectsUntilTheirLeafIsDeleted) {
    struct List {
        slist *QeWorld::*list;
        int vrmlType;
        std::function<QeLeaf *()> make;
        std::function<int(QeWorld *, QeObj *)> add;
        std::function<int(QeObj *)> remove;
        const char *removeName;
    };
    const QeSFVec3f zero{};
    const List lists[] = {
        {&QeWorld::proximitySensorObjs, qeGEvrmlProximitySensor,
         [zero] {
             QeProximitySensor *l = qeGFnewQeProximitySensor();
             qeGFinitQeProximitySensor(l, zero, zero, 1);
             return up(l);
         },
         qeGFaddProximitySensor, qeGFremoveProximitySensor, "qeGFremoveProximitySensor"},
        {&QeWorld::visibilitySensorObjs, qeGEvrmlVisibilitySensor,
         [zero] { return up(qeGFnewQeVisibilitySensor(zero, zero, 1)); }, qeGFaddVisibilitySensor,
         qeGFremoveVisibilitySensor, "qeGFremoveVisibilitySensor"},
    };
    for (const List &l : lists) {
        QeObj *a = object(l.vrmlType, l.make());
        QeObj *b = object(l.vrmlType, l.make());
        QeObj *c = object(l.vrmlType, l.make());
        for (QeObj *o : {a, b, c})
            ASSERT_EQ(l.add(&world, o), 0);
        EXPECT_EQ(listed(world.*l.list), (std::vector<QeObj *>{a, b, c}));
        // Deleting an object deletes its leaf, which takes it off the list.
        qeDeleteQeObj(b);
        EXPECT_EQ(listed(world.*l.list), (std::vector<QeObj *>{a, c}));
        // Removing only unlists: the object and its leaf live on and are still deleted below.
        EXPECT_EQ(l.remove(a), 0);
        EXPECT_EQ(listed(world.*l.list), (std::vector<QeObj *>{c}));
        // Not listed any more: its deletion only logs.
        fe.log.clear();
        // The log was cleared just before, so the line looked for can only come from this second
        // removal.
        EXPECT_EQ(l.remove(a), -1);
        EXPECT_TRUE(logged(std::string(l.removeName) + ": inconsistent slist")) << fe.lastLog();
        qeDeleteQeObj(a);
        qeDeleteQeObj(c);
        // Once the last object has gone the list head must be null again, not an empty cell.
        EXPECT_EQ(world.*l.list, nullptr);
    }
}

// All five types can be deleted through the scene model, but only the TouchSensor has a copy
// registered there.
TEST_F(SensorLeaves, TheSceneModelCopiesTouchSensorsOnly) {
    QeTouchSensor *touch = qeGFnewQeTouchSensor();
    touch->enabled = 1;
    // Set to a non-zero value so that a fresh zeroed record could not pass for a copy.
    touch->isOver = 1;
    QeLeaf *copy = qeGFnewCopyQeLeafDescendant(touch);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(static_cast<QeTouchSensor *>(copy)->isOver, 1);
    EXPECT_EQ(qeGFdeleteQeLeafDescendant(copy), 0);
    EXPECT_EQ(qeGFdeleteQeLeafDescendant(touch), 0);
    QePlaneSensor *plane = qeGFnewQePlaneSensor();
    // With no copier registered for the type the result is null, even though the PlaneSensor has a
    // copy function of its own.
    EXPECT_EQ(qeGFnewCopyQeLeafDescendant(plane), nullptr);
    for (int type : {27, 28, 29, 32, 33})
        EXPECT_EQ(qeLeafDeletable(type), 1) << type;
    qeDeleteLeaf(plane);
}

TEST_F(SensorLeaves, OutOfMemoryGivesNoLeafAndSaysWhy) {
    struct Case {
        std::function<QeLeaf *()> make;
        const char *line;
    };
    const QeSFVec3f zero{};
    // Kept on the stack, so making the source takes no allocation from the one set to fail.
    QeTouchSensor source{};
    const Case cases[] = {
        {[] { return up(qeGFnewQeProximitySensor()); },
         "qeGFnewQeProximitySensor : can not allocate memory."},
        {[zero] { return up(qeGFnewQeVisibilitySensor(zero, zero, 1)); },
         "qeGFnewQeVisibilitySensor : can not allocate memory."},
        {[] { return up(qeGFnewQePlaneSensor()); },
         "qeGFnewQePlaneSensor : can not allocate memory."},
        {[] { return up(qeGFnewQeSphereSensor()); },
         "qeGFnewQeSphereSensor : can not allocate memory."},
        {[&source] { return up(qeGFnewCopyQeTouchSensor(&source)); },
         "qeGFnewCopyQeTouchSensor : can not allocate memory"},
    };
    for (const Case &c : cases) {
        fe.log.clear();
        // Armed again for every case, after the log is cleared, so each maker meets its own
        // failure and must log its own line.
        qeFailAllocationAfter(1);
        EXPECT_EQ(c.make(), nullptr) << c.line;
        EXPECT_TRUE(logged(c.line)) << fe.lastLog();
    }
    qeFailAllocationAfter(1);
    // The plain TouchSensor constructor stands apart from the table: its failure is looked for in
    // the front end's message boxes, not as a log line.
    EXPECT_EQ(qeGFnewQeTouchSensor(), nullptr);
    EXPECT_FALSE(fe.boxes.empty()) << "a TouchSensor without memory is fatal";
}

} // namespace
