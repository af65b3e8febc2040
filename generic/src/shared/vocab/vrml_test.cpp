// Tests of the VRML vocabulary tables: ids, names, groups and lookups.
#include "vrml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Vocabulary, NodeTypeNamesAndIds) {
    EXPECT_STREQ(qeGFgetVrmlTypeName(1), "AmbientSound");
    EXPECT_STREQ(qeGFgetVrmlTypeName(24), "KinJoint");
    EXPECT_STREQ(qeGFgetVrmlTypeName(25), "Appearance");
    EXPECT_STREQ(qeGFgetVrmlTypeName(38), "DirectionalLight");
    EXPECT_STREQ(qeGFgetVrmlTypeName(40), "ElevationGrid");
    EXPECT_STREQ(qeGFgetVrmlTypeName(62), "Script");
    EXPECT_STREQ(qeGFgetVrmlTypeName(74), "Transform");
    EXPECT_STREQ(qeGFgetVrmlTypeName(77), "WorldInfo");
    EXPECT_STREQ(qeGFgetVrmlTypeName(80), "PROTO");
    EXPECT_STREQ(qeGFgetVrmlTypeName(82), "Dazu_BindSharedNode");
    EXPECT_STREQ(qeGFgetVrmlTypeName(84), "Dazu_Appearance");
    EXPECT_STREQ(qeGFgetVrmlTypeName(87), "Dazu_NavigationInfo");
    // Holes inside the range (39, 83) and ids beyond either end give null alike, so a caller has
    // one check to make.
    for (int id : {0, 39, 83, 88, -1, 1000})
        EXPECT_EQ(qeGFgetVrmlTypeName(id), nullptr) << id;
    // Ties the constants to the numbers that the event tests below pass as plain 74, 62 and 80.
    EXPECT_EQ(qeGEvrmlTransform, 74);
    EXPECT_EQ(qeGEvrmlScript, 62);
    EXPECT_EQ(qeGEvrmlPROTO, 80);
}

TEST(Vocabulary, EveryNodeNameReadsBackToItsId) {
    int named = 0;
    // Runs past the last id, 87, so a name appearing at 0 or at 88 to 90 would upset the count
    // below.
    for (int id = 0; id <= 90; ++id) {
        const char *name = qeGFgetVrmlTypeName(id);
        if (!name) continue;
        ++named;
        EXPECT_EQ(qeGFgetVrmlTypeByName(name), id) << name;
    }
    EXPECT_EQ(named, 85); // 87 ids, 39 and 83 without a name
}

// Several spellings may read as node types, but the match is exact: a change of case, a missing
// last letter or an extra one gives 0, the answer for no node type.
TEST(Vocabulary, NodeNamesReadOnly) {
    EXPECT_EQ(qeGFgetVrmlTypeByName("WWWInline"), 79);
    EXPECT_EQ(qeGFgetVrmlTypeByName("WWWAnchor"), 78);
    EXPECT_EQ(qeGFgetVrmlTypeByName("Coordinate3"), 34);
    EXPECT_EQ(qeGFgetVrmlTypeByName("Texture2Transform"), 70);
    EXPECT_EQ(qeGFgetVrmlTypeByName("TextureCoordinate2"), 71);
    EXPECT_EQ(qeGFgetVrmlTypeByName("KinJoint"), 24);
    EXPECT_EQ(qeGFgetVrmlTypeByName("ROUTE"), 0);
    EXPECT_EQ(qeGFgetVrmlTypeByName("transform"), 0); // case-sensitive
    EXPECT_EQ(qeGFgetVrmlTypeByName("Transfor"), 0);
    EXPECT_EQ(qeGFgetVrmlTypeByName("Transforms"), 0);
    EXPECT_EQ(qeGFgetVrmlTypeByName(""), 0);
}

