// Tests of the field events of grouping, camera, light, fog, background and
// navigation-info nodes, on objects of a running world made by hand.
#include "objfield.h"

#include "camera.h"
#include "boundcube.h"
#include "fieldseam.h"
#include "intersect.h"
#include "intersectshape.h"
#include "leafnew.h"
#include "mwshap.h"
#include "mwworldrec.h"
#include "nodefield.h"
#include "objattr.h"
#include "objext.h"
#include "objseam.h"
#include "objtrans.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "runworld_fake.h"
#include "urlhash.h"
#include "vrml.h"
#include "worldseam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// What the services behind the handlers were asked to do.
struct Calls {
    // Each counter starts at zero for every test, because the fixture holds its own Calls; the
    // expected totals therefore count from the start of that test.
    int destructs = 0, constructs = 0; // renderer parts of an object
    int constructResult = 0;           // what building answers
    int attaches = 0, adjusts = 0;     // person following the bound camera
    std::vector<int> headLights;       // head light switched (on values)
    QeObj *headLightPerson = nullptr;  // the person it was asked of
    int menus = 0;                     // headlight menu refreshes
    int snapshots = 0;                 // snapshots taken
    int bgDestroys = 0, bgBuilds = 0;  // background rebuilt
    int lightResult = 0;               // the renderer's answer to a light change
};
Calls *calls = nullptr;

// A running world with recording services; the camera module makes its table.
struct CameraModule {
    CameraModule() { qeInitCameraModule(); }
};
// CameraModule is a base class and not a member because bases are constructed before members: the
// camera table is made before RunWorld sets up its world. Each test then works through the node
// field table, with the services behind the handlers replaced by counters.
struct Fields : ::testing::Test, CameraModule {
    RunWorld run;
    // Initialised from run, so it has to stay declared after it; members are initialised in the
    // order of declaration.
    QeWorld *world = run.world;
    Calls seen;

    // The object and world seams are copied from the ones in force and changed in a few entries,
    // so their other services stay as they were. The field and attribute seams start zeroed and
    // hold just the entries named here. The handlers are registered last, once the services they
    // call are in place.
    void SetUp() override {
        calls = &seen;
        QeObjSeam obj = qeObjSeam();
        obj.renderDestructPartInViewer = [](QeObj *) { return ++calls->destructs, 0; };
        // Answers constructResult instead of a fixed 0, so a test can let the rebuild fail and see
        // whether that status reaches the sender of the event.
        obj.renderConstructPartInViewer = [](QeObj *) {
            return ++calls->constructs, calls->constructResult;
        };
        qeSetObjSeam(&obj);
        QeFieldSeam f{};
        f.attachPersonToBoundCamera = [](QeWorld *) { return ++calls->attaches, 0; };
        f.adjustPersonToBoundCamera = [](QeWorld *) { return ++calls->adjusts, 0; };
        f.setHeadLight = [](QeObj *person, int on) {
            calls->headLightPerson = person;
            calls->headLights.push_back(on);
            return 0;
        };
        f.updateHeadlightMenu = [](QeInstance *) { ++calls->menus; };
        f.takeSnapshot = [](QeObj *, QeSFImage *) { return ++calls->snapshots, 0; };
        f.destroyWorldBgTexture = [](QeWorld *) { return ++calls->bgDestroys, 0; };
        qeSetFieldSeam(&f);
        QeWorldSeam ws = qeWorldSeam();
        ws.setWorldBackground = [](QeWorld *) { return ++calls->bgBuilds, 0; };
        qeSetWorldSeam(&ws);
        QeAttrSeam as{};
        // The answer comes from lightResult, which a test sets to -1 to act as a renderer that
        // refuses the change.
        as.renderSetLightAttribute = [](QeObj *, int, const void *) { return calls->lightResult; };
        qeSetAttrSeam(&as);
        ASSERT_EQ(qeGFregisterObjectFieldAccess(), 0);
    }
    // Registration takes no world, so the pairs would outlast the fixture; a null pair takes each
    // of these types out of the table again.
    void TearDown() override {
        for (int t : {qeGEvrmlPerspectiveCamera, qeGEvrmlViewpoint, qeGEvrmlBackground,
                      qeGEvrmlBillboard, qeGEvrmlDirectionalLight, qeGEvrmlFog, qeGEvrmlGroup,
                      qeGEvrmlLOD, qeGEvrmlNavigationInfo, qeGEvrmlPointLight, qeGEvrmlSpotLight,
                      qeGEvrmlSwitch, qeGEvrmlTransform})
            qeGFregisterNodeFieldAccess(t, nullptr, nullptr);
        qeSetAttrSeam(nullptr);
        qeSetFieldSeam(nullptr);
        qeSetObjSeam(nullptr);
        calls = nullptr;
    }

