// Tests of the transform, Shape, movie and posture natives on a real Java
// virtual machine, over a small scene: a Transform P moved right holding a
// child C; a sheared pair (a parent scaled along x over a child turned about
// z); and two ball objects A and B sharing one Shape record. The test thread
// is one of the world's own unless a case says otherwise.
#include "boundcube.h"
#include "gfobj.h"
#include "jfhandle.h"
#include "jfnative.h"
#include "jfshape.h"
#include "jfworld_fake.h"
#include "leafnew.h"
#include "mwshap.h"
#include "objseam.h"
#include "objtrans.h"
#include "qealloc.h"
#include "qejf.h"
#include "qeleaf.h"
#include "qematerial.h"
#include "qeobj.h"
#include "qesyncqueue.h"
#include "qethread.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Fixture that starts the machine and world through JavaWorld, builds the scene afresh for a case
// and keeps raw pointers next to the node handles. The cases pass handles to the natives, as Java
// would, and check the outcome through the pointers, so a native that answers well but changes the
// wrong object is noticed.
struct ShapeNatives : ::testing::Test, JavaWorld {
    QeObj *p = nullptr, *c = nullptr, *stretched = nullptr, *turned = nullptr;
    QeObj *a = nullptr, *b = nullptr;
    // Doubles as the mark that the scene was built: it stays null when SetUp skips, and TearDown
    // then leaves everything alone.
    QeMwShape *shape = nullptr;
    // Handles of the nodes above. Until buildScene has run they are 0, which the natives treat as
    // the null node.
    int32_t pH = 0, cH = 0, turnedH = 0, aH = 0, shapeH = 0;

    void SetUp() override {
        // The skip returns from SetUp at once, so no scene is built and the case's body does not
        // run; TearDown is still called.
        if (!start()) GTEST_SKIP() << "no Java virtual machine";
        buildScene();
    }
    // Makes a Transform at the given place, at top level or under parent. The translation is
    // local, so under a parent it counts from the parent's origin: c at (0, 2, 0) under p at (1,
    // 0, 0) stands at (1, 2, 0) in the world.
    QeObj *object(QeObj *parent, QeSFVec3f at) {
        QeObj *o = top(qeGEvrmlTransform);
        if (parent) {
            // top() has already placed the object, so it is taken out of there before it becomes a
            // child; otherwise it would be linked in two places.
            qeRemoveQeObj(o);
            qeAddChild(parent, o);
        }
        setQeObjTranslation(o, &at);
        return o;
    }
    // Makes a top-level object at the origin with one sphere leaf painted in one diffuse colour.
    // The differing colours of the two balls tell a later read which object answered.
    QeObj *ball(QeSFColor diffuse) {
        QeObj *o = object(nullptr, {0, 0, 0});
        QeLeaf *leaf = qeNewSphere();
        qeAddLeaf(o, 0, leaf);
        QeMFColor one{};
        one.count = 1;
        // The field points at the parameter itself, so it is valid just until this function
        // returns; the colour has to be set before that.
        one.values = &diffuse;
        EXPECT_EQ(qeSetLeafDiffuseColor(leaf, &one), 0);
        return o;
    }
    // Builds the scene in dependency order: objects first, then the Shape record with its owner,
    // then the handles. A failed assertion here leaves this function early with the handles still
    // 0, but shape is already set, so TearDown still cleans up.
    void buildScene() {
        p = object(nullptr, {1, 0, 0});
        c = object(p, {0, 2, 0});
        // The angle is in radians: pi/4 is 45 degrees.
        const QeSFRotation quarter{0, 0, 1, float(M_PI / 4)};
        setQeObjRotation(c, &quarter);
        stretched = object(nullptr, {0, 0, 0});
        // Scaling x by 2 above a child turned 45 degrees gives world axes of about (1.41, 0.71)
        // and (-1.41, 0.71). Their dot product is -1.5, not 0, so the matrix is no mere rotation
        // with scales; the shear case depends on this.
        const QeSFVec3f wide{2, 1, 1};
        setQeObjScale(stretched, &wide);
        turned = object(stretched, {0, 0, 0});
        setQeObjRotation(turned, &quarter);
        a = ball({1, 0, 0});
        b = ball({0, 1, 0});
        shape = qeGFnewQeMwShape();
        // The record is created by a call that takes no world, so it is given one by hand before
        // it is attached and gets a handle.
        shape->base.node.world = &world;
        // Just a becomes an owner here. The sharing case attaches b itself, so the other cases
        // work on a Shape with a single owner.
        ASSERT_EQ(qeGFattachShapeToOwner(a, shape), 0);
        pH = qeJFnodeHandle(&p->node);
        cH = qeJFnodeHandle(&c->node);
        turnedH = qeJFnodeHandle(&turned->node);
        aH = qeJFnodeHandle(&a->node);
        shapeH = qeJFnodeHandle(&shape->base.node);
    }
    // Undoes the scene in reverse: the process-wide call table first, then the links between
    // objects and record, then the record, and the world last, since a and b must still exist
    // while they are detached.
    void TearDown() override {
        if (!shape) return;
        // Puts the movies' and bodies' own functions back, so the recorder of one case does not
        // stay installed for the next.
        qeJFsetAnimationCalls(nullptr);
        // b is detached too, although it is an owner in the sharing case alone.
        for (QeObj *o : {a, b})
            qeGFdetachShapeFromOwner(o, shape);
        qeGFdeleteQeMwShape(shape);
        stop();
    }

