// qeleaf.h: leaves, the renderer-facing parts of scene objects (geometry,
// lights, fog, cameras, sensors, sounds): the leaf header and type codes, the
// records of the geometry and light leaves, hanging chains of leaves on
// objects, deleting leaves by type, the leaf predicates and lookups, and the
// debug text of an object's leaves.
//
// Every leaf type has one row in a table: the size of its record and the
// function that deletes what is particular to it. The records of some types
// are built by other modules (ElevationGrid, Extrusion, fog, cameras, sensors,
// sounds); those modules register their deleters (qeRegisterLeafDeleter).
// Deletion never frees a record it cannot delete properly: a viewpoint, a type
// still waiting for its deleter and an unknown type are logged and kept.
//
// Records are plain structs extending the header (QeLeaf), so a QeLeaf* of a
// given type may be cast to that type's record.
#pragma once

#include "funmf.h"
#include "qematerial.h"
#include "qetexture.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct QeObj;
struct QeMwColor;

// Leaf type codes.
enum QeLeafType : int32_t {
    QE_LEAF_ASCII_TEXT = 1,
    QE_LEAF_CONE_SIDE = 2,
    QE_LEAF_CONE_BOTTOM = 3,
    QE_LEAF_CYLINDER_SIDE = 4,
    QE_LEAF_CYLINDER_BOTTOM = 5,
    QE_LEAF_CYLINDER_TOP = 6,
    QE_LEAF_CIRCLE = 7,
    QE_LEAF_FACE = 8,
    QE_LEAF_LINE = 9,
    QE_LEAF_POINT_SET = 10,
    QE_LEAF_SPHERE = 11,
    QE_LEAF_ELEVATION_GRID = 12,
    QE_LEAF_EXTRUSION = 13,
    QE_LEAF_POINT_LIGHT = 16,
    QE_LEAF_SPOT_LIGHT = 17,
    QE_LEAF_DIRECTIONAL_LIGHT = 18,
    QE_LEAF_FOG = 19,
    QE_LEAF_ORTHOGRAPHIC_CAMERA = 22,
    QE_LEAF_PERSPECTIVE_CAMERA = 23,
    QE_LEAF_VIEWPOINT = 24,
    QE_LEAF_VISIBILITY_SENSOR = 27,
    QE_LEAF_PROXIMITY_SENSOR = 28,
    QE_LEAF_TOUCH_SENSOR = 29,
    QE_LEAF_PLANE_SENSOR = 32,
    QE_LEAF_SPHERE_SENSOR = 33,
    QE_LEAF_SOUND_SOURCE = 36,
    QE_LEAF_SOUND = 37,
    QE_LEAF_TYPE_LIMIT = 38, // every type code is below this
};

// The header every leaf record starts with.
struct QeLeaf {
    int32_t type;    // QeLeafType
    QeObj *owner;    // the object whose chain holds the leaf; set by qeAddLeaf
    QeLeaf *next;    // next leaf of the chain, null at the end
    void *rendering; // the renderer's handle; null until drawn
};

// The flags word bits of a geometry leaf that belong to the renderer.
enum : uint32_t { QE_LEAF_RENDERER_FLAGS = 0x20 | 0x40 | 0x80 };
// Set once the ray tests have reported a flaw of a geometry leaf's chain (an
// index outside its coordinates, a grid they cannot walk), so that the report
// comes once per chain, not once per ray.
enum : uint32_t { QE_LEAF_RAY_REPORTED = 0x100 };
// Set while a geometry leaf's material block is not its own: a face of a set
// reads its entries from the one block its set shares (see QeShapeLeaf). The
// leaf neither frees that block nor writes it as if it were its own.
enum : uint32_t { QE_LEAF_SHARED_MATERIAL = 0x200 };

