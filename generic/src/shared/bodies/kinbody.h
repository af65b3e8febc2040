// kinbody.h: kinematic bodies: the records of a body (segments with their
// sites, joined by joints that connect a site of a parent segment to a site
// of a child segment), the token reader shared by every section of a body
// file, and the reader of the body section, which also works out each
// segment's rest place in the tree.
//
// A body file is text in words separated by blanks, tabs and line ends (LF or
// CRLF). The body section:
//
//   ... bgnbody name NAME
//     bgnsegment name SEG scale X Y Z
//       bgnsite name SITE xfm TX TY TZ RX RY RZ [# W1 .. W7] endsite ...
//     endsegment ...
//     root SEG.SITE xfm TX TY TZ RX RY RZ
//     bgnjoint name J connect PARENTSEG.SITE CHILDSEG.SITE ... endjoint ...
//     [bgnhandle ...] endbody
//
// An "xfm" is a translation and three angles in degrees. A word longer than
// 99 characters is refused (with a warning), and so is the rest of the file:
// a body read from it fails. A joint naming a site the body lacks ends the
// joints quietly (the body keeps the joints before it). A tree that loops
// back into itself is refused.
//
// The token reader is program-wide: one body file is read at a time.
#pragma once

#include "qevec.h"

#include <cstdint>
#include <cstdio>

struct QeHash;
struct QeKinSite;

// One rigid part of the body.
struct QeKinSegment {
    char *name;            // owned
    QeMat3 rotation;       // the parent-side site's rotation (the body's for the root)
    QeMat3 invInboard;     // inverse of the rotation of the segment's own inboard site
    QeSFVec3f position;    // rest place in the parent segment's frame
    QeKinSite *inboard;    // the site it hangs from its parent by (the root site for the root)
    QeKinSite *outboard;   // its other sites, linked by next
    QeMat3 *frames;        // per-frame rotations (frame count), owned; identity when undriven
};

// An attachment frame of a segment.
struct QeKinSite {
    QeKinSite *next;        // next outboard site of its segment
    char *name;             // "SEGMENT.SITE", owned
    int32_t inboard;        // 1 for the root site and the child-side site of a joint
    QeRotateTrans xfm;      // the site's frame in its segment
    QeKinSite *connected;   // the other site of its joint, or null
    QeKinSegment *segment;  // owning segment
};

// A joint between a parent-side and a child-side site.
struct QeKinJoint {
    char *name;       // owned
    QeKinSite *parent; // parent-side site
    QeKinSite *child;  // child-side site
};

// A whole body: owns its segments, sites and joints through the three tables.
struct QeKinBody {
    char *name;               // owned
    QeRotateTrans xfm;        // from the root's "xfm"; identity at creation
    QeHash *segments;         // name (with its terminator) -> QeKinSegment
    QeHash *sites;            // full name -> QeKinSite
    QeHash *joints;           // name -> QeKinJoint
    QeKinSegment *root;       // root segment
    QeKinSite *rootSite;      // root site
    int32_t frameCount;       // frames of the motion data
    int32_t channelCount;     // values per frame
    QeMat3 *rootRotations;    // per-frame root rotations (frame count), owned
    QeSFVec3f *rootSteps;     // per-frame root translation steps (frame count), owned
};

// New records (null when memory runs out) and their deletion with what they
// own (null is ignored).
QeKinBody *qeKinNewBody();
void qeKinDeleteBody(QeKinBody *body);
QeKinSegment *qeKinNewSegment();
void qeKinDeleteSegment(QeKinSegment *segment);
QeKinSite *qeKinNewSite();
void qeKinDeleteSite(QeKinSite *site);
QeKinJoint *qeKinNewJoint();
void qeKinDeleteJoint(QeKinJoint *joint);

// The token reader: reset; the next word of the file (null at the end, and
// from a refused word on until the next reset); put the last word back.
void qeKinResetToken();
const char *qeKinNextToken(std::FILE *file);
void qeKinUngetToken();
// 1 once a word was refused since the last reset.
int qeKinTokenRefused();
// Skips the rest of the current line (its line end included).
void qeKinSkipLine(std::FILE *file);

// Reads the body section into body: 0, or -1 after a warning.
int qeKinParseBody(std::FILE *file, QeKinBody *body);
// The rest places of the segments from the root down: 0, or -1.
int qeKinCalcPositions(QeKinBody *body);

// The rotation of an "xfm"'s angles in degrees.
void qeKinAnglesToMat3(float rx, float ry, float rz, QeMat3 *out);
// Looks a record up by name in one of the body's tables; null when absent.
void *qeKinLookup(QeHash *table, const char *name);
