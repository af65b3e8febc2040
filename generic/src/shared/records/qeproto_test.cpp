// Tests of the PROTO records: PROTO worlds and their lookup by PROTO and
// EXTERNPROTO name, interface entries of instances and the forwarding of
// their settings and gettings to the IS-mapped inner nodes.
#include "qeproto.h"

#include "frontend_fake.h"
#include "nodefield.h"
#include "nodefield_fake.h"
#include "qedict.h"
#include "qeexprot.h"
#include "qeflags.h"
#include "urlhash.h"
#include "vrml.h"
#include "world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>

namespace {

// Fixture around one declaring world, main, held by value: its URL cache is made in SetUp, and
// TearDown releases its parts one by one instead of deleting the world. Every PROTO world a test
// declares goes into main's list, so tests keep bare pointers and free nothing themselves.
struct ProtoWorlds : ::testing::Test {
    FakeFrontEnd fe;
    QeWorld main{};
    QeUrlHash *file = nullptr;

    void SetUp() override {
        qeResetFlags();
        ASSERT_EQ(qeNewUrlHash(QE_URL_HASH_SIZE, &main.urlHash), 0);
        file = qeNewUrlHashEntry(main.urlHash, "http://host/lib.wrl", "/tmp/lib.wrl", 4,
                                 QE_URL_NO_BASE);
    }
    void TearDown() override {
        // Deletes the declared worlds together with their QeProto and extern records, while main's
        // URL cache still exists; the cache goes last.
        qeGFdeleteProtoWorlds(&main);
        qeDeleteWorldUrlHash(&main);
    }
    QeWorld *declare(const char *name) { return qeGFnewQeWorldAsProto(&main, name, file); }
    // True only when a whole log line equals text; its position and any other lines do not matter.
    bool logged(const std::string &text) const {
        return std::find(fe.log.begin(), fe.log.end(), text) != fe.log.end();
    }
};

TEST_F(ProtoWorlds, TheNewerOfTwoDeclarationsIsFound) {
    QeWorld *first = declare("Box2");
    QeWorld *second = declare("Box2");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Both worlds stay in the list. The second was put in front of the first, so the search meets
    // it first.
    EXPECT_EQ(qeGFfindQeWorldAsProto(&main, "Box2"), second);
    EXPECT_EQ(second->proto->owner, &main);
    // The body resolves its URLs against the declaring file.
    ASSERT_NE(second->ownUrlHash, nullptr);
    EXPECT_STREQ(qeGetAbsUrlOfUrlHash(second->ownUrlHash), "http://host/lib.wrl");
    EXPECT_STREQ(qeGetLocalFilenameOfUrlHash(second->ownUrlHash), "/tmp/lib.wrl");
    EXPECT_EQ(qeGFfindQeWorldAsProto(&main, "Cone2"), nullptr);
    EXPECT_TRUE(logged("qeGFfindQeWorldAsProto: cannot find PROTO named Cone2"));
}

TEST_F(ProtoWorlds, ExternProtoLookupMatchesExternRecordsOnly) {
    // Oldest first: an extern record whose '#' name chose "Button", one with
    // no '#' name, then a '#' name that is not the definition's, then a
    // plain PROTO named like the EXTERNPROTO.
    QeWorld *chosen = declare("Button");
    // The PROTO owns the record from here on, so deleting the PROTO world frees it.
    chosen->proto->externProto = qeGFnewQeExternProto(chosen->proto, "Ext", "Button");
    QeWorld *any = declare("Knob");
    any->proto->externProto = qeGFnewQeExternProto(any->proto, "Any", nullptr);
    QeWorld *other = declare("Slider");
    other->proto->externProto = qeGFnewQeExternProto(other->proto, "Ext", "Button");
    declare("Ext");
    // Newest first, the search passes three worlds before it succeeds: "Ext" has no extern record,
    // "Slider" has one named Ext but its '#' name Button differs from Slider, and the record of
    // "Knob" is named Any. "Button" matches on both names.
    EXPECT_EQ(qeGFfindQeWorldAsExternProto(&main, "Ext"), chosen);
    EXPECT_EQ(qeGFfindQeWorldAsExternProto(&main, "Any"), any);
    // Knob is only the PROTO's own name; its extern record is called Any, and that is the name
    // compared.
    EXPECT_EQ(qeGFfindQeWorldAsExternProto(&main, "Knob"), nullptr);
    EXPECT_TRUE(logged("qeGFfindQeWorldAsExternProto: cannot find EXTERNPROTO named Knob"));
    // Deleting the worlds deletes each extern record once (the sanitizer
    // would see a second free of the definition).
}

TEST_F(ProtoWorlds, InterfaceEntriesKeepCopiesOfTheirDefaults) {
    QeWorld *w = declare("P");
    float f = 3;
    ASSERT_EQ(qeGFaddQeProtoField(w, "size", qeGEsfFloat, &f, 1), 0);
    ASSERT_EQ(qeGFaddQeProtoField(w, "kids", qeGEmfNode, nullptr, 0), 0);
    ASSERT_EQ(qeGFaddQeProtoEventIn(w, "set_size", qeGEsfFloat), 0);
    ASSERT_EQ(qeGFaddQeProtoEventOut(w, "size_changed", qeGEsfFloat), 0);
    // Changing the source after the call shows whether the entry holds a copy: it must still read
    // 3 below, not 4.
    f = 4;
    auto *size = static_cast<QeProtoField *>(w->proto->fields->data);
    EXPECT_EQ(*static_cast<float *>(size->base.value), 3);
    EXPECT_EQ(size->flag, 1);
    // Entries are appended, so "kids" follows "size". A null default is kept as a null value and
    // is not an error.
    EXPECT_EQ(static_cast<QeProtoField *>(w->proto->fields->next->data)->base.value, nullptr);
    EXPECT_EQ(static_cast<QeProtoField *>(w->proto->eventIns->data)->base.value, nullptr);
}

// An instance with entries added by hand, and inner nodes to map them to.
struct Instances : ::testing::Test {
    FakeFrontEnd fe;
    // Stands in for the field access of these two node types and records each set that reaches
    // them in sets, so a test can tell which inner node and field id a forwarded call ended at.
    // The onSet and onGet hooks choose the status returned.
    FakeFieldAccess fields{qeGEvrmlTransform, qeGEvrmlMaterial};
    std::deque<QeNode> inner; // stable addresses
    QeProtoInstance *instance = nullptr;