    jref floats(std::vector<float> v) {
        return qeJFnewArrayOf(env, QE_JF_FLOAT, v.data(), static_cast<int>(v.size()));
    }
    // Copies a Java float array out. A null reference gives an empty vector, which lets the tables
    // write "answers null" as an empty list.
    std::vector<float> read(jref array) {
        if (!array) return {};
        std::vector<float> v(size_t(qeJFgetArrayLength(env, array, QE_JF_FLOAT)));
        qeJFreadArray(env, array, QE_JF_FLOAT, v.data(), static_cast<int>(v.size()));
        return v;
    }
    // Reads the first diffuse colour of an object. It expects an object whose leaf has one, as
    // ball() makes them: the pointer is used without a null check.
    static QeSFColor diffuseOf(QeObj *o) {
        return static_cast<QeMFColor *>(qeGetObjMaterial(o, QE_MATERIAL_DIFFUSE_COLOR))->values[0];
    }
    // Calls a static method of the Java class ShapeProbe, so that a case passes through the node
    // classes instead of calling a native directly. The signature says how many of the four words
    // count; the rest stay 0. Floats must be packed with jriWordOfDouble, and an array result
    // comes back as a word to be cast to jref.
    JRIWord probe(const char *name, const char *sig, JRIWord x = 0, JRIWord y = 0, JRIWord z = 0,
                  JRIWord w = 0) {
        return qeJFcallStaticMethod4(env, "dazu/test/ShapeProbe", name, sig, x, y, z, w);
    }
};

// Compares with an absolute tolerance of 0.00001 per element, which absorbs the rounding of sines
// and matrix products. Lengths must agree first, so a null answer, read as empty, never passes for
// a float[3].
bool near(const std::vector<float> &got, const std::vector<float> &want) {
    if (got.size() != want.size()) return false;
    for (size_t i = 0; i < got.size(); ++i)
        if (std::fabs(got[i] - want[i]) > 1e-5f) return false;
    return true;
}

// Failure text for a vector; an empty one prints as "null", matching what read() makes of a null
// array.
std::string text(const std::vector<float> &v) {
    std::string s;
    for (float f : v)
        s += std::to_string(f) + " ";
    return s.empty() ? "null" : s;
}

