// Tests of interface declarations and IS mappings: PROTO and EXTERNPROTO
// interfaces read from files, the binding of IS statements to the enclosing
// PROTO, and adds that fail for want of memory.
#include "funmf.h"
#include "funsf.h"
#include "pfclass.h"
#include "pfinterface.h"
#include "pfloop_fake.h"
#include "pfmfnode.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace {

// The two codings of field kinds never mix without a cast.
static_assert(!std::is_convertible_v<QePFfieldKind, QeFieldKind>);
static_assert(!std::is_convertible_v<QeFieldKind, QePFfieldKind>);
static_assert(!std::is_convertible_v<QePFfieldKind, uint32_t>);
static_assert(!std::is_convertible_v<uint32_t, QePFfieldKind>);
static_assert(std::is_same_v<decltype(VpFieldList::kind), QePFfieldKind>);
static_assert(std::is_same_v<decltype(VpFieldTable::kind), QePFfieldKind>);
static_assert(std::is_same_v<decltype(VpSFIS::kind), QeFieldKind>);

struct Interfaces : ::testing::Test, WorldReading {
    bool logged(const std::string &text) const {
        for (const std::string &line : fe.log)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(Interfaces, ProtoInterfacesKeepDefaultsAndEvents) {
    ASSERT_EQ(read(kHeader20 + "PROTO P [ field SFVec3f pos 1 2 3 exposedField MFFloat k [ 1 2 ]\n"
                               "  eventIn SFBool go eventOut SFTime done\n"
                               "  field SFFloat pos 9 field MFNode kids [ Cone {} ] ] { }"),
              0);
    const VpProtoInterface &i = fakeRecord(nodes()[0])->iface;
    ASSERT_EQ(i.fields.count, 3);
    ASSERT_EQ(i.exposedFields.count, 1);
    ASSERT_EQ(i.eventIns.count, 1);
    ASSERT_EQ(i.eventOuts.count, 1);

    const VpSFField &pos = i.fields.values[0];
    EXPECT_STREQ(pos.name, "pos");
    ASSERT_NE(pos.value, nullptr);
    const auto *at = static_cast<const QeSFVec3f *>(pos.value);
    EXPECT_EQ((std::vector<float>{at->x, at->y, at->z}), (std::vector<float>{1, 2, 3}));
    // Of two fields with one name the first is found.
    EXPECT_EQ(qePFgetMFFieldType(&i.fields, "pos"), uint32_t(qeGEsfVec3f));
    EXPECT_EQ(i.fields.values[1].type, uint32_t(qeGEsfFloat));

    const auto *k = static_cast<const QeMFFloat *>(i.exposedFields.values[0].value);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ((std::vector<float>(k->values, k->values + k->count)), (std::vector<float>{1, 2}));
    const auto *kids = static_cast<const VpMFNode *>(i.fields.values[2].value);
    ASSERT_NE(kids, nullptr);
    ASSERT_EQ(kids->count, 1);
    EXPECT_EQ(kids->values[0].node->type, qeGEvrmlCone);

    // Events carry a type and a name, no value.
    EXPECT_STREQ(i.eventIns.values[0].name, "go");
    EXPECT_EQ(i.eventIns.values[0].type, uint32_t(qeGEsfBool));
    EXPECT_EQ(i.eventIns.values[0].declared, 1u);
    EXPECT_EQ(qePFgetMFEventType(&i.eventOuts, "done"), uint32_t(qeGEsfTime));
    EXPECT_EQ(qePFgetMFEventType(&i.eventOuts, "go"), 0u);
}

TEST_F(Interfaces, ExternProtoInterfacesHaveNoValues) {
    ASSERT_EQ(read(kHeader20 + "EXTERNPROTO E [ field SFFloat s exposedField MFString u\n"
                               "  eventOut SFBool b ] [ \"x.wrl\" \"y.wrl\" ]"),
              0);
    const VpProtoInterface &i = fakeRecord(nodes()[0])->iface;
    ASSERT_EQ(i.fields.count, 1);
    ASSERT_EQ(i.exposedFields.count, 1);
    EXPECT_EQ(i.eventOuts.values[0].type, uint32_t(qeGEsfBool));
    const auto *u = static_cast<const QeMFString *>(i.exposedFields.values[0].value);
    EXPECT_TRUE(u == nullptr || u->count == 0);
    ASSERT_EQ(classes.named("url").size(), 1u);
    EXPECT_EQ(classes.named("url")[0]->texts, (std::vector<std::string>{"x.wrl", "y.wrl"}));
    EXPECT_EQ(nodes()[0]->depth, 1);
    EXPECT_EQ(qePFgetDepth(), 1); // the URL list closed the declaration
}

TEST_F(Interfaces, UnknownFieldTypes) {
    EXPECT_EQ(read(kHeader20 + "PROTO P [\n field SFNothing x 1 ] { }"), 0);
    EXPECT_TRUE(logged("readFieldFLD: Line 3: Unknwon 'SFNothing' field type."));
    EXPECT_EQ(messages.numbers(), std::vector<int>{113});
    EXPECT_EQ(read(kHeader20 + "PROTO P [\n eventIn SFNothing x ] { }"), -1);
    EXPECT_EQ(messages.last(115), "115 line=3 node=PROTO type=SFNothing");

    // A type without a copy operation keeps no default.
    qePFsetReaderSeams(nullptr); // MFNode's operations leave with the loop's seams
    VpMFNode kids{};
    VpSFField f;
    EXPECT_EQ(qePFsetSFField(&f, qeGEmfNode, "kids", &kids), 0);
    EXPECT_EQ(f.value, nullptr);
    EXPECT_TRUE(logged("copyValueCB: 'MFNode' is unsupported yet."));
    qePFfreeSFField(&f);
}

// One IS statement in a Transform inside a PROTO body.
struct IsCase {
    std::string statement;     // in the Transform's body
    int status;                // of the read
    std::vector<int> messages; // numbered messages
    QeFieldKind kind;          // of the mapping, when bound
    const char *declaration;   // "fields", "exposedFields", "eventIns", "eventOuts"
    int index;                 // of the declaration matched in its list
};

TEST_F(Interfaces, IsBindsToTheEnclosingProto) {
    const std::string proto = "PROTO P [ field SFVec3f f 0 0 0 field SFFloat x 1\n"
                              "  exposedField SFVec3f e 0 0 0 eventIn MFNode add\n"
                              "  eventOut SFVec3f out eventIn SFFloat wrong\n"
                              "  field SFVec3f f 9 9 9 ] {\n";
    const IsCase cases[] = {
        {"translation IS f", 0, {}, qeGEkindField, "fields", 0},
        {"translation IS e", 0, {}, qeGEkindExposedField, "exposedFields", 0},
        {"addChildren IS add", 0, {}, qeGEkindEventIn, "eventIns", 0},
        {"translation IS out", 0, {}, qeGEkindEventOut, "eventOuts", 0},
        // A name the PROTO lacks, or declares with another type, is told and
        // dropped, as an unknown field.
        {"translation IS x", 0, {103}, qeGEkindNone, nullptr, 0},
        {"addChildren IS wrong", 0, {104}, qeGEkindNone, nullptr, 0},
        {"translation IS nothing", 0, {106}, qeGEkindNone, nullptr, 0},
    };
    for (const IsCase &c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(read(kHeader20 + proto + " Transform { " + c.statement + " } }"), c.status);
        EXPECT_EQ(messages.numbers(), c.messages);
        const VpNodeList *protoNode = nodes()[0];
        const VpNodeList *transform = nodes()[1];
        ASSERT_EQ(transform->type, qeGEvrmlTransform);
        const VpMFIS &list = fakeRecord(transform)->isList;
        // The mapping reached the class with field id 177 and the interface name.
        ASSERT_FALSE(classes.sets.empty());
        EXPECT_EQ(classes.last().fieldId, uint32_t(qeGEfieldIS));
        if (!c.declaration) {
            EXPECT_EQ(list.count, 0);
            continue;
        }
        ASSERT_EQ(list.count, 1);
        const VpSFIS &is = list.values[0];
        EXPECT_EQ(is.kind, c.kind);
        EXPECT_EQ(is.line, 6u);
        EXPECT_EQ(classes.last().texts[0], is.interfaceName);
        const VpProtoInterface &i = fakeRecord(protoNode)->iface;
        const std::string d = c.declaration;
        const void *wanted = d == "fields"          ? &i.fields.values[c.index]
                             : d == "exposedFields" ? &i.exposedFields.values[c.index]
                             : d == "eventIns"
                                 ? static_cast<const void *>(&i.eventIns.values[c.index])
                                 : &i.eventOuts.values[c.index];
        EXPECT_EQ(is.declaration, wanted);
    }
}

// The message of an IS between two types names both fields, and the file
// goes on past it: the Transform after it is read.
TEST_F(Interfaces, IsOfAnotherTypeNamesBothFieldsAndTheFileGoesOn) {
    EXPECT_EQ(read(kHeader20 + "PROTO P [ field SFColor c 1 0 0 eventIn SFColor e ] {\n"
                               "  Transform { translation IS c }\n"
                               "  Transform { addChildren IS e } }\n"
                               "Transform {}"),
              0);
    EXPECT_EQ(messages.last(103), "103 line=3 field=translation is=c");
    EXPECT_EQ(messages.last(104), "104 line=4 field=addChildren is=e");
    EXPECT_EQ(nodes().size(), 4u);
}

TEST_F(Interfaces, IsOutsideAnyProtoAddsNothing) {
    EXPECT_EQ(read(kHeader20 + "Transform {\n translation IS f }"), -1);
    EXPECT_EQ(messages.last(105), "105 line=3 name=f");
    EXPECT_EQ(fakeRecord(nodes()[0])->isList.count, 0);
    // Neither does one after a PROTO has ended.
    EXPECT_EQ(read(kHeader20 + "PROTO P [ field SFVec3f f 0 0 0 ] { Group {} }\n"
                               "Transform { translation IS f }"),
              -1);
    EXPECT_EQ(messages.numbers(), std::vector<int>{105});
}

TEST_F(Interfaces, IsLooksFieldsUpInTheVrml20Table) {
    // Material's own table holds MFColor; while an IS is read it answers from
    // its VRML 2.0 table, whose SFColor matches the interface.
    EXPECT_EQ(read(kHeader20 + "PROTO P [ exposedField SFColor c 1 0 0 ]\n"
                               "  { Material { diffuseColor IS c } }"),
              0);
    const VpMFIS &list = fakeRecord(nodes()[1])->isList;
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.values[0].type, uint32_t(qeGEsfColor));
    EXPECT_EQ(qePFgetISFlag(), 0);
}

// ---- failing adds ----

// Which list an add goes to, and which of its allocations fails.
struct FailedAdd {
    const char *list; // "fields", "events" or "is"
    int allocation;   // 1 the array, 2 and on the names and the value's holder
};

TEST_F(Interfaces, FailedAddsKeepTheFormerEntries) {
    // An enclosing PROTO for the IS statements: a file cut short inside its
    // body leaves the list's last node there.
    ASSERT_EQ(read(kHeader20 + "PROTO P [ field SFFloat h 1 ] { Cone { "), -1);
    const FailedAdd cases[] = {
        {"fields", 1}, {"fields", 2}, {"fields", 3}, {"events", 1},
        {"events", 2}, {"is", 1},     {"is", 2},     {"is", 3},
    };
    for (const FailedAdd &c : cases) {
        const std::string list = c.list;
        SCOPED_TRACE(list + " " + std::to_string(c.allocation));
        VpMFField fields{};
        VpMFEvent events{};
        VpMFIS is{};
        char name[] = "height";
        char iface[] = "h";
        VpFieldList field;
        qePFinitFieldList(&field);
        field.name = name;
        field.type = qeGEmfFloat;
        field.line = 7;
        // Two entries first, then the add that fails, then one that works.
        auto add = [&](void *value) {
            field.value = value;
            if (list == "fields") return qePFaddMFField(&fields, &field);
            if (list == "events") return qePFaddMFEvent(&events, &field);
            field.type = qeGEsfFloat;
            field.value = iface;
            return qePFaddMFIS(&is, &field);
        };
        auto count = [&] {
            return list == "fields" ? fields.count : list == "events" ? events.count : is.count;
        };
        QeMFFloat values[4] = {};
        for (QeMFFloat &v : values) {
            v.count = 1;
            v.values = qeNew<float>(1);
        }
        ASSERT_EQ(add(&values[0]), 0);
        ASSERT_EQ(add(&values[1]), 0);
        qeFailAllocationAfter(c.allocation);
        EXPECT_EQ(add(&values[2]), -5);
        qeFailAllocationAfter(0);
        EXPECT_EQ(count(), 2);
        EXPECT_EQ(add(&values[3]), 0);
        EXPECT_EQ(count(), 3);
        if (list == "fields") {
            EXPECT_STREQ(fields.values[1].name, "height");
            EXPECT_EQ(static_cast<QeMFFloat *>(fields.values[2].value)->values, values[3].values);
        }
        if (list == "is") {
            EXPECT_STREQ(is.values[1].interfaceName, "h");
            EXPECT_EQ(is.values[2].kind, qeGEkindField);
        }
        // Values the fields list did not take stay the caller's.
        if (list != "fields") qeFree(values[0].values), qeFree(values[1].values);
        if (list != "fields") qeFree(values[3].values);
        qeFree(values[2].values);
        qePFfreeMFField(&fields);
        qePFfreeMFEvent(&events);
        qePFfreeMFIS(&is);
    }
}

TEST_F(Interfaces, NewEntries) {
    QeSFFloat one = 1;
    VpSFField *f = qePFnewSFField(qeGEsfFloat, "h", &one);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(*static_cast<QeSFFloat *>(f->value), 1.0f);
    qePFfreeSFField(f);
    qeFree(f);
    VpSFEvent *e = qePFnewSFEvent(qeGEsfBool, "set_bind", 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->declared, 0u);
    qePFfreeSFEvent(e);
    qeFree(e);
    VpSFIS *is = qePFnewSFIS(qeGEsfFloat, "height", "h", 3);
    ASSERT_NE(is, nullptr);
    EXPECT_STREQ(is->interfaceName, "h");
    qePFfreeSFIS(is);
    qeFree(is);

    // Out of memory, for the record or for a name: null, nothing kept.
    for (int n : {1, 2}) {
        qeFailAllocationAfter(n);
        EXPECT_EQ(qePFnewSFField(qeGEsfFloat, "h", &one), nullptr);
        qeFailAllocationAfter(n);
        EXPECT_EQ(qePFnewSFEvent(qeGEsfBool, "b", 1), nullptr);
        qeFailAllocationAfter(n);
        EXPECT_EQ(qePFnewSFIS(qeGEsfFloat, "height", "h", 3), nullptr);
    }
    qeFailAllocationAfter(0);
    EXPECT_TRUE(logged("qePFnewSFField: Can not allocate memory for VpSFField."));
    EXPECT_TRUE(logged("qePFsetSFEvent: Can not allocate memory for VpSFEvent."));
}

TEST_F(Interfaces, InstanceValuesGoToTheFirstFieldOfTheirName) {
    VpMFField list{};
    char name[] = "h";
    VpFieldList field;
    qePFinitFieldList(&field);
    field.name = name;
    field.type = qeGEsfFloat;
    ASSERT_EQ(qePFaddMFField(&list, &field), 0);
    ASSERT_EQ(qePFaddMFField(&list, &field), 0);
    int given = 5;
    EXPECT_EQ(qePFsetMFFieldInstanceValue(&list, "h", &given), 0);
    EXPECT_EQ(list.values[0].instanceValue, &given);
    EXPECT_EQ(list.values[1].instanceValue, nullptr);
    EXPECT_EQ(qePFsetMFFieldInstanceValue(&list, "g", &given), -1);
    qePFfreeMFField(&list);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.values, nullptr);
}

} // namespace