    void SetUp() override {
        qeResetFlags();
        // Makes qeGFsetNodeField and qeGFgetNodeField on an instance's head reach the forwarding
        // code, and lets qeGFcopyQeNode and qeGFclearQeNode handle an attached instance.
        qeGFregisterProtoRecords();
        instance = qeGFnewQeProtoInstance("P");
        ASSERT_NE(instance, nullptr);
    }
    void TearDown() override {
        // The instance goes before the nodes its entries point to. It does not own those nodes, so
        // they are cleared separately. If SetUp stopped at its assertion, instance is null and the
        // deletion ignores it.
        qeGFdeleteQeProtoInstance(instance);
        for (QeNode &n : inner)
            qeGFclearQeNode(&n);
    }
    // The fixture keeps ownership of the node; callers must not clear or delete it.
    QeNode *node(int type) {
        QeNode &n = inner.emplace_back();
        qeGFinitQeNode(&n, type, nullptr);
        return &n;
    }
    // The list takes over the new entry, which is freed with the instance. The entry starts
    // unmapped, and without a value unless one is given.
    static void add(slist **list, const char *name, int type, const void *value = nullptr) {
        qeAppendSlist(list, qeGFnewQeProtoField(name, type, value));
    }
    static const QeDictionaryEntry *word(const char *name) { return qeRegisterWord(name); }
    bool logged(const std::string &text) const {
        return std::find(fe.log.begin(), fe.log.end(), text) != fe.log.end();
    }
};

TEST_F(Instances, MappingPushesTheValueExceptIntoATransform) {
    const float f = 0.25f;
    add(&instance->fields, "a", qeGEsfFloat, &f);
    add(&instance->fields, "b", qeGEsfFloat, &f);
    add(&instance->fields, "kids", qeGEmfNode);
    add(&instance->fields, "none", qeGEsfFloat);
    QeNode *transform = node(qeGEvrmlTransform);
    QeNode *material = node(qeGEvrmlMaterial);
    EXPECT_EQ(qeGFaddMappingForProtoField(instance, "a", transform, nullptr, qeGEfieldScale), 0);
    // The mapping to the Transform succeeded with 0, yet the value 0.25 of "a" was not pushed.
    EXPECT_TRUE(fields.sets.empty());
    EXPECT_EQ(qeGFaddMappingForProtoField(instance, "b", material, nullptr, qeGEfieldShininess),
              0);
    ASSERT_EQ(fields.sets.size(), 1u);
    EXPECT_EQ(fields.sets[0].node, material);
    EXPECT_EQ(fields.sets[0].fieldId, qeGEfieldShininess);
    EXPECT_EQ(*static_cast<float *>(fields.sets[0].value), 0.25f);
    // Entries without a value push nothing: no setter sees a null value.
    EXPECT_EQ(qeGFaddMappingForProtoField(instance, "kids", material, nullptr, qeGEfieldChildren),
              0);
    // "none" is a float like "b", so it is the missing value that holds back the push here, not
    // the type.
    EXPECT_EQ(qeGFaddMappingForProtoField(instance, "none", material, nullptr, qeGEfieldShininess),
              0);
    EXPECT_EQ(fields.sets.size(), 1u);

    EXPECT_EQ(qeGFaddMappingForProtoField(instance, "c", material, nullptr, 2), -1);
    EXPECT_TRUE(logged("qeGFaddMappingForProtoField: a proto field named 'c' not found."));
    // "a" exists, but as a field; the eventIn mapping searches the eventIns only and so fails.
    EXPECT_EQ(qeGFaddMappingForProtoEventIn(instance, "a", material, nullptr, 2), -1);
}

TEST_F(Instances, UnmappedEntriesDoNothing) {
    const float f = 1;
    add(&instance->fields, "x", qeGEsfFloat, &f);
    float v = 2;
    // Setting a known but unmapped entry and setting an unknown name both return 0 without effect,
    // whereas getting an unmapped entry below returns -1.
    EXPECT_EQ(qeGFsetNodeField(&instance->node, word("x"), 1, qeGEsfFloat, &v), 0);
    EXPECT_EQ(qeGFsetNodeField(&instance->node, word("unknown"), 1, qeGEsfFloat, &v), 0);
    EXPECT_TRUE(fields.sets.empty());
    int type = 0;
    void *value = nullptr;
    EXPECT_EQ(qeGFgetNodeField(&instance->node, word("x"), 1, &type, &value), -1);
    // The set of 2 was not stored in the entry either: it still holds its default of 1, because a
    // setting goes to the mapped node and nowhere else.
    EXPECT_EQ(*static_cast<float *>(qeGFlookupProtoInstanceFieldOrEventInOut(instance, "x")
                                        ->base.value),
              1);
}

TEST_F(Instances, SettingsAndGettingsReachTheMappedNode) {
    // A field and an eventIn share the name "x" but map to different nodes, so the node that is
    // reached tells which entry was chosen. Neither has a value, so mapping them leaves sets
    // empty.
    add(&instance->fields, "x", qeGEsfFloat);
    add(&instance->eventIns, "x", qeGEsfFloat);
    QeNode *field = node(qeGEvrmlMaterial);
    QeNode *event = node(qeGEvrmlTransform);
    qeGFaddMappingForProtoField(instance, "x", field, nullptr, qeGEfieldShininess);
    qeGFaddMappingForProtoEventIn(instance, "x", event, nullptr, qeGEfieldScale);
    // The field comes first.
    EXPECT_EQ(qeGFlookupProtoInstanceFieldOrEventInOut(instance, "x"), instance->fields->data);
    float v = 7;
    // An unusual status shows that the inner setter's result is passed back unchanged rather than
    // reduced to 0 or -1.
    fields.onSet = [](const FakeFieldSet &) { return 3; };
    EXPECT_EQ(qeGFsetNodeField(&instance->node, word("x"), 1, qeGEsfFloat, &v), 3);
    ASSERT_EQ(fields.sets.size(), 1u);
    EXPECT_EQ(fields.sets[0].node, field);

    // Static, so the lambda can use it without a capture.
    static float own = 5;
    fields.onGet = [](QeNode *, const QeDictionaryEntry *, int id, int *type, void **value) {
        *type = qeGEsfFloat;
        *value = &own;
        // Succeeds only for the field's id. Had the eventIn been chosen, the getter would be asked
        // for qeGEfieldScale and return -1.
        return id == qeGEfieldShininess ? 0 : -1;
    };
    int type = 0;
    void *value = nullptr;
    EXPECT_EQ(qeGFgetNodeField(&instance->node, word("x"), 1, &type, &value), 0);
    // The caller gets the inner node's own pointer, not a copy of the value.
    EXPECT_EQ(value, &own);

    // A value of another type is refused before it reaches the inner node.
    QeSFVec3f vec{1, 2, 3};
    EXPECT_EQ(qeGFsetNodeField(&instance->node, word("x"), 1, qeGEsfVec3f, &vec), -1);
    EXPECT_TRUE(logged(
        "qeGFsetProtoInstanceFieldOrEventInOut : 'x' is of type 'SFFloat', not 'SFVec3f'."));
    EXPECT_EQ(fields.sets.size(), 1u);
}

TEST_F(Instances, NestedInstancesForwardAndALoopEnds) {
    // Not owned by the fixture, so the test deletes it at its end.
    QeProtoInstance *innerInstance = qeGFnewQeProtoInstance("Q");
    add(&instance->fields, "x", qeGEsfFloat);
    add(&innerInstance->fields, "y", qeGEsfFloat);
    QeNode *material = node(qeGEvrmlMaterial);
    qeGFaddMappingForProtoField(innerInstance, "y", material, nullptr, qeGEfieldShininess);
    // The inner node is itself an instance, so the entry to reach is given by its name "y" and the
    // id alone would not find it. A set of x now runs from x to y to the material's shininess.
    qeGFaddMappingForProtoField(instance, "x", &innerInstance->node, "y", qeGEfieldUserDefined);
    float v = 1;
    EXPECT_EQ(qeGFsetNodeField(&instance->node, word("x"), 1, qeGEsfFloat, &v), 0);
    ASSERT_EQ(fields.sets.size(), 1u);
    EXPECT_EQ(fields.sets[0].node, material);

    // y maps back to x: the forwarding gives up instead of exhausting the stack.
    qeGFaddMappingForProtoField(innerInstance, "y", &instance->node, "x", qeGEfieldUserDefined);
    // Mapping "y" again replaced its link to the material, so x leads to y and y back to x. The
    // walk stops once it passes QE_PROTO_MAX_NESTING, 32 nested instances, and returns -1.
    EXPECT_EQ(qeGFsetNodeField(&instance->node, word("x"), 1, qeGEsfFloat, &v), -1);
    int type = 0;
    void *value = nullptr;
    EXPECT_EQ(qeGFgetNodeField(&instance->node, word("x"), 1, &type, &value), -1);
    // Entry "x" still points to this node, but does not own it. No set or get may go through "x"
    // after this.
    qeGFdeleteQeProtoInstance(innerInstance);
}

TEST_F(Instances, ACopiedInstanceMapsToTheSourcesInnerNodes) {
    const float f = 2;
    add(&instance->fields, "x", qeGEsfFloat, &f);
    add(&instance->eventOuts, "x_changed", qeGEsfFloat);
    QeNode *material = node(qeGEvrmlMaterial);
    qeGFaddMappingForProtoField(instance, "x", material, nullptr, qeGEfieldShininess);
    // The scene node that stands for the instance owns it; copying the node
    // copies the instance.
    QeNode standIn{}, copy{};
    qeGFinitQeNode(&standIn, qeGEvrmlTransform, nullptr);
    standIn.protoInstance = instance;
    ASSERT_EQ(qeGFcopyQeNode(&copy, &standIn), 0);
    ASSERT_NE(copy.protoInstance, nullptr);
    ASSERT_NE(copy.protoInstance, instance);
    EXPECT_STREQ(copy.protoInstance->node.typeName, "P");
    QeProtoField *copied = qeGFlookupProtoInstanceFieldOrEventInOut(copy.protoInstance, "x");
    ASSERT_NE(copied, nullptr);
    // The copy is deep for entries and values but not for the mapping: both instances drive the
    // same material. Building separate inner nodes is not part of copying.
    EXPECT_EQ(copied->mappedNode, material);
    // Each instance frees its own values, so the two must not share one pointer.
    EXPECT_NE(copied->base.value, static_cast<QeProtoField *>(instance->fields->data)->base.value);
    EXPECT_NE(qeGFlookupProtoInstanceFieldOrEventInOut(copy.protoInstance, "x_changed"), nullptr);
    // Also deletes the copied instance, which belongs to this node.
    qeGFclearQeNode(&copy);
    standIn.protoInstance = nullptr; // the fixture deletes it
    qeGFclearQeNode(&standIn);
}

} // namespace
