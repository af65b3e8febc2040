// Tests of field values between VRML and Java on a real Java virtual machine:
// Java arrays, strings and node objects into field values and back, every
// read bounded by the Java array.
#include "funmf.h"
#include "jffield.h"
#include "jfhandle.h"
#include "jvmtest_fake.h"
#include "node.h"
#include "objext.h"
#include "qealloc.h"
#include "qeflags.h"
#include "qejf.h"
#include "qeobj.h"
#include "vrml.h"
#include "world.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>

namespace {

// A value as text: SF vectors "(1 2 3)", MF values "n:" then their elements,
// texts in quotes, nodes as their type ids.
std::string picture(int type, const void *value) {
    // A failed conversion becomes the word "none", so a table row can expect failure as text like
    // any other result.
    if (!value) return "none";
    std::ostringstream out;
    auto floats = [&out](const float *f, int k) {
        out << "(";
        for (int j = 0; j < k; ++j)
            out << (j ? " " : "") << f[j];
        out << ")";
    };
    // One view serves every MF type: only count and the values pointer are read through it, and
    // each case casts values to its real element type. For SF types mf points at something else
    // and must not be dereferenced.
    const auto *mf = static_cast<const QeMFValue<char> *>(value);
    switch (type) {
    case qeGEsfVec3f:
    case qeGEsfColor:
        floats(static_cast<const float *>(value), 3);
        break;
    case qeGEsfRotation:
        floats(static_cast<const float *>(value), 4);
        break;
    case qeGEsfString:
        out << '"' << static_cast<const char *>(value) << '"';
        break;
    case qeGEmfVec3f:
    case qeGEmfRotation:
    case qeGEmfVec2f: {
        // The number of floats in one value, so value i starts at float i * k: the third rotation
        // starts at float 8.
        int k = type == qeGEmfVec3f ? 3 : type == qeGEmfRotation ? 4 : 2;
        out << mf->count << ":";
        for (int i = 0; i < mf->count; ++i)
            floats(reinterpret_cast<const float *>(mf->values) + i * k, k);
        break;
    }
    case qeGEmfInt32:
        out << mf->count << ":";
        for (int i = 0; i < mf->count; ++i)
            out << " " << reinterpret_cast<const int32_t *>(mf->values)[i];
        break;
    case qeGEmfTime:
        out << mf->count << ":";
        for (int i = 0; i < mf->count; ++i)
            out << " " << reinterpret_cast<const double *>(mf->values)[i];
        break;
    case qeGEmfString:
        out << mf->count << ":";
        for (int i = 0; i < mf->count; ++i)
            out << " \"" << reinterpret_cast<char *const *>(mf->values)[i] << '"';
        break;
    // Each element is dereferenced for its type id, so this picture needs a value without null
    // nodes; the conversion from Java refuses null elements.
    case qeGEmfNode:
        out << mf->count << ":";
        for (int i = 0; i < mf->count; ++i)
            out << " " << static_cast<const QeNode *>(reinterpret_cast<void *const *>(mf->values)[i])->vrmlType;
        break;
    default:
        out << "type " << type;
    }
    return out.str();
}

// Each test runs inside one Java local frame, with a captured log and two nodes of different make:
// shape is a bare node, while tf() is the node embedded in a QeObj. TearDown releases them in an
// order that keeps env and the log usable until the last check.
struct FieldValues : ::testing::Test {
    JRIEnv *env = nullptr;
    std::unique_ptr<QeJFLocalFrame> frame; // the test thread never returns to Java
    std::unique_ptr<TestLog> log;
    QeWorld world{};           // holds the Transform object
    QeNode shape{};            // a Sphere
    QeObj *object = nullptr;   // a Transform: its records are objects

