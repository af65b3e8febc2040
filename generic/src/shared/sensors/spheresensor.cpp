// spheresensor.cpp: the SphereSensor leaf.
#include "spheresensor.h"

#include "qealloc.h"
#include "qeassert.h"
#include "sensorleaf.h"
#include "boundcube.h"
#include "cascade.h"
#include "event.h"
#include "message.h"
#include "objtrans.h"
#include "qeobj.h"
#include "qert.h"
#include "sensormachine.h"
#include "vrml.h"
#include "world.h"

#include <algorithm>
#include <cmath>

// Returns null when no memory could be had, so a caller has to check the result before using the
// leaf.
QeSphereSensor *qeGFnewQeSphereSensor() {
    auto *leaf = static_cast<QeSphereSensor *>(
        qeNewSensorLeaf(sizeof(QeSphereSensor), QE_LEAF_SPHERE_SENSOR,
                        "qeGFnewQeSphereSensor : can not allocate memory."));
    if (leaf) qeGFinitQeSphereSensor(leaf);
    return leaf;
}

// Wipes the record before setting the defaults, so it suits new memory only: on a leaf in use it
// would drop the offset and the drag without clearing them.
int qeGFinitQeSphereSensor(QeSphereSensor *leaf) {
    QE_ASSERT(leaf != nullptr);
    *leaf = QeSphereSensor{};
    qeInitLeaf(leaf, QE_LEAF_SPHERE_SENSOR);
    // The identity quaternion, with w last: no turn gathered yet.
    leaf->dragRotation = QeQuat{0, 0, 0, 1};
    leaf->autoOffset = 1;
    leaf->enabled = 1;
    leaf->offset = QeSFRotation{0, 1, 0, 0};
    leaf->rotation_changed = QeSFRotation{0, 1, 0, 0};
    return 0;
}

int qeGFclearQeSphereSensor(QeSphereSensor *leaf) {
    QE_ASSERT(leaf != nullptr);
    return qeClearLeaf(leaf);
}

// Null is accepted here, whereas the clear function asserts on it.
int qeGFdeleteQeSphereSensor(QeSphereSensor *leaf) {
    if (!leaf) return 0;
    qeGFclearQeSphereSensor(leaf);
    qeFree(leaf);
    return 0;
}

int qeGFcopyQeSphereSensor(QeSphereSensor *dst, const QeSphereSensor *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    return qeCopySensorValues(dst, src, sizeof(QeSphereSensor));
}

int qeGFshallowCopyQeSphereSensor(QeSphereSensor *dst, const QeSphereSensor *src) {
    return qeGFcopyQeSphereSensor(dst, src);
}

QeSphereSensor *qeGFnewCopyQeSphereSensor(const QeSphereSensor *src) {
    QE_ASSERT(src != nullptr);
    return static_cast<QeSphereSensor *>(qeNewCopySensorLeaf(
        src, sizeof(QeSphereSensor), "qeGFnewCopyQeSphereSensor : can not allocate memory."));
}

// ---- the drag ----

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double REBASE_ANGLE = 0.7853981633974483; // 45 degrees

// Gives null for a null object, one without a leaf or one whose leaf is of another type; the drag
// functions then do nothing.
QeSphereSensor *leafOf(QeObj *sensor) {
    QeLeaf *leaf = sensor ? sensor->leaf : nullptr;
    return leaf && leaf->type == QE_LEAF_SPHERE_SENSOR ? static_cast<QeSphereSensor *>(leaf)
                                                       : nullptr;
}

double length(const QeSFVec3f &v) {
    return std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
}

// Called back with the sender given in step. The cast from node to object holds only while the
// node is the first member of QeObj.
int fillRotation(QeNode *sender, QeMwEvent *event) {
    QeSphereSensor *leaf = leafOf(reinterpret_cast<QeObj *>(sender));
    if (!leaf) return -1;
    if (event->fieldId != qeGEfieldRotation && event->fieldId != qeGEfieldRotation_changed)
        return -1;
    return qeGFsetEventValue(event, qeGEsfRotation, &leaf->rotation_changed);
}

QeQuat quatOf(const QeSFRotation &r) {
    const double axis[3] = {r.x, r.y, r.z};
    QeQuat q;
    qeQuatFromRotation(&q, axis, r.angle);
    return q;
}

