// person_test.cpp: the user's person: which lights are its head and default
// light, how it follows the bound camera, and the initial view of a world
// seen whole.
#include "person.h"

#include "camera.h"
#include "objfind.h"
#include "objtrans.h"
#include "pnode_fake.h"
#include "qeobj.h"
#include "qert.h"
#include "vrml.h"
#include "worldseam.h"
#include "worldsvc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

const std::string k10 = "#VRML V1.0 ascii\n";
const std::string k20 = "#VRML V2.0 utf8\n";

// What the renderer and the navigation were asked, recorded.
struct Recorder {
    static inline Recorder *active = nullptr;
    std::vector<std::pair<QeObj *, int>> lightStates;      // lights switched
    std::vector<std::pair<QeObj *, int>> objStates;        // trees shown or hidden
    std::vector<std::pair<QeObj *, QeRotateTrans>> places; // placements
    float viewWidth = 0.5f;  // half extents of the default camera's window: across
    float viewHeight = 0.5f; // and up
    float nearDistance = 0.1f;
    QeWorldSeam savedWorld = qeWorldSeam();

    Recorder() {
        active = this;
        QePersonServices s{};
        s.setLightState = [](QeObj *o, int on) {
            active->lightStates.push_back({o, on});
            return 0;
        };
        s.placeObject = [](QeObj *o, const QeRotateTrans *p) {
            active->places.push_back({o, *p});
            return 0;
        };
        qeSetPersonServices(&s);
        QeWorldSeam ws = savedWorld;
        ws.setObjState = [](QeObj *o, int on) { active->objStates.push_back({o, on}); };
        qeSetWorldSeam(&ws);
        QeCameraRenderer cr{};
        cr.getCameraViewWindow = [](QeObj *, float *w, float *h) {
            *w = active->viewWidth;
            *h = active->viewHeight;
            return 0;
        };
        cr.getActiveCameraNearClipping = [](QeWorld *, float *d) {
            *d = active->nearDistance;
            return 0;
        };
        qeSetCameraRenderer(&cr);
        QeWorldServices ws2{};
        ws2.navInit = [](QeWorld *) {};
        qeSetWorldServices(&ws2);
    }
    ~Recorder() {
        qeSetPersonServices(nullptr);
        qeSetWorldSeam(&savedWorld);
        qeSetCameraRenderer(nullptr);
        qeSetWorldServices(nullptr);
        active = nullptr;
    }
    int stateOf(QeObj *o) const {
        int state = -1;
        for (const auto &[obj, on] : objStates)
            if (obj == o) state = on;
        return state;
    }
};

// A world read from text whose last top object is the person (its first
// camera the eye), added as the loader adds it.
struct PersonWorld {
    ModuleWorld w;
    Recorder r;
    QeObj *person = nullptr;
    QeObj *eye = nullptr;

    explicit PersonWorld(const std::string &text) {
        if (!w.world.cameraTable) qeSetCameraTableToWorld(&w.world);
        EXPECT_EQ(w.read(text), 0);
        person = w.tops().back();
        eye = person->child.head ? person->child.head->obj : nullptr;
        w.world.personRoot = person;
        qeGFbindFirstCamera(&w.world, eye);
    }
    QeObj *named(const char *name) { return qeFindQeObjInTreeByName(name); }
    QeObj *qeFindQeObjInTreeByName(const char *name) {
        for (QeObj *top : w.tops())
            if (QeObj *o = qeFindQeObjInTree(top, name)) return o;
        return nullptr;
    }
};

const std::string kPerson =
    "Transform { children [ Viewpoint {} DEF _headLight DirectionalLight {} "
    "DEF _defaultLight DirectionalLight { on FALSE } ] }\n";

} // namespace

