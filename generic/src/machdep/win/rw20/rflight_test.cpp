// rflight_test.cpp: lights and fog in the scene, line sets drawn by their
// callback with bad indices, point sets as thin triangles, camera leaves;
// light attributes and posing, draw modes and coordinate updates.
#include "rflight.h"

#include "mwworldrec.h"
#include "objext.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "rfbuild.h"
#include "rfcamera.h"
#include "rfframe.h"
#include "rfleaf_fake.h"
#include "rfline.h"
#include "rfrecord.h"
#include "rftransfer.h"
#include "rwinternal.h"
#include "objtrans.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

template <class T> T *lightObject(FakeRenderWorld &r, int type) {
    QeObj *obj = r.w.add(qeGEvrmlTransform);
    auto *leaf = static_cast<T *>(qeNewShape(type));
    leaf->on = 1;
    leaf->intensity = 1;
    leaf->color = {1, 1, 1};
    qeAddLeaf(obj, 0, leaf);
    return leaf;
}

// Builds a shape with one line leaf holding copies of the given lists. The arrays come from qeNew
// because the leaf outlives the vectors passed in. An empty colorIndex leaves the leaf's own list
// as qeNewShape made it.
QeLine *lineObject(FakeRenderWorld &r, std::vector<QeSFVec3f> points, std::vector<int> index,
                   std::vector<int> colorIndex = {}) {
    QeObj *obj = fakeShape(r, {qeNewShape(QE_LEAF_LINE)});
    auto *line = static_cast<QeLine *>(obj->leaf);
    // Drawing reads the points through coord, so coord has to point at the leaf's own list.
    line->coord = &line->points;
    line->points.count = int(points.size());
    line->points.values = qeNew<QeSFVec3f>(points.size());
    std::copy(points.begin(), points.end(), line->points.values);
    line->coordIndex.count = int(index.size());
    line->coordIndex.values = qeNew<int32_t>(index.size());
    std::copy(index.begin(), index.end(), line->coordIndex.values);
    if (!colorIndex.empty()) {
        line->colorIndex.count = int(colorIndex.size());
        line->colorIndex.values = qeNew<int32_t>(colorIndex.size());
        std::copy(colorIndex.begin(), colorIndex.end(), line->colorIndex.values);
    }
    return line;
}

// The library's line counter is a running total, so the lines of one frame are the difference
// around one showing of the world.
long linesDrawnBy(FakeRenderWorld &r) {
    const long before = RwGetImmLinesDrawn();
    EXPECT_EQ(qeRenderShowWorld(r.world()), 0);
    return RwGetImmLinesDrawn() - before;
}

std::vector<int> cornersOf(RwPolygon *p) {
    int v[8];
    const int n = RwGetPolygonVertices(p, v, 8);
    return std::vector<int>(v, v + n);
}

// Callback for RwForAllPolygonsInClump; data is the list being filled. It hands the polygon back
// because a null return would end the walk early.
RwPolygon *collect(RwPolygon *p, void *data) {
    static_cast<std::vector<std::vector<int>> *>(data)->push_back(cornersOf(p));
    return p;
}

} // namespace

TEST(LightBuild, SpotLightTakesItsConeColourRadiusAndPlaceInTheScene) {
    FakeRenderWorld r;
    QeSpotLight *spot = lightObject<QeSpotLight>(r, QE_LEAF_SPOT_LIGHT);
    spot->cutOffAngle = 0.785398f;
    spot->intensity = 0.5f;
    spot->color = {1, 0, 0};
    ASSERT_EQ(qeRenderConstructPartInViewer(spot->owner), 0);
    auto *light = static_cast<RwLight *>(spot->rendering);
    ASSERT_NE(light, nullptr);
    EXPECT_NEAR(RwGetLightConeAngle(light), 45, 1e-4);
    EXPECT_FLOAT_EQ(RwGetLightRadius(light), 1000);
    float c[3];
    RwGetLightColor(light, c);
    EXPECT_FLOAT_EQ(c[0], 0.5f);
    EXPECT_FLOAT_EQ(c[1], 0);
    EXPECT_FLOAT_EQ(c[2], 0);
    EXPECT_EQ(RwGetLightData(light), spot);
    EXPECT_EQ(RwGetLightState(light), RW_LIGHT_ON);
}

