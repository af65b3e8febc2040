// pfaceset.h: the IndexedFaceSet node module, in both dialects. The VRML 2.0
// node takes its points, colours, normals and texture coordinates from its
// children; the VRML 1.0 node from the traversal state. Its leaf builder runs
// a face table over the node and makes one face leaf per usable face; the
// set's object carries the shared vertex record its leaves point to.
//
// Before the face table reads them, the traverse brings the index lists into
// one form: every list that has a -1 ends with one, a per-face list without
// -1 is regrouped as index, -1, index, -1 .... A VRML 2.0 set without its
// own texCoordIndex or colorIndex reads the indices it implies in place
// (qePFtexCoordIndexOf, qePFcolorIndexOf) instead of copies.
#pragma once

#include "funmf.h"
#include "pfclass.h"
#include "pfinterface.h"
#include "pfsfnode.h"

#include <cstdint>

struct VpIndexedFaceSet {
    VpSFNode color;             // the Color child; none
    VpSFNode coord;             // the Coordinate child; none
    VpSFNode normal;            // the Normal child; none
    VpSFNode texCoord;          // the TextureCoordinate child; none
    uint32_t ccw;               // SFBool; TRUE (VRML 1.0: 0, not read)
    QeMFInt32 colorIndex;       // empty
    uint32_t colorPerVertex;    // SFBool; TRUE
    uint32_t convex;            // SFBool; TRUE
    QeMFInt32 coordIndex;       // empty (VRML 1.0: [0])
    float creaseAngle;          // 0
    QeMFInt32 normalIndex;      // empty (VRML 1.0: [-1])
    uint32_t normalPerVertex;   // SFBool; TRUE
    uint32_t solid;             // SFBool; TRUE
    QeMFInt32 texCoordIndex;    // empty (VRML 1.0 textureCoordIndex: [-1]); see
                                // qePFtexCoordIndexOf
    QeMFInt32 materialIndex;    // VRML 1.0: [-1]; VRML 2.0: unused (see qePFcolorIndexOf)
    VpSFEvent setColorIndex;    // eventIn set_colorIndex (VRML 2.0)
    VpSFEvent setCoordIndex;    // eventIn set_coordIndex
    VpSFEvent setNormalIndex;   // eventIn set_normalIndex
    VpSFEvent setTexCoordIndex; // eventIn set_texCoordIndex
    VpMFIS isList;              // IS mappings
};

extern const VpNodeClass qePFnodeClassIndexedFaceSet;

// The faces of coordIndex: its -1 entries, after a missing final -1 is
// appended. An empty list is reported and has none; 0 also when the list
// cannot grow.
int qePFgetNumFaces(VpIndexedFaceSet *record);
// The texture-coordinate indices of the set's vertices: its texCoordIndex,
// or, when that is empty, its coordIndex, read in place rather than copied
// (a large set's coordIndex is the longest list of its file).
const QeMFInt32 &qePFtexCoordIndexOf(const VpIndexedFaceSet *record);
// The colour indices of a VRML 2.0 set: its colorIndex, or, when that is
// empty, its coordIndex in place for colours per vertex, and an empty list
// for colours per face, where face f takes colour f.
const QeMFInt32 &qePFcolorIndexOf(const VpIndexedFaceSet *record);
// Whether the traverse of a VRML 2.0 set made its coordIndex ready for the
// face table (it has entries and ends with -1), and the list is still the
// one it made ready; *faces is then the faces it counted, or -1 when it
// had no need to count them.
bool qePFpreparedCoordIndex(const VpIndexedFaceSet *record, int *faces);
// A list that has entries and does not end with -1 gets one: 0, or -5 (the
// list emptied, "cannot allocate memory for %s." with name).
int reallocFieldIndex(QeMFInt32 *list, const char *name);
