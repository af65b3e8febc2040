// Tests of the traversal's USE copies on whole files: each USE builds its
// own object or record, and an event routed to the DEF'd node reaches every
// use, which then reads back the value the event set.
#include "pnode_fake.h"
#include "usecopy.h"

#include "mwintp.h"
#include "mwkinds.h"
#include "node.h"
#include "nodefield.h"
#include "objfield.h"
#include "qeobj.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

const std::string k20 = "#VRML V2.0 utf8\n";

// The setters a routed event goes through while a test runs.
struct Routed : ::testing::Test {
    void SetUp() override {
        ASSERT_EQ(qeGFregisterAttrNodeFieldAccess(), 0);
        ASSERT_EQ(qeGFregisterInterpolatorFieldAccess(), 0);
        ASSERT_EQ(qeGFregisterObjectFieldAccess(), 0);
    }
    void TearDown() override {
        for (int t = 0; t <= qeGEvrmlMax; ++t)
            qeGFregisterNodeFieldAccess(t, nullptr, nullptr);
    }
};

// The heads under an object that a probe looks at, in tree order: the
// objects of a node type, or the record in a slot of each object that has one
// (a record serving two shapes is there twice, once for each shape).
void collect(QeObj *obj, int type, int slot, std::vector<QeNode *> *out) {
    QeNode *head = slot >= 0 ? obj->attrNodes[slot] : &obj->node;
    if (head && head->vrmlType == type) out->push_back(head);
    for (const QeObjCell *c = obj->child.head; c; c = c->next)
        if (c->obj) collect(c->obj, type, slot, out);
}

// Sets the fraction of the world's first interpolator, as its clock would.
void drive(QeWorld *world, float fraction) {
    ASSERT_NE(world->interpolatorNodes, nullptr);
    auto *interp = static_cast<QeMwInterpolator *>(world->interpolatorNodes->data);
    ASSERT_EQ(
        qeGFsetNodeField(&interp->node, nullptr, qeGEfieldSet_fraction, qeGEsfFloat, &fraction), 0);
}

// The three floats a head's field reads back (of a list: its first entry).
std::vector<float> readBack(QeNode *head, int fieldId) {
    int type = 0;
    void *value = nullptr;
    EXPECT_EQ(qeGFgetNodeField(head, nullptr, fieldId, &type, &value), 0);
    if (!value) return {};
    const float *f = static_cast<const float *>(value);
    if (type == qeGEmfVec3f) {
        const auto *list = static_cast<const QeMFVec3f *>(value);
        if (list->count < 1) return {};
        f = &list->values[0].x;
    }
    return {f[0], f[1], f[2]};
}

const char *const kBox = "geometry Box {}";
const char *const kGreen = "ColorInterpolator { key [0 1] keyValue [0 1 0, 0 1 0] }";
const char *const kRight = "PositionInterpolator { key [0 1] keyValue [3 0 0, 3 0 0] }";

// One way of showing a node twice: the file, where the routed value lands
// and what each use must read back.
struct UseCase {
    const char *what;          // the case
    std::string world;         // the file, with its ROUTE from the interpolator I
    int type;                  // type of the node's heads
    int slot;                  // the objects' slot holding them, -1: the heads are objects
    size_t count;              // the heads, one for each shape or object that shows the node
    int fieldId;               // the field the route sets
    std::vector<float> before; // its value as read
    std::vector<float> after;  // its value once the event went through
};

std::string shape(const std::string &appearance) {
    return "Shape { appearance " + appearance + " " + kBox + " }";
}
const std::string kRed = "Material { emissiveColor 1 0 0 }";
const std::string kToM = "ROUTE I.value_changed TO M.set_emissiveColor\n";
const std::string kToT = "ROUTE I.value_changed TO T.set_translation\n";

