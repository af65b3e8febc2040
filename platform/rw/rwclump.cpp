// rwclump.cpp: clumps, their vertices and polygons, surfaces, tags and family, the
// modelling block and the geometry caches (triangles, box) that drawing and picking share.
#include "rwclump.h"

#include "rwcull.h"
#include "rwinternal.h"
#include "rwmatrix.h"
#include "rwscene.h"
#include "rwtriangulate.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr double pi = 3.14159265358979323846;

// For changes to vertices or polygons. The triangles and box are only marked stale here;
// rwUpdateGeometry rebuilds them when next asked, so adding a thousand vertices in a row costs one
// rebuild, not a thousand. Changes that leave the shape alone set drawDirty by itself.
void geometryChanged(RwClump *clump) {
    clump->geometryDirty = true;
    clump->drawDirty = true;
    rwCullChanged(clump);
}

// Vertex numbers run from 1 to the size of the list, so 0, which RwAddVertexToClump returns on
// failure, is refused when a caller passes it on unchecked.
bool validVertex(const RwClump *clump, int vertex) {
    return vertex >= 1 && vertex <= static_cast<int>(clump->vertices.size());
}

// The clump's vertex by number, or null after recording the error.
RwVertex *vertexOf(RwClump *clump, int vertex) {
    if (!rwOpenLibrary()) return nullptr;
    if (!clump) return rwFail(RW_ERR_BAD_ARGUMENT);
    if (!validVertex(clump, vertex)) return rwFail(RW_ERR_BAD_VERTEX);
    // Numbers start at 1 and the list at 0, so vertex 1 is element 0. The pointer is into the list
    // and holds only until a vertex is added.
    return &clump->vertices[vertex - 1];
}

bool finite(float v) {
    return std::isfinite(v);
}

// Applies a surface change to a polygon after checking it; the clump redraws.
template <class Apply> RwPolygon *setPolygon(RwPolygon *polygon, bool valid, Apply apply) {
    if (!rwOpenLibrary()) return nullptr;
    if (!polygon || !valid) return rwFail(RW_ERR_BAD_ARGUMENT);
    apply(polygon->surface);
    // A surface does not move corners, so the cached triangles and box stay valid and
    // geometryDirty is left as it is.
    polygon->clump->drawDirty = true;
    return polygon;
}

// Applies a change to the current surface that new polygons take.
template <class Apply> int setCurrent(bool valid, Apply apply) {
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return 0;
    if (!valid) return rwFail(RW_ERR_BAD_ARGUMENT);
    apply(lib->surface);
    return 1;
}

