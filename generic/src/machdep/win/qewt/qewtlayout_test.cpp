// Tests of containers and layouts: the border layout's sides and centre, the
// flow layout's alignments, the placement layout's functions, adding,
// removing and replacing children, and a picture of window panels laid out by
// border with a windowless centre drawn into its parent's context.
#include "frontend_fake.h"
#include "qealloc.h"
#include "qewtframe.h"
#include "qewtlayout.h"
#include "windriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Gives the rectangle as x, y, width, height, so that one EXPECT_EQ compares all four and a
// failure prints them together.
std::vector<int> box(const QeWTComponent *c) {
    return {c->x, c->y, c->width, c->height};
}

// Counts the components deleted since SetUp, through the destroy hook that add() sets on each
// spacer; components made any other way are not counted.
int deleted = 0;
void countDelete(QeWTComponent *) {
    ++deleted;
}

// A test builds its container with make() and fills it with add(). Children still in the layout at
// the end go with the container in TearDown; whatever a test takes out of the layout, or the
// layout never took, it must delete itself.
struct Layouts : ::testing::Test {
    FakeFrontEnd fe;
    // Members are initialised in the order they are declared, so the display has to stay above the
    // browser window that is created on it.
    QeWinDisplay *display = qeWinOpenDisplay(1);
    HWND browser = qeWinCreateTopLevel(display, nullptr, "", 320, 240, nullptr);
    QeWTPanel *container = nullptr;
    void SetUp() override {
        ASSERT_EQ(qeUFinitWT(), 0);
        deleted = 0;
    }
    void TearDown() override {
        // The order matters: the container goes while the kit is still up, and the display is
        // closed last because the windows were made on it.
        qeUFdeleteComponentWT(&container->head);
        qeUFtermWT();
        qeWinCloseDisplay(display);
    }
    // A windowless container of that size at (x, y) with a layout.
    void make(QeWTLayout *layout, int width, int height, int x = 0, int y = 0) {
        // The position is written straight into the head, before there is a layout, so no layout
        // pass runs here; the first comes when a child is added.
        container = qeUFnewPanelWT(nullptr, width, height, nullptr);
        container->head.x = x;
        container->head.y = y;
        qeUFsetLayoutWT(&container->head, layout);
    }
    // The spacer starts without a parent, and adding it to the container gives it one. The check
    // is an EXPECT because gtest's ASSERT macros return without a value and cannot be used in a
    // function that returns one.
    QeWTComponent *add(int width, int height, const void *position) {
        QeWTSpacer *s = qeUFnewSpacerWT(nullptr, width, height, nullptr);
        qeUFsetDestroyHookWT(&s->head, countDelete);
        EXPECT_EQ(qeUFaddComponentWT(&container->head, &s->head, position), 0);
        return &s->head;
    }
};

// The sizes add up as follows: North takes 10 + 5 = 15 and South 20 of the 80, which leaves a
// middle band 45 high from y = 15. West takes 30 and East 10 + 15 = 25 of the 100, which leaves
// the centre 45 wide from x = 30. The dimension given as 0 is the one the layout fills in.
TEST_F(Layouts, TheBorderLayoutStacksSidesFromTheEdgeAndGivesTheCentreTheRest) {
    make(qeUFnewBorderLayoutWT(), 100, 80);
    QeWTComponent *n1 = add(0, 10, "North"), *n2 = add(0, 5, "North");
    QeWTComponent *s = add(0, 20, "South");
    QeWTComponent *w = add(30, 0, "West");
    QeWTComponent *e1 = add(10, 0, "East"), *e2 = add(15, 0, "East");
    QeWTComponent *c = add(0, 0, "Center");
    EXPECT_EQ(box(n1), (std::vector<int>{0, 0, 100, 10}));
    EXPECT_EQ(box(n2), (std::vector<int>{0, 10, 100, 5}));
    EXPECT_EQ(box(s), (std::vector<int>{0, 60, 100, 20}));
    EXPECT_EQ(box(w), (std::vector<int>{0, 15, 30, 45}));
    EXPECT_EQ(box(e1), (std::vector<int>{90, 15, 10, 45}));
    EXPECT_EQ(box(e2), (std::vector<int>{75, 15, 15, 45}));
    EXPECT_EQ(box(c), (std::vector<int>{30, 15, 45, 45}));

    // A windowless container places from its own place in the window.
    qeUFmoveComponentWT(&container->head, 7, 3, 100, 80);
    // The centre was at (30, 15); the container's own (7, 3) is added to it, while its size stays
    // the same.
    EXPECT_EQ(box(c), (std::vector<int>{37, 18, 45, 45}));

    // North and South taller than the container: the middle gets nothing.
    qeUFmoveComponentWT(&container->head, 0, 0, 100, 30);
    // North and South want 15 + 20 = 35 of a height of 30, so the band between them would be -5
    // high; it is held at 0.
    EXPECT_EQ(c->height, 0);
    EXPECT_EQ(w->height, 0) << "the sides are held at 0 too";
    EXPECT_EQ(e1->height, 0);
}

