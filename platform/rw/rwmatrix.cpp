// rwmatrix.cpp: row-vector matrices, the combine modes, the scratch stack and the vector
// helpers.
#include "rwmatrix.h"

#include "rwinternal.h"

#include <cmath>

RwMatrix rwIdentity() {
    RwMatrix m{};
    for (int i = 0; i < 4; i++)
        m.m[i][i] = 1.0f;
    return m;
}

// With row vectors p (a b) = (p a) b, so a acts first and b second. The result is built apart from
// the operands, which lets callers assign it back to either of them.
RwMatrix rwMultiply(const RwMatrix &a, const RwMatrix &b) {
    RwMatrix r{};
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                        a.m[i][3] * b.m[3][j];
    return r;
}

// Inverse of an affine matrix (column 3 = 0, 0, 0, 1).
bool rwInvert(const RwMatrix &m, RwMatrix &out) {
    const float(*a)[4] = m.m;
    // These three cofactors of the first row serve twice: they give the determinant here and,
    // divided by it, the first column of the inverse below.
    float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    float det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    // The limit is on the determinant, so it shrinks with the cube of a uniform scale: a scale of
    // 1e-7 gives 1e-21 and is refused. On failure out is left untouched.
    if (std::fabs(det) < 1e-20f || !std::isfinite(det)) return false;
    float k = 1.0f / det;
    RwMatrix r = rwIdentity();
    r.m[0][0] = c00 * k;
    r.m[1][0] = c01 * k;
    r.m[2][0] = c02 * k;
    r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * k;
    r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * k;
    r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * k;
    r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * k;
    r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * k;
    r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * k;
    // The inverse translation is the old one negated and carried through the inverted 3x3 part, so
    // that part must be complete first. A scale of 2 with a move of 6 along x gives 0.5 and -(6 *
    // 0.5) = -3.
    for (int j = 0; j < 3; j++)
        r.m[3][j] = -(a[3][0] * r.m[0][j] + a[3][1] * r.m[1][j] + a[3][2] * r.m[2][j]);
    // Written only now, after the last read of m, so m and out may be the same matrix.
    out = r;
    return true;
}

// Row 3 holds the translation and is added once. Column 3 is not read and there is no division by
// w, so this suits affine matrices only.
RwV3d rwTransformPoint(const RwV3d &p, const RwMatrix &m) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

RwV3d rwTransformVector(const RwV3d &v, const RwMatrix &m) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

RwMatrix rwBillboard(const RwMatrix &ltm, const RwMatrix &camera) {
    RwMatrix inverse = rwIdentity();
    // A matrix that cannot be inverted has no own coordinates to find the eye in, so it is
    // returned unturned.
    if (!rwInvert(ltm, inverse)) return ltm;
    // Row 3 of the camera matrix is its position in the world; the inverse brings it into the
    // object's own coordinates, where the turn is worked out.
    RwV3d eye = rwTransformPoint({camera.m[3][0], camera.m[3][1], camera.m[3][2]}, inverse);
    if (eye.x == 0 && eye.z == 0) return ltm; // straight above or below: any turn will do
    // The eye's height is ignored, so the object turns only about its own y axis. An eye at (1, 0,
    // 0) gives a = 90 degrees, c = 0 and s = 1, and row 2 of the turn becomes (1, 0, 0): +z now
    // faces the eye.
    float a = std::atan2(eye.x, eye.z), c = std::cos(a), s = std::sin(a);
    RwMatrix turn = rwIdentity(); // about y, taking +z to (sin a, 0, cos a)
    turn.m[0][0] = c;
    turn.m[0][2] = -s;
    turn.m[2][0] = s;
    turn.m[2][2] = c;
    // The turn comes first, in the object's own coordinates, and then the old transform places it.
    return rwMultiply(turn, ltm);
}

namespace {

// Applies op to target by the combine mode; false for an unknown mode.
bool combineInto(RwMatrix &target, const RwMatrix &op, int combine) {
    switch (combine) {
    case RW_COMBINE_REPLACE:
        target = op;
        return true;
    case RW_COMBINE_BEFORE:
        target = rwMultiply(op, target);
        return true;
    case RW_COMBINE_AFTER:
        target = rwMultiply(target, op);
        return true;
    default:
        return false;
    }
}

RwMatrix *combined(RwMatrix *matrix, const RwMatrix &op, int combine) {
    if (!rwOpenLibrary()) return nullptr;
    // An unknown mode writes nothing to the matrix, so a refused operation leaves it as it was.
    if (!matrix || !combineInto(*matrix, op, combine)) return rwFail(RW_ERR_BAD_ARGUMENT);
    return matrix;
}

bool validCell(int row, int column) {
    return row >= 0 && row < 4 && column >= 0 && column < 4;
}

} // namespace

RwMatrix *RwPushScratchMatrix() {
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return nullptr;
    // scratchTop is the index of the current matrix, not a count, so with a depth of 32 it stops
    // at 31.
    if (lib->scratchTop + 1 >= rwScratchDepth) return rwFail(RW_ERR_MATRIX_STACK);
    lib->scratch[lib->scratchTop + 1] = lib->scratch[lib->scratchTop];
    return &lib->scratch[++lib->scratchTop];
}