TEST_F(ShapeNatives, TransformsMoveAndTellTheirPlacement) {
    const float quarter = float(M_PI / 4);
    // The rows run in order on the same C and build on each other: the first moves it from (0, 2,
    // 0) to (1, 3, 1), and the later ones expect it to stay there. A new row that moves C changes
    // what the rows below it must expect.
    struct Case {
        const char *what;
        std::function<jref()> call;     // the native; its answer
        std::vector<float> answer;      // the array it gives back; empty: null
        std::vector<float> cLocal;      // C's translation after it
        const char *warning;            // a log line it leaves, or null
    } cases[] = {
        {"translate by a float[3] in the parent's frame",
         [&] {
             native_dazu_diri_QeApi_translate(nullptr, nullptr, cH, floats({1, 1, 1}),
                                              QE_COORD_PARENT, 1);
             // The native returns nothing; null stands in for an answer and matches the empty list
             // of the row.
             return nullptr;
         },
         {}, {1, 3, 1}, nullptr},
        {"mode 0 is the local translation",
         [&] { return native_dazu_diri_QeApi_getTranslation(nullptr, nullptr, cH, 0, floats({0, 0, 0})); },
         {1, 3, 1}, {1, 3, 1}, nullptr},
        {"mode 1 is the world translation",
         [&] { return native_dazu_diri_QeApi_getTranslation(nullptr, nullptr, cH, 1, floats({0, 0, 0})); },
         {2, 3, 1}, {1, 3, 1}, nullptr},
        {"rotation mode 0 is the rotation field",
         [&] { return native_dazu_diri_QeApi_getRotation(nullptr, nullptr, cH, 0, floats({0, 0, 0, 0})); },
         {0, 0, 1, quarter}, {1, 3, 1}, nullptr},
        {"rotation mode 1 takes the world transform apart",
         [&] { return native_dazu_diri_QeApi_getRotation(nullptr, nullptr, cH, 1, floats({0, 0, 0, 0})); },
         {0, 0, 1, quarter}, {1, 3, 1}, nullptr},
        {"a shear cannot be taken apart",
         [&] { return native_dazu_diri_QeApi_getRotation(nullptr, nullptr, turnedH, 1, floats({0, 0, 0, 0})); },
         {}, {1, 3, 1}, "qe_Transform_getTranslation: invalid RT."},
        {"mode 2 is not served",
         [&] { return native_dazu_diri_QeApi_getRotation(nullptr, nullptr, cH, 2, floats({0, 0, 0, 0})); },
         {}, {1, 3, 1}, "qe_Transform_getTranslation: not supported mode."},
        {"a float[2] moves nothing",
         [&] {
             native_dazu_diri_QeApi_translate(nullptr, nullptr, cH, floats({5, 5}), QE_COORD_PARENT, 1);
             return nullptr;
         },
         {}, {1, 3, 1}, "qe_Transform_translate : a float[3] is needed."},
        {"nor does null",
         [&] {
             native_dazu_diri_QeApi_translate(nullptr, nullptr, cH, nullptr, QE_COORD_PARENT, 1);
             return nullptr;
         },
         {}, {1, 3, 1}, "qe_Transform_translate : a float[3] is needed."},
        {"a short array for the rotation is not written",
         [&] { return native_dazu_diri_QeApi_getRotation(nullptr, nullptr, cH, 0, floats({0, 0, 0})); },
         {}, {1, 3, 1}, "qe_Transform_getRotation : a float[4] is needed."},
        {"a rotation of three floats turns nothing",
         [&] {
             native_dazu_diri_QeApi_rotate(nullptr, nullptr, cH, floats({0, 1, 0}), QE_COORD_PARENT, 1);
             return nullptr;
         },
         {}, {1, 3, 1}, "qe_Transform_rotate : a float[4] is needed."},
        {"a Shape handle is no object",
         [&] { return native_dazu_diri_QeApi_getTranslation(nullptr, nullptr, shapeH, 0, floats({0, 0, 0})); },
         {}, {1, 3, 1}, "qe_Transform_getTranslation: null QeObj"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // Cleared per row, so that a warning left by an earlier row cannot satisfy this one.
        log->saved.clear();
        jref got = k.call();
        EXPECT_TRUE(near(read(got), k.answer)) << text(read(got));
        // C's place is read past the natives and checked in every row, which shows that reads and
        // refused calls move nothing.
        QeSFVec3f t{};
        getQeObjTranslation(&t, c);
        EXPECT_TRUE(near({t.x, t.y, t.z}, k.cLocal)) << text({t.x, t.y, t.z});
        if (k.warning) EXPECT_TRUE(log->has(k.warning)) << k.warning;
    }
    // The same through the node class, as a script calls it.
    probe("moveBy", "(IFFF)V", cH, jriWordOfDouble(0), jriWordOfDouble(1), jriWordOfDouble(0));
    // The step of 1 along y takes C to (1, 4, 1) under P at (1, 0, 0), so (2, 4, 1) in the world.
    // C itself is turned 45 degrees, so a step along its own axes would have ended elsewhere.
    auto placed = reinterpret_cast<jref>(probe("worldPlace", "(I)[F", cH));
    EXPECT_TRUE(near(read(placed), {2, 4, 1})) << text(read(placed));
}

// Turns about a line through a point, and about the centre of the object's
// own box: the point on the line stays where it is, the object's origin
// swings around it. Without a box or a whole point nothing moves.
TEST_F(ShapeNatives, TransformsTurnAboutALineOrTheirBoxCentre) {
    // The seam is kept here and set again at the end, because the last row registers the bounding
    // cube and later cases should not inherit that.
    const QeObjSeam seam = qeObjSeam();
    QeObj *boxed = object(nullptr, {3, 0, 0});
    const int32_t boxedH = qeJFnodeHandle(&boxed->node);
    // Pi radians, a half turn: a point ends up mirrored through the centre, which makes the
    // expected places easy to work out.
    const float half = float(M_PI);
    // Order matters here too: the row that expects no box must run before the one that registers
    // the bounding cube and fills the box in.
    struct Case {
        const char *what;
        std::function<void()> call;
        QeObj *obj;            // the object it turns
        std::vector<float> at; // its translation after it
        const char *warning;   // a log line it leaves, or null
    } cases[] = {
        {"a half turn about z through (1, 2, 0) in the parent's frame",
         [&] {
             // C starts at (0, 2, 0), which is (-1, 0, 0) from the line. The half turn makes that
             // (1, 0, 0), so C lands on (2, 2, 0).
             native_dazu_diri_QeApi_rotateAroundLine(nullptr, nullptr, cH, floats({0, 0, 1, half}),
                                                     floats({1, 2, 0}), QE_COORD_PARENT, 1);
         },
         c,
         {2, 2, 0},
         nullptr},
        {"a point of two floats turns nothing",
         [&] {
             native_dazu_diri_QeApi_rotateAroundLine(nullptr, nullptr, cH, floats({0, 0, 1, half}),
                                                     floats({1, 2}), QE_COORD_PARENT, 1);
         },
         c,
         {2, 2, 0},
         "qe_Transform_rotateAroundLine : a float[3] is needed."},
        {"no box is known",
         [&] {
             native_dazu_diri_QeApi_rotateAroundBBoxCenter(
                 nullptr, nullptr, boxedH, floats({0, 0, 1, half}), QE_COORD_OWN, 1);
         },
         boxed,
         {3, 0, 0},
         "qeGFrotateAroundBBoxCenter: no bounding box"},
        {"a half turn about the centre (2, 1, 0) of its own box",
         [&] {
             qeRegisterBoundingCube();
             // The box is given in the object's own frame: corners (1, 0, 0) and (3, 2, 0) have
             // their centre at (2, 1, 0). With the object at (3, 0, 0) that centre lies at (5, 1,
             // 0) in the parent's frame, and the origin swings from (3, 0, 0) to (7, 2, 0).
             boxed->boundingCube.local_min = {1, 0, 0};
             boxed->boundingCube.local_max = {3, 2, 0};
             // Marks the hand-written local box as valid and the world box as not, so that no
             // earlier world box is taken for current.
             boxed->obj_flags = (boxed->obj_flags | QE_OBJ_LOCAL_BOX_VALID | QE_OBJ_HAS_BOX) &
                                ~QE_OBJ_WORLD_BOX_VALID;
             native_dazu_diri_QeApi_rotateAroundBBoxCenter(
                 nullptr, nullptr, boxedH, floats({0, 0, 1, half}), QE_COORD_OWN, 1);
         },
         boxed,
         {7, 2, 0},
         nullptr},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        log->saved.clear();
        k.call();
        QeSFVec3f t{};
        getQeObjTranslation(&t, k.obj);
        EXPECT_TRUE(near({t.x, t.y, t.z}, k.at)) << text({t.x, t.y, t.z});
        if (k.warning) EXPECT_TRUE(log->has(k.warning)) << k.warning;
    }
    qeSetObjSeam(&seam);
}

TEST_F(ShapeNatives, ASharedShapeAnswersForItsFirstObject) {
    // Attached after a, so a stays the first owner. The record now has two, which is what brings
    // the warning.
    ASSERT_EQ(qeGFattachShapeToOwner(b, shape), 0);
    EXPECT_EQ(retrieveQeObjForShape(&shape->base.node), a);
    EXPECT_TRUE(log->has("retrieveQeObjForShape : a QeMwShape is shared."));
    // a is red and b green, so the colour read shows which owner answered. The array starts as
    // nines, so one left unwritten would fail as well.
    jref got = native_dazu_diri_QeApi_getColor(nullptr, nullptr, shapeH, QE_MATERIAL_DIFFUSE_COLOR,
                                               floats({9, 9, 9}));
    EXPECT_TRUE(near(read(got), {1, 0, 0})) << text(read(got));
}

TEST_F(ShapeNatives, ColoursAndFloatsOfAShapesObject) {
    // Calls that getColor and setColor must both refuse, through the handle, the code or the
    // array.
    struct Refused {
        const char *what;
        int32_t handle;
        int code;
        std::vector<float> array; // empty: null
        const char *warning;
    } refused[] = {
        {"a Transform is no Shape", pH, 2, {0, 0, 0}, "qe_Shape_getColor: null QeObj"},
        {"the null node", 0, 2, {0, 0, 0}, "qe_Shape_getColor: null QeObj"},
        {"shininess holds one float", shapeH, 5, {0, 0, 0}, "qe_Shape_getColor : 5 is no colour code (1-4)."},
        {"transparency too", shapeH, 6, {0, 0, 0}, "qe_Shape_getColor : 6 is no colour code (1-4)."},
        {"no code 0", shapeH, 0, {0, 0, 0}, "qe_Shape_getColor : 0 is no colour code (1-4)."},
        {"a float[2]", shapeH, 2, {0, 0}, "qe_Shape_getColor : a float[3] is needed."},
        {"null", shapeH, 2, {}, "qe_Shape_getColor : a float[3] is needed."},
    };
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.what);
        log->saved.clear();
        jref array = r.array.empty() ? nullptr : floats(r.array);
        EXPECT_EQ(native_dazu_diri_QeApi_getColor(nullptr, nullptr, r.handle, r.code, array), nullptr);
        EXPECT_TRUE(log->has(r.warning)) << r.warning;
        // The same refusals for the setter, which changes nothing.
        native_dazu_diri_QeApi_setColor(nullptr, nullptr, r.handle, r.code, array);
        // The arrays hold zeros, so a setter that went through with the diffuse code would turn a
        // black; red still at 1 shows that it did not.
        EXPECT_EQ(diffuseOf(a).r, 1.0f);
        EXPECT_EQ(diffuseOf(a).g, 0.0f);
    }
    // A colour set on the Shape reaches every leaf of its object's tree.
    ASSERT_EQ(qeRemoveQeObj(b), 0);
    // b hangs below a but is no owner of the Shape, so the colour can reach it just by way of a's
    // tree.
    qeAddChild(a, b);
    native_dazu_diri_QeApi_setColor(nullptr, nullptr, shapeH, QE_MATERIAL_EMISSIVE_COLOR,
                                    floats({0.5f, 0.25f, 0}));
    for (QeObj *o : {a, b}) {
        const auto *e = static_cast<QeMFColor *>(qeGetObjMaterial(o, QE_MATERIAL_EMISSIVE_COLOR));
        // Stops the case before the pointer is used if a leaf got no emissive colour.
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->values[0].r, 0.5f);
    }
    // Floats: 0.0 while no leaf has one, then what was set.
    EXPECT_EQ(native_dazu_diri_QeApi_getShininess(nullptr, nullptr, shapeH), 0.0f);
    EXPECT_EQ(native_dazu_diri_QeApi_getTransparency(nullptr, nullptr, shapeH), 0.0f);
    // The values set here are exact in binary, so they can be compared for equality after the
    // round trip.
    native_dazu_diri_QeApi_setShininess(nullptr, nullptr, shapeH, 0.25f);
    native_dazu_diri_QeApi_setTransparency(nullptr, nullptr, shapeH, 0.75f);
    EXPECT_EQ(native_dazu_diri_QeApi_getShininess(nullptr, nullptr, shapeH), 0.25f);
    EXPECT_EQ(native_dazu_diri_QeApi_getTransparency(nullptr, nullptr, shapeH), 0.75f);
    EXPECT_EQ(native_dazu_diri_QeApi_getShininess(nullptr, nullptr, pH), 0.0f);
    EXPECT_TRUE(log->has("qe_Shape_getShininess: null QeObj"));
    // Through the node class: painted green, read back.
    probe("paint", "(IFFF)V", shapeH, jriWordOfDouble(0), jriWordOfDouble(1), jriWordOfDouble(0));
    // The array returned by Java comes back as a plain word and is cast to a reference before it
    // is read.
    auto back = reinterpret_cast<jref>(probe("colourOf", "(I)[F", shapeH));
    EXPECT_TRUE(near(read(back), {0, 1, 0})) << text(read(back));
}

