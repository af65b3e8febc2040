// rfbuild.h: a world's objects turned into clumps, lights and fog of its
// scene and kept in step: building and taking down object trees, switching
// objects, shapes and lights on and off, drawing modes, light attributes,
// new coordinates, and the wire box that shows an object's bounding box.
//
// Every clump built for a leaf carries its owning object as its data word,
// which picking, statistics and the box display rely on. The leaf builders
// are reached through one table by leaf type.
#pragma once

#include "rw.h"

struct QeLeaf;
struct QeObj;
struct QeWorld;

int qeRwCreateScene(QeWorld *world);
int qeRenderBeforeIncrementalLoading(QeWorld *world);
int qeRenderReinitWorld(QeWorld *world);
int qeRenderBuildWorld(QeWorld *world);
// Builds the object's subtree into its world's scene. An object whose leaf
// builder fails is left out (what it made taken down, one line naming its
// node and line) and the walk goes on: -1 only for a null object or a part
// of the walk itself that fails (a bounding box, a Switch or an LOD).
int qeRenderConstructPartInViewer(QeObj *obj);
int qeRenderDestructPartInViewer(QeObj *obj);

int qeRwDestroyLight(QeLeaf *leaf);
int qeRwDestroyFog(QeLeaf *leaf);
int qeRwDestroyShape(QeLeaf *leaf);

int qeRenderSetBoundingBoxInViewer(QeObj *obj);
int qeRenderDeleteBoundingBoxInViewer(QeObj *obj);

void qeRenderSetObjState(QeObj *obj, int on);
void qeRenderSetObjShapeState(QeObj *obj, int on);
int qeRenderSetShapeState(QeObj *obj, int on);
int qeRenderSetLightState(QeObj *obj, int on);
int qeRenderSetCameraState(QeObj *obj, int on);

// Drawing modes: 1 solid, 0 wire-frame.
void qeRenderSetLeafDrawMode(QeLeaf *leaf, int mode);
void qeRenderSetObjDrawMode(QeObj *obj, int mode);
void qeRenderSetWorldDrawMode(QeWorld *world, int mode);

// Light and fog attribute codes of qeRenderSetLightAttribute.
enum {
    QE_LIGHT_ATTR_ON = 0,
    QE_LIGHT_ATTR_INTENSITY = 1,
    QE_LIGHT_ATTR_COLOR = 2,
    QE_LIGHT_ATTR_LOCATION = 3,
    QE_LIGHT_ATTR_DIRECTION = 4,
    QE_LIGHT_ATTR_BEAM_WIDTH = 5,
    QE_LIGHT_ATTR_CUT_OFF_ANGLE = 6,
    QE_LIGHT_ATTR_FOG_TYPE = 7,
    QE_LIGHT_ATTR_FOG_RANGE = 8,
};
// Called before the leaf takes the value: 0 when the change reached the scene.
int qeRenderSetLightAttribute(QeObj *obj, int code, const void *value);
int qeRenderSetCameraAttribute(QeObj *obj, int code, const void *value);
int qeRwSetLightColor(QeLeaf *leaf, const float color[3]);
int qeRwSetLightConeAngle(QeLeaf *leaf, float degrees);
int qeRwSetFogColor(QeWorld *world, const float color[3]);

// New coordinates for a face set, line set or point set.
int qeRFsetCoordIFS(QeObj *obj);
int qeRFsetCoordILS(QeObj *obj);
int qeRFsetPScoord(QeObj *obj);
int qeRFsetCoord(RwClump *clump, int count, const float (*points)[3]);

float qeRenderGetWorldCountRatio(QeWorld *world);
