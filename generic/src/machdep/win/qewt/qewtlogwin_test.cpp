// Tests of the log window and the scroll bar inside a frame: tag colours,
// following the end unless scrolled back, the paragraph limit, the log file,
// selection with the mouse and copying; the scroll bar's events from its
// codes and from clicks on its arrows.
#include "frontend_fake.h"
#include "instance.h"
#include "qealloc.h"
#include "qewtframe.h"
#include "qewtlogwin.h"
#include "qewtscroll.h"
#include "windriver.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the controls against a fake front end and a test window driver. Kit builds the
// surroundings: a display, a browser window on it, then the kit itself and a child frame, whose
// handler appends each event code to the shared list seen. Log and Bar add the control under test
// to that frame. A test drives the control by direct calls, sent messages or driver mouse input,
// then checks its fields, its pixels or the recorded codes. The list is emptied in SetUp, and
// again wherever a test wants the events of one step alone.
std::vector<int> seen; // event codes that reached the frame

int recordEvent(QeWTComponent *, QeWTEvent *event) {
    seen.push_back(event->code);
    return 1;
}

struct Kit : ::testing::Test {
    FakeFrontEnd fe;
    QeInstance inst{};
    // The initialisers run in declaration order and before SetUp, so display has to stay above
    // browser, which is created on it.
    QeWinDisplay *display = qeWinOpenDisplay(1);
    HWND browser = qeWinCreateTopLevel(display, nullptr, "", 320, 200, nullptr);
    QeWTFrame *frame = nullptr;
    void SetUp() override {
        fe.instance = &inst;
        seen.clear();
        ASSERT_EQ(qeUFinitWT(), 0);
        frame = qeUFnewChildFrameWT(nullptr, browser, 320, 200, &inst);
        ASSERT_NE(frame, nullptr);
        ShowWindow(frame->head.window, 1);
        qeUFsetEventHandlerWT(&frame->head, recordEvent);
    }
    // Undoes the setup in reverse: the frame goes while the kit and the display still exist.
    void TearDown() override {
        qeUFdeleteComponentWT(&frame->head);
        qeUFtermWT();
        qeWinCloseDisplay(display);
    }
    int count(int code) { return int(std::count(seen.begin(), seen.end(), code)); }
};

struct Log : Kit {
    QeWTLogWindow *log = nullptr;
    void SetUp() override {
        Kit::SetUp();
        log = qeUFnewLogWindowWT(&frame->head, 320, 200, "Arial", "Arial", 14, &inst);
        ASSERT_NE(log, nullptr);
        qeUFaddComponentWT(&frame->head, &log->head, "Center");
    }
};

TEST_F(Log, TagKeysTakeThePaletteInTurn) {
    qeUFlogWindowSetTagChar(log, '>');
    // Nine keys for a palette of QE_TAG_PALETTE (8) colours, so the last one has to wrap round.
    const char *keys[] = {"guest", "host", "k3", "k4", "k5", "k6", "k7", "k8", "k9"};
    for (const char *k : keys)
        qeUFlogWindowAddText(log, (std::string(k) + ">hello").c_str());
    qeUFlogWindowAddText(log, "host>again");
    // A tenth new key: the cursor is at 9 mod 8 = 1, which is why it ends up with the same colour
    // as "host", the second key.
    qeUFlogWindowAddText(log, "no tag here");
    std::vector<COLORREF> colours;
    for (QeTextPara *p = log->block->first; p; p = p->next)
        colours.push_back(p->colour);
    ASSERT_EQ(colours.size(), 11u);
    // A COLORREF is 0x00BBGGRR, so this is blue 0xE6, green 0xCD, red 0.
    EXPECT_EQ(colours[0], 0xE6CD00u);
    EXPECT_EQ(colours[1], 0xE69A4Du);
    EXPECT_EQ(colours[8], 0xE6CD00u) << "the ninth key starts the palette again";
    EXPECT_EQ(colours[9], 0xE69A4Du) << "a key keeps its colour";
    EXPECT_EQ(colours[10], 0xE69A4Du) << "the whole line is its key without a tag character";
    EXPECT_EQ(count(QE_WT_EV_APPENDED), 11);
}

