// pnode.cpp: the node-module frame shared by the node modules.
#include "pnode.h"

#include "pappear.h"
#include "pdazuapp.h"
#include "pscript.h"
#include "pfutil.h"
#include "ptexture.h"
#include "vrml.h"
#include "pftrav.h"
#include "pmat.h"
#include "pmwnode.h"
#include "ptxtf.h"
#include "pvertex.h"
#include "objtrans.h"
#include "qeleaf.h"
#include "qert.h"

#include <cstring>

namespace {

// Carries a node that builds an object from its parse node to a placed object with leaves, and
// stores the field values its record is read from. A geometry traverse goes by dialect to one of
// two step sequences; both make the leaves, then the object, place it, hand it the leaves, run the
// rest and end in finish. The steps share their state through the parse node: leafChain, qeObj and
// nextTraverse. Leaves must come before the object, and the object before any step that marks or
// places it.
void reportFailed(const char *name, const char *step) {
    qePFprintError(name, "%s( ) failed.", step);
}

// Leaves first: a failure to make them is reported and the node goes on bare.
void newLeaves(VpNodeList *node, const char *name) {
    if (qePFnewLeaf(node) != 0) qePFprintError(name, "qePFnewQeLeaf( ) failed.");
}

// The object; on failure the chain goes and the error ends the traverse.
int newObject(VpNodeList *node) {
    int status = qePFnewQeObj(node);
    if (status == 0) return 0;
    // No object has taken the leaves yet, so they are freed here; the loop goes on with the leaf
    // that qeDeleteLeaf returns, and clearing leafChain afterwards keeps the node from pointing at
    // freed leaves.
    for (QeLeaf *leaf = node->leafChain; leaf;)
        leaf = qeDeleteLeaf(leaf);
    node->leafChain = nullptr;
    return status;
}

// The VRML 1.0 behaviour steps, in the order they run; none stops the node.
struct BehaviourStep {
    int (*step)(VpNodeList *node); // the step
    const char *name;              // its name in the failure message
};
constexpr BehaviourStep kBehaviourSteps[] = {
    {qePFsetQeAttributes, "qePFsetQeAttributes"},
    {qePFsetQeScript, "qePFsetQeScript"},
    {qePFsetQeSporadicTask, "qePFsetQeSporadicTask"},
    {qePFsetQePeriodicTask, "qePFsetQePeriodicTask"},
    {qePFsetQeCalendarTask, "qePFsetQeCalendarTask"},
};

} // namespace

int qePFbehaviourSteps(VpNodeList *node, const char *name, const char *handlerName) {
    for (const BehaviourStep &s : kBehaviourSteps)
        if (s.step(node) != 0) reportFailed(name, s.name);
    // Stays 0 unless the event-handler step sets it; the VRML 1.0 traverse passes the answer on to
    // qePFtrvRest10.
    int handler = 0;
    if (qePFsetQeEventHandler(node, &handler) != 0)
        reportFailed(handlerName ? handlerName : name, "qePFsetQeEventHandler");
    return handler;
}

