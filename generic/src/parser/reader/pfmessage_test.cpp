// Tests of the reader's message printers and the file-name stack.
#include "frontend_fake.h"
#include "pfmessage.h"
#include "pfmessage_fake.h"
#include "qealloc.h"
#include "qeflags.h"
#include "tempdir_fake.h"

#include <gtest/gtest.h>

namespace {

// Checks the exact text each message printer writes and how the file-name stack supplies the file
// part of it. The fake front end collects log lines and boxes, and it is declared before messages,
// which keeps a reference to it. Flags, file names and the allocation counter outlive a test, so
// SetUp resets the flags, and TearDown empties the stack and ends forced allocation failures even
// when an ASSERT leaves the test early. The last test does without the fixture, because it loads
// the shipped message table instead of the test one.
struct ParserMessages : ::testing::Test {
    FakeFrontEnd fe;
    FakeMessages messages{fe};
    void SetUp() override { qeResetFlags(); }
    void TearDown() override {
        qePFfreeFileNames();
        qeFailAllocationAfter(0);
    }
};

TEST_F(ParserMessages, EveryLineNamesTheFileBeingParsed) {
    qePFprintError("f", "no file %d", 1);
    ASSERT_EQ(qePFaddFileName("/w/world.wrl"), 0);
    ASSERT_EQ(qePFaddFileName("/w/inline.wrl"), 0);
    qePFprintError2("g", "%s", "nested");
    qePFprintNumberedMessage("h", 108, 7ul, "Box1");
    ASSERT_EQ(qePFpopFileName(), 0);
    qePFprintError("f", "back");
    EXPECT_EQ(fe.log, (std::vector<std::string>{
                          "f: no file 1\nVrmlFile: ",
                          "g: nested\nVrmlFile: /w/inline.wrl",
                          "108 line=7 name=Box1\nVrmlFile: /w/inline.wrl",
                          "f: back\nVrmlFile: /w/world.wrl",
                      }));
    // One of the two names was popped, so the world's file is now both the top and the bottom of
    // the stack.
    EXPECT_STREQ(qePFgetFirstFileName(), "/w/world.wrl");
    EXPECT_EQ(qePFpopFileName(), 0);
    EXPECT_EQ(qePFpopFileName(), 0); // empty: nothing to drop
    EXPECT_STREQ(qePFgetCurrentFileName(), "");
    EXPECT_STREQ(qePFgetFirstFileName(), "");
}

TEST_F(ParserMessages, ErrorsFollowTheWarningCategoryNumberedMessagesDoNot) {
    qeClearFlagById(QE_FLAG_WARNING);
    qePFprintError("f", "hidden");
    qePFprintNumberedMessage("f", 127, "x");
    // The whole log is compared, so a line from the hidden error would show up here too.
    EXPECT_EQ(fe.log, std::vector<std::string>{"127 text=x\nVrmlFile: "});
}

TEST_F(ParserMessages, MessageTextThatDoesNotFitItsArgumentsIsWrittenAsItIs) {
    qePFprintNumberedMessage("f", 108, "seven", 7); // a text where the line number goes
    // The table text appears with its conversions unfilled, but the file part is still added after
    // it.
    EXPECT_EQ(fe.lastLog(), "108 line=%ld name=%s\nVrmlFile: ");
}

TEST_F(ParserMessages, VerboseMessagesOnlyWhenVerbose) {
    // The fixture starts with fresh preferences, where "Verbose" is off; the same call is repeated
    // below with it on.
    qePFprintVerboseMessage("f", 230, 1ul, "3");
    EXPECT_TRUE(fe.log.empty());
    messages.setVerbose(true);
    qePFprintVerboseMessage("f", 230, 1ul, "3");
    EXPECT_EQ(fe.log, std::vector<std::string>{"230 line=1 draft=3\nVrmlFile: "});
}

TEST_F(ParserMessages, MessageLineBoxesAndFatalErrors) {
    qePFaddFileName("a.wrl");
    qePFshowNumberedMessage("f", 229, 1ul, "2");
    EXPECT_EQ(messages.shown3D, std::vector<std::string>{"229 line=1 draft=2\nVrmlFile: a.wrl"});
    // Queued before the call, because the box takes its answer while it is shown.
    fe.answers.push_back(QE_IDCANCEL);
    EXPECT_EQ(qePFwarningBox("f", "look %s", "here"), QE_IDCANCEL);
    // With the fake front end a fatal error is recorded as a box and the call returns, so the test
    // can go on.
    qePFfatalError("f", "broken %d", 3);
    ASSERT_EQ(fe.boxes.size(), 2u);
    EXPECT_EQ(fe.boxes[0].caption, "Warning");
    EXPECT_EQ(fe.boxes[0].text, "look here\nFILE:\ta.wrl");
    EXPECT_EQ(fe.boxes[1].caption, "Fatal Error");
    EXPECT_EQ(fe.boxes[1].text, "broken 3\nVrmlFile: a.wrl");
}

TEST_F(ParserMessages, TextsWithPercentSignsAreNotFormattedAgain) {
    // Both the file name and the argument hold a conversion; using the finished text as a format
    // once more would change the line.
    qePFaddFileName("100%s.wrl");
    qePFprintError("f", "%s", "50%d");
    EXPECT_EQ(fe.lastLog(), "f: 50%d\nVrmlFile: 100%s.wrl");
}

TEST_F(ParserMessages, FileNameOutOfMemory) {
    qeFailAllocationAfter(1); // the copy
    EXPECT_EQ(qePFaddFileName("a.wrl"), -5);
    EXPECT_EQ(fe.lastLog(), "qePFaddFileName: cannot allocate memory for filename.\nVrmlFile: ");
    // This time the name's copy succeeds and the second allocation fails. The empty file part in
    // the line shows that the name was not pushed.
    qeFailAllocationAfter(2); // the array
    EXPECT_EQ(qePFaddFileName("a.wrl"), -5);
    EXPECT_EQ(fe.lastLog(),
              "qePFaddFileName: cannot allocate memory for filename buffer.\nVrmlFile: ");
    EXPECT_STREQ(qePFgetCurrentFileName(), "");
    // The forced failure is used up, so pushes work again. Each name comes from a temporary string
    // that is gone after its statement, so the checks below also need the stack to hold its own
    // copies.
    for (int i = 0; i < 9; ++i)
        ASSERT_EQ(qePFaddFileName(std::to_string(i).c_str()), 0);
    EXPECT_STREQ(qePFgetCurrentFileName(), "8");
    EXPECT_STREQ(qePFgetFirstFileName(), "0");
}

TEST(ShippedReaderMessages, TextsFitTheArgumentsTheReaderPasses) {
    FakeFrontEnd fe;
    qeResetFlags();
    EnvGuard qeHome("QE_HOME", QE_SOURCE_DIR);
    // Fixes the language, as the English text of message 210 is compared below.
    EnvGuard lcAll("LC_ALL", "C");
    ASSERT_EQ(qeGFinitMessageTable(), 0);
    // The formatter checks argument types, so the line number is passed as uint32_t, the type the
    // reader uses for lines.
    const uint32_t line = 12;
    qePFprintNumberedMessage("f", 108, line, "Box1");
    qePFprintNumberedMessage("f", 109, 1u, "\nVrmlHeader: NG = # x\nVrmlHeader: OK = ...");
    qePFprintNumberedMessage("f", 127, "x");
    qePFprintNumberedMessage("f", 210, line, "Material", "Appearance", "material");
    qePFprintNumberedMessage("f", 226, line, "TimeSensor", "isActive", "eventOut");
    qePFprintNumberedMessage("f", 229, 1u, "1");
    qePFprintNumberedMessage("f", 230, 1u, "3");
    qePFprintNumberedMessage("f", 231, "\nVrmlHeader: #VRML V2.0 utf8");
    qePFprintNumberedMessage("f", 218);
    qePFprintNumberedMessage("f", 219, line, "Cone", "height");
    qePFprintNumberedMessage("f", 222, line, "Coordinate", "point", "SFVec3f");
    qePFprintNumberedMessage("f", 227, line, "Viewpoint", "isBound", "eventOut");
    qePFprintNumberedMessage("f", 228, line, "Group", "addChildren", "eventIn");
    ASSERT_EQ(fe.log.size(), 13u);
    // A text that does not fit its arguments is logged with its conversions in place, and no
    // argument here holds a percent sign, so one left in a line means a mismatch.
    for (const std::string &l : fe.log)
        EXPECT_EQ(l.find('%'), std::string::npos) << l;
    EXPECT_EQ(fe.log[3], "Line 12: Material belongs in Appearance.material.\nVrmlFile: ");
    qeGFfreeMessageTable();
}

} // namespace
