// rwlib.h: opening and closing the 3-D layer, its last-error code and its settings.
#pragma once

#include "rwtypes.h"

// Device setting that tells whether overlays may be painted on a finished frame:
// 0 when the camera's drawing surface is available.
constexpr int RW_DEVICE_NO_OVERLAY = 1001;
// Library setting: full intensity of an immediate-mode colour channel (a float).
constexpr int RW_LIBRARY_IMM_INTENSITY = 8;

// Opens the library on the named device ("MSWindows"); openArg is reserved.
int RwOpen(const char *device, void *openArg);
// Closes the library and frees everything it still holds.
int RwClose();
// The code of the last failure (RwError); 0 after RwOpen succeeds.
int RwGetError();
// A short text for an error code, e.g. "Mismatch texture and mask.".
const char *RwGetErrorText(int code);
// Reads a device or library setting into value (size bytes, at least 4).
int RwGetDeviceSetting(int id, void *value, int size);
// Changes made since the library was loaded to anything a frame shows (scenes,
// clumps, polygons, lights, textures, rasters and camera settings that took a
// new value); a caller that saw the same count before compares it to know
// whether a new frame would differ from the last one.
unsigned RwGetChangeCount();
int RwGetLibrarySetting(int id, void *value, int size);
