// Tests of the kit's common part: event delivery up the tree, window
// messages turned into kit events (the right button in the main frame's
// coordinates, dropped files, the socket's close, the colour messages, the
// slots), timers, the kit's start and stop, fonts by language, relative
// placement and the ID manager.
#include "frontend_fake.h"
#include "instance.h"
#include "qealloc.h"
#include "qetask.h"
#include "qewtcomp.h"
#include "qewtfont.h"
#include "qewtframe.h"
#include "qewtidmgr.h"
#include "qewtplace.h"
#include "winsock.h"
#include "scheduler_fake.h"
#include "windriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Handlers are plain function pointers without a context argument, so what they see is kept here
// at namespace scope; the fixture empties it before each test.
std::vector<std::pair<QeWTComponent *, int>> handled; // (component, code) each handler saw
// The records are copied because a posted event lives on the poster's stack. A pointer held in an
// event's argument is copied as a pointer only.
std::vector<QeWTEvent> events;                        // the events themselves
int consumeAt = -1;                                   // the kind whose handler consumes, -1 none

// Copies the event before writing the result, so a stored copy shows the result as it arrived: 0
// for the first handler of a posted event, 42 further up. The return value alone says whether the
// event is consumed; the 42 marks that a handler ran.
int recordingHandler(QeWTComponent *c, QeWTEvent *e) {
    handled.push_back({c, e->code});
    events.push_back(*e);
    e->result = 42;
    return c->kind == consumeAt ? 1 : 0;
}

// Gives each test a display, a browser window and one counted start of the kit. A test deletes the
// components it makes itself, and has to leave the start count at one, since the stop in TearDown
// is expected to be the last.
struct Kit : ::testing::Test {
    FakeFrontEnd fe;
    QeWinDisplay *display = qeWinOpenDisplay(1);
    HWND browser = qeWinCreateTopLevel(display, nullptr, "", 200, 100, nullptr);
    void SetUp() override {
        handled.clear();
        events.clear();
        consumeAt = -1;
        ASSERT_EQ(qeUFinitWT(), 0);
    }
    void TearDown() override {
        // The slots outlast a test, so a lambda set by one would otherwise still take messages in
        // the next.
        qeUFsetMessageSlotsWT(nullptr);
        EXPECT_EQ(qeUFtermWT(), 0);
        qeWinCloseDisplay(display);
    }
    // The frame is a visible child of the browser window, 200 by 100. Tests that need an instance
    // pass it as the user data; it must then live until the frame is deleted.
    QeWTFrame *frame(void *userData = nullptr) {
        QeWTFrame *f = qeUFnewChildFrameWT(nullptr, browser, 200, 100, userData);
        qeUFshowComponentWT(&f->head);
        return f;
    }
};

// The tree is frame, outer panel, inner panel, and events are raised at the innermost so that each
// level above can be seen taking part or not.
TEST_F(Kit, EventsClimbUntilConsumedAndSizingNeverReachesAFrame) {
    QeWTFrame *f = frame();
    QeWTPanel *outer = qeUFnewPanelWT(nullptr, 10, 10, nullptr);
    QeWTPanel *inner = qeUFnewPanelWT(nullptr, 10, 10, nullptr);
    qeUFsetLayoutWT(&outer->head, qeUFnewBorderLayoutWT());
    ASSERT_EQ(qeUFaddComponentWT(&f->head, &outer->head, "Center"), 0);
    ASSERT_EQ(qeUFaddComponentWT(&outer->head, &inner->head, "Center"), 0);
    for (QeWTComponent *c : {&f->head, &outer->head, &inner->head})
        qeUFsetEventHandlerWT(c, recordingHandler);

    // No kind consumes here, so the climb ends only because code 206 stops at the frame: inner,
    // then outer. The 42 is the event's result as a handler left it, which posting returns;
    // dispatching returns the consumed flag instead.
    EXPECT_EQ(qeUFpostEventWT(&inner->head, 0, QE_WT_EV_SIZING, 0), 42);
    EXPECT_EQ(handled, (std::vector<std::pair<QeWTComponent *, int>>{{&inner->head, 206},
                                                                     {&outer->head, 206}}));
    handled.clear();
    consumeAt = QE_WT_PANEL;
    QeWTEvent e{0, QE_WT_EV_TICK, 0, 0, 0, 0, 0};
    EXPECT_EQ(qeUFdispatchEventWT(&inner->head, &e), 1);
    EXPECT_EQ(handled.size(), 1u) << "the first consumer ends the climb";
    handled.clear();
    // Both panels now return 0 and the frame returns 1, which makes three handlers called and a
    // return of 1.
    consumeAt = QE_WT_FRAME;
    EXPECT_EQ(qeUFdispatchEventWT(&inner->head, &e), 1);
    EXPECT_EQ(handled.size(), 3u);
    // The panels belong to the tree once added, so deleting them here as well would free them
    // twice.
    qeUFdeleteComponentWT(&f->head); // the whole tree goes with it
}

