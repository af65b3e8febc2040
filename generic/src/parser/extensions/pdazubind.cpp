// pdazubind.cpp: the Dazu_BindSharedNode node.
#include "pdazubind.h"

#include "idcounter.h"
#include "message.h"
#include "nodename.h"
#include "objext.h"
#include "objseam.h"
#include "pfmessage.h"
#include "pfnodelist.h"
#include "pfnodesvc.h"
#include "pftrav.h"
#include "pfurl.h"
#include "qealloc.h"
#include "qeobj.h"
#include "vrml.h"

#include <cstddef>

namespace {

// Supplies the node's record, field and traversal hooks, which the function at the end registers
// as one class. Reading fills a record that owns its field nodes and action strings. Traversal
// then names the Script, building it first when it is written in place, finds the target object,
// and gives that object an id, a Script binding and a panel, in that order. A node without a
// usable target is passed over with status 0, while a failed step hands its status back.
constexpr auto row = qePFfieldRow;
const VpFieldTable kFields[] = {
    row(qePEkindField, qeGEsfNode, qeGEfieldTransformNode, "transformNode"),
    row(qePEkindField, qeGEsfNode, qeGEfieldScriptNode, "scriptNode"),
    row(qePEkindField, qeGEmfString, qePFfieldAction, "action"),
    qePFfieldTableEnd,
};
// Stops the build if the vocabulary's numbering shifts, for instance if a new id were added and
// 247 no longer lay just past the last one.
static_assert(qeGEfieldTransformNode == 179 && qeGEfieldScriptNode == 178 &&
              qePFfieldAction == qeGEfieldCount);

constexpr const char *kTrv = "qePFtrvDazu_BindSharedNode";

VpDazu_BindSharedNode *recordOf(VpNodeList *node) {
    return static_cast<VpDazu_BindSharedNode *>(node->vpRecord);
}

// The Script's DEF name, building an inline Script now; its status.
int findScript(VpNodeList *node, VpDazu_BindSharedNode *r, const char **name) {
    VpNodeList *script = r->scriptNode.node;
    *name = nullptr;
    if (!script) return 0;
    // A USE only lends its definition's name; nothing is traversed for it here.
    if (script->kind == qePEnodeUSE) {
        *name = script->defNode ? script->defNode->defName : nullptr;
        return 0;
    }
    *name = script->defName;
    // An inline Script without a DEF name is still built, but the name stays null and the object
    // is then left unbound.
    return qePFtrvStackingSFNodeMW(node, &r->scriptNode);
}

// The object bound: only a USE of a top-level DEF'd node has one.
QeObj *findTarget(const VpDazu_BindSharedNode *r) {
    const VpNodeList *target = r->transformNode.node;
    if (!target || target->kind != qePEnodeUSE || !target->defNode) return nullptr;
    // Depth 1 is accepted; a node nested in a Group's children lies deeper, gets message 240 and
    // is not bound.
    if (target->defNode->depth > 1) {
        qePFprintNumberedMessage(kTrv, 240, static_cast<long>(target->line));
        return nullptr;
    }
    return target->defNode->qeObj;
}

// The panel hung on the object as its action-panel extension.
int hangActionPanel(QeObj *obj, const VpDazu_BindSharedNode *r, uint32_t line) {
    void *list = nullptr;
    int status =
        qeObjSeam().createCustomActionPanelList(&list, &r->action, qePFgetQeUrlHash(), line);
    // Status 0 with no list means there is no panel to hang, which is not an error.
    if (status != 0 || !list) return status;
    status = qeRegisterObjExtension(obj, QE_EXT_ACTION_PANEL, list);
    // The extension did not take the list, so it still belongs to this function and would leak if
    // not deleted.
    if (status != 0) qeObjSeam().deleteCustomActionPanelList(list);
    return status;
}

int bind(QeObj *obj, const VpDazu_BindSharedNode *r, const char *scriptName, uint32_t line) {
    QeId id = qeGetNullQeId();
    if (qeGetNextFixedQeId(&id) != 0) {
        qeFatalError("qePFtrvDazu_BindSharedNode: qeNewSBSNId failed.");
        return -1;
    }
    // A successful call may still leave the id invalid; the object then gets no id, but its Script
    // and panel are set all the same.
    if (qeIsValidQeId(&id) && qeObjAssignId(obj, &id) != 0) {
        qeFatalError("qePFtrvDazu_BindSharedNode: qeObjAssignId failed.");
        return -1;
    }
    // The Script is found by name, so it has to be registered already; that is why findScript runs
    // before this.
    if (scriptName) obj->sharedBinding = qeGFlookupNodeName(scriptName);
    return hangActionPanel(obj, r, line);
}

} // namespace

