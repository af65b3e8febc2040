// gif2bmp.h: the GIF converter: the first image of a GIF file becomes a
// palette BMP of 1, 4 or 8 bits and, when the GIF names a transparent colour
// and the caller gives a mask name, a 1-bit mask BMP (0 where the transparent
// colour is, 1 elsewhere).
//
// Decoded rows pass through a temporary file of the caller's own in the
// system's "tmp/gif2bmp" folder, so that interlaced and plain images are both
// written bottom-up with one row in memory. Conversions on several threads
// keep apart; the folder goes when the last of them is done.
#pragma once

// Converts gifPath into bmpPath (and maskPath, may be null); sets
// *hasTransparency to 1 when the image has a transparent colour, else 0.
// 0, or -1 with a warning "qeGif2Bmp : " and the reason; on failure a mask
// this call began is removed again.
int qeConvertGif2Bmp(const char *gifPath, const char *bmpPath, const char *maskPath,
                     int *hasTransparency);
