// Tests of the VRML 1.0 camera modules: the leaf each builds with its
// defaults and fields, the placement by the transform state and the camera's
// own position and orientation, used cameras, and the registration in the
// camera table with or without a navigation reset.
#include "pcamera.h"
#include "pnode_fake.h"

#include "camera.h"
#include "objtrans.h"
#include "qelist.h"
#include "qeobj.h"
#include "vrml.h"
#include "worldsvc.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string k10 = "#VRML V1.0 ascii\n";

std::vector<QeWorld *> navInits; // worlds navigation was reset for
void recordNavInit(QeWorld *world) {
    navInits.push_back(world);
}

struct Cameras10 : ::testing::Test {
    ModuleWorld w;

    void SetUp() override {
        navInits.clear();
        QeWorldServices services{};
        services.navInit = recordNavInit;
        qeSetWorldServices(&services);
    }
    void TearDown() override { qeSetWorldServices(nullptr); }

    // Reads a body inside a root Separator, whose children become the top
    // objects; those.
    std::vector<QeObj *> read(const std::string &body) {
        EXPECT_EQ(w.read(k10 + "Separator {\n" + body + "\n}\n"), 0) << body;
        return w.tops();
    }
    // The world's cameras of entry kind 5, in table order.
    std::vector<QeObj *> registered() const {
        std::vector<QeObj *> out;
        for (slist *c = w.world.cameraTable ? w.world.cameraTable->list : nullptr; c; c = c->next)
            if (auto *e = static_cast<QeCameraEntry *>(c->data); e->id == qeInactiveCamera)
                out.push_back(e->camera);
        return out;
    }
};

QeRotateTrans worldOf(QeObj *obj) {
    QeRotateTrans rt{};
    getQeObjWRT(&rt, obj);
    return rt;
}

void expectAt(const QeRotateTrans &rt, float x, float y, float z) {
    EXPECT_NEAR(rt.t.x, x, 1e-4f);
    EXPECT_NEAR(rt.t.y, y, 1e-4f);
    EXPECT_NEAR(rt.t.z, z, 1e-4f);
}

void expectUnrotated(const QeRotateTrans &rt) {
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(rt.r.m[i], i % 4 == 0 ? 1.0f : 0.0f, 1e-5f) << i;
}

TEST_F(Cameras10, CamerasWithoutFieldsGetTheirDefaults) {
    std::vector<QeObj *> kids = read("PerspectiveCamera {}\nOrthographicCamera {}");
    ASSERT_EQ(kids.size(), 2u);
    ASSERT_NE(kids[0]->leaf, nullptr);
    ASSERT_EQ(kids[0]->leaf->type, QE_LEAF_PERSPECTIVE_CAMERA);
    auto *p = static_cast<const QePerspectiveCamera *>(kids[0]->leaf);
    EXPECT_FLOAT_EQ(p->focalDistance, 5.0f);
    EXPECT_FLOAT_EQ(p->heightAngle, 0.785398f);
    EXPECT_FLOAT_EQ(p->nearDistance, 0.0f);
    EXPECT_FLOAT_EQ(p->farDistance, 0.0f);
    EXPECT_EQ(kids[0]->node.vrmlType, qeGEvrmlPerspectiveCamera);
    ASSERT_NE(kids[1]->leaf, nullptr);
    ASSERT_EQ(kids[1]->leaf->type, QE_LEAF_ORTHOGRAPHIC_CAMERA);
    auto *o = static_cast<const QeOrthographicCamera *>(kids[1]->leaf);
    EXPECT_FLOAT_EQ(o->focalDistance, 5.0f);
    EXPECT_FLOAT_EQ(o->height, 2.0f);
    EXPECT_FLOAT_EQ(o->nearDistance, 0.0f);
    EXPECT_FLOAT_EQ(o->farDistance, 0.0f);
    EXPECT_EQ(kids[1]->node.vrmlType, qeGEvrmlOrthographicCamera);
    // The default position one unit back.
    expectAt(worldOf(kids[0]), 0, 0, 1);
    expectAt(worldOf(kids[1]), 0, 0, 1);
}

