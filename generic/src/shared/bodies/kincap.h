// kincap.h: the motion of a kinematic body: the capture section of a body
// file, which says how many values a frame has and which joint each group of
// values drives, and the motion data after it, one line of numbers a frame:
//
//   bgncapture
//     bgninput name N file NC filename F endinput
//     bgntarget object joint BODY.JOINT A B K ... endtarget ...
//   endcapture
//   X Y Z RX RY RZ  J1X J1Y J1Z ...      (NC values, one line a frame)
//
// Columns 0-2 place the root, 3-5 turn it (degrees); a joint target with
// channel K turns the joint's child segment by the angles of columns K-1, K
// and K+1. A channel count outside 6..4096 refuses the file; a channel
// outside 1..NC-2 is ignored with a warning. Every line holding a word after
// the capture section is a frame (blank lines are not); a segment no channel
// drives keeps its rest pose. A whole body file (body section, capture
// section and frames) is read by qeKinReadBodyFile.
#pragma once

#include <cstdio>

struct QeKinBody;

// Reads the body file at path into a new body: 0 and *body, or -1 after a
// warning ("qeKinNew: %s open failed.", "qeKinNew: qeKinParseBody failed.",
// "qeKinNew: parseCapFile failed.", "qeKinNew: qeLineCount failed.",
// "qeKinNew: qeLoadMov failed.").
int qeKinReadBodyFile(const char *path, QeKinBody **body);

// Reads the capture section (the token reader reset by the caller): 0 with
// the channel count set and the channel table made; -1 (the table freed).
int parseCapFile(std::FILE *file, QeKinBody *body);
// Counts the frames from the current position (the position is kept): 0, or
// -1 after a fatal report.
int qeLineCount(std::FILE *file, QeKinBody *body);
// Reads the frames into the body's per-frame arrays and frees the channel
// table: 0, or -1.
int qeLoadMov(std::FILE *file, QeKinBody *body);
