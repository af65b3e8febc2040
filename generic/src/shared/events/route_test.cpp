// Tests of routes: the route record and its words, route arrays (order, removal,
// copies), and adding a route between two named events through a fake
// resolver.
#include "frontend_fake.h"
#include "node.h"
#include "qealloc.h"
#include "qedict.h"
#include "qeflags.h"
#include "route.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <deque>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

QeRoute routeTo(QeNode *dst, int dstFieldId) {
    return QeRoute{nullptr, qeGEfieldValue_changed, dst, nullptr, dstFieldId, qeGEsfFloat};
}

struct Routes : ::testing::Test {
    FakeFrontEnd fe;
    QeNode a{}, b{}, c{};
    QeMFRoute mf{};
    void SetUp() override { qeResetFlags(); }
    void TearDown() override { qeGFclearQeMFRoute(&mf); }
};

TEST_F(Routes, InitRegistersNamesAsWords) {
    QeRoute r{};
    ASSERT_EQ(qeGFinitQeRoute(&r, "outValue", 1, &b, nullptr, qeGEfieldTranslation, qeGEsfVec3f),
              0);
    EXPECT_EQ(r.srcName, qeRegisterWord("outValue"));
    EXPECT_EQ(r.dstName, nullptr);
    EXPECT_EQ(r.pRefDstObj, &b);
    EXPECT_EQ(r.dstFieldId, qeGEfieldTranslation);
    EXPECT_EQ(qeGFclearQeRoute(&r), 0);
    EXPECT_EQ(r.srcName, nullptr);
    EXPECT_EQ(r.pRefDstObj, nullptr);

    qeRegisterWord("warm up the dictionary");
    qeFailAllocationAfter(1);
    EXPECT_EQ(qeGFinitQeRoute(&r, nullptr, 0, &b, "a name never seen before", 1, 5), -1);
    EXPECT_EQ(fe.lastLog(), "qeGFinitQeRoute : fail to register the dst event name.");
    qeFailAllocationAfter(0);

    QeRoute *made = qeGFnewQeRoute("x", 1, &c, "y", 1, qeGEsfTime);
    ASSERT_NE(made, nullptr);
    QeRoute *copy = qeGFnewCopyQeRoute(made);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->dstName, made->dstName);
    QeRoute shallow{};
    ASSERT_EQ(qeGFshallowCopyQeRoute(&shallow, made), 0);
    EXPECT_EQ(shallow.srcName, made->srcName); // the words are shared
    EXPECT_EQ(shallow.srcFieldId, made->srcFieldId);
    EXPECT_EQ(shallow.pRefDstObj, &c);
    EXPECT_EQ(shallow.dstName, made->dstName);
    EXPECT_EQ(shallow.dstFieldId, made->dstFieldId);
    EXPECT_EQ(shallow.dataType, qeGEsfTime);
    qeGFdeleteQeRoute(made);
    qeGFdeleteQeRoute(copy);
    qeGFdeleteQeRoute(nullptr);
}

TEST_F(Routes, AddedInOrderAndRemovedByIndex) {
    for (QeNode *n : {&a, &b, &c}) {
        const QeRoute r = routeTo(n, qeGEfieldFraction);
        ASSERT_EQ(qeGFcopyAndAddRoute(&mf, &r), 0);
    }
    ASSERT_EQ(mf.count, 3);
    EXPECT_EQ(mf.routes[0].pRefDstObj, &a);
    EXPECT_EQ(mf.routes[2].pRefDstObj, &c);

    EXPECT_EQ(qeGFdeleteRoute(&mf, 0), 0);
    ASSERT_EQ(mf.count, 2);
    EXPECT_EQ(mf.routes[0].pRefDstObj, &b);
    EXPECT_EQ(mf.routes[1].pRefDstObj, &c);
    // An index that names no route changes nothing (the array still has room
    // at index 2, which is not a route any more).
    for (int bad : {2, 3, -1})
        EXPECT_EQ(qeGFdeleteRoute(&mf, bad), -1) << bad;
    EXPECT_EQ(mf.count, 2);
    EXPECT_EQ(mf.routes[1].pRefDstObj, &c);

    // The array grows again from the count, whatever room it kept.
    const QeRoute r = routeTo(&a, qeGEfieldKey);
    ASSERT_EQ(qeGFcopyAndAddRoute(&mf, &r), 0);
    EXPECT_EQ(mf.count, 3);
    EXPECT_EQ(mf.routes[2].dstFieldId, qeGEfieldKey);

    // Four routes fill the array: the fifth needs a larger one.
    ASSERT_EQ(qeGFcopyAndAddRoute(&mf, &r), 0);
    qeFailAllocationAfter(1);
    EXPECT_EQ(qeGFcopyAndAddRoute(&mf, &r), -1);
    EXPECT_EQ(fe.lastLog(), "qeGFcopyAndAddRoute : fail to allocate memory.");
    EXPECT_EQ(mf.count, 4);
    EXPECT_EQ(mf.routes[0].pRefDstObj, &b);
}

