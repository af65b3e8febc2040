// ptxtf.cpp: the TextureTransform node module.
#include "ptxtf.h"

#include "mwtxtf.h"
#include "pfmessage.h"
#include "pfnodelist.h"
#include "pmwnode.h"
#include "pnode.h"
#include "qealloc.h"
#include "qetexture.h"
#include "vrml.h"

#include <cmath>
#include <cstring>

namespace {

// Stores a TextureTransform's values, makes the node the current property and turns the current
// one into a 2-D matrix for a leaf's texture. The traversal computes no matrix:
// qePFsetLeafTextureMatrix does so when it is called, from the element that is current at that
// moment. The last two functions copy center, rotation, scale and translation between the parse
// record and the world's record, while scaleFactor stays in the parse record.
constexpr QePFfieldKind kEx = qePEkindExposedField;

const VpFieldTable kTable[] = {
    qePFfieldRow(kEx, qeGEsfVec2f, qeGEfieldCenter, "center"),
    qePFfieldRow(kEx, qeGEsfFloat, qeGEfieldRotation, "rotation"),
    qePFfieldRow(kEx, qeGEsfVec2f, qeGEfieldScale, "scale"),
    qePFfieldRow(kEx, qeGEsfVec2f, qeGEfieldTranslation, "translation"),
    qePFfieldRow(qePEkindField10, qeGEsfVec2f, qeGEfieldScaleFactor, "scaleFactor"),
    qePFfieldTableEnd,
};

// Both scales start at 1, since a scale left at 0 would squeeze all coordinates into one point.
// The other fields rely on a zeroed record.
int init(VpTexture2Transform *r) {
    r->scale = QeSFVec2f{1, 1};
    r->scaleFactor = QeSFVec2f{1, 1};
    return 0;
}

void *newRecord() {
    return qePFnewModuleRecord<VpTexture2Transform, init>("qePFnewTexture2Transform",
                                                          "VpTexture2Transform");
}

void deleteRecord(void *record) {
    auto *r = static_cast<VpTexture2Transform *>(record);
    if (!r) return;
    qePFfreeMFIS(&r->isList);
    qeFree(r);
}

// Where each field's value goes, and its size.
void *fieldAt(VpTexture2Transform *r, uint32_t fieldId, size_t *size) {
    *size = sizeof(QeSFVec2f);
    switch (fieldId) {
    case qeGEfieldCenter: return &r->center;
    case qeGEfieldScale: return &r->scale;
    case qeGEfieldTranslation: return &r->translation;
    case qeGEfieldScaleFactor: return &r->scaleFactor;
    // The one field that is a single float. With the size preset above, the copy would run on into
    // scale, which follows it in the record.
    case qeGEfieldRotation: *size = sizeof(float); return &r->rotation;
    default: return nullptr;
    }
}

int setField(VpNodeList *node, VpFieldList *field) {
    auto *r = static_cast<VpTexture2Transform *>(node->vpRecord);
    if (!r) return -1;
    if (field->fieldId == qeGEfieldIS) return qePFaddMFIS(&r->isList, field);
    size_t size = 0;
    void *dst = fieldAt(r, field->fieldId, &size);
    // An unknown field has no place and an absent value nothing to copy; both give -1 and leave
    // the record as it was.
    if (!dst || !field->value) return -1;
    std::memcpy(dst, field->value, size);
    return 0;
}

int traverse(VpNodeList *node) {
    return qePFtrvProperty(node, VpPropertyTrv{21, "qePFtrvTexture2Transform", "textureTransform"});
}

} // namespace

const VpNodeClass qePFnodeClassTexture2Transform = {
    newRecord, deleteRecord, setField, qePFsearchTable<kTable>, traverse,
    nullptr,   nullptr,      nullptr,  qePFtableOf<kTable>,
};

int qePFattachTextureTransformToShape(QeObj *obj) {
    return qePFattachCurrentQeMwNode(obj, qeGEvrmlTextureTransform,
                                     "qePFattachTextureTransformToShape");
}

void qePFsetLeafTextureMatrix(QeTexture *texture) {
    VpNodeList *resolved = qePFresolvedElementOfType(qeGEvrmlTextureTransform);
    auto *r = resolved ? static_cast<VpTexture2Transform *>(resolved->vpRecord) : nullptr;
    if (!r) return;
    const QeSFVec2f s = resolved->dialect == qePEversion10 ? r->scaleFactor : r->scale;
    const float c = std::cos(r->rotation), n = std::sin(r->rotation);
    // Row vectors: p' = ((p - center) S R) + center + translation, with R's
    // rows (cos, sin) and (-sin, cos).
    QeRT2 &m = texture->transform;
    // For a quarter turn and scale (2,1) the four entries are about 0, 2, -1, 0, so the point
    // (1,0) goes to (0,2): the scale acts before the turn.
    m.r.m[0] = s.x * c;
    m.r.m[1] = s.x * n;
    m.r.m[2] = -s.y * n;
    m.r.m[3] = s.y * c;
    const QeSFVec2f &ctr = r->center;
    // Folds both center moves into one translation. For a quarter turn about (0.5,0.5) it is
    // (1,0), and the point (1,0.5) lands on (0.5,1).
    m.t.x = -(ctr.x * m.r.m[0] + ctr.y * m.r.m[2]) + ctr.x + r->translation.x;
    m.t.y = -(ctr.x * m.r.m[1] + ctr.y * m.r.m[3]) + ctr.y + r->translation.y;
}

int setTextureTransformVp2Qe(QeMwTextureTransform *record, VpNodeList *node) {
    auto *vp = static_cast<VpTexture2Transform *>(qePFmwParseRecord(node, "setTextureTransformVp2Qe"));
    // Without a parse record there is nothing to copy; the target keeps its values and the call
    // still succeeds.
    if (!vp) return 0;
    record->center = vp->center;
    record->rotation = vp->rotation;
    record->scale = vp->scale;
    record->translation = vp->translation;
    return 0;
}

int setTextureTransformQe2Vp(VpNodeList *node, QeMwTextureTransform *record) {
    auto *vp = static_cast<VpTexture2Transform *>(qePFmwParseRecord(node, "setTextureTransformQe2Vp"));
    if (!vp) return 0;
    vp->center = record->center;
    vp->rotation = record->rotation;
    // Only the VRML 2.0 scale is written back; scaleFactor keeps what was parsed.
    vp->scale = record->scale;
    vp->translation = record->translation;
    return 0;
}
