// Tests of the data node modules' lists between the parse records and the
// world's records: a Coordinate or Color list handed to the world's record
// instead of copied, read on by the parse record while the file's nodes live,
// and every record holding a list of its own wherever a node is built again
// (USE, a USE'd Shape, PROTO instances).
#include "pnode_fake.h"

#include "mwvertex.h"
#include "objext.h"
#include "pfclass.h"
#include "pftrav.h"
#include "pmwnode.h"
#include "pvertex.h"
#include "qealloc.h"
#include "qelist.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "vrml.h"
#include "world.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

const std::string k20 = "#VRML V2.0 utf8\n";
const std::string kPoints = "point [0 0 0, 1 0 0, 1 1 0, 0 1 0]";
const std::string kColors = "color [1 0 0, 0 1 0]";

// A square of two faces, a colour per face.
std::string square(const std::string &coord, const std::string &color) {
    return "Shape { geometry IndexedFaceSet { coord " + coord + " color " + color +
           " colorPerVertex FALSE coordIndex [0 1 2 -1 0 2 3] } }\n";
}

template <class R> std::vector<R *> records(slist *list) {
    std::vector<R *> out;
    for (slist *c = nullptr; (c = qeNextSlist(list, c));)
        out.push_back(static_cast<R *>(c->data));
    return out;
}

// The points the faces of every face set read.
std::vector<const QeMFVec3f *> faceSetPoints(const ModuleWorld &w) {
    std::vector<const QeMFVec3f *> out;
    for (QeFace *f : moduleLeaves<QeFace>(w, QE_LEAF_FACE))
        if (out.empty() || out.back() != f->coord) out.push_back(f->coord);
    return out;
}

// Each way a list is read by more than one world record.
struct Reuse {
    const char *what;
    std::string world;
    size_t sets;      // face sets built
    size_t borrowing; // of them, those reading the reader's list without a copy
};

const Reuse kReuses[] = {
    {"one set", k20 + square("Coordinate { " + kPoints + " }", "Color { " + kColors + " }"), 1, 1},
    {"DEF and USE",
     k20 + square("DEF C Coordinate { " + kPoints + " }", "DEF K Color { " + kColors + " }") +
         square("USE C", "USE K"),
     2, 1},
    {"a USE'd Shape",
     k20 + "DEF S " + square("Coordinate { " + kPoints + " }", "Color { " + kColors + " }") +
         "Transform { children USE S }\n",
     2, 1},
    {"PROTO instances",
     k20 + "PROTO P [ ] { " +
         square("Coordinate { " + kPoints + " }", "Color { " + kColors + " }") + "}\nP { }\nP { }\n",
     2, 0},
    {"a PROTO's default node",
     k20 + "PROTO P [ field SFNode c Coordinate { " + kPoints + " } ] { " +
         square("IS c", "Color { " + kColors + " }") + "}\nP { }\nP { }\n",
     2, 0},
};

// The face sets among a Coordinate record's owners that read the record's
// array instead of a copy; fails the test when one reads another array.
size_t setsBorrowing(const QeMwCoordinate *r) {
    size_t n = 0;
    for (QeObj *obj : records<QeObj>(r->base.owners)) {
        const auto *info =
            static_cast<const QeSharedVertexInfo *>(qeGetObjExtension(obj, QE_EXT_INDEXED_FACE_SET));
        if (!info || !info->borrowed) continue;
        EXPECT_EQ(info->points.values, r->point.values) << "a set borrows an array not its record's";
        ++n;
    }
    return n;
}

// Every world record of a list reads the file's values from an array of its
// own; a face set reads its own copy or the array of the one Coordinate
// record it owns: a setting of one record changes its own sets and no other
// record or set, also when the new list is longer and the array moves.
TEST(DataNodeLists, EveryRecordBuiltFromAListHoldsItsOwnArray) {
    for (const Reuse &c : kReuses) {
        SCOPED_TRACE(c.what);
        ModuleWorld w;
        ASSERT_EQ(w.read(c.world), 0);
        auto coords = records<QeMwCoordinate>(w.world.coordinateNodes);
        auto colors = records<QeMwColor>(w.world.colorNodes);
        ASSERT_FALSE(coords.empty());
        ASSERT_FALSE(colors.empty());
        std::vector<const QeMFVec3f *> sets = faceSetPoints(w);
        ASSERT_EQ(sets.size(), c.sets);
        std::set<const void *> arrays;
        for (QeMwCoordinate *r : coords) {
            ASSERT_EQ(r->point.count, 4);
            EXPECT_FLOAT_EQ(r->point.values[2].y, 1.0f);
            arrays.insert(r->point.values);
        }
        for (QeMwColor *r : colors) {
            ASSERT_EQ(r->color.count, 2);
            EXPECT_FLOAT_EQ(r->color.values[1].g, 1.0f);
            arrays.insert(r->color.values);
        }
        for (const QeMFVec3f *p : sets) {
            ASSERT_EQ(p->count, 4);
            EXPECT_FLOAT_EQ(p->values[2].x, 1.0f);
            arrays.insert(p->values);
        }
        size_t borrowing = 0;
        for (QeMwCoordinate *r : coords)
            borrowing += setsBorrowing(r);
        EXPECT_EQ(borrowing, c.borrowing);
        EXPECT_EQ(arrays.size(), coords.size() + colors.size() + sets.size() - borrowing);

        QeMFVec3f moved{};
        ASSERT_EQ(qeGFinitMFVec3f(&moved, 600), 0);
        for (int i = 0; i < 600; ++i)
            moved.values[i] = QeSFVec3f{float(i), 5, 0};
        ASSERT_EQ(qeGFsetCoordinateField(&coords[0]->base.node, qeGEfieldPoint, qeGEmfVec3f, &moved),
                  0);
        qeGFclearMFVec3f(&moved);
        for (QeMwCoordinate *r : coords)
            EXPECT_FLOAT_EQ(r->point.values[2].y, r == coords[0] ? 5.0f : 1.0f);
        size_t changed = 0;
        for (const QeMFVec3f *p : faceSetPoints(w)) {
            if (p->values[2].y != 5.0f) continue;
            ++changed;
            ASSERT_EQ(p->count, 600);
            EXPECT_FLOAT_EQ(p->values[599].x, 599.0f);
        }
        EXPECT_EQ(changed, records<QeObj>(coords[0]->base.owners).size())
            << "the sets of the record set, and no other";
        borrowing = 0;
        for (QeMwCoordinate *r : coords)
            borrowing += setsBorrowing(r);
        EXPECT_EQ(borrowing, c.borrowing) << "a borrowing set follows its record's array";
    }
}