// A node fanned out to many receivers: each route added keeps its place, and
// arrays made by a copy or an init take routes after theirs (the sanitizer
// sees a write past an array made too small).
TEST_F(Routes, ManyRoutesKeepTheirOrderThroughRemovalsCopiesAndAdds) {
    auto routeNo = [&](int i) {
        QeRoute r = routeTo(&a, qeGEfieldFraction);
        r.dstFieldId = i;
        return r;
    };
    for (int i = 0; i < 100; ++i) {
        const QeRoute r = routeNo(i);
        ASSERT_EQ(qeGFcopyAndAddRoute(&mf, &r), 0);
    }
    for (int i = 99; i >= 0; i -= 3)
        ASSERT_EQ(qeGFdeleteRoute(&mf, i), 0);
    QeMFRoute copy{};
    ASSERT_EQ(qeGFcopyQeMFRoute(&copy, &mf), 0);
    QeMFRoute made{};
    ASSERT_EQ(qeGFinitQeMFRoute(&made, 3), 0);
    for (int i = 100; i < 140; ++i) {
        const QeRoute r = routeNo(i);
        for (QeMFRoute *each : {&mf, &copy, &made})
            ASSERT_EQ(qeGFcopyAndAddRoute(each, &r), 0);
    }
    std::vector<int> want;
    for (int i = 0; i < 140; ++i)
        if (i >= 100 || i % 3 != 0) want.push_back(i);
    for (const QeMFRoute *each : {&mf, &copy}) {
        std::vector<int> got;
        for (int i = 0; i < each->count; ++i)
            got.push_back(each->routes[i].dstFieldId);
        EXPECT_EQ(got, want);
    }
    ASSERT_EQ(made.count, 43);
    EXPECT_EQ(made.routes[3].dstFieldId, 100);
    EXPECT_EQ(made.routes[42].dstFieldId, 139);
    qeGFclearQeMFRoute(&copy);
    qeGFclearQeMFRoute(&made);
}

TEST_F(Routes, DeepAndShallowCopiesOfAnArray) {
    QeMFRoute dst{};
    const QeRoute r = routeTo(&c, qeGEfieldFraction);
    ASSERT_EQ(qeGFcopyAndAddRoute(&dst, &r), 0);
    QeRoute *kept = dst.routes;
    // A source without routes leaves the destination as it was.
    EXPECT_EQ(qeGFcopyQeMFRoute(&dst, &mf), 0);
    EXPECT_EQ(dst.count, 1);
    EXPECT_EQ(dst.routes, kept);
    qeGFclearQeMFRoute(&dst);

    const QeRoute r2 = routeTo(&a, qeGEfieldFraction);
    ASSERT_EQ(qeGFcopyAndAddRoute(&mf, &r), 0);
    ASSERT_EQ(qeGFcopyAndAddRoute(&mf, &r2), 0);
    ASSERT_EQ(qeGFcopyQeMFRoute(&dst, &mf), 0);
    EXPECT_EQ(dst.count, 2);
    EXPECT_NE(dst.routes, mf.routes);
    EXPECT_EQ(dst.routes[1].pRefDstObj, &a);
    qeGFclearQeMFRoute(&dst);

    QeMFRoute shared{};
    EXPECT_EQ(qeGFshallowCopyQeMFRoute(&shared, &mf), 0);
    EXPECT_EQ(shared.routes, mf.routes);
    EXPECT_EQ(shared.count, 2);

    QeMFRoute *fresh = qeGFnewCopyQeMFRoute(&mf);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->count, 2);
    qeGFdeleteQeMFRoute(fresh);

    qeFailAllocationAfter(2); // the record goes through, the array does not
    EXPECT_EQ(qeGFnewCopyQeMFRoute(&mf), nullptr);
    EXPECT_EQ(fe.lastLog(), "qeGFcopyQeMFRoute : can not allocate memory for elements.");
}