bool validLightSampling(int s) {
    return s == RW_FLAT || s == RW_SMOOTH;
}
bool validGeometrySampling(int s) {
    return s == RW_POINTS || s == RW_WIREFRAME || s == RW_SOLID;
}
bool validCoefficients(float a, float d, float s) {
    return finite(a) && finite(d) && finite(s) && a >= 0 && d >= 0 && s >= 0;
}
bool validColor(float r, float g, float b) {
    return finite(r) && finite(g) && finite(b);
}
float unit(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// Makes an empty clump with an identity matrix and hands it to the library's pool, which owns it
// from then on. Callers must have ruled out negative room, since the casts would turn -1 into an
// enormous size.
RwClump *newClump(RwLibrary &lib, int vertexRoom, int polygonRoom) {
    try {
        auto clump = std::make_unique<RwClump>();
        clump->vertices.reserve(static_cast<size_t>(vertexRoom));
        // Three corners is the least a polygon can have, so this is exact for triangles;
        // roomForCorners takes over when the polygons have more.
        clump->corners.reserve(static_cast<size_t>(polygonRoom) * 3);
        clump->polygons.reserve(static_cast<size_t>(polygonRoom));
        clump->matrix = rwIdentity();
        return lib.clumps.add(std::move(clump));
    } catch (const std::bad_alloc &) {
        return rwFail(RW_ERR_NO_MEMORY);
    } catch (const std::length_error &) {
        // A reserve beyond what a vector can ever hold throws length_error rather than bad_alloc;
        // to the caller both mean that the room cannot be had.
        return rwFail(RW_ERR_NO_MEMORY);
    }
}

// Copies a clump and, by recursion, its children. The copy of the top clump gets neither the
// parent nor the scene of the original; only the children are linked, to their copied parents.
// Tags and data pointers are copied as values, so both clumps refer to the same caller data.
RwClump *copyClump(RwLibrary &lib, const RwClump &from) {
    RwClump *copy = newClump(lib, 0, 0);
    if (!copy) return nullptr;
    copy->vertices = from.vertices;
    copy->vertexUVs = from.vertexUVs;
    copy->corners = from.corners;
    copy->cornerUVs = from.cornerUVs;
    copy->polygons = from.polygons;
    for (RwPolygon &polygon : copy->polygons) {
        // The copied polygons still point at the original clump, and RwSetPolygonColor and the
        // like find the clump to redraw through this pointer.
        polygon.clump = copy;
        // Each textured polygon counts as one use of its texture. The copy adds its own uses here,
        // to match the ones destroyTree gives back when the copy is destroyed.
        if (polygon.surface.texture) rwUseTexture(nullptr, polygon.surface.texture);
    }
    copy->matrix = from.matrix;
    copy->tag = from.tag;
    copy->data = from.data;
    copy->hints = from.hints;
    copy->pickBox = from.pickBox;
    copy->pickMin = from.pickMin;
    copy->pickMax = from.pickMax;
    copy->callback = from.callback;
    for (const RwClump *child : from.children) {
        RwClump *childCopy = copyClump(lib, *child);
        if (!childCopy) return nullptr; // the partial copy stays in the pool until close
        childCopy->parent = copy;
        copy->children.push_back(childCopy);
    }
    return copy;
}

// Destroys a clump and everything below it, children first. The top clump must already be out of
// its scene and its parent's list, which RwDestroyClump sees to.
void destroyTree(RwLibrary &lib, RwClump *clump) {
    // The children are not unlinked one by one, because erasing from this list would upset the
    // loop walking it. The list goes away with the clump itself.
    for (RwClump *child : clump->children)
        destroyTree(lib, child);
    for (RwPolygon &polygon : clump->polygons)
        if (polygon.surface.texture) rwUseTexture(polygon.surface.texture, nullptr);
    // The buffer is only queued by its name here, so that name has to be saved before the clump is
    // removed.
    if (clump->glBuffer) lib.deadBuffers.push_back(clump->glBuffer);
    // Otherwise a later RwClumpEnd would hand out a clump that no longer exists, and RwClumpBegin
    // would refuse to start a new one.
    if (lib.defining == clump) lib.defining = nullptr;
    lib.clumps.remove(clump);
}

// Sums over the edges (Newell's method), so it also works for concave and slightly bent polygons,
// where a cross product of two edges could mislead. The length is twice the area: for the unit
// square (0,0), (1,0), (1,1), (0,1) in the xy plane only the third edge adds to z, (1 - 0) * (1 +
// 1) = 2, giving (0, 0, 2), towards +z for counter-clockwise corners.
RwV3d newellNormal(const RwClump &clump, const RwPolygon &polygon) {
    RwV3d n{0, 0, 0};
    for (int i = 0; i < polygon.count; i++) {
        const RwV3d &a = clump.vertices[clump.corners[polygon.first + i]].position;
        const RwV3d &b =
            clump.vertices[clump.corners[polygon.first + (i + 1) % polygon.count]].position;
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

// Whether the triangles are the fan (0, k, k + 1) of a polygon's corners.
bool isFan(const std::vector<std::array<int, 3>> &tris, int count) {
    // A full cut of n corners has n - 2 triangles; a shorter list means that some were left out,
    // and a fan mark would bring them back. For 5 corners the fan is (0,1,2), (0,2,3), (0,3,4).
    if (static_cast<int>(tris.size()) != count - 2) return false;
    for (int k = 0; k < count - 2; k++)
        if (tris[k] != std::array<int, 3>{0, k + 1, k + 2}) return false;
    return true;
}

// Cuts every polygon into triangles. A fan, as every convex polygon is cut, is only
// marked on the polygon; the others' triangles are listed in the clump, in polygon order.
void triangulateAll(RwClump *clump) {
    clump->triangles.clear();
    clump->triangleCount = 0;
    // Both lists are kept across polygons so that their memory is reused instead of being
    // allocated for each one.
    std::vector<RwV3d> points;
    std::vector<std::array<int, 3>> tris;
    int index = 0;
    for (RwPolygon &polygon : clump->polygons) {
        points.resize(polygon.count);
        for (int i = 0; i < polygon.count; i++)
            points[i] = clump->vertices[clump->corners[polygon.first + i]].position;
        tris.clear();
        rwTriangulate(points.data(), polygon.count, tris);
        // Counts the triangles of every polygon, fans included, so it can exceed the size of the
        // clump's triangle list. A convex quad followed by a quad not cut as a fan gives a count
        // of 4 but a list of 2.
        clump->triangleCount += tris.size();
        if (tris.empty()) {
            polygon.triangles = rwNoTriangles;
        } else if (isFan(tris, polygon.count)) {
            polygon.triangles = rwFanTriangles;
        } else {
            // The polygon keeps the place of its first triangle in the list. Its triangles follow
            // one another there, each carrying the polygon's index, which shows where the run
            // ends.
            polygon.triangles = static_cast<int>(clump->triangles.size());
            for (const auto &t : tris)
                clump->triangles.push_back({index, {t[0], t[1], t[2]}});
        }
        // Advances for fans and empty cuts as well, because the index is the polygon's place in
        // the clump, not a count of listed polygons.
        index++;
    }
}

// Takes in all the clump's own vertices, including those no polygon uses. With no vertices the box
// is a single point at the origin.
void measureBox(RwClump *clump) {
    if (clump->vertices.empty()) {
        clump->boxMin = clump->boxMax = {0, 0, 0};
        return;
    }
    RwV3d lo = clump->vertices[0].position, hi = lo;
    for (const RwVertex &v : clump->vertices) {
        lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y),
              std::min(lo.z, v.position.z)};
        hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y),
              std::max(hi.z, v.position.z)};
    }
    clump->boxMin = lo;
    clump->boxMax = hi;
}

