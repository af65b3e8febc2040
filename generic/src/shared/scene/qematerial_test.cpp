// Tests of the leaf material block: setting colours and floats on leaves,
// objects and subtrees with the renderer told, refusals, out-of-memory
// settings that keep the old values, getting attributes back, and the
// bounds of colour arrays.
#include "frontend_fake.h"
#include "gfobj.h"
#include "leafnew.h"
#include "qealloc.h"
#include "qeflags.h"
#include "qematerial.h"
#include "qeleaf_fake.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The framework builds a fresh fixture for each test, so the log, the boxes and the list of leaves
// reported to the renderer start out empty and one test's records can't satisfy another's checks.
struct Materials : ::testing::Test {
    FakeFrontEnd fe;
    FakeLeafServices services;
    Materials() { qeResetFlags(); }

    // Matches a whole entry, so the text must carry the trailing newline where the message has
    // one. It looks through everything since the last clear, not just the newest message.
    bool logged(const std::string &text) const {
        return std::find(fe.log.begin(), fe.log.end(), text) != fe.log.end();
    }
    // Children are appended in the order of these calls, which the tests rely on when they expect
    // an order of leaves. The tree belongs to the test, which frees it from its root.
    static QeObj *object(QeObj *parent = nullptr, QeLeaf *leaves = nullptr) {
        QeObj *obj = qeGFnewQeObj(qeGEvrmlTransform, "Transform");
        if (parent) qeAddChild(parent, obj);
        if (leaves) qeAddLeaf(obj, 0, leaves);
        return obj;
    }
    // The cast is unchecked: pass geometry leaves only, never the light leaves some tests create.
    static QeMaterial &blockOf(QeLeaf *leaf) { return *static_cast<QeShapeLeaf *>(leaf)->material; }
};

// n colours whose red parts are first, first + 1, ...
struct Colors {
    // The record borrows this vector's storage, so it must not outlive the struct, and a copied
    // Colors would still point into the original's array.
    std::vector<QeSFColor> values;
    QeMFColor mf{};
    Colors(int n, float first) {
        for (int i = 0; i < n; ++i)
            values.push_back({first + i, 0.5f, 0.25f});
        mf.count = n;
        // Taken after the loop because push_back may move the storage. Colors(3, 10) ends with
        // count 3 and reds 10, 11, 12.
        mf.values = values.data();
    }
};

// Reads as many entries as the record counts, so a count above 0 needs an array behind it.
std::vector<float> reds(const QeMFColor &mf) {
    std::vector<float> out;
    for (int i = 0; i < mf.count; ++i)
        out.push_back(mf.values[i].r);
    return out;
}

TEST_F(Materials, ANewCountGetsANewArrayAndTheSameCountReusesIt) {
    QeLeaf *sphere = qeNewSphere();
    Colors one(1, 0), three(3, 10), again(3, 20);
    ASSERT_EQ(qeSetLeafDiffuseColor(sphere, &one.mf), 0);
    const QeSFColor *oneArray = blockOf(sphere).diffuse_color.values;

    ASSERT_EQ(qeSetLeafDiffuseColor(sphere, &three.mf), 0);
    const QeSFColor *threeArray = blockOf(sphere).diffuse_color.values;
    // Comparing addresses works only if the new array is obtained while the old one still exists;
    // freed first, the old address could be handed out again.
    EXPECT_NE(threeArray, oneArray);
    EXPECT_EQ(reds(blockOf(sphere).diffuse_color), (std::vector<float>{10, 11, 12}));

    ASSERT_EQ(qeSetLeafDiffuseColor(sphere, &again.mf), 0);
    EXPECT_EQ(blockOf(sphere).diffuse_color.values, threeArray);
    EXPECT_EQ(reds(blockOf(sphere).diffuse_color), (std::vector<float>{20, 21, 22}));
    EXPECT_NE(blockOf(sphere).diffuse_color.values, again.mf.values); // a copy, not the caller's
    // Three settings, three reports of the same leaf: the renderer is told even when the array is
    // reused and only the values change.
    EXPECT_EQ(services.materialsSet, std::vector<const QeLeaf *>(3, sphere));
    qeDeleteLeaf(sphere);
}

