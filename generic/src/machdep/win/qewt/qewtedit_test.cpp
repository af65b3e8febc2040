// Tests of the kit's controls driven as a person would: the edit field's
// Enter (event 401 with the captured text, the key never reaching the
// control), its limit and clipboard; the label's frame, alignment and width;
// the push button's press and release events; the line's ends by orientation.
#include "frontend_fake.h"
#include "qewtbutton.h"
#include "qewtedit.h"
#include "qewtframe.h"
#include "qewtlabel.h"
#include "qewtline.h"
#include "windriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The text is copied when the event arrives, since the field may replace its own later.
struct Seen {
    intptr_t source; // the event's source
    int code;        // its code
    int key;         // its key
    std::string text; // an edit field's text when it came
};
std::vector<Seen> seen;

// The source is cast to an edit field only for Enter, because the other events come from other
// kinds of control. Returning 1 reports the event as taken.
int recorder(QeWTComponent *c, QeWTEvent *e) {
    std::string text;
    if (e->code == QE_WT_EV_ENTER && qeUFgetEditTextWT(reinterpret_cast<QeWTEdit *>(e->source)))
        text = qeUFgetEditTextWT(reinterpret_cast<QeWTEdit *>(e->source));
    seen.push_back({e->source, e->code, e->key, text});
    (void)c;
    return 1;
}

// Each test gets its own display, a top-level browser window and a child frame in it. The recorder
// sits on the frame, and events raised by the controls placed under it end up in seen.
struct Widgets : ::testing::Test {
    FakeFrontEnd fe;
    QeWinDisplay *display = qeWinOpenDisplay(1);
    HWND browser = qeWinCreateTopLevel(display, nullptr, "", 200, 120, nullptr);
    QeWTFrame *frame = nullptr;
    std::vector<QeWTComponent *> made; // deleted before the frame
    void SetUp() override {
        // The list is global, so events of an earlier test would otherwise be counted here.
        seen.clear();
        ASSERT_EQ(qeUFinitWT(), 0);
        frame = qeUFnewChildFrameWT(nullptr, browser, 200, 120, nullptr);
        // A child frame is created without WS_VISIBLE, so it must be shown before anything in it
        // can be painted or clicked.
        qeUFshowComponentWT(&frame->head);
        qeUFsetEventHandlerWT(&frame->head, recorder);
    }
    void TearDown() override {
        // Controls go before their frame, then the kit is shut down, and the display their windows
        // lived on closes last.
        for (QeWTComponent *c : made)
            qeUFdeleteComponentWT(c);
        qeUFdeleteComponentWT(&frame->head);
        EXPECT_EQ(qeUFtermWT(), 0);
        qeWinCloseDisplay(display);
    }
    // Posted messages, such as the edit field's Enter and clipboard commands, take effect only
    // once this has run.
    void pump() { qeWinDriverPumpIdle(display, 0); }
    // Places a windowed component under the frame at (x, y).
    template <class T> T *place(T *w, int x, int y) {
        // The control is recorded for TearDown; a test that deletes one itself must also take it
        // off this list, or it would be deleted twice. The move keeps the size it was made with.
        made.push_back(&w->head);
        qeUFmoveComponentWT(&w->head, x, y, w->head.width, w->head.height);
        return w;
    }
};

TEST_F(Widgets, EnterInAnEditRaisesOneEventWithTheCapturedText) {
    QeWTEdit *edit = place(qeUFnewEditWT(&frame->head, 100, 20, 1, nullptr), 10, 10);
    ASSERT_NE(edit, nullptr);
    // The typing below names a display and no window, so the click first picks the field that is
    // to receive it.
    qeWinDriverClick(edit->head.window, 50, 10);
    pump();
    qeWinDriverType(display, "abc\n");
    pump();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].code, QE_WT_EV_ENTER);
    // The typed newline arrives as a carriage return, 13, and that is the key the event carries.
    EXPECT_EQ(seen[0].key, 13);
    EXPECT_EQ(seen[0].source, reinterpret_cast<intptr_t>(edit));
    EXPECT_EQ(seen[0].text, "abc");
    char inControl[16];
    GetWindowTextA(edit->edit, inControl, sizeof inControl);
    EXPECT_STREQ(inControl, "abc") << "the Enter never reached the control";

    // This empties the control as well as the kept text, so the next Enter captures an empty
    // string, which keep turns into null.
    qeUFsetEditTextWT(edit, nullptr);
    qeWinDriverType(display, "\n");
    pump();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(qeUFgetEditTextWT(edit), nullptr) << "an empty field captures none";

    EXPECT_EQ(qeUFlimitEditWT(edit, 5), 1);
    EXPECT_EQ(qeUFgetEditLimitWT(edit), 5);
    // Six characters are typed into the empty control with a limit of five, so the 6 is refused.
    qeWinDriverType(display, "123456");
    pump();
    GetWindowTextA(edit->edit, inControl, sizeof inControl);
    EXPECT_STREQ(inControl, "12345");
    // The cut must both empty the control and fill the clipboard; the paste below proves the
    // second half by bringing the same five characters back.
    qeUFcutEditWT(edit);
    pump();
    GetWindowTextA(edit->edit, inControl, sizeof inControl);
    EXPECT_STREQ(inControl, "");
    qeUFpasteEditWT(edit);
    pump();
    GetWindowTextA(edit->edit, inControl, sizeof inControl);
    EXPECT_STREQ(inControl, "12345");
}

