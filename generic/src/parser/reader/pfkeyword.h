// pfkeyword.h: keywords of enumerated fields turned into the codes the node
// records store and back (a wrap mode CLAMP, a justification MIDDLE, a VRML 1.0
// style "( BOLD | ITALIC )"), and the names of the reader's own codes for
// messages and debugging.
//
// Keywords are compared exactly (case-sensitive). A keyword converter gives 0
// and the code, or reports the unknown keyword under its own name and gives -1
// with the code unchanged. A reverse converter gives "" for a code outside its
// table. Mask texts live in a buffer of the calling thread that its next call
// overwrites.
#pragma once

#include "pfrecord.h"

#include <cstdint>

// Node type id of a node type name; -12 (no message) when unknown.
int qePFstr2NodeType(const char *text, int *code);

// "TRUE"/"1" 1, "FALSE"/"0" 0.
int qePFstr2SFBool(const char *text, int *code);
const char *qePFSFBool2str(int code);
// "ON" 0, "OFF" 1, "AUTO" 2.
int qePFstr2CullingType(const char *text, int *code);
const char *qePFcullingType2str(int code);
// "REPEAT" 0, "CLAMP" 1.
int qePFstr2WrapType(const char *text, int *code);
const char *qePFwrapType2str(int code);
// "PYTHON" 0, "TCL" 1, "javabc" 2, "VB" 3, "C" 4, "INLINE" 5; an unknown or
// null text makes the code 5 (null: logged, 0; unknown: logged, -1).
int qePFstr2ScriptType(const char *text, int *code);
const char *qePFscriptType2str(int code);
// VRML 1.0: "LEFT" 0, "CENTER" 1, "RIGHT" 2.
int qePFstr2JustificationType(const char *text, int *code);
const char *qePFjustificationType2str(int code);
// VRML 2.0: "BEGIN" 0, "MIDDLE" 1, "END" 2.
int qePFstr2JustificationTypeMW(const char *text, int *code);
const char *qePFjustificationTypeMW2str(int code);
// "SERIF" 0, "SANS" 1, "TYPEWRITER" 2.
int qePFstr2FamilyType(const char *text, int *code);
const char *qePFfamilyType2str(int code);
// "DEFAULT" 0 ... "PER_VERTEX_INDEXED" 7.
int qePFstr2BindingType(const char *text, int *code);
const char *qePFbindingType2str(int code);
// "UNKNOWN_ORDERING" 0, "CLOCKWISE" 1, "COUNTERCLOCKWISE" 2.
int qePFstr2VertexOrderingType(const char *text, int *code);
const char *qePFvertexOrderingType2str(int code);
// "UNKNOWN_SHAPE_TYPE" 0, "SOLID" 1.
int qePFstr2ShapeType(const char *text, int *code);
const char *qePFshapeType2str(int code);
// "UNKNOWN_FACE_TYPE" 0, "CONVEX" 1.
int qePFstr2FaceType(const char *text, int *code);
const char *qePFfaceType2str(int code);
// "NONE" 0, "POINT" 1.
int qePFstr2MapType(const char *text, int *code);
const char *qePFmapType2str(int code);

// The style bit mask of the words of text (cut at blanks and tabs): "BOLD" 4,
// "ITALIC" 8, "BOLDITALIC" 12, "PLAIN" and "NONE" 1; words that begin with '(',
// ')' or '|' are skipped; any other word adds 1 and is reported. Always 0.
int qePFstr2StyleType(const char *text, uint32_t *mask);
// Dialect 1 (VRML 2.0): the one keyword of the mask; dialect 2 (VRML 1.0): the
// keywords whose bits are set, "(A|B)" when several; other dialects "".
const char *qePFstyleType2str(uint32_t mask, int dialect);
// The VRML 1.0 form of a Cone or Cylinder parts mask ("ALL", "(SIDES|TOP)").
const char *qePFpartsType2str(uint32_t mask);
// The VRML 1.0 form of an event-handler mask; a composite keyword ("KEY",
// "BUTTON", ...) stands for its parts; 0 gives "NOEVENT".
const char *qePFeventType2str(uint32_t mask);

// Names of the reader's codes: token codes 1-31 ("qePElexDEC" ...,
// "qePElexNULL" otherwise), parse-node kinds 1-4 ("qePEnodeDEF" ...,
// "qePEnodeNULL" otherwise), field kinds of the reader's coding 1-4
// ("exposedField", "field", "eventOut", "eventIn", "" otherwise) and element
// kinds 0-26 ("LocalRT" ... "Color", "" otherwise).
const char *qePFlexTypeName(unsigned code);
const char *qePFnodeKindName(int kind);
const char *qePFfieldKindName(QePFfieldKind kind);
const char *qePFelementKindName(int kind);
