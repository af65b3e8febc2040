// Tests of the object labels and the scouter in a running frame: the comment
// of the object under the pointer over it for three seconds of clock, a label
// of two lines, a label that leaves the view with its object and comes back,
// the anchorings and their edges, a label that goes when it moves, and the
// scouter's face.
#include "qelabelwin.h"

#include "framerun_fake.h"
#include "frontend.h"
#include "frontend_fake.h"
#include "instance.h"
#include "objtrans.h"
#include "objworld_fake.h"
#include "qeleaf.h"
#include "qemainpanel.h"
#include "qeflags.h"
#include "qeobj.h"
#include "qescouter.h"
#include "qewftext.h"
#include "windriver.h"
#include "world.h"
#include "worldload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string lamp = "#VRML V2.0 utf8\n"
                         "Dazu_Appearance { description \"a lamp\" }\n"
                         "Shape { appearance Appearance { material Material {\n"
                         "  diffuseColor 0 0 1 } }\n"
                         "  geometry Box { size 2 2 2 } }\n";

struct Labels : ::testing::Test {
    FrameRun f;
    NPP npp = f.open(240, 200);
    QeInstance *inst = FrameRun::record(npp);
    QeObj *box = nullptr;
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;

    void SetUp() override {
        f.deliver(npp, f.write("lamp.wrl", lamp));
        ASSERT_TRUE(f.waitLoaded(inst));
        f.tick(inst, 2);
        qeSelectInstance(inst);
        QeTopObjList *cursor = inst->currentWorld->topObjHead;
        while (QeObj *o = qeGetNextTopObject(&cursor))
            if (qeHasShapeLeaf(o)) box = o;
        ASSERT_NE(box, nullptr);
    }
    HWND view() { return inst->mainPanel->view->head.window; }
    void snap() { pixels = f.picture(npp, &w, &h); }
    // Pixels of the colour in the view's rectangle (x, y, width, height).
    int count(COLORREF c, int x, int y, int width, int height) {
        const QeWTComponent &v = inst->mainPanel->view->head;
        int n = 0;
        for (int py = v.y + y; py < v.y + y + height && py < h; ++py)
            for (int px = v.x + x; px < v.x + x + width && px < w; ++px)
                n += (pixels[size_t(py) * w + px] & 0xFFFFFF) == c;
        return n;
    }
    void moveBox(float x, float z) {
        const QeRotateTrans rt = fakeTranslation(x, 0, z);
        setQeObjRT(box, &rt);
        box->obj_flags &= ~uint32_t(QE_OBJ_WRT_VALID);
        invalidateChildWRT(box);
    }
};

TEST_F(Labels, TheScouterShowsTheCommentAboveThePointedObjectForThreeSeconds) {
    ASSERT_EQ(inst->avatarChooserOn, 1) << "on at start";
    const QeWTComponent &v = inst->mainPanel->view->head;
    const int cx = v.width / 2, cy = v.height / 2;
    snap();
    const int whiteBefore = count(0xFFFFFF, 0, 20, v.width, cy - 20);
    qeWinDriverMouse(view(), WM_MOUSEMOVE, cx, cy);
    f.tick(inst, 2);
    QeLabel *label = inst->scouterLabel;
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->block->first->text, "a lamp");
    EXPECT_EQ(label->object, box);
    EXPECT_EQ(label->anchoring, QE_ANCHOR_POINT);
    ASSERT_EQ(label->onScreen, 1);
    EXPECT_NEAR(label->x + label->width / 2, cx, 2) << "centred on the pointed point";
    EXPECT_NEAR(label->y + label->height, cy, 2) << "standing on it";
    snap();
    const int white = count(0xFFFFFF, label->x, label->y, label->width + 1, label->height + 1);
    const int black = count(0x000000, label->x + 1, label->y + 1, label->width, label->height);
    EXPECT_GT(white, 20) << "the text in white";
    EXPECT_GT(count(0xFFFFFF, 0, 20, v.width, cy - 20), whiteBefore + 20);
    EXPECT_GT(black, 10) << "its shadow over the blue box";

    // A move on it again keeps the one label and gives it three seconds more.
    f.tick(inst, 100); // 2 s
    qeWinDriverMouse(view(), WM_MOUSEMOVE, cx + 3, cy);
    f.tick(inst, 100); // 2 s: 4 s after the first move, 2 after the last
    EXPECT_EQ(inst->labels, label);
    EXPECT_EQ(label->next, nullptr);
    f.tick(inst, 60); // 3.2 s after the last move
    EXPECT_EQ(inst->labels, nullptr) << "gone with its time";
    EXPECT_EQ(inst->scouterLabel, nullptr);
    snap();
    EXPECT_EQ(count(0xFFFFFF, 0, 20, v.width, cy - 20), whiteBefore) << "and from the picture";

    // Switched off, the scouter shows nothing.
    qeScouterOff();
    qeWinDriverMouse(view(), WM_MOUSEMOVE, cx, cy);
    f.tick(inst, 2);
    EXPECT_EQ(inst->labels, nullptr);
    EXPECT_EQ(qeScouterOn(), 0);
}

