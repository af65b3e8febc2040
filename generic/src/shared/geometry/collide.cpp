// collide.cpp: oriented box overlap by corners and edges, and the collision
// search over the object tree.
#include "collide.h"

#include "boundcube.h"
#include "evhandler.h"
#include "intersect.h"
#include "message.h"
#include "objext.h"
#include "objtrans.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "qert.h"
#include "toptree.h"
#include "vrml.h"
#include "world.h"

#include <vector>

const int qeBoxEdges[12][2] = {{0, 4}, {1, 5}, {2, 6}, {3, 7}, {0, 1}, {2, 3},
                               {4, 5}, {6, 7}, {0, 2}, {4, 6}, {1, 3}, {5, 7}};

namespace {

constexpr float kEps = float(QE_HIT_EPS);

bool inBox(const QeSFVec3f &p, const QeSFVec3f &min, const QeSFVec3f &max) {
    return min.x - kEps < p.x && p.x < max.x + kEps && min.y - kEps < p.y && p.y < max.y + kEps &&
           min.z - kEps < p.z && p.z < max.z + kEps;
}

// A box and the frame it lies in.
struct FramedBox {
    QeRotateTrans rt; // box frame to world
    QeSFVec3f min, max;
};

// The object's local box in its world frame; false without a box.
bool framedBoxOf(QeObj *obj, FramedBox *out) {
    QeBoundingCube *c = qeGetBoundingCube(obj);
    if (!c) return false;
    getQeObjWRT(&out->rt, obj);
    out->min = c->local_min;
    out->max = c->local_max;
    return true;
}

// A Collision object's given box, false when none is given (a negative size).
bool givenBoxOf(QeObj *obj, const QeExtCollision &ext, FramedBox *out) {
    const QeSFVec3f &c = ext.bboxCenter, &s = ext.bboxSize;
    if (s.x < 0 || s.y < 0 || s.z < 0) return false;
    getQeObjWRT(&out->rt, obj);
    out->min = {c.x - s.x / 2, c.y - s.y / 2, c.z - s.z / 2};
    out->max = {c.x + s.x / 2, c.y + s.y / 2, c.z + s.z / 2};
    return true;
}

int boxesOverlap(const FramedBox &a, const FramedBox &b) {
    return qeIntersectBoxAndBox(&a.rt, &a.min, &a.max, &b.rt, &b.min, &b.max);
}

// The face test: an edge of me's box, in world coordinates, crossing a face
// of you's face chain. Another kind of first leaf never collides.
int faceTest(QeObj *me, QeObj *you) {
    if (!you->leaf || you->leaf->type != QE_LEAF_FACE) return 0;
    FramedBox box;
    if (!framedBoxOf(me, &box)) return 0;
    QeSFVec3f local[8], world[8];
    qeGetBoxCorners(&box.min, &box.max, local);
    for (int k = 0; k < 8; ++k)
        qeRTtransformPoint(&box.rt, &local[k], &world[k]);
    QeRotateTrans youRt;
    getQeObjWRT(&youRt, you);
    for (const auto &e : qeBoxEdges) {
        float best = 1.0f;
        if (qeIntersectLineAndFaceLeaf(&world[e[0]], &world[e[1]], &best, you->leaf, &youRt,
                                       nullptr, nullptr))
            return 1;
    }
    return 0;
}

// A Collision's proxy (and its subtree) standing for the Collision.
int proxyTest(QeObj *me, QeObj *proxy) {
    if (!qeIntersectQeObjBoxes(me, proxy)) return 0;
    if (proxy->leaf) return faceTest(me, proxy);
    if (!proxy->child.head) return 1;
    for (QeObjCell *c = proxy->child.head; QeObj *child = qeNextQeObjInList(&c);)
        if (proxyTest(me, child)) return 1;
    return 0;
}

// Whether me reaches you (which takes part in collision tests).
int objectTest(QeObj *me, QeObj *you) {
    if (you->node.vrmlType == qeGEvrmlCollision) {
        if (auto *ext = static_cast<QeExtCollision *>(qeGetObjExtension(you, QE_EXT_COLLISION))) {
            FramedBox given, mine;
            const bool hasGiven = givenBoxOf(you, *ext, &given);
            if (hasGiven && !(framedBoxOf(me, &mine) && boxesOverlap(mine, given))) return 0;
            if (ext->proxy) return proxyTest(me, ext->proxy);
            return hasGiven ? 1 : qeIntersectQeObjBoxes(me, you);
        }
    }
    if (!qeIntersectQeObjBoxes(me, you)) return 0;
    if (!you->leaf) return 1;
    return faceTest(me, you);
}

// Settings of one search.
struct Search {
    int notifySelf, notifyOther; // whose handlers hear of a collision
    int *stop;                   // the stop flag
};

// me against you's subtree.
int treeStep(QeObj *me, QeObj *you, const Search &s) {
    if (you->obj_flags & QE_OBJ_COLLISION) {
        if (objectTest(me, you) != 1) return 0;
    } else if (!you->child.head) {
        return 0; // an object out of collision tests, with nothing below it to test
    }
    if (!you->child.head) return qeEvalCollisionObjs(me, you, s.notifySelf, s.notifyOther, s.stop);
    for (QeObjCell *c = you->child.head; QeObj *child = qeNextQeObjInList(&c);) {
        if (int r = treeStep(me, child, s)) return r;
        if (*s.stop) return 0;
    }
    return 0;
}

// A top object me against another top object you: me itself, then (after a
// solid collision of me, or when me is out of the tests) its children.
int topPairStep(QeObj *me, QeObj *you, const Search &s) {
    if (me->obj_flags & QE_OBJ_COLLISION) {
        if (int r = treeStep(me, you, s)) return r;
        if (!*s.stop) return 0;
    }
    for (QeObjCell *c = me->child.head; QeObj *child = qeNextQeObjInList(&c);) {
        if (child == you) continue;
        if (int r = treeStep(child, you, s)) return r;
        if (*s.stop) return 0;
    }
    return 0;
}

QeObj *topAncestor(QeObj *obj) {
    while (obj->parent)
        obj = obj->parent;
    return obj;
}

} // namespace

