// qewtline.cpp: the kit's line.
#include "qewtline.h"

#include "frontend.h"
#include "qealloc.h"

namespace {

// Replaces the pen with one of the current width and colour. Styles other than 0 and 1 leave it
// null, which the paint code turns into a line that does not show.
void makePen(QeWTLine *l) {
    if (l->pen) DeleteObject(l->pen);
    l->pen = l->style == 0 || l->style == 1 ? CreatePen(PS_SOLID, l->penWidth, l->colour) : nullptr;
}

// Moves the window, then works out the line's ends from its size. At 100 x 20, orientation 0 runs
// from (0, 10) to (100, 10) and orientation 2 from (0, 20) to (100, 0). LineTo leaves out its end
// point, so ending at the width still inks the last column.
void moveLine(QeWTComponent *c) {
    auto *l = reinterpret_cast<QeWTLine *>(c);
    MoveWindow(c->window, c->x, c->y, c->width, c->height, 1);
    const int w = c->width, h = c->height;
    struct Ends {
        int x0, y0, x1, y1; // start and end
    };
    const Ends ends[] = {{0, h / 2, w, h / 2}, {w / 2, 0, w / 2, h}, {0, h, w, 0}, {0, 0, w, h}};
    // The index is checked before use; an unknown orientation keeps the old ends, though the
    // window has already moved.
    if (l->orientation < 0 || l->orientation > 3) return;
    const Ends &e = ends[l->orientation];
    l->startX = e.x0, l->startY = e.y0, l->endX = e.x1, l->endY = e.y1;
}

void destroyLine(QeWTComponent *c) {
    auto *l = reinterpret_cast<QeWTLine *>(c);
    if (c->window) DestroyWindow(c->window);
    c->window = nullptr;
    if (l->pen) DeleteObject(l->pen);
    l->pen = nullptr;
}

void registerKind() {
    // Static because the kit is handed its address, which must outlast this call.
    static const QeWTKindOps ops{destroyLine, moveLine, nullptr, nullptr};
    qeUFsetKindOpsWT(QE_WT_LINE, &ops);
}

} // namespace

QeWTLine *qeUFnewLineWT(QeWTComponent *parent, int width, int height, void *userData) {
    registerKind();
    auto *l = qeNew<QeWTLine>();
    if (!l) return nullptr;
    l->head.kind = QE_WT_LINE;
    qeUFinitComponentWT(&l->head, parent, 0, 0, width, height, userData);
    l->colour = 0xFFFFFF;
    l->penWidth = 1;
    HWND w = CreateWindowExA(WS_EX_TRANSPARENT, qeWTLineClass, "", WS_CHILD | WS_VISIBLE, 0, 0,
                             width, height, qeUFgetAncestorWindowWT(&l->head), l);
    if (!w) {
        qeFree(l);
        return nullptr;
    }
    l->head.window = w;
    ShowWindow(w, SW_SHOW);
    makePen(l);
    return l;
}

// The new pen shows at the next paint; nothing is invalidated here.
void qeUFsetLineStyleWT(QeWTLine *l, int style) {
    if (!l) return;
    l->style = style;
    makePen(l);
}

void qeUFsetLineOrientationWT(QeWTLine *l, int orientation) {
    if (l) l->orientation = orientation;
}

LRESULT qeUFlineWindowProcWT(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CREATE || message == WM_DESTROY)
        return qeUFsharedWindowProcWT(hwnd, message, wparam, lparam);
    auto *l = reinterpret_cast<QeWTLine *>(qeUFcomponentOfWindowWT(hwnd));
    if (l && message == WM_PAINT) {
        qeSelectInstance(static_cast<QeInstance *>(l->head.userData));
        PAINTSTRUCT ps;
        if (QeDC *dc = BeginPaint(hwnd, &ps)) {
            // Without a pen the stock null pen is selected, so the paint still runs to its end.
            HGDIOBJ old = SelectObject(dc, l->pen ? l->pen : GetStockObject(NULL_PEN));
            MoveToEx(dc, l->startX, l->startY, nullptr);
            LineTo(dc, l->endX, l->endY);
            // The old pen goes back in so that the line's own pen is in no context when makePen or
            // destroyLine deletes it.
            if (old) SelectObject(dc, old);
            EndPaint(hwnd, &ps);
        }
        return 0;
    }
    return qeUFsharedWindowProcWT(hwnd, message, wparam, lparam);
}
