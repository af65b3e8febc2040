// trackball.h: the virtual trackball. A mouse drag between two window points
// becomes a rotation, of one object about the centre of its bounding sphere
// or of the viewer about the centre of the world: the drag of an "EXAMINE"
// world turns the world, and with Alt held the user grabs an object marked
// mobile (object flag 0x80) and moves it (Alt) or turns it (Alt and Shift).
// Every change goes through the shared-world senders (diriobj.h).
//
// Runs on the user-interface thread from the 3-D view's mouse path, after
// navigation; each instance has its drag.
#pragma once

#include "funsf.h"
#include "window.h"

#include <cstdint>

struct QeInstance;
struct QeObj;

// An instance's object drag.
struct QeTrackballDrag {
    QeSFVec3f grabOffset; // world offset from the grab point to the object's box centre
    int32_t lastX, lastY; // client position of the last handled mouse event of the drag
    QeObj *dragObject;    // the object dragged; null when none, or deleted meanwhile
    int32_t dragMode;     // 0 none, 1 move, 2 turn
};

// The instance's drag (made on first need); null for none.
QeTrackballDrag *qeTrackballDragOf(QeInstance *inst);
// Drops the instance's drag; at the instance's end.
void qeTrackballDropInstance(QeInstance *inst);

// The trackball turn for a drag from (x0, y0) to (x1, y1), client pixels:
// mode 0 the object, 1 its topmost ancestor (both read on its sphere, which
// scale enlarges), 2 the whole world (the viewer turns about the world's
// centre so that the world turns with the drag, sideways about the viewer's
// vertical, up and down about the view's horizontal, a quarter turn for a
// drag as long as scale times half the view's shorter side, wherever it
// begins). 0 (also when the drag misses an object's sphere or gives no axis);
// -1 without a world or an active camera, or a failed camera query's status;
// any other mode the fatal "qeApplyVirtualTrackball: unknown mode" and -1.
int qeApplyVirtualTrackball(int mode, float scale, QeObj *obj, int x0, int y0, int x1, int y1);
// The turn between two unit vectors seen from the centre: the axis a x b and
// the angle asin(|a x b|) (a quarter turn more when a . b <= 0), times 1.5. 0,
// or -1 when the axis is zero (the same or opposite points): nothing turns.
int qeTrackballTurn(const QeSFVec3f *a, const QeSFVec3f *b, QeSFVec3f *axis, double *angle);

// The object-drag hook: an Alt-press grabs (Shift: turn, else move), a move
// drags, a release ends the drag.
void qeTrackballMouseProc(HWND window, unsigned message, WPARAM wParam, LPARAM lParam);
// Starts a drag at the point of lParam; captures the mouse (and keeps
// navigation off) when one began.
void qeTrackballBeginDrag(HWND window, LPARAM lParam, int dragMode);
// Picks the first object flagged mobile from the one under (x, y) up its
// parents and records the drag.
void qeTrackballPick(int x, int y, int dragMode);
// The object a press on picked grabs: the first of it and its ancestors
// flagged mobile; null when none is.
QeObj *qeTrackballGrabbable(QeObj *picked);
// The drag to (x, y): -1 without a dragged object, world or camera, else 0.
int qeTrackballDrag(int x, int y);
// Ends a drag under way: the capture released, navigation on again.
void qeTrackballEndDrag();
// The point under the window point on the plane through the object's box
// centre that faces the camera; -1 when it has no box or the ray is useless.
int qeTrackballGrabPoint(QeObj *obj, QeObj *camera, int x, int y, QeSFVec3f *out);
// The world position of the centre of the object's box; -1 without one.
int qeTrackballBoxCentre(QeObj *obj, QeSFVec3f *out);
// The ray from the camera through a window point (direction not normalised);
// -1 when a camera query fails.
int qeTrackballCursorRay(QeObj *camera, int x, int y, QeSFVec3f *origin, QeSFVec3f *direction);
// t of the ray's meeting with the plane of normal n through q: 1, or 0 when
// the ray runs along the plane.
int qeTrackballRayPlane(const QeSFVec3f *origin, const QeSFVec3f *direction, const QeSFVec3f *n,
                        const QeSFVec3f *q, float *t);
// Forgets obj in every drag it is the object of (it is being deleted).
void qeTrackballForgetObj(QeObj *obj);
