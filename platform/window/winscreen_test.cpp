// Tests of the window layer on a screen: SDL's dummy video driver, which
// writes every picture it is shown to a BMP file when asked to. They see what
// goes to the screen and when, the user's resize, close and expose, and the
// fallback to headless when the screen refuses. On an X server of their own
// (Xvfb, driven by xdotool, when both are there) they see a person's pointer.
#include "window.h"
#include "winxvfb_fake.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

COLORREF paintColour = 0x0000FF; // what the painting class fills itself with (red)
std::vector<LPARAM> sizes;       // WM_SIZE words the top-level window heard
std::vector<POINT> pointer;      // where its mouse messages put the pointer, client pixels

LRESULT paintingProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_SIZE) sizes.push_back(lparam);
    if (message == WM_LBUTTONDOWN || message == WM_MOUSEMOVE)
        pointer.push_back({int16_t(lparam & 0xFFFF), int16_t(lparam >> 16 & 0xFFFF)});
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        QeDC *dc = BeginPaint(hwnd, &ps);
        FillRect(dc, &ps.rcPaint, paintColour);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// One picture the screen was shown.
struct Frame {
    int width = 0, height = 0; // its size
    uint32_t centre = 0;       // 0x00RRGGBB of its middle pixel
    bool operator==(const Frame &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Frame &f) {
    return out << f.width << "x" << f.height << " centre " << std::hex << f.centre << std::dec;
}

// A display on the dummy screen, in a folder of its own where the frames land.
struct Screen : ::testing::Test {
    fs::path folder, home;
    QeWinDisplay *display = nullptr;
    HWND top = nullptr;
    size_t framesSeen = 0; // frames taken by the last call of newFrames

    void SetUp() override {
        char name[] = "/tmp/winscreenXXXXXX";
        folder = mkdtemp(name);
        home = fs::current_path();
        fs::current_path(folder);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_VIDEO_DUMMY_SAVE_FRAMES", "1", 1);
        sizes.clear();
        pointer.clear();
        paintColour = 0x0000FF;
        WNDCLASSA cls{"Painting", paintingProc};
        ASSERT_EQ(RegisterClassA(&cls), 0);
        const char *why = nullptr;
        display = qeWinOpenDisplay(0, &why);
        ASSERT_EQ(qeWinHasScreen(display), 1) << (why ? why : "");
        top = qeWinCreateTopLevel(display, "Painting", "test", 64, 48, nullptr);
        ASSERT_EQ(qeWinOnScreen(top), 1);
    }
    void TearDown() override {
        qeWinCloseDisplay(display);
        UnregisterClassA("Painting");
        fs::current_path(home);
        fs::remove_all(folder);
    }
    // The frames shown since the last call, oldest first.
    std::vector<Frame> newFrames() {
        std::vector<std::string> files;
        for (const auto &e : fs::directory_iterator(folder))
            files.push_back(e.path().string());
        std::sort(files.begin(), files.end());
        std::vector<Frame> out;
        for (size_t i = framesSeen; i < files.size(); ++i) {
            SDL_Surface *s = SDL_LoadBMP(files[i].c_str());
            if (!s) continue;
            SDL_Surface *rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB888, 0);
            SDL_FreeSurface(s);
            if (!rgb) continue;
            const auto *row =
                static_cast<const uint8_t *>(rgb->pixels) + size_t(rgb->h / 2) * rgb->pitch;
            out.push_back(
                {rgb->w, rgb->h, reinterpret_cast<const uint32_t *>(row)[rgb->w / 2] & 0xFFFFFF});
            SDL_FreeSurface(rgb);
        }
        framesSeen = files.size();
        return out;
    }
    // The one frame shown since the last look (a failure when not one).
    Frame oneNewFrame() {
        std::vector<Frame> frames = newFrames();
        EXPECT_EQ(frames.size(), 1u);
        return frames.empty() ? Frame{} : frames.back();
    }
    // The SDL window of the top-level window: the dummy driver numbers its
    // windows from 1.
    SDL_Window *sdlWindow() { return SDL_GetWindowFromID(1); }
    void pushWindowEvent(uint8_t event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        e.window.windowID = SDL_GetWindowID(sdlWindow());
        SDL_PushEvent(&e);
    }
};

