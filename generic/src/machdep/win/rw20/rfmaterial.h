// rfmaterial.h: a leaf's material block turned into the surface of its
// polygons: one element (or the mean of several) condensed into ambient,
// diffuse and specular shares, a colour and an opacity, with the leaf's
// shading, sidedness and drawing mode, set on the polygons of its clump.
//
// The builders call qeRenderSetMaterial once per leaf after its clump is
// made; the scene model calls it again when a material value changes.
#pragma once

#include "rw.h"

struct QeLeaf;
struct QeMaterial;
struct QeObj;
struct QeSFColor;

// The values one polygon gets.
struct QePolygonMaterial {
    float ambient;    // surface: ambient share
    float diffuse;    // surface: diffuse share
    float specular;   // surface: specular share
    float red;        // colour, brightest component 1 (or black)
    float green;      // colour
    float blue;       // colour
    float opacity;    // 1 - transparency
    int32_t smooth;   // 1: shaded with vertex normals
    int32_t twoSided; // 1: the leaf is not solid
    int32_t drawing;  // 0 solid, 1 wire frame, 2 point set
};

// Dispatch by leaf type: 0, or -1 ("invalid leaf type" for a type without
// a material).
int qeRenderSetMaterial(QeLeaf *leaf);
// Element 0 on every polygon of the leaf's clump; 0 for a leaf not built.
int qeRenderSetDefaultMaterial(QeLeaf *leaf);
// A face's material on its polygon: 0, -1, or -5 out of memory.
int qeRenderSetFaceMaterial(QeLeaf *leaf);
// A point set's one unlit colour (qeRwUnlitColor of entry 0) on its points.
int qeRenderSetPointMaterial(QeLeaf *leaf);
// One material per grid triangle, coloured by the grid's colours.
int qeRenderSetElevationMaterial(QeLeaf *leaf);

// The colour that entry i of the material block of a line or point leaf of
// obj shows, unlit (an entry past the lists reads their last): the emissive
// colour when the shape has a Color node (whose colours it holds) or the
// colour is not black; else the diffuse colour when the shape has a material
// (every VRML 1.0 shape has one); else white.
QeSFColor qeRwUnlitColor(const QeObj *obj, const QeMaterial *block, int i);

// The surface, colour and opacity of element e (modulo the element count):
// 0, or -1 for a block without elements.
int qeRwCalcMaterial(QePolygonMaterial *out, const QeMaterial *block, int e);
// The same for the mean of elements first .. first+count-1: 0 or -1.
int qeRwCalcMeanMaterial(QePolygonMaterial *out, const QeMaterial *block, int first, int count);
// Sets every value on the polygon; the polygon, or null after a fatal report.
RwPolygon *qeRwSetMaterialToPolygon(RwPolygon *polygon, const QePolygonMaterial *m);
// The same on every polygon of the leaf's clump: 0 or -1.
int qeRwSetMaterialToAllPolygonsInClump(QeLeaf *leaf, const QePolygonMaterial *m);
// The colour of an elevation-grid triangle by its tag: 0, or -1 when the
// grid has too few colours for its colour binding.
int qeRwElevationTriangleColor(QeLeaf *leaf, int tag, float rgb[3]);
