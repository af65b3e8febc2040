// rwlight.h: directional, point and spot lights.
#pragma once

#include "rwtypes.h"

// A light of the kind with a vector (the direction of a directional light, the position
// of the others) and a brightness that scales its colour.
RwLight *RwCreateLight(int kind, float x, float y, float z, float brightness);
int RwDestroyLight(RwLight *light); // also out of its scene
RwLight *RwSetLightColor(RwLight *light, float red, float green, float blue);
RwLight *RwSetLightRadius(RwLight *light, float radius);     // 0: no limit
RwLight *RwSetLightConeAngle(RwLight *light, float degrees); // from the axis to the edge
RwLight *RwSetLightPosition(RwLight *light, float x, float y, float z);
RwLight *RwSetLightDirection(RwLight *light, float x, float y, float z); // it shines along it
RwLight *RwSetLightState(RwLight *light, int state); // RW_LIGHT_ON or RW_LIGHT_OFF
int RwGetLightState(RwLight *light);
// The light's colour, radius and cone angle as last set.
RwLight *RwGetLightColor(RwLight *light, float color[3]);
float RwGetLightRadius(RwLight *light);
float RwGetLightConeAngle(RwLight *light);
RwLight *RwSetLightData(RwLight *light, void *data);
void *RwGetLightData(RwLight *light);
