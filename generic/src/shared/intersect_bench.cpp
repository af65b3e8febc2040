// intersect_bench.cpp: a ray with a hit point through a face set of 10,000
// quads lying in one plane, so that every face is crossed at the same
// parameter and each one runs the point-in-polygon test (the face test's
// worst case); and the same for an ElevationGrid of 100 x 100 cells crossed
// corner to corner.
#include "intersect.h"

#include "intersectshape.h"
#include "mwshap.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qert.h"

#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

constexpr int kSide = 100; // quads (or cells) per row

struct QuadSheet {
    QeMFVec3f coord{};
    QeLeaf *first = nullptr;

    QuadSheet() {
        const int n = kSide + 1;
        qeGFinitMFVec3f(&coord, n * n);
        for (int i = 0; i < n * n; ++i)
            coord.values[i] = {float(i % n), float(i / n), 0};
        QeLeaf **link = &first;
        for (int row = 0; row < kSide; ++row)
            for (int col = 0; col < kSide; ++col) {
                auto *face = static_cast<QeFace *>(qeNewShape(QE_LEAF_FACE));

                const int sw = row * n + col;
                const int corners[4] = {sw, sw + 1, sw + n + 1, sw + n};
                std::copy(corners, corners + 4, qeSetFaceIndex(face, QE_FACE_COORD_INDEX, 4));
                face->coord = &coord;
                *link = face;
                link = &face->next;
            }
    }
    ~QuadSheet() {
        qeDeleteAllLeaf(first);
        qeGFclearMFVec3f(&coord);
    }
};

void BM_FaceSetRayWithHitPoint(benchmark::State &state) {
    QuadSheet sheet;
    QeRotateTrans id;
    qeRTidentity(&id);
    const QeSFVec3f p0{50.5f, 50.5f, 5}, p1{50.5f, 50.5f, 4};
    for (auto _ : state) {
        float best = -1.0f;
        QeLeaf *leaf = nullptr;
        QeSFVec3f hit;
        benchmark::DoNotOptimize(
            qeIntersectLineAndFaceLeaf(&p0, &p1, &best, sheet.first, &id, &leaf, &hit));
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_FaceSetRayWithHitPoint)->Unit(benchmark::kMicrosecond);

void BM_ElevationGridRayAcross(benchmark::State &state) {
    QeMwElevationGrid *grid = qeGFnewQeMwElevationGrid();
    grid->xDimension = grid->zDimension = kSide + 1;
    grid->xSpacing = grid->zSpacing = 1;
    qeGFinitMFFloat(&grid->height, (kSide + 1) * (kSide + 1));
    QeRotateTrans id;
    qeRTidentity(&id);
    // Just above the flat grid from one corner to the other, meeting it at the
    // far corner: the whole footprint is scanned first.
    const QeSFVec3f p0{0, 1, 0}, p1{float(kSide), 0, float(kSide)};
    for (auto _ : state) {
        float best = -1.0f;
        QeSFVec3f hit;
        benchmark::DoNotOptimize(qeIntersectLineAndElevationGrid(&p0, &p1, &best, grid, &id, &hit));
    }
    qeGFdeleteQeMwElevationGrid(grid);
}
BENCHMARK(BM_ElevationGridRayAcross)->Unit(benchmark::kMicrosecond);

} // namespace
