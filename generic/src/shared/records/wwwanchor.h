// wwwanchor.h: the records hung on Inline objects (extension kind 9) and
// Anchor objects (kind 10), the operations the reader fills them with and
// the front end reads them through, and the fetching of files named by URL
// through a world's URL cache.
//
// Every record owns its texts and string lists; a record put on an object
// is a copy, so that the caller's record and the object's never free the
// same text.
#pragma once

#include "funmf.h"
#include "urlhash.h"

struct QeNode;
struct QeObj;
struct QeWorld;

struct QeWWWInline {
    MFUrlHash url;        // cache entries of the URLs and their texts
    QeSFVec3f bboxCenter; // given box centre
    QeSFVec3f bboxSize;   // given box size
};

struct QeWWWAnchor {
    QeUrlHash *base;      // entry the URL was resolved against by an event; null until then
    QeUrlHash *urlEntry;  // entry of the first URL; null when none
    char *description;    // owned; null when none
    char *map;            // owned; null when none (VRML 1.0 map field)
    QeMFString url;       // the URLs, owned
    QeMFString parameter; // "key=value" strings, owned
    QeSFVec3f bboxCenter; // given box centre
    QeSFVec3f bboxSize;   // given box size
};

// Enters the URL, resolved against base (the world's own file when null),
// in the world's URL cache; the file is fetched when first asked for. Null
// with "qeWwwLoadFileWithWorld: pWorld is null." without a world.
QeUrlHash *qeWwwLoadFileWithWorld(const char *url, QeUrlHash *base, QeWorld *world);

void qeGFinitQeWWWInline(QeWWWInline *r);
void qeGFclearQeWWWInline(QeWWWInline *r);
void qeGFdeleteQeWWWInline(QeWWWInline *r);
// Enters each URL against base: 0, -5, or -1 at the first that fails.
int qeGFsetUrlQeWWWInline(QeWWWInline *r, const QeMFString *urls, QeUrlHash *base);
void qeGFsetBboxCenterQeWWWInline(QeWWWInline *r, float x, float y, float z);
void qeGFsetBboxSizeQeWWWInline(QeWWWInline *r, float x, float y, float z);
// A copy of the record (its own url list) as the object's kind-9 extension.
int qeGFsetQeWWWInlineInQeObjExtension(QeObj *obj, const QeWWWInline *r);
int qeGFgetQeWWWInlineInQeObjExtension(QeObj *obj, QeWWWInline **out);

void qeGFinitQeWWWAnchor(QeWWWAnchor *r);
void qeGFclearQeWWWAnchor(QeWWWAnchor *r);
void qeGFdeleteQeWWWAnchor(QeWWWAnchor *r);
// The first URL becomes a copy of url and is entered against base: 0 / -1.
int qeGFsetUrlQeWWWAnchor(QeWWWAnchor *r, const char *url, QeUrlHash *base);
int qeGFsetDescriptionQeWWWAnchor(QeWWWAnchor *r, const char *text); // 0 / -5
int qeGFsetMapQeWWWAnchor(QeWWWAnchor *r, const char *text);         // 0 / -5
int qeGFsetParameterQeWWWAnchor(QeWWWAnchor *r, const QeMFString *values); // 0 / -5
// The value of the first "key = value" parameter (key without regard to
// case, blanks and tabs around '=', a value of at least one character) as
// an owned copy in *out, null when none: 0, or -5.
int qeGFgetParameterQeWWWAnchor(const QeWWWAnchor *r, const char *key, char **out);
// A copy of the record as the object's kind-10 extension; on success the
// given record's description, map and parameters are handed over (emptied).
int qeGFsetQeWWWAnchorInQeObjExtension(QeObj *obj, QeWWWAnchor *r);
int qeGFgetQeWWWAnchorInQeObjExtension(QeObj *obj, QeWWWAnchor **out);

// ---- either record, by extension kind (QE_EXT_INLINE or QE_EXT_ANCHOR) ----
// Another kind gives "<function>: Invalid QeObjExtensionID." and -1; an object
// without the record the lookup's -1.

// The Anchor's description (null when none) in *out; the lookup's status.
int qeGetDescriptionOfWWW(QeObj *obj, const char **out);
// Inline: the entry of its first URL (null for none); Anchor: its url entry.
int qeGFgetUrlHashOfWWW(QeObj *obj, int kind, QeUrlHash **out);
// Inline: its url list; Anchor: -1 without a message.
int qeGFgetMFUrlHashOfWWW(QeObj *obj, int kind, MFUrlHash **out);
// The absolute URL, or the URL as the world wrote it, of that entry; -1 when
// there is none.
int qeGFgetAbsUrlNameOfWWW(QeObj *obj, int kind, const char **out);
int qeGFgetRelativeUrlNameOfWWW(QeObj *obj, int kind, const char **out);
// The local file of the record's URL, fetched when needed, with the entry it
// came from (Inline: the first of its URLs that gives one). Without any URL:
// numbered message 9, -1. No file: numbered message 10 with the absolute URL
// and -1 when the entry never had one; -8 when it has one that cannot be had
// now.
int qeGetLocalNameOfWWW(QeObj *obj, int kind, const char **name, QeUrlHash **entry);

// The field setter and getter of Anchor (node type 78), by field id. The
// setter takes description (SFString, the text itself), parameter and url
// (MFString, a pointer to the value); setting url fetches its first URL
// against the parent of the current url entry. The getter hands out the
// description text, or pointers to the record's parameter and url lists.
// Grouping and box fields are not supported yet ("... is not implemented
// yet.", -1); a value of another data type is refused (-1).
int qeGFsetAnchorField(QeNode *node, int fieldId, int dataType, void *value);
int qeGFgetAnchorField(QeNode *node, int fieldId, int *dataType, void **value);

// Makes the object seam free the records of kinds 9 and 10 with their objects,
// and registers the Anchor's field setter and getter.
void qeRegisterWWWRecords();
