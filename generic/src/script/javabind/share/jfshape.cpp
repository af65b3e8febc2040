// jfshape.cpp: the transform, material, movie and posture natives over the
// object transforms, the material blocks, the texture movies and the
// kinematic bodies.
#include "jfshape.h"

#include "jfhandle.h"
#include "kinobj.h"
#include "message.h"
#include "mwshap.h"
#include "objfield.h"
#include "objtrans.h"
#include "qejf.h"
#include "qelist.h"
#include "qematerial.h"
#include "qeobj.h"
#include "qert.h"
#include "texmovie.h"
#include "vrml.h"

#include <iterator>

namespace {

// Filled by position, so the order here must match the order of the fields in QeJFAnimationCalls:
// two swapped entries of the same type would still compile and run the wrong action. It stays
// const so that qeJFsetAnimationCalls can go back to it after a replacement.
const QeJFAnimationCalls ownCalls = {
    qePlay3DMovie,         qePause3DMovie,        qeSet3DMovieSpeed,     qeGet3DMovieSpeed,
    qeGet3DMovieFrame,     qeGet3DMovieFrameNum,  qeSet3DMovieFrame,     qeSet3DMovieNextFrame,
    qeSet3DMoviePrevFrame, qeKinSetFrame,         qeKinSetNextFrame,     qeKinSetPrevFrame,
    qeKinGetFrame,         qeKinGetFrameNum,
};
// The table the movie and posture natives go through. They read it afresh at each call, so a
// replacement takes effect from the next native call on.
QeJFAnimationCalls calls = ownCalls;

// ---- float arrays, never read or written past their end ----

// Reads n floats of a Java array into out; false (with a warning) for null or
// a shorter array.
bool readFloats(const char *caller, jref array, float *out, int n) {
    // The length is asked before anything is copied, so a short array is refused whole. A longer
    // one is accepted and only its first n floats are read: a float[5] given for a rotation yields
    // its first 4.
    JRIEnv *env = qeJFgetEnv();
    if (array && env && qeJFgetArrayLength(env, array, QE_JF_FLOAT) >= n &&
        qeJFreadArray(env, array, QE_JF_FLOAT, out, n) == n)
        return true;
    // Also reached when there is no Java environment or the copy came back short. What out holds
    // then counts for nothing: callers must return on false, as those here do.
    qeLogWarning("%s : a float[%d] is needed.", caller, n);
    return false;
}

// Whether the array holds n floats; a warning when not.
bool fits(const char *caller, jref array, int n) {
    // The getters ask this before they look up the object, so that an array that cannot take the
    // answer ends the call early, with null for the script.
    JRIEnv *env = qeJFgetEnv();
    if (array && env && qeJFgetArrayLength(env, array, QE_JF_FLOAT) >= n) return true;
    qeLogWarning("%s : a float[%d] is needed.", caller, n);
    return false;
}

// Writes n floats into an array that fits them; the array.
jref giveFloats(jref array, const float *values, int n) {
    // Nothing is checked here: the caller must have had true from fits for the same array and at
    // least the same n. That answer stays good, since a Java array never changes its length.
    qeJFwriteArray(qeJFgetEnv(), array, QE_JF_FLOAT, values, n);
    return array;
}

// ---- transforms ----

// A move of the object by a float[4] rotation.
template <class Move>
void turn(const char *caller, int32_t handle, jref r, Move move) {
    // The four floats land in the struct from x on, so QeSFRotation must keep its four components
    // next to each other. The array is read before the object is held, which keeps the calls into
    // Java outside the hold; move then runs inside it.
    QeSFRotation rotation{};
    if (!readFloats(caller, r, &rotation.x, 4)) return;
    QeJFHeldObject held(handle, caller, QeJFWants::Object);
    if (held.obj()) move(held.obj(), rotation);
}

// ---- material ----

bool isColourCode(int code) {
    // A range test, which relies on the colour codes being consecutive from ambient to emissive.
    return code >= QE_MATERIAL_AMBIENT_COLOR && code <= QE_MATERIAL_EMISSIVE_COLOR;
}

// The first value of a float attribute in the Shape's object tree; 0.0 when
// no leaf has one.
float firstFloat(const char *caller, int32_t shape, int code) {
    // The value is copied out while the hold lasts, as the list belongs to the object's tree. The
    // cast to QeMFFloat fits only codes whose attribute is a float list; shininess and
    // transparency are the ones passed.
    QeJFHeldObject held(shape, caller, QeJFWants::Shape);
    if (!held.obj()) return 0.0f;
    const auto *values = static_cast<const QeMFFloat *>(qeGetMaterialInTree(held.obj(), code));
    return values && values->count > 0 && values->values ? values->values[0] : 0.0f;
}

// Wraps the value in a list of one for qeSetMaterialInTree. The list points at this function's own
// parameter, so it is good only until the call returns.
void setFloat(const char *caller, int32_t shape, int code, float value) {
    QeJFHeldObject held(shape, caller, QeJFWants::Shape);
    if (!held.obj()) return;
    QeMFFloat one{};
    one.count = 1;
    one.values = &value;
    qeSetMaterialInTree(held.obj(), &one, code);
}

// ---- movies and postures ----

// A call on the Shape's object; nothing for no object.
template <class Call> void onShape(const char *caller, int32_t shape, Call call) {
    // The hold lives until the end of this function, so call runs wholly inside it. The object
    // pointer must not be kept by the callable for later use.
    QeJFHeldObject held(shape, caller, QeJFWants::Shape);
    if (held.obj()) call(held.obj());
}

// A read of the Shape's object; 0 for no object.
template <class Read> auto fromShape(const char *caller, int32_t shape, Read read) {
    QeJFHeldObject held(shape, caller, QeJFWants::Shape);
    // The zero is cast to whatever read returns, so one template serves the float speed and the
    // int frame numbers. The expression inside decltype is never evaluated, so read is not run on
    // a null object.
    return held.obj() ? read(held.obj()) : decltype(read(held.obj()))(0);
}

// A posture count or frame of the object; 0 for no object or body.
int32_t posture(const char *caller, int32_t obj, int (*get)(QeObj *, int *)) {
    // get answers through its pointer and returns 0 on success; any other result is turned into 0.
    // A script therefore cannot tell frame 0 from a failure by the value alone.
    QeJFHeldObject held(obj, caller, QeJFWants::Object);
    int value = 0;
    if (!held.obj() || get(held.obj(), &value) != 0) return 0;
    return value;
}

} // namespace

