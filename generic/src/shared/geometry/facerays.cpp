// facerays.cpp: a tree of boxes over the faces of a set, split at the
// median of the faces' centres along the widest axis down to a few faces a
// leaf, and the leaves a ray passes through.
#include "facerays.h"

#include "facestore.h"
#include "qeleaf.h"
#include "qeobj.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <utility>

using qeray::LocalRay;

namespace {

constexpr int kLeafFaces = 8;       // faces of a leaf node at most
constexpr int kTestsBeforeTree = 2; // ray tests of an unchanged set before it gets its tree
// The acceptance rule's margin, widened by the rounding of a parameter kept
// as a float: a take may move the best this far past itself.
constexpr double kTakeStep = QE_HIT_EPS * 1.001;
constexpr double kFloatStep = 2.0 * std::numeric_limits<float>::epsilon();

// A box over faces; an inner node's children are nodes first and first + 1,
// a leaf's faces are those of order[first] to order[first + count - 1].
struct Node {
    float lo[3], hi[3];
    int32_t first;
    int32_t count; // 0 for an inner node
};

// A leaf node the ray passes through, and the parameter where it enters.
struct Entered {
    double t;
    int32_t node;
};

// Every record is read and written under this lock: the ray tests run on
// the task thread and on the user-interface thread's picks.
std::mutex &raysLock() {
    static std::mutex *lock = new std::mutex; // stores may be freed after static objects
    return *lock;
}

} // namespace

// The tree's arrays lie in a store of their own (large pages, zeroed, freed
// at once): touching the fresh memory of a set of half a million faces page
// by page cost more than building the tree.
struct QeFaceRays {
    QeLeaf *first = nullptr;       // the chain the record is for
    int testsSinceChange = 0;      // ray tests since the chain's geometry last changed
    bool walk = false;             // no tree until the geometry changes again
    QeFaceStore *memory = nullptr; // holds the arrays below; null without a tree
    QeFace **faces = nullptr;      // the faces that take part, in chain order
    int32_t *order = nullptr;      // positions in faces, grouped by leaf node
    Node *nodes = nullptr;         // nodes[0] is the root
    int32_t nodeCount = 0;         // nodes made
};

namespace {

void dropTree(QeFaceRays *rays) {
    qeReleaseFaceStore(rays->memory);
    rays->memory = nullptr;
    rays->faces = nullptr;
    rays->order = nullptr;
    rays->nodes = nullptr;
    rays->nodeCount = 0;
}

// A face while the tree is split: its box, and its position in faces.
struct Item {
    float lo[3], hi[3];
    int32_t face;
    float centre(int axis) const { return (lo[axis] + hi[axis]) * 0.5f; }
};

// The box in floats, widened by their rounding.
void setBox(Item *item, const double box[6]) {
    for (int a = 0; a < 3; ++a) {
        const double slack = 1e-6 * std::max(std::fabs(box[a]), std::fabs(box[3 + a]));
        item->lo[a] = float(box[a] - slack);
        item->hi[a] = float(box[3 + a] + slack);
    }
}

// The most nodes that split makes of n faces: a split of more than
// kLeafFaces leaves halves of at least kLeafFaces / 2.
size_t nodeBound(int32_t n) {
    return size_t(4) * size_t(n / kLeafFaces + 1);
}

// Splits the nodes at the median of their faces' centres along their widest
// spread, down to kLeafFaces a leaf; the items end up grouped by leaf.
void split(QeFaceRays *rays, Item *items) {
    std::vector<int32_t> pending{0};
    while (!pending.empty()) {
        const int32_t at = pending.back();
        pending.pop_back();
        const int32_t first = rays->nodes[at].first;
        const int32_t count = rays->nodes[at].count;
        if (count <= kLeafFaces) continue;
        Item *from = items + first;
        float lo[3], hi[3];
        for (int a = 0; a < 3; ++a)
            lo[a] = hi[a] = from[0].centre(a);
        for (int32_t i = 1; i < count; ++i)
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], from[i].centre(a));
                hi[a] = std::max(hi[a], from[i].centre(a));
            }
        int axis = 0;
        for (int a = 1; a < 3; ++a)
            if (hi[a] - lo[a] > hi[axis] - lo[axis]) axis = a;
        const int32_t half = count / 2;
        std::nth_element(from, from + half, from + count, [axis](const Item &x, const Item &y) {
            return x.centre(axis) < y.centre(axis);
        });
        const int32_t child = rays->nodeCount;
        rays->nodes[child] = {{}, {}, first, half};
        rays->nodes[child + 1] = {{}, {}, first + half, count - half};
        rays->nodeCount += 2;
        rays->nodes[at].first = child;
        rays->nodes[at].count = 0;
        pending.push_back(child);
        pending.push_back(child + 1);
    }
}