TEST_F(Kit, WindowMessagesBecomeKitEvents) {
    QeWTFrame *f = frame();
    qeUFsetEventHandlerWT(&f->head, recordingHandler);
    HWND w = f->head.window;
    struct Case {
        unsigned message;
        WPARAM wparam;
        int code;          // 0: no event
        intptr_t argument; // the event's argument (lparam is 99)
        // A row that leaves this out sends 99, so an argument of 99 shows that lparam was passed
        // on and 0 that it was not. Menu commands need an explicit 0, because a nonzero lparam
        // names a control.
        LPARAM lparam = 99; // the second word sent
    };
    const Case cases[] = {
        {WM_TIMER, 1, QE_WT_EV_TICK, 0},
        {WM_USER + 3, 0, QE_WT_EV_OPEN_URL, 99},
        {WM_USER, 0, QE_WT_EV_USER, 99},
        {WM_USER + 1, 0, QE_WT_EV_USER1, 0},
        {WM_USER + 6, 0, QE_WT_EV_USER6, 0},
        {WM_USER + 7, 0, QE_WT_EV_USER7, 0},
        {WM_COMMAND, 7, QE_WT_EV_COMMAND, 0, 0},
        {WM_COMMAND, 0x10007, 0, 0, 0}, // a control's notification
        {WM_COMMAND, 7, 0, 0},          // a button's click names the button: no menu's
        {WM_INITMENUPOPUP, 55, QE_WT_EV_MENU_POPUP, 55},
        {WM_EXITMENULOOP, 0, QE_WT_EV_MENU_END, 0},
        {WM_USER + 2, 0, 0, 0},
    };
    // SendMessageA returns only after the window procedure has run, so the events can be checked
    // at once without pumping.
    for (const Case &c : cases) {
        events.clear();
        SendMessageA(w, c.message, c.wparam, c.lparam);
        if (c.code) {
            // This has to be an ASSERT: the lines below index the first event, which is not there
            // when the message raised none.
            ASSERT_EQ(events.size(), 1u) << c.message;
            EXPECT_EQ(events[0].code, c.code);
            EXPECT_EQ(events[0].argument, c.argument) << c.message;
        } else {
            EXPECT_TRUE(events.empty()) << c.message;
        }
    }
    // The last row of the table, WM_USER+2, raises no event, so the list is still empty and the
    // command sent next is the only entry.
    EXPECT_EQ(events.empty(), true);
    SendMessageA(w, WM_COMMAND, 7, 0);
    EXPECT_EQ(events.back().source, 7) << "a command's source is its id";
    qeUFdeleteComponentWT(&f->head);
}

// An instance record of the tests, with the frame and view windows it names.
struct TestInstance {
    QeInstance inst{};
    QeWindowRecord frameWindow{};
    QeWindowRecord viewWindow{};
    TestInstance() {
        inst.frameWindow = &frameWindow;
        inst.viewWindow = &viewWindow;
    }
};

