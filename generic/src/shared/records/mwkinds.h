// mwkinds.h: the attribute-node record kinds of this library together, for
// the start-up: their field setters and getters go into the per-type field
// table (nodefield.h), through which routes, settings by name and Java reach
// them.
#pragma once

// Registers the setter and getter of Color, Coordinate, FontStyle,
// ImageTexture, Material, MovieTexture, Normal, PixelTexture, Text,
// TextureCoordinate and TextureTransform. 0, or -1 when the table refuses one (the others are
// registered all the same).
int qeGFregisterAttrNodeFieldAccess();
