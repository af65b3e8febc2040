// Tests of the light modules: their field tables, the leaves they build in
// each dialect, and where their objects place the light.
#include "plight.h"
#include "pnode_fake.h"

#include "objtrans.h"
#include "pfclass.h"
#include "pftrav.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "qevec.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks the light modules at two levels. Some tests hand ModuleWorld a whole file text, headed by
// k10 or k20 to pick the dialect, and inspect the resulting top objects. Others create single
// nodes and call the parser's node functions directly, which lets them set record fields without
// parsing. Worlds are not shared between cases, so object counts refer to one input alone.
const std::string k10 = "#VRML V1.0 ascii\n";
const std::string k20 = "#VRML V2.0 utf8\n";

// One expected answer of a name lookup. When status is -1 the id, type and kind are fillers that
// are never compared.
struct Lookup {
    int type;           // node type
    const char *name;   // field name
    int status;         // what the lookup answers
    uint32_t id;        // field id found
    uint32_t dataType;  // field type found
    QePFfieldKind kind; // kind found
};

TEST(LightModule, FieldTablesAnswerTheirOwnNamesOnly) {
    // The ids are written as numbers, so renumbering a field constant shows up here. All nodes are
    // VRML 2.0, yet dropOffRate is expected to be found: the lookup does not reject a field for
    // its dialect.
    const Lookup cases[] = {
        {qeGEvrmlSpotLight, "cutOffAngle", 0, 33, qeGEsfFloat, qePEkindExposedField},
        {qeGEvrmlSpotLight, "dropOffRate", 0, 190, qeGEsfFloat, qePEkindField10},
        {qeGEvrmlSpotLight, "location", 0, 77, qeGEsfVec3f, qePEkindExposedField},
        {qeGEvrmlPointLight, "radius", 0, 102, qeGEsfFloat, qePEkindExposedField},
        {qeGEvrmlPointLight, "direction", -1, 0, 0, qePEkindField10},
        {qeGEvrmlPointLight, "dropOffRate", -1, 0, 0, qePEkindField10},
        {qeGEvrmlDirectionalLight, "direction", 0, 39, qeGEsfVec3f, qePEkindExposedField},
        {qeGEvrmlDirectionalLight, "location", -1, 0, 0, qePEkindField10},
    };
    ModuleWorld w;
    for (const Lookup &c : cases) {
        VpNodeList *node = w.node(c.type, qePEversion20);
        VpFieldList field{};
        // The field's name member is not const, hence the cast.
        field.name = const_cast<char *>(c.name);
        ASSERT_EQ(qePFsrhNode(node, &field), c.status) << c.name;
        // A failed lookup has no field description to compare.
        if (c.status != 0) continue;
        EXPECT_EQ(field.fieldId, c.id) << c.name;
        EXPECT_EQ(field.type, c.dataType) << c.name;
        EXPECT_EQ(field.kind, c.kind) << c.name;
    }
}

TEST(LightModule, UnknownFieldIdLeavesTheRecordAsItWas) {
    ModuleWorld w;
    VpNodeList *node = w.node(qeGEvrmlSpotLight, qePEversion20);
    VpSpotLight before = *static_cast<VpSpotLight *>(node->vpRecord);
    // Three floats, so the one buffer is large enough for the vector stored at the end of the
    // test.
    float value[3] = {7, 7, 7};
    VpFieldList field{};
    // This id belongs to no row of the spot light's value list, so the setter has to answer -1
    // without writing.
    field.fieldId = qeGEfieldFocalDistance;
    EXPECT_EQ(qePFsetFieldNode(node, &field, value), -1);
    EXPECT_EQ(std::memcmp(&before, node->vpRecord, sizeof before), 0);
    // A known id is stored whole.
    field.fieldId = qeGEfieldAttenuation;
    EXPECT_EQ(qePFsetFieldNode(node, &field, value), 0);
    // Checking z, the last component, shows that all of the vector arrived and not just its first
    // float.
    EXPECT_FLOAT_EQ(static_cast<VpSpotLight *>(node->vpRecord)->attenuation.z, 7.0f);
}

