// Tests of object, light and camera attributes by code: what each code reads
// and writes, the refusals and their messages, what reaches the renderer, and
// the kept result buffers.
#include "camera.h"
#include "mwworldrec.h"
#include "objattr.h"
#include "objtrans.h"
#include "objworld_fake.h"
#include "qealloc.h"
#include "vrml.h"
#include "world.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// What the registered renderer was asked, and what it answers.
struct RendererCalls {
    std::vector<int> codes; // codes handed over, in order
    // Zero lets a setter go on to store the value; any other number counts as a refusal and must
    // leave the leaf unchanged.
    int answer = 0;         // its answer
};
// The seam takes plain function pointers, which carry no state, so the recorder finds the running
// test's record through this pointer. It is null outside a test, and recordLight follows it
// without a check.
RendererCalls *renderer = nullptr;

// Serves both the light and the camera setters, as the two seam members share one signature; their
// codes therefore land in the same list. The value is ignored, so tests check it on the leaf
// instead.
int recordLight(QeObj *, int code, const void *) {
    renderer->codes.push_back(code);
    return renderer->answer;
}

// Sets up a fake world and a seam that records setter calls. The members outlive TearDown, so the
// seam and the pointer are withdrawn before the record they lead to is destroyed.
struct Attr : ::testing::Test {
    FakeObjWorld w;
    RendererCalls calls;
    void SetUp() override {
        renderer = &calls;
        // Starts with all members null, so visibility, draw mode, camera position and look-at stay
        // on their defaults and only the two attribute setters are recorded.
        QeAttrSeam seam{};
        seam.renderSetLightAttribute = recordLight;
        seam.renderSetCameraAttribute = recordLight;
        qeSetAttrSeam(&seam);
        // Camera leaf records belong to the camera code; here they are bare.
        qeRegisterLeafDeleter(QE_LEAF_ORTHOGRAPHIC_CAMERA, freeLeaf, sizeof(QeOrthographicCamera));
        qeRegisterLeafDeleter(QE_LEAF_PERSPECTIVE_CAMERA, freeLeaf, sizeof(QePerspectiveCamera));
    }
    void TearDown() override {
        // Without this the recorder would stay installed after its record has gone, and a later
        // set call would follow a dead pointer.
        qeSetAttrSeam(nullptr);
        renderer = nullptr;
    }
    static int freeLeaf(QeLeaf *leaf) {
        qeFree(leaf);
        return 0;
    }
    // A top object holding one new leaf of the type.
    QeObj *withLeaf(QeLeaf *leaf, int vrmlType = qeGEvrmlGroup) {
        QeObj *obj = w.add(vrmlType);
        qeAddLeaf(obj, 0, leaf);
        return obj;
    }
    QeObj *light(int type) { return withLeaf(qeNewShape(type)); }
    QeObj *fog() { return withLeaf(qeGFnewQeFog()); }
    // The node type follows the leaf type. Any type other than the perspective one gets the
    // orthographic node type, so pass only camera leaf types.
    QeObj *camera(int type) {
        return withLeaf(qeNewShape(type), type == QE_LEAF_PERSPECTIVE_CAMERA
                                              ? qeGEvrmlPerspectiveCamera
                                              : qeGEvrmlOrthographicCamera);
    }
    // The cast is unchecked: T must match the type the leaf was made with. It looks at the first
    // leaf only, the same one the attribute functions work on.
    template <class T> T *leafOf(QeObj *obj) { return static_cast<T *>(obj->leaf); }
};

// ---- object attributes ----

