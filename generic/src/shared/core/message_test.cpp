// Tests of the message categories and the program-wide reports.
#include "frontend_fake.h"
#include "message.h"
#include "qeflags.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Checks the flags and the reports against a fake front end that records log lines, boxes, traces,
// selections and close requests. Flags and the verbose source are program-wide, so the fixture
// resets them around the tests; otherwise one test's settings would leak into the next. A test
// that needs a current instance points fe.instance at inst, and the others run without one.
struct Reports : ::testing::Test {
    FakeFrontEnd fe;
    QeInstance inst{};
    void SetUp() override { qeResetFlags(); }
    void TearDown() override {
        qeResetFlags();
        qeSetVerboseSource(nullptr);
    }
};

TEST_F(Reports, CategoryTableStartsAsDocumented) {
    // Indexed by id - 1: categories 1 to 3 start on, 4 to 8 off. The ids 0 and 9, just outside the
    // table, read as off.
    const unsigned on[] = {1, 1, 1, 0, 0, 0, 0, 0};
    for (unsigned id = 1; id <= 8; ++id) EXPECT_EQ(qeGetFlagById(id), on[id - 1]) << id;
    EXPECT_EQ(qeGetFlagById(0), 0u);
    EXPECT_EQ(qeGetFlagById(9), 0u);
    qeClearFlagById(1); // what start-up does
    // The id lists end with 0. With 1 now cleared, 2 and 3 are both on, 4 and 2 have one on, and 2
    // and 1 fail the test for all.
    EXPECT_EQ(qeAnyFlag(4, 5, 0), 0);
    EXPECT_EQ(qeAllFlags(2, 3, 0), 1);
    EXPECT_EQ(qeAnyFlag(4, 2, 0), 1);
    EXPECT_EQ(qeAllFlags(2, 1, 0), 0);
}

TEST_F(Reports, FlagsByNameAreExactAndIgnoreUnknown) {
    qeSetFlagByName("rwdebug");
    EXPECT_EQ(qeGetFlagById(5), 1u);
    qeClearFlagByName("RWDEBUG");
    // Still on, because the upper-case name matched nothing.
    EXPECT_EQ(qeGetFlagById(5), 1u);
    qeClearFlagByName("rwdebug");
    EXPECT_EQ(qeGetFlagById(5), 0u);
    qeSetFlagByName(nullptr);
    qeSetFlagByName("nosuch");
    // An id outside the table is ignored like the unknown names above, so it still reads 0
    // afterwards.
    qeSetFlagById(42);
    EXPECT_EQ(qeGetFlagById(42), 0u);
}

TEST_F(Reports, WarningLineFollowsItsCategory) {
    qeLogWarning("%s : %s", "f()", "broken");
    ASSERT_EQ(fe.log.size(), 1u);
    EXPECT_EQ(fe.log[0], "f() : broken");
    qeClearFlagById(QE_FLAG_WARNING);
    qeLogWarning("hidden");
    qeLogMessage("shown %d", 7);
    // Two lines, not three: "hidden" was dropped, while qeLogMessage does not look at the warning
    // category.
    ASSERT_EQ(fe.log.size(), 2u);
    EXPECT_EQ(fe.log[1], "shown 7");
}

TEST_F(Reports, LogLineRaisesAndLowersTheBusyCounter) {
    fe.instance = &inst;
    qeLogMessage("x");
    // Back at 0 shows that the raise and the lowering around the append balance.
    EXPECT_EQ(inst.busy, 0);
    fe.instance = nullptr;
    qeLogMessage("y"); // without an instance only the trace notes it
    EXPECT_EQ(fe.traces.back(), "qeGetCriticalSection: non instance\n");
}

TEST_F(Reports, VerboseLineIsShownWhenVerboseEvenWithWarningOff) {
    qeClearFlagById(QE_FLAG_WARNING);
    qeLogVerbose("quiet");
    // No source is registered yet, so the line goes the way of a warning, and that category is
    // off.
    EXPECT_TRUE(fe.log.empty());
    qeSetVerboseSource([] { return 1; });
    // The finished text holds a '%'; were it used as a format again on its way to the log, "% d"
    // would be read as a conversion.
    qeLogVerbose("%s", "100% done");
    ASSERT_EQ(fe.log.size(), 1u);
    EXPECT_EQ(fe.log[0], "100% done");
}