TEST_F(Log, TheViewFollowsTheEndUnlessScrolledBack) {
    // The page size depends on the font, so the expected line numbers are worked out from it.
    const int page = log->linesPerPage;
    ASSERT_GT(page, 2);
    for (int i = 0; i < page + 5; ++i)
        qeUFlogWindowAddText(log, "line");
    EXPECT_EQ(qeUFlogWindowTopLine(log), 5) << "the last line at the bottom of the page";
    EXPECT_GT(count(QE_WT_EV_SCROLLED), 0);
    // Line page + 1 is now the last one shown, short of the end at page + 4, so the next append
    // must not scroll.
    qeUFlogWindowSetTop(log, 2);
    qeUFlogWindowAddText(log, "more");
    EXPECT_EQ(qeUFlogWindowTopLine(log), 2) << "a reader scrolled back stays";
    // By now page + 6 lines have gone in. With 300 more and 300 kept, the first page + 6 are
    // dropped, and numbering goes on from there instead of restarting at 0. The top line, left at
    // 2, has to be moved up with it.
    for (int i = 0; i < 300; ++i)
        qeUFlogWindowAddText(log, "many");
    EXPECT_EQ(log->block->paraCount, 300) << "the 301st paragraph drops the first";
    EXPECT_EQ(qeUFlogWindowFirstLine(log), page + 6 + 300 - 300);
    EXPECT_GE(qeUFlogWindowTopLine(log), qeUFlogWindowFirstLine(log))
        << "the top line never stays on a dropped paragraph";
}

TEST_F(Log, LinesPaintInTheirTagColourFromTheTop) {
    qeUFlogWindowSetTagChar(log, ':');
    qeUFlogWindowAddText(log, "WWWWWWWW: WWWWWWWW");
    // The line is painted while messages are pumped, so no pixel can be read before this.
    qeWinDriverPumpIdle(display, 0);
    int tag = 0, rest = 0;
    for (int x = 0; x < 320; ++x)
        for (int y = 0; y < 16; ++y) {
            const COLORREF c = qeWinDriverPixel(log->head.window, x, y);
            // Only exact matches count. Pixels blended at the edges of a glyph match neither
            // colour, which is why the test uses wide letters and a low threshold.
            tag += c == 0xE6CD00u;
            rest += c == 0xFFFFFFu;
        }
    EXPECT_GT(tag, 20) << "the key in its colour";
    EXPECT_GT(rest, 20) << "the rest in the style's white";
}

TEST_F(Log, ADragSelectsAndCopyPutsItOnTheClipboard) {
    qeUFlogWindowAddText(log, "first line");
    qeUFlogWindowAddText(log, "second line");
    qeUFlogWindowEnableSelect(log);
    qeWinDriverPumpIdle(display, 0);
    // Half a line height down is the middle of the first line, and one and a half the middle of
    // the second.
    const int h = qeWFgetTextStyleLineHeight(log->style);
    qeWinDriverMouse(log->head.window, WM_LBUTTONDOWN, 1, h / 2);
    qeWinDriverMouse(log->head.window, WM_MOUSEMOVE, 30, h + h / 2);
    qeWinDriverMouse(log->head.window, WM_LBUTTONUP, 30, h + h / 2);
    // The drag has to be handled before WM_COPY, which SendMessageA delivers at once.
    qeWinDriverPumpIdle(display, 1);
    SendMessageA(log->head.window, WM_COPY, 0, 0);
    const std::string copied = qeWinGetClipboardText();
    // rfind from position 0 is a prefix test: the whole first line, the line break and at least
    // two letters of the second, 13 characters. The next check keeps the text below the 22 of both
    // lines, so the selection must end inside the second.
    EXPECT_EQ(copied.rfind("first line\nse", 0), 0u) << copied;
    EXPECT_LT(copied.size(), std::string("first line\nsecond line").size()) << copied;

    // With selection switched off a drag selects nothing, and a copy of
    // nothing leaves on the clipboard what was there.
    qeUFlogWindowDisableSelect(log);
    qeWinDriverMouse(log->head.window, WM_LBUTTONDOWN, 1, h + h / 2);
    qeWinDriverMouse(log->head.window, WM_MOUSEMOVE, 60, h + h / 2);
    qeWinDriverMouse(log->head.window, WM_LBUTTONUP, 60, h + h / 2);
    qeWinDriverPumpIdle(display, 1);
    SendMessageA(log->head.window, WM_COPY, 0, 0);
    EXPECT_EQ(std::string(qeWinGetClipboardText()), copied);
}

TEST_F(Log, TheLogFileTakesEachLineAndAnUnwritableOneFails) {
    char path[] = "/tmp/qelogwinXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Only the name is needed, as the log window opens the file itself.
    close(fd);
    // Set directly to get round the save dialog. The log window owns the string, so it must come
    // from the kit's allocator, and the old one is freed before it is replaced below.
    log->logFile = qeStrdup(path);
    log->logging = 1;
    qeUFlogWindowAddText(log, "one");
    qeUFlogWindowAddText(log, "two");
    // The log window is still alive here, so each line must have reached the file by the time its
    // append returned.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "one\ntwo\n");
    std::remove(path);
    qeFree(log->logFile);
    log->logFile = qeStrdup("/nonexistent-folder/x.log");
    EXPECT_EQ(qeLogWinSave(log, "three"), -1);
    EXPECT_EQ(fe.log.back(), "qeLogWinSave: can not open log file");
    EXPECT_EQ(qeLogWinSave(log, ""), -1);
}

