// ptrans10.cpp: the VRML 1.0 transform node modules.
#include "ptrans10.h"

#include "pftrav.h"
#include "pmath.h"
#include "pnode.h"
#include "qert.h"
#include "vrml.h"

#include <cmath>
#include <cstddef>

namespace {

// Turns each of the four transform nodes into a rotation and translation pair and multiplies it
// onto the current matrices. Through its class entry a node gets a record with default values, has
// its field stored there while parsing, and is then traversed. The traverse functions take the
// record through USE, build the pair, hand it to composeIntoState and step past the node. Nothing
// is kept here between nodes; the shared state is the world and local matrix, so the order of the
// nodes decides the result.
const VpFieldTable kTranslationTable[] = {
    qePFfieldRow(qePEkindField10, qeGEsfVec3f, qeGEfieldTranslation, "translation"),
    qePFfieldTableEnd,
};
// The tables are template arguments of kClass below, so they must stay named objects at namespace
// scope.
const VpFieldTable kRotationTable[] = {
    qePFfieldRow(qePEkindField10, qeGEsfRotation, qeGEfieldRotation, "rotation"),
    qePFfieldTableEnd,
};
const VpFieldTable kScaleTable[] = {
    qePFfieldRow(qePEkindField10, qeGEsfVec3f, qeGEfieldScaleFactor, "scaleFactor"),
    qePFfieldTableEnd,
};
const VpFieldTable kMatrixTable[] = {
    qePFfieldRow(qePEkindField10, qeGEsfMatrix, qeGEfieldMatrix, "matrix"),
    qePFfieldTableEnd,
};

// How each module makes and fills its one-field record.
template <class R> struct Module;
// The empty init leaves the default 0 0 0 to qeNew. The size in field follows the member's type in
// the header, so change both together.
template <> struct Module<VpTranslation> {
    static constexpr const char *newName = "qePFnewTranslation";
    static constexpr const char *recordName = "VpTranslation";
    static constexpr VpValueField field{qeGEfieldTranslation, 0, sizeof(QeSFVec3f)};
    static void init(VpTranslation *) {}
};
template <> struct Module<VpRotation> {
    static constexpr const char *newName = "qePFnewRotation";
    static constexpr const char *recordName = "VpRotation";
    static constexpr VpValueField field{qeGEfieldRotation, 0, sizeof(QeSFRotation)};
    // Angle 0 about z is the identity.
    static void init(VpRotation *r) { r->rotation = QeSFRotation{0, 0, 1, 0}; }
};
template <> struct Module<VpScale> {
    static constexpr const char *newName = "qePFnewScale";
    static constexpr const char *recordName = "VpScale";
    static constexpr VpValueField field{qeGEfieldScaleFactor, 0, sizeof(QeSFVec3f)};
    // Zeros would not do as a default: traversal would turn them into 1e-6 and shrink everything
    // after the node.
    static void init(VpScale *r) { r->scaleFactor = QeSFVec3f{1, 1, 1}; }
};
template <> struct Module<VpMatrixTransform> {
    static constexpr const char *newName = "qePFnewMatrixTransform";
    static constexpr const char *recordName = "VpMatrixTransform";
    static constexpr VpValueField field{qeGEfieldMatrix, 0, sizeof(QeSFMatrix)};
    static void init(VpMatrixTransform *r) { qeGFinitSFMatrix(&r->matrix); }
};

template <class R> void *newRecord() {
    auto *r = qeNew<R>();
    if (!r) {
        qePFprintError(Module<R>::newName, "cannot allocate memory for %s.", Module<R>::recordName);
        return nullptr;
    }
    Module<R>::init(r);
    return r;
}

// One function serves all four records because they hold plain values and own nothing further.
void deleteRecord(void *record) {
    qeFree(record);
}

template <class R> int setField(VpNodeList *node, VpFieldList *field) {
    const VpValueField fields[] = {Module<R>::field};
    return qePFstoreValueField(fields, node->vpRecord, field);
}

// The node's record, or for a USE the record of the node it names.
template <class R> const R *recordOf(VpNodeList *node) {
    // Null when the resolved node has no record, which the callers check. The cast trusts that R
    // belongs to the node's class.
    return static_cast<const R *>(qePFresolveNode(node)->vpRecord);
}

// Both current matrices: M := a then M.
void composeIntoState(const QeRotateTrans &a) {
    // Points go through a first, then through the old M. With M scaling by 0.5 and moving by 3, a
    // Translation of 3 puts the origin at 3 * 0.5 + 3 = 4.5. Both matrices take the same step so
    // that local and world placement agree.
    for (int kind : {qePEelementWorldRT, qePEelementLocalRT})
        if (QeRotateTrans *m = qePFgetRT(kind)) qeRTcomposeFrom(&a, m);
}

int trvTranslation(VpNodeList *node) {
    if (const auto *r = recordOf<VpTranslation>(node)) {
        QeRotateTrans t;
        qeRTfromTranslation(&r->translation, &t);
        composeIntoState(t);
    }
    qePFskipSubtree(node);
    return 0;
}

int trvRotation(VpNodeList *node) {
    if (const auto *r = recordOf<VpRotation>(node)) {
        // An axis of no length leaves the identity.
        QeRotateTrans rt;
        qePFmakeRotateMatrix(&r->rotation, &rt);
        composeIntoState(rt);
    }
    qePFskipSubtree(node);
    return 0;
}

// The fourth column of a transform matrix is 0 0 0 1; another one is reported
// and read as that.
int trvMatrixTransform10(VpNodeList *node) {
    const auto *r = recordOf<VpMatrixTransform>(node);
    if (!r) return 0;
    const float *m = r->matrix.m;
    // These four are the fourth column, as the matrix is stored row by row. The report does not
    // stop the node: a last row of 1 2 3 2 still moves by 1 2 3, undivided.
    if (m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f || m[15] != 1.0f)
        qePFprintError("trvMatrixTransform10", "Invalid matrix values.");
    QeRotateTrans a;
    // Copies the upper left 3x3 from rows of four to rows of three: row 1, column 2 goes from m[6]
    // to r.m[5].
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            a.r.m[row * 3 + col] = m[row * 4 + col];
    a.t = QeSFVec3f{m[12], m[13], m[14]};
    composeIntoState(a);
    return 0;
}

int trvMatrixTransform(VpNodeList *node) {
    // Comes before anything is changed, so the -1 leaves matrices and traversal position as they
    // were.
    if (node->dialect != qePEversion10) return -1;
    trvMatrixTransform10(node);
    qePFskipSubtree(node);
    return 0;
}

int trvScale(VpNodeList *node) {
    if (const auto *r = recordOf<VpScale>(node)) {
        // A copy, since the record may serve several USE nodes and must keep the factors as read.
        QeSFVec3f factors = r->scaleFactor;
        qePFfixZeroScale(&factors);
        QeRotateTrans s;
        qeRTfromScale(&factors, &s);
        composeIntoState(s);
    }
    qePFskipSubtree(node);
    return 0;
}

// The entries are matched by position, so their order must follow VpNodeClass.
template <class R, const VpFieldTable *T, int (*Traverse)(VpNodeList *)>
constexpr VpNodeClass kClass = {
    newRecord<R>, deleteRecord, setField<R>, qePFsearchTable<T>, Traverse,
    nullptr,      nullptr,      nullptr,     qePFtableOf<T>,
};

} // namespace

// Record, table and traverse function must be of the same node; a mixed set would still compile.
const VpNodeClass qePFnodeClassTranslation =
    kClass<VpTranslation, kTranslationTable, trvTranslation>;
const VpNodeClass qePFnodeClassRotation = kClass<VpRotation, kRotationTable, trvRotation>;
const VpNodeClass qePFnodeClassMatrixTransform =
    kClass<VpMatrixTransform, kMatrixTable, trvMatrixTransform>;
const VpNodeClass qePFnodeClassScale = kClass<VpScale, kScaleTable, trvScale>;

int qePFfixZeroScale(QeSFVec3f *scale) {
    int replaced = 0;
    // Compares exactly: -0.0 counts as zero and becomes +1e-6, while 1e-9 stays although it is
    // smaller.
    for (float *c : {&scale->x, &scale->y, &scale->z})
        if (*c == 0.0f) {
            *c = 1e-6f;
            replaced = 1;
        }
    return replaced;
}
