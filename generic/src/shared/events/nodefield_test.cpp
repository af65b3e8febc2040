// Tests of field dispatch: the fixed table of node types, registration, the
// unsupported answer, by-name setting and getting on Script and built-in
// nodes, the refusal of bad arguments coming from Java, and settings that
// reach every use of a node.
#include "frontend_fake.h"
#include "funsf.h"
#include "node.h"
#include "nodefield.h"
#include "nodefield_fake.h"
#include "nodeuse.h"
#include "qealloc.h"
#include "qedict.h"
#include "qeflags.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks that setting or getting a node's field goes to the functions registered for its type: by
// field id for built-in nodes, by dictionary word for Script. The registration test uses two
// do-nothing setters, one of each kind, whose results play no part. Tests that expect a call to
// arrive put a FakeFieldAccess behind the types they name and read back what it recorded. Refusals
// are checked by the -1 result and mostly by the last line logged to the fake front end. A test
// must leave no registration behind, since the unsupported-type test counts on Transform and
// Script having none.
int dummySet(QeNode *, int, int, void *) {
    return 0;
}
int dummySetUser(QeNode *, const QeDictionaryEntry *, int, void *) {
    return 0;
}

struct FieldDispatch : ::testing::Test {
    FakeFrontEnd fe;
    QeNode node{};
    void SetUp() override { qeResetFlags(); }
    void TearDown() override { qeGFclearQeNode(&node); }
    // Gives the fixture's one node another type and returns it. The address stays the same, so a
    // test can go on using &node after the call.
    QeNode *of(int vrmlType) {
        qeGFinitQeNode(&node, vrmlType, nullptr);
        return &node;
    }
};

TEST_F(FieldDispatch, OnlyTheTableTypesTakeAPairOfTheirKind) {
    struct Case {
        int type;
        int byId;   // result of registering a by-id pair
        int byName; // result of registering a by-name pair
    };
    const Case cases[] = {
        {qeGEvrmlTransform, 0, -1},
        {qeGEvrmlViewpoint, 0, -1},
        {qeGEvrmlPerspectiveCamera, 0, -1},
        {qeGEvrmlMovieTexture, 0, -1},
        {qeGEvrmlScalarInterpolator, 0, -1},
        {qeGEvrmlAnchor, 0, -1},
        {qeGEvrmlScript, -1, 0},
        {qeGEvrmlPROTO, -1, 0},
        {qeGEvrmlShape, -1, -1},
        {qeGEvrmlAppearance, -1, -1},
        {qeGEvrmlWorldInfo, -1, -1},
        {qeGEvrmlCube, -1, -1},
        {qeGEvrmlPlaneSensor, -1, -1},
        {0, -1, -1},
        {qeGEvrmlMax + 1, -1, -1},
        {-3, -1, -1},
    };
    // Both kinds are tried on every type, so a table type must also refuse the kind that is not
    // its own: Transform gives 0 then -1, Script -1 then 0. The last three rows lie outside the
    // range of types: 0, one past qeGEvrmlMax, and a negative one.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.type);
        EXPECT_EQ(qeGFregisterNodeFieldAccess(k.type, dummySet, nullptr), k.byId);
        EXPECT_EQ(qeGFregisterUserFieldAccess(k.type, dummySetUser, nullptr), k.byName);
        // Null pairs replace the dummies so that none stays registered for a later test.
        qeGFregisterNodeFieldAccess(k.type, nullptr, nullptr);
        qeGFregisterUserFieldAccess(k.type, nullptr, nullptr);
    }
}