    // A top object of the world of the type, with a leaf when given.
    QeObj *object(int type, QeLeaf *leaf = nullptr) {
        // EXPECT is used here and not ASSERT because the function returns a value: a fatal gtest
        // assertion returns without one and compiles only in void functions. After a failure the
        // code runs on with whatever o holds.
        QeObj *o = nullptr;
        EXPECT_EQ(qeNewQeObj(world, &o, 1), 0);
        o->node.vrmlType = type;
        o->node.versionType = 1;
        if (leaf) qeAddLeaf(o, 0, leaf);
        EXPECT_EQ(qeAddTopObject(o, nullptr), 0);
        return o;
    }
    // Unlike object(), this gives the object a parent and no place in the world's top list. The
    // child gets no leaf; a test that needs one adds it.
    QeObj *child(QeObj *parent, int type = qeGEvrmlTransform) {
        QeObj *o = nullptr;
        EXPECT_EQ(qeNewQeObj(world, &o, 1), 0);
        o->node.vrmlType = type;
        EXPECT_EQ(qeAddChild(parent, o), 0);
        return o;
    }
    // Goes through the general entry instead of calling a handler directly, so the lookup by the
    // node's type is tested along with the handler. The const_cast is needed because a value
    // travels as a plain void pointer; one test checks that the value sent is left unchanged.
    static int set(QeObj *o, int field, int type, const void *value) {
        return qeGFsetNodeField(&o->node, nullptr, field, type, const_cast<void *>(value));
    }
    static int setNode(QeNode *n, int field, int type, const void *value) {
        return qeGFsetNodeField(n, nullptr, field, type, const_cast<void *>(value));
    }
    // The stored value a getter hands out, null when it refuses.
    template <class T> static T *get(QeNode *n, int field, int wantType) {
        // A refusal gives null without failing the test, so callers check with ASSERT_NE before
        // they read, or compare the address. A wrong data type is a test failure, but the pointer
        // is still handed back. As it is the stored value and not a copy, it shows later changes
        // to the field.
        int type = 0;
        void *value = nullptr;
        if (qeGFgetNodeField(n, nullptr, field, &type, &value) != 0) return nullptr;
        EXPECT_EQ(type, wantType);
        return static_cast<T *>(value);
    }
    bool logged(const std::string &text) const { return run.logged(text.c_str()); }
};

// Compares each component with an absolute tolerance of 0.00001, which suits the small coordinates
// used here.
bool near3(const QeSFVec3f &a, float x, float y, float z) {
    return std::fabs(a.x - x) < 1e-5f && std::fabs(a.y - y) < 1e-5f && std::fabs(a.z - z) < 1e-5f;
}

// ---- the common rules ----

TEST_F(Fields, FieldsAHandlerDoesNotServeAreRefusedWithTheirMessages) {
    QeObj *t = object(qeGEvrmlTransform);
    QeObj *g = object(qeGEvrmlGroup);
    QeObj *sw = object(qeGEvrmlSwitch);
    // Also sent as the value of float fields below. That does no harm, as those events are to be
    // refused before the value is read.
    const QeSFVec3f v{1, 2, 3};
    // An SFBool value travels as a 32-bit integer, hence int32_t and not bool.
    const int32_t yes = 1;
    struct Case {
        QeNode *node;
        int field, type;
        const void *value;
        int result;
        const char *message; // null: nothing logged
    };
    const Case cases[] = {
        {&t->node, qeGEfieldRadius, qeGEsfFloat, &v, -1,
         "qeGFsetTransformField : invalid field kind. 'radius'"},
        {&t->node, qeGEfieldBboxSize, qeGEsfVec3f, &v, 0, nullptr}, // kept by the object model
        {&g->node, qeGEfieldTranslation, qeGEsfVec3f, &v, -1,
         "qeGFsetGroupField : invalid field kind. 'translation'"},
        {&sw->node, qeGEfieldRange, qeGEmfFloat, &v, -1,
         "qeGFsetSwitchField : invalid field kind. 'range'"},
        {&world->background.base.node, qeGEfieldSet_bind, qeGEsfBool, &yes, -1,
         "qeGFsetBackgroundField :changing 'set_bind' is not implemented yet."},
        {&world->navigationInfo.node, qeGEfieldBind, qeGEsfBool, &yes, -1,
         "qeGFsetNavigationInfoField : changing 'bind' is not implemented yet."},
        // A value of another type is never read as the field's.
        {&t->node, qeGEfieldTranslation, qeGEsfFloat, &v, -1,
         "qeGFsetTransformField : data type 5 does not fit 'translation'."},
    };
    // These two records are parts of the world and not objects made by qeNewQeObj, so their link
    // back to the world is set by hand.
    world->navigationInfo.node.world = world;
    world->background.base.node.world = world;
    for (const Case &c : cases) {
        // Cleared for each case, so a message found belongs to this event and not to an earlier
        // one, and an empty log really means that nothing was said.
        run.fe.log.clear();
        EXPECT_EQ(setNode(c.node, c.field, c.type, c.value), c.result) << c.field;
        if (c.message) {
            EXPECT_TRUE(logged(c.message)) << run.fe.lastLog();
        } else {
            EXPECT_TRUE(run.fe.log.empty()) << run.fe.lastLog();
        }
    }
    // The last case sent 1, 2, 3 to translation under the float type. The object still at the
    // origin shows that the value was refused and not merely reported.
    EXPECT_TRUE(near3(t->translation, 0, 0, 0));

    struct GetCase {
        QeNode *node;
        int field;
        const char *message;
    };
    const GetCase gets[] = {
        {&t->node, qeGEfieldAddChildren,
         "qeGFgetTransformField : invalid field kind 'addChildren'"},
        {&g->node, qeGEfieldChildren,
         "qeGFgetGroupField : getting 'children' is not implemented yet."},
        {&t->node, qeGEfieldChildren, nullptr}, // message 211, Verbose only
    };
    for (const GetCase &c : gets) {
        run.fe.log.clear();
        int type = 0;
        void *value = nullptr;
        // Each getter case must answer -1, including Transform children, for which the setter side
        // would answer 0; the case without a message leaves the log unchecked.
        EXPECT_EQ(qeGFgetNodeField(c.node, nullptr, c.field, &type, &value), -1) << c.field;
        if (c.message) {
            EXPECT_TRUE(logged(c.message)) << run.fe.lastLog();
        }
    }
}

// ---- Transform and Group ----

