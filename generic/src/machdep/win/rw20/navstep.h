// navstep.h: one navigation step: what the navigation context asks for (a
// walk, slide or pan drag, the view tilt, an automatic glide, the overview or
// the shake) turned into moves of the body and the camera; and the helpers
// the step and the context share: moving the body, one glide step, facing a
// heading, the view tilt and the rays cast from the eye.
//
// Moves of the body meet the scene: with collision on, a horizontal move
// stops 0.6 before a wall it meets head-on and slides along one it meets at
// a glancing angle (Collision groups hit send collideTime); with walking on,
// the body follows the floor, climbs low steps and stops under ceilings. The
// step ends with the tests of the world's ProximitySensors and
// VisibilitySensors.
//
// The body is the person in person mode and the active camera in free
// navigation; the camera is always the world's active camera. A person's
// heading is its z row; a camera looks along minus its z row.
//
// Up, down and level are those of the walking frame: the coordinate system
// the bound viewpoint stands in (a world modelled with z up turns its
// viewpoint's group so that the viewpoint's +y is the world's +z). Gravity
// pulls along the frame's -y, the floor is its xz plane, and the camera is
// levelled against it. Vectors the helpers below call horizontal, vertical
// or "in the frame" are in the frame's axes; positions and moves said to be
// in world coordinates are the world's. The step runs
// on the instance's task thread under the instance's object semaphore, once
// per painted frame (at most one is queued).
#pragma once

#include "funsf.h"
#include "qevec.h"

#include <cstdint>

struct QeInstance;
struct QeMwEvent;
struct QeNode;
struct QeObj;
struct QeWorld;

// The walking frame of the world: its x, y (up) and z axes as the rows of a
// rotation, in world directions. The world's own axes without a bound
// viewpoint, or for one that stands in no turned group.
void qeNavGetFrame(QeWorld *world, QeMat3 *frame);
// A world vector's parts along the frame's axes, and a vector given in the
// frame's axes as a world vector.
QeSFVec3f qeNavToFrame(const QeMat3 &frame, const QeSFVec3f &v);
QeSFVec3f qeNavFromFrame(const QeMat3 &frame, const QeSFVec3f &v);

// One step of the current world.
void qeNavStep();
// The task thread's work for a queued step of the instance (its argument is
// not used).
void qeNavStepOf(QeInstance *inst, intptr_t argument);

// Moves the world's navigation body (the person, else the default camera) by
// v: in world coordinates when inWorld is nonzero, else along the axes of
// what the turns turn (the active camera in free navigation, its x and z
// mirrored; else the person). Outside a glide and automatic motion v is taken
// per second and scaled by the time since the step before (at most a second).
// collide lets walls stop or deflect it, gravity lets floors and ceilings
// stop a vertical move, stepCheck lets the floor under its end lift or lower
// it (each only with the context's switches on). 0.
int qeNavTranslate(QeObj *obj, const QeSFVec3f *v, int inWorld, int collide, int gravity,
                   int stepCheck);
// The floor under the end of a horizontal move v (in the frame, from the
// active camera):
// v rises onto a step or sinks towards a floor below, at most an eye height.
// 1 when a step up would leave less than 0.4 of head room: v is zeroed and the
// move blocked; else 0.
int qeNavFollowGround(QeObj *obj, QeSFVec3f *v);
// collideTime from every Collision group the object lies in, innermost first:
// 0, or the first failed sending's result.
int qeNavSendCollideTime(QeObj *obj);
// Fills a route's event from collideTime with the current time (SFTime); -1
// for a route from any other field.
int qeNavCollideTimeEvent(QeNode *node, QeMwEvent *event);
// One glide step of the object towards target (world coordinates; direction
// a world direction, taken on the frame's floor): the horizontal distance left
// shrinks to keep times itself, the height by (1 - keep), and the view turns
// towards direction; keep 0 lands on the target facing direction. ground
// turns gravity and step checks on for the move.
void qeNavAutoMoveStep(QeObj *obj, const QeSFVec3f *target, const QeSFVec3f *direction, float keep,
                       int ground);
// One step of the shake with n steps left: out at 7-10, back at 1-4.
void qeNavShakeStep(QeObj *obj, int n);
// Sets the object's rotation to the rows (up x d, up, d) of its world's
// frame, up = +y, keeping its place. d must be horizontal and of unit length
// in the frame.
void qeNavSetHeading(QeObj *obj, const QeSFVec3f *d);
// Levels the object in its world's frame: the heading of its z row projected
// on the floor ((0, 0, -1) of the frame when that is vertical).
void qeNavLevelObject(QeObj *obj);
// The object's view tilt against the frame's floor in degrees, positive
// looking down.
float qeNavGetPitch(QeObj *obj);
// The nearest geometry of the object's world on the ray from the active
// camera to camera + v (v in the frame), within limit times its length
// (-1.0: any distance). 1 on a hit with the object hit (may be null), the
// point (world coordinates) and its height over the camera along the
// frame's up; else 0.
int qeNavCastRay(QeObj *obj, const QeSFVec3f *v, float limit, QeObj **hitObj, QeSFVec3f *hit,
                 float *dy);
// The same for the vertical ray from camera + move (in the frame) up by
// length (down when negative); dy is measured from its start.
int qeNavCastRayFrom(QeObj *obj, const QeSFVec3f *move, float length, float limit, QeObj **hitObj,
                     QeSFVec3f *hit, float *dy);
// 1 when geometry lies between 0.9 and 1.1 eye heights below the camera
// (down the frame).
int qeNavIsOnGround(QeObj *obj);
// Of a drag a across and b along: 1 when |a| / 3 < |b| (it moves), and
// when |b| < 3 |a| (it turns).
int qeNavRatioOverThird(float a, float b);
int qeNavRatioUnderTriple(float a, float b);