TEST_F(Attr, FlagCodesReadBackWhatBitZeroSet) {
    struct Row {
        int code;     // attribute code
        uint32_t bit; // the obj_flags bit it stands for
    } rows[] = {{8, 0x8000}, {9, 0x4000}, {10, 0x2000}, {11, 0x1000}, {12, 0x800},
                {13, 0x400}, {14, 0x200}, {15, 0x100},  {16, 0x80}};
    QeObj *obj = w.add(qeGEvrmlTransform);
    for (const Row &r : rows) {
        // Both 1 and 3 must set the flag, both 0 and 2 must clear it: 2 is non-zero but has bit 0
        // clear, so a plain non-zero test would fail here. The order alternates set and clear, so
        // each value has to change the flag.
        for (int32_t given : {1, 0, 3, 2}) {
            ASSERT_EQ(qeSetObjAttrbute(obj, r.code, &given), 0) << r.code;
            void *value = nullptr;
            ASSERT_EQ(qeGetObjAttrbute(obj, r.code, &value), 0) << r.code;
            EXPECT_EQ(*static_cast<int32_t *>(value), given & 1) << r.code << " " << given;
            // The bit halves with each code: 0x8000 shifted right by code - 8, so code 12 gives
            // 0x800. Codes 12 and 14 reach the object's own bits only because the fixture leaves
            // their seam members null.
            EXPECT_EQ((obj->obj_flags & r.bit) != 0, (given & 1) != 0) << r.code;
        }
    }
}

TEST_F(Attr, TypeAndCommentTexts) {
    QeObj *obj = w.add(qeGEvrmlTransform, nullptr, "door");
    void *value = nullptr;
    ASSERT_EQ(qeGetObjAttrbute(obj, 4, &value), 0);
    EXPECT_STREQ(static_cast<char *>(value), "door");
    ASSERT_EQ(qeSetObjAttrbute(obj, 6, "note"), 0);
    // Text codes map to comment index code - 3: code 6 is comment[3], and code 4 below is
    // comment[1].
    EXPECT_STREQ(obj->node.comment[3], "note");
    // The name is turned into a node type number on the way in and back into a name on the way
    // out, so the object holds no copy of this text.
    ASSERT_EQ(qeSetObjAttrbute(obj, 3, "Group"), 0);
    EXPECT_EQ(obj->node.vrmlType, qeGEvrmlGroup);
    ASSERT_EQ(qeGetObjAttrbute(obj, 3, &value), 0);
    EXPECT_STREQ(static_cast<char *>(value), "Group");
    // Zero is a node type without a name; the getter must still succeed and give an empty string
    // rather than null.
    obj->node.vrmlType = 0;
    ASSERT_EQ(qeGetObjAttrbute(obj, 3, &value), 0);
    EXPECT_STREQ(static_cast<char *>(value), "");

    // The failure is armed for this one call and switched off right after it. The old text can
    // survive only if the new copy is made before the old one is let go.
    qeFailAllocationAfter(1);
    EXPECT_EQ(qeSetObjAttrbute(obj, 4, "window"), -1);
    qeFailAllocationAfter(0);
    EXPECT_STREQ(obj->node.comment[1], "door");
    // A count of exactly one also shows that the successful sets above raised no report.
    ASSERT_EQ(w.fe.boxes.size(), 1u);
    EXPECT_EQ(w.fe.boxes[0].text, "qeSetObjAttrbute:QeStrdup Failed.");
}

TEST_F(Attr, ObjectCodesOutsideTheRangeAndMissingValues) {
    QeObj *obj = w.add(qeGEvrmlTransform);
    // Kept to show at the end that none of the refused calls, nor code 7, touched a flag.
    const uint32_t flags = obj->obj_flags;
    int32_t one = 1;
    void *value = nullptr;
    // 2 and 17 sit just outside the valid range 3-16, so an off-by-one in either bound shows up
    // here.
    for (int code : {-1, 0, 2, 17, 100}) {
        EXPECT_EQ(qeSetObjAttrbute(obj, code, &one), -1) << code;
        EXPECT_EQ(qeGetObjAttrbute(obj, code, &value), -1) << code;
    }
    EXPECT_EQ(qeSetObjAttrbute(nullptr, 16, &one), -1);
    EXPECT_EQ(qeGetObjAttrbute(nullptr, 16, &value), -1);
    EXPECT_EQ(qeSetObjAttrbute(obj, 16, nullptr), -1);
    EXPECT_EQ(qeGetObjAttrbute(obj, 16, nullptr), -1);
    EXPECT_EQ(qeSetObjAttrbute(obj, 7, nullptr), 0); // no attribute: nothing to give
    EXPECT_EQ(qeGetObjAttrbute(obj, 7, &value), 0);
    EXPECT_EQ(obj->obj_flags, flags);
}