// These natives have constant answers, and their setters leave no trace: after 0.5 is set the
// leaf's ambient intensity is still 0, and after a comment is set the comment still reads null.
TEST_F(ShapeNatives, TexturesNamesAndCommentsHaveFixedAnswers) {
    jref names = qeJFnewArray(env, QE_JF_OBJECT, "java/lang/String", 1);
    jref comment = qeJFnewString(env, "c", 1);
    EXPECT_EQ(native_dazu_diri_QeApi_getTextureFilename(nullptr, nullptr, shapeH), nullptr);
    EXPECT_EQ(native_dazu_diri_QeApi_getTextureFraction(nullptr, nullptr, shapeH), 0.0f);
    EXPECT_EQ(native_dazu_diri_QeApi_setTextureFraction(nullptr, nullptr, shapeH, 0.5f), 0.0f);
    EXPECT_EQ(native_dazu_diri_QeApi_getAmbientIntensity(nullptr, nullptr, shapeH), 0.0f);
    EXPECT_EQ(native_dazu_diri_QeApi_getName(nullptr, nullptr, shapeH), nullptr);
    EXPECT_EQ(native_dazu_diri_QeApi_getComment(nullptr, nullptr, shapeH), nullptr);
    native_dazu_diri_QeApi_setTextureFilename(nullptr, nullptr, shapeH, names);
    native_dazu_diri_QeApi_setAmbientIntensity(nullptr, nullptr, shapeH, 0.5f);
    native_dazu_diri_QeApi_setComment(nullptr, nullptr, shapeH, comment);
    EXPECT_EQ(static_cast<QeShapeLeaf *>(a->leaf)->material->ambientIntensity, 0.0f);
    EXPECT_EQ(native_dazu_diri_QeApi_getComment(nullptr, nullptr, shapeH), nullptr);
}