TEST_F(Kit, TheRightButtonIsToldInTheMainFramesClientCoordinates) {
    TestInstance t;
    QeWTFrame *f = frame(&t.inst);
    // The event's argument is measured from this window, so it must be set before the click.
    t.frameWindow.hwnd = f->head.window;
    QeWTPanel *panel = qeUFnewWindowPanelWT(&f->head, 50, 40, &t.inst);
    ASSERT_NE(panel, nullptr);
    // Puts the panel's corner at 20, 30 in the frame, which makes the two coordinate systems
    // differ.
    MoveWindow(panel->head.window, 20, 30, 50, 40, 1);
    qeUFsetEventHandlerWT(&f->head, recordingHandler);
    // The panel has no handler, so the event raised there climbs to the frame's. The mouse message
    // is delivered by the pump that follows, not by this call.
    qeWinDriverMouse(panel->head.window, WM_RBUTTONDOWN, 5, 7);
    qeWinDriverPumpIdle(display, 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, QE_WT_EV_CONTEXT);
    // The position is packed with y in the high word and x in the low one: 30 + 7 = 37 and 20 + 5
    // = 25.
    EXPECT_EQ(events[0].argument, 37 * 65536 + 25);
    EXPECT_EQ(events[0].x, 5) << "the cursor in the panel's own coordinates";
    EXPECT_EQ(events[0].y, 7);
    qeUFdeleteComponentWT(&panel->head);
    qeUFdeleteComponentWT(&f->head);
}

TEST_F(Kit, OneDroppedFileIsNamedAndOthersRaiseNothing) {
    TestInstance t;
    QeWTFrame *f = frame(&t.inst);
    DragAcceptFiles(f->head.window, 1);
    qeUFsetEventHandlerWT(&f->head, recordingHandler);
    qeWinDriverDrop(f->head.window, 5, 5, {"/w/a.wrl", "/w/b.wrl"});
    qeWinDriverPumpIdle(display, 0);
    EXPECT_TRUE(events.empty()) << "two files";
    qeWinDriverDrop(f->head.window, 5, 5, {"/w/b.wrl"});
    qeWinDriverPumpIdle(display, 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, QE_WT_EV_DROP_FILE);
    EXPECT_STREQ(reinterpret_cast<const char *>(events[0].argument), "/w/b.wrl");
    // Saved before the list is cleared, to show below that a refused drop leaves the earlier name
    // readable at the same place.
    const char *kept = reinterpret_cast<const char *>(events[0].argument);

    // A name too long to hold whole is refused, not cut.
    events.clear();
    // One slash and 299 letters make 300 characters, more than the 260 of QE_WT_DROP_NAME_MAX.
    const std::string longName = "/" + std::string(299, 'x');
    qeWinDriverDrop(f->head.window, 5, 5, {longName});
    qeWinDriverPumpIdle(display, 0);
    EXPECT_TRUE(events.empty());
    EXPECT_STREQ(kept, "/w/b.wrl") << "the name before stays";
    EXPECT_NE(fe.lastLog().find("300 characters"), std::string::npos) << fe.lastLog();
    qeUFdeleteComponentWT(&f->head);
}

// Two close messages and one read message for the same socket value, 7, must leave a single
// request in the instance's queue. Nothing here runs that request; only the queue is counted.
TEST_F(Kit, SocketMessagesAreQueuedOnceForTheTaskThread) {
    SchedulerRun run{qeTestJavaWorkers};
    QeInstance *inst = run.newInstance();
    QeWTFrame *f = frame(inst);
    for (int i = 0; i < 2; ++i)
        SendMessageA(f->head.window, QE_WM_SOCKET_EVENT, 7, QE_FD_CLOSE);
    SendMessageA(f->head.window, QE_WM_SOCKET_EVENT, 7, QE_FD_READ); // joins the same request
    EXPECT_EQ(qeTaskQueueCount(inst, QE_TASK_SOCKET), 1);
    EXPECT_EQ(qeTaskQueueCount(inst, -1), 1);
    qeUFdeleteComponentWT(&f->head);
}

// The slots are plain function pointers, so their lambdas can't capture locals and write to these
// two instead.
COLORREF blinked = 0;
std::vector<WPARAM> keys;

