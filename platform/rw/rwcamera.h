// rwcamera.h: cameras (projection, view window, clipping, viewport, pose, backdrop) and
// the frame: begin an update, clear, render scenes, paint overlays, end, show.
#pragma once

#include "rwtypes.h"

#include <cstdint>

// The finished frame as 2-D pixels for overlays: RGBA bytes, top row first.
struct RwDrawSurface {
    int width;             // pixels
    int height;            // pixels
    int stride;            // pixels from one row to the next
    std::uint32_t *pixels; // the camera's image itself
};

RwCamera *RwCreateCamera(int width, int height, void *arg);
int RwDestroyCamera(RwCamera *camera);
RwCamera *RwSetCameraProjection(RwCamera *camera, int projection);
int RwGetCameraProjection(RwCamera *camera);
// Half width and height of the view at unit distance (perspective) or in world units (parallel).
RwCamera *RwSetCameraViewwindow(RwCamera *camera, float width, float height);
RwCamera *RwGetCameraViewwindow(RwCamera *camera, float *width, float *height);
RwCamera *RwSetCameraNearClipping(RwCamera *camera, float distance);
float RwGetCameraNearClipping(RwCamera *camera); // -1.0 on failure
RwCamera *RwSetCameraFarClipping(RwCamera *camera, float distance);
float RwGetCameraFarClipping(RwCamera *camera); // -1.0 on failure
// Viewport in image pixels, y from the top; the image grows to hold a larger one (not
// during an update).
RwCamera *RwSetCameraViewport(RwCamera *camera, int x, int y, int width, int height);
RwCamera *RwGetCameraViewport(RwCamera *camera, int *x, int *y, int *width, int *height);
// The camera looks along its own +z axis with +y up.
RwCamera *RwTransformCamera(RwCamera *camera, const RwMatrix *matrix, int combine);
RwCamera *RwGetCameraPosition(RwCamera *camera, RwV3d *position);
RwCamera *RwGetCameraLookAt(RwCamera *camera, RwV3d *at);
RwCamera *RwGetCameraLookUp(RwCamera *camera, RwV3d *up);
RwCamera *RwSetCameraBackColor(RwCamera *camera, float red, float green, float blue);
// Backdrop: an image behind the scene in a rectangle of the viewport; the offset is the
// raster pixel shown at the rectangle's top left, and the image repeats across.
RwCamera *RwSetCameraBackdrop(RwCamera *camera, RwRaster *raster); // null removes it
RwCamera *RwSetCameraBackdropOffset(RwCamera *camera, int x, int y);
RwCamera *RwSetCameraBackdropViewportRect(RwCamera *camera, int x, int y, int width, int height);

// The frame.
RwCamera *RwInvalidateCameraViewport(RwCamera *camera);
RwCamera *RwBeginCameraUpdate(RwCamera *camera, void *window);
RwCamera *RwClearCameraViewport(RwCamera *camera); // back colour, then the backdrop
RwCamera *RwEndCameraUpdate(RwCamera *camera);
RwCamera *RwShowCameraImage(RwCamera *camera, void *deviceContext);
// The frame drawn so far, for 2-D painting between rendering and the end of the update.
RwDrawSurface *RwGetCameraDrawSurface(RwCamera *camera);
// Copies the viewport's pixels into the raster (as much as fits).
RwCamera *RwCopyCameraImage(RwCamera *camera, RwRaster *raster);
