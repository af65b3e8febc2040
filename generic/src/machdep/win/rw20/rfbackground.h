// rfbackground.h: a world's background: the VRML 2.0 Background's textured
// cube kept around the viewer inside the far plane every frame, or a
// backdrop image behind the scene, fixed or panned with the view like a
// panorama.
#pragma once

#include "rw.h"

struct QeBackground;
struct QeWorld;

// Builds the world's background after loading or a Background change: 0 or -1.
int qeRenderSetWorldBackground(QeWorld *world);
// Reads the front URL's image as the world's backdrop: 0, -1 without record.
int qeRenderLoadBackdrop(QeWorld *world);
// The cube of up to six textured faces, once per world: 0 or -1.
int loadWorldBgTextureForVRML2(QeWorld *world);
// 1 when any of the six URL fields has an entry.
int qeRenderHasBgUrl(QeWorld *world);
// The per-frame choice and placement: 0 or -1.
int qeRenderUpdateBackground(RwCamera *camera, QeWorld *world);
// Scales the cube to the far plane and centres it on the camera: 0 or -1.
int adjustBgPositionForVRML2(RwCamera *camera, QeWorld *world);
// Places the backdrop for the world's image type: 0 or -1 after a warning.
int TrackBackdropToCamera(RwCamera *camera, RwRaster *backdrop, QeWorld *world);
// The cube in (on 1) or out of (on 0) the current world's scene: 0 or -1.
int qeRenderSetBgTextureState(QeBackground *background, int on);
// Destroys the cube and its textures: 0 or -1.
int qeVFdestroyWorldBgTexture(QeWorld *world);

// Where a following backdrop lies in a viewport of w x h pixels for a view
// of the given fields of view looking along (lx, ly, lz), for an image of
// height imageHeight.
struct QeBackdropPlace {
    int offsetX; // image column at the viewport's left
    int offsetY; // image row at the top of the visible part
    int top;     // viewport row where the image starts
    int visible; // rows of the image shown
};
QeBackdropPlace qeRwBackdropPlace(int w, int h, int imageHeight, double fovX, double fovY,
                                  RwV3d look);