TEST_F(Materials, EachEntryPointSetsAndGetsItsOwnAttribute) {
    QeLeaf *sphere = qeNewSphere();
    // Each value has a different red, 1 to 4, so a setter that wrote to a neighbouring attribute
    // would show up below.
    Colors c1(1, 1), c2(1, 2), c3(1, 3), c4(1, 4);
    float shine = 0.7f, clear = 0.3f;
    QeMFFloat f5{{1, &shine}}, f6{{1, &clear}};
    ASSERT_EQ(qeSetLeafAmbientColor(sphere, &c1.mf), 0);
    ASSERT_EQ(qeSetLeafDiffuseColor(sphere, &c2.mf), 0);
    ASSERT_EQ(qeSetLeafSpecularColor(sphere, &c3.mf), 0);
    ASSERT_EQ(qeSetLeafEmissiveColor(sphere, &c4.mf), 0);
    ASSERT_EQ(qeSetLeafShininess(sphere, &f5), 0);
    ASSERT_EQ(qeSetLeafTransparency(sphere, &f6), 0);

    const QeMaterial &block = blockOf(sphere);
    EXPECT_EQ(block.ambient_color.values[0].r, 1);
    EXPECT_EQ(block.diffuse_color.values[0].r, 2);
    EXPECT_EQ(block.specular_color.values[0].r, 3);
    EXPECT_EQ(block.emmisive_color.values[0].r, 4);
    EXPECT_EQ(block.shininess.values[0], 0.7f);
    EXPECT_EQ(block.transparency.values[0], 0.3f);
    // The getters return the address of the record inside the leaf's block, not a copy, so the
    // pointer is good only as long as the leaf.
    EXPECT_EQ(qeGetLeafAmbientColor(sphere), &block.ambient_color);
    EXPECT_EQ(qeGetLeafEmissiveColor(sphere), &block.emmisive_color);
    EXPECT_EQ(qeGetLeafShininess(sphere), &block.shininess);
    EXPECT_EQ(qeGetLeafTransparency(sphere), &block.transparency);
    qeDeleteLeaf(sphere);
}

TEST_F(Materials, RefusedSettingsChangeNothing) {
    struct Case {
        int code;
        bool asColor;        // through the colour setter, else the float setter
        bool onLight;        // on a light leaf instead of a sphere
        std::string message; // the warning
    };
    // Codes 0 and 7 lie just outside the range 1 to 6. The light cases use valid codes, 2 and 6,
    // so that only the leaf type can be the reason for the refusal.
    const Case cases[] = {
        {7, true, false, "qeSetLeafMaterial: attribute is invalid\n"},
        {0, true, false, "qeSetLeafMaterial: attribute is invalid\n"},
        {-1, false, false, "qeSetLeafMaterial: attribute is invalid\n"},
        {2, true, true, "qeSetLeafMaterialColor: LeafType is invalid\n"},
        {6, false, true, "qeSetLeafMaterialFloat: LeafType is invalid\n"},
    };
    QeLeaf *sphere = qeNewSphere();
    QeLeaf *light = qeNewPointLight();
    Colors colors(2, 1);
    float floats[2] = {1, 2};
    QeMFFloat mfFloat{{2, floats}};
    for (const Case &c : cases) {
        // Emptied for each case, because the comparison below is with the whole log: exactly one
        // message, and the right one.
        fe.log.clear();
        QeLeaf *leaf = c.onLight ? light : sphere;
        // The value loses its type here and the code alone tells the setter how to read it, so
        // record and code have to be paired correctly.
        const void *value = c.asColor ? static_cast<const void *>(&colors.mf) : &mfFloat;
        EXPECT_EQ(qeSetLeafMaterial(leaf, value, c.code), -1) << c.code;
        EXPECT_EQ(fe.log, std::vector<std::string>{c.message}) << c.code;
    }
    // The particular setters know their own codes only.
    EXPECT_EQ(qeSetLeafMaterialColor(sphere, &colors.mf, 5), -1);
    EXPECT_TRUE(logged("qeSetLeafMaterialColor: attribute is invalid\n"));
    // Code 1 is valid for the general setter but names a colour, which the float setter must
    // refuse.
    EXPECT_EQ(qeSetLeafMaterialFloat(sphere, &mfFloat, 1), -1);
    EXPECT_TRUE(logged("qeSetLeafMaterialFloat: attribute is invalid\n"));
    // A value that counts colours it does not have.
    QeMFColor broken{{2, nullptr}};
    EXPECT_EQ(qeSetLeafMaterialColor(sphere, &broken, 2), -1);
    EXPECT_TRUE(logged("qeSetLeafMaterialColor: value is invalid\n"));

    const QeMaterial &block = blockOf(sphere);
    for (const QeMFColor *mf : {&block.ambient_color, &block.diffuse_color})
        EXPECT_EQ(mf->count, 0);
    EXPECT_EQ(block.shininess.count, 0);
    EXPECT_TRUE(services.materialsSet.empty());
    qeDeleteLeaf(sphere);
    qeDeleteLeaf(light);
}

