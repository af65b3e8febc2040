// rwtypes.h: the values, handles and codes shared by every operation of the retained-mode
// 3-D layer (scenes of clumps, lights and cameras drawn through OpenGL).
//
// Handles are opaque: callers keep them and pass them back. Every operation returns a
// handle or nonzero on success and null or 0 on failure; RwGetError then tells why.
#pragma once

#include <cstdint>

// A point or direction.
struct RwV3d {
    float x; // x component
    float y; // y component
    float z; // z component
};

// A texture coordinate; v runs downwards over the image, whole numbers repeat it.
struct RwUV {
    float u; // across the image, 0 at its left edge
    float v; // down the image, 0 at its top edge
};

// A transform for row vectors: p' = p M. Row 3 is the translation, column 3 stays
// (0, 0, 0, 1) for the affine transforms the operations build.
struct RwMatrix {
    float m[4][4]; // m[row][column]
};

struct RwScene;
struct RwClump;
struct RwPolygon;
struct RwLight;
struct RwCamera;
struct RwTexture;
struct RwRaster;
struct RwImmState;

// How a new transform meets the one already held.
enum RwCombine {
    RW_COMBINE_REPLACE = 1, // the new transform replaces the old
    RW_COMBINE_BEFORE = 2,  // the new transform acts first, in the object's own coordinates
    RW_COMBINE_AFTER = 3,   // the new transform acts after the old one
};

// Last-error codes (RwGetError). Code 3 is the one callers single out.
enum RwError {
    RW_ERR_NONE = 0,
    RW_ERR_NOT_OPEN = 1,       // the library is not open
    RW_ERR_BAD_DEVICE = 2,     // unknown device name, or the device cannot start
    RW_ERR_NO_MEMORY = 3,      // out of memory
    RW_ERR_BAD_ARGUMENT = 4,   // null handle or value out of range
    RW_ERR_BAD_VERTEX = 5,     // vertex number outside 1..count
    RW_ERR_FILE_OPEN = 6,      // an image file cannot be opened
    RW_ERR_BAD_IMAGE = 7,      // an image file is broken, truncated or of an unknown kind
    RW_ERR_MASK_MISMATCH = 8,  // a mask does not fit its texture
    RW_ERR_MATRIX_STACK = 9,   // scratch matrix stack over- or underflow
    RW_ERR_NOT_UPDATING = 10,  // drawing outside a camera update, or a second update
    RW_ERR_DEVICE = 11,        // the drawing device failed
    RW_ERR_BAD_FRAME = 12,     // no such frame in a texture
    RW_ERR_IN_USE = 13,        // the object belongs to something else
    RW_ERR_ALREADY_OPEN = 14,  // the library is open already
    RW_ERR_NO_DEFINITION = 15, // no clump definition is in progress, or one is already
};

// Light kinds (RwCreateLight) and states (RwSetLightState).
enum RwLightKind { RW_LIGHT_DIRECTIONAL = 1, RW_LIGHT_POINT = 2, RW_LIGHT_SPOT = 3 };
enum RwLightState { RW_LIGHT_OFF = 1, RW_LIGHT_ON = 2 };

// Camera projections.
enum RwProjection { RW_PERSPECTIVE = 1, RW_PARALLEL = 2 };

// Polygon drawing: light sampling, geometry sampling, material mode bits, texture mode bits.
enum RwLightSampling { RW_FLAT = 1, RW_SMOOTH = 2 };
enum RwGeometrySampling { RW_POINTS = 1, RW_WIREFRAME = 2, RW_SOLID = 4 };
enum RwMaterialMode { RW_DOUBLE_SIDED = 8 };
enum RwTextureMode {
    RW_TEXTURE_LIT = 1,        // the texture is shaded by the lights; without it, shown as is
    RW_TEXTURE_FILTERED = 2,   // bilinear filtering; without it, nearest texel
    RW_TEXTURE_CLAMPED = 4,    // coordinates stop at the edges instead of repeating
    RW_TEXTURE_CLAMPED_U = 8,  // u alone stops at the left and right edges
    RW_TEXTURE_CLAMPED_V = 16, // v alone stops at the top and bottom edges
};

// Clump hints (bit set).
enum RwClumpHint {
    RW_HINT_BACKGROUND = 1, // drawn first, behind everything, never picked
    RW_HINT_BILLBOARD = 4,  // turned about its own y axis to face the camera
};

// Fog states.
enum RwFogState { RW_FOG_RESET = 0, RW_FOG_OFF = 1, RW_FOG_ON = 2 };

// Pick results.
enum RwPickKind { RW_PICK_NOTHING = 0, RW_PICK_POLYGON = 1 };

// What RwPickScene found under a point.
struct RwPickRecord {
    int type;           // RwPickKind
    RwClump *clump;     // the clump in the scene that was hit (the top of its family)
    RwPolygon *polygon; // the polygon hit (it may belong to a child clump)
    float distance;     // from the camera position to the hit point
    RwV3d point;        // the hit point in world coordinates
};

// A 16.16 fixed-point value.
using RwFixed = std::int32_t;
inline RwFixed RwRealToFixed(float r) {
    return static_cast<RwFixed>(r * 65536.0f);
}
inline float RwFixedToReal(RwFixed f) {
    return static_cast<float>(f) / 65536.0f;
}