// Turns a handle into an object pointer that may be used as long as this holder exists. Each way
// of failing logs a warning and gives no object, so callers must test obj() before use.
QeJFHeldObject::QeJFHeldObject(int32_t handle, const char *caller, QeJFWants wants) {
    if (!handle) {
        qeLogWarning("%s: null QeObj", caller);
        return;
    }
    // This first lookup serves to learn which world to hold; its result is not yet good for use.
    auto *node = static_cast<QeNode *>(qeJFrecordOf(handle, QE_JF_HANDLE_NODE, nullptr));
    if (node) {
        // The node may go between the first lookup and the moment the hold is taken, so the handle
        // is looked up again under the hold. Only the same pointer counts: if the handle gave node
        // A before and gives null or node B now, the call is treated as one on a dead node.
        held_.emplace(node->world);
        if (qeJFrecordOf(handle, QE_JF_HANDLE_NODE, nullptr) != node) node = nullptr;
    }
    if (!node) {
        qeLogWarning("%s : %d names no live node.", caller, handle);
        // A Shape call on a dead node logs two lines, this one after the one that names the
        // handle.
        if (wants == QeJFWants::Shape) qeLogWarning("%s: null QeObj", caller);
        return;
    }
    // A Shape is led to the object that owns it, while the other calls need a node that is itself
    // an object. A node of the wrong kind gives null in both cases and ends in the warning below.
    obj_ = wants == QeJFWants::Shape ? retrieveQeObjForShape(node)
           : qeGFisObjectNode(node)  ? reinterpret_cast<QeObj *>(node) // the head begins it
                                     : nullptr;
    if (!obj_) qeLogWarning("%s: null QeObj", caller);
}

// Finds the object through the Shape's list of owners. The type test must come before the cast to
// QeMwShape, as another node has no such list at that place. A Shape without owners gives null.
QeObj *retrieveQeObjForShape(QeNode *node) {
    if (!node || node->vrmlType != qeGEvrmlShape) return nullptr;
    const slist *owners = reinterpret_cast<QeMwShape *>(node)->base.owners;
    if (!owners) return nullptr;
    // A shared Shape is still served, through the first owner in the list: with owners A and B,
    // the call acts on A's object tree.
    if (owners->next) qeLogWarning("%s : a QeMwShape is shared.", "retrieveQeObjForShape");
    return static_cast<QeObj *>(owners->data);
}