// The hit comes in world coordinates and is taken into the sensor's own, where the sphere's centre
// is the origin. A hit at (0, 0, 1) on an untransformed sensor gives radius 1.
void start(QeObj *sensor, const QeDragInput &in, QeWorld *world) {
    QeSphereSensor *leaf = leafOf(sensor);
    if (!leaf) return;
    QeRotateTrans wrt, inverse;
    getQeObjWRT(&wrt, sensor);
    qeRTinvert(&wrt, &inverse);
    QeSFVec3f p;
    qeRTtransformPoint(&inverse, &in.hit, &p);
    leaf->radius = float(length(p));
    calcCursor3dPosition(leaf->radius, in.x, in.y, sensor, world, &leaf->pressPoint);
    // The press point stays as it is for the whole drag, while the reference point may be moved on
    // by turnTo.
    leaf->referencePoint = leaf->pressPoint;
    const double none[3] = {0, 0, 0};
    qeQuatFromRotation(&leaf->dragRotation, none, 0.0);
}

// The rotation from the reference point to p, after the drag so far and the
// offset; past 45 degrees from the reference point p becomes the reference.
void turnTo(QeSphereSensor *leaf, const QeSFVec3f &p) {
    const QeSFVec3f &r = leaf->referencePoint;
    QeSFVec3f axis, n;
    qeVectorCross(&r, &p, &axis);
    qeVectorNormalize(&axis, &n);
    const double lengths = length(p) * length(r);
    double theta = 0;
    if (lengths > 0) {
        // The cross product's length is both lengths times the sine of the angle. Rounding can
        // push the quotient just above 1, where asin has no result.
        const double s = std::min(1.0, length(axis) / lengths);
        // The arcsine alone ends at 90 degrees, so the sign of the dot product picks the side: a
        // sine of 0.5 means 30 degrees if it is positive, 150 if negative.
        theta = qeVectorDot(&r, &p) >= 0 ? std::asin(s) : PI - std::asin(s);
    }
    // Points in line with the centre give no axis; the step then counts as no turn, about y.
    if (n.x == 0 && n.y == 0 && n.z == 0) {
        n = {0, 1, 0};
        theta = 0;
    }
    const double nd[3] = {n.x, n.y, n.z};
    QeQuat q, q2, q3;
    qeQuatFromRotation(&q, nd, theta);
    // q2 leaves the offset out because it may become dragRotation below; with the offset inside,
    // the next step would apply it twice.
    qeQuatMul(&q2, &q, &leaf->dragRotation);
    const QeQuat offset = quatOf(leaf->offset);
    qeQuatMul(&q3, &q2, &offset);
    double out[3], angle = 0;
    qeQuatToRotation(out, &angle, &q3);
    leaf->rotation_changed = {float(out[0]), float(out[1]), float(out[2]), float(angle)};
    // Moving both together keeps the total: after a step of 50 degrees, a further 10 about the
    // same axis is measured from p and added to the 50 kept. Changing one alone would make the
    // value jump.
    if (theta > REBASE_ANGLE) {
        leaf->referencePoint = p;
        leaf->dragRotation = q2;
    }
}

// A step whose point cannot be had leaves the value; it is sent all the same.
void step(QeObj *sensor, const QeDragInput &in, QeWorld *world) {
    QeSphereSensor *leaf = leafOf(sensor);
    if (!leaf) return;
    QeSFVec3f p;
    if (calcCursor3dPosition(leaf->radius, in.x, in.y, sensor, world, &p) == 0) turnTo(leaf, p);
    qeGFsendEventsWithCreateFunc(&sensor->node, fillRotation);
}

// The value already contains the old offset, so it replaces the offset instead of being added. An
// offset of 1.57 and a turn of 0.3 about the same axis leave 1.87 for the next drag; with
// autoOffset 0 that drag starts from 1.57 again.
void finish(QeObj *sensor) {
    QeSphereSensor *leaf = leafOf(sensor);
    if (leaf && leaf->autoOffset == 1) leaf->offset = leaf->rotation_changed;
}

const QeDragSensorKind kind = {qeGEvrmlSphereSensor, &QeSensorMachines::sphere, start, step,
                               finish};

} // namespace

