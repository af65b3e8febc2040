// screenpt.h: a pixel of the 3-D view as a ray into the world, and drags of
// a point on a plane or a sphere under the pointer. The ray runs from the
// active camera's eye through the pixel's point on the view plane, half a
// unit in front of the eye (the view window spans it at distance 1).
//
// The drags work in a drag frame given by its transform (frame to world):
// the ray is carried into it, and the distance they give is that from the
// frame's origin to the eye, in world units.
#pragma once

#include "funsf.h"
#include "qevec.h"

// The current world's active camera: the start of its ray through the pixel
// (sx, sy) of the viewport (the eye, or in a parallel view the eye moved
// across to the pixel) and the point under the pixel on the view plane, in
// world coordinates. 0; -1 without a current world or active camera; a
// failing camera query's status.
int qeScreenPointToWorld(int sx, int sy, QeSFVec3f *eye, QeSFVec3f *point);

// The pointer's ray meeting the plane z = 0 of the drag frame: hit, in the
// frame; translation = hit + offset - grab (grab may be null), its z the
// offset's, each of x and y clamped into [minimum, maximum] when maximum >
// minimum, set to the minimum when they are equal, left when maximum <
// minimum. A ray parallel to the plane or meeting it behind the eye gives
// distance -1.0 and leaves hit and translation. 0, or qeScreenPointToWorld's
// failure.
int qeDragOnPlane(const QeRotateTrans *frame, const QeSFVec2f *maximum, const QeSFVec2f *minimum,
                  const QeSFVec3f *offset, const QeSFVec3f *grab, int sx, int sy, QeSFVec3f *hit,
                  QeSFVec3f *translation, float *distance);

// The pointer's ray meeting the sphere about the frame's origin whose radius
// is the grab vector's length: hit, in the frame, and rotation = base times
// the rotation that turns the grab vector onto the hit. Without a grab
// vector: the view-plane point and the base rotation. A miss gives distance
// -1.0 and leaves hit and rotation. 0, or qeScreenPointToWorld's failure.
int qeDragOnSphere(const QeRotateTrans *frame, const QeMat3 *base, const QeSFVec3f *grab, int sx,
                   int sy, QeSFVec3f *hit, QeMat3 *rotation, float *distance);

// The distance from the frame's origin to the eye. 0, or
// qeScreenPointToWorld's failure.
int qeGetScreenPointDistance(const QeRotateTrans *frame, int sx, int sy, float *distance);
