// Tests of the Script node model: declaring the interface, element setting,
// delivering events to eventIns (kept, and handed to the Java binding with
// their time stamp) and sending values out of eventOuts along routes.
#include "mwscript.h"

#include "frontend_fake.h"
#include "funmf.h"
#include "jfseam_fake.h"
#include "nodefield.h"
#include "nodefield_fake.h"
#include "qealloc.h"
#include "qeclock.h"
#include "qedict.h"
#include "qeflags.h"
#include "route.h"
#include "vrml.h"
#include "world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// The two fakes are members, so they exist before SetUp runs and outlive TearDown; deleting the
// script in TearDown can still report to them.
struct Script : ::testing::Test {
    FakeFrontEnd fe;
    FakeJava java;
    QeWorld world{};
    QeMwScript *script = nullptr;

    void SetUp() override {
        // Flags are reset first so that nothing set by an earlier test carries over. The Script
        // accessors must be registered before a test calls qeGFsetNodeField or qeGFgetNodeField on
        // script->node, since those go by node type.
        qeResetFlags();
        qeGFregisterScriptFieldAccess();
        script = qeGFnewQeMwScript("s.class", 2, 0, 0);
        ASSERT_NE(script, nullptr);
        ASSERT_EQ(qeGFaddScript(&world, script), 0);
    }
    void TearDown() override {
        // The list is dropped with a null deleter because the record it points to is deleted
        // separately on the next line.
        qeFreeSlist(&world.scriptNodes, nullptr);
        qeGFdeleteQeMwScript(script);
        // One test installs its own clock; null takes it out again so that later tests do not see
        // the fixed time.
        qeSetClockSource(nullptr);
    }
    // Compares whole log entries, so an expected text must match the message exactly, including
    // the quotes and the full stop.
    bool logged(const std::string &text) const {
        return std::find(fe.log.begin(), fe.log.end(), text) != fe.log.end();
    }
    static const QeDictionaryEntry *word(const char *name) { return qeRegisterWord(name); }
};

TEST_F(Script, EventInsStartWithAnEmptyValueOfTheirType) {
    struct Case {
        int type;
        // False for the types whose empty value is a null pointer instead of an allocated block.
        bool hasValue;
    };
    const Case cases[] = {
        {qeGEsfBool, true},  {qeGEsfNode, false},   {qeGEsfString, false},
        {qeGEmfFloat, true}, {qeGEsfImage, true},   {qeGEmfNode, true},
    };
    // Names follow the order of the table: in0 is the SFBool and in3 the MFFloat. The casts after
    // the loop rely on this, so reordering the table means changing those names too.
    int n = 0;
    for (const Case &c : cases) {
        const std::string name = "in" + std::to_string(n++);
        ASSERT_EQ(qeGFaddScriptEventIn(script, name.c_str(), c.type), 0) << c.type;
        QeMwScriptField *e = qeGFlookupScriptEventIn(script, name.c_str());
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->type, c.type);
        EXPECT_EQ(e->value != nullptr, c.hasValue) << c.type;
    }
    EXPECT_EQ(*static_cast<QeSFBool *>(qeGFlookupScriptEventIn(script, "in0")->value), 0u);
    EXPECT_EQ(static_cast<QeMFFloat *>(qeGFlookupScriptEventIn(script, "in3")->value)->count, 0);

    // A refused type has its own status, -5, and leaves no half-made entry behind for the lookup
    // to find.
    EXPECT_EQ(qeGFaddScriptEventIn(script, "e", qeGEsfEnum), -5);
    EXPECT_TRUE(logged("qeGFaddScriptEventIn : field type 'SFEnum' is invalid."));
    EXPECT_EQ(qeGFlookupScriptEventIn(script, "e"), nullptr);
}

TEST_F(Script, ANameIsUniqueAcrossTheThreeLists) {
    // The eventIn takes the name first; every later declaration of "x" below must fail, whichever
    // list it is meant for, and must leave that first entry as the only one.
    ASSERT_EQ(qeGFaddScriptEventIn(script, "x", qeGEsfFloat), 0);
    const float f = 2;
    EXPECT_NE(qeGFaddScriptField(script, "x", qeGEsfFloat, &f), 0);
    EXPECT_EQ(qeGFaddScriptEventOut(script, "x", qeGEsfFloat), -1);
    EXPECT_EQ(qeGFaddScriptEventIn(script, "x", qeGEsfFloat), -1);
    EXPECT_EQ(qeGFlookupScriptField(script, "x"), nullptr);
    EXPECT_EQ(qeGFlookupScriptEventOut(script, "x"), nullptr);
    EXPECT_EQ(qeGFlookupScriptFieldOrEventInOut(script, "x"),
              qeGFlookupScriptEventIn(script, "x"));
    // A field of a type with a value block needs a value.
    EXPECT_EQ(qeGFaddScriptField(script, "y", qeGEmfFloat, nullptr), -1);
    // For SFString null is itself the empty value, so the same null that was refused for MFFloat
    // is accepted here.
    EXPECT_EQ(qeGFaddScriptField(script, "s", qeGEsfString, nullptr), 0);
}