TEST_F(Kit, ColourMessagesShareOneBrushAndTheSlotsTakeTheirMessages) {
    TestInstance t;
    QeWTFrame *f = frame(&t.inst);
    HWND w = f->head.window;
    QeDC *dc = GetDC(w);
    const LRESULT first = SendMessageA(w, WM_CTLCOLORSTATIC, WPARAM(dc), 0);
    // The same handle for both messages shows that a brush is shared rather than made for each
    // message, which would leak one per repaint.
    EXPECT_EQ(SendMessageA(w, WM_CTLCOLOREDIT, WPARAM(dc), 0), first) << "no brush a message";
    EXPECT_EQ(reinterpret_cast<HBRUSH>(first), qeUFgetBlackBrushWT());
    // SetTextColor returns the colour it replaces, so this reads what the message handling had set
    // in the context.
    EXPECT_EQ(SetTextColor(dc, 0), 0xFFFFFFu) << "white text";
    ReleaseDC(w, dc);

    // A scroll bar's message goes back to the bar, never round to the sender.
    QeWTPanel *bar = qeUFnewWindowPanelWT(&f->head, 10, 10, nullptr);
    // The bar's message is queued to the bar's window, not handled on the spot, so the queue
    // counts show where it went. The second message names the frame itself as the bar; sending
    // that back would make the frame message itself without end.
    SendMessageA(w, WM_VSCROLL, 1, reinterpret_cast<LPARAM>(bar->head.window));
    SendMessageA(w, WM_VSCROLL, 1, reinterpret_cast<LPARAM>(w));
    EXPECT_EQ(qeWinQueuedCount(display, bar->head.window, WM_VSCROLL), 1);
    EXPECT_EQ(qeWinQueuedCount(display, w, WM_VSCROLL), 0);

    // Members left null are not taken over, so only the blink and key slots change.
    QeWTMessageSlots slots{};
    slots.startBlink = [](QeInstance *, COLORREF c) { blinked = c; };
    slots.key = [](QeInstance *, unsigned, WPARAM vk, LPARAM) { keys.push_back(vk); };
    qeUFsetMessageSlotsWT(&slots);
    SendMessageA(w, QE_WM_BLINK, 0, 0x0000FF);
    EXPECT_EQ(blinked, 0x0000FFu);
    keys.clear();
    LRESULT r = 0;
    // Called directly rather than through SendMessageA, because only the direct call tells handled
    // (1) from left to DefWindowProcA (0).
    EXPECT_EQ(qeUFdefaultMessageWT(w, WM_KEYDOWN, 38, 0, &r), 0) << "no world: not handled";
    t.inst.currentWorld = reinterpret_cast<QeWorld *>(&t); // any world will do
    // Keys go to the slot only with a world and a view of some size; the frame's own window, 200
    // by 100, serves as that view.
    t.viewWindow.hwnd = w;
    EXPECT_EQ(qeUFdefaultMessageWT(w, WM_KEYDOWN, 38, 0, &r), 1);
    EXPECT_EQ(keys, std::vector<WPARAM>{38});
    qeUFdeleteComponentWT(&bar->head);
    qeUFdeleteComponentWT(&f->head);
}

TEST_F(Kit, TimersGoOnTheNearestWindow) {
    QeWTFrame *f = frame();
    QeWTPanel *panel = qeUFnewPanelWT(nullptr, 0, 0, nullptr);
    qeUFaddComponentWT(&f->head, &panel->head, "Center");
    // The panel has no window, so the timer starts on the frame's window while the id is recorded
    // in the panel. It must therefore be killed through the panel.
    EXPECT_EQ(qeUFsetTimerWT(&panel->head, 1, 20), 1);
    qeUFsetEventHandlerWT(&f->head, recordingHandler);
    qeWinPump(display, 20);
    EXPECT_EQ(handled.size(), 1u) << "the frame's window ticks";
    qeUFkillTimerWT(&panel->head);
    EXPECT_EQ(panel->head.timerId, 0u);
    // At a period of 20 ms, 40 ms would bring two more ticks if the timer were still running.
    qeWinPump(display, 40);
    EXPECT_EQ(handled.size(), 1u);
    qeUFdeleteComponentWT(&f->head);
}