void widen(Node *n, const float lo[3], const float hi[3]) {
    for (int a = 0; a < 3; ++a) {
        n->lo[a] = std::min(n->lo[a], lo[a]);
        n->hi[a] = std::max(n->hi[a], hi[a]);
    }
}

// Every node's box, from the leaves up: a node's children come after it.
void fitBoxes(QeFaceRays *rays, const Item *items) {
    for (int32_t i = rays->nodeCount; i-- > 0;) {
        Node &n = rays->nodes[i];
        for (int a = 0; a < 3; ++a) {
            n.lo[a] = std::numeric_limits<float>::infinity();
            n.hi[a] = -n.lo[a];
        }
        if (n.count > 0) {
            for (int32_t k = n.first; k < n.first + n.count; ++k)
                widen(&n, items[k].lo, items[k].hi);
        } else {
            for (int32_t c = n.first; c < n.first + 2; ++c)
                widen(&n, rays->nodes[c].lo, rays->nodes[c].hi);
        }
    }
}

// The faces that take part, each with its box, into items; their count, or
// -1 when the chain is refused.
int32_t admitAll(QeFaceRays *rays, QeFaceRayAdmit admit, Item *items, QeFace **faces) {
    int32_t n = 0;
    for (QeLeaf *leaf = rays->first; leaf; leaf = leaf->next) {
        double box[6];
        const QeFaceRayRole role = admit(leaf, rays->first, box);
        if (role == QeFaceRayRole::kRefuse) return -1;
        if (role == QeFaceRayRole::kSkip) continue;
        setBox(&items[n], box);
        items[n].face = n;
        faces[n++] = static_cast<QeFace *>(leaf);
    }
    return n;
}

// The tree of the chain, its items sorted in a scratch store; false when
// the chain keeps the walk.
bool build(QeFaceRays *rays, QeFaceRayAdmit admit) {
    int32_t leaves = 0;
    for (QeLeaf *leaf = rays->first; leaf; leaf = leaf->next)
        ++leaves;
    if (leaves < QE_FACE_RAYS_MIN_FACES) return false;
    const size_t arrays = (sizeof(QeFace *) + sizeof(int32_t)) * size_t(leaves) +
                          sizeof(Node) * nodeBound(leaves) + 64;
    QeFaceStore *scratch = qeNewFaceStore(sizeof(Item) * size_t(leaves) + 64);
    rays->memory = qeNewFaceStore(arrays);
    Item *items = scratch ? qeFaceStoreArray<Item>(scratch, leaves) : nullptr;
    rays->faces = rays->memory ? qeFaceStoreArray<QeFace *>(rays->memory, leaves) : nullptr;
    const int32_t n = items && rays->faces ? admitAll(rays, admit, items, rays->faces) : -1;
    rays->order = n > 0 ? qeFaceStoreArray<int32_t>(rays->memory, n) : nullptr;
    rays->nodes = n > 0 ? qeFaceStoreArray<Node>(rays->memory, int(nodeBound(n))) : nullptr;
    const bool made = n >= QE_FACE_RAYS_MIN_FACES && rays->order && rays->nodes;
    if (made) {
        rays->nodes[0] = {{}, {}, 0, n};
        rays->nodeCount = 1;
        split(rays, items);
        for (int32_t i = 0; i < n; ++i)
            rays->order[i] = items[i].face;
        fitBoxes(rays, items);
    } else {
        dropTree(rays);
    }
    qeReleaseFaceStore(scratch);
    return made;
}

