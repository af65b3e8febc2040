// Tests of the Viewpoint module: the camera object it builds, its place in
// the world's camera table and the navigation reset it asks for.
#include "pviewpoint.h"
#include "pnode_fake.h"

#include "camera.h"
#include "objtrans.h"
#include "qelist.h"
#include "qeobj.h"
#include "vrml.h"
#include "worldsvc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string k20 = "#VRML V2.0 utf8\n";

// Kept outside the fixture because the navInit service is a plain function that is handed only the
// world. It gets one entry per call, repeats included, so its size counts the resets.
std::vector<QeWorld *> navInits; // worlds navigation was reset for
void recordNavInit(QeWorld *world) {
    navInits.push_back(world);
}

// Fixture for tests that read one world and look at its cameras. Tests that need a fresh world for
// each case make their own ModuleWorld and do without the navigation record.
struct ViewpointRead : ::testing::Test {
    ModuleWorld w;

    void SetUp() override {
        // The record outlives each fixture, so without this the resets of an earlier test would be
        // counted in the next.
        navInits.clear();
        QeWorldServices services{};
        services.navInit = recordNavInit;
        qeSetWorldServices(&services);
    }
    void TearDown() override { qeSetWorldServices(nullptr); }

    // The only top object, a camera with its leaf.
    QeObj *camera() {
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value. With no top object the answer is null, which callers must test before
        // they use it; with several it is the first.
        EXPECT_EQ(w.tops().size(), 1u);
        return w.tops().empty() ? nullptr : w.tops()[0];
    }
    // The id of the first table entry that holds obj; 0 when the world has no camera table or no
    // entry matches.
    int entryKind(const QeObj *obj) const {
        if (!w.world.cameraTable) return 0;
        for (slist *c = w.world.cameraTable->list; c; c = c->next) {
            auto *e = static_cast<QeCameraEntry *>(c->data);
            if (e->camera == obj) return e->id;
        }
        return 0;
    }
    // Unlike the table's main list, whose data are QeCameraEntry records, the viewpoints list
    // holds the camera objects themselves, so the pointers are compared directly. A world without
    // a table lists nothing.
    bool listedViewpoint(const QeObj *obj) const {
        for (slist *c = w.world.cameraTable ? w.world.cameraTable->viewpoints : nullptr; c;
             c = c->next)
            if (c->data == obj) return true;
        return false;
    }
};

TEST_F(ViewpointRead, DefaultViewpointIsAnUnboundCameraTenUnitsBack) {
    ASSERT_EQ(w.read(k20 + "Viewpoint {}"), 0);
    QeObj *obj = camera();
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->node.vrmlType, qeGEvrmlPerspectiveCamera);
    QeRotateTrans rt{};
    getQeObjWRT(&rt, obj);
    EXPECT_FLOAT_EQ(rt.t.x, 0.0f);
    EXPECT_FLOAT_EQ(rt.t.y, 0.0f);
    EXPECT_FLOAT_EQ(rt.t.z, 10.0f);
    // The indices divisible by 4 (0, 4 and 8) are the diagonal of the 3x3 matrix, so this expects
    // the identity: the default orientation turns nothing.
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(rt.r.m[i], i % 4 == 0 ? 1.0f : 0.0f) << i;
    ASSERT_NE(obj->leaf, nullptr);
    // Must come before the cast below, which is unchecked and would read another leaf type's
    // memory as a camera.
    ASSERT_EQ(obj->leaf->type, QE_LEAF_PERSPECTIVE_CAMERA);
    auto *leaf = static_cast<const QePerspectiveCamera *>(obj->leaf);
    EXPECT_FLOAT_EQ(leaf->focalDistance, 5.0f);
    EXPECT_FLOAT_EQ(leaf->heightAngle, 0.785398f);
    EXPECT_FLOAT_EQ(leaf->nearDistance, 0.0f);
    EXPECT_FLOAT_EQ(leaf->farDistance, 0.0f);
    EXPECT_EQ(leaf->jump, 1);
    EXPECT_EQ(leaf->description, nullptr);
    EXPECT_EQ(entryKind(obj), qeInactiveCamera);
    ASSERT_EQ(navInits.size(), 1u);
    EXPECT_EQ(navInits[0], &w.world);
}