TEST_F(Widgets, ACentredEditSitsMidHeightOnGrey) {
    QeWTEdit *edit = place(qeUFnewEditWT(&frame->head, 100, 40, 2, nullptr), 0, 0);
    // Setting the font makes the field measure its text and centre the control again, which gives
    // the size checked below.
    ASSERT_TRUE(qeUFsetFontWT(&edit->head, 14, 0, "Arial", "Arial"));
    pump();
    RECT r{};
    GetClientRect(edit->edit, &r);
    EXPECT_EQ(r.right, 100);
    EXPECT_EQ(r.bottom, edit->textHeight);
    // The first pixel is in the container's strip above the control: with a text height of 14 the
    // control starts at y 13. The second is inside the control, so both windows must paint the
    // same grey.
    EXPECT_EQ(qeWinDriverPixel(edit->head.window, 50, 1), 0x404040u);
    EXPECT_EQ(qeWinDriverPixel(edit->edit, 2, 2), 0x404040u);
}

// The line of mode 1 stands in a white frame a pixel wide (the private chat's
// input line under the black conversation); mode 0's is black all over.
TEST_F(Widgets, AFramedEditIsABlackLineInAWhiteFrame) {
    const struct {
        int mode;
        COLORREF frame; // the container's edge
    } cases[] = {{0, 0x000000}, {1, 0xFFFFFF}};
    for (const auto &c : cases) {
        QeWTEdit *edit = place(qeUFnewEditWT(&frame->head, 100, 22, c.mode, nullptr), 0, 0);
        ASSERT_NE(edit, nullptr);
        pump();
        HWND w = edit->head.window;
        // In a field of 100 by 22 the control covers x 1 to 98 and y 1 to 20. These points are the
        // four corners and the middle of the bottom edge, all on the container's own pixels.
        for (POINT p : {POINT{0, 0}, POINT{99, 0}, POINT{0, 21}, POINT{99, 21}, POINT{50, 21}})
            EXPECT_EQ(qeWinDriverPixel(w, p.x, p.y), c.frame)
                << c.mode << ": " << p.x << "," << p.y;
        EXPECT_EQ(qeWinDriverPixel(w, 50, 10), 0u) << c.mode << ": the line itself";
        // The next case puts its field at the same place, so this one goes first, and leaves the
        // list so that TearDown does not delete it again.
        qeUFdeleteComponentWT(&edit->head);
        made.pop_back();
    }
}

TEST_F(Widgets, AStyleFourLabelIsAWhiteFrameWithCentredText) {
    QeWTLabel *label = place(qeUFnewLabelWT(&frame->head, 120, 24, 4, nullptr), 10, 10);
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(qeUFsetFontWT(&label->head, 14, 0, "Arial", "Arial"));
    qeUFsetLabelTextWT(label, "Hi");
    pump();
    HWND w = label->head.window;
    for (POINT p : {POINT{0, 0}, POINT{119, 0}, POINT{0, 23}, POINT{119, 23}, POINT{60, 0}})
        EXPECT_EQ(qeWinDriverPixel(w, p.x, p.y), 0xFFFFFFu) << p.x << "," << p.y;
    // The scan skips the one-pixel frame and finds the leftmost and rightmost columns with any lit
    // pixel. Text from 54 to 65 would have its middle at 59.5, within 3 of the label's centre.
    int first = -1, last = -1;
    for (int x = 1; x < 119; ++x)
        for (int y = 1; y < 23; ++y)
            if (qeWinDriverPixel(w, x, y) != 0) {
                if (first < 0) first = x;
                last = x;
            }
    ASSERT_GE(first, 0);
    EXPECT_NEAR((first + last) / 2.0, 60.0, 3.0) << "centred";
    QeDC *dc = GetDC(label->inner);
    SelectObject(dc, label->head.font);
    SIZE size{};
    GetTextExtentPoint32A(dc, "Hi", 2, &size);
    ReleaseDC(label->inner, dc);
    // The width reported follows the text and not the 120 asked for: its extent plus two pixels,
    // so 15 gives 17.
    EXPECT_EQ(qeUFgetWidthWT(&label->head), size.cx + 2);
}

