// Tests of the Dazu_Viewpoint node: the camera it builds and how its fields
// are found.
#include "camera.h"
#include "pdazuvp.h"
#include "pfmessage_fake.h"
#include "pfparse_fake.h"
#include "pfroute.h"
#include "qelist.h"
#include "route.h"
#include "qeobj.h"
#include "vrml.h"
#include "worldnodes.h"
#include "worldsvc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

const std::string kHeader20 = "#VRML V2.0 utf8\n";

// Kept outside the fixture because `navInit` is a plain function pointer and cannot carry a
// fixture's `this`; `SetUp` zeroes it so that a test counts its own calls.
int navInits = 0;
void countNavInit(QeWorld *) {
    ++navInits;
}

struct DazuViewpointRead : ::testing::Test {
    ParseWorld w;
    // Built from `w.fe`, so it has to stay declared after `w`: members are initialised in
    // declaration order.
    FakeMessages messages{w.fe};

    void SetUp() override {
        qeInitCameraModule();
        // The table must be in place before a test runs, as `entryKind` follows `cameraTable`
        // without a null check; a failed ASSERT in `SetUp` makes gtest skip the test body.
        ASSERT_EQ(qeSetCameraTableToWorld(&w.world), 0);
        navInits = 0;
        QeWorldServices services{};
        services.navInit = countNavInit;
        qeSetWorldServices(&services);
    }
    void TearDown() override {
        // Each round starts again from the list's head instead of following `next`, because a
        // successful delete takes the cell away. The break on failure keeps the loop from trying
        // the same head forever.
        for (QeTopObjList *c = w.world.topObjHead; c; c = w.world.topObjHead)
            if (qeDeleteQeObj(c->obj) != 0) break;
        qeDeleteWorldCameraTable(&w.world);
        qeEmptyWorldNodeLists(&w.world, QeNodeListPhase::Records); // the appearances read
        qeSetWorldServices(nullptr);
    }
    // Returns the reader's own status, 0 on success; the objects read are left in `w.world` for
    // the test to inspect.
    int read(const std::string &body) {
        w.write("w.wrl", kHeader20 + body);
        return qePFinWorldVRML(w.entry("w.wrl"), &w.world, 0);
    }
    // The entry kind the camera has in the world's table, 0 when none.
    int entryKind(const QeObj *camera) const {
        // Entries are matched by pointer, so two cameras with equal fields are still told apart.
        for (slist *c = w.world.cameraTable->list; c; c = c->next) {
            auto *e = static_cast<QeCameraEntry *>(c->data);
            if (e->camera == camera) return e->id;
        }
        return 0;
    }
};

TEST_F(DazuViewpointRead, WithoutFieldsACameraAtTheDefaultPlaceJoinsTheTable) {
    ASSERT_EQ(read("Dazu_Viewpoint {}\n"), 0);
    // ASSERT rather than EXPECT, since the next line indexes the list and would run past its end
    // if nothing had been read.
    ASSERT_EQ(w.tops().size(), 1u);
    QeObj *obj = w.tops()[0];
    // The node shares the perspective camera's type number, so its type name is what still tells
    // it from other cameras.
    EXPECT_EQ(obj->node.vrmlType, qeGEvrmlPerspectiveCamera);
    ASSERT_NE(obj->node.typeName, nullptr);
    EXPECT_STREQ(obj->node.typeName, "Dazu_Viewpoint");
    ASSERT_NE(obj->leaf, nullptr);
    // The leaf's type is checked before the `static_cast` below, which does no check of its own at
    // run time.
    ASSERT_EQ(obj->leaf->type, QE_LEAF_PERSPECTIVE_CAMERA);
    auto *leaf = static_cast<QePerspectiveCamera *>(obj->leaf);
    EXPECT_FLOAT_EQ(leaf->heightAngle, 0.785398f);
    EXPECT_EQ(leaf->jump, 1);
    EXPECT_EQ(leaf->description, nullptr);
    // The position is the object's place: the origin maps to (0, 0, 10).
    EXPECT_FLOAT_EQ(obj->localRT.t.x, 0.0f);
    EXPECT_FLOAT_EQ(obj->localRT.t.y, 0.0f);
    EXPECT_FLOAT_EQ(obj->localRT.t.z, 10.0f);
    EXPECT_EQ(entryKind(obj), qeInactiveCamera);
    EXPECT_EQ(navInits, 1);
}

