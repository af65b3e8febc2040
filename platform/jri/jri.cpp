// jri.cpp: the operations of the Java runtime interface over JNI, and the
// table that addresses them by number.
//
// Method and field identifiers are positions (from 1, so that 0 is never one)
// in process-wide tables of JNI identifiers, one entry per distinct method
// however often it is looked up; a number the table does not hold is refused,
// never used. Lookups that fail
// answer null or -1 and leave no exception of their own behind; an exception
// that was pending before a lookup stays pending.
#include "jri.h"

#include "jvm.h"

#include <cstdarg>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

JNIEnv *jniOf(JRIEnv *env) {
    return reinterpret_cast<JriThreadEnv *>(env)->jni;
}

// A method as the table keeps it.
struct MethodEntry {
    jmethodID id;       // the JNI identifier
    std::string params; // one letter per parameter; 'L' for objects and arrays
    char result;        // the result letter, 'L' for objects and arrays
    bool isStatic;      // a static method
};

std::mutex idLock;                                   // guards the tables below
std::vector<MethodEntry> methods;                    // JRIMethodID n is methods[n - 1]
std::unordered_map<jmethodID, JRIMethodID> methodOf; // JNI identifier to index
std::vector<jfieldID> fields;                        // JRIFieldID n is fields[n - 1]
std::unordered_map<jfieldID, JRIFieldID> fieldOf;    // JNI identifier to index

// Reads one type of a signature at *p into its letter, moving past it.
bool readType(const char *&p, char *letter) {
    const char *start = p;
    while (*p == '[')
        ++p;
    if (*p == 'L') {
        p = std::strchr(p, ';');
        if (!p) return false;
    } else if (!*p || !std::strchr("ZBCSIJFDV", *p)) {
        return false;
    }
    *letter = (*start == '[' || *start == 'L') ? 'L' : *start;
    ++p;
    return true;
}

bool parseSignature(const char *sig, std::string *params, char *result) {
    if (!sig || *sig != '(') return false;
    const char *p = sig + 1;
    while (*p && *p != ')') {
        char letter = 0;
        if (!readType(p, &letter) || letter == 'V') return false;
        params->push_back(letter);
    }
    if (*p != ')') return false;
    ++p;
    return readType(p, result) && *p == '\0';
}

bool methodAt(JRIMethodID id, bool isStatic, MethodEntry *out) {
    std::lock_guard<std::mutex> hold(idLock);
    if (id < 1 || static_cast<size_t>(id) > methods.size()) return false;
    const MethodEntry &m = methods[static_cast<size_t>(id) - 1];
    if (m.isStatic != isStatic) return false;
    *out = m;
    return true;
}

jfieldID fieldAt(JRIFieldID id) {
    std::lock_guard<std::mutex> hold(idLock);
    if (id < 1 || static_cast<size_t>(id) > fields.size()) return nullptr;
    return fields[static_cast<size_t>(id) - 1];
}

// Keeps an exception pending before a lookup out of the lookup's way.
struct PendingKept {
    JNIEnv *e;        // the thread's environment
    jthrowable saved; // the exception pending before, or null
    explicit PendingKept(JNIEnv *env) : e(env), saved(env->ExceptionOccurred()) {
        if (saved) e->ExceptionClear();
    }
    ~PendingKept() {
        e->ExceptionClear(); // the lookup's own failure is no exception of the caller
        if (saved) e->Throw(saved);
    }
};

jref findClass(JRIEnv *env, int32_t, const char *name) {
    if (!name) return nullptr;
    JNIEnv *e = jniOf(env);
    PendingKept keep(e);
    return e->FindClass(name);
}

int32_t throwNew(JRIEnv *env, int32_t, jref clazz, const char *message) {
    if (!clazz) return -1;
    return jniOf(env)->ThrowNew(static_cast<jclass>(clazz), message) == 0 ? 0 : -1;
}