TEST(PersonLights, NamesDecideElseTheFirstIsDefaultAndTheSecondTheHeadLight) {
    {
        PersonWorld p(k20 + "Transform { children [ Viewpoint {} DEF A DirectionalLight {} "
                            "DEF B DirectionalLight {} ] }\n");
        EXPECT_EQ(qeSetHeadLight(p.person, 0), 0);
        ASSERT_EQ(p.r.lightStates.size(), 1u);
        EXPECT_EQ(p.r.lightStates[0].first, p.named("B"));
        EXPECT_EQ(qeFindNthLight(p.person, 0), p.named("A"));
        EXPECT_EQ(qeFindNthLight(p.person, 2), nullptr);
    }
    {
        PersonWorld p(k20 + "Transform { children [ Viewpoint {} DirectionalLight {} ] }\n");
        EXPECT_EQ(qeSetHeadLight(p.person, 1), -1);
        EXPECT_TRUE(p.r.lightStates.empty());
        EXPECT_EQ(qeGetHeadLightState(p.person), 0);
    }
    {
        // Named ones in the other order still find their part.
        PersonWorld p(k20 + "Transform { children [ Viewpoint {} DEF _defaultLight PointLight {} "
                            "DEF _headLight DirectionalLight {} ] }\n");
        EXPECT_EQ(qeSetHeadLight(p.person, 1), 0);
        EXPECT_EQ(p.r.lightStates.at(0).first, p.named("_headLight"));
        EXPECT_EQ(qeGetHeadLightState(p.person), 1);
    }
    EXPECT_EQ(qeSetHeadLight(nullptr, 1), -1);
}

TEST(PersonSetup, HeadLightFollowsTheWorldsNavigationInfo) {
    for (int on : {0, 1}) {
        PersonWorld p(k20 + "NavigationInfo { headlight " + (on ? "TRUE" : "FALSE") + " }\n" +
                      kPerson);
        qeSetupPerson(p.person);
        EXPECT_EQ(p.r.stateOf(p.named("_headLight")), on) << on;
        // A VRML 2.0 world leaves the default light alone.
        EXPECT_EQ(p.r.stateOf(p.named("_defaultLight")), -1) << on;
    }
    EXPECT_EQ(qeSetupPerson(nullptr), -1);
}

TEST(PersonSetup, Vrml1DefaultLightShinesOnlyWithoutWorldLightsWhileTheHeadLightIsOff) {
    // The root Separator's children are the top objects; the last is the person.
    const std::string person =
        "Separator { PerspectiveCamera {} DirectionalLight {} DirectionalLight {} } }\n";
    struct Case {
        const char *name;
        std::string text;
        int shown;
    } cases[] = {
        {"no world light", k10 + "Separator { Cube {} " + person, 1},
        {"a world light", k10 + "Separator { DirectionalLight {} Cube {} " + person, 0},
    };
    for (const Case &c : cases) {
        PersonWorld p(c.text);
        ASSERT_EQ(p.w.world.navigationInfo.headlight, 0) << c.name;
        QeObj *fallback = qeFindNthLight(p.person, 0), *head = qeFindNthLight(p.person, 1);
        ASSERT_TRUE(fallback && head) << c.name;
        qeSetupPerson(p.person);
        EXPECT_EQ(p.r.stateOf(fallback), c.shown) << c.name;
        EXPECT_EQ(p.r.stateOf(head), 0) << c.name;
    }
}

namespace {

const char *topFileName(QeWorld *world, QeObj *obj) {
    for (QeTopObjList *c = world->topObjHead; c; c = c->next)
        if (c->obj == obj) return c->fileName ? c->fileName : "";
    return nullptr;
}

} // namespace

