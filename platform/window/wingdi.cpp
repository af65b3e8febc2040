// wingdi.cpp: the window layer's lines, rectangles and bitmaps: pens, the
// current point, framed rectangles, the system colours, bitmaps in memory
// contexts and their scaled copies; and the clipboard's text.
#include "wininternal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {

// The colours of the system's parts, as a classic grey desktop shows them.
struct SysColour {
    int index;       // COLOR_*
    COLORREF colour; // 0x00BBGGRR
};
const SysColour sysColours[] = {
    {COLOR_MENU, 0xC0C0C0},      {COLOR_MENUTEXT, 0x000000},  {COLOR_HIGHLIGHT, 0x800000},
    {COLOR_HIGHLIGHTTEXT, 0xFFFFFF}, {COLOR_BTNFACE, 0xC0C0C0}, {COLOR_BTNSHADOW, 0x808080},
    {COLOR_GRAYTEXT, 0x808080},  {COLOR_BTNHIGHLIGHT, 0xFFFFFF},
};

// Where a context draws: its pixels, their row length, the clip and the
// offset from context to device coordinates.
struct Target {
    uint32_t *pixels; // null: nothing to draw on
    int row;          // pixels a row
    RECT clip;        // device rectangle drawn in
    int dx, dy;       // context to device
};

Target targetOf(QeDC *dc) {
    Target t{};
    t.pixels = qeWinTarget(dc, &t.row);
    if (!t.pixels) return t;
    t.clip = qeWinClipOf(dc);
    t.dx = dc->originX + dc->viewport.x;
    t.dy = dc->originY + dc->viewport.y;
    return t;
}

// A square of the pen's width centred on the point.
void plot(const Target &t, int x, int y, int width, COLORREF colour) {
    const int half = (width - 1) / 2;
    RECT r = qeWinIntersect({x + t.dx - half, y + t.dy - half, x + t.dx - half + width,
                             y + t.dy - half + width},
                            t.clip);
    for (int py = r.top; py < r.bottom; ++py)
        for (int px = r.left; px < r.right; ++px)
            t.pixels[size_t(py) * t.row + px] = colour | 0xFF000000u;
}

bool drawsWith(HPEN pen) {
    return !pen || !pen->hollow;
}

// The set bits of the context's pattern brush over the rectangle, in the
// background colour; the pattern is anchored at the device's top left.
void fillPattern(QeDC *dc, const RECT &rect) {
    const Target t = targetOf(dc);
    if (!t.pixels) return;
    const uint8_t *rows = dc->brush->pattern;
    const RECT r = qeWinIntersect(
        {rect.left + t.dx, rect.top + t.dy, rect.right + t.dx, rect.bottom + t.dy}, t.clip);
    for (int py = r.top; py < r.bottom; ++py)
        for (int px = r.left; px < r.right; ++px)
            if (rows[py & 7] & (0x80 >> (px & 7)))
                t.pixels[size_t(py) * t.row + px] = dc->bk | 0xFF000000u;
}

} // namespace

HBITMAP CreateBitmap(int width, int height, unsigned planes, unsigned bitsPerPixel,
                     const void *bits) {
    if (planes != 1 || bitsPerPixel != 1 || width < 1 || height < 1) return nullptr;
    HBITMAP b = qeWinCreateBitmap(width, height, nullptr, width);
    if (!b || !bits) return b;
    const auto *bytes = static_cast<const uint8_t *>(bits);
    const int rowBytes = (width + 15) / 16 * 2;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (bytes[y * rowBytes + x / 8] & (0x80 >> (x % 8)))
                b->bits[size_t(y) * width + x] = 0xFFFFFFFFu;
    return b;
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    if (!bitmap || bitmap->kind != QE_GDI_BITMAP) return nullptr;
    auto *brush = new (std::nothrow) QeGdiObj{};
    if (!brush) return nullptr;
    brush->kind = QE_GDI_BRUSH;
    brush->patterned = true;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (y < bitmap->height && x < bitmap->width &&
                (bitmap->bits[size_t(y) * bitmap->width + x] & 0xFFFFFF))
                brush->pattern[y] |= uint8_t(0x80 >> x);
    return brush;
}

