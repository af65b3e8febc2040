// Tests of text blocks: paragraphs dropped at the limit keep the others' line
// numbers, numbers start again past 32,000, line ends and escapes, wrapping
// that never splits a double-byte character and always moves on.
#include "qewftext.h"
#include "windriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Block : ::testing::Test {
    QeTextStyle *style = qeWFcreateTextStyle("Arial", 14, 0x000000, 0xFFFFFF, 0);
    QeTextBlock *block = qeWFnewTextBlock(style);
    void SetUp() override {
        ASSERT_NE(style, nullptr);
        ASSERT_NE(block, nullptr);
        qeWFsetTextBlockWrap(block, 1000, 100);
    }
    void TearDown() override {
        qeWFdeleteTextBlock(block);
        qeWFdeleteTextStyle(style);
        qeWinDriverSetCodePage(0);
    }
    // The drawn text of each line of the block.
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (QeTextPara *p = block->first; p; p = p->next)
            for (QeTextLine *l = p->lines; l; l = l->next)
                out.emplace_back(p->text + l->start, size_t(l->drawn));
        return out;
    }
};

TEST_F(Block, TheParagraphPastTheLimitDropsTheFirstAndNumbersStay) {
    qeWFsetTextBlockEscapes(block, 1);
    ASSERT_EQ(qeWFappendText(block, "two\\nlines", QE_TEXT_STYLE_COLOUR, QE_TEXT_STYLE_COLOUR), 0);
    for (int i = 1; i < 100; ++i)
        qeWFappendText(block, "one line", QE_TEXT_STYLE_COLOUR, QE_TEXT_STYLE_COLOUR);
    EXPECT_EQ(qeWFgetTextBlockLineCount(block), 101);
    EXPECT_EQ(qeWFgetTextBlockLastLine(block), 100);
    qeWFappendText(block, "the 101st", 0x0000FF, QE_TEXT_STYLE_COLOUR);
    EXPECT_EQ(block->paraCount, 100);
    EXPECT_EQ(qeWFgetTextBlockFirstLine(block), 2) << "the dropped paragraph had two lines";
    EXPECT_EQ(qeWFgetTextBlockLastLine(block), 101);
    QeTextPara *p = nullptr;
    QeTextLine *l = nullptr;
    ASSERT_EQ(qeWFfindLine(block, 101, &p, &l), 0);
    EXPECT_STREQ(p->text, "the 101st");
    EXPECT_EQ(p->colour, 0x0000FFu);
    EXPECT_EQ(p->background, 0x000000u) << "the style's";
    EXPECT_EQ(qeWFfindLine(block, 1, &p, &l), -1) << "gone with the first paragraph";
    EXPECT_EQ(qeWFlineAtOffset(block, 2, 0), 2);
    EXPECT_EQ(qeWFlineAtOffset(block, 2, 3 * style->lineHeight), 5);
    EXPECT_EQ(qeWFlineAtOffset(block, 100, 5 * style->lineHeight), -1);
}

TEST_F(Block, PastThirtyTwoThousandEveryLineCountsFromZeroAgain) {
    qeWFsetTextBlockWrap(block, 1000, 2);
    qeWFappendText(block, "a", QE_TEXT_STYLE_COLOUR, QE_TEXT_STYLE_COLOUR);
    qeWFappendText(block, "b", QE_TEXT_STYLE_COLOUR, QE_TEXT_STYLE_COLOUR);
    int first = 0;
    for (int i = 0; i < 32001 && qeWFgetTextBlockFirstLine(block) >= first; ++i) {
        first = qeWFgetTextBlockFirstLine(block);
        qeWFappendText(block, "c", QE_TEXT_STYLE_COLOUR, QE_TEXT_STYLE_COLOUR);
    }
    EXPECT_EQ(first, 32000);
    EXPECT_EQ(qeWFgetTextBlockFirstLine(block), 0);
    EXPECT_EQ(block->first->firstLine, 0);
    EXPECT_EQ(block->last->firstLine, 1);
}

TEST_F(Block, LineEndsAndEscapes) {
    struct Case {
        const char *text;
        int escapes;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\\nb", 1, {"a", "b"}},       {"a\\nb", 0, {"a\\nb"}},
        {"a\nb\rc", 0, {"a", "b", "c"}}, {"a\\tb", 1, {"a\\tb"}},
        {"", 0, {""}},
    };
    for (const Case &c : cases) {
        qeWFclearTextBlock(block);
        qeWFsetTextBlockEscapes(block, c.escapes);
        qeWFappendText(block, c.text, QE_TEXT_STYLE_COLOUR, QE_TEXT_STYLE_COLOUR);
        EXPECT_EQ(lines(), c.lines) << c.text << " escapes " << c.escapes;
    }
}

