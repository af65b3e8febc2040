// nodeuse.h: the uses of a node. Each USE of a node builds a head of its own
// (an object has one parent, so a node shown in two places is two objects);
// the heads that stand for one node form a ring, so that what is set on one
// of them is set on all of them, as on one node, and each reads it back.
//
// A head's place in the rings is the first of its two further words (node.h),
// 0 while it stands alone, and a head leaves its ring when it is cleared. The
// rings are kept in a table whose entries never move: the thread that drives
// a world walks its rings without a lock while a reader thread links the
// heads of another, and linking and unlinking take the table's lock. A place
// counts only while its entry names the head, so a head copied bit for bit,
// or one that kept the word of a place it left, stands alone.
#pragma once

struct QeNode;

// Puts the heads in one ring, when one of them stands alone (it joins the
// other's ring): 0. When both are in rings already, or they are one head,
// nothing changes: -1; two rings are never joined, so that no ring is walked
// to find whether the other is the same one. -5 when the table is full.
int qeGFlinkUse(QeNode *node, QeNode *copy);
// Takes the head out of its ring, the others staying linked; the last one
// left stands alone again. Nothing for a head that stands alone.
void qeGFunlinkUse(QeNode *node);
// The head after node in its ring (node's other uses in turn, then node
// itself); null when node stands alone.
QeNode *qeGFnextUse(const QeNode *node);
