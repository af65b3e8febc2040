// pmath.h: the transforms node parsers build from field values: a
// translation, scale or rotation field as a 3-D transform, a light's
// direction as the orientation that turns -Z into it, and the parts of a
// TextureTransform as 2-D transforms.
//
// Each builds its output from scratch: the identity first, then its own part.
// Transforms act on row vectors (p' = p r + t), as everywhere (qevec.h).
#pragma once

#include "funsf.h"
#include "qevec.h"

// 2-D: translation (x, y); the centre the same way; rotation by angle radians
// with the rows (cos a, sin a) and (-sin a, cos a); scale diag(x, y).
void qePFmakeTranslateMatrix2(const QeSFVec2f *v, QeRT2 *out);
void qePFmakeCenterMatrix2(const QeSFVec2f *v, QeRT2 *out);
void qePFmakeRotateMatrix2(float angle, QeRT2 *out);
void qePFmakeScaleMatrix2(const QeSFVec2f *v, QeRT2 *out);

// 3-D: translation (x, y, z); scale diag(x, y, z); the rotation of an
// SFRotation about its normalised axis (an axis of no length: the identity).
void qePFmakeTranslateMatrix(const QeSFVec3f *v, QeRotateTrans *out);
void qePFmakeScaleMatrix(const QeSFVec3f *v, QeRotateTrans *out);
void qePFmakeRotateMatrix(const QeSFRotation *rotation, QeRotateTrans *out);
// The rotation that turns the local -Z axis into the direction d: the
// identity for a direction of no length; straight up or down, a quarter turn
// about x (+ for up, - for down); else the rows (-z/h, 0, x/h),
// (-x y/h, h, -y z/h), (-x, -y, -z) of the normalised direction, h being the
// length of its horizontal part.
void qePFmakeDirectionMatrix(const QeSFVec3f *d, QeRotateTrans *out);
// Copies three floats.
void qePFcopyVec3f(const QeSFVec3f *src, QeSFVec3f *dst);