TEST_F(Screen, AChangedPictureIsShownOnceAndAgainWhenExposed) {
    qeWinPump(display, 0);
    EXPECT_EQ(oneNewFrame(), (Frame{64, 48, 0xFF0000})) << "its own colours: red stays red";

    qeWinPump(display, 20);
    EXPECT_TRUE(newFrames().empty()) << "an unchanged picture is not shown again";

    paintColour = 0xFF0000; // blue
    InvalidateRect(top, nullptr, 1);
    qeWinPump(display, 40);
    EXPECT_EQ(oneNewFrame(), (Frame{64, 48, 0x0000FF})) << "every paint is shown";

    pushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    qeWinPump(display, 60);
    EXPECT_EQ(oneNewFrame(), (Frame{64, 48, 0x0000FF})) << "exposed: shown again, unpainted";
}

TEST_F(Screen, TheUsersResizeSizesThePixelsTellsWmSizeAndRepaints) {
    qeWinPump(display, 0);
    newFrames();
    SDL_SetWindowSize(sdlWindow(), 800, 600); // as the display reports a user's resize
    qeWinPump(display, 20);
    EXPECT_EQ(sizes, std::vector<LPARAM>{(600 << 16) | 800});
    int w = 0, h = 0;
    ASSERT_NE(qeWinPixels(top, &w, &h), nullptr);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(oneNewFrame(), (Frame{800, 600, 0xFF0000})) << "painted anew at the new size";
}

TEST_F(Screen, TheUsersCloseIsNotedForTheHost) {
    HWND plain = qeWinCreateTopLevel(display, nullptr, "plain", 32, 32, nullptr);
    ASSERT_EQ(qeWinOnScreen(plain), 1);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    e.window.windowID = SDL_GetWindowID(SDL_GetWindowFromID(2));
    SDL_PushEvent(&e);
    qeWinPump(display, 0);
    EXPECT_EQ(qeWinCloseRequested(plain), 1);
    EXPECT_EQ(IsWindow(plain), 1) << "the host decides when its window goes";
    EXPECT_EQ(qeWinCloseRequested(top), 0);
}

void pushMouse(uint32_t type, uint32_t windowId, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.windowID = windowId;
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.windowID = windowId;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}

// The screen's mouse events come relative to an SDL window, during a drag
// sometimes to another one than the window pressed (the one that holds the
// pointer grab). The layer knows where each window really stands, where the
// display put it and wherever the user moves it, so the pointer reaches the
// window at the point it is over.
TEST_F(Screen, ThePointerMeetsTheWindowWhereTheScreenShowsIt) {
    HWND other = qeWinCreateTopLevel(display, nullptr, "other", 32, 32, nullptr);
    ASSERT_EQ(qeWinOnScreen(other), 1);
    MoveWindow(other, 700, 500, 32, 32, 1);
    qeWinPump(display, 0);
    int ox = 0, oy = 0, tx = 0, ty = 0;
    SDL_GetWindowPosition(SDL_GetWindowFromID(2), &ox, &oy);
    EXPECT_EQ(ox, 700) << "the layer moves the window on the screen";
    EXPECT_EQ(oy, 500);
    SDL_GetWindowPosition(sdlWindow(), &tx, &ty);
    ASSERT_NE(tx, 0) << "made at no place of its own: the display centres it";
    RECT r{};
    GetWindowRect(top, &r);
    EXPECT_EQ(r.left, tx);
    EXPECT_EQ(r.top, ty);

    const uint32_t topId = SDL_GetWindowID(sdlWindow()), otherId = 2;
    pushMouse(SDL_MOUSEBUTTONDOWN, topId, 10, 20);
    qeWinPump(display, 20);
    SetCapture(top);
    pushMouse(SDL_MOUSEMOTION, otherId, tx + 12 - ox, ty + 5 - oy);
    qeWinPump(display, 40);
    SDL_Event moved{}; // the display tells of the user's move
    moved.type = SDL_WINDOWEVENT;
    moved.window.event = SDL_WINDOWEVENT_MOVED;
    moved.window.windowID = topId;
    moved.window.data1 = 100;
    moved.window.data2 = 60;
    SDL_PushEvent(&moved);
    qeWinPump(display, 60);
    pushMouse(SDL_MOUSEMOTION, otherId, 100 + 30 - ox, 60 + 7 - oy);
    qeWinPump(display, 80);
    ASSERT_EQ(pointer.size(), 3u);
    EXPECT_EQ(pointer[0].x, 10);
    EXPECT_EQ(pointer[0].y, 20);
    EXPECT_EQ(pointer[1].x, 12) << "the drag's move, told by the other window";
    EXPECT_EQ(pointer[1].y, 5);
    EXPECT_EQ(pointer[2].x, 30) << "after the user moved the window";
    EXPECT_EQ(pointer[2].y, 7);
    ReleaseCapture();
}

