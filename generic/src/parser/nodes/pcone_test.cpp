// Tests of the Cone module and the frame it shows: field lookup, the parts
// conversion of both dialects, the leaves and their default material, the
// context check of VRML 2.0 geometry and the empty-slot messages.
#include "pnode_fake.h"

#include "pcone.h"
#include "pfclass.h"
#include "pfmessage_fake.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string k10 = "#VRML V1.0 ascii\n";
const std::string k20 = "#VRML V2.0 utf8\n";

// Walks the next links and lists the types in chain order. A null object gives an empty list just
// as an object without leaves does, so tests that need to tell them apart check the pointer first.
std::vector<int> leafTypes(const QeObj *obj) {
    std::vector<int> out;
    for (const QeLeaf *l = obj ? obj->leaf : nullptr; l; l = l->next)
        out.push_back(l->type);
    return out;
}

TEST(ConeFieldInfo, EventFormsResolveAndLongNamesDoNot) {
    struct Case {
        std::string name;
        int status;
    };
    // One event affix is accepted, set_ or _changed, but not both at once: set_height resolves and
    // set_height_changed does not. A plain radius is refused because the cone's field is
    // bottomRadius. The 300-letter names must fail cleanly with and without the prefix.
    const Case cases[] = {{"height", 0},
                          {"set_height", 0},
                          {"height_changed", 0},
                          {"radius", -1},
                          {"set_radius", -1},
                          {"set_height_changed", -1},
                          {std::string(300, 'h'), -1},
                          {"set_" + std::string(300, 'h'), -1}};
    for (const Case &c : cases) {
        VpFieldList f{};
        // Starts from the empty id, so a height id afterwards can only have come from the lookup.
        f.fieldId = qeGEfieldEmpty;
        f.name = const_cast<char *>(c.name.c_str());
        EXPECT_EQ(qePFnodeClassCone.srhField(&f), c.status) << c.name.size();
        if (c.status == 0) {
            EXPECT_EQ(f.fieldId, static_cast<uint32_t>(qeGEfieldHeight));
            EXPECT_EQ(f.type, static_cast<uint32_t>(qeGEsfFloat));
        }
    }
}

TEST(ConeModule, ConeInShapeBuildsSideAndBottomWithDefaultMaterial) {
    ModuleWorld w;
    VpNodeList *shape = w.node(qeGEvrmlShape, qePEversion20);
    VpNodeList *cone = w.node(qeGEvrmlCone, qePEversion20, shape);
    ASSERT_EQ(qePFtraverseNode(cone), 0);
    ASSERT_NE(cone->qeObj, nullptr);
    // Type 2 is the side and 3 the bottom disc. The casts below are unchecked and depend on this
    // order.
    EXPECT_EQ(leafTypes(cone->qeObj), (std::vector<int>{2, 3}));
    auto *side = static_cast<QeConeSide *>(cone->qeObj->leaf);
    auto *bottom = static_cast<QeCircle *>(side->next);
    EXPECT_FLOAT_EQ(side->bottom_radius, 1.0f);
    EXPECT_FLOAT_EQ(side->height, 2.0f);
    EXPECT_FLOAT_EQ(bottom->radius, 1.0f);
    for (QeShapeLeaf *l : {static_cast<QeShapeLeaf *>(side), static_cast<QeShapeLeaf *>(bottom)}) {
        ASSERT_EQ(l->material->numMaterials, 1);
        // The Shape has no Appearance, so both leaves show the default material: diffuse 0.8 and
        // ambient 0.2.
        EXPECT_FLOAT_EQ(l->material->diffuse_color.values[0].r, 0.8f);
        EXPECT_FLOAT_EQ(l->material->ambient_color.values[0].g, 0.2f);
        EXPECT_EQ(l->texture->uv.count, 1); // the single point (0, 0)
    }
    EXPECT_EQ(cone->nextTraverse, cone->next);
}

TEST(ConeModule, TopLevelConeIsSkippedWithMessage210UnlessDefd) {
    ModuleWorld w;
    FakeMessages messages(w.fe);
    ASSERT_EQ(w.read(k20 + "Cone {}\nDEF C Cone {}\nTransform {}\n"), 0);
    EXPECT_EQ(messages.count(210), 1) << "for the first cone only";
    EXPECT_NE(messages.last(210).find("line=2"), std::string::npos) << messages.last(210);
    ASSERT_EQ(w.tops().size(), 1u); // only the Transform
    EXPECT_EQ(w.tops()[0]->node.vrmlType, qeGEvrmlTransform);
}

TEST(ConeModule, NoSideNoBottomBuildsABareObject) {
    ModuleWorld w;
    VpNodeList *shape = w.node(qeGEvrmlShape, qePEversion20);
    VpNodeList *cone = w.node(qeGEvrmlCone, qePEversion20, shape);
    auto *r = static_cast<VpCone *>(cone->vpRecord);
    // With both parts off the object is still built, only without leaves. The parts mask
    // nevertheless reads 1 (ALL) afterwards, so in VRML 2.0 it does not tell which leaves were
    // built.
    r->side = r->bottom = 0;
    ASSERT_EQ(qePFtraverseNode(cone), 0);
    ASSERT_NE(cone->qeObj, nullptr);
    EXPECT_TRUE(leafTypes(cone->qeObj).empty());
    EXPECT_EQ(r->parts, 1u);
    EXPECT_TRUE(w.logged("QeObj or QeLeaf pointer is NULL."));
}

TEST(ConeModule, EmptyNewSlotIsUnsupported) {
    ModuleWorld w;
    VpNodeList n{};
    n.type = qeGEvrmlKinJoint;
    EXPECT_EQ(qePFnewNode(&n), -1);
    EXPECT_TRUE(w.logged("is unsupported yet."));
}

TEST(ConeParts10, EachKeywordAndTheirCombination) {
    struct Case {
        const char *parts;
        std::vector<int> leaves;
    };
    // SIDES is bit 2 and BOTTOM bit 8, so the combined case gives a mask of 10 without the ALL bit
    // and must still yield both leaves.
    const Case cases[] = {
        {"SIDES", {2}}, {"BOTTOM", {3}}, {"ALL", {2, 3}}, {"(SIDES | BOTTOM)", {2, 3}}};
    for (const Case &c : cases) {
        ModuleWorld w;
        ASSERT_EQ(w.read(k10 + "Separator { Cone { parts " + c.parts + " } }"), 0) << c.parts;
        ASSERT_EQ(w.tops().size(), 1u) << c.parts;
        // The leaves are expected on the single top object itself, not on a child object below it.
        EXPECT_EQ(leafTypes(w.tops()[0]), c.leaves) << c.parts;
    }
}

TEST(ConeParts10, OtherDialectIsRefused) {
    VpCone r{};
    VpNodeList n{};
    n.vpRecord = &r;
    // Dialect 0 is neither VRML 1.0 nor 2.0. The record is present, so the -1 comes from the
    // dialect and not from a missing record.
    n.dialect = 0;
    EXPECT_EQ(setConeParts(&n), -1);
}

} // namespace
