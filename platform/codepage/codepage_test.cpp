// Tests of the code-page conversions: both code pages both ways, the ANSI
// page following the user's language, and undefined text becoming '?'.
#include "codepage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// LANG for one test, the other locale variables unset.
struct Language {
    explicit Language(const char *lang) {
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("LANG", lang, 1);
    }
    ~Language() { unsetenv("LANG"); }
};

std::vector<uint16_t> toWide(unsigned cp, const std::string &bytes) {
    std::vector<uint16_t> wide(bytes.size() + 1);
    int n = MultiByteToWideChar(cp, 0, bytes.data(), int(bytes.size()), wide.data(), int(wide.size()));
    wide.resize(size_t(n));
    return wide;
}

std::string toBytes(unsigned cp, const std::vector<uint16_t> &wide, int *usedDefault = nullptr) {
    std::string out(wide.size() * 2 + 1, '\0');
    int n = WideCharToMultiByte(cp, 0, wide.data(), int(wide.size()), out.data(), int(out.size()),
                                nullptr, usedDefault);
    out.resize(size_t(n));
    return out;
}

TEST(CodePages, BothPagesConvertBothWaysAndUndefinedTextBecomesAQuestionMark) {
    struct Case {
        unsigned cp;                 // the code page
        std::string bytes;           // its text
        std::vector<uint16_t> wide;  // the characters
    };
    const Case cases[] = {
        {CP_WESTERN, "abc", {'a', 'b', 'c'}},
        {CP_WESTERN, "\xE9\x80", {0xE9, 0x20AC}},          // e acute, the euro sign
        {CP_SJIS, "a\x82\xA0", {'a', 0x3042}},             // hiragana a
        {CP_SJIS, "\x87\x40", {0x2460}},                   // the code page's own row: circled 1
    };
    for (const Case &c : cases) {
        EXPECT_EQ(toWide(c.cp, c.bytes), c.wide) << c.cp << " " << c.bytes;
        EXPECT_EQ(toBytes(c.cp, c.wide), c.bytes) << c.cp << " " << c.bytes;
    }
    int usedDefault = 0;
    EXPECT_EQ(toBytes(CP_WESTERN, {'x', 0x3042, 'y'}, &usedDefault), "x?y");
    EXPECT_EQ(usedDefault, 1);
    EXPECT_EQ(toBytes(CP_SJIS, {0xD83D, 0xDE00, 'z'}), "?z"); // a pair is one character
    EXPECT_EQ(toWide(CP_SJIS, "\x82"), std::vector<uint16_t>{'?'}); // a lead byte cut short
    EXPECT_EQ(toWide(CP_SJIS, "\xA0" "b"), (std::vector<uint16_t>{'?', 'b'}));
    // Counting only, and a buffer too small.
    EXPECT_EQ(MultiByteToWideChar(CP_SJIS, 0, "\x82\xA0x", -1, nullptr, 0), 3);
    uint16_t one[1];
    EXPECT_EQ(MultiByteToWideChar(CP_SJIS, 0, "ab", 2, one, 1), 0);
    EXPECT_EQ(MultiByteToWideChar(437, 0, "ab", 2, one, 1), 0);
}

TEST(CodePages, TheAnsiPageFollowsTheUsersLanguage) {
    {
        Language ja("ja_JP.UTF-8");
        EXPECT_EQ(qeAnsiCodePage(), 932u);
        EXPECT_EQ(toWide(CP_ACP, "\x82\xA0"), std::vector<uint16_t>{0x3042});
        EXPECT_EQ(qeIsLeadByte(CP_ACP, 0x82), 1);
        EXPECT_EQ(qeIsLeadByte(CP_ACP, 0xA0), 0);
    }
    Language en("en_GB.UTF-8");
    EXPECT_EQ(qeAnsiCodePage(), 1252u);
    EXPECT_EQ(toWide(CP_ACP, "\x82\xA0"), (std::vector<uint16_t>{0x201A, 0xA0}));
    EXPECT_EQ(qeIsLeadByte(CP_ACP, 0x82), 0);
}

} // namespace