TEST(LightModule, DefaultSpotLightOutsideAnyShapeIsBuiltWithItsDefaults) {
    ModuleWorld w;
    // The light stands at the top of the file with no Shape around it, and must still give an
    // object with a leaf.
    ASSERT_EQ(w.read(k20 + "SpotLight {}"), 0);
    ASSERT_EQ(w.tops().size(), 1u);
    const QeObj *obj = w.tops()[0];
    EXPECT_EQ(obj->node.vrmlType, qeGEvrmlSpotLight);
    ASSERT_NE(obj->leaf, nullptr);
    ASSERT_EQ(obj->leaf->type, QE_LEAF_SPOT_LIGHT);
    // A light contributes exactly one leaf.
    EXPECT_EQ(obj->leaf->next, nullptr);
    // The cast relies on the type assertion above, which ends the test if the leaf is of another
    // kind.
    auto *spot = static_cast<const QeSpotLight *>(obj->leaf);
    EXPECT_EQ(spot->on, 1);
    EXPECT_FLOAT_EQ(spot->intensity, 1.0f);
    EXPECT_FLOAT_EQ(spot->color.r, 1.0f);
    EXPECT_FLOAT_EQ(spot->color.g, 1.0f);
    EXPECT_FLOAT_EQ(spot->color.b, 1.0f);
    EXPECT_FLOAT_EQ(spot->cutOffAngle, 0.785398f);
    EXPECT_FLOAT_EQ(spot->beamWidth, 1.570796f);
    EXPECT_FLOAT_EQ(spot->radius, 100.0f);
    EXPECT_FLOAT_EQ(spot->attenuation.x, 1.0f);
    EXPECT_FLOAT_EQ(spot->attenuation.y, 0.0f);
    EXPECT_FLOAT_EQ(spot->attenuation.z, 0.0f);
    EXPECT_FLOAT_EQ(spot->direction.z, -1.0f);
}

TEST(LightModule, EachLightBuildsItsOwnLeafType) {
    struct Case {
        const char *node;
        int leafType;
    } cases[] = {{"PointLight {}", QE_LEAF_POINT_LIGHT},
                 {"DirectionalLight {}", QE_LEAF_DIRECTIONAL_LIGHT},
                 {"SpotLight {}", QE_LEAF_SPOT_LIGHT}};
    for (const Case &c : cases) {
        // Three nodes under two headers make six files, all of which must build a leaf.
        for (const std::string &header : {k20, k10}) {
            ModuleWorld w;
            ASSERT_EQ(w.read(header + c.node), 0) << c.node;
            ASSERT_EQ(w.tops().size(), 1u) << c.node;
            ASSERT_NE(w.tops()[0]->leaf, nullptr) << c.node;
            EXPECT_EQ(w.tops()[0]->leaf->type, c.leafType) << c.node;
        }
    }
}

// The VRML 1.0 drop-off rate reaches only a VRML 1.0 leaf; beam width,
// radius and attenuation only a VRML 2.0 one.
TEST(LightModule, DialectDecidesWhichSpotFieldsReachTheLeaf) {
    for (int dialect : {qePEversion20, qePEversion10}) {
        ModuleWorld w;
        VpNodeList *node = w.node(qeGEvrmlSpotLight, dialect);
        auto *r = static_cast<VpSpotLight *>(node->vpRecord);
        // The same values go into the record for both dialects, so a zero found in the leaf means
        // the builder withheld the field, not that it was unset.
        r->dropOffRate = 0.5f;
        r->beamWidth = 0.3f;
        r->radius = 9.0f;
        r->ambientIntensity = 0.25f;
        r->attenuation = QeSFVec3f{0, 1, 0};
        r->intensity = 0.5f;
        ASSERT_EQ(qePFnewLeaf(node), 0);
        auto *spot = static_cast<QeSpotLight *>(node->leafChain);
        ASSERT_NE(spot, nullptr);
        // Intensity belongs to both dialects and so has the same expected value in each pass.
        EXPECT_FLOAT_EQ(spot->intensity, 0.5f) << dialect;
        const bool v2 = dialect == qePEversion20;
        // The zeros are what a new leaf holds before filling. For VRML 2.0 the 0.5 in the record
        // must therefore not appear here.
        EXPECT_FLOAT_EQ(spot->dropOffRate, v2 ? 0.0f : 0.5f) << dialect;
        EXPECT_FLOAT_EQ(spot->beamWidth, v2 ? 0.3f : 0.0f) << dialect;
        EXPECT_FLOAT_EQ(spot->radius, v2 ? 9.0f : 0.0f) << dialect;
        EXPECT_FLOAT_EQ(spot->ambientIntensity, v2 ? 0.25f : 0.0f) << dialect;
        EXPECT_FLOAT_EQ(spot->attenuation.y, v2 ? 1.0f : 0.0f) << dialect;
        // No object has taken over the leaf in this test, so the test frees it and then clears the
        // pointer to keep the node from referring to freed memory.
        qeDeleteAllLeaf(node->leafChain);
        node->leafChain = nullptr;
    }
}