// The table is copied, so the caller's own may go away after the call. Null brings back ownCalls;
// a table given must have each entry set, since the natives call through them without a test.
void qeJFsetAnimationCalls(const QeJFAnimationCalls *c) {
    calls = c ? *c : ownCalls;
}

// ---- transforms ----

void native_dazu_diri_QeApi_translate(QeJNIEnv, jref, int32_t obj, jref v, int32_t coordsys,
                                      int32_t combine) {
    // The vector is read before the object is held, so a bad array is reported first and the
    // handle is then not looked at.
    const char *caller = "qe_Transform_translate";
    QeSFVec3f by{};
    if (!readFloats(caller, v, &by.x, 3)) return;
    QeJFHeldObject held(obj, caller, QeJFWants::Object);
    if (held.obj()) qeObjectTranslate(held.obj(), &by, coordsys, combine);
}

void native_dazu_diri_QeApi_rotate(QeJNIEnv, jref, int32_t obj, jref r, int32_t coordsys,
                                   int32_t combine) {
    // turn runs the lambda before it returns, so capturing the parameters by reference is sound.
    turn("qe_Transform_rotate", obj, r, [&](QeObj *o, const QeSFRotation &rotation) {
        qeGFrotate(o, &rotation, coordsys, combine);
    });
}

void native_dazu_diri_QeApi_rotateAroundLine(QeJNIEnv, jref, int32_t obj, jref r, jref point,
                                             int32_t coordsys, int32_t combine) {
    // Both arrays must be good before the object is looked up: the point is read here, the
    // rotation inside turn. If either fails, the object does not move.
    const char *caller = "qe_Transform_rotateAroundLine";
    QeSFVec3f at{};
    if (!readFloats(caller, point, &at.x, 3)) return;
    turn(caller, obj, r, [&](QeObj *o, const QeSFRotation &rotation) {
        qeGFrotateAroundLine(o, &rotation, &at, coordsys, combine);
    });
}

void native_dazu_diri_QeApi_rotateAroundBBoxCenter(QeJNIEnv, jref, int32_t obj, jref r,
                                                   int32_t coordsys, int32_t combine) {
    turn("qe_Transform_rotateAroundBBoxCenter", obj, r,
         [&](QeObj *o, const QeSFRotation &rotation) {
             qeGFrotateAroundBBoxCenter(o, &rotation, coordsys, combine);
         });
}

jref native_dazu_diri_QeApi_getTranslation(QeJNIEnv, jref, int32_t obj, int32_t mode, jref out) {
    const char *caller = "qe_Transform_getTranslation";
    // Null tells the script that there is no answer: the array does not fit or the handle gives no
    // object. The array is left unwritten then.
    if (!fits(caller, out, 3)) return nullptr;
    QeRotateTrans rt{};
    {
        QeJFHeldObject held(obj, caller, QeJFWants::Object);
        if (!held.obj()) return nullptr;
        // Any mode other than 0 means the world transform here. getRotation is stricter: mode 2
        // gives a translation from this native, but a warning and null from that one.
        if (mode) getQeObjWRT(&rt, held.obj());
        else getQeObjRT(&rt, held.obj());
    } // the Java array is written without the hold
    return giveFloats(out, &rt.t.x, 3);
}