TEST_F(Script, OneElementOfAnMFValue) {
    QeMFFloat two{};
    ASSERT_EQ(qeGFinitMFFloat(&two, 2), 0);
    two.values[0] = 1;
    two.values[1] = 2;
    ASSERT_EQ(qeGFaddScriptField(script, "f", qeGEmfFloat, &two), 0);
    // Clearing the local value before looking at the field shows that the field holds its own
    // copy.
    qeGFclearMFFloat(&two);
    QeMwScriptField *f = qeGFlookupScriptField(script, "f");
    auto *mf = static_cast<QeMFFloat *>(f->value);
    const float nine = 9;
    struct Case {
        int index;
        const float *value;
        int status;
    };
    // The field has two elements, so only indexes 0 and 1 exist. Index 2, equal to the count, is
    // refused too: setting one element never appends. The last case has a good index but a null
    // value, which a float element cannot take.
    const Case cases[] = {{3, &nine, -1}, {2, &nine, -1}, {-1, &nine, -1}, {0, nullptr, -1}};
    for (const Case &c : cases) {
        EXPECT_EQ(qeGFset1ValueOfScriptField(f, c.value, c.index), c.status) << c.index;
        // A refused call must leave both the count and the elements as they were.
        EXPECT_EQ(mf->count, 2);
        EXPECT_EQ(mf->values[0], 1);
        EXPECT_EQ(mf->values[1], 2);
    }
    EXPECT_EQ(qeGFset1ValueOfScriptField(f, &nine, 1), 0);
    EXPECT_EQ(mf->values[1], 9);

    // Texts are copied, and null clears an element; an SF field has no elements.
    QeMFString strings{};
    ASSERT_EQ(qeGFinitMFString(&strings, 2), 0);
    ASSERT_EQ(qeGFaddScriptField(script, "t", qeGEmfString, &strings), 0);
    qeGFclearMFString(&strings);
    QeMwScriptField *t = qeGFlookupScriptField(script, "t");
    char text[] = "abc";
    EXPECT_EQ(qeGFset1ValueOfScriptField(t, text, 1), 0);
    // Changing the caller's buffer after the call would show through if the element had kept the
    // pointer.
    text[0] = 'x';
    EXPECT_STREQ(static_cast<QeMFString *>(t->value)->values[1], "abc");
    EXPECT_EQ(qeGFset1ValueOfScriptField(t, nullptr, 1), 0);
    EXPECT_EQ(static_cast<QeMFString *>(t->value)->values[1], nullptr);
    ASSERT_EQ(qeGFaddScriptField(script, "one", qeGEsfFloat, &nine), 0);
    // Index 0 is refused here because of the field's type, not because of its range.
    EXPECT_EQ(qeGFset1ValueOfScriptField(qeGFlookupScriptField(script, "one"), &nine, 0), -1);
}

TEST_F(Script, FieldValuesAreReplacedWhole) {
    QeMFString three{};
    ASSERT_EQ(qeGFinitMFString(&three, 0), 0);
    for (const char *s : {"a", "b", "c"})
        qeGFaddMFString(&three, qeStrdup(s));
    ASSERT_EQ(qeGFaddScriptField(script, "m", qeGEmfString, &three), 0);
    QeMFString one{};
    qeGFaddMFString(&one, qeStrdup("z"));
    // Through the node's setter: the old texts go (the sanitizer sees leaks).
    EXPECT_EQ(qeGFsetNodeField(&script->node, word("m"), qeGEfieldUserDefined, qeGEmfString, &one),
              0);
    int type = 0;
    void *value = nullptr;
    ASSERT_EQ(qeGFgetNodeField(&script->node, word("m"), qeGEfieldUserDefined, &type, &value), 0);
    EXPECT_EQ(type, qeGEmfString);
    ASSERT_EQ(static_cast<QeMFString *>(value)->count, 1);
    EXPECT_STREQ(static_cast<QeMFString *>(value)->values[0], "z");
    // A value of another type is refused, not copied as if it were one.
    const float f = 1;
    EXPECT_EQ(qeGFsetNodeField(&script->node, word("m"), qeGEfieldUserDefined, qeGEsfFloat,
                               const_cast<float *>(&f)),
              -1);
    EXPECT_TRUE(logged("qeGFsetScriptField : 'm' is of type 'MFString', not 'SFFloat'."));
    qeGFclearMFString(&three);
    qeGFclearMFString(&one);
}

