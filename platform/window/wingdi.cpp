// wingdi.cpp: the window layer's lines, rectangles and bitmaps: pens, the
// current point, framed rectangles, the system colours, bitmaps in memory
// contexts and their scaled copies; and the clipboard's text.
#include "wininternal.h"

#include <algorithm>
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

} // namespace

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
    if (!dc->brush || !dc->brush->hollow) {
        RECT inside{left, top, right, bottom};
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

void qeWinSetClipboardText(const char *text) {
    if (QeWinDisplay *d = qeWinKnownDisplay()) d->clipboard = text ? text : "";
}

const char *qeWinGetClipboardText() {
    QeWinDisplay *d = qeWinKnownDisplay();
    return d ? d->clipboard.c_str() : "";
}
