// pbackground.h: the Background node module. The first Background of a
// world fills the world's one background record (colours, angles and the six
// image URL lists); later ones are passed over. Before a world is traversed
// the record is reset to the default sky.
#pragma once

#include "funmf.h"
#include "pfclass.h"
#include "pfinterface.h"

#include <cstdint>

struct QeWorld;

struct VpBackground {
    QeMFFloat groundAngle; // empty
    QeMFColor groundColor; // empty
    QeMFString backUrl;    // empty
    QeMFString bottomUrl;  // empty
    QeMFString frontUrl;   // empty
    QeMFString leftUrl;    // empty
    QeMFString rightUrl;   // empty
    QeMFString topUrl;     // empty
    QeMFFloat skyAngle;    // empty
    QeMFColor skyColor;    // one colour, 0 0 0
    VpSFEvent setBind;     // eventIn SFBool "set_bind"
    VpSFEvent isBound;     // eventOut SFBool "isBound"
    VpMFIS isList;         // IS mappings
};

extern const VpNodeClass qePFnodeClassBackground;

// The world's background record emptied; a VRML 2.0 world gets one sky
// colour 0 0 0. 0, or -1 without world or memory.
int qePFsetDefaultBackground(QeWorld *world);
// 1 when the world's background image type was set by the file (kept when a
// Background fills the record).
void qePFsetBackgroundImageFlag(int value);
// The world's background image type (0 while the file has set none).
int32_t *qePFbackgroundImageType(QeWorld *world);
// 1 when the world's sky is still the default one qePFsetDefaultBackground
// gave a VRML 2.0 world, which no Background and no world keyword has set
// since; the sky counts as set from then on. 0 otherwise.
int qePFtakeDefaultSky();
