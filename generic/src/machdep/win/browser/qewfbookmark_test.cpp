// Tests of the bookmarks' thumbnails in a running frame: the newest
// bookmark's file holds the 3-D view as drawn, numbered from mark00.bmp.
#include "qewfbookmark.h"

#include "bookmark.h"
#include "framerun_fake.h"
#include "frontend.h"
#include "instance.h"
#include "qealloc.h"
#include "qemainpanel.h"
#include "windialog.h"
#include "tempdir_fake.h"
#include "windriver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Checks the thumbnails and their dialog on a world with a red box, with a temporary folder as
// home. One test compares a saved file byte for byte with the view cut out of the window's
// picture. The others share a fixture that makes three bookmarks with one-colour pictures and
// hands the dialog to the function in act. The modal hook calls it while qeWFviewBookmark is still
// running, so the rows are looked at inside act, and the bookmarks and files that remain after
// run.
const std::string box = "#VRML V2.0 utf8\n"
                        "Shape { appearance Appearance { material Material {\n"
                        "  diffuseColor 1 0 0 emissiveColor 1 0 0 } }\n"
                        "  geometry Box { size 2 2 2 } }\n";

std::string readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(BookmarkImages, TheNewestBookmarksThumbnailIsTheViewAsDrawn) {
    FrameRun f;
    NPP npp = f.open(240, 200);
    QeInstance *inst = FrameRun::record(npp);
    ASSERT_TRUE(f.openWorld(npp, "box.wrl", box));
    TempDir home; // the snapshot folder of our own, once the world stands
    EnvGuard qeHome{"QE_HOME", home.path.c_str()};
    // Rereads the bookmarks under the new QE_HOME, which has none yet; the next check depends on
    // that.
    qeReadBookmark();
    EXPECT_EQ(qeWFsaveBookmarkImage(inst), -1) << "no bookmark yet";
    for (int n : {0, 1}) {
        ASSERT_NE(qeAddBookmark(inst->currentWorld), nullptr);
        ASSERT_EQ(qeWFsaveBookmarkImage(inst), 0);
        EXPECT_EQ(qeWFbookmarkImagePath(n), home.file("snapshot/mark0" + std::to_string(n) + ".bmp"));
    }
    const std::string file = readAll(qeWFbookmarkImagePath(1));
    const QeWTComponent &v = inst->mainPanel->view->head;
    int w = 0, h = 0;
    const std::vector<uint32_t> window = f.picture(npp, &w, &h);
    std::vector<uint32_t> view;
    // Cuts the view out of the window's picture, whose rows are w pixels long, without help from
    // viewPixels.
    for (int y = 0; y < v.height; ++y)
        for (int x = 0; x < v.width; ++x)
            view.push_back(window[size_t(v.y + y) * size_t(w) + size_t(v.x + x)]);
    EXPECT_EQ(file, qeWinPictureBmp(view.data(), v.width, v.height)) << "the view, pixel for pixel";
    // A view of background alone would pass the comparison above, so the box is looked for too.
    // Red is the low byte and green the next: a pixel counts with red above 0x80 and green below
    // 0x40, which leaves out white and grey.
    int red = 0;
    for (uint32_t p : view)
        red += (p & 0xFF) > 0x80 && (p >> 8 & 0xFF) < 0x40;
    EXPECT_GT(red, 400) << "with the box in it";
    // The bookmark list is not tied to the frame and would otherwise reach the next test.
    qeDeleteAllBookmarks();
}

// Three bookmarks with thumbnails of one colour each, and the list dialog
// answered as a person would.
struct BookmarkList : ::testing::Test {
    // The order of the members matters: npp comes from f, and inst from npp. They are destroyed
    // the other way round, so the guard of QE_HOME goes before the folder it points to, and both
    // before the frame.
    FrameRun f;
    NPP npp = f.open(640, 480);
    QeInstance *inst = FrameRun::record(npp);
    std::unique_ptr<TempDir> home;
    std::unique_ptr<EnvGuard> qeHome;
    std::function<void(HWND)> act; // what the person does in the dialog
    static constexpr uint32_t colours[3] = {0x0000FF, 0x00FF00, 0xFF0000};

