// rwdraw.h: the GL side of the layer: one small shader, per-clump vertex buffers batched by
// texture and drawing state, and the passes of a frame. Only the camera and scene
// operations call it, always with the device's context current.
#pragma once

#include "rwimm.h"
#include "rwinternal.h"

// Readies the context for a camera update; false when the shader cannot be built.
bool rwDrawBegin(RwLibrary &lib);
// Clears the camera's viewport to its back colour and draws its backdrop; false when the
// device could not draw.
bool rwDrawClear(RwLibrary &lib, RwCamera &camera);
// Draws the scene into the camera's viewport; false when the device could not draw.
bool rwDrawScene(RwLibrary &lib, RwScene &scene, RwCamera &camera);
// Waits until every drawing command has reached the pixels.
void rwDrawFinish();
// Deletes every GL object the library made; the context is still current.
void rwDrawShutdown(RwLibrary &lib);
// Draws one immediate-mode segment in the coordinates of the clump being rendered.
bool rwDrawImmLine(const RwImmLineRecord &record, const RwImmState &state, const RwV3d &from,
                   const RwV3d &to);