TEST_F(Fields, TransformPoseFieldsMoveTheObjectAndReadBack) {
    QeObj *t = object(qeGEvrmlTransform);
    const QeSFVec3f move{1, 2, 3};
    ASSERT_EQ(set(t, qeGEfieldTranslation, qeGEsfVec3f, &move), 0);
    QeRotateTrans rt;
    // Reads the pose through the object model, so the test sees that the object itself moved and
    // not just that a field was stored.
    getQeObjRT(&rt, t);
    EXPECT_TRUE(near3(rt.t, 1, 2, 3));
    EXPECT_EQ(get<QeSFVec3f>(&t->node, qeGEfieldTranslation, qeGEsfVec3f), &t->translation);

    // The axis is normalised; the value sent stays as it was.
    const QeSFRotation turn{0, 2, 0, 1.5f};
    // The axis 0, 2, 0 has length 2 and is stored as 0, 1, 0, while the angle 1.5 stays as sent.
    // The check on turn.y shows that the setter normalises a copy and not the sender's value.
    ASSERT_EQ(set(t, qeGEfieldRotation, qeGEsfRotation, &turn), 0);
    const QeSFRotation *r = get<QeSFRotation>(&t->node, qeGEfieldRotation, qeGEsfRotation);
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->y, 1.0f);
    EXPECT_FLOAT_EQ(r->angle, 1.5f);
    EXPECT_FLOAT_EQ(turn.y, 2.0f);

    // A zero axis is refused and the object keeps its rotation.
    const QeSFRotation none{0, 0, 0, 1};
    // An axis of length zero has no direction to normalise. The event carries angle 1, so finding
    // 1.5 afterwards proves that nothing of it was stored.
    EXPECT_EQ(set(t, qeGEfieldRotation, qeGEsfRotation, &none), -1);
    EXPECT_FLOAT_EQ(t->rotation.angle, 1.5f);

    const QeSFVec3f twice{2, 2, 2};
    ASSERT_EQ(set(t, qeGEfieldScale, qeGEsfVec3f, &twice), 0);
    EXPECT_TRUE(near3(*get<QeSFVec3f>(&t->node, qeGEfieldScale, qeGEsfVec3f), 2, 2, 2));
}

TEST_F(Fields, AddChildrenMovesObjectsUnderTheTransformWithoutLoopsOrTwoOwners) {
    QeObj *t = object(qeGEvrmlTransform);
    QeObj *inner = child(t);
    QeObj *loose = object(qeGEvrmlTransform); // a top object of the world
    QeObj *other = object(qeGEvrmlGroup);
    QeObj *elsewhere = child(other);
    const QeSFVec3f up{0, 5, 0};
    ASSERT_EQ(set(t, qeGEfieldTranslation, qeGEsfVec3f, &up), 0);

    // One node for each situation: a top object of the world, a child of another parent, a child
    // that t already has, and t itself.
    QeSFNode nodes[] = {&loose->node, &elsewhere->node, &inner->node, &t->node};
    QeMFNode value{};
    value.count = 4;
    value.values = nodes;
    // The answer is 0 although the last entry is refused: a node that cannot be added is logged
    // and passed over, and the others are still moved.
    EXPECT_EQ(set(t, qeGEfieldAddChildren, qeGEmfNode, &value), 0);
    std::vector<QeObj *> kids;
    for (QeObjCell *c = t->child.head; QeObj *o = qeNextQeObjInList(&c);)
        kids.push_back(o);
    // inner keeps its first place and is not listed twice, although it was sent again; the two
    // newcomers follow in the order in which they were sent.
    EXPECT_EQ(kids, (std::vector<QeObj *>{inner, loose, elsewhere}));
    EXPECT_EQ(loose->parent, t);
    EXPECT_EQ(other->child.head, nullptr);
    EXPECT_TRUE(logged("qeGFsetTransformField : an object cannot become a child of itself."));
    // Three objects were made as top objects: t, loose and other. loose must leave the top list
    // when it gets a parent, which leaves 2; on both lists it would have two owners.
    int tops = 0;
    for (QeTopObjList *c = world->topObjHead; qeGetNextTopObject(&c);)
        ++tops;
    EXPECT_EQ(tops, 2); // t and other; the world frees each object once
    // The new children sit in the transform's frame.
    QeRotateTrans wrt;
    // loose has no translation of its own, so its world position is that of t: 0, 5, 0.
    getQeObjWRT(&wrt, loose);
    EXPECT_TRUE(near3(wrt.t, 0, 5, 0));

    // Removing takes the child out of the tree; the world keeps it.
    QeSFNode one[] = {&loose->node};
    value.count = 1;
    value.values = one;
    EXPECT_EQ(set(t, qeGEfieldRemoveChildren, qeGEmfNode, &value), 0);
    EXPECT_EQ(loose->parent, nullptr);
    // A removed child has neither a parent nor a place among the top objects, so this list is what
    // keeps it owned by the world.
    EXPECT_TRUE(qeIsQeObjInQeMFObj(&world->detachedObjs, loose));
    kids.clear();
    for (QeObjCell *c = t->child.head; QeObj *o = qeNextQeObjInList(&c);)
        kids.push_back(o);
    EXPECT_EQ(kids, (std::vector<QeObj *>{inner, elsewhere}));

    // Group applies them the same way, and takes a removed child back.
    QeObj *g = object(qeGEvrmlGroup);
    // value still has the count 1 set for the removal. Adding the node has to take it off the
    // detached list as well, or the world would hold it twice.
    QeSFNode moved[] = {&loose->node};
    value.values = moved;
    EXPECT_EQ(set(g, qeGEfieldAddChildren, qeGEmfNode, &value), 0);
    EXPECT_EQ(loose->parent, g);
    EXPECT_FALSE(qeIsQeObjInQeMFObj(&world->detachedObjs, loose));
}