// Raising brings a window over its siblings; placing one behind another puts
// it under that one. The pointer finds what is on top.
TEST_F(Kit, RaisingAndPlacingBehindOrderOverlappingWindows) {
    int mine = 0;
    QeWTFrame *a = frame(&mine), *b = frame();
    EXPECT_EQ(qeUFgetUserDataWT(&a->head), &mine);
    EXPECT_EQ(qeUFgetUserDataWT(&b->head), nullptr);
    EXPECT_EQ(qeUFgetUserDataWT(nullptr), nullptr);
    // Client point 10, 10 lies inside both frames, and WindowFromPoint wants it in screen
    // coordinates.
    POINT p{10, 10};
    ClientToScreen(a->head.window, &p);
    struct Step {
        const char *what;
        void (*act)(QeWTFrame *a, QeWTFrame *b);
        bool aOnTop; // after it
    } steps[] = {
        {"raise a", [](QeWTFrame *a, QeWTFrame *) { qeUFraiseComponentWT(&a->head); }, true},
        {"a behind b", [](QeWTFrame *a, QeWTFrame *b) { qeUFplaceBehindWT(&b->head, &a->head); }, false},
        {"raise a again", [](QeWTFrame *a, QeWTFrame *) { qeUFraiseComponentWT(&a->head); }, true},
        {"b behind a", [](QeWTFrame *a, QeWTFrame *b) { qeUFplaceBehindWT(&a->head, &b->head); }, true},
        {"raise b", [](QeWTFrame *, QeWTFrame *b) { qeUFraiseComponentWT(&b->head); }, false},
    };
    for (const Step &s : steps) {
        s.act(a, b);
        EXPECT_EQ(WindowFromPoint(p), s.aOnTop ? a->head.window : b->head.window) << s.what;
    }
    qeUFdeleteComponentWT(&b->head);
    qeUFdeleteComponentWT(&a->head);
}

TEST_F(Kit, StartsAreCountedAndAnUnmatchedStopIsReported) {
    // SetUp has counted the first start, so this is the second: the next stop leaves 1 with the ID
    // manager still there, and the one after it leaves 0 and releases it.
    EXPECT_EQ(qeUFinitWT(), 0);
    EXPECT_EQ(qeUFtermWT(), 1);
    EXPECT_NE(qeUFgetIdManagerWT(), nullptr);
    EXPECT_EQ(qeUFtermWT(), 0);
    EXPECT_EQ(qeUFgetIdManagerWT(), nullptr);
    for (const char *name :
         {qeWTFrameClass, qeWTPanelClass, qeWTLogWindowClass, qeWTImageButtonClass,
          qeWT3DWindowClass, qeWTMessageClass, qeWTRadarClass, qeWTLineClass}) {
        WNDCLASSA again{name, DefWindowProcA};
        EXPECT_EQ(RegisterClassA(&again), 0) << name << ": the last stop unregisters it";
        UnregisterClassA(name);
    }
    // A stop without a start reports and returns 0. It must not push the count below zero, or the
    // start that follows would not count as a first one.
    EXPECT_EQ(qeUFtermWT(), 0);
    EXPECT_EQ(fe.lastLog(), "qeUFinitWT(): ID Manager has none");
    EXPECT_EQ(qeUFinitWT(), 0); // for TearDown
}

