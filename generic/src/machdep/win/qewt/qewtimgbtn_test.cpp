// Tests of the image button: what the mouse reports with each report flag,
// a disabled button, which bitmap shows and where, image sets, the named
// bitmaps of the panels, and text images.
#include "frontend_fake.h"
#include "qewtframe.h"
#include "qewtimgbtn.h"
#include "qewtlayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The events seen since the last clear, in order. recordCodes is a plain function with no place
// for a result, so the list is shared by the whole file; SetUp empties it, and a test that makes
// several gestures clears it between them.
std::vector<int> codes; // event codes the handler saw

int recordCodes(QeWTComponent *, QeWTEvent *e) {
    codes.push_back(e->code);
    return 1;
}

// A solid bitmap of the colour.
HBITMAP solid(int w, int h, COLORREF colour) {
    // Rows are packed without padding, so the width also serves as the row length passed to
    // qeWinCreateBitmap.
    std::vector<uint32_t> px(size_t(w) * h, colour);
    return qeWinCreateBitmap(w, h, px.data(), w);
}

// A COLORREF holds red in its lowest byte and blue in its third, so 0x0000FF is red and 0xFF0000
// is blue.
enum : COLORREF { RED = 0x0000FF, GREEN = 0x00FF00, BLUE = 0xFF0000 };

// Each test gets a 200 x 100 window filled by a child frame, with one 20 x 10 button at (40, 30).
// The button therefore covers x 40 to 59 and y 30 to 39 in the browser's pixels. Its first image
// set is red when up, green when pressed and blue when disabled, so a single pixel tells which
// state is drawn.
struct ImageButtons : ::testing::Test {
    FakeFrontEnd fe;
    QeWinDisplay *display = qeWinOpenDisplay(1);
    HWND browser = qeWinCreateTopLevel(display, nullptr, "", 200, 100, nullptr);
    QeWTFrame *frame = nullptr;
    QeWTImageButton *button = nullptr;
    // The time handed to qeWinPump. It grows by 20 at each pump and so never stands still between
    // two inputs.
    uint64_t now = 0;

    void SetUp() override {
        codes.clear();
        ASSERT_EQ(qeUFinitWT(), 0);
        frame = qeUFnewChildFrameWT(nullptr, browser, 200, 100, nullptr);
        qeUFshowComponentWT(&frame->head);
        button = qeUFnewImageButtonWT(&frame->head, 20, 10, nullptr);
        ASSERT_NE(button, nullptr);
        // The frame has no layout to place the button, so the test gives it its position by hand.
        qeUFmoveComponentWT(&button->head, 40, 30, 20, 10);
        qeUFsetEventHandlerWT(&button->head, recordCodes);
        // The button takes over the three bitmaps, which is why no test deletes them. This is set
        // 0, and the counts and indexes in the tests start from it.
        qeUFaddImageSetBitmapsWT(button, solid(20, 10, RED), solid(20, 10, GREEN),
                                 solid(20, 10, BLUE));
    }
    void TearDown() override {
        qeUFdeleteComponentWT(&button->head); // in no layout of the frame
        qeUFdeleteComponentWT(&frame->head);
        qeUFtermWT();
        // The display goes last, because the windows of the components and the kit itself live on
        // it.
        qeWinCloseDisplay(display);
    }
    void pump() { qeWinPump(display, now += 20); }
    void mouse(unsigned message, int x, int y) {
        qeWinInputMouse(display, message, x, y);
        pump();
    }
    COLORREF at(int x, int y) {
        // Pumping first lets pending paints reach the pixels before one is read.
        pump();
        int w = 0, h = 0;
        const uint32_t *px = qeWinPixels(browser, &w, &h);
        // The top byte is no part of the colour and is masked off before comparing.
        return px[size_t(y) * w + x] & 0xFFFFFF;
    }
};

