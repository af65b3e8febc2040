// pmwnode.h: the property-node conversion. In a VRML 2.0 file a property node
// (Material, Coordinate, Normal, Color, TextureCoordinate, TextureTransform,
// ImageTexture, PixelTexture, MovieTexture, Appearance, FontStyle, AudioClip
// and the system's own Dazu_Appearance) builds no object:
// its traverse turns the parse node into the world's node record of its
// kind, and the parse node becomes the current element of its kind, from
// which geometry takes the record for its shape.
// One table says, per node type, how its record is made, filled from the
// parse record and back, added to the world, attached to a shape and deleted.
#pragma once

#include "funmf.h"
#include "pfinterface.h"
#include "urlhash.h"

#include <cstdint>

struct QeObj;
struct VpNodeList;

// The ImageTexture parse record, which its conversion reads and writes.
struct VpImageTexture {
    QeMFString url;   // the URLs, in preference order; empty by default
    uint32_t repeatS; // SFBool; 1
    uint32_t repeatT; // SFBool; 1
    VpMFIS isList;    // IS mappings
};

// Creates the node's record: made with its head (DEF/USE word, DEF name
// registered), filled from the resolved parse record, added to the current
// world; node->mwNode holds it then. Inside a PROTO body its IS statements
// are then mapped to it. 0, or the failing step's status (a record made is
// deleted unless the world took it).
int qePFcreateQeMwNode(VpNodeList *node);
// The DEF/USE word of a record made for the node: 2 made for a USE, 1 for a
// DEF node that a USE names, 0 otherwise.
int qePFrecordUseWord(const VpNodeList *node);
// *record = an empty record of the node's type with its head set; 0 or -5.
int qePFnewQeMwNode(void **record, VpNodeList *node);
// The copies between the resolved parse record and a record, by type.
int qePFsetQeMwNodeVp2Qe(void *record, VpNodeList *node);
int qePFsetQeMwNodeQe2Vp(VpNodeList *node, void *record);
// Adds the record to the current world's list of its kind; -1 without world.
int qePFaddQeMwNodeToWorld(void *record, VpNodeList *node);
// Attaches the record to a shape object; 0 for types that attach nothing.
int qePFattachQeMwNodeToShape(QeObj *obj, void *record, VpNodeList *node);
// Deletes *record by the node's type, then *record and node->mwNode are null.
int qePFdeleteQeMwNode(void **record, VpNodeList *node);
// The parse node of the current element of the type's kind, or null.
VpNodeList *qePFgetCurrentElementOfType(int type);
// Lets the reader's PROTO instances delete, copy back and look up the
// records of property nodes (the seams it leaves to the node modules).
void qePFregisterPropertyProtoSeams();

// The resolved parse record of node, or null after "%s has no data." with the
// node's type name under function.
void *qePFmwParseRecord(VpNodeList *node, const char *function);

// How a property node is checked and which element it becomes.
struct VpPropertyTrv {
    int kind;          // element kind pushed
    const char *name;  // function name of the messages
    const char *field; // Appearance field it must stand in; null: no check
};
// The property traverse: the VRML 2.0 context check (skipping a misplaced
// node), the record, then in both dialects the push of the node as the
// current element of its kind.
int qePFtrvProperty(VpNodeList *node, const VpPropertyTrv &how);
// Attaches the record of the current element of the type to obj; 0 when
// none. A refusal is reported as "<attach>( ) failed." under function.
int qePFattachCurrentQeMwNode(QeObj *obj, int type, const char *function);

// The URL list of a record from the parse URLs, each entered relative to the
// file being parsed; a URL that cannot be entered is reported and skipped.
// 0, or the list's own failure status.
int setUrlVp2Qe(MFUrlHash *list, const QeMFString *urls);
// The parse URLs (fresh copies) from a record's URL list; 0, or -5.
int setUrlQe2Vp(QeMFString *urls, const MFUrlHash *list);