// What every geometry leaf (types 1-13) has after the header. The material
// block and the texture part are blocks of their own, not part of the
// record: the faces of a large set share one block, each face reading its
// entries from materialEntry on, and a run of faces whose texture parts
// agree holds one part, where a block and a part per face made the face
// record several times its size.
struct QeShapeLeaf : QeLeaf {
    uint32_t flags;        // QE_LEAF_RENDERER_FLAGS belong to the renderer, clear at creation
    int32_t materialEntry; // the leaf's first entry in its block; 0 unless shared
    QeTexture *texture;    // texture part, made with the leaf; other leaves may hold it too
                           // (its holders count them): written only through qeOwnLeafTexture
    QeMaterial *material;  // material block: the leaf's own (made with the leaf and freed
                           // with it), or, with QE_LEAF_SHARED_MATERIAL, its set's
};

// The leaf's texture part to write: a leaf without one gets a new part; a
// part that other leaves hold too is copied first (its coordinates borrowed
// when a face set's store holds them, else copied; no movie, which stays
// with the others), so that what is written stays the leaf's. Null out of
// memory, the leaf's part as it was.
QeTexture *qeOwnLeafTexture(QeShapeLeaf *leaf);
// The leaf lets go of its part (qeDropLeafTexture) and holds part instead.
void qeShareLeafTexture(QeShapeLeaf *leaf, QeTexture *part);
// The leaf lets go of its part: no part after. The last holder empties it
// (qeDeleteTexture) and frees it, unless a face set's store holds its bytes.
void qeDropLeafTexture(QeShapeLeaf *leaf);
// Writes the same into the part of every geometry leaf of the chain from
// first on, each made the leaf's own (qeOwnLeafTexture); leaves that held
// one part before hold one part after, copied and written once. 0, or -1
// out of memory (the leaves before were written).
int qeWriteChainTextures(QeLeaf *first, void (*write)(QeTexture *part, const void *value),
                         const void *value);

// The leaf's own material block, made empty when it has none yet; a leaf
// sharing its set's block gets a block of its own holding its entries (from
// entry 0), so that what is written to it stays its own. Null out of memory.
QeMaterial *qeOwnLeafMaterial(QeShapeLeaf *leaf);
// The entries the leaf reads from materialEntry on: for a face one per
// vertex under a per-vertex binding, else one; for another leaf its block's.
int qeLeafEntryCount(const QeShapeLeaf *leaf);
// dst (emptied first) gets its own copy of the entries the leaf reads: a
// face sharing its set's block its entries from materialEntry on, as entries
// from 0. 0, or -1 out of memory with dst empty.
int qeCopyLeafEntries(QeMaterial *dst, const QeShapeLeaf *leaf);
// Frees the leaf's own block (a shared one is only forgotten): no block after.
void qeDropLeafMaterial(QeShapeLeaf *leaf);

// The font part of an AsciiText leaf; the FontStyle record fills it.
struct QeFontStyle {
    float size;          // 1.0 for VRML 2.0, 10.0 for VRML 1.0
    int32_t family;      // family code of the keyword converter; 0
    int32_t style;       // style code of the keyword converter; 1
    int32_t horizontal;  // 1
    int32_t leftToRight; // 1
    int32_t topToBottom; // 1
    char *language;      // owned text, null when none
    QeMFString justify;  // justify keywords; empty
    float spacing;       // 1.0
};

// Type 1.
struct QeAsciiText : QeShapeLeaf {
    QeFontStyle font;      // font part
    int32_t justification; // 0
    QeMFString strings;    // the lines of text, owned
    float spacing;         // 1.0
    int32_t textWord;      // a word for the text builder and the renderer; 0
    QeMFFloat widths;      // per-line widths, owned
    float maxExtent;       // longest line drawn, text units; 0 for no limit
};

// Type 2.
struct QeConeSide : QeShapeLeaf {
    float bottom_radius; // radius at the base
    float height;        // from base to tip
};

// Types 3 (cone bottom), 5 (cylinder bottom), 6 (cylinder top) and 7 (circle).
struct QeCircle : QeShapeLeaf {
    float radius; // of the disc
    float height; // of the solid the disc closes
};

// Type 4.
struct QeCylinderSide : QeShapeLeaf {
    float top_radius;    // radius at the top
    float bottom_radius; // radius at the bottom
    float height;        // from bottom to top
};