TEST_F(Script, EventInsKeepTheValueAndReachTheScriptObject) {
    ASSERT_EQ(qeGFaddScriptEventIn(script, "set_on", qeGEsfBool), 0);
    // With scriptObject still null, the setter stores the value and returns 0 without calling the
    // Java binding.
    QeSFBool on = 1;
    // Without a script object the value waits for the script.
    EXPECT_EQ(qeGFsetNodeField(&script->node, word("set_on"), 1, qeGEsfBool, &on), 0);
    EXPECT_TRUE(java.events.empty());
    int type = 0;
    void *value = nullptr;
    ASSERT_EQ(qeGFgetScriptField(script, word("set_on"), &type, &value), 0);
    EXPECT_EQ(*static_cast<QeSFBool *>(value), 1u);

    // The clock counts milliseconds and the event carries seconds, so 12345 must arrive as 12.345.
    qeSetClockSource([]() -> uint64_t { return 12345; });
    // Delivery depends on the object being non-null; the number is only a token for the fake
    // binding.
    script->scriptObject = reinterpret_cast<void *>(1);
    on = 0;
    // An unusual status shows that the setter hands back the binding's own result and does not
    // reduce it to 0 or -1.
    java.invokeStatus = 7;
    EXPECT_EQ(qeGFsetNodeField(&script->node, word("set_on"), 1, qeGEsfBool, &on), 7);
    ASSERT_EQ(java.events.size(), 1u);
    EXPECT_EQ(java.events[0].script, script);
    EXPECT_EQ(java.events[0].name, "set_on");
    EXPECT_EQ(java.events[0].eventIn, qeGFlookupScriptEventIn(script, "set_on"));
    EXPECT_DOUBLE_EQ(java.events[0].time, 12.345);
    // The pointer was fetched before the second event, yet it reads the new 0: the getter gives
    // the live storage, and the setter updates it in place, even though the binding returned 7.
    EXPECT_EQ(*static_cast<QeSFBool *>(value), 0u);

    EXPECT_EQ(qeGFsetNodeField(&script->node, word("nothing"), 1, qeGEsfBool, &on), -1);
}

TEST_F(Script, EventOutsSendAlongRoutesAndAreNotRead) {
    FakeFieldAccess fields{qeGEvrmlTransform};
    QeNode receiver{};
    qeGFinitQeNode(&receiver, qeGEvrmlTransform, nullptr);
    ASSERT_EQ(qeGFaddScriptEventOut(script, "out", qeGEsfFloat), 0);
    // The route leads from "out" of the script to the receiver's translation field. Its SFFloat
    // type matches how the fake setter below reads the value.
    const QeRoute route{word("out"), qeGEfieldUserDefined, &receiver, nullptr,
                        qeGEfieldTranslation, qeGEsfFloat};
    ASSERT_EQ(qeGFcopyAndAddRoute(&script->node.routes, &route), 0);

    // The event lives while it is delivered only: the setter reads it then.
    static float received = 0;
    fields.onSet = [](const FakeFieldSet &set) {
        received = *static_cast<float *>(set.value);
        return 0;
    };
    float value = 0.5f;
    EXPECT_EQ(qeGFsetNodeField(&script->node, word("out"), 1, qeGEsfFloat, &value), 0);
    ASSERT_EQ(fields.sets.size(), 1u);
    EXPECT_EQ(fields.sets[0].node, &receiver);
    EXPECT_EQ(fields.sets[0].fieldId, qeGEfieldTranslation);
    EXPECT_EQ(received, 0.5f);
    // Nothing is kept in the eventOut once the routes are served, which is why the read below
    // gives -1.
    EXPECT_EQ(qeGFlookupScriptEventOut(script, "out")->value, nullptr);

    int type = 0;
    void *got = nullptr;
    EXPECT_EQ(qeGFgetNodeField(&script->node, word("out"), 1, &type, &got), -1);
    qeGFclearQeNode(&receiver);
}

TEST_F(Script, DeletingShutsTheScriptDown) {
    QeMwScript *other = qeGFnewQeMwScript(nullptr, 2, 1, 1);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->node.vrmlType, qeGEvrmlScript);
    EXPECT_EQ(other->node.versionType, 1);
    ASSERT_EQ(qeGFaddScriptEventOut(other, "o", qeGEmfNode), 0);
    // A non-null token makes the record count as having a running script object, so that deleting
    // it calls the shutdown.
    other->scriptObject = reinterpret_cast<void *>(2);
    EXPECT_EQ(qeGFdeleteQeMwScript(other), 0);
    // The record is already freed here; the pointer is compared as an address only. The list holds
    // just this one, so the fixture's script was not shut down.
    EXPECT_EQ(java.shutDown, std::vector<QeMwScript *>{other});
    // Deleting one script must not disturb another that is still linked into the world.
    EXPECT_EQ(script->node.world, &world);
    EXPECT_EQ(world.scriptNodes->data, script);
}

} // namespace