// The object a ray along -z through (x, 0) hits first, null for none: a walk
// of the world's tree, as picking and collision walk it.
QeObj *hitAlongZ(QeWorld *world, float x) {
    // The line does not end at the second point, which serves to give the direction: a ball at z =
    // -20 is expected to be hit from here.
    const QeSFVec3f from{x, 0, 10}, to{x, 0, 0};
    QeObj *hit = nullptr;
    // Starts at -1, before anything is hit, and is shared by the whole walk. The leaf test
    // compares with it, so a ball farther away does not replace a nearer one found earlier.
    float best = -1.0f;
    // A lambda cannot call itself by name, so it is passed to itself as the first argument.
    auto walk = [&](auto &&self, QeObj *obj) -> void {
        // The box test gets a copy, because it takes a pointer and may write to it; a distance to
        // a box must not count as a hit on a leaf.
        float boxBest = best;
        // A missed box skips the object with everything under it. The walk therefore depends on
        // current bounding cubes: after children are added or removed, a stale cube at the parent
        // could hide a ball.
        if (!qeIntersectLineAndQeObjBox(&from, &to, &boxBest, obj, nullptr)) return;
        for (QeObjCell *c = obj->child.head; QeObj *child = qeNextQeObjInList(&c);)
            self(self, child);
        if (obj->leaf && qeIntersectLineAndLeafObj(&from, &to, &best, obj, nullptr, nullptr, nullptr))
            hit = obj;
    };
    for (QeTopObjList *c = world->topObjHead; QeObj *top = qeGetNextTopObject(&c);)
        walk(walk, top);
    return hit;
}

TEST_F(Fields, RemovedChildrenLeaveTheTreeUntilTheyAreAddedBack) {
    QeObj *g = object(qeGEvrmlGroup);
    // Two balls under g, at x = -3 and x = 3, and a third one of the world.
    QeObj *balls[3] = {};
    QeObj *spots[3] = {child(g), child(g), object(qeGEvrmlTransform)};
    // The transforms go to (-3, 0, 0), (3, 0, 0) and (3, 0, -20). The balls are children of them
    // and have no offset of their own, so the second hides the third from a ray at x = 3.
    for (int i = 0; i < 3; ++i) {
        const QeSFVec3f at{i == 0 ? -3.0f : 3.0f, 0, i == 2 ? -20.0f : 0};
        ASSERT_EQ(set(spots[i], qeGEfieldTranslation, qeGEsfVec3f, &at), 0);
        balls[i] = child(spots[i], qeGEvrmlSphere);
        qeAddLeaf(balls[i], 0, qeNewSphere());
    }
    QeObj *right = spots[1];
    // The state before the removal: the nearer ball is hit, and the group reaches from its right
    // ball's centre at 3 by the radius 1 to x = 4. Without this the later checks would prove
    // little.
    ASSERT_EQ(hitAlongZ(world, 3), balls[1]);
    ASSERT_FLOAT_EQ(qeGetBoundingCube(g)->local_max.x, 4.0f);

    QeSFNode nodes[1] = {&right->node};
    QeMFNode value{};
    value.count = 1;
    value.values = nodes;
    ASSERT_EQ(set(g, qeGEfieldRemoveChildren, qeGEmfNode, &value), 0);
    EXPECT_EQ(hitAlongZ(world, 3), balls[2]) << "the ball behind is hit now";
    // With the right ball gone, the left one sets the limit: -3 + 1 = -2. A cube that was not
    // computed again would still say 4.
    EXPECT_FLOAT_EQ(qeGetBoundingCube(g)->local_max.x, -2.0f);

    // Adding another child does not bring the removed one back. A Shape
    // record stands for the object of its geometry; a TimeSensor is no object.
    QeMwShape *shape = qeGFnewQeMwShape();
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(qeGFaddShapeToWorld(world, shape), 0);
    ASSERT_EQ(qeGFattachShapeToOwner(balls[2], shape), 0);
    // Made by hand and never entered in the world, since the test needs no more than its type and
    // its world.
    QeNode timer{};
    timer.vrmlType = qeGEvrmlTimeSensor;
    timer.world = world;
    QeSFNode added[] = {&timer, &shape->base.node};
    QeMFNode more{};
    more.count = 2;
    more.values = added;
    // The timer comes first in the list, so this also shows that a skipped node does not stop the
    // ones after it.
    ASSERT_EQ(set(g, qeGEfieldAddChildren, qeGEmfNode, &more), 0);
    EXPECT_TRUE(logged("qeGFsetGroupField : a TimeSensor node is no object; it is skipped."));
    EXPECT_EQ(balls[2]->parent, g);
    EXPECT_EQ(right->parent, nullptr);
    // The third ball has left its old transform at (3, 0, -20), and under g it has no offset.
    // Nothing is left at x = 3, unless the removed ball had come back with the new child.
    EXPECT_EQ(hitAlongZ(world, 3), nullptr) << "the removed ball stays out";
    EXPECT_EQ(hitAlongZ(world, 0), balls[2]) << "at the group's origin now";

    // Added back, it is hit again; removed once more, the world frees it.
    ASSERT_EQ(set(g, qeGEfieldAddChildren, qeGEmfNode, &value), 0);
    EXPECT_EQ(right->parent, g);
    EXPECT_EQ(hitAlongZ(world, 3), balls[1]);
    ASSERT_EQ(set(g, qeGEfieldRemoveChildren, qeGEmfNode, &value), 0);
    // The count is 1 after two removals, because adding the object back took it off the list in
    // between.
    EXPECT_EQ(world->detachedObjs.count, 1);
}

