// Tests of the field natives on a real Java virtual machine, over a small
// scene: a Script whose SFVec3f eventOut is routed to a Transform, and a
// TimeSensor. The test thread is the browser's (one of the world's own);
// Java threads started by the probe class are foreign ones.
#include "fieldqueue.h"
#include "frontend.h"
#include "instance.h"
#include "jfbrowser.h"
#include "jfdiri.h"
#include "jfhandle.h"
#include "jfnative.h"
#include "jfshape.h"
#include "jfworld_fake.h"
#include "mwscript.h"
#include "nodefield.h"
#include "objfield.h"
#include "pfclass.h"
#include "pfroute.h"
#include "pfstandin.h"
#include "qealloc.h"
#include "qeflags.h"
#include "qehash.h"
#include "qejf.h"
#include "qeobj.h"
#include "qethread.h"
#include "route.h"
#include "scheduler_fake.h"
#include "vrml.h"
#include "world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Fixture that builds one small scene per test and keeps both the C++ objects and the int32
// handles that stand for them. Tests call the natives directly with handles, or go through probe()
// so that Java makes the calls, then check the result in the C++ objects, the log or the world's
// setting queue. The scene is built on the test thread, which therefore counts as the world's own:
// its settings act at once, while those of Java threads wait for tick().
struct Natives : ::testing::Test, JavaWorld {
    QeObj *transform = nullptr;
    QeMwScript *script = nullptr;
    QeNode timeSensor{};
    int32_t transformH = 0, scriptH = 0, sensorH = 0;
    // Handles of the Script's fields, zero until buildScene() fills them. They share the int32
    // type with node handles, so passing one kind for the other compiles and is only noticed at
    // run time.
    int32_t moveToH = 0, countH = 0, speedH = 0, timeH = 0, flagH = 0, listH = 0, kidsH = 0;