// Room for count more corners. Until the clump holds the polygons it was made
// for, the list grows to what they all need at the corners per polygon added
// so far: a large face set's list is moved about once, not doubled again and again.
void roomForCorners(RwClump &clump, int count) {
    std::vector<int> &corners = clump.corners;
    const size_t needed = corners.size() + static_cast<size_t>(count);
    // Counts the polygon about to be added, whose corners are already in needed; this also keeps
    // the division below away from zero.
    const size_t made = clump.polygons.size() + 1, room = clump.polygons.room();
    if (needed <= corners.capacity() || made >= room) return;
    // With room for 1000 polygons, newClump reserved 3000 corners. If the polygons are quads,
    // number 751 needs 3004, and 3004 * 1000 / 751 gives 4000, just what all the quads take. The
    // product is formed in double so that it cannot overflow an integer.
    const auto projected = static_cast<size_t>(
        static_cast<double>(needed) * static_cast<double>(room) / static_cast<double>(made));
    // At least an eighth more each time, so that a rising count of corners per
    // polygon cannot make it move ever smaller steps.
    corners.reserve(std::max({projected, needed, corners.capacity() + corners.capacity() / 8}));
}

// The walk starts at the clump itself, so a clump counts as its own ancestor.
bool isAncestor(const RwClump *maybe, const RwClump *of) {
    for (const RwClump *c = of; c; c = c->parent)
        if (c == maybe) return true;
    return false;
}

// Visits a clump's own polygons before its children's, depth first. A null from fn is passed up
// through every level, so the whole walk ends, not just the current clump.
bool walkOk(RwClump *clump, RwPolygonFn fn, void *data) {
    for (RwPolygon &polygon : clump->polygons)
        if (!fn(&polygon, data)) return false;
    for (RwClump *child : clump->children)
        if (!walkOk(child, fn, data)) return false;
    return true;
}

} // namespace

// Must run before the triangles or the box are read. It costs one test when nothing has changed,
// so callers can call it each time.
void rwUpdateGeometry(RwClump *clump) {
    if (!clump->geometryDirty) return;
    triangulateAll(clump);
    measureBox(clump);
    clump->geometryDirty = false;
}

// The clump's own matrix comes first and each parent's is multiplied on the right, going outwards:
// for C inside B inside A the result is C * B * A. Changing the order would apply the parents'
// movement before the child's own.
RwMatrix rwClumpLTM(const RwClump *clump) {
    RwMatrix m = clump->matrix;
    for (const RwClump *p = clump->parent; p; p = p->parent)
        m = rwMultiply(m, p->matrix);
    return m;
}

RwClump *RwCreateClump(int vertexRoom, int polygonRoom) {
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return nullptr;
    if (vertexRoom < 0 || polygonRoom < 0) return rwFail(RW_ERR_BAD_ARGUMENT);
    return newClump(*lib, vertexRoom, polygonRoom);
}

// Unlinks the clump from its scene and parent before freeing the tree, since both would otherwise
// keep a pointer to it.
int RwDestroyClump(RwClump *clump) {
    rwNoteChange();
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return 0;
    if (!clump) return rwFail(RW_ERR_BAD_ARGUMENT);
    RwRemoveClumpFromScene(clump);
    RwRemoveChildFromClump(clump);
    destroyTree(*lib, clump);
    return 1;
}

RwClump *RwDuplicateClump(RwClump *clump) {
    rwNoteChange();
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return nullptr;
    if (!clump) return rwFail(RW_ERR_BAD_ARGUMENT);
    try {
        return copyClump(*lib, *clump);
    } catch (const std::bad_alloc &) {
        return rwFail(RW_ERR_NO_MEMORY);
    }
}

// Blocks nest: each one pushes a copy of the current surface, and RwModelEnd takes the latest one
// back.
int RwModelBegin() {
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return 0;
    lib->modelStack.push_back(lib->surface);
    return 1;
}

int RwModelEnd() {
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return 0;
    if (lib->modelStack.empty()) return rwFail(RW_ERR_NO_DEFINITION);
    // Compared before the pop, while the stack still has the depth noted by RwClumpBegin. A clump
    // begun in the first block has depth 1 and is dropped when that block ends; one begun before
    // the block has depth 0 and stays open.
    if (lib->defining && lib->definingDepth == static_cast<int>(lib->modelStack.size()))
        RwDestroyClump(lib->defining); // begun in this block and never ended
    lib->surface = lib->modelStack.back();
    lib->modelStack.pop_back();
    return 1;
}