TEST_F(Routes, InitWithRoom) {
    ASSERT_EQ(qeGFinitQeMFRoute(&mf, 2), 0);
    EXPECT_EQ(mf.count, 2);
    EXPECT_EQ(mf.routes[1].pRefDstObj, nullptr);
    qeGFclearQeMFRoute(&mf);
    qeFailAllocationAfter(1);
    EXPECT_EQ(qeGFinitQeMFRoute(&mf, 2), -5);
    EXPECT_EQ(mf.count, 0);
    EXPECT_EQ(fe.lastLog(), "qeGFinitQeMFRoute : can not allocate memory for elements.");
    QeMFRoute *made = qeGFnewQeMFRoute(0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->routes, nullptr);
    qeGFdeleteQeMFRoute(made);
}

// ---- adding between named events ----

// What the fake resolver knows: (node, event name) to the resolved end.
struct End {
    QeNode *owner;
    int fieldId;
    const char *name; // user-defined name, null for a built-in field
    int dataType;
};
std::map<std::pair<QeNode *, std::string>, End> *known = nullptr;

int fakeResolve(QeNode *node, const char *event, QeNode **owner, int *fieldId,
                const QeDictionaryEntry **name, int *dataType) {
    auto it = known->find({node, event});
    if (it == known->end()) return -1;
    *owner = it->second.owner;
    *fieldId = it->second.fieldId;
    *name = it->second.name ? qeRegisterWord(it->second.name) : nullptr;
    *dataType = it->second.dataType;
    return 0;
}

struct AddRoute : Routes {
    QeNode sensor{}, interp{}, script{}, proto{}, inner{};
    std::map<std::pair<QeNode *, std::string>, End> table;
    void SetUp() override {
        Routes::SetUp();
        table = {
            {{&sensor, "fraction_changed"}, {&sensor, qeGEfieldFraction, nullptr, qeGEsfFloat}},
            {{&interp, "set_fraction"}, {&interp, qeGEfieldFraction, nullptr, qeGEsfFloat}},
            {{&inner, "set_translation"}, {&inner, qeGEfieldTranslation, nullptr, qeGEsfVec3f}},
            {{&script, "moved"}, {&script, qeGEfieldUserDefined, "moved", qeGEsfVec3f}},
            // An interface event of a PROTO instance is bound to its inner node.
            {{&proto, "set_where"}, {&inner, qeGEfieldTranslation, nullptr, qeGEsfVec3f}},
        };
        known = &table;
        qeGFsetRouteEventResolver(fakeResolve);
    }
    void TearDown() override {
        qeGFsetRouteEventResolver(nullptr);
        known = nullptr;
        for (QeNode *n : {&sensor, &interp, &script, &proto, &inner})
            qeGFclearQeNode(n);
        Routes::TearDown();
    }
};

TEST_F(AddRoute, ResultsAndErrorCodes) {
    struct Case {
        QeNode *src;
        const char *srcEvent;
        QeNode *dst;
        const char *dstEvent;
        int result;
        int error;
    };
    const Case cases[] = {
        {&sensor, "fraction_changed", &inner, "set_translation", -1, QE_ROUTE_OK}, // types differ
        {&sensor, "no_such_out", &interp, "set_fraction", -1, QE_ROUTE_NO_SOURCE},
        {&sensor, "fraction_changed", &interp, "no_such_in", -1, QE_ROUTE_NO_DESTINATION},
        {&sensor, "fraction_changed", &interp, "set_fraction", 0, QE_ROUTE_OK},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.srcEvent + std::string(" -> ") + k.dstEvent);
        EXPECT_EQ(qeGFaddRoute(k.src, k.srcEvent, k.dst, k.dstEvent), k.result);
        EXPECT_EQ(qeGFgetRouteError(), k.error);
    }
    ASSERT_EQ(sensor.routes.count, 1);
    const QeRoute &r = sensor.routes.routes[0];
    EXPECT_EQ(r.srcName, nullptr);
    EXPECT_EQ(r.srcFieldId, qeGEfieldFraction);
    EXPECT_EQ(r.pRefDstObj, &interp);
    EXPECT_EQ(r.dataType, qeGEsfFloat);
}