void qeGetBoxCorners(const QeSFVec3f *min, const QeSFVec3f *max, QeSFVec3f corners[8]) {
    for (int k = 0; k < 8; ++k)
        corners[k] = {(k & 1) ? max->x : min->x, (k & 2) ? max->y : min->y,
                      (k & 4) ? max->z : min->z};
}

// ---- boxes ----

int qeIntersectOuterBoxes(QeObj *a, QeObj *b) {
    QeBoundingCube *ca = qeGetBoundingCubeChecked(a);
    QeBoundingCube *cb = qeGetBoundingCubeChecked(b);
    if (!ca || !cb) return 0;
    const float amin[3] = {ca->p_local_min.x, ca->p_local_min.y, ca->p_local_min.z};
    const float amax[3] = {ca->p_local_max.x, ca->p_local_max.y, ca->p_local_max.z};
    const float bmin[3] = {cb->p_local_min.x, cb->p_local_min.y, cb->p_local_min.z};
    const float bmax[3] = {cb->p_local_max.x, cb->p_local_max.y, cb->p_local_max.z};
    for (int i = 0; i < 3; ++i)
        if (amax[i] + kEps <= bmin[i] || bmax[i] <= amin[i] - kEps) return 0;
    return 1;
}

int qeIntersectBoxInFrame(const QeRotateTrans *rel, const QeSFVec3f *minA, const QeSFVec3f *maxA,
                          const QeSFVec3f *minB, const QeSFVec3f *maxB) {
    QeSFVec3f local[8], c[8];
    qeGetBoxCorners(minA, maxA, local);
    for (int k = 0; k < 8; ++k) {
        qeRTtransformPoint(rel, &local[k], &c[k]);
        if (inBox(c[k], *minB, *maxB)) return 1;
    }
    for (const auto &e : qeBoxEdges) {
        float best = 1.0f;
        if (qeIntersectLineAndBoxFaces(&c[e[0]], &c[e[1]], &best, minB, maxB, nullptr)) return 1;
    }
    return 0;
}

int qeIntersectBoxAndBox(const QeRotateTrans *a, const QeSFVec3f *minA, const QeSFVec3f *maxA,
                         const QeRotateTrans *b, const QeSFVec3f *minB, const QeSFVec3f *maxB) {
    QeRotateTrans invB, rel, back;
    if (qeRTinvert(b, &invB) != 0) return 0;
    qeRTcompose(&invB, a, &rel); // A's frame, then into B's
    if (qeIntersectBoxInFrame(&rel, minA, maxA, minB, maxB)) return 1;
    if (qeRTinvert(&rel, &back) != 0) return 0;
    return qeIntersectBoxInFrame(&back, minB, maxB, minA, maxA);
}

