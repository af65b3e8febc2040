// objfield.h: field events of the node types kept as scene objects or in the
// world: Transform, Group, LOD, Switch, Billboard, PerspectiveCamera and
// Viewpoint, the three lights, Fog, Background and NavigationInfo. Routes,
// Script nodes and the Java API change and read their fields through one
// setter and one getter per node type (nodefield.h).
//
// Every setter takes (node, field id, data type, value) and answers 0, -1, or
// the status of the operation it calls; every getter answers 0 with the data
// type and a pointer to the stored value (no copy; for SFString the text
// itself), or -1. Values travel as nodefield.h says. A value whose data type
// is not the field's own is refused ("%s : data type %d does not fit '%s'.",
// -1) before it is read, whoever sends it.
//
// Common rules: an object's setter first marks its bounding cube stale; a
// field id the handler does not know is "invalid field kind", one it has but
// does not serve "not implemented yet"; fields the object model keeps in its
// own structures (children, box hints, LOD levels, Switch choices) are
// reported with numbered message 211 (Verbose only) and answered 0 by the
// setter, -1 by the getter. Changes to LOD and Billboard rebuild the object's
// renderer part when the renderer holds one, and answer the rebuild's status.
//
// The module lives beside the reader because it drives the viewer and Switch
// calls of the loading layer (worldload.h); what it needs of the renderer,
// the person and the front end beyond those goes through fieldseam.h.
#pragma once

struct MFUrlHash;
struct QeMFString;
struct QeNode;
struct QeUrlHash;
struct QeWorld;

// 1 when the node's record is a scene object (QeObj): a PROTO instance's
// object (type 0), or a node of a type the world keeps neither as a Shape
// record nor in its record lists; else 0 (null too).
int qeGFisObjectNode(const QeNode *node);

int qeGFsetTransformField(QeNode *node, int fieldId, int dataType, void *value);
int qeGFgetTransformField(QeNode *node, int fieldId, int *dataType, void **value);
int qeGFsetGroupField(QeNode *node, int fieldId, int dataType, void *value);
int qeGFgetGroupField(QeNode *node, int fieldId, int *dataType, void **value);
int qeGFsetLODField(QeNode *node, int fieldId, int dataType, void *value);
int qeGFgetLODField(QeNode *node, int fieldId, int *dataType, void **value);
int qeGFsetSwitchField(QeNode *node, int fieldId, int dataType, void *value);
int qeGFgetSwitchField(QeNode *node, int fieldId, int *dataType, void **value);
int qeGFsetBillboardField(QeNode *node, int fieldId, int dataType, void *value);
int qeGFgetBillboardField(QeNode *node, int fieldId, int *dataType, void **value);
// PerspectiveCamera and Viewpoint objects, on their perspective camera leaf.
int qeGFsetViewpointField(QeNode *node, int fieldId, int dataType, void *value);
int qeGFgetViewpointField(QeNode *node, int fieldId, int *dataType, void **value);
int qeGFsetDirectionalLightField(QeNode *node, int fieldId, int dataType, void *value);
int qeGFgetDirectionalLightField(QeNode *node, int fieldId, int *dataType, void **value);
int qeGFsetPointLightField(QeNode *node, int fieldId, int dataType, void *value);
int qeGFgetPointLightField(QeNode *node, int fieldId, int *dataType, void **value);
int qeGFsetSpotLightField(QeNode *node, int fieldId, int dataType, void *value);
int qeGFgetSpotLightField(QeNode *node, int fieldId, int *dataType, void **value);
int qeGFsetFogField(QeNode *node, int fieldId, int dataType, void *value);
int qeGFgetFogField(QeNode *node, int fieldId, int *dataType, void **value);
// The node is the world's Background record.
int qeGFsetBackgroundField(QeNode *node, int fieldId, int dataType, void *value);
int qeGFgetBackgroundField(QeNode *node, int fieldId, int *dataType, void **value);
// The node is any head of a world: the fields are the world's navigation-info
// record; the speed is the world's navigation speed.
int qeGFsetNavigationInfoField(QeNode *node, int fieldId, int dataType, void *value);
int qeGFgetNavigationInfoField(QeNode *node, int fieldId, int *dataType, void **value);

// One side of the world's background gets the URLs of urls, resolved against
// base: entries the side had are kept, new ones entered in the current world's
// URL cache ("setBackgroundTexture: qeWwwLoadFile( ) failed.", -1, the side
// as it was). When the count or the first URL changed, the world's background
// is built again: the status of that; else 0.
int qeGFsetBackgroundTexture(QeWorld *world, MFUrlHash *side, const QeMFString *urls,
                             QeUrlHash *base);

// Registers every pair above and those of geomfield.h in the per-type field
// table. 0, or -1 when the table refuses one (the others are registered all the
// same).
int qeGFregisterObjectFieldAccess();
