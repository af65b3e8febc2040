// ptxtf.h: the TextureTransform node module, read in both dialects (scale in
// VRML 2.0, scaleFactor in VRML 1.0). In VRML 2.0 it builds the world's
// TextureTransform record; in both it becomes the current element from which
// each new leaf takes its 2-D texture matrix.
#pragma once

#include "funsf.h"
#include "pfclass.h"
#include "pfinterface.h"

struct QeObj;
struct QeTexture;
struct QeMwTextureTransform;

struct VpTexture2Transform {
    QeSFVec2f center;      // 0 0
    float rotation;        // radians; 0
    QeSFVec2f scale;       // 1 1 (VRML 2.0)
    QeSFVec2f translation; // 0 0
    QeSFVec2f scaleFactor; // 1 1 (VRML 1.0)
    VpMFIS isList;         // IS mappings
};

extern const VpNodeClass qePFnodeClassTexture2Transform;

int qePFattachTextureTransformToShape(QeObj *obj);
// The texture matrix from the current TextureTransform: coordinates are
// moved by -center, scaled, rotated, moved back by center and translated.
// Without a current TextureTransform the matrix is left as it is.
void qePFsetLeafTextureMatrix(QeTexture *texture);

int setTextureTransformVp2Qe(QeMwTextureTransform *record, VpNodeList *node);
int setTextureTransformQe2Vp(VpNodeList *node, QeMwTextureTransform *record);