namespace {

// The object's rotation field (mode 0), or the rotation of its world
// transform taken apart about its center and scaleOrientation (mode 1);
// false after a warning when there is none. The messages keep the
// translation's name: scripts' logs have always shown it.
bool rotationOf(QeObj *o, int mode, QeSFRotation *rotation) {
    if (mode == 0) {
        getQeObjRotation(rotation, o);
        return true;
    }
    if (mode != 1) {
        qeLogWarning("qe_Transform_getTranslation: not supported mode.");
        return false;
    }
    // The world transform is a single matrix, so its rotation has to be separated from scale and
    // translation, with the object's own center and scaleOrientation as the reference.
    QeSFRotation scaleOrientation{};
    QeSFVec3f center{}, translation{}, scale{};
    QeRotateTrans world{};
    getQeObjScaleOrientation(&scaleOrientation, o);
    getQeObjCenter(&center, o);
    getQeObjWRT(&world, o);
    // The test must precede qeRTdecompose, which is called only for a transform that can be taken
    // apart. On refusal the rotation is left as the caller set it.
    if (qeRTisDecomposable(&world, &scaleOrientation) != 1) {
        qeLogWarning("qe_Transform_getTranslation: invalid RT.");
        return false;
    }
    // translation and scale are filled because the call delivers all the parts; only the rotation
    // leaves this function.
    qeRTdecompose(&world, &center, &scaleOrientation, &translation, rotation, &scale);
    return true;
}

} // namespace

jref native_dazu_diri_QeApi_getRotation(QeJNIEnv, jref, int32_t obj, int32_t mode, jref out) {
    const char *caller = "qe_Transform_getRotation";
    if (!fits(caller, out, 4)) return nullptr;
    QeSFRotation rotation{};
    {
        QeJFHeldObject held(obj, caller, QeJFWants::Object);
        // rotationOf reads the object, so it runs inside the hold. Its failures have been logged
        // already, and null is all that is left to return.
        if (!held.obj() || !rotationOf(held.obj(), mode, &rotation)) return nullptr;
    }
    return giveFloats(out, &rotation.x, 4);
}

// ---- material ----

jref native_dazu_diri_QeApi_getColor(QeJNIEnv, jref, int32_t shape, int32_t code, jref out) {
    const char *caller = "qe_Shape_getColor";
    // This check also guards the cast further down: the tree lookup returns an untyped pointer,
    // and only for a colour code is it a QeMFColor. A shininess code would yield a list of floats.
    if (!isColourCode(code)) {
        qeLogWarning("%s : %d is no colour code (1-4).", caller, code);
        return nullptr;
    }
    if (!fits(caller, out, 3)) return nullptr;
    // The colour is copied here under the hold and handed to Java after it, since the list may
    // change once the world is let go.
    QeSFColor first{};
    bool found = false;
    {
        QeJFHeldObject held(shape, caller, QeJFWants::Shape);
        if (!held.obj()) return nullptr;
        const auto *colours = static_cast<const QeMFColor *>(qeGetMaterialInTree(held.obj(), code));
        found = colours && colours->count > 0 && colours->values;
        if (found) first = colours->values[0];
    }
    // With no colour in the tree the array comes back as it was, not null: a script that passed
    // {9, 9, 9} gets {9, 9, 9}. Null is kept for a bad code, array or object.
    if (found) giveFloats(out, &first.r, 3);
    return out;
}

void native_dazu_diri_QeApi_setColor(QeJNIEnv, jref, int32_t shape, int32_t code, jref colour) {
    const char *caller = "qe_Shape_setColor";
    if (!isColourCode(code)) {
        qeLogWarning("%s : %d is no colour code (1-4).", caller, code);
        return;
    }
    QeSFColor c{};
    if (!readFloats(caller, colour, &c.r, 3)) return;
    QeJFHeldObject held(shape, caller, QeJFWants::Shape);
    if (!held.obj()) return;
    // A list of one colour that points at the local c, good only for the length of the call below.
    QeMFColor one{};
    one.count = 1;
    one.values = &c;
    qeSetMaterialInTree(held.obj(), &one, code);
}

float native_dazu_diri_QeApi_getShininess(QeJNIEnv, jref, int32_t shape) {
    return firstFloat("qe_Shape_getShininess", shape, QE_MATERIAL_SHININESS);
}

float native_dazu_diri_QeApi_getTransparency(QeJNIEnv, jref, int32_t shape) {
    return firstFloat("qe_Shape_getTransparency", shape, QE_MATERIAL_TRANSPARENCY);
}

void native_dazu_diri_QeApi_setShininess(QeJNIEnv, jref, int32_t shape, float value) {
    setFloat("qe_Shape_setShininess", shape, QE_MATERIAL_SHININESS, value);
}

void native_dazu_diri_QeApi_setTransparency(QeJNIEnv, jref, int32_t shape, float value) {
    setFloat("qe_Shape_setTransparency", shape, QE_MATERIAL_TRANSPARENCY, value);
}

