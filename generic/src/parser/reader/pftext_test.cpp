// Tests of the string, image, enum, bit-mask and matrix readers: tables of
// input texts with what each gives, the image limits, and the byte form of
// images.
#include "pftext.h"
#include "pfread_fake.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test hands read() the text that follows a field name, then checks four results: the
// returned status, the numbered messages, the values that reached the node in classes.sets, and
// the next token from rest(). Messages and handed-on values are counted per read, while settings
// made on messages or node hold for the later reads of the same test. Tests that turn node into an
// EXTERNPROTO declaration after ordinary reads therefore do so last.
struct Texts : ::testing::Test, FieldReading {};

struct TextCase {
    const char *input;              // the text after the field name
    int type;                       // SFString, MFString or SFEnum
    QePFfieldKind kind;             // the field's kind
    int status;                     // the reader's status
    int message;                    // numbered message written, 0 none
    // Separate from status because a value for an event is dropped with status 0: the reader
    // succeeds, yet nothing reaches the node.
    bool handedOn;                  // whether a value reached the node
    std::vector<std::string> texts; // the value's texts
    const char *rest;               // the next token left
};

TEST_F(Texts, StringsAndEnums) {
    const QePFfieldKind F = qePEkindField, IN = qePEkindEventIn;
    // The two bracket errors differ in what they leave. A second "[" inside a list is consumed, so
    // "]" is next, while a "}" stays in place. Without brackets an MFString takes one text only,
    // leaving the quote of "b". An SFEnum passes over "[", commas and numbers until a word comes,
    // so "1 2" runs out of input and fails without a numbered message.
    const TextCase cases[] = {
        {"hello", qeGEsfString, F, 0, 0, true, {"hello"}, ""},
        {"\"\" next", qeGEsfString, F, 0, 0, true, {""}, "next"},
        {", \"a \\\"b\\\" c\"", qeGEsfString, F, 0, 0, true, {"a \\\"b\\\" c"}, ""},
        {"12.5", qeGEsfString, F, 0, 0, true, {"12.5"}, ""},
        {"} x", qeGEsfString, F, -1, 219, false, {}, "}"},
        {"} x", qeGEsfString, IN, 0, 0, false, {}, "}"},
        {"word", qeGEsfString, IN, 0, 0, false, {}, "word"},
        {"\"open", qeGEsfString, F, -1, 218, false, {}, ""},
        {"", qeGEsfString, F, -1, 218, false, {}, ""},
        {"[ \"a\" \"b\" ]", qeGEmfString, F, 0, 0, true, {"a", "b"}, ""},
        {"\"a\" \"b\"", qeGEmfString, F, 0, 0, true, {"a"}, "\""},
        {"[ \"a\", word, 12 ]", qeGEmfString, F, 0, 0, true, {"a", "word", "12"}, ""},
        {"[ ]", qeGEmfString, F, 0, 0, true, {}, ""},
        {"[ \"a\" [ ]", qeGEmfString, F, -1, 219, false, {}, "]"},
        {"[ \"a\" } ]", qeGEmfString, F, -1, 219, false, {}, "}"},
        {"[ \"a\"", qeGEmfString, F, -1, 218, false, {}, ""},
        {"[ \"a\" ]", qeGEmfString, IN, 0, 0, false, {}, "["},
        {"CLAMP", qeGEsfEnum, F, 0, 0, true, {"CLAMP"}, ""},
        {"[ , 1 CLAMP x", qeGEsfEnum, F, 0, 0, true, {"CLAMP"}, "x"},
        {"} CLAMP", qeGEsfEnum, F, -1, 219, false, {}, "}"},
        {"1 2", qeGEsfEnum, F, -1, 0, false, {}, ""},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(read(c.input, c.type, c.kind), c.status);
        EXPECT_EQ(messages.numbers(), c.message ? std::vector<int>{c.message} : std::vector<int>{});
        // A count mismatch ends the whole test here, before last() is asked for a value that never
        // came; the cases after it do not run.
        ASSERT_EQ(classes.sets.size(), c.handedOn ? 1u : 0u);
        if (c.handedOn) {
            EXPECT_EQ(classes.last().texts, c.texts);
            // An empty text and an empty list are still values; only a declaration hands on null.
            EXPECT_FALSE(classes.last().nullText);
        }
        EXPECT_EQ(rest(), c.rest);
    }
}

