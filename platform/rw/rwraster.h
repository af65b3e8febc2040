// rwraster.h: rasters, images in memory (RGBA bytes, top row first), made empty, copied
// or read from BMP and Sun raster files.
#pragma once

#include "rwtypes.h"

#include <cstdint>

RwRaster *RwCreateRaster(int width, int height); // black, opaque
RwRaster *RwCopyRaster(RwRaster *raster);        // a new raster with the same pixels
// Reads a BMP or Sun raster file; flags are reserved.
RwRaster *RwReadRaster(const char *filename, int flags);
// Refused for a raster a texture owns (destroy the texture).
int RwDestroyRaster(RwRaster *raster);
int RwGetRasterWidth(RwRaster *raster);  // -1 on failure
int RwGetRasterHeight(RwRaster *raster); // -1 on failure
// The pixels, width * height, row after row; writers call RwRasterChanged after.
std::uint32_t *RwGetRasterPixels(RwRaster *raster);
RwRaster *RwRasterChanged(RwRaster *raster);
