// boxtree_test.cpp: the tree of boxes against a plain list of the same
// boxes, through entries put in, moved and taken out in any order; the
// height it keeps; and what a query visits of entries out of its reach.
#include "boxtree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace {

QeBox cube(float x, float y, float z, float side) {
    return QeBox{{x, y, z}, {x + side, y + side, z + side}};
}

// The entries a query by reaches gives, as their numbers.
template <class Reaches> std::set<int> found(const QeBoxTree &tree, Reaches reaches) {
    std::set<int> out;
    tree.query(reaches, [&](void *item) {
        EXPECT_TRUE(out.insert(int(reinterpret_cast<intptr_t>(item))).second) << "given twice";
    });
    return out;
}

// Random boxes put in, moved (a little, or far) and taken out; after every
// change, a box query and a ray query find every entry a plain list of the
// true boxes says they meet (the tree may add a few whose room reaches out),
// and the tree keeps its height near the logarithm of its size.
TEST(BoxTree, FindsWhatAListWouldWhateverWentBefore) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> place(-100, 100), side(0.1f, 4), step(-1, 1);
    QeBoxTree tree;
    std::vector<QeBox> boxes; // by item number; the entry of each in entries
    std::vector<int> entries;
    std::vector<int> alive;
    for (int round = 0; round < 4000; ++round) {
        const unsigned op = alive.size() < 50 ? 0 : random() % 5;
        if (op <= 1) {
            const int item = int(boxes.size());
            boxes.push_back(cube(place(random), place(random), place(random), side(random)));
            entries.push_back(tree.insert(reinterpret_cast<void *>(intptr_t(item)), boxes.back()));
            alive.push_back(item);
        } else if (op == 2) {
            const size_t at = random() % alive.size();
            tree.remove(entries[size_t(alive[at])]);
            alive.erase(alive.begin() + long(at));
        } else {
            const int item = alive[random() % alive.size()];
            QeBox &b = boxes[size_t(item)];
            const float d = op == 3 ? 1 : 60; // a small step, or far
            for (int i = 0; i < 3; ++i) {
                const float m = step(random) * d;
                b.lo[i] += m;
                b.hi[i] += m;
            }
            tree.move(entries[size_t(item)], b);
        }
        ASSERT_EQ(tree.size(), int(alive.size()));
        if (round % 20) continue;
        const QeBox probe = cube(place(random), place(random), place(random), 30);
        const float from[3] = {place(random), place(random), place(random)};
        const float along[3] = {step(random), step(random), step(random)};
        const std::set<int> inBox =
            found(tree, [&](const QeBox &b) { return qeBoxesMeet(b, probe); });
        const std::set<int> onRay =
            found(tree, [&](const QeBox &b) { return qeBoxMeetsRay(b, from, along, 150); });
        for (int item : alive) {
            if (qeBoxesMeet(boxes[size_t(item)], probe)) {
                ASSERT_TRUE(inBox.count(item)) << "round " << round << " box of " << item;
            }
            if (qeBoxMeetsRay(boxes[size_t(item)], from, along, 150)) {
                ASSERT_TRUE(onRay.count(item)) << "round " << round << " ray to " << item;
            }
        }
        for (int item : inBox)
            ASSERT_TRUE(std::find(alive.begin(), alive.end(), item) != alive.end()) << item;
        int levels = 0;
        for (size_t n = alive.size(); n > 1; n /= 2)
            ++levels;
        EXPECT_LE(tree.height(), 2 * levels + 2) << alive.size() << " entries";
    }
}

// A query of a place far from 20,000 entries, or of a ray that passes them
// by, looks at a few of the tree's boxes, not at the entries.
TEST(BoxTree, AQueryOutOfReachOfThousandsLooksAtAFewBoxes) {
    for (const int n : {2000, 20000}) {
        QeBoxTree tree;
        for (int i = 0; i < n; ++i)
            tree.insert(&tree, cube(float(i % 150) * 0.8f, 0, 20 + float(i / 150) * 0.8f, 0.6f));
        int asked = 0;
        const QeBox here = cube(-5, 0, -5, 3);
        EXPECT_TRUE(
            found(tree, [&](const QeBox &b) { return ++asked, qeBoxesMeet(b, here); }).empty());
        EXPECT_LE(asked, 3) << n;
        asked = 0;
        const float from[3] = {0, 1, 10}, down[3] = {0, -1, 0}, ahead[3] = {0, 0, -1};
        found(tree,
              [&](const QeBox &b) { return ++asked, qeBoxMeetsRay(b, from, down, HUGE_VALF); });
        found(tree, [&](const QeBox &b) { return ++asked, qeBoxMeetsRay(b, from, ahead, 100); });
        EXPECT_LE(asked, 6) << n;
    }
}

TEST(BoxTree, RaysMeetBoxesWithinTheirReachAndFromInside) {
    const QeBox b{{0, 0, 0}, {1, 1, 1}};
    const struct {
        float from[3], along[3], reach;
        bool meets;
    } rays[] = {
        {{-1, 0.5f, 0.5f}, {1, 0, 0}, 2, true},     // across
        {{-1, 0.5f, 0.5f}, {1, 0, 0}, 0.5f, false}, // stops short
        {{-1, 0.5f, 0.5f}, {-1, 0, 0}, 9, false},   // away from it
        {{0.5f, 0.5f, 0.5f}, {0, 0, 0}, 0, true},   // a point inside
        {{2, 0.5f, 0.5f}, {0, 1, 0}, 9, false},     // along it, beside it
        {{0.5f, 5, 0.5f}, {0, -1, 0}, HUGE_VALF, true},
        {{-1, -1, -1}, {1, 1, 1}, 1, true}, // to its corner
    };
    for (const auto &r : rays)
        EXPECT_EQ(qeBoxMeetsRay(b, r.from, r.along, r.reach), r.meets)
            << r.from[0] << "," << r.from[1] << "," << r.from[2] << " along " << r.along[0] << ","
            << r.along[1] << "," << r.along[2];
}

} // namespace