// Two ways of adding that do not simply append: a second "Center" replaces and deletes the first,
// and a side the layout does not know leaves the child parented and shown but outside the layout.
TEST_F(Layouts, ASecondCentreDeletesTheFirstAndAnUnknownSideIsNeverPlaced) {
    make(qeUFnewBorderLayoutWT(), 100, 80);
    QeWTComponent *first = add(0, 0, "Center");
    add(0, 0, "Center");
    // The count comes from the hook on the first centre, so that pointer is dead from here on and
    // must not be read.
    EXPECT_EQ(deleted, 1);
    (void)first;

    QeWTPanel *stray = qeUFnewWindowPanelWT(nullptr, 10, 10, nullptr);
    EXPECT_EQ(stray, nullptr) << "a window panel needs a window to live in";
    // A real window is needed for the rest of the test, so a frame in the browser window stands in
    // for the windowless container.
    QeWTFrame *frame = qeUFnewChildFrameWT(nullptr, browser, 100, 80, nullptr);
    QeWTPanel *p = qeUFnewWindowPanelWT(&frame->head, 10, 10, nullptr);
    ASSERT_NE(p, nullptr);
    // The panel is put at a place no side would give it and hidden, so that the checks below can
    // tell being shown from being placed.
    MoveWindow(p->head.window, 3, 4, 10, 10, 0);
    ShowWindow(p->head.window, 0);
    EXPECT_EQ(qeUFaddComponentWT(&frame->head, &p->head, "Middle"), -1);
    EXPECT_EQ(p->head.parent, &frame->head);
    EXPECT_EQ(GetParent(p->head.window), frame->head.window);
    // IsWindowVisible also looks at the ancestors, so a shown child of a hidden frame still counts
    // as not visible. That is why the frame has to be shown before the next check means anything.
    EXPECT_EQ(IsWindowVisible(p->head.window), 0) << "the frame itself is hidden";
    ShowWindow(frame->head.window, 1);
    EXPECT_EQ(IsWindowVisible(p->head.window), 1) << "shown";
    RECT r{};
    GetWindowRect(p->head.window, &r);
    EXPECT_EQ(r.left, 3) << "never placed";
    EXPECT_EQ(qeUFremoveComponentWT(&frame->head, &p->head, "Middle"), -1);
    // The layout never took the panel, so deleting the frame's layout would not delete it. It goes
    // before the frame because its window lives inside the frame's.
    qeUFdeleteComponentWT(&p->head); // it stays the caller's
    qeUFdeleteComponentWT(&frame->head);
}

TEST_F(Layouts, RemovingAndReplacingInTheBorderLayout) {
    make(qeUFnewBorderLayoutWT(), 100, 80);
    QeWTComponent *n = add(0, 10, "North");
    QeWTComponent *c = add(0, 0, "Center");
    // A removal looks only on the side it is given, so the same child is refused for "South" and
    // found for "North".
    EXPECT_EQ(qeUFremoveComponentWT(&container->head, n, "South"), -1) << "not on that side";
    EXPECT_EQ(qeUFremoveComponentWT(&container->head, n, "North"), 0);
    // With North's 10 gone the centre grows from {0, 10, 100, 70} to the whole container.
    EXPECT_EQ(box(c), (std::vector<int>{0, 0, 100, 80})) << "laid out again";
    qeUFdeleteComponentWT(n);
    QeWTSpacer *other = qeUFnewSpacerWT(nullptr, 0, 0, nullptr);
    // The new child has size 0 x 0 and no parent beforehand, so both its rectangle and its parent
    // must come from the replacement.
    EXPECT_EQ(qeUFreplaceComponentWT(&container->head, "Center", c, &other->head), 0);
    EXPECT_EQ(box(&other->head), (std::vector<int>{0, 0, 100, 80}));
    EXPECT_EQ(other->head.parent, &container->head);
    EXPECT_EQ(qeUFremoveComponentWT(&container->head, c, "Center"), -1) << "no longer there";
    // A replaced child is handed back and not deleted, unlike a centre pushed out by a second
    // "Center".
    qeUFdeleteComponentWT(c);
}

