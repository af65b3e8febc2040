// plineset.h: the IndexedLineSet node module, in both dialects. The VRML 2.0
// node takes its points and colours from its children; the VRML 1.0 node
// from the traversal state. Its leaf builder runs a line table over the node
// and makes one line leaf per usable polyline; the set's object carries the
// shared vertex record its leaves point to.
//
// The colours of a VRML 2.0 line set are emissive: each leaf carries the
// Material's lists with the Color node's colours as its emissive colours,
// and the colour indexes of its own polyline.
#pragma once

#include "funmf.h"
#include "pfclass.h"
#include "pfinterface.h"
#include "pfsfnode.h"

#include <cstdint>

struct VpIndexedLineSet {
    VpSFNode color;              // the Color child; none
    VpSFNode coord;              // the Coordinate child; none
    QeMFInt32 colorIndex;        // empty
    uint32_t colorPerVertex;     // SFBool; TRUE (VRML 1.0: FALSE, not read)
    QeMFInt32 coordIndex;        // empty (VRML 1.0: [0])
    QeMFInt32 materialIndex;     // VRML 1.0: [-1]; VRML 2.0: made from colorIndex
    QeMFInt32 normalIndex;       // empty (VRML 1.0: [-1])
    QeMFInt32 textureCoordIndex; // empty (VRML 1.0: [-1])
    VpSFEvent setColorIndex;     // eventIn set_colorIndex (VRML 2.0)
    VpSFEvent setCoordIndex;     // eventIn set_coordIndex (VRML 2.0)
    VpMFIS isList;               // IS mappings
};

extern const VpNodeClass qePFnodeClassIndexedLineSet;

// The polylines of coordIndex: its -1 entries, after a missing final -1 is
// appended. An empty list is reported and has none; 0 also when the list
// cannot grow.
int qePFgetNumLines(VpIndexedLineSet *record);

// The rest of a VRML 2.0 line or point set: the current Appearance, Coordinate
// and Color onto its object, stopping at the first refusal (reported under
// name, its status returned). 0 for VRML 1.0 and without object.
int qePFtrvRestLinesOrPoints(VpNodeList *node, const char *name);