TEST(ScreenRefused, AScreenThatCannotStartLeavesAHeadlessDisplayThatSaysWhy) {
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    const char *why = nullptr;
    QeWinDisplay *display = qeWinOpenDisplay(0, &why);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(qeWinHasScreen(display), 0);
    ASSERT_NE(why, nullptr);
    EXPECT_STRNE(why, "");
    EXPECT_STREQ(qeWinNoScreenReason(display), why);
    HWND top = qeWinCreateTopLevel(display, nullptr, "t", 16, 16, nullptr);
    ASSERT_NE(top, nullptr) << "the window is made all the same, headless";
    EXPECT_EQ(qeWinOnScreen(top), 0);
    EXPECT_NE(qeWinPixels(top, nullptr, nullptr), nullptr);
    qeWinPump(display, 0);
    qeWinCloseDisplay(display);
}

// ---- a person's pointer on an X server ----

struct Heard {
    unsigned message; // a mouse message
    int x, y;         // at this client point
    bool operator==(const Heard &) const = default;
};
std::ostream &operator<<(std::ostream &out, const Heard &h) {
    return out << std::hex << h.message << std::dec << " at " << h.x << "," << h.y;
}
std::vector<Heard> heard;     // the mouse messages the pointing window heard
std::vector<HWND> movesHeard; // the pointing windows told of a move on the screen (WM_MOVE)

LRESULT pointingProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP)
        heard.push_back({message, int16_t(lparam & 0xFFFF), int16_t(lparam >> 16 & 0xFFFF)});
    if (message == WM_MOVE) movesHeard.push_back(hwnd);
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// An X server of the test's own (Xvfb), the window layer's screen on it.
struct XScreen : ::testing::Test {
    pid_t server = 0;
    std::string was; // DISPLAY before
    QeWinDisplay *display = nullptr;

