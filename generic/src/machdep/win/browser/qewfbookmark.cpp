// qewfbookmark.cpp: the bookmarks' thumbnails.
#include "qewfbookmark.h"

#include "bookmark.h"
#include "frontend.h"
#include "instance.h"
#include "message.h"
#include "qelocal.h"
#include "qemaindlg.h"
#include "qemainpanel.h"
#include "windriver.h"

#include <cstdio>
#include <fstream>
#include <vector>

namespace {

enum { SNAPSHOT_FOLDER = 8 }; // the installation's "snapshot" folder

// The view's pixels as its top-level window shows them, rows from the top.
bool viewPixels(HWND view, std::vector<uint32_t> *out, int *width, int *height) {
    HWND top = view;
    while (GetParent(top))
        top = GetParent(top);
    int tw = 0, th = 0;
    const uint32_t *pixels = qeWinPixels(top, &tw, &th);
    RECT client{};
    if (!pixels || !GetClientRect(view, &client)) return false;
    POINT at{0, 0}, origin{0, 0};
    ClientToScreen(view, &at);
    ClientToScreen(top, &origin);
    RECT whole{};
    GetWindowRect(top, &whole);
    const int x0 = at.x - whole.left, y0 = at.y - whole.top; // in the top's pixels
    *width = client.right;
    *height = client.bottom;
    if (*width < 1 || *height < 1 || x0 < 0 || y0 < 0 || x0 + *width > tw || y0 + *height > th)
        return false;
    out->resize(size_t(*width) * size_t(*height));
    for (int y = 0; y < *height; ++y)
        for (int x = 0; x < *width; ++x)
            (*out)[size_t(y) * size_t(*width) + size_t(x)] =
                pixels[size_t(y0 + y) * size_t(tw) + size_t(x0 + x)];
    return true;
}

} // namespace

std::string qeWFbookmarkImagePath(int n) {
    std::string folder;
    if (n < 0 || qeMFmakeTzDir(SNAPSHOT_FOLDER, &folder) != 0) return "";
    char name[16];
    std::snprintf(name, sizeof name, "mark%02d.bmp", n);
    return folder + name;
}

int qeWFsaveBookmarkImage(QeInstance *inst) {
    QeMainPanel *panel = inst ? inst->mainPanel : nullptr;
    HWND view = panel && panel->view ? panel->view->head.window : nullptr;
    const int n = qeGetBookmarkNum() - 1;
    if (!view || n < 0) return -1;
    // What a menu left over the view goes: the world is drawn again first.
    InvalidateRect(view, nullptr, 1);
    UpdateWindow(view);
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    const std::string path = qeWFbookmarkImagePath(n);
    if (path.empty() || !viewPixels(view, &pixels, &width, &height)) return -1;
    const std::string bmp = qeWinPictureBmp(pixels.data(), width, height);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bmp.data(), std::streamsize(bmp.size()));
    file.close();
    if (!file) {
        qeLogMessage("qeWFsaveBookmarkImage: cannot write %s", path.c_str());
        std::remove(path.c_str());
        return -1;
    }
    return 0;
}

void qeWFregisterBookmarkImages() {
    QeMainDialogs dialogs{};
    dialogs.saveBookmarkImage = qeWFsaveBookmarkImage;
    qeSetMainDialogs(&dialogs);
}