    void SetUp() override {
        ASSERT_TRUE(f.openWorld(npp, "box.wrl", box));
        home = std::make_unique<TempDir>();
        qeHome = std::make_unique<EnvGuard>("QE_HOME", home->path.c_str());
        qeReadBookmark();
        const char *titles[] = {"Hall (east)", "Lamp", "Roof"};
        for (int i = 0; i < 3; ++i) {
            ASSERT_NE(qeAddBookmark(inst->currentWorld), nullptr);
            QeBookmark *b = qeGetBookmarkEntry(i, nullptr);
            // The bookmark owns its title, so the old one is freed and the new one comes from the
            // same allocator.
            qeFree(b->title);
            b->title = qeStrdup(titles[i]);
            const std::vector<uint32_t> pixels(4, colours[i]);
            std::ofstream(qeWFbookmarkImagePath(i), std::ios::binary)
                << qeWinPictureBmp(pixels.data(), 2, 2);
        }
    }
    // Runs before the members are destroyed, while QE_HOME still points to the test's own folder.
    void TearDown() override { qeDeleteAllBookmarks(); }
    int run() {
        // The hook has to stand before the call, since qeWFviewBookmark returns after the dialog
        // has ended. It is taken away afterwards because it holds a pointer to this fixture.
        qeWinSetModalHook(f.run->display, answer, this);
        const int result = qeWFviewBookmark(inst);
        qeWinSetModalHook(f.run->display, nullptr, nullptr);
        return result;
    }
    static int answer(QeWinDisplay *d, HWND dlg, void *data) {
        static_cast<BookmarkList *>(data)->act(dlg);
        qeWinDriverPumpIdle(d, 0);
        return 0;
    }
    // The row is counted in the list as it stands: with row 1 of three taken out, the old row 2 is
    // row 1.
    static void take(HWND dlg, int row) {
        SendDlgItemMessageA(dlg, 2000, LB_SETCURSEL, WPARAM(row), 0);
        click(dlg, 2010);
    }
    static void click(HWND dlg, int id) {
        // The point (3, 3) lies inside the button; the pump lets the click take effect before the
        // next step reads the list.
        qeWinDriverClick(GetDlgItem(dlg, id), 3, 3);
        qeWinDriverPumpIdle(qeWinDisplayOf(dlg), 0);
    }
    std::vector<std::string> titles() {
        std::vector<std::string> out;
        for (int i = 0; const QeBookmark *b = qeGetBookmarkEntry(i, nullptr); ++i)
            out.push_back(b->title);
        return out;
    }
    // The colour of thumbnail n, 0xFFFFFFFF without the file.
    uint32_t thumbnail(int n) {
        const std::string b = readAll(qeWFbookmarkImagePath(n));
        // 54 header bytes and three for one pixel make 57. The first pixel will do, as each
        // picture has a single colour; for the third bookmark the bytes FF 00 00 give 0xFF0000.
        if (b.size() < 57) return 0xFFFFFFFFu;
        return uint32_t(uint8_t(b[54])) << 16 | uint32_t(uint8_t(b[55])) << 8 | uint8_t(b[56]);
    }
};

TEST_F(BookmarkList, RowsTwoThenZeroDeletedAtOkLeaveTheSecondAsMarkZero) {
    std::vector<int> rows;
    std::vector<std::string> captions;
    act = [&](HWND dlg) {
        HWND list = GetDlgItem(dlg, 2000);
        for (int r = 0; r < 3; ++r)
            rows.push_back(int(SendMessageA(list, LB_GETITEMHEIGHT, WPARAM(r), 0)));
        if (const char *dir = std::getenv("QE_PICTURE_DIR")) { // to look at
            qeWinDriverPumpIdle(qeWinDisplayOf(dlg), 0);
            HWND top = inst->frame->window;
            while (GetParent(top))
                top = GetParent(top);
            int w = 0, h = 0;
            const std::vector<uint32_t> p = qeWinDriverPictureWithDialogs(top, &w, &h);
            std::ofstream(std::string(dir) + "/bookmarks.bmp", std::ios::binary)
                << qeWinPictureBmp(p.data(), w, h);
        }
        // At OK row 2 goes first and has no later file to move. Then row 0 goes with one bookmark
        // left, and mark01 becomes mark00.
        take(dlg, 2);
        take(dlg, 0);
        EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 1);
        click(dlg, IDOK);
    };
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(rows, (std::vector<int>{60, 60, 60})) << "rows as high as the thumbnails";
    EXPECT_EQ(titles(), std::vector<std::string>{"Lamp"});
    EXPECT_EQ(thumbnail(0), colours[1]) << "the second's thumbnail is number 0 now";
    EXPECT_EQ(thumbnail(1), 0xFFFFFFFFu);
    EXPECT_EQ(thumbnail(2), 0xFFFFFFFFu);
}

