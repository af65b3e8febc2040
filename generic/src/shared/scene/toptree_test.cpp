// toptree_test.cpp: rays and boxes over a world's top objects found through
// the tree of their boxes, against a walk of the whole list, while the
// objects move, grow, leave and come back; and what a query costs among
// thousands out of its reach.
#include "toptree.h"

#include "boundcube.h"
#include "qeobj.h"
#include "raypick.h"
#include "shapeworld_fake.h"
#include "vrml.h"
#include "world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// The nearest hit as a walk of the whole top list finds it.
struct Hit {
    QeObj *obj;
    float best;
};
Hit walkAll(QeWorld *world, const QeSFVec3f &p0, const QeSFVec3f &p1, float limit) {
    Hit h{nullptr, limit};
    QeLeaf *leaf = nullptr;
    int index = 0;
    QeSFVec3f point{};
    for (QeTopObjList *c = world->topObjHead; QeObj *obj = qeGetNextTopObject(&c);)
        qeIntersectLineAndObjTree(obj, &p0, &p1, &h.best, &h.obj, &leaf, &index, &point);
    return h;
}

// The top objects, in the list's order, whose boxes meet the box.
std::vector<QeObj *> meetingAll(QeWorld *world, const QeSFVec3f &min, const QeSFVec3f &max) {
    std::vector<QeObj *> out;
    for (QeTopObjList *c = world->topObjHead; QeObj *obj = qeGetNextTopObject(&c);) {
        const QeBoundingCube *b = qeGetBoundingCube(obj);
        if (b && b->p_local_min.x <= max.x && min.x <= b->p_local_max.x &&
            b->p_local_min.y <= max.y && min.y <= b->p_local_max.y && b->p_local_min.z <= max.z &&
            min.z <= b->p_local_max.z)
            out.push_back(obj);
    }
    return out;
}

// Whether every one of some stands in all, in the same order.
bool inOrderWithin(const std::vector<QeObj *> &some, const std::vector<QeObj *> &all) {
    auto at = all.begin();
    for (QeObj *obj : some) {
        at = std::find(at, all.end(), obj);
        if (at == all.end()) return false;
    }
    return true;
}

// Top boxes and groups of boxes moved, given new children, taken out of the
// world and put back, in random order: after every change, rays of every
// length find the same nearest hit as a walk of the whole list, and a box
// finds every top object whose box it meets, in the list's order.
TEST(TopTree, RaysAndBoxesFindWhatAWalkOfTheListFindsWhateverChanged) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> place(-20, 20), unit(0, 1);
    FakeShapeWorld s;
    QeWorld *world = &s.w.world;
    std::vector<QeObj *> tops, groups, out;
    auto box = [&](QeObj *parent) {
        const QeSFVec3f lo{place(random) / 4, place(random) / 4, place(random) / 4};
        const float side = 0.2f + 2 * unit(random);
        return s.box(parent, lo, {lo.x + side, lo.y + side, lo.z + side});
    };
    for (int i = 0; i < 60; ++i) {
        QeObj *top = i % 3 ? box(nullptr) : s.group(qeGEvrmlTransform);
        if (!(i % 3)) {
            groups.push_back(top);
            box(top);
        }
        FakeShapeWorld::move(top, place(random), place(random), place(random));
        tops.push_back(top);
    }
    std::vector<QeObj *> away; // taken out of the world's list
    for (int round = 0; round < 600; ++round) {
        const unsigned op = random() % 6;
        QeObj *top = tops[random() % tops.size()];
        if (op == 0 || op == 1) {
            FakeShapeWorld::move(top, place(random), place(random), place(random));
        } else if (op == 2) {
            QeObj *group = groups[random() % groups.size()];
            if (group->child.head)
                FakeShapeWorld::move(group->child.tail->obj, place(random) / 2, 0,
                                     place(random) / 2);
        } else if (op == 3) {
            box(groups[random() % groups.size()]);
        } else if (op == 4 && top->topCell) {
            ASSERT_EQ(qeRemoveQeObj(top), 0);
            away.push_back(top);
        } else if (!away.empty()) {
            ASSERT_EQ(qeAddTopObject(away.back(), "test.wrl"), 0);
            away.pop_back();
        }
        for (int k = 0; k < 4; ++k) {
            const QeSFVec3f p0{place(random), place(random), place(random)};
            const QeSFVec3f p1{place(random), place(random), place(random)};
            const float limit = k == 0 ? -1.0f : 3 * unit(random);
            const Hit want = walkAll(world, p0, p1, limit);
            float best = limit;
            QeLeaf *leaf = nullptr;
            int index = 0;
            QeSFVec3f hit{};
            QeObj *got = qeIntersectLineAndTopObjs(world, &p0, &p1, &best, &leaf, &index, &hit);
            ASSERT_EQ(got, want.obj) << "round " << round << " ray " << k;
            if (got) {
                ASSERT_EQ(best, want.best) << "round " << round << " ray " << k;
            }
        }
        const QeSFVec3f lo{place(random), place(random), place(random)};
        const QeSFVec3f hi{lo.x + 8, lo.y + 8, lo.z + 8};
        qeTopObjsMeetingBox(world, &lo, &hi, &out);
        const std::vector<QeObj *> want = meetingAll(world, lo, hi);
        ASSERT_TRUE(inOrderWithin(want, out)) << "round " << round;
        std::vector<QeObj *> listed;
        for (QeTopObjList *c = world->topObjHead; QeObj *obj = qeGetNextTopObject(&c);)
            listed.push_back(obj);
        ASSERT_TRUE(inOrderWithin(out, listed)) << "round " << round << ": in the list's order";
    }
    for (QeObj *obj : away)
        qeAddTopObject(obj, "test.wrl");
}