    void SetUp() override {
        if (!qeXvfbUsable())
            GTEST_SKIP() << "Xvfb or xdotool is missing (tools/deps.sh installs them)";
        std::string number;
        server = qeXvfbStart(&number);
        ASSERT_NE(server, 0) << "Xvfb did not start";
        if (const char *d = std::getenv("DISPLAY")) was = d;
        setenv("DISPLAY", number.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        heard.clear();
        movesHeard.clear();
        WNDCLASSA cls{"Pointing", pointingProc};
        ASSERT_EQ(RegisterClassA(&cls), 0);
        display = qeWinOpenDisplay(0, nullptr);
        ASSERT_EQ(qeWinHasScreen(display), 1);
    }
    void TearDown() override {
        if (display) qeWinCloseDisplay(display);
        UnregisterClassA("Pointing");
        qeXvfbStop(server);
        if (was.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", was.c_str(), 1);
    }
    // Runs xdotool with the arguments to its end: its input is with the
    // server then, waiting for the next pump.
    void xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        int status = -1;
        if (pid_t pid = qeXvfbSpawnQuietly(std::move(args), environ)) waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Pumps for a while, long enough for the server's answers to come.
    void settle() {
        for (int i = 0; i < 20; ++i) {
            qeWinPump(display, 0);
            usleep(10000);
        }
    }
};

// The X window of the top-level window SDL numbers id.
std::string xWindowOf(uint32_t id) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_Window *w = SDL_GetWindowFromID(id);
    if (!w || !SDL_GetWindowWMInfo(w, &info)) return "";
    return std::to_string(info.info.x11.window);
}

// A window that takes the keyboard just before a press (another window had
// it: a message window that showed itself, say) hears the press, the drag's
// moves and the release, where each was, however soon the press follows.
TEST_F(XScreen, APressThatComesWithTheKeyboardIsNotLost) {
    HWND top = qeWinCreateTopLevel(display, "Pointing", "pointing", 200, 150, nullptr);
    HWND other = qeWinCreateTopLevel(display, nullptr, "other", 50, 50, nullptr);
    ASSERT_EQ(qeWinOnScreen(top) + qeWinOnScreen(other), 2);
    MoveWindow(other, 700, 600, 50, 50, 1); // shown last: it has the keyboard
    settle();
    RECT r{};
    GetWindowRect(top, &r);
    const std::string topWindow = xWindowOf(1);
    ASSERT_FALSE(topWindow.empty());
    auto at = [&](int x, int y) {
        return std::vector<std::string>{"mousemove", std::to_string(r.left + x),
                                        std::to_string(r.top + y)};
    };
    std::vector<std::string> steps{"windowfocus", topWindow};
    for (const auto &part :
         {at(20, 20), {"mousedown", "1"}, at(60, 50), at(100, 80), {"mouseup", "1"}})
        steps.insert(steps.end(), part.begin(), part.end());
    xdotool(steps);
    heard.clear();
    settle();
    const std::vector<Heard> expected = {{WM_MOUSEMOVE, 20, 20},
                                         {WM_LBUTTONDOWN, 20, 20},
                                         {WM_MOUSEMOVE, 60, 50},
                                         {WM_MOUSEMOVE, 100, 80},
                                         {WM_LBUTTONUP, 100, 80}};
    EXPECT_EQ(heard, expected);
}

// Wherever the user moves a window, the layer knows its new place: the
// screen's corner too, where SDL saw no move when it was the window's first.
TEST_F(XScreen, AWindowMovedByTheUserIsWhereTheScreenShowsIt) {
    HWND top = qeWinCreateTopLevel(display, "Pointing", "moved", 200, 150, nullptr);
    ASSERT_EQ(qeWinOnScreen(top), 1);
    settle();
    const std::string window = xWindowOf(1);
    ASSERT_FALSE(window.empty());
    for (const POINT to : {POINT{0, 0}, POINT{120, 80}, POINT{0, 0}}) {
        xdotool({"windowmove", window, std::to_string(to.x), std::to_string(to.y)});
        settle();
        RECT r{};
        GetWindowRect(top, &r);
        EXPECT_EQ(r.left, to.x) << "moved to " << to.x << "," << to.y;
        EXPECT_EQ(r.top, to.y) << "moved to " << to.x << "," << to.y;
    }
}

// The X errors that reached the process's handler (the one in force when
// a window of the other copy of the layer is refused).
int xErrors = 0;
int countXError(Display *, XErrorEvent *) {
    ++xErrors;
    return 0;
}

// A window placed by the screen and gone before the notice of its place is
// read causes no X error: the notice places nothing.
TEST_F(XScreen, ANoticeOfAWindowAlreadyGoneIsNoError) {
    HWND top = qeWinCreateTopLevel(display, "Pointing", "going", 200, 150, nullptr);
    ASSERT_EQ(qeWinOnScreen(top), 1);
    settle();
    const std::string window = xWindowOf(1);
    ASSERT_FALSE(window.empty());
    xdotool({"windowmove", window, "120", "80"});
    const XErrorHandler was = XSetErrorHandler(countXError);
    xErrors = 0;
    DestroyWindow(top);
    settle();
    XSetErrorHandler(was);
    EXPECT_EQ(xErrors, 0);
}

// The screen's stacking and ours agree. A window the user raised over
// another (as a window manager does on a click) takes the clicks where it
// shows, not the window hidden behind it; a window the program puts on top
// comes over the other on the screen too.
TEST_F(XScreen, TheWindowShownOnTopIsTheOneThePointerMeets) {
    HWND below = qeWinCreateTopLevel(display, "Pointing", "below", 200, 150, nullptr);
    HWND above = qeWinCreateTopLevel(display, nullptr, "above", 200, 150, nullptr);
    ASSERT_EQ(qeWinOnScreen(below) + qeWinOnScreen(above), 2);
    MoveWindow(below, 100, 100, 200, 150, 1);
    MoveWindow(above, 140, 120, 200, 150, 1);
    settle();
    const std::string belowId = xWindowOf(1), aboveId = xWindowOf(2);
    ASSERT_FALSE(belowId.empty() || aboveId.empty());
    Display *x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    // Whether the first X window stands over the second on the screen.
    auto over = [&](const std::string &first, const std::string &second) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count);
        int a = -1, b = -1;
        for (unsigned i = 0; i < count; ++i) {
            if (std::to_string(children[i]) == first) a = int(i);
            if (std::to_string(children[i]) == second) b = int(i);
        }
        if (children) XFree(children);
        return a > b && b >= 0;
    };
    ASSERT_TRUE(over(aboveId, belowId));
    const std::vector<std::string> clickInBoth{"mousemove", "200", "180", "click", "1"};
    xdotool({"windowraise", belowId});
    xdotool(clickInBoth);
    settle();
    EXPECT_EQ(std::count_if(heard.begin(), heard.end(),
                            [](const Heard &h) { return h.message == WM_LBUTTONDOWN; }),
              1)
        << "the window raised over the other takes the press";
    BringWindowToTop(above);
    settle();
    EXPECT_TRUE(over(aboveId, belowId)) << "put on top on the screen";
    heard.clear();
    xdotool(clickInBoth);
    settle();
    EXPECT_TRUE(std::none_of(heard.begin(), heard.end(),
                             [](const Heard &h) { return h.message == WM_LBUTTONDOWN; }))
        << "the window on top takes the press";
    XCloseDisplay(x);
}

