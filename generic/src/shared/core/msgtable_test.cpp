// Tests of the numbered messages: the file, the languages, the checked
// formatter, the box and the other reports.
#include "frontend_fake.h"
#include "msgtable.h"
#include "pref.h"
#include "qealloc.h"
#include "qeflags.h"
#include "qehash.h"
#include "registry.h"
#include "tempdir_fake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Checks the message tables, the argument-checked formatter and the ways a message reaches the
// user, against a fake front end that records boxes and log lines. Most tests write a small
// message file into a temporary installation, load it with qeGFinitMessageTable, then compare what
// lookups, boxes or the log give back. Tables, flags, preferences and the message line are
// process-wide, so the fixture resets them around its tests. Recorded log lines pile up, so
// several tests clear them before asserting that a step logged nothing or just one line. The last
// test loads the shipped file instead.
bool logged(const FakeFrontEnd &fe, const std::string &line) {
    return std::find(fe.log.begin(), fe.log.end(), line) != fe.log.end();
}

// An installation folder holding the given message file, English as the
// language, and an empty key store.
struct Messages : ::testing::Test {
    // Must stay the first member: the initializer of qeHome reads home.path, and members are built
    // in order of declaration.
    TempDir home;
    EnvGuard qeHome{"QE_HOME", home.path.c_str()};
    // LC_ALL and LC_MESSAGES outrank LANG in the POSIX order, so both get null here and LANG alone
    // picks the language.
    EnvGuard lcAll{"LC_ALL", nullptr};
    EnvGuard lcMessages{"LC_MESSAGES", nullptr};
    EnvGuard lang{"LANG", "en_US.UTF-8"};
    FakeFrontEnd fe;
    void SetUp() override {
        qeResetFlags();
        qeRegSetStorePath(home.file("config/registry").c_str());
        // A preference row is read from the store only once per process, so without this a value
        // cached by an earlier test would hide the empty store.
        qeResetPreferences();
    }
    void TearDown() override {
        // The answer is ignored because tests that never got a table make this return -1.
        qeGFfreeMessageTable();
        qeSetMessageLine(nullptr);
        qeResetPreferences();
        qeRegSetStorePath(nullptr);
        qeResetFlags();
    }
    void install(const std::string &text) { writeFile(home.file("lib/runtime/tzmsg.txt"), text); }
    std::string message(int number) {
        char buffer[2048];
        return qeGFgetMessage(number, buffer, sizeof buffer) == 0 ? buffer : "<none>";
    }
};

TEST_F(Messages, FileLinesAreTakenOrSkippedAsTheFormatSays) {
    // The four characters before the x's and the 507 x's make 511, so the inner "15" begins at the
    // 512th. A reader taking 511 characters at a time, as fgets does with a 512-byte buffer, would
    // see a false line for message 15 there.
    std::string longLine = "14 \"" + std::string(507, 'x') + "15 \"false\"\""; // 15 starts at 512
    install("# a comment\n"
            "10 \"ten\"\n"
            "11 no quotes\n"
            " 12 \"starts with a blank\"\n"
            "1500 \"too big\"\n"
            "13 \"say \"hi\" twice\"\n" +
            longLine +
            "\n"
            "16\t\"tab\"\r\n"
            "17 \"first\"\n"
            "17 \"second\"\n");
    ASSERT_EQ(qeGFinitMessageTable(), 0);
    EXPECT_EQ(message(10), "ten");
    EXPECT_EQ(message(11), "<none>");
    EXPECT_EQ(message(12), "<none>");
    EXPECT_EQ(message(13), "say \"hi\" twice");
    EXPECT_EQ(message(14), std::string(507, 'x') + "15 \"false\"");
    EXPECT_EQ(message(15), "<none>"); // a long line is one line
    EXPECT_EQ(message(16), "tab");
    EXPECT_EQ(message(17), "second");
    // The file may number up to 1499 (499 plus 1000 for Japanese), so 1500 is the first number
    // refused.
    EXPECT_TRUE(logged(fe, "qeGFinitMessageTable : can not read '1500' indexNo."));
    EXPECT_TRUE(logged(fe, "qeGFinitMessageTable : line 3 has no quoted text."));
    // This warning comes from the lookup message(15) above, not from loading.
    EXPECT_TRUE(logged(fe, "InValidMessageNumber : can not read '15'."));
    EXPECT_EQ(message(500), "<none>");
    EXPECT_EQ(message(-1), "<none>");
}

