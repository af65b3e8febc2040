// Tests of the leaf constructors: the parts of cones and cylinders, the cube
// faces, the defaults of text, spheres and lights, and chains that cannot be
// finished.
#include "frontend_fake.h"
#include "leafnew.h"
#include "qealloc.h"
#include "qeflags.h"
#include "qeleaf_fake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// The fakes are members, so they are in place before the constructor body resets the flags, and
// each test starts with its own front end and leaf services.
struct Constructors : ::testing::Test {
    FakeFrontEnd fe;
    FakeLeafServices services;
    Constructors() { qeResetFlags(); }
};

// A null chain gives an empty vector, which lets a case expect "no parts" in the same way as any
// other list.
std::vector<int> chainTypes(const QeLeaf *first) {
    std::vector<int> out;
    for (const QeLeaf *leaf = first; leaf; leaf = leaf->next)
        out.push_back(leaf->type);
    return out;
}

// The radius a part was given: the bottom radius of a side, the disc's radius.
float radiusOf(const QeLeaf *leaf) {
    // Whatever is not a cone or cylinder side is read as a QeCircle, so pass just leaves made by
    // the two parts constructors.
    switch (leaf->type) {
    case QE_LEAF_CONE_SIDE:
        return static_cast<const QeConeSide *>(leaf)->bottom_radius;
    case QE_LEAF_CYLINDER_SIDE:
        return static_cast<const QeCylinderSide *>(leaf)->bottom_radius;
    default:
        return static_cast<const QeCircle *>(leaf)->radius;
    }
}

TEST_F(Constructors, ConeAndCylinderPartsComeInTheirOrder) {
    // The distinct top and bottom radii show which one a part received. For the cylinder, 0xE is
    // 0x2 + 0x4 + 0x8 and must give the same chain as 0x1: side, top, bottom with radii 2, 1, 2.
    struct Case {
        const char *solid;         // what is built
        int parts;                 // parts word
        std::vector<int> types;    // leaf types of the chain
        std::vector<float> radius; // the radius each part got
    };
    // Cone: bottom radius 2, height 5. Cylinder: top 1, bottom 2, height 5.
    const Case cases[] = {
        {"cone", 0x2, {2}, {2}},
        {"cone", 0x8, {3}, {2}},
        {"cone", 0x1, {2, 3}, {2, 2}},
        {"cone", 0xA, {2, 3}, {2, 2}},
        {"cone", 0x4, {}, {}},
        {"cylinder", 0xC, {6, 5}, {1, 2}},
        {"cylinder", 0xE, {4, 6, 5}, {2, 1, 2}},
        {"cylinder", 0x1, {4, 6, 5}, {2, 1, 2}},
    };
    for (const Case &c : cases) {
        const std::string solid = c.solid;
        QeLeaf *chain =
            solid == "cone" ? qeNewConeParts(c.parts, 2, 5) : qeNewCylinderParts(c.parts, 1, 2, 5);
        EXPECT_EQ(chainTypes(chain), c.types) << solid << " " << c.parts;
        std::vector<float> radius;
        for (QeLeaf *leaf = chain; leaf; leaf = leaf->next)
            radius.push_back(radiusOf(leaf));
        EXPECT_EQ(radius, c.radius) << solid << " " << c.parts;
        // The cone with parts 0x4 has no chain to free.
        if (chain) qeDeleteAllLeaf(chain);
    }
}

