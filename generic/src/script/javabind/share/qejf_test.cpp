// Tests of the Java runtime wrappers on a real Java virtual machine, through
// the browser's operation table: constructors, calls, strings, arrays by
// element code, and exceptions.
#include "jvmtest_fake.h"
#include "qealloc.h"
#include "qejf.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Runs each test on a Java thread of the one virtual machine that the whole process shares, so a
// test must leave no exception behind for the next.
struct Wrappers : ::testing::Test {
    JRIEnv *env = nullptr;
    void SetUp() override {
        // The skip returns from SetUp() with env still null, which is why TearDown() tests env
        // before using it.
        if (!qeTestStartJava()) GTEST_SKIP() << "no Java virtual machine";
        qeTestUseJava(true);
        env = qeJFgetEnv();
        ASSERT_NE(env, nullptr);
    }
    void TearDown() override {
        if (env) {
            EXPECT_EQ(jriCall<JRI_ExceptionOccurred>(env), nullptr) << "left pending";
        }
        qeTestUseJava(false);
    }
    jref str(const char *s) { return qeJFnewString(env, s, static_cast<int>(std::strlen(s))); }
    // Takes the word a call returned and reads it as a string. A null one becomes "(null)", so a
    // failed call shows up as a readable mismatch.
    std::string text(JRIWord s) {
        char *copy = qeJFgetStringCopy(env, reinterpret_cast<jref>(s));
        std::string out = copy ? copy : "(null)";
        qeFree(copy);
        return out;
    }
    // The words follow the signature: the string, 1 for the boolean and 42 for the int, which the
    // tests read back through getText and the number field.
    jref probe() {
        return qeJFnewObject3(env, "dazu/test/Probe", nullptr, "(Ljava/lang/String;ZI)",
                              reinterpret_cast<JRIWord>(str("made")), 1, 42);
    }
};

TEST_F(Wrappers, AConstructorIsLookedUpWithVAppendedToItsArguments) {
    jref p = probe();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(text(qeJFcallMethod0(env, p, "getText", "()Ljava/lang/String;")), "made");
    jref clazz = jriCall<JRI_GetObjectClass>(env, p);
    JRIFieldID number = jriCall<JRI_GetFieldID>(env, clazz, "number", "I");
    // 42 was the third word, so this shows that words beyond the first reach the constructor in
    // their places.
    EXPECT_EQ(jriCall<JRI_GetFieldInt>(env, p, number), 42);
    // The class given instead of its name, and constructors it does not have.
    EXPECT_NE(qeJFnewObject3(env, nullptr, clazz, "(Ljava/lang/String;ZI)", 0, 0, 7), nullptr);
    // Here the class exists but has no constructor (I)V; in the next check the class itself is
    // missing. Both give null.
    EXPECT_EQ(qeJFnewObject1(env, "dazu/test/Probe", nullptr, "(I)", 1), nullptr);
    EXPECT_EQ(qeJFnewObject0(env, "dazu/test/NoSuchClass", nullptr), nullptr);
}

TEST_F(Wrappers, MethodsAreCalledByNameWithTheirWords) {
    jref p = probe();
    // Each argument fills a decimal place of its own, so a lost word shows in the sum: without the
    // 20 it would be 4301.
    EXPECT_EQ(qeJFcallMethod4(env, p, "sum4", "(IIII)I", 1, 20, 300, 4000), 4321);
    EXPECT_EQ(
        text(qeJFcallMethod2(env, str("walking"), "substring", "(II)Ljava/lang/String;", 1, 4)),
        "alk");
    // Classes by name; a missing one is null and leaves nothing pending.
    jref probeClass = qeJFfindClass(env, "dazu/test/Probe");
    ASSERT_NE(probeClass, nullptr);
    jref made = qeJFnewObject3(env, nullptr, probeClass, "(Ljava/lang/String;ZI)",
                               reinterpret_cast<JRIWord>(str("found")), 0, 1);
    EXPECT_EQ(text(qeJFcallMethod0(env, made, "getText", "()Ljava/lang/String;")), "found");
    EXPECT_EQ(qeJFfindClass(env, "no/Such"), nullptr);
    // The negative number checks that a word keeps its sign on the way to an int parameter. The
    // unused words are passed as 0.
    EXPECT_EQ(text(qeJFcallStaticMethod4(env, "java/lang/Integer", "toString",
                                         "(I)Ljava/lang/String;", -17, 0, 0, 0)),
              "-17");
    EXPECT_EQ(qeJFcallStaticMethod4(env, "java/lang/Math", "abs", "(I)I", -9, 0, 0, 0), 9);
    // Missing methods and classes answer 0 and raise nothing.
    EXPECT_EQ(qeJFcallMethod1(env, p, "noSuchMethod", "(I)I", 1), 0);
    EXPECT_EQ(qeJFcallStaticMethod4(env, "no/Such", "m", "()V", 0, 0, 0, 0), 0);
    // 0 stands for a missing method here, where the runtime itself would say -1.
    EXPECT_EQ(qeJFgetMethodID(env, p, "noSuchMethod", "()V"), 0);
    EXPECT_GT(qeJFgetMethodID(env, p, "getText", "()Ljava/lang/String;"), 0);
    // A double is cut to an int, saturating rather than overflowing.
    struct Cut {
        double d;     // passed
        // Both fractions are cut toward zero, the two huge values stop at the ends of the int
        // range, and NaN becomes 0. The echo method returns the int it received.
        JRIWord want; // the int the method saw
    } cuts[] = {{2.9, 2}, {-2.9, -2}, {1e20, INT32_MAX}, {-1e20, INT32_MIN}, {NAN, 0}};
    for (const Cut &c : cuts)
        EXPECT_EQ(qeJFcallMethodDouble(env, p, "echo", "(I)I", c.d), c.want) << c.d;
}