// Type 8. The plain words are shared by the face-set builder and the renderer.
// The arrays come first and the words after them, so that no padding sits
// between a word and an array: a large set has a record per face.
struct QeFace : QeShapeLeaf {
    QeMFVec3f normal;                // normals, owned; one for a cube face
    QeMFInt32 texCoordIndex;         // texture-coordinate indices, owned
    QeMFInt32 colorIndex;            // colour indices, owned
    QeMFInt32 normalIndex;           // normal indices, owned
    QeMFInt32 coordIndex;            // vertex indices, owned
    QeMFVec3f *coord;                // the shape's coordinate list; not owned
    QeSFVec3f faceNormal;            // the face's normal; zero at creation
    int32_t orthogonal_normal_valid; // 1 when faceNormal holds the face's normal
    int32_t faceWord0;               // 0 at creation
    int32_t faceWord1;               // 0 at creation
    int32_t faceWord2;               // 0 at creation
    int32_t face_type;               // 1 at creation
    int32_t colorPerVertex;          // 1 when colours are given per vertex
    int32_t normalPerVertex;         // 1 when normals are given per vertex
};

// Type 9.
struct QeLine : QeShapeLeaf {
    int32_t lineWord0;      // 0 at creation
    QeMFVec3f points;       // owned
    int32_t lineWord1;      // 0 at creation
    QeMFInt32 colorIndex;   // colour indices, owned
    int32_t colorPerVertex; // 1 when colours are given per vertex
    QeMFInt32 coordIndex;   // vertex indices, owned
    QeMFVec3f *coord;       // the shape's coordinate list; not owned
};

// Type 10. The two arrays are filled by the point-set builder for the renderer.
struct QePointSet : QeShapeLeaf {
    int32_t pointWord0;    // 0 at creation
    QeMFVec3f firstArray;  // owned
    int32_t pointWord1;    // 0 at creation
    QeMFVec3f secondArray; // owned
    QeMFVec3f *coord;      // the point set's coordinate list, owned with its array; or null
    QeMwColor *color;      // the point set's Color record, owned; or null
};

// Type 11.
struct QeSphere : QeShapeLeaf {
    float radius; // 1.0 at creation
};

// What every light leaf (types 16-18) has after the header.
struct QeLightLeaf : QeLeaf {
    int32_t on;             // 1 on, 0 off
    float intensity;        // 1.0 at creation
    QeSFColor color;        // (1, 1, 1) at creation
    float ambientIntensity; // set by the parser; 0 at creation
};

// Type 16. The fields after the colour are set by the parser.
struct QePointLight : QeLightLeaf {
    QeSFVec3f location;    // position in object coordinates
    QeSFVec3f attenuation; // constant, linear, quadratic
    float radius;          // reach of the light
};

// Type 17.
struct QeSpotLight : QeLightLeaf {
    QeSFVec3f location;    // position in object coordinates
    QeSFVec3f attenuation; // constant, linear, quadratic
    float radius;          // reach of the light
    float beamWidth;       // angle of full intensity
    int32_t spotAngle;     // spot-angle word; 0
    float cutOffAngle;     // 0.785398 at creation
    QeSFVec3f direction;   // (0, 0, -1) at creation
    float dropOffRate;     // VRML 1.0 fall-off of intensity away from the axis; 0 at creation
};

// Type 18.
struct QeDirectionalLight : QeLightLeaf {
    QeSFVec3f direction; // (0, 0, -1) at creation
};

// ---- the type table ----

// Deletes what is particular to a leaf of a type and frees the record; the
// header, texture and material parts are already dealt with. 0, or nonzero
// when the record could not be freed.
typedef int (*QeLeafDeleter)(QeLeaf *leaf);

// The record size of types with a fixed record (1-11, 16-18, and 19, 22, 23
// and 36 once registered): the size qeNewShape allocates. Any other type logs
// "%s %d" with "Undefined QE leaf" and the type, and gives 0.
size_t qeGetLeafSize(int type);
// Registers the deleter of a type whose record another module builds (12, 13,
// 19, 22, 23, 27, 28, 29, 32, 33, 36, 37), with the size of its record for
// the types qeGetLeafSize reports (19, 22, 23, 36; else ignored). The records
// of 12 and 13 begin with QeShapeLeaf, whose parts qeDeleteLeaf deletes before
// calling the deleter. A null deleter takes the registration back. 0; -1 for
// any other type.
int qeRegisterLeafDeleter(int type, QeLeafDeleter deleter, size_t size);

