// rwinternal.h: the records behind the layer's handles and the library state that the
// modules of the layer share. Callers never include it; they see only the handles.
#pragma once

#include "boxtree.h"
#include "rwcamera.h"
#include "rwcontext.h"
#include "rwtypes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// How a polygon is drawn; new polygons copy the library's current surface. Every
// polygon holds one: the samplings are bytes and the pointer comes last, so that it
// takes 48 bytes rather than 56.
struct RwSurface {
    float ambient;                // share of the ambient light reflected
    float diffuse;                // share of the lights' diffuse light reflected
    float specular;               // strength of the white highlight
    float red;                    // colour, 0..1
    float green;                  // colour, 0..1
    float blue;                   // colour, 0..1
    float opacity;                // 1 opaque .. 0 invisible (solid polygons only)
    std::int8_t lightSampling;    // RwLightSampling
    std::int8_t geometrySampling; // RwGeometrySampling
    int materialModes;            // RwMaterialMode bits (other bits are kept for the caller)
    int textureModes;             // RwTextureMode bits
    RwTexture *texture;           // texture or null; counted in the texture's uses
};

// One clump vertex, numbered from 1 by the callers. Its texture coordinate is kept
// apart (RwClump::vertexUVs), as most clumps never give their vertices one.
struct RwVertex {
    RwV3d position; // in the clump's own coordinates
    RwV3d normal;   // valid when hasNormal is set
    bool hasNormal; // a normal was set; smooth polygons use it
};

// One polygon of a clump.
struct RwPolygon {
    RwClump *clump;    // owner
    int first;         // first entry in the clump's corner list
    int count;         // number of corners
    int uvFirst;       // first entry in the clump's corner UV list, -1 for vertex UVs
    int triangles;     // its cut into triangles (rwFanTriangles, rwNoTriangles or the first
                       // of its own in the clump's list); set with the clump's geometry
    RwSurface surface; // how it is drawn
    std::intptr_t tag; // caller's tag, 0 at creation
    void *data;        // caller's data word
};

// A clump's polygons in a few large blocks: a polygon never moves once added (callers keep
// its address), and a clump of many polygons costs a few allocations, not one per handful.
// The first block takes the room the clump was made with; each later block is as large as
// all before it together.
class RwPolygonStore {
  public:
    RwPolygonStore() = default;
    RwPolygonStore(const RwPolygonStore &from) { *this = from; }
    RwPolygonStore &operator=(const RwPolygonStore &from) {
        if (this == &from) return *this;
        blocks_.clear();
        starts_.clear();
        size_ = 0;
        reserve(from.size_);
        for (size_t i = 0; i < from.size_; i++)
            push_back(from[i]);
        return *this;
    }

    size_t size() const { return size_; }
    // The room of the first block: the polygons the clump was made for, when it was.
    size_t room() const { return blocks_.empty() ? 0 : blocks_[0].room; }
    bool empty() const { return size_ == 0; }
    // Room for n polygons in one block; only before the first is added.
    void reserve(size_t n) {
        if (blocks_.empty() && n > 0) addBlock(n);
    }
    void push_back(const RwPolygon &polygon) {
        if (blocks_.empty() || size_ == starts_.back() + blocks_.back().room)
            addBlock(std::max<size_t>(16, size_));
        Block &last = blocks_.back();
        last.items[size_ - starts_.back()] = polygon;
        size_++;
    }
    RwPolygon &back() { return (*this)[size_ - 1]; }
    RwPolygon &operator[](size_t i) { return *at(i); }
    const RwPolygon &operator[](size_t i) const {
        return *const_cast<RwPolygonStore *>(this)->at(i);
    }

    // Walks the polygons in order.
    template <class Store, class Item> struct Walker {
        Store *store; // the polygons
        size_t index; // the current one
        Item &operator*() const { return (*store)[index]; }
        Walker &operator++() {
            index++;
            return *this;
        }
        bool operator!=(const Walker &other) const { return index != other.index; }
    };
    Walker<RwPolygonStore, RwPolygon> begin() { return {this, 0}; }
    Walker<RwPolygonStore, RwPolygon> end() { return {this, size_}; }
    Walker<const RwPolygonStore, const RwPolygon> begin() const { return {this, 0}; }
    Walker<const RwPolygonStore, const RwPolygon> end() const { return {this, size_}; }

