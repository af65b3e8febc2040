// pelevgrid.h: the ElevationGrid node module (VRML 2.0). A grid in a Shape's
// geometry field becomes an object whose one leaf is the grid's own node
// record: its fields, copies of its Color, Normal and TextureCoordinate
// values, and the texture and material parts of the appearance in force. The
// renderer makes the triangles from the record.
#pragma once

#include "funmf.h"
#include "pfclass.h"
#include "pfinterface.h"
#include "pfsfnode.h"

#include <cstdint>

struct QeShapeLeaf;

struct VpElevationGrid {
    VpSFNode color;           // the Color child; none
    VpSFNode normal;          // the Normal child; none
    VpSFNode texCoord;        // the TextureCoordinate child; none
    QeMFFloat height;         // empty
    uint32_t ccw;             // SFBool; TRUE
    uint32_t colorPerVertex;  // SFBool; TRUE
    float creaseAngle;        // 0
    uint32_t normalPerVertex; // SFBool; TRUE
    uint32_t solid;           // SFBool; TRUE
    int32_t xDimension;       // 0
    float xSpacing;           // 1: a grid that leaves it out steps a unit
    int32_t zDimension;       // 0
    float zSpacing;           // 1
    VpSFEvent setHeight;      // eventIn set_height
    VpMFIS isList;            // IS mappings
};

extern const VpNodeClass qePFnodeClassElevationGrid;

// The steps after the object of a grid or extrusion is made: its leaf, the
// back-face flag from solid, the Dazu_Appearance, placement, the leaf to the
// object, the rest and the bounding box. 0, or the status of the failing
// leaf build or rest (the object is deleted then). Messages under name.
int qePFfinishSurface(VpNodeList *node, uint32_t solid, const char *name);
// A node record's own parts of a new surface leaf: the DEF name, the world,
// the texture part of the dialect's texture in force and the material part.
// materialFirst sets the material part before the texture. 0 or the failing
// step's status; messages under name.
int qePFsetSurfaceParts(VpNodeList *node, QeShapeLeaf *leaf, char **defName, bool materialFirst,
                        const char *name);
