// qewfbookmark.cpp: the bookmarks' thumbnails.
#include "qewfbookmark.h"

#include "bookmark.h"
#include "frontend.h"
#include "instance.h"
#include "message.h"
#include "qealloc.h"
#include "qelocal.h"
#include "qemaindlg.h"
#include "qemainpanel.h"
#include "qewfbmlist.h"
#include "windialog.h"
#include "windriver.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Keeps one picture file per bookmark in step with the bookmark list. Saving redraws the 3-D view,
// copies its part of the top-level window's pixels and writes them under the newest bookmark's
// number. The dialog loads these files into rows that stand in bookmark order, and at OK removes
// bookmark and file together, moving the later files down. The number in the file name is the sole
// link between the two, so a bookmark must be added before its picture is saved.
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
    // The pixels cover the whole top-level window, borders included, hence its window rectangle
    // and not its client origin. A view 10 right and 20 down of it has its first pixel at index 20
    // * tw + 10.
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

enum { BOOKMARK_LIST = 2000, THUMB_WIDTH = 80, THUMB_HEIGHT = 60 };

const QeDlgItem bookmarkItems[] = {
    {"listbox", "", BOOKMARK_LIST, WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY |
                                      LBS_OWNERDRAWVARIABLE,
     6, 6, 200, 160},
    {"button", "DELETE", QE_BMLIST_DELETE, WS_TABSTOP, 212, 6, 50, 14},
    {"button", "UNDO", QE_BMLIST_UNDO, WS_TABSTOP, 212, 24, 50, 14},
    {"button", "CANCEL", IDCANCEL, WS_TABSTOP, 212, 134, 50, 14},
    {"button", "OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 212, 152, 50, 14},
};
const QeDlgTemplate bookmarkTemplate{"ViewBookmark", "Bookmarks", 268, 172, bookmarkItems,
                                     int(sizeof bookmarkItems / sizeof bookmarkItems[0])};

uint32_t le32(const std::string &b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
           uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

// A thumbnail file (a 24-bit BMP, rows bottom up) as a bitmap; null when it
// is missing or not such a file.
HBITMAP loadThumbnail(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    const std::string b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // 54 bytes are the two headers of a plain BMP. The bit count is 16 bits wide, so the half of
    // the next field that le32 reads with it is masked off.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || (le32(b, 28) & 0xFFFF) != 24) return nullptr;
    const uint32_t offset = le32(b, 10);
    const int w = int(le32(b, 18)), h = int(le32(b, 22));
    if (w < 1 || h < 1 || w > 4096 || h > 4096) return nullptr;
    // BMP rows are padded to four bytes: a width of 2 gives 6 bytes of colour and a row of 8.
    const size_t row = (size_t(w) * 3 + 3) & ~size_t(3);
    if (offset + row * size_t(h) > b.size()) return nullptr;
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t at = offset + size_t(h - 1 - y) * row + size_t(x) * 3;
            // The file holds blue, green, red, but a bitmap's pixel has red in the lowest byte:
            // the blue FF 00 00 becomes 0xFF0000.
            pixels[size_t(y) * size_t(w) + size_t(x)] = uint32_t(uint8_t(b[at])) << 16 |
                                                        uint32_t(uint8_t(b[at + 1])) << 8 |
                                                        uint32_t(uint8_t(b[at + 2]));
        }
    return qeWinCreateBitmap(w, h, pixels.data(), w);
}

// The caption: the title broken before its first '('.
std::string captionOf(const char *title) {
    std::string text = title ? title : "";
    const size_t paren = text.find('(');
    if (paren != std::string::npos) text.insert(paren, "\n");
    return text;
}

// Frees what the item points to, not the item itself, so it serves as the list's deleter and for
// an item still on the stack.
void freeItem(QeBitmapItem *item) {
    qeFree(item->caption);
    if (item->bitmap) DeleteObject(item->bitmap);
}

// Bookmark n went: its thumbnail too, and the later ones move one down.
void dropThumbnail(int n, int countAfter) {
    std::remove(qeWFbookmarkImagePath(n).c_str());
    // The ascending order matters, as each rename fills the number just vacated. With n = 0 and
    // two bookmarks left, mark01 becomes mark00, then mark02 becomes mark01. Where a file is
    // missing its rename fails, and the bookmark stays without a picture under its new number.
    for (int i = n + 1; i <= countAfter; ++i)
        std::rename(qeWFbookmarkImagePath(i).c_str(), qeWFbookmarkImagePath(i - 1).c_str());
}

void applyDeletions(HWND dlg) {
    for (int row; (row = qeWFbitmapListTakeDeleted(dlg)) >= 0;) {
        // Deletions are applied oldest first, since each one renumbers what follows. The file goes
        // after its bookmark is gone, so a failed removal ends the loop with the remaining pairs
        // intact.
        if (qeRemoveBookmark(row) != 0) break;
        dropThumbnail(row, qeGetBookmarkNum());
    }
}

// The dialog has the dialogs' own colour around its list (white on black),
// as the avatar chooser has.
INT_PTR bookmarkProc(HWND dlg, unsigned message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        if (qeWFbitmapListAttach(dlg, BOOKMARK_LIST) != 0) return 1;
        for (int i = 0; const QeBookmark *b = qeGetBookmarkEntry(i, nullptr); ++i) {
            QeBitmapItem item{THUMB_WIDTH, THUMB_HEIGHT, loadThumbnail(qeWFbookmarkImagePath(i)),
                              qeStrdup(captionOf(b->title).c_str()), i};
            // Once added, the caption and bitmap stay with the list until the detach hands them to
            // freeItem; a refused item must be freed here. A missing thumbnail gives a null
            // bitmap, and the row is added all the same. rowHeight stays 0, so the row is as high
            // as the picture.
            if (qeWFbitmapListAdd(dlg, &item) != 0) freeItem(&item);
        }
        SendDlgItemMessageA(dlg, BOOKMARK_LIST, LB_SETCURSEL, 0, 0);
        qeWFplaceDialogAtFrameBottom(dlg, reinterpret_cast<HWND>(lparam)); // the owner
        return 1;
    }
    if (message != WM_COMMAND) return 0;
    const int id = int(wparam & 0xFFFF);
    if (id != IDOK && id != IDCANCEL) return 0;
    // Must come before the detach, which frees the record of deletions.
    if (id == IDOK) applyDeletions(dlg);
    qeWFbitmapListDetach(dlg, freeItem);
    EndDialog(dlg, id == IDOK ? 1 : 0);
    return 1;
}

} // namespace

