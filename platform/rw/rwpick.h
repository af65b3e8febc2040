// rwpick.h: picking, the polygon under a point of a camera's image, found on the CPU by a
// ray against the scene's polygons so it does not depend on the GL driver.
#pragma once

#include "rwtypes.h"

// Whether a pick counts a clump's pick box (RwSetClumpPickBox) as met: asked of the clump
// that carries the box when the ray meets the box nearer than all met before it.
using RwPickBoxTest = bool (*)(RwClump *clump);

// Fills the record with the nearest polygon under image point (x, y) between the
// camera's clipping planes; kind RW_PICK_NOTHING when there is none. Background clumps
// are never picked. A clump's pick box is met where boxTest says so, every one
// without a test.
RwScene *RwPickScene(RwScene *scene, int x, int y, RwCamera *camera, RwPickRecord *record,
                     RwPickBoxTest boxTest = nullptr);