TEST_F(Attr, VisibleAndSolidGoThroughTheRenderer) {
    // Static so that the lambdas can use it without a capture; a capturing lambda would not
    // convert to a function pointer. It outlives the test body, hence the clear before use.
    static std::vector<std::string> asked;
    asked.clear();
    QeAttrSeam seam{};
    seam.renderSetObjState = [](QeObj *, int on) {
        asked.push_back("state " + std::to_string(on));
    };
    seam.renderSetObjDrawMode = [](QeObj *, int s) {
        asked.push_back("mode " + std::to_string(s));
    };
    // Answers 1 while the object's own bit is cleared below, so a getter that read the bit would
    // give 0 and be noticed.
    seam.isVisible = [](QeObj *) { return 1; };
    qeSetAttrSeam(&seam);
    QeObj *obj = w.add(qeGEvrmlTransform);
    obj->obj_flags &= ~QE_OBJ_VISIBLE;
    int32_t zero = 0;
    qeSetObjAttrbute(obj, 12, &zero);
    qeSetObjAttrbute(obj, 14, &zero);
    EXPECT_EQ(asked, (std::vector<std::string>{"state 0", "mode 0"}));
    void *value = nullptr;
    ASSERT_EQ(qeGetObjAttrbute(obj, 12, &value), 0);
    EXPECT_EQ(*static_cast<int32_t *>(value), 1); // the renderer's answer, not the bit
}

// ---- light attributes ----

TEST_F(Attr, LightCodesByKindOfLeaf) {
    // y: read; n: "not supported yet"; w: "wrong attribute name"; by code 0-9.
    struct Row {
        const char *kind;
        QeObj *obj;
        // One letter for each code, indexed by the code itself: in the fog row letter 2 is y,
        // because the colour code also serves fog. The tenth letter stands for code 9, the first
        // one past the valid codes.
        const char *cells;
    } rows[] = {
        {"PointLight", light(QE_LEAF_POINT_LIGHT), "yyynwwwwww"},
        {"SpotLight", light(QE_LEAF_SPOT_LIGHT), "yyynnyywww"},
        {"DirectionalLight", light(QE_LEAF_DIRECTIONAL_LIGHT), "yyywnwwwww"},
        {"Fog", fog(), "wwywwwwnyw"},
    };
    for (const Row &r : rows) {
        for (int code = 0; code <= 9; ++code) {
            // Emptied on each pass, so that a message from the previous code cannot be taken for
            // this one and a successful read must log nothing.
            w.fe.log.clear();
            void *value = nullptr;
            int status = qeGetLightAttribute(r.obj, code, &value);
            char cell = r.cells[code];
            std::string where = std::string(r.kind) + " code " + std::to_string(code);
            EXPECT_EQ(status, cell == 'y' ? 0 : -1) << where;
            EXPECT_EQ(value != nullptr, cell == 'y') << where;
            std::string message = cell == 'n'   ? "qeGetLightAttribute : not supported yet"
                                  : cell == 'w' ? "qeGetLightAttribute : wrong attribute name"
                                                : "";
            EXPECT_EQ(w.fe.lastLog(), message) << where;
        }
    }
}

