// Tests of the UTF-8 and UCS-2 stream converter and of the ANSI code-page
// pieces and qeUtf8ToSjis built on it.
#include "qealloc.h"
#include "qewfcode.h"
#include "sjis.h"
#include "tempdir_fake.h"
#include "utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const std::string &s) {
    return Bytes(s.begin(), s.end());
}

// Decodes the pieces one call each with one state; everything written.
Bytes decode(const std::vector<std::string> &pieces) {
    QeUtf8State *state = qeUtf8NewConverter();
    Bytes out;
    for (const std::string &p : pieces) {
        Bytes buffer(2 * p.size() + 2);
        size_t n = qeUtf8ToUcs2(state, reinterpret_cast<const uint8_t *>(p.data()), p.size(), buffer.data());
        out.insert(out.end(), buffer.begin(), buffer.begin() + long(n));
    }
    qeUtf8DeleteConverter(state);
    return out;
}

Bytes encode(const std::vector<Bytes> &pieces) {
    QeUtf8State state{};
    Bytes out;
    for (const Bytes &p : pieces) {
        Bytes buffer(3 * p.size() / 2 + 2);
        size_t n = qeUcs2ToUtf8(&state, p.data(), p.size(), buffer.data());
        out.insert(out.end(), buffer.begin(), buffer.begin() + long(n));
    }
    return out;
}

TEST(Utf8, DecodesSplitSequencesAndPassesOtherBytesThrough) {
    struct Case {
        std::vector<std::string> pieces; // the calls
        Bytes wide;                      // all they write
    };
    const Case cases[] = {
        {{"abc"}, {0x61, 0, 0x62, 0, 0x63, 0}},
        {{"\xE3\x81\x82"}, {0x42, 0x30}},
        {{"\xE3\x81", "\x82"}, {0x42, 0x30}},
        {{"\xC3", "\xA9", "x"}, {0xE9, 0, 'x', 0}},
        {{"\x80"}, {0x80, 0}},
        {{"\xF0"}, {0xF0, 0}},
        // Long ASCII runs around a character take the fast path and back.
        {{"0123456789abcdef\xE3\x81\x82" "0123456789"},
         [] {
             Bytes b;
             for (char c : std::string("0123456789abcdef")) b.insert(b.end(), {uint8_t(c), 0});
             b.insert(b.end(), {0x42, 0x30});
             for (char c : std::string("0123456789")) b.insert(b.end(), {uint8_t(c), 0});
             return b;
         }()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decode(c.pieces), c.wide) << c.pieces[0];
    // The first half of a split sequence writes nothing yet.
    EXPECT_TRUE(decode({"\xE3\x81"}).empty());
    EXPECT_EQ(qeUtf8ToUcs2(nullptr, bytesOf("a").data(), 1, Bytes(2).data()), 0u);
    EXPECT_EQ(qeUtf8ResetConverter(nullptr), -1);
}

TEST(Utf8, EncodesPairsEvenSplitAcrossCalls) {
    EXPECT_EQ(encode({{0x42, 0x30}}), (Bytes{0xE3, 0x81, 0x82}));
    EXPECT_EQ(encode({{0x42}, {0x30}}), (Bytes{0xE3, 0x81, 0x82}));
    EXPECT_EQ(encode({{0xE9, 0x00}}), (Bytes{0xC3, 0xA9}));
    EXPECT_EQ(encode({{0x41, 0x00}}), Bytes{0x41});
    // Each form up to its last character, and the next one in the longer form.
    const struct {
        uint16_t wide; // the character
        Bytes utf8;    // its bytes
    } edges[] = {
        {0x007F, {0x7F}},
        {0x0080, {0xC2, 0x80}},
        {0x06FF, {0xDB, 0xBF}},
        {0x0700, {0xDC, 0x80}},
        {0x07FF, {0xDF, 0xBF}},
        {0x0800, {0xE0, 0xA0, 0x80}},
        {0xFFFF, {0xEF, 0xBF, 0xBF}},
    };
    for (const auto &e : edges)
        EXPECT_EQ(encode({{uint8_t(e.wide & 0xFF), uint8_t(e.wide >> 8)}}), e.utf8) << e.wide;
    // A round trip of the characters the three forms cover.
    const std::string text = "a\xC3\xA9\xE3\x81\x82z";
    const Bytes wide = decode({text});
    EXPECT_EQ(encode({wide}), bytesOf(text));
}

// Converts the pieces with one code state; the wide bytes of each call.
std::vector<Bytes> toWide(const std::vector<std::string> &pieces) {
    QeCodeState *state = qeWFnewCodeState();
    std::vector<Bytes> out;
    for (const std::string &p : pieces) {
        Bytes buffer(2 * (p.size() + 1));
        size_t n = qeWFmbToWide(state, p.data(), p.size(), buffer.data());
        out.push_back(Bytes(buffer.begin(), buffer.begin() + long(n)));
    }
    qeWFdeleteCodeState(state);
    return out;
}

std::string sjis(const char *utf8) {
    char *s = qeUtf8ToSjis(utf8);
    std::string out = s ? s : "<null>";
    qeFree(s);
    return out;
}

TEST(CodePieces, TheAnsiPageConvertsInPiecesUnderEitherLanguage) {
    {
        EnvGuard lcAll("LC_ALL", "ja_JP.UTF-8");
        // A lead byte that ends one piece completes its character in the next.
        EXPECT_EQ(toWide({"a\x82", "\xA0"}), (std::vector<Bytes>{{'a', 0}, {0x42, 0x30}}));
        EXPECT_EQ(sjis("\xE3\x81\x82"), "\x82\xA0");
        EXPECT_EQ(sjis("x\xC3\xA9y"), "x?y"); // e acute is not in the Japanese page
        uint8_t wide[] = {0x42, 0x30, 'b', 0};
        char out[4];
        EXPECT_EQ(qeWFwideToMb(nullptr, wide, sizeof wide, out), 3u);
        EXPECT_EQ(std::string(out, 3), "\x82\xA0" "b");
    }
    EnvGuard lcAll("LC_ALL", "en_US.UTF-8");
    EXPECT_EQ(toWide({"a\x82", "\xA0"}), (std::vector<Bytes>{{'a', 0, 0x1A, 0x20}, {0xA0, 0}}));
    EXPECT_EQ(sjis("x\xC3\xA9y"), "x\xE9y");
    EXPECT_EQ(sjis("\xE3\x81\x82"), "?");
    EXPECT_EQ(sjis("hello world"), "hello world");
    EXPECT_EQ(sjis(""), "");
    EXPECT_EQ(sjis(nullptr), "<null>");
    uint8_t none[1] = {0};
    char out[2];
    EXPECT_EQ(qeWFwideToMb(nullptr, none, 0, out), 0u);
}

} // namespace
