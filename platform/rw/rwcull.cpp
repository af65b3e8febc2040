// rwcull.cpp: the top clumps' boxes in the world and the view's test of them.
#include "rwcull.h"

#include "rwinternal.h"

#include <cmath>

namespace {

// Widens the box to hold p (has: whether it holds anything yet).
void grow(QeBox &box, bool &has, const RwV3d &p) {
    const float v[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i) {
        box.lo[i] = has ? std::min(box.lo[i], v[i]) : v[i];
        box.hi[i] = has ? std::max(box.hi[i], v[i]) : v[i];
    }
    has = true;
}

// The upright cylinder a box turns in about its y axis, as a box.
QeBox turningRoom(const QeBox &b) {
    const float x = std::max(std::fabs(b.lo[0]), std::fabs(b.hi[0]));
    const float z = std::max(std::fabs(b.lo[2]), std::fabs(b.hi[2]));
    const float r = std::sqrt(x * x + z * z);
    return QeBox{{-r, b.lo[1], -r}, {r, b.hi[1], r}};
}

// Widens box (in the frame `to` carries the clump's own coordinates into) by
// the clump's vertices and its children's; false when the tree cannot be
// bounded: a clump in it draws for itself.
bool treeBox(RwClump &clump, const RwMatrix &to, QeBox &box, bool &has) {
    if (clump.callback) return false;
    QeBox own{};
    bool owned = false;
    rwUpdateGeometry(&clump);
    if (!clump.vertices.empty()) {
        grow(own, owned, clump.boxMin);
        grow(own, owned, clump.boxMax);
    }
    for (RwClump *child : clump.children)
        if (!treeBox(*child, child->matrix, own, owned)) return false;
    if (!owned) return true;
    // A billboard turns, with what lies under it, about its own y axis.
    if (clump.hints & RW_HINT_BILLBOARD) own = turningRoom(own);
    for (int k = 0; k < 8; ++k) {
        const RwV3d corner{(k & 1) ? own.hi[0] : own.lo[0], (k & 2) ? own.hi[1] : own.lo[1],
                           (k & 4) ? own.hi[2] : own.lo[2]};
        grow(box, has, rwTransformPoint(corner, to));
    }
    return true;
}

// Takes the top clump's box anew: into the tree, among those drawn in every
// frame, or out of both when it has nothing to draw.
void takeBox(RwSceneCulling &c, RwClump *clump) {
    QeBox box{};
    bool has = false;
    const bool bounded = !(clump->hints & RW_HINT_BACKGROUND) &&
                         treeBox(*clump, clump->matrix, box, has) && (!has || qeBoxIsFinite(box));
    c.tree.place(&clump->cullEntry, clump, bounded && has ? &box : nullptr);
    if (bounded)
        qeSlotListDrop(c.everywhere, clump, &RwClump::everywhereSlot);
    else
        qeSlotListPut(c.everywhere, clump, &RwClump::everywhereSlot);
}

// A plane of the view: inside where n . p + d >= 0.
struct Plane {
    float n[3];
    float d;
};

// The six planes of the camera's view in the world; false when the camera's
// matrix cannot be inverted (then nothing is left out).
bool viewPlanes(const RwCamera &camera, Plane planes[6]) {
    RwMatrix toCamera = rwIdentity();
    if (!rwInvert(camera.matrix, toCamera)) return false;
    const float w = camera.viewWindow[0], h = camera.viewWindow[1];
    const bool parallel = camera.projection == RW_PARALLEL;
    // In the camera's coordinates, where it looks along +z: |x| <= w z and
    // |y| <= h z in perspective, |x| <= w and |y| <= h in parallel.
    const Plane own[6] = {
        {{1, 0, parallel ? 0 : w}, parallel ? w : 0},
        {{-1, 0, parallel ? 0 : w}, parallel ? w : 0},
        {{0, 1, parallel ? 0 : h}, parallel ? h : 0},
        {{0, -1, parallel ? 0 : h}, parallel ? h : 0},
        {{0, 0, 1}, -camera.nearClip},
        {{0, 0, -1}, camera.farClip},
    };
    // A world point p is p A + b in the camera's coordinates: n . (p A + b)
    // = p . (A n) + n . b.
    for (int k = 0; k < 6; ++k) {
        const float *n = own[k].n;
        Plane &p = planes[k];
        for (int i = 0; i < 3; ++i)
            p.n[i] = toCamera.m[i][0] * n[0] + toCamera.m[i][1] * n[1] + toCamera.m[i][2] * n[2];
        p.d =
            own[k].d + n[0] * toCamera.m[3][0] + n[1] * toCamera.m[3][1] + n[2] * toCamera.m[3][2];
    }
    return true;
}

// Whether some of the box may lie inside every plane: its corner farthest
// along each plane's normal is inside.
bool inView(const Plane planes[6], const QeBox &box) {
    for (int k = 0; k < 6; ++k) {
        const Plane &p = planes[k];
        float s = p.d;
        for (int i = 0; i < 3; ++i)
            s += p.n[i] * (p.n[i] >= 0 ? box.hi[i] : box.lo[i]);
        if (s < 0) return false;
    }
    return true;
}

} // namespace

void rwCullAdd(RwScene &scene, RwClump *clump) {
    qeSlotListPut(scene.culling.stale, clump, &RwClump::staleSlot);
}

void rwCullRemove(RwScene &scene, RwClump *clump) {
    RwSceneCulling &c = scene.culling;
    c.tree.place(&clump->cullEntry, clump, nullptr);
    qeSlotListDrop(c.stale, clump, &RwClump::staleSlot);
    qeSlotListDrop(c.everywhere, clump, &RwClump::everywhereSlot);
}

void rwCullChanged(RwClump *clump) {
    RwClump *top = clump;
    while (top->parent)
        top = top->parent;
    if (top->scene) qeSlotListPut(top->scene->culling.stale, top, &RwClump::staleSlot);
}

void rwCullInView(RwScene &scene, const RwCamera &camera, std::vector<RwClump *> *shown) {
    RwSceneCulling &c = scene.culling;
    for (RwClump *clump : c.stale) {
        clump->staleSlot = -1;
        takeBox(c, clump);
    }
    c.stale.clear();
    shown->assign(c.everywhere.begin(), c.everywhere.end());
    long tested = 0;
    Plane planes[6];
    if (viewPlanes(camera, planes)) {
        c.tree.query(
            [&](const QeBox &box) {
                ++tested;
                return inView(planes, box);
            },
            [&](void *item) { shown->push_back(static_cast<RwClump *>(item)); });
    } else {
        c.tree.query([](const QeBox &) { return true; },
                     [&](void *item) { shown->push_back(static_cast<RwClump *>(item)); });
    }
    std::sort(shown->begin(), shown->end(),
              [](const RwClump *a, const RwClump *b) { return a->sceneSlot < b->sceneSlot; });
    if (RwLibrary *lib = rwLibrary()) lib->frameVisits += tested + long(shown->size());
}

long RwGetFrameVisits() {
    RwLibrary *lib = rwLibrary();
    return lib ? lib->frameVisits : 0;
}
