// qejf.cpp: the Java runtime wrappers, every call made through the operation
// table of the environment.
//
// Each wrapper frames the local references it makes along the way (classes it
// looked up, objects of the call) and keeps only its result, so that a thread
// calling Java in a loop does not gather references without end.
#include "qejf.h"

#include "message.h"
#include "qealloc.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Holds the function that finds an environment, not an environment, since the answer depends on
// the thread that asks.
std::atomic<JRIEnv *(*)()> envSource{nullptr}; // read by every thread

// An element code of arrays.
struct ElementKind {
    int code;           // QeJFElement
    const char *letter; // signature of a scalar element, null for objects
    int width;          // bytes per element (scalar codes and code 6)
};
// A null letter keeps a code away from the byte copies. Code 6 has a width but no letter, so it
// can measure an array and do nothing else.
const ElementKind elementKinds[] = {
    {QE_JF_OBJECT, nullptr, 0},     {QE_JF_INT, "I", 4},
    {QE_JF_CHAR, "C", 2},           {QE_JF_FLOAT, "F", 4},
    {QE_JF_OBJECT_REF, nullptr, 0}, {QE_JF_DOUBLE, "D", 8},
    {QE_JF_UNITS8, nullptr, 8},     {QE_JF_BYTE, "B", 1},
};

const ElementKind *kindOf(int code) {
    for (const ElementKind &k : elementKinds)
        if (k.code == code) return &k;
    return nullptr;
}

bool isObjectCode(int code) {
    return code == QE_JF_OBJECT || code == QE_JF_OBJECT_REF;
}

// The kind of a code whose elements are read and written as bytes, else null.
const ElementKind *scalarKindOf(int code) {
    const ElementKind *k = kindOf(code);
    return k && k->letter ? k : nullptr;
}

// True when the signature's result is an object or an array.
bool returnsObject(const char *sig) {
    // The result type follows the last ')'. "(II)Ljava/lang/String;" gives 'L' and "(I)[I" gives
    // '[', both references; "(Ljava/lang/String;)I" gives 'I', a plain number. A null signature
    // counts as a plain number.
    const char *close = sig ? std::strrchr(sig, ')') : nullptr;
    return close && (close[1] == 'L' || close[1] == '[');
}

// Pops a frame pushed by the caller, keeping result when it is a reference.
JRIWord popKeeping(JRIEnv *env, bool pushed, JRIWord result, bool isReference) {
    // Without a frame of its own the result already belongs to the caller's frame, and a pop here
    // would take away a frame that somebody else pushed.
    if (!pushed) return result;
    // The pop ends every local reference made in the frame, result included, and hands back a
    // fresh one valid in the frame below. From here on only kept may be used. A number must not be
    // passed as if it were a reference, so null goes in its place.
    jref kept =
        jriCall<JRI_PopLocalFrame>(env, isReference ? reinterpret_cast<jref>(result) : nullptr);
    return isReference ? reinterpret_cast<JRIWord>(kept) : result;
}

bool pushFrame(JRIEnv *env, int capacity = 16) {
    return jriCall<JRI_PushLocalFrame>(env, capacity) == 0;
}

// The words of a call, missing ones 0.
struct Words {
    // Callers write {{a1}} or {{a1, a2}}; aggregate initialisation sets the rest to 0, so the
    // runtime calls can pass four words whatever the method takes.
    JRIWord a[4]; // the arguments in order
};

// Shared by the four constructor wrappers. A class that is given wins over the name, which may
// then be null. A missing class or constructor leaves object null, and the frame is popped all the
// same. An exception thrown by the constructor is not checked here.
jref newObjectWith(JRIEnv *env, const char *className, jref clazz, const char *argSig,
                   const Words &w) {
    if (!env) return nullptr;
    bool pushed = pushFrame(env);
    jref c = clazz ? clazz : jriCall<JRI_FindClass>(env, className);
    jref object = nullptr;
    if (c) {
        // "(I)" becomes "(I)V", and a null argSig becomes "()V".
        std::string sig = qeFormat("%sV", argSig ? argSig : "()");
        JRIMethodID ctor = jriCall<JRI_GetMethodID>(env, c, "<init>", sig.c_str());
        if (ctor != -1)
            object = jriCall<JRI_NewObject>(env, c, ctor, w.a[0], w.a[1], w.a[2], w.a[3]);
    }
    return reinterpret_cast<jref>(popKeeping(env, pushed, reinterpret_cast<JRIWord>(object), true));
}

