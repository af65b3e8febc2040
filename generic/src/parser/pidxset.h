// pidxset.h: what the traverses of the indexed face and line sets share. A
// set's leaf build makes its leaves and a shared vertex record; the traverse
// then makes the object, hands it the record and goes on with the rest, and
// whatever no object took is freed on the way out.
#pragma once

struct QeSharedVertexInfo;
struct VpNodeList;

// The shared vertex record between a set's leaf build and its object.
struct VpSetBuild {
    QeSharedVertexInfo *info = nullptr; // made by the leaf build, taken by the object
    float creaseAngle = 0.5f;           // what the record gets once taken
};

// Frees a record no object took.
void qePFdropSetInfo(VpSetBuild *build);
// The node's leaves and object: true when there is an object to go on with;
// else the traverse ends with *status (0 when the set built no leaf).
bool qePFnewSetObject(VpNodeList *node, VpSetBuild *build, int *status);
// The record, with its crease angle, to the node's object; no record (memory
// ran out) leaves the object without one. A refused record goes with the
// object, logged under name.
int qePFgiveSetInfo(VpNodeList *node, VpSetBuild *build, const char *name);
// A VRML 1.0 set: leaves, object, behaviour steps, placement, record and the
// rest, with the coordIndex hash live around it; messages under name.
int qePFtrvSet10(VpNodeList *node, VpSetBuild *build, const char *name);
// A set's traverse by dialect; a VRML 2.0 set outside a Shape's geometry is
// skipped.
int qePFtrvIndexedSet(VpNodeList *node, int (*mw)(VpNodeList *), int (*v10)(VpNodeList *));