TEST_F(Kit, FontsFollowTheLanguageAndFallBackToTheSecondFaceThenTheSystem) {
    QeWTFrame *f = frame();
    // Reads the face back from a device context, which gives the face really in use rather than
    // the name that was asked for.
    auto faceOf = [&](HFONT font) {
        QeDC *dc = GetDC(f->head.window);
        SelectObject(dc, font);
        char face[LF_FACESIZE];
        GetTextFaceA(dc, sizeof face, face);
        ReleaseDC(f->head.window, dc);
        return std::string(face);
    };
    const char *const gothic = "\x82\x6c\x82\x72 \x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";
    struct Case {
        const char *language; // LC_ALL
        const char *hidden;   // a face taken away, or null
        const char *second;   // the second face
        std::string reads;    // the face made
    };
    // The first face is asked for in each row. Under "C" the second face is made although nothing
    // is hidden; under Japanese the second is used once the first is hidden, and "System" when the
    // second is missing too.
    const Case cases[] = {
        {"C", nullptr, "Arial", "Arial"},
        {"ja_JP.UTF-8", "ＭＳ Ｐゴシック", "Arial", "Arial"},
        {"ja_JP.UTF-8", "ＭＳ Ｐゴシック", "No Such Face", "System"},
        {"C", nullptr, "No Such Face", "System"},
    };
    qeWinDriverSetCodePage(932);
    for (const Case &c : cases) {
        setenv("LC_ALL", c.language, 1);
        // Hidden faces, the code page and LC_ALL are settings outside the fixture, so each is put
        // back after use, or later rows and tests would see it.
        if (c.hidden) qeWinDriverHideFace(c.hidden, 1);
        HFONT font = nullptr;
        ASSERT_EQ(qeUFcreateFontWT(f->head.window, &font, gothic, c.second, 12, 0), 0);
        EXPECT_EQ(faceOf(font), c.reads) << c.language << " " << c.second;
        // A font from qeUFcreateFontWT belongs to the caller, while one set with qeUFsetFontWT
        // below belongs to the component.
        DeleteObject(font);
        if (c.hidden) qeWinDriverHideFace(c.hidden, 0);
    }
    qeWinDriverSetCodePage(1252);
    unsetenv("LC_ALL");
    // Success is 1 here but 0 from qeUFcreateFontWT above.
    EXPECT_EQ(qeUFsetFontWT(&f->head, 14, 0, nullptr, "Arial"), 1);
    EXPECT_EQ(faceOf(qeUFgetFontWT(&f->head)), "Arial");
    qeUFdeleteComponentWT(&f->head); // deletes its font (the leak check sees to it)
}

LRESULT plainProc(HWND h, unsigned m, WPARAM w, LPARAM l) {
    return DefWindowProcA(h, m, w, l);
}

