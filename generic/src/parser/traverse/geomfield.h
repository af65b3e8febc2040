// geomfield.h: field events of the geometry node types built as scene
// objects: IndexedFaceSet, IndexedLineSet, PointSet, ElevationGrid, Sphere,
// Box, Cone, Cylinder and Extrusion. Routes, Script nodes and the Java API
// resize and reshape them through one setter and one getter per node type
// (nodefield.h), with the conventions and messages of objfield.h.
//
// A change of a shape's dimensions is written into its leaves or its node
// record; when the renderer holds a part of the object, the part is destroyed
// before the change and built again after, and the building's status is the
// answer. The three indexed sets change nothing here: each of their fields is
// answered "not implemented yet". Every getter clears its outputs first, so a
// refused field leaves data type 0.
//
// Cone and Cylinder apply a field to each leaf of the object's chain; a field
// the leaves do not support (bottom, side, top) is reported once per leaf and
// answered 14.
#pragma once

struct QeNode;

int qeGFsetIndexedFaceSetField(QeNode *node, int fieldId, int dataType, void *value);
int qeGFgetIndexedFaceSetField(QeNode *node, int fieldId, int *dataType, void **value);
int qeGFsetIndexedLineSetField(QeNode *node, int fieldId, int dataType, void *value);
int qeGFgetIndexedLineSetField(QeNode *node, int fieldId, int *dataType, void **value);
int qeGFsetPointSetField(QeNode *node, int fieldId, int dataType, void *value);
int qeGFgetPointSetField(QeNode *node, int fieldId, int *dataType, void **value);
// On the ElevationGrid record that stands as the object's first leaf.
int qeGFsetElevationGridField(QeNode *node, int fieldId, int dataType, void *value);
int qeGFgetElevationGridField(QeNode *node, int fieldId, int *dataType, void **value);
int qeGFsetSphereField(QeNode *node, int fieldId, int dataType, void *value);
int qeGFgetSphereField(QeNode *node, int fieldId, int *dataType, void **value);
// size lives in the Box extension; the corners go into the list the six
// faces share (a Box without that list refuses the size, -1).
int qeGFsetBoxField(QeNode *node, int fieldId, int dataType, void *value);
int qeGFgetBoxField(QeNode *node, int fieldId, int *dataType, void **value);
// The flag getters (bottom, side, top) answer from a cell of the calling
// thread, overwritten by its next call of the same getter.
int qeGFsetConeField(QeNode *node, int fieldId, int dataType, void *value);
int qeGFgetConeField(QeNode *node, int fieldId, int *dataType, void **value);
int qeGFsetCylinderField(QeNode *node, int fieldId, int dataType, void *value);
int qeGFgetCylinderField(QeNode *node, int fieldId, int *dataType, void **value);
// On the Extrusion record that stands as the object's first leaf.
int qeGFsetExtrusionField(QeNode *node, int fieldId, int dataType, void *value);
int qeGFgetExtrusionField(QeNode *node, int fieldId, int *dataType, void **value);
