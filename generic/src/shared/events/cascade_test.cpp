// Tests of the event cascade: matching routes, order and failures of fan-out,
// forwarding along chains, the end of every cycle, the depth bound, sends made
// by setters, and sending with a create function.
#include "cascade.h"
#include "event.h"
#include "frontend_fake.h"
#include "node.h"
#include "nodefield_fake.h"
#include "nodeuse.h"
#include "qeflags.h"
#include "vrml.h"
#include "world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Cascade : ::testing::Test {
    FakeFrontEnd fe;
    FakeFieldAccess fields{qeGEvrmlTransform, qeGEvrmlScalarInterpolator, qeGEvrmlScript};
    QeWorld world{};
    std::deque<QeNode> nodes; // stable addresses
    QeMwEvent event{};

    void SetUp() override {
        qeResetFlags();
        qeGFinitQeMwEvent(&event);
    }
    void TearDown() override {
        qeGFclearQeMwEvent(&event);
        for (QeNode &n : nodes)
            qeGFclearQeNode(&n);
    }
    QeNode *node(int vrmlType = qeGEvrmlTransform) {
        QeNode &n = nodes.emplace_back();
        qeGFinitQeNode(&n, vrmlType, nullptr);
        n.world = &world;
        return &n;
    }
    // A route between built-in fields.
    static void route(QeNode *from, int srcField, QeNode *to, int dstField,
                      int dataType = qeGEsfVec3f) {
        const QeRoute r{nullptr, srcField, to, nullptr, dstField, dataType};
        ASSERT_EQ(qeGFcopyAndAddRoute(&from->routes, &r), 0);
    }
    // A translation event ready to be sent.
    QeMwEvent *translation() {
        const QeSFVec3f v{1, 2, 3};
        qeGFsetEventValue(&event, qeGEsfVec3f, &v);
        event.name = nullptr;
        event.fieldId = qeGEfieldTranslation;
        return &event;
    }
    std::vector<QeNode *> setOrder() const {
        std::vector<QeNode *> order;
        for (const FakeFieldSet &s : fields.sets)
            order.push_back(s.node);
        return order;
    }
    long timesSet(const QeNode *n) const {
        return std::count_if(fields.sets.begin(), fields.sets.end(),
                             [n](const FakeFieldSet &s) { return s.node == n; });
    }
};

TEST_F(Cascade, ANodeWithoutRoutesSetsTheSenderOnly) {
    QeNode *a = node();
    EXPECT_EQ(qeGFsendEvent(a, translation()), 0);
    EXPECT_EQ(event.sender, a);
    EXPECT_TRUE(fields.sets.empty());
    EXPECT_EQ(qeGFsendEvent(nullptr, &event), -1);
    EXPECT_EQ(qeGFsendEvent(a, nullptr), -1);
}

TEST_F(Cascade, FanOutKeepsOrderAndAFailedReceiverStopsOnlyItsBranch) {
    QeNode *a = node(), *b = node(), *c = node(), *d = node(), *e = node();
    QeNode *shape = node(qeGEvrmlShape);
    route(a, qeGEfieldTranslation, b, qeGEfieldTranslation);
    route(a, qeGEfieldTranslation, d, qeGEfieldScale, qeGEsfFloat); // another data type
    route(a, qeGEfieldRotation, d, qeGEfieldRotation);              // another field
    route(a, qeGEfieldTranslation, shape, qeGEfieldTranslation);    // a type without setter
    route(a, qeGEfieldTranslation, c, qeGEfieldCenter);
    route(b, qeGEfieldTranslation, e, qeGEfieldTranslation);
    fields.onSet = [b](const FakeFieldSet &s) { return s.node == b ? -1 : 0; };

    EXPECT_EQ(qeGFsendEvent(a, translation()), -1);
    EXPECT_EQ(setOrder(), (std::vector<QeNode *>{b, c}));
    EXPECT_EQ(fields.sets[1].fieldId, qeGEfieldCenter);
    EXPECT_EQ(fields.sets[1].dataType, qeGEsfVec3f);
    EXPECT_EQ(fields.sets[1].value, &event.sfVec3f); // the one record, never copied
    EXPECT_EQ(fe.lastLog(), "qeGFsetNodeField : non supported VRML type 'Shape'");

    fields.sets.clear();
    fields.onSet = nullptr;
    EXPECT_EQ(qeGFsendEvent(a, translation()), -1); // the Shape still fails
    EXPECT_EQ(setOrder(), (std::vector<QeNode *>{b, e, c}));
}

