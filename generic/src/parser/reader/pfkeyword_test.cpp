// Tests of the keyword converters, the mask texts and the names of the
// reader's codes.
#include "frontend_fake.h"
#include "pfkeyword.h"
#include "qeflags.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// Google Test builds a new fixture for each test, so fe and its log start afresh every time; a
// test that checks the log without clearing it first relies on this.
struct Keywords : ::testing::Test {
    FakeFrontEnd fe;
    void SetUp() override { qeResetFlags(); }
};

using ToCode = int (*)(const char *, int *);
using ToText = const char *(*)(int);

struct ConverterCase {
    ToCode toCode;       // keyword -> code
    ToText toText;       // code -> keyword
    const char *keyword; // a known keyword
    int code;            // its code
    const char *unknown; // the converter's line for the text "bogus"
};

// Each row drives one converter pair through the same checks: keyword to code, code back to the
// same keyword, codes outside the range, and a text the converter doesn't know. A new pair needs
// only a new row.
TEST_F(Keywords, ConvertersBothWaysAndUnknownKeywords) {
    const ConverterCase cases[] = {
        {qePFstr2SFBool, qePFSFBool2str, "FALSE", 0, "qePFstr2SFBool: Unknown 'bogus' bool type."},
        {qePFstr2CullingType, qePFcullingType2str, "AUTO", 2,
         "qePFstr2CullingType: Unknown 'bogus' culling type."},
        {qePFstr2WrapType, qePFwrapType2str, "CLAMP", 1,
         "qePFstr2WrapType: Unknown 'bogus' wrap type."},
        {qePFstr2ScriptType, qePFscriptType2str, "javabc", 2,
         "qePFstr2ScriptType: Unknown 'bogus' script type."},
        {qePFstr2JustificationType, qePFjustificationType2str, "RIGHT", 2,
         "qePFstr2JustificationType: Unknown 'bogus' justify type."},
        {qePFstr2JustificationTypeMW, qePFjustificationTypeMW2str, "MIDDLE", 1,
         "qePFstr2JustificationTypeMW: Unknown 'bogus' justify type."},
        {qePFstr2FamilyType, qePFfamilyType2str, "TYPEWRITER", 2,
         "qePFstr2FamilyType: Unknown 'bogus' family type."},
        {qePFstr2BindingType, qePFbindingType2str, "PER_VERTEX_INDEXED", 7,
         "qePFstr2BindingType: Unknown 'bogus' binding type."},
        {qePFstr2VertexOrderingType, qePFvertexOrderingType2str, "COUNTERCLOCKWISE", 2,
         "qePFstr2VertexOrderingType: Unknown 'bogus' vertexOrdering type."},
        {qePFstr2ShapeType, qePFshapeType2str, "SOLID", 1,
         "qePFstr2ShapeType: Unknown 'bogus' shape type."},
        {qePFstr2FaceType, qePFfaceType2str, "CONVEX", 1,
         "qePFstr2FaceType: Unknown 'bogus' face type."},
        {qePFstr2MapType, qePFmapType2str, "POINT", 1,
         "qePFstr2MapType: Unknown 'bogus' map type."},
    };
    for (const ConverterCase &c : cases) {
        // No row expects -7, so a converter that returned 0 without storing a code would fail the
        // check below.
        int code = -7;
        EXPECT_EQ(c.toCode(c.keyword, &code), 0) << c.keyword;
        EXPECT_EQ(code, c.code) << c.keyword;
        EXPECT_STREQ(c.toText(c.code), c.keyword);
        // An unknown code must give an empty string and not null, which EXPECT_STREQ tells apart.
        EXPECT_STREQ(c.toText(99), "");
        EXPECT_STREQ(c.toText(-1), "");
        // Drops whatever the calls above logged, so that the whole-log comparison below sees the
        // "bogus" call alone.
        fe.log.clear();
        int before = code;
        EXPECT_EQ(c.toCode("bogus", &code), -1) << c.keyword;
        // A refused keyword leaves the caller's code as it was, except for the script type, which
        // stores 5 even then; ScriptTypeFallsBackToInline pins that value.
        if (c.toCode != qePFstr2ScriptType) {
            EXPECT_EQ(code, before) << c.keyword;
        }
        // Comparing the whole vector also proves that the failure is reported exactly once.
        EXPECT_EQ(fe.log, std::vector<std::string>{std::string(c.unknown) + "\nVrmlFile: "});
    }
}

