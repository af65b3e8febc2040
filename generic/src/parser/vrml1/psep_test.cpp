// Tests of Separator and TransformSeparator: what each scope keeps from its
// children, the objects they build, a used Separator's subtree, and their
// fields.
#include "pnode_fake.h"

#include "pfclass.h"
#include "pftrav.h"
#include "psep.h"
#include "qeobj.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const std::string k10 = "#VRML V1.0 ascii\n";

// Keeps the order of the cell list, so index 0 is the group's first child.
std::vector<QeObj *> children(const QeObj *obj) {
    std::vector<QeObj *> out;
    for (const QeObjCell *c = obj->child.head; c; c = c->next)
        out.push_back(c->obj);
    return out;
}

// Leaves hang on the object through their next links. The cases below expect 6 for a Cube and 0
// for an empty group.
int leafCount(const QeObj *obj) {
    int n = 0;
    for (const QeLeaf *l = obj->leaf; l; l = l->next)
        ++n;
    return n;
}

// Each body is read inside an outer Separator that does not itself show up in tops(). A body of
// one group and one Cube therefore gives two top objects, the group first.
TEST(SeparatorScope, WhatEachGroupKeepsFromItsChildren) {
    using Tops = std::vector<QeObj *>;
    const struct {
        const char *name;                        // what the case shows
        std::string body;                        // inside the root Separator
        std::function<void(const Tops &)> check; // on the top objects
    } cases[] = {
        {"a Separator's translation stays inside",
         "Separator { Translation { translation 1 0 0 } Cube {} } Cube {}",
         [](const Tops &t) {
             ASSERT_EQ(t.size(), 2u);
             // The translation moves the Cube beside it inside the group to x 1. The Cube after
             // the group stays at 0, which shows that the state was restored when the scope
             // closed.
             EXPECT_FLOAT_EQ(children(t[0])[0]->worldRT.t.x, 1);
             EXPECT_FLOAT_EQ(t[1]->worldRT.t.x, 0);
         }},
        {"a TransformSeparator's translation stays inside",
         "TransformSeparator { Translation { translation 1 0 0 } Cube {} } Cube {}",
         [](const Tops &t) {
             ASSERT_EQ(t.size(), 2u);
             EXPECT_FLOAT_EQ(children(t[0])[0]->worldRT.t.x, 1);
             EXPECT_FLOAT_EQ(t[1]->worldRT.t.x, 0);
         }},
        {"a TransformSeparator's children keep the transform from before it",
         "Translation { translation 0 2 0 } TransformSeparator { Translation { translation 1 0 0 } "
         "Cube {} }",
         [](const Tops &t) {
             // A Translation builds no object, so the group is the single top object although two
             // nodes stand in the body.
             ASSERT_EQ(t.size(), 1u);
             QeObj *cube = children(t[0])[0];
             // The world position adds both translations: x 1 from inside the group and y 2 from
             // before it. Restoring the matrices at the end must not mean starting from identity
             // at the beginning.
             EXPECT_FLOAT_EQ(cube->worldRT.t.x, 1);
             EXPECT_FLOAT_EQ(cube->worldRT.t.y, 2);
         }},
        {"children are placed relative to their group",
         "Translation { translation 0 2 0 } Separator { Translation { translation 1 0 0 } "
         "Cube {} }",
         [](const Tops &t) {
             ASSERT_EQ(t.size(), 1u);
             QeObj *cube = children(t[0])[0];
             // The outer translation belongs to the group's placement, so the Cube's local y is 0
             // while its world y is 2. Counting the outer translation in the child as well would
             // make the local y 2.
             EXPECT_FLOAT_EQ(cube->localRT.t.x, 1);
             EXPECT_FLOAT_EQ(cube->localRT.t.y, 0);
             EXPECT_FLOAT_EQ(cube->worldRT.t.y, 2);
         }},
        {"an empty Separator is an object without children or leaves", "Separator {}",
         [](const Tops &t) {
             ASSERT_EQ(t.size(), 1u);
             // A group with nothing to show is still built and not dropped.
             EXPECT_EQ(t[0]->node.vrmlType, qeGEvrmlSeparator);
             EXPECT_TRUE(children(t[0]).empty());
             EXPECT_EQ(leafCount(t[0]), 0);
         }},
        {"culling OFF builds what AUTO builds",
         "Separator { renderCulling OFF Cube {} } Separator { renderCulling AUTO Cube {} }",
         [](const Tops &t) {
             ASSERT_EQ(t.size(), 2u);
             for (QeObj *sep : t) {
                 ASSERT_EQ(children(sep).size(), 1u);
                 // The culling code is stored but has no effect on building, so both groups hold
                 // the same six-leaf Cube.
                 EXPECT_EQ(leafCount(children(sep)[0]), 6);
             }
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for each case keeps objects and traversal state of one body out of the
        // next.
        ModuleWorld w;
        ASSERT_EQ(w.read(k10 + "Separator { " + c.body + " }"), 0);
        c.check(w.tops());
    }
}

// USE traverses the same parse node a second time under the transform current at that point, so
// the result is a second subtree and not a shared one.
TEST(SeparatorScope, AUsedSeparatorBuildsItsSubtreeAgain) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k10 + "Separator { DEF W Separator { Cube {} } "
                           "Translation { translation 3 0 0 } USE W }"),
              0);
    auto tops = w.tops();
    ASSERT_EQ(tops.size(), 2u);
    for (QeObj *group : tops) {
        EXPECT_EQ(group->node.vrmlType, qeGEvrmlSeparator);
        auto cubes = children(group);
        ASSERT_EQ(cubes.size(), 1u);
        EXPECT_EQ(leafCount(cubes[0]), 6);
    }
    // Different Cube objects prove that the subtree was built anew. Sharing one object would leave
    // it with a single world position for both places.
    EXPECT_NE(children(tops[0])[0], children(tops[1])[0]);
    // The first group is built before the Translation is met, so it stays at 0, while the USE
    // after it lands at 3.
    EXPECT_FLOAT_EQ(tops[0]->worldRT.t.x, 0);
    EXPECT_FLOAT_EQ(tops[1]->worldRT.t.x, 3);
    // The group's new position must reach its child too, whose own translation is zero.
    EXPECT_FLOAT_EQ(children(tops[1])[0]->worldRT.t.x, 3);
}