// Types outside the table, and table types nobody registered, are answered
// alike.
TEST_F(FieldDispatch, ATypeWithoutPairIsUnsupported) {
    struct Case {
        int type;
        const char *name;
    };
    const Case cases[] = {{qeGEvrmlShape, "Shape"},
                          {qeGEvrmlAppearance, "Appearance"},
                          {qeGEvrmlWorldInfo, "WorldInfo"},
                          {qeGEvrmlTransform, "Transform"},
                          {qeGEvrmlScript, "Script"}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        QeSFFloat f = 1;
        EXPECT_EQ(qeGFsetNodeField(of(k.type), nullptr, qeGEfieldScale, qeGEsfFloat, &f), -1);
        EXPECT_EQ(fe.lastLog(),
                  std::string("qeGFsetNodeField : non supported VRML type '") + k.name + "'");
        int type = 0;
        void *value = nullptr;
        // The node still has the type that of() gave it for the set above.
        EXPECT_EQ(qeGFgetNodeField(&node, qeRegisterWord("x"), qeGEfieldUserDefined, &type, &value),
                  -1);
        EXPECT_EQ(fe.lastLog(),
                  std::string("qeGFgetNodeField : non supported VRML type '") + k.name + "'");
    }
}

TEST_F(FieldDispatch, BuiltInFieldsGoByIdAndScriptFieldsByWord) {
    FakeFieldAccess fields{qeGEvrmlTransform, qeGEvrmlScript};
    QeSFVec3f v{1, 2, 3};
    // 7 is neither the success nor the failure value, so getting it back shows that the setter's
    // own result is passed on unchanged.
    fields.onSet = [](const FakeFieldSet &) { return 7; };
    EXPECT_EQ(
        qeGFsetNodeField(of(qeGEvrmlTransform), nullptr, qeGEfieldTranslation, qeGEsfVec3f, &v), 7);
    ASSERT_EQ(fields.sets.size(), 1u);
    EXPECT_EQ(fields.sets[0].fieldId, qeGEfieldTranslation);
    // The pointers are compared, not the vectors: the setter gets the caller's own value.
    EXPECT_EQ(fields.sets[0].value, &v);

    const QeDictionaryEntry *word = qeRegisterWord("speed");
    EXPECT_EQ(qeGFsetNodeField(of(qeGEvrmlScript), word, qeGEfieldUserDefined, qeGEsfVec3f, &v), 7);
    EXPECT_EQ(fields.sets[1].name, word);
    EXPECT_EQ(fields.sets[1].node, &node);
}

TEST_F(FieldDispatch, ByNameOnAScriptRegistersTheWholeName) {
    FakeFieldAccess fields{qeGEvrmlScript};
    of(qeGEvrmlScript);
    QeSFFloat f = 2;
    ASSERT_EQ(qeGFsetNodeFieldNamedWithString(&node, "set_level", qeGEsfFloat, &f), 0);
    // The data type says how the value pointer is read: for qeGEsfString it is the text itself,
    // not the address of a pointer to it.
    ASSERT_EQ(
        qeGFsetNodeFieldNamedWithString(&node, "set_level", qeGEsfString, const_cast<char *>("on")),
        0);
    ASSERT_EQ(fields.sets.size(), 2u);
    EXPECT_NE(fields.sets[0].name, nullptr);
    EXPECT_STREQ(fields.sets[0].name->word, "set_level"); // nothing stripped
    // Registering a name again gives the same word, which is why setters can compare names by
    // address.
    EXPECT_EQ(fields.sets[0].name, fields.sets[1].name);
    EXPECT_EQ(fields.sets[1].text, "on");

    // The getter is reached with the word and field id 1 (it requires both).
    QeSFFloat held = 5;
    // This getter accepts the one name "level", so a result of 0 below shows that the whole name
    // arrived.
    fields.onGet = [&held](QeNode *, const QeDictionaryEntry *name, int, int *type, void **value) {
        *type = qeGEsfFloat;
        *value = &held;
        return std::string(name->word) == "level" ? 0 : -1;
    };
    int type = 0;
    void *value = nullptr;
    EXPECT_EQ(qeGFgetNodeFieldNamedWithString(&node, "level", &type, &value), 0);
    EXPECT_EQ(value, &held);
    EXPECT_EQ(type, qeGEsfFloat);
    // One entry means the getter ran once, for the Script type.
    EXPECT_EQ(fields.gets, std::vector<int>{qeGEvrmlScript});
}