jref exceptionOccurred(JRIEnv *env, int32_t) {
    return jniOf(env)->ExceptionOccurred();
}

void exceptionDescribe(JRIEnv *env, int32_t) {
    jniOf(env)->ExceptionDescribe();
}

void exceptionClear(JRIEnv *env, int32_t) {
    jniOf(env)->ExceptionClear();
}

jref newGlobalRef(JRIEnv *env, int32_t, jref ref) {
    return ref ? jniOf(env)->NewGlobalRef(static_cast<jobject>(ref)) : nullptr;
}

void deleteGlobalRef(JRIEnv *env, int32_t, jref ref) {
    if (ref) jniOf(env)->DeleteGlobalRef(static_cast<jobject>(ref));
}

jref getObjectClass(JRIEnv *env, int32_t, jref object) {
    return object ? jniOf(env)->GetObjectClass(static_cast<jobject>(object)) : nullptr;
}

JRIMethodID lookUpMethod(JRIEnv *env, jref clazz, const char *name, const char *sig,
                         bool isStatic) {
    MethodEntry m{nullptr, {}, 0, isStatic};
    if (!clazz || !name || !parseSignature(sig, &m.params, &m.result)) return -1;
    JNIEnv *e = jniOf(env);
    {
        PendingKept keep(e);
        jclass c = static_cast<jclass>(clazz);
        m.id = isStatic ? e->GetStaticMethodID(c, name, sig) : e->GetMethodID(c, name, sig);
    }
    if (!m.id) return -1;
    std::lock_guard<std::mutex> hold(idLock);
    auto known = methodOf.find(m.id);
    if (known != methodOf.end()) return known->second;
    methods.push_back(m);
    auto index = static_cast<JRIMethodID>(methods.size());
    methodOf[m.id] = index;
    return index;
}

JRIMethodID getMethodID(JRIEnv *env, int32_t, jref clazz, const char *name, const char *sig) {
    return lookUpMethod(env, clazz, name, sig, false);
}

JRIMethodID getStaticMethodID(JRIEnv *env, int32_t, jref clazz, const char *name, const char *sig) {
    return lookUpMethod(env, clazz, name, sig, true);
}

jvalue valueOf(char type, JRIWord w) {
    jvalue v{};
    switch (type) {
    case 'Z':
        v.z = w != 0;
        break;
    case 'B':
        v.b = static_cast<jbyte>(w);
        break;
    case 'C':
        v.c = static_cast<jchar>(w);
        break;
    case 'S':
        v.s = static_cast<jshort>(w);
        break;
    case 'I':
        v.i = static_cast<jint>(w);
        break;
    case 'J':
        v.j = static_cast<jlong>(w);
        break;
    case 'F':
        v.f = static_cast<jfloat>(jriDoubleOfWord(w));
        break;
    case 'D':
        v.d = jriDoubleOfWord(w);
        break;
    default:
        v.l = reinterpret_cast<jobject>(w);
        break;
    }
    return v;
}

std::vector<jvalue> argumentsOf(const MethodEntry &m, va_list ap) {
    std::vector<jvalue> args;
    for (char type : m.params)
        args.push_back(valueOf(type, va_arg(ap, JRIWord)));
    return args;
}

