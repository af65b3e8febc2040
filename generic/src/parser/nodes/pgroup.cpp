// pgroup.cpp: the Group node module and the grouping traverse.
#include "pgroup.h"

#include "objext.h"
#include "pftrav.h"
#include "pfunnode.h"
#include "pfutil.h"
#include "pnode.h"
#include "qealloc.h"
#include "vrml.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

// Implements the Group node and the traverse code that grouping nodes share. qePFtrvGroup splits
// by dialect: VRML 2.0 goes through the record traverse with the IS table kIS, VRML 1.0 through
// qePFtrvGrouping10. Both shared traverses create the node's object, run the optional hooks, walk
// the children and finish with the rest step. Children supplied through an IS are only borrowed:
// qePFtakeISChildren puts them under this node, and qePFgiveBackISChildren must follow on each way
// out.
constexpr const char *kName = "trvGroupMW";

const VpFieldTable kTable[] = {
    qePFfieldRow(qePEkindExposedField, qeGEmfNode, qeGEfieldChildren, "children"),
    qePFfieldRow(qePEkindField, qeGEsfVec3f, qeGEfieldBboxCenter, "bboxCenter"),
    qePFfieldRow(qePEkindField, qeGEsfVec3f, qeGEfieldBboxSize, "bboxSize"),
    qePFfieldRow(qePEkindEventIn, qeGEmfNode, qeGEfieldAddChildren, "addChildren"),
    qePFfieldRow(qePEkindEventIn, qeGEmfNode, qeGEfieldRemoveChildren, "removeChildren"),
    qePFfieldTableEnd,
};
const VpValueField kFields[] = {
    {qeGEfieldBboxCenter, offsetof(VpGroup, bboxCenter), sizeof(QeSFVec3f)},
    {qeGEfieldBboxSize, offsetof(VpGroup, bboxSize), sizeof(QeSFVec3f)},
};
// The same members as in kFields, but found by name, since an IS mapping carries a field name and
// not an id.
const VpISValueField kISFields[] = {
    {"bboxCenter", offsetof(VpGroup, bboxCenter), sizeof(QeSFVec3f)},
    {"bboxSize", offsetof(VpGroup, bboxSize), sizeof(QeSFVec3f)},
};
// With no function for other fields, a mapping that matches neither children nor a row above is
// passed over without an error.
const VpGroupingIS kIS{"children", kISFields, std::size(kISFields), nullptr};

int initGroup(VpGroup *r) {
    // A size of -1 on each axis is the VRML default for a bounding box that was not given.
    r->bboxSize = QeSFVec3f{-1, -1, -1};
    if (qePFinitChildEvents(r) == 0) return 0;
    // Releases whatever was set up before the failure, so the record is left holding nothing.
    qePFclearGroupingRecord(r);
    return -5;
}

void *qePFnewGroup() {
    return qePFnewModuleRecord<VpGroup, initGroup>("qePFnewGroup", "VpGroup");
}

void qePFdeleteGroup(void *record) {
    qePFdeleteModuleRecord<VpGroup, qePFclearGroupingRecord<VpGroup>>(record);
}

int setGroupField(VpGroup *r, VpFieldList *field) {
    switch (field->fieldId) {
    case qeGEfieldAddChildren:
    case qeGEfieldRemoveChildren: {
        // Both events carry one 32-bit word and differ only in the member that receives it.
        uint32_t &word = field->fieldId == qeGEfieldAddChildren ? r->addValue : r->removeValue;
        std::memcpy(&word, field->value, sizeof word);
        return 0;
    }
    default:
        return qePFstoreValueField(kFields, r, field);
    }
}

int qePFsetFieldGroup(VpNodeList *node, VpFieldList *field) {
    return qePFsetGroupingField<VpGroup, setGroupField>(node, field);
}

int trvGroupMW(VpNodeList *node) {
    return qePFtrvGroupingRecord<VpGroup>(node, "Group", kIS,
                                          VpGroupingTrv{kName, false, nullptr, nullptr});
}