namespace {

// Placement, leaves to the object, the rest; then bounding cube or undo.
int finish(VpNodeList *node, const char *name, int status) {
    // The status is that of the rest step, which has already run. On failure the object goes and
    // nextTraverse is not set here, as the non-zero status is returned instead.
    if (status != 0) {
        qePFdeleteQeObj(name, node);
        return status;
    }
    qePFupdateBoundingCube(node);
    qePFskipSubtree(node);
    return 0;
}

// The bytes of a value of fixed size, 0 for other types.
std::size_t fixedSize(uint32_t type) {
    // The 0 for other types makes takeISValues pass over them. A type added here must fit the copy
    // buffer there, which is as large as a QeSFRotation.
    switch (type) {
    case qeGEsfBool:
        return sizeof(QeSFBool);
    case qeGEsfInt32:
        return sizeof(QeSFInt32);
    case qeGEsfFloat:
        return sizeof(QeSFFloat);
    case qeGEsfVec2f:
        return sizeof(QeSFVec2f);
    case qeGEsfVec3f:
        return sizeof(QeSFVec3f);
    case qeGEsfColor:
        return sizeof(QeSFColor);
    case qeGEsfRotation:
        return sizeof(QeSFRotation);
    default:
        return 0;
    }
}

// A geometry node in a PROTO body takes the instance's values of its fields
// mapped with IS (a Sphere's radius, a Box's size) before its leaves are
// made from its record: the node types of geometry have no field setters to
// take them afterwards. Values of fixed size only; the class copies them.
void takeISValues(VpNodeList *node) {
    // The list lies in the record: none without one.
    const auto *list = node->vpRecord ? static_cast<const VpMFIS *>(node->isList) : nullptr;
    for (int32_t i = 0; list && i < list->count; ++i) {
        const VpSFIS &is = list->values[i];
        const std::size_t size = fixedSize(is.type);
        const void *value = size ? qePFisValue(is) : nullptr;
        if (!value || !is.fieldName) continue;
        VpFieldList field;
        qePFinitFieldList(&field);
        field.name = is.fieldName;
        // The size was chosen from the mapping's type, so a field of another type is passed over:
        // it would be filled with the wrong number of bytes.
        if (qePFsrhNode(node, &field) != 0 || field.type != is.type) continue;
        // The value belongs to the PROTO interface or instance and is const, so the setter gets a
        // writable, aligned copy on the stack.
        alignas(16) unsigned char copy[sizeof(QeSFRotation)];
        std::memcpy(copy, value, size);
        qePFsetFieldNode(node, &field, copy);
    }
}

int trvGeometryMW(VpNodeList *node, const VpGeometryTrv &how) {
    // Tested before anything is made, so a misplaced node leaves nothing to undo and the traverse
    // goes on with status 0.
    if (!how.anywhere && !qePFjudgeTravNode(node, "Shape", "geometry")) {
        qePFskipSubtree(node);
        return 0;
    }
    // The dialect is tested again because steps20 also brings VRML 1.0 nodes through here.
    if (node->dialect == qePEversion20) takeISValues(node);
    if (how.prepare)
        if (int status = how.prepare(node); status != 0) return status;
    newLeaves(node, how.name);
    // Also catches a failure to make the leaf, which newLeaves only reports.
    if (how.needsLeaf && !node->leafChain) {
        qePFskipSubtree(node);
        return 0;
    }
    if (int status = newObject(node); status != 0) return status;
    // Runs before the appearance and placement steps, so they see the object as this hook leaves
    // it.
    if (how.made) how.made(node);
    if (qePFsetQeDazuAppearance(node) != 0) reportFailed(how.name, "qePFsetQeDazuAppearance");
    qePFsetQeObjMatrix(node);
    qePFaddQeLeaf(node);
    return finish(node, how.name, qePFtrvRestMW(node));
}

} // namespace

int qePFtrvGeometry10(VpNodeList *node, const VpGeometryTrv &how) {
    if (how.prepare)
        if (int status = how.prepare(node); status != 0) return status;
    newLeaves(node, how.name);
    if (int status = newObject(node); status != 0) return status;
    if (how.made) how.made(node);
    int handler = qePFbehaviourSteps(node, how.name);
    qePFsetQeObjMatrix(node);
    qePFaddQeLeaf(node);
    return finish(node, how.name, qePFtrvRest10(node, handler));
}

namespace {

// The -1 for an unknown dialect makes qePFsetLeafParts drop the whole chain.
int setLeafTexture(const VpNodeList *node, QeTexture *texture) {
    if (node->dialect == qePEversion20) return qePFsetLeafTextureMW(texture);
    if (node->dialect == qePEversion10) return qePFsetQeTexture(texture);
    return -1;
}

} // namespace

void qePFskipSubtree(VpNodeList *node) {
    // For a node whose subtree ends at B, the traversal goes on at B's next; a node without
    // subtreeLast is followed by its own next.
    node->nextTraverse = node->subtreeLast ? node->subtreeLast->next : node->next;
}

VpNodeList *qePFresolveNode(VpNodeList *node) {
    // Follows one step only; a USE whose defNode is null comes back as itself.
    return node && node->kind == qePEnodeUSE && node->defNode ? node->defNode : node;
}

VpNodeList *qePFresolvedElementOfType(int type) {
    return qePFresolveNode(qePFgetCurrentElementOfType(type));
}

int qePFtrvGeometry(VpNodeList *node, const VpGeometryTrv &how) {
    if (node->dialect == qePEversion20 || (how.steps20 && node->dialect == qePEversion10))
        return trvGeometryMW(node, how);
    if (node->dialect == qePEversion10) return qePFtrvGeometry10(node, how);
    return -1;
}