TEST(Vocabulary, GeometryTypes) {
    int count = 0;
    // Adds up the answers themselves. With 0 or 1 for each id, a total of 10 together with the ten
    // ids checked below leaves no room for another geometry type between -1 and 90.
    for (int id = -1; id <= 90; ++id)
        count += qeGFisGeometryType(id);
    EXPECT_EQ(count, 10);
    for (int id : {29, 33, 36, 40, 41, 46, 47, 58, 65, 69})
        EXPECT_EQ(qeGFisGeometryType(id), 1);
    EXPECT_EQ(qeGFisGeometryType(5), 0); // the VRML 1.0 Cube is not one
    EXPECT_EQ(qeGFisGeometryType(63), 0);
}

// Pins both ends of each ordered group, such as 2 and 150, 151 and 153, or 180 and 230. A name
// inserted or dropped inside a group shifts its last id and fails here, even when names and ids
// still agree with each other.
TEST(Vocabulary, FieldIdsPinnedByThePart) {
    EXPECT_EQ(qeGFgetFieldIdByName("IS"), 177);
    EXPECT_EQ(qeGFgetFieldIdByName("snapped_image"), 246);
    EXPECT_EQ(qeGFgetFieldIdByName(""), 231);
    EXPECT_EQ(qeGFgetFieldIdByName("translation"), 138);
    EXPECT_EQ(qeGFgetFieldIdByName("children"), 21);
    EXPECT_EQ(qeGFgetFieldIdByName("addChildren"), 2);
    EXPECT_EQ(qeGFgetFieldIdByName("zSpacing"), 150);
    EXPECT_EQ(qeGFgetFieldIdByName("eventName"), 151);
    EXPECT_EQ(qeGFgetFieldIdByName("hitNode"), 153);
    EXPECT_EQ(qeGFgetFieldIdByName("bindTime_changed"), 154);
    EXPECT_EQ(qeGFgetFieldIdByName("value_changed"), 165);
    EXPECT_EQ(qeGFgetFieldIdByName("set_bind"), 166);
    EXPECT_EQ(qeGFgetFieldIdByName("set_texCoordIndex"), 176);
    EXPECT_EQ(qeGFgetFieldIdByName("scriptNode"), 178);
    EXPECT_EQ(qeGFgetFieldIdByName("transformNode"), 179);
    EXPECT_EQ(qeGFgetFieldIdByName("actionObject"), 180);
    EXPECT_EQ(qeGFgetFieldIdByName("wrapT"), 230);
    EXPECT_EQ(qeGFgetFieldIdByName("archive"), 232);
    EXPECT_EQ(qeGFgetFieldIdByName("Undefined"), 0);
    EXPECT_EQ(qeGFgetFieldIdByName("undefined"), 0); // ids 0 and 1 are not read
    EXPECT_EQ(qeGFgetFieldIdByName("userDefined"), 0);
    EXPECT_EQ(qeGFgetFieldIdByName("Translation"), 0);
    EXPECT_EQ(qeGEfieldTranslation, 138);
    // Id 1 has a constant but no name: it is the answer qeGFgetEventFieldId gives for Script and
    // PROTO nodes, not one a lookup by name returns.
    EXPECT_EQ(qeGEfieldUserDefined, 1);
}

TEST(Vocabulary, EveryFieldNameReadsBackToItsId) {
    for (int id = 2; id <= 246; ++id) {
        const char *name = qeGFgetFieldName(id);
        // Stops the test at a gap, since the next line would hand the null to a lookup that
        // requires a name.
        ASSERT_NE(name, nullptr) << id;
        EXPECT_EQ(qeGFgetFieldIdByName(name), id) << name;
    }
    EXPECT_STREQ(qeGFgetFieldName(231), "");
    // With 247 null and 2 to 246 all named, the field ids form one run without holes.
    for (int id : {-1, 0, 1, 247, 1000})
        EXPECT_EQ(qeGFgetFieldName(id), nullptr) << id;
}

