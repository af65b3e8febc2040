// rwpick.h: picking, the polygon under a point of a camera's image, found on the CPU by a
// ray against the scene's polygons so it does not depend on the GL driver.
#pragma once

#include "rwtypes.h"

// Fills the record with the nearest polygon under image point (x, y) between the
// camera's clipping planes; kind RW_PICK_NOTHING when there is none. Background clumps
// are never picked.
RwScene *RwPickScene(RwScene *scene, int x, int y, RwCamera *camera, RwPickRecord *record);