TEST_F(FieldDispatch, ByNameOnABuiltInNodeUsesTheFieldId) {
    FakeFieldAccess fields{qeGEvrmlTransform};
    of(qeGEvrmlTransform);
    QeSFVec3f v{};
    ASSERT_EQ(qeGFsetNodeFieldNamedWithString(&node, "translation", qeGEsfVec3f, &v), 0);
    ASSERT_EQ(fields.sets.size(), 1u);
    EXPECT_EQ(fields.sets[0].fieldId, qeGEfieldTranslation);
    EXPECT_EQ(fields.sets[0].name, nullptr);

    // The name begins with a valid field name but is longer, so a match on the beginning would
    // wrongly accept it.
    EXPECT_EQ(qeGFsetNodeFieldNamedWithString(&node, "translationX", qeGEsfVec3f, &v), -1);
    EXPECT_EQ(fe.lastLog(), "qeGFsetNodeFieldNamedWithString : undefined field 'translationX'.");
    int type;
    void *value;
    EXPECT_EQ(qeGFgetNodeFieldNamedWithString(&node, "nonsense", &type, &value), -1);
    EXPECT_EQ(fe.lastLog(), "qeGFgetNodeFieldNamedWithString : undefined field 'nonsense'.");
    // The count is still that of the first set: the undefined name was refused before the setter.
    EXPECT_EQ(fields.sets.size(), 1u);
}

// Java hands over whatever it has: nothing reaches a setter, nothing aborts.
TEST_F(FieldDispatch, ByNameRefusesBadArgumentsWithAWarning) {
    FakeFieldAccess fields{qeGEvrmlTransform, qeGEvrmlScript};
    of(qeGEvrmlTransform);
    QeSFVec3f v{};
    struct Case {
        QeNode *node;
        const char *name;
        int type;
        void *value;
        const char *message;
    };
    // Each row spoils one argument and keeps the others valid, so the message can come from that
    // argument alone. The bad data types lie on both sides of the valid ones: 0 and -2 below, 25
    // above. A null string is refused like a null vector, unlike the null SFNode further down.
    const Case cases[] = {
        {nullptr, "translation", qeGEsfVec3f, &v, "node is null."},
        {&node, nullptr, qeGEsfVec3f, &v, "field name is null."},
        {&node, "translation", qeGEsfVec3f, nullptr, "value is null."},
        {&node, "translation", qeGEsfString, nullptr, "value is null."},
        {&node, "translation", 0, &v, "invalid data type 0."},
        {&node, "translation", 25, &v, "invalid data type 25."},
        {&node, "translation", -2, &v, "invalid data type -2."},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.message);
        EXPECT_EQ(qeGFsetNodeFieldNamedWithString(k.node, k.name, k.type, k.value), -1);
        EXPECT_EQ(fe.lastLog(), std::string("qeGFsetNodeFieldNamedWithString : ") + k.message);
    }
    EXPECT_TRUE(fields.sets.empty());

    int type;
    void *value;
    EXPECT_EQ(qeGFgetNodeFieldNamedWithString(nullptr, "translation", &type, &value), -1);
    // The node and name are good here, so it is the missing place for the type that brings the
    // warning.
    EXPECT_EQ(qeGFgetNodeFieldNamedWithString(&node, "translation", nullptr, &value), -1);
    EXPECT_EQ(fe.lastLog(), "qeGFgetNodeFieldNamedWithString : null argument.");

    // A null SFNode is a value: no node.
    EXPECT_EQ(qeGFsetNodeFieldNamedWithString(&node, "children", qeGEsfNode, nullptr), 0);
    // The record was empty after the refusals, so this one entry is the null node.
    EXPECT_EQ(fields.sets.size(), 1u);
}

