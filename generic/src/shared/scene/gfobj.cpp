// gfobj.cpp: scene objects as node records: init, clear, copy, deep copy of
// subtrees and adding a subtree to a world.
#include "gfobj.h"

#include "evhandler.h"
#include "message.h"
#include "nodename.h"
#include "objext.h"
#include "objseam.h"
#include "qealloc.h"
#include "qert.h"
#include "vrml.h"
#include "world.h"

namespace {

// What a copy never inherits: the caches, the renderer's state and the sensor
// bit, which qeAddChild sets again for the copy's own children.
constexpr uint32_t kNotCopiedFlags = QE_OBJ_LOCAL_BOX_VALID | QE_OBJ_WORLD_BOX_VALID |
                                     QE_OBJ_WRT_VALID | QE_OBJ_RENDERED | QE_OBJ_HAS_SENSOR |
                                     QE_OBJ_SPRITE;

// Frees the cells of the child list, not the children.
void dropChildCells(QeObj *obj) {
    // The head moves on before the cell is freed, so c->next is never read from freed memory.
    while (QeObjCell *c = obj->child.head) {
        obj->child.head = c->next;
        qeFree(c);
    }
    obj->child.tail = nullptr;
}

// The matrices and the bounding cube come over as values, but kNotCopiedFlags strips the bits that
// call them valid.
void copyTransform(QeObj *dst, const QeObj *src) {
    dst->translation = src->translation;
    dst->rotation = src->rotation;
    dst->scale = src->scale;
    dst->scaleOrientation = src->scaleOrientation;
    dst->center = src->center;
    dst->worldRT = src->worldRT;
    dst->localRT = src->localRT;
    dst->boundingCube = src->boundingCube;
}

// Pauses (or restarts) the movies of objects that have leaves; the movie
// code decides whether the first leaf is a shape with a movie.
void forMovies(QeObj *dst, const QeObj *src, void (*fn)(QeObj *)) {
    // A freshly made copy has no leaf yet, so for qeGFnewCopyQeObj only the source's movie is
    // touched.
    if (src->leaf) fn(const_cast<QeObj *>(src));
    if (dst->leaf) fn(dst);
}

// Takes the half-built copy, or null when not even the record could be made. A null return lets
// each caller fail in one statement, and since every level of the recursion passes here, a failure
// two levels below the root logs the message three times.
QeObj *failDeepCopy(QeObj *partial) {
    qeLogWarning("%s : fail to copy a QeObj recursively.", "qeGFnewCopyQeObjWithChildrenAndLeaves");
    qeGFdeleteQeObjWithChildrenAndLeaves(partial);
    return nullptr;
}

// Returns nothing on purpose: a clash (-1) or a failure (-5) is logged and the object still joins
// the world.
void registerDefName(QeObj *obj) {
    const char *name = obj->node.comment[1];
    switch (qeGFregisterNodeName(&obj->node)) {
    case -1:
        qeLogWarning("%s : the DEF name '%s' is already in use.", "qeGFaddQeObjToWorld", name);
        break;
    case -5:
        qeLogWarning("%s : fail to register the DEF name '%s'.", "qeGFaddQeObjToWorld", name);
        break;
    default:
        break;
    }
}

} // namespace

QeObj *qeGFnewQeObj(int vrmlType, const char *typeName) {
    auto *obj = qeNew<QeObj>();
    if (!obj) {
        qeLogWarning("%s : can not allocate memory.", "qeGFnewQeObj");
        return nullptr;
    }
    if (qeGFinitQeObj(obj, vrmlType, typeName) != 0) {
        qeGFdeleteQeObj(obj);
        return nullptr;
    }
    return obj;
}

int qeGFinitQeObj(QeObj *obj, int vrmlType, const char *typeName) {
    // The head comes first because it alone can fail; the object's own fields are then set without
    // allocating.
    if (qeGFinitQeNode(&obj->node, vrmlType, typeName) != 0) return -1;
    return qeGFinitQeObjFields(obj);
}

