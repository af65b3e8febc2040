// Tests of the Dazu_Appearance node: the record its traversal builds, and
// what the appearance in force gives the objects, leaves and shapes after it.
#include "camera.h"
#include "leafnew.h"
#include "mwappear.h"
#include "mwmaterial.h"
#include "nodename.h"
#include "pdazuapp.h"
#include "pfmessage_fake.h"
#include "pfnodelist.h"
#include "pfnodesvc.h"
#include "pfparse_fake.h"
#include "pftrav.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qelist.h"
#include "qeobj.h"
#include "vrml.h"
#include "worldnodes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Makes a bare VRML 2.0 node without a record. By default it is neither a DEF nor a USE.
VpNodeList parseNode(int type, int kind = qePEnodeNULL) {
    VpNodeList n{};
    n.type = type;
    n.kind = kind;
    n.dialect = qePEversion20;
    n.depth = 1;
    n.line = 3;
    return n;
}

// Each test gets a world and a DEF node that has an empty record but has not been traversed. The
// node is a member of the fixture, so only its record needs freeing.
struct DazuAppearance : ::testing::Test {
    ParseWorld w;
    FakeMessages messages{w.fe};
    VpNodeList def = parseNode(qeGEvrmlDazu_Appearance, qePEnodeDEF);

    void SetUp() override {
        qeInitCameraModule();
        qePFsetCurrentQeWorld(&w.world);
        // Opens a level on the element stack before a traversal pushes its appearance there.
        ASSERT_EQ(qePFpushStackVpElement(0), 0);
        def.vpRecord = qePFnewDazu_Appearance();
        ASSERT_NE(def.vpRecord, nullptr);
    }
    void TearDown() override {
        qePFfreeDazu_Appearance(def.vpRecord);
        qeEmptyWorldNodeLists(&w.world, QeNodeListPhase::Records);
        // The services are shared by the whole program; a table one test installed must not be in
        // use in the next.
        qePFsetNodeServices(nullptr);
    }
    VpDazu_Appearance *record() { return static_cast<VpDazu_Appearance *>(def.vpRecord); }
    // Counts the world's list of appearance records, which grows by one for each traversed DEF or
    // USE.
    int worldRecords() const {
        int n = 0;
        for (slist *c = w.world.appearanceNodes; c; c = c->next)
            ++n;
        return n;
    }
    QeObj *newObject() {
        QeObj *obj = nullptr;
        // An ASSERT would not compile here, because it returns without a value. On failure the
        // test goes on with the pointer it has.
        EXPECT_EQ(qeNewQeObj(&w.world, &obj, 0), 0);
        return obj;
    }
};

TEST_F(DazuAppearance, ADefaultMaterialIsMadeBeforeTheRecordAndAUseGetsAFreshRecord) {
    ASSERT_EQ(qePFtrvDazu_Appearance(&def), 0);
    VpNodeList *material = record()->material.node;
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->type, qeGEvrmlMaterial);
    // The default material made for the empty field must hang below the DEF node.
    EXPECT_EQ(material->parent, &def);
    ASSERT_NE(def.mwNode, nullptr);
    EXPECT_EQ(static_cast<QeNode *>(def.mwNode)->vrmlType, qeGEvrmlDazu_Appearance);
    EXPECT_EQ(worldRecords(), 1);
    EXPECT_EQ(qePFgetVpElement(qePEelementDazuAppearance), &def);

    VpNodeList use = parseNode(qeGEvrmlDazu_Appearance, qePEnodeUSE);
    use.defNode = &def;
    // Kept to show that the USE, although built through the DEF, leaves the DEF's own record in
    // place.
    void *defRecord = def.mwNode;
    ASSERT_EQ(qePFtrvDazu_Appearance(&use), 0);
    EXPECT_EQ(def.mwNode, defRecord);
    ASSERT_NE(use.mwNode, nullptr);
    EXPECT_NE(use.mwNode, defRecord);
    EXPECT_EQ(record()->material.node, material); // made once
    EXPECT_EQ(worldRecords(), 2);
    // The USE node itself is now in force, so later shapes get the second record.
    EXPECT_EQ(qePFgetVpElement(qePEelementDazuAppearance), &use);
}