// ---- Switch, LOD, Billboard ----

TEST_F(Fields, SwitchChoiceIsSetAndReadThroughItsChoiceWord) {
    QeObj *sw = object(qeGEvrmlSwitch);
    int type = 0;
    void *value = nullptr;
    // The getter has two ways to refuse: first there are no children at all, then there are two
    // but none is active. Each has its own message.
    EXPECT_EQ(qeGFgetNodeField(&sw->node, nullptr, qeGEfieldWhichChoice, &type, &value), -1);
    EXPECT_TRUE(logged("qeGFgetSwitchField : no child object"));
    child(sw);
    child(sw);
    EXPECT_EQ(qeGFgetNodeField(&sw->node, nullptr, qeGEfieldWhichChoice, &type, &value), -1);
    EXPECT_TRUE(logged("qeGFgetSwitchField : no active child."));
    const int32_t second = 1;
    // Choices count from 0, so 1 means the second of the two children.
    ASSERT_EQ(set(sw, qeGEfieldWhichChoice, qeGEsfInt32, &second), 0);
    const int32_t *choice = get<int32_t>(&sw->node, qeGEfieldWhichChoice, qeGEsfInt32);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(*choice, 1);
}

TEST_F(Fields, LodAndBillboardChangesRebuildTheRenderersPart) {
    QeObj *lod = object(qeGEvrmlLOD);
    QeObj *bb = object(qeGEvrmlBillboard);
    const QeSFVec3f axis{1, 0, 0};
    // Without their records nothing is done.
    EXPECT_EQ(set(bb, qeGEfieldAxisOfRotation, qeGEsfVec3f, &axis), -1);
    EXPECT_TRUE(logged("qeGFsetBillboardField : fail to get extension node."));
    EXPECT_EQ(seen.destructs, 0);

    // The handlers keep their values in an extension record of the object, which is why the
    // Billboard event above failed. The records are made by hand here, as the objects did not come
    // from a scene that was read.
    auto *range = qeNew<QeLOD>();
    ASSERT_EQ(qeRegisterObjExtension(lod, QE_EXT_LOD, range), 0);
    auto *b = qeNew<QeExtBillboard>();
    ASSERT_EQ(qeRegisterObjExtension(bb, QE_EXT_BILLBOARD, b), 0);
    // Not drawn: no rebuild.
    ASSERT_EQ(set(bb, qeGEfieldAxisOfRotation, qeGEsfVec3f, &axis), 0);
    EXPECT_TRUE(near3(b->axisOfRotation, 1, 0, 0));
    EXPECT_EQ(seen.constructs, 0);

    // Drawn: destroyed, changed, built again, and the building answers, even
    // for a field that is refused.
    int drawn = 0;
    // A non-null rendering pointer is what marks an object as drawn. The address of a local will
    // do, because the recording services never look at it.
    lod->rendering = bb->rendering = &drawn;
    float ranges[] = {10, 20};
    QeMFFloat value{};
    value.count = 2;
    value.values = ranges;
    ASSERT_EQ(set(lod, qeGEfieldRange, qeGEmfFloat, &value), 0);
    ASSERT_EQ(range->range.count, 2);
    EXPECT_FLOAT_EQ(range->range.values[1], 20.0f);
    EXPECT_EQ(get<QeMFFloat>(&lod->node, qeGEfieldRange, qeGEmfFloat), &range->range);
    seen.constructResult = 0;
    // The float list is not read as nodes, since children is not served here. The 0 is the status
    // of the rebuild, which takes place even though nothing was changed.
    EXPECT_EQ(set(bb, qeGEfieldChildren, qeGEmfNode, &value), 0);
    EXPECT_TRUE(logged("qeGFsetBillboardField : changing 'children' is not implemented yet."));
    seen.constructResult = -1;
    // The centre is stored before the part is built again, so the new value stays although the
    // answer is -1.
    EXPECT_EQ(set(lod, qeGEfieldCenter, qeGEsfVec3f, &axis), -1);
    EXPECT_TRUE(near3(range->center, 1, 0, 0));
    // Three events reached a drawn object: range, children and center. Each gave one destruction
    // and one building, also when the field was refused or the building failed.
    EXPECT_EQ(seen.destructs, 3);
    EXPECT_EQ(seen.constructs, 3);
    // drawn ends with this function while the objects live until the fixture is destroyed, so the
    // pointers must not be left behind.
    lod->rendering = bb->rendering = nullptr;
}

// ---- Viewpoint ----