TEST(LightModule, VrmlOneSpotLightReadsItsDropOffRate) {
    ModuleWorld w;
    // Here the value travels the whole way, from the text through the field lookup and setter into
    // the leaf, instead of being written into the record.
    ASSERT_EQ(w.read(k10 + "Separator { SpotLight { dropOffRate 0.5 } }"), 0);
    // The root Separator's children are the top objects.
    ASSERT_EQ(w.tops().size(), 1u);
    const QeObj *light = w.tops()[0];
    ASSERT_NE(light->leaf, nullptr);
    ASSERT_EQ(light->leaf->type, QE_LEAF_SPOT_LIGHT);
    EXPECT_FLOAT_EQ(static_cast<const QeSpotLight *>(light->leaf)->dropOffRate, 0.5f);
}

// Combined rotation and translation of the object and its ancestors; its translation is where the
// object's own origin lies in the world.
QeRotateTrans worldRT(QeObj *obj) {
    QeRotateTrans rt{};
    getQeObjWRT(&rt, obj);
    return rt;
}

// Only the z default differs between dialects, so z is the value that varies over the cases while
// x stays 0.
TEST(LightModule, DefaultLocationDependsOnTheDialect) {
    struct Case {
        const std::string file;
        float z;
    } cases[] = {{k10 + "SpotLight {}", 1.0f},
                 {k20 + "SpotLight {}", 0.0f},
                 {k10 + "PointLight {}", 1.0f},
                 {k20 + "PointLight {}", 0.0f}};
    for (const Case &c : cases) {
        ModuleWorld w;
        ASSERT_EQ(w.read(c.file), 0) << c.file;
        ASSERT_EQ(w.tops().size(), 1u);
        QeRotateTrans rt = worldRT(w.tops()[0]);
        EXPECT_FLOAT_EQ(rt.t.x, 0.0f) << c.file;
        EXPECT_FLOAT_EQ(rt.t.z, c.z) << c.file;
        // The leaf keeps the raw location as well.
        const QeLeaf *leaf = w.tops()[0]->leaf;
        // The two leaf types both have a location but are cast separately, as the base leaf is
        // only used for its type tag.
        const QeSFVec3f &at = leaf->type == QE_LEAF_SPOT_LIGHT
                                  ? static_cast<const QeSpotLight *>(leaf)->location
                                  : static_cast<const QePointLight *>(leaf)->location;
        EXPECT_FLOAT_EQ(at.z, c.z) << c.file;
    }
}

TEST(LightModule, DirectionTurnsTheLightsMinusZOntoIt) {
    // The cases cover a turn to the side, both vertical directions, the direction that needs no
    // turn, and a vector that is not of unit length.
    for (const char *dir : {"1 0 0", "0 -1 0", "0 1 0", "0 0 -1", "1 2 -2"}) {
        for (const char *node : {"DirectionalLight", "SpotLight"}) {
            ModuleWorld w;
            ASSERT_EQ(w.read(k20 + node + " { direction " + dir + " }"), 0) << dir;
            ASSERT_EQ(w.tops().size(), 1u);
            QeRotateTrans rt = worldRT(w.tops()[0]);
            QeSFVec3f d{};
            ASSERT_EQ(std::sscanf(dir, "%f %f %f", &d.x, &d.y, &d.z), 3);
            // The rotation holds a unit vector, so the input is normalised before comparing. For 1
            // 2 -2 the length is 3, and the negated row must be 1/3 2/3 -2/3.
            const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            // -z through the rotation: the negated third row.
            EXPECT_NEAR(-rt.r.m[6], d.x / len, 1e-5) << node << " " << dir;
            EXPECT_NEAR(-rt.r.m[7], d.y / len, 1e-5) << node << " " << dir;
            EXPECT_NEAR(-rt.r.m[8], d.z / len, 1e-5) << node << " " << dir;
        }
    }
}

// A zero vector has no direction to normalise; the expected outcome is an identity rotation
// instead of invalid numbers.
TEST(LightModule, ZeroDirectionLeavesTheTransformsUnchanged) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "Transform { translation 1 2 3 children DirectionalLight { "
                           "direction 0 0 0 } }"),
              0);
    ASSERT_EQ(w.tops().size(), 1u);
    // The top object is the Transform, and the light is its first child.
    QeObj *light = w.tops()[0]->child.head->obj;
    QeRotateTrans local{};
    getQeObjRT(&local, light);
    QeRotateTrans world = worldRT(light);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The matrix is stored as nine values in row order, so i * 3 + j is row i, column j,
            // and the diagonal must be 1.
            EXPECT_FLOAT_EQ(local.r.m[i * 3 + j], i == j ? 1.0f : 0.0f);
            EXPECT_FLOAT_EQ(world.r.m[i * 3 + j], i == j ? 1.0f : 0.0f);
        }
    // The light adds no translation of its own; the 1 and 3 seen in the world come from the
    // parent.
    EXPECT_FLOAT_EQ(local.t.x, 0.0f);
    EXPECT_FLOAT_EQ(world.t.x, 1.0f);
    EXPECT_FLOAT_EQ(world.t.z, 3.0f);
}

