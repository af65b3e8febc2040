// Tests of the navigation control in a running frame (its buttons' places
// and what their presses do) and of the people menu.
#include "qemuctl.h"

#include "activeobj.h"
#include "framerun_fake.h"
#include "frontend.h"
#include "instance.h"
#include "objfind.h"
#include "qemainpanel.h"
#include "qewtimgbtn.h"
#include "world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string box = "#VRML V2.0 utf8\n"
                        "Shape { geometry Box { size 1 1 1 } }\n";

struct Controls : ::testing::Test {
    FrameRun f;
    NPP npp = f.open(400, 300);
    QeInstance *inst = FrameRun::record(npp);

    void SetUp() override {
        ASSERT_TRUE(f.openWorld(npp, "box.wrl", box));
    }
    QeWTComponent *navi(int group, int button) {
        return inst->mainPanel->naviButtons[group][button];
    }
};

TEST_F(Controls, TheMoveButtonsSitAtTheirPlacesOfTheMovePanel) {
    // Left to right: LT, FW, BK, RT, 20 wide with 4 between, centred in 120.
    const struct {
        int group, button, x;
    } moves[] = {{1, 2, 14}, {1, 0, 38}, {1, 1, 62}, {1, 3, 86}};
    QeWTComponent *movePanel = navi(1, 0)->parent;
    ASSERT_EQ(movePanel->width, 120);
    for (const auto &m : moves) {
        QeWTComponent *b = navi(m.group, m.button);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->kind, QE_WT_IMAGEBUTTON);
        EXPECT_EQ(b->x - movePanel->x, m.x) << m.group << "," << m.button;
        EXPECT_EQ(b->width, 20);
        EXPECT_EQ(b->height, movePanel->height) << "the flow gives them the panel's height";
        EXPECT_EQ(qeUFgetImageButtonPressWT(reinterpret_cast<QeWTImageButton *>(b)), 1);
    }
    auto *ret = reinterpret_cast<QeWTImageButton *>(navi(0, 2));
    EXPECT_EQ(qeUFgetImageButtonPressWT(ret), 0) << "RETURN reports only its release";
    EXPECT_EQ(qeUFgetImageButtonReleaseWT(ret), 1);
    // The tilt buttons are 6 high, 3 from the bar's edges; the elevation ones 13 x 8.
    QeWTComponent *up = navi(0, 0), *down = navi(0, 1), *bar = inst->mainPanel->naviBar;
    // (The bar has a window of its own: its buttons' places are in it.)
    EXPECT_EQ(up->y, 3);
    EXPECT_EQ(up->height, 6);
    EXPECT_EQ(bar->height - (down->y + down->height), 3);
    EXPECT_EQ(navi(2, 0)->width, 13);
    EXPECT_EQ(navi(2, 1)->height, 8);
}

// The navigation bar is the logo panel: the logo 60 x 27 at its left, only
// shown (a click neither presses it nor reaches anything), the control in
// the rest.
TEST_F(Controls, TheLogoStandsAtTheNavigationBarsLeftAndTakesNoClick) {
    QeWTImageButton *logo = inst->mainPanel->logo;
    QeWTComponent *bar = inst->mainPanel->naviBar;
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(bar->height, 27);
    EXPECT_EQ(logo->head.x, 0);
    EXPECT_EQ(logo->head.width, 60);
    EXPECT_EQ(logo->head.height, 27);
    EXPECT_EQ(logo->count, 1) << "the \"DAZU\" image";
    EXPECT_EQ(logo->enabled, 0);
    // The control (33 + 120 + 37 wide, RETURN first) centred in the rest.
    EXPECT_EQ(navi(0, 2)->x, 60 + (bar->width - 60 - 190) / 2) << bar->width;
    RECT r{};
    GetWindowRect(logo->head.window, &r);
    QeWinDisplay *display = qeWinDisplayOf(logo->head.window);
    qeWinInputMouse(display, WM_LBUTTONDOWN, r.left + 5, r.top + 5);
    f.tick(inst, 1);
    EXPECT_EQ(logo->pressed, 0);
    qeWinInputMouse(display, WM_LBUTTONUP, r.left + 5, r.top + 5);
    f.tick(inst, 1);
    EXPECT_EQ(logo->enabled, 0);
}

TEST_F(Controls, APressOnAMoveButtonHoldsItsKeyUntilReleased) {
    QeWTComponent *forward = navi(1, 0);
    RECT r{};
    GetWindowRect(forward->window, &r);
    QeWinDisplay *display = qeWinDisplayOf(forward->window);
    qeWinInputMouse(display, WM_LBUTTONDOWN, r.left + 5, r.top + 5);
    f.tick(inst, 1);
    EXPECT_TRUE(inst->keyState[38] & 0x80) << "the up arrow held";
    qeWinInputMouse(display, WM_LBUTTONUP, r.left + 5, r.top + 5);
    f.tick(inst, 1);
    EXPECT_FALSE(inst->keyState[38] & 0x80);
}

TEST_F(Controls, ThePeopleMenuListsTheSharedObjects) {
    QeUserList *list = qeUFnewUserListWT();
    ASSERT_NE(list, nullptr);
    auto entries = [&] {
        std::vector<std::string> out;
        for (QeWTMenuNode *n = nullptr; (n = qeUFnextListEntryWT(list->menu, n));)
            out.push_back(qeUFgetMenuNodeTextWT(n));
        return out;
    };
    ASSERT_EQ(qeUFrefreshUserListWT(list), 1);
    EXPECT_EQ(entries(), (std::vector<std::string>{"< Neighbours >"}));
    for (QeId id : {QeId(701), QeId(702)}) {
        QeObj *obj = nullptr;
        ASSERT_EQ(qeNewQeObj(inst->currentWorld, &obj, 1), 0);
        qeAddTopObject(obj, nullptr);
        ASSERT_EQ(qeObjAssignId(obj, &id), 0);
        if (id == 701) qeSetQeObjName(obj, "guest");
        qeAddActiveObj(obj);
    }
    ASSERT_EQ(qeUFrefreshUserListWT(list), 1);
    EXPECT_EQ(entries(), (std::vector<std::string>{"< Neighbours >", "guest", "(someone)"}));
    ASSERT_EQ(qeUFrefreshUserListWT(list), 1);
    EXPECT_EQ(entries().size(), 3u) << "made again, not added to";
    qeUFdeleteUserListWT(list);
}

} // namespace
