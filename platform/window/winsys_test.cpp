// Tests of message boxes as windows (their text, title and buttons, answered
// by a click, and a question closed, escaped or left unanswered answered No,
// only written when called off the pump's thread) and of the modules'
// version record.
#include "windialog.h"
#include "windriver.h"
#include "winsys.h"
#include "winversion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Ways to end a box other than a button's click: its close button, Escape.
enum { CLOSE = -1, ESCAPE = -2 };

// What the box showed, and how it is answered.
struct Shown {
    std::string title;
    std::vector<std::string> lines;
    std::vector<std::string> buttons;
    int press = 0; // the button a click gives, CLOSE, ESCAPE, or 0: left unanswered
    RECT rect{};   // the box's place on the screen
};

int answerBox(QeWinDisplay *d, HWND box, void *data) {
    auto *s = static_cast<Shown *>(data);
    char text[4096];
    GetWindowTextA(box, text, sizeof text);
    s->title = text;
    GetWindowRect(box, &s->rect);
    for (int i = 0; HWND c = qeWinDriverFind(d, box, "Static", nullptr, i); ++i) {
        GetWindowTextA(c, text, sizeof text);
        s->lines.push_back(text);
    }
    for (int i = 0; HWND c = qeWinDriverFind(d, box, "button", nullptr, i); ++i) {
        GetWindowTextA(c, text, sizeof text);
        s->buttons.push_back(text);
    }
    if (s->press == CLOSE)
        PostMessageA(box, WM_CLOSE, 0, 0);
    else if (s->press == ESCAPE)
        qeWinDriverType(d, "\x1b");
    else if (s->press)
        qeWinDriverClick(GetDlgItem(box, s->press), 5, 5);
    qeWinDriverPumpIdle(d, 0);
    return 0; // nothing more: headless, the box is given up unanswered
}

struct Boxes : ::testing::Test {
    QeWinDisplay *display = qeWinOpenDisplay(1);
    HWND top = qeWinCreateTopLevel(display, nullptr, "browser", 320, 240, nullptr);
    void SetUp() override { qeWinDriverPumpIdle(display, 0); }
    void TearDown() override { qeWinCloseDisplay(display); }
};

