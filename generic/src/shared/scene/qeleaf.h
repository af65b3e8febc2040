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
    int32_t number;  // the leaf's number among those its node makes, where the node
                     // counts them (a face's in its set's coordIndex); 0 otherwise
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
// Set on a shallow copy of a leaf record (mwshap.h): the arrays it took from
// its source (a face's lists, a line's points, a point set's two arrays, a
// grid's or an extrusion's arrays) are the source's, which frees them once;
// the copy's clear and delete only forget them.
enum : uint32_t { QE_LEAF_BORROWED_ARRAYS = 0x400 };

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
// The leaf's own texture coordinates to write, n of them: the leaf's part
// made its own (qeOwnLeafTexture), and its array its own too when other faces
// read it or it has another count (the entries it had are kept, the new ones
// zero). Null out of memory, the leaf's coordinates as they were.
QeSFVec2f *qeOwnLeafUv(QeShapeLeaf *leaf, int n);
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

// The index lists of a face, in the order its list block holds them.
enum QeFaceIndexList : int {
    QE_FACE_COORD_INDEX,     // vertex indices into coord
    QE_FACE_TEX_COORD_INDEX, // texture-coordinate indices
    QE_FACE_COLOR_INDEX,     // colour indices
    QE_FACE_NORMAL_INDEX,    // normal indices
    QE_FACE_INDEX_LISTS,     // how many there are
};
// The count of texture-coordinate indices equal to the vertex indices: the
// list has no entries of its own and reads as the vertex indices.
enum : int32_t { QE_FACE_SAME_AS_COORD = -1 };
// The count of colour indices of a face whose one colour index is its own
// number, as a set with a colour per face and no colorIndex gives them: the
// list has no entries of its own and reads as the one entry number.
enum : int32_t { QE_FACE_OWN_NUMBER = -2 };

// Type 8. The plain words are shared by the face-set builder and the renderer.
// A large set has a record per face, so the record is kept small: the four
// index lists and the normals lie one after another in one block, whose
// lengths the counts give, and the words are bytes. Normals that are one
// vector for every vertex (a flat face under a per-vertex binding) are held
// once (normalsAlike), and not at all when that vector is the unit normal of
// the plane through the face's first three vertices, as the set's builder
// computes it for a set without normals of its own: a set of half a million
// faces would otherwise hold six megabytes of what its points say. The
// block lies in the set's face store (read there, never freed or grown) or
// is the face's own heap block. Read the lists through qeFaceIndex and
// qeFaceNormal; write them through qeSetFaceIndex and qeSetFaceNormals,
// which give the face a block of its own first, so that a face written alone
// never changes another.
struct QeFace : QeShapeLeaf {
    int32_t *lists;                          // index lists, then normals; null when all are empty
    QeMFVec3f *coord;                        // the shape's coordinate list; not owned
    int32_t indexCount[QE_FACE_INDEX_LISTS]; // entries of each index list (QeFaceIndexList)
    int32_t normalCount;                     // normals the face has
    QeSFVec3f faceNormal;                    // the face's normal; zero at creation
    int8_t orthogonal_normal_valid;          // 1 when faceNormal holds the face's normal
    int8_t faceWord0;                        // 0 at creation
    int8_t faceWord1;                        // 0 at creation
    int8_t faceWord2;                        // 0 at creation
    int8_t face_type;                        // 1 at creation
    int8_t colorPerVertex;                   // 1 when colours are given per vertex
    int8_t normalPerVertex;                  // 1 when normals are given per vertex
    int8_t normalsAlike;                     // QeFaceNormalsAlike
};

// How a face's normals (normalCount of them) are held.
enum QeFaceNormalsAlike : int8_t {
    QE_FACE_NORMALS_APART = 0,    // each stored in the block
    QE_FACE_NORMALS_ALIKE = 1,    // one stored normal stands for all
    QE_FACE_NORMALS_OF_PLANE = 2, // none stored: every one is qeFacePlaneNormal
};