// A light that is off must still get its scene light, or there would be nothing to switch on
// later. Each kind has a world of its own, and a directional light is the one with radius 0.
TEST(LightBuild, EveryKindSwitchedOffIsBuiltAndOff) {
    const int types[] = {QE_LEAF_POINT_LIGHT, QE_LEAF_SPOT_LIGHT, QE_LEAF_DIRECTIONAL_LIGHT};
    for (int type : types) {
        FakeRenderWorld r;
        QeLightLeaf *leaf = lightObject<QeLightLeaf>(r, type);
        leaf->on = 0;
        ASSERT_EQ(qeRenderConstructPartInViewer(leaf->owner), 0) << type;
        auto *light = static_cast<RwLight *>(leaf->rendering);
        ASSERT_NE(light, nullptr) << type;
        EXPECT_EQ(RwGetLightState(light), RW_LIGHT_OFF) << type;
        EXPECT_FLOAT_EQ(RwGetLightRadius(light), type == QE_LEAF_DIRECTIONAL_LIGHT ? 0 : 1000);
    }
}

// Fog is a state of the scene and not an object in it, so the test looks at the scene. Taking the
// fog down must also clear the record, which points at the leaf.
TEST(LightBuild, FogIsOnWithItsColourUntilTakenDown) {
    FakeRenderWorld r;
    QeObj *obj = r.w.add(qeGEvrmlFog);
    QeFog *fog = qeGFnewQeFog();
    fog->color = {0.25f, 0.5f, 1};
    qeAddLeaf(obj, 0, fog);
    RwScene *scene = qeRwGetScene(r.world());
    ASSERT_EQ(qeRenderConstructPartInViewer(obj), 0);
    EXPECT_EQ(RwGetSceneFog(scene), RW_FOG_ON);
    EXPECT_EQ(RwGetSceneFogRecord(scene), fog);
    float c[3];
    RwGetSceneFogColor(scene, c);
    EXPECT_FLOAT_EQ(c[0], 0.25f);
    EXPECT_FLOAT_EQ(c[1], 0.5f);
    EXPECT_FLOAT_EQ(c[2], 1);
    ASSERT_EQ(qeRenderDestructPartInViewer(obj), 0);
    EXPECT_EQ(RwGetSceneFog(scene), RW_FOG_OFF);
    EXPECT_EQ(RwGetSceneFogRecord(scene), nullptr);
}

// The scene is taken out of the world's record by hand and qeRwSetFog is called directly, so
// nothing else can fail first.
TEST(LightBuild, FogWithoutSceneWarns) {
    FakeRenderWorld r;
    QeObj *obj = r.w.add(qeGEvrmlFog);
    qeAddLeaf(obj, 0, qeGFnewQeFog());
    RwScene *scene = r.world()->renderingRecord->scene;
    r.world()->renderingRecord->scene = nullptr;
    EXPECT_EQ(qeRwSetFog(obj), -1);
    EXPECT_TRUE(r.w.logged("qeRwSetFog() : cannot get scene"));
    // The record gets its scene back before the fake world ends, as this local is the only other
    // place that holds it.
    r.world()->renderingRecord->scene = scene;
}

TEST(LightBuild, CameraLeavesBuildNothing) {
    FakeRenderWorld r;
    for (int type : {QE_LEAF_ORTHOGRAPHIC_CAMERA, QE_LEAF_PERSPECTIVE_CAMERA}) {
        QeObj *obj = r.w.add(qeGEvrmlTransform);
        QeLeaf leaf{};
        leaf.type = type;
        // The leaf lives on the stack and is hooked straight into the object, without qeAddLeaf.
        obj->leaf = &leaf;
        EXPECT_EQ(qeRenderConstructPartInViewer(obj), 0);
        EXPECT_EQ(leaf.rendering, nullptr);
        // Unhooked before the leaf goes out of scope; otherwise the object would keep a pointer to
        // a dead local.
        obj->leaf = nullptr;
    }
    EXPECT_TRUE(r.w.fe.log.empty());
}