TEST_F(Widgets, APushButtonRaisesPressAndAReleaseInsideOnly) {
    QeWTButton *button = place(qeUFnewButtonWT(&frame->head, 60, 20, nullptr), 10, 10);
    qeUFsetButtonTextWT(button, "WALK1");
    EXPECT_STREQ(button->text, "WALK1");
    const intptr_t self = reinterpret_cast<intptr_t>(button);
    qeWinDriverClick(button->head.window, 5, 5);
    pump();
    // The second press starts on the button but is let go at (100, 90), outside its 60 by 20 area,
    // so it adds a press and no release.
    qeWinDriverMouse(button->head.window, WM_LBUTTONDOWN, 5, 5);
    qeWinDriverMouse(button->head.window, WM_LBUTTONUP, 100, 90);
    pump();
    std::vector<std::pair<intptr_t, int>> got;
    for (const Seen &s : seen)
        got.push_back({s.source, s.code});
    EXPECT_EQ(got, (std::vector<std::pair<intptr_t, int>>{
                       {self, QE_WT_EV_PRESS}, {self, QE_WT_EV_RELEASE}, {self, QE_WT_EV_PRESS}}))
        << "the button's notification to the frame is no menu command";
}

TEST_F(Widgets, ALineRunsBetweenTheEndsOfItsOrientation) {
    struct Case {
        int orientation;          // the line's
        POINT on[2], off[2];      // pixels on it, and off it
    } cases[] = {
        {0, {{0, 5}, {19, 5}}, {{10, 0}, {10, 9}}},
        {1, {{10, 0}, {10, 9}}, {{0, 5}, {19, 5}}},
        {2, {{2, 9}, {18, 1}}, {{1, 1}, {18, 9}}},
        {3, {{0, 0}, {18, 9}}, {{18, 1}, {1, 9}}},
    };
    // Orientation 0 runs across at mid-height, 1 down at mid-width, 2 from bottom left to top
    // right and 3 from top left to bottom right. Each case's off pixels lie on none of its own
    // line.
    for (const Case &c : cases) {
        QeWTLine *line = place(qeUFnewLineWT(&frame->head, 20, 10, nullptr), 5, 5);
        qeUFsetLineOrientationWT(line, c.orientation);
        qeUFmoveComponentWT(&line->head, 5, 5, 20, 10);
        pump();
        for (POINT p : c.on)
            EXPECT_EQ(qeWinDriverPixel(line->head.window, p.x, p.y), 0xFFFFFFu)
                << c.orientation << ": " << p.x << "," << p.y;
        for (POINT p : c.off)
            EXPECT_EQ(qeWinDriverPixel(line->head.window, p.x, p.y), 0u)
                << c.orientation << ": " << p.x << "," << p.y;
        if (c.orientation == 2) {
            // The ends are the full width and height, one past the last pixel. From (0, 10) to
            // (20, 0) the line drops half a pixel per column, which gives the points (2, 9) and
            // (18, 1) above.
            EXPECT_EQ(line->startX, 0);
            EXPECT_EQ(line->startY, 10);
            EXPECT_EQ(line->endX, 20);
            EXPECT_EQ(line->endY, 0);
        }
        qeUFdeleteComponentWT(&line->head);
        made.pop_back();
    }
    // Styles 0 and 1 draw a solid line; any other draws none.
    QeWTLine *line = place(qeUFnewLineWT(&frame->head, 20, 10, nullptr), 5, 5);
    // Undrawn and drawn styles alternate, so a line left over from the style before would be
    // caught. The pixel tested, (10, 5), is the centre, which lies on the line in every
    // orientation.
    for (int style : {2, 1, 7, 0}) {
        qeUFsetLineStyleWT(line, style);
        InvalidateRect(line->head.window, nullptr, 1);
        pump();
        EXPECT_EQ(qeWinDriverPixel(line->head.window, 10, 5), style <= 1 ? 0xFFFFFFu : 0u) << style;
    }
}

} // namespace
