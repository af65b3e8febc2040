// pinline.h: the Inline node module (VRML 2.0 Inline, VRML 1.0 WWWInline).
// Its traverse makes the node's object, hangs the Inline record (extension
// kind 9: the URL entries and the box) on it, and reads the first URL that
// gives a file at once, its nodes becoming children of the Inline's object.
// While an Inline's file is built, new objects take their ids from a range
// of their own, chosen by the Inline's number.
//
// An Inline whose file cannot be had, cannot be read, is already being read
// in the chain of files that led to it, or has no id range left is reported
// and keeps its object, empty: one bad file never costs the rest of the world.
//
// The module also keeps a list of Inlines whose loading is put off, which the
// world road loads after its traverse; the traverse itself never puts one off.
#pragma once

#include "funmf.h"
#include "funsf.h"
#include "pfclass.h"
#include "pfinterface.h"

#include <cstdint>

struct QeUrlHash;

struct VpWWWInline {
    QeMFString url;       // the URLs (VRML 1.0 name too), owned; empty
    QeSFVec3f bboxCenter; // 0 0 0
    QeSFVec3f bboxSize;   // -1 -1 -1 in VRML 2.0, 0 0 0 in VRML 1.0
    int32_t number;       // the module counter when the record was made
    QeUrlHash *urlEntry;  // entry of a put-off Inline's file, not owned; null
    VpMFIS isList;        // IS mappings
};

extern const VpNodeClass qePFnodeClassWWWInline;

// Enters the Inline's id range: 0, or the push's failure (reported).
int pushIdCounter(const VpWWWInline *r);
// Builds and hangs the node's kind-9 extension: 0 or the failing status.
int setQeWWWInline(VpNodeList *node);

// ---- the put-off Inlines ----
// Counter to 1 and the list emptied; the world road calls it when a world's
// parse starts (an Inline's file does not).
void qePFinitWWWInlineList();
// Forgets the list without freeing it.
void qePFclearWWWInlineList();
VpNodeList *qePFgetWWWInlineListHead();
VpNodeList *qePFgetWWWInlineListTail();
// Frees a detached list from its tail; null is ignored.
void qePFfreeWWWInlineList(VpNodeList *tail);
// Appends a copy of node that takes its record (node keeps none): 0 or -5.
int qePFappendWWWInlineList(VpNodeList *node);
// Loads one put-off Inline under its object (which must exist) from the
// record's URL entry: 0, or the failing status (the object is then deleted).
int qePFparserWWWInline(VpNodeList *node);