// Where index list which (or the normals, for QE_FACE_INDEX_LISTS) starts
// in a block of these counts.
inline size_t qeFaceListOffset(const int32_t *indexCount, int which) {
    size_t at = 0;
    for (int i = 0; i < which; ++i)
        at += indexCount[i] > 0 ? static_cast<size_t>(indexCount[i]) : 0;
    return at;
}
// Index list which (QeFaceIndexList) of the face as a counted view of its
// block: to read, not to free, nor to keep past a write of the face's lists.
inline QeMFInt32 qeFaceIndex(const QeFace *face, int which) {
    QeMFInt32 view{};
    if (which == QE_FACE_TEX_COORD_INDEX && face->indexCount[which] == QE_FACE_SAME_AS_COORD)
        which = QE_FACE_COORD_INDEX;
    if (which == QE_FACE_COLOR_INDEX && face->indexCount[which] == QE_FACE_OWN_NUMBER) {
        view.count = 1;
        view.values = const_cast<int32_t *>(&face->number); // a view to read, as the others
        return view;
    }
    if (which < 0 || which >= QE_FACE_INDEX_LISTS || face->indexCount[which] < 1 || !face->lists)
        return view;
    view.count = face->indexCount[which];
    view.values = face->lists + qeFaceListOffset(face->indexCount, which);
    return view;
}
// The normals the face's block holds: normalCount, one when alike, none
// when they are the plane's.
inline int32_t qeFaceStoredNormals(const QeFace *face) {
    if (face->normalCount < 1 || face->normalsAlike == QE_FACE_NORMALS_OF_PLANE) return 0;
    return face->normalsAlike == QE_FACE_NORMALS_ALIKE ? 1 : face->normalCount;
}
// The face's normals as its block holds them (see qeFaceStoredNormals), as a
// view of the block like qeFaceIndex.
inline QeMFVec3f qeFaceNormals(const QeFace *face) {
    QeMFVec3f view{};
    const int32_t stored = qeFaceStoredNormals(face);
    if (stored < 1 || !face->lists) return view;
    view.count = stored;
    view.values = reinterpret_cast<QeSFVec3f *>(
        face->lists + qeFaceListOffset(face->indexCount, QE_FACE_INDEX_LISTS));
    return view;
}
// The unit normal of the plane through the points that the first three of
// indices name; zero when there are fewer, one is outside the points, or
// they span no area.
QeSFVec3f qePlaneNormalOf(const QeMFVec3f *points, const QeMFInt32 &indices);
// The same for the face's first three vertices, by its coordinates as they
// are now.
inline QeSFVec3f qeFacePlaneNormal(const QeFace *face) {
    return qePlaneNormalOf(face->coord, qeFaceIndex(face, QE_FACE_COORD_INDEX));
}
// Normal i (below normalCount) of the face.
inline QeSFVec3f qeFaceNormal(const QeFace *face, int i) {
    if (face->normalsAlike == QE_FACE_NORMALS_OF_PLANE) return qeFacePlaneNormal(face);
    return qeFaceNormals(face).values[face->normalsAlike == QE_FACE_NORMALS_ALIKE ? 0 : i];
}
// The face gets a block of its own holding its other lists as they were
// and index list which with n zeroed entries, which are returned; null for
// n < 1 (the list is then empty) and out of memory (the face unchanged, *ok
// false when given).
int32_t *qeSetFaceIndex(QeFace *face, int which, int n, bool *ok = nullptr);
// The same for the normals, each stored apart.
QeSFVec3f *qeSetFaceNormals(QeFace *face, int n, bool *ok = nullptr);
// Bytes of a list block of these counts and stored normals.
size_t qeFaceListBytes(const int32_t *indexCount, int32_t storedNormals);
// dst (a copy of src's record whose block is still src's) gets a block of
// its own with src's lists; 0, or -5 out of memory with dst's lists empty.
int qeCopyFaceLists(QeFace *dst, const QeFace *src);
// Frees the face's own block (one in a store or borrowed by a shallow copy is
// only forgotten): no lists after.
void qeDropFaceLists(QeFace *face);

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
// Frees what a face, line or point set holds besides its parts (the point set
// also its coordinate list and Color record; borrowed arrays are only
// forgotten) and leaves it without: the record stays. Nothing for another type.
void qeReleaseLeafArrays(QeLeaf *leaf);
// The deleters of types 8, 9 and 10: qeReleaseLeafArrays, then the record. 0.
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