// The vocabulary lists groups 2-150 and 180-230 "in byte order (upper case before
// lower case)": each name is strictly above the one before it.
void expectByteOrder(int first, int last) {
    // Starts at first + 1 so that the first name is not compared with the group before it.
    // Comparing neighbours is enough, as the order carries over, and the strict comparison also
    // rules out duplicates within a group.
    for (int id = first + 1; id <= last; ++id)
        EXPECT_LT(std::strcmp(qeGFgetFieldName(id - 1), qeGFgetFieldName(id)), 0)
            << qeGFgetFieldName(id - 1) << " then " << qeGFgetFieldName(id);
}

// Each group is checked on its own because the order starts afresh at a boundary: "zSpacing" (150)
// is followed by "eventName" (151), which sorts below it.
TEST(Vocabulary, FieldGroupsAreInByteOrder) {
    expectByteOrder(2, 150);
    expectByteOrder(180, 230);
    // and, as listed, so are the route names, the eventOuts and the eventIns
    expectByteOrder(151, 153);
    expectByteOrder(154, 165);
    expectByteOrder(166, 176);
}

TEST(Vocabulary, FieldKinds) {
    EXPECT_EQ(qeGFgetFieldKindByName("exposedField"), 1);
    EXPECT_EQ(qeGFgetFieldKindByName("field"), 2);
    EXPECT_EQ(qeGFgetFieldKindByName("eventIn"), 3);
    EXPECT_EQ(qeGFgetFieldKindByName("eventOut"), 4);
    // Null is an accepted input here and reads as no kind, unlike in qeGFgetFieldIdByName, where
    // it breaks a precondition.
    EXPECT_EQ(qeGFgetFieldKindByName(nullptr), 0);
    EXPECT_EQ(qeGFgetFieldKindByName(""), 0);
    EXPECT_EQ(qeGFgetFieldKindByName("Field"), 0);
    // Codes 1 to 4 must survive the trip to a name and back; 0 and 5, just outside, have no name.
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(qeGFgetFieldKindByName(qeGFgetFieldKindName(k)), k);
    EXPECT_EQ(qeGFgetFieldKindName(0), nullptr);
    EXPECT_EQ(qeGFgetFieldKindName(5), nullptr);
}

TEST(Vocabulary, DataTypes) {
    // Two spellings share a code, but only one is written: "MFLong" reads as 8, and 8 is named
    // "MFInt32". Text read and written again can therefore change its spelling, not its type.
    EXPECT_EQ(qeGFgetDataTypeByName("MFLong"), 8);
    EXPECT_EQ(qeGFgetDataTypeByName("SFLong"), 7);
    EXPECT_STREQ(qeGFgetDataTypeName(8), "MFInt32");
    EXPECT_STREQ(qeGFgetDataTypeName(7), "SFInt32");
    EXPECT_STREQ(qeGFgetDataTypeName(1), "SFBool");
    EXPECT_STREQ(qeGFgetDataTypeName(21), "SFImage");
    EXPECT_STREQ(qeGFgetDataTypeName(24), "SFBitMask");
    for (int t : {0, 25, -1})
        EXPECT_EQ(qeGFgetDataTypeName(t), nullptr);
    // Covers the codes that have names, 1 to 24, so each name leads back to its own code and no
    // two codes share one.
    for (int t = 1; t <= 24; ++t)
        EXPECT_EQ(qeGFgetDataTypeByName(qeGFgetDataTypeName(t)), t);
    // Each MF code is its SF code plus one.
    for (int t = 1; t <= 20; t += 2) {
        // Works on a copy, as the table's string is const. For t = 7, "SFInt32" becomes "MFInt32",
        // which must be the name of 8. Codes 21 to 24 stand outside this pairing.
        std::string mf = qeGFgetDataTypeName(t);
        mf[0] = 'M';
        EXPECT_STREQ(qeGFgetDataTypeName(t + 1), mf.c_str());
    }
    EXPECT_EQ(qeGFgetDataTypeByName("SFColour"), 0);
    EXPECT_EQ(qeGEsfImage, 21);
    EXPECT_EQ(qeGEmfString, 14);
}