// Only one definition can be open at a time; a second begin fails and leaves the first in place.
int RwClumpBegin() {
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return 0;
    if (lib->defining) return rwFail(RW_ERR_NO_DEFINITION);
    lib->defining = newClump(*lib, 0, 0);
    lib->definingDepth = static_cast<int>(lib->modelStack.size());
    return lib->defining ? 1 : 0;
}

// Closes the definition without copying anything: the clump has been in the library's pool since
// RwClumpBegin and simply stops being the target of RwCreateDisc. The out pointer may be null, as
// the clump is returned as well.
RwClump *RwClumpEnd(RwClump **clump) {
    rwNoteChange();
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return nullptr;
    if (!lib->defining) return rwFail(RW_ERR_NO_DEFINITION);
    RwClump *done = lib->defining;
    lib->defining = nullptr;
    if (clump) *clump = done;
    return done;
}

int RwCreateDisc(float offset, float radius, int segments) {
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return 0;
    if (!lib->defining) return rwFail(RW_ERR_NO_DEFINITION);
    if (segments < 3 || radius == 0 || !finite(radius) || !finite(offset))
        return rwFail(RW_ERR_BAD_ARGUMENT);
    RwClump *clump = lib->defining;
    // The sign of the radius only picks the side; the size comes from its absolute value.
    float r = std::fabs(radius), facing = radius > 0 ? 1.0f : -1.0f;
    // The clump may already hold vertices, so the numbers handed out are kept rather than assumed
    // to start at 1.
    std::vector<int> numbers(static_cast<size_t>(segments));
    for (int k = 0; k < segments; k++) {
        double a = 2 * pi * k / segments;
        // Counter-clockwise seen from the side the disc faces.
        numbers[k] = RwAddVertexToClump(clump, r * static_cast<float>(std::cos(a)), offset,
                                        -facing * r * static_cast<float>(std::sin(a)));
        if (!numbers[k]) return 0;
        RwSetClumpVertexNormal(clump, numbers[k], 0, facing, 0);
    }
    return RwAddPolygonToClump(clump, segments, numbers.data()) ? 1 : 0;
}

int RwAddVertexToClump(RwClump *clump, float x, float y, float z) {
    rwNoteChange();
    if (!rwOpenLibrary()) return 0;
    if (!clump || !finite(x) || !finite(y) || !finite(z)) return rwFail(RW_ERR_BAD_ARGUMENT);
    try {
        clump->vertices.push_back({{x, y, z}, {0, 0, 0}, false});
        // The list of vertex texture coordinates is either empty or as long as the vertex list.
        // RwGetClumpVertexUV indexes it on that basis, so a new vertex must extend it once it is
        // in use.
        if (!clump->vertexUVs.empty()) clump->vertexUVs.push_back({0, 0});
    } catch (const std::bad_alloc &) {
        // If the vertex went in but its coordinates did not, the vertex is taken off again by
        // cutting back to the length of the coordinate list. Without coordinates the failed push
        // changed nothing, and the resize does nothing either.
        clump->vertices.resize(clump->vertexUVs.empty() ? clump->vertices.size()
                                                        : clump->vertexUVs.size());
        return rwFail(RW_ERR_NO_MEMORY);
    }
    geometryChanged(clump);
    return static_cast<int>(clump->vertices.size());
}

RwClump *RwSetClumpVertex(RwClump *clump, int vertex, float x, float y, float z) {
    rwNoteChange();
    RwVertex *v = vertexOf(clump, vertex);
    if (!v) return nullptr;
    if (!finite(x) || !finite(y) || !finite(z)) return rwFail(RW_ERR_BAD_ARGUMENT);
    v->position = {x, y, z};
    // Moving a vertex can turn a convex polygon concave, so the triangles have to be cut again as
    // well as the box measured.
    geometryChanged(clump);
    return clump;
}

RwClump *RwGetClumpVertex(RwClump *clump, int vertex, RwV3d *position) {
    RwVertex *v = vertexOf(clump, vertex);
    if (!v) return nullptr;
    if (!position) return rwFail(RW_ERR_BAD_ARGUMENT);
    *position = v->position;
    return clump;
}

RwClump *RwSetClumpVertexNormal(RwClump *clump, int vertex, float x, float y, float z) {
    rwNoteChange();
    RwVertex *v = vertexOf(clump, vertex);
    if (!v) return nullptr;
    if (!finite(x) || !finite(y) || !finite(z)) return rwFail(RW_ERR_BAD_ARGUMENT);
    // Stored as given, without being scaled to unit length.
    v->normal = {x, y, z};
    v->hasNormal = true;
    clump->drawDirty = true;
    return clump;
}

// A vertex whose normal was never set yields (0, 0, 0) and still succeeds.
RwClump *RwGetClumpVertexNormal(RwClump *clump, int vertex, RwV3d *normal) {
    RwVertex *v = vertexOf(clump, vertex);
    if (!v) return nullptr;
    if (!normal) return rwFail(RW_ERR_BAD_ARGUMENT);
    *normal = v->normal;
    return clump;
}