// Each case makes the same gesture: press inside, move out to x 90, move back in, release. With
// all flags on, the press gives 501, leaving gives 502 and 506, coming back gives 501 and 506, and
// the release gives 502. Without the press flag only the final 502 remains; without the release
// flag just that last 502 is missing.
TEST_F(ImageButtons, ReportsFollowTheFlagsThroughPressDragOutBackInAndRelease) {
    struct Case {
        int press, release, drag;  // the report flags
        std::vector<int> expected; // the events of the gesture
    } cases[] = {
        {1, 1, 0, {501, 502, 501, 502}},
        {0, 1, 0, {502}},
        {1, 0, 0, {501, 502, 501}},
        {1, 1, 1, {501, 502, 506, 501, 506, 502}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.expected));
        codes.clear();
        qeUFsetImageButtonPressWT(button, c.press);
        qeUFsetImageButtonReleaseWT(button, c.release);
        qeUFsetImageButtonDragWT(button, c.drag);
        mouse(WM_LBUTTONDOWN, 45, 35);
        EXPECT_EQ(at(45, 35), GREEN) << "the pressed bitmap";
        mouse(WM_MOUSEMOVE, 90, 35);
        EXPECT_EQ(at(45, 35), RED) << "dragged out: up again";
        mouse(WM_MOUSEMOVE, 50, 32);
        mouse(WM_LBUTTONUP, 50, 32);
        EXPECT_EQ(codes, c.expected);
        // The mouse capture must be gone once the mouse button is up.
        EXPECT_EQ(GetCapture(), nullptr);
    }
    // The flags of the last case, all three on, still hold here. The move out has already reported
    // 502, so letting go outside must not add a second one.
    codes.clear();
    mouse(WM_LBUTTONDOWN, 45, 35);
    mouse(WM_MOUSEMOVE, 90, 35);
    mouse(WM_LBUTTONUP, 90, 35);
    EXPECT_EQ(codes, (std::vector<int>{501, 502, 506})) << "a release outside reports nothing more";
}

TEST_F(ImageButtons, ThePushedStateIsSetAndReadAsAPushButtons) {
    // The message goes straight to the window procedure, without any mouse input.
    SendMessageA(button->head.window, BM_SETSTATE, 1, 0);
    EXPECT_EQ(SendMessageA(button->head.window, BM_GETSTATE, 0, 0), LRESULT(BST_PUSHED));
    EXPECT_EQ(at(41, 31), GREEN);
    SendMessageA(button->head.window, BM_SETSTATE, 0, 0);
    EXPECT_EQ(SendMessageA(button->head.window, BM_GETSTATE, 0, 0), 0);
    EXPECT_EQ(at(41, 31), RED);
    // The kit's own press and release show the same two bitmaps.
    qeUFpressImageButtonWT(button);
    EXPECT_EQ(at(41, 31), GREEN);
    qeUFreleaseImageButtonWT(button);
    EXPECT_EQ(at(41, 31), RED);
    EXPECT_EQ(SendMessageA(button->head.window, BM_GETSTATE, 0, 0), 0);
    // The release report is on by default, so a 502 caused by these state changes would show up
    // here.
    EXPECT_TRUE(codes.empty()) << "no event: the keys act themselves";
}

TEST_F(ImageButtons, ADisabledButtonShowsItsThirdBitmapAndIgnoresClicks) {
    // With the press report on as well as the default release report, a click that got through
    // would leave both codes.
    qeUFsetImageButtonPressWT(button, 1);
    qeUFenableImageButtonWT(button, 0);
    EXPECT_EQ(at(41, 31), BLUE);
    mouse(WM_LBUTTONDOWN, 45, 35);
    EXPECT_EQ(at(45, 35), BLUE);
    mouse(WM_LBUTTONUP, 45, 35);
    EXPECT_TRUE(codes.empty());
    // A swallowed press must not capture the mouse either.
    EXPECT_EQ(GetCapture(), nullptr);
    qeUFenableImageButtonWT(button, 1);
    EXPECT_EQ(at(41, 31), RED);
}