TEST(PersonAttach, ThePersonHangsBesideTheBoundCameraAndTheEyeTakesItsLens) {
    {
        PersonWorld p(k20 + "Viewpoint { position 1 2 3 fieldOfView 0.5 }\n" + kPerson);
        ASSERT_EQ(qeSetupPerson(p.person), 0);
        EXPECT_EQ(p.person->parent, nullptr);
        EXPECT_STREQ(topFileName(&p.w.world, p.person), "PERSON");
        EXPECT_FLOAT_EQ(static_cast<QePerspectiveCamera *>(p.eye->leaf)->heightAngle, 0.5f);
        // Placed last at the bound viewpoint's place.
        ASSERT_FALSE(p.r.places.empty());
        const QeRotateTrans &last = p.r.places.back().second;
        EXPECT_EQ(p.r.places.back().first, p.person);
        EXPECT_FLOAT_EQ(last.t.x, 1);
        EXPECT_FLOAT_EQ(last.t.y, 2);
        EXPECT_FLOAT_EQ(last.t.z, 3);
    }
    {
        PersonWorld p(k20 + "DEF T Transform { translation 5 0 0 children [ Viewpoint {} ] }\n" +
                      kPerson);
        ASSERT_EQ(qeSetupPerson(p.person), 0);
        EXPECT_EQ(p.person->parent, p.named("T"));
        EXPECT_EQ(topFileName(&p.w.world, p.person), nullptr);
        EXPECT_FLOAT_EQ(p.r.places.back().second.t.x, 5);
    }
}

TEST(PersonAttach, WithoutPersonOrEyeTheCallsRefuseWithAWarning) {
    ModuleWorld w;
    Recorder r;
    qeSetCameraTableToWorld(&w.world);
    ASSERT_EQ(w.read(k20 + "Viewpoint {}\n"), 0);
    EXPECT_EQ(qeGFattachPersonToBoundCamera(&w.world), -1);
    EXPECT_TRUE(w.logged("qeGFattachPersonToBoundCamera : fail to get the person eye."));
    EXPECT_EQ(qeGFadjustPersonToBoundCamera(&w.world), -1);
    EXPECT_TRUE(w.logged("qeGFadjustPersonToBoundCamera : fail to get the person eye."));
    EXPECT_EQ(qeGFresetPersonEyeTilt(&w.world), -1);
    EXPECT_TRUE(w.logged("qeGFresetPersonEyeTilt : fail to get the person eye."));
    EXPECT_TRUE(r.places.empty());
    EXPECT_EQ(qeGFgetBodyForNavi(&w.world), w.world.cameraTable->pDefaultCamera);
}

// A world whose viewpoint cannot be placed opens as a world without one, on
// all of it; and a bound viewpoint moved where the world cannot be seen from
// (a route setting its position beyond a float, say) leaves the view where
// it is: HOME and the viewpoint's own jump place the person nowhere.
TEST(PersonView, AViewpointTheWorldCannotBeSeenFromLeavesTheViewToTheWorld) {
    const std::string kFly = "NavigationInfo { type \"FLY\" }\n";
    const float box[6] = {-1, 0, -1, 1, 2, 1};
    {
        PersonWorld p(k20 + kFly + "Viewpoint { position 0 1e39 10 }\n" + kPerson);
        std::copy(box, box + 6, p.w.world.boundingBox);
        ASSERT_EQ(qeSetupPerson(p.person), 0);
        EXPECT_EQ(qeFindBoundCamera(&p.w.world), p.w.world.cameraTable->pDefaultCamera);
        EXPECT_NEAR(p.r.places.back().second.t.z, 9, 1e-4);
    }
    PersonWorld p(k20 + kFly + "DEF V Viewpoint { position 0 0 5 }\n" + kPerson);
    ASSERT_EQ(qeSetupPerson(p.person), 0);
    QeObj *bound = qeFindBoundCamera(&p.w.world);
    ASSERT_EQ(bound, p.named("V"));
    for (const QeSFVec3f &to :
         {QeSFVec3f{0, 0, std::numeric_limits<float>::infinity()}, QeSFVec3f{3e38f, 0, 0}}) {
        setQeObjTranslation(bound, &to);
        const size_t placed = p.r.places.size();
        EXPECT_EQ(qeGFadjustPersonToBoundCamera(&p.w.world), -1) << to.x;
        EXPECT_EQ(p.r.places.size(), placed) << to.x;
    }
    const QeSFVec3f back{0, 0, 4};
    setQeObjTranslation(bound, &back);
    EXPECT_EQ(qeGFadjustPersonToBoundCamera(&p.w.world), 0);
    EXPECT_FLOAT_EQ(p.r.places.back().second.t.z, 4);
}