TEST_F(Kit, WindowsArePlacedBySideNamesWithinTheScreen) {
    WNDCLASSA cls{"Placed", plainProc};
    RegisterClassA(&cls);
    auto topLevel = [](int x, int y, int w, int h) {
        // The record comes from the kit's allocator because qeUFdeleteComponentWT frees it at the
        // end.
        auto *c = qeNew<QeWTComponent>();
        qeUFinitComponentWT(c, nullptr, x, y, w, h, nullptr);
        c->kind = QE_WT_LINE; // any kind with a window of its own
        c->window = CreateWindowExA(0, "Placed", "", WS_VISIBLE, x, y, w, h, nullptr, nullptr);
        return c;
    };
    QeWTComponent *ref = topLevel(100, 50, 200, 100); // L 100, T 50, R 300, B 150
    QeWTComponent *c = topLevel(0, 0, 40, 20);
    struct Case {
        const char *side;
        int x, y; // where it goes, with dx 1 and dy 2
    };
    // The reference spans 100 to 300 by 50 to 150 and the moved window is 40 by 20.
    // "RightTopInside" gives 300 - 40 + 1 = 261 and 50 + 2 = 52; "RightBottomInside" gives 150 -
    // 20 + 2 = 132 down. "RightOutside" and "BottomOutside" name no second side and land past the
    // bottom right corner, at 300, 150.
    const Case cases[] = {
        {"RightTopInside", 261, 52},     {"RightBottomInside", 261, 132},
        {"RightTopOutside", 301, 52},    {"RightBottomOutside", 301, 132},
        {"BottomLeftOutside", 101, 152}, {"BottomRightOutside", 261, 152},
        {"RightOutside", 301, 154},      {"BottomOutside", 302, 152},
    };
    for (const Case &k : cases) {
        qeUFplaceRelativeWT(ref, c, k.side, 1, 2);
        RECT r{};
        GetWindowRect(c->window, &r);
        EXPECT_EQ(r.left, k.x) << k.side;
        EXPECT_EQ(r.top, k.y) << k.side;
        EXPECT_EQ(r.right - r.left, 40) << "never sized";
    }
    RECT before{}, after{};
    GetWindowRect(c->window, &before);
    // An unknown side name leaves the window where it was.
    qeUFplaceRelativeWT(ref, c, "Nowhere", 0, 0);
    GetWindowRect(c->window, &after);
    EXPECT_EQ(after.left, before.left);

    // Next to a window at the screen's right edge: wholly within the screen;
    // beside it, the side that covers none of it.
    const int sw = GetSystemMetrics(SM_CXSCREEN);
    MoveWindow(ref->window, sw - 200, 50, 200, 100, 1);
    qeUFplaceRelativeWT(ref, c, "RightOutside", 0, 0);
    GetWindowRect(c->window, &after);
    // The outside place would start at sw, off the screen, so the window is pulled back by its own
    // width of 40 and then covers part of the reference.
    EXPECT_EQ(after.left, sw - 40);
    // Pulled back, the right side would cover the reference; the left side has room, from sw - 240
    // to sw - 200, so the second name is chosen and returned.
    EXPECT_STREQ(qeUFplaceBesideWT(ref, c, {"RightTopOutside", "LeftTopOutside"}),
                 "LeftTopOutside");
    GetWindowRect(c->window, &after);
    EXPECT_EQ(after.right, sw - 200);
    EXPECT_EQ(after.top, 50);
    MoveWindow(ref->window, 0, 50, sw, 100, 1); // as wide as the screen: the least covered
    EXPECT_STREQ(qeUFplaceBesideWT(ref, c, {"RightTopOutside", "BottomLeftOutside"}),
                 "BottomLeftOutside");
    EXPECT_EQ(qeUFplaceBesideWT(ref, c, {"Nowhere"}), nullptr);
    // A window docked at the side is passed on the side's way: past it at
    // the right; at the bottom of the screen, above the reference.
    QeWTComponent *docked = topLevel(300, 50, 50, 100);
    MoveWindow(ref->window, 100, 50, 200, 100, 1);
    // The docked window fills 300 to 350 right beside the reference, so the place moves on from
    // 300 to 350.
    EXPECT_STREQ(qeUFplaceBesideWT(ref, c, {"RightTopOutside"}, {docked}), "RightTopOutside");
    GetWindowRect(c->window, &after);
    EXPECT_EQ(after.left, 350);
    EXPECT_EQ(after.top, 50);
    const int sh = GetSystemMetrics(SM_CYSCREEN);
    MoveWindow(ref->window, 100, sh - 100, 200, 100, 1);
    MoveWindow(docked->window, 100, sh - 130, 200, 30, 1); // standing on it
    // The reference ends at the screen's bottom, so nothing fits below it. Above it the docked
    // window takes sh - 130 to sh - 100, and the moved window's bottom edge comes to rest on its
    // top, at sh - 130.
    EXPECT_STREQ(qeUFplaceBesideWT(ref, c, {"BottomLeftOutside", "TopLeftOutside"}, {docked}),
                 "TopLeftOutside");
    GetWindowRect(c->window, &after);
    EXPECT_EQ(after.left, 100);
    EXPECT_EQ(after.bottom, sh - 130);
    qeUFdeleteComponentWT(docked);
    // Without a reference the sides are those of the screen.
    qeUFplaceRelativeWT(nullptr, c, "RightBottomInside", 0, 0);
    GetWindowRect(c->window, &after);
    EXPECT_EQ(after.left, sw - 40);
    EXPECT_EQ(after.top, GetSystemMetrics(SM_CYSCREEN) - 20);

    MoveWindow(ref->window, 100, 50, 200, 100, 1);
    MoveWindow(c->window, 320, 60, 40, 20, 1); // Q: 320, 60, 360, 80
    struct Offset {
        const char *side;
        int dx, dy;
    };
    // With the reference at 100, 50, 300, 150, the offset runs from the named side to the facing
    // edge of Q. Right: 320 - 300 = 20; Left: 360 - 100 = 260; Top: 80 - 50 = 30; Bottom: 60 - 150
    // = -90. The other axis compares left with left or top with top.
    const Offset offsets[] = {
        {"Right", 20, 10}, {"Left", 260, 10}, {"Top", 220, 30}, {"Bottom", 220, -90}};
    for (const Offset &o : offsets) {
        int dx = 0, dy = 0;
        EXPECT_EQ(qeUFgetRelativeOffsetWT(ref, c, o.side, &dx, &dy), 1);
        EXPECT_EQ(dx, o.dx) << o.side;
        EXPECT_EQ(dy, o.dy) << o.side;
    }
    int dx = 0, dy = 0;
    EXPECT_EQ(qeUFgetRelativeOffsetWT(ref, c, "Middle", &dx, &dy), 0);

    qeUFsizeRelativeWT(ref, c, 40, 0);
    GetWindowRect(c->window, &after);
    EXPECT_EQ(after.right - after.left, 80);
    EXPECT_EQ(after.bottom - after.top, 20) << "0 keeps the height";
    EXPECT_EQ(after.left, 320) << "not moved";
    qeUFdeleteComponentWT(c);
    qeUFdeleteComponentWT(ref);
    // A class can be unregistered only after its windows are gone, so this follows the deletes.
    UnregisterClassA("Placed");
}

