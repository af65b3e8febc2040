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
TEST_F(Cameras10, AnOrthographicHeightThatMakesNoViewIsToldAndTakesTheDefault) {
    const struct {
        const char *height; // as the file writes it
        float kept;         // the leaf's
        const char *told;   // as the note tells it, null for no note
    } cases[] = {
        {"0", 2, "0"}, {"-2", 2, "-2"}, {"1e-45", 2, "1.4013e-45"}, {"1e39", 2, "inf"},
        {"1e-30", 1e-30f, nullptr},
    };
    std::string body;
    for (const auto &c : cases)
        body += "OrthographicCamera { height " + std::string(c.height) + " }\n";
    const std::vector<QeObj *> tops = read(body);
    ASSERT_EQ(tops.size(), std::size(cases));
    for (size_t i = 0; i < tops.size(); ++i) {
        const auto &c = cases[i];
        EXPECT_FLOAT_EQ(static_cast<const QeOrthographicCamera *>(tops[i]->leaf)->height, c.kept)
            << c.height;
        if (c.told)
            EXPECT_TRUE(w.logged("Line " + std::to_string(3 + i) +
                                 ": the OrthographicCamera's height " + c.told +
                                 " cannot be used; the height 2 is used."))
                << c.height;
    }
    int notes = 0;
    for (const std::string &line : w.fe.log)
        notes += line.find("cannot be used") != std::string::npos;
    EXPECT_EQ(notes, 4);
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
