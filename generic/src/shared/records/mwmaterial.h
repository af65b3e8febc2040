// mwmaterial.h: the Material node record and the colour mapping that turns a
// shape's Material and Color nodes into the material blocks of its leaves.
//
// A leaf's block (qematerial.h) has one entry per face, per vertex of a face
// or per leaf. Each entry takes the Material node's values (or the VRML
// defaults when the shape has none); on face sets the Color node then gives
// the diffuse colour, picked by the face's colour index or, without colour
// indices, by its vertex index. A colour index outside the Color node's list
// (negative included) picks nothing: the entry keeps the Material's diffuse
// colour. Line sets take no colour into the diffuse entries: their Color
// node's whole list becomes the emissive colours of each line.
//
// The mapping writes only entries a list has; the leaf builders size the
// lists and the mapping never resizes them (but the line emissive list).
// `specularpower` is never touched.
#pragma once

#include "mwattr.h"
#include "mwvertex.h"
#include "qematerial.h"

struct QeFace;
struct QeLine;

struct QeMwMaterial {
    QeMwAttrNode base;       // attribute-node base, node type 49
    QeSFColor diffuseColor;  // field 37, SFColor; 0.8 0.8 0.8
    float ambientIntensity;  // field 3, SFFloat; 0.2
    QeSFColor specularColor; // field 120, SFColor; 0 0 0
    QeSFColor emissiveColor; // field 42, SFColor; 0 0 0
    float shininess;         // field 111, SFFloat; 0.2
    float transparency;      // field 139, SFFloat; 0
};

// New (null after "%s : can not allocate memory.") and init (0 or -1), the
// fields at their defaults.
QeMwMaterial *qeGFnewQeMwMaterial();
int qeGFinitQeMwMaterial(QeMwMaterial *node);

// The common operations (mwattr.h). A new copy without memory logs
// "qeGFnewCopyQeMwMaterial: can not allocate memory.". A setting refreshes
// Box, Cone, Cylinder, Sphere, Text, ElevationGrid and Extrusion owners
// (entry 0 of each leaf, then the renderer: a grid's colours per triangle
// stay its Color node's), IndexedFaceSet and IndexedLineSet owners (their
// colour mapping); any other owner logs "%s : invalid VRML type for
// changing its Material. (%s)" and leaves the result as it was. A field the kind lacks logs "%s :
// invalid field kind (%s)" and still refreshes the owners; the getter's
// message is "%s : invalid field kind '%s'".
QE_ATTR_DECLARE_OPS(Material)

// Maps entry `entry` of block from the material node (null: the defaults) and,
// unless vrmlType is 47 (IndexedLineSet), the colour `colorIndex` of the
// colour node (null: none) into the diffuse colour. The block's ambient
// intensity is always set. 0.
int qeGFconvertQeMwMaterialIntoQeMaterial(const QeMwMaterial *material, const QeMwColor *color,
                                          int colorIndex, QeMaterial *block, int entry,
                                          int vrmlType);

// The owners' drivers, each taking the Material and Color nodes from the
// object's slots. Box, Cone, Cylinder, Sphere, Text, ElevationGrid and
// Extrusion: the entry of every leaf, then the renderer ("%s : fail to update
// RW color." when it refuses); 0.
int notifySimpleShapeChangeMaterial(QeObj *obj);
// Every face of an IndexedFaceSet, per vertex or per face, then the renderer
// (a refusal logged); 0.
int qeGFnotifyIndexedFaceSetChangeColorMaterial(QeObj *obj);
// Every line of an IndexedLineSet (the renderer is not told); 0, or the
// status of a failed copy of the colours into a line's emissive list.
int qeGFnotifyIndexedLineSetChangeColorMaterial(QeObj *obj);
// One face or line: per vertex, the entries of its colour indices or, without
// them, of its vertex indices; per face, entry 0 by its first colour index,
// or with no colour at all without colour indices. The last mapping's result.
int mapColorPerVertexForIndexedFaceSet(QeObj *obj, QeFace *face);
int mapColorPerFaceForIndexedFaceSet(QeObj *obj, QeFace *face);
int mapColorPerVertexForIndexedLineSet(QeObj *obj, QeLine *line);
int mapColorPerFaceForIndexedLineSet(QeObj *obj, QeLine *line);