TEST_F(Labels, TwoLinesAsWideAsTheWiderAndALabelLeavesAndComesBackWithItsObject) {
    QeLabel *label = qeLabelWinCreate(box, nullptr, inst->scouterStyle, 7);
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(qeLabelWinSetText(label, "one\\ntwo and more"), 0);
    EXPECT_EQ(label->block->lineCount, 2);
    const int lineHeight = qeWFgetTextStyleLineHeight(inst->scouterStyle);
    EXPECT_EQ(label->height, 2 * lineHeight);
    int widths[2] = {};
    int i = 0;
    for (QeTextLine *l = label->block->first->lines; l && i < 2; l = l->next)
        widths[i++] = l->width;
    EXPECT_LT(widths[0], widths[1]);
    EXPECT_EQ(label->width, widths[1]);

    qeLabelWinSetAnchoring(label, QE_ANCHOR_TOP);
    qeLabelWinSetFlags(label, QE_LABEL_FOLLOW);
    struct Step {
        float z;      // where the box stands
        int onScreen; // the label drawn
    } steps[] = {{0, 1}, {30, 0}, {0, 1}}; // behind the camera, then back
    for (const Step &s : steps) {
        moveBox(0, s.z);
        qeLabelWinUpdateAll();
        EXPECT_EQ(label->onScreen, s.onScreen) << "box at z " << s.z;
    }
    // Hiding all labels takes it from the picture and showing brings it back.
    auto whiteInLabel = [&] {
        snap();
        return count(0xFFFFFF, label->x, label->y, label->width + 1, label->height + 1);
    };
    const int shown = whiteInLabel();
    EXPECT_GT(shown, 20);
    qeLabelWinHideAll();
    EXPECT_EQ(whiteInLabel(), 0);
    qeLabelWinShowAll();
    EXPECT_EQ(whiteInLabel(), shown);
    qeLabelWinDeleteObjLabels(box);
    EXPECT_EQ(qeLabelWinFind(box, 0), nullptr);
}

TEST_F(Labels, AnchoringsAndTheirEdges) {
    POINT p{};
    EXPECT_EQ(qeLabelWinSetObjPos(inst->currentWorld, box, &p, 5), -1);
    POINT centre{}, top{}, bottom{};
    ASSERT_EQ(qeLabelWinSetObjPos(inst->currentWorld, box, &centre, QE_ANCHOR_CENTRE), 0);
    ASSERT_EQ(qeLabelWinSetObjPos(inst->currentWorld, box, &top, QE_ANCHOR_TOP), 0);
    ASSERT_EQ(qeLabelWinSetObjPos(inst->currentWorld, box, &bottom, QE_ANCHOR_BOTTOM), 0);
    EXPECT_LT(top.y, centre.y);
    EXPECT_GT(bottom.y, centre.y);
    EXPECT_EQ(top.x, centre.x);

    // A fixed point near the right edge: held inside, 8 pixels off it.
    QeLabel *label = qeLabelWinCreate(box, nullptr, inst->scouterStyle, 7);
    ASSERT_EQ(qeLabelWinSetText(label, "at the edge"), 0);
    qeLabelWinSetAnchoring(label, QE_ANCHOR_POINT);
    RECT client{};
    GetClientRect(view(), &client);
    bool held = false;
    for (float x = 0; x < 20 && !held; x += 0.05f) {
        const QeSFVec3f point{x, 0, 0};
        qeLabelWinSet3DPos(label, &point);
        if (qeLabelWinUpdatePos(label) != 0) break;
        POINT raw{};
        int visible = 0;
        qeGetWindowPosOfPoint(inst->currentWorld, &point, &raw.x, &raw.y, &visible);
        held = raw.x - label->width / 2 + label->width + 4 >= client.right;
        if (held) EXPECT_EQ(label->x, client.right - label->width - 8);
    }
    EXPECT_TRUE(held);
    qeLabelWinDestroy(label);

    // A label that goes when it moves.
    QeLabel *once = qeLabelWinCreate(box, nullptr, inst->scouterStyle, 9);
    qeLabelWinSetText(once, "once");
    qeLabelWinSetFlags(once, QE_LABEL_ONCE);
    qeLabelWinUpdateAll();
    EXPECT_EQ(qeLabelWinFind(box, 9), once) << "its first place";
    qeLabelWinUpdateAll();
    EXPECT_EQ(qeLabelWinFind(box, 9), once) << "not moved";
    moveBox(0.5f, 0);
    qeLabelWinUpdateAll();
    EXPECT_EQ(qeLabelWinFind(box, 9), nullptr) << "moved: gone";
}

