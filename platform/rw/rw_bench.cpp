// Frame time of a 1,000,000-triangle scene drawn offscreen at 640 x 480: through the layer
// (100 clumps of 10,000 lit triangles) and, for comparison, the same triangles in one plain
// GL vertex buffer drawn with one call and fixed-function lighting. And the time a scene of
// many small clumps takes to be built one clump at a time and taken apart in the same order,
// as a world's shapes are: it grows with the clumps, not with their square.
#define GL_GLEXT_PROTOTYPES
#include "rw.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int gridSide = 10; // clumps per row and column
constexpr int cellsX = 100;  // quads across one clump
constexpr int cellsY = 50;   // quads down one clump
constexpr double triangles = gridSide * gridSide * cellsX * cellsY * 2.0;

// A clump's vertex at grid point (i, j): a gently waved sheet one unit across.
RwV3d sheetPoint(int i, int j) {
    float x = static_cast<float>(i) / cellsX, y = static_cast<float>(j) / cellsY;
    return {x, y, 0.05f * std::sin(x * 12.0f) * std::cos(y * 9.0f)};
}

RwV3d offsetOf(int cx, int cy) {
    return {cx * 1.1f - 5.5f, cy * 1.1f - 5.5f, 0};
}

// The stage shared by both benchmarks.
struct Stage {
    RwScene *scene = nullptr;   // 100 clumps
    RwCamera *camera = nullptr; // 640 x 480 at (0, 0, 16)
    std::vector<float> plain;   // the same triangles in world coordinates: position, normal
};

RwClump *sheetClump(int cx, int cy, Stage &stage) {
    RwClump *clump = RwCreateClump((cellsX + 1) * (cellsY + 1), cellsX * cellsY * 2);
    RwV3d off = offsetOf(cx, cy);
    for (int j = 0; j <= cellsY; j++)
        for (int i = 0; i <= cellsX; i++) {
            RwV3d p = sheetPoint(i, j);
            RwAddVertexToClump(clump, p.x, p.y, p.z);
        }
    auto number = [](int i, int j) { return j * (cellsX + 1) + i + 1; };
    for (int j = 0; j < cellsY; j++)
        for (int i = 0; i < cellsX; i++) {
            int tris[2][3] = {{number(i, j), number(i + 1, j), number(i + 1, j + 1)},
                              {number(i, j), number(i + 1, j + 1), number(i, j + 1)}};
            for (auto &t : tris) {
                RwPolygon *p = RwAddPolygonToClump(clump, 3, t);
                RwSetPolygonSurface(p, 0.2f, 0.8f, 0);
                RwSetPolygonColor(p, 0.2f + 0.08f * cx, 0.5f, 0.2f + 0.08f * cy);
                RwV3d n{};
                RwGetPolygonNormal(p, &n);
                for (int k : t) {
                    RwV3d q = sheetPoint((k - 1) % (cellsX + 1), (k - 1) / (cellsX + 1));
                    stage.plain.insert(stage.plain.end(),
                                       {q.x + off.x, q.y + off.y, q.z, n.x, n.y, n.z});
                }
            }
        }
    RwTranslateMatrix(RwScratchMatrix(), off.x, off.y, off.z, RW_COMBINE_REPLACE);
    RwTransformClump(clump, RwScratchMatrix(), RW_COMBINE_REPLACE);
    return clump;
}

Stage &stage() {
    static Stage s = [] {
        Stage made;
        RwOpen("MSWindows", nullptr);
        made.scene = RwCreateScene();
        made.camera = RwCreateCamera(640, 480, nullptr);
        RwMatrix *m = RwScratchMatrix();
        RwTranslateMatrix(m, 0, 0, 16, RW_COMBINE_REPLACE);
        RwRotateMatrix(m, 0, 1, 0, 180, RW_COMBINE_BEFORE);
        RwTransformCamera(made.camera, m, RW_COMBINE_REPLACE);
        RwSetCameraViewwindow(made.camera, 0.4f, 0.3f);
        RwSetCameraNearClipping(made.camera, 1);
        RwSetCameraFarClipping(made.camera, 100);
        RwLight *light = RwCreateLight(RW_LIGHT_DIRECTIONAL, 0.3f, -0.2f, -1, 1);
        RwAddLightToScene(made.scene, light);
        for (int cy = 0; cy < gridSide; cy++)
            for (int cx = 0; cx < gridSide; cx++)
                RwAddClumpToScene(made.scene, sheetClump(cx, cy, made));
        return made;
    }();
    return s;
}

void frameThroughLayer(Stage &s) {
    RwBeginCameraUpdate(s.camera, nullptr);
    RwClearCameraViewport(s.camera);
    RwRenderScene(s.scene);
    RwEndCameraUpdate(s.camera); // waits for the pixels
}

void BM_LayerFrame(benchmark::State &state) {
    Stage &s = stage();
    frameThroughLayer(s); // builds the vertex buffers once
    for (auto _ : state)
        frameThroughLayer(s);
    state.counters["triangles/s"] =
        benchmark::Counter(triangles, benchmark::Counter::kIsIterationInvariantRate);
}

// The plain path: the same camera image as target, one buffer, one draw call.
void BM_PlainGLFrame(benchmark::State &state) {
    Stage &s = stage();
    RwBeginCameraUpdate(s.camera, nullptr); // makes the context draw into the camera's image
    glUseProgram(0);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.plain.size() * sizeof(float)),
                 s.plain.data(), GL_STATIC_DRAW);
    for (int a = 0; a < 8; a++)
        glDisableVertexAttribArray(a);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), nullptr);
    glNormalPointer(GL_FLOAT, 6 * sizeof(float), reinterpret_cast<const void *>(3 * sizeof(float)));
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.4, 0.4, -0.3, 0.3, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -16);
    const float direction[4] = {-0.3f, 0.2f, 1, 0}; // towards the light
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    glColor3f(0.6f, 0.5f, 0.6f);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    GLsizei count = static_cast<GLsizei>(s.plain.size() / 6);
    for (auto _ : state) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, count);
        glFinish();
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
    RwEndCameraUpdate(s.camera);
    state.counters["triangles/s"] =
        benchmark::Counter(triangles, benchmark::Counter::kIsIterationInvariantRate);
}

// n one-triangle clumps added to a scene one by one, then destroyed in that order.
void BM_SceneOfManyClumps(benchmark::State &state) {
    stage(); // the library open
    const int n = static_cast<int>(state.range(0));
    std::vector<RwClump *> clumps(static_cast<size_t>(n));
    for (auto _ : state) {
        RwScene *scene = RwCreateScene();
        for (RwClump *&clump : clumps) {
            clump = RwCreateClump(3, 1);
            RwAddVertexToClump(clump, 0, 0, 0);
            RwAddVertexToClump(clump, 1, 0, 0);
            RwAddVertexToClump(clump, 0, 1, 0);
            int corners[] = {1, 2, 3};
            RwAddPolygonToClump(clump, 3, corners);
            RwAddClumpToScene(scene, clump);
        }
        for (RwClump *clump : clumps)
            RwDestroyClump(clump);
        RwDestroyScene(scene);
    }
    state.SetComplexityN(n);
}

} // namespace

BENCHMARK(BM_SceneOfManyClumps)
    ->RangeMultiplier(8)
    ->Range(1 << 10, 1 << 16)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_LayerFrame)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
BENCHMARK(BM_PlainGLFrame)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