    // A skip here leaves script null, and TearDown() still runs after it. An ASSERT that fails
    // inside buildScene() returns from that function only, but googletest then leaves out the test
    // body.
    void SetUp() override {
        if (!start()) GTEST_SKIP() << "no Java virtual machine";
        qePFregisterStandInClasses();
        qePFregisterRoutes();
        ASSERT_EQ(qeGFregisterObjectFieldAccess(), 0);
        buildScene();
    }
    // The start values matter to the tests: count 5, speed 1.5, time 12.25 and flag true are read
    // back or must visibly change, and the translation starts at 0, 0, 0.
    void buildScene() {
        ASSERT_EQ(qeNewQeObj(&world, &transform, 1), 0);
        transform->node.vrmlType = qeGEvrmlTransform;
        ASSERT_EQ(qeAddTopObject(transform, "test.wrl"), 0);
        script = qeGFnewQeMwScript("Mover.class", 2, 0, 0);
        script->node.world = &world;
        const int32_t count = 5;
        const float speed = 1.5f;
        const double time = 12.25;
        const uint32_t flag = 1;
        ASSERT_EQ(qeGFaddScriptEventOut(script, "moveTo", qeGEsfVec3f), 0);
        ASSERT_EQ(qeGFaddScriptField(script, "count", qeGEsfInt32, &count), 0);
        ASSERT_EQ(qeGFaddScriptField(script, "speed", qeGEsfFloat, &speed), 0);
        ASSERT_EQ(qeGFaddScriptField(script, "time", qeGEsfTime, &time), 0);
        ASSERT_EQ(qeGFaddScriptField(script, "flag", qeGEsfBool, &flag), 0);
        // Added empty, with count 0 and no values; the scalar test later gives it four elements.
        QeMFFloat list{};
        ASSERT_EQ(qeGFaddScriptField(script, "list", qeGEmfFloat, &list), 0);
        QeMFNode kids{};
        // The single element of kids is the Transform's own node, so reading index 0 of the field
        // must lead back to transformH.
        QeSFNode kid = &transform->node;
        kids.count = 1;
        kids.values = &kid;
        ASSERT_EQ(qeGFaddScriptField(script, "kids", qeGEmfNode, &kids), 0);
        // The only route of the scene: a value set on moveTo shows up as the Transform's
        // translation, which is how the eventOut tests observe delivery.
        ASSERT_EQ(qeGFaddRoute(&script->node, "moveTo", &transform->node, "set_translation"), 0);
        // The sensor is a member of the fixture, not an allocation, so it is set up in place here
        // and only cleared, never freed, in TearDown().
        qeGFinitQeNode(&timeSensor, qeGEvrmlTimeSensor, nullptr);
        transformH = qeJFnodeHandle(&transform->node);
        scriptH = qeJFnodeHandle(&script->node);
        sensorH = qeJFnodeHandle(&timeSensor);
        auto fieldH = [this](const char *name) {
            // This lookup covers eventOuts as well as fields, so moveTo and the plain fields can
            // share one helper.
            return qeJFfieldHandle(qeGFlookupScriptFieldOrEventInOut(script, name), script);
        };
        moveToH = fieldH("moveTo");
        countH = fieldH("count");
        speedH = fieldH("speed");
        timeH = fieldH("time");
        flagH = fieldH("flag");
        listH = fieldH("list");
        kidsH = fieldH("kids");
    }
    void TearDown() override {
        // Null when SetUp() skipped or stopped before the Script was made; there is then no Script
        // scene to take apart.
        if (!script) return;
        // A test that failed before its tick can leave settings waiting. They are dropped while
        // the Script and its fields still exist, before the deletion below.
        qeGFclearFieldSettingQueue(&world);
        qeGFdeleteQeMwScript(script);
        qeGFclearQeNode(&timeSensor);
        // Field access is registered per node type, outside the fixture. Null accessors take the
        // entries back, so that one test's registration does not carry over to the next.
        for (int t : {qeGEvrmlPerspectiveCamera, qeGEvrmlViewpoint, qeGEvrmlBackground,
                      qeGEvrmlBillboard, qeGEvrmlDirectionalLight, qeGEvrmlFog, qeGEvrmlGroup,
                      qeGEvrmlLOD, qeGEvrmlNavigationInfo, qeGEvrmlPointLight, qeGEvrmlSpotLight,
                      qeGEvrmlSwitch, qeGEvrmlTransform})
            qeGFregisterNodeFieldAccess(t, nullptr, nullptr);
        qePFclearNodeClasses();
        stop();
    }
    JRIWord word(jref r) { return reinterpret_cast<JRIWord>(r); }
    // A static method of the probe class.
    JRIWord probe(const char *name, const char *sig, JRIWord a = 0, JRIWord b = 0, JRIWord c = 0,
                  JRIWord d = 0) {
        // Four words are passed whatever the signature takes, with zeros for those left out. An
        // object result comes back as a word too, and the caller casts it to jref.
        return qeJFcallStaticMethod4(env, "dazu/test/FieldProbe", name, sig, a, b, c, d);
    }
    // The world's tick: the queued settings, under the object semaphore.
    void tick() {
        qeLockInstanceObjects(inst);
        qeGFprocessSettingNodeFieldNamedWithString(&world);
        qeUnlockInstanceObjects(inst);
    }
    int queued() {
        // The queue lock is held for the whole walk because a Java thread may be adding a setting
        // meanwhile.
        qeLockFieldSettingQueue();
        int n = 0;
        for (slist *c = world.settingQueue; c; c = c->next)
            ++n;
        qeUnlockFieldSettingQueue();
        return n;
    }
    // Exact comparison is right here: the tests use small whole numbers, which a float holds
    // without rounding.
    bool at(float x, float y, float z) const {
        const QeSFVec3f &t = transform->translation;
        return t.x == x && t.y == y && t.z == z;
    }
};

TEST_F(Natives, AllOfQeApisNativesAreRegistered) {
    int count = 0;
    qeJFfieldNatives(&count);
    // Adding or removing a field native means changing this number along with the table.
    EXPECT_EQ(count, 33);
    int browserCount = 0, shapeCount = 0, diriCount = 0;
    qeJFbrowserNatives(&browserCount);
    qeJFshapeNatives(&shapeCount);
    qeJFdiriNatives(&diriCount);
    // The Java class's natives come from four tables, so the number reported from Java must equal
    // their sum. A native present on one side only makes the two differ.
    EXPECT_EQ(probe("nativeCount", "(Ljava/lang/String;)I", word(str("dazu.diri.QeApi"))),
              count + browserCount + shapeCount + diriCount);
}

