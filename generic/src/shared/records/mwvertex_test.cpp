// Tests of the per-vertex data records: what a Coordinate or TextureCoordinate
// change does to its owners' leaves and the renderer, the owners Normal does
// not serve yet, and the Color node's attach and setter.
#include "leafnew.h"
#include "mwattr_fake.h"
#include "mwshap.h"
#include "mwvertex.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Vertices : ::testing::Test {
    FakeAttrWorld w;
    // The member names of the renderer calls for obj, in order.
    std::vector<std::string> callsOf(const QeObj *obj) const {
        std::vector<std::string> out;
        for (const FakeSeamCall &c : w.seam.calls)
            if (c.obj == obj) out.push_back(c.what);
        return out;
    }
};

TEST_F(Vertices, CoordinatePointsGoIntoEveryOwnersFirstLeaf) {
    FakeMF<QeMFVec3f> points{{1, 1, 1}, {2, 2, 2}};
    QeMwCoordinate *node = qeGFnewQeMwCoordinate();
    qeGFaddCoordinateToWorld(&w.world, node);
    QeMFVec3f faceList{}, pointList{};
    qeGFinitMFVec3f(&faceList, 4); // more points than the new value: the list shrinks to it
    QeObj *faces = w.shape(qeGEvrmlIndexedFaceSet);
    FakeAttrWorld::addFace(faces, {0, 1, 2, 3}, {}, 0, 1)->coord = &faceList;
    QeObj *pointSet = w.shape(qeGEvrmlPointSet);
    auto *ps = static_cast<QePointSet *>(qeNewPointSet());
    qeAddLeaf(pointSet, 0, ps);
    ps->coord = &pointList;
    QeObj *bare = w.shape(qeGEvrmlIndexedLineSet); // no leaves: the renderer is told all the same
    for (QeObj *o : {faces, bare, pointSet})
        qeGFattachCoordinateToShape(o, node);
    w.seam.answer = [&](const std::string &, const QeObj *o) { return o == pointSet ? -3 : 0; };

    EXPECT_EQ(qeGFsetCoordinateField(&node->base.node, qeGEfieldPoint, qeGEmfVec3f, &points.mf),
              -3);
    for (QeMFVec3f *list : {&faceList, &pointList}) {
        ASSERT_EQ(list->count, 2);
        EXPECT_EQ(list->values[1].z, 2.0f);
    }
    EXPECT_EQ(callsOf(faces), (std::vector<std::string>{"clearBoundingCube", "setCoordIFS"}));
    EXPECT_EQ(callsOf(bare), (std::vector<std::string>{"clearBoundingCube", "setCoordILS"}));
    EXPECT_EQ(callsOf(pointSet), (std::vector<std::string>{"clearBoundingCube", "setPScoord"}));
    EXPECT_EQ(w.fe.lastLog(), "notifyCoordinatePointSet : fail to update RW coord.");
    ps->coord = nullptr; // the test's list, not the leaf's
    qeGFclearMFVec3f(&faceList);
    qeGFclearMFVec3f(&pointList);
}

TEST_F(Vertices, CoordinateOfABoxIsAnError) {
    FakeMF<QeMFVec3f> points{{1, 1, 1}};
    QeMwCoordinate *node = qeGFnewQeMwCoordinate();
    qeGFaddCoordinateToWorld(&w.world, node);
    qeGFattachCoordinateToShape(w.shape(qeGEvrmlBox), node);
    EXPECT_EQ(qeGFsetCoordinateField(&node->base.node, qeGEfieldPoint, qeGEmfVec3f, &points.mf),
              -1);
    EXPECT_EQ(w.fe.lastLog(),
              "notifyCoordinate : invalid VRML type for changing its Coordinate. (Box)");
    EXPECT_EQ(node->point.count, 1); // stored all the same
}

// Normal: an IndexedFaceSet owner is served later, any other type is an
// error; the last owner's answer is the result.
struct NotYetKind {
    const char *name;                       // the kind
    QeMwAttrNode *(*make)();                // a new record
    int (*del)(QeMwAttrNode *);             // its delete
    int (*attach)(QeObj *, QeMwAttrNode *); // its attach
    int (*set)(QeNode *, int, int, void *); // its setter
    int (*count)(const QeMwAttrNode *);     // the count of its field's value
    int fieldId;                            // its field
    int dataType;                           // the field's data type
    const char *notYet;                     // the message for an IndexedFaceSet owner
    const char *invalid;                    // the message for a Box owner
    const char *wrongField;                 // the message for field 25 ("color")
};

template <class R> R *as(QeMwAttrNode *n) {
    return reinterpret_cast<R *>(n);
}
template <class R> const R *as(const QeMwAttrNode *n) {
    return reinterpret_cast<const R *>(n);
}

const NotYetKind kNotYet[] = {
    {"Normal", [] { return &qeGFnewQeMwNormal()->base; },
     [](QeMwAttrNode *n) { return qeGFdeleteQeMwNormal(as<QeMwNormal>(n)); },
     [](QeObj *o, QeMwAttrNode *n) { return qeGFattachNormalToShape(o, as<QeMwNormal>(n)); },
     qeGFsetNormalField, [](const QeMwAttrNode *n) { return as<QeMwNormal>(n)->vector.count; },
     qeGEfieldVector, qeGEmfVec3f,
     "notifyNormalIndexedFaceSet : 'IndexedFaceSet' is not implemented yet.",
     "notifyNormal : invalid VRML type for changing its Normal. (Box)",
     "qeGFsetNormalField : invalid field kind. 'color'"},
};

