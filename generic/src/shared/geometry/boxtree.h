// boxtree.h: a tree of boxes that finds, among many entries, those a ray, a
// box or a view reaches while visiting few of the others: the world's top
// objects for the rays and the collisions of a walk, and the renderer's
// clumps for what a frame draws. A shared world holds thousands of people,
// each a top object with clumps of its own; those out of reach must cost
// next to nothing.
//
// Each entry is a leaf whose box is the entry's own widened a little, so
// that an entry that moves a little stays where it is; one that leaves its
// room (or shrinks well inside it) is taken out and put in again, a few steps
// a level. An inner node holds the union of its two children's boxes; where
// an entry goes, and how the nodes above it are turned about, keeps the tree
// low and those boxes small, so that a query enters few of them.
//
// Boxes are finite: an entry without a finite box is its owner's to keep
// apart. The tree holds no lock; its owner's does.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>

// An axis-aligned box.
struct QeBox {
    float lo[3]; // smallest x, y, z
    float hi[3]; // largest x, y, z
};

// Whether two boxes overlap (touching counts).
inline bool qeBoxesMeet(const QeBox &a, const QeBox &b) {
    for (int i = 0; i < 3; ++i)
        if (a.hi[i] < b.lo[i] || b.hi[i] < a.lo[i]) return false;
    return true;
}

// Whether the points from + along * t, for t from 0 to reach (infinite for a
// ray without end), meet the box.
inline bool qeBoxMeetsRay(const QeBox &box, const float from[3], const float along[3],
                          float reach) {
    float t0 = 0, t1 = reach;
    for (int i = 0; i < 3; ++i) {
        if (along[i] == 0) {
            if (from[i] < box.lo[i] || from[i] > box.hi[i]) return false;
            continue;
        }
        float a = (box.lo[i] - from[i]) / along[i], b = (box.hi[i] - from[i]) / along[i];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    return true;
}

// Whether every corner of the box is a finite number.
inline bool qeBoxIsFinite(const QeBox &box) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(box.lo[i]) || !std::isfinite(box.hi[i])) return false;
    return true;
}

// A list whose members keep their place in it (in the member slot, -1
// while out of it), so that one leaves it in one step: the last takes its
// place. The owners of a tree keep those no box bounds, and those whose box
// is to be taken anew, in such lists.
template <class T, class Slot> void qeSlotListPut(std::vector<T *> &list, T *item, Slot T::*slot) {
    if (item->*slot >= 0) return;
    item->*slot = Slot(list.size());
    list.push_back(item);
}
template <class T, class Slot> void qeSlotListDrop(std::vector<T *> &list, T *item, Slot T::*slot) {
    const Slot at = item->*slot;
    if (at < 0) return;
    T *last = list.back();
    list[size_t(at)] = last;
    last->*slot = at;
    list.pop_back();
    item->*slot = -1;
}

class QeBoxTree {
  public:
    // Enters item under its box: the entry's number, which its moves and its
    // removal name. Numbers of removed entries are given again.
    int insert(void *item, const QeBox &box) {
        const int leaf = allocate();
        nodes_[size_t(leaf)].item = item;
        nodes_[size_t(leaf)].box = widened(box);
        insertLeaf(leaf);
        ++count_;
        return leaf;
    }

    // Takes the entry out.
    void remove(int entry) {
        removeLeaf(entry);
        release(entry);
        --count_;
    }

    // Keeps item under box as the entry numbered *entry (-1 for none): put
    // in, moved, or taken out when box is null; *entry follows.
    void place(int *entry, void *item, const QeBox *box) {
        if (!box) {
            if (*entry >= 0) remove(*entry);
            *entry = -1;
        } else if (*entry >= 0) {
            move(*entry, *box);
        } else {
            *entry = insert(item, *box);
        }
    }

    // The entry's box is now box: an entry still within its room stays; one
    // that left it, or shrank well inside it, is put in again.
    void move(int entry, const QeBox &box) {
        const QeBox &room = nodes_[size_t(entry)].box;
        const QeBox wide = widened(box);
        if (holds(room, box) && area(room) <= kShrink * area(wide)) return;
        removeLeaf(entry);
        nodes_[size_t(entry)].box = wide;
        insertLeaf(entry);
    }

