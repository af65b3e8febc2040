// intersect_bench.cpp: a ray with a hit point through a face set of 10,000
// quads lying in one plane, so that every face is crossed at the same
// parameter and each one runs the point-in-polygon test (the face test's
// worst case); the same for an ElevationGrid of 100 x 100 cells crossed
// corner to corner; and a ray down onto a face set of growing size (as
// ground following casts every step), through its tree of boxes and by a
// walk of every face, the cost of the one growing with the log of the faces
// and of the other with the faces.
#include "intersect.h"

#include "boundcube.h"
#include "facestore.h"
#include "intersectshape.h"
#include "mwshap.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "qert.h"
#include "shapeworld_fake.h"
#include "vrml.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

constexpr int kSide = 100; // quads (or cells) per row

// A side x side sheet of unit quads in the plane z = 0, its faces made one by
// one or, as a face set's builder makes them, cut from a store.
struct QuadSheet {
    QeMFVec3f coord{};
    QeLeaf *first = nullptr;

    explicit QuadSheet(int side = kSide, bool stored = false) {
        const int n = side + 1;
        qeGFinitMFVec3f(&coord, n * n);
        for (int i = 0; i < n * n; ++i)
            coord.values[i] = {float(i % n), float(i / n), 0};
        QeFaceStore *store = stored ? qeNewFaceStore(size_t(side) * side * sizeof(QeFace)) : nullptr;
        QeLeaf **link = &first;
        for (int row = 0; row < side; ++row)
            for (int col = 0; col < side; ++col) {
                auto *face = static_cast<QeFace *>(stored ? qeNewStoredFace(store)
                                                          : qeNewShape(QE_LEAF_FACE));
                const int sw = row * n + col;
                const int corners[4] = {sw, sw + 1, sw + n + 1, sw + n};
                std::copy(corners, corners + 4, qeSetFaceIndex(face, QE_FACE_COORD_INDEX, 4));
                face->coord = &coord;
                *link = face;
                link = &face->next;
            }
        qeReleaseFaceStore(store);
    }
    ~QuadSheet() {
        if (first) qeDeleteAllLeaf(first);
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

// A ray straight down onto the sheet of range(0) x range(0) quads, its
// faces cut from a store (range(1) 1: through the tree of boxes, built by
// the first tests) or made one by one (0: a walk of every face).
void BM_GroundRayOntoAFaceSet(benchmark::State &state) {
    const int side = int(state.range(0));
    QuadSheet sheet(side, state.range(1) != 0);
    FakeShapeWorld world;
    QeObj *obj = world.withLeaf(world.group(qeGEvrmlShape), sheet.first);
    sheet.first = nullptr; // the world frees the chain
    qeGetBoundingCube(obj);
    QeRotateTrans id;
    qeRTidentity(&id);
    const float at = float(side) / 2 + 0.25f;
    const QeSFVec3f p0{at, at, 2}, p1{at, at, 1};
    auto ray = [&] {
        float best = -1.0f;
        QeLeaf *leaf = nullptr;
        QeSFVec3f hit;
        return qeIntersectLineAndFaceLeaf(&p0, &p1, &best, obj->leaf, &id, &leaf, &hit);
    };
    // The tests that lead to the tree: a walk, then the build with the
    // first test through it.
    ray();
    const auto start = std::chrono::steady_clock::now();
    ray();
    state.counters["buildMs"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (auto _ : state)
        benchmark::DoNotOptimize(ray());
    state.counters["faces"] = double(side) * side;
}
BENCHMARK(BM_GroundRayOntoAFaceSet)
    ->ArgsProduct({{100, 300, 700}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

} // namespace