TEST_F(Wrappers, ACallOnNothingIsLoggedAndAnswersZero) {
    TestLog log;
    EXPECT_EQ(qeJFcallMethod0(env, nullptr, "toString", "()Ljava/lang/String;"), 0);
    EXPECT_TRUE(log.has("can't get class block"));
    // The one-argument form fails just as the call above did but writes no line, so the count
    // below stays at 1.
    EXPECT_EQ(qeJFcallMethod1(env, nullptr, "equals", "(Ljava/lang/Object;)Z", 0), 0);
    EXPECT_EQ(log.lines().size(), 1u); // only the first and fourth forms log
}

TEST_F(Wrappers, AThrownExceptionIsDescribedAndCleared) {
    struct Case {
        const char *input; // the string parsed
        JRIWord want;      // the plain result
        bool described;    // an exception was printed
    } cases[] = {{"42", 42, false}, {"x", 0, true}};
    // Descriptions of exceptions go to the standard error stream, so each call runs between
    // capture and release. "42" must print nothing, while "x" must print the exception's name and
    // still answer a plain 0.
    for (const Case &c : cases) {
        ::testing::internal::CaptureStderr();
        JRIWord got =
            qeJFcallStaticMethod4(env, "java/lang/Integer", "parseInt", "(Ljava/lang/String;)I",
                                  reinterpret_cast<JRIWord>(str(c.input)), 0, 0, 0);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(got, c.want) << c.input;
        EXPECT_EQ(err.find("java.lang.NumberFormatException") != std::string::npos, c.described)
            << err;
        // The wrapper has to clear what it described; otherwise the exception would still be
        // pending in the next round.
        EXPECT_EQ(jriCall<JRI_ExceptionOccurred>(env), nullptr) << c.input;
    }
    ::testing::internal::CaptureStderr();
    // The same through an instance method, which takes callWith() instead of the static path.
    EXPECT_EQ(qeJFcallMethod1(env, probe(), "fail", "(I)I", 5), 0);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("probe failure 5"), std::string::npos);
}

TEST_F(Wrappers, ThrowNewRaisesUntilChecked) {
    qeJFthrowNew(env, "java/lang/IllegalStateException", "boom");
    // Raising through the wrapper only marks the exception as pending; nothing is printed until
    // the check below.
    ASSERT_NE(jriCall<JRI_ExceptionOccurred>(env), nullptr);
    ::testing::internal::CaptureStderr();
    qeJFcheckException();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("boom"), std::string::npos);
    // With no such class there is nothing to throw, and the failed lookup must not leave an
    // exception of its own.
    qeJFthrowNew(env, "no/such/Exception", "lost");
    EXPECT_EQ(jriCall<JRI_ExceptionOccurred>(env), nullptr);
}

TEST_F(Wrappers, StringsKeepTheirBytes) {
    const char utf8[] = "h\xc3\xa9llo w\xc3\xb6rld";
    // The length counts bytes, not characters: h, two bytes for é, l, l, o and the space make 7.
    // The source runs on after them, so the length alone ends the string.
    jref s = qeJFnewString(env, utf8, 7); // "héllo " cut at 7 bytes
    EXPECT_EQ(text(reinterpret_cast<JRIWord>(s)), std::string(utf8, 7));
    EXPECT_EQ(qeJFgetStringCopy(env, nullptr), nullptr);
}

