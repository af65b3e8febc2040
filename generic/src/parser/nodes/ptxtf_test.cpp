// Tests of the texture matrix of TextureTransform, the texture coordinates of
// TextureCoordinate and the defaults of the data nodes.
#include "pnode_fake.h"

#include "pmwnode.h"
#include "ptxtf.h"
#include "pvertex.h"
#include "qealloc.h"
#include "qetexture.h"
#include "qevec.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextureMatrix, TableOfTransforms) {
    struct Case {
        int dialect;
        VpTexture2Transform t;
        QeSFVec2f in, out;
    };
    VpTexture2Transform id{{0, 0}, 0, {1, 1}, {0, 0}, {1, 1}, {}};
    VpTexture2Transform rot = id;
    rot.rotation = 1.5708f;
    rot.center = {0.5f, 0.5f};
    // A turn after an uneven scale: each axis keeps its own factor.
    VpTexture2Transform rs = id;
    rs.rotation = 1.5708f;
    rs.scale = {2, 1};
    VpTexture2Transform ts = id;
    ts.translation = {0.25f, 0};
    ts.scale = {2, 2};
    VpTexture2Transform sf = id;
    sf.scaleFactor = {2, 2};
    sf.scale = {5, 5}; // not read in VRML 1.0
    const Case cases[] = {
        {qePEversion20, id, {0.3f, 0.7f}, {0.3f, 0.7f}},
        {qePEversion20, rot, {1, 0.5f}, {0.5f, 1}},
        {qePEversion20, rot, {0.5f, 1}, {0, 0.5f}}, // off the centre's level
        {qePEversion20, rs, {1, 0}, {0, 2}},
        {qePEversion20, rs, {0, 1}, {-1, 0}},
        {qePEversion20, ts, {0, 0}, {0.25f, 0}},
        {qePEversion20, ts, {1, 1}, {2.25f, 2}},
        {qePEversion10, sf, {1, 1}, {2, 2}},
    };
    for (const Case &c : cases) {
        ModuleWorld w;
        VpNodeList *n = w.node(qeGEvrmlTextureTransform, c.dialect, qePFuncheckedParent());
        *static_cast<VpTexture2Transform *>(n->vpRecord) = c.t;
        ASSERT_EQ(qePFtraverseNode(n), 0);
        QeTexture tex{};
        qeGFinitQeTexture(&tex);
        qePFsetLeafTextureMatrix(&tex);
        QeSFVec2f p{};
        qeRT2transformPoint(&tex.transform, &c.in, &p);
        EXPECT_NEAR(p.x, c.out.x, 1e-4) << c.in.x << " " << c.in.y;
        EXPECT_NEAR(p.y, c.out.y, 1e-4) << c.in.x << " " << c.in.y;
    }
}

// Only the single point (0, 0), which stands for no coordinates given,
// becomes the four corners of a box face; a single point given elsewhere,
// off either axis, is the file's and stays.
TEST(TextureCoordinates, DefaultFourWidensOnlyTheSingleOrigin) {
    const struct {
        QeSFVec2f point; // the list's one point
        bool widened;    // it becomes the four corners
    } cases[] = {{{0, 0}, true}, {{0.5f, 0}, false}, {{0, 0.5f}, false}, {{0.5f, 0.5f}, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.point.x) + ", " + std::to_string(c.point.y));
        QeMFVec2f list{};
        qeGFinitMFVec2f(&list, 1);
        list.values[0] = c.point;
        ASSERT_EQ(qePFsetDefaultTextureCoordinate4(&list), 0);
        if (c.widened) {
            ASSERT_EQ(list.count, 4);
            EXPECT_FLOAT_EQ(list.values[2].x, 1);
            EXPECT_FLOAT_EQ(list.values[3].y, 1);
        } else {
            ASSERT_EQ(list.count, 1);
            EXPECT_FLOAT_EQ(list.values[0].x, c.point.x);
            EXPECT_FLOAT_EQ(list.values[0].y, c.point.y);
        }
        qeGFclearMFVec2f(&list);
    }
}

TEST(TextureCoordinates, EmptyTextureCoordinateGivesTheOrigin) {
    ModuleWorld w;
    VpNodeList *n = w.node(qeGEvrmlTextureCoordinate, qePEversion20);
    ASSERT_EQ(qePFtraverseNode(n), 0);
    QeMFVec2f uv{};
    ASSERT_EQ(qePFsetLeafTextureCoordinate(&uv), 0);
    ASSERT_EQ(uv.count, 1);
    EXPECT_FLOAT_EQ(uv.values[0].x, 0);
    qeGFclearMFVec2f(&uv);
}

TEST(DataNodes, CoordinateDefaultsByDialect) {
    ModuleWorld w;
    auto *v10 = static_cast<VpCoordinate3 *>(w.node(qeGEvrmlCoordinate, qePEversion10)->vpRecord);
    auto *v20 = static_cast<VpCoordinate3 *>(w.node(qeGEvrmlCoordinate, qePEversion20)->vpRecord);
    ASSERT_EQ(v10->list.count, 1);
    EXPECT_FLOAT_EQ(v10->list.values[0].z, 0);
    EXPECT_EQ(v20->list.count, 0);
    auto *n10 = static_cast<VpNormal *>(w.node(qeGEvrmlNormal, qePEversion10)->vpRecord);
    EXPECT_FLOAT_EQ(n10->list.values[0].z, 1);
}

} // namespace