// Three children 20 wide take 60 of the 120, leaving 60. "Center" puts half of that in front, so
// they start at 30. "Scatter" makes four equal gaps of 15, giving 15, 50 and 85. "Top" starts at 0
// with no gaps.
TEST_F(Layouts, TheFlowLayoutLinesChildrenUpByItsAlignment) {
    make(qeUFnewFlowLayoutWT(), 120, 30);
    QeWTLayout *flow = qeUFgetLayoutWT(&container->head);
    QeWTComponent *kids[3];
    // The loop variable is a reference to the pointer, so each new child is stored in the array
    // itself.
    for (QeWTComponent *&k : kids)
        k = add(20, 7, nullptr);
    struct Case {
        const char *align;
        int x[3];
    };
    const Case cases[] = {
        {"Center", {30, 50, 70}}, {"Scatter", {15, 50, 85}}, {"Top", {0, 20, 40}}};
    EXPECT_EQ(kids[0]->x, 30) << "a new flow centres";
    for (const Case &c : cases) {
        ASSERT_EQ(qeUFsetFlowAlignWT(flow, c.align), 1);
        // The layout is run by hand after the change, so that the positions read below belong to
        // the new alignment.
        qeUFlayoutContainerWT(&container->head, 120, 30);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(kids[i]->x, c.x[i]) << c.align << " " << i;
        // Across the flow each child is stretched to the container, so the 7 it was made with is
        // gone.
        EXPECT_EQ(kids[0]->height, 30);
    }
    // Unknown names are refused and leave the settings alone: the flow is still "Top" and
    // horizontal when it is turned vertical below.
    EXPECT_EQ(qeUFsetFlowAlignWT(flow, "Left"), 0);
    EXPECT_EQ(qeUFsetFlowOrientationWT(flow, "Diagonal"), 0);
    ASSERT_EQ(qeUFsetFlowOrientationWT(flow, "Vertical"), 1);
    // Still aligned "Top", the three children stack from y = 0 at 30 each. The second therefore
    // starts at 30, already past the container's bottom, since a flow neither wraps nor shrinks
    // its children.
    qeUFlayoutContainerWT(&container->head, 120, 30);
    // The horizontal pass gave each child the container's height of 30.
    EXPECT_EQ(box(kids[1]), (std::vector<int>{0, 30, 120, 30}));
    EXPECT_EQ(qeUFremoveComponentWT(&container->head, kids[1], nullptr), -1);
    EXPECT_EQ(kids[1]->parent, &container->head) << "left in place";
}

// The left edge is taken from the full width before that is halved; the other order would give a
// quarter. A width of 100 becomes x = 50, width = 50. The height is left as it came in.
void rightHalf(QeWTComponent *, int *x, int *, int *width, int *) {
    *x = *width / 2;
    *width /= 2;
}

// A null position means the whole container, so the size a child was made with counts for nothing
// here, not even the spacer's 8 below.
TEST_F(Layouts, ThePlacementLayoutAsksEachChildsFunction) {
    make(qeUFnewPlacementLayoutWT(), 100, 50);
    QeWTComponent *whole = add(1, 1, nullptr);
    QeWTComponent *half = add(1, 1, qeUFplacementWT(rightHalf));
    EXPECT_EQ(box(whole), (std::vector<int>{0, 0, 100, 50}));
    EXPECT_EQ(box(half), (std::vector<int>{50, 0, 50, 50}));
    EXPECT_EQ(qeUFremoveComponentWT(&container->head, half, nullptr), -1);
    QeWTComponent *other = &qeUFnewSpacerWT(nullptr, 0, 0, nullptr)->head;
    // The replacement inherits the placement function of the child it replaces: other was never
    // given rightHalf, yet it lands in the right half.
    EXPECT_EQ(qeUFreplaceComponentWT(&container->head, nullptr, half, other), 0);
    EXPECT_EQ(box(other), (std::vector<int>{50, 0, 50, 50}));
    // The replacement took it out of the layout, so it is the test's to delete.
    qeUFdeleteComponentWT(half);
    QeWTSpacer *gap = qeUFaddSpacerWT(&container->head, 8, nullptr, nullptr);
    ASSERT_NE(gap, nullptr);
    EXPECT_EQ(box(&gap->head), (std::vector<int>{0, 0, 100, 50}));
}

