// Tests of the language id taken from the locale variables.
#include "langid.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets the three locale variables for one case and restores them afterwards.
struct LocaleVars : ::testing::Test {
    static constexpr const char *names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::optional<std::string> saved[3];
    void SetUp() override {
        for (int i = 0; i < 3; ++i)
            if (const char *v = std::getenv(names[i])) saved[i] = v;
    }
    void TearDown() override {
        for (int i = 0; i < 3; ++i) {
            if (saved[i])
                setenv(names[i], saved[i]->c_str(), 1);
            else
                unsetenv(names[i]);
        }
    }
    void set(const char *all, const char *messages, const char *lang) {
        const char *values[3] = {all, messages, lang};
        for (int i = 0; i < 3; ++i) {
            if (values[i])
                setenv(names[i], values[i], 1);
            else
                unsetenv(names[i]);
        }
    }
};

TEST_F(LocaleVars, FirstNonEmptyVariableDecides) {
    struct Case {
        const char *all, *messages, *lang;
        bool japanese;
    } cases[] = {
        {nullptr, nullptr, "ja_JP.UTF-8", true},
        {nullptr, nullptr, "ja", true},
        {nullptr, nullptr, "en_US.UTF-8", false},
        {nullptr, nullptr, nullptr, false},
        {"", "", "ja_JP.eucJP", true},        // empty variables do not count
        {"C", nullptr, "ja_JP.UTF-8", false}, // LC_ALL overrides LANG
        {nullptr, "ja_JP", "en_GB", true},    // LC_MESSAGES overrides LANG
        {"ja_JP.UTF-8", "de_DE", "en_GB", true},
        {nullptr, nullptr, "jam", true}, // only the first two letters are looked at
        {nullptr, nullptr, "j", false},
    };
    for (const Case &c : cases) {
        set(c.all, c.messages, c.lang);
        LANGID id = GetUserDefaultLangID();
        EXPECT_EQ((id & 0x3FF) == LANG_JAPANESE, c.japanese)
            << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

} // namespace
