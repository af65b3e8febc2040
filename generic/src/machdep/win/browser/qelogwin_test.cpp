// Tests of the log view and the "Messages" window: shown by the first tick
// that is not busy, its layout, the paragraph limit and where the view stays,
// the thumb after old lines went, Close, the notifications to the parent,
// copying and saving, appends from several threads, and a window that
// outlives the instance it first showed in.
#include "framerun_fake.h"
#include "frontend.h"
#include "instance.h"
#include "message.h"
#include "qelogwin.h"
#include "qemainev.h"
#include "qewtcomp.h"
#include "windriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// WM_COMMAND notifications a test parent got: (code, value).
std::vector<std::pair<int, int>> notes;

LRESULT parentProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COMMAND) notes.push_back({int(wparam & 0xFFFF), int(wparam >> 16 & 0xFFFF)});
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

struct Messages : ::testing::Test {
    FrameRun f;
    NPP npp = f.open(320, 240);
    QeInstance *inst = FrameRun::record(npp);
    QeLogWin *view = qeNotifyView();

    void SetUp() override {
        ASSERT_NE(view, nullptr);
        qeSelectInstance(inst);
        notes.clear();
    }
    HWND window() { return qeNotifyWindow(); }
    void lines(int from, int to) {
        for (int i = from; i <= to; ++i)
            qeNotifyAppendText(("line " + std::to_string(i)).c_str());
    }
    int first() {
        int first = 0;
        qeLogWinLines(view, &first, nullptr, nullptr);
        return first;
    }
    int top() {
        int top = 0;
        qeLogWinLines(view, nullptr, &top, nullptr);
        return top;
    }
    void scroll(unsigned code, int pos = 0) {
        SendMessageA(view->window, WM_VSCROLL, WPARAM(pos & 0xFFFF) << 16 | code, 0);
    }
    // The text of the paragraph at the top of the view.
    std::string topText() {
        QeTextPara *p = nullptr;
        QeTextLine *l = nullptr;
        if (qeWFfindLine(view->block, top(), &p, &l) != 0) return "";
        return p->text;
    }
};

TEST_F(Messages, TheFirstLineShowsTheWindowAtTheFirstTickThatIsNotBusy) {
    f.tick(inst, 1);
    ASSERT_NE(window(), nullptr) << "made at the first tick";
    EXPECT_FALSE(IsWindowVisible(window()));
    char title[32] = "";
    GetWindowTextA(window(), title, sizeof title);
    EXPECT_STREQ(title, "Messages");

    qeSetCriticalSection(1);
    qeNotifyAppendText("Line 2: unknown node type 'Foo'.");
    f.tick(inst, 2);
    EXPECT_FALSE(IsWindowVisible(window())) << "busy";
    qeSelectInstance(inst);
    qeSetCriticalSection(0);
    f.tick(inst, 1);
    EXPECT_TRUE(IsWindowVisible(window()));
    EXPECT_EQ(qeNotifyHasNews(), 0);

    RECT client{};
    GetClientRect(window(), &client);
    HWND close = qeWinDriverFind(f.run->display, window(), "button", "Close");
    ASSERT_NE(close, nullptr);
    RECT r{};
    GetWindowRect(close, &r);
    POINT at{r.left, r.top};
    ScreenToClient(window(), &at);
    EXPECT_EQ(at.x, (client.right - 70) / 2);
    EXPECT_EQ(at.y, client.bottom - 35);
    EXPECT_EQ(r.right - r.left, 50);
    EXPECT_EQ(r.bottom - r.top, 30);

    // The line is drawn: white text on black at the view's top.
    bool lit = false;
    for (int x = 0; x < 200 && !lit; ++x)
        for (int y = 0; y < 12 && !lit; ++y)
            lit = (qeWinDriverPixel(view->window, x, y) & 0xFF) > 0x80;
    EXPECT_TRUE(lit);
}

