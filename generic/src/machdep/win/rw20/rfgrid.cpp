// rfgrid.cpp: the elevation-grid builder.
#include "rfgrid.h"

#include "message.h"
#include "mwshap.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "rfmaterial.h"
#include "rfshape.h"
#include "rftexture.h"
#include "rftransfer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr const char *kName = "qeRwSetElevationGrid()";
constexpr uint32_t kLeafSmooth = 0x40;

struct Vec {
    float x, y, z;
};

Vec sub(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec unit(Vec v) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return len > 0 ? Vec{v.x / len, v.y / len, v.z / len} : v;
}

// The grid point (row, column), also one spacing outside the grid, where it
// takes the height of the nearest grid point.
Vec gridPoint(const QeMwElevationGrid *g, int row, int col) {
    const int r = std::clamp(row, 0, g->zDimension - 1);
    const int c = std::clamp(col, 0, g->xDimension - 1);
    return {g->xSpacing * static_cast<float>(col), g->height.values[g->xDimension * r + c],
            g->zSpacing * static_cast<float>(row)};
}

// The mean of the unit normals of the triangles around the point; a point
// whose row and column have the same parity touches 4 triangles, others 8.
Vec computedNormal(const QeMwElevationGrid *g, int row, int col) {
    static const int four[][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    static const int eight[][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1},
                                   {1, 0},  {1, 1},   {0, 1},  {-1, 1}};
    const bool same = (row % 2) == (col % 2);
    const int (*around)[2] = same ? four : eight;
    const int k = same ? 4 : 8;
    const Vec p = gridPoint(g, row, col);
    Vec sum{0, 0, 0};
    for (int i = 0; i < k; ++i) {
        const int j = (i + 1) % k;
        const Vec e1 = unit(sub(gridPoint(g, row + around[i][0], col + around[i][1]), p));
        const Vec e2 = unit(sub(gridPoint(g, row + around[j][0], col + around[j][1]), p));
        const Vec n = unit(cross(e1, e2));
        sum = {sum.x + n.x, sum.y + n.y, sum.z + n.z};
    }
    return {sum.x / static_cast<float>(k), sum.y / static_cast<float>(k), sum.z / static_cast<float>(k)};
}

bool setNormals(RwClump *clump, const QeMwElevationGrid *g) {
    const int x = g->xDimension, z = g->zDimension;
    const bool given = g->normal.count == x * z && g->normal.values;
    for (int row = 0; row < z; ++row)
        for (int col = 0; col < x; ++col) {
            const int i = x * row + col;
            Vec n;
            if (given) {
                const QeSFVec3f &v = g->normal.values[i];
                n = unit({v.x, v.y, v.z});
            } else {
                n = computedNormal(g, row, col);
                // The faces are turned round below for a grid whose front is
                // its underside: its normals point that way too, so that each
                // side is lit as a front seen from there.
                if (g->ccw == 0) n = {-n.x, -n.y, -n.z};
            }
            if (!RwSetClumpVertexNormal(clump, i + 1, n.x, n.y, n.z)) {
                qeRwBuildRefused(kName, "cannot set normal to vertex");
                return false;
            }
        }
    return true;
}

bool addTriangle(RwClump *clump, int a, int b, int c, int *tag) {
    const int v[3] = {a, b, c};
    RwPolygon *p = RwAddPolygonToClump(clump, 3, v);
    if (!p) {
        qeRwBuildRefused(kName, "cannot add polygon to clump");
        return false;
    }
    if (!RwSetPolygonTag(p, (*tag)++)) {
        qeFatalError("%s : %s", kName, "cannot set polygon tag");
        return false;
    }
    return true;
}

// Two triangles per cell, the diagonal alternating like a chequerboard.
bool addTriangles(RwClump *clump, int x, int z) {
    int tag = 0;
    for (int r = 0; r < z - 1; ++r)
        for (int c = 0; c < x - 1; ++c) {
            const int k = x * r + c + 1, l = k + 1, m = k + x, n = m + 1;
            const bool ok = (r + c) % 2 == 0
                                ? addTriangle(clump, l, k, m, &tag) && addTriangle(clump, l, m, n, &tag)
                                : addTriangle(clump, n, k, m, &tag) && addTriangle(clump, n, l, k, &tag);
            if (!ok) return false;
        }
    if (tag != 2 * (x - 1) * (z - 1)) {
        qeFatalError("%s : %s", kName, "wrong polygon tag count");
        return false;
    }
    return true;
}

bool acceptable(const QeMwElevationGrid *g) {
    const long long points = static_cast<long long>(g->xDimension) * g->zDimension;
    if (g->xDimension >= 2 && g->zDimension >= 2 && g->height.values && g->height.count >= points)
        return true;
    qeLogWarning("%s : %s (%d x %d, %d heights)", kName, "grid has too few points or heights",
                 g->xDimension, g->zDimension, g->height.count);
    return false;
}

RwClump *buildClump(QeMwElevationGrid *g) {
    const int x = g->xDimension, z = g->zDimension;
    RwClump *clump = RwCreateClump(x * z, 2 * (x - 1) * (z - 1));
    if (!clump) {
        qeFatalError("%s : %s", kName, "cannot create clump");
        return nullptr;
    }
    // A refused vertex (a height out of range) stops the grid: going on would
    // give every later point the number of the one before it.
    bool ok = true;
    for (int row = 0; row < z && ok; ++row)
        for (int col = 0; col < x && ok; ++col) {
            const Vec p = gridPoint(g, row, col);
            ok = RwAddVertexToClump(clump, p.x, p.y, p.z) != 0;
            if (!ok) qeRwBuildRefused(kName, "cannot create vertex");
        }
    ok = ok && (g->normalPerVertex != 1 || setNormals(clump, g)) && addTriangles(clump, x, z);
    if (ok && g->ccw == 0 && !RwReverseClumpFaces(clump)) {
        qeFatalError("%s : %s", kName, "cannot reverse polygon face in clump");
        ok = false;
    }
    if (ok) return clump;
    RwDestroyClump(clump);
    return nullptr;
}

} // namespace

int qeRwSetElevationGrid(QeObj *obj) {
    auto *g = static_cast<QeMwElevationGrid *>(obj->leaf);
    if (!acceptable(g)) return 0;
    RwClump *clump = buildClump(g);
    if (!clump) return -1;
    g->rendering = clump;
    if (qeRwTagClump(clump, g, obj, kName) != 0) return -1;
    if (g->normalPerVertex == 1)
        g->flags |= kLeafSmooth;
    else
        g->flags &= ~kLeafSmooth;
    if (qeRenderTransformQeShape(g) != 0 || qeRenderSetMaterial(g) != 0) return -1;
    qeRwTextureShape(obj);
    return qeRwShowClump(clump, obj, kName, "cannot add elevation grid to the world");
}