TEST_F(Block, WrappingKeepsDoubleByteCharactersWholeAndAlwaysMovesOn) {
    qeWinDriverSetCodePage(932);
    // Four full-width characters (Shift-JIS) between two letters.
    const std::string text = "a\x82\xa0\x82\xa2\x82\xa4\x82\xa6z";
    qeWFsetTextBlockWrap(block, 1, 100); // narrower than any character
    qeWFappendText(block, text.c_str(), QE_TEXT_STYLE_COLOUR, QE_TEXT_STYLE_COLOUR);
    const std::vector<std::string> one = lines();
    ASSERT_EQ(one.size(), 6u) << "one character a line";
    for (size_t i = 1; i < 5; ++i)
        EXPECT_EQ(one[i].size(), 2u) << i;
    // A width that holds about two and a half characters.
    const int wide = block->first->lines->next->width;
    qeWFsetTextBlockWrap(block, wide * 5 / 2, 100);
    for (const std::string &l : lines()) {
        EXPECT_LE(int(l.size()), 5);
        for (size_t i = 0; i < l.size(); ++i)
            if (uint8_t(l[i]) == 0x82) {
                EXPECT_LT(i + 1, l.size()) << "a pair split: " << l;
            }
    }
    EXPECT_GE(lines().size(), 3u);
}

// A new width lays out again the paragraphs already there: a narrowed log
// window breaks its old lines anew, a widened one joins them again.
TEST_F(Block, ANewWidthLaysOutTheParagraphsAlreadyThere) {
    qeWFappendText(block, "one two three four five six", QE_TEXT_STYLE_COLOUR,
                   QE_TEXT_STYLE_COLOUR);
    qeWFappendText(block, "seven", QE_TEXT_STYLE_COLOUR, QE_TEXT_STYLE_COLOUR);
    ASSERT_EQ(lines(), (std::vector<std::string>{"one two three four five six", "seven"}));
    qeWFsetTextBlockWrap(block, qeWFgetTextBlockWidest(block) / 2, 100);
    const std::vector<std::string> narrow = lines();
    EXPECT_GE(narrow.size(), 3u);
    EXPECT_EQ(narrow.back(), "seven");
    EXPECT_EQ(qeWFgetTextBlockLineCount(block), int(narrow.size()));
    EXPECT_EQ(qeWFgetTextBlockHeight(block), int(narrow.size()) * style->lineHeight);
    qeWFsetTextBlockWrap(block, 1000, 100);
    EXPECT_EQ(lines(), (std::vector<std::string>{"one two three four five six", "seven"}));
}

// Lines break between words: after the last blank that fits, each word
// whole on one line (the blank at the break drawn on neither); a word longer
// than a line is broken inside, where it must.
TEST_F(Block, LinesBreakBetweenWordsAndInsideOnlyAWordTooLong) {
    const std::string words = "was not delivered (The requested URL returned error: 404).";
    qeWFappendText(block, words.c_str(), QE_TEXT_STYLE_COLOUR, QE_TEXT_STYLE_COLOUR);
    const int widest = qeWFgetTextBlockWidest(block);
    for (int width : {widest / 2, widest / 3, widest / 5}) {
        SCOPED_TRACE(width);
        qeWFsetTextBlockWrap(block, width, 100);
        const std::vector<std::string> shown = lines();
        ASSERT_GT(shown.size(), 1u);
        std::string joined;
        for (const std::string &l : shown) {
            EXPECT_FALSE(l.empty() || l.front() == ' ' || l.back() == ' ') << "'" << l << "'";
            joined += (joined.empty() ? "" : " ") + l;
        }
        EXPECT_EQ(joined, words) << "each break where a blank was";
    }
    qeWFclearTextBlock(block);
    qeWFsetTextBlockWrap(block, widest / 4, 100);
    qeWFappendText(block, "a http://example.invalid/a/rather/long/name/of/a/file.wrl b",
                   QE_TEXT_STYLE_COLOUR, QE_TEXT_STYLE_COLOUR);
    const std::vector<std::string> shown = lines();
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.front(), "a") << "the long word starts a line of its own";
    EXPECT_EQ(shown.back().back(), 'b');
}

TEST_F(Block, ATabThatFitsBecomesABlank) {
    qeWFappendText(block, "a\tb", QE_TEXT_STYLE_COLOUR, QE_TEXT_STYLE_COLOUR);
    EXPECT_STREQ(block->first->text, "a b");
    EXPECT_EQ(qeWFgetTextBlockHeight(block), style->lineHeight);
    EXPECT_GT(qeWFgetTextBlockWidest(block), 0);
}

} // namespace

namespace {

// The shadowed style's pattern brush paints the background colour through
// every one of its set bits: eight rows of 0xFF.
TEST(TextStyle, ThePatternBrushPaintsTheBackgroundThroughItsRows) {
    QeTextStyle *style = qeWFcreateTextStyle("Arial", 14, 0x000000, 0xFFFFFF, QE_TEXT_PATTERN);
    ASSERT_NE(style, nullptr);
    std::vector<uint32_t> pixels(16 * 16, 0xFF000000u);
    QeDC *dc = qeWinCreatePixelDC(pixels.data(), 16, 16, 16);
    SelectObject(dc, qeWFgetTextStyleBrush(style));
    SelectObject(dc, GetStockObject(NULL_PEN));
    SetBkColor(dc, 0x336699);
    Rectangle(dc, 0, 0, 17, 17);
    int painted = 0;
    for (uint32_t p : pixels)
        painted += (p & 0xFFFFFF) == 0x336699u;
    EXPECT_EQ(painted, 16 * 16);
    qeWinDeletePixelDC(dc);
    qeWFdeleteTextStyle(style);
}

} // namespace
