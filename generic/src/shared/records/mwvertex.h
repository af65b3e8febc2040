// mwvertex.h: the records of the nodes that carry per-vertex data of geometry
// nodes: Coordinate (points), Normal (normals), Color (colours) and
// TextureCoordinate (texture points). Each holds one multi-valued field and
// follows the attribute-node frame (mwattr.h) in every operation.
//
// What a change of the field does to the owners:
// - Coordinate: the points go into the coordinate list of the first leaf of
//   each IndexedFaceSet, IndexedLineSet and PointSet owner, whose bounding box
//   turns stale, and the renderer takes the new vertices; the result is the
//   last owner's. A face or line set's shared points (objext.h) may borrow
//   the record's array instead of copying it: a change points them at the
//   new array, and an owner attached to another record, or whose record is
//   cleared, first takes a copy of its own.
// - Color: the material blocks of IndexedFaceSet and IndexedLineSet owners are
//   rebuilt (mwmaterial.h), also when the node is attached; an empty colour
//   list empties the field, and the owners fall back to their Material.
// - TextureCoordinate: the texture coordinates of IndexedFaceSet owners (each
//   face's, by its texture-coordinate indices) and ElevationGrid owners are
//   taken from the new points, and the renderer maps them again; any other
//   owner type is an error (-1 when it is the last owner).
// - Normal: the owners are not changed yet; an IndexedFaceSet or
//   ElevationGrid owner says so, any other owner type is an error.
#pragma once

#include "funmf.h"
#include "mwattr.h"

struct QeMwCoordinate {
    QeMwAttrNode base; // attribute-node base, node type 34
    QeMFVec3f point;   // the vertices, field 98 ("point"), MFVec3f; empty after init
};

struct QeMwNormal {
    QeMwAttrNode base; // attribute-node base, node type 52
    QeMFVec3f vector;  // the normals, field 143 ("vector"), MFVec3f; empty after init
};

struct QeMwColor {
    QeMwAttrNode base; // attribute-node base, node type 31
    QeMFColor color;   // RGB triples, field 25 ("color"), MFColor; the colours given to new
};

struct QeMwTextureCoordinate {
    QeMwAttrNode base; // attribute-node base, node type 71
    QeMFVec2f point;   // texture points, field 98 ("point"), MFVec2f; empty after init
};

// New (null after "%s : can not allocate memory.") and init (0 or -1) of each
// kind, every field empty; Color's take the colours (not null) the field
// starts with, a copy of them (-5 when it cannot be made).
QeMwCoordinate *qeGFnewQeMwCoordinate();
int qeGFinitQeMwCoordinate(QeMwCoordinate *node);
QeMwNormal *qeGFnewQeMwNormal();
int qeGFinitQeMwNormal(QeMwNormal *node);
QeMwColor *qeGFnewQeMwColor(const QeMFColor *colors);
int qeGFinitQeMwColor(QeMwColor *node, const QeMFColor *colors);
QeMwTextureCoordinate *qeGFnewQeMwTextureCoordinate();
int qeGFinitQeMwTextureCoordinate(QeMwTextureCoordinate *node);

// The common operations of each kind (mwattr.h). Messages of a field the
// kind lacks: Coordinate and Color setters "%s : invalid field kind (%s)",
// the Color getter "%s : invalid field kind '%s'", the others "%s : invalid
// field kind. '%s'". A Color setting of a field it lacks still rebuilds the
// owners and gives their result.
QE_ATTR_DECLARE_OPS(Coordinate)
QE_ATTR_DECLARE_OPS(Normal)
QE_ATTR_DECLARE_OPS(Color)
QE_ATTR_DECLARE_OPS(TextureCoordinate)