int trvGroup10(VpNodeList *node) {
    return qePFtrvGrouping10(node, VpGrouping10Names{"qePFtrvGroup", "qePFtrvGroup", "trvGroup10"});
}

int qePFtrvGroup(VpNodeList *node) {
    if (node->dialect == qePEversion20) return trvGroupMW(node);
    if (node->dialect == qePEversion10) return trvGroup10(node);
    return -1;
}

int qePFtrvRestGroup(VpNodeList *node) {
    // The bounding box fields belong to VRML 2.0, so a VRML 1.0 group has nothing to add.
    if (node->dialect != qePEversion20) return 0;
    auto *r = static_cast<VpGroup *>(node->vpRecord);
    if (!r) {
        qePFprintError2("qePFtrvRestGroup", "has no VpGroup.");
        return -1;
    }
    return qePFsetBboxExtension(node, r->bboxCenter, r->bboxSize, "qePFtrvRestGroup");
}

} // namespace

const VpNodeClass qePFnodeClassGroup = {
    qePFnewGroup, qePFdeleteGroup, qePFsetFieldGroup, qePFsearchTable<kTable>, qePFtrvGroup,
    nullptr,      nullptr,         qePFtrvRestGroup,  qePFtableOf<kTable>,
};

void qePFgiveBackISChildren(VpISChildren *is) {
    // Does nothing unless children were borrowed, and source is set to null at the end, so a
    // second call is harmless. An empty source has no nodes whose parent would need restoring.
    if (!is || !is->source || is->source->count == 0) return;
    // The nodes get their former parent back before the list made for this walk is freed.
    qePFsetParentMFNode(const_cast<VpMFNode *>(is->source), is->oldParent);
    qePFfreeMFNode(is->children);
    is->source = nullptr;
}

int qePFtakeISChildren(VpNodeList *node, const VpMFNode *value, VpISChildren *is) {
    VpNodeList *oldParent = nullptr;
    if (int status = qePFcopyMFNodeForIS(is->children, value, node, &oldParent); status != 0)
        return status;
    // Recorded only after the copy has succeeded. If it fails, a source that was null stays null,
    // and the later give-back has nothing to undo.
    is->source = value;
    is->oldParent = oldParent;
    return 0;
}

int qePFsetGroupingISValues(VpNodeList *node, const VpMFIS &list, void *record,
                            const VpGroupingIS &how, VpISChildren *is) {
    // One failed mapping does not stop the others; the failure is remembered and returned after
    // the whole list has been handled.
    int result = 0;
    for (int32_t i = 0; i < list.count; ++i) {
        const VpSFIS &m = list.values[i];
        const void *value = qePFisValue(m);
        // A mapping without a value leaves the member as it is, so the default or the value read
        // earlier stays.
        if (!value || !m.fieldName) continue;
        if (qeStreq(m.fieldName, how.children)) {
            if (qePFtakeISChildren(node, static_cast<const VpMFNode *>(value), is) != 0)
                result = -1;
            continue;
        }
        bool byValue = false;
        // Stops at the first row whose name matches. For "bboxSize" in kISFields, row 0 is passed
        // over and row 1 copies sizeof(QeSFVec3f) bytes to the offset of bboxSize.
        for (std::size_t f = 0; f < how.count && !byValue; ++f) {
            if (!qeStreq(m.fieldName, how.fields[f].name)) continue;
            std::memcpy(static_cast<char *>(record) + how.fields[f].at, value, how.fields[f].bytes);
            byValue = true;
        }
        // The extra function sees only names that no row has taken.
        if (!byValue && how.other && how.other(record, m.fieldName, value) != 0) result = -1;
    }
    return result;
}