// A polyline has one segment fewer than indices. The clump's two vertices are only its extent, so
// the lines must be counted as they are drawn.
TEST(LineBuild, PolylineOfThreeIndicesDrawsTwoSegmentsAndOneIndexNone) {
    FakeRenderWorld r;
    QeLine *line = lineObject(r, {{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}}, {0, 1, 2});
    ASSERT_EQ(qeRenderConstructPartInViewer(line->owner), 0);
    auto *clump = static_cast<RwClump *>(line->rendering);
    ASSERT_NE(clump, nullptr);
    EXPECT_EQ(RwGetClumpData(clump), line->owner);
    EXPECT_EQ(RwGetClumpNumVertices(clump), 2);
    EXPECT_EQ(linesDrawnBy(r), 2);
    // The callback reads the leaf anew at each drawing, so a shorter list counts without a
    // rebuild: 1 index gives 1 - 1 = 0 segments.
    line->coordIndex.count = 1;
    EXPECT_EQ(linesDrawnBy(r), 0);
    EXPECT_TRUE(r.w.fe.log.empty());
}

TEST(LineBuild, BadIndicesSkipTheSegmentOrTakeColourZeroAndWarnOncePerLeaf) {
    FakeRenderWorld r;
    QeLine *line =
        lineObject(r, {{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}}, {0, 7, 1, 2, -4, 0}, {9, 0, 0, 0, 0});
    // Colours are looked up per segment only when this is 1 and the Color slot is filled. Segment
    // 0 then asks for colour 9.
    line->colorPerVertex = 1;
    // The line drawing only tests this slot for null, so a pointer of another type will do here.
    line->owner->attrNodes[QE_SLOT_COLOR] = reinterpret_cast<QeNode *>(line); // any Color node
    ASSERT_EQ(qeRenderConstructPartInViewer(line->owner), 0);
    EXPECT_EQ(linesDrawnBy(r), 1); // only 1-2: 0-7, 7-1, 2-(-4) and (-4)-0 are skipped
    EXPECT_EQ(linesDrawnBy(r), 1); // a second frame warns no more
    // The slot is emptied again so that nothing later takes the line leaf for a node.
    line->owner->attrNodes[QE_SLOT_COLOR] = nullptr;
    // Colour 9 is looked up before segment 0-7 is tried, so the colour message comes first. It
    // sets the leaf's warned flag, which silences the messages for the four skipped segments as
    // well.
    ASSERT_EQ(r.w.fe.log.size(), 1u);
    EXPECT_EQ(r.w.fe.log[0], "ClumpDrawLines() : colour index outside the colours; colour 0 used");
}

// The clump's vertices are the set's points alone, two by two in polygons
// without area that the clump draws as points, in the set's unlit colour.
TEST(PointBuild, ThreePointsAreTheClumpsOnlyVerticesDrawnAsPoints) {
    FakeRenderWorld r;
    QeObj *obj = fakeShape(r, {qeNewShape(QE_LEAF_POINT_SET)});
    auto *points = static_cast<QePointSet *>(obj->leaf);
    points->coord = qeNew<QeMFVec3f>();
    points->coord->count = 3;
    points->coord->values = qeNew<QeSFVec3f>(3);
    points->coord->values[0] = {0, 0, 0};
    points->coord->values[1] = {0, 1, 0};
    points->coord->values[2] = {1, 1, 1};
    ASSERT_EQ(qeRenderConstructPartInViewer(obj), 0);
    auto *clump = static_cast<RwClump *>(points->rendering);
    ASSERT_NE(clump, nullptr);
    EXPECT_EQ(RwGetClumpNumVertices(clump), 3);
    EXPECT_EQ(RwGetClumpData(clump), obj); // showing it again finds its scene through it
    std::vector<std::vector<int>> polygons;
    RwForAllPolygonsInClump(clump, collect, &polygons);
    // Vertices count from 1. Points 1 and 2 make {1, 2, 1}; the odd third point has no partner, so
    // min(4, 3) pairs it with itself as {3, 3, 3}.
    const std::vector<std::vector<int>> expected = {{1, 2, 1}, {3, 3, 3}};
    EXPECT_EQ(polygons, expected);
    for (const RwPolygon &p : clump->polygons)
        EXPECT_EQ(p.surface.geometrySampling, RW_POINTS);
}

// A new point set has no coordinate list, and qeRwSetPointSet then returns 0 before it creates a
// clump. That is success with an empty handle, not an error.
TEST(PointBuild, NoCoordinatesBuildNothing) {
    FakeRenderWorld r;
    QeObj *obj = fakeShape(r, {qeNewShape(QE_LEAF_POINT_SET)});
    EXPECT_EQ(qeRenderConstructPartInViewer(obj), 0);
    EXPECT_EQ(obj->leaf->rendering, nullptr);
}

