// ptext_test.cpp: Text and FontStyle read from whole files: the text leaf
// with its font part, the FontStyle records, and what a Text leaves behind.
#include "pnode_fake.h"

#include "mwfont.h"
#include "pfclass.h"
#include "pfontstyle.h"
#include "vrml.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "world.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Follows Text and FontStyle from file text to the finished leaf. Most tests wrap a Text in a
// Shape, read it through ModuleWorld and look at the QeAsciiText leaf of a top object; some also
// compare the FontStyle record kept by the world or the messages logged. The last test skips the
// file and traverses a hand-made FontStyle node, because it needs field values set directly in the
// record.
const std::string k10 = "#VRML V1.0 ascii\n";
const std::string k20 = "#VRML V2.0 utf8\n";

// Gives null for a null object, for one without a leaf and for one whose first leaf is of another
// type, so callers can test the result once before reading the text.
const QeAsciiText *textOf(const QeObj *obj) {
    return obj && obj->leaf && obj->leaf->type == QE_LEAF_ASCII_TEXT
               ? static_cast<const QeAsciiText *>(obj->leaf)
               : nullptr;
}

// The argument is pasted in as the Text's fields, so quotes inside it must already be escaped for
// C++.
std::string shapeWith(const std::string &text) {
    return "Shape { geometry Text { " + text + " } }\n";
}

} // namespace

TEST(TextModule, ATextWithoutFontStyleGetsTheDefaultOneAndTakesPartInRayTests) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + shapeWith("string [ \"HI\" \"there\" ] length [ 2 ] maxExtent 5")), 0);
    ASSERT_EQ(w.tops().size(), 1u);
    QeObj *obj = w.tops()[0];
    const QeAsciiText *t = textOf(obj);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->strings.count, 2);
    EXPECT_STREQ(t->strings.values[0], "HI");
    EXPECT_STREQ(t->strings.values[1], "there");
    // One length for two strings stays one width; the list is not padded to the number of lines.
    ASSERT_EQ(t->widths.count, 1);
    EXPECT_FLOAT_EQ(t->widths.values[0], 2);
    EXPECT_FLOAT_EQ(t->font.size, 1.0f);
    EXPECT_EQ(t->font.family, 0);
    // The default style has code 1 and the default family code 0, the values that unknown keywords
    // also fall back to in the keyword test.
    EXPECT_EQ(t->font.style, 1);
    ASSERT_EQ(t->font.justify.count, 1);
    EXPECT_STREQ(t->font.justify.values[0], "BEGIN");
    EXPECT_EQ(t->font.horizontal, 1);
    EXPECT_EQ(t->font.leftToRight, 1);
    EXPECT_EQ(t->font.topToBottom, 1);
    EXPECT_FLOAT_EQ(t->font.spacing, 1.0f);
    EXPECT_EQ(obj->obj_flags & QE_OBJ_COLLISION, uint32_t(QE_OBJ_COLLISION)) << "rays meet it";
    // The default FontStyle has its world record, attached to the text.
    ASSERT_NE(w.world.fontStyleNodes, nullptr);
    // The object's slot and the world's list must name the same record, not two equal ones.
    EXPECT_EQ(obj->attrNodes[QE_SLOT_FONT_STYLE], w.world.fontStyleNodes->data);
}

TEST(TextModule, FontStyleFieldsReachTheFontPart) {
    ModuleWorld w;
    ASSERT_EQ(
        w.read(k20 +
               shapeWith("string \"x\" fontStyle FontStyle { size 2 spacing 1.5 family \"SANS\" "
                         "justify [ \"MIDDLE\" \"FIRST\" ] leftToRight FALSE topToBottom FALSE "
                         "horizontal FALSE language \"en\" style \"BOLD\" }")),
        0);
    const QeAsciiText *t = textOf(w.tops().at(0));
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->font.size, 2);
    EXPECT_FLOAT_EQ(t->font.spacing, 1.5f);
    // The leaf holds codes where the file has words: SANS becomes 1 and BOLD becomes 4. The world
    // record checked below keeps the words themselves.
    EXPECT_EQ(t->font.family, 1);
    EXPECT_EQ(t->font.style, 4);
    ASSERT_EQ(t->font.justify.count, 2);
    EXPECT_STREQ(t->font.justify.values[0], "MIDDLE");
    EXPECT_STREQ(t->font.justify.values[1], "FIRST");
    EXPECT_EQ(t->font.leftToRight, 0);
    EXPECT_EQ(t->font.topToBottom, 0);
    EXPECT_EQ(t->font.horizontal, 0);
    EXPECT_STREQ(t->font.language, "en");
    auto *record = static_cast<QeMwFontStyle *>(w.world.fontStyleNodes->data);
    EXPECT_STREQ(record->family, "SANS");
    EXPECT_STREQ(record->style, "BOLD");
    EXPECT_FLOAT_EQ(record->size, 2);
}