int qePFtrvGrouping(VpNodeList *node, VpMFNode *children, VpISChildren *is,
                    const VpGroupingTrv &how) {
    bool pushed = false;
    int status = 0;
    if (how.scoped) {
        if ((status = qePFpushStackVpElement(0)) != 0) {
            // Even this early return has to hand the borrowed children back, as the caller took
            // them before the call.
            qePFgiveBackISChildren(is);
            return status;
        }
        pushed = true;
    }
    if (how.beforeObject) status = how.beforeObject(node);
    if (status == 0) status = qePFnewQeObj(node);
    if (status != 0) {
        // The object does not exist yet on this path, so only the stack level and the borrowed
        // children are undone.
        if (pushed) qePFpopStackVpElement();
        qePFgiveBackISChildren(is);
        return status;
    }
    if (how.afterObject) how.afterObject(node);
    // A failure here skips the children, but the steps below still run to clean up.
    if (how.withObject) status = how.withObject(node);
    // A child may be an instance of the PROTO whose body holds this node: its
    // build traverses this very node again. Children taken through IS are
    // moved off the record for the walk, so that the inner build does not
    // free the list walked here.
    VpMFNode taken{};
    // Applies only when the list to walk is the borrowed one. is->children is pointed at the local
    // as well, so that the give-back at the end frees the moved list; it must therefore happen
    // before this function returns.
    if (is && is->source && is->children == children) {
        taken = *children;
        *children = VpMFNode{};
        is->children = &taken;
        children = &taken;
    }
    // Children an instance was given take their DEF names in the file that
    // wrote the instance, which names them in its ROUTEs.
    QeNameTable *scope = nullptr;
    const bool given = is && is->source && qePFenterValueScope(is->oldParent, &scope);
    if (status == 0) status = qePFtrvStackingMFNodeMW(node, children);
    // Left only if it was entered, and straight after the walk, so the hooks and the rest step run
    // in the node's own scope.
    if (given) qePFleaveValueScope(scope);
    if (status == 0 && how.afterChildren) status = how.afterChildren(node);
    if (pushed) {
        // The pop happens even after a failure, to keep the stack balanced, and an earlier error
        // takes precedence over the status of the pop.
        int popped = qePFpopStackVpElement();
        if (status == 0) status = popped;
    }
    if (status == 0) status = qePFtrvRestMW(node);
    if (status == 0)
        qePFupdateBoundingCube(node);
    else
        qePFdeleteQeObj(how.name, node);
    // Comes last because the walk and the rest step may still need the children under this node.
    qePFgiveBackISChildren(is);
    return status;
}

int qePFtrvGrouping10(VpNodeList *node, const VpGrouping10Names &names,
                      int (*withObject)(VpNodeList *node)) {
    if (int status = qePFnewQeObj(node); status != 0) return status;
    if (withObject) {
        if (int status = withObject(node); status != 0) {
            // From here on the object exists, so a failing step has to delete it before returning.
            qePFdeleteQeObj(names.deletion, node);
            return status;
        }
    }
    // The handler is obtained before the children are walked and is handed to the rest step after
    // them.
    int handler = qePFbehaviourSteps(node, names.steps, names.handler);
    if (int status = qePFtrvStacking10(node); status != 0) {
        qePFdeleteQeObj(names.deletion, node);
        return status;
    }
    int status = qePFtrvRest10(node, handler);
    if (status != 0) qePFdeleteQeObj(names.deletion, node);
    qePFupdateBoundingCube(node);
    return status;
}

int qePFsetBboxExtension(VpNodeList *node, const QeSFVec3f &center, const QeSFVec3f &size,
                         const char *name, const char *noMemory) {
    // The extension hangs on the node's object, so the traverse must have created that object
    // first.
    if (!node->qeObj) {
        qePFprintError2(name, "has no QeObj.");
        return -1;
    }
    auto *ext = qeNew<QeExtTransform>();
    if (!ext) {
        qePFprintError2(name, "%s", noMemory);
        return -5;
    }
    ext->bboxCenter = center;
    ext->bboxSize = size;
    int status = qeRegisterObjExtension(node->qeObj, QE_EXT_TRANSFORM, ext);
    if (status != 0) {
        qePFprintError2(name, "qeRegisterObjExtension( ) failed.");
        // After a successful registration the extension is left with the object; it is freed here
        // only when registering failed.
        qeFree(ext);
    }
    return status;
}