// What a script sets of a light reaches its scene light: on, intensity (the
// colour scaled), colour (scaled by the intensity) and the cone; what the
// kind lacks, or what is no light, is refused with its reason.
TEST(LightAttributes, ChangesReachTheSceneLightAndOthersAreRefused) {
    FakeRenderWorld r;
    QeSpotLight *spot = lightObject<QeSpotLight>(r, QE_LEAF_SPOT_LIGHT);
    spot->intensity = 0.5f;
    spot->color = {1, 0, 0};
    QeLightLeaf *sun = lightObject<QeLightLeaf>(r, QE_LEAF_DIRECTIONAL_LIGHT);
    for (QeObj *o : {spot->owner, sun->owner})
        ASSERT_EQ(qeRenderConstructPartInViewer(o), 0);
    auto *light = static_cast<RwLight *>(spot->rendering);
    // Reads the colour back from the scene light at each call, so each check sees what the last
    // change left.
    const auto colour = [light] {
        float c[3];
        RwGetLightColor(light, c);
        return std::vector<float>(c, c + 3);
    };
    // The cone is given in radians; pi / 6 is the 30 degrees expected below.
    const float intensity = 0.8f, green[3] = {0, 1, 0}, cone = float(M_PI / 6);
    const int off = 0, on = 1;
    EXPECT_EQ(qeRenderSetLightAttribute(spot->owner, QE_LIGHT_ATTR_INTENSITY, &intensity), 0);
    EXPECT_EQ(colour(), (std::vector<float>{0.8f, 0, 0}));
    // The result is 0.5 and not 0.8: a new colour is scaled by the leaf's intensity, which the
    // intensity call before did not change.
    EXPECT_EQ(qeRenderSetLightAttribute(spot->owner, QE_LIGHT_ATTR_COLOR, green), 0);
    EXPECT_EQ(colour(), (std::vector<float>{0, 0.5f, 0}));
    EXPECT_EQ(qeRenderSetLightAttribute(spot->owner, QE_LIGHT_ATTR_CUT_OFF_ANGLE, &cone), 0);
    EXPECT_NEAR(RwGetLightConeAngle(light), 30, 1e-4);
    EXPECT_EQ(qeRenderSetLightAttribute(spot->owner, QE_LIGHT_ATTR_ON, &off), 0);
    EXPECT_EQ(RwGetLightState(light), RW_LIGHT_OFF);
    EXPECT_EQ(qeRenderSetLightAttribute(spot->owner, QE_LIGHT_ATTR_ON, &on), 0);
    EXPECT_EQ(RwGetLightState(light), RW_LIGHT_ON);

    QeObj *group = r.w.add(qeGEvrmlTransform);
    QeObj *shape = fakeShape(r, {fakeSphere(1)});
    // Each row is an object, an attribute code it must refuse, and the message for it. The sun is
    // a light without a place or fog range, the sphere is a leaf but no light, and the group has
    // no leaf at all.
    const struct {
        QeObj *obj;
        int code;
        const char *said;
    } refused[] = {
        {sun->owner, QE_LIGHT_ATTR_LOCATION, "qeRenderSetLightAttribute : wrong attribute name"},
        {sun->owner, QE_LIGHT_ATTR_FOG_RANGE, "qeRenderSetLightAttribute : wrong attribute name"},
        {shape, QE_LIGHT_ATTR_ON, "qeRenderSetLightAttribute : not a light object"},
        {group, QE_LIGHT_ATTR_ON, "qeRenderSetLightAttribute : not a leaf object"},
    };
    for (const auto &c : refused) {
        EXPECT_EQ(qeRenderSetLightAttribute(c.obj, c.code, &intensity), -1) << c.said;
        EXPECT_TRUE(r.w.logged(c.said)) << c.said;
    }
    // The spot light still has the colour of the last accepted call.
    EXPECT_EQ(colour(), (std::vector<float>{0, 0.5f, 0})) << "nothing changed";
}