TEST(PersonView, AWorldWithoutCamerasIsSeenWhole) {
    const std::string kFly = "NavigationInfo { type \"FLY\" }\n";
    struct Case {
        const char *name;
        std::string nav; // NavigationInfo of the world
        float cameraY;   // the default camera's height
        float nearDistance;
        float width, height; // the default camera's view window, half extents
        QeSFVec3f expected;
    } cases[] = {
        {"FLY", kFly, 0, 1, 0.5f, 0.5f, {0, 0, 9}},
        {"WALK", "NavigationInfo { type \"WALK\" }\n", 3, 1, 0.5f, 0.5f, {0, 3, 13}},
        {"no NavigationInfo walks", "", 3, 1, 0.5f, 0.5f, {0, 3, 13}},
        {"FLY ignores the camera height", kFly, 3, 1, 0.5f, 0.5f, {0, 0, 9}},
        {"nearer than near", kFly, 0, 20, 0.5f, 0.5f, {0, 0, 22}},
        // The box is higher than wide: the window's height decides.
        {"a wide window", kFly, 0, 1, 0.5f, 0.25f, {0, 0, 17}},
        {"a tall window", kFly, 0, 1, 0.25f, 0.5f, {0, 0, 9}},
    };
    for (const Case &c : cases) {
        PersonWorld p(k20 + c.nav + kPerson);
        p.r.nearDistance = c.nearDistance;
        p.r.viewWidth = c.width;
        p.r.viewHeight = c.height;
        const float box[6] = {-1, 0, -1, 1, 2, 1};
        std::copy(box, box + 6, p.w.world.boundingBox);
        const QeSFVec3f at{0, c.cameraY, 10};
        qeObjectTranslate(p.w.world.cameraTable->pDefaultCamera, &at, QE_COORD_WORLD, 0);
        setInitialPositionToSeeAllObjects(&p.w.world);
        EXPECT_NEAR(p.w.world.eyeRT.t.x, c.expected.x, 1e-4) << c.name;
        EXPECT_NEAR(p.w.world.eyeRT.t.y, c.expected.y, 1e-4) << c.name;
        EXPECT_NEAR(p.w.world.eyeRT.t.z, c.expected.z, 1e-4) << c.name;
        EXPECT_FLOAT_EQ(p.w.world.eyeRT.r.m[0], 1) << c.name;
    }
    // Set up from its starting place, the person goes to that view.
    PersonWorld p(k20 + kFly + kPerson);
    const float box[6] = {-1, 0, -1, 1, 2, 1};
    std::copy(box, box + 6, p.w.world.boundingBox);
    ASSERT_EQ(qeSetupPerson(p.person), 0);
    EXPECT_STREQ(topFileName(&p.w.world, p.person), "PERSON");
    EXPECT_NEAR(p.r.places.back().second.t.z, 9, 1e-4);
    // A window without extent gives no view rather than one at infinity.
    p.r.viewWidth = p.r.viewHeight = 0;
    p.w.world.eyeRT.t.z = 42;
    setInitialPositionToSeeAllObjects(&p.w.world);
    EXPECT_TRUE(p.w.logged("setInitialPositionToSeeAllObjects : cannot get a view window"));
    EXPECT_EQ(p.w.world.eyeRT.t.z, 42);
}

// In a world modelled with z up the user walks in a frame turned a quarter
// about x: levelling puts the view across that frame's floor (its up the
// world's +z), keeping the heading within it, where levelling across the
// world's y turned such a view to look straight up or down.
// The turn of a frame with z up: its rows x, then up +z, then back -y.
const float kZUp[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};

