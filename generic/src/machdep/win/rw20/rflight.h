// rflight.h: the world's lights and fog put into its scene, and the camera
// leaves, which the camera code sets up every frame and the scene skips.
#pragma once

#include "rw.h"

struct QeLeaf;
struct QeObj;

// The light of the object's first leaf: 0 or -1.
int qeRwSetPointLight(QeObj *obj);
int qeRwSetSpotLight(QeObj *obj);
int qeRwSetDirectionalLight(QeObj *obj);
// Adds the light to the scene of the leaf owner's world, makes it the leaf's
// handle and places it by the owner's world transform: 0, or -1 (without a
// message when the world has no scene; the light is then destroyed).
int qeRwSetLight(RwLight *light, QeLeaf *leaf);
// The fog of the object's first leaf on its world's scene: 0, or -1 after a
// warning.
int qeRwSetFog(QeObj *obj);
// Camera leaves build nothing: 0.
int qeRwSkipCameraLeaf(QeObj *obj);