// The movie and posture calls, recorded with the object they were given.
std::vector<std::string> calls;
// Object given to the latest recorded call. It lives at file level with the list, because the
// recorder's functions are plain pointers and can capture nothing.
QeObj *lastObj = nullptr;
// Records a call as its name and one number, 0 where the call has none, and returns 0 as the
// result of the int functions that have no answer of their own.
int note(const char *what, QeObj *o, int arg = 0) {
    calls.push_back(std::string(what) + " " + std::to_string(arg));
    lastObj = o;
    return 0;
}
// Filled by position, so the order must follow the fields of QeJFAnimationCalls. The speed is
// recorded times ten, 2.5 as 25, to stay a whole number. The reading functions answer with
// different numbers, so a native wired to the wrong one shows.
const QeJFAnimationCalls recorder = {
    [](QeObj *o) { return note("play", o); },
    [](QeObj *o) { return note("pause", o); },
    [](QeObj *o, float s) { return note("speed", o, int(s * 10)); },
    [](QeObj *o) {
        note("getSpeed", o);
        return 1.5f;
    },
    [](QeObj *o) {
        note("getFrame", o);
        return 7;
    },
    [](QeObj *o) {
        note("getFrameNum", o);
        return 12;
    },
    [](QeObj *o, int f) { return note("frame", o, f); },
    [](QeObj *o) { return note("next", o); },
    [](QeObj *o) { return note("previous", o); },
    [](QeObj *o, int f) { return note("kinFrame", o, f); },
    [](QeObj *o) { return note("kinNext", o); },
    [](QeObj *o) { return note("kinPrevious", o); },
    [](QeObj *o, int *f) {
        *f = 3;
        // The frame goes out through the pointer while the result is 0; the native must hand Java
        // the 3, not this result.
        return note("kinGetFrame", o);
    },
    [](QeObj *o, int *n) {
        *n = 40;
        return note("kinGetFrameNum", o);
    },
};

