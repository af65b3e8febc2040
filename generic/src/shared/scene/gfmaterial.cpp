// gfmaterial.cpp: new, init, clear, delete and copies of material blocks.
#include "gfmaterial.h"

#include "message.h"
#include "mwattr.h"
#include "qealloc.h"
#include "qeassert.h"
#include "vrml.h"

namespace {

// Each material block either owns its seven lists or, when shared is set, borrows another block's.
// The two tables of member pointers drive the deep copy, which gives the target arrays of its own,
// list by list. The shallow copy assigns the whole struct instead and then sets the mark. Clear
// and delete both end in qeDeleteMaterial, so a borrower has to be marked before it reaches them.
constexpr QeMFColor QeMaterial::*kColorLists[] = {
    &QeMaterial::ambient_color,
    &QeMaterial::diffuse_color,
    &QeMaterial::specular_color,
    &QeMaterial::emmisive_color,
};
constexpr QeMFFloat QeMaterial::*kFloatLists[] = {
    &QeMaterial::shininess,
    &QeMaterial::transparency,
    &QeMaterial::specularpower,
};

} // namespace

QeMaterial *qeGFnewQeMaterial() {
    auto *block = qeNew<QeMaterial>();
    if (!block) {
        qeLogWarning("qeGFnewQeMaterial: can not allocate memory.");
        return nullptr;
    }
    qeGFinitQeMaterial(block);
    return block;
}

int qeGFinitQeMaterial(QeMaterial *block) {
    QE_ASSERT(block != nullptr);
    qeInitMaterial(block);
    return 0;
}

int qeGFdeleteQeMaterial(QeMaterial *block) {
    if (!block) return 0;
    const int status = qeGFclearQeMaterial(block);
    qeFree(block);
    return status;
}

int qeGFclearQeMaterial(QeMaterial *block) {
    QE_ASSERT(block != nullptr);
    qeDeleteMaterial(block);
    return 0;
}

QeMaterial *qeGFnewCopyQeMaterial(const QeMaterial *src) {
    QE_ASSERT(src != nullptr);
    QeMaterial *block = qeGFnewQeMaterial();
    // A copy that fails partway has filled some lists, so the whole block goes and the caller gets
    // null.
    if (block && qeGFcopyQeMaterial(block, src) != 0) {
        qeGFdeleteQeMaterial(block);
        return nullptr;
    }
    return block;
}

int qeGFcopyQeMaterial(QeMaterial *dst, const QeMaterial *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    if (dst == src) return 0;
    if (dst->shared) qeInitMaterial(dst); // forget the borrowed arrays, never write into them
    dst->numMaterials = src->numMaterials;
    dst->ambientIntensity = src->ambientIntensity;
    int result = 0;
    // One failed list does not stop the others; the last non-zero status is what the caller sees.
    for (QeMFColor QeMaterial::*list : kColorLists)
        if (int status = qeGFreplaceMFValue(qeGEmfColor, &(dst->*list), &(src->*list)); status)
            result = status;
    for (QeMFFloat QeMaterial::*list : kFloatLists)
        if (int status = qeGFreplaceMFValue(qeGEmfFloat, &(dst->*list), &(src->*list)); status)
            result = status;
    return result;
}

int qeGFshallowCopyQeMaterial(QeMaterial *dst, const QeMaterial *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    // Without this test, a block copied onto itself would lose its lists in the next step.
    if (dst == src) return 0;
    qeDeleteMaterial(dst);
    *dst = *src;
    // Set after the assignment, which has just overwritten shared with the source's value.
    dst->shared = 1;
    return 0;
}