int qeIntersectQeObjBoxes(QeObj *a, QeObj *b) {
    FramedBox fa, fb;
    if (!framedBoxOf(a, &fa) || !framedBoxOf(b, &fb)) return 0;
    return boxesOverlap(fa, fb);
}

int qeIntersectBoxAndQeObj(const QeRotateTrans *rt, const QeSFVec3f *min, const QeSFVec3f *max,
                           QeObj *obj) {
    FramedBox fb;
    if (!framedBoxOf(obj, &fb)) return 0;
    return qeIntersectBoxAndBox(rt, min, max, &fb.rt, &fb.min, &fb.max);
}

// ---- collision ----

namespace {

thread_local std::vector<QeCollisionNotice> *gathering = nullptr; // see qeGatherCollisions

// Tells obj's handlers of its collision with other, or keeps it for later.
int tell(QeObj *obj, QeObj *other) {
    if (gathering) {
        gathering->push_back({obj, other});
        return 0;
    }
    QeObjEvent event{};
    event.kind = QE_EVENT_COLLISION;
    event.args[0] = reinterpret_cast<uintptr_t>(other);
    return qeCallEventHandler(obj, &event);
}

} // namespace

void qeGatherCollisions(std::vector<QeCollisionNotice> *list) {
    gathering = list;
}

int qeTellCollisions(const std::vector<QeCollisionNotice> &list) {
    for (const QeCollisionNotice &n : list)
        if (int r = tell(n.obj, n.other)) return r;
    return 0;
}

int qeEvalCollisionObjs(QeObj *me, QeObj *you, int notifySelf, int notifyOther, int *stop) {
    *stop = 0;
    if (!(me->obj_flags & QE_OBJ_SOLID) || !(you->obj_flags & QE_OBJ_SOLID)) return 0;
    *stop = 1;
    if (notifySelf == 1)
        if (int r = tell(me, you)) return r;
    return notifyOther == 1 ? tell(you, me) : 0;
}

int qeCollideObjWithWorld(QeObj *me, int notifySelf, int notifyOther, int *stop) {
    *stop = 0;
    QeWorld *world = me ? me->node.world : nullptr;
    if (!world) return 0;
    const Search s{notifySelf, notifyOther, stop};
    if (me->parent == nullptr) {
        // A top object meets only the top objects whose boxes its box meets.
        const QeBoundingCube *box = qeGetBoundingCube(me);
        if (!box) return 0;
        const QeSFVec3f &lo = box->p_local_min, &hi = box->p_local_max;
        const QeSFVec3f min{lo.x - kEps, lo.y - kEps, lo.z - kEps};
        const QeSFVec3f max{hi.x + kEps, hi.y + kEps, hi.z + kEps};
        std::vector<QeObj *> near;
        qeTopObjsMeetingBox(world, &min, &max, &near);
        for (QeObj *you : near) {
            qeTopTreeNoteVisit();
            if (you == me || !qeIntersectOuterBoxes(me, you)) continue;
            if (int r = topPairStep(me, you, s)) return r;
            if (*stop) return 0;
        }
        return 0;
    }
    if (!(me->obj_flags & QE_OBJ_COLLISION)) return 0;
    QeObj *own = topAncestor(me);
    for (QeTopObjList *c = world->topObjHead; QeObj *you = qeGetNextTopObject(&c);) {
        qeTopTreeNoteVisit();
        if (you == own) continue;
        if (int r = treeStep(me, you, s)) return r;
        if (*stop) return 0;
    }
    return 0;
}

int qeCollideTopObjs(QeObj *me, QeObj *you, int notifySelf, int notifyOther, int *stop) {
    *stop = 0;
    if (me == you) return 0;
    if (me->parent) {
        qeLogWarning("sub object is specified as me");
        return -1;
    }
    if (you->parent) {
        qeLogWarning("sub object is specified as you");
        return -1;
    }
    if (!qeIntersectOuterBoxes(me, you)) return -1;
    return topPairStep(me, you, Search{notifySelf, notifyOther, stop});
}

int qeIntersectQeObjAndTree(QeObj *me, QeObj *you, int notifySelf, int notifyOther, int *stop) {
    *stop = 0;
    if (me == you || !(me->obj_flags & QE_OBJ_COLLISION)) return 0;
    return treeStep(me, you, Search{notifySelf, notifyOther, stop});
}
