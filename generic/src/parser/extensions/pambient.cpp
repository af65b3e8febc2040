// pambient.cpp: the AmbientSound node module.
#include "pambient.h"

#include "pfurl.h"
#include "pnode.h"
#include "qeobj.h"
#include "soundleaf.h"
#include "vrml.h"

#include <cstddef>

namespace {

// Reads an AmbientSound node into a record and turns that record into an object with a box and,
// when its file can be had, a sound leaf. Field values are stored in the record first; the
// traversal then runs the VRML 1.0 geometry steps, in which the leaf is built from the record and
// the rest step sets the box and lists the object. The leaf has to be on the object before the
// rest step, which decides by it whether to list the object.
constexpr auto row = qePFfieldRow;
constexpr QePFfieldKind k10 = qePEkindField10;
const VpFieldTable kTable[] = {
    row(k10, qeGEsfString, qeGEfieldFilename, "filename"),
    row(k10, qeGEsfVec3f, qeGEfieldBboxSize, "bboxSize"),
    row(k10, qeGEsfVec3f, qeGEfieldBboxCenter, "bboxCenter"),
    row(k10, qeGEsfBool, qeGEfieldAutoPlay, "autoPlay"),
    row(k10, qeGEsfBool, qeGEfieldLoop, "loop"),
    qePFfieldTableEnd,
};

// The filename has no row here: it is an owned string whose old value must be freed, so the field
// setter handles it before it turns to this table.
const VpValueField kValues[] = {
    {qeGEfieldBboxSize, offsetof(VpAmbientSound, bboxSize), sizeof(QeSFVec3f)},
    {qeGEfieldBboxCenter, offsetof(VpAmbientSound, bboxCenter), sizeof(QeSFVec3f)},
    {qeGEfieldAutoPlay, offsetof(VpAmbientSound, autoPlay), sizeof(QeSFBool)},
    {qeGEfieldLoop, offsetof(VpAmbientSound, loop), sizeof(QeSFBool)},
};

// Sets just the two switches; the null filename and zero vectors rely on qeNew giving cleared
// memory.
void *qePFnewAmbientSound() {
    auto *r = qeNew<VpAmbientSound>();
    if (!r) {
        qePFprintError("qePFnewAmbientSound", "cannot allocate memory for %s.", "VpAmbientSound");
        return nullptr;
    }
    r->autoPlay = 1;
    r->loop = 1;
    return r;
}

void qePFdeleteAmbientSound(void *record) {
    auto *r = static_cast<VpAmbientSound *>(record);
    if (!r) return;
    qeFree(r->filename);
    qeFree(r);
}

int qePFsetFieldAmbientSound(VpNodeList *node, VpFieldList *field) {
    auto *r = static_cast<VpAmbientSound *>(node->vpRecord);
    if (!r) return -1;
    if (field->fieldId == qeGEfieldFilename) {
        // A repeated filename field replaces the earlier string, so that one is freed before the
        // record takes over the new one.
        qeFree(r->filename);
        r->filename = static_cast<char *>(field->value);
        return 0;
    }
    return qePFstoreValueField(kValues, r, field);
}

// The node's record; a USE reads the record of the node it names.
const VpAmbientSound *recordOf(VpNodeList *node) {
    VpNodeList *n = qePFresolveNode(node);
    return n ? static_cast<const VpAmbientSound *>(n->vpRecord) : nullptr;
}

int qePFnewLeafAmbientSound(VpNodeList *node) {
    const char *name = "qePFnewLeafAmbientSound";
    const VpAmbientSound *r = recordOf(node);
    if (!r) return 0;
    QeSoundLeaf *leaf = qeNewSoundLeaf();
    if (!leaf) {
        qePFprintError(name, "qeNewSoundLeaf( ) failed.");
        return -5;
    }
    leaf->url = qePFwwwLoadFile(r->filename);
    if (!leaf->url) {
        qePFprintError(name, "qePFwwwLoadFile( ) failed.");
        qeDeleteSoundLeaf(leaf); // on no object yet: no list to leave
        return -1;
    }
    leaf->autoPlay = r->autoPlay;
    leaf->loop = r->loop;
    // Reached only once the URL is held, so a failed load leaves the node without a leaf.
    node->leafChain = leaf;
    return 0;
}

int qePFtrvRestAmbientSound(VpNodeList *node) {
    const VpAmbientSound *r = recordOf(node);
    QeObj *obj = node->qeObj;
    if (!r || !obj) return 0;
    QeBoundingCube &box = obj->boundingCube;
    const QeSFVec3f &c = r->bboxCenter;
    const QeSFVec3f &s = r->bboxSize;
    // Centre plus or minus half the size on each axis: centre 1 2 3 with size 2 4 6 gives 0 0 0 to
    // 2 4 6.
    box.local_min = QeSFVec3f{static_cast<float>(c.x - s.x / 2.0),
                              static_cast<float>(c.y - s.y / 2.0),
                              static_cast<float>(c.z - s.z / 2.0)};
    box.local_max = QeSFVec3f{static_cast<float>(c.x + s.x / 2.0),
                              static_cast<float>(c.y + s.y / 2.0),
                              static_cast<float>(c.z + s.z / 2.0)};
    // Set before the leaf is looked at, so an object without sound still has a valid box.
    obj->obj_flags |= QE_OBJ_LOCAL_BOX_VALID | QE_OBJ_HAS_BOX;
    // A sound whose file could not be had has no leaf, and nothing to play.
    if (!qeIsSoundLeaf(obj->leaf)) return 0;
    int status = qeAddSoundObj(obj->node.world, obj);
    if (status != 0) qePFprintError("qePFtrvRestAmbientSound", "qeAddSoundObj( ) failed.");
    return status;
}

// A VRML 1.0 extension: the VRML 1.0 steps whatever the file, anywhere.
int qePFtrvAmbientSound(VpNodeList *node) {
    return qePFtrvGeometry10(node, VpGeometryTrv{nullptr, "qePFtrvAmbientSound", true});
}

} // namespace

const VpNodeClass qePFnodeClassAmbientSound = {
    qePFnewAmbientSound,     qePFdeleteAmbientSound,  qePFsetFieldAmbientSound,
    qePFsearchTable<kTable>, qePFtrvAmbientSound,     qePFnewLeafAmbientSound,
    nullptr,                 qePFtrvRestAmbientSound, qePFtableOf<kTable>,
};