TEST_F(DazuAppearance, WithoutRecordNothingIsInForce) {
    // This node has no vpRecord. Its traversal reports that and still returns 0, and the queries
    // below must answer as if there were no appearance at all.
    VpNodeList empty = parseNode(qeGEvrmlDazu_Appearance);
    EXPECT_EQ(qePFtrvDazu_Appearance(&empty), 0);
    EXPECT_TRUE(w.logged("Dazu_Appearance doesn't exists."));
    EXPECT_EQ(qePFgetVpElement(qePEelementDazuAppearance), nullptr);
    EXPECT_EQ(qePFisNotBackfaceDazu_Appearance(), 1);
    // A bare object on the stack will do, since the call returns -1 before it gives the object
    // anything.
    QeObj shape{};
    EXPECT_EQ(qePFattachDazu_AppearanceToShape(&shape), -1);
    VpNodeList built = parseNode(qeGEvrmlShape);
    EXPECT_EQ(qePFsetDazu_AppearanceToQeObj(&built), 0);
}

TEST_F(DazuAppearance, OnlyTheFirstObjectIsDescribedAndOnlyGeometryLeavesTakeBackface) {
    // The text must come from the library's allocator, because its later owner releases it with
    // qeFree.
    record()->description = qeStrdup("Hall");
    record()->backface = 1;
    ASSERT_EQ(qePFtrvDazu_Appearance(&def), 0);
    EXPECT_EQ(qePFisNotBackfaceDazu_Appearance(), 0);

    VpNodeList first = parseNode(qeGEvrmlShape), second = parseNode(qeGEvrmlShape);
    first.qeObj = newObject();
    second.qeObj = newObject();
    QeLeaf *sphere = qeNewSphere();
    QeLeaf *camera = QeNewPerspectiveCamera();
    QeLeaf *light = qeNewDirectionalLight();
    // One chain mixes a geometry leaf with a camera and a light, so the walk must pass over the
    // last two without ending or writing to them.
    sphere->next = camera;
    camera->next = light;
    first.leafChain = sphere;
    EXPECT_EQ(qePFsetDazu_AppearanceToQeObj(&first), 0);
    EXPECT_EQ(qePFsetDazu_AppearanceToQeObj(&second), 0);
    ASSERT_NE(first.qeObj->node.comment[3], nullptr);
    EXPECT_STREQ(first.qeObj->node.comment[3], "Hall");
    // The first call moved the text out of the shared record, so nothing is left for the second
    // object.
    EXPECT_EQ(second.qeObj->node.comment[3], nullptr);
    EXPECT_EQ(static_cast<QeShapeLeaf *>(sphere)->flags & 0x20u, 0x20u);
    // The word behind a camera's header is its focal distance, not flags.
    EXPECT_FLOAT_EQ(static_cast<QePerspectiveCamera *>(camera)->focalDistance, 5.0f);
    EXPECT_EQ(static_cast<QeLightLeaf *>(light)->on, 1); // nor a light's switch

    record()->backface = 0;
    // Starts from 0x60. With backface 0 only bit 0x20 is cleared and 0x40 remains, so unrelated
    // flags survive.
    static_cast<QeShapeLeaf *>(sphere)->flags = 0x20u | 0x40u;
    EXPECT_EQ(qePFsetDazu_AppearanceToQeObj(&first), 0);
    EXPECT_EQ(static_cast<QeShapeLeaf *>(sphere)->flags, 0x40u);
    EXPECT_EQ(qePFisNotBackfaceDazu_Appearance(), 1);
    // The leaves hang only on the parse node's chain and were not added to the object, so they are
    // deleted separately.
    qeDeleteAllLeaf(sphere);
    qeDeleteQeObj(first.qeObj);
    qeDeleteQeObj(second.qeObj);
}

// The services are plain function pointers and cannot capture a list, so the stubs reach the
// test's vector through this pointer. It must be set before a stub is called.
std::vector<std::string> *attachCalls = nullptr;
// The template number names the step in the call list. Step 2 fails with -3, so a test can see
// both the order and where it stopped.
template <int N> int recordAttach(QeObj *) {
    attachCalls->push_back(std::to_string(N));
    return N == 2 ? -3 : 0;
}
template <int N> int attachOk(QeObj *) {
    attachCalls->push_back(std::to_string(N));
    return 0;
}