// A quarter turn about y takes the view direction from -z to -x. The position must come out as
// written: were the turn applied after the move, 1 2 3 would end near 3 2 -1.
TEST_F(ViewpointRead, OrientationTurnsTheCameraBeforeItMovesToPosition) {
    ASSERT_EQ(w.read(k20 + "Viewpoint { orientation 0 1 0 1.5708 position 1 2 3 fieldOfView 0.5 "
                           "jump FALSE }"),
              0);
    QeObj *obj = camera();
    ASSERT_NE(obj, nullptr);
    QeSFVec3f at{}, look{};
    ASSERT_EQ(qeGetCameraPosition(obj, &at), 0);
    EXPECT_NEAR(at.x, 1.0f, 1e-5);
    EXPECT_NEAR(at.y, 2.0f, 1e-5);
    EXPECT_NEAR(at.z, 3.0f, 1e-5);
    // The expected value is a direction, not a point looked at: from 1 2 3 a point one unit ahead
    // would be 0 2 3. The tolerance is wider than rounding needs because 1.5708 is slightly more
    // than a quarter turn.
    ASSERT_EQ(qeGetCameraLookAt(obj, &look), 0);
    EXPECT_NEAR(look.x, -1.0f, 1e-4);
    EXPECT_NEAR(look.y, 0.0f, 1e-4);
    EXPECT_NEAR(look.z, 0.0f, 1e-4);
    auto *leaf = static_cast<const QePerspectiveCamera *>(obj->leaf);
    EXPECT_FLOAT_EQ(leaf->heightAngle, 0.5f);
    EXPECT_EQ(leaf->jump, 0);
}

TEST(ViewpointModule, OnlyADescribedViewpointJoinsTheViewpointList) {
    struct Case {
        const char *field;
        const char *kept;
        bool listed;
    } cases[] = {{"description \"Front\"", "Front", true},
                 {"description \"\"", "", false},
                 {"", nullptr, false}};
    for (const Case &c : cases) {
        // A new world for each case, so that the viewpoint list cannot hold a camera from the case
        // before.
        ModuleWorld one;
        ASSERT_EQ(one.read(k20 + "Viewpoint { " + c.field + " }"), 0) << c.field;
        ASSERT_EQ(one.tops().size(), 1u);
        QeObj *obj = one.tops()[0];
        auto *leaf = static_cast<const QePerspectiveCamera *>(obj->leaf);
        // A null kept means that the leaf must have no text at all, which is told apart from text
        // that is kept without the viewpoint being listed.
        if (c.kept) {
            ASSERT_NE(leaf->description, nullptr) << c.field;
            EXPECT_STREQ(leaf->description, c.kept);
        } else {
            EXPECT_EQ(leaf->description, nullptr);
        }
        bool listed = false;
        for (slist *v = one.world.cameraTable->viewpoints; v; v = v->next)
            listed = listed || v->data == obj;
        EXPECT_EQ(listed, c.listed) << c.field;
    }
}

TEST_F(ViewpointRead, EveryViewpointRegistersAndResetsNavigation) {
    ASSERT_EQ(w.read(k20 + "Viewpoint { description \"A\" }\n"
                           "Transform { translation 0 1 0 children DEF B Viewpoint { "
                           "description \"B\" } }\n"
                           "Transform { children USE B }"),
              0);
    ASSERT_EQ(w.tops().size(), 3u);
    // The first Viewpoint is a top object itself; the other two are the first children of their
    // Transforms' objects. The last comes from USE and must be registered like the others.
    std::vector<QeObj *> cameras{w.tops()[0], w.tops()[1]->child.head->obj,
                                 w.tops()[2]->child.head->obj};
    for (QeObj *c : cameras) {
        EXPECT_EQ(c->node.vrmlType, qeGEvrmlPerspectiveCamera);
        EXPECT_EQ(entryKind(c), qeInactiveCamera);
        EXPECT_TRUE(listedViewpoint(c));
    }
    // Three resets for three cameras: the USE asks for one of its own, and no camera asks twice.
    EXPECT_EQ(navInits.size(), 3u);
    // The used one is a camera of its own, with its own copy of the text.
    auto *b1 = static_cast<const QePerspectiveCamera *>(cameras[1]->leaf);
    auto *b2 = static_cast<const QePerspectiveCamera *>(cameras[2]->leaf);
    // Compares the pointers, not the text: each leaf owns its copy, so freeing one camera must not
    // leave the other with a dangling description.
    EXPECT_NE(b1->description, b2->description);
    EXPECT_STREQ(b2->description, "B");
}

