// Tests of object names and the lookups by name and by dotted path, over a
// small world:
//
//   top "a" ── "b" ── "c"
//         ├── "x"  (no children)
//         └── "y" ── "c"
//   top "d"
#include "frontend_fake.h"
#include "gfobj.h"
#include "instance.h"
#include "node.h"
#include "objfind.h"
#include "qealloc.h"
#include "qeflags.h"
#include "vrml.h"
#include "world.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The fixture builds real objects under a fake front end whose instance points at the fixture's
// own world, so lookups that start at the current world see this tree. Every object is made by
// child; top adds the world pointer and the entry in the top-object list. Each test gets a fresh
// tree and compares results by address with the saved members, which tells the two objects named
// "c" apart.
struct ObjectNames : ::testing::Test {
    FakeFrontEnd fe;
    QeInstance instance{};
    QeWorld world{};
    QeObj *a, *b, *c, *x, *y, *yc, *d;

    ObjectNames() {
        qeResetFlags();
        instance.currentWorld = &world;
        fe.instance = &instance;
        a = top("a");
        b = child(a, "b");
        c = child(b, "c");
        x = child(a, "x");
        y = child(a, "y");
        yc = child(y, "c");
        d = top("d");
    }
    ~ObjectNames() override {
        // Each pass expects the deletion to take the head off the list; a refused deletion leaves
        // it there, so the break keeps the loop from running forever.
        while (world.topObjHead)
            if (qeDeleteQeObj(world.topObjHead->obj) != 0) break;
    }
    QeObj *top(const char *name) {
        QeObj *obj = child(nullptr, name);
        obj->node.world = &world;
        qeAddTopObject(obj, nullptr);
        return obj;
    }
    static QeObj *child(QeObj *parent, const char *name) {
        QeObj *obj = qeGFnewQeObj(qeGEvrmlTransform, "Transform");
        qeSetQeObjName(obj, name);
        if (parent) qeAddChild(parent, obj);
        return obj;
    }
};

TEST_F(ObjectNames, PathsFollowDirectChildren) {
    struct Case {
        const char *path;
        // Pointers to members let the table name fixture objects without holding their addresses;
        // the loop resolves them on this fixture with this->*.
        QeObj *ObjectNames::*expected; // null member: not found
    };
    const Case cases[] = {
        {"b", &ObjectNames::b},
        {"a..b.", nullptr},
        {"b.c", &ObjectNames::c},
        {"..b..c..", &ObjectNames::c},
        {"", &ObjectNames::a},
        {"...", &ObjectNames::a},
        {"c", nullptr},
        {"b.zz", nullptr},
        {"y.c", &ObjectNames::yc},
    };
    for (const Case &k : cases) {
        QeObj *expected = k.expected ? this->*k.expected : nullptr;
        EXPECT_EQ(qeFindQeObjByPath(a, k.path), expected) << '"' << k.path << '"';
    }
    // From a parent of "a": two names joined by two dots and ending in a dot.
    QeObj *root = child(nullptr, "root");
    // The same path that found nothing from "a" succeeds here, because "a" is now a direct child
    // of the start object. This tree is in no top-object list, so the destructor does not reach it
    // and the test frees it itself.
    QeObj *inner = child(root, "a");
    QeObj *innerB = child(inner, "b");
    EXPECT_EQ(qeFindQeObjByPath(root, "a..b."), innerB);
    qeFreeQeObjTree(root);
}

TEST_F(ObjectNames, PathsFromTheTopStartAtATopObject) {
    EXPECT_EQ(qeFindQeObjByPathFromTop("a.b.c"), c);
    EXPECT_EQ(qeFindQeObjByPathFromTop(".d"), d);
    // "b.c" exists below "a", but "b" is not a top object, so the first part already fails.
    EXPECT_EQ(qeFindQeObjByPathFromTop("b.c"), nullptr);
    EXPECT_EQ(qeFindQeObjByPathFromTop(""), nullptr);
    EXPECT_EQ(qeFindTopQeObjByName("d"), d);
    EXPECT_EQ(qeFindTopQeObjByName("b"), nullptr);

    // Only the instance's pointer is cleared; the world member still lists its objects, so the
    // destructor can delete them.
    instance.currentWorld = nullptr;
    EXPECT_EQ(qeFindTopQeObjByName("a"), nullptr);
    EXPECT_EQ(qeFindQeObjByPathFromTop("a.b"), nullptr);
}

TEST_F(ObjectNames, ByNameALeafObjectSearchesItsLaterSiblings) {
    EXPECT_EQ(qeFindQeObjByName(x, "x"), x);
    EXPECT_EQ(qeFindQeObjByName(x, "c"), yc); // in y's subtree, not b's (an earlier sibling)
    EXPECT_EQ(qeFindQeObjByName(x, "b"), nullptr);
    EXPECT_EQ(qeFindQeObjByName(a, "c"), c); // an object with children: its own subtree
    EXPECT_EQ(qeFindQeObjByName(b, "x"), nullptr);
    EXPECT_EQ(qeFindQeObjByName(d, "a"), nullptr); // a top object has no siblings to search
}

TEST_F(ObjectNames, ChildrenAndSubtreesAreSearchedInOrder) {
    EXPECT_EQ(qeFindChildByName(a, "y"), y);
    EXPECT_EQ(qeFindChildByName(a, "c"), nullptr);
    EXPECT_EQ(qeFindQeObjInTree(a, "a"), a);
    EXPECT_EQ(qeFindQeObjInTree(a, "c"), c);
    EXPECT_EQ(qeFindQeObjInTree(y, "c"), yc);
    EXPECT_EQ(qeIsQeObjNamed(b, "b"), 1);
    EXPECT_EQ(qeIsQeObjNamed(b, "B"), 0);
    EXPECT_EQ(qeIsQeObjNamed(x, nullptr), 0);
}

TEST_F(ObjectNames, RenamingReplacesTheNameWithACopy) {
    std::string name = "renamed";
    char *copy = qeSetQeObjName(b, name.c_str());
    ASSERT_NE(copy, nullptr);
    // Changing the caller's buffer after the call shows that the object holds its own text.
    name[0] = 'R';
    EXPECT_STREQ(b->node.comment[1], "renamed");
    EXPECT_EQ(qeFindQeObjByPath(a, "renamed.c"), c);

    // The forced failure has to strike the copying of the new name, before the old one is
    // released, so "renamed" must still be readable afterwards.
    qeFailAllocationAfter(1);
    EXPECT_EQ(qeSetQeObjName(b, "other"), nullptr);
    EXPECT_STREQ(b->node.comment[1], "renamed");
}

TEST_F(ObjectNames, AShallowCopysHeadKeepsTheNameItShares) {
    QeObj *shallow = qeGFnewQeObj(qeGEvrmlTransform, "Transform");
    ASSERT_EQ(qeGFshallowCopyQeObj(shallow, b), 0);
    EXPECT_EQ(qeSetQeObjName(shallow, "mine"), nullptr);
    EXPECT_EQ(fe.lastLog(),
              "qeSetQeObjName : the object shares its head; its name is not changed.");
    EXPECT_STREQ(b->node.comment[1], "b");
    // The shallow copy was never linked to a parent or to the world, so it is deleted here, while
    // "b" stays for the fixture to delete.
    qeGFdeleteQeObj(shallow);
}

} // namespace