int qeWFviewBookmark(QeInstance *inst) {
    HWND owner = inst && inst->frame ? inst->frame->window : nullptr;
    const INT_PTR result = DialogBoxParamA(nullptr, "ViewBookmark", owner, bookmarkProc,
                                           reinterpret_cast<LPARAM>(owner));
    qeSelectInstance(inst);
    return result == 1 ? 0 : -1;
}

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
    // Paints at once instead of when the message loop next runs, so the pixels read below are the
    // new ones.
    UpdateWindow(view);
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    const std::string path = qeWFbookmarkImagePath(n);
    if (path.empty() || !viewPixels(view, &pixels, &width, &height)) return -1;
    const std::string bmp = qeWinPictureBmp(pixels.data(), width, height);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bmp.data(), std::streamsize(bmp.size()));
    file.close();
    // Checked after the close, so a failed open, write or last flush ends here; the partial file
    // is removed and the list shows the title alone.
    if (!file) {
        qeLogMessage("qeWFsaveBookmarkImage: cannot write %s", path.c_str());
        std::remove(path.c_str());
        return -1;
    }
    return 0;
}

void qeWFregisterBookmarkImages() {
    qeWinRegisterDialog(&bookmarkTemplate);
    QeMainDialogs dialogs{};
    dialogs.saveBookmarkImage = qeWFsaveBookmarkImage;
    dialogs.viewBookmark = [](QeInstance *inst) { qeWFviewBookmark(inst); };
    qeSetMainDialogs(&dialogs);
}