// Shared by the instance method wrappers. The method is looked up anew on the object's own class
// at each call, so nothing is cached between calls. logNoClass decides whether a call without a
// class, as on a null object, leaves a log line; the answer is 0 either way.
JRIWord callWith(JRIEnv *env, jref object, const char *name, const char *sig, bool logNoClass,
                 const Words &w) {
    if (!env) return 0;
    bool pushed = pushFrame(env);
    JRIWord result = 0;
    jref clazz = jriCall<JRI_GetObjectClass>(env, object);
    if (!clazz) {
        if (logNoClass) qeLogWarning("%s", "can't get class block");
        // This early way out must pop the frame as well, or each failed call would leave one
        // behind.
        return popKeeping(env, pushed, 0, false);
    }
    JRIMethodID id = jriCall<JRI_GetMethodID>(env, clazz, name, sig);
    if (id != -1) {
        result = jriCall<JRI_CallMethod>(env, object, id, w.a[0], w.a[1], w.a[2], w.a[3]);
        // The check asks qeJFgetEnv() for the environment and does not use env, so env must be the
        // calling thread's own and the source must be set for an exception to be cleared.
        qeJFcheckException();
    }
    return popKeeping(env, pushed, result, returnsObject(sig));
}

// The array's byte length, when index names an element of width bytes in it.
bool scalarIndexFits(JRIEnv *env, jref array, int index, int width) {
    int32_t bytes = jriCall<JRI_GetScalarArrayLength>(env, array);
    // Compares the end of the element with the byte length. In an array of 2 ints, 8 bytes, index
    // 1 ends at (1 + 1) * 4 = 8 and fits; index 2 would end at 12 and does not.
    return index >= 0 && static_cast<int64_t>(index + 1) * width <= bytes;
}

// Object arrays report their length in elements, so no width comes into it.
bool objectIndexFits(JRIEnv *env, jref array, int index) {
    return index >= 0 && index < jriCall<JRI_GetObjectArrayLength>(env, array);
}

void refuseIndex(const char *function, int index) {
    qeLogWarning("%s : index %d is outside the array.", function, index);
}

