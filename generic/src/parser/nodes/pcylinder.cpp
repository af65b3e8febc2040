// pcylinder.cpp: the Cylinder node module.
#include "pcylinder.h"

#include "leafnew.h"
#include "pnode.h"
#include "qeleaf.h"
#include "vrml.h"

#include <cstddef>

namespace {

constexpr const char *kLeafName = "qePFnewLeafCylinder";

// The lookup finds names here and kFields below says where the value goes, so a stored field needs
// a row in both tables. The parts row has the VRML 1.0 kind, unlike the others.
const VpFieldTable kTable[] = {
    qePFfieldRow(qePEkindField, qeGEsfBool, qeGEfieldBottom, "bottom"),
    qePFfieldRow(qePEkindField, qeGEsfFloat, qeGEfieldHeight, "height"),
    qePFfieldRow(qePEkindField, qeGEsfFloat, qeGEfieldRadius, "radius"),
    qePFfieldRow(qePEkindField, qeGEsfBool, qeGEfieldSide, "side"),
    qePFfieldRow(qePEkindField, qeGEsfBool, qeGEfieldTop, "top"),
    qePFfieldRow(qePEkindField10, qeGEsfBitMask, qeGEfieldParts, "parts"),
    qePFfieldTableEnd,
};
// Each plain field of the record, flag, float or mask, is one 32-bit word, so a single size serves
// every row.
constexpr std::size_t kWord = sizeof(uint32_t);
const VpValueField kFields[] = {
    {qeGEfieldBottom, offsetof(VpCylinder, bottom), kWord},
    {qeGEfieldHeight, offsetof(VpCylinder, height), kWord},
    {qeGEfieldRadius, offsetof(VpCylinder, radius), kWord},
    {qeGEfieldSide, offsetof(VpCylinder, side), kWord},
    {qeGEfieldTop, offsetof(VpCylinder, top), kWord},
    {qeGEfieldParts, offsetof(VpCylinder, parts), kWord},
};

// These defaults hold for fields the file leaves out. In VRML 1.0 the ALL bit alone then turns on
// side, top and bottom in setCylinderParts.
int initCylinder(VpCylinder *r) {
    r->bottom = r->side = r->top = 1;
    r->height = 2.0f;
    r->radius = 1.0f;
    r->parts = QE_PARTS_ALL;
    return 0;
}

void *qePFnewCylinder() {
    return qePFnewModuleRecord<VpCylinder, initCylinder>("qePFnewCylinder", "VpCylinder");
}

void qePFdeleteCylinder(void *record) {
    auto *r = static_cast<VpCylinder *>(record);
    if (!r) return;
    // The mappings are released before the record, since the list is a member of it.
    qePFfreeMFIS(&r->isList);
    qeFree(r);
}

int qePFsetFieldCylinder(VpNodeList *node, VpFieldList *field) {
    auto *r = static_cast<VpCylinder *>(node->vpRecord);
    // IS has no row in kFields: it adds a mapping to the record's list instead of storing a word.
    if (r && field->fieldId == qeGEfieldIS) return qePFaddMFIS(&r->isList, field);
    return qePFstoreValueField(kFields, r, field);
}

int qePFtrvCylinder(VpNodeList *node) {
    // setCylinderParts is handed over because qePFnewLeafCylinder reads only side, top and bottom.
    // Without the conversion a VRML 1.0 parts value would have no effect on the leaves.
    return qePFtrvGeometry(node, VpGeometryTrv{setCylinderParts, "qePFtrvCylinder"});
}

// A cap: a disc of the cylinder's radius and height, of its leaf type.
QeLeaf *newCap(const VpCylinder *r, int type) {
    auto *cap = static_cast<QeCircle *>(qeNewCircle());
    if (!cap) return nullptr;
    // The same circle leaf serves as top and bottom, so the type set here is what tells the two
    // apart. On a failed allocation the caller reports the error and frees the chain.
    cap->type = type;
    cap->radius = r->radius;
    cap->height = r->height;
    return cap;
}

// Side, top, bottom: each as the record asks.
int qePFnewLeafCylinder(VpNodeList *node) {
    auto *r = static_cast<VpCylinder *>(node->vpRecord);
    if (!r) return 0;
    QeLeaf *chain = nullptr;
    // The tail points at the link to fill next, so the first leaf needs no special case. With side
    // 0 and both caps wanted, the chain is top, then bottom.
    QeLeaf **tail = &chain;
    if (r->side == 1) {
        auto *side = static_cast<QeCylinderSide *>(qeNewCylinderSide());
        if (!side) {
            qePFprintError(kLeafName, "cannot allocate memory for QeCylinderSide.");
            return -5;
        }
        // The side leaf has a radius for each end; a cylinder sets them equal.
        side->top_radius = side->bottom_radius = r->radius;
        side->height = r->height;
        *tail = side;
        tail = &side->next;
    }
    for (auto [wanted, type] : {std::pair{r->top, QE_LEAF_CYLINDER_TOP}, std::pair{r->bottom, QE_LEAF_CYLINDER_BOTTOM}}) {
        if (wanted != 1) continue;
        QeLeaf *cap = newCap(r, type);
        if (!cap) {
            // The chain is not yet on the node, so the leaves linked so far must be freed here or
            // they would be lost.
            if (chain) qeDeleteAllLeaf(chain);
            qePFprintError(kLeafName, "cannot allocate memory for QeCircle.");
            return -5;
        }
        *tail = cap;
        tail = &cap->next;
    }
    // The chain goes to the node even when setting the parts failed, so the leaves stay reachable
    // from it while the status goes to the caller.
    int status = qePFsetLeafParts(node, &chain);
    node->leafChain = chain;
    return status;
}

int qePFtrvRestCylinder(VpNodeList *node) {
    return qePFtrvRestGeometry(node, "qePFtrvRestCylinder");
}

} // namespace

// The entries are filled by position and must keep the member order of VpNodeClass. The seventh
// slot is unused by this node.
const VpNodeClass qePFnodeClassCylinder = {
    qePFnewCylinder,     qePFdeleteCylinder, qePFsetFieldCylinder, qePFsearchTable<kTable>,
    qePFtrvCylinder,     qePFnewLeafCylinder, nullptr,             qePFtrvRestCylinder,
    qePFtableOf<kTable>,
};

int setCylinderParts(VpNodeList *node) {
    // VRML 2.0 has separate fields for the three parts, so the values already in the record stay.
    // The dialect is checked before the record: an unknown one gives -1 even when the record is
    // null.
    if (node->dialect == qePEversion20) return 0;
    if (node->dialect != qePEversion10) return -1;
    auto *r = static_cast<VpCylinder *>(node->vpRecord);
    if (!r) return 0;
    // Keywords may be combined ("(SIDES | TOP)"): each part follows its bit.
    auto has = [r](int bit) { return (r->parts & (QE_PARTS_ALL | bit)) ? 1u : 0u; };
    // For (SIDES | TOP) the mask is 6: 6 & 3 and 6 & 5 are nonzero, so side and top become 1,
    // while 6 & 9 is 0 and bottom becomes 0. A mask of 1 turns on all three, a mask of 0 none.
    r->side = has(QE_PARTS_SIDES);
    r->top = has(QE_PARTS_TOP);
    r->bottom = has(QE_PARTS_BOTTOM);
    return 0;
}