TEST_F(Cameras10, FieldsReachTheLeafAsRead) {
    std::vector<QeObj *> kids =
        read("PerspectiveCamera { position 1 2 3 orientation 0 1 0 0.5 focalDistance 7 "
             "heightAngle 0.25 nearDistance 0.5 farDistance 90 }\n"
             "OrthographicCamera { focalDistance 3 height 4 nearDistance 1 farDistance 9 }");
    ASSERT_EQ(kids.size(), 2u);
    auto *p = static_cast<const QePerspectiveCamera *>(kids[0]->leaf);
    EXPECT_FLOAT_EQ(p->focalDistance, 7.0f);
    EXPECT_FLOAT_EQ(p->heightAngle, 0.25f);
    EXPECT_FLOAT_EQ(p->nearDistance, 0.5f);
    EXPECT_FLOAT_EQ(p->farDistance, 90.0f);
    EXPECT_FLOAT_EQ(p->position.z, 3.0f);
    EXPECT_FLOAT_EQ(p->orientation.y, 1.0f);
    EXPECT_FLOAT_EQ(p->orientation.angle, 0.5f);
    auto *o = static_cast<const QeOrthographicCamera *>(kids[1]->leaf);
    EXPECT_FLOAT_EQ(o->focalDistance, 3.0f);
    EXPECT_FLOAT_EQ(o->height, 4.0f);
    EXPECT_FLOAT_EQ(o->nearDistance, 1.0f);
    EXPECT_FLOAT_EQ(o->farDistance, 9.0f);
}

// An OrthographicCamera's height that makes no view is told, with its line,
// and the leaf takes the default 2; a small but usable one is kept untold.
// A value a camera cannot be drawn with is told in the file's own words (a
// value no float holds, 1e39, as written, not "inf") under the node's name.
// A lens or a distance gives way to its default: a parallel view of no
// height, a speck's or beyond measure, a field of view of nothing or of half
// a turn and more, a distance beyond a float. A camera that cannot be placed
// is left out of the camera table. A focal distance, which nothing draws
// with, is let be.
TEST(Cameras10Values, AValueACameraCannotBeDrawnWithIsToldInTheFilesWordsAndTheDefaultTaken) {
    const struct {
        const char *camera; // the node as the file writes it
        const char *told;   // the note after "the <node>'s ", null for none
        float lens;         // the leaf's height or heightAngle
        float nearD;        // the leaf's nearDistance
        bool placed;        // in the camera table
    } cases[] = {
        {"OrthographicCamera { height 0 }", "height 0 cannot be used; the height 2 is used.", 2, 0,
         true},
        {"OrthographicCamera { height -2 }", "height -2 cannot be used; the height 2 is used.", 2,
         0, true},
        {"OrthographicCamera { height 1e-45 }",
         "height 1e-45 cannot be used; the height 2 is used.", 2, 0, true},
        {"OrthographicCamera { height 1e-20 }",
         "height 1e-20 cannot be used; the height 2 is used.", 2, 0, true},
        {"OrthographicCamera { height 3e38 }", "height 3e38 cannot be used; the height 2 is used.",
         2, 0, true},
        {"OrthographicCamera { height 1e39 }", "height 1e39 cannot be used; the height 2 is used.",
         2, 0, true},
        {"OrthographicCamera { height 1e-5 }", nullptr, 1e-5f, 0, true},
        {"OrthographicCamera { height 1e10 }", nullptr, 1e10f, 0, true},
        {"PerspectiveCamera { heightAngle 1e39 }",
         "heightAngle 1e39 cannot be used; the heightAngle 0.785398 is used.", 0.785398f, 0, true},
        {"PerspectiveCamera { heightAngle -1e39 }",
         "heightAngle -1e39 cannot be used; the heightAngle 0.785398 is used.", 0.785398f, 0, true},
        {"PerspectiveCamera { heightAngle 1e-30 }",
         "heightAngle 1e-30 cannot be used; the heightAngle 0.785398 is used.", 0.785398f, 0, true},
        {"PerspectiveCamera { heightAngle 3e38 }",
         "heightAngle 3e38 cannot be used; the heightAngle 0.785398 is used.", 0.785398f, 0, true},
        {"PerspectiveCamera { heightAngle 0.01 }", nullptr, 0.01f, 0, true},
        {"PerspectiveCamera { nearDistance 1e39 }",
         "nearDistance 1e39 cannot be used; the nearDistance 0 is used.", 0.785398f, 0, true},
        {"PerspectiveCamera { nearDistance 2 }", nullptr, 0.785398f, 2, true},
        {"PerspectiveCamera { focalDistance 1e39 }", nullptr, 0.785398f, 0, true},
        {"PerspectiveCamera { position 0 1e39 10 }",
         "position 0 1e39 10 cannot be used; the world is shown without it.", 0.785398f, 0, false},
        {"OrthographicCamera { position 3e38 0 0 }",
         "position 3e38 0 0 cannot be used; the world is shown without it.", 2, 0, false},
        {"PerspectiveCamera { orientation 0 1e39 0 1e39 }",
         "orientation 0 1e39 0 1e39 cannot be used; the world is shown without it.", 0.785398f, 0,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.camera);
        ModuleWorld one;
        ASSERT_EQ(one.read(k10 + "Separator {\n" + c.camera + "\n}\n"), 0);
        const std::vector<QeObj *> tops = one.tops();
        ASSERT_EQ(tops.size(), 1u);
        const QeLeaf *leaf = tops[0]->leaf;
        ASSERT_NE(leaf, nullptr);
        if (leaf->type == QE_LEAF_ORTHOGRAPHIC_CAMERA) {
            EXPECT_FLOAT_EQ(static_cast<const QeOrthographicCamera *>(leaf)->height, c.lens);
        } else {
            EXPECT_FLOAT_EQ(static_cast<const QePerspectiveCamera *>(leaf)->heightAngle, c.lens);
            EXPECT_FLOAT_EQ(static_cast<const QePerspectiveCamera *>(leaf)->nearDistance, c.nearD);
        }
        int notes = 0;
        for (const std::string &line : one.fe.log)
            notes += line.find("cannot be used") != std::string::npos;
        EXPECT_EQ(notes, c.told ? 1 : 0);
        const std::string node(c.camera, std::string(c.camera).find(' '));
        if (c.told) {
            EXPECT_TRUE(one.logged("Line 3: the " + node + "'s " + c.told));
        }
        bool registered = false;
        for (slist *e = one.world.cameraTable ? one.world.cameraTable->list : nullptr; e;
             e = e->next)
            registered |= static_cast<QeCameraEntry *>(e->data)->camera == tops[0];
        EXPECT_EQ(registered, c.placed);
    }
}

