// diriobj_test.cpp: each move that the shared world hears changes the object
// inside the change guard, then hands the object to the sender once.
#include "diriobj.h"

#include "objtrans.h"
#include "objworld_fake.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<std::string> seen; // guard and sender calls, in order

TEST(DiriObj, EachMoveIsMadeInsideTheGuardThenSent) {
    FakeObjWorld w;
    QeObj *obj = w.add(qeGEvrmlTransform);
    diriSetObjRotTransSender([](QeObj *) { seen.push_back("send"); });
    diriSetObjChangeGuard(
        [](QeObj *) {
            seen.push_back("lock");
            return 1;
        },
        [](QeObj *) { seen.push_back("unlock"); });
    const QeMat3 quarter = {{0, 0, -1, 0, 1, 0, 1, 0, 0}}; // a quarter turn about y
    const QeSFVec3f to = {1, 2, 3};
    QeRotateTrans both{quarter, {4, 5, 6}};
    const struct {
        const char *name;
        std::function<int()> move;
        QeSFVec3f translation; // afterwards
        float r0;              // the rotation's first entry afterwards
    } cases[] = {
        {"translate",
         [&] { return diriSetObjTranslationAndSend(obj, &to, QE_COORD_PARENT, 0); },
         {1, 2, 3},
         1},
        {"rotate",
         [&] { return diriRotateObjAndSend(obj, &quarter, QE_COORD_PARENT, 0); },
         {1, 2, 3},
         0},
        {"rotate and translate",
         [&] { return diriRotateTransObjAndSend(obj, &both, QE_COORD_PARENT, 0); },
         {4, 5, 6},
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        EXPECT_EQ(c.move(), 0);
        EXPECT_EQ(seen, (std::vector<std::string>{"lock", "unlock", "send"}));
        QeRotateTrans rt;
        getQeObjRT(&rt, obj);
        EXPECT_NEAR(rt.t.x, c.translation.x, 1e-5);
        EXPECT_NEAR(rt.t.y, c.translation.y, 1e-5);
        EXPECT_NEAR(rt.t.z, c.translation.z, 1e-5);
        EXPECT_NEAR(rt.r.m[0], c.r0, 1e-5);
    }
    diriSetObjRotTransSender(nullptr);
    diriSetObjChangeGuard(nullptr, nullptr);
}

} // namespace