// A bookmark whose thumbnail file is gone keeps its row and shows only its
// title there; the next row still shows its picture.
TEST_F(BookmarkList, ABookmarkWithoutAThumbnailShowsOnlyItsTitle) {
    // Removed before the dialog opens, since the pictures are loaded while it fills its list.
    std::remove(qeWFbookmarkImagePath(0).c_str());
    int count = 0;
    COLORREF background = 0, picture0 = 0, picture1 = 0;
    int captionPixels = 0;
    act = [&](HWND dlg) {
        HWND list = GetDlgItem(dlg, 2000);
        qeWinDriverPumpIdle(qeWinDisplayOf(dlg), 0);
        count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
        RECT client{};
        GetClientRect(list, &client);
        const int h0 = int(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
        // Taken near the right edge of the first row itself, because that row is selected and lit,
        // not black like the others.
        background = qeWinDriverPixel(list, client.right - 2, h0 / 2);
        picture0 = qeWinDriverPixel(list, 5, h0 / 2);
        picture1 = qeWinDriverPixel(list, 5, h0 + 30);
        for (int x = 0; x < client.right; ++x)
            for (int y = 0; y < h0; ++y)
                captionPixels += qeWinDriverPixel(list, x, y) != background;
        click(dlg, IDCANCEL);
    };
    run();
    EXPECT_EQ(count, 3);
    EXPECT_EQ(picture0, background) << "no picture in the first row";
    EXPECT_NE(picture1, background) << "the second row's picture";
    EXPECT_GT(captionPixels, 10) << "the title is written";
    EXPECT_EQ(titles(), (std::vector<std::string>{"Hall (east)", "Lamp", "Roof"}));
}

TEST_F(BookmarkList, UndoPutsTheLastTakenBackFirstAndCancelKeepsAll) {
    std::vector<intptr_t> data;
    act = [&](HWND dlg) {
        HWND list = GetDlgItem(dlg, 2000);
        // At the frame's bottom; the list white on black in a dialog of the
        // dialogs' colour, as the avatar chooser is.
        qeWinDriverPumpIdle(qeWinDisplayOf(dlg), 0);
        RECT box{}, frame{}, client{}, rows{};
        GetWindowRect(dlg, &box);
        GetWindowRect(inst->frame->window, &frame);
        // The dialog is never moved past the screen's top, so the two bottoms can meet only if it
        // is no higher than the space above the frame's bottom.
        EXPECT_GT(frame.bottom, box.bottom - box.top) << "room above the frame's bottom";
        EXPECT_EQ(box.bottom, frame.bottom);
        GetClientRect(dlg, &client);
        EXPECT_EQ(qeWinDriverPixel(dlg, client.right - 3, client.bottom / 2),
                  GetSysColor(COLOR_BTNFACE))
            << "around the list and its buttons";
        GetClientRect(list, &rows);
        const int h0 = int(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
        EXPECT_EQ(qeWinDriverPixel(list, rows.right - 2, h0 + h0 / 2), 0x000000u)
            << "the list's second row, unselected";
        // Leaves item 2 alone in the list. The undo brings back item 0 while item 1 stays out, so
        // the data read 0 and 2; undoing the oldest first would give 1 and 2.
        take(dlg, 1);
        take(dlg, 0);
        click(dlg, 2020); // the first row comes back first
        for (int r = 0; r < int(SendMessageA(list, LB_GETCOUNT, 0, 0)); ++r)
            data.push_back(SendMessageA(list, LB_GETITEMDATA, WPARAM(r), 0));
        click(dlg, IDCANCEL);
    };
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(data, (std::vector<intptr_t>{0, 2}));
    EXPECT_EQ(titles(), (std::vector<std::string>{"Hall (east)", "Lamp", "Roof"}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(thumbnail(i), colours[i]);
}

} // namespace