// A face set whose Coordinate record is cleared before the set goes keeps
// its points in an array of its own; the set is then freed without touching
// the record's array again.
TEST(DataNodeLists, ASetKeepsItsPointsWhenItsCoordinateRecordIsCleared) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + square("Coordinate { " + kPoints + " }", "Color { " + kColors + " }")), 0);
    auto coords = records<QeMwCoordinate>(w.world.coordinateNodes);
    ASSERT_EQ(coords.size(), 1u);
    ASSERT_EQ(setsBorrowing(coords[0]), 1u);
    ASSERT_EQ(qeGFclearQeMwCoordinate(coords[0]), 0);
    std::vector<const QeMFVec3f *> sets = faceSetPoints(w);
    ASSERT_EQ(sets.size(), 1u);
    ASSERT_EQ(sets[0]->count, 4);
    EXPECT_FLOAT_EQ(sets[0]->values[2].y, 1.0f);
    EXPECT_FLOAT_EQ(sets[0]->values[1].x, 1.0f);
}

// A record that does not join the world goes, and the parse record, which
// the geometry reads next, keeps its list (a use after free otherwise).
TEST(DataNodeLists, ARecordThatCannotJoinTheWorldLeavesTheListToTheParseRecord) {
    for (int type : {qeGEvrmlCoordinate, qeGEvrmlColor}) {
        SCOPED_TRACE(type);
        ModuleWorld w;
        ASSERT_EQ(w.parse(k20 + square("Coordinate { " + kPoints + " }", "Color { " + kColors + " }")),
                  0);
        VpNodeList *node = moduleParseNode(w, type);
        ASSERT_NE(node, nullptr);
        qePFclearCurrentQeWorld();
        EXPECT_NE(qePFcreateQeMwNode(node), 0);
        qePFsetCurrentQeWorld(&w.world);
        EXPECT_EQ(node->mwNode, nullptr);
        if (type == qeGEvrmlCoordinate) {
            auto *vp = static_cast<VpCoordinate3 *>(node->vpRecord);
            EXPECT_FALSE(vp->lent);
            ASSERT_EQ(vp->list.count, 4);
            EXPECT_FLOAT_EQ(vp->list.values[3].y, 1.0f);
        } else {
            auto *vp = static_cast<VpColor *>(node->vpRecord);
            EXPECT_FALSE(vp->lent);
            ASSERT_EQ(vp->list.count, 2);
            EXPECT_FLOAT_EQ(vp->list.values[0].r, 1.0f);
        }
    }
}

// A copy back into a parse record that reads the record's array gives it an
// array of its own: a later setting of the record leaves it alone.
TEST(DataNodeLists, ACopyBackIntoALentListMakesTheParseRecordItsOwn) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + square("Coordinate { " + kPoints + " }", "Color { " + kColors + " }")), 0);
    VpNodeList *node = moduleParseNode(w, qeGEvrmlCoordinate);
    auto *vp = static_cast<VpCoordinate3 *>(node->vpRecord);
    auto *record = static_cast<QeMwCoordinate *>(node->mwNode);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(vp->lent);
    EXPECT_EQ(vp->list.values, record->point.values);
    ASSERT_EQ(setCoordinateQe2Vp(node, record), 0);
    EXPECT_FALSE(vp->lent);
    EXPECT_NE(vp->list.values, record->point.values);
    record->point.values[1].x = 7;
    ASSERT_EQ(vp->list.count, 4);
    EXPECT_FLOAT_EQ(vp->list.values[1].x, 1.0f);
}

} // namespace
