// pbillboard.cpp: the Billboard node module.
#include "pbillboard.h"

#include "objext.h"
#include "pgroup.h"
#include "pnode.h"
#include "qealloc.h"
#include "vrml.h"

#include <cstddef>
#include <cstring>
#include <iterator>

namespace {

constexpr const char *kName = "qePFtrvBillboard";

// The end row closes the table, so a new field's row goes before it. The class entry at the bottom
// serves the table both to the field search and as a whole.
const VpFieldTable kTable[] = {
    qePFfieldRow(qePEkindExposedField, qeGEsfVec3f, qeGEfieldAxisOfRotation, "axisOfRotation"),
    qePFfieldRow(qePEkindExposedField, qeGEmfNode, qeGEfieldChildren, "children"),
    qePFfieldRow(qePEkindField, qeGEsfVec3f, qeGEfieldBboxCenter, "bboxCenter"),
    qePFfieldRow(qePEkindField, qeGEsfVec3f, qeGEfieldBboxSize, "bboxSize"),
    qePFfieldRow(qePEkindEventIn, qeGEmfNode, qeGEfieldAddChildren, "addChildren"),
    qePFfieldRow(qePEkindEventIn, qeGEmfNode, qeGEfieldRemoveChildren, "removeChildren"),
    qePFfieldTableEnd,
};
// Each row ties a field id to the offset and size of its place in the record, so a size must match
// its member's type. The two event rows fill addValue and removeValue, not the VpSFEvent members
// addChildren and removeChildren.
const VpValueField kFields[] = {
    {qeGEfieldAxisOfRotation, offsetof(VpBillboard, axisOfRotation), sizeof(QeSFVec3f)},
    {qeGEfieldBboxCenter, offsetof(VpBillboard, bboxCenter), sizeof(QeSFVec3f)},
    {qeGEfieldBboxSize, offsetof(VpBillboard, bboxSize), sizeof(QeSFVec3f)},
    {qeGEfieldAddChildren, offsetof(VpBillboard, addValue), sizeof(uint32_t)},
    {qeGEfieldRemoveChildren, offsetof(VpBillboard, removeValue), sizeof(uint32_t)},
};
const VpISValueField kISFields[] = {
    {"axisOfRotation", offsetof(VpBillboard, axisOfRotation), sizeof(QeSFVec3f)},
    {"bboxCenter", offsetof(VpBillboard, bboxCenter), sizeof(QeSFVec3f)},
    {"bboxSize", offsetof(VpBillboard, bboxSize), sizeof(QeSFVec3f)},
};
const VpGroupingIS kIS{"children", kISFields, std::size(kISFields), nullptr};

// Sets just the defaults that are not zero; bboxCenter is left alone and relies on the record
// arriving zeroed.
int initBillboard(VpBillboard *r) {
    r->axisOfRotation = QeSFVec3f{0, 1, 0};
    r->bboxSize = QeSFVec3f{-1, -1, -1};
    if (qePFinitChildEvents(r) == 0) return 0;
    // What the record holds is released before -5 is returned, but the record itself is not freed
    // here.
    qePFclearGroupingRecord(r);
    return -5;
}

void *qePFnewBillboard() {
    return qePFnewModuleRecord<VpBillboard, initBillboard>("qePFnewBillboard", "VpBillboard");
}

void qePFdeleteBillboard(void *record) {
    qePFdeleteModuleRecord<VpBillboard, qePFclearGroupingRecord<VpBillboard>>(record);
}

int setBillboardField(VpBillboard *r, VpFieldList *field) {
    return qePFstoreValueField(kFields, r, field);
}

int qePFsetFieldBillboard(VpNodeList *node, VpFieldList *field) {
    return qePFsetGroupingField<VpBillboard, setBillboardField>(node, field);
}

// Whatever the dialect, a Billboard groups its VRML 2.0 children.
int qePFtrvBillboard(VpNodeList *node) {
    return qePFtrvGroupingRecord<VpBillboard>(
        node, "Billboard", kIS, VpGroupingTrv{kName, true, nullptr, qePFsetQeObjMatrix});
}

// Copies the axis and box from the record into an extension of the finished object. A missing
// record or object is reported and answered with 0, so it does not count as a failure.
int qePFtrvRestBillboard(VpNodeList *node) {
    static const char *const name = "qePFtrvRestBillboard";
    auto *r = static_cast<VpBillboard *>(node->vpRecord);
    if (!r || !node->qeObj) {
        qePFprintError2(name, "Billboard has no data or QeObj, so it ignored.");
        return 0;
    }
    QeExtBillboard *ext = nullptr;
    if (int status = newQeExtBillboard(&ext); status != 0) return status;
    *ext = QeExtBillboard{r->axisOfRotation, r->bboxCenter, r->bboxSize};
    // Once registered, ext is in the object's hands. If the registration is refused it is still
    // ours, so it is freed here and the status goes back to the caller.
    int status = qeRegisterObjExtension(node->qeObj, QE_EXT_BILLBOARD, ext);
    if (status != 0) {
        qeFree(ext);
        qePFprintError2(name, "qeRegisterObjExtension( ) failed.");
    }
    return status;
}

} // namespace

// The entries are positional. The slot after the traverse, where Box and Cone put their leaf
// maker, is null because a Billboard has no shape of its own.
const VpNodeClass qePFnodeClassBillboard = {
    qePFnewBillboard,
    qePFdeleteBillboard,
    qePFsetFieldBillboard,
    qePFsearchTable<kTable>,
    qePFtrvBillboard,
    nullptr,
    nullptr,
    qePFtrvRestBillboard,
    qePFtableOf<kTable>,
};

// *out is written before the test, so a failed call leaves it null rather than unset.
int newQeExtBillboard(QeExtBillboard **out) {
    *out = qeNew<QeExtBillboard>();
    if (*out) return 0;
    qePFprintError2("newQeExtBillboard", "cannot allocate memory for QeExtBillboard.");
    return -5;
}
