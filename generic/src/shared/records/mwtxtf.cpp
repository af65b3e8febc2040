// mwtxtf.cpp: the TextureTransform record.
#include "mwtxtf.h"

#include "objseam.h"
#include "qeassert.h"
#include "qeleaf.h"
#include "vrml.h"
#include "world.h"

#include <cmath>
#include <iterator>

namespace {

// Turns the four fields of a texture transform into one 2-D matrix and brings it to the shapes
// using the record. After a setting, notifyTextureTransform computes the matrix once, copies it
// into the texture parts of each owner's leaves and then has the renderer send that owner's
// coordinates again. The first failure ends the walk.
constexpr QeSFVec2f kOrigin = {0, 0};
constexpr QeSFVec2f kUnitScale = {1, 1};

// The texture matrix of the fields, written out in one step (it is the same
// for every leaf, and a setting runs per event): the matrix part is scale
// then rotation, the translation moves the centre back and on.
QeRT2 textureMatrix(const QeMwTextureTransform &node) {
    const double c = std::cos(node.rotation), s = std::sin(node.rotation);
    const double sx = node.scale.x, sy = node.scale.y;
    // With scale (2, 1) and a quarter turn the rows are (0, 2) and (-1, 0), so the point (1, 0)
    // goes to (0, 2).
    const double m0 = sx * c, m1 = sx * s, m2 = -sy * s, m3 = sy * c;
    const double cx = node.center.x, cy = node.center.y;
    QeRT2 rt{};
    rt.r = {{float(m0), float(m1), float(m2), float(m3)}};
    // With centre (0.5, 0.5), scale 2 and no rotation or translation, t.x is 0.5 - 1 = -0.5, so x
    // = 1 goes to 2 - 0.5 = 1.5 and the centre stays in place.
    rt.t = {float(cx - (cx * m0 + cy * m2) + node.translation.x),
            float(cy - (cx * m1 + cy * m3) + node.translation.y)};
    return rt;
}

void setTransform(QeTexture *part, const void *matrix) {
    part->transform = *static_cast<const QeRT2 *>(matrix);
}

int notifyTextureTransform(QeMwAttrNode *base, int) {
    const QeRT2 matrix = textureMatrix(*reinterpret_cast<QeMwTextureTransform *>(base));
    for (slist *c = nullptr; (c = qeNextSlist(base->owners, c));) {
        auto *obj = static_cast<QeObj *>(c->data);
        // The leaves come first, so that the renderer finds the new matrix. Owners visited before
        // a failure keep the new matrix; later ones keep the old.
        if (qeWriteChainTextures(obj->leaf, setTransform, &matrix) != 0) return -1;
        if (int status = qeObjSeam().setObjTextureCoord(obj); status != 0) return status;
    }
    return 0;
}

// The scale needs its default of (1, 1): a zero scale would collapse all coordinates into one
// point.
constexpr QeAttrField kFields[] = {
    QE_ATTR_FIELD(QeMwTextureTransform, qeGEfieldCenter, qeGEsfVec2f, value, center, &kOrigin),
    QE_ATTR_FIELD(QeMwTextureTransform, qeGEfieldRotation, qeGEsfFloat, value, rotation, nullptr),
    QE_ATTR_FIELD(QeMwTextureTransform, qeGEfieldScale, qeGEsfVec2f, value, scale, &kUnitScale),
    QE_ATTR_FIELD(QeMwTextureTransform, qeGEfieldTranslation, qeGEsfVec2f, value, translation,
                  &kOrigin),
};

const QeAttrKind kTextureTransform = {
    .vrmlType = qeGEvrmlTextureTransform,
    .size = sizeof(QeMwTextureTransform),
    .slot = QE_SLOT_TEXTURE_TRANSFORM,
    .list = &QeWorld::textureTransformNodes,
    .fields = kFields,
    .fieldCount = std::size(kFields),
    .names = QE_ATTR_KIND_NAMES(TextureTransform),
    .addFailed = "%s : fail to add a TextureTransform to world.",
    .noWorld = "%s : cannot remove the TextureTransform from no world.",
    .setInvalid = "%s : invalid field kind. '%s'",
    .getInvalid = "%s : invalid field kind. '%s'",
    .newCopyFailed = nullptr,
    .notifyAfterInvalid = false,
    .store = nullptr,
    .notify = notifyTextureTransform,
    .attached = nullptr,
};

} // namespace

QE_ATTR_DEFINE_NEW_INIT(TextureTransform, kTextureTransform)
QE_ATTR_DEFINE_OPS(TextureTransform, kTextureTransform)