struct Bar : Kit {
    // Makes a bar 160 long and 16 thick, at position 0 in the range 0 to 100. ASSERT_NE can't be
    // used in a function that returns a value, so a failure comes back as null and the caller
    // asserts.
    QeWTScrollbar *make(int vertical) {
        QeWTScrollbar *bar =
            qeUFnewScrollbarWT(&frame->head, vertical ? 16 : 160, vertical ? 160 : 16, vertical, &inst);
        EXPECT_NE(bar, nullptr);
        if (bar) qeUFsetScrollRangeWT(bar, 0, 0, 0, 100);
        return bar;
    }
    // Packs the message as Windows does: the code in the low word, the thumb position in the high
    // word and the bar's handle in lparam. It goes straight to the bar's own window.
    void scroll(QeWTScrollbar *bar, unsigned code, int thumb = 0) {
        SendMessageA(bar->head.window, WM_VSCROLL, WPARAM(unsigned(thumb) << 16 | code),
                     reinterpret_cast<LPARAM>(bar->head.window));
    }
};

TEST_F(Bar, CodesMoveThePositionAndRaiseTheirEvents) {
    QeWTScrollbar *bar = make(1);
    ASSERT_NE(bar, nullptr);
    // Each step starts from the position the one before left, so their order matters. A line moves
    // by 1 and a page by 10, held within the range: from 99 a page down stops at 100 and still
    // raises 604, while the next one moves nothing and raises nothing. Tracking the thumb changes
    // nothing until its final position arrives.
    struct Step {
        unsigned code;
        int thumb;
        int pos;   // after it
        int event; // raised, 0 none
    } steps[] = {
        {SB_LINEUP, 0, 0, 0},         {SB_PAGEDOWN, 0, 10, 604},     {SB_LINEDOWN, 0, 11, 602},
        {SB_THUMBTRACK, 50, 11, 0},   {SB_THUMBPOSITION, 50, 50, 605}, {SB_THUMBPOSITION, 50, 50, 0},
        {SB_PAGEUP, 0, 40, 603},      {SB_LINEUP, 0, 39, 601},       {SB_THUMBPOSITION, 99, 99, 605},
        {SB_PAGEDOWN, 0, 100, 604},   {SB_PAGEDOWN, 0, 100, 0},
    };
    for (const Step &s : steps) {
        seen.clear();
        scroll(bar, s.code, s.thumb);
        EXPECT_EQ(bar->pos, s.pos) << s.code;
        EXPECT_EQ(GetScrollPos(bar->head.window, SB_CTL), s.pos) << s.code;
        EXPECT_EQ(seen, s.event ? std::vector<int>{s.event} : std::vector<int>{}) << s.code;
    }
    qeUFdeleteComponentWT(&bar->head);
}

// A new maximum or minimum keeps the other bound, and the position stays
// within them.
TEST_F(Bar, ANewBoundKeepsTheOtherAndThePositionWithin) {
    QeWTScrollbar *bar = make(1);
    ASSERT_NE(bar, nullptr);
    scroll(bar, SB_THUMBPOSITION, 50);
    ASSERT_EQ(bar->pos, 50);
    qeUFsetScrollMaxWT(bar, 30);
    EXPECT_EQ(bar->minimum, 0);
    EXPECT_EQ(bar->maximum, 30);
    EXPECT_EQ(bar->pos, 30);
    EXPECT_EQ(GetScrollPos(bar->head.window, SB_CTL), 30);
    qeUFsetScrollMinWT(bar, 20);
    EXPECT_EQ(bar->minimum, 20);
    EXPECT_EQ(bar->maximum, 30);
    // From 30, ten lines up reach 20 and the last two must have no effect.
    for (int i = 0; i < 12; ++i)
        scroll(bar, SB_LINEUP);
    EXPECT_EQ(bar->pos, 20) << "no line above the minimum";
    scroll(bar, SB_PAGEDOWN);
    EXPECT_EQ(bar->pos, 30) << "no page below the maximum";
    qeUFdeleteComponentWT(&bar->head);
}

TEST_F(Bar, AClickOnTheFarArrowLinesDownInEitherOrientation) {
    for (int vertical : {1, 0}) {
        QeWTScrollbar *bar = make(vertical);
        ASSERT_NE(bar, nullptr);
        qeWinDriverPumpIdle(display, 0);
        // Cleared after the first pump, so that only events from the click are counted.
        seen.clear();
        // 8 is the middle of the bar's thickness, and 155 lies 5 pixels from its far end, on the
        // arrow.
        qeWinDriverClick(bar->head.window, vertical ? 8 : 155, vertical ? 155 : 8);
        qeWinDriverPumpIdle(display, 1);
        EXPECT_EQ(count(QE_WT_EV_LINE_DOWN), 1) << "vertical " << vertical;
        EXPECT_EQ(bar->pos, 1);
        qeUFdeleteComponentWT(&bar->head);
    }
}

} // namespace
