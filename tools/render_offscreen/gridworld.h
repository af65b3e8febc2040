// gridworld.h: the large world the benchmarks read, draw and stand still in:
// an n x n grid of points, 10 units wide along x and z around the origin and
// a little bumpy in y, made into one IndexedFaceSet of (n-1)^2 quads with a
// colour per face (n = 700: about 40 MB, 489k faces).
#pragma once

#include <cstdio>
#include <string>

// Writes the grid world of n x n points to path, with head (nodes of its
// own: a Viewpoint, a NavigationInfo) before the grid; false when the file
// cannot be written.
inline bool writeGridWorld(const std::string &path, int n, const std::string &head = "") {
    std::FILE *f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    std::fprintf(f, "#VRML V2.0 utf8\n%sShape {\n", head.c_str());
    std::fputs(" appearance Appearance { material Material { } }\n"
               " geometry IndexedFaceSet {\n  coord Coordinate { point [\n",
               f);
    const float step = 10.0f / float(n - 1);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            std::fprintf(f, "%g %g %g,\n", i * step - 5, ((i * 7 + j * 13) % 17) / 17.0f * 0.3f,
                         j * step - 5);
    std::fputs("  ] }\n  colorPerVertex FALSE\n  color Color { color [\n", f);
    for (int j = 0; j < n - 1; ++j)
        for (int i = 0; i < n - 1; ++i)
            std::fprintf(f, "%g %g 0.5,\n", float(i) / float(n - 1), float(j) / float(n - 1));
    std::fputs("  ] }\n  coordIndex [\n", f);
    for (int j = 0; j < n - 1; ++j)
        for (int i = 0; i < n - 1; ++i)
            std::fprintf(f, "%d %d %d %d -1,\n", j * n + i, (j + 1) * n + i, (j + 1) * n + i + 1,
                         j * n + i + 1);
    std::fputs("  ]\n }\n}\n", f);
    return std::fclose(f) == 0;
}