    void SetUp() override {
        // A skip here leaves env null. TearDown still runs after a skipped SetUp and takes the
        // null env as the sign that nothing was set up.
        if (!qeTestStartJava()) GTEST_SKIP() << "no Java virtual machine";
        qeTestUseJava(true);
        env = qeJFgetEnv();
        ASSERT_NE(env, nullptr);
        frame = std::make_unique<QeJFLocalFrame>(env);
        log = std::make_unique<TestLog>();
        qeSetFlagById(QE_FLAG_WARNING);
        qeGFinitQeNode(&shape, qeGEvrmlSphere, nullptr);
        ASSERT_EQ(qeNewQeObj(&world, &object, 1), 0);
        object->node.vrmlType = qeGEvrmlTransform;
    }
    QeNode &tf() { return object->node; }
    void TearDown() override {
        if (!env) return;
        qeGFclearQeNode(&shape);
        qeDeleteQeObj(object);
        // Asked after the nodes are gone, so a Java exception left by the test body or by the
        // clearing fails the test instead of leaking into the next one.
        EXPECT_EQ(jriCall<JRI_ExceptionOccurred>(env), nullptr) << "left pending";
        log.reset();
        // The frame goes while Java is still in use; only after that is Java switched off for the
        // tests that follow.
        frame.reset();
        qeResetFlags();
        qeTestUseJava(false);
    }
    // A static method of the probe class taking up to two ints.
    jref probe(const char *name, const char *sig, JRIWord a = 0, JRIWord b = 0) {
        // The call passes four argument words and returns one; unused arguments go as 0 and the
        // word is read back as an object reference.
        return reinterpret_cast<jref>(
            qeJFcallStaticMethod4(env, "dazu/test/FieldProbe", name, sig, a, b, 0, 0));
    }
    // Gives the name as Java spells it at run time, with dots: an object made from "qe/Shape"
    // answers "qe.Shape", and an array of float arrays "[[F".
    std::string classOf(jref object) {
        auto name = reinterpret_cast<jref>(qeJFcallStaticMethod4(
            env, "dazu/test/FieldProbe", "classOf", "(Ljava/lang/Object;)Ljava/lang/String;",
            reinterpret_cast<JRIWord>(object), 0, 0, 0));
        char *copy = qeJFgetStringCopy(env, name);
        std::string out = copy ? copy : "(null)";
        qeFree(copy);
        return out;
    }
    jref element(jref array, int i) {
        // Stays null when the read fails, so a caller sees a failed read and a null element alike.
        jref e = nullptr;
        qeJFgetObjectArrayElement(env, array, i, &e);
        return e;
    }
    // A record keeps one handle for its lifetime, so asking again gives the number that a Java
    // object made earlier for the node already holds.
    int32_t handle(QeNode *n) { return qeJFrecordHandle(n, QE_JF_HANDLE_NODE, nullptr); }
};

// Each row has the probe class build a Java object, converts it to a field value and compares the
// value's picture with the expected text. Only whole values count: seven floats read as MFVec3f
// give two vectors and the seventh is dropped.
TEST_F(FieldValues, JavaObjectsBecomeFieldValuesBoundedByTheirArrays) {
    const char *objectOf = "(II)Ljava/lang/Object;";
    const char *none = "()Ljava/lang/Object;";
    struct Case {
        const char *maker; // the probe's method
        const char *sig;   // its signature
        JRIWord a, b;      // its arguments
        int type;          // converted as
        int nested;        // per-value arrays
        // For a flat array it counts floats: 4 of six floats hold one whole SFVec3f. For nested
        // arrays it counts the inner arrays: 9 asked of three rotations gives all three, where
        // nine floats would make only two.
        int count;         // -1: the whole array
        // "none" and "0:" differ: the first is a null result, the second a real MF value without
        // elements, as when an object that is no array is read as MFVec3f.
        std::string want;  // the value's picture
    } cases[] = {
        {"flat", "(I)Ljava/lang/Object;", 7, 0, qeGEmfVec3f, 0, -1, "2:(1 2 3)(4 5 6)"},
        {"flat", "(I)Ljava/lang/Object;", 6, 0, qeGEmfVec3f, 0, 10, "2:(1 2 3)(4 5 6)"},
        {"flat", "(I)Ljava/lang/Object;", 6, 0, qeGEmfVec3f, 0, 4, "1:(1 2 3)"},
        {"nested", objectOf, 3, 4, qeGEmfRotation, 1, -1,
         "3:(1 2 3 4)(11 12 13 14)(21 22 23 24)"},
        {"nested", objectOf, 3, 4, qeGEmfRotation, 1, 9, "3:(1 2 3 4)(11 12 13 14)(21 22 23 24)"},
        {"nestedWithNull", none, 0, 0, qeGEmfRotation, 1, -1, "none"},
        {"nestedShort", none, 0, 0, qeGEmfRotation, 1, -1, "none"},
        {"strings", none, 0, 0, qeGEmfString, 0, -1, "3: \"a\" \"\" \"c\""},
        {"ints", none, 0, 0, qeGEmfInt32, 0, -1, "3: 1 -2 3"},
        {"doubles", none, 0, 0, qeGEmfTime, 0, -1, "2: 0.5 1e+10"},
        {"flat", "(I)Ljava/lang/Object;", 4, 0, qeGEsfRotation, 0, -1, "(1 2 3 4)"},
        {"flat", "(I)Ljava/lang/Object;", 2, 0, qeGEsfVec3f, 0, -1, "none"},
        {"text", none, 0, 0, qeGEsfString, 0, -1, "\"text\""},
        {"notAnArray", none, 0, 0, qeGEmfVec3f, 1, -1, "0:"},
        {"notAnArray", none, 0, 0, qeGEsfString, 0, -1, "none"},
        {"ints", none, 0, 0, qeGEmfString, 0, -1, "0:"},
        {"flat", "(I)Ljava/lang/Object;", 3, 0, qeGEsfFloat, 0, -1, "none"},
        {"ints", none, 0, 0, qeGEmfBool, 0, -1, "none"},
    };
    for (const Case &c : cases) {
        // A frame for each row releases its Java references before the next row starts.
        QeJFLocalFrame inner(env);
        jref object = probe(c.maker, c.sig, c.a, c.b);
        // Checked first because a null object also converts to null, and the rows that expect
        // "none" would then pass without testing anything.
        ASSERT_NE(object, nullptr) << c.maker;
        void *value = qeJFallocqeObject(c.type, object, c.nested, c.count);
        EXPECT_EQ(picture(c.type, value), c.want) << c.maker << " as " << c.type;
        // Runs for the "none" rows too, so freeing has to accept a null value.
        qeJFfreeFieldValue(c.type, value);
    }
    EXPECT_EQ(qeJFallocqeObject(qeGEmfVec3f, nullptr, 0, -1), nullptr);
}

// The picture shows type ids in array order, so 65 is the Sphere and 74 the Transform. Freeing the
// value leaves the nodes themselves alone: shape goes into the next array.
TEST_F(FieldValues, MFNodeElementsGiveTheirNodesAndANullElementFails) {
    jref nodes = probe("nodes", "(II)Ljava/lang/Object;", handle(&shape), handle(&tf()));
    void *value = qeJFallocqeObject(qeGEmfNode, nodes, 0, -1);
    EXPECT_EQ(picture(qeGEmfNode, value), "2: 65 74");
    qeJFfreeFieldValue(qeGEmfNode, value);
    jref withNull = probe("nodesWithNull", "(I)Ljava/lang/Object;", handle(&shape));
    EXPECT_EQ(qeJFallocqeObject(qeGEmfNode, withNull, 0, -1), nullptr);
    // A node deleted since: its handle names nothing any more.
    QeNode gone{};
    qeGFinitQeNode(&gone, qeGEvrmlBox, nullptr);
    // The array has to be made while the node still has its handle. Clearing the node afterwards
    // leaves Java holding a number that no longer leads to a node.
    jref stale = probe("nodes", "(II)Ljava/lang/Object;", handle(&shape), handle(&gone));
    qeGFclearQeNode(&gone);
    EXPECT_EQ(qeJFallocqeObject(qeGEmfNode, stale, 0, -1), nullptr);
    // The message counts elements from 0, so element 1 is the second one, the cleared node.
    EXPECT_TRUE(log->has("qeJFallocqeObject : element 1 of the MFNode is no node."));
}

TEST_F(FieldValues, FieldValuesBecomeJavaObjects) {
    QeSFColor colors[] = {{1, 0, 0}, {0, 0.5f, 1}};
    QeMFColor mfColor{};
    mfColor.count = 2;
    mfColor.values = colors;
    jref array = qeJFfieldToJavaObject(qeGEmfColor, &mfColor);
    // An MF vector value becomes an array with one float array per value, not one flat array.
    EXPECT_EQ(classOf(array), "[[F");
    EXPECT_EQ(qeJFgetArrayLength(env, array, QE_JF_OBJECT), 2);
    float second[3] = {};
    EXPECT_EQ(qeJFreadArray(env, element(array, 1), QE_JF_FLOAT, second, 3), 3);
    EXPECT_EQ(second[2], 1.0f);

    QeSFNode nodes[] = {&shape, &tf()};
    QeMFNode mfNode{};
    mfNode.count = 2;
    mfNode.values = nodes;
    jref nodeArray = qeJFfieldToJavaObject(qeGEmfNode, &mfNode);
    // The array is typed by vrml.Node, while each element has the class chosen for its own node.
    EXPECT_EQ(classOf(nodeArray), "[Lvrml.Node;");
    EXPECT_EQ(classOf(element(nodeArray, 0)), "qe.Shape");
    EXPECT_EQ(classOf(element(nodeArray, 1)), "qe.Transform");

    const char *texts[] = {"one", "two"};
    QeMFString mfString{};
    mfString.count = 2;
    mfString.values = const_cast<char **>(texts);
    EXPECT_EQ(classOf(qeJFfieldToJavaObject(qeGEmfString, &mfString)), "[Ljava.lang.String;");
    int32_t ints[] = {4, 5};
    QeMFInt32 mfInt{};
    mfInt.count = 2;
    mfInt.values = ints;
    EXPECT_EQ(classOf(qeJFfieldToJavaObject(qeGEmfInt32, &mfInt)), "[I");

    QeSFImage image{};
    // An image is refused with null and a log message; a null value gives null as well.
    EXPECT_EQ(qeJFfieldToJavaObject(qeGEsfImage, &image), nullptr);
    EXPECT_TRUE(log->has("sorry not support  SFImage"));
    EXPECT_EQ(qeJFfieldToJavaObject(qeGEmfVec3f, nullptr), nullptr);
}

TEST_F(FieldValues, FieldValuesAreWrittenIntoJavaArraysNeverPastTheirEnd) {
    QeSFVec3f values[] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    QeMFVec3f mf{};
    mf.count = 3;
    mf.values = values;
    jref small = probe("flat", "(I)Ljava/lang/Object;", 4); // room for one value and a bit
    EXPECT_EQ(qeJFsetFieldToJavaObj(qeGEmfVec3f, &mf, small, 0), 0);
    float got[4] = {};
    qeJFreadArray(env, small, QE_JF_FLOAT, got, 4);
    EXPECT_EQ(got[3], 4.0f);
    // Two inner arrays for three values: the third value has no place and is dropped, yet the call
    // still returns 0. The second inner array starts out as 11, 12, 13, so reading 4 there proves
    // the write.
    jref nested = probe("nested", "(II)Ljava/lang/Object;", 2, 3);
    EXPECT_EQ(qeJFsetFieldToJavaObj(qeGEmfVec3f, &mf, nested, 1), 0);
    qeJFreadArray(env, element(nested, 1), QE_JF_FLOAT, got, 3);
    EXPECT_EQ(got[0], 4.0f);

    QeSFImage image{};
    EXPECT_EQ(qeJFsetFieldToJavaObj(qeGEsfImage, &image, small, 0), -1);
    EXPECT_TRUE(log->has("sorry not support SFImage, please use qeJFsetImageToJavaObj()"));
    EXPECT_EQ(qeJFsetFieldToJavaObj(qeGEmfVec3f, &mf, nullptr, 0), -1);

    // MFNode: each node's element made by QeApi.newNodeByType with its type
    // name; a null node leaves its element as it was.
    QeSFNode nodes[] = {nullptr, &tf()};
    QeMFNode mfNode{};
    mfNode.count = 2;
    mfNode.values = nodes;
    // Both elements start as objects of the Sphere. The null node must leave element 0 a qe.Shape,
    // while element 1 has to turn into a qe.Transform.
    jref into = probe("nodes", "(II)Ljava/lang/Object;", handle(&shape), handle(&shape));
    EXPECT_EQ(qeJFsetFieldToJavaObj(qeGEmfNode, &mfNode, into, 0), 0);
    EXPECT_EQ(classOf(element(into, 0)), "qe.Shape");
    jref made = element(into, 1);
    EXPECT_EQ(classOf(made), "qe.Transform");
    // The new object carries the handle of the node in the field value, so Java reaches that node
    // and not a copy.
    EXPECT_EQ(qeJFcallMethod0(env, made, "qeObj", "()I"), handle(&tf()));
    char *type = qeJFgetStringCopy(
        env, reinterpret_cast<jref>(qeJFcallMethod0(env, made, "getType", "()Ljava/lang/String;")));
    EXPECT_STREQ(type, "Transform");
    qeFree(type);
}

TEST_F(FieldValues, NodesBecomeObjectsOfTheirClass) {
    QeWorld world{};
    QeObj *body = nullptr;
    ASSERT_EQ(qeNewQeObj(&world, &body, 1), 0);
    body->node.vrmlType = qeGEvrmlTransform;
    int kinematic = 1; // the body's record: only its presence counts here
    ASSERT_EQ(qeRegisterObjExtension(body, QE_EXT_KIN_BODY, &kinematic), 0);
    QeNode proto{}, group{}, odd{};
    qeGFinitQeNode(&proto, qeGEvrmlNone, nullptr);
    qeGFinitQeNode(&group, qeGEvrmlGroup, nullptr);
    qeGFinitQeNode(&odd, 99, nullptr);
    // tf() and body->node have the same type id and differ only in the registered extension, so
    // the pair shows that a kinematic body decides the class before the type does.
    struct Case {
        QeNode *node;     // handed to Java
        const char *want; // its object's class
    } cases[] = {{&tf(), "qe.Transform"}, {&body->node, "qe.Zodevozuzu"},
                 {&proto, "qe.Transform"},     {&group, "qe.Shape"},
                 {&shape, "qe.Shape"},         {&odd, "qe.Shape"}};
    for (const Case &c : cases) {
        jref object = qeJFallocJavaNodeInstance(c.node);
        EXPECT_EQ(classOf(object), c.want) << c.node->vrmlType;
        EXPECT_EQ(qeJFcallMethod0(env, object, "qeObj", "()I"), handle(c.node));
    }
    EXPECT_EQ(qeJFallocJavaNodeInstance(nullptr), nullptr);
    EXPECT_TRUE(log->has("qeJFallocJavaNodeInstance:null QeObj"));
    // The extension points at a local int, so it is taken off before the object is deleted.
    qeUnregisterObjExtension(body, QE_EXT_KIN_BODY);
    qeDeleteQeObj(body);
    // Clearing drops the handles made in the loop; otherwise they would go on naming these locals
    // after the test returns.
    for (QeNode *n : {&proto, &group, &odd})
        qeGFclearQeNode(n);
}

TEST_F(FieldValues, CountsAreThoseOfTheMFTypesWithAJavaForm) {
    QeSFBool bools[] = {1, 0};
    QeMFBool mfBool{};
    mfBool.count = 2;
    mfBool.values = bools;
    // Two booleans are present and the answer is still 0: MFBool is left out of the counted types.
    EXPECT_EQ(qeJFfieldValueCount(qeGEmfBool, &mfBool), 0);
    QeMFFloat mfFloat{};
    // values stays null, so the count has to come from the record alone.
    mfFloat.count = 5;
    EXPECT_EQ(qeJFfieldValueCount(qeGEmfFloat, &mfFloat), 5);
    EXPECT_EQ(qeJFfieldValueCount(qeGEmfFloat, nullptr), 0);
    // The type code decides: under an SF type the same record counts 0, although its count says 5.
    EXPECT_EQ(qeJFfieldValueCount(qeGEsfVec3f, &mfFloat), 0);
}

// A record's handle lives as long as the record: clearing a node drops it,
// and the values it owned go with it.
TEST(RecordHandles, GoWithTheirRecordAndOwner) {
    QeNode node{};
    qeGFinitQeNode(&node, qeGEvrmlTransform, nullptr);
    int32_t h = qeJFrecordHandle(&node, QE_JF_HANDLE_NODE, nullptr);
    EXPECT_EQ(qeJFrecordHandle(&node, QE_JF_HANDLE_NODE, nullptr), h); // one number a record
    float value = 0;
    // The float is a separate local, not part of the node. Only the owner passed here ties its
    // handle to the node's life.
    int32_t v = qeJFrecordHandle(&value, QE_JF_HANDLE_VALUE, &node, qeGEsfFloat);
    int type = 0;
    void *owner = nullptr;
    EXPECT_EQ(qeJFrecordOf(v, QE_JF_HANDLE_VALUE, &owner, &type), &value);
    EXPECT_EQ(owner, &node);
    EXPECT_EQ(type, qeGEsfFloat);
    // A handle answers only for the kind it was made with, so a node's number cannot be used to
    // reach a value.
    EXPECT_EQ(qeJFrecordOf(h, QE_JF_HANDLE_VALUE, nullptr), nullptr); // another kind
    // Clearing the owner ends both handles: the node's own and that of the value registered under
    // it.
    qeGFclearQeNode(&node);
    EXPECT_EQ(qeJFrecordOf(h, QE_JF_HANDLE_NODE, nullptr), nullptr);
    EXPECT_EQ(qeJFrecordOf(v, QE_JF_HANDLE_VALUE, nullptr), nullptr);
    // Asks without making a handle, where qeJFrecordHandle would register the record anew; 0 means
    // it has none.
    EXPECT_EQ(qeJFfindRecordHandle(&node, QE_JF_HANDLE_NODE), 0);
}

} // namespace