// Calls an instance (object non-null) or static (clazz non-null) method and
// turns its result into a word.
JRIWord invoke(JNIEnv *e, const MethodEntry &m, jobject object, jclass clazz, const jvalue *a) {
    switch (m.result) {
    case 'V':
        object ? e->CallVoidMethodA(object, m.id, a) : e->CallStaticVoidMethodA(clazz, m.id, a);
        return 0;
    case 'Z':
        return object ? e->CallBooleanMethodA(object, m.id, a)
                      : e->CallStaticBooleanMethodA(clazz, m.id, a);
    case 'B':
        return object ? e->CallByteMethodA(object, m.id, a)
                      : e->CallStaticByteMethodA(clazz, m.id, a);
    case 'C':
        return object ? e->CallCharMethodA(object, m.id, a)
                      : e->CallStaticCharMethodA(clazz, m.id, a);
    case 'S':
        return object ? e->CallShortMethodA(object, m.id, a)
                      : e->CallStaticShortMethodA(clazz, m.id, a);
    case 'I':
        return object ? e->CallIntMethodA(object, m.id, a)
                      : e->CallStaticIntMethodA(clazz, m.id, a);
    case 'J':
        return static_cast<JRIWord>(object ? e->CallLongMethodA(object, m.id, a)
                                           : e->CallStaticLongMethodA(clazz, m.id, a));
    case 'F':
        return jriWordOfDouble(object ? e->CallFloatMethodA(object, m.id, a)
                                      : e->CallStaticFloatMethodA(clazz, m.id, a));
    case 'D':
        return jriWordOfDouble(object ? e->CallDoubleMethodA(object, m.id, a)
                                      : e->CallStaticDoubleMethodA(clazz, m.id, a));
    default:
        return reinterpret_cast<JRIWord>(object ? e->CallObjectMethodA(object, m.id, a)
                                                : e->CallStaticObjectMethodA(clazz, m.id, a));
    }
}

JRIWord callMethod(JRIEnv *env, int32_t, jref object, JRIMethodID method, ...) {
    MethodEntry m;
    if (!object || !methodAt(method, false, &m)) return 0;
    va_list ap;
    va_start(ap, method);
    std::vector<jvalue> args = argumentsOf(m, ap);
    va_end(ap);
    return invoke(jniOf(env), m, static_cast<jobject>(object), nullptr, args.data());
}

JRIWord callStaticMethod(JRIEnv *env, int32_t, jref clazz, JRIMethodID method, ...) {
    MethodEntry m;
    if (!clazz || !methodAt(method, true, &m)) return 0;
    va_list ap;
    va_start(ap, method);
    std::vector<jvalue> args = argumentsOf(m, ap);
    va_end(ap);
    return invoke(jniOf(env), m, nullptr, static_cast<jclass>(clazz), args.data());
}

jref newObject(JRIEnv *env, int32_t, jref clazz, JRIMethodID ctor, ...) {
    MethodEntry m;
    if (!clazz || !methodAt(ctor, false, &m) || m.result != 'V') return nullptr;
    va_list ap;
    va_start(ap, ctor);
    std::vector<jvalue> args = argumentsOf(m, ap);
    va_end(ap);
    return jniOf(env)->NewObjectA(static_cast<jclass>(clazz), m.id, args.data());
}

JRIFieldID getFieldID(JRIEnv *env, int32_t, jref clazz, const char *name, const char *sig) {
    if (!clazz || !name || !sig) return -1;
    JNIEnv *e = jniOf(env);
    jfieldID id;
    {
        PendingKept keep(e);
        id = e->GetFieldID(static_cast<jclass>(clazz), name, sig);
    }
    if (!id) return -1;
    std::lock_guard<std::mutex> hold(idLock);
    auto known = fieldOf.find(id);
    if (known != fieldOf.end()) return known->second;
    fields.push_back(id);
    auto index = static_cast<JRIFieldID>(fields.size());
    fieldOf[id] = index;
    return index;
}

int32_t getFieldInt(JRIEnv *env, int32_t, jref object, JRIFieldID field) {
    jfieldID id = fieldAt(field);
    return object && id ? jniOf(env)->GetIntField(static_cast<jobject>(object), id) : 0;
}

void setFieldInt(JRIEnv *env, int32_t, jref object, JRIFieldID field, int32_t value) {
    jfieldID id = fieldAt(field);
    if (object && id) jniOf(env)->SetIntField(static_cast<jobject>(object), id, value);
}

jref newStringUTF(JRIEnv *env, int32_t, const char *chars, int32_t length) {
    if (!chars || length < 0) return nullptr;
    std::string s(chars, static_cast<size_t>(length)); // JNI wants the terminator
    return jniOf(env)->NewStringUTF(s.c_str());
}