TEST(TextModule, StyleWordsAddUpAndUnknownKeywordsAreTold) {
    // Style codes combine by adding: BOLD is 4 and ITALIC is 8, so BOLDITALIC and "BOLD ITALIC"
    // both give 12. Plain text is 1 and is not added to them. Of the families, SANS is 1 and
    // TYPEWRITER 2.
    struct Case {
        std::string field;   // the FontStyle's field
        int family, style;   // the font part's codes
        const char *message; // a line the read must log, or null
    } cases[] = {
        {"style \"BOLDITALIC\"", 0, 12, nullptr},
        {"style \"BOLD ITALIC\"", 0, 12, nullptr},
        {"style \"ITALIC\"", 0, 8, nullptr},
        {"style \"FANCY\"", 0, 1, "Unknown 'FANCY' style field."},
        {"family \"TYPEWRITER\"", 2, 1, nullptr},
        // An unknown family is told, and the text drawn in the default one.
        {"family \"GOTHIC\"", 0, 1, "Unknown 'GOTHIC' family type."},
        // A list: the first family the browser knows, else the default,
        // the first name told.
        {"family [ \"SANS\" \"TYPEWRITER\" ]", 1, 1, nullptr},
        {"family [ \"Arial\", \"TYPEWRITER\" ]", 2, 1, nullptr},
        {"family [ \"GOTHIC\" \"FANCY\" ]", 0, 1, "Unknown 'GOTHIC' family type."},
    };
    for (const Case &c : cases) {
        ModuleWorld w;
        // The status is left out of the comparison; what counts is that a text leaf exists even
        // when a keyword is unknown.
        w.read(k20 + shapeWith("string \"x\" fontStyle FontStyle { " + c.field + " }"));
        const QeAsciiText *t = w.tops().empty() ? nullptr : textOf(w.tops()[0]);
        ASSERT_NE(t, nullptr) << c.field;
        EXPECT_EQ(t->font.family, c.family) << c.field;
        EXPECT_EQ(t->font.style, c.style) << c.field;
        // A null message means that nothing is checked about the log, not that the log must be
        // empty.
        if (c.message) EXPECT_TRUE(w.logged(c.message)) << c.field;
    }
}

// The lines show what the file's strings say, in either dialect: an escaped
// quote is a quote and an escaped backslash one backslash, also the last one.
TEST(TextModule, TheLinesShowWhatTheStringsSay) {
    const std::string strings = "string [ \"C:\\\\\" \"say \\\"hi\\\"\" \"a\\\\b\" ]";
    for (const std::string &world :
         {k20 + shapeWith(strings), k10 + "AsciiText { " + strings + " }\n"}) {
        SCOPED_TRACE(world);
        ModuleWorld w;
        ASSERT_EQ(w.read(world), 0);
        const QeAsciiText *t = w.tops().empty() ? nullptr : textOf(w.tops()[0]);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->strings.count, 3);
        EXPECT_STREQ(t->strings.values[0], "C:\\");
        EXPECT_STREQ(t->strings.values[1], "say \"hi\"");
        EXPECT_STREQ(t->strings.values[2], "a\\b");
    }
}

TEST(TextModule, AFontStyleServesOnlyItsTextAndAUsedOneServesEach) {
    ModuleWorld w;
    // The middle Text has no style of its own and must get size 1, not the 3 of its predecessor.
    // This holds because a Text pushes an element frame before its FontStyle becomes current and
    // pops it afterwards. USE F then brings size 3 back.
    ASSERT_EQ(w.read(k20 + shapeWith("string \"a\" fontStyle DEF F FontStyle { size 3 }") +
                     shapeWith("string \"b\"") + shapeWith("string \"c\" fontStyle USE F")),
              0);
    ASSERT_EQ(w.tops().size(), 3u);
    EXPECT_FLOAT_EQ(textOf(w.tops()[0])->font.size, 3);
    EXPECT_FLOAT_EQ(textOf(w.tops()[1])->font.size, 1)
        << "the first Text's style is not current any more";
    EXPECT_FLOAT_EQ(textOf(w.tops()[2])->font.size, 3);
}

TEST(TextModule, MisplacedNodesBuildNothing) {
    ModuleWorld w;
    // A Text outside a Shape's geometry field is skipped with status 0, so the read succeeds and
    // the rest of the world is kept.
    EXPECT_EQ(w.read(k20 + "Transform { children [ Text { string \"x\" } ] }\n"), 0);
    for (QeObj *top : w.tops())
        EXPECT_EQ(textOf(top), nullptr);
}

TEST(TextModule, AVrml1FontStyleGivesOnlySizeFamilyAndStyle) {
    ModuleWorld w;
    VpNodeList *n = w.node(qeGEvrmlFontStyle, qePEversion10);
    auto *r = static_cast<VpFontStyle *>(n->vpRecord);
    ASSERT_NE(r, nullptr);
    // The VRML 1.0 record starts at size 10, where the VRML 2.0 default reaches the leaf as 1.
    EXPECT_FLOAT_EQ(r->size, 10);
    EXPECT_EQ(r->justify.count, 0);
    r->size = 20;
    // Spacing is set to 3 so that the later check for 1 proves it was ignored, not merely equal by
    // default.
    r->spacing = 3;
    // Traversing makes this FontStyle the current one, which qePFsetQeFontStyle then reads;
    // without it the size of 20 would not arrive.
    ASSERT_EQ(qePFtraverseNode(n), 0);
    QeFontStyle font{};
    qeInitFontStyle(&font, 1);
    ASSERT_EQ(qePFsetQeFontStyle(&font, qePEversion10), 0);
    EXPECT_FLOAT_EQ(font.size, 20);
    EXPECT_EQ(font.family, 0);
    EXPECT_EQ(font.style, 1);
    EXPECT_FLOAT_EQ(font.spacing, 1) << "VRML 1.0 sets no spacing";
    // 7 is neither dialect, so the call must refuse it.
    EXPECT_EQ(qePFsetQeFontStyle(&font, 7), -1);
    qeClearFontStyle(&font);
}