TEST(LightModule, SpotLightUnderATransformSitsAtItsLocationMovedByTheTransform) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "Transform { translation 5 0 0 children SpotLight { location 0 0 1 "
                           "direction 1 0 0 } }"),
              0);
    ASSERT_EQ(w.tops().size(), 1u);
    QeObj *light = w.tops()[0]->child.head->obj;
    ASSERT_EQ(light->leaf->type, QE_LEAF_SPOT_LIGHT);
    QeSFVec3f origin{0, 0, 0}, at{};
    QeRotateTrans rt = worldRT(light);
    // Sending the origin through the world transform gives the light's position: its location 0 0
    // 1 moved by the parent's 5 0 0 is 5 0 1. Had the direction turned the location as well, the
    // result would be 4 0 0.
    qeRTtransformPoint(&rt, &origin, &at);
    EXPECT_NEAR(at.x, 5.0f, 1e-5);
    EXPECT_NEAR(at.y, 0.0f, 1e-5);
    EXPECT_NEAR(at.z, 1.0f, 1e-5);
    // Turned as well: its -z runs along +x.
    EXPECT_NEAR(-rt.r.m[6], 1.0f, 1e-5);
}

// DEF and USE must give two separate leaves with equal values, each placed by its own parent.
TEST(LightModule, UsedLightIsBuiltAgainFromItsDefinition) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 +
                     "Transform { children DEF L PointLight { intensity 0.5 location 1 0 0 } }\n"
                     "Transform { translation 0 4 0 children USE L }"),
              0);
    ASSERT_EQ(w.tops().size(), 2u);
    std::vector<const QePointLight *> leaves;
    for (QeObj *t : w.tops()) {
        ASSERT_NE(t->child.head, nullptr);
        QeObj *light = t->child.head->obj;
        ASSERT_NE(light->leaf, nullptr);
        ASSERT_EQ(light->leaf->type, QE_LEAF_POINT_LIGHT);
        leaves.push_back(static_cast<const QePointLight *>(light->leaf));
    }
    // Different addresses show that the second leaf was built anew and is not shared with the
    // first object.
    EXPECT_NE(leaves[0], leaves[1]);
    EXPECT_FLOAT_EQ(leaves[1]->intensity, 0.5f);
    EXPECT_FLOAT_EQ(leaves[1]->location.x, 1.0f);
    QeRotateTrans rt = worldRT(w.tops()[1]->child.head->obj);
    // The definition's location 1 0 0 under the second Transform's 0 4 0 gives 1 4 0.
    EXPECT_NEAR(rt.t.x, 1.0f, 1e-5);
    EXPECT_NEAR(rt.t.y, 4.0f, 1e-5);
}

// A USE node has no record of its own: the builders read its definition's.
TEST(LightModule, BuildersOfAUseNodeReadTheDefinitionsRecord) {
    ModuleWorld w;
    VpNodeList *def = w.node(qeGEvrmlSpotLight, qePEversion20, nullptr, "L");
    static_cast<VpSpotLight *>(def->vpRecord)->intensity = 0.25f;
    VpNodeList *use = w.node(qeGEvrmlSpotLight, qePEversion20);
    // This removes the record but leaves the node itself usable, which the assertion on vpRecord
    // confirms. The node is then turned into a USE by hand.
    qePFdeleteNode(use);
    use->kind = qePEnodeUSE;
    use->defNode = def;
    ASSERT_EQ(use->vpRecord, nullptr);
    ASSERT_EQ(qePFnewLeaf(use), 0);
    ASSERT_NE(use->leafChain, nullptr);
    EXPECT_FLOAT_EQ(static_cast<QeSpotLight *>(use->leafChain)->intensity, 0.25f);
    qeDeleteAllLeaf(use->leafChain);
    use->leafChain = nullptr;
    // Placement works on the node's object, so one has to be created first.
    ASSERT_EQ(qePFnewQeObj(use), 0);
    qePFsetQeObjMatrix(use); // places from the definition, reads no null record
}

} // namespace
