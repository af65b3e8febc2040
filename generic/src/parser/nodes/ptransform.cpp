// ptransform.cpp: the Transform node module.
#include "ptransform.h"

#include "pftrav.h"
#include "pgroup.h"
#include "pmath.h"
#include "pnode.h"
#include "ptrans10.h"
#include "qeobj.h"
#include "qert.h"
#include "vrml.h"

#include <cstddef>
#include <cstring>

namespace {

// Gives the Transform node its record, its field storage and its traversal in both dialects. In
// VRML 2.0 the shared grouping code runs the traversal and calls back here to put the matrix into
// the pushed frame and to reset the local matrix for the children. In VRML 1.0 the matrix is
// multiplied straight into the current state. Values come in by field id or, through IS, by name,
// and both ways find their place in the record through kVectors.
constexpr const char *kName = "trvTransformMW";

// The table is handed on as a bare pointer without a length, so the end row must stay last.
const VpFieldTable kTable[] = {
    qePFfieldRow(qePEkindExposedField, qeGEsfVec3f, qeGEfieldCenter, "center"),
    qePFfieldRow(qePEkindExposedField, qeGEmfNode, qeGEfieldChildren, "children"),
    qePFfieldRow(qePEkindExposedField, qeGEsfRotation, qeGEfieldRotation, "rotation"),
    qePFfieldRow(qePEkindExposedField, qeGEsfVec3f, qeGEfieldScale, "scale"),
    qePFfieldRow(qePEkindExposedField, qeGEsfRotation, qeGEfieldScaleOrientation,
                 "scaleOrientation"),
    qePFfieldRow(qePEkindExposedField, qeGEsfVec3f, qeGEfieldTranslation, "translation"),
    qePFfieldRow(qePEkindField, qeGEsfVec3f, qeGEfieldBboxCenter, "bboxCenter"),
    qePFfieldRow(qePEkindField, qeGEsfVec3f, qeGEfieldBboxSize, "bboxSize"),
    qePFfieldRow(qePEkindEventIn, qeGEmfNode, qeGEfieldAddChildren, "addChildren"),
    qePFfieldRow(qePEkindEventIn, qeGEmfNode, qeGEfieldRemoveChildren, "removeChildren"),
    qePFfieldRow(qePEkindField10, qeGEsfVec3f, qeGEfieldScaleFactor, "scaleFactor"),
    qePFfieldTableEnd,
};
// The vector and rotation fields, by field id and by name (IS values).
struct VectorField {
    uint32_t id;       // field id
    // Null keeps a field out of the lookup by name, as for scaleFactor, which can only be set by
    // id.
    const char *name;  // field name
    std::size_t at;    // place in the record
    // Values arrive untyped, so this size alone decides how much is read from the value and
    // written to the record.
    std::size_t bytes; // its size
};
constexpr std::size_t kVec = sizeof(QeSFVec3f);
constexpr std::size_t kRot = sizeof(QeSFRotation);
// A new vector or rotation field needs a row here. Without one, setTransformField answers -1 for
// it and an IS value for it is dropped without a message.
const VectorField kVectors[] = {
    {qeGEfieldCenter, "center", offsetof(VpTransform, center), kVec},
    {qeGEfieldRotation, "rotation", offsetof(VpTransform, rotation), kRot},
    {qeGEfieldScale, "scale", offsetof(VpTransform, scale), kVec},
    {qeGEfieldScaleOrientation, "scaleOrientation", offsetof(VpTransform, scaleOrientation), kRot},
    {qeGEfieldTranslation, "translation", offsetof(VpTransform, translation), kVec},
    {qeGEfieldBboxCenter, "bboxCenter", offsetof(VpTransform, bboxCenter), kVec},
    {qeGEfieldBboxSize, "bboxSize", offsetof(VpTransform, bboxSize), kVec},
    {qeGEfieldScaleFactor, nullptr, offsetof(VpTransform, scaleFactor), kVec},
};

VpTransform *rec(VpNodeList *node) {
    return static_cast<VpTransform *>(node->vpRecord);
}

// center, translation and bboxCenter are not set here; their zero defaults depend on the record
// arriving zeroed.
int initTransform(VpTransform *r) {
    r->rotation = QeSFRotation{0, 0, 1, 0};
    r->scale = QeSFVec3f{1, 1, 1};
    r->scaleOrientation = QeSFRotation{0, 0, 1, 0};
    // A size of -1 -1 -1 is VRML's way of saying that no bounding box was given.
    r->bboxSize = QeSFVec3f{-1, -1, -1};
    r->scaleFactor = QeSFVec3f{1, 1, 1};
    if (qePFinitChildEvents(r) == 0) return 0;
    // Undoes a half-made record before the failure is reported.
    qePFclearGroupingRecord(r);
    return -5;
}

void *qePFnewTransform() {
    return qePFnewModuleRecord<VpTransform, initTransform>("qePFnewTransform", "VpTransform");
}

void qePFdeleteTransform(void *record) {
    qePFdeleteModuleRecord<VpTransform, qePFclearGroupingRecord<VpTransform>>(record);
}

int setTransformField(VpTransform *r, VpFieldList *field) {
    switch (field->fieldId) {
    case qeGEfieldAddChildren:
        // Only the value word is kept as read; the child list is not touched.
        std::memcpy(&r->addValue, field->value, sizeof r->addValue);
        return 0;
    case qeGEfieldRemoveChildren:
        std::memcpy(&r->removeValue, field->value, sizeof r->removeValue);
        return 0;
    default:
        break;
    }
    for (const VectorField &f : kVectors) {
        if (f.id != field->fieldId) continue;
        std::memcpy(reinterpret_cast<char *>(r) + f.at, field->value, f.bytes);
        // An exact 0 would make the matrix impossible to invert, so it is replaced as soon as it
        // is stored. scaleFactor keeps its 0 in the record and is corrected only in
        // setTransformMatrix.
        if (f.id == qeGEfieldScale) qePFfixZeroScale(&r->scale);
        return 0;
    }
    // children has no case above and no row in kVectors, so it is left to qePFsetGroupingField.
    return -1;
}

int qePFsetFieldTransform(VpNodeList *node, VpFieldList *field) {
    return qePFsetGroupingField<VpTransform, setTransformField>(node, field);
}

// M = inverse center, inverse scale orientation, scale, scale orientation,
// rotation, center, translation (in the order a point meets them), multiplied
// before both transforms of the current frame.
void setTransformMatrix(VpNodeList *node, const VpTransform *r) {
    QeSFVec3f scale = node->dialect == qePEversion20 ? r->scale : r->scaleFactor;
    // Works on a copy, so the record is unchanged. It is needed even for the VRML 2.0 scale,
    // because takeISVector copies an IS value in without the correction.
    qePFfixZeroScale(&scale);
    QeRotateTrans t, rot, s, o, c, oInv, cInv, m;
    qePFmakeTranslateMatrix(&r->translation, &t);
    qePFmakeRotateMatrix(&r->rotation, &rot);
    qePFmakeScaleMatrix(&scale, &s);
    // The VRML 2.0 Transform's own object takes its scale as its field; in
    // VRML 1.0 the scale lives in the matrices alone, as every transform's.
    if (node->dialect == qePEversion20) qePFcheckScale(&scale.x);
    qePFmakeRotateMatrix(&r->scaleOrientation, &o);
    qePFmakeTranslateMatrix(&r->center, &c);
    qeRTinvert(&o, &oInv);
    qeRTinvert(&c, &cInv);
    qeRTidentity(&m);
    // Each step is put in front of what m already holds, so the list runs backwards from the order
    // a point meets. With center (1,0,0) and scale 2 alone, the point (2,0,0) becomes (1,0,0),
    // then (2,0,0), then (3,0,0), while the center itself stays where it is.
    for (const QeRotateTrans *step : {&t, &c, &rot, &o, &s, &oInv, &cInv})
        qeRTcomposeFrom(step, &m);
    // The world and the local matrix both take the same M; one that the current frame does not
    // have is skipped.
    for (int kind : {qePEelementWorldRT, qePEelementLocalRT})
        if (QeRotateTrans *rt = qePFgetRT(kind)) qeRTcomposeFrom(&m, rt);
}

// The matrix goes into the frame pushed for this Transform.
int buildMatrix(VpNodeList *node) {
    setTransformMatrix(node, rec(node));
    return 0;
}
// Children's objects are placed relative to this object.
void resetLocal(VpNodeList *) {
    // Only the local matrix is cleared. The world matrix keeps the whole chain, so the children
    // still inherit this Transform there.
    if (QeRotateTrans *rt = qePFgetRT(qePEelementLocalRT)) qeRTidentity(rt);
}

// The vector and rotation fields through IS, by name.
int takeISVector(void *record, const char *name, const void *value) {
    for (const VectorField &f : kVectors)
        if (f.name && qeStreq(name, f.name))
            std::memcpy(static_cast<char *>(record) + f.at, value, f.bytes);
    // A name without a row also gives 0, so it does not stop the other IS values.
    return 0;
}
const VpGroupingIS kIS{"children", nullptr, 0, takeISVector};

int trvTransformMW(VpNodeList *node) {
    return qePFtrvGroupingRecord<VpTransform>(node, "Transform", kIS,
                                              VpGroupingTrv{kName, true, buildMatrix, resetLocal});
}

int qePFtrvTransform(VpNodeList *node) {
    if (node->dialect == qePEversion20) return trvTransformMW(node);
    if (node->dialect != qePEversion10) return -1;
    // No frame is pushed here, so the matrix stays in force for the nodes that follow in the same
    // frame. Without a record nothing is multiplied, and the node still counts as done.
    if (rec(node)) setTransformMatrix(node, rec(node));
    qePFskipSubtree(node);
    return 0;
}

int qePFtrvRestTransform(VpNodeList *node) {
    if (node->dialect != qePEversion20) return 0;
    VpTransform *r = rec(node);
    // A missing record or object is logged and answered with 0, so that one bad node does not end
    // the traversal.
    if (!r) {
        qePFprintError2("qePFtrvRestTransform", "Transform has no data, so it ignored.");
        return 0;
    }
    if (!node->qeObj) {
        qePFprintError2("qePFtrvRestTransform", "Transform has no QeObj, so it ignored.");
        return 0;
    }
    return qePFsetBboxExtension(node, r->bboxCenter, r->bboxSize, "qePFtrvRestTransform",
                                "Can not allocate memory for QeExtTransform.");
}

} // namespace

// The initializers go by position, so they must keep the order of VpNodeClass's members, nulls
// included.
const VpNodeClass qePFnodeClassTransform = {
    qePFnewTransform,
    qePFdeleteTransform,
    qePFsetFieldTransform,
    qePFsearchTable<kTable>,
    qePFtrvTransform,
    nullptr,
    nullptr,
    qePFtrvRestTransform,
    qePFtableOf<kTable>,
};

int qePFsetQeObjTransform(QeObj *obj, VpNodeList *node) {
    // Any other node type, and a VRML 1.0 Transform, is passed over as a success, so a caller need
    // not test the type first.
    if (!obj || !node || node->type != qeGEvrmlTransform || node->dialect != qePEversion20)
        return 0;
    if (VpTransform *r = rec(node)) {
        // The object's matrix is one finished product, from which these two values cannot be
        // recovered.
        obj->center = r->center;
        obj->scaleOrientation = r->scaleOrientation;
    }
    return 0;
}
