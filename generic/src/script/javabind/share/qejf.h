// qejf.h: the wrappers through which the Java binding calls the browser's Java
// runtime: the environment, classes, objects through their constructors,
// methods by name and signature, strings, arrays by element code, and
// exceptions. They keep no state; everything lives in the Java virtual machine.
//
// A missing class or method answers 0 and raises nothing; the checking
// wrappers describe a pending Java exception on the Java console and clear it,
// so the caller sees the plain result (0 for a failed call).
#pragma once

#include "jri.h"

// Array element codes: how an array's elements are made, read and written.
enum QeJFElement {
    QE_JF_OBJECT = 0,     // objects of a class named by the caller
    QE_JF_INT = 1,        // int, "I", 4 bytes
    QE_JF_CHAR = 2,       // char, "C", 2 bytes
    QE_JF_FLOAT = 3,      // float, "F", 4 bytes
    QE_JF_OBJECT_REF = 4, // objects, for reading and writing only
    QE_JF_DOUBLE = 5,     // double, "D", 8 bytes
    QE_JF_UNITS8 = 6,     // no array: lengths in 8-byte units
    QE_JF_BYTE = 7,       // byte, "B", 1 byte
};

// Where the environment comes from: the browser's NPN_GetJavaEnv once the
// plug-in has started; tests install their own. Null: no environment.
void qeJFsetEnvSource(JRIEnv *(*source)());
// The source in force (for checks that it was registered); null when none.
using QeJFEnvSource = JRIEnv *(*)();
QeJFEnvSource qeJFenvSourceInForce();
// The calling thread's environment, null when there is no Java runtime.
JRIEnv *qeJFgetEnv();

jref qeJFfindClass(JRIEnv *env, const char *className);
// A new object through its constructor: the class given, else found by name.
// The constructor's signature is argSig with "V" appended ("(I)" gives "(I)V").
jref qeJFnewObject0(JRIEnv *env, const char *className, jref clazz);
jref qeJFnewObject1(JRIEnv *env, const char *className, jref clazz, const char *argSig, JRIWord a1);
jref qeJFnewObject2(JRIEnv *env, const char *className, jref clazz, const char *argSig, JRIWord a1,
                    JRIWord a2);
jref qeJFnewObject3(JRIEnv *env, const char *className, jref clazz, const char *argSig, JRIWord a1,
                    JRIWord a2, JRIWord a3);

// Calls a method of object's class by name and signature, then checks for an
// exception; 0 when the method is missing.
JRIWord qeJFcallMethod0(JRIEnv *env, jref object, const char *name, const char *sig);
JRIWord qeJFcallMethod1(JRIEnv *env, jref object, const char *name, const char *sig, JRIWord a1);
JRIWord qeJFcallMethod2(JRIEnv *env, jref object, const char *name, const char *sig, JRIWord a1,
                        JRIWord a2);
JRIWord qeJFcallMethod3(JRIEnv *env, jref object, const char *name, const char *sig, JRIWord a1,
                        JRIWord a2, JRIWord a3);
JRIWord qeJFcallMethod4(JRIEnv *env, jref object, const char *name, const char *sig, JRIWord a1,
                        JRIWord a2, JRIWord a3, JRIWord a4);
// As qeJFcallMethod1, with the double cut to a 32-bit integer first.
JRIWord qeJFcallMethodDouble(JRIEnv *env, jref object, const char *name, const char *sig, double d);
JRIWord qeJFcallStaticMethod4(JRIEnv *env, const char *className, const char *name, const char *sig,
                              JRIWord a1, JRIWord a2, JRIWord a3, JRIWord a4);
// The method's identifier on object's class, 0 when it has none.
JRIMethodID qeJFgetMethodID(JRIEnv *env, jref object, const char *name, const char *sig);

// A Java string of length bytes of chars; a failure is fatal to the instance
// ("can't create java String") and gives 0.
jref qeJFnewString(JRIEnv *env, const char *chars, int length);
// The string's characters in a new qeMalloc block (the caller frees it), or 0.
char *qeJFgetStringCopy(JRIEnv *env, jref string);

// Element access by code. An index outside the array is refused with a log
// line: nothing is written and out is left unchanged.
void qeJFsetArrayElement(JRIEnv *env, jref array, int code, int index, const void *value);
void qeJFgetObjectArrayElement(JRIEnv *env, jref array, int index, jref *out);
void qeJFgetArrayElement(JRIEnv *env, jref array, int code, int index, void *out);
// The element count (code 6: byte length / 8).
int qeJFgetArrayLength(JRIEnv *env, jref array, int code);
// A new array of count elements (code 0: of the class named by className).
jref qeJFnewArray(JRIEnv *env, int code, const char *className, int count);
// Whole runs of a scalar array (codes 1, 2, 3, 5, 7) with one access to its
// elements: at most count elements, never past the array's end. The number
// of elements copied; 0 for a null or non-scalar array or another code.
int qeJFreadArray(JRIEnv *env, jref array, int code, void *out, int count);
int qeJFwriteArray(JRIEnv *env, jref array, int code, const void *source, int count);
// A new scalar array of count elements holding those of source; null as qeJFnewArray.
jref qeJFnewArrayOf(JRIEnv *env, int code, const void *source, int count);
// Copies byteCount bytes into a scalar array, never past its end.
void qeJFcopyToByteArray(JRIEnv *env, jref array, const void *source, int byteCount);

// Raises an exception of the named class; nothing when the class is missing.
void qeJFthrowNew(JRIEnv *env, const char *className, const char *message);
// With the calling thread's environment: a pending exception is described and cleared.
void qeJFcheckException();

// A frame of local references, popped when it goes out of scope: code that
// runs on a thread that never returns to Java (the browser's, a worker's loop)
// frames its calls so that their references don't pile up.
struct QeJFLocalFrame {
    JRIEnv *env; // the thread's environment
    bool pushed; // the frame was made
    explicit QeJFLocalFrame(JRIEnv *e, int capacity = 16); // capacity: references it holds
    ~QeJFLocalFrame();
    QeJFLocalFrame(const QeJFLocalFrame &) = delete;
    QeJFLocalFrame &operator=(const QeJFLocalFrame &) = delete;
};