RwClump *RwSetClumpVertexUV(RwClump *clump, int vertex, float u, float v) {
    rwNoteChange();
    if (!vertexOf(clump, vertex)) return nullptr;
    if (!finite(u) || !finite(v)) return rwFail(RW_ERR_BAD_ARGUMENT);
    try {
        // The first call creates the list for all vertices, zero where nothing was set; later
        // calls find it at full length and keep what it holds.
        clump->vertexUVs.resize(clump->vertices.size(), RwUV{0, 0});
    } catch (const std::bad_alloc &) {
        return rwFail(RW_ERR_NO_MEMORY);
    }
    clump->vertexUVs[static_cast<size_t>(vertex - 1)] = {u, v};
    clump->drawDirty = true;
    return clump;
}

RwClump *RwGetClumpVertexUV(RwClump *clump, int vertex, RwUV *uv) {
    if (!vertexOf(clump, vertex)) return nullptr;
    if (!uv) return rwFail(RW_ERR_BAD_ARGUMENT);
    *uv = clump->vertexUVs.empty() ? RwUV{0, 0} : clump->vertexUVs[static_cast<size_t>(vertex - 1)];
    return clump;
}

int RwGetClumpNumVertices(RwClump *clump) {
    if (!rwOpenLibrary()) return 0;
    if (!clump) return rwFail(RW_ERR_BAD_ARGUMENT);
    return static_cast<int>(clump->vertices.size());
}

int RwGetClumpNumPolygons(RwClump *clump) {
    if (!rwOpenLibrary()) return 0;
    if (!clump) return rwFail(RW_ERR_BAD_ARGUMENT);
    return static_cast<int>(clump->polygons.size());
}

RwClump *RwGetClumpBBox(RwClump *clump, RwV3d *min, RwV3d *max) {
    if (!rwOpenLibrary()) return nullptr;
    if (!clump || !min || !max) return rwFail(RW_ERR_BAD_ARGUMENT);
    rwUpdateGeometry(clump);
    *min = clump->boxMin;
    *max = clump->boxMax;
    return clump;
}

RwPolygon *RwAddPolygonToClump(RwClump *clump, int count, const int *vertices) {
    rwNoteChange();
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return nullptr;
    if (!clump || !vertices || count < 3) return rwFail(RW_ERR_BAD_ARGUMENT);
    // All the numbers are checked before anything is stored, so a bad one leaves the clump as it
    // was.
    for (int i = 0; i < count; i++)
        if (!validVertex(clump, vertices[i])) return rwFail(RW_ERR_BAD_VERTEX);
    try {
        roomForCorners(*clump, count);
        int first = static_cast<int>(clump->corners.size());
        for (int i = 0; i < count; i++)
            clump->corners.push_back(vertices[i] - 1);
        RwSurface surface = lib->surface;
        // A new polygon starts without a texture. Textures are attached through
        // RwSetPolygonTexture, which also records the use.
        surface.texture = nullptr;
        clump->polygons.push_back({clump, first, count, -1, rwNoTriangles, surface, 0, nullptr});
    } catch (const std::bad_alloc &) {
        return rwFail(RW_ERR_NO_MEMORY);
    }
    geometryChanged(clump);
    clump->tagIndexDirty = true;
    return &clump->polygons.back();
}

RwPolygon *RwReversePolygonFace(RwPolygon *polygon) {
    rwNoteChange();
    if (!rwOpenLibrary()) return nullptr;
    if (!polygon) return rwFail(RW_ERR_BAD_ARGUMENT);
    RwClump *clump = polygon->clump;
    auto begin = clump->corners.begin() + polygon->first;
    // Corners 0 1 2 3 become 0 3 2 1, which turns the winding and so the normal.
    std::reverse(begin + 1, begin + polygon->count); // the first corner stays first
    if (polygon->uvFirst >= 0) {
        auto uv = clump->cornerUVs.begin() + polygon->uvFirst;
        // The corner texture coordinates go by position, so they need the same reversal to stay
        // with their vertices.
        std::reverse(uv + 1, uv + polygon->count);
    }
    geometryChanged(clump);
    return polygon;
}

RwClump *RwReverseClumpFaces(RwClump *clump) {
    rwNoteChange();
    if (!rwOpenLibrary()) return nullptr;
    if (!clump) return rwFail(RW_ERR_BAD_ARGUMENT);
    for (RwPolygon &polygon : clump->polygons)
        RwReversePolygonFace(&polygon);
    return clump;
}

// Returns the full count even when max is smaller, so a caller can pass null and 0 to learn the
// size, then call again with enough space.
int RwGetPolygonVertices(RwPolygon *polygon, int *vertices, int max) {
    if (!rwOpenLibrary()) return 0;
    if (!polygon || (!vertices && max > 0)) return rwFail(RW_ERR_BAD_ARGUMENT);
    const RwClump *clump = polygon->clump;
    for (int i = 0; i < polygon->count && i < max; i++)
        vertices[i] = clump->corners[polygon->first + i] + 1;
    return polygon->count;
}