// ---- texture movies ----

void native_dazu_diri_QeApi_play3DMovie(QeJNIEnv, jref, int32_t shape) {
    onShape("qe_Shape_play3DMovie", shape, [](QeObj *o) { calls.play(o); });
}

void native_dazu_diri_QeApi_pause3DMovie(QeJNIEnv, jref, int32_t shape) {
    onShape("qe_Shape_pause3DMovie", shape, [](QeObj *o) { calls.pause(o); });
}

void native_dazu_diri_QeApi_set3DMovieSpeed(QeJNIEnv, jref, int32_t shape, float speed) {
    onShape("qe_Shape_set3DMovieSpeed", shape, [&](QeObj *o) { calls.setSpeed(o, speed); });
}

float native_dazu_diri_QeApi_get3DMovieSpeed(QeJNIEnv, jref, int32_t shape) {
    return fromShape("qe_Shape_get3DMovieSpeed", shape, [](QeObj *o) { return calls.getSpeed(o); });
}

int32_t native_dazu_diri_QeApi_get3DMovieFrame(QeJNIEnv, jref, int32_t shape) {
    return fromShape("qe_Shape_get3DMovieFrame", shape, [](QeObj *o) { return calls.getFrame(o); });
}

int32_t native_dazu_diri_QeApi_get3DMovieFrameNum(QeJNIEnv, jref, int32_t shape) {
    return fromShape("qe_Shape_get3DMovieFrameNum", shape,
                     [](QeObj *o) { return calls.getFrameNum(o); });
}

void native_dazu_diri_QeApi_set3DMovieFrame(QeJNIEnv, jref, int32_t shape, int32_t frame) {
    onShape("qe_Shape_set3DMovieFrame", shape, [&](QeObj *o) { calls.setFrame(o, frame); });
}

void native_dazu_diri_QeApi_set3DMovieNextFrame(QeJNIEnv, jref, int32_t shape) {
    onShape("qe_Shape_set3DMovieNextFrame", shape, [](QeObj *o) { calls.nextFrame(o); });
}

void native_dazu_diri_QeApi_set3DMoviePrevFrame(QeJNIEnv, jref, int32_t shape) {
    onShape("qe_Shape_set3DMoviePrevFrame", shape, [](QeObj *o) { calls.prevFrame(o); });
}

// ---- postures ----

void native_dazu_diri_QeApi_setFrame(QeJNIEnv, jref, int32_t obj, int32_t frame) {
    QeJFHeldObject held(obj, "qe_Zodevozuzu_setFrame", QeJFWants::Object);
    if (held.obj()) calls.kinSetFrame(held.obj(), frame);
}

void native_dazu_diri_QeApi_setNextPosture(QeJNIEnv, jref, int32_t obj) {
    QeJFHeldObject held(obj, "qe_Zodevozuzu_setNextPosture", QeJFWants::Object);
    if (held.obj()) calls.kinNextFrame(held.obj());
}

void native_dazu_diri_QeApi_setPrevPosture(QeJNIEnv, jref, int32_t obj) {
    QeJFHeldObject held(obj, "qe_Zodevozuzu_setPrevPosture", QeJFWants::Object);
    if (held.obj()) calls.kinPrevFrame(held.obj());
}

int32_t native_dazu_diri_QeApi_getFrame(QeJNIEnv, jref, int32_t obj) {
    // The function pointer is taken from the table before posture holds the object; posture calls
    // it inside the hold.
    return posture("qe_Zodevozuzu_getFrame", obj, calls.kinGetFrame);
}

int32_t native_dazu_diri_QeApi_getFrameNum(QeJNIEnv, jref, int32_t obj) {
    return posture("qe_Zodevozuzu_getFrameNum", obj, calls.kinGetFrameNum);
}

// ---- fixed answers: textures, names and comments are not served ----

