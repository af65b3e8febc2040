// windriver.cpp: the test driver and the picture writer.
#include "windriver.h"

#include "winmenu.h"
#include "wininternal.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <vector>

namespace {

// Appends the low 16 bits low byte first whatever the host's byte order, as BMP fields need:
// 0x1234 becomes 34 12.
void put16(std::string *out, uint32_t v) {
    out->push_back(char(v & 0xFF));
    out->push_back(char(v >> 8 & 0xFF));
}
void put32(std::string *out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Compares without regard to case, so ".PPM" counts as ".ppm". The length is tested first, or the
// subtraction would point before the start of a short name.
bool endsWith(const std::string &s, const char *tail) {
    size_t n = std::strlen(tail);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

} // namespace

HWND qeWinDriverMouse(HWND window, unsigned message, int x, int y, unsigned keys) {
    QeWinDisplay *d = qeWinDisplayOf(window);
    if (!d) return nullptr;
    // Both keys are set either way, so a call without MK_SHIFT also lets go of a Shift that an
    // earlier call left held. This comes before the message, whose handler may ask for the key
    // state.
    qeWinSetKey(d, VK_SHIFT, (keys & MK_SHIFT) != 0);
    qeWinSetKey(d, VK_CONTROL, (keys & MK_CONTROL) != 0);
    POINT p{x, y};
    ClientToScreen(window, &p);
    return qeWinInputMouse(d, message, p.x, p.y);
}

// Returns the window that took the press. The release is sent on its own from the same client
// point and may reach another window, for instance when the press changed what lies there.
HWND qeWinDriverClick(HWND window, int x, int y, unsigned keys) {
    HWND got = qeWinDriverMouse(window, WM_LBUTTONDOWN, x, y, keys);
    qeWinDriverMouse(window, WM_LBUTTONUP, x, y, keys);
    return got;
}

HWND qeWinDriverKey(QeWinDisplay *display, unsigned message, int vk) {
    return qeWinInputKey(display, message, vk);
}

int qeWinDriverType(QeWinDisplay *display, const char *text) {
    if (!display || !text) return 0;
    int typed = 0;
    for (const char *p = text; *p; ++p) {
        // Read as unsigned so that bytes above 127 don't turn negative. A multi-byte character
        // goes out as several WM_CHARs, and each one accepted adds to the count.
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\n') c = 13;
        if (qeWinInputChar(display, c)) ++typed;
    }
    return typed;
}

HWND qeWinDriverDrop(HWND window, int x, int y, const std::vector<std::string> &files) {
    QeWinDisplay *d = qeWinDisplayOf(window);
    if (!d) return nullptr;
    // These pointers borrow the strings in files, so they hold only for the length of this call.
    std::vector<const char *> names;
    for (const std::string &f : files)
        names.push_back(f.c_str());
    POINT p{x, y};
    ClientToScreen(window, &p);
    return qeWinInputDrop(d, p.x, p.y, names.data(), int(names.size()));
}

// The quiet round that ends the loop is counted too: two busy rounds and a quiet one return 3. A
// result equal to maxRounds therefore doesn't prove that the queue ran dry. The time stays at
// nowMs throughout.
int qeWinDriverPumpIdle(QeWinDisplay *display, uint64_t nowMs, int maxRounds) {
    int rounds = 0;
    while (rounds < maxRounds) {
        ++rounds;
        if (qeWinPump(display, nowMs) == 0) break;
    }
    return rounds;
}

HWND qeWinDriverFind(QeWinDisplay *display, HWND under, const char *className, const char *text,
                     int index) {
    if (!display) return nullptr;
    for (QeWnd *w : display->windows) {
        if (!qeWinAlive(w) || (className && std::strcmp(w->className, className) != 0)) continue;
        if (text && w->text != text) continue;
        bool inside = !under;
        // Climbs from the parent, so under itself never matches but its descendants at any depth
        // do.
        for (HWND p = w->parent; p && !inside; p = p->parent)
            inside = p == under;
        // index drops only on a window that passed every test, so it counts matches and not list
        // positions. A negative index finds nothing.
        if (inside && index-- == 0) return w;
    }
    return nullptr;
}

void qeWinDriverSetScreenSize(QeWinDisplay *display, int width, int height) {
    // A display with a real screen, or a size that isn't positive, leaves everything as it was.
    if (!display || display->screen || width <= 0 || height <= 0) return;
    display->screenWidth = width;
    display->screenHeight = height;
}

unsigned qeWinDriverTimerPeriod(HWND window, uintptr_t id) {
    if (!qeWinAlive(window)) return 0;
    for (const QeWinTimer &t : window->timers)
        if (t.id == id) return t.period;
    return 0;
}

COLORREF qeWinDriverPixel(HWND window, int x, int y) {
    if (!qeWinAlive(window) || x < 0 || y < 0 || x >= window->width ||
        y >= qeWinClientHeight(window))
        return 0xFFFFFFFFu;
    HWND top = qeWinTopOf(window);
    if (top->pixels.empty()) return 0xFFFFFFFFu;
    // Child windows are read from the top-level window's pixels, which hold the menu row above the
    // client area. With a menuRow of 18 and a child at (10, 20), its point (3, 4) is read at (13,
    // 42). The loop stops before adding the top-level window's own screen position.
    int ox = x, oy = y + top->menuRow;
    for (HWND w = window; w->parent; w = w->parent)
        ox += w->x, oy += w->y;
    if (ox < 0 || oy < 0 || ox >= top->width || oy >= top->height) return 0xFFFFFFFFu;
    // Clearing the top byte keeps a painted colour, white included, distinct from the 0xFFFFFFFF
    // that means no pixel.
    return top->pixels[size_t(oy) * top->width + ox] & 0xFFFFFF;
}

std::string qeWinPictureBmp(const uint32_t *pixels, int width, int height) {
    // Rounds the row up to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored as 16.
    const uint32_t row = (uint32_t(width) * 3 + 3) & ~3u;
    const uint32_t size = row * uint32_t(height);
    std::string out = "BM";
    put32(&out, 54 + size);
    put32(&out, 0);
    // The pixels start after 54 bytes: the 14-byte file header and the 40-byte info header.
    put32(&out, 54);
    put32(&out, 40);
    put32(&out, uint32_t(width));
    put32(&out, uint32_t(height));
    put16(&out, 1);
    put16(&out, 24);
    put32(&out, 0);
    put32(&out, size);
    put32(&out, 2835);
    put32(&out, 2835);
    put32(&out, 0);
    put32(&out, 0);
    // A positive height in the header means the bottom row comes first, so the rows are walked
    // backwards.
    for (int y = height - 1; y >= 0; --y) {
        const uint32_t *p = pixels + size_t(y) * width;
        size_t start = out.size();
        for (int x = 0; x < width; ++x) {
            out.push_back(char(p[x] >> 16 & 0xFF)); // blue
            out.push_back(char(p[x] >> 8 & 0xFF));  // green
            out.push_back(char(p[x] & 0xFF));       // red
        }
        out.resize(start + row, '\0');
    }
    return out;
}

// Rows run top down without padding, and the low byte, red, goes first, as P6 expects.
std::string qeWinPicturePpm(const uint32_t *pixels, int width, int height) {
    std::string out = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        out.push_back(char(pixels[i] & 0xFF));
        out.push_back(char(pixels[i] >> 8 & 0xFF));
        out.push_back(char(pixels[i] >> 16 & 0xFF));
    }
    return out;
}

namespace {

// Copies a top-level window's pixels into a picture of width x height whose
// top left lies at (x0, y0) of the screen, clipped to it.
void drawInto(std::vector<uint32_t> *picture, int width, int height, HWND w, int x0, int y0) {
    const int dx = w->x - x0, dy = w->y - y0;
    // The start and end limits do the clipping. With dx = -30 the first 30 columns of the window
    // are skipped and column 30 lands at 0; a window wholly outside copies nothing.
    for (int y = std::max(0, -dy); y < w->height && y + dy < height; ++y)
        for (int x = std::max(0, -dx); x < w->width && x + dx < width; ++x)
            (*picture)[size_t(y + dy) * size_t(width) + size_t(x + dx)] =
                w->pixels[size_t(y) * size_t(w->width) + size_t(x)];
}

} // namespace

std::vector<uint32_t> qeWinDriverPictureWithDialogs(HWND top, int *width, int *height) {
    const uint32_t *pixels = qeWinPixels(top, width, height);
    if (!pixels) return {};
    // A copy, so drawing the dialogs leaves the window's own pixels untouched.
    std::vector<uint32_t> out(pixels, pixels + size_t(*width) * size_t(*height));
    for (QeWnd *w : top->display->tops) { // bottom of the z-order first
        if (w == top || !qeWinAlive(w) || !w->visible || !w->dialog || w->pixels.empty()) continue;
        bool owned = false;
        // Follows the whole owner chain, so a dialog opened by another dialog of this window is
        // drawn too.
        for (HWND o = w->owner; o && !owned; o = o->owner)
            owned = o == top;
        if (owned) drawInto(&out, *width, *height, w, top->x, top->y);
    }
    return out;
}

namespace {

int writePicture(const uint32_t *pixels, int width, int height, const std::string &path,
                 std::string *error) {
    std::string data = endsWith(path, ".ppm") ? qeWinPicturePpm(pixels, width, height)
                                              : qeWinPictureBmp(pixels, width, height);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(data.data(), std::streamsize(data.size()));
    file.close();
    // One test after close covers a failed open, a short write and a failed last flush, so no
    // partial picture is reported as written.
    if (!file) {
        std::remove(path.c_str());
        *error = "cannot write the picture '" + path + "'";
        return -1;
    }
    return 0;
}

} // namespace

int qeWinDriverWritePicture(HWND top, const std::string &path, std::string *error) {
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = qeWinDriverPictureWithDialogs(top, &width, &height);
    if (pixels.empty()) {
        *error = "the window has no picture";
        return -1;
    }
    return writePicture(pixels.data(), width, height, path, error);
}

std::vector<uint32_t> qeWinDriverScreenPicture(HWND top, int *width, int *height) {
    // Only asks whether there is a picture; *width and *height stay unwritten when there is none.
    if (!qeWinPixels(top, nullptr, nullptr)) return {};
    std::vector<HWND> shown;
    int right = top->x + top->width, bottom = top->y + top->height;
    for (QeWnd *w : top->display->tops) {
        // The window asked for is drawn even while hidden; the others must be visible.
        if (!qeWinAlive(w) || (!w->visible && w != top) || w->pixels.empty()) continue;
        shown.push_back(w);
        // The size must be known before anything is drawn, hence two passes. A window at x = 100,
        // 200 wide, and another at x = 250, 120 wide, give a right edge of 370.
        right = std::max(right, w->x + w->width);
        bottom = std::max(bottom, w->y + w->height);
    }
    // Windows lying wholly left of or above the screen would give a zero or negative size. At
    // least one pixel remains, so an empty result always means no picture.
    right = std::max(right, 1);
    bottom = std::max(bottom, 1);
    std::vector<uint32_t> screen(size_t(right) * size_t(bottom), 0);
    for (HWND w : shown)
        drawInto(&screen, right, bottom, w, 0, 0);
    *width = right;
    *height = bottom;
    return screen;
}

int qeWinDriverWriteScreen(HWND top, const std::string &path, std::string *error) {
    int width = 0, height = 0;
    const std::vector<uint32_t> screen = qeWinDriverScreenPicture(top, &width, &height);
    if (screen.empty()) {
        *error = "the window has no picture";
        return -1;
    }
    return writePicture(screen.data(), width, height, path, error);
}

int qeWinDriverPick(QeWinDisplay *display, const std::vector<std::string> &labels,
                    std::string *error) {
    if (labels.empty()) {
        *error = "pick needs a label";
        return -1;
    }
    for (size_t level = 0; level < labels.size(); ++level) {
        // The popup for a level is the level-th live menu window in creation order, so each
        // submenu must have been created by the press before it. A failure further down closes
        // none of the menus already opened.
        HWND popup = qeWinDriverFind(display, nullptr, QE_WIN_MENU_CLASS, nullptr, int(level));
        if (!popup) {
            *error = level == 0 ? "no popup menu is open" : "'" + labels[level - 1] + "' opened no menu";
            return -1;
        }
        RECT item{};
        if (!SendMessageA(popup, QE_WM_MENU_FIND_ITEM, reinterpret_cast<WPARAM>(labels[level].c_str()),
                          reinterpret_cast<LPARAM>(&item))) {
            *error = "the menu has no item '" + labels[level] + "'";
            return -1;
        }
        // The middle of the item, in the popup's client coordinates.
        const LPARAM at = LPARAM(((item.top + item.bottom) / 2 & 0xFFFF) << 16 |
                                 ((item.left + item.right) / 2 & 0xFFFF));
        SendMessageA(popup, WM_MOUSEMOVE, 0, at);
        SendMessageA(popup, WM_LBUTTONDOWN, MK_LBUTTON, at);
        // Only the last label gets a release; on the levels before it the move and press alone
        // must open the next popup.
        if (level + 1 == labels.size()) SendMessageA(popup, WM_LBUTTONUP, 0, at);
    }
    return 0;
}