// "1" is accepted like "TRUE" but doesn't come back as "1": code 1 always turns into "TRUE".
TEST_F(Keywords, BoolIsExactAndCaseSensitive) {
    int code = -1;
    EXPECT_EQ(qePFstr2SFBool("1", &code), 0);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(qePFstr2SFBool("TRUE", &code), 0);
    EXPECT_EQ(qePFstr2SFBool("true", &code), -1);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(fe.lastLog(), "qePFstr2SFBool: Unknown 'true' bool type.\nVrmlFile: ");
    EXPECT_STREQ(qePFSFBool2str(1), "TRUE");
    EXPECT_STREQ(qePFSFBool2str(0), "FALSE");
}

// Null counts as success although it is logged, while an unknown text returns -1; both store 5.
TEST_F(Keywords, ScriptTypeFallsBackToInline) {
    int code = 0;
    EXPECT_EQ(qePFstr2ScriptType(nullptr, &code), 0);
    EXPECT_EQ(code, 5);
    EXPECT_EQ(fe.lastLog(), "qePFstr2ScriptType: null script type.\nVrmlFile: ");
    // Cleared so that the 5 checked next must come from the second call.
    code = 0;
    EXPECT_EQ(qePFstr2ScriptType("JAVA", &code), -1);
    EXPECT_EQ(code, 5);
}

TEST_F(Keywords, NodeTypeByName) {
    int code = 0;
    EXPECT_EQ(qePFstr2NodeType("Transform", &code), 0);
    EXPECT_EQ(code, 74);
    // An unknown node name has its own result, -12, and unlike the keyword converters it logs
    // nothing.
    EXPECT_EQ(qePFstr2NodeType("MyProto", &code), -12);
    EXPECT_EQ(code, 74);
    EXPECT_TRUE(fe.log.empty());
}

struct StyleCase {
    const char *text; // the style text
    uint32_t mask;    // the mask it gives
    bool reported;    // whether it is reported
};

// The words of a list must stand apart: "( BOLD | ITALIC )" gives 4 | 8 = 12, but without the
// blanks the mask is 0 and nothing is reported. An unknown word still returns 0; it adds 1 to
// BOLD's 4, giving 5, and is logged.
TEST_F(Keywords, StyleTextToMask) {
    const StyleCase cases[] = {
        {"( BOLD | ITALIC )", 12, false},
        {"(BOLD|ITALIC)", 0, false},
        {"BOLD", 4, false},
        {"PLAIN", 1, false},
        {"NONE", 1, false},
        {"\tBOLDITALIC ", 12, false},
        {"", 0, false},
        {"( BOLD | HEAVY )", 5, true},
    };
    for (const StyleCase &c : cases) {
        fe.log.clear();
        // No row expects 99, so the rows with mask 0 also prove that the mask was written.
        uint32_t mask = 99;
        EXPECT_EQ(qePFstr2StyleType(c.text, &mask), 0) << c.text;
        EXPECT_EQ(mask, c.mask) << c.text;
        EXPECT_EQ(fe.log.size(), c.reported ? 1u : 0u) << c.text;
    }
    // The log is cleared at the top of each pass, so this reads the last row's message; the
    // reported row has to stay last.
    EXPECT_EQ(fe.lastLog(),
              "qePFstr2StyleType: Unknown '( BOLD | HEAVY )' style field.\nVrmlFile: ");
}