HPEN CreatePen(int style, int width, COLORREF colour) {
    auto *p = new (std::nothrow) QeGdiObj{};
    if (!p) return nullptr;
    p->kind = QE_GDI_PEN;
    p->colour = colour & 0xFFFFFF;
    p->width = std::max(width, 1);
    p->hollow = style == PS_NULL;
    return p;
}

int MoveToEx(QeDC *dc, int x, int y, POINT *old) {
    if (!dc) return 0;
    if (old) *old = dc->pos;
    dc->pos = {x, y};
    return 1;
}

int LineTo(QeDC *dc, int x, int y) {
    if (!dc) return 0;
    const POINT from = dc->pos;
    dc->pos = {x, y};
    if (!drawsWith(dc->pen)) return 1;
    const Target t = targetOf(dc);
    if (!t.pixels) return 1;
    const COLORREF colour = dc->pen ? dc->pen->colour : 0;
    const int width = dc->pen ? dc->pen->width : 1;
    // Bresenham's walk; the end point itself is not drawn.
    int px = from.x, py = from.y;
    const int ax = std::abs(x - px), ay = -std::abs(y - py);
    const int sx = px < x ? 1 : -1, sy = py < y ? 1 : -1;
    int err = ax + ay;
    while (px != x || py != y) {
        plot(t, px, py, width, colour);
        const int e2 = 2 * err;
        if (e2 >= ay) err += ay, px += sx;
        if (e2 <= ax) err += ax, py += sy;
    }
    return 1;
}

int Rectangle(QeDC *dc, int left, int top, int right, int bottom) {
    if (!dc) return 0;
    if (dc->brush && dc->brush->patterned) {
        fillPattern(dc, {left, top, right - (drawsWith(dc->pen) ? 0 : 1),
                         bottom - (drawsWith(dc->pen) ? 0 : 1)});
    } else if (!dc->brush || !dc->brush->hollow) {
        // Without a pen the fill leaves out the right and bottom edge, where
        // the pen would have drawn.
        const int cut = drawsWith(dc->pen) ? 0 : 1;
        RECT inside{left, top, right - cut, bottom - cut};
        FillRect(dc, &inside, dc->brush ? dc->brush->colour : 0xFFFFFF);
    }
    if (drawsWith(dc->pen) && right > left && bottom > top) {
        const POINT keep = dc->pos;
        MoveToEx(dc, left, top, nullptr);
        LineTo(dc, right - 1, top);
        LineTo(dc, right - 1, bottom - 1);
        LineTo(dc, left, bottom - 1);
        LineTo(dc, left, top);
        dc->pos = keep;
    }
    return 1;
}

int Arc(QeDC *dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
    if (!dc) return 0;
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    const double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
    if (rx <= 0 || ry <= 0) return 1;
    // Angles grow counter-clockwise on the screen, where y grows downwards.
    const double kTwoPi = 6.283185307179586;
    const double from = std::atan2(cy - y1, x1 - cx), to = std::atan2(cy - y2, x2 - cx);
    double sweep = std::fmod(to - from + 2 * kTwoPi, kTwoPi);
    if (sweep < 1e-9) sweep = kTwoPi;
    const int steps = std::max(8, int(sweep * std::max(rx, ry)));
    const POINT keep = dc->pos;
    auto at = [&](int i, int *px, int *py) {
        const double a = from + sweep * i / steps;
        *px = int(std::lround(cx + rx * std::cos(a)));
        *py = int(std::lround(cy - ry * std::sin(a)));
    };
    int px = 0, py = 0;
    at(0, &px, &py);
    MoveToEx(dc, px, py, nullptr);
    for (int i = 1; i <= steps; ++i) {
        at(i, &px, &py);
        if (px != dc->pos.x || py != dc->pos.y) LineTo(dc, px, py);
    }
    const Target t = targetOf(dc);
    if (t.pixels && drawsWith(dc->pen)) // LineTo leaves the last point out
        plot(t, px, py, dc->pen ? dc->pen->width : 1, dc->pen ? dc->pen->colour : 0);
    dc->pos = keep;
    return 1;
}

