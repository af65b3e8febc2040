// Tests of the scanner: tokens with their codes, texts and lines, headers,
// comments, strings, block skipping, push-back, buffer refills and failures.
#include "frontend_fake.h"
#include "pfkeyword.h"
#include "pflex.h"
#include "pflex_fake.h"
#include "pfmessage_fake.h"
#include "pfnodelist.h"
#include "pfutil.h"
#include "qealloc.h"
#include "qeflags.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Runs the scanner over short texts written to disk by ScanText and compares what comes back with
// tables of expected results. next() turns one qePFyylex call into a Token that owns its text, and
// scanAll() repeats it until the end or a refusal. The Scanner fixture adds a fake front end and a
// message sink, where errors and traces are looked up. The scanner is one shared state without a
// handle, so a ScanText must go out of scope before the next is made; its constructor resets the
// lines and the version type.
struct Token {
    unsigned code;    // token code
    std::string text; // lexeme
    uint32_t line;    // line reported with it
    // Compares code, text and line together, so a token check also checks the line count.
    bool operator==(const Token &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Token &t) {
    return os << qePFlexTypeName(t.code) << " '" << t.text << "' line " << t.line;
}

Token next() {
    const char *text = nullptr;
    uint32_t length = 0, line = 0;
    unsigned code = qePFyylex(&text, &length, &line);
    // The lexeme is copied here because the pointer is good only until the next scanner call;
    // callers may keep the Token as long as they like.
    return {code, std::string(text, length), line};
}

// Every token up to the end of input (the end token not included), at most
// limit of them.
std::vector<Token> scanAll(size_t limit = 100000) {
    std::vector<Token> out;
    // qePElexNone has to end the loop as well: a scanner that has failed returns it on each later
    // call and never reaches qePElexEOF. When limit stops the loop, the token already read into t
    // is dropped.
    for (Token t = next(); t.code != qePElexEOF && t.code != qePElexNone && out.size() < limit;
         t = next())
        out.push_back(t);
    return out;
}

// fe is declared before messages because messages is built on it. TearDown sets the allocation
// countdown back to 0, so that a failure armed in one test does not reach into the next.
struct Scanner : ::testing::Test {
    FakeFrontEnd fe;
    FakeMessages messages{fe};
    void SetUp() override { qeResetFlags(); }
    void TearDown() override { qeFailAllocationAfter(0); }
};

struct TokenCase {
    const char *input;         // text of the file
    std::vector<Token> tokens; // tokens before the end of input
};

TEST_F(Scanner, TokenTable) {
    const TokenCase cases[] = {
        // Numbers, and numbers running on into names.
        {"-0x10", {{qePElexCHR, "-0x10", 1}}},
        {"0x10 0x1Fg 0X1f",
         {{qePElexHEX, "0x10", 1}, {qePElexCHR, "0x1Fg", 1}, {qePElexCHR, "0X1f", 1}}},
        {"1e5 1e 1e-5 1e5x",
         {{qePElexFLT, "1e5", 1},
          {qePElexCHR, "1e", 1},
          {qePElexFLT, "1e-5", 1},
          {qePElexCHR, "1e5x", 1}}},
        {". -. +.5 1. 1.2.3",
         {{qePElexFLT, ".", 1},
          {qePElexFLT, "-.", 1},
          {qePElexFLT, "+.5", 1},
          {qePElexFLT, "1.", 1},
          {qePElexCHR, "1.2.3", 1}}},
        {"12 +5 -7 1a - +",
         {{qePElexDEC, "12", 1},
          {qePElexDEC, "+5", 1},
          {qePElexDEC, "-7", 1},
          {qePElexCHR, "1a", 1},
          {qePElexCHR, "-", 1},
          {qePElexCHR, "+", 1}}},
        // Keywords count only as whole lexemes.
        {"fields field exposedField eventIn eventOut",
         {{qePElexXF1, "fields", 1},
          {qePElexFLD, "field", 1},
          {qePElexFLD, "exposedField", 1},
          {qePElexEVT, "eventIn", 1},
          {qePElexEVT, "eventOut", 1}}},
        {"USE PROTO EXTERNPROTO ROUTE TO IS NULL",
         {{qePElexUSE, "USE", 1},
          {qePElexPRO, "PROTO", 1},
          {qePElexEXT, "EXTERNPROTO", 1},
          {qePElexROU, "ROUTE", 1},
          {qePElexTOX, "TO", 1},
          {qePElexISX, "IS", 1},
          {qePElexNUL, "NULL", 1}}},
        {"fieldX USEx DEFfoo TO1 use",
         {{qePElexCHR, "fieldX", 1},
          {qePElexCHR, "USEx", 1},
          {qePElexCHR, "DEFfoo", 1},
          {qePElexCHR, "TO1", 1},
          {qePElexCHR, "use", 1}}},
        {"{}[](),\"",
         {{qePElexOB1, "{", 1},
          {qePElexCB1, "}", 1},
          {qePElexOB2, "[", 1},
          {qePElexCB2, "]", 1},
          {qePElexOB3, "(", 1},
          {qePElexCB3, ")", 1},
          {qePElexCMA, ",", 1},
          {qePElexDQC, "\"", 1}}},
        // DEF with its name as one lexeme; the LF inside is left to the reader.
        {"DEF\nBox {", {{qePElexDF1, "DEF\nBox", 1}, {qePElexOB1, "{", 1}}},
        {"DEF \t\"a b\"",
         {{qePElexDF2, "DEF \t\"", 1},
          {qePElexCHR, "a", 1},
          {qePElexCHR, "b", 1},
          {qePElexDQC, "\"", 1}}},
        {"DEF {", {{qePElexCHR, "DEF", 1}, {qePElexOB1, "{", 1}}},
        {"DEF\n5", {{qePElexCHR, "DEF", 1}, {qePElexDEC, "5", 2}}},
        // White space, lines, stray bytes.
        {"a~b\x1A"
         "c",
         {{qePElexCHR, "a", 1}, {qePElexCHR, "b", 1}, {qePElexCHR, "c", 1}}},
        {"a*b'c\\d|e^f`g\x7Fh\x01i",
         {{qePElexCHR, "a", 1},
          {qePElexCHR, "b", 1},
          {qePElexCHR, "c", 1},
          {qePElexCHR, "d", 1},
          {qePElexCHR, "e", 1},
          {qePElexCHR, "f", 1},
          {qePElexCHR, "g", 1},
          {qePElexCHR, "h", 1},
          {qePElexCHR, "i", 1}}},
        {"a\nb\r\n\nc\n", {{qePElexCHR, "a", 1}, {qePElexCHR, "b", 2}, {qePElexCHR, "c", 4}}},
        // Bytes from 0x80 up are name characters, the first one included.
        {"caf\xC3\xA9 \xE3\x81\x82x",
         {{qePElexCHR, "caf\xC3\xA9", 1}, {qePElexCHR, "\xE3\x81\x82x", 1}}},
        // Comments end at the line end; what they hold is no token.
        {"a # { b\nc #", {{qePElexCHR, "a", 1}, {qePElexCHR, "c", 2}}},
    };
    // A fresh file per row brings the line back to 1 and clears the version type, so rows do not
    // depend on their order.
    for (const TokenCase &c : cases) {
        ScanText file(c.input);
        EXPECT_EQ(scanAll(), c.tokens) << c.input;
    }
}

TEST_F(Scanner, NulByteInsideTheInputIsSkipped) {
    // The length is passed because a plain C string would end at the NUL and the b would never
    // reach the file.
    ScanText file(std::string("a\0b", 3));
    EXPECT_EQ(scanAll(), (std::vector<Token>{{qePElexCHR, "a", 1}, {qePElexCHR, "b", 1}}));
}

TEST_F(Scanner, NothingReachesStandardOutput) {
    ::testing::internal::CaptureStdout();
    {
        // Mixes name bytes from 0x80 up that form no valid UTF-8 with control bytes and
        // punctuation that belong to no token.
        ScanText file("n\xE3me a*b \x01\x7F'|^`\\ \xFF");
        scanAll();
        qePFprintToken("x", 1, qePElexCHR, 3);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // Exactly one trace: it comes from qePFprintToken, so scanning the odd bytes wrote none
    // either.
    ASSERT_EQ(fe.traces.size(), 1u); // the debugging dump goes to the debugger
    EXPECT_EQ(fe.traces[0], "lineno: 3\nyytype: qePElexCHR\nyyleng: 1\nyytext: x\n\n");
}

TEST_F(Scanner, TheReaderCountsTheLineOfADefName) {
    ScanText file("DEF\n\nBox {");
    Token def = next();
    ASSERT_EQ(def.code, qePElexDF1);
    const char *text = nullptr;
    uint32_t length = 0, line = 0;
    // Pushing the lexeme back gives a second read with the raw pointer that qePFskipSpace needs.
    // The line is still 1 afterwards, as the two LFs changed no count on either pass.
    qePFyyunput(def.text.c_str(), static_cast<uint32_t>(def.text.size()));
    qePFyylex(&text, &length, &line);
    EXPECT_EQ(line, 1u);
    EXPECT_STREQ(qePFskipSpace(text + 3), "Box");
    EXPECT_EQ(next(), (Token{qePElexOB1, "{", 3}));
}

struct HeaderCase {
    const char *input;   // file text
    unsigned firstToken; // the first token code
    // In the table 1 follows a V2.0 header, 2 a V1.0 header, and 0 stands where no header was
    // accepted.
    int version;         // version type after it
    const char *kept;    // the kept comment line, null for none
    int message;         // numbered message written, 0 for none
};

// A header must match in case, spacing and version number; a near miss such as "UTF8" or "V2.1" is
// an ordinary comment, so it is kept and sets no version. The refused drafts 1 and 2 are known
// headers: they give qePElexNone and message 229, and their line is not kept.
TEST_F(Scanner, Headers) {
    messages.setVerbose(true);
    const HeaderCase cases[] = {
        {"#VRML V2.0 utf8 extra words\nShape", qePElexCHR, 1, nullptr, 0},
        {"#VRML\tV2.0  utf8", qePElexEOF, 1, nullptr, 0},
        {"#VRML V1.0 ascii\nShape", qePElexCHR, 2, nullptr, 0},
        {"#VRML V2.0 UTF8\nShape", qePElexCHR, 0, "#VRML V2.0 UTF8\n", 0},
        {"#VRML V2.1 utf8\nShape", qePElexCHR, 0, "#VRML V2.1 utf8\n", 0},
        {"#VRMLV2.0 utf8\nShape", qePElexCHR, 0, "#VRMLV2.0 utf8\n", 0},
        {"#VRML V2.0utf8\nShape", qePElexCHR, 0, "#VRML V2.0utf8\n", 0},
        {"#VRML Draft #1 V2.0 utf8\nShape", qePElexNone, 0, nullptr, 229},
        {"#VRML Draft#2 V2.0 utf8\nShape", qePElexNone, 0, nullptr, 229},
        {"#VRML Draft #3 V2.0 utf8\nShape", qePElexCHR, 1, nullptr, 230},
        {"#VRML Draft #4 V2.0 utf8\nShape", qePElexCHR, 0, "#VRML Draft #4 V2.0 utf8\n", 0},
        // A UTF-8 byte-order mark before the header is no part of the file.
        {"\xEF\xBB\xBF#VRML V1.0 ascii\nShape", qePElexCHR, 2, nullptr, 0},
        {"\xEF\xBB\xBF#VRML V2.0 utf8\nShape", qePElexCHR, 1, nullptr, 0},
        // A header anywhere sets the version again.
        {"#VRML V1.0 ascii\nA\n#VRML V2.0 utf8\nShape", qePElexCHR, 2, nullptr, 0},
    };
    for (const HeaderCase &c : cases) {
        // The sink lives as long as the test, so a message of the row before would be counted
        // again without this.
        messages.clear();
        ScanText file(c.input);
        Token first = next();
        EXPECT_EQ(first.code, c.firstToken) << c.input;
        // One token has been read by now, so the version comes from the headers that stand before
        // it. In the last row that is the V1.0 line before A, hence 2.
        EXPECT_EQ(qePFgetVRMLVersionType(nullptr), c.version) << c.input;
        if (c.kept)
            EXPECT_STREQ(qePFgetVRMLFileFormat(), c.kept) << c.input;
        else
            EXPECT_EQ(qePFgetVRMLFileFormat(), nullptr) << c.input;
        // The whole list is compared, so a message written twice fails too.
        if (c.message)
            EXPECT_EQ(messages.numbers(), std::vector<int>{c.message}) << c.input;
        else
            EXPECT_TRUE(messages.numbers().empty()) << c.input;
    }
}

TEST_F(Scanner, RefusedHeaderHandsItsLineOn) {
    ScanText file("#VRML Draft #1 V2.0 utf8 x\r\nShape");
    // The lexeme is the header line with its CR but without the LF, which stays in the input.
    EXPECT_EQ(next(), (Token{qePElexNone, "#VRML Draft #1 V2.0 utf8 x\r", 1}));
    EXPECT_EQ(messages.last(229), "229 line=1 draft=1");
    EXPECT_EQ(next(), (Token{qePElexCHR, "Shape", 2}));
}

// A header leaves its LF to be counted as white space, at the top and further down alike: A
// follows one LF after the first header, B two more.
TEST_F(Scanner, HeaderLineIsFollowedByItsLineEnd) {
    ScanText file("#VRML V2.0 utf8\nA\n#VRML V2.0 utf8\nB");
    EXPECT_EQ(scanAll(), (std::vector<Token>{{qePElexCHR, "A", 2}, {qePElexCHR, "B", 4}}));
}

TEST_F(Scanner, KeepsTheFirstCommentLineOnly) {
    ScanText file("#VRML V2.0 utf8\n# first\n# second\nShape");
    EXPECT_EQ(next(), (Token{qePElexCHR, "Shape", 4}));
    EXPECT_STREQ(qePFgetVRMLFileFormat(), "# first\n");
}

TEST_F(Scanner, KeptCommentIsCutTo255Characters) {
    ScanText file("#" + std::string(400, 'c') + "\nShape");
    EXPECT_EQ(next(), (Token{qePElexCHR, "Shape", 2}));
    EXPECT_EQ(std::string(qePFgetVRMLFileFormat()), "#" + std::string(254, 'c'));
}

TEST_F(Scanner, KeptCommentGoesWithTheNextOpen) {
    {
        ScanText file("# comment\n");
        scanAll();
        EXPECT_NE(qePFgetVRMLFileFormat(), nullptr);
    }
    // The block above ended with the ScanText destructor, whose qePFyyclose drops the kept line;
    // no further open is needed for that.
    EXPECT_EQ(qePFgetVRMLFileFormat(), nullptr);
}

// A comment cut off by the end of input is no error: it is kept as far as it goes, without a line
// end, and the next token is the ordinary end token.
TEST_F(Scanner, CommentAtTheEndOfInputEndsTheScan) {
    ScanText file("a # no line end");
    EXPECT_EQ(next().code, qePElexCHR);
    EXPECT_EQ(next().code, qePElexEOF);
    EXPECT_STREQ(qePFgetVRMLFileFormat(), "# no line end");
}

struct StringCase {
    const char *input; // what follows the opening quote
    int status;        // qePFreadDQC's result
    const char *value; // the text read, null for none
    uint32_t line;     // line of the token after the string
};

TEST_F(Scanner, QuotedStrings) {
    const StringCase cases[] = {
        {"a\\\"b\" x", 0, "a\\\"b", 1},
        {"\" x", 0, "", 1},
        {"ab\\\" still open\" x", 0, "ab\\\" still open", 1},
        // An escaped backslash escapes nothing: the quote after it closes.
        {"C:\\\\\" x", 0, "C:\\\\", 1},
        {"a\\\\\\\"b\" x", 0, "a\\\\\\\"b", 1},
        {"two\r\nlines\" x", 0, "two\nlines", 2},
        {"{ # not a comment } \" x", 0, "{ # not a comment } ", 1},
        {"no end", -1, nullptr, 1},
        {"ends in a backslash\\\"", -1, nullptr, 1},
    };
    for (const StringCase &c : cases) {
        ScanText file(std::string("\"") + c.input);
        ASSERT_EQ(next().code, qePElexDQC);
        // Starts as a pointer that is not null, so the rows that fail prove that qePFreadDQC
        // clears the result itself.
        char *value = reinterpret_cast<char *>(1);
        EXPECT_EQ(qePFreadDQC(&value), c.status) << c.input;
        if (c.value)
            EXPECT_STREQ(value, c.value) << c.input;
        else
            EXPECT_EQ(value, nullptr) << c.input;
        qeFree(value);
        if (c.status == 0) {
            EXPECT_EQ(next(), (Token{qePElexCHR, "x", c.line})) << c.input;
        }
    }
}

TEST_F(Scanner, LongStringIsReadWhole) {
    // Strings do not pass through the lexeme buffer as one token, so their length needs a check
    // apart from that of long names.
    std::string body(100000, 's');
    ScanText file("\"" + body + "\" x");
    ASSERT_EQ(next().code, qePElexDQC);
    char *value = nullptr;
    ASSERT_EQ(qePFreadDQC(&value), 0);
    EXPECT_EQ(std::string(value), body);
    qeFree(value);
}

TEST_F(Scanner, StringOutOfMemory) {
    ScanText file("\"abc\"");
    ASSERT_EQ(next().code, qePElexDQC);
    // Armed only after the quote was read: the first token allocates the scanner's buffer, and
    // that allocation would fail in place of the string's.
    qeFailAllocationAfter(1);
    char *value = nullptr;
    EXPECT_EQ(qePFreadDQC(&value), -5);
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(fe.lastLog(), "allocSTR: Can not allocate memory for string.\nVrmlFile: ");
}

TEST_F(Scanner, SkipBlockCountsBracesEvenInComments) {
    ScanText file("Box { size 1 # {\n 2 } } after");
    EXPECT_EQ(next().code, qePElexCHR);
    EXPECT_EQ(next().code, qePElexOB1);
    // The depth is 1 because the '{' is already read. The '{' in the comment raises it to 2, and
    // the two '}' bring it down to 0.
    EXPECT_EQ(qePFyySkipBlock(1), 0);
    // The '{' of the comment took the first '}', so the skip ran to the second.
    EXPECT_EQ(next(), (Token{qePElexCHR, "after", 2}));
    // Only the end of input is left, so the block is never closed and the skip reports -1.
    EXPECT_EQ(qePFyySkipBlock(1), -1);
}

TEST_F(Scanner, PushedBackLexemeIsReadAgain) {
    ScanText file("Transform { translation 1 2 3 }");
    std::vector<Token> seen;
    // The text has seven tokens, and each is read, pushed back and read again. The end token after
    // the loop shows that no push-back left a second copy behind.
    for (int i = 0; i < 7; ++i) {
        Token t = next();
        qePFyyunput(t.text.c_str(), static_cast<uint32_t>(t.text.size()));
        EXPECT_EQ(next(), t);
        seen.push_back(t);
    }
    EXPECT_EQ(seen.back(), (Token{qePElexCB1, "}", 1}));
    EXPECT_EQ(next().code, qePElexEOF);
}

// The fast path takes whole elements or none. With three components "1 2 3 4 5 x" gives one
// element, and the next token is 4, since 4 and 5 lack a third number. "00000000001" goes to the
// token path although its value is 1, and so does 2147483648, one above the Int32 range.
TEST_F(Scanner, PlainNumbersAreReadStraightUpToWhatTheTokensMustRead) {
    const struct {
        const char *input;          // after a '[' token
        int components;             // numbers per element; 0 reads Int32s
        int max;                    // elements at most
        std::vector<double> values; // the numbers read
        Token next;                 // the token after them
    } cases[] = {
        {"1 2 3 4 5 x", 3, 10, {1, 2, 3}, {qePElexDEC, "4", 1}},
        {"1\n2\n3 ]", 1, 2, {1, 2}, {qePElexDEC, "3", 3}},
        {"1, 2,\n .5e1, 0x10 3", 1, 10, {1, 2, 5}, {qePElexCMA, ",", 2}},
        {"1.5 -0.25 # 3\n4", 2, 10, {1.5, -0.25}, {qePElexDEC, "4", 2}},
        {"1 2 1.2.3", 1, 10, {1, 2}, {qePElexCHR, "1.2.3", 1}},
        {"1e 2", 1, 10, {}, {qePElexCHR, "1e", 1}},
        {". 2", 1, 10, {}, {qePElexFLT, ".", 1}},
        {"1 2]", 1, 10, {1, 2}, {qePElexCB2, "]", 1}},
        {"-5 +6\r\n007 ]", 0, 10, {-5, 6, 7}, {qePElexCB2, "]", 2}},
        {"2147483647 -2147483648 2147483648",
         0,
         10,
         {2147483647, -2147483648.0},
         {qePElexDEC, "2147483648", 1}},
        {"1 00000000001", 0, 10, {1}, {qePElexDEC, "00000000001", 1}},
        {"1 0x1F", 0, 10, {1}, {qePElexHEX, "0x1F", 1}},
        {"1 2.5", 0, 10, {1}, {qePElexFLT, "2.5", 1}},
        {"1 -x", 0, 10, {1}, {qePElexCHR, "-x", 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        ScanText file(std::string("[") + c.input);
        ASSERT_EQ(next().code, qePElexOB2); // its terminator stands on the first number
        // The four spare places catch numbers read beyond the expected ones, which then show up as
        // a mismatch.
        std::vector<double> values(c.values.size() + 4);
        int n = 0;
        if (c.components) {
            std::vector<float> out(values.size());
            n = qePFyyscanFloats(out.data(), c.components, c.max);
            // Floats and Int32s are both widened to double to share one table; the values used
            // there are exact in either form.
            std::copy(out.begin(), out.end(), values.begin());
        } else {
            std::vector<int32_t> out(values.size());
            n = qePFyyscanInt32s(out.data(), c.max);
            std::copy(out.begin(), out.end(), values.begin());
        }
        // The count is in elements, so it is multiplied by the components: one element of three
        // gives three numbers. Int32 rows have 0 components, which std::max turns into 1.
        values.resize(static_cast<size_t>(n * std::max(c.components, 1)));
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(next(), c.next);
    }
}

// No byte has been scanned yet, so there is no used space in front of the cursor for the pushed
// text. The blank in "a " keeps the two names apart.
TEST_F(Scanner, PushBackWithoutRoomBeforeTheCursor) {
    ScanText file("b");
    qePFyyunput("a ", 2);
    EXPECT_EQ(scanAll(), (std::vector<Token>{{qePElexCHR, "a", 1}, {qePElexCHR, "b", 1}}));
}

TEST_F(Scanner, RawInput) {
    ScanText file("a\r\nb");
    EXPECT_EQ(qePFyyinput(), 'a');
    EXPECT_EQ(qePFgetc(), '\n'); // CR dropped, LF counted
    EXPECT_EQ(next(), (Token{qePElexCHR, "b", 2}));
    EXPECT_EQ(qePFyyinput(), -1);
    EXPECT_EQ(qePFgetc(), -1);
}

TEST_F(Scanner, TokensAcrossManyRefills) {
    // Far more than one buffer, with lexemes cut at every possible place.
    std::string text = "#VRML V2.0 utf8\n";
    const int lines = 30000;
    // The comment at the end grows by zero to six braces with i, which shifts the lexemes against
    // the buffer's ends. The braces must not show up as tokens.
    for (int i = 0; i < lines; ++i)
        text += "DEF\nT" + std::to_string(i) + " Transform { translation 1.5 -2 0x1F } # c" +
                std::string(static_cast<size_t>(i % 7), '{') + "\n";
    ScanText file(text);
    uint32_t line = 2;
    for (int i = 0; i < lines; ++i, line += 2) {
        std::string def = "DEF\nT" + std::to_string(i);
        ASSERT_EQ(next(), (Token{qePElexDF1, def, line})) << i;
        qePFincLineNo(); // as the reader does for the LF of the DEF lexeme
        ASSERT_EQ(next(), (Token{qePElexCHR, "Transform", line + 1}));
        ASSERT_EQ(next(), (Token{qePElexOB1, "{", line + 1}));
        ASSERT_EQ(next(), (Token{qePElexCHR, "translation", line + 1}));
        ASSERT_EQ(next(), (Token{qePElexFLT, "1.5", line + 1}));
        ASSERT_EQ(next(), (Token{qePElexDEC, "-2", line + 1}));
        ASSERT_EQ(next(), (Token{qePElexHEX, "0x1F", line + 1}));
        ASSERT_EQ(next(), (Token{qePElexCB1, "}", line + 1}));
    }
    EXPECT_EQ(next().code, qePElexEOF);
}

// The names on either side show that growing the buffer in the middle of a lexeme loses neither
// its beginning nor what follows it.
TEST_F(Scanner, LexemeLongerThanTheBufferGrowsIt) {
    std::string name(300000, 'n');
    ScanText file("a " + name + " b");
    EXPECT_EQ(scanAll(), (std::vector<Token>{
                             {qePElexCHR, "a", 1}, {qePElexCHR, name, 1}, {qePElexCHR, "b", 1}}));
}

TEST_F(Scanner, FailuresAreFatalErrorsNotExits) {
    {
        ScanText file("Shape");
        // Armed after the file is open, because the buffer is allocated by the first token and not
        // by qePFyyopen.
        qeFailAllocationAfter(1); // the buffer
        EXPECT_EQ(next().code, qePElexNone);
        ASSERT_FALSE(fe.boxes.empty());
        EXPECT_EQ(fe.boxes.back().caption, "Fatal Error");
        EXPECT_EQ(fe.boxes.back().text,
                  "yy_fatal_error: out of dynamic memory in yy_create_buffer()");
    }
    {
        // The constructor's reset clears the failure of the block above. The first token has to
        // succeed, so that the buffer exists and the next allocation to fail is its growth.
        ScanText file("a " + std::string(200000, 'n'));
        EXPECT_EQ(next().code, qePElexCHR);
        qeFailAllocationAfter(1); // growing the buffer for the long name
        EXPECT_EQ(next().code, qePElexNone);
        EXPECT_EQ(fe.boxes.back().text,
                  "yy_fatal_error: fatal error - scanner input buffer overflow");
        EXPECT_EQ(next().code, qePElexNone); // the scan stays ended
        EXPECT_EQ(qePFyyinput(), -1);
    }
    {
        // A reset starts afresh.
        ScanText file("Shape");
        EXPECT_EQ(next().code, qePElexCHR);
    }
}

// Only a regular file is read: a device or a pipe without a writer would
// never end the read (or never begin it).
TEST_F(Scanner, OpenFailsForAMissingFileAndWhatIsNoRegularFile) {
    // A new directory gives the pipe a name that cannot exist yet, which mkfifo requires.
    char fifo[] = "/tmp/qe_fifo_XXXXXX";
    ASSERT_NE(mkdtemp(fifo), nullptr);
    const std::string pipe = std::string(fifo) + "/w.wrl";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const char *path : {"/nonexistent/file.wrl", "/tmp", "/dev/zero", pipe.c_str()}) {
        SCOPED_TRACE(path);
        // A check made too late would hang the test here and not fail it: opening a pipe for
        // reading waits for a writer, and /dev/zero has no end.
        EXPECT_EQ(qePFyyopen(path), -1);
    }
    // The pipe goes first, since rmdir removes only an empty directory.
    unlink(pipe.c_str());
    rmdir(fifo);
    EXPECT_EQ(qePFyyopen(nullptr), -1);
    qePFyyreset();
    // Without an open file the scanner reports the end of input, not qePElexNone, which stands for
    // a failure.
    EXPECT_EQ(next().code, qePElexEOF);
    qePFyyclose();
}

} // namespace