RwMatrix *RwPopScratchMatrix() {
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return nullptr;
    // The bottom matrix cannot be popped, so there is a current one at all times.
    if (lib->scratchTop == 0) return rwFail(RW_ERR_MATRIX_STACK);
    // The popped slot is not cleared, but the next push overwrites it; a pointer kept from before
    // the pop should not be relied on.
    return &lib->scratch[--lib->scratchTop];
}

RwMatrix *RwScratchMatrix() {
    RwLibrary *lib = rwOpenLibrary();
    return lib ? &lib->scratch[lib->scratchTop] : nullptr;
}

RwMatrix *RwCreateMatrix() {
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return nullptr;
    return lib->matrices.add(std::make_unique<RwMatrix>(rwIdentity()));
}

int RwDestroyMatrix(RwMatrix *matrix) {
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return 0;
    if (!lib->matrices.has(matrix)) return rwFail(RW_ERR_BAD_ARGUMENT); // scratch or unknown
    lib->matrices.remove(matrix);
    return 1;
}

RwMatrix *RwIdentityMatrix(RwMatrix *matrix) {
    return combined(matrix, rwIdentity(), RW_COMBINE_REPLACE);
}

RwMatrix *RwSetMatrixElement(RwMatrix *matrix, int row, int column, float value) {
    if (!rwOpenLibrary()) return nullptr;
    if (!matrix || !validCell(row, column)) return rwFail(RW_ERR_BAD_ARGUMENT);
    matrix->m[row][column] = value;
    return matrix;
}

float RwGetMatrixElement(const RwMatrix *matrix, int row, int column) {
    // The comma records the error and then returns 0, a value that a valid element may also have.
    if (!matrix || !validCell(row, column)) return rwFail(RW_ERR_BAD_ARGUMENT), 0.0f;
    return matrix->m[row][column];
}

RwMatrix *RwRotateMatrix(RwMatrix *matrix, float ax, float ay, float az, float degrees,
                         int combine) {
    RwV3d axis{ax, ay, az};
    // The formula below holds only for a unit axis. RwNormalize scales it in place and returns the
    // old length, which exposes an axis too short to give a direction.
    if (RwNormalize(&axis) < 1e-12f) return rwFail(RW_ERR_BAD_ARGUMENT);
    double rad = degrees * 3.14159265358979323846 / 180.0;
    float c = static_cast<float>(std::cos(rad)), s = static_cast<float>(std::sin(rad));
    float t = 1.0f - c, x = axis.x, y = axis.y, z = axis.z;
    RwMatrix r = rwIdentity(); // transposed right-hand rotation, for row vectors
    // For 90 degrees about z, c = 0 and s = 1, so row 0 is (0, 1, 0) and row 1 is (-1, 0, 0): the
    // point (1, 0, 0) goes to (0, 1, 0).
    r.m[0][0] = t * x * x + c;
    r.m[0][1] = t * x * y + s * z;
    r.m[0][2] = t * x * z - s * y;
    r.m[1][0] = t * x * y - s * z;
    r.m[1][1] = t * y * y + c;
    r.m[1][2] = t * y * z + s * x;
    r.m[2][0] = t * x * z + s * y;
    r.m[2][1] = t * y * z - s * x;
    r.m[2][2] = t * z * z + c;
    return combined(matrix, r, combine);
}

RwMatrix *RwScaleMatrix(RwMatrix *matrix, float sx, float sy, float sz, int combine) {
    RwMatrix r = rwIdentity();
    // A factor of 0 is accepted, but the flattened matrix can no longer be inverted by rwInvert.
    r.m[0][0] = sx;
    r.m[1][1] = sy;
    r.m[2][2] = sz;
    return combined(matrix, r, combine);
}

RwMatrix *RwTranslateMatrix(RwMatrix *matrix, float tx, float ty, float tz, int combine) {
    RwMatrix r = rwIdentity();
    r.m[3][0] = tx;
    r.m[3][1] = ty;
    r.m[3][2] = tz;
    return combined(matrix, r, combine);
}

RwMatrix *RwTransformMatrix(RwMatrix *matrix, const RwMatrix *with, int combine) {
    if (!with) return rwFail(RW_ERR_BAD_ARGUMENT);
    return combined(matrix, *with, combine);
}

RwV3d *RwTransformVector(RwV3d *out, const RwV3d *in, const RwMatrix *matrix) {
    // The result is complete before it is stored, so out and in may be the same vector.
    if (!out || !in || !matrix) return rwFail(RW_ERR_BAD_ARGUMENT);
    *out = rwTransformVector(*in, *matrix);
    return out;
}

RwV3d *RwTransformPoint(RwV3d *out, const RwV3d *in, const RwMatrix *matrix) {
    if (!out || !in || !matrix) return rwFail(RW_ERR_BAD_ARGUMENT);
    *out = rwTransformPoint(*in, *matrix);
    return out;
}

RwV3d *RwCrossProduct(RwV3d *out, const RwV3d *a, const RwV3d *b) {
    // All three components are worked out before the assignment, so out may also be a or b.
    if (!out || !a || !b) return rwFail(RW_ERR_BAD_ARGUMENT);
    *out = {a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
    return out;
}

float RwNormalize(RwV3d *v) {
    if (!v) return rwFail(RW_ERR_BAD_ARGUMENT), 0.0f;
    float length = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    // Guards the division. A NaN length fails this test too, so the vector stays as it is and NaN
    // is returned.
    if (length > 0.0f) {
        v->x /= length;
        v->y /= length;
        v->z /= length;
    }
    return length;
}
