// Tests of object event handlers: order of running, bubbling, removal by
// kinds, the world's per-kind object arrays and dispatch that ends early.
#include "evhandler.h"
#include "gfobj.h"
#include "qealloc.h"
#include "qeflags.h"
#include "urlhash.h"
#include "objworld_fake.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the native handlers saw: "<user data>@<object's DEF name>".
std::vector<std::string> *ran = nullptr;

void record(QeObj *obj, QeObjEvent *event, const char *userData) {
    // Reads the target from the event and not from obj, so the tests also check that the
    // dispatcher set it. An object without a DEF name shows as "?".
    ran->push_back(std::string(userData) + "@" +
                   (event->target->node.comment[1] ? event->target->node.comment[1] : "?"));
}

const void *native(void (*fn)(QeObj *, QeObjEvent *, const char *)) {
    return reinterpret_cast<const void *>(fn);
}

// Native handlers are plain functions and can't capture the fixture, so they reach its list
// through the global pointer, which is set only while a test runs.
struct Handlers : ::testing::Test {
    FakeObjWorld w;
    std::vector<std::string> runs;
    void SetUp() override { ran = &runs; }
    void TearDown() override { ran = nullptr; }

    // The mask and user data alone tell the tests' handlers apart, since function, type and file
    // stay the same; remove must pass the same ones to find what add stored.
    int add(QeObj *obj, uint32_t mask, const char *userData) {
        return qeAddEventHandler(obj, nullptr, mask, QE_HANDLER_NATIVE, native(record), userData,
                                 nullptr);
    }
    int remove(QeObj *obj, uint32_t mask, const char *userData) {
        return qeRemoveEventHandler(obj, nullptr, mask, QE_HANDLER_NATIVE, native(record), userData,
                                    nullptr);
    }
    int send(QeObj *obj, uint32_t kind) {
        // Zeroed, so the target is null until the dispatcher sets it.
        QeObjEvent event{};
        event.kind = kind;
        return qeCallEventHandler(obj, &event);
    }
    int sendToWorld(uint32_t kind) {
        QeObjEvent event{};
        event.kind = kind;
        return qeCallWorldEventHandlers(&w.world, &event);
    }
};

// Handlers are put in front of the list, so this order holds only if the dispatch reverses its
// copies.
TEST_F(Handlers, HandlersRunInTheOrderTheyWereAdded) {
    QeObj *obj = w.add(qeGEvrmlTransform, nullptr, "obj");
    ASSERT_EQ(add(obj, 512, "first"), 0);
    ASSERT_EQ(add(obj, 512, "second"), 0);
    ASSERT_EQ(add(obj, 1024, "other kind"), 0);
    EXPECT_EQ(send(obj, 512), 0);
    EXPECT_EQ(runs, (std::vector<std::string>{"first@obj", "second@obj"}));
    // The world offers the kind to the object once.
    runs.clear();
    // Two handlers for 512 take one place in the world's array; a second place would run both of
    // them twice.
    EXPECT_EQ(sendToWorld(512), 0);
    EXPECT_EQ(runs, (std::vector<std::string>{"first@obj", "second@obj"}));
}

TEST_F(Handlers, EventsBubbleToTheParentsExceptTheTwoLocalKinds) {
    QeObj *parent = w.add(qeGEvrmlGroup, nullptr, "parent");
    QeObj *child = w.add(qeGEvrmlTransform, parent, "child");
    ASSERT_EQ(add(parent, 2048 | 1, "p"), 0);
    // The parent does handle 2048, but the climb ends at the child, which has no handler: the
    // result is 0 and nothing runs.
    EXPECT_EQ(send(child, 2048), 0);
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(send(child, 1), 0);
    EXPECT_EQ(runs, (std::vector<std::string>{"p@parent"}));
    // A child that handles the kind keeps it from its parent.
    runs.clear();
    ASSERT_EQ(add(child, 1, "c"), 0);
    EXPECT_EQ(send(child, 1), 0);
    EXPECT_EQ(runs, (std::vector<std::string>{"c@child"}));
}