// The scalar element kinds: signature letter, width in bytes, array class.
struct ScalarKind {
    char letter;           // "I", "C", ...
    int width;             // bytes per element
    const char *className; // "[I", ...
};
const ScalarKind scalarKinds[] = {{'Z', 1, "[Z"}, {'B', 1, "[B"}, {'C', 2, "[C"}, {'S', 2, "[S"},
                                  {'I', 4, "[I"}, {'F', 4, "[F"}, {'J', 8, "[J"}, {'D', 8, "[D"}};

const ScalarKind *kindOfLetter(const char *sig) {
    for (const ScalarKind &k : scalarKinds)
        if (sig && sig[0] == k.letter && sig[1] == '\0') return &k;
    return nullptr;
}

// The classes the checks of array and string operations compare with, as
// global references made on first use: a lookup per call would cost more than
// the call itself.
struct KnownClasses {
    jclass scalar[std::size(scalarKinds)]; // the array class of each scalar kind
    jclass objectArray;                    // "[Ljava/lang/Object;", every object array
    jclass string;                         // "java/lang/String"
};

jclass globalClass(JNIEnv *e, const char *name) {
    jclass local = e->FindClass(name);
    if (!local) {
        e->ExceptionClear();
        return nullptr;
    }
    auto global = static_cast<jclass>(e->NewGlobalRef(local));
    e->DeleteLocalRef(local);
    return global;
}

const KnownClasses &knownClasses(JNIEnv *e) {
    static const KnownClasses known = [e] {
        PendingKept keep(e);
        KnownClasses k{};
        for (size_t i = 0; i < std::size(scalarKinds); ++i)
            k.scalar[i] = globalClass(e, scalarKinds[i].className);
        k.objectArray = globalClass(e, "[Ljava/lang/Object;");
        k.string = globalClass(e, "java/lang/String");
        return k;
    }();
    return known;
}

bool isA(JNIEnv *e, jobject object, jclass clazz) {
    return object && clazz && e->IsInstanceOf(object, clazz);
}

// The kind of a scalar array object, null for anything else. A conversion asks
// of the same kind over and over (the length, the elements, the release, for
// each of a thousand vectors), so the kind found last on this thread is tried
// first: one class test instead of up to eight.
const ScalarKind *kindOfArray(JNIEnv *e, jobject array) {
    thread_local size_t last = 0;
    const KnownClasses &known = knownClasses(e);
    if (isA(e, array, known.scalar[last])) return &scalarKinds[last];
    for (size_t i = 0; i < std::size(scalarKinds); ++i)
        if (i != last && isA(e, array, known.scalar[i])) {
            last = i;
            return &scalarKinds[i];
        }
    return nullptr;
}

// Object-array operations on anything else would break the virtual machine:
// what Java code passes is checked first.
bool isObjectArray(JNIEnv *e, jref array) {
    return isA(e, static_cast<jobject>(array), knownClasses(e).objectArray);
}

const char *getStringUTFChars(JRIEnv *env, int32_t, jref string) {
    if (!string) return nullptr;
    JNIEnv *e = jniOf(env);
    if (!isA(e, static_cast<jobject>(string), knownClasses(e).string)) return nullptr;
    auto *s = static_cast<jstring>(string);
    const char *chars = e->GetStringUTFChars(s, nullptr);
    if (!chars) return nullptr;
    auto *thread = reinterpret_cast<JriThreadEnv *>(env);
    thread->text = chars;
    e->ReleaseStringUTFChars(s, chars);
    return thread->text.c_str();
}

// A new array of one scalar type, its elements copied from init in one call
// when there is one.
template <class Array, class Element>
jarray makeArray(JNIEnv *e, jsize n, const void *init, Array (JNIEnv::*make)(jsize),
                 void (JNIEnv::*fill)(Array, jsize, jsize, const Element *)) {
    Array a = (e->*make)(n);
    if (a && init && n > 0) (e->*fill)(a, 0, n, static_cast<const Element *>(init));
    return a;
}

