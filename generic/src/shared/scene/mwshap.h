// mwshap.h: the geometry of shape objects as records: the parts every shape
// leaf has, the copy and delete of any leaf by its leaf type (what copying
// and freeing whole objects rely on), the operations of each geometry leaf
// record, the ElevationGrid and Extrusion nodes, which are leaves and node
// records at once, and the Shape node record that ties a geometry object to
// its Appearance.
//
// The by-type copy and delete are the object services' leaf hooks
// (objseam.h). Leaf types whose records other modules build (TouchSensor 29,
// the Sound node 37) register their copy here and their delete with
// qeRegisterLeafDeleter; until they do, their leaves are neither copied nor
// deleted.
#pragma once

#include "funmf.h"
#include "mwattr.h"
#include "qeleaf.h"

struct QeMwAppearance;

// ---- shape leaves ----

// The header of the type, the renderer's flags clear, texture and material
// parts initialised (a texture part other leaves hold too is left to them for
// a new one). 0, or -1 out of memory.
int qeGFinitShapeLeaf(QeShapeLeaf *leaf, int type);
// Zeroes the header, clears the renderer's flags and lets go of the texture
// and material parts (a shared part stays with its other holders). 0.
int qeGFclearShapeLeaf(QeShapeLeaf *leaf);
// The type (no owner, next leaf or renderer handle), the flags word and deep
// copies of the texture and material parts. 0, or the first failing copy's
// status.
int qeGFcopyShapeLeaf(QeShapeLeaf *dst, const QeShapeLeaf *src);
// The same with shallow copies of the two parts, which borrow src's arrays
// (and free what dst owned). 0.
int qeGFshallowCopyShapeLeaf(QeShapeLeaf *dst, const QeShapeLeaf *src);

// A new deep copy of any leaf by its type: 2-11, 12 ElevationGrid, 13
// Extrusion, and 29 and 37 once registered. Another type logs "%s : non
// supported type (%d)." with "qeGFnewCopyQeLeafDescendant"; null then, out of
// memory, or for a registered type not yet registered.
QeLeaf *qeGFnewCopyQeLeafDescendant(const QeLeaf *leaf);
// Frees a leaf of those types (null gives 0): 0. Another type logs "%s : non
// supported type (%d)." with "qeGFdeleteQeLeafDescendant" and gives -1, and so
// does a type whose deleter is not registered; nothing is freed then.
int qeGFdeleteQeLeafDescendant(QeLeaf *leaf);

// A new deep copy of a leaf of the type; null on failure.
typedef QeLeaf *(*QeLeafCopier)(const QeLeaf *leaf);
// Registers the copy of type 29 or 37 (null takes it back). 0; -1 for any
// other type.
int qeGFregisterLeafCopier(int type, QeLeafCopier copier);
// The copy of type 29 or 37 in force; null for none or another type.
QeLeafCopier qeGFleafCopier(int type);

// The object services' leaf hooks: every leaf of obj deleted by type (the
// chain emptied; -1 at the first leaf that cannot be, which stays with the
// rest), and copies of src's leaves appended to dst's chain (-1 when one
// cannot be copied; the copies made so far stay on dst). Copies of a run of
// leaves holding one texture part hold one copy of it.
int qeGFdeleteLeavesByType(QeObj *obj);
int qeGFcopyLeaves(QeObj *dst, const QeObj *src);

// 1 when every number of the object's geometry that the 3-D layer takes as
// a vertex coordinate is finite (a primitive's sizes, a face or point set's
// coordinates, a grid's heights and spacing, an extrusion's spine, cross
// section, scales and orientations): the layer refuses a shape with one that
// is not (a file's 1e39 is read as infinity), so the world can tell without
// a renderer that the shape will not be drawn. Lines and text pass: their
// builders take such a number.
int qeGFshapeGeometryFinite(const QeObj *obj);

// ---- ElevationGrid and Extrusion ----

// Leaf type 12 and node type ElevationGrid 40.
struct QeMwElevationGrid : QeShapeLeaf {
    QeMwAttrNode base;       // attribute-node base
    QeMFColor color;         // the Color node's colours, copied in by the parser; empty
    QeMFVec3f normal;        // the Normal node's vectors; empty
    QeMFVec2f texCoord;      // the TextureCoordinate node's points; empty
    int32_t colorPerVertex;  // SFBool; 1
    int32_t normalPerVertex; // SFBool; 1
    QeMFFloat height;        // the grid's heights; empty
    int32_t xDimension;      // SFInt32; 0
    float xSpacing;          // SFFloat; 0
    int32_t zDimension;      // SFInt32; 0
    float zSpacing;          // SFFloat; 0
    float creaseAngle;       // SFFloat; 0
    int32_t ccw;             // SFBool; 1
    int32_t solid;           // SFBool; 1
    int32_t gridWord;        // carried by copies for the renderer; 0
};

// Leaf type 13 and node type Extrusion 41.
struct QeMwExtrusion : QeShapeLeaf {
    QeMwAttrNode base;          // attribute-node base
    int32_t beginCap;           // SFBool; 1
    int32_t endCap;             // SFBool; 1
    QeMFVec2f crossSection;     // empty; the parser gives the VRML default
    QeMFRotation orientation;   // empty
    QeMFVec2f scale;            // empty
    QeMFVec3f spine;            // empty
    float creaseAngle;          // SFFloat; 0
    int32_t ccw;                // SFBool; 1
    int32_t solid;              // SFBool; 1
    int32_t convex;             // SFBool; 1
};

