// Tests of the windowless widgets drawn over the 3-D view: the gauge's cells
// and marks, the radar's projection and squares, and the message line's
// scrolling by the clock.
#include "frontend_fake.h"
#include "instance.h"
#include "qeclock.h"
#include "qeobj.h"
#include "qewtgauge.h"
#include "qewtmessage.h"
#include "qewtradar.h"
#include "world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Black pixels and a context over them.
struct Canvas {
    // The width is also the length of a row in pixels.
    int w, h;
    // Must stay declared before dc: members are initialised in this order, and the context draws
    // straight into this vector's memory. For the same reason it must not be resized.
    std::vector<uint32_t> pixels;
    QeDC *dc;
    Canvas(int width, int height)
        : w(width), h(height), pixels(size_t(width) * height, 0xFF000000u),
          dc(qeWinCreatePixelDC(pixels.data(), width, height, width)) {}
    ~Canvas() { qeWinDeletePixelDC(dc); }
    // Drops the top byte, which is 0xFF at the start, so an untouched pixel reads as 0 and colours
    // compare with a COLORREF. The point must lie on the canvas.
    COLORREF at(int x, int y) const { return pixels[size_t(y) * w + x] & 0xFFFFFF; }
    int count(COLORREF c) const {
        int n = 0;
        for (uint32_t p : pixels)
            n += (p & 0xFFFFFF) == c;
        return n;
    }
};

// A COLORREF holds red in its lowest byte, then green, then blue; yellow is red and green
// together.
const COLORREF yellow = 0x00FFFF, red = 0x0000FF;

TEST(Gauge, CellsFillTheValuesShareFromEitherEdge) {
    QeWTGauge *g = qeUFnewGaugeWT(nullptr, 40, 4, nullptr);
    ASSERT_NE(g, nullptr);
    // The first colour is for empty cells, the second for filled ones. With none for the empty
    // cells they leave the canvas at 0.
    qeUFsetGaugeColorsWT(g, QE_GAUGE_NONE, QE_GAUGE_YELLOW);
    qeUFsetGaugeValueWT(g, 50);
    {
        Canvas c(40, 4);
        qeUFdrawGaugeWT(g, c.dc);
        EXPECT_EQ(c.count(yellow), 5 * 3 * 4) << "10 cells of 3 + 1; half of them filled";
        EXPECT_EQ(c.at(0, 0), yellow);
        EXPECT_EQ(c.at(3, 0), 0u) << "the gap";
        // Cells start every 4 pixels, so the fifth covers x 16 to 18 and the sixth would start at
        // 20.
        EXPECT_EQ(c.at(18, 3), yellow) << "the fifth cell";
        EXPECT_EQ(c.at(20, 0), 0u) << "the sixth is empty, and empty cells are not drawn";
    }
    // Filled cells now start at 36, 32, 28, 24 and 20. The first covers 36 to 38 and leaves its
    // gap at 39, on the bar's edge.
    qeUFsetGaugeDirectionWT(g, 0); // from the right edge: the first cell lies inside the bar
    {
        Canvas c(40, 4);
        qeUFdrawGaugeWT(g, c.dc);
        EXPECT_EQ(c.count(yellow), 5 * 3 * 4);
        EXPECT_EQ(c.at(36, 0), yellow);
        EXPECT_EQ(c.at(38, 0), yellow);
        EXPECT_EQ(c.at(39, 0), 0u);
        EXPECT_EQ(c.at(19, 0), 0u);
    }
    qeUFsetGaugeValueWT(g, 500);
    EXPECT_EQ(g->value, 100) << "at most the maximum";
    // Other cells and gaps: a full gauge fills every whole cell and leaves the gaps.
    qeUFsetGaugeDirectionWT(g, 1);
    // The whole cells are 40 / (cell + gap): 6 + 2 gives 5, the last at 4 x 8 = 32; 2 + 3 gives 8,
    // the last at 7 x 5 = 35.
    struct Case {
        int cell, gap;     // the sizes set
        int cells;         // the whole cells in 40 pixels
        int lastCellStart; // where the last one starts
    } cases[] = {{6, 2, 5, 32}, {2, 3, 8, 35}, {3, 1, 10, 36}};
    for (const Case &k : cases) {
        qeUFsetGaugeCellWT(g, k.cell);
        qeUFsetGaugeGapWT(g, k.gap);
        // A fresh canvas for each case, so cells of the previous sizes do not count.
        Canvas c(40, 4);
        qeUFdrawGaugeWT(g, c.dc);
        EXPECT_EQ(c.count(yellow), k.cells * k.cell * 4) << k.cell << "+" << k.gap;
        EXPECT_EQ(c.at(k.cell, 0), 0u) << "the first gap " << k.cell << "+" << k.gap;
        EXPECT_EQ(c.at(k.cell + k.gap, 0), yellow) << "the second cell " << k.cell << "+" << k.gap;
        EXPECT_EQ(c.at(k.lastCellStart, 3), yellow) << k.cell << "+" << k.gap;
    }
    qeUFdeleteComponentWT(&g->head);
}

