// Tests of the VRML 1.0 transforms: the order in which they compose, the
// degenerate rotation and matrix cases, Scales that accumulate like the
// other transforms, used transforms, and the zero-scale fix.
#include "pnode_fake.h"

#include "pfclass.h"
#include "ptrans10.h"
#include "qeobj.h"
#include "qert.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

const std::string k10 = "#VRML V1.0 ascii\n";

// The top objects of a VRML 1.0 body read inside a root Separator.
struct World10 {
    ModuleWorld w;
    std::vector<QeObj *> tops;
    explicit World10(const std::string &body) {
        EXPECT_EQ(w.read(k10 + "Separator {\n" + body + "\n}\n"), 0) << body;
        tops = w.tops();
    }
};

// Where the object's world transform takes p (p R + T).
QeSFVec3f toWorld(const QeObj *obj, QeSFVec3f p) {
    const float *r = obj->worldRT.r.m;
    const QeSFVec3f &t = obj->worldRT.t;
    return QeSFVec3f{p.x * r[0] + p.y * r[3] + p.z * r[6] + t.x,
                     p.x * r[1] + p.y * r[4] + p.z * r[7] + t.y,
                     p.x * r[2] + p.y * r[5] + p.z * r[8] + t.z};
}

void expectNear(QeSFVec3f v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}

void expectSameTransform(const QeObj *a, const QeObj *b) {
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(a->worldRT.r.m[i], b->worldRT.r.m[i], 1e-5f) << i;
    expectNear(a->worldRT.t, b->worldRT.t.x, b->worldRT.t.y, b->worldRT.t.z);
}

TEST(Transforms10, TranslationThenRotationRotatesFirst) {
    World10 t("Translation { translation 1 0 0 }\nRotation { rotation 0 0 1 1.5708 }\nCube {}");
    ASSERT_EQ(t.tops.size(), 1u);
    expectNear(toWorld(t.tops[0], QeSFVec3f{1, 0, 0}), 1, 1, 0);
    expectNear(toWorld(t.tops[0], QeSFVec3f{0, 0, 0}), 1, 0, 0);
}

TEST(Transforms10, RotationAxisEdgeCases) {
    World10 t("Separator { Rotation { rotation 0 0 0 2.0 } Cube {} }\n"
              "Separator { Cube {} }\n"
              "Separator { Rotation { rotation 0 0 2 3.14159 } Cube {} }\n"
              "Separator { Rotation { rotation 0 0 1 3.14159 } Cube {} }");
    ASSERT_EQ(t.tops.size(), 4u);
    std::vector<const QeObj *> cubes;
    for (QeObj *sep : t.tops)
        cubes.push_back(sep->child.head->obj);
    expectSameTransform(cubes[0], cubes[1]); // a zero axis changes nothing
    expectSameTransform(cubes[2], cubes[3]); // the axis is normalised
    expectNear(toWorld(cubes[2], QeSFVec3f{1, 0, 0}), -1, 0, 0);
}

