// ptexture.h: the still-image texture node modules, ImageTexture and
// PixelTexture: in VRML 2.0 each becomes its world record and the current
// element of its kind. Also the texture part every VRML 2.0 geometry leaf
// takes from the current texture state.
#pragma once

#include "funsf.h"
#include "pfclass.h"
#include "pfinterface.h"

#include <cstdint>

struct QeObj;
struct QeTexture;

struct VpPixelTexture {
    QeSFImage image;  // the pixels; empty by default, owned
    uint32_t repeatS; // SFBool; 1
    uint32_t repeatT; // SFBool; 1
    VpMFIS isList;    // IS mappings
};

extern const VpNodeClass qePFnodeClassImageTexture;
extern const VpNodeClass qePFnodeClassPixelTexture;

// The records of the current texture elements onto a shape object; 0 when
// none is current. A refusal is reported and returned.
int qePFattachImageTextureToShape(QeObj *obj);
int qePFattachPixelTextureToShape(QeObj *obj);

// The VRML 2.0 texture part of a leaf: the texture matrix of the current
// TextureTransform, the coordinates of the current TextureCoordinate, then
// the movie of the current MovieTexture, or else the picture of the current
// ImageTexture with its repeat flags. A picture that cannot be entered is
// reported and the part stays without one (0); -5 when the movie cannot be
// made.
int qePFsetLeafTextureMW(QeTexture *texture);
// The same without the coordinates, for a leaf whose builder gives them.
int qePFsetLeafPictureMW(QeTexture *texture);