TEST_F(Attr, LightValuesAreStoredAfterTheRendererTookThem) {
    QeObj *spot = light(QE_LEAF_SPOT_LIGHT);
    auto *leaf = leafOf<QeSpotLight>(spot);
    QeSFColor red{1, 0, 0};
    ASSERT_EQ(qeSetLightAttribute(spot, 2, &red), 0);
    EXPECT_EQ(leaf->color.g, 0.0f);
    void *value = nullptr;
    ASSERT_EQ(qeGetLightAttribute(spot, 2, &value), 0);
    // The getter hands out the address of the leaf's own field, not a copy, so writing through it
    // would change the leaf without asking the renderer.
    EXPECT_EQ(value, &leaf->color);

    int32_t off = 0;
    ASSERT_EQ(qeSetLightAttribute(spot, 0, &off), 0);
    EXPECT_EQ(leaf->on, 0);
    // The on switch is computed instead: the stored 5 reads as 1, so the result cannot be the
    // field's address.
    leaf->on = 5; // any non-zero word is "on"
    ASSERT_EQ(qeGetLightAttribute(spot, 0, &value), 0);
    EXPECT_EQ(*static_cast<int32_t *>(value), 1);

    float cutOff = 0.5f;
    calls.answer = -1;
    EXPECT_EQ(qeSetLightAttribute(spot, 6, &cutOff), -1);
    EXPECT_NE(leaf->cutOffAngle, 0.5f);
    // Code 6 is in the list although it was refused: the renderer is asked first, and its refusal
    // is what stops the store.
    EXPECT_EQ(calls.codes, (std::vector<int>{2, 0, 6}));
}

TEST_F(Attr, SpotAngleIsStoredWithAWarning) {
    QeObj *spot = light(QE_LEAF_SPOT_LIGHT);
    int32_t angle = 7;
    EXPECT_EQ(qeSetLightAttribute(spot, 5, &angle), 0);
    EXPECT_EQ(leafOf<QeSpotLight>(spot)->spotAngle, 7);
    EXPECT_EQ(w.fe.lastLog(), "qeSetLightAttribute : not supported yet");
}

TEST_F(Attr, RefusedLightSettingsChangeNothingAndSkipTheRenderer) {
    QeObj *f = fog();
    float range = 50;
    ASSERT_EQ(qeSetLightAttribute(f, 8, &range), 0);
    EXPECT_EQ(leafOf<QeFog>(f)->visibilityRange, 50.0f);
    int32_t on = 0;
    EXPECT_EQ(qeSetLightAttribute(f, 0, &on), -1);
    EXPECT_EQ(w.fe.lastLog(), "qeSetLightAttribute : wrong attribute name");
    EXPECT_EQ(qeSetLightAttribute(f, 7, &on), -1);
    EXPECT_EQ(w.fe.lastLog(), "qeSetLightAttribute : not supported yet");
    // Only the visibility range got through. Codes 0 and 7 were turned down by the checks on the
    // leaf before the renderer was asked.
    EXPECT_EQ(calls.codes, (std::vector<int>{8}));

    // An object without a leaf and, further down, a null object give the same message; a sphere
    // leaf passes that check and fails the next one, on the leaf type.
    EXPECT_EQ(qeSetLightAttribute(w.add(qeGEvrmlGroup), 0, &on), -1);
    EXPECT_EQ(w.fe.lastLog(), "qeSetLightAttribute : not a leaf object");
    void *value = nullptr;
    EXPECT_EQ(qeGetLightAttribute(withLeaf(qeNewShape(QE_LEAF_SPHERE)), 0, &value), -1);
    EXPECT_EQ(w.fe.lastLog(), "qeGetLightAttribute : not a light object");
    EXPECT_EQ(qeGetLightAttribute(nullptr, 0, &value), -1);
    EXPECT_EQ(w.fe.lastLog(), "qeGetLightAttribute : not a leaf object");
}

// ---- camera attributes ----