TEST_F(DazuViewpointRead, FieldsReachTheLeafAndThePlace) {
    // The orientation is a quarter turn about y. Were the move applied before the turn, (1, 2, 3)
    // would end near (3, 2, -1), so the place checked below tells the two orders apart.
    ASSERT_EQ(read("Dazu_Viewpoint { fieldOfView 0.5 jump FALSE description \"Door\"\n"
                   " position 1 2 3 orientation 0 1 0 1.5708 }\n"),
              0);
    ASSERT_EQ(w.tops().size(), 1u);
    QeObj *obj = w.tops()[0];
    auto *leaf = static_cast<QePerspectiveCamera *>(obj->leaf);
    EXPECT_FLOAT_EQ(leaf->heightAngle, 0.5f);
    EXPECT_EQ(leaf->jump, 0);
    ASSERT_NE(leaf->description, nullptr);
    EXPECT_STREQ(leaf->description, "Door");
    // Rotated first, then moved: the translation stays the position.
    EXPECT_NEAR(obj->localRT.t.x, 1.0f, 1e-5);
    EXPECT_NEAR(obj->localRT.t.y, 2.0f, 1e-5);
    EXPECT_NEAR(obj->localRT.t.z, 3.0f, 1e-5);
    EXPECT_EQ(entryKind(obj), qeInactiveCamera);
}

// Values it cannot be drawn with are told under its own name, in the file's
// words, as a Viewpoint's are: a place beyond a float leaves it out of the
// camera table, a field of view of nothing gives way to the default.
TEST_F(DazuViewpointRead, ValuesItCannotBeDrawnWithAreToldAndTheWorldGoesOnWithoutThem) {
    // 1e39 is above the largest float, about 3.4e38. The read still returns 0, and both nodes
    // still become top objects.
    ASSERT_EQ(read("Dazu_Viewpoint { position 0 1e39 10 }\n"
                   "Dazu_Viewpoint { fieldOfView 0 }\n"),
              0);
    ASSERT_EQ(w.tops().size(), 2u);
    // The message must give the position as the file spells it, 1e39, not the value it would take
    // as a float.
    EXPECT_TRUE(w.logged("Line 2: the Dazu_Viewpoint's position 0 1e39 10 cannot be used; the "
                         "world is shown without it."));
    EXPECT_EQ(entryKind(w.tops()[0]), 0);
    EXPECT_TRUE(w.logged("Line 3: the Dazu_Viewpoint's fieldOfView 0 cannot be used; the "
                         "fieldOfView 0.785398 is used."));
    EXPECT_FLOAT_EQ(static_cast<QePerspectiveCamera *>(w.tops()[1]->leaf)->heightAngle,
                    0.785398f);
    // Unlike the bad position, a replaced field of view does not cost the camera its place in the
    // table.
    EXPECT_EQ(entryKind(w.tops()[1]), qeInactiveCamera);
}

TEST_F(DazuViewpointRead, EventsAreFoundDirectlyAndThroughTheirSetForms) {
    // `name` and `kind` are the question put to the search; `id` and `type` are the answer
    // expected.
    struct Case {
        const char *name;
        QePFfieldKind kind;
        uint32_t id;
        uint32_t type;
    };
    // The first three names are events in their own right. The last two are fields reached through
    // an event form: `set_position` must give the id of `position`, and `fieldOfView_changed` that
    // of `fieldOfView`.
    const Case cases[] = {
        {"set_bind", qePEkindEventIn, qeGEfieldSet_bind, qeGEsfBool},
        {"snapshot", qePEkindEventIn, qeGEfieldSnapshot, qeGEsfBool},
        {"snapped_image", qePEkindEventOut, qeGEfieldSnapped_image, qeGEsfImage},
        {"set_position", qePEkindEventIn, qeGEfieldPosition, qeGEsfVec3f},
        {"fieldOfView_changed", qePEkindEventOut, qeGEfieldFieldOfView, qeGEsfFloat},
    };
    for (const Case &c : cases) {
        // Zeroed anew for each case, so an id or type left by the case before cannot pass for a
        // result.
        VpFieldList field{};
        field.kind = c.kind;
        // The cast only satisfies the member's type: the name is a string literal, so the search
        // may read it but must not write to it.
        field.name = const_cast<char *>(c.name);
        ASSERT_EQ(qePFsrhDazuViewpoint(&field), 0) << c.name;
        EXPECT_EQ(field.fieldId, c.id) << c.name;
        EXPECT_EQ(field.type, c.type) << c.name;
        // The search fills in id and type but must leave the direction asked for as it was.
        EXPECT_EQ(field.kind, c.kind) << c.name;
    }
    VpFieldList unknown{};
    // A `set_` prefix is not enough by itself; what follows it must name a field of the node, and
    // `height` does not.
    unknown.name = const_cast<char *>("set_height");
    EXPECT_EQ(qePFsrhDazuViewpoint(&unknown), -1);
}

