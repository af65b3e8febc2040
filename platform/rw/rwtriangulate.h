// rwtriangulate.h: splitting a polygon into triangles for drawing and picking.
#pragma once

#include "rwtypes.h"

#include <array>
#include <vector>

// Appends the triangles of the polygon (corner positions in order) as corner numbers.
// Convex polygons fan out; concave ones are cut ear by ear in their own plane; a polygon
// without area gives none; one that crosses itself gives a fan rather than failing.
void rwTriangulate(const RwV3d *points, int count, std::vector<std::array<int, 3>> &out);