TEST_F(Cameras10, PlacedByTheStateThenByItsOwnPositionAndOrientation) {
    std::vector<QeObj *> kids = read(
        "Separator { Translation { translation 5 0 0 } PerspectiveCamera { position 0 0 10 } }\n"
        "Separator { OrthographicCamera { orientation 0 0 0 2.0 position 1 1 1 } }\n"
        "Separator { PerspectiveCamera { orientation 0 1 0 1.5708 position 1 2 3 } }\n"
        "Separator { Scale { scaleFactor 2 3 4 } PerspectiveCamera {} }");
    ASSERT_EQ(kids.size(), 4u);
    QeObj *moved = kids[0]->child.head->obj;
    expectAt(worldOf(moved), 5, 0, 10);
    auto *leaf = static_cast<const QePerspectiveCamera *>(moved->leaf);
    EXPECT_FLOAT_EQ(leaf->position.x, 0.0f);
    EXPECT_FLOAT_EQ(leaf->position.z, 10.0f);
    // A zero axis turns nothing, whatever the angle.
    QeObj *still = kids[1]->child.head->obj;
    expectUnrotated(worldOf(still));
    expectAt(worldOf(still), 1, 1, 1);
    // Turned first, then moved: the camera stands at its position, looking along -x.
    QeObj *turned = kids[2]->child.head->obj;
    QeSFVec3f at{}, look{};
    ASSERT_EQ(qeGetCameraPosition(turned, &at), 0);
    EXPECT_NEAR(at.x, 1.0f, 1e-4f);
    EXPECT_NEAR(at.y, 2.0f, 1e-4f);
    EXPECT_NEAR(at.z, 3.0f, 1e-4f);
    ASSERT_EQ(qeGetCameraLookAt(turned, &look), 0);
    EXPECT_NEAR(look.x, -1.0f, 1e-4f);
    EXPECT_NEAR(look.z, 0.0f, 1e-4f);
    QeObj *scaled = kids[3]->child.head->obj;
    EXPECT_FLOAT_EQ(scaled->scale.x, 2.0f);
    EXPECT_FLOAT_EQ(scaled->scale.y, 3.0f);
    EXPECT_FLOAT_EQ(scaled->scale.z, 4.0f);
}