jref native_dazu_diri_QeApi_getTextureFilename(QeJNIEnv, jref, int32_t) {
    // These natives ignore their arguments but must stay in the table below: Java raises
    // UnsatisfiedLinkError when a native method without a bound function is called.
    return nullptr;
}
float native_dazu_diri_QeApi_getTextureFraction(QeJNIEnv, jref, int32_t) {
    return 0.0f;
}
void native_dazu_diri_QeApi_setTextureFilename(QeJNIEnv, jref, int32_t, jref) {}
// Returns a float, unlike the other setters; the answer is 0 whatever was passed, not the value
// given or a former one.
float native_dazu_diri_QeApi_setTextureFraction(QeJNIEnv, jref, int32_t, float) {
    return 0.0f;
}
void native_dazu_diri_QeApi_setAmbientIntensity(QeJNIEnv, jref, int32_t, float) {}
float native_dazu_diri_QeApi_getAmbientIntensity(QeJNIEnv, jref, int32_t) {
    return 0.0f;
}
void native_dazu_diri_QeApi_setComment(QeJNIEnv, jref, int32_t, jref) {}
jref native_dazu_diri_QeApi_getName(QeJNIEnv, jref, int32_t) {
    return nullptr;
}
jref native_dazu_diri_QeApi_getComment(QeJNIEnv, jref, int32_t) {
    return nullptr;
}

namespace {

// Builds the Java method name and the C++ function name from the same word, so the two cannot
// drift apart. The cast to void * drops the function's type, so the compiler does not compare the
// signature string with the parameters; that has to be done by hand.
#define QE_NATIVE(name, sig)                                                                       \
    { #name, sig, reinterpret_cast<void *>(native_dazu_diri_QeApi_##name) }
// The strings leave out the first two C++ parameters, which Java supplies itself. For example
// "(II[F)[F" stands for an int object, an int mode and a float array, with a float array returned.
// A string that differs from the Java declaration keeps the method from being bound.
const JRINativeMethod shapeNatives[] = {
    QE_NATIVE(translate, "(I[FII)V"),
    QE_NATIVE(rotate, "(I[FII)V"),
    QE_NATIVE(rotateAroundLine, "(I[F[FII)V"),
    QE_NATIVE(rotateAroundBBoxCenter, "(I[FII)V"),
    QE_NATIVE(getTranslation, "(II[F)[F"),
    QE_NATIVE(getRotation, "(II[F)[F"),
    QE_NATIVE(getColor, "(II[F)[F"),
    QE_NATIVE(setColor, "(II[F)V"),
    QE_NATIVE(getShininess, "(I)F"),
    QE_NATIVE(getTransparency, "(I)F"),
    QE_NATIVE(setShininess, "(IF)V"),
    QE_NATIVE(setTransparency, "(IF)V"),
    QE_NATIVE(play3DMovie, "(I)V"),
    QE_NATIVE(pause3DMovie, "(I)V"),
    QE_NATIVE(set3DMovieSpeed, "(IF)V"),
    QE_NATIVE(get3DMovieSpeed, "(I)F"),
    QE_NATIVE(get3DMovieFrame, "(I)I"),
    QE_NATIVE(get3DMovieFrameNum, "(I)I"),
    QE_NATIVE(set3DMovieFrame, "(II)V"),
    QE_NATIVE(set3DMovieNextFrame, "(I)V"),
    QE_NATIVE(set3DMoviePrevFrame, "(I)V"),
    QE_NATIVE(setFrame, "(II)V"),
    QE_NATIVE(setNextPosture, "(I)V"),
    QE_NATIVE(setPrevPosture, "(I)V"),
    QE_NATIVE(getFrame, "(I)I"),
    QE_NATIVE(getFrameNum, "(I)I"),
    QE_NATIVE(getTextureFilename, "(I)[Ljava/lang/String;"),
    QE_NATIVE(getTextureFraction, "(I)F"),
    QE_NATIVE(setTextureFilename, "(I[Ljava/lang/String;)V"),
    QE_NATIVE(setTextureFraction, "(IF)F"),
    QE_NATIVE(setAmbientIntensity, "(IF)V"),
    QE_NATIVE(getAmbientIntensity, "(I)F"),
    QE_NATIVE(setComment, "(ILjava/lang/String;)V"),
    QE_NATIVE(getName, "(I)Ljava/lang/String;"),
    QE_NATIVE(getComment, "(I)Ljava/lang/String;"),
};
#undef QE_NATIVE

} // namespace

// The count is taken from the array itself, so a new entry needs no other change here.
const JRINativeMethod *qeJFshapeNatives(int *count) {
    *count = static_cast<int>(std::size(shapeNatives));
    // The table is static and stays owned by this file; callers read it and must not free it.
    return shapeNatives;
}