TEST_F(Constructors, TheCubeHasSixFacesWithTheirNormalsAndCorners) {
    struct Face {
        QeSFVec3f normal;
        std::vector<int32_t> corners;
    };
    // The table is written out again on purpose of comparison: a change to the constructor's
    // normals or corner order has to be made here too.
    const Face expected[6] = {
        {{0, 0, 1}, {1, 2, 3, 0}}, {{0, 0, -1}, {5, 6, 7, 4}}, {{-1, 0, 0}, {6, 1, 0, 7}},
        {{1, 0, 0}, {2, 5, 4, 3}}, {{0, 1, 0}, {0, 3, 4, 7}},  {{0, -1, 0}, {6, 5, 2, 1}},
    };
    QeLeaf *cube = qeNewCubeFaces();
    // Six leaves exactly, or the test stops here; the loop below relies on that to keep i inside
    // expected.
    ASSERT_EQ(chainTypes(cube), std::vector<int>(6, QE_LEAF_FACE));
    int i = 0;
    for (QeLeaf *leaf = cube; leaf; leaf = leaf->next, ++i) {
        const auto *face = static_cast<const QeFace *>(leaf);
        const QeSFVec3f &n = expected[i].normal;
        const QeMFVec3f normals = qeFaceNormals(face);
        // Must hold before values[0] is read, so it ends the test instead of letting the loop go
        // on.
        ASSERT_EQ(normals.count, 1) << i;
        EXPECT_EQ(normals.values[0].x, n.x) << i;
        EXPECT_EQ(normals.values[0].y, n.y) << i;
        EXPECT_EQ(normals.values[0].z, n.z) << i;
        EXPECT_EQ(face->faceNormal.x, n.x) << i;
        EXPECT_EQ(face->faceNormal.y, n.y) << i;
        EXPECT_EQ(face->faceNormal.z, n.z) << i;
        EXPECT_EQ(face->orthogonal_normal_valid, 1) << i;
        EXPECT_EQ(face->face_type, 1) << i;
        const QeMFInt32 corners = qeFaceIndex(face, QE_FACE_COORD_INDEX);
        EXPECT_EQ(std::vector<int32_t>(corners.values, corners.values + corners.count),
                  expected[i].corners)
            << i;
    }
    qeDeleteAllLeaf(cube);
}

TEST_F(Constructors, LightsSpheresAndFacesHaveTheirDefaults) {
    auto *point = static_cast<QePointLight *>(qeNewPointLight());
    auto *spot = static_cast<QeSpotLight *>(qeNewSpotLight());
    auto *directional = static_cast<QeDirectionalLight *>(qeNewDirectionalLight());
    for (const QeLightLeaf *light : std::vector<const QeLightLeaf *>{point, spot, directional}) {
        EXPECT_EQ(light->on, 1) << light->type;
        EXPECT_EQ(light->intensity, 1.0f) << light->type;
        EXPECT_EQ(light->color.r + light->color.g + light->color.b, 3.0f) << light->type;
    }
    EXPECT_EQ(point->type, QE_LEAF_POINT_LIGHT);
    EXPECT_EQ(spot->type, QE_LEAF_SPOT_LIGHT);
    EXPECT_EQ(spot->cutOffAngle, 0.785398f);
    // Pins the rounded literal: 0.785398f lies just below the float nearest to a quarter of pi, so
    // a computed angle would fail here.
    EXPECT_LT(spot->cutOffAngle, static_cast<float>(3.14159265358979 / 4));
    EXPECT_EQ(spot->spotAngle, 0);
    EXPECT_EQ(spot->direction.z, -1.0f);
    EXPECT_EQ(spot->direction.x + spot->direction.y, 0.0f);
    EXPECT_EQ(directional->type, QE_LEAF_DIRECTIONAL_LIGHT);
    EXPECT_EQ(directional->direction.z, -1.0f);

    auto *sphere = static_cast<QeSphere *>(qeNewSphere());
    EXPECT_EQ(sphere->radius, 1.0f);
    auto *face = static_cast<QeFace *>(qeNewFace());
    EXPECT_EQ(face->face_type, 1);
    EXPECT_EQ(face->coord, nullptr);

    // These leaves were made singly and belong to no chain, so each is deleted by itself.
    for (QeLeaf *leaf : std::vector<QeLeaf *>{point, spot, directional, sphere, face})
        qeDeleteLeaf(leaf);
}