TEST_F(Wrappers, ArraysHaveTheLengthsOfTheirElementCodes) {
    struct Case {
        int code;  // element code
        int bytes; // the runtime's length of 3 elements, in bytes
    } cases[] = {
        {QE_JF_INT, 12}, {QE_JF_CHAR, 6}, {QE_JF_FLOAT, 12}, {QE_JF_DOUBLE, 24}, {QE_JF_BYTE, 3}};
    for (const Case &c : cases) {
        jref a = qeJFnewArray(env, c.code, nullptr, 3);
        ASSERT_NE(a, nullptr) << c.code;
        // The runtime answers in bytes and the wrapper in elements: 3 doubles are 24 bytes there
        // and 3 here.
        EXPECT_EQ(jriCall<JRI_GetScalarArrayLength>(env, a), c.bytes) << c.code;
        EXPECT_EQ(qeJFgetArrayLength(env, a, c.code), 3) << c.code;
    }
    // Code 6 has no element letter, so it cannot make an array; it can only measure one, as the 24
    // bytes of doubles below, which are 3 units.
    EXPECT_EQ(qeJFnewArray(env, QE_JF_UNITS8, nullptr, 3), nullptr);
    jref doubles = qeJFnewArray(env, QE_JF_DOUBLE, nullptr, 3);
    EXPECT_EQ(qeJFgetArrayLength(env, doubles, QE_JF_UNITS8), 3);
    jref strings = qeJFnewArray(env, QE_JF_OBJECT, "java/lang/String", 4);
    EXPECT_EQ(qeJFgetArrayLength(env, strings, QE_JF_OBJECT), 4);
    EXPECT_EQ(qeJFnewArray(env, QE_JF_OBJECT, "no/Such", 4), nullptr);
}

TEST_F(Wrappers, ElementsAreWrittenAndReadInPlaceButNeverOutside) {
    TestLog log;
    int32_t i = -123456;
    uint16_t c = 0x263A;
    float f = 2.5f;
    double d = -1.0e300;
    int8_t b = -7;
    struct Case {
        int code;          // element code
        const void *value; // the value written at index 1
        size_t size;       // its bytes
    } cases[] = {{QE_JF_INT, &i, 4},
                 {QE_JF_CHAR, &c, 2},
                 {QE_JF_FLOAT, &f, 4},
                 {QE_JF_DOUBLE, &d, 8},
                 {QE_JF_BYTE, &b, 1}};
    // Each type gets an array of 2, written at index 1 and then tried at 2 and -1, so both ends of
    // the range are covered at every width.
    for (const Case &k : cases) {
        jref a = qeJFnewArray(env, k.code, nullptr, 2);
        qeJFsetArrayElement(env, a, k.code, 1, k.value);
        qeJFsetArrayElement(env, a, k.code, 2, k.value);  // past the end: refused
        qeJFsetArrayElement(env, a, k.code, -1, k.value); // before the start: refused
        // 0xEE differs from the zeros of a new array, so a buffer that was not written can be told
        // from one that was.
        unsigned char out[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        qeJFgetArrayElement(env, a, k.code, 1, out);
        EXPECT_EQ(std::memcmp(out, k.value, k.size), 0) << k.code;
        unsigned char untouched[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        qeJFgetArrayElement(env, a, k.code, 2, untouched);
        EXPECT_EQ(untouched[0], 0xEE) << k.code;
        qeJFgetArrayElement(env, a, k.code, 0, out);
        EXPECT_EQ(out[0], 0) << k.code; // the neighbour was not written
    }
    EXPECT_TRUE(log.has("index 2 is outside the array"));
    jref strings = qeJFnewArray(env, QE_JF_OBJECT, "java/lang/String", 2);
    jref s = str("kept");
    // The address of the reference is passed, since value points to the element for objects just
    // as for scalars.
    qeJFsetArrayElement(env, strings, QE_JF_OBJECT_REF, 1, &s);
    qeJFsetArrayElement(env, strings, QE_JF_OBJECT, 5, &s);
    jref got = nullptr;
    qeJFgetObjectArrayElement(env, strings, 1, &got);
    EXPECT_EQ(text(reinterpret_cast<JRIWord>(got)), "kept");
    // A marker that is only compared, never used as an object; a refused read has to leave it as
    // it is.
    jref none = reinterpret_cast<jref>(0x1);
    qeJFgetObjectArrayElement(env, strings, 9, &none);
    EXPECT_EQ(none, reinterpret_cast<jref>(0x1));
}

TEST_F(Wrappers, ACopyIntoAByteArrayStopsAtItsEnd) {
    jref a = qeJFnewArray(env, QE_JF_BYTE, nullptr, 4);
    const char source[] = "abcdefgh";
    // 8 bytes are offered to an array of 4: the copy must stop after "abcd", which the loop reads
    // back one by one.
    qeJFcopyToByteArray(env, a, source, 8);
    char out[2] = {};
    for (int k = 0; k < 4; ++k) {
        qeJFgetArrayElement(env, a, QE_JF_BYTE, k, out);
        EXPECT_EQ(out[0], source[k]);
    }
}

} // namespace