jref newScalarArray(JRIEnv *env, int32_t, int32_t byteLength, const char *sig, const void *init) {
    const ScalarKind *k = kindOfLetter(sig);
    if (!k || byteLength < 0) return nullptr;
    JNIEnv *e = jniOf(env);
    jsize n = byteLength / k->width;
    switch (k->letter) {
    case 'Z':
        return makeArray(e, n, init, &JNIEnv::NewBooleanArray, &JNIEnv::SetBooleanArrayRegion);
    case 'B':
        return makeArray(e, n, init, &JNIEnv::NewByteArray, &JNIEnv::SetByteArrayRegion);
    case 'C':
        return makeArray(e, n, init, &JNIEnv::NewCharArray, &JNIEnv::SetCharArrayRegion);
    case 'S':
        return makeArray(e, n, init, &JNIEnv::NewShortArray, &JNIEnv::SetShortArrayRegion);
    case 'I':
        return makeArray(e, n, init, &JNIEnv::NewIntArray, &JNIEnv::SetIntArrayRegion);
    case 'F':
        return makeArray(e, n, init, &JNIEnv::NewFloatArray, &JNIEnv::SetFloatArrayRegion);
    case 'J':
        return makeArray(e, n, init, &JNIEnv::NewLongArray, &JNIEnv::SetLongArrayRegion);
    default:
        return makeArray(e, n, init, &JNIEnv::NewDoubleArray, &JNIEnv::SetDoubleArrayRegion);
    }
}

int32_t getScalarArrayLength(JRIEnv *env, int32_t, jref array) {
    if (!array) return 0;
    JNIEnv *e = jniOf(env);
    const ScalarKind *k = kindOfArray(e, static_cast<jobject>(array));
    return k ? e->GetArrayLength(static_cast<jarray>(array)) * k->width : 0;
}

// The elements are lent in place (a critical region of the virtual machine):
// every caller only copies bytes in or out between this and the release, so
// no array is copied twice and nothing is allocated per call.
void *getScalarArrayElements(JRIEnv *env, int32_t, jref array) {
    if (!array) return nullptr;
    JNIEnv *e = jniOf(env);
    if (!kindOfArray(e, static_cast<jobject>(array))) return nullptr;
    return e->GetPrimitiveArrayCritical(static_cast<jarray>(array), nullptr);
}

// Ends the loan of getScalarArrayElements: the array is the one lent, so it is
// not checked again.
void releaseScalarArrayElements(JRIEnv *env, int32_t, jref array, void *elements,
                                int32_t writeBack) {
    if (!array || !elements) return;
    jniOf(env)->ReleasePrimitiveArrayCritical(static_cast<jarray>(array), elements,
                                              writeBack ? 0 : JNI_ABORT);
}

jref newObjectArray(JRIEnv *env, int32_t, int32_t count, jref elementClass, jref initial) {
    if (!elementClass || count < 0) return nullptr;
    return jniOf(env)->NewObjectArray(count, static_cast<jclass>(elementClass),
                                      static_cast<jobject>(initial));
}

int32_t getObjectArrayLength(JRIEnv *env, int32_t, jref array) {
    JNIEnv *e = jniOf(env);
    return isObjectArray(e, array) ? e->GetArrayLength(static_cast<jarray>(array)) : 0;
}

// An index outside the array raises the virtual machine's exception, as JNI does.
jref getObjectArrayElement(JRIEnv *env, int32_t, jref array, int32_t index) {
    JNIEnv *e = jniOf(env);
    if (!isObjectArray(e, array)) return nullptr;
    return e->GetObjectArrayElement(static_cast<jobjectArray>(array), index);
}

