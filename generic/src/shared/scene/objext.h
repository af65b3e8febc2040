// objext.h: object extensions: typed records hung on a scene object for what
// only some node types need (LOD ranges, the Switch choice, Billboard and
// Collision data, boxes, Inline and Anchor records, kinematic body parts,
// named values, action panels ...), at most one of each kind per object.
//
// What happens to each kind's data when the object is copied, deleted or the
// kind unregistered is one row of a table in objext.cpp. Every copy owns what
// it holds: the kinds whose records this module knows are copied deeply; the
// kinematic body and position, whose records belong to the kinematic code,
// are shared and counted, so the last object holding one frees it.
#pragma once

#include "funmf.h"

#include <cstdint>

struct QeObj;

enum QeObjExtKind : uint32_t {
    QE_EXT_KIN_BODY = 0,          // kinematic body (shared, counted)
    QE_EXT_KIN_SEGMENT = 1,       // kinematic segment (shared; the body frees it)
    QE_EXT_KIN_POSITION = 2,      // kinematic position (shared, counted)
    QE_EXT_BOUNDING_BOX = 3,      // the renderer's bounding-box clump
    QE_EXT_WHICH_CHILD = 4,       // int32: child shown by a Switch, LOD level
    QE_EXT_AUTH_ID = 5,           // identifier word, not owned
    QE_EXT_SCRIPT = 6,            // QeExtScript
    QE_EXT_OBJ_VALUES = 7,        // named values (objvalue.h)
    QE_EXT_LOD = 8,               // QeLOD
    QE_EXT_INLINE = 9,            // the Inline record
    QE_EXT_ANCHOR = 10,           // the Anchor record
    QE_EXT_INDEXED_FACE_SET = 12, // QeSharedVertexInfo
    QE_EXT_BILLBOARD = 13,        // QeExtBillboard
    QE_EXT_COLLISION = 14,        // QeExtCollision
    QE_EXT_TRANSFORM = 15,        // QeExtTransform
    QE_EXT_BOX = 16,              // QeExtBox
    QE_EXT_ACTION_PANEL = 17,     // the custom action-panel list
};

// One entry of an object's extension list.
struct QeObjExtension {
    QeObjExtension *next; // following entry; new entries go last
    uint32_t kind;        // QE_EXT_*
    void *data;           // the kind's record
};

// Script data of an object.
struct QeExtScript {
    char *script;  // script text, owned
    uint32_t word; // carried with the text
};

// LOD data.
struct QeLOD {
    QeMFFloat range;  // switching distances, owned
    QeSFVec3f center; // centre the distances are measured from
};

// The points a face or line set's leaves index, with the set's hints.
struct QeSharedVertexInfo {
    QeMFVec3f points;     // shared points, owned unless borrowed
    float creaseAngle;    // radians
    int32_t ccw;          // 1 counterclockwise faces
    int32_t solid;        // 1 solid
    int32_t convex;       // 1 convex faces
    int32_t normalsGiven; // 1 when the set had normals of its own
    int32_t borrowed;     // 1 when points is the set's Coordinate record's array, never freed here
};
// Frees the record and the points it owns (borrowed ones stay); null is ignored.
void qeFreeSharedVertexInfo(QeSharedVertexInfo *info);

// Billboard data.
struct QeExtBillboard {
    QeSFVec3f axisOfRotation; // axis the object turns about
    QeSFVec3f bboxCenter;     // given box centre
    QeSFVec3f bboxSize;       // given box size
};

// Collision data.
struct QeExtCollision {
    QeSFVec3f bboxCenter; // given box centre
    QeSFVec3f bboxSize;   // given box size; a negative component: none
    QeObj *proxy;         // the proxy's object (parent: the Collision's object,
                          // in no child list), owned; null when none
};

// Box given to a Transform or Group.
struct QeExtTransform {
    QeSFVec3f bboxCenter; // given box centre
    QeSFVec3f bboxSize;   // given box size
};

// Box node data.
struct QeExtBox {
    QeSFVec3f size; // edge lengths
};

// Appends {kind, data}. 0; -1 for a null object or a kind already present;
// -5 with "newObjExtension: cannot allocate memory.".
int qeRegisterObjExtension(QeObj *obj, uint32_t kind, void *data);
// The data of that kind; null when absent or for a null object.
void *qeGetObjExtension(const QeObj *obj, uint32_t kind);
// Unlinks and frees the entry. The data goes with it for the kinds the object
// owns outright (Switch choice, LOD, Inline, Anchor, face-set points, action
// panel); other kinds' data stays with the caller. -1 when the object or the
// kind is missing, else 0.
int qeUnregisterObjExtension(QeObj *obj, uint32_t kind);
// Frees every extension when the object is deleted, each kind's data as its
// table row says. -1 when the kinematic data or the renderer's box cannot be
// freed (the rest stays), else 0.
int deleteQeObjExtensions(QeObj *obj);
// Copies every extension of src onto dst by the table. The kinds a copy goes
// without (all but 0-4, 6-8, 12-14 and 16; kind 3 silently) log
// "allocAndCopyQeObjExtensions: undefined extension type found."; a kind that
// cannot be copied (out of memory, or dst has it already) is skipped. 0.
int allocAndCopyQeObjExtensions(QeObj *dst, const QeObj *src);
