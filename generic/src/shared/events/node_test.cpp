// Tests of the node head: init and clear, the deep copy (routes, comments,
// PROTO instance, out-of-memory steps) and the shallow copy, whose shared
// blocks must be freed exactly once whatever is cleared first.
#include "frontend_fake.h"
#include "node.h"
#include "qealloc.h"
#include "qeflags.h"
#include "vrml.h"
#include "world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct QeProtoInstance {
    std::string tag; // what a test recognises a copy by
};

namespace {

std::vector<const QeProtoInstance *> *removedInstances = nullptr;

int fakeRemove(QeProtoInstance *p) {
    if (p) removedInstances->push_back(p);
    delete p;
    return 0;
}

QeProtoInstance *fakeNewCopy(const QeProtoInstance *p) {
    return new QeProtoInstance{p->tag + " copy"};
}

struct NodeHead : ::testing::Test {
    FakeFrontEnd fe;
    QeWorld world{};
    QeNode src{}, dst{};
    QeNode receiver{};
    std::vector<const QeProtoInstance *> removed;

    void SetUp() override {
        qeResetFlags();
        removedInstances = &removed;
        const QeProtoInstanceOps ops{fakeRemove, fakeNewCopy};
        qeGFsetProtoInstanceOps(&ops);
        qeGFinitQeNode(&src, qeGEvrmlTransform, "MyType");
        qeGFinitQeNode(&dst, 0, nullptr);
    }
    void TearDown() override {
        qeGFclearQeNode(&src);
        qeGFclearQeNode(&dst);
        qeGFsetProtoInstanceOps(nullptr);
        removedInstances = nullptr;
    }
    // Gives src a route, two comments and a PROTO instance.
    void fill() {
        src.versionType = 1;
        src.useMark = 2;
        src.world = &world;
        src.extra[0] = 9;
        const QeRoute r{nullptr, qeGEfieldTranslation, &receiver,
                        nullptr, qeGEfieldTranslation, qeGEsfVec3f};
        qeGFcopyAndAddRoute(&src.routes, &r);
        src.comment[1] = qeStrdup("DEFNAME");
        src.comment[3] = qeStrdup("note");
        src.protoInstance = new QeProtoInstance{"inst"};
    }
};

TEST_F(NodeHead, InitCopiesTheTypeNameAndClearResetsEverything) {
    EXPECT_EQ(src.vrmlType, qeGEvrmlTransform);
    ASSERT_NE(src.typeName, nullptr);
    EXPECT_STREQ(src.typeName, "MyType");
    fill();
    EXPECT_EQ(qeGFclearQeNode(&src), 0);
    EXPECT_EQ(src.vrmlType, 0);
    EXPECT_EQ(src.typeName, nullptr);
    EXPECT_EQ(src.world, nullptr);
    EXPECT_EQ(src.routes.count, 0);
    EXPECT_EQ(src.comment[1], nullptr);
    EXPECT_EQ(src.protoInstance, nullptr);
    EXPECT_EQ(src.extra[0], 0u);
    EXPECT_EQ(removed.size(), 1u);

    QeNode n{};
    qeFailAllocationAfter(1);
    EXPECT_EQ(qeGFinitQeNode(&n, qeGEvrmlGroup, "Name"), -5);
    EXPECT_EQ(fe.lastLog(), "qeGFinitQeNode : fail to copy string.");
}

TEST_F(NodeHead, DeepCopyOwnsItsOwnRoutesCommentsAndInstance) {
    fill();
    QeWorld other{};
    dst.world = &other;
    dst.extra[1] = 4;
    ASSERT_EQ(qeGFcopyQeNode(&dst, &src), 0);
    EXPECT_EQ(dst.vrmlType, qeGEvrmlTransform);
    EXPECT_EQ(dst.versionType, 1);
    EXPECT_EQ(dst.useMark, 2);
    EXPECT_STREQ(dst.typeName, "MyType");
    EXPECT_NE(dst.typeName, src.typeName);
    ASSERT_EQ(dst.routes.count, 1);
    EXPECT_NE(dst.routes.routes, src.routes.routes);
    EXPECT_EQ(dst.routes.routes[0].pRefDstObj, &receiver);
    EXPECT_EQ(dst.comment[0], nullptr);
    EXPECT_STREQ(dst.comment[1], "DEFNAME");
    EXPECT_NE(dst.comment[1], src.comment[1]);
    ASSERT_NE(dst.protoInstance, nullptr);
    EXPECT_EQ(dst.protoInstance->tag, "inst copy");
    // The world and the extra words are the destination's own.
    EXPECT_EQ(dst.world, &other);
    EXPECT_EQ(dst.extra[0], 0u);
    EXPECT_EQ(dst.extra[1], 4u);

    // Copying again replaces the destination's instance (and frees the old).
    const QeProtoInstance *first = dst.protoInstance;
    ASSERT_EQ(qeGFcopyQeNode(&dst, &src), 0);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0], first);
}