TEST(Gauge, MarksColourTheirCellsAndColourFourIsNotDrawn) {
    QeWTGauge *g = qeUFnewGaugeWT(nullptr, 40, 1, nullptr);
    ASSERT_NE(g, nullptr);
    qeUFsetGaugeColorsWT(g, QE_GAUGE_WHITE, QE_GAUGE_YELLOW);
    // Marks outside 0 to 100 are refused with 0.
    EXPECT_EQ(qeUFaddGaugeMarkWT(g, -1, QE_GAUGE_RED), 0);
    EXPECT_EQ(qeUFaddGaugeMarkWT(g, 101, QE_GAUGE_RED), 0);
    // A mark colours the cells from the mark before it up to its own value. Each cell is worth 10,
    // so this one takes cells 0 and 1, the next takes 2 and 3, and the gauge's own colours start
    // at cell 4.
    EXPECT_EQ(qeUFaddGaugeMarkWT(g, 20, QE_GAUGE_RED), 1);
    EXPECT_EQ(qeUFaddGaugeMarkWT(g, 40, QE_GAUGE_NONE), 1);
    qeUFsetGaugeValueWT(g, 60);
    Canvas c(40, 1);
    qeUFdrawGaugeWT(g, c.dc);
    EXPECT_EQ(c.count(red), 2 * 3) << "cells 0 and 1";
    EXPECT_EQ(c.at(8, 0), 0u) << "cells 2 and 3 belong to the undrawn mark";
    EXPECT_EQ(c.count(yellow), 2 * 3) << "cells 4 and 5 up to the value";
    EXPECT_EQ(c.count(0xFFFFFF), 4 * 3) << "the empty cells 6 to 9";
    qeUFdeleteComponentWT(&g->head);
}

// A placement at (x, 0, z), turned about the y axis by turn radians. The elements not set stay 0,
// so a turn of 0 gives the identity.
QeRotateTrans at(float x, float z, float turn = 0.0f) {
    QeRotateTrans rt{};
    const float c = std::cos(turn), s = std::sin(turn);
    rt.r.m[0] = c, rt.r.m[2] = -s;
    rt.r.m[4] = 1;
    rt.r.m[6] = s, rt.r.m[8] = c;
    rt.t = {x, 0, z};
    return rt;
}

