// qewtfont.h: the kit's fonts: a Japanese user gets the first face in the
// Shift-JIS character set when it is there, else everyone gets the second face
// in the ANSI set when that is there, else the system font.
#pragma once

#include "window.h"

// Makes the font into *font (in a context of window, or of bare pixels when
// window is null) by the message language; 0, or -1 when not even the system
// font could be made. A face is taken only when the font made reports it back.
int qeUFcreateFontWT(HWND window, HFONT *font, const char *firstFace, const char *secondFace,
                     int height, int width);