TEST(Transforms10, MatrixWithABadLastColumnIsReportedOnceAndReadAsAffine) {
    World10 t("MatrixTransform { matrix 1 0 0 0  0 1 0 0  0 0 1 0  1 2 3 2 }\nCube {}\nCube {}");
    ASSERT_EQ(t.tops.size(), 2u);
    expectNear(toWorld(t.tops[0], QeSFVec3f{0, 0, 0}), 1, 2, 3);
    expectNear(toWorld(t.tops[1], QeSFVec3f{1, 0, 0}), 2, 2, 3);
    int lines = 0;
    for (const std::string &l : t.w.fe.log)
        lines += l.find("trvMatrixTransform10: Invalid matrix values.") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

TEST(Transforms10, MatrixTransformOutsideVrml10BuildsNothing) {
    ModuleWorld w;
    VpNodeList *n = w.node(qeGEvrmlMatrixTransform, qePEversion20);
    n->nextTraverse = n;
    EXPECT_EQ(qePFtraverseNode(n), -1);
    EXPECT_EQ(n->nextTraverse, n);
}

// The first object below obj, depth first, that has a leaf (the shape).
const QeObj *shapeIn(const QeObj *obj) {
    if (obj->leaf) return obj;
    for (const QeObjCell *c = obj->child.head; c; c = c->next)
        if (const QeObj *found = shapeIn(c->obj)) return found;
    return nullptr;
}

// Every Scale, like every other transform, multiplies onto the current
// matrix: it scales each later object of its scope and the translations
// after it, Scales compound, and a grouping node's end undoes them.
TEST(Transforms10, ScalesAccumulateIntoTheCurrentMatrix) {
    struct Shape {
        QeSFVec3f at;    // where the shape's origin lies
        QeSFVec3f scale; // how long its unit axes are in the world
    };
    const struct {
        const char *name;        // what the case shows
        std::string body;        // inside the root Separator
        std::vector<Shape> tops; // the shape of each top object, in order
    } cases[] = {
        {"a zero factor becomes tiny, for every object after it",
         "Scale { scaleFactor 0 2 0 } Cube {} Cube {}",
         {{{0, 0, 0}, {1e-6f, 2, 1e-6f}}, {{0, 0, 0}, {1e-6f, 2, 1e-6f}}}},
        {"halving Scales compound and shorten the Translations after them",
         "Cube {}\n"
         "Translation { translation 3 0 0 } Scale { scaleFactor 0.5 0.5 0.5 } Cube {}\n"
         "Translation { translation 3 0 0 } Scale { scaleFactor 0.5 0.5 0.5 } Cube {}\n"
         "Translation { translation 3 0 0 } Scale { scaleFactor 0.5 0.5 0.5 } Cube {}",
         {{{0, 0, 0}, {1, 1, 1}},
          {{3, 0, 0}, {0.5f, 0.5f, 0.5f}},
          {{4.5f, 0, 0}, {0.25f, 0.25f, 0.25f}},
          {{5.25f, 0, 0}, {0.125f, 0.125f, 0.125f}}}},
        {"a Scale before a group scales the group and what follows it",
         "Scale { scaleFactor 4 4 4 } Separator { Cube {} } Cube {}",
         {{{0, 0, 0}, {4, 4, 4}}, {{0, 0, 0}, {4, 4, 4}}}},
        {"a Separator that begins with a Scale keeps the Translation before it",
         "Sphere {} Translation { translation 0 -3 0 }\n"
         "Separator { Scale { scaleFactor 1 0.5 1 } Cube {} }",
         {{{0, 0, 0}, {1, 1, 1}}, {{0, -3, 0}, {1, 0.5f, 1}}}},
        {"a Scale dies with its Separator",
         "Separator { Scale { scaleFactor 5 5 5 } Cube {} } Cube {}",
         {{{0, 0, 0}, {5, 5, 5}}, {{0, 0, 0}, {1, 1, 1}}}},
        {"and with its TransformSeparator",
         "TransformSeparator { Scale { scaleFactor 5 5 5 } Cube {} } Cube {}",
         {{{0, 0, 0}, {5, 5, 5}}, {{0, 0, 0}, {1, 1, 1}}}},
        {"a used Scale applies its definition's factors",
         "Separator { DEF S Scale { scaleFactor 6 6 6 } Cube {} } USE S Cube {}",
         {{{0, 0, 0}, {6, 6, 6}}, {{0, 0, 0}, {6, 6, 6}}}},
        {"a Transform's scale compounds with a Scale before it",
         "Scale { scaleFactor 3 3 3 } Transform { scaleFactor 2 2 2 } Cube {} Cube {}",
         {{{0, 0, 0}, {6, 6, 6}}, {{0, 0, 0}, {6, 6, 6}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        World10 t(c.body);
        ASSERT_EQ(t.tops.size(), c.tops.size());
        for (size_t i = 0; i < c.tops.size(); ++i) {
            SCOPED_TRACE(i);
            const QeObj *shape = shapeIn(t.tops[i]);
            ASSERT_NE(shape, nullptr);
            const QeSFVec3f o = toWorld(shape, {0, 0, 0});
            expectNear(o, c.tops[i].at.x, c.tops[i].at.y, c.tops[i].at.z);
            const QeSFVec3f x = toWorld(shape, {1, 0, 0}), y = toWorld(shape, {0, 1, 0}),
                            z = toWorld(shape, {0, 0, 1});
            EXPECT_NEAR(std::hypot(x.x - o.x, x.y - o.y, x.z - o.z), c.tops[i].scale.x, 1e-6f);
            EXPECT_NEAR(std::hypot(y.x - o.x, y.y - o.y, y.z - o.z), c.tops[i].scale.y, 1e-6f);
            EXPECT_NEAR(std::hypot(z.x - o.x, z.y - o.y, z.z - o.z), c.tops[i].scale.z, 1e-6f);
        }
    }
}

void expectConsistent(const QeObj *obj, const QeRotateTrans &parentWorld) {
    QeRotateTrans composed;
    qeRTcompose(&parentWorld, &obj->localRT, &composed);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(composed.r.m[i], obj->worldRT.r.m[i], 1e-5f) << "line " << obj->line;
    expectNear(composed.t, obj->worldRT.t.x, obj->worldRT.t.y, obj->worldRT.t.z);
    for (const QeObjCell *c = obj->child.head; c; c = c->next)
        expectConsistent(c->obj, obj->worldRT);
}

// Every object's transform to its parent leads, after its parent's, to where
// it is drawn, whatever group holds it: boxes, moves and a world transform
// made again all compose the objects' own transforms. Below a Group after a
// transform a child counted that transform as its own as well (the Group's
// box was scaled twice, and so was an Inline's file once placed). What a
// Group's children compose still goes on to the nodes after it.
TEST(Transforms10, EachObjectsOwnTransformLeadsFromItsParentToWhereItIsDrawn) {
    const char *const bodies[] = {
        "Scale { scaleFactor 2 2 2 } Group { Cube {} }",
        "MatrixTransform { matrix 0.0762 0 0 0  0 0.0762 0 0  0 0 0.0762 0  0 0 0 1 }\n"
        "Group { Material {} Cube {} } Group { Translation { translation 5 0 0 } Cube {} } Cube {}",
        "Translation { translation 1 0 0 } Group { Rotation { rotation 0 0 1 0.5 }\n"
        "  Group { Scale { scaleFactor 2 3 4 } Cube {} } Cube {} } Cube {}",
        "Translation { translation 0 2 0 } Group { PerspectiveCamera {} DirectionalLight {} }",
        "Rotation { rotation 0 1 0 1 } TransformSeparator { Translation { translation 1 0 0 } "
        "Cube {} }",
        "Translation { translation 0 0 3 } Switch { whichChild -3 Group { Cube {} } }",
        "Translation { translation 0 0 3 } WWWAnchor { Group { Cube {} } }",
        "Scale { scaleFactor 2 2 2 } LOD { range [ 10 ] Group { Cube {} } Cube {} }",
        "Scale { scaleFactor 2 2 2 } Separator { Group { Cube {} } }",
    };
    for (const char *body : bodies) {
        SCOPED_TRACE(body);
        World10 t(body);
        QeRotateTrans identity;
        qeRTidentity(&identity);
        for (const QeObj *top : t.tops)
            expectConsistent(top, identity);
    }
    // After a Group, the nodes go on from what its children composed.
    World10 t("Group { Translation { translation 2 0 0 } Cube {} } Cube {}\n"
              "Group { Scale { scaleFactor 3 3 3 } } Translation { translation 1 0 0 } Cube {}");
    ASSERT_EQ(t.tops.size(), 4u);
    expectNear(toWorld(t.tops[1], QeSFVec3f{0, 0, 0}), 2, 0, 0);
    expectNear(toWorld(t.tops[3], QeSFVec3f{1, 0, 0}), 8, 0, 0);
    expectNear(t.tops[3]->localRT.t, 5, 0, 0);
}

TEST(Transforms10, UsedTransformsApplyTheirDefinitions) {
    World10 t(
        "DEF T Translation { translation 2 0 0 }\nCube {}\nUSE T\nCube {}\n"
        "DEF R Rotation { rotation 0 0 1 1.5708 }\nUSE R\nCube {}\n"
        "DEF M MatrixTransform { matrix 1 0 0 0  0 1 0 0  0 0 1 0  0 0 1 1 }\nUSE M\nCube {}");
    ASSERT_EQ(t.tops.size(), 4u);
    expectNear(toWorld(t.tops[0], QeSFVec3f{0, 0, 0}), 2, 0, 0);
    expectNear(toWorld(t.tops[1], QeSFVec3f{0, 0, 0}), 4, 0, 0);
    // Two quarter turns about z.
    expectNear(toWorld(t.tops[2], QeSFVec3f{1, 0, 0}), 3, 0, 0);
    // Both matrices move along z, which the half turn keeps.
    expectNear(toWorld(t.tops[3], QeSFVec3f{0, 0, 0}), 4, 0, 2);
}

TEST(Transforms10, FixZeroScale) {
    const struct {
        QeSFVec3f in, out;
        int replaced;
    } cases[] = {
        {{0, 2, 0}, {1e-6f, 2, 1e-6f}, 1},
        {{1, 2, 3}, {1, 2, 3}, 0},
        {{-0.0f, 1, 1}, {1e-6f, 1, 1}, 1},
        {{1e-9f, 1, 1}, {1e-9f, 1, 1}, 0},
    };
    for (const auto &c : cases) {
        QeSFVec3f v = c.in;
        EXPECT_EQ(qePFfixZeroScale(&v), c.replaced);
        EXPECT_FLOAT_EQ(v.x, c.out.x);
        EXPECT_FLOAT_EQ(v.y, c.out.y);
        EXPECT_FLOAT_EQ(v.z, c.out.z);
    }
}

} // namespace