TEST_F(Messages, JapaneseUserSeesTheThousandsLine) {
    install("5 \"english five\"\n1005 \"japanese five\"\n");
    ASSERT_EQ(qeGFinitMessageTable(), 0);
    EXPECT_EQ(qeGFgetMessageLanguage(), 0);
    EXPECT_EQ(message(5), "english five");
    // The tables are not loaded again: both languages are already in memory and the language is
    // asked for at each lookup.
    setenv("LANG", "ja_JP.UTF-8", 1);
    EXPECT_EQ(qeGFgetMessageLanguage(), 1000);
    EXPECT_EQ(message(5), "japanese five");
    EXPECT_EQ(message(1005), "<none>"); // callers use 0-499 in both languages
}

TEST_F(Messages, MissingFileLeavesEmptyTextsWithoutFurtherNoise) {
    EXPECT_EQ(qeGFinitMessageTable(), -1);
    EXPECT_EQ(fe.lastLog(),
              "qeGFinitMessageTable : can not open '" + home.file("lib/runtime/") + "tzmsg.txt'.");
    fe.log.clear();
    // Starts with junk to prove that a failed lookup overwrites the buffer with an empty text.
    char buffer[8] = "junk";
    EXPECT_EQ(qeGFgetMessage(5, buffer, sizeof buffer), -1);
    EXPECT_STREQ(buffer, "");
    // The missing message acts as an empty format and the leftover argument is ignored, so one
    // empty line is logged and no mismatch warning.
    qeGFmessageLog(5, "arg");
    ASSERT_EQ(fe.log.size(), 1u);
    EXPECT_EQ(fe.log[0], "");
    EXPECT_EQ(qeGFfreeMessageTable(), -1);
}

