// jfshape.h: the natives of dazu/diri/QeApi behind the node classes
// qe.Transform, qe.Shape and qe.Zodevozuzu: moving and turning objects and
// reading their placement, the material colours and floats of a Shape's
// object, its texture movie, and the postures of a kinematic body.
//
// Objects and Shape nodes arrive as node handles (jfhandle.h). A handle that
// is unknown, stale, or names a node of the wrong kind gives the empty result
// (null, 0, 0.0) and a warning; so does a float array shorter than the
// native reads or writes, or null: nothing is read or written past an array.
// Off the world's own threads the natives hold the instance's objects around
// each change and read (on them the wake-up holds them already).
#pragma once

#include "jfnative.h"

#include <optional>

struct QeMwShape;
struct QeObj;

// The object a Shape node stands for: the first of its owners; with more
// than one, "%s : a QeMwShape is shared." with "retrieveQeObjForShape". Null
// for a null node or a node that is no Shape.
QeObj *retrieveQeObjForShape(QeNode *node);

// The texture-movie and posture calls the natives make, as a table so that a
// test can record them. The installed table starts as the movies' and the
// kinematic bodies' own functions.
struct QeJFAnimationCalls {
    int (*play)(QeObj *shape);
    int (*pause)(QeObj *shape);
    int (*setSpeed)(QeObj *shape, float speed);
    float (*getSpeed)(QeObj *shape);
    int (*getFrame)(QeObj *shape);
    int (*getFrameNum)(QeObj *shape);
    int (*setFrame)(QeObj *shape, int frame);
    int (*nextFrame)(QeObj *shape);
    int (*prevFrame)(QeObj *shape);
    int (*kinSetFrame)(QeObj *obj, int frame);
    int (*kinNextFrame)(QeObj *obj);
    int (*kinPrevFrame)(QeObj *obj);
    int (*kinGetFrame)(QeObj *obj, int *frame);
    int (*kinGetFrameNum)(QeObj *obj, int *count);
};
// Installs calls (copied); null puts the own functions back.
void qeJFsetAnimationCalls(const QeJFAnimationCalls *calls);

// The natives of this family, registered with the other QeApi natives.
const JRINativeMethod *qeJFshapeNatives(int *count);

// ---- the natives (Java arguments in signature order) ----
void native_dazu_diri_QeApi_translate(QeJNIEnv, jref, int32_t obj, jref v, int32_t coordsys,
                                      int32_t combine);
void native_dazu_diri_QeApi_rotate(QeJNIEnv, jref, int32_t obj, jref r, int32_t coordsys,
                                   int32_t combine);
void native_dazu_diri_QeApi_rotateAroundLine(QeJNIEnv, jref, int32_t obj, jref r, jref point,
                                             int32_t coordsys, int32_t combine);
void native_dazu_diri_QeApi_rotateAroundBBoxCenter(QeJNIEnv, jref, int32_t obj, jref r,
                                                   int32_t coordsys, int32_t combine);
jref native_dazu_diri_QeApi_getTranslation(QeJNIEnv, jref, int32_t obj, int32_t mode, jref out);
jref native_dazu_diri_QeApi_getRotation(QeJNIEnv, jref, int32_t obj, int32_t mode, jref out);

jref native_dazu_diri_QeApi_getColor(QeJNIEnv, jref, int32_t shape, int32_t code, jref out);
void native_dazu_diri_QeApi_setColor(QeJNIEnv, jref, int32_t shape, int32_t code, jref colour);
float native_dazu_diri_QeApi_getShininess(QeJNIEnv, jref, int32_t shape);
float native_dazu_diri_QeApi_getTransparency(QeJNIEnv, jref, int32_t shape);
void native_dazu_diri_QeApi_setShininess(QeJNIEnv, jref, int32_t shape, float value);
void native_dazu_diri_QeApi_setTransparency(QeJNIEnv, jref, int32_t shape, float value);
void native_dazu_diri_QeApi_play3DMovie(QeJNIEnv, jref, int32_t shape);
void native_dazu_diri_QeApi_pause3DMovie(QeJNIEnv, jref, int32_t shape);
void native_dazu_diri_QeApi_set3DMovieSpeed(QeJNIEnv, jref, int32_t shape, float speed);
float native_dazu_diri_QeApi_get3DMovieSpeed(QeJNIEnv, jref, int32_t shape);
int32_t native_dazu_diri_QeApi_get3DMovieFrame(QeJNIEnv, jref, int32_t shape);
int32_t native_dazu_diri_QeApi_get3DMovieFrameNum(QeJNIEnv, jref, int32_t shape);
void native_dazu_diri_QeApi_set3DMovieFrame(QeJNIEnv, jref, int32_t shape, int32_t frame);
void native_dazu_diri_QeApi_set3DMovieNextFrame(QeJNIEnv, jref, int32_t shape);
void native_dazu_diri_QeApi_set3DMoviePrevFrame(QeJNIEnv, jref, int32_t shape);

void native_dazu_diri_QeApi_setFrame(QeJNIEnv, jref, int32_t obj, int32_t frame);
void native_dazu_diri_QeApi_setNextPosture(QeJNIEnv, jref, int32_t obj);
void native_dazu_diri_QeApi_setPrevPosture(QeJNIEnv, jref, int32_t obj);
int32_t native_dazu_diri_QeApi_getFrame(QeJNIEnv, jref, int32_t obj);
int32_t native_dazu_diri_QeApi_getFrameNum(QeJNIEnv, jref, int32_t obj);

jref native_dazu_diri_QeApi_getTextureFilename(QeJNIEnv, jref, int32_t);
float native_dazu_diri_QeApi_getTextureFraction(QeJNIEnv, jref, int32_t);
void native_dazu_diri_QeApi_setTextureFilename(QeJNIEnv, jref, int32_t, jref);
float native_dazu_diri_QeApi_setTextureFraction(QeJNIEnv, jref, int32_t, float);
void native_dazu_diri_QeApi_setAmbientIntensity(QeJNIEnv, jref, int32_t, float);
float native_dazu_diri_QeApi_getAmbientIntensity(QeJNIEnv, jref, int32_t);
void native_dazu_diri_QeApi_setComment(QeJNIEnv, jref, int32_t, jref);
jref native_dazu_diri_QeApi_getName(QeJNIEnv, jref, int32_t);
jref native_dazu_diri_QeApi_getComment(QeJNIEnv, jref, int32_t);

// What a handle must name for a native.
enum class QeJFWants {
    Object, // a scene object (qe.Transform, qe.Zodevozuzu, the shared-world natives)
    Shape,  // a Shape node, standing for the object retrieveQeObjForShape gives
};

// The object of a node handle for a native, with the world's objects held
// while it lives when the calling thread is none of the world's own (the
// handle is looked up again under the hold, so a node deleted meanwhile is
// not used). Refused, obj () null: 0; a handle naming no live node ("%s :
// %d names no live node."); a node that is no object, or for Shape a node
// that is no Shape or has no owner ("%s: null QeObj").
class QeJFHeldObject {
  public:
    QeJFHeldObject(int32_t handle, const char *caller, QeJFWants wants);
    QeJFHeldObject(const QeJFHeldObject &) = delete;
    QeJFHeldObject &operator=(const QeJFHeldObject &) = delete;
    QeObj *obj() const { return obj_; }

  private:
    std::optional<QeJFObjectsHeld> held_; // the hold, when one was taken
    QeObj *obj_ = nullptr;                // the object, null when refused
};