TEST_F(ShapeNatives, MovieAndPostureNativesCallTheirFunctionsWithTheObject) {
    qeJFsetAnimationCalls(&recorder);
    struct Case {
        const char *want;          // the call recorded
        QeObj *obj;                // with this object
        std::function<double()> run; // the native; what it reads
        double read;
    } cases[] = {
        {"play 0", a, [&] { native_dazu_diri_QeApi_play3DMovie(nullptr, nullptr, shapeH); return 0.0; }, 0},
        {"pause 0", a, [&] { native_dazu_diri_QeApi_pause3DMovie(nullptr, nullptr, shapeH); return 0.0; }, 0},
        {"speed 25", a, [&] { native_dazu_diri_QeApi_set3DMovieSpeed(nullptr, nullptr, shapeH, 2.5f); return 0.0; }, 0},
        {"getSpeed 0", a, [&] { return double(native_dazu_diri_QeApi_get3DMovieSpeed(nullptr, nullptr, shapeH)); }, 1.5},
        {"frame 4", a, [&] { native_dazu_diri_QeApi_set3DMovieFrame(nullptr, nullptr, shapeH, 4); return 0.0; }, 0},
        {"next 0", a, [&] { native_dazu_diri_QeApi_set3DMovieNextFrame(nullptr, nullptr, shapeH); return 0.0; }, 0},
        {"previous 0", a, [&] { native_dazu_diri_QeApi_set3DMoviePrevFrame(nullptr, nullptr, shapeH); return 0.0; }, 0},
        {"getFrame 0", a, [&] { return double(native_dazu_diri_QeApi_get3DMovieFrame(nullptr, nullptr, shapeH)); }, 7},
        {"getFrameNum 0", a, [&] { return double(native_dazu_diri_QeApi_get3DMovieFrameNum(nullptr, nullptr, shapeH)); }, 12},
        {"kinFrame 9", p, [&] { native_dazu_diri_QeApi_setFrame(nullptr, nullptr, pH, 9); return 0.0; }, 0},
        {"kinNext 0", p, [&] { native_dazu_diri_QeApi_setNextPosture(nullptr, nullptr, pH); return 0.0; }, 0},
        {"kinPrevious 0", p, [&] { native_dazu_diri_QeApi_setPrevPosture(nullptr, nullptr, pH); return 0.0; }, 0},
        {"kinGetFrame 0", p, [&] { return double(native_dazu_diri_QeApi_getFrame(nullptr, nullptr, pH)); }, 3},
        {"kinGetFrameNum 0", p, [&] { return double(native_dazu_diri_QeApi_getFrameNum(nullptr, nullptr, pH)); }, 40},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.want);
        calls.clear();
        lastObj = nullptr;
        EXPECT_EQ(k.run(), k.read);
        // Comparing the whole list also catches a native that makes a second call besides the
        // right one.
        EXPECT_EQ(calls, std::vector<std::string>{k.want});
        EXPECT_EQ(lastObj, k.obj);
    }
    // A null object, or a node that is no object, calls nothing and reads 0.
    calls.clear();
    // For the posture natives a Shape node is the wrong kind; for the movie natives below it is
    // the Transform P.
    for (int32_t none : {0, shapeH}) {
        native_dazu_diri_QeApi_setFrame(nullptr, nullptr, none, 1);
        native_dazu_diri_QeApi_setNextPosture(nullptr, nullptr, none);
        EXPECT_EQ(native_dazu_diri_QeApi_getFrame(nullptr, nullptr, none), 0);
        EXPECT_EQ(native_dazu_diri_QeApi_getFrameNum(nullptr, nullptr, none), 0);
    }
    for (int32_t none : {0, pH}) {
        native_dazu_diri_QeApi_play3DMovie(nullptr, nullptr, none);
        EXPECT_EQ(native_dazu_diri_QeApi_get3DMovieFrame(nullptr, nullptr, none), 0);
        EXPECT_EQ(native_dazu_diri_QeApi_get3DMovieSpeed(nullptr, nullptr, none), 0.0f);
    }
    EXPECT_TRUE(calls.empty());
}