TEST_F(Natives, FieldPurposesComeFromTheNodeTypesTable) {
    struct Case {
        int32_t node;     // handle
        const char *name; // field
        int want;         // purpose
    } cases[] = {
        {transformH, "translation", QE_JF_EXPOSED_FIELD},
        {transformH, "addChildren", QE_JF_EVENT_IN},
        {transformH, "bboxCenter", QE_JF_FIELD},
        {sensorH, "isActive", QE_JF_EVENT_OUT},
        {transformH, "noSuchField", QE_JF_NO_PURPOSE},
        {0, "translation", QE_JF_NO_PURPOSE},
    };
    // An unknown name and the null handle both give "no purpose" rather than an error. The name is
    // printed on failure to tell the cases apart.
    for (const Case &c : cases)
        EXPECT_EQ(native_dazu_diri_QeApi_getFieldPurposeByName(nullptr, nullptr, c.node, str(c.name)),
                  c.want)
            << c.name;
    // Mind the argument order: the name comes before the node here, but after it in
    // getFieldPurposeByName.
    EXPECT_EQ(native_dazu_diri_QeApi_qeGetFieldTypeByName(nullptr, nullptr, str("translation"),
                                                          transformH),
              qeGEsfVec3f);
}

TEST_F(Natives, ScalarsAreStoredByTheFieldsType) {
    auto value = [this](int32_t field) {
        return native_dazu_diri_QeApi_getValue(nullptr, nullptr, 0, field, QE_JF_FIELD);
    };
    // Java passes each number as a double and the field's type decides how it is stored: 2.9 into
    // an SFInt32 drops the fraction and reads back as 2.
    native_dazu_diri_QeApi_setValueValue(nullptr, nullptr, qeGEsfInt32, 2.9, scriptH, countH,
                                         QE_JF_FIELD);
    EXPECT_EQ(value(countH), 2.0);
    native_dazu_diri_QeApi_setValueValue(nullptr, nullptr, qeGEsfFloat, 2.9, scriptH, speedH,
                                         QE_JF_FIELD);
    // The value went through a float, so it reads back as 2.9f widened to double, which is not
    // equal to the double 2.9.
    EXPECT_EQ(value(speedH), static_cast<double>(2.9f));
    EXPECT_EQ(value(timeH), 12.25); // SFTime: seconds unchanged
    // The flag is true at this point, yet the numeric getter gives 0 and a warning, because an
    // SFBool is read through getValueBool only.
    EXPECT_EQ(value(flagH), 0.0);
    EXPECT_TRUE(log->has("native_vrml_Field_getValue : invalid type (1)"));
    EXPECT_TRUE(native_dazu_diri_QeApi_getValueBool(nullptr, nullptr, flagH, QE_JF_FIELD));
    native_dazu_diri_QeApi_setValueBool(nullptr, nullptr, 0, scriptH, flagH, QE_JF_FIELD);
    EXPECT_FALSE(native_dazu_diri_QeApi_getValueBool(nullptr, nullptr, flagH, QE_JF_FIELD));
    // A Java type other than the field's is refused: nothing is copied as the wrong type.
    native_dazu_diri_QeApi_setValueValue(nullptr, nullptr, qeGEsfTime, 7.0, scriptH, countH,
                                         QE_JF_FIELD);
    // Still the 2 stored above, not 7.
    EXPECT_EQ(value(countH), 2.0);
    EXPECT_TRUE(log->has("setValueValue : the field is of type 7, not 15."));
    // set1Value: element index of an MF field; set1ValueBool does nothing.
    float four[] = {1, 2, 3, 4};
    native_dazu_diri_QeApi_setValueObj(nullptr, nullptr, qeGEmfFloat,
                                       qeJFnewArrayOf(env, QE_JF_FLOAT, four, 4), scriptH, listH,
                                       QE_JF_FIELD, 0, -1);
    // Replaces the element at index 2 only: 1, 2, 3, 4 becomes 1, 2, 9.5, 4. The checks below look
    // at the changed element and its right-hand neighbour.
    native_dazu_diri_QeApi_set1ValueValue(nullptr, nullptr, qeGEmfFloat, 2, 9.5, scriptH, listH,
                                          QE_JF_FIELD);
    native_dazu_diri_QeApi_set1ValueBool(nullptr, nullptr, 1, 0, scriptH, listH, QE_JF_FIELD);
    EXPECT_EQ(native_dazu_diri_QeApi_getFieldSize(nullptr, nullptr, listH, QE_JF_FIELD), 4);
    // The caller supplies an array of the right length for the result, sized from the count
    // checked just above.
    jref back = native_dazu_diri_QeApi_getValueObj(nullptr, nullptr, qeGEmfFloat, listH,
                                                   QE_JF_FIELD,
                                                   qeJFnewArray(env, QE_JF_FLOAT, nullptr, 4), 0);
    float got[4] = {};
    ASSERT_EQ(qeJFreadArray(env, back, QE_JF_FLOAT, got, 4), 4);
    EXPECT_EQ(got[2], 9.5f);
    EXPECT_EQ(got[3], 4.0f);
    // A comparison with NaN counts as equal here, unlike Java's ==, so callers cannot use this
    // native to detect NaN.
    EXPECT_TRUE(native_dazu_diri_QeApi_doubleEquals(nullptr, nullptr, NAN, 1.0));
    EXPECT_FALSE(native_dazu_diri_QeApi_doubleEquals(nullptr, nullptr, 2.0, 1.0));
}

