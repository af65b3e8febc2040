// Tests of the bookmarks' thumbnails in a running frame: the newest
// bookmark's file holds the 3-D view as drawn, numbered from mark00.bmp.
#include "qewfbookmark.h"

#include "bookmark.h"
#include "framerun_fake.h"
#include "frontend.h"
#include "instance.h"
#include "qemainpanel.h"
#include "tempdir_fake.h"
#include "windriver.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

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
    f.deliver(npp, f.write("box.wrl", box));
    ASSERT_TRUE(f.waitLoaded(inst));
    f.tick(inst, 2);
    qeSelectInstance(inst);
    TempDir home; // the snapshot folder of our own, once the world stands
    EnvGuard qeHome{"QE_HOME", home.path.c_str()};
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
    for (int y = 0; y < v.height; ++y)
        for (int x = 0; x < v.width; ++x)
            view.push_back(window[size_t(v.y + y) * size_t(w) + size_t(v.x + x)]);
    EXPECT_EQ(file, qeWinPictureBmp(view.data(), v.width, v.height)) << "the view, pixel for pixel";
    int red = 0;
    for (uint32_t p : view)
        red += (p & 0xFF) > 0x80 && (p >> 8 & 0xFF) < 0x40;
    EXPECT_GT(red, 400) << "with the box in it";
    qeDeleteAllBookmarks();
}

} // namespace