int calcCursor3dPosition(float r, int x, int y, QeObj *sensor, QeWorld *world, QeSFVec3f *out) {
    QeSFVec3f e, d;
    if (int status = qeGFsensorCursorRay(sensor, x, y, world, &e, &d); status != 0) return status;
    // The quadratic below takes the factor of t squared as 1, which needs a direction of unit
    // length.
    qeVectorNormalize(&d, &d);
    const double b = qeVectorDot(&d, &e);
    const double c = qeVectorDot(&e, &e) - double(r) * r;
    const double disc = b * b - c;
    if (disc < 0) return adjustCursor3dPosition(r, &e, &d, out);
    // The nearer crossing. From (0, 0, 10) looking along -z at radius 1, b is -10, c is 99 and
    // disc is 1, so t is 9 and the point (0, 0, 1).
    double t = -b - std::sqrt(disc);
    // With the eye inside the sphere the nearer crossing lies behind it, so the farther one is
    // taken.
    if (t < 1e-8) t = -b + std::sqrt(disc);
    *out = {float(e.x + t * d.x), float(e.y + t * d.y), float(e.z + t * d.z)};
    return 0;
}

// Stands in for the crossing when the ray misses the sphere. On failure it returns -1 and leaves
// out unset.
int adjustCursor3dPosition(float r, const QeSFVec3f *e, const QeSFVec3f *d, QeSFVec3f *out) {
    QE_ASSERT(e != nullptr && d != nullptr && out != nullptr);
    constexpr const char *name = "adjustCursor3dPosition";
    if (r < 1e-8f) {
        qeLogWarning("%s : radius is too small.", name);
        return -1;
    }
    const double l = length(*e);
    // Also keeps r / l at most 1, as acos below requires.
    if (l < r) {
        qeLogWarning("%s : viewpoint is inside the sensor sphere.", name);
        return -1;
    }
    const double k = qeVectorDot(d, e);
    // Such a ray runs along the plane used below, and the division by k would fail.
    if (std::fabs(k) < 1e-8) {
        qeLogWarning("%s : inner product of cursorVec and viewpoint == 0", name);
        return -1;
    }
    // Where the ray meets the plane through the centre facing the eye.
    const double f = l * l / k;
    const QeSFVec3f w{float(e->x - d->x * f), float(e->y - d->y * f), float(e->z - d->z * f)};
    const double alpha = std::acos(r / l);
    // At the outline the length of w is l / tan(alpha), so phi equals alpha and the point joins
    // the true crossings without a jump. Beyond, phi grows in proportion: for r = 1 and l = 10
    // alpha is about 1.47, and twice the outline's distance gives 2.94, nearly the back of the
    // sphere.
    const double phi = std::tan(alpha) * length(w) * alpha / l;
    QeSFVec3f axis;
    qeVectorCross(e, &w, &axis);
    qeVectorNormalize(&axis, &axis);
    if (axis.x == 0 && axis.y == 0 && axis.z == 0) {
        qeLogWarning("%s : fail to generate axis for rotation.", name);
        return -1;
    }
    QeMat3 m;
    qeMat3fromAxisAngle(&axis, phi, &m);
    // The sphere's point facing the eye, turned by phi towards the cursor; a rotation keeps its
    // length, so the result stays at distance r.
    const double s = r / l;
    const QeSFVec3f nearest{float(e->x * s), float(e->y * s), float(e->z * s)};
    qeVec3mulMat3(&m, &nearest, out);
    return 0;
}

// The hit matters to this sensor only in start; step works from x and y alone.
int qeGFfireSphereSensorWhenMoved(int x, int y, QeObj *node, float hx, float hy, float hz,
                                  QeWorld *world) {
    QE_ASSERT(world != nullptr);
    return qeGFfireDragSensorWhenMoved(kind, QeDragInput{x, y, node, {hx, hy, hz}}, world);
}

int qeGFfireSphereSensorWhenPressed(int x, int y, QeObj *node, float hx, float hy, float hz,
                                    QeWorld *world) {
    QE_ASSERT(world != nullptr);
    return qeGFfireDragSensorWhenPressed(kind, QeDragInput{x, y, node, {hx, hy, hz}}, world);
}

int qeGFfireSphereSensorWhenReleased(int x, int y, QeObj *node, float hx, float hy, float hz,
                                     QeWorld *world) {
    QE_ASSERT(world != nullptr);
    return qeGFfireDragSensorWhenReleased(kind, QeDragInput{x, y, node, {hx, hy, hz}}, world);
}