TEST_F(Texts, StringsForEvents) {
    // Dropped event values are reported only in verbose mode: the table above expects no number
    // for the same kind of input.
    messages.setVerbose(true);
    // A quoted text for a built-in event is read, then dropped with 226.
    EXPECT_EQ(read("\"x\"", qeGEsfString, qePEkindEventIn), 0);
    EXPECT_EQ(messages.numbers(), std::vector<int>{226});
    EXPECT_TRUE(classes.sets.empty());
    // Unlike the quoted text, a list for an event is not entered at all, so its "[" is still the
    // next token.
    EXPECT_EQ(read("[ \"a\" ]", qeGEmfString, qePEkindEventOut), 0);
    EXPECT_EQ(messages.last(227), "227 line=1 node=Cone field=height kind=eventOut");
    EXPECT_EQ(rest(), "[");
}

TEST_F(Texts, ExternProtoDeclarationsReadOnlyTheirUrl) {
    node.type = qeGEvrmlEXTERNPROTO;
    node.kind = qePEnodeEXTERNPROTO;
    // The text here is already the next declaration of the interface. A reader that looked for a
    // value would swallow "field" as its string.
    EXPECT_EQ(read("field SFString s", qeGEsfString, qePEkindField, qeGEfieldUserDefined, "d"), 0);
    EXPECT_TRUE(classes.last().nullText);
    EXPECT_EQ(rest(), "field");
    EXPECT_EQ(read("[ \"x.wrl\" ]", qeGEmfString, qePEkindField, qeGEfieldUserDefined, "d"), 0);
    // An MFString in a declaration becomes an empty list, where an SFString becomes null.
    EXPECT_EQ(classes.last().count, 0);
    EXPECT_EQ(rest(), "[");
    // The url is the one field of the declaration whose value is really read, recognised although
    // the node is an EXTERNPROTO.
    EXPECT_EQ(read("[ \"x.wrl#P\" \"y.wrl\" ]", qeGEmfString, qePEkindField10, qeGEfieldUrl, "url"),
              0);
    EXPECT_EQ(classes.last().texts, (std::vector<std::string>{"x.wrl#P", "y.wrl"}));
    EXPECT_EQ(read("field SFEnum e", qeGEsfEnum, qePEkindField, qeGEfieldUserDefined, "e"), 0);
    EXPECT_TRUE(classes.last().nullText);
    EXPECT_EQ(rest(), "field");
}

struct ImageCase {
    const char *input;             // the text after the field name
    int status;                    // the reader's status
    int message;                   // numbered message written, 0 none
    // Compared only when status is 0; the failing rows leave them 0.
    int width, height, components; // the image handed on
    std::vector<double> pixels;    // its pixels
    const char *rest;              // the next token left
};