  private:
    // One block of polygons.
    struct Block {
        std::unique_ptr<RwPolygon[]> items; // room for `room` polygons
        size_t room;                        // its size
    };
    void addBlock(size_t room) {
        blocks_.push_back({std::unique_ptr<RwPolygon[]>(new RwPolygon[room]), room});
        starts_.push_back(size_);
    }
    RwPolygon *at(size_t i) {
        if (i < blocks_[0].room) return &blocks_[0].items[i]; // the usual case: one block
        size_t b = static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), i) -
                                       starts_.begin()) -
                   1;
        return &blocks_[b].items[i - starts_[b]];
    }

    std::vector<Block> blocks_;  // in order
    std::vector<size_t> starts_; // index of each block's first polygon
    size_t size_ = 0;            // polygons added
};

// One triangle of a polygon, by corner number within the polygon.
struct RwTriangle {
    int polygon;   // index of the polygon in its clump
    int corner[3]; // corners 0..count-1
};

// RwPolygon::triangles of a polygon cut into the fan (0, k, k + 1) of its corners, as every
// convex one is: its triangles are not listed, so a large clump of quads keeps no list.
constexpr int rwFanTriangles = -1;
// RwPolygon::triangles of a polygon without area: it has none.
constexpr int rwNoTriangles = -2;

// A run of a clump's polygons that share a texture, surface and drawing state, drawn
// from the indices first .. first + count - 1 of the clump's buffer.
struct RwBatch {
    RwTexture *texture;   // texture or null
    int geometrySampling; // points, lines or triangles
    int twoSided;         // both faces drawn and lit
    int textureModes;     // lit, filtered, clamped bits
    bool translucent;     // drawn after opaque batches with blending
    float surface[3];     // ambient, diffuse and specular shares of its polygons
    int first;            // its first index in the clump's buffer
    int count;            // number of indices
};

using RwClumpCallback = void (*)(RwClump *clump);

// A clump: vertices, polygons and child clumps under one modelling matrix.
struct RwClump {
    std::vector<RwVertex> vertices;     // numbered from 1 by callers, stored from 0
    std::vector<RwUV> vertexUVs;        // one per vertex once any is set, else empty (all 0, 0)
    std::vector<int> corners;           // vertex indices (from 0) of all polygons
    std::vector<RwUV> cornerUVs;        // per-corner texture coordinates of polygons that have them
    RwPolygonStore polygons;            // in creation order; addresses are stable
    RwMatrix matrix;                    // modelling matrix, relative to the parent clump
    RwClump *parent = nullptr;          // parent clump or null
    std::vector<RwClump *> children;    // child clumps, drawn with this one
    RwScene *scene = nullptr;           // scene holding this clump (top clumps only)
    std::size_t sceneSlot = 0;          // its place in that scene's clumps
    std::intptr_t tag = 0;              // caller's tag
    void *data = nullptr;               // caller's data word
    int hints = 0;                      // RwClumpHint bits
    RwClumpCallback callback = nullptr; // immediate-mode drawing while the clump renders
    bool geometryDirty = true;          // triangles and box must be recomputed
    bool drawDirty = true;              // the vertex buffer must be rebuilt
    std::vector<RwTriangle> triangles;  // triangles of the polygons not cut into a fan
    std::size_t triangleCount = 0;      // triangles of all polygons, fans included
    RwV3d boxMin{0, 0, 0};              // bounding box of the vertices
    RwV3d boxMax{0, 0, 0};              // bounding box of the vertices
    bool pickBox = false;               // a pick also meets the box below
    RwV3d pickMin{0, 0, 0};             // smallest corner of that box, own coordinates
    RwV3d pickMax{0, 0, 0};             // largest corner of that box, own coordinates
    bool tagIndexDirty = true;          // the tag index must be rebuilt
    std::unordered_map<std::intptr_t, RwPolygon *> tagIndex; // first polygon with each tag
    std::vector<RwBatch> batches;                            // drawable runs in the vertex buffer
    unsigned glBuffer = 0;       // GL buffer of its vertices and indices, 0 before the first draw
    std::size_t uvOffset = 0;    // where its texture coordinates begin; 0 when it has none
    std::size_t indexOffset = 0; // where the indices that draw its batches begin
    // A top clump's place in its scene's culling (rwcull.h); -1 where it has none.
    int cullEntry = -1;      // its entry in the tree of boxes
    int staleSlot = -1;      // its place among the clumps whose box is to be taken anew
    int everywhereSlot = -1; // its place among the clumps drawn in every frame
};