TEST_F(AddRoute, UserDefinedAndProtoEndsAreResolved) {
    ASSERT_EQ(qeGFaddRoute(&script, "moved", &proto, "set_where"), 0);
    ASSERT_EQ(script.routes.count, 1);
    const QeRoute &r = script.routes.routes[0];
    EXPECT_EQ(r.srcName, qeRegisterWord("moved"));
    EXPECT_EQ(r.srcFieldId, qeGEfieldUserDefined);
    EXPECT_EQ(r.pRefDstObj, &inner);
    EXPECT_EQ(r.dstName, nullptr);
    EXPECT_EQ(r.dstFieldId, qeGEfieldTranslation);
    EXPECT_EQ(proto.routes.count, 0);
}

TEST_F(AddRoute, ARouteThatCannotBeStoredIsNotReportedAsAdded) {
    qeFailAllocationAfter(1);
    EXPECT_EQ(qeGFaddRoute(&sensor, "fraction_changed", &interp, "set_fraction"), -1);
    EXPECT_EQ(qeGFgetRouteError(), QE_ROUTE_OK);
    EXPECT_EQ(sensor.routes.count, 0);
}

TEST_F(AddRoute, WithoutAResolverNothingResolves) {
    qeGFsetRouteEventResolver(nullptr);
    EXPECT_EQ(qeGFaddRoute(&sensor, "fraction_changed", &interp, "set_fraction"), -1);
    EXPECT_EQ(qeGFgetRouteError(), QE_ROUTE_NO_SOURCE);
}

// A ROUTE repeated (a million times in a hostile file) is one route: each
// event arrives once, and adding it again costs no more than the first time.
TEST_F(AddRoute, ARepeatedRouteIsAddedOnce) {
    for (int i = 0; i < 100000; ++i)
        ASSERT_EQ(qeGFaddRoute(&sensor, "fraction_changed", &interp, "set_fraction"), 0);
    ASSERT_EQ(qeGFaddRoute(&script, "moved", &proto, "set_where"), 0);
    ASSERT_EQ(qeGFaddRoute(&script, "moved", &proto, "set_where"), 0);
    EXPECT_EQ(sensor.routes.count, 1);
    EXPECT_EQ(script.routes.count, 1);
}

// A node routed to many others (a clock to thousands of interpolators) finds
// a repeated route among them too, wherever it stands, also once the array
// has grown, lost a route or been emptied and filled again; no new route is
// taken for one already there.
TEST_F(AddRoute, ARepeatedRouteAmongManyIsAddedOnce) {
    std::deque<QeNode> interps(300);
    for (QeNode &n : interps)
        table[{&n, "set_fraction"}] = {&n, qeGEfieldFraction, nullptr, qeGEsfFloat};
    const auto addAll = [&](size_t count) {
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(qeGFaddRoute(&sensor, "fraction_changed", &interps[i], "set_fraction"), 0);
    };
    for (int fill = 0; fill < 2; ++fill) {
        SCOPED_TRACE(fill == 0 ? "first filled" : "filled again");
        addAll(100);
        addAll(300);
        EXPECT_EQ(sensor.routes.count, 300);
        ASSERT_EQ(qeGFdeleteRoute(&sensor.routes, 150), 0);
        addAll(300);
        ASSERT_EQ(sensor.routes.count, 300);
        EXPECT_EQ(sensor.routes.routes[299].pRefDstObj, &interps[150]) << "taken again, last";
        qeGFclearQeMFRoute(&sensor.routes);
    }
    for (QeNode &n : interps)
        qeGFclearQeNode(&n);
}

} // namespace