// Handles Java hands back are checked: never given, of a deleted node, or of
// another kind of record: nothing moves and a warning says why.
TEST_F(ShapeNatives, StaleAndForeignHandlesAreRefused) {
    QeObj *gone = object(nullptr, {0, 0, 0});
    // Taken while the node still exists; after the deletion the number is all that remains, as
    // with a script that kept an old node.
    const int32_t goneH = qeJFnodeHandle(&gone->node);
    ASSERT_EQ(qeDeleteQeObj(gone), 0);
    // This handle leads to P itself but is of another kind. A lookup that ignored the kind would
    // move P, which the check of its x at the end would show.
    int32_t argument = qeJFnewHandle(p, QE_JF_HANDLE_ARGUMENT);
    for (int32_t h : {goneH, argument, 123456, -7}) {
        log->saved.clear();
        // The arrays have the right length, so a refusal can come from the handle alone.
        native_dazu_diri_QeApi_translate(nullptr, nullptr, h, floats({1, 1, 1}), QE_COORD_PARENT, 1);
        EXPECT_EQ(native_dazu_diri_QeApi_getTranslation(nullptr, nullptr, h, 1, floats({0, 0, 0})),
                  nullptr);
        native_dazu_diri_QeApi_setColor(nullptr, nullptr, h, 2, floats({0, 0, 1}));
        EXPECT_TRUE(log->has("names no live node")) << h;
    }
    qeJFdropHandle(argument);
    EXPECT_EQ(p->translation.x, 1.0f);
    EXPECT_EQ(diffuseOf(a).b, 0.0f);
}