    int size() const { return count_; }
    // Levels below the root (0 for one entry, -1 when empty).
    int height() const { return root_ < 0 ? -1 : nodes_[size_t(root_)].height; }

    // Calls visit(item) for each entry whose room reaches(box) accepts; reaches
    // is asked of whole subtrees' boxes first, and a subtree it refuses is
    // not entered.
    template <class Reaches, class Visit> void query(Reaches reaches, Visit visit) const {
        if (root_ < 0) return;
        std::vector<int> stack;
        stack.reserve(64);
        stack.push_back(root_);
        while (!stack.empty()) {
            const Node &n = nodes_[size_t(stack.back())];
            stack.pop_back();
            if (!reaches(n.box)) continue;
            if (n.child[0] < 0) {
                visit(n.item);
                continue;
            }
            stack.push_back(n.child[0]);
            stack.push_back(n.child[1]);
        }
    }

  private:
    // A leaf's room grows by this much plus this share of its longest side.
    static constexpr float kMargin = 0.2f, kShare = 0.1f;
    // A room this many times the area its entry needs is made again.
    static constexpr float kShrink = 4.0f;

    struct Node {
        QeBox box;    // a leaf's room; the union of an inner node's children
        void *item;   // a leaf's entry; null in an inner node
        int parent;   // -1 at the root; the next free node while free
        int child[2]; // -1 in a leaf
        int height;   // 0 in a leaf, 1 + the taller child's in an inner node
    };

    static QeBox unite(const QeBox &a, const QeBox &b) {
        QeBox u;
        for (int i = 0; i < 3; ++i) {
            u.lo[i] = std::min(a.lo[i], b.lo[i]);
            u.hi[i] = std::max(a.hi[i], b.hi[i]);
        }
        return u;
    }
    // Half the surface: what the choice of a place weighs.
    static float area(const QeBox &b) {
        const float x = b.hi[0] - b.lo[0], y = b.hi[1] - b.lo[1], z = b.hi[2] - b.lo[2];
        return x * y + y * z + z * x;
    }
    static bool holds(const QeBox &outer, const QeBox &inner) {
        for (int i = 0; i < 3; ++i)
            if (inner.lo[i] < outer.lo[i] || inner.hi[i] > outer.hi[i]) return false;
        return true;
    }
    static QeBox widened(const QeBox &b) {
        float side = 0;
        for (int i = 0; i < 3; ++i)
            side = std::max(side, b.hi[i] - b.lo[i]);
        const float m = kMargin + kShare * side;
        QeBox w;
        for (int i = 0; i < 3; ++i) {
            w.lo[i] = b.lo[i] - m;
            w.hi[i] = b.hi[i] + m;
        }
        return w;
    }

    int allocate() {
        int i = free_;
        if (i >= 0) {
            free_ = nodes_[size_t(i)].parent;
        } else {
            i = int(nodes_.size());
            nodes_.push_back({});
        }
        nodes_[size_t(i)] = Node{{}, nullptr, -1, {-1, -1}, 0};
        return i;
    }
    void release(int i) {
        nodes_[size_t(i)].parent = free_;
        nodes_[size_t(i)].item = nullptr;
        free_ = i;
    }

    Node &at(int i) { return nodes_[size_t(i)]; }

    // Puts the leaf where it widens the tree's boxes least.
    void insertLeaf(int leaf) {
        if (root_ < 0) {
            root_ = leaf;
            at(leaf).parent = -1;
            return;
        }
        const QeBox box = at(leaf).box;
        int index = root_;
        while (at(index).child[0] >= 0) {
            const Node &n = at(index);
            const float whole = area(unite(n.box, box));
            const float here = 2 * whole; // a new parent of this node and the leaf
            const float inherited = 2 * (whole - area(n.box)); // what every level below pays
            float cost[2];
            for (int k = 0; k < 2; ++k) {
                const Node &c = at(n.child[k]);
                const float grown = area(unite(c.box, box));
                cost[k] = (c.child[0] < 0 ? grown : grown - area(c.box)) + inherited;
            }
            if (here < cost[0] && here < cost[1]) break;
            index = n.child[cost[0] <= cost[1] ? 0 : 1];
        }
        const int sibling = index, oldParent = at(sibling).parent;
        const int parent = allocate();
        Node &p = at(parent);
        p.parent = oldParent;
        p.box = unite(box, at(sibling).box);
        p.height = at(sibling).height + 1;
        p.child[0] = sibling;
        p.child[1] = leaf;
        if (oldParent >= 0)
            at(oldParent).child[at(oldParent).child[0] == sibling ? 0 : 1] = parent;
        else
            root_ = parent;
        at(sibling).parent = parent;
        at(leaf).parent = parent;
        refit(parent);
    }

