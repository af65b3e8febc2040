// pfkin.h: the kinematic mark, which carries the discovery of a kinematic
// avatar body from the info node parsers to the parse entry points.
//
// Mark 0: none; 1: an info node that names a body file is being read; 2: the
// body file is known. The body-file name is kept until it is handed over.
#pragma once

void qePFsetKinFlag(int value);
int qePFgetKinFlag();
// Keeps a copy of the body file's name (replacing one kept before): 0; -5
// with "cannot allocate memory for kinemation filename.".
int qePFsetKinFile(const char *name);
// Hands the kept name over: a copy the caller frees (qeFree), the kept one
// freed; null when none. Out of memory: the message, null, and the name kept.
char *qePFgetKinFile();
// Mark 0, no name.
void qePFresetKinFile();