// What a frame needs to draw only the top clumps in view (rwcull.h).
struct RwSceneCulling {
    QeBoxTree tree;                    // top clumps with a finite box, by their box in the world
    std::vector<RwClump *> stale;      // top clumps whose box changed since it was taken
    std::vector<RwClump *> everywhere; // top clumps drawn in every frame
};

// A scene: the clumps and lights drawn together, and the fog.
struct RwScene {
    std::vector<RwClump *> clumps; // top clumps in the order they were added; null where one left
    std::size_t holes = 0;         // the nulls in clumps
    std::vector<RwLight *> lights; // lights in the order they were added
    int fogState = RW_FOG_OFF;     // RwFogState
    float fogColor[3] = {1, 1, 1}; // fog colour
    void *fogRecord = nullptr;     // caller's fog record
    RwSceneCulling culling;        // the top clumps' boxes, for a frame to draw those in view
};

// A light.
struct RwLight {
    int kind;                   // RwLightKind
    RwV3d position{0, 0, 0};    // point and spot lights
    RwV3d direction{0, 0, -1};  // direction and spot lights shine along it
    float brightness = 1;       // scales the colour
    float color[3] = {1, 1, 1}; // colour
    float radius = 0;           // point and spot lights reach this far; 0 no limit
    float coneAngle = 45;       // spot lights: degrees from the axis to the edge
    int state = RW_LIGHT_ON;    // RwLightState
    void *data = nullptr;       // caller's data word
    RwScene *scene = nullptr;   // scene holding the light
};

// An image in memory: RGBA bytes, top row first.
struct RwRaster {
    int width = 0;                     // pixels
    int height = 0;                    // pixels
    std::vector<std::uint32_t> pixels; // width * height, RGBA bytes in memory order
    RwTexture *owner = nullptr;        // texture made from it, which then owns it
    unsigned glTexture = 0;            // GL copy when used as a backdrop
    bool glDirty = true;               // pixels changed since the GL copy
};

// A texture over a raster; named textures are in the dictionary.
struct RwTexture {
    std::string name;           // file it was read from; empty for textures from rasters
    RwRaster *raster = nullptr; // the whole image, owned
    int frame = -1;             // frame shown, -1 for the whole image
    int holds = 1;              // callers' holds (read, create); destroy drops one
    int uses = 0;               // polygons that show it
    std::pair<std::string, std::string> maskedOf; // (picture's name, mask file) of a shared
                                                  // masked copy; empty names otherwise
    unsigned glTexture = 0;     // GL texture, 0 before the first draw
    bool glDirty = true;        // image or frame changed since the GL copy
};

// A camera and the image it draws into.
struct RwCamera {
    int width;                           // image size in pixels
    int height;                          // image size in pixels
    std::vector<std::uint32_t> pixels;   // the image, RGBA, top row first
    int projection = RW_PERSPECTIVE;     // RwProjection
    float viewWindow[2] = {1.0f, 0.75f}; // half width and height at unit distance
    float nearClip = 0.1f;               // near clipping distance
    float farClip = 1000.0f;             // far clipping distance
    int viewport[4];                     // x, y (from the top), width, height in pixels
    RwMatrix matrix;                     // camera to world; the camera looks along +z, up +y
    float backColor[3] = {0, 0, 0};      // colour of cleared pixels
    RwRaster *backdrop = nullptr;        // image drawn behind the scene, or null
    int backdropOffset[2] = {0, 0};      // raster pixel shown at the rectangle's top left
    int backdropRect[4];                 // rectangle within the viewport that shows it
    RwDrawSurface surface;               // 2-D view of the finished image for overlays
};

// Immediate-mode drawing state.
struct RwImmState {
    int mode;                   // RW_IMM_LINES
    float color[3] = {1, 1, 1}; // colour of the next segments
};

// Owns every object of one kind so that closing the library frees what callers left.
template <class T> struct RwPool {
    std::unordered_map<T *, std::unique_ptr<T>> items; // object -> owner

    T *add(std::unique_ptr<T> item) {
        T *raw = item.get();
        items.emplace(raw, std::move(item));
        return raw;
    }
    bool has(const T *item) const { return items.count(const_cast<T *>(item)) != 0; }
    void remove(T *item) { items.erase(item); }
};

constexpr int rwScratchDepth = 32; // scratch matrices that may be pushed

