// raypick.cpp: the nearest object along a ray, over the object tree with
// its boxes as the cull.
#include "raypick.h"

#include "intersect.h"
#include "intersectshape.h"
#include "objchoice.h"
#include "objext.h"
#include "objtrans.h"
#include "qeassert.h"
#include "qeobj.h"
#include "toptree.h"
#include "vrml.h"
#include "world.h"

#include <vector>

namespace {

// What one walk carries: the ray and the nearest hit so far.
struct Walk {
    const QeSFVec3f *p0, *p1; // the ray
    float *best;              // nearest parameter, -1.0 none
    QeObj **outObj;           // object hit
    QeLeaf **outLeaf;         // leaf hit, null for a box
    int *outIndex;            // segment or point hit
    QeSFVec3f *hit;           // hit point, world coordinates
};

// Whether a box met at t may still hold a nearer hit.
bool nearer(float t, float best) {
    return best == -1.0f || t < best;
}

// A Collision's given box: false when the ray misses it or meets it only
// beyond the best; true without a given box.
bool collisionBoxPasses(QeObj *obj, const QeExtCollision &ext, const Walk &w) {
    const QeSFVec3f &c = ext.bboxCenter, &s = ext.bboxSize;
    if (s.x < 0 || s.y < 0 || s.z < 0) return true;
    const QeSFVec3f min{c.x - s.x / 2, c.y - s.y / 2, c.z - s.z / 2};
    const QeSFVec3f max{c.x + s.x / 2, c.y + s.y / 2, c.z + s.z / 2};
    QeRotateTrans wrt;
    getQeObjWRT(&wrt, obj);
    float t = *w.best;
    return qeIntersectLineAndBox(w.p0, w.p1, &t, &wrt, &min, &max, nullptr) && nearer(t, *w.best);
}

void walk(QeObj *obj, const Walk &w);

void walkChildren(QeObj *obj, const Walk &w) {
    const int type = obj->node.vrmlType;
    if (type == qeGEvrmlSwitch || type == qeGEvrmlLOD) {
        if (!obj->child.head) return;
        const int choice = qeGetSwitchObjNo(obj);
        if (!(obj->node.versionType == 2 && choice == QE_CHOICE_ALL_V1)) {
            if (choice < 0) return;
            if (QeObj *shown = qeGetSwitchObjByNo(obj, choice)) walk(shown, w);
            return;
        }
    }
    for (QeObjCell *c = obj->child.head; QeObj *child = qeNextQeObjInList(&c);)
        walk(child, w);
}

void walk(QeObj *obj, const Walk &w) {
    if (!(obj->obj_flags & QE_OBJ_COLLISION)) return;
    if (obj->node.world && obj == obj->node.world->personRoot) return;
    if (obj->node.vrmlType == qeGEvrmlCollision) {
        if (auto *ext = static_cast<QeExtCollision *>(qeGetObjExtension(obj, QE_EXT_COLLISION))) {
            if (!collisionBoxPasses(obj, *ext, w)) return;
            if (ext->proxy) {
                walk(ext->proxy, w);
                return;
            }
        }
    }
    float boxT = *w.best;
    QeSFVec3f boxPoint;
    if (!qeIntersectLineAndQeObjBox(w.p0, w.p1, &boxT, obj, &boxPoint) || !nearer(boxT, *w.best))
        return;
    if (obj->child.head) {
        walkChildren(obj, w);
        return;
    }
    if (!obj->leaf) {
        *w.outObj = obj;
        *w.outLeaf = nullptr;
        *w.outIndex = 0;
        *w.best = boxT;
        *w.hit = boxPoint;
        return;
    }
    if (qeIntersectLineAndLeafObj(w.p0, w.p1, w.best, obj, w.outLeaf, w.outIndex, w.hit))
        *w.outObj = obj;
}

} // namespace

void qeIntersectLineAndObjTree(QeObj *obj, const QeSFVec3f *p0, const QeSFVec3f *p1, float *best,
                               QeObj **outObj, QeLeaf **outLeaf, int *outIndex, QeSFVec3f *hit) {
    QE_ASSERT(best && outObj && outLeaf && outIndex && hit);
    if (!obj) return;
    qeTopTreeNoteVisit();
    walk(obj, Walk{p0, p1, best, outObj, outLeaf, outIndex, hit});
}

QeObj *qeIntersectLineAndTopObjs(QeWorld *world, const QeSFVec3f *p0, const QeSFVec3f *p1,
                                 float *best, QeLeaf **outLeaf, int *outIndex, QeSFVec3f *hit) {
    QE_ASSERT(outLeaf && outIndex && hit);
    float nearest = best ? *best : -1.0f;
    QeObj *found = nullptr;
    QeLeaf *leaf = nullptr;
    int index = 0;
    QeSFVec3f point{};
    std::vector<QeObj *> reached; // the top objects whose boxes the ray meets
    qeTopObjsAlongRay(world, p0, p1, nearest, &reached);
    for (QeObj *obj : reached)
        qeIntersectLineAndObjTree(obj, p0, p1, &nearest, &found, &leaf, &index, &point);
    if (!found) return nullptr;
    if (best) *best = nearest;
    *outLeaf = leaf;
    *outIndex = index;
    *hit = point;
    return found;
}
