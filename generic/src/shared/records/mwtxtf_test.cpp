// Tests of the TextureTransform record: the texture matrix its fields make
// on the owners' leaves, and a renderer that refuses an owner.
#include "mwattr_fake.h"
#include "mwtxtf.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct TextureTransforms : ::testing::Test {
    FakeAttrWorld w;
    QeMwTextureTransform *node = qeGFnewQeMwTextureTransform();
    QeObj *obj = w.shape(qeGEvrmlBox);
    QeShapeLeaf *first = FakeAttrWorld::addLeaf(obj, QE_LEAF_FACE);
    QeShapeLeaf *second = FakeAttrWorld::addLeaf(obj, QE_LEAF_FACE);

    TextureTransforms() {
        qeGFaddTextureTransformToWorld(&w.world, node);
        qeGFattachTextureTransformToShape(obj, node);
    }
    int setVec2(int field, QeSFVec2f v) {
        return qeGFsetTextureTransformField(&node->base.node, field, qeGEsfVec2f, &v);
    }
    // Where the leaf's texture matrix takes the point.
    static QeSFVec2f map(const QeShapeLeaf *leaf, QeSFVec2f p) {
        QeSFVec2f out;
        qeRT2transformPoint(&leaf->texture->transform, &p, &out);
        return out;
    }
};

#define EXPECT_POINT(p, ex, ey)                                                                    \
    do {                                                                                           \
        const QeSFVec2f q = (p);                                                                   \
        EXPECT_NEAR(q.x, ex, 1e-6);                                                                \
        EXPECT_NEAR(q.y, ey, 1e-6);                                                                \
    } while (0)

TEST_F(TextureTransforms, ANewRecordMakesTheIdentity) {
    first->texture->transform.t = {5, 5};
    EXPECT_EQ(setVec2(qeGEfieldTranslation, {0, 0}), 0);
    const QeRT2 &m = first->texture->transform;
    EXPECT_EQ(m.r.m[0], 1.0f);
    EXPECT_EQ(m.r.m[1], 0.0f);
    EXPECT_EQ(m.r.m[2], 0.0f);
    EXPECT_EQ(m.r.m[3], 1.0f);
    EXPECT_EQ(m.t.x, 0.0f);
    EXPECT_EQ(m.t.y, 0.0f);
    EXPECT_EQ(w.seam.count("setObjTextureCoord", obj), 1);
}

TEST_F(TextureTransforms, ScaleAboutTheCentre) {
    setVec2(qeGEfieldCenter, {0.5f, 0.5f});
    setVec2(qeGEfieldScale, {2, 2});
    for (const QeShapeLeaf *leaf : {first, second}) {
        EXPECT_POINT(map(leaf, {0.5f, 0.5f}), 0.5, 0.5);
        EXPECT_POINT(map(leaf, {1, 1}), 1.5, 1.5);
    }
    // The translation comes after scale and rotation.
    setVec2(qeGEfieldTranslation, {0.25f, 0});
    EXPECT_POINT(map(first, {1, 1}), 1.75, 1.5);
}

// Faces that held one texture part hold one written part after a setting.
TEST_F(TextureTransforms, FacesHoldingOnePartHoldOneAfterASetting) {
    qeShareLeafTexture(second, first->texture);
    setVec2(qeGEfieldScale, {2, 2});
    EXPECT_EQ(second->texture, first->texture);
    EXPECT_EQ(first->texture->holders, 2);
    EXPECT_POINT(map(second, {1, 1}), 2, 2);
}

// A quarter turn takes (s, t) to (-t, s) about the centre, after the scale:
// points off the centre's row and column reach both rows of the matrix.
TEST_F(TextureTransforms, RotationTurnsSIntoT) {
    const struct {
        QeSFVec2f centre, scale; // the other fields
        QeSFVec2f from, to;      // a point and where it goes
    } cases[] = {
        {{0, 0}, {1, 1}, {1, 0}, {0, 1}},
        {{0, 0}, {1, 1}, {0, 1}, {-1, 0}},
        {{0.5f, 0.5f}, {1, 1}, {1, 0.5f}, {0.5f, 1}},
        {{0.5f, 0.5f}, {1, 1}, {0.5f, 1}, {0, 0.5f}},
        {{0.5f, 0.5f}, {1, 1}, {1, 1}, {0, 1}},
        {{0, 0}, {2, 1}, {1, 0}, {0, 2}},
        {{0, 0}, {2, 1}, {0, 1}, {-1, 0}},
    };
    float quarter = static_cast<float>(M_PI / 2);
    EXPECT_EQ(
        qeGFsetTextureTransformField(&node->base.node, qeGEfieldRotation, qeGEsfFloat, &quarter),
        0);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.from.x) + "," + std::to_string(c.from.y));
        setVec2(qeGEfieldCenter, c.centre);
        setVec2(qeGEfieldScale, c.scale);
        EXPECT_POINT(map(first, c.from), c.to.x, c.to.y);
    }
}

TEST_F(TextureTransforms, ARefusingRendererEndsTheWalk) {
    QeObj *later = w.shape(qeGEvrmlSphere);
    QeShapeLeaf *laterLeaf = FakeAttrWorld::addLeaf(later, QE_LEAF_SPHERE);
    qeGFattachTextureTransformToShape(later, node);
    w.seam.answer = [](const std::string &, const QeObj *) { return -1; };
    EXPECT_EQ(setVec2(qeGEfieldScale, {3, 3}), -1);
    EXPECT_EQ(w.seam.count("setObjTextureCoord", later), 0);
    EXPECT_EQ(laterLeaf->texture->transform.r.m[0], 1.0f); // not visited
    EXPECT_EQ(first->texture->transform.r.m[0], 3.0f);
}

} // namespace