TEST_F(Attr, CameraFieldsByKindOfCamera) {
    QeObj *persp = camera(QE_LEAF_PERSPECTIVE_CAMERA);
    QeObj *ortho = camera(QE_LEAF_ORTHOGRAPHIC_CAMERA);
    auto *p = leafOf<QePerspectiveCamera>(persp);
    auto *o = leafOf<QeOrthographicCamera>(ortho);
    struct Row {
        QeObj *obj;
        int code;
        float *field; // null: "wrong attribute name"
    } rows[] = {
        {persp, 2, &p->focalDistance}, {persp, 3, nullptr},         {persp, 4, &p->heightAngle},
        {persp, 7, &p->nearDistance},  {persp, 8, &p->farDistance}, {ortho, 3, &o->height},
        {ortho, 4, nullptr},           {ortho, 6, nullptr},         {ortho, 9, nullptr}};
    for (const Row &r : rows) {
        w.fe.log.clear();
        void *value = nullptr;
        EXPECT_EQ(qeGetCameraAttribute(r.obj, r.code, &value), r.field ? 0 : -1) << r.code;
        // Compares addresses: a served code must point straight into the leaf, and a refused one
        // must leave the pointer null as it was set above.
        EXPECT_EQ(value, r.field) << r.code;
        EXPECT_EQ(w.fe.lastLog(), r.field ? "" : "qeGetCameraAttribute : wrong attribute name")
            << r.code;
    }
    float angle = 0.5f;
    qeSetCameraAttribute(persp, 4, &angle);
    EXPECT_EQ(p->heightAngle, 0.5f);
    qeSetCameraAttribute(persp, 3, &angle); // not an orthographic camera
    EXPECT_EQ(w.fe.lastLog(), "qeSetCameraAttribute : wrong attribute name");
    // The focal distance can be read, as the table shows, but not set: the call only logs, and the
    // field keeps its 0.
    qeSetCameraAttribute(persp, 2, &angle);
    EXPECT_EQ(w.fe.lastLog(), "qeSetCameraAttribute : not supported yet");
    EXPECT_EQ(p->focalDistance, 0.0f);
    // The refused codes 3 and 2 are missing, so both were stopped before the renderer heard of
    // them.
    EXPECT_EQ(calls.codes, (std::vector<int>{4}));
}

TEST_F(Attr, CameraPositionMovesTheObjectInWorldCoordinates) {
    QeObj *parent = w.add(qeGEvrmlTransform);
    QeSFVec3f shift{0, 5, 0};
    setQeObjTranslation(parent, &shift);
    QeObj *cam = camera(QE_LEAF_PERSPECTIVE_CAMERA);
    // The helper makes a top object, so it has to be taken out of its place before it can be hung
    // under the parent.
    qeRemoveQeObj(cam);
    qeAddChild(parent, cam);

    QeSFVec3f at{1, 2, 3};
    // The point is in world coordinates while the object stores its translation relative to the
    // parent: world y 2 less the parent's 5 gives a local y of -3, and x and z stay as given.
    qeSetCameraAttribute(cam, 0, &at);
    QeRotateTrans wrt;
    getQeObjWRT(&wrt, cam);
    EXPECT_FLOAT_EQ(wrt.t.y, 2.0f);
    EXPECT_FLOAT_EQ(cam->translation.y, -3.0f); // below the shifted parent
    void *value = nullptr;
    // No camera position function is registered, so the answer is the object's world translation,
    // with the parent's shift included.
    ASSERT_EQ(qeGetCameraAttribute(cam, 0, &value), 0);
    EXPECT_FLOAT_EQ(static_cast<QeSFVec3f *>(value)->z, 3.0f);

    EXPECT_EQ(qeGetCameraAttribute(cam, 1, &value), -1); // no camera code registered
    EXPECT_EQ(w.fe.lastLog(), "qeGetCameraAttribute : cannot get camera look at");
}