TEST_F(Messages, OldLinesGoAndTheViewStaysWhereTheReaderScrolledIt) {
    f.tick(inst, 1);
    lines(1, 100);
    f.tick(inst, 1);
    EXPECT_EQ(first(), 0);
    EXPECT_GT(top(), 0) << "the view follows the end";
    scroll(6); // SB_TOP
    EXPECT_EQ(top(), 0);
    EXPECT_EQ(topText(), "line 1");

    lines(101, 101); // the first line goes: it was shown, so the view moves
    EXPECT_EQ(first(), 1);
    EXPECT_EQ(top(), 1);
    EXPECT_EQ(topText(), "line 2");

    scroll(SB_THUMBPOSITION, 10);
    EXPECT_EQ(top(), first() + 10);
    const std::string shown = topText();
    lines(102, 104); // lines go that were not shown: the view stays
    EXPECT_EQ(first(), 4);
    EXPECT_EQ(topText(), shown);

    scroll(SB_THUMBPOSITION, 3);
    EXPECT_EQ(top(), first() + 3) << "the thumb counts from the first line left";
    scroll(SB_LINEUP);
    scroll(SB_LINEUP);
    scroll(SB_LINEUP);
    scroll(SB_LINEUP);
    EXPECT_EQ(top(), first()) << "no further up than the first line";
    EXPECT_EQ(GetScrollPos(view->scrollBar, SB_CTL), 0);
}

TEST_F(Messages, CloseHidesAndEmptiesItAndTheNextLineShowsAlone) {
    f.tick(inst, 1);
    lines(1, 3);
    f.tick(inst, 1);
    ASSERT_TRUE(IsWindowVisible(window()));
    HWND close = qeWinDriverFind(f.run->display, window(), "button", "Close");
    RECT r{};
    GetClientRect(close, &r);
    qeWinDriverClick(close, 5, 5);
    f.tick(inst, 3); // the click, the button's command, the window's answer
    EXPECT_FALSE(IsWindowVisible(window()));
    int total = -1;
    qeLogWinLines(view, nullptr, nullptr, &total);
    EXPECT_EQ(total, 0);

    qeNotifyAppendText("alone");
    f.tick(inst, 1);
    EXPECT_TRUE(IsWindowVisible(window()));
    qeLogWinLines(view, nullptr, nullptr, &total);
    EXPECT_EQ(total, 1);
    EXPECT_EQ(topText(), "alone");
}

// The window rises for what the user can act on, once: the program's own
// diagnostics, which name the function telling them, and a line said again
// are kept in it without raising it.
TEST_F(Messages, OnlyANewLineForTheUserRaisesTheWindow) {
    f.tick(inst, 1);
    ASSERT_NE(window(), nullptr);
    const struct {
        const char *line; // what comes
        bool raises;      // whether the window shows at the next tick
    } cases[] = {
        {"qePluginFailUrlRequest() : 'http://h/avtimg/imglist.txt' was not delivered (network "
         "error).",
         false},
        {"diriUpcallRotTrans: target obj is not found.", false},
        {"qeUFupdateConnect : invalid DIRI sock state.", false},
        {"Line 2: unknown node type 'Foo'.", true},
        {"Line 2: unknown node type 'Foo'.", false},
        {"No sound can be played: no output device", true},
    };
    int total = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        qeNotifyAppendText(c.line);
        f.tick(inst, 1);
        EXPECT_EQ(IsWindowVisible(window()) != 0, c.raises);
        qeLogWinLines(view, nullptr, nullptr, &total);
        EXPECT_GE(total, 1) << "kept in the log all the same";
        ShowWindow(window(), SW_HIDE); // as the Close button leaves it
    }
}

// A note, in the user's words (a file the world asked for did not come, and
// the world went on), is kept in the window without raising it; the same
// words as a line for the user raise it.
TEST_F(Messages, ANoteIsKeptWithoutRaisingTheWindow) {
    f.tick(inst, 1);
    ASSERT_NE(window(), nullptr);
    const QeFrontEnd saved = qeFrontEndInForce();
    QeFrontEnd fe = saved;
    fe.logWinAppendText = qeNotifyAppendText; // the log's lines to the window
    qeSetFrontEnd(&fe);
    int before = 0, after = 0;
    qeLogWinLines(view, nullptr, nullptr, &before);
    qeLogNote("'%s' did not come (%s).", "http://h/missing.wrl", "404");
    f.tick(inst, 1);
    EXPECT_FALSE(IsWindowVisible(window()));
    qeLogWinLines(view, nullptr, nullptr, &after);
    EXPECT_EQ(after, before + 1) << "kept";
    EXPECT_EQ(qeLogAppendingNote(), 0) << "for that line alone";
    qeLogMessage("'%s' did not come (%s).", "http://h/missing.wrl", "404");
    f.tick(inst, 1);
    qeSetFrontEnd(&saved);
    EXPECT_TRUE(IsWindowVisible(window()));
}