// New (null after "%s : can not allocate memory." with its name; a new record
// registers its type's leaf deleter, so that qeDeleteLeaf frees it) and init
// (shape leaf, base, defaults; 0 or -1). Their other operations are those of
// every leaf record, below.
QeMwElevationGrid *qeGFnewQeMwElevationGrid();
int qeGFinitQeMwElevationGrid(QeMwElevationGrid *grid);
QeMwExtrusion *qeGFnewQeMwExtrusion();
int qeGFinitQeMwExtrusion(QeMwExtrusion *extrusion);

// ---- the operations of the leaf records ----

// The operations of a geometry leaf record beside its new (leafnew.h for the
// seven plain records, above for the grid and the extrusion), each over
// records of one type (the circle record serves types 3, 5, 6 and 7):
// - qeGFdelete<Record> (leaf): qeGFdeleteQeLeafDescendant: null gives 0; what
//   the record holds is freed (a shallow copy's borrowed arrays only
//   forgotten), then the record. 0.
// - qeGFclear<Record> (leaf): frees the same and puts the record back as new
//   of its type (the grid and the extrusion at their defaults). 0, or -1 out
//   of memory.
// - qeGFnewCopy<Record> (src): a new deep copy, as the by-type copy makes it;
//   null after "%s : can not allocate memory." with its name, or on failure.
// - qeGFcopy<Record> (dst, src): dst frees what it held and becomes a deep
//   copy of src: src's type, no owner, next leaf or renderer handle, copies of
//   src's parts and arrays (a line's index lists and a point set's coordinate
//   list and Color record, which are rebuilt from the node, are not taken). 0,
//   or the first failing step's status (dst is whole and can be deleted).
// - qeGFshallowCopy<Record> (dst, src): dst frees what it held and borrows
//   src's parts, base and arrays, which it never frees (QE_LEAF_BORROWED_ARRAYS),
//   its other values src's; a face's copy stops before its index lists: its
//   plain words, its normal and the borrowed normals, its lists empty. 0, or
//   -1 when dst's parts cannot be made. The source must outlive the copy.
#define QE_LEAF_RECORD_DECLARE_OPS(Record)                                                         \
    int qeGFdelete##Record(Record *leaf);                                                          \
    int qeGFclear##Record(Record *leaf);                                                           \
    Record *qeGFnewCopy##Record(const Record *src);                                                \
    int qeGFcopy##Record(Record *dst, const Record *src);                                          \
    int qeGFshallowCopy##Record(Record *dst, const Record *src);

QE_LEAF_RECORD_DECLARE_OPS(QeConeSide)
QE_LEAF_RECORD_DECLARE_OPS(QeCylinderSide)
QE_LEAF_RECORD_DECLARE_OPS(QeCircle)
QE_LEAF_RECORD_DECLARE_OPS(QeFace)
QE_LEAF_RECORD_DECLARE_OPS(QeLine)
QE_LEAF_RECORD_DECLARE_OPS(QePointSet)
QE_LEAF_RECORD_DECLARE_OPS(QeSphere)
QE_LEAF_RECORD_DECLARE_OPS(QeMwElevationGrid)
QE_LEAF_RECORD_DECLARE_OPS(QeMwExtrusion)

// ---- the Shape node record ----

// Node type Shape 63. The parser links it to the object built for its
// geometry; the world's Shape list owns the record.
struct QeMwShape {
    QeMwAttrNode base;          // attribute-node base; owners: the objects using the Shape
    QeMwAppearance *appearance; // the owner's Appearance record, set by the parser; not owned
    QeObj *owner;               // the object whose Shape slot named the record; kept after a
                                // detach, emptied when that object is deleted
};

// New (null after "%s : can not allocate memory."), init (0 or -1), delete
// (null gives 0), clear, deep copy and shallow copy (both references as they
// are), new copy (null on failure).
QeMwShape *qeGFnewQeMwShape();
int qeGFinitQeMwShape(QeMwShape *shape);
int qeGFdeleteQeMwShape(QeMwShape *shape);
int qeGFclearQeMwShape(QeMwShape *shape);
int qeGFcopyQeMwShape(QeMwShape *dst, const QeMwShape *src);
int qeGFshallowCopyQeMwShape(QeMwShape *dst, const QeMwShape *src);
QeMwShape *qeGFnewCopyQeMwShape(const QeMwShape *src);
// The object becomes an owner, its Shape slot names the record and the
// record's owner is the object. 0, or -1 with nothing changed.
int qeGFattachShapeToOwner(QeObj *obj, QeMwShape *shape);
// The object is no owner any more and its Shape slot is empty; the record's
// owner stays. 0 or -1.
int qeGFdetachShapeFromOwner(QeObj *obj, QeMwShape *shape);
// The world's Shape list: 0, or -1 after "%s : fail to add a Shape to world.";
// removing a record of no world logs "%s : cannot remove the Shape from no
// world." and gives -1.
int qeGFaddShapeToWorld(QeWorld *world, QeMwShape *shape);
int qeGFremoveShapeFromWorld(QeMwShape *shape);
// A Shape's appearance and geometry are fixed once the world is built: 0,
// nothing changes.
int qeGFsetShapeField(QeNode *node, int fieldId, int dataType, void *value);
// The object is being deleted: a Shape naming it as owner forgets it, so that
// no Shape names a freed object.
void qeGFforgetShapeOwner(QeObj *obj, QeMwShape *shape);