// The X window of the SDL window of that title.
Window xWindowTitled(const char *title) {
    for (uint32_t id = 1; id < 16; ++id) {
        SDL_Window *w = SDL_GetWindowFromID(id);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (w && std::strcmp(SDL_GetWindowTitle(w), title) == 0 && SDL_GetWindowWMInfo(w, &info))
            return info.info.x11.window;
    }
    return 0;
}

// Under a window manager, which puts a frame with a title bar around each
// window, a window stands where the program puts it (its own top left, not
// its frame's), from its first showing on, and the layer knows its place:
// a window docked beside another does not drift by the title bar's height,
// and no move is told that the user did not make. One the user moves is
// known where it went. The layer knows each window's frame as the screen
// shows it, a hidden window's too: one placed below another by the frames
// puts its title bar below the other's bottom edge, not over it.
TEST_F(XScreen, UnderAWindowManagerAWindowStandsWhereItIsPut) {
    const pid_t wm = qeXvfbStartWindowManager();
    if (!wm) GTEST_SKIP() << "no window manager (openbox) to run";
    Display *x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    using Place = std::pair<long, long>;
    auto shown = [&](const char *title) {
        int px = -1, py = -1;
        Window child = 0;
        const Window w = xWindowTitled(title);
        if (w) XTranslateCoordinates(x, w, DefaultRootWindow(x), 0, 0, &px, &py, &child);
        return Place{px, py};
    };
    auto known = [](HWND hwnd) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        return Place{r.left, r.top};
    };
    // The frame of the window of that title on the screen, the window
    // manager's child of the root, with its X border.
    auto frameShown = [&](const char *title) {
        const QeXvfbRect r = qeXvfbFrameOf(x, xWindowTitled(title));
        return RECT{r.left, r.top, r.right, r.bottom};
    };
    auto corners = [](const RECT &r) { return std::tuple{r.left, r.top, r.right, r.bottom}; };
    auto frameKnown = [](HWND hwnd) {
        RECT r{};
        qeWinFrameRect(hwnd, &r);
        return r;
    };
    HWND first = qeWinCreateTopLevel(display, "Pointing", "first", 200, 150, nullptr);
    ASSERT_EQ(qeWinOnScreen(first), 1);
    EXPECT_EQ(known(first), shown("first")) << "where the window manager put it, known at once";
    settle();
    const Place at = known(first);
    // Docked at its right as soon as made; placed below it while hidden,
    // then shown.
    HWND docked = qeWinCreateTopLevel(display, "Pointing", "docked", 100, 100, nullptr);
    MoveWindow(docked, int(at.first) + 200, int(at.second), 100, 100, 1);
    HWND later = qeWinCreateTopLevel(display, "Pointing", "later", 100, 100, nullptr);
    ShowWindow(later, SW_HIDE);
    const RECT above = frameKnown(first), own = frameKnown(later);
    ASSERT_GT(above.bottom - above.top, 150) << "a title bar reckoned in";
    const Place below{at.first, above.bottom + known(later).second - own.top};
    MoveWindow(later, int(below.first), int(below.second), 100, 100, 1);
    ShowWindow(later, SW_SHOW);
    settle();
    for (const auto &[hwnd, title] : {std::pair{first, "first"}, {later, "later"}}) {
        SCOPED_TRACE(title);
        EXPECT_EQ(corners(frameKnown(hwnd)), corners(frameShown(title)));
    }
    EXPECT_EQ(frameShown("later").top, frameShown("first").bottom)
        << "the frames touch and do not overlap";
    // A child filling the window (the world's frame inside the browser's)
    // has the window's frame; one inside it, its own place.
    HWND filling = CreateWindowExA(0, "Pointing", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 150,
                                   first, nullptr);
    HWND inside = CreateWindowExA(0, "Pointing", "", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20,
                                  first, nullptr);
    RECT insideRect{};
    GetWindowRect(inside, &insideRect);
    EXPECT_EQ(corners(frameKnown(filling)), corners(frameKnown(first)));
    EXPECT_EQ(corners(frameKnown(inside)), corners(insideRect));
    const struct {
        HWND hwnd;
        const char *title;
        Place put; // where the program put it
    } windows[] = {{first, "first", at},
                   {docked, "docked", {at.first + 200, at.second}},
                   {later, "later", below}};
    for (const auto &w : windows) {
        SCOPED_TRACE(w.title);
        EXPECT_EQ(shown(w.title), w.put);
        EXPECT_EQ(known(w.hwnd), w.put);
    }
    EXPECT_TRUE(movesHeard.empty()) << "a move told that the user did not make";
    xdotool({"windowmove", std::to_string(xWindowTitled("first")), "300", "200"});
    settle();
    EXPECT_EQ(shown("first"), (Place{300, 200}));
    EXPECT_EQ(known(first), (Place{300, 200}));
    EXPECT_EQ(movesHeard, std::vector<HWND>{first});
    XCloseDisplay(x);
    qeXvfbStop(wm);
}

} // namespace
