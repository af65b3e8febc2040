// pcone.cpp: the Cone node module.
#include "pcone.h"

#include "leafnew.h"
#include "pnode.h"
#include "vrml.h"

#include <cstring>

namespace {

constexpr const char *kTrvName = "qePFtrvCube"; // the primitives report under one name

// side and bottom are plain fields, while parts has the VRML 1.0 kind. They describe the same
// choice, and setConeParts brings them into step.
const VpFieldTable kConeTable[] = {
    qePFfieldRow(qePEkindField, qeGEsfFloat, qeGEfieldBottomRadius, "bottomRadius"),
    qePFfieldRow(qePEkindField, qeGEsfFloat, qeGEfieldHeight, "height"),
    qePFfieldRow(qePEkindField, qeGEsfBool, qeGEfieldSide, "side"),
    qePFfieldRow(qePEkindField, qeGEsfBool, qeGEfieldBottom, "bottom"),
    qePFfieldRow(qePEkindField10, qeGEsfBitMask, qeGEfieldParts, "parts"),
    qePFfieldTableEnd,
};

VpCone *rec(VpNodeList *node) {
    return static_cast<VpCone *>(node->vpRecord);
}

// With side and bottom both 1, a VRML 2.0 cone that names neither field gets both leaves.
int initCone(VpCone *r) {
    r->bottomRadius = 1.0f;
    r->height = 2.0f;
    r->side = 1;
    r->bottom = 1;
    r->parts = 1;
    return 0;
}

void *qePFnewCone() {
    return qePFnewModuleRecord<VpCone, initCone>("qePFnewCone", "VpCone");
}

void qePFdeleteCone(void *record) {
    auto *r = static_cast<VpCone *>(record);
    if (!r) return;
    qePFfreeMFIS(&r->isList);
    qeFree(r);
}

// The one 32-bit word of each SF field, by field id.
uint32_t *wordOf(VpCone *r, uint32_t fieldId) {
    // The floats are viewed as words so that one copy serves all five fields. An id not listed
    // gives null, which qePFsetFieldCone turns into -1.
    switch (fieldId) {
    case qeGEfieldBottomRadius: return reinterpret_cast<uint32_t *>(&r->bottomRadius);
    case qeGEfieldHeight: return reinterpret_cast<uint32_t *>(&r->height);
    case qeGEfieldSide: return &r->side;
    case qeGEfieldBottom: return &r->bottom;
    case qeGEfieldParts: return &r->parts;
    default: return nullptr;
    }
}

int qePFsetFieldCone(VpNodeList *node, VpFieldList *field) {
    VpCone *r = rec(node);
    if (!r) return -1;
    // IS is tested before wordOf, which has no word for it and would make it fail.
    if (field->fieldId == qeGEfieldIS) return qePFaddMFIS(&r->isList, field);
    uint32_t *word = wordOf(r, field->fieldId);
    if (!word || !field->value) return -1;
    // The four bytes are copied as they are, with no conversion, so a float height of 1.5 arrives
    // as 1.5.
    std::memcpy(word, field->value, sizeof *word);
    return 0;
}

int qePFsrhCone(VpFieldList *field) {
    return qePFsrhFieldTable(kConeTable, field);
}

// setConeParts goes along as a hook to settle the flags for the node's dialect; qePFnewLeafCone
// then tests side and bottom and never looks at parts.
int qePFtrvCone(VpNodeList *node) {
    return qePFtrvGeometry(node, VpGeometryTrv{setConeParts, kTrvName});
}

// Side first, then the bottom disc; both carry the cone's size.
int qePFnewLeafCone(VpNodeList *node) {
    VpCone *r = rec(node);
    if (!r) return 0;
    QeLeaf *chain = nullptr;
    if (r->side == 1) {
        auto *side = static_cast<QeConeSide *>(qeNewConeSide());
        if (!side) {
            qePFprintError("qePFnewLeafCone", "cannot allocate memory for QeConeSide.");
            return -5;
        }
        side->bottom_radius = r->bottomRadius;
        side->height = r->height;
        chain = side;
    }
    // With a side leaf the disc is linked behind it; without one the disc becomes the head of the
    // chain. If both flags are off, the chain stays null.
    if (r->bottom == 1) {
        auto *disc = static_cast<QeCircle *>(qeNewCircle());
        if (!disc) {
            qePFprintError("qePFnewLeafCone", "cannot allocate memory for QeCircle.");
            // The side leaf is not yet in the node, so it has to be deleted here or it would be
            // lost.
            if (chain) qeDeleteAllLeaf(chain);
            return -5;
        }
        // The disc comes from the general circle maker and is retyped, so that it counts as a
        // cone's bottom rather than a plain circle.
        disc->type = QE_LEAF_CONE_BOTTOM;
        disc->radius = r->bottomRadius;
        disc->height = r->height;
        (chain ? chain->next : chain) = disc;
    }
    int status = qePFsetLeafParts(node, &chain);
    node->leafChain = chain;
    return status;
}

int qePFtrvRestCone(VpNodeList *node) {
    return qePFtrvRestGeometry(node, "qePFtrvRestCone");
}

const VpFieldTable *qePFgetFieldTableCone() {
    return kConeTable;
}

} // namespace

// The entries are positional: qePFnewLeafCone must stay in the slot right after the traverse.
const VpNodeClass qePFnodeClassCone = {
    qePFnewCone,     qePFdeleteCone,  qePFsetFieldCone, qePFsrhCone,          qePFtrvCone,
    qePFnewLeafCone, nullptr,         qePFtrvRestCone,  qePFgetFieldTableCone,
};

// Translates between the two ways of choosing parts: VRML 2.0 derives parts from side and bottom,
// VRML 1.0 derives side and bottom from parts. Another dialect gives -1.
int setConeParts(VpNodeList *node) {
    VpCone *r = rec(node);
    // Without a record nothing is set, but the answer by dialect is the same as with one.
    if (!r) return node->dialect == qePEversion20 || node->dialect == qePEversion10 ? 0 : -1;
    // For example, side TRUE with bottom FALSE gives QE_PARTS_SIDES, and both TRUE gives
    // QE_PARTS_ALL.
    if (node->dialect == qePEversion20) {
        if (r->side == 1 && r->bottom != 1)
            r->parts = QE_PARTS_SIDES;
        else if (r->side != 1 && r->bottom == 1)
            r->parts = QE_PARTS_BOTTOM;
        else
            r->parts = QE_PARTS_ALL;
        return 0;
    }
    if (node->dialect != qePEversion10) return -1;
    // Keywords may be combined ("(SIDES | BOTTOM)"): each part follows its bit.
    r->side = (r->parts & (QE_PARTS_ALL | QE_PARTS_SIDES)) ? 1 : 0;
    // With SIDES alone, side becomes 1 and bottom 0, overriding the 1 that initCone gave it.
    r->bottom = (r->parts & (QE_PARTS_ALL | QE_PARTS_BOTTOM)) ? 1 : 0;
    return 0;
}
