// rfshape.cpp: the shared finishing steps of the shape builders.
#include "rfshape.h"

#include "message.h"
#include "qeobj.h"
#include "rfcamera.h"
#include "vrml.h"

int qeRwAddClumpToScene(QeWorld *world, RwClump *clump) {
    RwScene *scene = qeRwGetScene(world);
    if (!scene) return -1;
    if (RwAddClumpToScene(scene, clump)) return 0;
    qeFatalError("%s : %s", "qeRwAddClumpToScene()", "cannot add the clump to the scene");
    return -1;
}

// Marks only what lies below obj, never obj itself, and clears no flag. A null child object is
// skipped.
void qeRwMarkBillboardChildren(QeObj *obj) {
    // The shape object turns as a whole; what lies below it turns with it.
    for (QeObjCell *c = obj->child.head; c; c = c->next) {
        if (!c->obj) continue;
        if (c->obj->leaf)
            c->obj->obj_flags |= QE_OBJ_SPRITE;
        else
            qeRwMarkBillboardChildren(c->obj);
    }
}

void qeRwSetBillboardClumpHints(RwClump *clump, QeObj *obj) {
    // The flag is read once, at this call: marking the object later does not reach a clump already
    // built, and an unmarked object leaves the clump's hints as they were.
    if (obj->obj_flags & QE_OBJ_SPRITE) RwSetClumpHints(clump, RW_HINT_BILLBOARD);
}

std::string qeRwShapeWords(const QeObj *obj) {
    const char *type = qeGFgetVrmlTypeName(obj->node.vrmlType);
    std::string words = type && *type ? type : "shape";
    if (obj->line > 0) words += " at line " + std::to_string(obj->line);
    return words;
}

void qeRwBuildRefused(const char *name, const char *text) {
    // The choice rests on the renderer's last error, so call this right after the refused call,
    // before another one can replace that error.
    if (RwGetError() == RW_ERR_NO_MEMORY)
        qeFatalError("%s : %s", name, text);
    else
        qeLogWarning("%s : %s", name, text);
}

int qeRwTagClump(RwClump *clump, QeLeaf *leaf, QeObj *obj, const char *name) {
    // The tag holds the leaf's address as an integer; qeRwSphereTexturizeClump() casts it back to
    // reach the texture transform, so the leaf must still exist then.
    if (!RwSetClumpTag(clump, reinterpret_cast<std::intptr_t>(leaf))) {
        qeFatalError("%s : %s", name, "cannot set tag to clump");
        return -1;
    }
    if (!RwSetClumpData(clump, obj)) {
        qeFatalError("%s : %s", name, "cannot set data to clump");
        return -1;
    }
    return 0;
}

int qeRwShowClump(RwClump *clump, QeObj *obj, const char *name, const char *addFail) {
    RwScene *scene = qeRwGetScene(obj->node.world);
    if (!scene) return -1;
    if (!RwAddClumpToScene(scene, clump)) {
        qeFatalError("%s : %s", name, addFail);
        return -1;
    }
    // Hiding comes after the clump has joined the scene, and a hidden object still counts as
    // success.
    if (!(obj->obj_flags & QE_OBJ_VISIBLE)) qeRwSetClumpState(clump, 0);
    qeRwSetBillboardClumpHints(clump, obj);
    return 0;
}
