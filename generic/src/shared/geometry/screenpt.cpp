// screenpt.cpp: pixels to rays, and drags on planes and spheres.
#include "screenpt.h"

#include "boundcube.h"
#include "camera.h"
#include "intersect.h"
#include "objtrans.h"
#include "qert.h"
#include "world.h"

#include <cmath>

namespace {

// Shared by three tests below: a ray level with the drag plane, a grab at the sphere's centre, and
// a grab in line with the hit.
constexpr double kEps = QE_HIT_EPS;

// The pointer's ray in the drag frame, and the eye's distance from the
// frame's origin.
struct FrameRay {
    QeSFVec3f eye, point; // in the drag frame
    float distance;       // origin to eye, world units
};

// Returns nonzero without writing out when there is no camera ray or the frame has no inverse; the
// drags pass that status on.
int frameRay(const QeRotateTrans *frame, int sx, int sy, FrameRay *out) {
    QeSFVec3f eye, point;
    if (int status = qeScreenPointToWorld(sx, sy, &eye, &point)) return status;
    QeRotateTrans inv;
    if (qeRTinvert(frame, &inv) != 0) return -1;
    qeRTtransformPoint(&inv, &eye, &out->eye);
    qeRTtransformPoint(&inv, &point, &out->point);
    // Measured between world positions, before the inverse applies, so a scale in the frame does
    // not change the distance.
    const double dx = eye.x - frame->t.x, dy = eye.y - frame->t.y, dz = eye.z - frame->t.z;
    out->distance = float(std::sqrt(dx * dx + dy * dy + dz * dz));
    return 0;
}

// One axis of a drag's translation kept within its range.
float clampAxis(float v, float minimum, float maximum) {
    // A maximum below the minimum leaves the axis free: with minimum 0 and maximum -1, 7 stays 7.
    // Equal limits pin it.
    if (maximum > minimum) return std::fmin(std::fmax(v, minimum), maximum);
    if (maximum == minimum) return minimum;
    return v;
}

double length(const QeSFVec3f &v) {
    return std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
}

} // namespace

int qeScreenPointToWorld(int sx, int sy, QeSFVec3f *eye, QeSFVec3f *point) {
    QeWorld *world = qeGetCurrentWorld();
    QeObj *camera = world ? qeGetActiveCamera(world) : nullptr;
    if (!camera) return -1;
    QeSFVec3f from, through;
    if (int status = qeGetCameraRay(world, camera, sx, sy, &from, &through)) return status;
    QeRotateTrans wrt;
    // The camera's ray is in its own coordinates; wrt carries both points to the world.
    getQeObjWRT(&wrt, camera);
    qeRTtransformPoint(&wrt, &from, eye);
    qeRTtransformPoint(&wrt, &through, point);
    return 0;
}

// A miss still returns 0, with distance -1 and hit and translation left unwritten, so callers must
// test distance too.
int qeDragOnPlane(const QeRotateTrans *frame, const QeSFVec2f *maximum, const QeSFVec2f *minimum,
                  const QeSFVec3f *offset, const QeSFVec3f *grab, int sx, int sy, QeSFVec3f *hit,
                  QeSFVec3f *translation, float *distance) {
    FrameRay r;
    if (int status = frameRay(frame, sx, sy, &r)) return status;
    const double dz = double(r.point.z) - r.eye.z;
    // Solves for z 0 along the ray: eye z 10 and point z 9 give dz -1 and t 10. A level ray takes
    // -1 to share the exit for a plane behind the eye.
    const double t = std::fabs(dz) < kEps ? -1 : -r.eye.z / dz;
    if (t < 0) {
        *distance = -1.0f;
        return 0;
    }
    *hit = {float(r.eye.x + t * (double(r.point.x) - r.eye.x)),
            float(r.eye.y + t * (double(r.point.y) - r.eye.y)), 0};
    // With offset x 1, grab x 2 and hit x 5 the translation is 4, then clamped. z stays the
    // offset's.
    QeSFVec3f moved{hit->x + offset->x, hit->y + offset->y, offset->z};
    if (grab) {
        moved.x -= grab->x;
        moved.y -= grab->y;
    }
    moved.x = clampAxis(moved.x, minimum->x, maximum->x);
    moved.y = clampAxis(moved.y, minimum->y, maximum->y);
    *translation = moved;
    *distance = r.distance;
    return 0;
}

int qeDragOnSphere(const QeRotateTrans *frame, const QeMat3 *base, const QeSFVec3f *grab, int sx,
                   int sy, QeSFVec3f *hit, QeMat3 *rotation, float *distance) {
    FrameRay r;
    if (int status = frameRay(frame, sx, sy, &r)) return status;
    const double radius = grab ? length(*grab) : 0;
    // Without a usable radius there is no sphere to turn, and dividing by it would fail, so the
    // base rotation is returned.
    if (!grab || radius < kEps) {
        *hit = r.point;
        *rotation = *base;
        *distance = r.distance;
        return 0;
    }
    // Shrinks the ray so the sphere has radius 1; the hit is scaled back afterwards.
    const float k = float(1 / radius);
    const QeSFVec3f q0{r.eye.x * k, r.eye.y * k, r.eye.z * k};
    const QeSFVec3f q1{r.point.x * k, r.point.y * k, r.point.z * k};
    QeSFVec3f h;
    if (!qeIntersectLineAndUnitSphere(&q0, &q1, nullptr, &h)) {
        *distance = -1.0f;
        return 0;
    }
    *hit = {float(h.x * radius), float(h.y * radius), float(h.z * radius)};
    QeSFVec3f v{float(grab->x / radius), float(grab->y / radius), float(grab->z / radius)};
    qeVectorNormalize(&h, &h);
    QeSFVec3f axis;
    qeVectorCross(&v, &h, &axis);
    // For unit vectors these are the angle's sine and cosine: grab along x and hit along y give 1
    // and 0, a quarter turn about z.
    const double sine = length(axis), cosine = qeVectorDot(&v, &h);
    QeMat3 turn;
    if (sine < kEps) {
        qeMat3identity(&turn); // no axis: the grab lies on the hit's line
    } else {
        qeVectorNormalize(&axis, &axis);
        qeMat3fromAxisAngle(&axis, std::atan2(sine, cosine), &turn);
    }
    // The turn spans the whole drag since the grab, so it is applied to base, not to an earlier
    // result.
    qeMat3multiply(base, &turn, rotation);
    *distance = r.distance;
    return 0;
}

int qeGetScreenPointDistance(const QeRotateTrans *frame, int sx, int sy, float *distance) {
    FrameRay r;
    if (int status = frameRay(frame, sx, sy, &r)) return status;
    *distance = r.distance;
    return 0;
}