TEST_F(Texts, Images) {
    // The sizes probe the checks one by one. -2 x -2 gives a positive 4, so each sign has to be
    // tested by itself. 16384 x 16384 is exactly the limit and fails only because its second pixel
    // is missing; one more row gives -5 before any pixel is read, leaving "0". In 32 bits 65536 x
    // 65536 would wrap to 0 and pass as an empty image, and 2147483647 squared would wrap to 1. A
    // pixel of -1 is kept as its 32-bit pattern, 4294967295.
    const ImageCase cases[] = {
        {"2 1 3 0xFF0000 0x00FF00", 0, 0, 2, 1, 3, {0xFF0000, 0x00FF00}, ""},
        {"2, 1, 1, 7, 8 x", 0, 0, 2, 1, 1, {7, 8}, "x"},
        {"1 1 4 -1", 0, 0, 1, 1, 4, {4294967295.0}, ""},
        {"0 0 0 5", 0, 0, 0, 0, 0, {}, "5"},
        {"3 0 3", 0, 0, 3, 0, 3, {}, ""},
        {"2 1 3 0xFF0000 name", -1, 219, 0, 0, 0, {}, "name"},
        {"2 1 3 0xFF0000 }", -1, 219, 0, 0, 0, {}, "}"},
        {"2 1 3 0xFF0000", -1, 218, 0, 0, 0, {}, ""},
        {"-2 -2 3", -1, 219, 0, 0, 0, {}, ""},
        {"2 -1 1", -1, 219, 0, 0, 0, {}, ""},
        {"2 1 7", -1, 219, 0, 0, 0, {}, ""},
        {"2 1 -1", -1, 219, 0, 0, 0, {}, ""},
        {"2 1.5 1", -1, 219, 0, 0, 0, {}, "1.5"},
        // The largest image is taken; its pixels are reserved as they come.
        {"16384 16384 1 5", -1, 218, 0, 0, 0, {}, ""},
        {"16384 16385 1 0", -5, 0, 0, 0, 0, {}, "0"},
        {"65536 65536 1", -5, 0, 0, 0, 0, {}, ""},
        {"2147483647 2147483647 4", -5, 0, 0, 0, 0, {}, ""},
    };
    for (const ImageCase &c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(read(c.input, qeGEsfImage), c.status);
        EXPECT_EQ(messages.numbers(), c.message ? std::vector<int>{c.message} : std::vector<int>{});
        ASSERT_EQ(classes.sets.size(), c.status == 0 ? 1u : 0u);
        if (c.status == 0) {
            const QeSFImage &image = classes.last().image;
            EXPECT_EQ(image.width, c.width);
            EXPECT_EQ(image.height, c.height);
            EXPECT_EQ(image.components, c.components);
            EXPECT_EQ(image.flag, 1u);
            EXPECT_EQ(classes.last().numbers, c.pixels);
        }
        // This failure has no numbered message, so the log text is what tells it from other
        // errors.
        if (c.status == -5) {
            EXPECT_NE(fe.lastLog().find("Can not allocate memory for SFImage."), std::string::npos);
        }
        EXPECT_EQ(rest(), c.rest);
    }
}

TEST_F(Texts, ImagesForEventsAndDeclarations) {
    messages.setVerbose(true);
    // The width is read before "x" stops the image. For a field that would be an error; for an
    // event it ends with status 0 and 227, while the complete image below gives 226.
    EXPECT_EQ(read("2 x", qeGEsfImage, qePEkindEventIn), 0);
    EXPECT_EQ(messages.numbers(), std::vector<int>{227});
    EXPECT_EQ(rest(), "x");
    EXPECT_EQ(read("1 1 1 9", qeGEsfImage, qePEkindEventIn), 0);
    EXPECT_EQ(messages.numbers(), std::vector<int>{226});
    EXPECT_TRUE(classes.sets.empty());
    node.kind = qePEnodeEXTERNPROTO;
    node.type = qeGEvrmlEXTERNPROTO;
    EXPECT_EQ(read("1 1 1 9", qeGEsfImage), 0);
    // The declaration gets an image of size 0 and its "1 1 1 9" stays unread, but flag is 1 as for
    // an image that was read.
    EXPECT_EQ(classes.last().image.width, 0);
    EXPECT_EQ(classes.last().image.flag, 1u);
    EXPECT_EQ(rest(), "1");
}

