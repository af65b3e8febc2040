// jri.h: the Java runtime interface the browser hands the plug-in: a per-thread
// environment whose first word is a table of operations, each addressed by its
// number and called with the environment and that number as its first two
// arguments. The plug-in needs only this header; the table itself is the
// browser's (jri.cpp, over the JNI of a Java virtual machine).
//
// References are opaque words: whatever a call returns is valid on the thread
// that got it until that thread leaves the native frame it got it in, unless it
// was made global with NewGlobalRef. Method and field identifiers are small
// 32-bit numbers, -1 when not found. Arguments of the calling operations are
// words (intptr_t), one per parameter of the method's signature: references as
// they are, whole numbers converted to the parameter's type, and float and
// double values as the bits of a double (jriWordOfDouble), so that a time
// stamp arrives exactly; a result comes back as a word the same way (0 for
// void).
#pragma once

#include "npapi.h"

#include <bit>
#include <cstdint>

typedef void *jref;          // a Java object, class, string or array
typedef int32_t JRIMethodID; // a method of a class, from 1; -1 when not found
typedef int32_t JRIFieldID;  // a field of a class, from 1; -1 when not found
typedef intptr_t JRIWord;    // one argument or result of a call

static_assert(sizeof(JRIWord) == sizeof(double), "a word carries a double's bits");
// The word of a float or double argument or result, and back.
inline JRIWord jriWordOfDouble(double d) {
    return std::bit_cast<JRIWord>(d);
}
inline double jriDoubleOfWord(JRIWord w) {
    return std::bit_cast<double>(w);
}

// The operations and their numbers. Those below 128 are the interface's own;
// 128 and up are additions of this implementation, needed because JNI wants
// array elements released, natives registered through a call, global
// references deleted, and local references framed on threads that never
// return to Java.
enum JRIOperation {
    JRI_FindClass = 4,
    JRI_ThrowNew = 6,
    JRI_ExceptionOccurred = 7,
    JRI_ExceptionDescribe = 8,
    JRI_ExceptionClear = 9,
    JRI_NewGlobalRef = 10,
    JRI_NewObject = 15,
    JRI_GetObjectClass = 18,
    JRI_GetMethodID = 20,
    JRI_CallMethod = 21,
    JRI_GetFieldID = 48,
    JRI_GetFieldInt = 54,
    JRI_SetFieldInt = 63,
    JRI_GetStaticMethodID = 68,
    JRI_CallStaticMethod = 69,
    JRI_NewStringUTF = 118,
    JRI_GetStringUTFChars = 120,
    JRI_NewScalarArray = 121,
    JRI_GetScalarArrayLength = 122,
    JRI_GetScalarArrayElements = 123,
    JRI_NewObjectArray = 124,
    JRI_GetObjectArrayLength = 125,
    JRI_GetObjectArrayElement = 126,
    JRI_SetObjectArrayElement = 127,
    JRI_ReleaseScalarArrayElements = 128,
    JRI_RegisterNatives = 129,
    JRI_DeleteGlobalRef = 130,
    JRI_PushLocalFrame = 131,
    JRI_PopLocalFrame = 132,
    JRI_SLOT_COUNT = 133,
};

// One native method to register: the layout of the JNI record of the same use.
struct JRINativeMethod {
    const char *name;      // method name, "nativeProc"
    const char *signature; // its signature, "()V"
    void *function;        // the code, called as fn(JNI environment, object or class, ...)
};

// The table: slot n holds operation n (null for numbers no operation has).
struct JRIInterface {
    void *slot[JRI_SLOT_COUNT];
};

struct JRIEnv {
    const JRIInterface *functions; // the table, the first word of every environment
};

// The function type of each operation's slot.
template <int Op> struct JRIOpType;
#define QE_JRI_SLOT(op, result, ...)                                                               \
    template <> struct JRIOpType<op> {                                                             \
        typedef result (*type)(JRIEnv *, int32_t __VA_OPT__(, ) __VA_ARGS__);                      \
    };
QE_JRI_SLOT(JRI_FindClass, jref, const char *name)
QE_JRI_SLOT(JRI_ThrowNew, int32_t, jref clazz, const char *message)
QE_JRI_SLOT(JRI_ExceptionOccurred, jref)
QE_JRI_SLOT(JRI_ExceptionDescribe, void)
QE_JRI_SLOT(JRI_ExceptionClear, void)
QE_JRI_SLOT(JRI_NewGlobalRef, jref, jref ref)
QE_JRI_SLOT(JRI_NewObject, jref, jref clazz, JRIMethodID ctor, ...)
QE_JRI_SLOT(JRI_GetObjectClass, jref, jref object)
QE_JRI_SLOT(JRI_GetMethodID, JRIMethodID, jref clazz, const char *name, const char *signature)
QE_JRI_SLOT(JRI_CallMethod, JRIWord, jref object, JRIMethodID method, ...)
QE_JRI_SLOT(JRI_GetFieldID, JRIFieldID, jref clazz, const char *name, const char *signature)
QE_JRI_SLOT(JRI_GetFieldInt, int32_t, jref object, JRIFieldID field)
QE_JRI_SLOT(JRI_SetFieldInt, void, jref object, JRIFieldID field, int32_t value)
QE_JRI_SLOT(JRI_GetStaticMethodID, JRIMethodID, jref clazz, const char *name, const char *signature)
QE_JRI_SLOT(JRI_CallStaticMethod, JRIWord, jref clazz, JRIMethodID method, ...)
QE_JRI_SLOT(JRI_NewStringUTF, jref, const char *chars, int32_t length)
QE_JRI_SLOT(JRI_GetStringUTFChars, const char *, jref string)
QE_JRI_SLOT(JRI_NewScalarArray, jref, int32_t byteLength, const char *elementSignature,
            const void *initialBytes)
QE_JRI_SLOT(JRI_GetScalarArrayLength, int32_t, jref array)
// The elements are lent until the release: make no other call of this table between the two.
QE_JRI_SLOT(JRI_GetScalarArrayElements, void *, jref array)
QE_JRI_SLOT(JRI_NewObjectArray, jref, int32_t count, jref elementClass, jref initial)
QE_JRI_SLOT(JRI_GetObjectArrayLength, int32_t, jref array)
QE_JRI_SLOT(JRI_GetObjectArrayElement, jref, jref array, int32_t index)
QE_JRI_SLOT(JRI_SetObjectArrayElement, void, jref array, int32_t index, jref value)
QE_JRI_SLOT(JRI_ReleaseScalarArrayElements, void, jref array, void *elements, int32_t writeBack)
QE_JRI_SLOT(JRI_RegisterNatives, int32_t, jref clazz, const JRINativeMethod *methods, int32_t count)
QE_JRI_SLOT(JRI_DeleteGlobalRef, void, jref ref)
QE_JRI_SLOT(JRI_PushLocalFrame, int32_t, int32_t capacity)
QE_JRI_SLOT(JRI_PopLocalFrame, jref, jref keep)
#undef QE_JRI_SLOT

// Calls operation Op of env's table: jriCall<JRI_FindClass>(env, "a/b/C").
template <int Op, class... Args> auto jriCall(JRIEnv *env, Args... args) {
    auto fn = reinterpret_cast<typename JRIOpType<Op>::type>(env->functions->slot[Op]);
    return fn(env, Op, args...);
}