TEST_F(FieldDispatch, ANameThatCannotBeRegisteredIsRefused) {
    FakeFieldAccess fields{qeGEvrmlScript};
    of(qeGEvrmlScript);
    // A word registered beforehand gets the dictionary's first-time allocations done, so the
    // failure set up next falls on the new name.
    qeRegisterWord("warm up the dictionary");
    QeSFFloat f = 0;
    qeFailAllocationAfter(1);
    EXPECT_EQ(qeGFsetNodeFieldNamedWithString(&node, "a field name never seen", qeGEsfFloat, &f),
              -1);
    // Failing is switched off before the checks, which build strings and may allocate themselves.
    qeFailAllocationAfter(0);
    EXPECT_EQ(fe.lastLog(), "qeGFsetNodeFieldNamedWithString : fail to register field name.");
    EXPECT_TRUE(fields.sets.empty());
}

// A setting on any use of a node, by id or by name, reaches every use, the
// one it was made on first; a refused setting goes no further. A node value
// and a binding stay with the use they were sent to.
TEST_F(FieldDispatch, ASettingReachesEveryUseOfTheNode) {
    FakeFieldAccess fields{qeGEvrmlTransform, qeGEvrmlViewpoint};
    QeNode use1{}, use2{};
    QeNode *def = of(qeGEvrmlTransform);
    qeGFinitQeNode(&use1, qeGEvrmlTransform, nullptr);
    qeGFinitQeNode(&use2, qeGEvrmlTransform, nullptr);
    // A lone head is put directly after the node it is linked to. After use1 the ring is def,
    // use1; use2 then goes between them, giving def, use2, use1 and back to def. The orders
    // expected below follow from this.
    ASSERT_EQ(qeGFlinkUse(def, &use1), 0);
    ASSERT_EQ(qeGFlinkUse(def, &use2), 0);
    // Returns the nodes set so far, in order, and empties the record, so that each check sees the
    // sets of its own step.
    auto setNodes = [&] {
        std::vector<QeNode *> out;
        for (const FakeFieldSet &s : fields.sets)
            out.push_back(s.node);
        fields.sets.clear();
        return out;
    };
    QeSFVec3f v{1, 2, 3};
    EXPECT_EQ(qeGFsetNodeField(&use1, nullptr, qeGEfieldTranslation, qeGEsfVec3f, &v), 0);
    // The walk starts at use1, whose next head is def, then use2.
    EXPECT_EQ(setNodes(), (std::vector<QeNode *>{&use1, def, &use2}));
    EXPECT_EQ(qeGFsetNodeFieldNamedWithString(def, "scale", qeGEsfVec3f, &v), 0);
    EXPECT_EQ(setNodes(), (std::vector<QeNode *>{def, &use2, &use1}));

    // Only def refuses; both uses would accept. Finding def alone in the record therefore shows
    // that the walk stopped at the refusal.
    fields.onSet = [&](const FakeFieldSet &s) { return s.node == def ? -1 : 0; };
    EXPECT_EQ(qeGFsetNodeField(def, nullptr, qeGEfieldTranslation, qeGEsfVec3f, &v), -1);
    EXPECT_EQ(setNodes(), (std::vector<QeNode *>{def}));
    fields.onSet = nullptr;

    // Here def accepts again, so its standing alone in the record is due to the node value, not to
    // a refusal.
    QeNode child{};
    EXPECT_EQ(qeGFsetNodeField(def, nullptr, qeGEfieldAddChildren, qeGEmfNode, &child), 0);
    EXPECT_EQ(setNodes(), (std::vector<QeNode *>{def}));
    // The types are changed in place, which leaves the heads' places in the ring alone. Were they
    // unlinked, a binding that stays with one use would prove nothing.
    for (QeNode *n : {def, &use1, &use2})
        n->vrmlType = qeGEvrmlViewpoint;
    const int32_t on = 1;
    EXPECT_EQ(
        qeGFsetNodeField(&use2, nullptr, qeGEfieldSet_bind, qeGEsfBool, const_cast<int32_t *>(&on)),
        0);
    EXPECT_EQ(setNodes(), (std::vector<QeNode *>{&use2}));
    // The uses are locals and must leave the ring before they go out of scope, or the table would
    // keep pointers to dead heads. TearDown clears def.
    qeGFclearQeNode(&use1);
    qeGFclearQeNode(&use2);
}

} // namespace