TEST_F(Attr, BackgroundColourAndCameraSlotOfTheWorld) {
    QeObj *cam = camera(QE_LEAF_PERSPECTIVE_CAMERA);
    QeSFVec3f given{0.1f, 0.2f, 0.3f};
    void *value = nullptr;
    // The world has no background colour yet, so both getter and setter must refuse; the setter
    // does not create one.
    EXPECT_EQ(qeGetCameraAttribute(cam, 5, &value), -1);
    EXPECT_EQ(w.fe.lastLog(), "qeGetCameraAttribute : cannot get a background color");
    qeSetCameraAttribute(cam, 5, &given);
    EXPECT_EQ(w.fe.lastLog(), "qeSetCameraAttribute : cannot get a background color");

    // The world only points at this array, so setting the colour writes into it and reading the
    // colour returns its address.
    float sky[3] = {0, 0, 0};
    w.world.backgroundColor = sky;
    w.world.hasBackgroundColor = 1;
    qeSetCameraAttribute(cam, 5, &given);
    EXPECT_EQ(sky[2], 0.3f);
    ASSERT_EQ(qeGetCameraAttribute(cam, 5, &value), 0);
    EXPECT_EQ(value, sky);

    // The slot keeps its own copy: the caller's buffer may go away.
    {
        QeSFVec3f passing{4, 5, 6};
        qeSetCameraAttribute(cam, 6, &passing);
        passing = {0, 0, 0};
    }
    EXPECT_EQ(w.world.hasCameraSlot, 1);
    EXPECT_EQ(w.world.cameraSlot.y, 5.0f);
    // The slot is write-only by code: reading it is refused even though it has just been filled.
    EXPECT_EQ(qeGetCameraAttribute(cam, 6, &value), -1);

    // The copy shares the camera's leaf, so it passes the leaf checks and the call gets as far as
    // looking for the world.
    QeObj stray = *cam; // a camera object that lost its world
    stray.node.world = nullptr;
    qeSetCameraAttribute(&stray, 6, &given);
    EXPECT_EQ(w.fe.lastLog(), "qeSetCameraAttribute : cannot get a world");
}

TEST_F(Attr, CameraRefusals) {
    float f = 1;
    void *value = nullptr;
    // The camera setter returns nothing, so a refusal can be seen only in the log or in an
    // unchanged field.
    qeSetCameraAttribute(w.add(qeGEvrmlGroup), 7, &f);
    EXPECT_EQ(w.fe.lastLog(), "qeSetCameraAttribute : not a leaf object");
    EXPECT_EQ(qeGetCameraAttribute(light(QE_LEAF_POINT_LIGHT), 7, &value), -1);
    EXPECT_EQ(w.fe.lastLog(), "qeGetCameraAttribute : not a camera object");

    QeObj *cam = camera(QE_LEAF_ORTHOGRAPHIC_CAMERA);
    calls.answer = -1;
    qeSetCameraAttribute(cam, 7, &f);
    // Still the initial 0 and not the 1 passed in, as nothing is stored after the renderer's
    // refusal.
    EXPECT_EQ(leafOf<QeOrthographicCamera>(cam)->nearDistance, 0.0f);
}

TEST_F(Attr, KeptResultsBelongToTheirThread) {
    QeObj *here = camera(QE_LEAF_PERSPECTIVE_CAMERA);
    QeObj *there = camera(QE_LEAF_PERSPECTIVE_CAMERA);
    QeSFVec3f a{1, 1, 1}, b{9, 9, 9};
    // The two positions differ, so the value read at the end tells which thread's call wrote it
    // last.
    setQeObjTranslation(here, &a);
    setQeObjTranslation(there, &b);
    void *mine = nullptr;
    ASSERT_EQ(qeGetCameraAttribute(here, 0, &mine), 0);
    std::thread other([&] {
        void *theirs = nullptr;
        qeGetCameraAttribute(there, 0, &theirs);
    });
    // Joining first makes sure the other thread's read has finished. With one shared buffer, x
    // would now be 9 instead of 1.
    other.join();
    EXPECT_EQ(static_cast<QeSFVec3f *>(mine)->x, 1.0f);
}

} // namespace