TEST_F(ImageButtons, ABitmapIsCentredCutOrStretched) {
    // A 10 x 4 green bitmap in the middle of the 20 x 10 button, black around.
    std::vector<uint32_t> wide(size_t(30) * 10, RED);
    for (int y = 0; y < 10; ++y)
        wide[size_t(y) * 30 + 5] = GREEN; // column 5 of 30 is cut off: (30 - 20) / 2 = 5
    // Centred, the small bitmap starts at (20 - 10) / 2 = 5 and (10 - 4) / 2 = 3 inside the
    // button. The pixels read below are its top left corner and the neighbours to the left and
    // above. The count is 2 because of the set from SetUp.
    ASSERT_EQ(qeUFaddImageSetBitmapsWT(button, solid(10, 4, GREEN), nullptr, nullptr), 2);
    ASSERT_EQ(qeUFaddImageSetBitmapsWT(button, qeWinCreateBitmap(30, 10, wide.data(), 30),
                                       nullptr, nullptr),
              3);
    qeUFselectImageSetWT(button, 1);
    EXPECT_EQ(at(40 + 5, 30 + 3), GREEN);
    EXPECT_EQ(at(40 + 4, 30 + 3), 0u);
    EXPECT_EQ(at(40 + 5, 30 + 2), 0u);
    qeUFselectImageSetWT(button, 2);
    EXPECT_EQ(at(40, 35), GREEN) << "the bitmap's column 5 at the button's left edge";
    qeUFselectImageSetWT(button, 1);
    // Writing the field draws nothing by itself. The enable call that follows, on a button already
    // enabled, brings the new picture.
    button->stretch = 1;
    qeUFenableImageButtonWT(button, 1);
    // This and the next check read opposite corners of the button, which the centred bitmap leaves
    // black.
    EXPECT_EQ(at(40, 30), GREEN);
    EXPECT_EQ(at(59, 39), GREEN);
}

TEST_F(ImageButtons, AHiddenButtonPaintsNothingUntilShown) {
    const COLORREF under = at(41, 31);
    qeUFhideComponentWT(&button->head);
    pump();
    const COLORREF background = at(41, 31);
    // Both state changes happen while the button is hidden: neither may draw, yet the disabled
    // state must show once it is visible again.
    qeUFenableImageButtonWT(button, 0);
    qeUFpressImageButtonWT(button);
    EXPECT_EQ(at(41, 31), background) << "what lies under the hidden button stays";
    qeUFshowComponentWT(&button->head);
    EXPECT_EQ(at(41, 31), BLUE) << "shown: its disabled bitmap";
    EXPECT_EQ(under, RED);
}

TEST_F(ImageButtons, ImageSetsAreChosenByIndexAndWrapAround) {
    qeUFaddImageSetBitmapsWT(button, solid(20, 10, GREEN), nullptr, nullptr);
    qeUFaddImageSetBitmapsWT(button, solid(20, 10, BLUE), nullptr, nullptr);
    // With three sets the valid indexes are 0 to 2, so 3 leaves the selection as it was.
    qeUFselectImageSetWT(button, 3);
    EXPECT_EQ(qeUFgetImageSetWT(button), 0) << "no fourth set";
    // From set 0 the previous one is 2, and from 2 the next one is 0.
    qeUFprevImageSetWT(button);
    EXPECT_EQ(qeUFgetImageSetWT(button), 2);
    EXPECT_EQ(at(41, 31), BLUE);
    qeUFnextImageSetWT(button);
    EXPECT_EQ(qeUFgetImageSetWT(button), 0);
    EXPECT_EQ(at(41, 31), RED);
    qeUFenableImageButtonWT(button, 0);
    qeUFselectImageSetWT(button, 1);
    EXPECT_EQ(at(41, 31), GREEN) << "a set without its own disabled bitmap shares the normal one";
}

