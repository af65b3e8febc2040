// pvertex.h: the data node modules Coordinate, Normal, Color and
// TextureCoordinate, read in both dialects. Each holds one list; in VRML 2.0
// it builds the world's record of its kind wherever it stands, and in both
// dialects it becomes the current element of its kind, from which the
// geometry that uses it takes its data. The four share one frame driven by a
// table of their differences.
#pragma once

#include "funmf.h"
#include "pfclass.h"
#include "pfinterface.h"

struct QeObj;
struct QeMwCoordinate;
struct QeMwNormal;
struct QeMwTextureCoordinate;

// The parse record of a data node: its one list, then the IS list.
template <class MF> struct VpDataRecord {
    MF list;       // point, vector, color or point (2-D)
    VpMFIS isList; // IS mappings
};
using VpCoordinate3 = VpDataRecord<QeMFVec3f>;        // point
using VpNormal = VpDataRecord<QeMFVec3f>;             // vector
using VpColor = VpDataRecord<QeMFColor>;              // color
using VpTextureCoordinate2 = VpDataRecord<QeMFVec2f>; // point

extern const VpNodeClass qePFnodeClassCoordinate3;
extern const VpNodeClass qePFnodeClassNormal;
extern const VpNodeClass qePFnodeClassColor;
extern const VpNodeClass qePFnodeClassTextureCoordinate2;

int qePFattachCoordinateToShape(QeObj *obj);
int qePFattachNormalToShape(QeObj *obj);
int qePFattachColorToShape(QeObj *obj);
int qePFattachTextureCoordinateToShape(QeObj *obj);

// A leaf's texture coordinates from the current TextureCoordinate, or the
// single point (0, 0) when it has none: 0 or -5.
int qePFsetLeafTextureCoordinate(QeMFVec2f *list);
// The single point (0, 0) widened to the four corners (0,0) (1,0) (1,1)
// (0,1); any other list unchanged. 0 or -5.
int qePFsetDefaultTextureCoordinate4(QeMFVec2f *list);

// The conversion's copies of the lists (deep, both ways).
int setCoordinateVp2Qe(QeMwCoordinate *record, VpNodeList *node);
int setCoordinateQe2Vp(VpNodeList *node, QeMwCoordinate *record);
int setNormalVp2Qe(QeMwNormal *record, VpNodeList *node);
int setNormalQe2Vp(VpNodeList *node, QeMwNormal *record);
int setTextureCoordinateVp2Qe(QeMwTextureCoordinate *record, VpNodeList *node);
int setTextureCoordinateQe2Vp(VpNodeList *node, QeMwTextureCoordinate *record);