TEST_F(Constructors, TextSizeFollowsTheDialect) {
    struct Case {
        int dialect;
        float size;
        bool warned; // "qeInitFontStyle: Invalid version type."
    };
    for (const Case &c :
         {Case{1, 1.0f, false}, Case{2, 10.0f, false}, Case{3, 1.0f, true}, Case{0, 1.0f, true}}) {
        // Dialects 3 and 0 both expect the warning; without clearing, the line logged for 3 could
        // satisfy the check for 0.
        fe.log.clear();
        auto *text = static_cast<QeAsciiText *>(qeNewAsciiText(c.dialect));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->font.size, c.size) << c.dialect;
        EXPECT_EQ(fe.lastLog() == "qeInitFontStyle: Invalid version type.", c.warned) << c.dialect;
        EXPECT_EQ(text->font.style, 1);
        EXPECT_EQ(text->font.topToBottom, 1);
        EXPECT_EQ(text->font.spacing, 1.0f);
        EXPECT_EQ(text->spacing, 1.0f);
        EXPECT_EQ(text->strings.count, 0);
        qeDeleteLeaf(text);
    }
}

// Fails each allocation of a chain in turn: every attempt gives null and
// leaves nothing behind (the leak check sees the rest).
void failEachAllocation(const std::function<QeLeaf *()> &make) {
    // n is the number of the allocation that fails, starting with the first. Once n is larger than
    // the number of allocations make needs, the chain comes back whole and the loop ends; for the
    // cube's 30 allocations that is at n = 31.
    for (int n = 1;; ++n) {
        qeFailAllocationAfter(n);
        QeLeaf *chain = make();
        // Failing is switched off before anything else runs, so the deletes and checks below work
        // with normal allocation.
        qeFailAllocationAfter(0);
        if (chain) {
            qeDeleteAllLeaf(chain);
            // Success at n = 3 or later proves that at least two attempts failed first, so the
            // failure path was really taken.
            ASSERT_GT(n, 2);
            return;
        }
        // Bounds the loop when make keeps giving null. A constructor that needs 40 allocations or
        // more would reach this limit, and the number would have to grow.
        ASSERT_LT(n, 40) << "the chain is never finished";
    }
}

TEST_F(Constructors, AChainThatCannotBeFinishedIsDropped) {
    failEachAllocation([] { return qeNewConeParts(QE_PARTS_ALL, 1, 2); });
    failEachAllocation([] { return qeNewCylinderParts(QE_PARTS_ALL, 1, 2, 3); });
    fe.log.clear();
    failEachAllocation([] { return qeNewCubeFaces(); });
    // One warning per failed attempt: 6 faces with 5 allocations each make 30 failing values of n.
    // Another allocation per face, or a warning repeated within one attempt, changes this count.
    EXPECT_EQ(std::count(fe.log.begin(), fe.log.end(), "qeNewCubeFaces: can not allocate memory."),
              6 * 5); // per face its record, texture part, material block, normal and indices
}

TEST_F(Constructors, OutOfMemoryForALightIsFatalUnderItsName) {
    struct Case {
        QeLeaf *(*make)();
        std::string text;
    };
    const Case cases[] = {
        {qeNewPointLight, "qeNewPointLight: qeMalloc failed\n"},
        {qeNewSpotLight, "qeNewSpotLight: qeMalloc failed\n"},
        {qeNewDirectionalLight, "qeNewDirectionalLight: qeMalloc failed\n"},
    };
    for (const Case &c : cases) {
        // Emptied for each case, so a box left by the previous light cannot stand in for a missing
        // one.
        fe.boxes.clear();
        // The light record is the first allocation of each constructor, so failing number 1 hits
        // it.
        qeFailAllocationAfter(1);
        EXPECT_EQ(c.make(), nullptr);
        // back() on an empty container is undefined, so the test stops here if no box was shown.
        ASSERT_FALSE(fe.boxes.empty());
        EXPECT_EQ(fe.boxes.back().text, c.text);
    }
}

} // namespace