TEST_F(Natives, NodesAndValuesTravelAsHandles) {
    // This handle names the MFNode value inside the field, not a node. The size and index natives
    // below take it together with the type the caller expects.
    int32_t kids = native_dazu_diri_QeApi_getQeNodeOfField(nullptr, nullptr, kidsH, QE_JF_FIELD);
    ASSERT_NE(kids, 0);
    EXPECT_EQ(native_dazu_diri_QeApi_getQeNodeSize(nullptr, nullptr, kids, qeGEmfNode), 1);
    // A type that is not a list of nodes gives size 0, even though the value has one element.
    EXPECT_EQ(native_dazu_diri_QeApi_getQeNodeSize(nullptr, nullptr, kids, qeGEmfVec3f), 0);
    // The same number as buildScene() got for this node: asking again for a live node's handle
    // gives the handle it already has.
    EXPECT_EQ(native_dazu_diri_QeApi_getQeNodeFromQeMFNodeByIndex(nullptr, nullptr, kids, 0,
                                                                  qeGEmfNode),
              transformH);
    EXPECT_EQ(native_dazu_diri_QeApi_getQeNodeFromQeMFNodeByIndex(nullptr, nullptr, kids, 1,
                                                                  qeGEmfNode),
              0); // index = count
    EXPECT_EQ(native_dazu_diri_QeApi_getQeNodeType(nullptr, nullptr, transformH),
              qeGEvrmlTransform);
    // The copy belongs to the caller and is released with qeFree.
    char *name = qeJFgetStringCopy(
        env, native_dazu_diri_QeApi_getNodeNameOfQeObj(nullptr, nullptr, transformH));
    EXPECT_STREQ(name, "Transform");
    qeFree(name);
    EXPECT_EQ(native_dazu_diri_QeApi_getNodeNameOfQeObj(nullptr, nullptr, 0), nullptr);
    EXPECT_TRUE(log->has("dazu_diri_QeApi_getNodeNameOfQeObj: specified Node is null."));
    // An unknown name reads nothing.
    EXPECT_EQ(native_dazu_diri_QeApi_getValueObjByName(nullptr, nullptr, qeGEsfVec3f,
                                                       str("noSuchField"), transformH, 0,
                                                       qeJFnewArray(env, QE_JF_FLOAT, nullptr, 3),
                                                       0),
              nullptr);
    EXPECT_TRUE(log->has("Error in getFieldValueByName:"));
    EXPECT_TRUE(log->has("Can't access filed [noSuchField]"));
    // sendEventInWithQeMFNode needs the name, the node and the value.
    native_dazu_diri_QeApi_sendEventInWithQeMFNode(nullptr, nullptr, transformH, nullptr, kids, 0);
    // One call lacks the name and the other the value. Nothing is returned to check, so the test
    // is that both come back without harm.
    native_dazu_diri_QeApi_sendEventInWithQeMFNode(nullptr, nullptr, transformH,
                                                   str("addChildren"), 0, 0);
}

