// Tests of the Fog module: the fog leaf a Fog node becomes.
#include "pfog.h"
#include "pnode_fake.h"

#include "mwworldrec.h"
#include "qeobj.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Reads small VRML worlds through ModuleWorld and checks the fog leaf on the resulting objects.
// The cases cover default values, given values, and a Fog shared by DEF and USE, where ownership
// of the fogType text matters most.
const std::string k20 = "#VRML V2.0 utf8\n";

// Gives null unless the object has exactly one leaf and it is a fog leaf, so the null checks in
// the tests also prove there is no second leaf. The type test is what makes the cast valid.
const QeFog *fogOf(const QeObj *obj) {
    if (!obj || !obj->leaf || obj->leaf->type != QE_LEAF_FOG || obj->leaf->next) return nullptr;
    return static_cast<const QeFog *>(obj->leaf);
}

TEST(FogModule, DefaultFogIsOneObjectWithOneFogLeafOwningItsType) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "Fog {}"), 0);
    ASSERT_EQ(w.tops().size(), 1u);
    EXPECT_EQ(w.tops()[0]->node.vrmlType, qeGEvrmlFog);
    const QeFog *fog = fogOf(w.tops()[0]);
    ASSERT_NE(fog, nullptr);
    EXPECT_FLOAT_EQ(fog->color.r, 1.0f);
    EXPECT_FLOAT_EQ(fog->color.g, 1.0f);
    EXPECT_FLOAT_EQ(fog->color.b, 1.0f);
    EXPECT_FLOAT_EQ(fog->visibilityRange, 0.0f); // the node's default, not the leaf's
    ASSERT_NE(fog->fogType, nullptr);
    EXPECT_STREQ(fog->fogType, "LINEAR");
    // A null here shows the text was moved to the leaf, not copied, as no USE refers to this node.
    EXPECT_EQ(static_cast<VpFog *>(w.head->vpRecord)->fogType, nullptr);
}

TEST(FogModule, GivenValuesReachTheLeaf) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "Fog { color 0.5 0.25 0 fogType \"EXPONENTIAL\" visibilityRange 20 }"),
              0);
    ASSERT_EQ(w.tops().size(), 1u);
    const QeFog *fog = fogOf(w.tops()[0]);
    ASSERT_NE(fog, nullptr);
    EXPECT_FLOAT_EQ(fog->color.r, 0.5f);
    EXPECT_FLOAT_EQ(fog->color.g, 0.25f);
    EXPECT_FLOAT_EQ(fog->visibilityRange, 20.0f);
    EXPECT_STREQ(fog->fogType, "EXPONENTIAL");
}

// A used Fog is built again from its definition: each leaf owns its text.
TEST(FogModule, UsedFogGivesEveryLeafItsOwnType) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "Transform { children DEF F Fog { fogType \"EXPONENTIAL\" } }\n"
                           "Transform { children USE F }"),
              0);
    ASSERT_EQ(w.tops().size(), 2u);
    // Each Transform is a top object, and its fog object is the first child.
    const QeFog *a = fogOf(w.tops()[0]->child.head->obj);
    const QeFog *b = fogOf(w.tops()[1]->child.head->obj);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a->fogType, nullptr);
    ASSERT_NE(b->fogType, nullptr);
    // Compares the pointers, not the text: equal content must sit in separate buffers, or two
    // leaves would own the same string.
    EXPECT_NE(a->fogType, b->fogType);
    EXPECT_STREQ(a->fogType, "EXPONENTIAL");
    EXPECT_STREQ(b->fogType, "EXPONENTIAL");
}

} // namespace