TEST_F(Vertices, NormalsDoNotReachTheOwnersYet) {
    FakeMF<QeMFVec3f> vectors{{0, 0, 1}};
    FakeMF<QeMFVec2f> texPoints{{0.5f, 0.5f}};
    FakeMF<QeMFColor> colors{{1, 1, 1}};
    for (const NotYetKind &k : kNotYet) {
        SCOPED_TRACE(k.name);
        void *value = k.dataType == qeGEmfVec3f ? static_cast<void *>(&vectors.mf) : &texPoints.mf;
        for (bool faceSetLast : {false, true}) {
            QeMwAttrNode *n = k.make();
            QeObj *faces = w.shape(qeGEvrmlIndexedFaceSet);
            QeObj *box = w.shape(qeGEvrmlBox);
            k.attach(faceSetLast ? box : faces, n);
            k.attach(faceSetLast ? faces : box, n);
            w.fe.log.clear();
            EXPECT_EQ(k.set(&n->node, k.fieldId, k.dataType, value), faceSetLast ? 0 : -1);
            const std::vector<std::string> expected =
                faceSetLast ? std::vector<std::string>{k.invalid, k.notYet}
                            : std::vector<std::string>{k.notYet, k.invalid};
            EXPECT_EQ(w.fe.log, expected);
            EXPECT_EQ(k.count(n), 1); // stored all the same
            // A field the kind lacks: refused, the owners untouched.
            w.fe.log.clear();
            EXPECT_EQ(k.set(&n->node, qeGEfieldColor, qeGEmfColor, &colors.mf), -1);
            EXPECT_EQ(w.fe.log, std::vector<std::string>{k.wrongField});
            k.del(n);
        }
    }
}

// New texture points reach a face set's faces, each by its own indices (or
// its vertex indices when it has none), and a grid's list, and the renderer
// maps each owner's again; a Box owner is an error, the result the last
// owner's. The points once reached no owner ("is not implemented yet").
TEST_F(Vertices, TexturePointsReachFaceSetAndGridOwners) {
    FakeMF<QeMFVec2f> points{{0, 0}, {1, 0}, {1, 1}};
    QeMwTextureCoordinate *node = qeGFnewQeMwTextureCoordinate();
    qeGFaddTextureCoordinateToWorld(&w.world, node);
    QeObj *faces = w.shape(qeGEvrmlIndexedFaceSet);
    QeFace *byVertex = FakeAttrWorld::addFace(faces, {2, 1, 0}, {}, 1, 1);
    QeFace *byOwn = FakeAttrWorld::addFace(faces, {0, 1, 2}, {}, 1, 1);
    int32_t *own = qeSetFaceIndex(byOwn, QE_FACE_TEX_COORD_INDEX, 3);
    ASSERT_NE(own, nullptr);
    own[0] = own[1] = 1;
    own[2] = 7;
    QeShapeLeaf *grid =
        FakeAttrWorld::addLeaf(w.shape(qeGEvrmlElevationGrid), QE_LEAF_ELEVATION_GRID);
    QeObj *box = w.shape(qeGEvrmlBox);
    for (QeObj *owner : {faces, grid->owner, box})
        qeGFattachTextureCoordinateToShape(owner, node);
    EXPECT_EQ(
        qeGFsetTextureCoordinateField(&node->base.node, qeGEfieldPoint, qeGEmfVec2f, &points.mf),
        -1);
    EXPECT_EQ(
        w.fe.lastLog(),
        "notifyTextureCoordinate : invalid VRML type for changing its TextureCoordinate. (Box)");
    const auto uv = [](const QeShapeLeaf *l, const QeMFVec2f &list) {
        std::vector<float> out;
        for (int i = 0; i < list.count; ++i)
            out.insert(out.end(), {list.values[i].x, list.values[i].y});
        return out;
    };
    EXPECT_EQ(uv(byVertex, byVertex->texture->uv), (std::vector<float>{1, 1, 1, 0, 0, 0}));
    // An index past the list reads its last point, as the set's build does.
    EXPECT_EQ(uv(byOwn, byOwn->texture->uv), (std::vector<float>{1, 0, 1, 0, 1, 1}));
    EXPECT_EQ(uv(grid, static_cast<QeMwElevationGrid *>(grid)->texCoord),
              (std::vector<float>{0, 0, 1, 0, 1, 1}));
    EXPECT_EQ(callsOf(faces), std::vector<std::string>{"setObjTextureCoord"});
    EXPECT_EQ(callsOf(grid->owner), std::vector<std::string>{"setObjTextureCoord"});
    EXPECT_TRUE(callsOf(box).empty());
}

TEST_F(Vertices, AColorOnAPointSetIsKeptButNotMapped) {
    FakeMF<QeMFColor> colors{{1, 0, 0}};
    QeMwColor *node = qeGFnewQeMwColor(&colors.mf);
    qeGFaddColorToWorld(&w.world, node);
    QeObj *points = w.shape(qeGEvrmlPointSet);
    EXPECT_EQ(qeGFattachColorToShape(points, node), 0);
    EXPECT_EQ(w.fe.lastLog(), "qeGFattachColorToShape: PointSet is not supported.");
    EXPECT_EQ(points->attrNodes[QE_SLOT_COLOR], &node->base.node);
}

TEST_F(Vertices, AColorSettingOfAnotherFieldStillAnswersForTheOwners) {
    FakeMF<QeMFColor> colors{{1, 0, 0}};
    FakeMF<QeMFVec3f> points{{1, 1, 1}};
    QeMwColor *node = qeGFnewQeMwColor(&colors.mf);
    qeGFaddColorToWorld(&w.world, node);
    EXPECT_EQ(qeGFsetColorField(&node->base.node, qeGEfieldPoint, qeGEmfVec3f, &points.mf), 0);
    EXPECT_EQ(w.fe.lastLog(), "qeGFsetColorField : invalid field kind (point)");
}

} // namespace