// A value a Viewpoint cannot be drawn with is told in the file's own words,
// which no float holds (1e39), under the node's own name. A viewpoint that
// cannot be placed is left out of the camera table (not bound, not listed in
// the Go menu), the world going on as without it; a field of view that cannot
// be used gives way to the default.
TEST(ViewpointModule, AValueTheViewpointCannotBeDrawnWithIsToldInTheFilesWords) {
    // Some rows mark where the limits lie. 3e38 fits in a float and is still refused as a
    // position, while 1e18 is taken; a fieldOfView of 3.1 is taken and 4 is not. The last row also
    // takes an orientation axis with components of 3e38, although their squares would overflow a
    // float.
    const struct {
        const char *fields; // the Viewpoint's
        const char *told;   // the note's middle; null for none
        bool placed;        // in the camera table
        float fieldOfView;  // the leaf's
    } cases[] = {
        {"position 0 1e39 10", "position 0 1e39 10 cannot be used; the world is shown without it.",
         false, 0.785398f},
        {"position 0 -1e39 10",
         "position 0 -1e39 10 cannot be used; the world is shown without it.", false, 0.785398f},
        {"position 3e38 0 0", "position 3e38 0 0 cannot be used; the world is shown without it.",
         false, 0.785398f},
        {"position 0 0x7fc00000 10",
         "position 0 0x7fc00000 10 cannot be used; the world is shown without it.", false,
         0.785398f},
        {"orientation 0 1e39 0 1e39",
         "orientation 0 1e39 0 1e39 cannot be used; the world is shown without it.", false,
         0.785398f},
        {"fieldOfView 1e39", "fieldOfView 1e39 cannot be used; the fieldOfView 0.785398 is used.",
         true, 0.785398f},
        {"fieldOfView 1e-30", "fieldOfView 1e-30 cannot be used; the fieldOfView 0.785398 is used.",
         true, 0.785398f},
        {"fieldOfView 4", "fieldOfView 4 cannot be used; the fieldOfView 0.785398 is used.", true,
         0.785398f},
        // The last value of a field given twice is the one judged.
        {"position 1e39 0 0 position 0 0 5", nullptr, true, 0.785398f},
        {"position 1e18 0 0 orientation 3e38 3e38 0 1 fieldOfView 3.1", nullptr, true, 3.1f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fields);
        ModuleWorld one;
        // The description is given in every case because a viewpoint without one is not listed
        // even when placed; only with it can the list be expected to follow c.placed.
        ASSERT_EQ(one.read(k20 + "Viewpoint { description \"V\" " + c.fields + " }"), 0);
        ASSERT_EQ(one.tops().size(), 1u);
        QeObj *obj = one.tops()[0];
        // The object and its leaf are expected even where the camera cannot be placed; such a
        // viewpoint is missing only from the camera table's lists.
        ASSERT_NE(obj->leaf, nullptr);
        EXPECT_FLOAT_EQ(static_cast<const QePerspectiveCamera *>(obj->leaf)->heightAngle,
                        c.fieldOfView);
        // Counting the notes, rather than only searching for the expected one, also catches a
        // value told twice and a note for a case that should have none.
        int notes = 0;
        for (const std::string &line : one.fe.log)
            notes += line.find("cannot be used") != std::string::npos;
        EXPECT_EQ(notes, c.told ? 1 : 0);
        if (c.told) {
            EXPECT_TRUE(one.logged(std::string("Line 2: the Viewpoint's ") + c.told));
        }
        bool registered = false, listed = false;
        // May be null here, since a world whose only viewpoint was refused need not have a table;
        // both loops then run zero times and leave the flags false.
        const QeCameraTable *table = one.world.cameraTable;
        for (slist *e = table ? table->list : nullptr; e; e = e->next)
            registered |= static_cast<QeCameraEntry *>(e->data)->camera == obj;
        for (slist *v = table ? table->viewpoints : nullptr; v; v = v->next)
            listed |= v->data == obj;
        EXPECT_EQ(registered, c.placed);
        EXPECT_EQ(listed, c.placed);
    }
}

// Looks names up on a node made directly, without reading a file. Besides plain field names it
// tries the set_ and _changed forms of position and orientation, which must be found as well.
TEST_F(ViewpointRead, FieldNamesAndEventsAreFound) {
    VpNodeList *node = w.node(qeGEvrmlViewpoint, qePEversion20);
    for (const char *name : {"fieldOfView", "set_position", "orientation_changed", "set_bind",
                             "bindTime", "isBound", "description"}) {
        VpFieldList field{};
        // The record's name is a pointer to non-const char, hence the cast; the lookup must not
        // write through it, as it points at a string literal.
        field.name = const_cast<char *>(name);
        EXPECT_EQ(qePFsrhNode(node, &field), 0) << name;
    }
    VpFieldList field{};
    field.name = const_cast<char *>("location");
    // A name outside the table answers -1, which shows that the zeros above are real matches.
    EXPECT_EQ(qePFsrhNode(node, &field), -1);
    // PerspectiveCamera answers with the Viewpoint's table.
    EXPECT_EQ(qePFgetFieldInfo(qeGEvrmlPerspectiveCamera), qePFgetFieldInfo(qeGEvrmlViewpoint));
}

} // namespace