void *qePFnewDazu_BindSharedNode() {
    auto *r = static_cast<VpDazu_BindSharedNode *>(
        qePFnewClassRecord(sizeof(VpDazu_BindSharedNode), offsetof(VpDazu_BindSharedNode, isList),
                           "VpDazu_BindSharedNode", "qePFnewDazu_BindSharedNode"));
    if (!r) return nullptr;
    char *text = qeStrdup(qePFdefaultActionPanel);
    if (!text || qeGFaddMFString(&r->action, text) != 0) {
        qeFree(text);
        // The current node's isList may point into this record, so it is cleared before the record
        // is freed.
        if (VpNodeList *cur = qePFgetCurrentVpNodeList()) cur->isList = nullptr;
        qePFfreeDazu_BindSharedNode(r);
        return nullptr;
    }
    return r;
}

void qePFfreeDazu_BindSharedNode(void *record) {
    auto *r = static_cast<VpDazu_BindSharedNode *>(record);
    if (!r) return;
    qePFfreeMFIS(&r->isList);
    qeGFclearMFString(&r->action);
    qePFfreeSFNode(&r->transformNode);
    qePFfreeSFNode(&r->scriptNode);
    qeFree(r);
}

int qePFsetFieldDazu_BindSharedNode(VpNodeList *node, VpFieldList *field) {
    VpDazu_BindSharedNode *r = recordOf(node);
    void *v = field->value;
    // Checked before any old value is released, so a refused field leaves the record unchanged.
    if (!qePFcanTakeFieldValue(r, field)) return -1;
    switch (field->fieldId) {
    case qeGEfieldTransformNode: qePFreplaceSFNode(&r->transformNode, v); return 0;
    case qeGEfieldScriptNode: qePFreplaceSFNode(&r->scriptNode, v); return 0;
    case qePFfieldAction:
        // The assignment below takes over the new string array without copying the strings, so the
        // old one, the default panel included, has to be released first.
        qeGFclearMFString(&r->action);
        r->action = *static_cast<QeMFString *>(v);
        return 0;
    case qeGEfieldIS: return qePFaddMFIS(&r->isList, field);
    default: return -1;
    }
}

int qePFsrhDazu_BindSharedNode(VpFieldList *field) {
    return qePFsrhFieldTable(kFields, field);
}

const VpFieldTable *qePFgetDazu_BindSharedNodeFieldTable() {
    return kFields;
}

int qePFtrvDazu_BindSharedNode(VpNodeList *node) {
    // Set before anything can return, so that a node without data is stepped over together with
    // its subtree.
    node->nextTraverse = qePFafterSubtree(node);
    VpDazu_BindSharedNode *r = recordOf(node);
    if (!r) {
        qePFprintError2(kTrv, "Dazu_BindSharedNode has no data, so its ignored.");
        return 0;
    }
    const char *scriptName = nullptr;
    if (int status = findScript(node, r, &scriptName); status != 0) {
        qePFdeleteQeObj(kTrv, node);
        node->nextTraverse = qePFafterSubtree(node);
        return status;
    }
    // Worked out again because building the Script was given this node and may have changed where
    // traversal goes next.
    node->nextTraverse = qePFafterSubtree(node);
    QeObj *obj = findTarget(r);
    if (!obj) {
        qePFprintVerboseMessage(kTrv, 225, static_cast<long>(node->line), "transformNode",
                                "Dazu_BindSharedNode");
        return 0;
    }
    return bind(obj, r, scriptName, node->line);
}

void qePFregisterDazu_BindSharedNodeClass() {
    VpNodeClass ops{};
    ops.newRecord = qePFnewDazu_BindSharedNode;
    ops.deleteRecord = qePFfreeDazu_BindSharedNode;
    ops.setField = qePFsetFieldDazu_BindSharedNode;
    ops.srhField = qePFsrhDazu_BindSharedNode;
    ops.traverse = qePFtrvDazu_BindSharedNode;
    ops.getFieldTable = qePFgetDazu_BindSharedNodeFieldTable;
    qePFregisterNodeClass(qeGEvrmlDazu_BindSharedNode, &ops);
}
