// mwworldrec.h: the records of the world-wide nodes: the Dazu WorldInfo
// settings (node type 85), NavigationInfo (51), Background (27) and the fog
// leaf (leaf type 19).
//
// Every world embeds one QeDazuWorldInfo, one QeNavigationInfo and one
// QeBackground (world.h); the reader sets the WorldInfo to its defaults before
// a file is read and the node converters fill the records. The shared-world
// client and the front end read the WorldInfo; the world runtime's setters
// and getters act on the others. A fog leaf hangs on the Fog node's object
// and is freed through qeDeleteLeaf.
//
// A shallow copy (its head marked shared) frees nothing it shares when it is
// cleared: the arrays, URL lists and texts stay its source's.
#pragma once

#include "funmf.h"
#include "funsf.h"
#include "mwattr.h"
#include "qeleaf.h"
#include "urlhash.h"

// ---- Dazu WorldInfo ----

struct QeDazuWorldInfo {
    QeMwAttrNode base;            // attribute-node base, node type 85
    int32_t infoWord;             // 0 after init and defaults
    QeMFString archive;           // archive; empty
    int32_t armLength;            // -1 (all bits) when the world gives none
    int32_t avatarRoom;           // kept across a clear; 0 after the defaults
    char *tzDranel;               // shared-world server location, owned; null when not given
    char *tzDranelWLS;            // world location server location, owned; null when not given
    int32_t collisionSound;       // flag; 1 by default
    int32_t collisionDisplay;     // flag; 1 by default
    int32_t turnButtonAvailable;  // flag; 1 by default
    int32_t floatButtonAvailable; // flag; 1 by default
    int32_t homeButtonAvailable;  // flag; 1 by default
    int32_t soundDeviceRate;      // samples per second; 22050 by default
    int32_t soundDeviceBits;      // bits per sample; 8 by default
};

// A new record (null after "%s : can not allocate memory."), init (base, then
// reset with avatarRoom 0; 0 or -1).
QeDazuWorldInfo *qeGFnewQeDazuWorldInfo();
int qeGFinitQeDazuWorldInfo(QeDazuWorldInfo *info);
// archive empty, armLength -1, avatarRoom as given, the rest 0. Frees nothing.
void qeGFresetQeDazuWorldInfo(QeDazuWorldInfo *info, int32_t avatarRoom);
// Clear then free (null gives 0); clear frees archive and the two locations,
// resets keeping avatarRoom, clears the base.
int qeGFdeleteQeDazuWorldInfo(QeDazuWorldInfo *info);
int qeGFclearQeDazuWorldInfo(QeDazuWorldInfo *info);
// Deep copy: dst's former archive and locations are freed first, then base,
// archive and new copies of the locations; the rest by value. 0, or -1 (after
// "%s : can not allocate memory." when a text cannot be copied; dst cleared).
int qeGFcopyQeDazuWorldInfo(QeDazuWorldInfo *dst, const QeDazuWorldInfo *src);
QeDazuWorldInfo *qeGFnewCopyQeDazuWorldInfo(const QeDazuWorldInfo *src);
// dst shares src's base, archive and locations; the rest by value. 0.
int qeGFshallowCopyQeDazuWorldInfo(QeDazuWorldInfo *dst, const QeDazuWorldInfo *src);
// Clear, init, then the defaults: no locations, the five flags 1, 22050 Hz,
// 8 bits. 0 or -1.
int qeGFdefaultQeDazuWorldInfo(QeDazuWorldInfo *info);

// ---- NavigationInfo ----

// Not an attribute node: nothing owns it but its world.
struct QeNavigationInfo {
    QeNode node;           // head, node type 51, no type name
    QeMFFloat avatarSize;  // avatarSize; empty after init
    int32_t headlight;     // SFBool; 0 after init
    float speed;           // SFFloat; 0 after init
    QeMFString type;       // navigation types; empty after init
    float visibilityLimit; // SFFloat; 0 after init
    int32_t navWord0;      // the world runtime's; -1 after init
    int32_t navCount;      // NavigationInfo nodes taken into the record; 0 after init
};