RwPolygon *RwGetPolygonNormal(RwPolygon *polygon, RwV3d *normal) {
    if (!rwOpenLibrary()) return nullptr;
    if (!polygon || !normal) return rwFail(RW_ERR_BAD_ARGUMENT);
    RwV3d n = newellNormal(*polygon->clump, *polygon);
    // The output is written only after this test, so a failed call leaves the caller's vector
    // untouched.
    if (RwNormalize(&n) < 1e-20f) return rwFail(RW_ERR_BAD_ARGUMENT); // no area, no normal
    *normal = n;
    return polygon;
}

RwPolygon *RwGetPolygonUV(RwPolygon *polygon, int count, RwUV *uvs) {
    if (!polygon || !uvs || count != polygon->count) return rwFail(RW_ERR_BAD_ARGUMENT);
    if (polygon->uvFirst < 0) return rwFail(RW_ERR_BAD_ARGUMENT); // its corners take the vertices'
    const auto &corner = polygon->clump->cornerUVs;
    std::copy(corner.begin() + polygon->uvFirst, corner.begin() + polygon->uvFirst + count, uvs);
    return polygon;
}

// The first call gives the polygon a block at the end of the clump's corner coordinates, and later
// calls overwrite that block. Blocks lie in the order they were first set, not in polygon order,
// which is why uvFirst is separate from first: if a quad and then a triangle are set, their blocks
// start at 0 and 4.
RwPolygon *RwSetPolygonUV(RwPolygon *polygon, int count, const RwUV *uvs) {
    rwNoteChange();
    if (!rwOpenLibrary()) return nullptr;
    if (!polygon || !uvs || count != polygon->count) return rwFail(RW_ERR_BAD_ARGUMENT);
    RwClump *clump = polygon->clump;
    try {
        if (polygon->uvFirst < 0) {
            polygon->uvFirst = static_cast<int>(clump->cornerUVs.size());
            clump->cornerUVs.resize(clump->cornerUVs.size() + static_cast<size_t>(count));
        }
    } catch (const std::bad_alloc &) {
        return rwFail(RW_ERR_NO_MEMORY);
    }
    std::copy(uvs, uvs + count, clump->cornerUVs.begin() + polygon->uvFirst);
    clump->drawDirty = true;
    return polygon;
}

RwClump *RwGetPolygonClump(RwPolygon *polygon) {
    if (!rwOpenLibrary()) return nullptr;
    if (!polygon) return rwFail(RW_ERR_BAD_ARGUMENT);
    return polygon->clump;
}

RwPolygon *RwSetPolygonTag(RwPolygon *polygon, std::intptr_t tag) {
    if (!rwOpenLibrary()) return nullptr;
    if (!polygon) return rwFail(RW_ERR_BAD_ARGUMENT);
    polygon->tag = tag;
    // Tags are not drawn, so only the lookup index goes stale and no redraw is marked.
    polygon->clump->tagIndexDirty = true;
    return polygon;
}

std::intptr_t RwGetPolygonTag(RwPolygon *polygon) {
    if (!polygon) return rwFail(RW_ERR_BAD_ARGUMENT);
    return polygon->tag;
}

RwPolygon *RwFindTaggedPolygon(RwClump *clump, std::intptr_t tag) {
    if (!rwOpenLibrary()) return nullptr;
    if (!clump) return rwFail(RW_ERR_BAD_ARGUMENT);
    if (clump->tagIndexDirty) { // one pass serves a whole walk over the tags
        clump->tagIndex.clear();
        // Polygons go in from first to last and emplace leaves an existing entry alone, so of
        // several polygons with the same tag the earliest is found. Children are not searched.
        for (RwPolygon &polygon : clump->polygons)
            clump->tagIndex.emplace(polygon.tag, &polygon);
        clump->tagIndexDirty = false;
    }
    auto found = clump->tagIndex.find(tag);
    if (found == clump->tagIndex.end()) return rwFail(RW_ERR_BAD_ARGUMENT);
    return found->second;
}

RwPolygon *RwSetPolygonData(RwPolygon *polygon, void *data) {
    if (!rwOpenLibrary()) return nullptr;
    if (!polygon) return rwFail(RW_ERR_BAD_ARGUMENT);
    polygon->data = data;
    return polygon;
}

void *RwGetPolygonData(RwPolygon *polygon) {
    if (!polygon) return rwFail(RW_ERR_BAD_ARGUMENT);
    return polygon->data;
}

RwClump *RwForAllPolygonsInClump(RwClump *clump, RwPolygonFn fn, void *data) {
    if (!rwOpenLibrary()) return nullptr;
    if (!clump || !fn) return rwFail(RW_ERR_BAD_ARGUMENT);
    return walkOk(clump, fn, data) ? clump : nullptr;
}