TEST_F(Cascade, AChainForwardsTheFieldJustSet) {
    QeNode *a = node(), *b = node(), *c = node(), *x = node();
    route(a, qeGEfieldTranslation, b, qeGEfieldTranslation);
    route(b, qeGEfieldTranslation, c, qeGEfieldCenter);
    route(b, qeGEfieldCenter, x, qeGEfieldCenter); // not the field that was set
    EXPECT_EQ(qeGFsendEvent(a, translation()), 0);
    EXPECT_EQ(setOrder(), (std::vector<QeNode *>{b, c}));
    EXPECT_EQ(fields.sets[1].fieldId, qeGEfieldCenter);
    EXPECT_EQ(event.sender, c); // rewritten at each hop
}

// Every route graph ends; an output reached again within one top-level send is
// set but fires nothing further. Each case routes translation to translation
// and sends from node 0.
TEST_F(Cascade, EveryCycleEndsWithEachOutputFiredOnce) {
    struct Case {
        const char *name;
        std::vector<std::pair<int, int>> edges;
        std::vector<long> timesSet; // per node
    };
    const Case cases[] = {
        {"A->B->A", {{0, 1}, {1, 0}}, {1, 1}},
        {"self loop", {{0, 0}}, {1}},
        {"ring with a back edge", {{0, 1}, {1, 2}, {2, 0}, {2, 1}}, {1, 2, 1}},
        {"diamond", {{0, 1}, {0, 2}, {1, 3}, {2, 3}, {3, 4}}, {0, 1, 1, 2, 1}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<QeNode *> n;
        for (size_t i = 0; i < k.timesSet.size(); ++i)
            n.push_back(node());
        for (auto [from, to] : k.edges)
            route(n[from], qeGEfieldTranslation, n[to], qeGEfieldTranslation);
        for (int send = 1; send <= 2; ++send) { // a second send starts afresh
            fields.sets.clear();
            EXPECT_EQ(qeGFsendEvent(n[0], translation()), 0);
            for (size_t i = 0; i < n.size(); ++i)
                EXPECT_EQ(timesSet(n[i]), k.timesSet[i]) << "node " << i << ", send " << send;
        }
    }
}

// A setter that sends another of its node's outputs (as an interpolator does)
// takes part in the same top-level send, so a cycle through it ends too.
TEST_F(Cascade, ACycleThroughASetterThatSendsEnds) {
    QeNode *a = node(), *interp = node(qeGEvrmlScalarInterpolator), *c = node();
    route(a, qeGEfieldFraction, interp, qeGEfieldFraction, qeGEsfFloat);
    route(interp, qeGEfieldValue, c, qeGEfieldFraction, qeGEsfFloat);
    route(c, qeGEfieldFraction, interp, qeGEfieldFraction, qeGEsfFloat);
    fields.onSet = [interp](const FakeFieldSet &s) {
        if (s.node != interp) return 0;
        QeMwEvent out{};
        qeGFinitQeMwEvent(&out);
        qeGFsetEventValue(&out, qeGEsfFloat, s.value);
        out.fieldId = qeGEfieldValue;
        const int status = qeGFsendEvent(interp, &out);
        qeGFclearQeMwEvent(&out);
        return status;
    };
    const QeSFFloat f = 0.5f;
    qeGFsetEventValue(&event, qeGEsfFloat, &f);
    event.fieldId = qeGEfieldFraction;
    EXPECT_EQ(qeGFsendEvent(a, &event), 0);
    EXPECT_EQ(timesSet(interp), 2);
    EXPECT_EQ(timesSet(c), 1);
}

TEST_F(Cascade, ABranchDeeperThanTheBoundIsStoppedWithAWarning) {
    std::vector<QeNode *> chain;
    for (int i = 0; i < QE_EVENT_MAX_DEPTH + 10; ++i)
        chain.push_back(node());
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        route(chain[i], qeGEfieldTranslation, chain[i + 1], qeGEfieldTranslation);
    EXPECT_EQ(qeGFsendEvent(chain[0], translation()), -1);
    EXPECT_EQ(static_cast<int>(fields.sets.size()), QE_EVENT_MAX_DEPTH);
    EXPECT_EQ(fields.sets.back().node, chain[QE_EVENT_MAX_DEPTH]);
    ASSERT_EQ(fe.log.size(), 1u);
    EXPECT_EQ(fe.log[0], "qeGFprocessEvent : route cascade deeper than 100 receivers, branch "
                         "stopped.");
}

TEST_F(Cascade, AFailedSetterEndsProcessingWithItsStatus) {
    QeNode *a = node(), *b = node();
    route(a, qeGEfieldTranslation, b, qeGEfieldTranslation);
    fields.onSet = [](const FakeFieldSet &) { return -3; };
    EXPECT_EQ(qeGFprocessEvent(a, translation()), -3);
    EXPECT_EQ(setOrder(), std::vector<QeNode *>{a});
}

// ---- sending with a create function ----

struct Filled {
    QeNode *sender; // the event's sender when the function ran
    int fieldId;    // the event's field id then
};
std::vector<Filled> *fills = nullptr;

// Fills fraction routes with a two-element MFFloat (which must not leak) and
// skips every other route.
int fillFractions(QeNode *, QeMwEvent *event) {
    fills->push_back({event->sender, event->fieldId});
    if (event->fieldId != qeGEfieldFraction) return 1;
    QeMFFloat f{};
    qeGFinitMFFloat(&f, 2);
    f.values[0] = 0.25f;
    const int status = qeGFsetEventValue(event, qeGEmfFloat, &f);
    qeGFclearMFFloat(&f);
    return status;
}

TEST_F(Cascade, CreateFuncFillsEachRouteAndSkipsWhenItDeclines) {
    std::vector<Filled> seen;
    fills = &seen;
    QeNode *s = node(), *a = node(), *b = node(), *c = node();
    route(s, qeGEfieldFraction, a, qeGEfieldKey, qeGEmfFloat);
    route(s, qeGEfieldValue, b, qeGEfieldKey, qeGEmfFloat);
    route(s, qeGEfieldFraction, c, qeGEfieldKey, qeGEmfFloat);
    route(a, qeGEfieldKey, s, qeGEfieldFraction, qeGEmfFloat); // back into the sender

    EXPECT_EQ(qeGFsendEventsWithCreateFunc(s, fillFractions), 0);
    EXPECT_EQ(setOrder(), (std::vector<QeNode *>{a, s, c}));
    EXPECT_EQ(fields.sets[0].dataType, qeGEmfFloat);
    ASSERT_EQ(seen.size(), 3u);
    for (const Filled &f : seen)
        EXPECT_EQ(f.sender, s);
    EXPECT_EQ(seen[1].fieldId, qeGEfieldValue);

    fields.onSet = [c](const FakeFieldSet &set) { return set.node == c ? -1 : 0; };
    EXPECT_EQ(qeGFsendEventsWithCreateFunc(s, fillFractions), -1);
    fills = nullptr;
}

// ---- the uses of one node ----

int fillTranslation(QeNode *, QeMwEvent *event) {
    const QeSFVec3f v{1, 2, 3};
    return qeGFsetEventValue(event, qeGEsfVec3f, &v);
}

// A node USEd in several places is one node: whichever of its heads sends (a
// click reaches the copy under the pointer), the event goes once along the
// routes of every head (a ROUTE is given to the head its DEF name names,
// Java may give one to another), by either way of sending. A head standing
// alone sends along its own routes only.
TEST_F(Cascade, EachUseOfANodeSendsAlongTheRoutesOfAllItsHeads) {
    const struct {
        const char *name;                            // the way of sending
        int (*send)(QeMwEvent *event, QeNode *from); // sends a translation from the head
    } ways[] = {
        {"an event", [](QeMwEvent *e, QeNode *from) { return qeGFsendEvent(from, e); }},
        {"a create function",
         [](QeMwEvent *, QeNode *from) {
             return qeGFsendEventsWithCreateFunc(from, fillTranslation);
         }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        QeNode *def = node(), *java = node(), *copy = node(), *alone = node();
        QeNode *a = node(), *b = node(), *c = node();
        route(def, qeGEfieldTranslation, a, qeGEfieldTranslation);
        route(java, qeGEfieldTranslation, b, qeGEfieldTranslation);
        route(alone, qeGEfieldTranslation, c, qeGEfieldTranslation);
        ASSERT_EQ(qeGFlinkUse(def, java), 0);
        ASSERT_EQ(qeGFlinkUse(def, copy), 0);
        for (QeNode *from : {copy, def, java}) {
            fields.sets.clear();
            EXPECT_EQ(way.send(translation(), from), 0);
            EXPECT_EQ(timesSet(a), 1);
            EXPECT_EQ(timesSet(b), 1);
            EXPECT_EQ(timesSet(c), 0);
        }
        fields.sets.clear();
        EXPECT_EQ(way.send(translation(), alone), 0);
        EXPECT_EQ(setOrder(), std::vector<QeNode *>{c});
    }
}

// A receiver USEd elsewhere (set in each place) sends on along the routes of
// all its heads too.
TEST_F(Cascade, AReceiverSendsOnAlongTheRoutesOfAllItsHeads) {
    QeNode *from = node(), *def = node(), *copy = node(), *a = node();
    route(from, qeGEfieldTranslation, def, qeGEfieldTranslation);
    route(copy, qeGEfieldTranslation, a, qeGEfieldTranslation);
    ASSERT_EQ(qeGFlinkUse(def, copy), 0);
    EXPECT_EQ(qeGFsendEvent(from, translation()), 0);
    EXPECT_EQ(setOrder(), (std::vector<QeNode *>{def, copy, a}));
}

} // namespace