TEST(Radar, ProjectionTurnsWithThePersonAndBoundsBothSides) {
    // The person stands at the origin, unturned, and the range is 30. Both axes change sign on the
    // way to the radar: x 15 becomes -15, z 30 becomes -30. A distance of exactly 30 is still
    // plotted, 45 is not, on either side.
    const QeRotateTrans person = at(0, 0);
    struct Case {
        QeRotateTrans obj;
        int plotted, px, py;
    } cases[] = {
        {at(15, 0), 1, -15, 0}, {at(45, 0), 0, 0, 0},  {at(-45, 0), 0, 0, 0},
        {at(0, -45), 0, 0, 0},  {at(0, 30), 1, 0, -30}, {at(0, -30), 1, 0, 30},
    };
    for (const Case &c : cases) {
        int px = 0, py = 0;
        EXPECT_EQ(qeUFradarProjectWT(&person, &c.obj, 30, &px, &py), c.plotted)
            << c.obj.t.x << "," << c.obj.t.z;
        // The expected point of an unplotted case is a filler and is not compared.
        if (!c.plotted) continue;
        EXPECT_EQ(px, c.px) << c.obj.t.x << "," << c.obj.t.z;
        EXPECT_EQ(py, c.py) << c.obj.t.x << "," << c.obj.t.z;
    }
    // Turned a quarter round, what lay ahead lies to the side.
    int px = 0, py = 0;
    const QeRotateTrans turned = at(0, 0, float(M_PI / 2));
    // The object at x 15 moves from the radar's x axis to its y axis. The sign is left open, and
    // one pixel is allowed for rounding.
    ASSERT_EQ(qeUFradarProjectWT(&turned, &cases[0].obj, 30, &px, &py), 1);
    EXPECT_EQ(px, 0);
    EXPECT_NEAR(std::abs(py), 15, 1);
}

// At file scope because the radar takes a plain function, which cannot carry the list itself.
std::vector<QeObj *> radarPeople;
void visitPeople(QeWorld *, QeWTRadarVisit visit, void *data) {
    for (QeObj *o : radarPeople)
        visit(o, data);
}

TEST(Radar, PeopleNearAreRedSquaresOverTheGreyCircleAndCross) {
    FakeFrontEnd fe;
    QeInstance inst{};
    fe.instance = &inst;
    QeWorld world{};
    inst.currentWorld = &world;
    QeObj me{}, near{}, far{};
    me.localRT = at(0, 0);
    near.localRT = at(15, 0);
    far.localRT = at(45, 0);
    world.personRoot = &me;
    // The person at the centre is not in the list. Near projects to -15, 0, which from the centre
    // (45, 45) is the point (30, 45).
    radarPeople = {&near, &far};
    qeUFsetRadarPeopleWT(visitPeople);
    QeWTRadar *radar = qeUFnewRadarWT(nullptr, 90, 90, &inst);
    ASSERT_NE(radar, nullptr);
    Canvas c(90, 90);
    qeUFdrawRadarWT(radar, c.dc);
    // The square's outline from (30, 45) through (33, 45), (33, 48), (30, 48).
    for (auto [x, y] : {std::pair{30, 45}, {32, 45}, {33, 46}, {31, 48}, {30, 47}})
        EXPECT_EQ(c.at(x, y), red) << x << "," << y;
    // The outline of a 4 by 4 square has 16 - 4 = 12 pixels.
    EXPECT_EQ(c.count(red), 12) << "one square only: the far one is not shown";
    EXPECT_EQ(c.at(45 + 30, 45), 0x7F7F7Fu) << "the circle, radius 90 / 3";
    // 35 above the centre is past the circle's 30 but within the cross's arm of 36, so this pixel
    // belongs to the cross.
    EXPECT_EQ(c.at(45, 45 - 35), 0x7F7F7Fu) << "the cross, half-length 30 + 6";
    qeUFdeleteComponentWT(&radar->head);
    // The list still points at this test's locals, so the visitor is taken away before they go.
    qeUFsetRadarPeopleWT(nullptr);
}

// Milliseconds, moved by hand, so that the scrolling does not depend on real time.
uint64_t clockNow = 0;
uint64_t readClock() {
    return clockNow;
}