// The turn of the Transforms before a camera is kept as the frame it stands
// in, without the camera's own orientation: walking keeps upright in it (a
// world modelled with z up turns its camera a quarter about x).
TEST_F(Cameras10, TheTurnBeforeACameraIsKeptAsTheFrameItStandsIn) {
    const struct {
        const char *body; // a Separator's contents
        QeSFVec3f up;     // the frame's up (its y row), world coordinates
    } cases[] = {
        {"Transform { translation 0 -10 1 rotation 1 0 0 1.5708 }\n"
         "PerspectiveCamera { orientation 0 1 0 0.5 }",
         {0, 0, 1}},
        {"Rotation { rotation 0 0 1 1.5708 } Translation { translation 0 4 0 }\n"
         "OrthographicCamera { orientation 1 0 0 -1 }",
         {-1, 0, 0}},
        {"Translation { translation 0 4 0 } PerspectiveCamera { orientation 1 0 0 -1 }", {0, 1, 0}},
    };
    std::string body;
    for (const auto &c : cases)
        body += std::string("Separator {\n") + c.body + "\n}\n";
    std::vector<QeObj *> kids = read(body);
    ASSERT_EQ(kids.size(), std::size(cases));
    for (size_t i = 0; i < kids.size(); ++i) {
        SCOPED_TRACE(cases[i].body);
        QeObj *camera = kids[i]->child.head->obj;
        const QeMat3 *turn = qeGetCameraFrameTurn(camera);
        ASSERT_NE(turn, nullptr);
        EXPECT_NEAR(turn->m[3], cases[i].up.x, 1e-4f);
        EXPECT_NEAR(turn->m[4], cases[i].up.y, 1e-4f);
        EXPECT_NEAR(turn->m[5], cases[i].up.z, 1e-4f);
    }
}

TEST_F(Cameras10, CamerasRegisterInFileOrderAndOnlyPerspectiveOnesResetNavigation) {
    std::vector<QeObj *> kids = read("PerspectiveCamera { position 0 0 5 }\n"
                                     "OrthographicCamera {}\n"
                                     "PerspectiveCamera { position 0 0 9 }");
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(registered(), kids);
    EXPECT_EQ(navInits, (std::vector<QeWorld *>{&w.world, &w.world}));
}

TEST_F(Cameras10, AUsedCameraIsBuiltAndPlacedLikeItsDefinition) {
    std::vector<QeObj *> kids =
        read("Separator { DEF C PerspectiveCamera { position 0 0 4 heightAngle 0.5 } }\n"
             "Translation { translation 2 0 0 }\n"
             "USE C\n"
             "DEF O OrthographicCamera { height 6 }\n"
             "USE O");
    ASSERT_EQ(kids.size(), 4u);
    QeObj *def = kids[0]->child.head->obj;
    QeObj *used = kids[1];
    expectAt(worldOf(def), 0, 0, 4);
    expectAt(worldOf(used), 2, 0, 4);
    ASSERT_NE(used->leaf, nullptr);
    ASSERT_EQ(used->leaf->type, QE_LEAF_PERSPECTIVE_CAMERA);
    EXPECT_NE(used->leaf, def->leaf);
    EXPECT_FLOAT_EQ(static_cast<const QePerspectiveCamera *>(used->leaf)->heightAngle, 0.5f);
    ASSERT_NE(kids[3]->leaf, nullptr);
    EXPECT_FLOAT_EQ(static_cast<const QeOrthographicCamera *>(kids[3]->leaf)->height, 6.0f);
    EXPECT_EQ(registered(), (std::vector<QeObj *>{def, used, kids[2], kids[3]}));
}

TEST_F(Cameras10, AFieldOfTheOtherCameraIsNotFound) {
    const struct {
        int type;
        const char *name;
        int found;
    } cases[] = {
        {qeGEvrmlPerspectiveCamera, "heightAngle", 0},
        {qeGEvrmlPerspectiveCamera, "height", -1},
        {qeGEvrmlOrthographicCamera, "height", 0},
        {qeGEvrmlOrthographicCamera, "heightAngle", -1},
        {qeGEvrmlOrthographicCamera, "farDistance", 0},
    };
    for (const auto &c : cases) {
        VpNodeList *node = w.node(c.type, qePEversion10);
        VpFieldList field{};
        field.name = const_cast<char *>(c.name);
        EXPECT_EQ(qePFsrhNode(node, &field), c.found) << c.type << " " << c.name;
    }
}

} // namespace
