// pbinding.cpp: the MaterialBinding, NormalBinding and ShapeHints node
// modules.
#include "pbinding.h"

#include "pfkeyword.h"
#include "pidxtab.h"
#include "pnode.h"
#include "vrml.h"

#include <cstddef>

namespace {

// Turns the fields of three property nodes into small flat records and answers which binding is in
// force. The parser works through the VpNodeClass tables near the end: they create a record with
// its defaults, store fields through the tables below, and push the node when it is traversed. The
// two getters read the record of the current element back, so their answer depends on what
// traversal has pushed so far. No class here builds a leaf.
const VpFieldTable kBindingTable[] = {
    qePFfieldRow(qePEkindField10, qeGEsfEnum, qeGEfieldValue, "value"),
    qePFfieldTableEnd,
};
const VpFieldTable kShapeHintsTable[] = {
    qePFfieldRow(qePEkindField10, qeGEsfEnum, qeGEfieldVertexOrdering, "vertexOrdering"),
    qePFfieldRow(qePEkindField10, qeGEsfEnum, qeGEfieldShapeType, "shapeType"),
    qePFfieldRow(qePEkindField10, qeGEsfEnum, qeGEfieldFaceType, "faceType"),
    qePFfieldRow(qePEkindField10, qeGEsfFloat, qeGEfieldCreaseAngle, "creaseAngle"),
    qePFfieldTableEnd,
};

// Both binding records are one code word.
static_assert(offsetof(VpMaterialBinding, value) == offsetof(VpNormalBinding, value));
// Used for VpNormalBinding records too, which is why the assertion above ties the two offsets
// together.
const VpKeywordField kBindingKeywords[] = {
    {qeGEfieldValue, offsetof(VpMaterialBinding, value), qePFstr2BindingType},
};
const VpKeywordField kShapeHintsKeywords[] = {
    {qeGEfieldVertexOrdering, offsetof(VpShapeHints, vertexOrdering), qePFstr2VertexOrderingType},
    {qeGEfieldShapeType, offsetof(VpShapeHints, shapeType), qePFstr2ShapeType},
    {qeGEfieldFaceType, offsetof(VpShapeHints, faceType), qePFstr2FaceType},
};
const VpValueField kShapeHintsValues[] = {
    {qeGEfieldCreaseAngle, offsetof(VpShapeHints, creaseAngle), sizeof(float)},
};

// A record with its defaults; null after the out-of-memory line.
template <class R> void *newRecord(const R &defaults, const char *function, const char *name) {
    auto *r = qeNew<R>();
    if (!r) {
        qePFprintError(function, "cannot allocate memory for %s.", name);
        return nullptr;
    }
    *r = defaults;
    return r;
}

void *qePFnewMaterialBinding() {
    // Both binding records start at code 0, the same answer bindingOf gives when no element is
    // current.
    return newRecord(VpMaterialBinding{qePEbindDefault}, "qePFnewMaterialBinding",
                     "VpMaterialBinding");
}
void *qePFnewNormalBinding() {
    return newRecord(VpNormalBinding{qePEbindDefault}, "qePFnewNormalBinding", "VpNormalBinding");
}
void *qePFnewShapeHints() {
    // The values go by position: both unknown codes, then CONVEX, then the crease angle.
    // Reordering the struct's fields would change the defaults without an error from the two
    // neighbouring codes.
    return newRecord(VpShapeHints{0, 0, 1, 0.5f}, "qePFnewShapeHints", "VpShapeHints");
}

// One function serves all three classes because their records own no further memory. A record that
// gains an owned list needs a delete function of its own.
void deleteRecord(void *record) {
    qeFree(record);
}

int qePFsetFieldBinding(VpNodeList *node, VpFieldList *field) {
    return qePFstoreKeywordField(kBindingKeywords, node->vpRecord, field);
}

int qePFsetFieldShapeHints(VpNodeList *node, VpFieldList *field) {
    // The crease angle is the one field stored as a plain float. The others arrive as keywords and
    // are converted to codes, and an id of neither sort also goes to the keyword path.
    if (field->fieldId == qeGEfieldCreaseAngle)
        return qePFstoreValueField(kShapeHintsValues, node->vpRecord, field);
    return qePFstoreKeywordField(kShapeHintsKeywords, node->vpRecord, field);
}

// The traverse slot gets just the node, so the element kind is fixed as a template argument,
// giving each class its own function.
template <int Kind> int trvElement(VpNodeList *node) {
    return qePFtrvPushElement(node, Kind);
}

// The code of the current element of a binding kind; DEFAULT without one.
int bindingOf(int kind) {
    // Normal bindings are read through this type as well, relying on the shared offset. With a
    // PER_FACE element current the result is 4.
    const auto *r = static_cast<const VpMaterialBinding *>(qePFelementRecord(kind));
    return r ? static_cast<int>(r->value) : qePEbindDefault;
}

} // namespace

const VpNodeClass qePFnodeClassMaterialBinding = {
    qePFnewMaterialBinding,
    deleteRecord,
    qePFsetFieldBinding,
    qePFsearchTable<kBindingTable>,
    trvElement<qePEelementMaterialBinding>,
    nullptr,
    nullptr,
    nullptr,
    qePFtableOf<kBindingTable>,
};
// Differs from the MaterialBinding class in its new function and its element kind; the two kinds
// keep the bindings apart during traversal.
const VpNodeClass qePFnodeClassNormalBinding = {
    qePFnewNormalBinding,
    deleteRecord,
    qePFsetFieldBinding,
    qePFsearchTable<kBindingTable>,
    trvElement<qePEelementNormalBinding>,
    nullptr,
    nullptr,
    nullptr,
    qePFtableOf<kBindingTable>,
};
const VpNodeClass qePFnodeClassShapeHints = {
    qePFnewShapeHints,
    deleteRecord,
    qePFsetFieldShapeHints,
    qePFsearchTable<kShapeHintsTable>,
    trvElement<qePEelementShapeHints>,
    nullptr,
    nullptr,
    nullptr,
    qePFtableOf<kShapeHintsTable>,
};

int qePFgetMaterialBinding() {
    return bindingOf(qePEelementMaterialBinding);
}

int qePFgetNormalBinding() {
    return bindingOf(qePEelementNormalBinding);
}