TEST_F(DazuAppearance, AShapeTakesTheRecordAndFillsOnlyItsEmptySlots) {
    ASSERT_EQ(qePFtrvDazu_Appearance(&def), 0);
    auto *a = static_cast<QeMwAppearance *>(def.mwNode);
    QeMwMaterial *material = qeGFnewQeMwMaterial();
    // The world's list holds the material, so the test does not delete it itself.
    ASSERT_EQ(qeGFaddMaterialToWorld(&w.world, material), 0);
    // Puts a known record in the appearance, so the material slot can be compared with it below.
    a->material = material;
    std::vector<std::string> calls;
    attachCalls = &calls;
    // Fills just the five attach services, numbered in the order in which the calls are expected.
    VpNodeServices services{};
    services.attachMaterialToShape = attachOk<1>;
    services.attachImageTextureToShape = attachOk<2>;
    services.attachMovieTextureToShape = attachOk<3>;
    services.attachPixelTextureToShape = attachOk<4>;
    services.attachTextureTransformToShape = attachOk<5>;
    qePFsetNodeServices(&services);

    QeObj *shape = newObject();
    EXPECT_EQ(qePFattachDazu_AppearanceToShape(shape), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    // The slots refer to the records themselves and not to copies, so the addresses must match.
    EXPECT_EQ(shape->attrNodes[QE_SLOT_APPEARANCE], &a->base.node);
    EXPECT_EQ(shape->attrNodes[QE_SLOT_MATERIAL], &material->base.node);

    // A failing step is reported and stops the rest.
    calls.clear();
    services.attachImageTextureToShape = recordAttach<2>;
    qePFsetNodeServices(&services);
    QeObj *other = newObject();
    // The status of the failing step comes back unchanged, and steps 3 to 5 are not called.
    EXPECT_EQ(qePFattachDazu_AppearanceToShape(other), -3);
    EXPECT_EQ(calls, (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(w.logged("qeGFattachImageTextureToShape( ) failed."));
    // Step 1 had succeeded, yet the material slot is still empty: a failed attach leaves it
    // unfilled.
    EXPECT_EQ(other->attrNodes[QE_SLOT_MATERIAL], nullptr);
    // The vector is local to this test, so the pointer must not outlive it.
    attachCalls = nullptr;
    qeDeleteQeObj(shape);
    qeDeleteQeObj(other);
}

// A Dazu_Appearance read from a file is a named node as an Appearance is: its
// DEF name reaches ROUTEs, and inside a PROTO body its IS statements map the
// instance's interface onto its record.
TEST(DazuAppearanceInAFile, IsNamedForRoutesAndMappedInsideAProto) {
    ParseWorld w;
    FakeMessages messages{w.fe};
    qeInitCameraModule();
    // A and D are joined in both directions. L is an instance of the PROTO, so a route to its m
    // has to end at the Dazu_Appearance in the body.
    w.write("w.wrl", "#VRML V2.0 utf8\n"
                     "PROTO Look [ exposedField SFNode m NULL ] {\n"
                     "  Dazu_Appearance { material IS m } }\n"
                     "DEF D Dazu_Appearance { material Material { diffuseColor 1 0 0 } }\n"
                     "DEF L Look { }\n"
                     "Shape { appearance DEF A Appearance { material Material { } }\n"
                     "        geometry Box { } }\n"
                     "ROUTE A.material_changed TO D.set_material\n"
                     "ROUTE D.material_changed TO A.set_material\n"
                     "ROUTE A.material_changed TO L.set_m\n");
    ASSERT_EQ(qePFinWorldVRML(w.entry("w.wrl"), &w.world, 0), 0);
    EXPECT_EQ(messages.numbers(), std::vector<int>{});
    // The world's appearance records by DEF name; the PROTO body's has none.
    std::map<std::string, QeNode *> named;
    for (slist *c = w.world.appearanceNodes; c; c = c->next) {
        auto *node = static_cast<QeNode *>(c->data);
        // Comment slot 1 holds the DEF name. Records without one share the empty key, which works
        // here because just the PROTO body's record is unnamed.
        named[node->comment[1] ? node->comment[1] : ""] = node;
    }
    // Looking up a missing name adds a null entry, so a lost record shows up in the checks below
    // instead of throwing.
    QeNode *d = named["D"], *a = named["A"], *inBody = named[""];
    ASSERT_NE(d, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(inBody, nullptr);
    EXPECT_EQ(d->vrmlType, qeGEvrmlDazu_Appearance);
    EXPECT_EQ(inBody->vrmlType, qeGEvrmlDazu_Appearance);
    ASSERT_EQ(d->routes.count, 1);
    EXPECT_EQ(d->routes.routes[0].pRefDstObj, a);
    // The instance's m reaches the Dazu_Appearance record of its body.
    ASSERT_EQ(a->routes.count, 2);
    // The two routes from A are expected in the order of their ROUTE statements: first D, then the
    // body of L.
    EXPECT_EQ(a->routes.routes[0].pRefDstObj, d);
    EXPECT_EQ(a->routes.routes[1].pRefDstObj, inBody);
    // This test has no fixture to clean up after it, so it empties the node lists itself, phase by
    // phase.
    for (QeNodeListPhase phase :
         {QeNodeListPhase::ProtoWorlds, QeNodeListPhase::Records, QeNodeListPhase::Leftovers})
        qeEmptyWorldNodeLists(&w.world, phase);
}

} // namespace