struct Line : ::testing::Test {
    QeWTMessage *m = nullptr;
    void SetUp() override {
        // The clock is replaced before any text is set, because setting a text stores the current
        // time as the start of its scrolling.
        qeSetClockSource(readClock);
        clockNow = 100000;
        m = qeUFnewMessageWT(nullptr, 200, 20, nullptr);
        ASSERT_NE(m, nullptr);
    }
    void TearDown() override {
        qeUFdeleteComponentWT(&m->head);
        qeSetClockSource(nullptr);
    }
    // Sets a text and pretends it measured width pixels.
    void show(int repeat, int width) {
        qeUFsetMessageTextWT(m, "some text", repeat);
        // Overwrites the measured width, so the pixel counts below do not depend on the fonts
        // installed.
        m->textWidth = width;
    }
    // Moves the clock first, then draws once; a draw makes at most one scrolling step, for all the
    // time passed.
    void drawAfter(int ms) {
        clockNow += uint64_t(ms);
        Canvas c(200, 20);
        qeUFdrawMessageWT(m, c.dc);
    }
};

TEST_F(Line, OnePassCrossesWidthAndTextThenTheTextGoes) {
    show(1, 100);
    EXPECT_EQ(m->offset, 200);
    drawAfter(6000); // 300 pixels at 50 a second
    // A pass ends when the offset falls below minus the text's width, so -100 is still in it. The
    // next 20 ms are one pixel more, -101, which ends it.
    EXPECT_EQ(m->offset, -100);
    ASSERT_NE(m->text, nullptr) << "its right end is still at the left edge";
    drawAfter(20);
    EXPECT_EQ(m->text, nullptr) << "the pass ended: freed";
}

TEST_F(Line, FramesCloserThanAPixelStillMoveTheText) {
    show(-1, 100);
    // 19 x 50 / 1000 rounds down to 0 pixels, and the time stays counted. The second draw sees 38
    // ms, moves one pixel for 20 of them and keeps 18.
    drawAfter(19);
    EXPECT_EQ(m->offset, 200) << "19 ms at 50 pixels a second is no whole pixel";
    for (int i = 1; i < 53; ++i)
        drawAfter(19);
    EXPECT_EQ(m->offset, 150) << "53 x 19 ms = 1007 ms: 50 pixels";
}

TEST_F(Line, ARepeatingLineStartsAgainAndAStickyOneStandsCentred) {
    show(2, 100);
    // 6020 ms are 301 pixels, one past the end of the pass, so the count drops from 2 to 1.
    drawAfter(6020);
    EXPECT_EQ(m->offset, 200) << "the second pass starts at the right edge";
    EXPECT_EQ(m->repeat, 1);
    show(-2, 100);
    // Aligned after the text is set, since setting it puts the offset back at the right edge. The
    // result is (200 - 100) / 2 = 50, and a repeat of -2 skips the scrolling step, so time does
    // not change it.
    qeUFalignMessageWT(m, "Center");
    EXPECT_EQ(m->offset, 50);
    drawAfter(5000);
    EXPECT_EQ(m->offset, 50);
    qeUFalignMessageWT(m, "Left");
    EXPECT_EQ(m->offset, 0);
}

TEST_F(Line, TheTextIsDrawnWithItsShadow) {
    // The font comes first because the text is measured in it when it is set.
    qeUFsetFontWT(&m->head, 14, 0, "Arial", "Arial");
    qeUFsetMessageTextWT(m, "Hello", -2);
    qeUFalignMessageWT(m, "Left");
    Canvas c(200, 20);
    qeUFdrawMessageWT(m, c.dc);
    // The shadow is black on a black canvas, so what is counted here is the white text.
    EXPECT_GT(int(c.pixels.size()) - c.count(0), 20) << "the text";
    EXPECT_GT(m->textWidth, 10);
    EXPECT_EQ(c.at(150, 10), 0u) << "nothing past its end";
}

} // namespace