RwPolygon *RwSetPolygonSurface(RwPolygon *polygon, float ambient, float diffuse, float specular) {
    rwNoteChange();
    return setPolygon(polygon, validCoefficients(ambient, diffuse, specular), [&](RwSurface &s) {
        s.ambient = ambient;
        s.diffuse = diffuse;
        s.specular = specular;
    });
}

RwPolygon *RwSetPolygonColor(RwPolygon *polygon, float red, float green, float blue) {
    rwNoteChange();
    return setPolygon(polygon, validColor(red, green, blue), [&](RwSurface &s) {
        s.red = unit(red);
        s.green = unit(green);
        s.blue = unit(blue);
    });
}

RwPolygon *RwSetPolygonOpacity(RwPolygon *polygon, float opacity) {
    rwNoteChange();
    return setPolygon(polygon, finite(opacity), [&](RwSurface &s) { s.opacity = unit(opacity); });
}

RwPolygon *RwSetPolygonLightSampling(RwPolygon *polygon, int sampling) {
    rwNoteChange();
    return setPolygon(polygon, validLightSampling(sampling),
                      [&](RwSurface &s) { s.lightSampling = static_cast<std::int8_t>(sampling); });
}

RwPolygon *RwSetPolygonGeometrySampling(RwPolygon *polygon, int sampling) {
    rwNoteChange();
    return setPolygon(polygon, validGeometrySampling(sampling), [&](RwSurface &s) {
        s.geometrySampling = static_cast<std::int8_t>(sampling);
    });
}

RwPolygon *RwSetPolygonMaterialModes(RwPolygon *polygon, int modes) {
    rwNoteChange();
    return setPolygon(polygon, true, [&](RwSurface &s) { s.materialModes = modes; });
}

int RwGetPolygonMaterialModes(RwPolygon *polygon) {
    if (!polygon) return rwFail(RW_ERR_BAD_ARGUMENT);
    return polygon->surface.materialModes;
}

RwPolygon *RwSetPolygonTexture(RwPolygon *polygon, RwTexture *texture) {
    rwNoteChange();
    return setPolygon(polygon, true, [&](RwSurface &s) {
        // Must come before the assignment, while the old texture is still known, so that its use
        // is given up and the new one's recorded in one step.
        rwUseTexture(s.texture, texture);
        s.texture = texture;
    });
}

RwTexture *RwGetPolygonTexture(RwPolygon *polygon) {
    if (!polygon) return rwFail(RW_ERR_BAD_ARGUMENT);
    return polygon->surface.texture;
}

RwPolygon *RwSetPolygonTextureModes(RwPolygon *polygon, int modes) {
    rwNoteChange();
    return setPolygon(polygon, true, [&](RwSurface &s) { s.textureModes = modes; });
}

// Changes only what later polygons will take; those already added hold their own copy. Inside a
// modelling block the change lasts until RwModelEnd.
int RwSetSurface(float ambient, float diffuse, float specular) {
    return setCurrent(validCoefficients(ambient, diffuse, specular), [&](RwSurface &s) {
        s.ambient = ambient;
        s.diffuse = diffuse;
        s.specular = specular;
    });
}

int RwSetSurfaceColor(float red, float green, float blue) {
    return setCurrent(validColor(red, green, blue), [&](RwSurface &s) {
        s.red = unit(red);
        s.green = unit(green);
        s.blue = unit(blue);
    });
}

int RwSetSurfaceOpacity(float opacity) {
    return setCurrent(finite(opacity), [&](RwSurface &s) { s.opacity = unit(opacity); });
}

int RwSetSurfaceLightSampling(int sampling) {
    return setCurrent(validLightSampling(sampling),
                      [&](RwSurface &s) { s.lightSampling = static_cast<std::int8_t>(sampling); });
}

int RwSetSurfaceGeometrySampling(int sampling) {
    return setCurrent(validGeometrySampling(sampling), [&](RwSurface &s) {
        s.geometrySampling = static_cast<std::int8_t>(sampling);
    });
}

int RwSetSurfaceMaterialModes(int modes) {
    return setCurrent(true, [&](RwSurface &s) { s.materialModes = modes; });
}

RwClump *RwSetClumpTag(RwClump *clump, std::intptr_t tag) {
    if (!rwOpenLibrary()) return nullptr;
    if (!clump) return rwFail(RW_ERR_BAD_ARGUMENT);
    clump->tag = tag;
    return clump;
}

std::intptr_t RwGetClumpTag(RwClump *clump) {
    if (!clump) return rwFail(RW_ERR_BAD_ARGUMENT);
    return clump->tag;
}

RwClump *RwSetClumpData(RwClump *clump, void *data) {
    if (!rwOpenLibrary()) return nullptr;
    if (!clump) return rwFail(RW_ERR_BAD_ARGUMENT);
    clump->data = data;
    return clump;
}