// The second argument of qePFstyleType2str selects the form: 1 gives one word for the whole mask,
// 2 joins names with a bar, and 3 gives an empty text.
TEST_F(Keywords, MasksToText) {
    EXPECT_STREQ(qePFstyleType2str(12, 1), "BOLDITALIC");
    EXPECT_STREQ(qePFstyleType2str(1, 1), "PLAIN");
    EXPECT_STREQ(qePFstyleType2str(5, 1), "");
    EXPECT_STREQ(qePFstyleType2str(12, 2), "(BOLD|ITALIC)");
    EXPECT_STREQ(qePFstyleType2str(4, 2), "BOLD");
    EXPECT_STREQ(qePFstyleType2str(0, 2), "");
    EXPECT_STREQ(qePFstyleType2str(12, 3), "");
    EXPECT_STREQ(qePFfamilyType2str(3), "");
    EXPECT_STREQ(qePFpartsType2str(10), "(SIDES|BOTTOM)");
    EXPECT_STREQ(qePFpartsType2str(1), "ALL");
    EXPECT_STREQ(qePFeventType2str(3), "KEY");
    EXPECT_STREQ(qePFeventType2str(25), "(KEY_DOWN|LEFT_BUTTON_UP|LEFT_BUTTON_DOWN)");
    EXPECT_STREQ(qePFeventType2str(0), "NOEVENT");
    // A complete group of bits shrinks to one name: 504 is 8 + 16 + 32 + 64 + 128 + 256 and
    // becomes BUTTON, as 3 becomes KEY.
    EXPECT_STREQ(qePFeventType2str(504 | 3), "(KEY|BUTTON)");
    // 168 is 8 + 32 + 128, the complete BUTTON_UP group; the extra 16 fills no group and keeps its
    // own name.
    EXPECT_STREQ(qePFeventType2str(168 | 16), "(BUTTON_UP|LEFT_BUTTON_DOWN)");
    EXPECT_STREQ(qePFeventType2str(33554432 | 4), "(COLLISION|DELETE_WORLD)");
}

TEST_F(Keywords, MaskTextBelongsToItsThread) {
    const char *mine = qePFeventType2str(3);
    std::string theirs;
    // The text is copied inside the thread, as storage belonging to a thread may end with it. The
    // join makes the second conversion finish before mine is read again, so a shared buffer would
    // show up as a changed text.
    std::thread([&] { theirs = qePFeventType2str(25); }).join();
    EXPECT_STREQ(mine, "KEY");
    EXPECT_EQ(theirs, "(KEY_DOWN|LEFT_BUTTON_UP|LEFT_BUTTON_DOWN)");
}

// Checks both ends of each range and the codes just outside. Token and node names fall back to a
// NULL name, the others to an empty string; qePFprintToken formats the token name with %s, so it
// needs a string for any code.
TEST_F(Keywords, NamesOfTheReadersCodes) {
    EXPECT_STREQ(qePFlexTypeName(1), "qePElexDEC");
    EXPECT_STREQ(qePFlexTypeName(24), "qePElexDF1");
    EXPECT_STREQ(qePFlexTypeName(31), "qePElexEOF");
    EXPECT_STREQ(qePFlexTypeName(0), "qePElexNULL");
    EXPECT_STREQ(qePFlexTypeName(32), "qePElexNULL");
    EXPECT_STREQ(qePFnodeKindName(1), "qePEnodeDEF");
    EXPECT_STREQ(qePFnodeKindName(4), "qePEnodeEXTERNPROTO");
    EXPECT_STREQ(qePFnodeKindName(0), "qePEnodeNULL");
    EXPECT_STREQ(qePFnodeKindName(5), "qePEnodeNULL");
    EXPECT_STREQ(qePFfieldKindName(qePEkindExposedField), "exposedField");
    EXPECT_STREQ(qePFfieldKindName(qePEkindEventOut), "eventOut");
    EXPECT_STREQ(qePFfieldKindName(qePEkindEventIn), "eventIn");
    EXPECT_STREQ(qePFfieldKindName(qePEkindField10), "");
    EXPECT_STREQ(qePFelementKindName(0), "LocalRT");
    EXPECT_STREQ(qePFelementKindName(21), "Texture2Transform");
    EXPECT_STREQ(qePFelementKindName(26), "Color");
    EXPECT_STREQ(qePFelementKindName(27), "");
    EXPECT_STREQ(qePFelementKindName(-1), "");
}

} // namespace