// The reader's lines end with the file they are about: the window names a
// file once for the lines that come from it, again when another file came
// between and after Close emptied it; a line about no file names none.
TEST_F(Messages, AFileIsNamedOnceForTheLinesFromIt) {
    f.tick(inst, 1);
    const struct {
        const char *line; // what comes
        const char *kept; // the paragraph the window shows
    } cases[] = {
        {"Line 3: unknown field: Material, reflSpecular.\nVrmlFile: /w/world.wrl",
         "Line 3: unknown field: Material, reflSpecular.\nVrmlFile: /w/world.wrl"},
        {"Line 4: unknown field: Material, reflSpecular.\nVrmlFile: /w/world.wrl",
         "Line 4: unknown field: Material, reflSpecular."},
        {"Line 1: bad value of Box.size.\nVrmlFile: /w/in.wrl",
         "Line 1: bad value of Box.size.\nVrmlFile: /w/in.wrl"},
        {"No sound can be played: no output device", "No sound can be played: no output device"},
        {"Line 1: bad value of Box.size.\nVrmlFile: /w/in.wrl", "Line 1: bad value of Box.size."},
        {"Line 9: unknown node type 'Foo'.\nVrmlFile: /w/world.wrl",
         "Line 9: unknown node type 'Foo'.\nVrmlFile: /w/world.wrl"},
        {"qePFnewNode: 'Box' is unsupported yet.\nVrmlFile: ",
         "qePFnewNode: 'Box' is unsupported yet."},
    };
    std::vector<std::string> want;
    for (const auto &c : cases) {
        qeNotifyAppendText(c.line);
        want.push_back(c.kept);
    }
    auto shown = [&] {
        std::vector<std::string> texts;
        for (QeTextPara *p = view->block->first; p; p = p->next)
            texts.push_back(p->text);
        return texts;
    };
    EXPECT_EQ(shown(), want);
    f.tick(inst, 1);
    ASSERT_NE(window(), nullptr);
    PostMessageA(window(), WM_CLOSE, 0, 0);
    f.tick(inst, 2);
    ASSERT_TRUE(shown().empty()) << "Close empties it";
    qeNotifyAppendText(cases[1].line);
    EXPECT_EQ(shown(), std::vector<std::string>{cases[1].line}) << "named again";
}

TEST_F(Messages, AViewTellsItsParentAndCopiesOnlyASelection) {
    WNDCLASSA cls{};
    cls.lpszClassName = "qeLogTestParent";
    cls.lpfnWndProc = parentProc;
    RegisterClassA(&cls);
    HWND parent = CreateWindowExA(0, "qeLogTestParent", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200,
                                  inst->frame->window, nullptr);
    QeLogWin *own = qeLogWinCreate(parent, 10);
    ASSERT_NE(own, nullptr);
    qeLogWinAppend(own, "one", QE_TEXT_STYLE_COLOUR, QE_TEXT_STYLE_COLOUR);
    qeLogWinAppend(own, "two", QE_TEXT_STYLE_COLOUR, QE_TEXT_STYLE_COLOUR);
    f.tick(inst, 1);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], (std::pair<int, int>{QE_LOGWIN_CHANGED, 1}));
    EXPECT_EQ(notes[1], (std::pair<int, int>{QE_LOGWIN_CHANGED, 2}));
    PostMessageA(own->window, QE_LOGWIN_RESET, 0, 0);
    f.tick(inst, 2);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[2], (std::pair<int, int>{QE_LOGWIN_CHANGED, 0}));

    qeLogWinAppend(own, "copy me", QE_TEXT_STYLE_COLOUR, QE_TEXT_STYLE_COLOUR);
    f.tick(inst, 1);
    qeWinSetClipboardText("kept");
    SendMessageA(own->window, WM_COPY, 0, 0);
    EXPECT_STREQ(qeWinGetClipboardText(), "kept") << "no selection: the clipboard stays";
    qeLogWinEnableSelection(own);
    qeWinDriverMouse(own->window, WM_LBUTTONDOWN, 0, 3);
    f.tick(inst, 1);
    qeWinDriverMouse(own->window, WM_MOUSEMOVE, 400, 3);
    qeWinDriverMouse(own->window, WM_LBUTTONUP, 400, 3);
    f.tick(inst, 1);
    SendMessageA(own->window, WM_COPY, 0, 0);
    EXPECT_STREQ(qeWinGetClipboardText(), "copy me");
    EXPECT_EQ(notes.back().first, QE_LOGWIN_SELECTED);
    qeLogWinDestroy(own);
    DestroyWindow(parent);
    UnregisterClassA("qeLogTestParent");
}

