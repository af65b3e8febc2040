// pbox.h: the Box node module (VRML 2.0), and the corner list that it and
// the Cube module (VRML 1.0) give their six face leaves: an axis-aligned box
// centred on the origin.
#pragma once

#include "funsf.h"
#include "pfclass.h"
#include "pfinterface.h"

struct QeLeaf;

struct VpBox {
    QeSFVec3f size; // edge lengths; 2 2 2
    VpMFIS isList;  // IS mappings
};

extern const VpNodeClass qePFnodeClassBox;

// Six face leaves in the node's chain with texture, default texture
// coordinates and material parts; -5 after "<noMemory>" under name when the
// faces cannot be made, else the first failing part (chain dropped).
int qePFnewBoxFaces(VpNodeList *node, const char *name, const char *noMemory);
// The eight corners of a box of the size as the object's kind-12 extension,
// every face leaf pointing at them. 0; -5 after "<noMemory>" under name; a
// refused registration is reported, the leaves let go of the list, and 0.
int qePFsetBoxCorners(VpNodeList *node, const QeSFVec3f &size, const char *name,
                      const char *noMemory);