TEST(PersonView, LevellingGoesAcrossTheFloorOfTheFrameWalkedIn) {
    PersonWorld p(k20 + kPerson);
    QePersonServices s = qePersonServices();
    s.walkingFrame = [](QeWorld *, QeMat3 *frame) { std::copy(kZUp, kZUp + 9, frame->m); };
    qeSetPersonServices(&s);
    // Tilted 0.5 up, turned 0.7 to the left about the frame's up, in the
    // frame: looking along +y turned towards -x.
    const QeSFVec3f axisX{1, 0, 0}, axisY{0, 1, 0};
    QeMat3 frame, turn, pose;
    std::copy(kZUp, kZUp + 9, frame.m);
    qeMat3fromAxisAngle(&axisX, 0.5, &pose);
    qeMat3fromAxisAngle(&axisY, 0.7, &turn);
    qeMat3composeInto(&turn, &pose);
    qeMat3composeInto(&frame, &pose);
    qeObjectRotate(p.eye, &pose, QE_COORD_WORLD, 0);
    ASSERT_EQ(qeGFresetPersonEyeTilt(&p.w.world), 0);
    ASSERT_EQ(p.r.places.size(), 1u);
    const float *m = p.r.places[0].second.r.m;
    EXPECT_NEAR(m[5], 1, 1e-5) << "the view's up is the world's +z";
    EXPECT_NEAR(m[8], 0, 1e-5) << "the view is across the floor";
    // Ahead (-back) is +y turned 0.7 to the left about +z.
    EXPECT_NEAR(-m[6], -std::sin(0.7), 1e-5);
    EXPECT_NEAR(-m[7], std::cos(0.7), 1e-5);
    qeSetPersonServices(nullptr);
}

TEST(PersonView, LevellingKeepsPlaceAndHeadingAndStraightDownKeepsAll) {
    PersonWorld p(k20 + kPerson);
    const QeSFVec3f axisX{1, 0, 0}, axisY{0, 1, 0};
    QeMat3 down, turn, both;
    qeMat3fromAxisAngle(&axisX, -0.5, &down);
    qeMat3fromAxisAngle(&axisY, 0.7, &turn);
    both = down;
    qeMat3composeInto(&turn, &both); // pitch, then heading
    qeObjectRotate(p.eye, &both, QE_COORD_WORLD, 0);
    const QeSFVec3f at{1, 2, 3};
    qeObjectTranslate(p.person, &at, QE_COORD_WORLD, 0);
    ASSERT_EQ(qeGFresetPersonEyeTilt(&p.w.world), 0);
    ASSERT_EQ(p.r.places.size(), 1u);
    const QeRotateTrans &level = p.r.places[0].second;
    QeRotateTrans eyeWRT;
    getQeObjWRT(&eyeWRT, p.eye); // the eye stands 10 in front of the body
    EXPECT_NEAR(level.t.x, eyeWRT.t.x, 1e-5);
    EXPECT_NEAR(level.t.z, eyeWRT.t.z, 1e-5);
    EXPECT_NEAR(level.t.z, 13, 1e-5);
    EXPECT_NEAR(level.r.m[7], 0, 1e-6) << "the view is horizontal";
    EXPECT_NEAR(level.r.m[4], 1, 1e-6);
    // The heading is the one the tilted eye had.
    EXPECT_NEAR(level.r.m[6], std::sin(0.7), 1e-5);
    EXPECT_NEAR(level.r.m[8], std::cos(0.7), 1e-5);
    // Straight down there is no heading: nothing moves.
    QeMat3 straightDown;
    qeMat3fromAxisAngle(&axisX, -M_PI / 2, &straightDown);
    qeObjectRotate(p.eye, &straightDown, QE_COORD_WORLD, 0);
    EXPECT_EQ(qeGFresetPersonEyeTilt(&p.w.world), 0);
    EXPECT_EQ(p.r.places.size(), 1u);
}