// Version and encoding decide the type together: "2.0" gives 1 with "utf8" but 4 with "ascii", and
// a pair not in the table, such as "1.0" with "utf8", gives 0.
TEST(Vocabulary, Headers) {
    EXPECT_EQ(qeGFgetHeaderType("2.0", "utf8"), 1);
    EXPECT_STREQ(qeGFgetHeaderName(1), "Moving Worlds");
    EXPECT_EQ(qeGFgetHeaderType("1.0", "ascii"), 2);
    EXPECT_EQ(qeGFgetHeaderType("1.1", "ascii"), 3);
    EXPECT_EQ(qeGFgetHeaderType("2.0", "ascii"), 4);
    EXPECT_EQ(qeGFgetHeaderType("1.0", "utf8"), 0);
    EXPECT_EQ(qeGFgetHeaderType("2.1", "utf8"), 0);
    EXPECT_STREQ(qeGFgetHeaderName(2), "VRML 1.0");
    EXPECT_STREQ(qeGFgetHeaderName(3), "VRML 1.1");
    EXPECT_STREQ(qeGFgetHeaderName(4), "VRML 2.0");
    // An unknown type still gets a printable name, not null as in the other name tables.
    EXPECT_STREQ(qeGFgetHeaderName(0), "VRML ?.?");
    EXPECT_STREQ(qeGFgetHeaderName(9), "VRML ?.?");
}

TEST(Vocabulary, EventNamesReduceToTheirField) {
    char buffer[64];
    // The "set_" prefix is cut and the rest, "translation", is left in the buffer and looked up; a
    // "_changed" suffix is cut in the same way below.
    EXPECT_EQ(qeGFgetEventFieldId(74, "set_translation", buffer), 138);
    EXPECT_STREQ(buffer, "translation");
    EXPECT_EQ(qeGFgetEventFieldId(74, "children_changed", buffer), 21);
    EXPECT_STREQ(buffer, "children");
    EXPECT_EQ(qeGFgetEventFieldId(59, "position_changed", buffer),
              qeGFgetFieldIdByName("position"));
    EXPECT_EQ(qeGFgetEventFieldId(72, "set_fraction", buffer), qeGFgetFieldIdByName("fraction"));
    // A plain field name passes through unreduced and gets the same id as its set_ form.
    EXPECT_EQ(qeGFgetEventFieldId(74, "translation", buffer), 138);
    // Only the first '_' counts: "snapped_image" is a name of its own.
    EXPECT_EQ(qeGFgetEventFieldId(85, "snapped_image", buffer), 246);
    // For these node types the answer is qeGEfieldUserDefined whatever the name: "set_translation"
    // gives 1 here, but 138 on a Transform.
    EXPECT_EQ(qeGFgetEventFieldId(62, "set_translation", buffer), 1); // Script
    EXPECT_EQ(qeGFgetEventFieldId(80, "anything", buffer), 1);        // PROTO
    // Reducing the name does not make it a field: an unknown remainder gives 0.
    EXPECT_EQ(qeGFgetEventFieldId(74, "set_nothing", buffer), 0);
    // The buffer may be the name itself.
    char name[] = "set_scale";
    // Source and destination overlap here, so the reduction has to work when it writes over the
    // characters it reads. It needs an array, since a string literal may not be written to.
    EXPECT_EQ(qeGFgetEventFieldId(74, name, name), qeGFgetFieldIdByName("scale"));
    EXPECT_STREQ(name, "scale");
}

// Each statement runs in a child process that has to die, and the pattern is searched for in what
// the child writes to stderr. The checks must be compiled in for this to pass.
TEST(VocabularyDeathTest, NullNamesAreBrokenPreconditions) {
    EXPECT_DEATH(qeGFgetFieldIdByName(nullptr), "name != nullptr");
    EXPECT_DEATH(qeGFgetHeaderType(nullptr, "utf8"), "Assertion failed");
}

} // namespace
