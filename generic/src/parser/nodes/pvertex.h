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
struct QeMwColor;
struct QeMwCoordinate;
struct QeMwNormal;
struct QeMwTextureCoordinate;

// The parse record of a data node: its one list, then the IS list.
template <class MF> struct VpDataRecord {
    MF list;           // point, vector, color or point (2-D)
    VpMFIS isList;     // IS mappings
    bool lent = false; // list's array went to the world's record made from it: read
                       // here until the parse nodes go, never written or freed here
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

// The conversion of the lists, both ways. Into the world's record a
// Coordinate or Color list is not copied where it can be handed over: outside
// a PROTO body being built, the parse record is only read (by the geometry
// that uses it, by a USE of it) until the reader lets go of the file's nodes,
// and nothing writes the world's record before that. So the world's record
// takes the array and the parse record reads it on (marked lent); a body's
// nodes are read again by every instance and get copies. Every other
// conversion copies; one back into a lent parse record gives it an array of
// its own first.
int setCoordinateVp2Qe(QeMwCoordinate *record, VpNodeList *node);
int setCoordinateQe2Vp(VpNodeList *node, QeMwCoordinate *record);
int setColorVp2Qe(QeMwColor *record, VpNodeList *node);
// A record that goes before the world took it (its adding failed) gives a
// list it was lent back to the parse record, which owns it again.
void qePFgiveBackLentList(VpNodeList *node, void *record);
int setNormalVp2Qe(QeMwNormal *record, VpNodeList *node);
int setNormalQe2Vp(VpNodeList *node, QeMwNormal *record);
int setTextureCoordinateVp2Qe(QeMwTextureCoordinate *record, VpNodeList *node);
int setTextureCoordinateQe2Vp(VpNodeList *node, QeMwTextureCoordinate *record);