TEST_F(Fields, BindingAViewpointMovesThePersonOnlyForAJump) {
    QeObj *vp = object(qeGEvrmlViewpoint, QeNewPerspectiveCamera());
    auto *leaf = static_cast<QePerspectiveCamera *>(vp->leaf);
    // Binding works through the camera table, so the viewpoint is entered there first, as
    // inactive. The stray viewpoint at the end of this test leaves this step out.
    ASSERT_EQ(qeReginsterToCameraTable(vp, qeInactiveCamera), 0);
    const int32_t no = 0, yes = 1;
    // Sent before the bind event, because jump decides whether binding also adjusts the person to
    // the camera.
    ASSERT_EQ(set(vp, qeGEfieldJump, qeGEsfBool, &no), 0);
    ASSERT_EQ(set(vp, qeGEfieldSet_bind, qeGEsfBool, &yes), 0);
    EXPECT_EQ(qeGetBoundCamera(world), vp);
    EXPECT_EQ(seen.attaches, 1);
    EXPECT_EQ(seen.adjusts, 0);
    // Bound without a jump: its pose and field of view change, the view stays.
    const QeSFVec3f elsewhere{4, 1.6f, 9};
    ASSERT_EQ(set(vp, qeGEfieldPosition, qeGEsfVec3f, &elsewhere), 0);
    const float narrow = 0.4f;
    ASSERT_EQ(set(vp, qeGEfieldFieldOfView, qeGEsfFloat, &narrow), 0);
    EXPECT_TRUE(near3(*get<QeSFVec3f>(&vp->node, qeGEfieldPosition, qeGEsfVec3f), 4, 1.6f, 9));
    EXPECT_EQ(seen.adjusts, 0) << "a bound viewpoint without a jump moved the view";
    EXPECT_EQ(seen.attaches, 1);

    ASSERT_EQ(set(vp, qeGEfieldJump, qeGEsfBool, &yes), 0);
    // Nothing has moved since jump was off; setting it on a bound viewpoint is itself enough to
    // adjust the person.
    EXPECT_EQ(seen.adjusts, 1); // a change to the bound viewpoint
    const QeSFVec3f at{0, 1.6f, 5};
    ASSERT_EQ(set(vp, qeGEfieldPosition, qeGEsfVec3f, &at), 0);
    EXPECT_EQ(seen.adjusts, 2);
    EXPECT_TRUE(near3(*get<QeSFVec3f>(&vp->node, qeGEfieldPosition, qeGEsfVec3f), 0, 1.6f, 5));
    // Binding a viewpoint that is already bound is not ignored: the person is attached and, with
    // jump on, adjusted once more.
    ASSERT_EQ(set(vp, qeGEfieldBind, qeGEsfBool, &yes), 0);
    EXPECT_EQ(seen.attaches, 2);
    EXPECT_EQ(seen.adjusts, 3);

    const float wide = 1.2f;
    ASSERT_EQ(set(vp, qeGEfieldFieldOfView, qeGEsfFloat, &wide), 0);
    // The field of view is kept in the camera leaf as its height angle, unlike jump and the bind
    // events, which concern the view.
    EXPECT_FLOAT_EQ(leaf->heightAngle, 1.2f);
    ASSERT_EQ(set(vp, qeGEfieldBind, qeGEsfBool, &no), 0);
    EXPECT_NE(qeGetBoundCamera(world), vp);

    // A viewpoint the camera table does not know cannot be bound: the failure
    // is the answer, and the person still follows the bound camera.
    QeObj *stray = object(qeGEvrmlViewpoint, QeNewPerspectiveCamera());
    const int attaches = seen.attaches;
    EXPECT_EQ(set(stray, qeGEfieldSet_bind, qeGEsfBool, &yes), -1);
    EXPECT_EQ(set(stray, qeGEfieldSet_bind, qeGEsfBool, &no), -1);
    // Both events fail, the one that binds and the one that unbinds, yet each attaches the person
    // once: hence plus 2.
    EXPECT_EQ(seen.attaches, attaches + 2);
}

TEST_F(Fields, ViewpointDescriptionAndSnapshot) {
    QeObj *vp = object(qeGEvrmlViewpoint, QeNewPerspectiveCamera());
    ASSERT_EQ(set(vp, qeGEfieldDescription, qeGEsfString, "Entrance"), 0);
    // The text a getter handed out can be set back.
    const char *own = get<const char>(&vp->node, qeGEfieldDescription, qeGEsfString);
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(set(vp, qeGEfieldDescription, qeGEsfString, own), 0);
    EXPECT_STREQ(get<const char>(&vp->node, qeGEfieldDescription, qeGEsfString), "Entrance");

    // Only the system's own viewpoint takes snapshots.
    const int32_t yes = 1;
    EXPECT_EQ(set(vp, qeGEfieldSnapshot, qeGEsfBool, &yes), -1);
    EXPECT_EQ(seen.snapshots, 0);
    ASSERT_EQ(qeGFinitQeNode(&vp->node, qeGEvrmlPerspectiveCamera, "Dazu_Viewpoint"), 0);
    // The node's world is set again after the node has been initialised anew, because the snapshot
    // event is sent to the same object.
    vp->node.world = world;
    EXPECT_EQ(set(vp, qeGEfieldSnapshot, qeGEsfBool, &yes), 0);
    EXPECT_EQ(seen.snapshots, 1);

    QeObj *bare = object(qeGEvrmlViewpoint);
    // The type of the value is right, so the refusal comes from the missing leaf, where the field
    // would be stored.
    const float f = 1;
    EXPECT_EQ(set(bare, qeGEfieldFieldOfView, qeGEsfFloat, &f), -1);
    EXPECT_TRUE(logged("qeGFsetViewpointField : no camera leaf."));
}

// ---- lights ----