// A moved light is posed anew when the moved objects are handed over: a
// point light sits at its object's place, a directional one shines along its
// object's -z.
TEST(LightPose, AMovedLightShinesFromItsObjectsPlace) {
    FakeRenderWorld r;
    QeLightLeaf *bulb = lightObject<QeLightLeaf>(r, QE_LEAF_POINT_LIGHT);
    QeLightLeaf *sun = lightObject<QeLightLeaf>(r, QE_LEAF_DIRECTIONAL_LIGHT);
    for (QeObj *o : {bulb->owner, sun->owner})
        ASSERT_EQ(qeRenderConstructPartInViewer(o), 0);
    const QeSFVec3f there{1, 2, 3};
    setQeObjTranslation(bulb->owner, &there);
    setQeObjTranslation(sun->owner, &there);
    // Both lights were built at the origin; this hand-over is what carries the new place to them.
    ASSERT_EQ(qeRenderTransferObjList(r.world()), 0);
    const RwLight *point = static_cast<RwLight *>(bulb->rendering);
    EXPECT_FLOAT_EQ(point->position.x, 1);
    EXPECT_FLOAT_EQ(point->position.y, 2);
    EXPECT_FLOAT_EQ(point->position.z, 3);
    const RwLight *directional = static_cast<RwLight *>(sun->rendering);
    // The sun was moved but not turned, so its direction must still be -z.
    EXPECT_FLOAT_EQ(directional->direction.z, -1);
}

// Wire frame reaches every shape below a group and solid brings it back;
// the shapes' solid flags follow.
TEST(DrawMode, WireFrameReachesEveryShapeOfATreeAndSolidComesBack) {
    FakeRenderWorld r;
    QeObj *group = r.w.add(qeGEvrmlTransform);
    QeObj *shapes[] = {fakeShape(r, {fakeSphere(1)}, 0, group),
                       fakeShape(r, {fakeSphere(2)}, 0, group)};
    for (QeObj *s : shapes)
        ASSERT_EQ(qeRenderConstructPartInViewer(s), 0);
    // Wire frame (0) comes first, so that the return to solid (1) is a real change and not the
    // state the shapes were built in.
    for (int mode : {0, 1}) {
        qeRenderSetObjDrawMode(group, mode);
        for (QeObj *s : shapes) {
            // The polygon with tag 0 stands for its whole clump.
            const RwPolygon *p = RwFindTaggedPolygon(qeRwGetLeafClump(s->leaf), 0);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->surface.geometrySampling, mode ? RW_SOLID : RW_WIREFRAME) << mode;
            // The flag has to follow, because leafWords() takes the drawing word from it: a
            // material set later would otherwise undo the mode.
            EXPECT_EQ((s->obj_flags & QE_OBJ_SOLID) != 0, mode == 1);
        }
    }
}

// New points of a face set move the vertices of its clump, in order; an
// object without the shared points is refused with its reason.
TEST(CoordUpdate, AFaceSetsNewPointsMoveItsClumpsVertices) {
    FakeRenderWorld r;
    // A square of two triangles that share points 0 and 2, so four points serve six corners.
    QeObj *obj =
        fakeFaceSet(r, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {{0, 1, 2}, {0, 2, 3}});
    ASSERT_EQ(qeRenderConstructPartInViewer(obj), 0);
    auto *info = static_cast<QeSharedVertexInfo *>(qeGetObjExtension(obj, QE_EXT_INDEXED_FACE_SET));
    ASSERT_NE(info, nullptr);
    // Each point gets a different z, so a mixed-up order would show as well as a missing update.
    for (int i = 0; i < info->points.count; ++i)
        info->points.values[i].z = float(i + 1);
    ASSERT_EQ(qeRFsetCoordIFS(obj), 0);
    RwClump *clump = qeRwGetLeafClump(obj->leaf);
    for (int i = 0; i < info->points.count; ++i) {
        RwV3d at{};
        // Point i of the set is vertex i + 1 of the clump, since clump vertices count from 1.
        ASSERT_NE(RwGetClumpVertex(clump, i + 1, &at), nullptr);
        EXPECT_FLOAT_EQ(at.z, float(i + 1)) << i;
    }
    // A sphere has no face set extension, where the shared points are kept, so the update has
    // nothing to read.
    QeObj *plain = fakeShape(r, {fakeSphere(1)});
    EXPECT_EQ(qeRFsetCoordIFS(plain), -1);
    EXPECT_TRUE(r.w.logged("qeRFsetCoordIFS() : cannot get extension field of indexed face set"));
}