// Through the scripting interface's own classes: a Transform's translation
// read and written by name, at once on the world's own thread.
TEST_F(Natives, TheFieldClassesReadAndWriteThroughTheNatives) {
    // The Java parameters are floats, but each travels in its word as a double.
    probe("setTranslation", "(IFFF)V", transformH, jriWordOfDouble(1), jriWordOfDouble(2),
          jriWordOfDouble(3));
    // No tick() comes before this check: a write made on the world's thread needs none.
    EXPECT_TRUE(at(1, 2, 3));
    auto read = reinterpret_cast<jref>(probe("translationOf", "(I)Ljava/lang/Object;", transformH));
    float got[3] = {};
    ASSERT_EQ(qeJFreadArray(env, read, QE_JF_FLOAT, got, 3), 3);
    EXPECT_EQ(got[1], 2.0f);
}

TEST_F(Natives, AnEventOutSetOnTheWorldsThreadRunsItsRouteAtOnce) {
    // Only x is passed; the probe supplies 2 and 3 for y and z, hence the 1, 2, 3 expected below.
    probe("sendVec3f", "(IIF)V", scriptH, moveToH, jriWordOfDouble(1));
    EXPECT_TRUE(at(1, 2, 3)) << transform->translation.x;
    EXPECT_EQ(queued(), 0);
}

TEST_F(Natives, AnEventOutSetOnAForeignThreadActsAtTheNextTick) {
    auto t = reinterpret_cast<jref>(
        probe("startSending", "(III)Ljava/lang/Thread;", scriptH, moveToH, 1));
    // Joined first, so the setting has certainly been made. The unchanged translation then shows
    // that it waits in the queue, not that the thread was slow.
    probe("join", "(Ljava/lang/Thread;)V", word(t));
    EXPECT_TRUE(at(0, 0, 0));
    EXPECT_EQ(queued(), 1);
    tick();
    EXPECT_TRUE(at(1, 0, 0));
    EXPECT_EQ(queued(), 0);
}

TEST_F(Natives, ManyForeignSettingsWhileTheWorldTicksAllApplyAndTheLastWins) {
    // Large enough for ticks, queued writes and the reader to overlap. The last x sent is n, and
    // 10000 is exact in a float.
    const int n = 10000;
    auto sender = reinterpret_cast<jref>(
        probe("startSending", "(III)Ljava/lang/Thread;", scriptH, moveToH, n));
    auto reader =
        reinterpret_cast<jref>(probe("startReading", "(II)Ljava/lang/Thread;", transformH, n));
    float last = 0;
    bool monotonic = true;
    // Ends early once the last value arrives. The cap only prevents an endless loop: if it is
    // reached first, the joins and the final tick still deliver what is left.
    for (int i = 0; i < 100000 && !at(n, 0, 0); ++i) {
        tick();
        // Looks at x after each tick, so a setting that overtook a later one would show as a step
        // backwards.
        monotonic = monotonic && transform->translation.x >= last;
        last = transform->translation.x;
    }
    probe("join", "(Ljava/lang/Thread;)V", word(sender));
    probe("join", "(Ljava/lang/Thread;)V", word(reader));
    // Both threads have ended, so nothing can be queued after this tick and the final checks are
    // stable.
    tick();
    EXPECT_TRUE(at(n, 0, 0)) << transform->translation.x;
    EXPECT_TRUE(monotonic); // applied in the order they were made
    EXPECT_EQ(queued(), 0);
}