TEST_F(NodeHead, DeepCopyReportsTheFailingStep) {
    fill();
    struct Case {
        int failAt; // allocation that fails
        int result;
        const char *message;
    };
    const Case cases[] = {
        {1, -5, "qeGFcopyQeNode : fail to copy type name."},
        {2, -1, "qeGFcopyQeNode : fail to copy routes."},
        {3, -5, "qeGFcopyQeNode : fail to copy string."},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.message);
        QeNode n{};
        qeGFinitQeNode(&n, 0, nullptr);
        qeFailAllocationAfter(k.failAt);
        EXPECT_EQ(qeGFcopyQeNode(&n, &src), k.result);
        qeFailAllocationAfter(0);
        EXPECT_EQ(fe.lastLog(), k.message);
        qeGFclearQeNode(&n);
    }
    const QeProtoInstanceOps failing{fakeRemove, [](const QeProtoInstance *) {
                                         return static_cast<QeProtoInstance *>(nullptr);
                                     }};
    qeGFsetProtoInstanceOps(&failing);
    EXPECT_EQ(qeGFcopyQeNode(&dst, &src), -5);
    EXPECT_EQ(fe.lastLog(), "qeGFcopyQeNode : fail to new copy QeProtoInstance.");
    EXPECT_STREQ(dst.comment[3], "note"); // what came before stays
}

// The source and its shallow copy share every block; clearing both, in
// either order, frees each once (a double free shows under the sanitizer).
TEST_F(NodeHead, ShallowCopySharesAndClearingBothFreesEachBlockOnce) {
    for (bool copyFirst : {true, false}) {
        SCOPED_TRACE(copyFirst ? "copy cleared first" : "source cleared first");
        removed.clear();
        qeGFclearQeNode(&src);
        qeGFinitQeNode(&src, qeGEvrmlTransform, "MyType");
        fill();
        QeNode copy{};
        ASSERT_EQ(qeGFshallowCopyQeNode(&copy, &src), 0);
        EXPECT_EQ(copy.typeName, src.typeName);
        EXPECT_EQ(copy.routes.routes, src.routes.routes);
        EXPECT_EQ(copy.routes.count, 1);
        EXPECT_EQ(copy.comment[1], src.comment[1]);
        EXPECT_EQ(copy.protoInstance, src.protoInstance);
        EXPECT_EQ(copy.useMark, 2);
        EXPECT_EQ(copy.world, nullptr);
        if (copyFirst) {
            qeGFclearQeNode(&copy);
            EXPECT_TRUE(removed.empty());
            qeGFclearQeNode(&src);
        } else {
            qeGFclearQeNode(&src);
            qeGFclearQeNode(&copy);
        }
        EXPECT_EQ(removed.size(), 1u);
        EXPECT_EQ(copy.typeName, nullptr);
    }
}

// A deep copy into a shallow copy must not free the blocks the shallow copy
// borrowed; afterwards the destination owns what it holds.
TEST_F(NodeHead, DeepCopyIntoAShallowCopyFreesNothingBorrowed) {
    fill();
    QeNode other{};
    qeGFinitQeNode(&other, qeGEvrmlGroup, "Other");
    ASSERT_EQ(qeGFshallowCopyQeNode(&dst, &src), 0);
    ASSERT_EQ(qeGFcopyQeNode(&dst, &other), 0);
    EXPECT_TRUE(removed.empty());
    EXPECT_STREQ(src.typeName, "MyType");
    EXPECT_STREQ(dst.typeName, "Other");
    EXPECT_EQ(dst.routes.count, 0);
    EXPECT_EQ(dst.comment[1], nullptr);
    qeGFclearQeNode(&other);
}

} // namespace