    void removeLeaf(int leaf) {
        if (leaf == root_) {
            root_ = -1;
            return;
        }
        const int parent = at(leaf).parent, grand = at(parent).parent;
        const int sibling = at(parent).child[at(parent).child[0] == leaf ? 1 : 0];
        release(parent);
        at(leaf).parent = -1;
        if (grand < 0) {
            root_ = sibling;
            at(sibling).parent = -1;
            return;
        }
        at(grand).child[at(grand).child[0] == parent ? 0 : 1] = sibling;
        at(sibling).parent = grand;
        refit(grand);
    }

    // The boxes and heights from index up to the root made true again,
    // turning what leans.
    void refit(int index) {
        while (index >= 0) {
            index = balance(index);
            fit(index);
            index = at(index).parent;
        }
    }

    // Keeps the tree low and its boxes small about node a: a node one of
    // whose sides stands two levels taller than the other is turned about its
    // taller child (the height stays near the logarithm of the size); else
    // one of its children is traded with a grandchild under the other when
    // that shrinks the box of the pair below, the trade that shrinks it most
    // (a big box, a world's floor, stays high, where it costs a query one
    // test, and neighbours gather under one box). The node now in a's place.
    int balance(int a) {
        if (at(a).child[0] < 0 || at(a).height < 2) return a;
        const int lean = at(at(a).child[1]).height - at(at(a).child[0]).height;
        if (lean > 1 || lean < -1) return turn(a, lean > 1 ? 1 : 0);
        trade(a);
        return a;
    }

    // Turns a about its child on side up: the child takes a's place, a takes
    // the child's lower child, and the child's taller one stays with it.
    int turn(int a, int side) {
        const int up = at(a).child[side];
        const int f = at(up).child[0], g = at(up).child[1];
        const int tall = at(f).height > at(g).height ? f : g, low = tall == f ? g : f;
        at(up).parent = at(a).parent;
        if (at(up).parent >= 0)
            at(at(up).parent).child[at(at(up).parent).child[0] == a ? 0 : 1] = up;
        else
            root_ = up;
        at(up).child[0] = a;
        at(up).child[1] = tall;
        at(a).parent = up;
        at(a).child[side] = low;
        at(low).parent = a;
        fit(a);
        fit(up);
        return up;
    }

    // Trades one of a's children with a grandchild under the other when that
    // shrinks the box of the pair below, the trade that shrinks it most; a
    // trade that would leave a leaning is not made.
    void trade(int a) {
        const int b = at(a).child[0], c = at(a).child[1];
        int keep = -1, side = 0;
        float best = 0;
        for (const int k : {b, c}) {
            const int out = k == b ? c : b;
            if (at(k).child[0] < 0) continue;
            for (int s = 0; s < 2; ++s) {
                const int stays = at(k).child[1 - s];
                const int lean = std::abs(at(out).height - at(stays).height);
                const float gain = area(at(k).box) - area(unite(at(out).box, at(stays).box));
                if (gain > best && lean <= 1) best = gain, keep = k, side = s;
            }
        }
        if (keep < 0) return;
        const int out = keep == b ? c : b, up = at(keep).child[side];
        at(a).child[at(a).child[0] == out ? 0 : 1] = up;
        at(up).parent = a;
        at(keep).child[side] = out;
        at(out).parent = keep;
        fit(keep);
    }

    // An inner node's box and height from its children's.
    void fit(int i) {
        Node &n = at(i);
        const Node &p = at(n.child[0]), &q = at(n.child[1]);
        n.height = 1 + std::max(p.height, q.height);
        n.box = unite(p.box, q.box);
    }

    std::vector<Node> nodes_; // every node, leaves and inner ones, free ones too
    int root_ = -1;           // the root, -1 when empty
    int free_ = -1;           // the first free node, -1 when none
    int count_ = 0;           // entries
};
