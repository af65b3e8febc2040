// jpg2bmp.h: the JPEG converter: a JPEG file becomes an 8-bit colour-mapped
// or 24-bit BMP, decoded by the JPEG library and written bottom-up by the
// converter's own BMP output.
//
// The library ends the process on a fatal error unless told otherwise; here
// its errors come back to the converter, which closes both files, frees the
// decoder and answers -1, and its messages go to the log. A picture larger
// than the BMP writer's bound is refused before it is decoded.
#pragma once

#include "imgconv.h"

// Converts jpegPath into bmpPath, with OS/2 headers when os2Flag is 1;
// options may be null (the library's defaults). 0, or -1 with a warning; any
// library warning ("JPEG internal warning") also gives -1.
int qeConvertJpg2Bmp(const char *jpegPath, const char *bmpPath, int os2Flag,
                     const QeJpgOptions *options);