// A ray and a box query far from thousands of top objects cost a few steps
// of the tree (a few more as the tree grows a level for twice as many, never
// a step for each); the world's last top object takes the tree along.
TEST(TopTree, QueriesOutOfReachOfThousandsCostAFewSteps) {
    for (const int n : {1000, 10000}) {
        FakeShapeWorld s;
        QeWorld *world = &s.w.world;
        QeObj *floor = s.box(nullptr, {-50, -1, -50}, {50, 0, 50});
        for (int i = 0; i < n; ++i) {
            QeObj *person = s.group(qeGEvrmlTransform);
            FakeShapeWorld::move(person, float(i % 150) * 0.8f - 60, 1.6f,
                                 20 + float(i / 150) * 0.8f);
        }
        const unsigned long before = qeTopTreeVisits();
        std::vector<QeObj *> out;
        const QeSFVec3f p0{0, 1.6f, 10}, down{0, 0.6f, 10}, ahead{0, 1.6f, 9};
        float best = -1;
        QeLeaf *leaf = nullptr;
        int index = 0;
        QeSFVec3f hit{};
        EXPECT_EQ(qeIntersectLineAndTopObjs(world, &p0, &down, &best, &leaf, &index, &hit), floor);
        best = 100;
        EXPECT_EQ(qeIntersectLineAndTopObjs(world, &p0, &ahead, &best, &leaf, &index, &hit),
                  nullptr);
        const QeSFVec3f lo{-0.3f, 0, 9.7f}, hi{0.3f, 1.6f, 10.3f};
        qeTopObjsMeetingBox(world, &lo, &hi, &out);
        EXPECT_EQ(out, std::vector<QeObj *>{floor});
        EXPECT_LE(qeTopTreeVisits() - before, 150u) << n << " out of reach";
        EXPECT_NE(world->topTree, nullptr);
        std::vector<QeObj *> tops;
        while (world->topObjHead) {
            tops.push_back(world->topObjHead->obj);
            ASSERT_EQ(qeRemoveQeObj(tops.back()), 0);
        }
        EXPECT_EQ(world->topTree, nullptr) << "gone with the last top object";
        for (QeObj *top : tops)
            qeAddTopObject(top, "test.wrl"); // for the world to delete
    }
}

} // namespace