void *RwGetClumpData(RwClump *clump) {
    if (!clump) return rwFail(RW_ERR_BAD_ARGUMENT);
    return clump->data;
}

// Replaces the whole set of hints; to drop single ones use RwRemoveHintFromClump.
RwClump *RwSetClumpHints(RwClump *clump, int hints) {
    rwNoteChange();
    if (!rwOpenLibrary()) return nullptr;
    if (!clump) return rwFail(RW_ERR_BAD_ARGUMENT);
    clump->hints = hints;
    rwCullChanged(clump);
    return clump;
}

RwClump *RwSetClumpPickBox(RwClump *clump, const RwV3d *min, const RwV3d *max) {
    if (!rwOpenLibrary()) return nullptr;
    // Both corners or neither: a single one would leave the box half defined.
    if (!clump || (min == nullptr) != (max == nullptr)) return rwFail(RW_ERR_BAD_ARGUMENT);
    // Clearing only drops the flag; the old corners stay but no longer count.
    clump->pickBox = min != nullptr;
    if (min) {
        clump->pickMin = *min;
        clump->pickMax = *max;
    }
    return clump;
}

RwClump *RwRemoveHintFromClump(RwClump *clump, int hints) {
    rwNoteChange();
    if (!rwOpenLibrary()) return nullptr;
    if (!clump) return rwFail(RW_ERR_BAD_ARGUMENT);
    // Clears just the given bits: hints 7 with 2 removed leaves 5. Bits that were not set are
    // ignored.
    clump->hints &= ~hints;
    rwCullChanged(clump);
    return clump;
}

int RwGetClumpHints(RwClump *clump) {
    if (!clump) return rwFail(RW_ERR_BAD_ARGUMENT);
    return clump->hints;
}

RwClump *RwAddChildToClump(RwClump *parent, RwClump *child) {
    rwNoteChange();
    if (!rwOpenLibrary()) return nullptr;
    if (!parent || !child) return rwFail(RW_ERR_BAD_ARGUMENT);
    // A clump has at most one parent, and one placed in a scene must be taken out first. The
    // ancestor test refuses a clump as its own child or above itself; such a loop would keep
    // rwClumpLTM climbing and destroyTree descending without end.
    if (child->parent || child->scene || isAncestor(child, parent)) return rwFail(RW_ERR_IN_USE);
    try {
        parent->children.push_back(child);
    } catch (const std::bad_alloc &) {
        return rwFail(RW_ERR_NO_MEMORY);
    }
    // Set only after the push has succeeded, so running out of memory leaves the child unattached.
    child->parent = parent;
    rwCullChanged(parent);
    return parent;
}

RwClump *RwRemoveChildFromClump(RwClump *child) {
    rwNoteChange();
    if (!rwOpenLibrary()) return nullptr;
    if (!child) return rwFail(RW_ERR_BAD_ARGUMENT);
    // A clump without a parent is not an error, which lets RwDestroyClump call this for any clump.
    if (RwClump *parent = child->parent) {
        auto &siblings = parent->children;
        // Relies on both links agreeing: a clump with a parent is in that parent's list. The
        // search must find it, as erasing at the end of the list is not allowed.
        siblings.erase(std::find(siblings.begin(), siblings.end(), child));
        child->parent = nullptr;
        rwCullChanged(parent);
    }
    return child;
}

RwClump *RwGetClumpParent(RwClump *clump) {
    if (!clump) return rwFail(RW_ERR_BAD_ARGUMENT);
    return clump->parent;
}

// Changes only this clump's matrix. Its children follow without being touched, because rwClumpLTM
// multiplies through the parents on each call.
RwClump *RwTransformClump(RwClump *clump, const RwMatrix *matrix, int combine) {
    rwNoteChange();
    if (!rwOpenLibrary()) return nullptr;
    if (!clump || !RwTransformMatrix(&clump->matrix, matrix, combine))
        return rwFail(RW_ERR_BAD_ARGUMENT);
    rwCullChanged(clump);
    return clump;
}

RwClump *RwGetClumpMatrix(RwClump *clump, RwMatrix *matrix) {
    if (!rwOpenLibrary()) return nullptr;
    if (!clump || !matrix) return rwFail(RW_ERR_BAD_ARGUMENT);
    *matrix = clump->matrix;
    return clump;
}

RwClump *RwGetClumpLTM(RwClump *clump, RwMatrix *matrix) {
    if (!rwOpenLibrary()) return nullptr;
    if (!clump || !matrix) return rwFail(RW_ERR_BAD_ARGUMENT);
    *matrix = rwClumpLTM(clump);
    return clump;
}

RwClump *RwSetClumpRenderCallback(RwClump *clump, void (*callback)(RwClump *clump)) {
    rwNoteChange();
    if (!rwOpenLibrary()) return nullptr;
    if (!clump) return rwFail(RW_ERR_BAD_ARGUMENT);
    clump->callback = callback;
    rwCullChanged(clump);
    return clump;
}