TEST_F(Fields, EachLightServesItsOwnFields) {
    QeObj *dir = object(qeGEvrmlDirectionalLight, qeNewDirectionalLight());
    QeObj *point = object(qeGEvrmlPointLight, qeNewPointLight());
    QeObj *spot = object(qeGEvrmlSpotLight, qeNewSpotLight());
    const float f = 0.25f;
    const QeSFVec3f v{1, 0.5f, 0};
    struct Case {
        QeObj *light;
        int field, type;
        const void *value;
        int result;
    };
    // The first four cases send a value of the fitting type to a light that lacks the field, so
    // the refusal depends on the kind of light and not on the data type. The last four are fields
    // the light does have.
    const Case cases[] = {
        {dir, qeGEfieldAttenuation, qeGEsfVec3f, &v, -1},
        {dir, qeGEfieldLocation, qeGEsfVec3f, &v, -1},
        {point, qeGEfieldDirection, qeGEsfVec3f, &v, -1},
        {point, qeGEfieldBeamWidth, qeGEsfFloat, &f, -1},
        {dir, qeGEfieldAmbientIntensity, qeGEsfFloat, &f, 0},
        {point, qeGEfieldRadius, qeGEsfFloat, &f, 0},
        {spot, qeGEfieldAttenuation, qeGEsfVec3f, &v, 0},
        {spot, qeGEfieldBeamWidth, qeGEsfFloat, &f, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(set(c.light, c.field, c.type, c.value), c.result)
            << c.light->node.vrmlType << " " << c.field;
    EXPECT_FLOAT_EQ(static_cast<QeLightLeaf *>(dir->leaf)->ambientIntensity, 0.25f);
    EXPECT_FLOAT_EQ(static_cast<QePointLight *>(point->leaf)->radius, 0.25f);
    EXPECT_TRUE(near3(static_cast<QeSpotLight *>(spot->leaf)->attenuation, 1, 0.5f, 0));
    EXPECT_FLOAT_EQ(*get<float>(&spot->node, qeGEfieldBeamWidth, qeGEsfFloat), 0.25f);

    // The location is the object's place.
    ASSERT_EQ(set(point, qeGEfieldLocation, qeGEsfVec3f, &v), 0);
    // For a point light no second copy of the location exists to fall out of step: the getter
    // hands out the object's translation itself.
    EXPECT_TRUE(near3(point->translation, 1, 0.5f, 0));
    EXPECT_EQ(get<QeSFVec3f>(&point->node, qeGEfieldLocation, qeGEsfVec3f), &point->translation);
}

TEST_F(Fields, LightDirectionLivesInTheObjectsRotation) {
    QeObj *spot = object(qeGEvrmlSpotLight, qeNewSpotLight());
    struct Case {
        // What is sent and what is read back differ, because a rotation holds a direction but no
        // length: 3, 0, 0 comes back as 1, 0, 0.
        QeSFVec3f set;
        QeSFVec3f got;
    };
    const Case cases[] = {
        {{3, 0, 0}, {1, 0, 0}},   // normalised
        {{0, -2, 0}, {0, -1, 0}}, // straight down
        {{0, 0, 0}, {0, 0, -1}},  // no direction: the default
    };
    // One light goes through the cases in turn. Before the zero vector it points straight down, so
    // reading 0, 0, -1 shows that the default was really set and not left over.
    for (const Case &c : cases) {
        ASSERT_EQ(set(spot, qeGEfieldDirection, qeGEsfVec3f, &c.set), 0);
        const QeSFVec3f *d = get<QeSFVec3f>(&spot->node, qeGEfieldDirection, qeGEsfVec3f);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(near3(*d, c.got.x, c.got.y, c.got.z)) << d->x << " " << d->y << " " << d->z;
    }
}

TEST_F(Fields, RendererKeptLightFieldsGoThroughTheAttributes) {
    QeObj *point = object(qeGEvrmlPointLight, qeNewPointLight());
    auto *leaf = static_cast<QeLightLeaf *>(point->leaf);
    const QeSFColor red{1, 0, 0};
    ASSERT_EQ(set(point, qeGEfieldColor, qeGEsfColor, &red), 0);
    EXPECT_FLOAT_EQ(leaf->color.g, 0.0f);
    // A renderer that refuses keeps the old value; the event still counts as delivered.
    seen.lightResult = -1;
    const int32_t off = 0;
    // The 0 says that the event was handled, not that the light changed; a sender that needs to
    // know has to read the field back, as is done next.
    EXPECT_EQ(set(point, qeGEfieldOn, qeGEsfBool, &off), 0);
    EXPECT_EQ(leaf->on, 1);
    const int32_t *on = get<int32_t>(&point->node, qeGEfieldOn, qeGEsfBool);
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(*on, 1);
}

// ---- Fog ----

TEST_F(Fields, FogFieldsAreStoredInItsLeaf) {
    QeObj *fog = object(qeGEvrmlFog, qeGFnewQeFog());
    ASSERT_EQ(set(fog, qeGEfieldFogType, qeGEsfString, "EXPONENTIAL"), 0);
    const char *type = get<const char>(&fog->node, qeGEfieldFogType, qeGEsfString);
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type, "EXPONENTIAL");
    // type is the stored text, so as with the viewpoint's description the setter has to cope with
    // a source that is its own old value.
    ASSERT_EQ(set(fog, qeGEfieldFogType, qeGEsfString, type), 0); // its own text back
    EXPECT_STREQ(static_cast<QeFog *>(fog->leaf)->fogType, "EXPONENTIAL");
    const float range = 50;
    ASSERT_EQ(set(fog, qeGEfieldVisibilityRange, qeGEsfFloat, &range), 0);
    EXPECT_FLOAT_EQ(*get<float>(&fog->node, qeGEfieldVisibilityRange, qeGEsfFloat), 50.0f);
    int t = 0;
    void *value = nullptr;
    EXPECT_EQ(qeGFgetNodeField(&fog->node, nullptr, qeGEfieldIsBound, &t, &value), -1);
    EXPECT_TRUE(logged("qeGFgetFogField : getting 'isBound' is not implemented yet."));
}

// ---- Background ----

struct Urls {
    std::vector<std::string> texts;
    std::vector<char *> pointers;
    QeMFString value{};
    Urls(std::initializer_list<const char *> list) : texts(list.begin(), list.end()) {
        for (std::string &t : texts)
            pointers.push_back(t.data());
        value.count = static_cast<int32_t>(pointers.size());
        // An empty list gives count 0 and a null array.
        value.values = pointers.empty() ? nullptr : pointers.data();
    }
};

TEST_F(Fields, BackgroundIsRebuiltOnlyWhenASidesPicturesChange) {
    QeBackground *bg = &world->background;
    bg->base.node.world = world;
    QeNode *node = &bg->base.node;
    Urls front{"sky.png", "sky2.png"};
    // The side goes from no URLs to two, so the count changes and the background is built once.
    ASSERT_EQ(setNode(node, qeGEfieldFrontUrl, qeGEmfString, &front.value), 0);
    EXPECT_EQ(seen.bgBuilds, 1);
    ASSERT_EQ(bg->frontUrl.count, 2);
    QeUrlHash *first = bg->frontUrl.entries[0];
    const QeMFString *back = get<QeMFString>(node, qeGEfieldFrontUrl, qeGEmfString);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->values[1], "sky2.png");

    // The same count and first URL: the entries are kept, nothing rebuilt.
    Urls same{"sky.png", "other.png"};
    // The second URL differs, but the count is still 2 and the first is still sky.png, and just
    // these two decide about a rebuild. The unchanged entry pointer shows that the cached picture
    // was kept and not entered again.
    ASSERT_EQ(setNode(node, qeGEfieldFrontUrl, qeGEmfString, &same.value), 0);
    EXPECT_EQ(bg->frontUrl.entries[0], first);
    EXPECT_EQ(seen.bgBuilds, 1);
    // Its own list handed back works too.
    ASSERT_EQ(setNode(node, qeGEfieldFrontUrl, qeGEmfString, back), 0);
    EXPECT_EQ(bg->frontUrl.count, 2);

    // Colours change no picture.
    QeSFColor blue[] = {{0, 0, 1}};
    QeMFColor sky{};
    sky.count = 1;
    sky.values = blue;
    ASSERT_EQ(setNode(node, qeGEfieldSkyColor, qeGEmfColor, &sky), 0);
    EXPECT_FLOAT_EQ(bg->skyColor.values[0].b, 1.0f);
    EXPECT_EQ(seen.bgBuilds, 1);
    // An empty value leaves the stored one.
    QeMFColor empty{};
    // An empty list is accepted with 0 but not stored, so an event cannot clear the sky colours
    // this way.
    ASSERT_EQ(setNode(node, qeGEfieldSkyColor, qeGEmfColor, &empty), 0);
    EXPECT_EQ(bg->skyColor.count, 1);

    // A URL that cannot be entered (no current world) keeps the side.
    run.instance.currentWorld = nullptr;
    Urls top{"up.png"};
    // Going from two URLs to one would normally replace the side and rebuild. The failure must
    // come before the side is touched, so both old entries are still there.
    EXPECT_EQ(setNode(node, qeGEfieldFrontUrl, qeGEmfString, &top.value), -1);
    EXPECT_TRUE(logged("setBackgroundTexture: qeWwwLoadFile( ) failed."));
    EXPECT_TRUE(logged("qeGFsetBackgroundField: EventIn failed"));
    EXPECT_EQ(bg->frontUrl.count, 2);
    EXPECT_EQ(bg->frontUrl.entries[0], first);
    // Put back so that the world is taken down with the instance as it was set up.
    run.instance.currentWorld = world;
}

