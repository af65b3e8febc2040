// pfog.cpp: the Fog node module.
#include "pfog.h"

#include "mwworldrec.h"
#include "pfnodesvc.h"
#include "pnode.h"
#include "qealloc.h"
#include "vrml.h"

#include <cstddef>

namespace {

// Turns a parsed Fog node into a fog leaf. A record is created with default values,
// qePFsetFieldFog overwrites them as fields are parsed, and qePFnewLeafFog moves or copies the
// result into a QeFog hung on the node. The class table at the end is how the parser reaches these
// functions. The fogType text is the one value whose ownership can pass from record to leaf, so it
// is handled apart from the plain values.
constexpr auto row = qePFfieldRow;
const VpFieldTable kTable[] = {
    row(qePEkindExposedField, qeGEsfColor, qeGEfieldColor, "color"),
    row(qePEkindExposedField, qeGEsfString, qeGEfieldFogType, "fogType"),
    row(qePEkindExposedField, qeGEsfFloat, qeGEfieldVisibilityRange, "visibilityRange"),
    row(qePEkindEventIn, qeGEsfBool, qeGEfieldSet_bind, "set_bind"),
    row(qePEkindEventOut, qeGEsfBool, qeGEfieldIsBound, "isBound"),
    qePFfieldTableEnd,
};

// Fields stored by offset and size alone; fogType is left out because its old text must be freed
// first.
const VpValueField kValues[] = {
    {qeGEfieldColor, offsetof(VpFog, color), sizeof(QeSFColor)},
    {qeGEfieldVisibilityRange, offsetof(VpFog, visibilityRange), sizeof(float)},
};

void clearFog(VpFog *r) {
    qePFfreeMFIS(&r->isList);
    qePFfreeSFEvent(&r->setBind);
    qePFfreeSFEvent(&r->isBound);
    qeFree(r->fogType);
    r->fogType = nullptr;
}

int initFog(VpFog *r) {
    r->color = QeSFColor{1, 1, 1};
    r->visibilityRange = 0.0f;
    r->fogType = qeStrdup("LINEAR");
    // Nothing else has been set up yet, so this failure returns directly, whereas a failed event
    // below must go through clearFog to release the text.
    if (!r->fogType) {
        qePFprintError("initFog", "cannot allocate memory for fogType.");
        return -5;
    }
    if (qePFsetSFEvent(&r->setBind, qeGEsfBool, "set_bind", 0) == 0 &&
        qePFsetSFEvent(&r->isBound, qeGEsfBool, "isBound", 0) == 0)
        return 0;
    clearFog(r);
    return -5;
}

void *qePFnewFog() {
    return qePFnewModuleRecord<VpFog, initFog>("qePFnewFog", "VpFog");
}

void qePFdeleteFog(void *record) {
    qePFdeleteModuleRecord<VpFog, clearFog>(record);
}

int qePFsetFieldFog(VpNodeList *node, VpFieldList *field) {
    auto *r = static_cast<VpFog *>(node->vpRecord);
    if (!r) return -1;
    switch (field->fieldId) {
    case qeGEfieldIS:
        return qePFaddMFIS(&r->isList, field);
    case qeGEfieldFogType:
        if (!field->value) return -1;
        // Frees the default "LINEAR" or the text of an earlier fogType field, then keeps the
        // parsed string without copying it.
        qeFree(r->fogType);
        r->fogType = static_cast<char *>(field->value);
        return 0;
    case qeGEfieldSet_bind:
    case qeGEfieldIsBound:
        // Events act at run time; nothing read here is kept.
        qePFdropFieldValue(field->type, field->value);
        return 0;
    default:
        return qePFstoreValueField(kValues, r, field);
    }
}

// The fog type for the leaf: the record's own text, handed over; a node that
// a USE builds again keeps its text and the leaf gets a copy.
bool takeFogType(VpNodeList *own, VpFog *r, char **out) {
    // Without a lastUse no other node needs the text, so it moves and the record's pointer is
    // cleared, which keeps clearFog from freeing the leaf's string.
    if (!own->lastUse) {
        *out = r->fogType;
        r->fogType = nullptr;
        return true;
    }
    *out = r->fogType ? qeStrdup(r->fogType) : nullptr;
    // A null result counts as failure only if there was text to copy; a record with no text
    // succeeds with a null fogType.
    return *out || !r->fogType;
}

int qePFnewLeafFog(VpNodeList *node) {
    VpNodeList *own = qePFresolveNode(node);
    auto *r = static_cast<VpFog *>(own->vpRecord);
    // A node without a record is not an error: it just gets no leaf.
    if (!r) return 0;
    QeFog *fog = qeGFnewQeFog();
    if (!fog || !takeFogType(own, r, &fog->fogType)) {
        qePFprintError("qePFnewLeafFog", "cannot allocate memory for QeFog.");
        qeGFdeleteQeFog(fog);
        return -5;
    }
    fog->color = r->color;
    fog->visibilityRange = r->visibilityRange;
    // The values come from own, but the leaf goes on the node being built, so a USE gets its own.
    node->leafChain = fog;
    return 0;
}

int qePFtrvFog(VpNodeList *node) {
    return qePFtrvGeometry(node, VpGeometryTrv{nullptr, "qePFtrvFog", true});
}

} // namespace

const VpNodeClass qePFnodeClassFog = {
    qePFnewFog,     qePFdeleteFog, qePFsetFieldFog, qePFsearchTable<kTable>, qePFtrvFog,
    qePFnewLeafFog, nullptr,       nullptr,         qePFtableOf<kTable>,
};
