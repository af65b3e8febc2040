// qewtlabel.cpp: the kit's label.
#include "qewtlabel.h"

#include "qealloc.h"

#include <algorithm>

namespace {

enum { TEXT_MAX = 512 }; // characters of a label's text that its width counts

// Replaces the frame's window procedure. The inner text window asks its parent for its colours
// with WM_CTLCOLORSTATIC, so the request arrives here; everything else goes on to the procedure
// saved in the label.
LRESULT outerProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    auto *l = reinterpret_cast<QeWTLabel *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!l) return DefWindowProcA(hwnd, message, wparam, lparam);
    if (message == WM_CTLCOLORSTATIC) { // the kit's one black brush, not a new one a paint
        SetTextColor(reinterpret_cast<QeDC *>(wparam), 0xFFFFFF);
        SetBkColor(reinterpret_cast<QeDC *>(wparam), 0x000000);
        return reinterpret_cast<LRESULT>(qeUFgetBlackBrushWT());
    }
    return CallWindowProcA(l->outerProc, hwnd, message, wparam, lparam);
}

// The inner window sits at (1, 1) and is two pixels smaller each way, which keeps the frame
// visible: a 100 x 20 label has a 98 x 18 text window.
void moveLabel(QeWTComponent *c) {
    auto *l = reinterpret_cast<QeWTLabel *>(c);
    MoveWindow(c->window, c->x, c->y, c->width, c->height, 1);
    MoveWindow(l->inner, 1, 1, c->width - 2, c->height - 2, 1);
}

// Only the inner window draws text, so it gets the font; the copy in the component is what
// labelWidth measures with.
void setLabelFont(QeWTComponent *c, HFONT font) {
    c->font = font;
    SendMessageA(reinterpret_cast<QeWTLabel *>(c)->inner, WM_SETFONT,
                 reinterpret_cast<WPARAM>(font), 1);
}

int labelWidth(const QeWTComponent *c) {
    auto *l = reinterpret_cast<const QeWTLabel *>(c);
    // One byte more than TEXT_MAX for the closing zero; longer text is cut and measured as far as
    // it fits.
    char text[TEXT_MAX + 1];
    const int n = GetWindowTextA(l->inner, text, sizeof text);
    QeDC *dc = GetDC(l->inner);
    if (!dc) return c->width;
    // A fresh DC carries the system font, which would give a different width from the one drawn.
    if (c->font) SelectObject(dc, c->font);
    SIZE size{};
    GetTextExtentPoint32A(dc, text, n, &size);
    ReleaseDC(l->inner, dc);
    // A label asks no more than the screen, whatever its text.
    return std::min(int(size.cx) + 2, GetSystemMetrics(SM_CXSCREEN));
}

void registerKind() {
    // Static, so the pointer handed to the kit stays valid after the return.
    static const QeWTKindOps ops{nullptr, moveLabel, setLabelFont, labelWidth};
    qeUFsetKindOpsWT(QE_WT_LABEL, &ops);
}

} // namespace

QeWTLabel *qeUFnewLabelWT(QeWTComponent *parent, int width, int height, int style,
                          void *userData) {
    registerKind();
    auto *l = qeNew<QeWTLabel>();
    if (!l) return nullptr;
    l->head.kind = QE_WT_LABEL;
    qeUFinitComponentWT(&l->head, parent, 0, 0, width, height, userData);
    static const uint32_t aligns[] = {SS_LEFT, SS_CENTER, SS_RIGHT};
    // Negative styles count as 0 and larger ones wrap: 4 is a white frame with centred text, 7 the
    // same as 1.
    const int s = style < 0 ? 0 : style % 6;
    HWND outer = CreateWindowExA(0, "Static", "",
                                 WS_CHILD | WS_VISIBLE | (s < 3 ? SS_BLACKRECT : SS_WHITERECT), 0,
                                 0, width, height, qeUFgetAncestorWindowWT(&l->head), l);
    if (!outer) {
        // No window exists yet, so freeing the record is enough; further down the frame has to be
        // deleted with it.
        qeFree(l);
        return nullptr;
    }
    l->head.window = outer;
    SetWindowLongPtrA(outer, GWLP_ID, reinterpret_cast<intptr_t>(l));
    l->inner = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE | aligns[s % 3], 1, 1,
                               width - 2, height - 2, outer, nullptr);
    if (!l->inner) {
        qeUFdeleteComponentWT(&l->head);
        return nullptr;
    }
    // This must come before the procedure is replaced, since outerProc finds its label here.
    SetWindowLongPtrA(outer, GWLP_USERDATA, reinterpret_cast<intptr_t>(l));
    l->outerProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(outer, GWLP_WNDPROC, reinterpret_cast<intptr_t>(&outerProc)));
    return l;
}

void qeUFsetLabelTextWT(QeWTLabel *l, const char *text) {
    if (l) SetWindowTextA(l->inner, text ? text : "");
}