void qePFplaceInOwnFrame(VpNodeList *node, const QeRotateTrans &frame) {
    QeObj *obj = node->qeObj;
    if (!obj) return;
    // One variable serves both transforms in turn: each is read, composed with the frame and
    // written back before the next is read.
    QeRotateTrans rt{};
    getQeObjWRT(&rt, obj);
    qeRTcomposeFrom(&frame, &rt);
    setQeObjWRT(obj, &rt);
    getQeObjRT(&rt, obj);
    qeRTcomposeFrom(&frame, &rt);
    setQeObjRT(obj, &rt);
}

int qePFsetLeafParts(VpNodeList *node, QeLeaf **chain) {
    int status = 0;
    for (QeLeaf *leaf = *chain; leaf && status == 0; leaf = leaf->next) {
        // The cast is unchecked, so the chain may hold shape leaves only.
        auto *shape = static_cast<QeShapeLeaf *>(leaf);
        status = setLeafTexture(node, shape->texture);
        if (status == 0) status = qePFsetLeafMaterial(shape->material, node->dialect);
    }
    if (status != 0) {
        // Deletes from the head, so leaves already filled go too.
        qeDeleteAllLeaf(*chain);
        *chain = nullptr;
    }
    return status;
}

int qePFtrvRestGeometry(VpNodeList *node, const char *name) {
    if (node->dialect != qePEversion20) return 0;
    if (!node->qeObj) {
        // Reported but answered with 0, so a missing object does not count as a failure.
        qePFprintError(name, "No created to QeObj.");
        return 0;
    }
    int status = qePFattachAppearanceToShape(node->qeObj);
    if (status != 0) qePFprintError(name, "Can not attach Appearance to Shape.");
    return status;
}

int qePFstoreValueField(const VpValueField *fields, std::size_t n, void *record,
                        const VpFieldList *field) {
    if (!record || !field->value) return -1;
    for (std::size_t i = 0; i < n; ++i) {
        if (fields[i].id != field->fieldId) continue;
        // The byte count comes from the table row, so the read value must be at least as large as
        // the record's member.
        std::memcpy(static_cast<char *>(record) + fields[i].at, field->value, fields[i].bytes);
        return 0;
    }
    return -1;
}

int qePFstoreKeywordField(const VpKeywordField *fields, std::size_t n, void *record,
                          const VpFieldList *field) {
    if (!record) return -1;
    for (std::size_t i = 0; i < n; ++i) {
        if (fields[i].id != field->fieldId) continue;
        auto *word = reinterpret_cast<uint32_t *>(static_cast<char *>(record) + fields[i].at);
        // The converter starts from the stored code, so one that leaves it alone keeps the old
        // keyword; the code is written back even when the converter fails.
        int code = static_cast<int>(*word);
        int status = fields[i].convert(static_cast<const char *>(field->value), &code);
        *word = static_cast<uint32_t>(code);
        return status;
    }
    return -1;
}

int qePFtrvPushElement(VpNodeList *node, int kind) {
    if (int status = qePFpushVpElement(kind, node); status != 0) return status;
    // Takes the plain next node, so unlike qePFskipSubtree it does not jump over the subtree.
    node->nextTraverse = node->next;
    return 0;
}

void qePFstoreSFNode(VpSFNode *dst, const VpSFNode &value) {
    // Storing the same node again must not free it, or the record would keep a pointer to a freed
    // node.
    if (dst->node != value.node) qePFfreeSFNode(dst);
    *dst = value;
}

bool qePFholdsNode(const VpSFNode &value) {
    return value.count > 0 && value.node;
}

const void *qePFisValue(const VpSFIS &is) {
    // Only these two kinds carry a value; event mappings give null.
    if (is.kind != qeGEkindExposedField && is.kind != qeGEkindField) return nullptr;
    const auto *decl = static_cast<const VpSFField *>(is.declaration);
    if (!decl) return nullptr;
    // With an interface default of 1 and an instance value of 3, a Sphere's mapped radius becomes
    // 3; without the instance value it becomes 1.
    return decl->instanceValue ? decl->instanceValue : decl->value;
}

// The Dazu_Appearance in force marks what was just built for the node.
int qePFsetQeDazuAppearance(VpNodeList *node) {
    return qePFsetDazu_AppearanceToQeObj(node);
}