TEST_F(Materials, AFailedReallocationKeepsTheOldValues) {
    QeLeaf *sphere = qeNewSphere();
    // The counts must differ: with an equal count the array would be reused, nothing allocated,
    // and the forced failure would not be met.
    Colors one(1, 5), three(3, 10);
    ASSERT_EQ(qeSetLeafDiffuseColor(sphere, &one.mf), 0);
    float oldFloat = 0.5f;
    QeMFFloat oneFloat{{1, &oldFloat}};
    ASSERT_EQ(qeSetLeafShininess(sphere, &oneFloat), 0);
    const QeSFColor *colorArray = blockOf(sphere).diffuse_color.values;
    const float *floatArray = blockOf(sphere).shininess.values;
    // Drops the two reports of the successful settings, so that the check for an empty list covers
    // the failed ones alone.
    services.materialsSet.clear();

    qeFailAllocationAfter(1);
    EXPECT_EQ(qeSetLeafDiffuseColor(sphere, &three.mf), -1);
    // Stops the test here if no box was shown, since back() on an empty list is undefined.
    ASSERT_FALSE(fe.boxes.empty());
    EXPECT_EQ(fe.boxes.back().text, "qeSetLeafMaterialColor : qeMalloc Failure\n");

    float floats[2] = {1, 2};
    QeMFFloat two{{2, floats}};
    // Armed again for the second setting; the first one was meant to use up the earlier failure.
    qeFailAllocationAfter(1);
    EXPECT_EQ(qeSetLeafShininess(sphere, &two), -1);
    EXPECT_EQ(fe.boxes.back().text, "qeSetLeafMaterialFloat : qeMalloc Failure\n");

    const QeMaterial &block = blockOf(sphere);
    EXPECT_EQ(block.diffuse_color.values, colorArray);
    EXPECT_EQ(reds(block.diffuse_color), std::vector<float>{5});
    EXPECT_EQ(block.shininess.values, floatArray);
    EXPECT_EQ(block.shininess.count, 1);
    EXPECT_EQ(block.shininess.values[0], 0.5f);
    EXPECT_TRUE(services.materialsSet.empty());
    // Emptied so that the check after the deletion sees only what the deletion itself logs.
    fe.log.clear();
    qeDeleteLeaf(sphere);
    EXPECT_TRUE(fe.log.empty()); // nothing counted without an array
}

TEST_F(Materials, ATransformWithoutLeavesPassesTheValueToItsShapes) {
    QeObj *transform = object();
    QeObj *cylinder = object(transform, qeNewCylinderParts(QE_PARTS_ALL, 1, 1, 2));
    QeObj *sphere = object(transform, qeNewSphere());
    Colors red(1, 1);

    ASSERT_EQ(qeSetObjDiffuseColor(transform, &red.mf), 0);
    std::vector<const QeLeaf *> leaves;
    for (QeObj *shape : {cylinder, sphere})
        for (QeLeaf *leaf = shape->leaf; leaf; leaf = leaf->next) {
            leaves.push_back(leaf);
            EXPECT_EQ(reds(blockOf(leaf).diffuse_color), std::vector<float>{1});
        }
    EXPECT_EQ(services.materialsSet, leaves); // once per leaf, in order
    // The object getter looks only at the object's own leaves, and the transform has none; the
    // tree getter goes on depth first and meets the cylinder's first leaf.
    EXPECT_EQ(qeGetObjDiffuseColor(transform), nullptr);
    EXPECT_EQ(qeGetDiffuseColorInTree(transform), &blockOf(cylinder->leaf).diffuse_color);

    services.materialResult = -1;
    // Called on the cylinder itself: through the transform the failure would be lost, as the
    // results of children are not collected there.
    EXPECT_EQ(qeSetObjDiffuseColor(cylinder, &red.mf), -1);
    EXPECT_EQ(services.materialsSet.size(), leaves.size() + 1); // stops at the first failure
    qeFreeQeObjTree(transform);
}

// The object setter already passes the value down through leafless objects, and the tree setter
// repeats it at each level. This one leaf is therefore set three times, from the group, the
// transform and the shape, so reports to the renderer are not one per leaf.
TEST_F(Materials, SettingInATreeReachesEveryDepth) {
    QeObj *group = object();
    QeObj *transform = object(group);
    QeObj *shape = object(transform, qeNewSphere());
    float shine = 0.9f;
    QeMFFloat value{{1, &shine}};

    ASSERT_EQ(qeSetShininessInTree(group, &value), 0);
    EXPECT_EQ(blockOf(shape->leaf).shininess.values[0], 0.9f);
    EXPECT_EQ(qeGetShininessInTree(group), &blockOf(shape->leaf).shininess);
    qeFreeQeObjTree(group);
}