// A question closed, escaped or not answered at all is a No (a Cancel where
// the box has that button): nothing the box asks about happens.
TEST_F(Boxes, ABoxShowsItsLinesAndGivesTheButtonPressedAndAnUnansweredQuestionIsNo) {
    const struct {
        unsigned type;
        int press;
        int answer;
        std::vector<std::string> buttons;
    } cases[] = {
        {MB_OK, IDOK, IDOK, {"OK"}},
        {MB_OK, 0, IDOK, {"OK"}},
        {MB_OKCANCEL, IDCANCEL, IDCANCEL, {"OK", "Cancel"}},
        {MB_OKCANCEL, IDOK, IDOK, {"OK", "Cancel"}},
        {MB_OKCANCEL, 0, IDCANCEL, {"OK", "Cancel"}},
        {MB_OKCANCEL, CLOSE, IDCANCEL, {"OK", "Cancel"}},
        {MB_YESNO | 0x20, IDNO, IDNO, {"Yes", "No"}},
        {MB_YESNO, IDYES, IDYES, {"Yes", "No"}},
        {MB_YESNO, 0, IDNO, {"Yes", "No"}},
        {MB_YESNO, CLOSE, IDNO, {"Yes", "No"}},
        {MB_YESNO, ESCAPE, IDNO, {"Yes", "No"}},
        {MB_OK, ESCAPE, IDOK, {"OK"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " press " + std::to_string(c.press));
        Shown shown;
        shown.press = c.press;
        qeWinSetModalHook(display, answerBox, &shown);
        EXPECT_EQ(MessageBoxA(top, "first line\nsecond line", "Caption", c.type), c.answer);
        EXPECT_EQ(shown.title, "Caption");
        EXPECT_EQ(shown.lines, (std::vector<std::string>{"first line", "second line"}));
        EXPECT_EQ(shown.buttons, c.buttons);
        EXPECT_EQ(qeWinActiveDialog(display), nullptr) << "gone";
    }
    qeWinSetModalHook(display, nullptr, nullptr);
    EXPECT_EQ(MessageBoxA(top, "nobody", "Headless", MB_OK), IDOK);
}

// A long text makes a box no larger than the screen: its lines are wrapped to
// the screen's width (at spaces where there are), and those beyond the
// screen's height are cut, the last line shown ending in an ellipsis.
TEST_F(Boxes, ALongTextIsWrappedAndCutToTheScreen) {
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    std::string words = "word0";
    for (int i = 1; i < 60; ++i)
        words += " word" + std::to_string(i);
    std::string manyLines;
    for (int i = 0; i < 500; ++i)
        manyLines += "line " + std::to_string(i) + "\n";
    const struct {
        std::string text;
        bool cut;          // the text does not fit whole
        bool wrapped;      // some given line was split in two
        std::string first; // the first line shown
    } cases[] = {
        {"file:" + std::string(1 << 20, 'x'), true, true, "file:xxxx"},
        {words, false, true, "word0 word1"},
        {manyLines, true, false, "line 0"},
        {"short", false, false, "short"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        Shown shown;
        qeWinSetModalHook(display, answerBox, &shown);
        EXPECT_EQ(MessageBoxA(top, c.text.c_str(), "Long", MB_OK), IDOK);
        ASSERT_FALSE(shown.lines.empty());
        EXPECT_LE(shown.rect.right - shown.rect.left, screenWidth);
        EXPECT_LE(shown.rect.bottom - shown.rect.top, screenHeight);
        EXPECT_EQ(shown.lines.front().rfind(c.first.substr(0, 4), 0), 0u) << shown.lines.front();
        const std::string &last = shown.lines.back();
        EXPECT_EQ(last.size() >= 3 && last.compare(last.size() - 3, 3, "...") == 0, c.cut) << last;
        if (c.wrapped) {
            EXPECT_GT(shown.lines.size(), 1u);
        }
        if (c.text == words) {
            // Broken at spaces: every word shown whole, in order.
            std::string joined;
            for (const std::string &l : shown.lines)
                joined += l + " ";
            EXPECT_EQ(joined, words + " ");
        }
    }
    qeWinSetModalHook(display, nullptr, nullptr);
}

// The columns of a box's lines that show text, on the screen: from the
// first to the last, a pair a line.
int textColumns(QeWinDisplay *d, HWND box, void *data) {
    auto *spans = static_cast<std::vector<std::pair<std::string, std::pair<int, int>>> *>(data);
    qeWinDriverPumpIdle(d, 0);
    char text[256];
    for (int i = 0; HWND c = qeWinDriverFind(d, box, "Static", nullptr, i); ++i) {
        RECT r{};
        GetWindowRect(c, &r);
        const COLORREF face = qeWinDriverPixel(c, 0, 0);
        int first = -1, last = -1;
        for (int x = 0; x < r.right - r.left; ++x)
            for (int y = 0; y < r.bottom - r.top; ++y)
                if (qeWinDriverPixel(c, x, y) != face) {
                    if (first < 0) first = x;
                    last = x;
                }
        GetWindowTextA(c, text, sizeof text);
        spans->push_back({text, {r.left + first, r.left + last}});
    }
    return 0;
}

// A line the text centres with blanks (the About box's first) shows its words
// alone, centred over the box's other lines, which blanks in a font of uneven
// widths do not; an indented line keeps its blanks and its place.
TEST_F(Boxes, ALineCentredWithBlanksIsCentredOverTheOthers) {
    std::vector<std::pair<std::string, std::pair<int, int>>> spans;
    qeWinSetModalHook(display, textColumns, &spans);
    MessageBoxA(top, "      Title 1.0      \nA much longer second line, and wider\n  indented",
                "About", MB_OK);
    qeWinSetModalHook(display, nullptr, nullptr);
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[0].first, "Title 1.0");
    EXPECT_EQ(spans[2].first, "  indented");
    const auto [left0, right0] = spans[0].second;
    const auto [left1, right1] = spans[1].second;
    ASSERT_GT(left0, left1) << "narrower than the second line";
    EXPECT_LE(std::abs((left0 + right0) - (left1 + right1)), 3) << "centred over it";
    EXPECT_GT(spans[2].second.first, left1) << "the indent kept";
}

TEST_F(Boxes, ABoxAskedForOffThePumpsThreadIsOnlyWrittenAndAnsweredNo) {
    Shown shown;
    qeWinSetModalHook(display, answerBox, &shown);
    int answer = 0;
    std::thread worker([&] { answer = MessageBoxA(top, "from a worker", "Worker", MB_YESNO); });
    worker.join();
    EXPECT_EQ(answer, IDNO);
    EXPECT_TRUE(shown.title.empty()) << "no window was made";
}

// A box over a window in the screen's corner, widened by a long line, stays
// wholly on the screen.
TEST_F(Boxes, ABoxOverAWindowInTheScreensCornerStaysOnTheScreen) {
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    MoveWindow(top, sw - 40, sh - 30, 320, 240, 1);
    Shown shown;
    qeWinSetModalHook(display, answerBox, &shown);
    MessageBoxA(top, std::string(60, 'w').c_str(), "Wide", MB_OK);
    qeWinSetModalHook(display, nullptr, nullptr);
    EXPECT_GT(shown.rect.right - shown.rect.left, 320) << "widened past the template";
    EXPECT_TRUE(shown.rect.left >= 0 && shown.rect.top >= 0 && shown.rect.right <= sw &&
                shown.rect.bottom <= sh)
        << shown.rect.left << "," << shown.rect.top << " to " << shown.rect.right << ","
        << shown.rect.bottom << " on " << sw << "x" << sh;
}

TEST(VersionRecord, TheProductNameVersionAndNoticeAreThere) {
    unsigned long handle = 7;
    EXPECT_EQ(GetFileVersionInfoSizeA("/no/such/file", &handle), 0u);
    const unsigned long size = GetFileVersionInfoSizeA("/proc/self/exe", &handle);
    EXPECT_EQ(handle, 0u);
    ASSERT_GT(size, 0u);
    std::vector<char> record(size);
    EXPECT_EQ(GetFileVersionInfoA("/proc/self/exe", 0, size - 1, record.data()), 0) << "too small";
    ASSERT_EQ(GetFileVersionInfoA("/proc/self/exe", 0, size, record.data()), 1);
    const struct {
        const char *key;
        std::string value;
    } cases[] = {
        {"\\StringFileInfo\\040904E4\\ProductName", "Vereze Rerudez"},
        {"\\StringFileInfo\\040904E4\\ProductVersion", "1.0.0"},
        {"\\StringFileInfo\\040904e4\\productversion", "1.0.0"},
    };
    for (const auto &c : cases) {
        void *value = nullptr;
        unsigned length = 0;
        ASSERT_EQ(VerQueryValueA(record.data(), c.key, &value, &length), 1) << c.key;
        EXPECT_EQ(std::string(static_cast<const char *>(value)), c.value);
        EXPECT_EQ(length, c.value.size() + 1);
    }
    void *value = nullptr;
    unsigned length = 0;
    ASSERT_EQ(VerQueryValueA(record.data(), "\\StringFileInfo\\040904E4\\LegalCopyright", &value, &length), 1);
    EXPECT_NE(std::string(static_cast<const char *>(value)).find("Copyright"), std::string::npos);
    EXPECT_EQ(VerQueryValueA(record.data(), "\\StringFileInfo\\040904E4\\Nothing", &value, &length), 0);
    EXPECT_EQ(VerQueryValueA("not a record", "\\StringFileInfo\\040904E4\\ProductName", &value, &length), 0);
}

} // namespace