COLORREF GetSysColor(int index) {
    for (const SysColour &c : sysColours)
        if (c.index == index) return c.colour;
    return 0xFFFFFF;
}

HBITMAP qeWinCreateBitmap(int width, int height, const uint32_t *pixels, int stride) {
    if (width < 1 || height < 1 || (pixels && stride < width)) return nullptr;
    auto *b = new (std::nothrow) QeGdiObj{};
    if (!b) return nullptr;
    b->kind = QE_GDI_BITMAP;
    b->width = width;
    b->height = height;
    b->bits.assign(size_t(width) * size_t(height), 0xFF000000u);
    if (pixels)
        for (int y = 0; y < height; ++y)
            std::copy(pixels + size_t(y) * stride, pixels + size_t(y) * stride + width,
                      b->bits.begin() + ptrdiff_t(y) * width);
    return b;
}

int qeWinBitmapSize(HBITMAP bitmap, int *width, int *height) {
    if (!bitmap || bitmap->kind != QE_GDI_BITMAP) return 0;
    if (width) *width = bitmap->width;
    if (height) *height = bitmap->height;
    return 1;
}

const uint32_t *qeWinBitmapBits(HBITMAP bitmap) {
    return bitmap && bitmap->kind == QE_GDI_BITMAP ? bitmap->bits.data() : nullptr;
}

QeDC *CreateCompatibleDC(QeDC *) {
    auto *dc = new (std::nothrow) QeDC{};
    if (!dc) return nullptr;
    dc->text = 0x000000;
    dc->bk = 0xFFFFFF;
    dc->bkMode = OPAQUE;
    return dc;
}

int DeleteDC(QeDC *dc) {
    delete dc;
    return dc ? 1 : 0;
}

int SetStretchBltMode(QeDC *dc, int) {
    return dc ? COLORONCOLOR : 0; // one mode: the nearest pixel
}

int StretchBlt(QeDC *dc, int x, int y, int width, int height, QeDC *src, int sx, int sy,
               int swidth, int sheight, uint32_t) {
    if (!dc || !src || width <= 0 || height <= 0 || swidth <= 0 || sheight <= 0) return 0;
    int srcRow = 0;
    const uint32_t *from = qeWinTarget(src, &srcRow);
    const Target t = targetOf(dc);
    if (!from || !t.pixels) return 0;
    const RECT srcClip = qeWinClipOf(src);
    const int ox = src->originX + src->viewport.x, oy = src->originY + src->viewport.y;
    RECT r = qeWinIntersect({x + t.dx, y + t.dy, x + t.dx + width, y + t.dy + height}, t.clip);
    for (int py = r.top; py < r.bottom; ++py) {
        const int fy = oy + sy + (py - y - t.dy) * sheight / height;
        if (fy < srcClip.top || fy >= srcClip.bottom) continue;
        for (int px = r.left; px < r.right; ++px) {
            const int fx = ox + sx + (px - x - t.dx) * swidth / width;
            if (fx < srcClip.left || fx >= srcClip.right) continue;
            t.pixels[size_t(py) * t.row + px] = from[size_t(fy) * srcRow + fx] | 0xFF000000u;
        }
    }
    return 1;
}

// On a screen the text goes to the desktop's clipboard as well, where other
// programs paste it; headless the display's own copy is all there is.
void qeWinSetClipboardText(const char *text) {
    QeWinDisplay *d = qeWinKnownDisplay();
    if (!d) return;
    d->clipboard = text ? text : "";
    if (d->screen) SDL_SetClipboardText(d->clipboard.c_str());
}

const char *qeWinGetClipboardText() {
    QeWinDisplay *d = qeWinKnownDisplay();
    if (!d) return "";
    if (d->screen && SDL_HasClipboardText()) {
        if (char *text = SDL_GetClipboardText()) {
            d->clipboard = text;
            SDL_free(text);
        }
    }
    return d->clipboard.c_str();
}