TEST_F(Texts, BitMasks) {
    // Words inside parentheses are combined: SIDES is 2 and BOTTOM 8, giving 0xA with or without
    // "|". Without parentheses the first word is the whole value, so "TOP SIDES" gives 4 and
    // leaves SIDES. An opened list must be closed: end of input or a brace fails it and nothing is
    // handed on.
    const struct {
        const char *input; // the text after the field name
        int status;        // the reader's status
        uint32_t mask;     // the value handed on
        const char *rest;  // the next token left
    } cases[] = {
        {"( SIDES BOTTOM )", 0, 0xA, ""},
        {"( SIDES | BOTTOM ) x", 0, 0xA, "x"},
        {"TOP SIDES", 0, 0x4, "SIDES"},
        {"[ , ALL", 0, 0x1, ""},
        {"( KEY_DOWN RIGHT_BUTTON_DOWN DELETE_WORLD )", 0, 0x2000101, ""},
        {"( SIDES", -1, 0, ""},
        {"( SIDES } )", -1, 0, "}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(read(c.input, qeGEsfBitMask), c.status);
        ASSERT_EQ(classes.sets.size(), c.status == 0 ? 1u : 0u);
        if (c.status == 0) {
            EXPECT_EQ(classes.last().numbers, std::vector<double>{double(c.mask)});
        }
        EXPECT_EQ(rest(), c.rest);
    }
    EXPECT_EQ(read("\n( SIDES FOO BUTTON_UPX )", qeGEsfBitMask), 0);
    EXPECT_EQ(classes.last().numbers, std::vector<double>{2});
    EXPECT_NE(fe.lastLog().find("Line 2: Invalid SFBitMask value 'BUTTON_UPX'."),
              std::string::npos);
}

TEST_F(Texts, Matrices) {
    std::vector<double> m;
    // Sixteen different values show a swapped row or column, and halves survive the trip through
    // decimal text exactly, so they can be compared with ==.
    for (int i = 0; i < 16; ++i)
        m.push_back(i + 0.5);
    std::string numbers;
    for (int i = 0; i < 16; ++i)
        numbers += std::to_string(i + 0.5) + (i % 4 == 3 && i < 15 ? ", " : " ");
    EXPECT_EQ(read("[ " + numbers + "] next", qeGEsfMatrix), 0);
    EXPECT_EQ(classes.last().numbers, m);
    // The reader stops after the sixteenth number; the "[" was passed over, but its "]" is left to
    // the caller.
    EXPECT_EQ(rest(), "]");

    // A short matrix stops at the node's closing brace, which stays.
    EXPECT_EQ(read("1 0 0 0 0 1 0 0 0 0 1 0 } Group { }", qeGEsfMatrix), -1);
    EXPECT_EQ(messages.numbers(), std::vector<int>{219});
    // The twelve numbers already read are not handed on as a partly filled matrix.
    EXPECT_TRUE(classes.sets.empty());
    EXPECT_EQ(rest(), "}");
    EXPECT_EQ(read("1 2 x", qeGEsfMatrix), -1);
    EXPECT_EQ(rest(), "x");
    EXPECT_EQ(read("1 2 3", qeGEsfMatrix), -1);
    // Running out of input gives -1 without a numbered message, unlike strings and images, which
    // write 218.
    EXPECT_TRUE(messages.numbers().empty());

    node.kind = qePEnodeEXTERNPROTO;
    node.type = qeGEvrmlEXTERNPROTO;
    EXPECT_EQ(read("7", qeGEsfMatrix), 0);
    EXPECT_EQ(classes.last().numbers,
              (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

TEST_F(Texts, ImageBytes) {
    uint32_t rgb[] = {0xFF0000, 0x00FF80};
    QeSFImage image{2, 1, 3, rgb, 1, 0};
    uint8_t *bytes = nullptr;
    ASSERT_EQ(qePFconvSFImage(&image, &bytes), 0);
    // 2 x 1 x 3 makes 6 bytes: with three components the top byte of each pixel word is left out,
    // and 0x00FF80 becomes 0, 0xFF, 0x80.
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 6),
              (std::vector<uint8_t>{0xFF, 0, 0, 0, 0xFF, 0x80}));
    // The byte array belongs to the caller, who releases it with qeFree.
    qeFree(bytes);

    // The same word is converted twice: one component takes its lowest byte, 0x78, and four take
    // all its bytes from the highest down.
    uint32_t word[] = {0x12345678};
    QeSFImage grey{1, 1, 1, word, 1, 0};
    ASSERT_EQ(qePFconvSFImage(&grey, &bytes), 0);
    EXPECT_EQ(bytes[0], 0x78);
    qeFree(bytes);
    QeSFImage rgba{1, 1, 4, word, 1, 0};
    ASSERT_EQ(qePFconvSFImage(&rgba, &bytes), 0);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4),
              (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78}));
    qeFree(bytes);

    QeSFImage empty{0, 0, 3, nullptr, 1, 0};
    EXPECT_EQ(qePFconvSFImage(&empty, &bytes), 0);
    // bytes still held the array freed above, so null here shows that the call itself cleared it.
    EXPECT_EQ(bytes, nullptr);
    // The image claims 2^40 pixels but word holds one, so the size has to be refused before any
    // pixel is read.
    QeSFImage huge{1 << 20, 1 << 20, 3, word, 1, 0};
    EXPECT_EQ(qePFconvSFImage(&huge, &bytes), -5);
    EXPECT_EQ(bytes, nullptr);
}

} // namespace
