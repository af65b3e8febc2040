// ptrans10.h: the VRML 1.0 transform node modules Translation, Rotation,
// MatrixTransform and Scale. Each composes its transform into the two current
// matrices of the traversal state, so every later object of the same scope
// is placed by it: a Scale also scales the translations after it, and two
// Scales compound. A node reached through USE applies the record of the node
// it names.
#pragma once

#include "funsf.h"
#include "pfclass.h"

struct VpTranslation {
    QeSFVec3f translation; // 0 0 0
};

struct VpRotation {
    QeSFRotation rotation; // axis and angle in radians; 0 0 1 0
};

struct VpScale {
    QeSFVec3f scaleFactor; // 1 1 1
};

struct VpMatrixTransform {
    QeSFMatrix matrix; // 16 floats row by row, the translation in row 3; identity
};

extern const VpNodeClass qePFnodeClassTranslation;
extern const VpNodeClass qePFnodeClassRotation;
extern const VpNodeClass qePFnodeClassMatrixTransform;
extern const VpNodeClass qePFnodeClassScale;

// A zero scale factor would make an object's transform singular: each
// component that is exactly 0 becomes 1e-6. 1 when any was replaced, else 0.
int qePFfixZeroScale(QeSFVec3f *scale);