// A double cut to a 32-bit integer without leaving the integer's range.
int32_t truncated(double d) {
    // NaN compares false with everything, so it would pass both range tests below and reach a cast
    // that is undefined for it. In range the cast drops the fraction: 2.9 gives 2 and -2.9 gives
    // -2, while 1e20 stops at INT32_MAX.
    if (std::isnan(d)) return 0;
    if (d >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    if (d <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    return static_cast<int32_t>(d);
}

} // namespace

void qeJFsetEnvSource(JRIEnv *(*source)()) {
    envSource.store(source);
}

QeJFEnvSource qeJFenvSourceInForce() {
    return envSource.load();
}

JRIEnv *qeJFgetEnv() {
    // Loaded once into a local, so that the pointer tested is the pointer called even when another
    // thread changes the source in between.
    JRIEnv *(*source)() = envSource.load();
    return source ? source() : nullptr;
}

jref qeJFfindClass(JRIEnv *env, const char *className) {
    return env ? jriCall<JRI_FindClass>(env, className) : nullptr;
}

jref qeJFnewObject0(JRIEnv *env, const char *className, jref clazz) {
    return newObjectWith(env, className, clazz, "()", {});
}

jref qeJFnewObject1(JRIEnv *env, const char *className, jref clazz, const char *argSig,
                    JRIWord a1) {
    jref object = newObjectWith(env, className, clazz, argSig, {{a1}});
    // Of the four constructor wrappers only this one describes and clears an exception. After the
    // others it is still pending, and the caller has to call qeJFcheckException().
    qeJFcheckException();
    return object;
}

jref qeJFnewObject2(JRIEnv *env, const char *className, jref clazz, const char *argSig, JRIWord a1,
                    JRIWord a2) {
    return newObjectWith(env, className, clazz, argSig, {{a1, a2}});
}

jref qeJFnewObject3(JRIEnv *env, const char *className, jref clazz, const char *argSig, JRIWord a1,
                    JRIWord a2, JRIWord a3) {
    return newObjectWith(env, className, clazz, argSig, {{a1, a2, a3}});
}

JRIWord qeJFcallMethod0(JRIEnv *env, jref object, const char *name, const char *sig) {
    return callWith(env, object, name, sig, true, {});
}

JRIWord qeJFcallMethod1(JRIEnv *env, jref object, const char *name, const char *sig, JRIWord a1) {
    return callWith(env, object, name, sig, false, {{a1}});
}

JRIWord qeJFcallMethod2(JRIEnv *env, jref object, const char *name, const char *sig, JRIWord a1,
                        JRIWord a2) {
    return callWith(env, object, name, sig, false, {{a1, a2}});
}

JRIWord qeJFcallMethod3(JRIEnv *env, jref object, const char *name, const char *sig, JRIWord a1,
                        JRIWord a2, JRIWord a3) {
    return callWith(env, object, name, sig, true, {{a1, a2, a3}});
}

JRIWord qeJFcallMethod4(JRIEnv *env, jref object, const char *name, const char *sig, JRIWord a1,
                        JRIWord a2, JRIWord a3, JRIWord a4) {
    return callWith(env, object, name, sig, false, {{a1, a2, a3, a4}});
}

JRIWord qeJFcallMethodDouble(JRIEnv *env, jref object, const char *name, const char *sig,
                             double d) {
    // The cut value travels as an ordinary integer word, so sig must name an int parameter, as
    // "(I)I" does.
    return qeJFcallMethod1(env, object, name, sig, truncated(d));
}

JRIWord qeJFcallStaticMethod4(JRIEnv *env, const char *className, const char *name, const char *sig,
                              JRIWord a1, JRIWord a2, JRIWord a3, JRIWord a4) {
    if (!env) return 0;
    bool pushed = pushFrame(env);
    JRIWord result = 0;
    jref clazz = jriCall<JRI_FindClass>(env, className);
    // A missing class and a missing method both end as -1, so a single test below skips the call
    // and leaves the result 0.
    JRIMethodID id = clazz ? jriCall<JRI_GetStaticMethodID>(env, clazz, name, sig) : -1;
    if (id != -1) {
        result = jriCall<JRI_CallStaticMethod>(env, clazz, id, a1, a2, a3, a4);
        qeJFcheckException();
    }
    return popKeeping(env, pushed, result, returnsObject(sig));
}

JRIMethodID qeJFgetMethodID(JRIEnv *env, jref object, const char *name, const char *sig) {
    if (!env) return 0;
    // The identifier is a number and no reference, so it outlives the frame that drops the class.
    QeJFLocalFrame frame(env);
    jref clazz = jriCall<JRI_GetObjectClass>(env, object);
    JRIMethodID id = clazz ? jriCall<JRI_GetMethodID>(env, clazz, name, sig) : -1;
    // The runtime says -1 for a missing method; callers of this wrapper test for 0.
    return id == -1 ? 0 : id;
}

jref qeJFnewString(JRIEnv *env, const char *chars, int length) {
    jref s = env ? jriCall<JRI_NewStringUTF>(env, chars, length) : nullptr;
    // A null env ends here as well. The null is still returned after the report, so callers must
    // be ready for it.
    if (!s) qeFatalError("%s : %s", "qeJFnewString()", "can't create java String");
    return s;
}

char *qeJFgetStringCopy(JRIEnv *env, jref string) {
    const char *chars = env ? jriCall<JRI_GetStringUTFChars>(env, string) : nullptr;
    // The caller gets a copy of its own, to be released with qeFree.
    return chars ? qeStrdup(chars) : nullptr;
}

void qeJFsetArrayElement(JRIEnv *env, jref array, int code, int index, const void *value) {
    if (!env || !array || !value) return;
    if (isObjectCode(code)) {
        if (!objectIndexFits(env, array, index)) return refuseIndex("qeJFsetArrayElement()", index);
        // For objects value is the address of a jref, not the jref itself. Both object codes are
        // handled alike.
        jriCall<JRI_SetObjectArrayElement>(env, array, index, *static_cast<const jref *>(value));
        return;
    }
    const ElementKind *k = scalarKindOf(code);
    if (!k) return;
    if (!scalarIndexFits(env, array, index, k->width))
        return refuseIndex("qeJFsetArrayElement()", index);
    auto *bytes = static_cast<char *>(jriCall<JRI_GetScalarArrayElements>(env, array));
    if (!bytes) return;
    // The offset is in bytes: index 1 of a double array starts at byte 8.
    std::memcpy(bytes + static_cast<size_t>(index) * k->width, value,
                static_cast<size_t>(k->width));
    // Ends the access begun above. The last argument is 1 in the wrappers that wrote to the
    // elements and 0 in those that only read; keep that difference when adding another.
    jriCall<JRI_ReleaseScalarArrayElements>(env, array, static_cast<void *>(bytes), 1);
}

// No frame is pushed here, so the reference stored in out belongs to the caller's frame and lasts
// as long as that does.
void qeJFgetObjectArrayElement(JRIEnv *env, jref array, int index, jref *out) {
    if (!env || !array || !out) return;
    if (!objectIndexFits(env, array, index))
        return refuseIndex("qeJFgetObjectArrayElement()", index);
    *out = jriCall<JRI_GetObjectArrayElement>(env, array, index);
}

void qeJFgetArrayElement(JRIEnv *env, jref array, int code, int index, void *out) {
    // Object codes have no scalar kind and return without a log line; qeJFgetObjectArrayElement()
    // reads those.
    const ElementKind *k = scalarKindOf(code);
    if (!env || !array || !out || !k) return;
    if (!scalarIndexFits(env, array, index, k->width))
        return refuseIndex("qeJFgetArrayElement()", index);
    auto *bytes = static_cast<char *>(jriCall<JRI_GetScalarArrayElements>(env, array));
    if (!bytes) return;
    std::memcpy(out, bytes + static_cast<size_t>(index) * k->width, static_cast<size_t>(k->width));
    jriCall<JRI_ReleaseScalarArrayElements>(env, array, static_cast<void *>(bytes), 0);
}

int qeJFgetArrayLength(JRIEnv *env, jref array, int code) {
    if (!env || !array) return 0;
    if (isObjectCode(code)) return jriCall<JRI_GetObjectArrayLength>(env, array);
    // Uses kindOf() and not scalarKindOf() so that code 6 is accepted: 24 bytes give 3 units. The
    // object codes, whose width is 0, have returned already, so the division below has a nonzero
    // divisor.
    const ElementKind *k = kindOf(code);
    if (!k) return 0;
    return jriCall<JRI_GetScalarArrayLength>(env, array) / k->width;
}

jref qeJFnewArray(JRIEnv *env, int code, const char *className, int count) {
    if (!env || count < 0) return nullptr;
    // Only code 0 makes object arrays. QE_JF_OBJECT_REF falls through to the scalar path and gets
    // null there.
    if (code == QE_JF_OBJECT) {
        bool pushed = pushFrame(env);
        std::string name = qeFormat("%s", className ? className : "");
        jref clazz = jriCall<JRI_FindClass>(env, name.c_str());
        jref array = clazz ? jriCall<JRI_NewObjectArray>(env, count, clazz, nullptr) : nullptr;
        return reinterpret_cast<jref>(
            popKeeping(env, pushed, reinterpret_cast<JRIWord>(array), true));
    }
    const ElementKind *k = scalarKindOf(code);
    // The byte length has to fit the runtime's 32-bit count, so the product is formed in 64 bits:
    // 300,000,000 doubles would need 2,400,000,000 bytes and are refused.
    if (!k || static_cast<int64_t>(count) * k->width > INT32_MAX) return nullptr;
    return jriCall<JRI_NewScalarArray>(env, count * k->width, k->letter, nullptr);
}

int qeJFreadArray(JRIEnv *env, jref array, int code, void *out, int count) {
    const ElementKind *k = scalarKindOf(code);
    if (!env || !array || !out || !k || count <= 0) return 0;
    // The runtime counts bytes, the caller elements. For an int array of 12 bytes room is 3, so a
    // request for 10 copies 3 and returns 3.
    int32_t room = jriCall<JRI_GetScalarArrayLength>(env, array) / k->width;
    int n = count < room ? count : room;
    if (n <= 0) return 0;
    auto *bytes = static_cast<char *>(jriCall<JRI_GetScalarArrayElements>(env, array));
    if (!bytes) return 0;
    std::memcpy(out, bytes, static_cast<size_t>(n) * static_cast<size_t>(k->width));
    jriCall<JRI_ReleaseScalarArrayElements>(env, array, static_cast<void *>(bytes), 0);
    return n;
}

// The mirror of qeJFreadArray(), with the same clamping. A short write is not logged, so the
// caller has to compare the returned count with its own.
int qeJFwriteArray(JRIEnv *env, jref array, int code, const void *source, int count) {
    const ElementKind *k = scalarKindOf(code);
    if (!env || !array || !source || !k || count <= 0) return 0;
    int32_t room = jriCall<JRI_GetScalarArrayLength>(env, array) / k->width;
    int n = count < room ? count : room;
    if (n <= 0) return 0;
    auto *bytes = static_cast<char *>(jriCall<JRI_GetScalarArrayElements>(env, array));
    if (!bytes) return 0;
    std::memcpy(bytes, source, static_cast<size_t>(n) * static_cast<size_t>(k->width));
    jriCall<JRI_ReleaseScalarArrayElements>(env, array, static_cast<void *>(bytes), 1);
    return n;
}

jref qeJFnewArrayOf(JRIEnv *env, int code, const void *source, int count) {
    const ElementKind *k = scalarKindOf(code);
    // A null source is accepted only with count 0, which makes an empty array.
    if (!env || !k || count < 0 || (count > 0 && !source)) return nullptr;
    if (static_cast<int64_t>(count) * k->width > INT32_MAX) return nullptr;
    return jriCall<JRI_NewScalarArray>(env, count * k->width, k->letter, source);
}

void qeJFcopyToByteArray(JRIEnv *env, jref array, const void *source, int byteCount) {
    if (!env || !array || !source || byteCount <= 0) return;
    int32_t room = jriCall<JRI_GetScalarArrayLength>(env, array);
    auto *bytes = static_cast<char *>(jriCall<JRI_GetScalarArrayElements>(env, array));
    if (!bytes) return;
    // Both sides are in bytes whatever the element type. 8 bytes for a 4-byte array copy 4, and
    // the cut is not reported.
    std::memcpy(bytes, source, static_cast<size_t>(byteCount < room ? byteCount : room));
    jriCall<JRI_ReleaseScalarArrayElements>(env, array, static_cast<void *>(bytes), 1);
}

// The exception stays pending after the return, until it is cleared or Java code receives it. No
// frame is pushed, so the class reference stays in the caller's.
void qeJFthrowNew(JRIEnv *env, const char *className, const char *message) {
    if (!env) return;
    jref clazz = jriCall<JRI_FindClass>(env, className);
    if (clazz) jriCall<JRI_ThrowNew>(env, clazz, message);
}

void qeJFcheckException() {
    JRIEnv *env = qeJFgetEnv();
    if (!env) return;
    // ExceptionOccurred returns a local reference to the exception; the frame drops it on both
    // ways out.
    QeJFLocalFrame frame(env);
    if (!jriCall<JRI_ExceptionOccurred>(env)) return;
    // Describing has to come before clearing, since afterwards there is no pending exception left
    // to print.
    jriCall<JRI_ExceptionDescribe>(env);
    jriCall<JRI_ExceptionClear>(env);
}

// A null e pushes nothing, which leaves pushed false and the destructor idle.
QeJFLocalFrame::QeJFLocalFrame(JRIEnv *e, int capacity)
    : env(e), pushed(e && pushFrame(e, capacity)) {}

QeJFLocalFrame::~QeJFLocalFrame() {
    // Null keeps nothing: a reference made inside the scope must not be used after it.
    if (pushed) jriCall<JRI_PopLocalFrame>(env, nullptr);
}
