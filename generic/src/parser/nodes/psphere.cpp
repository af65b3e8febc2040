// psphere.cpp: the Sphere node module.
#include "psphere.h"

#include "leafnew.h"
#include "pnode.h"
#include "qeleaf.h"
#include "vrml.h"

#include <cstddef>

namespace {

// Reads a Sphere node's radius into a record and turns that record into a sphere leaf. The radius
// and IS mappings arrive through qePFsetFieldSphere, the traverse is left to the shared geometry
// helper, and qePFnewLeafSphere copies the radius into the leaf. The class table at the end ties
// these together.
const VpFieldTable kTable[] = {
    qePFfieldRow(qePEkindField, qeGEsfFloat, qeGEfieldRadius, "radius"),
    qePFfieldTableEnd,
};
const VpValueField kFields[] = {{qeGEfieldRadius, offsetof(VpSphere, radius), sizeof(float)}};

int initSphere(VpSphere *r) {
    r->radius = 1.0f;
    return 0;
}

void *qePFnewSphere() {
    return qePFnewModuleRecord<VpSphere, initSphere>("qePFnewSphere", "VpSphere");
}

void qePFdeleteSphere(void *record) {
    auto *r = static_cast<VpSphere *>(record);
    if (!r) return;
    qePFfreeMFIS(&r->isList);
    qeFree(r);
}

int qePFsetFieldSphere(VpNodeList *node, VpFieldList *field) {
    auto *r = static_cast<VpSphere *>(node->vpRecord);
    // An IS mapping is kept in the list and not as a value, so it is taken out before the table
    // lookup.
    if (r && field->fieldId == qeGEfieldIS) return qePFaddMFIS(&r->isList, field);
    return qePFstoreValueField(kFields, r, field);
}

int qePFtrvSphere(VpNodeList *node) {
    return qePFtrvGeometry(node, VpGeometryTrv{nullptr, "qePFtrvSphere"});
}

int qePFnewLeafSphere(VpNodeList *node) {
    auto *r = static_cast<VpSphere *>(node->vpRecord);
    if (!r) return 0;
    auto *sphere = static_cast<QeSphere *>(qeNewSphere());
    if (!sphere) {
        qePFprintError("qePFnewLeafSphere", "cannot allocate memory for QeSphere.");
        return -5;
    }
    sphere->radius = r->radius;
    QeLeaf *chain = sphere;
    // The call gets the chain's address, so it may change the head. The result is stored even when
    // the status is not 0, so the leaf stays reachable from the node.
    int status = qePFsetLeafParts(node, &chain);
    node->leafChain = chain;
    return status;
}

int qePFtrvRestSphere(VpNodeList *node) {
    return qePFtrvRestGeometry(node, "qePFtrvRestSphere");
}

} // namespace

const VpNodeClass qePFnodeClassSphere = {
    qePFnewSphere,     qePFdeleteSphere, qePFsetFieldSphere, qePFsearchTable<kTable>,
    qePFtrvSphere,     qePFnewLeafSphere, nullptr,           qePFtrvRestSphere,
    qePFtableOf<kTable>,
};