TEST_F(ImageButtons, EveryNamedBitmapOfThePanelsLoads) {
    const char *const names[] = {
        "RETURN",  "TILT_UP", "TILT_DOWN", "LT",   "FW",   "BK",    "RT",   "SLIDE_L", "SLIDE_R",
        "ELV_UP",  "ELV_DOWN", "HELLO",    "SMILE", "WAO", "UMM",   "WOOO", "BYE",     "WALK",
        "EXAMINOR", "FLY",    "NONE",      "HOM",  "STOP", "ACTEX", "RARW", "CHATBTN", "BACK",
        "FORWARD", "FIT"};
    for (const char *n : names)
        for (int s = 1; s <= 3; ++s) {
            // These names come in threes, one per state: "FW" stands for "FW1", "FW2" and "FW3".
            const std::string name = n + std::to_string(s);
            HBITMAP b = LoadBitmapA(nullptr, name.c_str());
            EXPECT_NE(b, nullptr) << name;
            DeleteObject(b);
        }
    // These names do not follow the pattern of three and are spelled out in full.
    for (const char *name : {"TURN1", "TURN2", "TURN3", "TURN4", "TURN5", "JMP1", "JMP2", "JMP3",
                             "JMP4", "JMP5", "SINGLE1", "SINGLE2", "MULTI11", "MULTI12", "MULTI21",
                             "MULTI22", "CHGACT1", "CHGACT3", "CHGSLP1", "CHGSLP3", "CHATLOG",
                             "DAZU", "TEXT01", "TEXT02", "TEXT03"}) {
        HBITMAP b = LoadBitmapA(nullptr, name);
        EXPECT_NE(b, nullptr) << name;
        DeleteObject(b);
    }
    EXPECT_EQ(LoadBitmapA(nullptr, "WALK4"), nullptr) << "an unknown name";
    // A missing normal bitmap refuses the whole set, although the other two names load. The next
    // call returns 2, so nothing was added here.
    EXPECT_EQ(qeUFaddImageSetWT(button, "NOSUCH1", "FW2", "FW3"), -1);
    EXPECT_EQ(qeUFaddImageSetWT(button, "CHATLOG", nullptr, "NOSUCH3"), 2);
    EXPECT_EQ(button->sets[1].pressed, button->sets[1].normal);
    EXPECT_EQ(button->sets[1].disabled, button->sets[1].normal);
}

TEST_F(ImageButtons, TextImagesWriteTheNameInsideTheGround) {
    struct Case {
        int state;
        COLORREF ink;
    } cases[] = {{QE_WT_IMAGE_NORMAL, 0xFFFFFF}, {QE_WT_IMAGE_PRESSED, 0xFFFFFF},
                 {QE_WT_IMAGE_DISABLED, 0x404040}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        HBITMAP b = qeUFtextImageWT("Wave goodbye", c.state);
        ASSERT_NE(b, nullptr);
        int w = 0, h = 0;
        ASSERT_EQ(qeWinBitmapSize(b, &w, &h), 1);
        const uint32_t *px = qeWinBitmapBits(b);
        // Letters are smoothed: count the pixels that reach the ink's green.
        int inked = 0, outside = 0, brightest = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Green is the second byte of the pixel. All inks used here are grey or white, so
                // one channel is enough to measure brightness: 0x404040 gives 0x40.
                const int green = int(px[size_t(y) * w + x] >> 8 & 0xFF);
                const bool in = x >= 3 && x < 37 && y >= 3 && y < 39;
                if (in) brightest = std::max(brightest, green);
                if (in && green > 0 && (px[size_t(y) * w + x] & 0xFFFFFF) != 0) ++inked;
                if (!in && green > int(c.ink >> 8 & 0xFF)) ++outside;
            }
        EXPECT_GT(inked, 40);
        // At least one pixel must reach the full ink, and nothing inside the ground may be
        // brighter than it.
        EXPECT_EQ(brightest, int(c.ink >> 8 & 0xFF));
        if (c.state != QE_WT_IMAGE_DISABLED) {
            EXPECT_EQ(outside, 0) << "cut to the ground's inside";
        }
        DeleteObject(b);
    }
}

} // namespace