TEST_F(DazuViewpointRead, ARouteToSetBindResolves) {
    ASSERT_EQ(read("DEF V Dazu_Viewpoint {}\nDEF W Dazu_Viewpoint {}\n"
                   "ROUTE V.isBound TO W.set_bind\n"),
              0);
    // An unresolved route would show up as a message, so the list must be empty; the numbers are
    // printed to say which one came.
    EXPECT_EQ(messages.numbers(), std::vector<int>{}) << ::testing::PrintToString(
        messages.numbers());
    ASSERT_EQ(w.tops().size(), 2u);
    // A route is stored with its source node, so it is looked for on V, the first top object, and
    // not on W.
    ASSERT_EQ(w.tops()[0]->node.routes.count, 1);
    const QeRoute &r = w.tops()[0]->node.routes.routes[0];
    EXPECT_EQ(r.srcFieldId, qeGEfieldIsBound);
    EXPECT_EQ(r.dstFieldId, qeGEfieldSet_bind);
    EXPECT_EQ(r.dataType, qeGEsfBool);
}

// The events a plain Viewpoint lacks: a route to snapshot and one from
// snapped_image are installed, found in the system's own viewpoint's table.
TEST_F(DazuViewpointRead, RoutesToAndFromItsOwnEventsAreInstalled) {
    // V is the source of both routes, while their targets differ: W, and the texture P nested
    // inside the Shape.
    ASSERT_EQ(read("DEF V Dazu_Viewpoint {}\nDEF W Dazu_Viewpoint {}\n"
                   "Shape { appearance Appearance { texture DEF P PixelTexture {} } }\n"
                   "ROUTE V.isBound TO W.snapshot\nROUTE V.snapped_image TO P.set_image\n"),
              0);
    EXPECT_EQ(messages.numbers(), std::vector<int>{})
        << ::testing::PrintToString(messages.numbers());
    ASSERT_GE(w.tops().size(), 2u);
    const QeMFRoute &routes = w.tops()[0]->node.routes;
    // The routes are expected in the order of the ROUTE lines, which the indexes below rely on.
    ASSERT_EQ(routes.count, 2);
    EXPECT_EQ(routes.routes[0].srcFieldId, qeGEfieldIsBound);
    EXPECT_EQ(routes.routes[0].dstFieldId, qeGEfieldSnapshot) << "the route to snapshot";
    EXPECT_EQ(routes.routes[0].dataType, qeGEsfBool);
    EXPECT_EQ(routes.routes[1].srcFieldId, qeGEfieldSnapped_image) << "the route from it";
    // `set_image` resolves to the id of the field `image`, the same stripping of `set_` as for
    // `set_position`.
    EXPECT_EQ(routes.routes[1].dstFieldId, qeGEfieldImage);
    EXPECT_EQ(routes.routes[1].dataType, qeGEsfImage);
}

TEST_F(DazuViewpointRead, MalformedExtensionNodesNeverCrash) {
    // The bodies cover values too few or of the wrong type, events written as fields, NULL and
    // undefined nodes, repeated USE, a node that names itself, nesting of one kind in itself, and
    // a string left open.
    const char *bodies[] = {
        "Dazu_Viewpoint { position 1 }\n",
        "Dazu_Viewpoint { fieldOfView \"wide\" description 3 }\n",
        "Dazu_Viewpoint { snapped_image 1 1 1 0xFF set_bind TRUE }\n",
        "DEF V Dazu_Viewpoint {} USE V USE V\n",
        "Dazu_Appearance { material NULL texture NULL backface 7 }\n",
        "Dazu_Appearance { material Dazu_Appearance {} }\n",
        "DEF A Dazu_Appearance { description \"x\" } USE A Dazu_Viewpoint {}\n",
        "Dazu_BindSharedNode { transformNode NULL scriptNode NULL action [] }\n",
        "Dazu_BindSharedNode { transformNode USE Nowhere action 5 }\n",
        "DEF B Dazu_BindSharedNode { transformNode USE B }\n",
        "Dazu_BindSharedNode { transformNode Dazu_BindSharedNode {} }\n",
        "Dazu_BindSharedNode { action [ \"unterminated ]\n",
    };
    for (const char *body : bodies) {
        read(body); // the status is the reader's; the point is getting here
        // Must hold after a failed read too: anything left on the parser's stacks would be carried
        // into the next body, as all of them share one `w`.
        EXPECT_TRUE(w.stacksEmpty()) << body;
        // Empties the world between bodies, so each starts without the last one's objects. The
        // ASSERT leaves the test on a failed delete, which would otherwise loop on the same head.
        for (QeTopObjList *c = w.world.topObjHead; c; c = w.world.topObjHead)
            ASSERT_EQ(qeDeleteQeObj(c->obj), 0) << body;
    }
}

} // namespace
