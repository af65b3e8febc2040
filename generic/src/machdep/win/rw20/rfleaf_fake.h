// rfleaf_fake.h: shape objects for builder and material tests: face sets
// with their shared coordinates, elevation grids and extrusions, and one-
// element material blocks.
#pragma once

#include "funsf.h"
#include "rfworld_fake.h"

#include <initializer_list>
#include <string>
#include <vector>

struct QeLeaf;
struct QeMaterial;
struct QeMwElevationGrid;
struct QeMwExtrusion;

// One material element: every colour list and transparency with one value.
void fakeMaterial(QeMaterial *block, QeSFColor diffuse, QeSFColor ambient = {0, 0, 0},
                  QeSFColor emissive = {0, 0, 0}, QeSFColor specular = {0, 0, 0},
                  float transparency = 0);
// A VRML 2.0 face-set object (shown, solid) over the points with one face
// leaf per index list, each with the material of diffuse red and one face
// normal (0, 0, 1).
QeObj *fakeFaceSet(FakeRenderWorld &r, const std::vector<QeSFVec3f> &points,
                   const std::vector<std::vector<int>> &faces, QeObj *parent = nullptr);
// A grid object of x by z points, spacing 1, the given heights (zero when
// none), and a white material.
QeObj *fakeGrid(FakeRenderWorld &r, int x, int z, std::vector<float> heights = {});
QeMwElevationGrid *gridOf(QeObj *obj);
// An extrusion object of the cross-section along the spine, both caps.
QeObj *fakeExtrusion(FakeRenderWorld &r, const std::vector<QeSFVec2f> &section,
                     const std::vector<QeSFVec3f> &spine);
QeMwExtrusion *extrusionOf(QeObj *obj);
// A VRML 2.0 shape object (shown, solid) of the given node type holding the
// leaves in order, each with a white material; a child of parent when given.
QeObj *fakeShape(FakeRenderWorld &r, std::initializer_list<QeLeaf *> leaves, int vrmlType = 0,
                 QeObj *parent = nullptr);
// Leaves with their sizes.
QeLeaf *fakeConeSide(float radius, float height);
QeLeaf *fakeDisc(int type, float radius, float height);
QeLeaf *fakeCylinderSide(float radius, float height);
QeLeaf *fakeSphere(float radius);
// Whether a fatal box or a log line holds the text.
bool rwReported(const FakeRenderWorld &r, const char *text);