QeNavigationInfo *qeGFnewQeNavigationInfo(); // null after "%s : can not allocate memory."
int qeGFinitQeNavigationInfo(QeNavigationInfo *nav);   // 0 or -1
int qeGFdeleteQeNavigationInfo(QeNavigationInfo *nav); // null gives 0
// Frees both arrays, the words back to their init values, clears the head. 0.
int qeGFclearQeNavigationInfo(QeNavigationInfo *nav);
// Deep head copy; an array is copied only when the source's is not empty
// (else dst's stays as it was); the other fields by value. 0, -1 or -5.
int qeGFcopyQeNavigationInfo(QeNavigationInfo *dst, const QeNavigationInfo *src);
QeNavigationInfo *qeGFnewCopyQeNavigationInfo(const QeNavigationInfo *src);
// Shared head and arrays, the rest by value. 0.
int qeGFshallowCopyQeNavigationInfo(QeNavigationInfo *dst, const QeNavigationInfo *src);

// ---- Background ----

struct QeBackground {
    QeMwAttrNode base;     // attribute-node base, node type 27; never attached to a shape
    QeMFColor groundColor; // empty after init
    QeMFFloat groundAngle; // empty after init
    QeMFColor skyColor;    // empty after init
    QeMFFloat skyAngle;    // empty after init
    MFUrlHash rightUrl;    // the six sides' URL lists; empty after init
    MFUrlHash leftUrl;
    MFUrlHash topUrl;
    MFUrlHash bottomUrl;
    MFUrlHash backUrl;
    MFUrlHash frontUrl;
    int32_t bgWord[4]; // the world runtime's; the third goes to its URL loading; 0 after init
};

QeBackground *qeGFnewQeBackground(); // null after "%s : can not allocate memory."
int qeGFinitQeBackground(QeBackground *bg);
int qeGFdeleteQeBackground(QeBackground *bg); // null gives 0
int qeGFclearQeBackground(QeBackground *bg);
// Deep copy of the base, arrays and URL lists (the first failing copy's
// status, the fields before it copied); the trailing words by value except the
// second, which becomes 0 (it belongs to the source's loading).
int qeGFcopyQeBackground(QeBackground *dst, const QeBackground *src);
QeBackground *qeGFnewCopyQeBackground(const QeBackground *src);
// Shares arrays and URL lists; all four words by value. 0.
int qeGFshallowCopyQeBackground(QeBackground *dst, const QeBackground *src);
// The world's Background list: 0, or -1 after "%s : fail to add a Background
// to world."; removing a record of no world logs and gives -1.
int qeGFaddBackgroundToWorld(QeWorld *world, QeBackground *bg);
int qeGFremoveBackgroundFromWorld(QeBackground *bg);

// ---- the fog leaf ----

struct QeFog : QeLeaf {
    QeSFColor color;       // (1, 1, 1) after init
    char *fogType;         // owned text (a shallow copy's is its source's); null after init
    float visibilityRange; // 1000 after init
    int32_t shared;        // 1 on a shallow copy: fogType is not freed through it
};

// A new fog leaf, freed by qeDeleteLeaf (null after "qeGFnewQeFog: can not
// allocate memory."); init registers that deleter. 0.
QeFog *qeGFnewQeFog();
int qeGFinitQeFog(QeFog *fog);
int qeGFdeleteQeFog(QeFog *fog); // clear, then free; null gives 0
int qeGFclearQeFog(QeFog *fog);  // zeroes the header, frees an owned fogType; 0
// The header's type only (owner, next and handle 0), a new copy of fogType,
// color and visibilityRange; dst owns its fogType then. 0, or -5 when fogType
// cannot be copied.
int qeGFcopyQeFog(QeFog *dst, const QeFog *src);
QeFog *qeGFnewCopyQeFog(const QeFog *src); // null after "qeGFnewCopyQeFog: can not allocate memory."
// The fields after the header by value, fogType shared (dst's own freed
// first); dst is marked shared. 0.
int qeGFshallowCopyQeFog(QeFog *dst, const QeFog *src);