TEST_F(Materials, ObjectsWithoutGeometryGiveNoAttribute) {
    QeObj *lights = object(nullptr, qeNewPointLight());
    qeAddLeaf(lights, 0, qeNewSpotLight());
    EXPECT_EQ(qeGetObjMaterial(lights, QE_MATERIAL_SHININESS), nullptr);
    EXPECT_EQ(qeGetMaterialInTree(lights, QE_MATERIAL_SHININESS), nullptr);
    // A leaf without a material block is an ordinary answer and stays silent; only a wrong code on
    // a geometry leaf is logged, as below.
    EXPECT_TRUE(fe.log.empty());

    QeLeaf *sphere = qeNewSphere();
    EXPECT_EQ(qeGetLeafMaterial(sphere, 7), nullptr);
    EXPECT_TRUE(logged("qeGetLeafMaterial: attribute is invalid\n"));
    qeDeleteLeaf(sphere);
    qeFreeQeObjTree(lights);
}

TEST_F(Materials, TheTreeUpdateGoesOneLevelDown) {
    QeObj *top = object();
    QeObj *child = object(top, qeNewConeParts(QE_PARTS_ALL, 1, 1));
    // Two levels below the top, so its leaf must be missing from the list of updated leaves.
    QeObj *grandchild = object(child, qeNewSphere());

    ASSERT_EQ(qeUpdateMaterialInTree(top), 0);
    EXPECT_EQ(services.materialsSet, (std::vector<const QeLeaf *>{child->leaf, child->leaf->next}));
    (void)grandchild;

    // Any status but 0 counts as failure and comes back as -1; the renderer's own 3 is not passed
    // on.
    services.materialResult = 3;
    EXPECT_EQ(qeUpdateMaterialInTree(top), -1);
    qeFreeQeObjTree(top);
}

TEST_F(Materials, ColourArraysRefuseIndicesOutsideTheirCount) {
    QeMFColor *mf = qeNewQeMFColor(2);
    ASSERT_NE(mf, nullptr);
    ASSERT_EQ(qeSetQeMFColor(mf, 1, 0.1f, 0.2f, 0.3f), 0);
    float r = 9, g = 9, b = 9;
    ASSERT_EQ(qeGetQeMFColor(mf, 1, &r, &g, &b), 0);
    EXPECT_EQ(g, 0.2f);

    // One below the range, the first index past it (the count is 2), and one far outside.
    for (int i : {-1, 2, 1000}) {
        fe.log.clear();
        EXPECT_EQ(qeSetQeMFColor(mf, i, 1, 1, 1), -1) << i;
        EXPECT_EQ(fe.lastLog(),
                  "qeSetQeMFColor: index " + std::to_string(i) + " is out of range (2 colours).");
        r = g = b = 9;
        EXPECT_EQ(qeGetQeMFColor(mf, i, &r, &g, &b), -1) << i;
        EXPECT_EQ(fe.lastLog(),
                  "qeGetQeMFColor: index " + std::to_string(i) + " is out of range (2 colours).");
        // The three were set to 9 before the call, so a sum of 27 shows that the refused read left
        // them alone.
        EXPECT_EQ(r + g + b, 27.0f) << i;
    }
    // Colour 0 was zeroed at creation and never set, so the refused writes of 1 did not land there
    // either.
    EXPECT_EQ(mf->values[0].r + mf->values[0].g + mf->values[0].b, 0.0f);
    qeDeleteQeMFColor(mf);

    QeMFColor *empty = qeNewQeMFColor(0);
    // A record for 0 colours exists but has no array, so even index 0 is refused.
    EXPECT_EQ(qeSetQeMFColor(empty, 0, 1, 1, 1), -1);
    qeDeleteQeMFColor(empty);
    qeDeleteQeMFColor(nullptr);
}

TEST_F(Materials, DeletingABlockEmptiesItSoItCanBeDeletedAgain) {
    QeMaterial block{};
    qeInitMaterial(&block);
    // The block itself is on the stack, but its arrays must come from the library's allocator
    // because the deletion frees them.
    block.diffuse_color = {{2, qeNewColorArray(2)}};
    block.specularpower = {{1, qeNew<float>()}};
    block.transparency.count = 3; // counted, but no array

    qeDeleteMaterial(&block);
    EXPECT_EQ(fe.log, std::vector<std::string>{"qeDeleteMaterial: transparency is invalid\n"});
    EXPECT_EQ(block.diffuse_color.values, nullptr);
    EXPECT_EQ(block.diffuse_color.count, 0);
    EXPECT_EQ(block.transparency.count, 0);
    qeDeleteMaterial(&block); // a geometry record's clear may come after the leaf's deletion
    // Still the one message: the first deletion reset the count of 3 to 0, so the second finds
    // neither a missing array to report nor an array to free twice.
    EXPECT_EQ(fe.log.size(), 1u);
}

} // namespace
