// rfline.h: line sets and point sets. Lines are drawn in immediate mode by a
// callback of their clump, whose only geometry is two vertices spanning the
// object's box; points become a point-sampled clump of the set's points, one
// polygon without area per pair of them. Both show their unlit colour
// (qeRwUnlitColor).
#pragma once

#include "rw.h"

struct QeObj;

// The line clump with its drawing callback: 0 or -1.
int qeRwSetLine(QeObj *obj);
// The callback: draws every line leaf of the clump's object. A segment whose
// coordinate index is outside the coordinates is skipped and a colour index
// outside the colours gives colour 0; a leaf warns of its first bad index only.
void ClumpDrawLines(RwClump *clump);
// The point clump: 0 (also when there are no points) or -1.
int qeRwSetPointSet(QeObj *obj);