// ---- a picture ----

struct Colour {
    const char *side; // where the panel goes
    int size;         // its height or width
    COLORREF colour;  // what it paints
};
// A COLORREF holds red in its low byte, so these are red, green, blue and yellow. Each differs
// from the others and from the centre's magenta, so a panel in the wrong place shows up as a wrong
// pixel.
const Colour colours[] = {{"North", 40, 0x0000FF},
                          {"South", 30, 0x00FF00},
                          {"West", 50, 0xFF0000},
                          {"East", 60, 0x00FFFF}};
const COLORREF centreColour = 0xFF00FF;

// Kept outside the test because the frame's window procedure is a lambda without captures and can
// reach only static data.
QeWTComponent *centre = nullptr; // the windowless centre, drawn by the frame

// Four window panels paint themselves, and the frame draws the windowless centre into its own
// context. The pixels of the frame are then compared with the rectangles the layout should have
// produced.
TEST_F(Layouts, APictureOfFivePanelsInABorderLayout) {
    container = nullptr;
    QeWTFrame *frame = qeUFnewChildFrameWT(nullptr, browser, 320, 240, nullptr);
    ASSERT_NE(frame, nullptr);
    qeUFshowComponentWT(&frame->head);
    std::vector<std::pair<QeWTPanel *, COLORREF>> panels;
    for (const Colour &c : colours) {
        // For West and East the size is a width, for North and South a height. The other dimension
        // is only 1 because the layout stretches it.
        const bool tall = c.side[0] == 'W' || c.side[0] == 'E';
        QeWTPanel *p =
            qeUFnewWindowPanelWT(&frame->head, tall ? c.size : 1, tall ? 1 : c.size, nullptr);
        ASSERT_NE(p, nullptr);
        panels.push_back({p, c.colour});
        ASSERT_EQ(qeUFaddComponentWT(&frame->head, &p->head, c.side), 0);
    }
    // Each window panel paints itself in its colour (the kit's class paints black).
    static std::vector<std::pair<HWND, COLORREF>> paints;
    // A static vector keeps its content if the test is run again in the same process, so handles
    // of an earlier run are dropped first.
    paints.clear();
    for (auto &[p, colour] : panels)
        paints.push_back({p->head.window, colour});
    static WNDPROC kitProc = nullptr;
    // Only painting is taken over and everything else goes on to the kit's procedure. The lambda
    // captures nothing, so the unary plus below can turn it into a plain function pointer.
    auto painter = [](HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) -> LRESULT {
        if (message != WM_PAINT) return CallWindowProcA(kitProc, hwnd, message, wparam, lparam);
        PAINTSTRUCT ps;
        QeDC *dc = BeginPaint(hwnd, &ps);
        for (auto &[w, colour] : paints)
            if (w == hwnd) FillRect(dc, &ps.rcPaint, colour);
        EndPaint(hwnd, &ps);
        return 0;
    };
    // The panels share one window class, so each call hands back the same previous procedure and a
    // single kitProc serves them all.
    for (auto &[p, colour] : panels)
        kitProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(p->head.window, GWLP_WNDPROC, reinterpret_cast<intptr_t>(+painter)));
    // The windowless centre is drawn by the frame into its own context.
    QeWTPanel *middle = qeUFnewPanelWT(nullptr, 0, 0, nullptr);
    // The centre comes in at 0 x 0 and gets what is left: 320 - 50 - 60 = 210 wide and 240 - 40 -
    // 30 = 170 high, from (50, 40).
    ASSERT_EQ(qeUFaddComponentWT(&frame->head, &middle->head, "Center"), 0);
    centre = &middle->head;
    static WNDPROC frameProc = nullptr;
    // Read before it is replaced, because the new procedure forwards to it.
    frameProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(frame->head.window, GWLP_WNDPROC));
    auto frameWithCentre = [](HWND hwnd, unsigned message, WPARAM wparam,
                              LPARAM lparam) -> LRESULT {
        if (message != WM_PAINT) return CallWindowProcA(frameProc, hwnd, message, wparam, lparam);
        PAINTSTRUCT ps;
        QeDC *dc = BeginPaint(hwnd, &ps);
        QeWTDrawState state;
        // Between the begin and the end the context's origin is the centre's corner, so the text
        // at (10, 10) lands at (60, 50) of the frame.
        qeUFbeginDrawWT(centre, dc, &state);
        RECT everything{-1000, -1000, 1000, 1000}; // the clip keeps it to the centre
        FillRect(dc, &everything, centreColour);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, 0xFFFFFF);
        TextOutA(dc, 10, 10, "Hello", 5);
        qeUFendDrawWT(centre, dc, &state);
        POINT origin{};
        GetViewportOrgEx(dc, &origin);
        EXPECT_EQ(origin.x, 0) << "the origin is given back";
        EndPaint(hwnd, &ps);
        return 0;
    };
    SetWindowLongPtrA(frame->head.window, GWLP_WNDPROC,
                      reinterpret_cast<intptr_t>(+frameWithCentre));
    // Invalidating only marks the frame for painting; the pump delivers the paint messages, so no
    // pixel may be read before it.
    InvalidateRect(frame->head.window, nullptr, 1);
    qeWinDriverPumpIdle(display, 0);

    auto at = [&](int x, int y) { return qeWinDriverPixel(frame->head.window, x, y); };
    struct Region {
        const char *what;
        RECT r;
        COLORREF colour;
    };
    // The right and bottom edges are exclusive: South is 240 - 30 = 210 to 240, and East is 320 -
    // 60 = 260 to 320.
    const Region regions[] = {{"North", {0, 0, 320, 40}, 0x0000FF},
                              {"South", {0, 210, 320, 240}, 0x00FF00},
                              {"West", {0, 40, 50, 210}, 0xFF0000},
                              {"East", {260, 40, 320, 210}, 0x00FFFF},
                              {"Center", {50, 40, 260, 210}, centreColour}};
    for (const Region &g : regions) {
        const RECT &r = g.r;
        EXPECT_EQ(at((r.left + r.right) / 2, (r.top + r.bottom) / 2 + 5), g.colour) << g.what;
        // The four corners, one pixel inside the edges, catch a panel of the wrong size that a
        // probe in the middle would miss. The last column is right - 1, hence right - 2.
        for (auto [x, y] :
             {std::pair{r.left + 1, r.top + 1}, std::pair{r.right - 2, r.top + 1},
              std::pair{r.left + 1, r.bottom - 2}, std::pair{r.right - 2, r.bottom - 2}})
            EXPECT_EQ(at(x, y), g.colour) << g.what << " at " << x << "," << y;
    }
    // "Hello" inks within its extent from (60, 50) of the frame, in white over the centre.
    QeDC *dc = GetDC(frame->head.window);
    SIZE extent{};
    GetTextExtentPoint32A(dc, "Hello", 5, &extent);
    ReleaseDC(frame->head.window, dc);
    // Each pixel of the centre that lost the centre's colour counts as ink, and as outside when it
    // lies beyond the text's measured box.
    int inked = 0, outside = 0;
    for (int y = 40; y < 210; ++y)
        for (int x = 50; x < 260; ++x)
            if (at(x, y) != centreColour) {
                ++inked;
                if (x < 60 || y < 50 || x >= 60 + extent.cx || y >= 50 + extent.cy) ++outside;
            }
    // A loose lower bound shows that text was drawn without depending on the exact glyphs.
    EXPECT_GT(inked, 20);
    EXPECT_EQ(outside, 0);
    std::string error;
    // Set the variable to a directory to keep the picture for looking at; without it nothing is
    // written.
    if (const char *keep = std::getenv("QE_KEEP_PICTURES"))
        qeWinDriverWritePicture(browser, std::string(keep) + "/border.bmp", &error);
    container = qeUFnewPanelWT(nullptr, 0, 0, nullptr); // for TearDown
    qeUFdeleteComponentWT(&frame->head);
}

} // namespace