TEST_F(Handlers, RemovingKindsFreesAHandlerOnlyWhenNoneIsLeft) {
    struct Case {
        uint32_t removed;
        int result;
        bool handlerLeft;
        uint32_t maskLeft;
    };
    // Each case starts from a handler for 1 | 2 (mask 3). Removing 3 leaves nothing and frees it;
    // removing 1 | 4 clears only 1 and leaves 2; removing 4 shares no kind, so no handler matches
    // and the mask stays 3.
    for (const Case c : {Case{1 | 2, 0, false, 0}, Case{1 | 4, 0, true, 2}, Case{4, -1, true, 3}}) {
        QeObj *obj = w.add(qeGEvrmlTransform);
        ASSERT_EQ(add(obj, 1 | 2, "u"), 0);
        EXPECT_EQ(remove(obj, c.removed, "u"), c.result) << c.removed;
        EXPECT_EQ(obj->qeEventHandlerList != nullptr, c.handlerLeft) << c.removed;
        EXPECT_EQ(obj->eventHandlerMask, c.maskLeft) << c.removed;
        if (obj->qeEventHandlerList) {
            EXPECT_EQ(obj->qeEventHandlerList->kindMask, c.maskLeft);
        }
    }
}

TEST_F(Handlers, AnEqualHandlerIsRefusedAndAnotherUserDataIsNot) {
    QeObj *obj = w.add(qeGEvrmlTransform);
    ASSERT_EQ(add(obj, 1 | 2, "u"), 0);
    // Refused as a whole although kind 8 is new.
    EXPECT_EQ(add(obj, 2 | 8, "u"), -1); // shares kind 2
    // Same kind and function, but the user data differs, so it is another handler.
    EXPECT_EQ(add(obj, 2, "v"), 0);
    EXPECT_EQ(add(obj, 4, nullptr), -1);
    EXPECT_TRUE(w.logged("qeAddEventHandler: user_data = NULL"));
}

TEST_F(Handlers, TheWorldListsAnObjectWhileAnyHandlerHasTheKind) {
    QeObj *obj = w.add(qeGEvrmlTransform, nullptr, "obj");
    ASSERT_EQ(add(obj, 512, "a"), 0);
    ASSERT_EQ(add(obj, 512 | 1024, "b"), 0);
    // b still has 512, so the object must keep its place in that array.
    ASSERT_EQ(remove(obj, 512, "a"), 0);
    EXPECT_EQ(sendToWorld(512), 0);
    EXPECT_EQ(runs, (std::vector<std::string>{"b@obj"}));
    ASSERT_EQ(remove(obj, 512, "b"), 0);
    // Index 0 is kind 512 and index 1 is kind 1024, as in qeWorldEventKinds.
    EXPECT_EQ(w.world.handlerObjs[0].count, 0);
    EXPECT_EQ(w.world.handlerObjs[1].count, 1); // b still has 1024
}

TEST_F(Handlers, ADeletedObjectLeavesTheWorldsArrays) {
    QeObj *obj = w.add(qeGEvrmlTransform);
    QeObj *other = w.add(qeGEvrmlTransform, nullptr, "other");
    ASSERT_EQ(add(obj, 1u << 24, "gone"), 0);
    ASSERT_EQ(add(other, 1u << 24, "kept"), 0);
    // Deleted with its handler still registered: the world's array must lose the object too, or
    // the dispatch below would reach freed memory.
    ASSERT_EQ(qeDeleteQeObj(obj), 0);
    EXPECT_EQ(sendToWorld(1u << 24), 0);
    EXPECT_EQ(runs, (std::vector<std::string>{"kept@other"}));
}

TEST_F(Handlers, AFailingScriptHandlerEndsTheDispatch) {
    QeObj *obj = w.add(qeGEvrmlTransform, nullptr, "obj");
    ASSERT_EQ(qeAddEventHandler(obj, "beh.tcl", 1, 2, "onTouch", "u1", "more"), 0);
    // Added second, so it would run after the script handler.
    ASSERT_EQ(add(obj, 1, "after"), 0);
    // Any non-zero result of the script call counts as a failure, which the dispatch turns into
    // -1.
    w.seam.scriptResult = 1;
    EXPECT_EQ(send(obj, 1), -1);
    EXPECT_EQ(w.seam.scriptRuns, std::vector<std::string>{"onTouch"});
    EXPECT_TRUE(runs.empty()); // the native handler's copy was freed unrun
}