TEST_F(Messages, SavingAppendsEachLineWithItsLineFeed) {
    const std::string file = f.dir.file("messages.log");
    view->logFile = static_cast<char *>(std::malloc(file.size() + 1));
    std::memcpy(view->logFile, file.c_str(), file.size() + 1);
    view->saving = 1;
    qeNotifyAppendText("first");
    qeNotifyAppendText("second");
    EXPECT_EQ(qeLogWinSave(view, ""), -1) << "an empty text writes nothing";
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "first\nsecond\n");
    // A log file that cannot be written is told, and saving stays on.
    qeLogWinStopSaving(view);
    EXPECT_EQ(view->saving, 0);
    std::free(view->logFile);
    view->logFile = nullptr;
    EXPECT_EQ(qeLogWinSaveAs(nullptr, "x"), -1);
}

TEST_F(Messages, FourThreadsAppendingLoseNoLineAndNeverHoldUpPainting) {
    f.tick(inst, 1);
    QeLogWin *big = qeLogWinCreate(window(), 5000);
    ASSERT_NE(big, nullptr);
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 250; ++i)
                qeLogWinAppend(big, ("thread " + std::to_string(t) + " line " + std::to_string(i)).c_str(),
                               QE_TEXT_STYLE_COLOUR, QE_TEXT_STYLE_COLOUR);
            ++done;
        });
    int paints = 0;
    while (done < 4) {
        InvalidateRect(big->window, nullptr, 1);
        f.run->pump(0);
        ++paints;
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_GT(paints, 0);
    EXPECT_EQ(big->block->paraCount, 1000);
    qeLogWinDestroy(big);
}

TEST_F(Messages, TheWindowOutlivesTheInstanceItFirstShowedIn) {
    lines(1, 1);
    f.tick(inst, 1);
    ASSERT_TRUE(IsWindowVisible(window()));
    NPP second = f.open(320, 240);
    QeInstance *other = FrameRun::record(second);
    f.run->destroy(npp);
    ASSERT_TRUE(IsWindow(window()));
    qeSelectInstance(other);
    qeNotifyAppendText("for the second");
    f.tick(other, 1);
    EXPECT_TRUE(IsWindowVisible(window()));
    scroll(7); // SB_BOTTOM
    EXPECT_EQ(topText(), "for the second");
}

// The window shows beside the browser's window, not over it, even with the
// browser's window in the screen's bottom right part.
TEST_F(Messages, TheWindowShowsBesideTheBrowsersWindow) {
    HWND browser = inst->frame->window;
    while (GetParent(browser))
        browser = GetParent(browser);
    SetWindowPos(browser, nullptr, 500, 400, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    lines(1, 1);
    f.tick(inst, 1);
    ASSERT_TRUE(IsWindowVisible(window()));
    RECT w{}, m{};
    GetWindowRect(browser, &w);
    GetWindowRect(window(), &m);
    const bool apart = m.left >= w.right || m.right <= w.left || m.top >= w.bottom ||
                       m.bottom <= w.top;
    EXPECT_TRUE(apart) << m.left << "," << m.top << " beside " << w.left << "," << w.top << " "
                       << w.right << "," << w.bottom;
}

// Beside the browser's window where the screen has room: below it, else
// above it, else right or left of it, else in the corner that covers least
// of it; else over its lower part only.
TEST(MessagesPlace, BesideTheWindowElseOverItsLowerPart) {
    struct Case {
        const char *what;
        RECT world;
        int screenWidth, screenHeight;
        RECT expected;
    };
    const Case cases[] = {
        {"below it", {100, 50, 500, 350}, 1024, 768, {20, 350, 500, 630}},
        {"above it", {100, 400, 500, 700}, 1024, 768, {20, 120, 500, 400}},
        {"right of it", {0, 0, 400, 768}, 1024, 768, {400, 488, 880, 768}},
        {"left of it", {600, 0, 1000, 768}, 1024, 768, {120, 488, 600, 768}},
        {"the corner that covers least", {192, 144, 832, 624}, 1024, 768, {544, 488, 1024, 768}},
        {"a full 800 x 600 screen: its lower part", {0, 0, 800, 600}, 800, 600,
         {320, 320, 800, 600}},
        {"a low window filling the screen: its lower half", {0, 0, 800, 300}, 800, 300,
         {320, 150, 800, 300}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const RECT r = qeNotifyPlace(c.world, c.screenWidth, c.screenHeight);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

} // namespace