int qeGFinitQeObjFields(QeObj *obj) {
    obj->parent = nullptr;
    obj->child = {};
    obj->translation = {0, 0, 0};
    // An axis along z with angle 0, so no turn; scaleOrientation starts the same way.
    obj->rotation = {0, 0, 1, 0};
    obj->scale = {1, 1, 1};
    obj->scaleOrientation = {0, 0, 1, 0};
    obj->center = {0, 0, 0};
    qeRTidentity(&obj->worldRT);
    qeRTidentity(&obj->localRT);
    obj->carriedWord = 0;
    obj->qeEventHandlerList = nullptr;
    obj->eventHandlerMask = 0;
    obj->carriedMinusOne = -1;
    obj->leaf = nullptr;
    obj->lastLeaf = nullptr;
    obj->boundingCube = {};
    obj->extensions = nullptr;
    for (QeNode *&slot : obj->attrNodes)
        slot = nullptr;
    obj->sharedBinding = nullptr;
    obj->obj_flags = QE_OBJ_INITIAL_FLAGS;
    obj->rendering = nullptr;
    obj->frameHost = nullptr;
    obj->line = 0;
    obj->topCell = nullptr;
    return 0;
}

int qeGFdeleteQeObj(QeObj *obj) {
    if (!obj) return 0;
    const int status = qeGFclearQeObj(obj);
    qeFree(obj);
    return status;
}

int qeGFclearQeObj(QeObj *obj) {
    const QeObjSeam &seam = qeObjSeam();
    // Kept from the start, since the head that holds it is cleared last but the LOD array is still
    // needed on the way.
    QeWorld *world = obj->node.world;
    int result = 0;
    qeForgetQeObjId(obj);
    obj->parent = nullptr;
    obj->frameHost = nullptr;
    dropChildCells(obj);
    qeRTidentity(&obj->worldRT);
    qeRTidentity(&obj->localRT);
    obj->scale = {1, 1, 1};
    obj->leaf = nullptr;
    obj->lastLeaf = nullptr;
    obj->boundingCube = {};
    // A failure is only remembered in result; the remaining steps still run, because
    // qeGFdeleteQeObj frees the record whatever the status.
    if (deleteQeObjExtensions(obj) != 0) result = -1;
    // Zero, not QE_OBJ_INITIAL_FLAGS, and carriedMinusOne below becomes 0, not -1: a cleared
    // object is not in the state of a new one.
    obj->obj_flags = 0;
    qeForgetEventHandlerObj(obj);
    qeDeleteAllEventHandlers(obj);
    obj->carriedWord = 0;
    obj->carriedMinusOne = 0;
    seam.removeTimeOutHandlersOfObj(obj);
    if (obj->node.vrmlType == qeGEvrmlLOD && world) qeRemoveQeObjFromQeMFObj(&world->lodObjs, obj);
    seam.labelWinDeleteObjLabels(obj);
    if (seam.removeObjFromTransferedObjList(obj) != 0) result = -1;
    // Last, because the steps above still work with an object whose head is whole; the LOD test,
    // for one, reads vrmlType from it.
    if (qeGFclearQeNode(&obj->node) != 0) result = -1;
    return result;
}