// Everything the open library holds.
struct RwLibrary {
    const RwDevice *device = nullptr; // drawing device chosen at open
    void *deviceState = nullptr;      // the device's own state
    RwPool<RwScene> scenes;           // every scene
    RwPool<RwClump> clumps;           // every clump, in a scene or not
    RwPool<RwLight> lights;           // every light
    RwPool<RwCamera> cameras;         // every camera
    RwPool<RwTexture> textures;       // every texture
    RwPool<RwRaster> rasters;         // every raster, including those textures own
    RwPool<RwMatrix> matrices;        // matrices made by RwCreateMatrix
    RwPool<RwImmState> immStates;     // immediate-mode states
    std::unordered_map<std::string, RwTexture *> dictionary; // named textures by file name
    std::map<std::pair<std::string, std::string>, RwTexture *>
        maskedCopies; // masked copies of named textures by (picture's name, mask file)
    std::array<RwMatrix, rwScratchDepth> scratch;            // scratch matrix stack
    int scratchTop = 0;                                      // index of the current scratch matrix
    RwSurface surface;                                       // current surface for new polygons
    std::vector<RwSurface> modelStack;                       // surfaces saved by modelling blocks
    RwClump *defining = nullptr;                             // clump under definition, or null
    int definingDepth = 0;              // modelling depth at which it was begun
    RwCamera *updating = nullptr;       // camera between begin and end update
    RwClump *drawingClump = nullptr;    // clump whose immediate callback runs
    long immLinesDrawn = 0;             // segments RwImmLine drew since opening
    long frameVisits = 0;               // clumps frames drew and boxes they tested, since opening
    std::vector<unsigned> deadBuffers;  // GL buffers to delete at the next draw
    std::vector<unsigned> deadTextures; // GL textures to delete at the next draw
};

// The open library, or null.
RwLibrary *rwLibrary();
// A failed result: null for any handle, 0 for an int.
struct RwFailed {
    template <class T> operator T *() const { return nullptr; }
    operator int() const { return 0; }
};
// Records the error code for RwGetError; "return rwFail(...)" fails any operation.
RwFailed rwFail(int code);
// The open library; records RW_ERR_NOT_OPEN and returns null when closed.
RwLibrary *rwOpenLibrary();

// Counts a change of what a frame would show (RwGetChangeCount).
void rwNoteChange();

// Helpers shared by the modules.
RwMatrix rwIdentity();
RwMatrix rwMultiply(const RwMatrix &a, const RwMatrix &b); // a then b
bool rwInvert(const RwMatrix &m, RwMatrix &out);           // false when singular
RwV3d rwTransformPoint(const RwV3d &p, const RwMatrix &m);
RwV3d rwTransformVector(const RwV3d &v, const RwMatrix &m);
RwMatrix rwClumpLTM(const RwClump *clump); // local to world
// A billboard clump's matrix turned about its own y axis so that its +z faces the camera.
RwMatrix rwBillboard(const RwMatrix &ltm, const RwMatrix &camera);
void rwUpdateGeometry(RwClump *clump); // triangles and box when dirty
// Calls fn(a, b, c) with the corner numbers of each of the polygon's triangles in order, as
// the clump's geometry (up to date) holds them; returns how many there are.
template <class Fn> int rwEachTriangle(const RwClump &clump, const RwPolygon &polygon, Fn &&fn) {
    if (polygon.triangles == rwFanTriangles) {
        for (int k = 1; k + 1 < polygon.count; k++)
            fn(0, k, k + 1);
        return polygon.count - 2;
    }
    if (polygon.triangles == rwNoTriangles) return 0;
    const auto first = static_cast<std::size_t>(polygon.triangles);
    const int owner = clump.triangles[first].polygon;
    std::size_t t = first;
    for (; t < clump.triangles.size() && clump.triangles[t].polygon == owner; t++)
        fn(clump.triangles[t].corner[0], clump.triangles[t].corner[1],
           clump.triangles[t].corner[2]);
    return static_cast<int>(t - first);
}
void rwReleaseTexture(RwTexture *texture);         // frees it when unheld and unused
void rwUseTexture(RwTexture *old, RwTexture *now); // moves one use between textures
void rwForgetRasterEverywhere(RwRaster *raster);   // clears camera backdrops showing it
void rwDestroyGlNames(RwLibrary &lib);             // deletes the dead GL objects
inline std::uint32_t rwPackRGBA(int r, int g, int b, int a) {
    return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 |
           static_cast<std::uint32_t>(b) << 16 | static_cast<std::uint32_t>(a) << 24;
}