TEST_F(Reports, FatalShowsOneBoxPerInstanceButClosesEveryTime) {
    fe.instance = &inst;
    // A made-up handle, used just to see that it arrives as the owner of the box.
    fe.frame = reinterpret_cast<QeHwnd>(0x1234);
    qeFatalError("Can not allocate memory.");
    qeFatalError("again");
    ASSERT_EQ(fe.boxes.size(), 1u);
    EXPECT_EQ(fe.boxes[0].caption, "Fatal Error");
    EXPECT_EQ(fe.boxes[0].text, "Can not allocate memory.");
    EXPECT_EQ(fe.boxes[0].style, unsigned(QE_MB_ICONHAND));
    EXPECT_EQ(fe.boxes[0].owner, fe.frame);
    EXPECT_EQ(inst.fatalShown, 1);
    // The second call shows no box, yet it posts its close request too.
    EXPECT_EQ(fe.closes, 2);
}

// Without an instance there is no fatalShown to remember the first box, so both calls show one.
// With the category off, neither a box nor a third close follows.
TEST_F(Reports, FatalWithoutInstanceAlwaysShowsAndWithErrorOffDoesNothing) {
    qeFatalError("a");
    qeFatalError("b");
    EXPECT_EQ(fe.boxes.size(), 2u);
    qeClearFlagById(QE_FLAG_ERROR);
    qeFatalError("c");
    EXPECT_EQ(fe.boxes.size(), 2u);
    EXPECT_EQ(fe.closes, 2);
}

TEST_F(Reports, BoxOnBrowserThreadSelectsItsInstanceAgain) {
    fe.instance = &inst;
    // Queues the answer the fake box gives; qeWarningBox has to hand it back unchanged.
    fe.answers.push_back(QE_IDCANCEL);
    EXPECT_EQ(qeWarningBox("careful %d", 1), QE_IDCANCEL);
    ASSERT_EQ(fe.boxes.size(), 1u);
    EXPECT_EQ(fe.boxes[0].caption, "Warning");
    EXPECT_EQ(fe.boxes[0].style, unsigned(QE_MB_ICONEXCLAMATION));
    ASSERT_EQ(fe.selected.size(), 1u);
    EXPECT_EQ(fe.selected[0], &inst);
    fe.threadKind = 2; // a worker thread does not select
    qeWarningBox("w");
    EXPECT_EQ(fe.selected.size(), 1u);
}

TEST_F(Reports, DebugTraceFormatsFunctionNameAndFollowsMessageCategory) {
    qeDebugTrace("f", "value %d", 3);
    ASSERT_EQ(fe.traces.size(), 1u);
    EXPECT_EQ(fe.traces[0], "f(): value 3\n");
    qeClearFlagById(QE_FLAG_MESSAGE);
    qeDebugTrace("f", "x");
    EXPECT_EQ(fe.traces.size(), 1u);
}

TEST_F(Reports, LongMessagesAreNeitherCutNorOverrun) {
    // Far longer than the 512-byte buffer qeFormatV tries first. The differing last character
    // reveals a text cut by even one byte.
    std::string big(10000, 'x');
    big[9999] = 'y';
    qeLogWarning("%s : %s", "f()", big.c_str());
    qeFatalError("%s", big.c_str());
    qeDebugTrace("g", "%s", big.c_str());
    ASSERT_EQ(fe.log.size(), 1u);
    // "f() : " adds 6 characters: 10006 in all.
    EXPECT_EQ(fe.log[0].size(), big.size() + 6);
    EXPECT_EQ(fe.log[0].back(), 'y');
    EXPECT_EQ(fe.boxes.at(0).text, big);
    EXPECT_EQ(fe.traces.back().size(), big.size() + 6); // "g(): " and "\n"
}

TEST_F(Reports, DumpMessageAppendsToFileOrWarns) {
    std::string path = ::testing::TempDir() + "qe_dump.txt";
    // Dumps append, so a file left by an earlier run would spoil the comparison.
    std::remove(path.c_str());
    qeDebugDumpMessage(path.c_str(), "one ");
    qeDebugDumpMessage(path.c_str(), "two");
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "one two");
    qeDebugDumpMessage("/nonexistent/dir/x", "t");
    EXPECT_EQ(fe.lastLog(), "qeDebugDumpMessage : can not open '/nonexistent/dir/x'.");
    qeDebugDumpMessage(nullptr, "to log");
    EXPECT_EQ(fe.lastLog(), "to log");
}

} // namespace
