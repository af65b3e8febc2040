// mwtxtf.h: the TextureTransform record, whose four fields make the 2-D
// matrix that moves the texture coordinates of every leaf of the shapes using
// it. It follows the attribute-node frame (mwattr.h).
//
// The matrix takes a texture coordinate t to ((t - center) scale rotation) +
// center + translation, with rotation by r having the rows (cos r, sin r) and
// (-sin r, cos r) (row vectors, as every transform here). After a change each
// owner's leaves get the new matrix and the renderer re-sends the owner's
// texture coordinates; a renderer that refuses ends the walk with its status.
#pragma once

#include "funsf.h"
#include "mwattr.h"

struct QeMwTextureTransform {
    QeMwAttrNode base;     // attribute-node base, node type 70
    QeSFVec2f center;      // field 20, SFVec2f; (0, 0)
    float rotation;        // field 108, SFFloat, radians; 0
    QeSFVec2f scale;       // field 109, SFVec2f; (1, 1)
    QeSFVec2f translation; // field 138, SFVec2f; (0, 0)
};

// New (null after "%s : can not allocate memory.") and init (0 or -1), the
// fields at their defaults.
QeMwTextureTransform *qeGFnewQeMwTextureTransform();
int qeGFinitQeMwTextureTransform(QeMwTextureTransform *node);

// The common operations (mwattr.h); a field the kind lacks: "%s : invalid
// field kind. '%s'".
QE_ATTR_DECLARE_OPS(TextureTransform)