TEST_F(Messages, OutOfMemoryAnywhereLeavesNoTableAndNoLeak) {
    install("1 \"one\"\n1001 \"ichi\"\n2 \"two\"\n");
    int status = -5;
    // Each round moves the forced failure one allocation further until a load gets through. The
    // bound of 20 stops the loop if that never happens, and the check for 0 below then fails.
    for (int n = 1; status == -5 && n < 20; ++n) {
        qeFailAllocationAfter(n);
        status = qeGFinitMessageTable();
        qeFailAllocationAfter(0);
        if (status == -5) {
            // Drops whatever the failed load logged, so that only the lookup can fill the log.
            fe.log.clear();
            EXPECT_EQ(message(1), "<none>") << n;
            EXPECT_TRUE(fe.log.empty()) << n; // no tables: no "InValid" warning either
        }
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(message(2), "two");
}

// A box says the message alone; the place in the source that raised it, a
// number made from the file's base name and the line, goes to the log of the
// "warning" category, whatever separator the path uses.
TEST_F(Messages, BoxSaysTheMessageAndLogsItsSourcePlace) {
    install("7 \"name %s is too long\"\n");
    ASSERT_EQ(qeGFinitMessageTable(), 0);
    fe.frame = reinterpret_cast<QeHwnd>(0x1234);
    char place[32];
    // The line feed belongs to the hashed text; without it the number would not match the one the
    // box logs.
    std::snprintf(place, sizeof place, "message 7 from %u:42",
                  unsigned(qeHashString("qewwwurl.cpp\n") % 10000));
    for (const char *file :
         {"/src/shared/qewwwurl.cpp", "C:\\build\\qewwwurl.cpp", "qewwwurl.cpp"}) {
        SCOPED_TRACE(file);
        fe.boxes.clear();
        fe.log.clear();
        EXPECT_EQ(qeGFmessageBox(42, file, 1, 7, "x.bmp"), 0);
        ASSERT_EQ(fe.boxes.size(), 1u);
        const FakeBox box = fe.boxes[0];
        EXPECT_EQ(box.caption, "Vereze Rerudez Message");
        EXPECT_EQ(box.owner, fe.frame);
        EXPECT_EQ(box.style, unsigned(QE_MB_OK | QE_MB_ICONEXCLAMATION));
        EXPECT_EQ(box.text, "name x.bmp is too long");
        ASSERT_EQ(fe.log.size(), 1u);
        EXPECT_NE(fe.log[0].find(place), std::string::npos) << fe.log[0];
    }
    // With the category off the box still appears, but its source place is no longer logged.
    qeClearFlagById(QE_FLAG_WARNING); // as at start-up
    fe.log.clear();
    qeGFmessageBox(42, "qewwwurl.cpp", 1, 7, "x.bmp");
    EXPECT_TRUE(fe.log.empty());
}

TEST_F(Messages, BoxAnswersAndStyles) {
    install("3 \"question\"\n");
    ASSERT_EQ(qeGFinitMessageTable(), 0);
    struct Case {
        int style;
        int answer;
        unsigned mbStyle;
        int expected;
    } cases[] = {
        {0, QE_IDYES, QE_MB_YESNO, 1},   {0, QE_IDNO, QE_MB_YESNO, 2},
        {1, QE_IDOK, QE_MB_OK, 0},       {2, QE_IDCANCEL, QE_MB_OKCANCEL, 3},
        {2, QE_IDOK, QE_MB_OKCANCEL, 0}, {1, 99, QE_MB_OK, -1},
    };
    for (const Case &c : cases) {
        fe.answers.push_back(c.answer);
        EXPECT_EQ(qeGFmessageBox(1, "f.cpp", c.style, 3), c.expected) << c.style << " " << c.answer;
        EXPECT_EQ(fe.boxes.back().style, c.mbStyle | QE_MB_ICONEXCLAMATION);
    }
    // An invalid style must answer -1 without opening a box, so the count has to stay the same.
    size_t shown = fe.boxes.size();
    EXPECT_EQ(qeGFmessageBox(1, "f.cpp", 3, 3), -1);
    EXPECT_EQ(fe.boxes.size(), shown);
}

TEST_F(Messages, FormatterChecksEachConversionAgainstItsArgument) {
    int x = 0;
    // A named string, because QeMsgArg keeps only the pointer from c_str(); a temporary would be
    // gone before the loop reads the table.
    const std::string abc = "abcdef";
    // An int of -1 under "%lu" gives 4294967295, 2 to the 32nd less 1, because the value is taken
    // as 32 bits and not widened to a 64-bit long. 'O' is promoted to int and 75 is 'K', hence
    // "OK". "%f" with the integer 1 is refused: kinds are never converted into each other.
    struct Case {
        const char *format;
        std::vector<QeMsgArg> args;
        const char *expected; // null: the arguments do not match
    } cases[] = {
        {"%s %s", {qeMsgArg("one")}, nullptr},
        {"%ld lines", {qeMsgArg(3)}, "3 lines"},
        {"%lu", {qeMsgArg(4000000000u)}, "4000000000"},
        {"%lu", {qeMsgArg(-1)}, "4294967295"},
        {"%x/%X", {qeMsgArg(255), qeMsgArg(255L)}, "ff/FF"},
        {"%5.2f|%-4d|", {qeMsgArg(3.14159), qeMsgArg(7)}, " 3.14|7   |"},
        {"%c%c", {qeMsgArg('O'), qeMsgArg(75)}, "OK"},
        {"[%s]", {qeMsgArg(nullptr)}, "[(null)]"},
        {"[%.3s]", {qeMsgArg(abc)}, "[abc]"},
        {"100%% sure", {}, "100% sure"},
        {"%d", {qeMsgArg(1), qeMsgArg("extra")}, "1"},
        {"%d", {qeMsgArg("text")}, nullptr},
        {"%s", {qeMsgArg(5)}, nullptr},
        {"%f", {qeMsgArg(1)}, nullptr},
        {"%d", {qeMsgArg(1.5)}, nullptr},
        {"%n", {qeMsgArg(&x)}, nullptr},
        {"%*d", {qeMsgArg(1), qeMsgArg(2)}, nullptr},
        {"%99999d", {qeMsgArg(1)}, nullptr},
        {"%.5000f", {qeMsgArg(1.0)}, nullptr},
        {"%ls", {qeMsgArg("x")}, nullptr},
        {"%q", {qeMsgArg(1)}, nullptr},
        {"ends in %", {qeMsgArg(1)}, nullptr},
        {"%d", {}, nullptr},
    };
    for (const Case &c : cases) {
        fe.log.clear();
        std::string out;
        int status = qeGFformatMessage(c.format, c.args.data(), c.args.size(), &out);
        if (c.expected) {
            EXPECT_EQ(status, 0) << c.format;
            EXPECT_EQ(out, c.expected) << c.format;
            EXPECT_TRUE(fe.log.empty()) << c.format;
        } else {
            EXPECT_EQ(status, -1) << c.format;
            EXPECT_EQ(out, c.format) << c.format; // the text itself, unformatted
            EXPECT_EQ(fe.lastLog(), std::string("qeGFformatMessage : '") + c.format +
                                        "' does not match its " + std::to_string(c.args.size()) +
                                        " arguments.");
        }
    }
    // The spelling of a pointer depends on the platform, so only the fact that it was formatted is
    // checked.
    EXPECT_NE(qeFormatMessage("%p", &x), "%p");
}

TEST_F(Messages, MessageWithTooFewArgumentsIsShownUnformatted) {
    install("20 \"%s and %s\"\n");
    ASSERT_EQ(qeGFinitMessageTable(), 0);
    qeGFmessageLog(20, "one");
    // The mismatch warning is logged before the message, so the last line is the raw text.
    EXPECT_EQ(fe.lastLog(), "%s and %s");
    qeGFmessageBox(1, "f.cpp", 1, 20, "one");
    EXPECT_EQ(fe.boxes.back().text, "%s and %s");
}

// At namespace scope because the fake line's lambdas must convert to plain function pointers and
// so cannot capture.
std::vector<std::pair<std::string, int>> shownLines; // what the fake message line showed
std::vector<std::string> clearedLines;               // what it was asked to clear

TEST_F(Messages, LogVerboseLogAndMessageLine) {
    install("5 \"five %d\"\n");
    ASSERT_EQ(qeGFinitMessageTable(), 0);
    // Shows that qeGFmessageLog does not depend on the warning category.
    qeClearFlagById(QE_FLAG_WARNING);
    qeGFmessageLog(5, 1);
    EXPECT_EQ(fe.lastLog(), "five 1");
    qeGFverboseMessageLog(5, 2);
    EXPECT_EQ(fe.lastLog(), "five 1");
    // A yes/no preference is passed as an int32_t, and only 1 is stored as "yes". Setting the
    // value already held answers -1, so the 0 expected here also shows that "Verbose" was off.
    int32_t on = 1;
    ASSERT_EQ(qeSetPreference(QE_PREF_VERBOSE, &on), 0);
    qeGFverboseMessageLog(5, 3);
    EXPECT_EQ(fe.lastLog(), "five 3");

    EXPECT_EQ(qeGFclearMessageStatus(5, 4), -1); // no message line registered
    shownLines.clear();
    clearedLines.clear();
    QeMessageLine line = {[](const char *t, int kind) { shownLines.emplace_back(t, kind); },
                          [](const char *t) {
                              clearedLines.emplace_back(t);
                              return 0;
                          }};
    qeSetMessageLine(&line);
    qeGFmessageStatus(5, 5);
    // The 0 is the fake's own answer handed through; the fake does not compare "five 6" with the
    // "five 5" shown.
    EXPECT_EQ(qeGFclearMessageStatus(5, 6), 0);
    ASSERT_EQ(shownLines.size(), 1u);
    EXPECT_EQ(shownLines[0], std::make_pair(std::string("five 5"), 0));
    EXPECT_EQ(clearedLines, std::vector<std::string>{"five 6"});
}

TEST(ShippedMessages, LoadCleanlyAndTheBuildCopiesThem) {
    FakeFrontEnd fe;
    qeResetFlags();
    const std::string source = std::string(QE_SOURCE_DIR) + "/lib/runtime/tzmsg.txt";
    // Must run before the guard below points QE_HOME at the source tree, or the file would be
    // compared with itself. Without QE_HOME the comparison is skipped.
    if (const char *home = std::getenv("QE_HOME")) { // set by the test runner
        EXPECT_EQ(readFile(std::string(home) + "/lib/runtime/tzmsg.txt"), readFile(source));
    }
    EnvGuard qeHome("QE_HOME", QE_SOURCE_DIR);
    EnvGuard lcAll("LC_ALL", "C");
    ASSERT_EQ(qeGFinitMessageTable(), 0);
    // A numbered line without quotes or with a number too high would have logged a warning while
    // loading.
    EXPECT_TRUE(fe.log.empty()) << fe.lastLog();
    char buffer[512];
    for (int n : {0, 7, 10, 12, 99, 210, 218})
        EXPECT_EQ(qeGFgetMessage(n, buffer, sizeof buffer), 0) << n;
    EXPECT_EQ(qeFormatMessage("%s", "x"), "x");
    qeGFgetMessage(10, buffer, sizeof buffer);
    EXPECT_EQ(qeFormatMessage(buffer, "/tmp/x.wrl"), "Can not open the file '/tmp/x.wrl'.");
    // No fixture cleans up after this test, so it frees the tables itself.
    qeGFfreeMessageTable();
}

} // namespace
