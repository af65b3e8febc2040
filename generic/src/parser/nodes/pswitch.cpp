// pswitch.cpp: the Switch node module.
#include "pswitch.h"

#include "objext.h"
#include "pgroup.h"
#include "pnode.h"
#include "qealloc.h"
#include "vrml.h"

#include <cstddef>
#include <cstring>
#include <iterator>

namespace {

// Carries a Switch from parsed fields to a scene object. The setter fills a VpSwitch record,
// traversal hands its choice list to the shared grouping code of the node's dialect, and the rest
// step then copies the chosen number onto the object as an extension. That last step needs both
// the record and an object built by then.
constexpr const char *kName = "trvSwitchMW";

// whichChoice and whichChild are separate rows, but the setter stores both in the same word.
const VpFieldTable kTable[] = {
    qePFfieldRow(qePEkindExposedField, qeGEmfNode, qeGEfieldChoice, "choice"),
    qePFfieldRow(qePEkindExposedField, qeGEsfInt32, qeGEfieldWhichChoice, "whichChoice"),
    qePFfieldRow(qePEkindField10, qeGEsfInt32, qeGEfieldWhichChild, "whichChild"),
    qePFfieldTableEnd,
};
const VpISValueField kISFields[] = {
    {"whichChoice", offsetof(VpSwitch, whichChoice), sizeof(int32_t)},
};
const VpGroupingIS kIS{"choice", kISFields, std::size(kISFields), nullptr};

// Without a number in the file the record must say "none"; a zero here would choose the first
// child.
int initSwitch(VpSwitch *r) {
    r->whichChoice = -1;
    return 0;
}

void *qePFnewSwitch() {
    return qePFnewModuleRecord<VpSwitch, initSwitch>("qePFnewSwitch", "VpSwitch");
}

void qePFdeleteSwitch(void *record) {
    auto *r = static_cast<VpSwitch *>(record);
    if (!r) return;
    qePFfreeMFIS(&r->isList);
    qePFfreeMFNode(&r->choice);
    qeFree(r);
}

int qePFsetFieldSwitch(VpNodeList *node, VpFieldList *field) {
    auto *r = static_cast<VpSwitch *>(node->vpRecord);
    if (!r) return -1;
    // IS is tested before the null check on value, so a mapping is accepted without one.
    if (field->fieldId == qeGEfieldIS) return qePFaddMFIS(&r->isList, field);
    if (!field->value) return -1;
    switch (field->fieldId) {
    case qeGEfieldChoice:
        // The old list goes first, since the assignment overwrites the record's hold on it.
        qePFfreeMFNode(&r->choice);
        r->choice = *static_cast<VpMFNode *>(field->value);
        return 0;
    case qeGEfieldWhichChoice:
    case qeGEfieldWhichChild:
        std::memcpy(&r->whichChoice, field->value, sizeof r->whichChoice);
        return 0;
    default:
        return -1;
    }
}

int trvSwitchMW(VpNodeList *node) {
    return qePFtrvGroupingRecord<VpSwitch, &VpSwitch::choice>(
        node, "Switch", kIS, VpGroupingTrv{kName, true, nullptr, nullptr});
}

int qePFtrvSwitch(VpNodeList *node) {
    if (node->dialect == qePEversion20) return trvSwitchMW(node);
    if (node->dialect == qePEversion10)
        return qePFtrvGrouping10(node, VpGrouping10Names{"trvSwitch10", "trvSwitch10", "trvSwitch10"});
    return -1;
}

int qePFtrvRestSwitch(VpNodeList *node) {
    static const char *const name = "qePFtrvRestSwitch";
    auto *r = static_cast<VpSwitch *>(node->vpRecord);
    if (!r || !node->qeObj) {
        qePFprintError2(name, "has no VpSwitch or QeObj.");
        return -1;
    }
    // The extension gets its own heap word, so it does not point into the parser's record.
    auto *choice = qeNew<int32_t>();
    if (!choice) {
        qePFprintError2(name, "cannot allocate memory for whichChoice.");
        return -5;
    }
    *choice = r->whichChoice;
    int status = qeRegisterObjExtension(node->qeObj, QE_EXT_WHICH_CHILD, choice);
    if (status != 0) {
        qePFprintError2(name, "qeRegisterObjExtension( ) failed.");
        // A refused word is still ours to free; after success it must stay allocated, as the
        // object refers to it.
        qeFree(choice);
    }
    return status;
}

} // namespace

const VpNodeClass qePFnodeClassSwitch = {
    qePFnewSwitch, qePFdeleteSwitch, qePFsetFieldSwitch, qePFsearchTable<kTable>, qePFtrvSwitch,
    nullptr,       nullptr,          qePFtrvRestSwitch,  qePFtableOf<kTable>,
};