// Off the world's own threads a native holds the instance's objects around
// its change; on them it takes nothing (the wake-up holds them already).
int locks = 0, unlocks = 0, own = 1;
// Swaps in services that count instead of locking, and lets own decide whether the calling thread
// passes for one of the world's. The case thus plays a foreign thread without starting one.
TEST_F(ShapeNatives, OnlyAForeignThreadHoldsTheObjects) {
    const QeJFThreadServices counting = {
        [](QeWorld *) { return own; },
        [](QeInstance *) { ++locks; },
        [](QeInstance *) { ++unlocks; },
    };
    qeJFsetThreadServices(&counting);
    for (int onOwn : {1, 0}) {
        SCOPED_TRACE(onOwn ? "own thread" : "foreign thread");
        own = onOwn;
        locks = unlocks = 0;
        native_dazu_diri_QeApi_translate(nullptr, nullptr, pH, floats({1, 0, 0}), QE_COORD_PARENT, 1);
        native_dazu_diri_QeApi_setColor(nullptr, nullptr, shapeH, 2, floats({0, 0, 1}));
        // Two natives run per round, and each takes one hold on a foreign thread: 2 locks there, 0
        // on an own thread. Equal unlocks show that every hold was given back.
        EXPECT_EQ(locks, onOwn ? 0 : 2);
        EXPECT_EQ(unlocks, locks);
    }
    // TearDown does not restore the thread services, so the scheduler's own are installed here;
    // otherwise later cases would run with the counters.
    const QeJFThreadServices scheduler = {qeWFisMainThread, qeLockInstanceObjects,
                                          qeUnlockInstanceObjects};
    qeJFsetThreadServices(&scheduler);
    // P starts at x = 1 and is moved by 1 in both rounds, so 3 shows that the change was made with
    // and without the hold.
    EXPECT_EQ(p->translation.x, 3.0f);
    EXPECT_EQ(diffuseOf(a).b, 1.0f);
}

} // namespace
