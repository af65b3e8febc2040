// gfmaterial.h: the material block of a leaf (qematerial.h) handled the way
// node records are: new, init, clear, delete, deep copy and shallow copy, as
// the leaf operations copy and clear the blocks of their leaves.
//
// A shallow copy borrows its source's arrays and marks itself so: clearing or
// deleting it drops them without freeing, and the source frees them once.
#pragma once

#include "qematerial.h"

// A new block, initialised; null after "qeGFnewQeMaterial: can not allocate
// memory.".
QeMaterial *qeGFnewQeMaterial();
// No entries, every list empty, ambient intensity 0. 0.
int qeGFinitQeMaterial(QeMaterial *block);
// Clears and frees the block; the clear's result; null gives 0.
int qeGFdeleteQeMaterial(QeMaterial *block);
// Frees the seven lists (a shallow copy's are dropped), entry number and
// ambient intensity 0. 0.
int qeGFclearQeMaterial(QeMaterial *block);
// A new block holding a deep copy of src; null on failure.
QeMaterial *qeGFnewCopyQeMaterial(const QeMaterial *src);
// dst gets the entry number, the ambient intensity and a copy of each list of
// its own (its arrays reused and grown; an empty list empties dst's). 0, or
// -5 when a list cannot be copied (that list of dst is then empty).
int qeGFcopyQeMaterial(QeMaterial *dst, const QeMaterial *src);
// dst borrows src's lists (after freeing what dst owned); entry number and
// ambient intensity copied. 0.
int qeGFshallowCopyQeMaterial(QeMaterial *dst, const QeMaterial *src);