std::vector<UseCase> useCases() {
    const std::vector<float> red{1, 0, 0}, green{0, 1, 0}, home{0, 0, 0}, right{3, 0, 0};
    const int e = qeGEfieldEmissiveColor, t = qeGEfieldTranslation;
    const int material = QE_SLOT_MATERIAL, m = qeGEvrmlMaterial, tf = qeGEvrmlTransform;
    return {
        {"a Material USEd by a second shape",
         k20 + "Transform { children " + shape("Appearance { material DEF M " + kRed + " }") +
             " }\nTransform { translation 2 0 0 children " +
             shape("Appearance { material USE M }") + " }\nDEF I " + kGreen + "\n" + kToM,
         m, material, 2, e, red, green},
        {"an Appearance USEd by a second shape",
         k20 + "Transform { children " + shape("DEF A Appearance { material DEF M " + kRed + " }") +
             " }\nTransform { translation 2 0 0 children " + shape("USE A") + " }\nDEF I " +
             kGreen + "\n" + kToM,
         m, material, 2, e, red, green},
        {"a Shape USEd under a second Transform",
         k20 + "Transform { children DEF S " + shape("Appearance { material DEF M " + kRed + " }") +
             " }\nTransform { translation 2 0 0 children USE S }\nDEF I " + kGreen + "\n" + kToM,
         m, material, 2, e, red, green},
        {"a Transform USEd under a second Group",
         k20 + "Group { children DEF T Transform { children Shape { " + kBox +
             " } } }\nGroup { children USE T }\nDEF I " + kRight + "\n" + kToT,
         tf, -1, 2, t, home, right},
        {"a Transform inside a USEd Group",
         k20 + "DEF G Group { children DEF T Transform { children Shape { " + kBox +
             " } } }\nGroup { children USE G }\nDEF I " + kRight + "\n" + kToT,
         tf, -1, 2, t, home, right},
        {"a Material used twice inside a USEd Transform",
         k20 + "DEF T Transform { children [ " +
             shape("Appearance { material DEF M " + kRed + " }") + " " +
             shape("Appearance { material USE M }") +
             " ] }\nTransform { translation 0 2 0 children USE T }\nDEF I " + kGreen + "\n" + kToM,
         m, material, 4, e, red, green},
        {"a Material inside a USEd PROTO instance",
         k20 + "PROTO Lamp [ exposedField SFColor glow 1 0 0 ] { " +
             shape("Appearance { material Material { emissiveColor IS glow } }") +
             " }\nDEF L Lamp {}\nTransform { translation 2 0 0 children USE L }\nDEF I " + kGreen +
             "\nROUTE I.value_changed TO L.set_glow\n",
         m, material, 2, e, red, green},
        {"a Coordinate USEd by a second face set",
         k20 + "Shape { geometry IndexedFaceSet { coord DEF C Coordinate { point [0 0 0, 1 0 0, "
               "0 1 0] } coordIndex [0 1 2] } }\n"
               "Shape { geometry IndexedFaceSet { coord USE C coordIndex [0 1 2] } }\n"
               "DEF I CoordinateInterpolator { key [0 1] keyValue [3 0 0, 4 0 0, 3 1 0, 3 0 0, "
               "4 0 0, 3 1 0] }\nROUTE I.value_changed TO C.set_point\n",
         qeGEvrmlCoordinate, QE_SLOT_COORDINATE, 2, qeGEfieldPoint, home, right},
    };
}

// The point, the colour or the translation: each use shows what the event
// sent to the node set, and reads it back; before it, each the file's value.
TEST_F(Routed, EveryUseOfANodeFollowsTheEventsSentToIt) {
    for (const UseCase &c : useCases()) {
        SCOPED_TRACE(c.what);
        ModuleWorld w;
        ASSERT_EQ(w.read(c.world), 0);
        std::vector<QeNode *> uses;
        for (QeObj *top : w.tops())
            collect(top, c.type, c.slot, &uses);
        ASSERT_EQ(uses.size(), c.count) << "each use with a head of its own";
        for (QeNode *use : uses)
            EXPECT_EQ(readBack(use, c.fieldId), c.before);
        drive(&w.world, 0.5f);
        for (size_t i = 0; i < uses.size(); ++i)
            EXPECT_EQ(readBack(uses[i], c.fieldId), c.after) << "use " << i;
    }
}

} // namespace