// ---- NavigationInfo ----

TEST_F(Fields, NavigationInfoChangesTheWorldsNavigation) {
    QeNode *node = &world->navigationInfo.node;
    node->world = world;
    const float speed = -2;
    ASSERT_EQ(setNode(node, qeGEfieldSpeed, qeGEsfFloat, &speed), 0);
    // The magnitude is stored: -2 becomes 2. The field lives in the world and not in the
    // navigation-info record, as the address compared next shows.
    EXPECT_FLOAT_EQ(world->navigationSpeed, 2.0f);
    EXPECT_EQ(get<float>(node, qeGEfieldSpeed, qeGEsfFloat), &world->navigationSpeed);

    const int32_t off = 0;
    QeObj *person = object(qeGEvrmlTransform);
    // The head light belongs to the person, so the world needs one for this event; a plain
    // transform will do, as the service just records whom it was asked of.
    world->personRoot = person;
    ASSERT_EQ(setNode(node, qeGEfieldHeadlight, qeGEsfBool, &off), 0);
    EXPECT_EQ(world->navigationInfo.headlight, 0);
    EXPECT_EQ(seen.headLights, std::vector<int>{0});
    EXPECT_EQ(seen.headLightPerson, person);
    EXPECT_EQ(seen.menus, 1);
    // The person is also a top object of the world, so this extra reference is taken back once the
    // event has been checked.
    world->personRoot = nullptr;

    Urls types{"WALK", "ANY"};
    ASSERT_EQ(setNode(node, qeGEfieldType, qeGEmfString, &types.value), 0);
    const QeMFString *own = get<QeMFString>(node, qeGEfieldType, qeGEmfString);
    ASSERT_NE(own, nullptr);
    // own is the stored list, so its strings have to be copied before the old ones are released;
    // the check on ANY would otherwise read freed text.
    ASSERT_EQ(setNode(node, qeGEfieldType, qeGEmfString, own), 0); // its own value back
    ASSERT_EQ(world->navigationInfo.type.count, 2);
    EXPECT_STREQ(world->navigationInfo.type.values[1], "ANY");

    // A zeroed record has no world set, and so no navigation speed that the event could change.
    QeNavigationInfo orphan{};
    EXPECT_EQ(setNode(&orphan.node, qeGEfieldSpeed, qeGEsfFloat, &speed), -1);
}

} // namespace