// A handler that removes itself while it runs.
void removeSelf(QeObj *obj, QeObjEvent *, const char *userData) {
    // The text belongs to the running copy, so it stays valid after the call below frees the
    // stored handler.
    ran->push_back(userData);
    qeRemoveEventHandler(obj, nullptr, 1, QE_HANDLER_NATIVE, native(removeSelf), userData, nullptr);
}

TEST_F(Handlers, AHandlerMayRemoveItselfWhileItRuns) {
    QeObj *obj = w.add(qeGEvrmlTransform);
    ASSERT_EQ(
        qeAddEventHandler(obj, nullptr, 1, QE_HANDLER_NATIVE, native(removeSelf), "once", nullptr),
        0);
    EXPECT_EQ(send(obj, 1), 0);
    // Finds no handler any more and still gives 0: an event nobody handles is not an error.
    EXPECT_EQ(send(obj, 1), 0);
    EXPECT_EQ(runs, std::vector<std::string>{"once"});
    EXPECT_EQ(obj->qeEventHandlerList, nullptr);
}

TEST_F(Handlers, UnknownAndInlineTypesAreRefusedOrInert) {
    QeObj *obj = w.add(qeGEvrmlTransform);
    // The record is filled before the type is found unknown, then freed, so the object gets no
    // handler.
    EXPECT_EQ(qeAddEventHandler(obj, nullptr, 1, 9, nullptr, "u", nullptr), -1);
    EXPECT_TRUE(w.logged("qeSetEventHandler: unknown script type"));
    // Inline handlers are accepted when added and only logged when the event comes; the dispatch
    // still succeeds.
    EXPECT_EQ(qeAddEventHandler(obj, nullptr, 1, QE_HANDLER_INLINE, nullptr, "u", nullptr), 0);
    EXPECT_EQ(send(obj, 1), 0);
    EXPECT_TRUE(w.logged("qeCallEventHandler: inline script type is not supported"));
}

// Before the script glue registers, script files are only named in the world's
// cache: native handlers work, script handlers do not run.
TEST(HandlersWithoutScriptGlue, NativeHandlersWorkAndScriptHandlersFail) {
    // Built by hand instead of with the Handlers fixture, so the world, its URL cache and the
    // object are set up and taken down here.
    FakeFrontEnd fe;
    qeResetFlags();
    QeWorld world{};
    ASSERT_EQ(qeNewUrlHash(QE_URL_HASH_SIZE, &world.urlHash), 0);
    QeObj *obj = qeGFnewQeObj(qeGEvrmlTransform, "Transform");
    obj->node.world = &world;
    obj->node.comment[1] = qeStrdup("obj");
    std::vector<std::string> runs;
    ran = &runs;
    QeObjEvent event{};
    event.kind = 1;

    // Even a native handler without a script URL needs a file entry, or the add would fail.
    ASSERT_EQ(qeAddEventHandler(obj, nullptr, 1, QE_HANDLER_NATIVE, native(record), "u", nullptr),
              0);
    EXPECT_EQ(qeCallEventHandler(obj, &event), 0);
    EXPECT_EQ(runs, std::vector<std::string>{"u@obj"});
    EXPECT_EQ(
        qeRemoveEventHandler(obj, nullptr, 1, QE_HANDLER_NATIVE, native(record), "u", nullptr), 0);
    // Adding works because the file only has to be named in the cache; the failure shows when the
    // handler is called.
    ASSERT_EQ(qeAddEventHandler(obj, "beh.tcl", 1, 2, "f", "u", nullptr), 0);
    EXPECT_EQ(qeCallEventHandler(obj, &event), -1);

    // The list is local to this test, so the global must not keep pointing at it.
    ran = nullptr;
    qeGFdeleteQeObj(obj);
    qeDeleteUrlHash(world.urlHash);
}

} // namespace