// What Java hands back is checked: numbers the table never gave, a deleted
// node's, and handles of another kind all give the empty result and a warning.
TEST_F(Natives, HostileHandlesGiveEmptyResultsAndWarnings) {
    QeNode *gone = qeNew<QeNode>();
    qeGFinitQeNode(gone, qeGEvrmlBox, nullptr);
    gone->world = &world;
    // The handle is taken while the node lives, then the node is cleared and its memory freed.
    // Looking goneH up afterwards must find nothing rather than reach the old address.
    int32_t goneH = qeJFnodeHandle(gone);
    qeGFclearQeNode(gone);
    qeFree(gone);
    const int32_t bad[] = {1, -5, 0x7FFFFFFF, 123456, goneH, countH /* a field as a node */};
    jref array = qeJFnewArray(env, QE_JF_FLOAT, nullptr, 3);
    for (int32_t h : bad) {
        // Emptied for each handle, so the warning looked for at the end of the pass cannot be left
        // from an earlier one.
        log->saved.clear();
        EXPECT_EQ(native_dazu_diri_QeApi_getQeNodeType(nullptr, nullptr, h), 0) << h;
        EXPECT_EQ(native_dazu_diri_QeApi_getValueObjByName(nullptr, nullptr, qeGEsfVec3f,
                                                           str("translation"), h, 0, array, 0),
                  nullptr);
        EXPECT_EQ(native_dazu_diri_QeApi_getValueByName(nullptr, nullptr, 0, str("x"), h, 0), 0.0);
        EXPECT_EQ(native_dazu_diri_QeApi_getFieldPurposeByName(nullptr, nullptr, h, str("x")), -1);
        EXPECT_EQ(native_dazu_diri_QeApi_getNodeNameOfQeObj(nullptr, nullptr, h), nullptr);
        EXPECT_EQ(native_dazu_diri_QeApi_getQeNodeSize(nullptr, nullptr, h, qeGEmfNode), 0);
        EXPECT_EQ(native_dazu_diri_QeApi_getQeNodeFromQeMFNodeByIndex(nullptr, nullptr, h, 0,
                                                                      qeGEmfNode),
                  0);
        native_dazu_diri_QeApi_setValueValueByName(nullptr, nullptr, qeGEsfFloat, 1.0, h,
                                                   str("x"), 0, 0);
        // Here the bad handle is the value to store, while the Script and its field are valid, so
        // the value needs its own check.
        native_dazu_diri_QeApi_setValueNode(nullptr, nullptr, 0, h, scriptH, kidsH, QE_JF_FIELD, 0);
        EXPECT_TRUE(log->has("names no live")) << h;
    }
    // A node handle where a field or value is expected.
    EXPECT_EQ(native_dazu_diri_QeApi_getValue(nullptr, nullptr, 0, transformH, QE_JF_FIELD), 0.0);
    EXPECT_FALSE(native_dazu_diri_QeApi_getValueBool(nullptr, nullptr, transformH, QE_JF_FIELD));
    EXPECT_EQ(native_dazu_diri_QeApi_getValueString(nullptr, nullptr, transformH, QE_JF_FIELD),
              nullptr);
    EXPECT_EQ(native_dazu_diri_QeApi_getFieldSize(nullptr, nullptr, transformH, QE_JF_FIELD), 0);
    native_dazu_diri_QeApi_setValueValue(nullptr, nullptr, qeGEsfInt32, 1.0, transformH,
                                         transformH, QE_JF_FIELD);
    // A field of another Script than the node named.
    native_dazu_diri_QeApi_setValueValue(nullptr, nullptr, qeGEsfInt32, 1.0, transformH, countH,
                                         QE_JF_FIELD);
    // The type given matches count, so the mismatch between the Transform and the field's Script
    // is what gets this call refused.
    EXPECT_TRUE(log->has("is not the Script of field"));
    // None of the refused setters above may have reached the Transform.
    EXPECT_TRUE(at(0, 0, 0));
}

} // namespace