// 1 when qeDeleteLeaf frees a leaf of the type (its deleter is in place),
// else 0.
int qeLeafDeletable(int type);

// ---- making, adding and deleting ----

// A zeroed record of the type's size with the type set, the texture and
// material parts of a geometry leaf initialised; null when the type has no
// size, or after the fatal error "qeNewShape: qeMalloc failed\n" and the type.
QeLeaf *qeNewShape(int type);
// Index 0 hangs the chain after the object's last leaf, making the object the
// owner of each of its leaves. Any other index logs "qeAddLeaf : leaf[%d] is
// specified, which is prohibited." and adds nothing.
void qeAddLeaf(QeObj *obj, int index, QeLeaf *chain);
// Deletes one leaf: a geometry leaf's material block and texture part (the
// owner's movie is paused first when this is its first leaf), then the type's
// own deleter. Returns the next leaf of the chain, so that a caller can walk a
// chain while deleting it; null for a null leaf ("qeDeleteLeaf: NULL leaf
// pointer argument."). A viewpoint ("qeDeleteLeaf : an instance of
// QeViewPoint must not exist."), a type still waiting for its deleter
// ("qeDeleteLeaf: leaf type (%d) has no deleter yet; the leaf is kept.") and an
// unknown type ("qeDeleteLeaf: unknown leaf type (%d).") stay as they are.
QeLeaf *qeDeleteLeaf(QeLeaf *leaf);
// Deletes the whole chain; null logs "qeDeleteAllLeaf: NULL specified.\n".
void qeDeleteAllLeaf(QeLeaf *first);
// The deleters of types 8, 9 and 10: free the owned arrays (the point set also
// its coordinate list and Color record) and the record. 0.
int qeDeleteFace(QeLeaf *leaf);
int qeDeleteLine(QeLeaf *leaf);
int qeDeletePointSet(QeLeaf *leaf);

// The font part with its defaults for the dialect (1 VRML 2.0, 2 VRML 1.0): 0;
// another dialect logs "qeInitFontStyle: Invalid version type." and gets the
// size of VRML 2.0, -1.
int qeInitFontStyle(QeFontStyle *font, int dialect);
// Frees the language text and the justify keywords.
void qeClearFontStyle(QeFontStyle *font);

// ---- header helpers (fog and sensor leaves) ----

int qeInitLeaf(QeLeaf *leaf, int type);                // stores the type; 0
int qeClearLeaf(QeLeaf *leaf);                         // zeroes the header; 0
int qeCopyLeaf(QeLeaf *dst, const QeLeaf *src);        // the type; owner, next, handle 0; 0
int qeShallowCopyLeaf(QeLeaf *dst, const QeLeaf *src); // the same; 0

// ---- predicates and lookups ----

int qeIsShapeLeaf(const QeLeaf *leaf);  // types 1-13
int qeIsLightLeaf(const QeLeaf *leaf);  // types 16-19
int qeIsCameraLeaf(const QeLeaf *leaf); // types 22-24
// The same of the object's first leaf; 0 without leaves.
int qeHasShapeLeaf(const QeObj *obj);
int qeHasLightLeaf(const QeObj *obj);
int qeHasCameraLeaf(const QeObj *obj);
// The first leaf of the type in the object's chain, else the first found depth
// first among its children; null if none.
QeLeaf *qeFindLeafByType(const QeObj *obj, int type);
// The n-th leaf (from 0) of the object's chain; when the chain is shorter, the
// same search with the same n depth first among its children; null for n < 0
// or none.
QeLeaf *qeFindLeafByIndex(const QeObj *obj, int n);

// Appends the debug text of each leaf of the object (cone sides, circles and
// faces in detail, other leaves by one line).
void qeDumpLeaves(const QeObj *obj, std::string *out);