TEST(IdManager, IdsStartAt100AndFreedOnesAreReusedLowestFirst) {
    QeWTIdManager *m = qeUFnewIdManagerRecordWT();
    int objects[60];
    // Ids follow the order of asking, not the addresses; the objects are asked for out of address
    // order so that the sorted index checked below can't come about by itself.
    EXPECT_EQ(qeUFgetIdWT(m, &objects[2]), 100);
    EXPECT_EQ(qeUFgetIdWT(m, &objects[0]), 101);
    EXPECT_EQ(qeUFgetIdWT(m, &objects[1]), 102);
    EXPECT_EQ(qeUFgetIdWT(m, &objects[0]), 101) << "an object keeps its id";
    qeUFreleaseIdWT(m, &objects[0]);
    // 101 was freed and is lower than 103, the next unused id, so the new object gets it.
    EXPECT_EQ(qeUFgetIdWT(m, &objects[5]), 101);
    EXPECT_EQ(m->count, 3);
    // The index is kept in ascending order of object address. The last entry is compared with
    // UINTPTR_MAX so that the loop doesn't read past the three in use.
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(reinterpret_cast<uintptr_t>(m->index[i]->object),
                  i < 2 ? reinterpret_cast<uintptr_t>(m->index[i + 1]->object) : UINTPTR_MAX);
    // Ids start at 100, so 0 can stand for "no id".
    EXPECT_EQ(qeUFgetIdWT(nullptr, &objects[0]), 0);
    qeUFdeleteIdManagerWT(m);
}

TEST(IdManager, TheFiftyFirstGrowsItAndAFailedGrowthKeepsEveryId) {
    for (bool fail : {false, true}) {
        QeWTIdManager *m = qeUFnewIdManagerRecordWT();
        int objects[51];
        // 7 and 50 share no factor, so i * 7 % 50 meets each of the 50 objects once, in the
        // scattered order 0, 7, 14 up to 49, then 6, 13 and on. This makes insertions land in the
        // middle of the index.
        for (int i = 0; i < 50; ++i)
            ASSERT_EQ(qeUFgetIdWT(m, &objects[(i * 7) % 50]), 100 + i);
        EXPECT_EQ(m->capacity, 50);
        // Armed only now, when the manager is full, so that the failure hits the allocation that
        // growing needs.
        if (fail) qeFailAllocationAfter(1);
        EXPECT_EQ(qeUFgetIdWT(m, &objects[50]), fail ? 0 : 150);
        // Disarmed at once, so that no later allocation fails.
        qeFailAllocationAfter(0);
        EXPECT_EQ(m->capacity, fail ? 50 : 60);
        // Known objects must get their old ids both after the growth to 60 and after the failed
        // one, where the manager is still full at 50.
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(qeUFgetIdWT(m, &objects[(i * 7) % 50]), 100 + i) << "id " << 100 + i;
        qeUFdeleteIdManagerWT(m);
    }
}

} // namespace