// Another's chat line over its avatar shows whole wherever the avatar stands
// in the view: wrapped to the view where that is narrower than the line, and
// held inside it at the edges, where it was cut to "bob: The private chat"
// by the bars beside the view.
TEST_F(Labels, ALineOverAnObjectShowsWholeWhereverTheObjectStands) {
    const char *line = "bob: The private chat has ended.";
    auto *label = static_cast<QeLabel *>(
        qeLabelWinCreateSpeech(box, line, 2, QE_ANCHOR_TOP, QE_LABEL_FOLLOW, 60000));
    ASSERT_NE(label, nullptr);
    RECT client{};
    GetClientRect(view(), &client);
    ASSERT_LT(client.right, QE_LABEL_WRAP) << "a view narrower than a label may be";
    // The white of the text as drawn: that of the label alone in the view.
    auto whiteOfText = [&] {
        snap();
        return count(0xFFFFFF, 0, 0, client.right, client.bottom);
    };
    qeLabelWinHideAll();
    const int before = whiteOfText();
    qeLabelWinShowAll();
    // The box moved by (x, y): whether its top is in view, the label placed.
    auto placeAt = [&](float x, float y) {
        const QeRotateTrans rt = fakeTranslation(x, y, 0);
        setQeObjRT(box, &rt);
        box->obj_flags &= ~uint32_t(QE_OBJ_WRT_VALID);
        invalidateChildWRT(box);
        qeLabelWinUpdateAll();
        return label->onScreen == 1;
    };
    // The farthest step of the way on which the box's top is still in view.
    auto edgeOf = [&](float dx, float dy) {
        int n = 0;
        while (n < 400 && placeAt(dx * float(n + 1), dy * float(n + 1)))
            ++n;
        return n;
    };
    const struct {
        const char *where;
        float dx, dy; // the way to it, a step
    } places[] = {{"in the middle", 0, 0},
                  {"at the left edge", -0.05f, 0},
                  {"at the right edge", 0.05f, 0},
                  {"at the top", 0, 0.05f}};
    int whole = -1;
    for (const auto &p : places) {
        SCOPED_TRACE(p.where);
        const int n = p.dx || p.dy ? edgeOf(p.dx, p.dy) : 0;
        ASSERT_TRUE(placeAt(p.dx * float(n), p.dy * float(n))) << "the box's top in view";
        EXPECT_GE(label->x, 0);
        EXPECT_GE(label->y, 0);
        EXPECT_LE(label->x + label->width, client.right);
        EXPECT_LE(label->y + label->height, client.bottom);
        const int white = whiteOfText() - before;
        if (whole < 0) whole = white;
        EXPECT_EQ(white, whole) << "as much of the text as in the middle";
    }
    EXPECT_GT(whole, 50);
    EXPECT_GT(label->block->lineCount, 1) << "wrapped to the view";
}

TEST_F(Labels, AnObjectThatGoesTakesItsLabels) {
    QeLabel *label = qeLabelWinCreateForObj(box, inst->scouterStyle, 7);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->element, box->leaf);
    qeLabelWinCreate(box, nullptr, inst->scouterStyle, 8);
    qeDeleteQeObj(box);
    EXPECT_EQ(inst->labels, nullptr);
}

TEST(LabelAnchoring, AnUnknownOneIsToldAndGivesNoPlace) {
    FakeFrontEnd fe;
    qeSetFlagById(QE_FLAG_WARNING);
    QeObj obj{};
    POINT p{-1, -1};
    for (int anchoring : {5, -1, 3}) {
        fe.log.clear();
        EXPECT_EQ(qeLabelWinSetObjPos(nullptr, &obj, &p, anchoring), -1);
        ASSERT_EQ(fe.log.size(), 1u) << anchoring;
        EXPECT_NE(fe.log[0].find("qeLabelWinSetObjPos: unknown geometry"), std::string::npos);
    }
    EXPECT_EQ(p.x, -1);
    qeClearFlagById(QE_FLAG_WARNING);
}

// The scouter asks for the Japanese Gothic face; where it is missing the
// labels take another face.
TEST(ScouterFace, TheGothicFaceWhereItIsElseAnother) {
    FrameRun f;
    QeInstance inst{};
    qeWinDriverSetCodePage(932);
    qeScouterInitInstance(&inst);
    LOGFONTA font{};
    ASSERT_NE(inst.scouterStyle, nullptr);
    GetObjectA(inst.scouterStyle->font, sizeof font, &font);
    const std::string gothic = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";
    EXPECT_EQ(font.lfFaceName, gothic);
    EXPECT_EQ(inst.scouterStyle->text, 0xFFFFFFu);
    EXPECT_EQ(inst.scouterStyle->background, 0x808080u);
    EXPECT_EQ(inst.scouterStyle->flags, QE_TEXT_SHADOW);
    qeScouterTermInstance(&inst);
    qeWinDriverHideFace("ＭＳ Ｐゴシック", 1);
    qeScouterInitInstance(&inst);
    ASSERT_NE(inst.scouterStyle, nullptr);
    GetObjectA(inst.scouterStyle->font, sizeof font, &font);
    EXPECT_NE(font.lfFaceName, gothic);
    qeScouterTermInstance(&inst);
    qeWinDriverHideFace("ＭＳ Ｐゴシック", 0);
    qeWinDriverSetCodePage(1252);
}

} // namespace