TEST(SeparatorFields, CullingKeywordsAndTheFieldlessTransformSeparator) {
    ModuleWorld w;
    const struct {
        const char *keyword; // read
        int status;          // setField's answer
        uint32_t code;       // stored
    } cases[] = {{"OFF", 0, 1}, {"ON", 0, 0}, {"FOO", -1, 2}};
    for (const auto &c : cases) {
        // A new node for each keyword matters for "FOO": on a reused node the 0 stored by "ON"
        // would still be there instead of the default.
        VpNodeList *n = w.node(qeGEvrmlSeparator, qePEversion10);
        VpFieldList f{};
        f.fieldId = qeGEfieldRenderCulling;
        // The value is a string literal, so this works only while the keyword setter neither
        // writes to it nor frees it.
        EXPECT_EQ(qePFsetFieldNode(n, &f, const_cast<char *>(c.keyword)), c.status);
        EXPECT_EQ(static_cast<VpSeparator *>(n->vpRecord)->renderCulling, c.code) << c.keyword;
    }
    EXPECT_TRUE(w.logged("qePFstr2CullingType: Unknown 'FOO' culling type."));

    VpNodeList *ts = w.node(qeGEvrmlTransformSeparator, qePEversion10);
    VpFieldList f{};
    f.fieldId = qeGEfieldRenderCulling;
    f.name = const_cast<char *>("renderCulling");
    // The search gets a field name that is valid on a Separator, and still fails because the
    // TransformSeparator's table is empty.
    EXPECT_EQ(qePFsrhNode(ts, &f), -1);
    // Goes on to set the field despite the failed search, to reach the module's own refusal and
    // its message.
    EXPECT_EQ(qePFsetFieldNode(ts, &f, const_cast<char *>("OFF")), -1);
    EXPECT_TRUE(
        w.logged("qePFsetTransformSeparator: The field must not exist on TransformSeparator."));
}

} // namespace