// Where the ray enters the node's box; false when it misses it, or leaves it
// before it starts (the acceptance rule's margin taken into account).
bool enters(const Node &n, const LocalRay &r, double *tEnter) {
    double t0 = -std::numeric_limits<double>::infinity();
    double t1 = std::numeric_limits<double>::infinity();
    for (int a = 0; a < 3; ++a) {
        const double q = r.q0[a], d = r.d[a];
        if (d == 0) {
            if (q < n.lo[a] || q > n.hi[a]) return false;
            continue;
        }
        double ta = (double(n.lo[a]) - q) / d, tb = (double(n.hi[a]) - q) / d;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    if (t1 <= -2 * QE_HIT_EPS) return false;
    *tEnter = t0;
    return true;
}

// The leaves the ray passes through.
void enteredLeaves(const QeFaceRays &rays, const LocalRay &r, std::vector<Entered> *out) {
    thread_local std::vector<int32_t> pending;
    pending.assign(1, 0);
    while (!pending.empty()) {
        const int32_t at = pending.back();
        pending.pop_back();
        const Node &n = rays.nodes[at];
        double t = 0;
        if (!enters(n, r, &t)) continue;
        if (n.count > 0) {
            out->push_back({t, at});
        } else {
            pending.push_back(n.first);
            pending.push_back(n.first + 1);
        }
    }
}

// With a best given, the leaves entered beyond where any run of takes could
// reach: a take needs a parameter below the best plus the margin, and
// moves the best at most that margin on, so a face takes part only when
// fewer faces than margins lie before it. Keeps those that may.
void keepReachable(const QeFaceRays &rays, float best, std::vector<Entered> *leaves) {
    if (best < 0) return;
    std::sort(leaves->begin(), leaves->end(),
              [](const Entered &a, const Entered &b) { return a.t < b.t; });
    const double step = kTakeStep + kFloatStep * std::max(1.0, std::fabs(double(best)));
    size_t passed = 0;
    int64_t before = 0; // faces of the leaves entered below the bound
    for (int64_t margins = 1;; margins = before + 1) {
        const double bound = best + double(margins) * step;
        while (passed < leaves->size() && (*leaves)[passed].t < bound)
            before += rays.nodes[(*leaves)[passed++].node].count;
        if (before < margins) break;
    }
    leaves->resize(passed);
}

} // namespace

bool qeFaceRayCandidates(QeLeaf *first, const LocalRay &r, float best, QeFaceRayAdmit admit,
                         std::vector<QeFace *> *out) {
    out->clear();
    QeFaceStore *store = first ? qeFaceStoreOf(first) : nullptr;
    if (!store) return false;
    std::lock_guard<std::mutex> hold(raysLock());
    QeFaceRays *rays = qeFaceStoreRays(store);
    if (!rays) {
        rays = new (std::nothrow) QeFaceRays;
        if (!rays) return false;
        rays->first = first;
        qeSetFaceStoreRays(store, rays);
    }
    if (rays->first != first) return false;
    // A set whose box is stale changed since its box was computed; the
    // computation forgets the tree.
    if (!first->owner || !(first->owner->obj_flags & QE_OBJ_LOCAL_BOX_VALID)) {
        rays->testsSinceChange = 0;
        rays->walk = false;
        dropTree(rays);
        return false;
    }
    if (rays->walk) return false;
    if (!rays->nodes) {
        if (++rays->testsSinceChange < kTestsBeforeTree) return false;
        if (!build(rays, admit)) {
            rays->walk = true;
            return false;
        }
    }
    thread_local std::vector<Entered> leaves;
    leaves.clear();
    enteredLeaves(*rays, r, &leaves);
    keepReachable(*rays, best, &leaves);
    thread_local std::vector<int32_t> positions;
    positions.clear();
    for (const Entered &e : leaves) {
        const Node &n = rays->nodes[e.node];
        positions.insert(positions.end(), rays->order + n.first, rays->order + n.first + n.count);
    }
    std::sort(positions.begin(), positions.end());
    out->reserve(positions.size());
    for (int32_t p : positions)
        out->push_back(rays->faces[p]);
    return true;
}

void qeForgetFaceRays(QeLeaf *first) {
    QeFaceStore *store = first ? qeFaceStoreOf(first) : nullptr;
    if (!store) return;
    std::lock_guard<std::mutex> hold(raysLock());
    QeFaceRays *rays = qeFaceStoreRays(store);
    if (!rays || rays->first != first) return;
    rays->testsSinceChange = 0;
    rays->walk = false;
    dropTree(rays);
}

void qeFreeFaceRays(QeFaceRays *rays) {
    if (!rays) return;
    dropTree(rays);
    delete rays;
}
