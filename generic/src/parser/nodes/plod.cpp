// plod.cpp: the LOD node module.
#include "plod.h"

#include "objext.h"
#include "pftrav.h"
#include "pfutil.h"
#include "pgroup.h"
#include "pnode.h"
#include "qealloc.h"
#include "qeobj.h"
#include "vrml.h"
#include "world.h"

#include <cstddef>
#include <cstring>
#include <iterator>

namespace {

constexpr const char *kName = "trvLODMW";

// The level field is the sole exposedField here, while center and range are plain fields that
// events do not set. The same table serves both the name search and the table getter in
// qePFnodeClassLOD.
const VpFieldTable kTable[] = {
    qePFfieldRow(qePEkindExposedField, qeGEmfNode, qeGEfieldLevel, "level"),
    qePFfieldRow(qePEkindField, qeGEsfVec3f, qeGEfieldCenter, "center"),
    qePFfieldRow(qePEkindField, qeGEmfFloat, qeGEfieldRange, "range"),
    qePFfieldTableEnd,
};
// A center is a flat value that offset and size describe completely. The range field owns an
// array, so it is kept out of this list and goes through takeISRange.
const VpISValueField kISFields[] = {
    {"center", offsetof(VpLOD, center), sizeof(QeSFVec3f)},
};

// The interface's range becomes the record's own copy, so that the record
// and the PROTO instance each free their own values.
int takeISRange(void *record, const char *name, const void *value) {
    if (!qeStreq(name, "range")) return 0;
    auto *r = static_cast<VpLOD *>(record);
    const auto *src = static_cast<const QeMFFloat *>(value);
    // Cleared before the source is tested, so an interface value with no entries leaves the
    // record's range empty instead of keeping the file's value.
    qeGFclearMFFloat(&r->range);
    if (src->count < 1 || !src->values) return 0;
    return qeGFcopyMFFloat(&r->range, src);
}
const VpGroupingIS kIS{"level", kISFields, std::size(kISFields), takeISRange};

int initLOD(VpLOD *) {
    return 0;
}

void *qePFnewLOD() {
    return qePFnewModuleRecord<VpLOD, initLOD>("qePFnewLOD", "VpLOD");
}

// Accepts null. The lists go before the record, because their pointers live inside it.
void qePFdeleteLOD(void *record) {
    auto *r = static_cast<VpLOD *>(record);
    if (!r) return;
    qePFfreeMFIS(&r->isList);
    qePFfreeMFNode(&r->level);
    qeGFclearMFFloat(&r->range);
    qeFree(r);
}

// Gives the record one parsed field. A center is copied by bytes, but level and range are taken
// over as they stand: the record then points at the arrays the field value held and frees them in
// qePFdeleteLOD, so the caller must not free them as well.
int qePFsetFieldLOD(VpNodeList *node, VpFieldList *field) {
    auto *r = static_cast<VpLOD *>(node->vpRecord);
    if (!r) return -1;
    // Handled before the null check, so an IS mapping is accepted even when the field carries no
    // value.
    if (field->fieldId == qeGEfieldIS) return qePFaddMFIS(&r->isList, field);
    if (!field->value) return -1;
    switch (field->fieldId) {
    case qeGEfieldCenter:
        std::memcpy(&r->center, field->value, sizeof r->center);
        return 0;
    case qeGEfieldLevel:
        // The old level list is freed first, since the assignment below overwrites the last
        // pointer to it.
        qePFfreeMFNode(&r->level);
        r->level = *static_cast<VpMFNode *>(field->value);
        return 0;
    case qeGEfieldRange:
        qeGFclearMFFloat(&r->range);
        r->range = *static_cast<QeMFFloat *>(field->value);
        return 0;
    default:
        return -1;
    }
}

// The built LOD joins the world's list; one that cannot is deleted.
int listLOD(VpNodeList *node, const char *name) {
    QeWorld *world = qePFgetCurrentQeWorld();
    // A missing world counts as a failed add, so it takes the same path and gives -1.
    int status = world ? qeAddQeObjToQeMFObj(&world->lodObjs, node->qeObj) : -1;
    if (status != 0) {
        qePFprintError2(name, "qeAddQeObjToMFObj( ) failed.");
        qePFdeleteQeObj(name, node);
    }
    return status;
}

int trvLODMW(VpNodeList *node) {
    // The member pointer tells the shared grouping traversal which list of the record holds the
    // children.
    int status = qePFtrvGroupingRecord<VpLOD, &VpLOD::level>(
        node, "LOD", kIS, VpGroupingTrv{kName, false, nullptr, nullptr});
    // A node without record has no object to list.
    if (status != 0 || !node->vpRecord || !node->qeObj) return status;
    return listLOD(node, kName);
}

// VRML 1.0: the levels are the nodes inside; no behaviour steps.
int trvLOD10(VpNodeList *node) {
    static const char *const name = "trvLOD10";
    if (int status = qePFnewQeObj(node); status != 0) return status;
    int status = qePFtrvStacking10(node);
    // Runs only when the nodes inside went through. A failure in either step reaches the one
    // cleanup below, which deletes the object made at the top.
    if (status == 0) status = qePFtrvRest10(node, 0);
    if (status != 0) {
        qePFdeleteQeObj(name, node);
        return status;
    }
    qePFupdateBoundingCube(node);
    return listLOD(node, name);
}

int qePFtrvLOD(VpNodeList *node) {
    if (node->dialect == qePEversion20) return trvLODMW(node);
    if (node->dialect == qePEversion10) return trvLOD10(node);
    return -1;
}

// Hangs the two LOD extensions on the finished object: the QeLOD with ranges and centre, then the
// index of the shown level. This function frees each block until its registration succeeds; after
// that the block stays with the object.
int qePFtrvRestLOD(VpNodeList *node) {
    static const char *const name = "qePFtrvRestLOD";
    auto *r = static_cast<VpLOD *>(node->vpRecord);
    if (!r || !node->qeObj) {
        qePFprintError2(name, "has no VpLOD or QeObj.");
        return -1;
    }
    QeLOD *lod = nullptr;
    if (int status = newQeLOD(&lod); status != 0) return status;
    if (int status = cpyRangeInQeLOD(lod, r); status != 0) {
        // Freeing the block alone is enough here, because a failed copy leaves its range empty.
        qeFree(lod);
        return status;
    }
    lod->center = r->center;
    if (int status = qeRegisterObjExtension(node->qeObj, QE_EXT_LOD, lod); status != 0) {
        // The range array was copied for this QeLOD, so it has to go before the block that points
        // to it.
        qeGFclearMFFloat(&lod->range);
        qeFree(lod);
        qePFprintError2(name, "qeRegisterObjExtension( ) failed.");
        return status;
    }
    // By now the QeLOD is registered, which is why the failure paths from here on leave it alone.
    auto *shown = qeNew<int32_t>();
    if (!shown) {
        qePFprintError2(name, "Can not allocate memory for whichChild.");
        return -5;
    }
    *shown = -1; // the renderer picks the level each frame
    int status = qeRegisterObjExtension(node->qeObj, QE_EXT_WHICH_CHILD, shown);
    if (status != 0) {
        qeFree(shown);
        qePFprintError2(name, "qeRegisterObjExtension() WhichChild failed.");
    }
    return status;
}

} // namespace

const VpNodeClass qePFnodeClassLOD = {
    qePFnewLOD, qePFdeleteLOD, qePFsetFieldLOD, qePFsearchTable<kTable>, qePFtrvLOD,
    nullptr,    nullptr,       qePFtrvRestLOD,  qePFtableOf<kTable>,
};

// On failure *out is null as well as the result being -5.
int newQeLOD(QeLOD **out) {
    *out = qeNew<QeLOD>();
    if (*out) return 0;
    qePFprintError2("newQeLOD", "cannot allocate memory for QeLOD.");
    return -5;
}

int cpyRangeInQeLOD(QeLOD *lod, const VpLOD *r) {
    if (r->range.count < 1 || !r->range.values) return 0;
    // The copy is made in a local first, so lod->range changes only after it has succeeded.
    QeMFFloat copy{};
    if (qeGFcopyMFFloat(&copy, &r->range) != 0) {
        qePFprintError2("cpyRangeInQeLOD", "cannot allocate memory for QeScalar.");
        return -5;
    }
    lod->range = copy;
    return 0;
}