int qeGFcopyQeObj(QeObj *dst, const QeObj *src) {
    // The one step that can make the copy fail, so it stands before the movies are paused; after
    // it no path leaves without the second forMovies call.
    if (qeGFcopyQeNode(&dst->node, &src->node) != 0) return -1;
    forMovies(dst, src, qeObjSeam().pause3DMovie);
    // The copy carries the id value but no hash entry; an entry of its own
    // would otherwise be left naming it under its old id.
    qeForgetQeObjId(dst);
    dst->id = src->id;
    copyTransform(dst, src);
    allocAndCopyQeObjExtensions(dst, src);
    for (int slot = 0; slot < QE_OBJ_ATTR_SLOTS; ++slot)
        dst->attrNodes[slot] = src->attrNodes[slot];
    // Replaces dst's flags rather than adding to them: a source with QE_OBJ_MOBILE and
    // QE_OBJ_RENDERED gives a copy with QE_OBJ_MOBILE alone, whatever dst had before.
    dst->obj_flags = src->obj_flags & ~kNotCopiedFlags;
    dst->rendering = nullptr;
    dst->carriedWord = src->carriedWord;
    dst->carriedMinusOne = src->carriedMinusOne;
    dst->line = src->line;
    // Handlers stay with the source; the message tells that the copy will not react as the source
    // does.
    if (src->qeEventHandlerList) qeLogWarning("qeGFcopyQeObj : qeEventHandlerList is NOT NULL?");
    forMovies(dst, src, qeObjSeam().setObjTextureMovie);
    return 0;
}

int qeGFshallowCopyQeObj(QeObj *dst, const QeObj *src) {
    return qeGFshallowCopyQeNode(&dst->node, &src->node);
}

QeObj *qeGFnewCopyQeObj(const QeObj *src) {
    QeObj *copy = qeGFnewQeObj(src->node.vrmlType, src->node.typeName);
    if (copy && qeGFcopyQeObj(copy, src) != 0) {
        qeGFdeleteQeObj(copy);
        return nullptr;
    }
    return copy;
}

// Works depth first: the record, then each child's complete subtree, then the object's own leaves.
// Every finished child hangs on the copy at once, so a later failure can drop everything through
// the copy.
QeObj *qeGFnewCopyQeObjWithChildrenAndLeaves(const QeObj *src) {
    QeObj *copy = qeGFnewCopyQeObj(src);
    if (!copy) return failDeepCopy(nullptr);
    for (const QeObjCell *c = src->child.head; c; c = c->next) {
        QeObj *child = c->obj ? qeGFnewCopyQeObjWithChildrenAndLeaves(c->obj) : nullptr;
        // An empty cell in the source counts as a failure too, not as a child to skip.
        if (!child) return failDeepCopy(copy);
        if (qeAddChild(copy, child) != 0) {
            // The child is not linked to the copy yet, so deleting the copy would not reach it.
            qeGFdeleteQeObjWithChildrenAndLeaves(child);
            return failDeepCopy(copy);
        }
    }
    if (qeObjSeam().copyLeaves(copy, src) != 0) return failDeepCopy(copy);
    return copy;
}

int qeGFdeleteQeObjWithChildrenAndLeaves(QeObj *obj) {
    if (!obj) return 0;
    while (QeObjCell *c = obj->child.head) {
        // The cell is unlinked only after its child was deleted, so on -1 the cells not yet
        // reached are still in the list.
        if (!c->obj || qeGFdeleteQeObjWithChildrenAndLeaves(c->obj) != 0) return -1;
        obj->child.head = c->next;
        if (!c->next) obj->child.tail = nullptr;
        qeFree(c);
    }
    // Must come before qeGFdeleteQeObj, whose clear only sets leaf and lastLeaf to null and would
    // lose the leaves.
    if (qeObjSeam().deleteLeavesByType(obj) != 0) return -1;
    return qeGFdeleteQeObj(obj);
}

int qeGFaddQeObjToWorld(QeObj *obj, QeWorld *world) {
    // Done while node.world still names the old world; the next line replaces it.
    qeForgetQeObjId(obj);
    obj->node.world = world;
    registerDefName(obj);
    // The parent registers before its children, and siblings follow in list order. When two
    // objects of the subtree carry the same name, the first one reached keeps it and the later one
    // is reported.
    for (QeObjCell *c = obj->child.head; QeObj *child = qeNextQeObjInList(&c);)
        if (int status = qeGFaddQeObjToWorld(child, world); status != 0) return status;
    return 0;
}