// An element of the wrong class raises ArrayStoreException, as JNI does.
void setObjectArrayElement(JRIEnv *env, int32_t, jref array, int32_t index, jref value) {
    JNIEnv *e = jniOf(env);
    if (isObjectArray(e, array))
        e->SetObjectArrayElement(static_cast<jobjectArray>(array), index,
                                 static_cast<jobject>(value));
}

int32_t registerNatives(JRIEnv *env, int32_t, jref clazz, const JRINativeMethod *list,
                        int32_t count) {
    if (!clazz || count < 0 || (count > 0 && !list)) return -1;
    std::vector<JNINativeMethod> natives;
    for (int32_t i = 0; i < count; ++i)
        natives.push_back({const_cast<char *>(list[i].name), const_cast<char *>(list[i].signature),
                           list[i].function});
    if (natives.empty()) return 0;
    JNIEnv *e = jniOf(env);
    if (e->RegisterNatives(static_cast<jclass>(clazz), natives.data(), count) == 0) return 0;
    e->ExceptionClear(); // a method the class lacks: reported by the result
    return -1;
}

int32_t pushLocalFrame(JRIEnv *env, int32_t, int32_t capacity) {
    return jniOf(env)->PushLocalFrame(capacity > 0 ? capacity : 16) == 0 ? 0 : -1;
}

jref popLocalFrame(JRIEnv *env, int32_t, jref keep) {
    return jniOf(env)->PopLocalFrame(static_cast<jobject>(keep));
}

// One slot of the table; the template checks the function against the slot's type.
struct SlotEntry {
    int op;   // the operation's number
    void *fn; // its function
};
template <int Op> SlotEntry slot(typename JRIOpType<Op>::type fn) {
    return {Op, reinterpret_cast<void *>(fn)};
}

JRIInterface makeTable() {
    const SlotEntry entries[] = {
        slot<JRI_FindClass>(findClass),
        slot<JRI_ThrowNew>(throwNew),
        slot<JRI_ExceptionOccurred>(exceptionOccurred),
        slot<JRI_ExceptionDescribe>(exceptionDescribe),
        slot<JRI_ExceptionClear>(exceptionClear),
        slot<JRI_NewGlobalRef>(newGlobalRef),
        slot<JRI_NewObject>(newObject),
        slot<JRI_GetObjectClass>(getObjectClass),
        slot<JRI_GetMethodID>(getMethodID),
        slot<JRI_CallMethod>(callMethod),
        slot<JRI_GetFieldID>(getFieldID),
        slot<JRI_GetFieldInt>(getFieldInt),
        slot<JRI_SetFieldInt>(setFieldInt),
        slot<JRI_GetStaticMethodID>(getStaticMethodID),
        slot<JRI_CallStaticMethod>(callStaticMethod),
        slot<JRI_NewStringUTF>(newStringUTF),
        slot<JRI_GetStringUTFChars>(getStringUTFChars),
        slot<JRI_NewScalarArray>(newScalarArray),
        slot<JRI_GetScalarArrayLength>(getScalarArrayLength),
        slot<JRI_GetScalarArrayElements>(getScalarArrayElements),
        slot<JRI_NewObjectArray>(newObjectArray),
        slot<JRI_GetObjectArrayLength>(getObjectArrayLength),
        slot<JRI_GetObjectArrayElement>(getObjectArrayElement),
        slot<JRI_SetObjectArrayElement>(setObjectArrayElement),
        slot<JRI_ReleaseScalarArrayElements>(releaseScalarArrayElements),
        slot<JRI_RegisterNatives>(registerNatives),
        slot<JRI_DeleteGlobalRef>(deleteGlobalRef),
        slot<JRI_PushLocalFrame>(pushLocalFrame),
        slot<JRI_PopLocalFrame>(popLocalFrame),
    };
    JRIInterface table{};
    for (const SlotEntry &s : entries)
        table.slot[s.op] = s.fn;
    return table;
}

const JRIInterface table = makeTable();

} // namespace

const JRIInterface *jriInterface() {
    return &table;
}
