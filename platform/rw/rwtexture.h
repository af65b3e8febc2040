// rwtexture.h: textures. Read ones live in a dictionary under their file name; a texture
// lives while a caller holds it (read or created, until destroyed) or a polygon shows it.
#pragma once

#include "rwtypes.h"

// Reads the file, or gives the texture already read from it (held once more).
RwTexture *RwReadTexture(const char *filename);
RwTexture *RwFindNamedTexture(const char *filename); // no hold taken
// A texture over the raster, which it then owns.
RwTexture *RwCreateTexture(RwRaster *raster);
// Drops the caller's hold; the texture goes when no polygon shows it any more.
int RwDestroyTexture(RwTexture *texture);
RwRaster *RwGetTextureRaster(RwTexture *texture);
const char *RwGetTextureName(RwTexture *texture);
// A mask image read from a file, for RwSetTextureMask.
RwRaster *RwReadMaskRaster(const char *filename);
// Black mask pixels make the texture transparent there. The texture takes the mask over
// (it is destroyed in success and failure); a mask of another size gives
// RW_ERR_MASK_MISMATCH ("Mismatch texture and mask.").
RwTexture *RwSetTextureMask(RwTexture *texture, RwRaster *mask);
// The texture's picture through the mask read from the file, on a copy of its own so that
// the texture stays whole. The copy of a named texture is made once per mask file: later
// calls give it again (held once more) while it lives. Null when the mask file cannot be
// read (RW_ERR_FILE_OPEN, RW_ERR_BAD_IMAGE), does not fit (RW_ERR_MASK_MISMATCH) or
// memory runs out.
RwTexture *RwReadMaskedTexture(RwTexture *texture, const char *maskFilename);
// Frames: squares of the image's width stacked from the top. Until a frame is chosen the
// whole image shows.
int RwGetTextureNumFrames(RwTexture *texture);
RwTexture *RwSetTextureFrame(RwTexture *texture, int frame);
RwTexture *RwTextureNextFrame(RwTexture *texture); // wraps to the first frame
