// rfgrid.h: elevation grids built as one clump of shared grid points and
// tagged triangles, whose tags let the material code colour them one by one.
#pragma once

struct QeObj;

// Builds the grid of the object's first leaf: 0, or -1. A grid with a
// dimension below 2 or fewer heights than points is refused with a warning
// and answers 0 (nothing built, the walk goes on).
int qeRwSetElevationGrid(QeObj *obj);
