// rwclump.h: clumps (vertices numbered from 1, polygons of vertex numbers, child clumps,
// a modelling matrix), their polygons' surfaces, and the modelling block in which new
// polygons take the current surface.
#pragma once

#include "rwtypes.h"

#include <cstdint>

// Clumps. Room is reserved space only: clumps grow past it.
RwClump *RwCreateClump(int vertexRoom, int polygonRoom);
int RwDestroyClump(RwClump *clump); // with its children; out of its scene
RwClump *RwDuplicateClump(RwClump *clump);

// Modelling block: saves the current surface; its end restores it and drops a clump
// definition begun inside the block and not ended.
int RwModelBegin();
int RwModelEnd();
// Clump definition: RwClumpEnd yields the clump built since RwClumpBegin.
int RwClumpBegin();
RwClump *RwClumpEnd(RwClump **clump);
// A disc of the given segments in the plane y = offset; a positive radius faces +y,
// a negative one -y. Added to the clump under definition.
int RwCreateDisc(float offset, float radius, int segments);

// Vertices, numbered from 1 in the order added. RwAddVertexToClump returns the number.
int RwAddVertexToClump(RwClump *clump, float x, float y, float z);
RwClump *RwSetClumpVertex(RwClump *clump, int vertex, float x, float y, float z);
RwClump *RwGetClumpVertex(RwClump *clump, int vertex, RwV3d *position);
RwClump *RwSetClumpVertexNormal(RwClump *clump, int vertex, float x, float y, float z);
RwClump *RwGetClumpVertexNormal(RwClump *clump, int vertex, RwV3d *normal);
RwClump *RwSetClumpVertexUV(RwClump *clump, int vertex, float u, float v);
RwClump *RwGetClumpVertexUV(RwClump *clump, int vertex, RwUV *uv);
int RwGetClumpNumVertices(RwClump *clump);
int RwGetClumpNumPolygons(RwClump *clump); // the clump's own, not its children's
// Box of the clump's own vertices in its own coordinates.
RwClump *RwGetClumpBBox(RwClump *clump, RwV3d *min, RwV3d *max);

// Polygons of at least 3 vertex numbers; they take the current surface.
RwPolygon *RwAddPolygonToClump(RwClump *clump, int count, const int *vertices);
RwPolygon *RwReversePolygonFace(RwPolygon *polygon);
RwClump *RwReverseClumpFaces(RwClump *clump);
// Copies up to max vertex numbers; returns the polygon's count, 0 on failure.
int RwGetPolygonVertices(RwPolygon *polygon, int *vertices, int max);
// Unit normal by the right-hand rule over the corners; fails for a degenerate polygon.
RwPolygon *RwGetPolygonNormal(RwPolygon *polygon, RwV3d *normal);
// Texture coordinates per corner, overriding the vertices' own; count must match.
RwPolygon *RwSetPolygonUV(RwPolygon *polygon, int count, const RwUV *uvs);
RwClump *RwGetPolygonClump(RwPolygon *polygon);
RwPolygon *RwSetPolygonTag(RwPolygon *polygon, std::intptr_t tag);
std::intptr_t RwGetPolygonTag(RwPolygon *polygon);
// The first polygon of the clump carrying the tag.
RwPolygon *RwFindTaggedPolygon(RwClump *clump, std::intptr_t tag);
RwPolygon *RwSetPolygonData(RwPolygon *polygon, void *data);
void *RwGetPolygonData(RwPolygon *polygon);
// Calls fn on every polygon of the clump and of its children; fn returning null stops
// the walk, which then fails.
using RwPolygonFn = RwPolygon *(*)(RwPolygon *polygon, void *data);
RwClump *RwForAllPolygonsInClump(RwClump *clump, RwPolygonFn fn, void *data);

// Polygon surfaces.
RwPolygon *RwSetPolygonSurface(RwPolygon *polygon, float ambient, float diffuse, float specular);
RwPolygon *RwSetPolygonColor(RwPolygon *polygon, float red, float green, float blue);
RwPolygon *RwSetPolygonOpacity(RwPolygon *polygon, float opacity);
RwPolygon *RwSetPolygonLightSampling(RwPolygon *polygon, int sampling);
RwPolygon *RwSetPolygonGeometrySampling(RwPolygon *polygon, int sampling);
RwPolygon *RwSetPolygonMaterialModes(RwPolygon *polygon, int modes);
int RwGetPolygonMaterialModes(RwPolygon *polygon);
RwPolygon *RwSetPolygonTexture(RwPolygon *polygon, RwTexture *texture); // null removes it
RwTexture *RwGetPolygonTexture(RwPolygon *polygon);
// The corner coordinates set by RwSetPolygonUV; fails for a polygon without them.
RwPolygon *RwGetPolygonUV(RwPolygon *polygon, int count, RwUV *uvs);
RwPolygon *RwSetPolygonTextureModes(RwPolygon *polygon, int modes);

// The current surface that new polygons take.
int RwSetSurface(float ambient, float diffuse, float specular);
int RwSetSurfaceColor(float red, float green, float blue);
int RwSetSurfaceOpacity(float opacity);
int RwSetSurfaceLightSampling(int sampling);
int RwSetSurfaceGeometrySampling(int sampling);
int RwSetSurfaceMaterialModes(int modes);

// Clump words, hints and family.
RwClump *RwSetClumpTag(RwClump *clump, std::intptr_t tag);
std::intptr_t RwGetClumpTag(RwClump *clump);
RwClump *RwSetClumpData(RwClump *clump, void *data);
void *RwGetClumpData(RwClump *clump);
RwClump *RwSetClumpHints(RwClump *clump, int hints);
RwClump *RwRemoveHintFromClump(RwClump *clump, int hints);
int RwGetClumpHints(RwClump *clump);
// A box in the clump's own coordinates where a pick meets the clump (with its children) as
// well as on its polygons: a text is touched between its letters. Null corners clear it.
RwClump *RwSetClumpPickBox(RwClump *clump, const RwV3d *min, const RwV3d *max);
RwClump *RwAddChildToClump(RwClump *parent, RwClump *child);
RwClump *RwRemoveChildFromClump(RwClump *child);
RwClump *RwGetClumpParent(RwClump *clump);
// Combines the matrix with the clump's modelling matrix.
RwClump *RwTransformClump(RwClump *clump, const RwMatrix *matrix, int combine);
// The clump's own modelling matrix (relative to its parent).
RwClump *RwGetClumpMatrix(RwClump *clump, RwMatrix *matrix);
// The clump's local-to-world matrix (through its parents).
RwClump *RwGetClumpLTM(RwClump *clump, RwMatrix *matrix);
// Called while the clump renders, with its matrix in force, for immediate-mode drawing.
RwClump *RwSetClumpRenderCallback(RwClump *clump, void (*callback)(RwClump *clump));
