// rwscene.h: scenes (the clumps and lights drawn together, and their fog) and rendering
// a scene into the camera being updated.
#pragma once

#include "rwtypes.h"

RwScene *RwCreateScene();
// Destroys the scene with its clumps and lights; textures still held or shown elsewhere live on.
int RwDestroyScene(RwScene *scene);
// Adds a top clump (one without a parent), moving it from any other scene.
RwScene *RwAddClumpToScene(RwScene *scene, RwClump *clump);
// Takes the clump out of its scene (nothing to do when it is in none) and returns it.
RwClump *RwRemoveClumpFromScene(RwClump *clump);
RwScene *RwAddLightToScene(RwScene *scene, RwLight *light);
RwLight *RwRemoveLightFromScene(RwLight *light);
int RwGetSceneNumClumps(RwScene *scene);
// Calls fn on every top clump; fn returning null stops the walk, which then fails.
using RwClumpFn = RwClump *(*)(RwClump *clump, void *data);
RwScene *RwForAllClumpsInScene(RwScene *scene, RwClumpFn fn, void *data);

// Fog: state RW_FOG_RESET clears colour and record and switches it off; RW_FOG_OFF,
// RW_FOG_ON. Fog thickens linearly from the near to the far clipping distance.
// These three answer 1 on success.
int RwSetSceneFog(RwScene *scene, int state);
int RwGetSceneFog(RwScene *scene);
RwScene *RwGetSceneFogColor(RwScene *scene, float color[3]);
int RwSetSceneFogColor(RwScene *scene, float red, float green, float blue);
// The caller's fog record, kept for the caller (null clears it).
RwScene *RwSetSceneFogRecord(RwScene *scene, void *record);
void *RwGetSceneFogRecord(RwScene *scene);

// Draws the scene into the camera being updated: the clumps its view may
// show, in the order they were added.
RwScene *RwRenderScene(RwScene *scene);
// The clumps the frames since opening drew and the boxes they tested against
// the view: what frames cost, which clumps out of view add nothing to.
long RwGetFrameVisits();
