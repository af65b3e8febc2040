// qewtedit.cpp: the kit's edit field.
#include "qewtedit.h"

#include "frontend.h"
#include "qealloc.h"

#include <cstring>

namespace {

// The three colour bytes are equal, so the blue-green-red order of a COLORREF makes no difference.
const COLORREF GREY = 0x404040;  // mode 2's background
const COLORREF WHITE = 0xFFFFFF; // mode 1's frame

// The container and the control carry the same record in their user data, so either procedure
// finds the field from its own handle.
QeWTEdit *fieldOf(HWND hwnd) {
    return reinterpret_cast<QeWTEdit *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

void select(QeWTEdit *e) {
    if (e) qeSelectInstance(static_cast<QeInstance *>(e->head.userData));
}

// Null and empty text both end as a null e->text, as does a failed allocation. Otherwise the copy
// includes the terminator: "abc" takes 4 bytes.
void keep(QeWTEdit *e, const char *text) {
    qeFree(e->text);
    e->text = nullptr;
    if (text && *text) {
        const size_t n = std::strlen(text);
        if ((e->text = static_cast<char *>(qeMalloc(n + 1)))) std::memcpy(e->text, text, n + 1);
    }
}

// Enter: the control's text is captured and 401 raised with the key.
void entered(QeWTEdit *e, HWND container, int key) {
    // The length leaves out the terminator, hence the extra one in both the allocation and the
    // count given to GetWindowTextA.
    const int n = GetWindowTextLengthA(e->edit);
    char *buffer = static_cast<char *>(qeMalloc(size_t(n) + 1));
    if (buffer) GetWindowTextA(e->edit, buffer, n + 1);
    // The text is kept before the event goes out, so a handler can read it with qeUFgetEditTextWT.
    // If no buffer could be had, the event still goes out, with null text.
    keep(e, buffer);
    qeFree(buffer);
    const uint32_t pos = GetMessagePos();
    // The position is in screen coordinates packed as two signed halves. The int16_t casts keep
    // points left of or above the primary monitor negative: 0xFFF6 is -10, not 65526.
    POINT p{int(int16_t(pos & 0xFFFF)), int(int16_t(pos >> 16))};
    ScreenToClient(container, &p);
    QeWTEvent event{reinterpret_cast<intptr_t>(e), QE_WT_EV_ENTER, key, 0, p.x, p.y, 0};
    qeUFdispatchEventWT(&e->head, &event);
    InvalidateRect(container, nullptr, 1);
}

// The control hands Enter to its container instead of taking it.
LRESULT editProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    QeWTEdit *e = fieldOf(hwnd);
    if (!e) return DefWindowProcA(hwnd, message, wparam, lparam);
    select(e);
    // Enter arrives as 13 and Ctrl+Enter as 10. Returning 0 after posting keeps the key from the
    // single-line control, which would only beep at it.
    if (message == WM_CHAR && (wparam == 13 || wparam == 10)) {
        PostMessageA(e->head.window, WM_CHAR, wparam, lparam);
        return 0;
    }
    return CallWindowProcA(e->editProc, hwnd, message, wparam, lparam);
}

LRESULT containerProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    QeWTEdit *e = fieldOf(hwnd);
    if (!e) return DefWindowProcA(hwnd, message, wparam, lparam);
    select(e);
    switch (message) {
    case WM_CHAR:
        if (wparam != 13 && wparam != 10) break;
        entered(e, hwnd, int(wparam));
        return 0;
    case WM_PAINT: {
        // Mode 1's container is the white frame a pixel wide around its line
        // (filled black, the line would not show on a black panel).
        PAINTSTRUCT ps;
        // BeginPaint also validates the window; without it Windows would go on sending WM_PAINT.
        if (QeDC *dc = BeginPaint(hwnd, &ps)) {
            FillRect(dc, &ps.rcPaint, e->mode == 1 ? WHITE : qeWinBrushColour(e->background));
            EndPaint(hwnd, &ps);
        }
        return 0;
    }
    // The control asks its parent for colours before it draws. The text background matches the
    // brush, so the characters show no boxes, and the brush returned must live as long as the
    // control.
    case WM_CTLCOLOREDIT: {
        auto *dc = reinterpret_cast<QeDC *>(wparam);
        SetTextColor(dc, 0xFFFFFF);
        SetBkColor(dc, qeWinBrushColour(e->background));
        return reinterpret_cast<LRESULT>(e->background);
    }
    default:
        break;
    }
    return CallWindowProcA(e->containerProc, hwnd, message, wparam, lparam);
}

int measureHeight(QeWTEdit *e) {
    QeDC *dc = GetDC(e->edit);
    if (!dc) return 0;
    // A fresh context holds the system font, so the field's own must be selected before it is
    // measured. Without one, the height is the system font's.
    if (e->head.font) SelectObject(dc, e->head.font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    ReleaseDC(e->edit, dc);
    return tm.tmHeight;
}

void destroyEdit(QeWTComponent *c) {
    auto *e = reinterpret_cast<QeWTEdit *>(c);
    // The windows go first, because their procedures still read the record and the brush while
    // being destroyed. Only mode 2 made its own brush; the other modes use the shared black one,
    // which must not be deleted here.
    if (c->window) DestroyWindow(c->window); // the control goes with it
    c->window = nullptr;
    e->edit = nullptr;
    if (e->mode == 2 && e->background) DeleteObject(e->background);
    e->background = nullptr;
    keep(e, nullptr);
}

void moveEdit(QeWTComponent *c) {
    auto *e = reinterpret_cast<QeWTEdit *>(c);
    MoveWindow(c->window, c->x, c->y, c->width, c->height, 1);
    // In mode 2 the control is only as tall as its text: height 40 with text height 16 puts it at
    // y 12. Otherwise 100 by 20 leaves a control of 98 by 18 at (1, 1).
    if (e->mode == 2)
        MoveWindow(e->edit, 0, (c->height - e->textHeight) / 2, c->width, e->textHeight, 1);
    else
        MoveWindow(e->edit, 1, 1, c->width - 2, c->height - 2, 1);
}

void setEditFont(QeWTComponent *c, HFONT font) {
    auto *e = reinterpret_cast<QeWTEdit *>(c);
    // The order matters: measureHeight reads head.font, and moveEdit centres by the height just
    // measured.
    c->font = font;
    SendMessageA(e->edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
    e->textHeight = measureHeight(e);
    moveEdit(c);
}

void registerKind() {
    static const QeWTKindOps ops{destroyEdit, moveEdit, setEditFont, nullptr};
    qeUFsetKindOpsWT(QE_WT_EDIT, &ops);
}

} // namespace

QeWTEdit *qeUFnewEditWT(QeWTComponent *parent, int width, int height, int mode, void *userData) {
    registerKind();
    auto *e = qeNew<QeWTEdit>();
    if (!e) return nullptr;
    e->head.kind = QE_WT_EDIT;
    qeUFinitComponentWT(&e->head, parent, 0, 0, width, height, userData);
    e->mode = mode;
    e->background = mode == 2 ? CreateSolidBrush(GREY) : qeUFgetBlackBrushWT();
    HWND container = CreateWindowExA(0, "Static", "",
                                     WS_CHILD | WS_VISIBLE | (mode ? SS_WHITERECT : SS_BLACKRECT),
                                     0, 0, width, height, qeUFgetAncestorWindowWT(&e->head), e);
    // Until head.window is set, the pieces are released by hand; after that, failure goes through
    // qeUFdeleteComponentWT.
    if (!container || !e->background) {
        if (container) DestroyWindow(container);
        if (mode == 2 && e->background) DeleteObject(e->background);
        qeFree(e);
        return nullptr;
    }
    e->head.window = container;
    // The user data is set before the procedures are replaced. The other way round, a message in
    // between would find no field and skip the window class's own procedure.
    SetWindowLongPtrA(container, GWLP_USERDATA, reinterpret_cast<intptr_t>(e));
    SetWindowLongPtrA(container, GWLP_ID, reinterpret_cast<intptr_t>(e));
    const bool centred = mode == 2;
    // A centred control starts at full height; the first move or font change runs moveEdit, which
    // shrinks it to the text height and centres it.
    e->edit = CreateWindowExA(0, "edit", "",
                              WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | (centred ? uint32_t(ES_CENTER) : 0u),
                              centred ? 0 : 1, centred ? 0 : 1, centred ? width : width - 2,
                              centred ? height : height - 2, container, e);
    if (!e->edit) {
        e->head.kind = QE_WT_EDIT;
        qeUFdeleteComponentWT(&e->head);
        return nullptr;
    }
    SetWindowLongPtrA(e->edit, GWLP_USERDATA, reinterpret_cast<intptr_t>(e));
    e->containerProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        container, GWLP_WNDPROC, reinterpret_cast<intptr_t>(&containerProc)));
    e->editProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(e->edit, GWLP_WNDPROC, reinterpret_cast<intptr_t>(&editProc)));
    e->textHeight = measureHeight(e);
    return e;
}

void qeUFsetEditTextWT(QeWTEdit *e, const char *text) {
    if (!e) return;
    keep(e, text);
    SetWindowTextA(e->edit, text ? text : "");
}

// The pointer belongs to the field and lasts until the next set, Enter or destruction. Typing
// since then does not show in it.
const char *qeUFgetEditTextWT(const QeWTEdit *e) {
    return e ? e->text : nullptr;
}

void qeUFpasteEditWT(QeWTEdit *e) {
    if (e) PostMessageA(e->edit, WM_PASTE, 0, 0);
}

void qeUFcopyEditWT(QeWTEdit *e) {
    if (e) PostMessageA(e->edit, WM_COPY, 0, 0);
}

void qeUFcutEditWT(QeWTEdit *e) {
    if (!e) return;
    // Both messages go through the same queue in order, so the selection is copied before it is
    // cleared.
    PostMessageA(e->edit, WM_COPY, 0, 0);
    PostMessageA(e->edit, WM_CLEAR, 0, 0);
}

int qeUFlimitEditWT(QeWTEdit *e, int limit) {
    if (!e) return 0;
    // The limit holds for what the user enters; text already in the control is not cut.
    SendMessageA(e->edit, EM_LIMITTEXT, WPARAM(limit), 0);
    e->limit = limit;
    return 1;
}

int qeUFgetEditLimitWT(const QeWTEdit *e) {
    return e ? e->limit : 0;
}

void qeUFfocusEditWT(QeWTEdit *e) {
    if (e && e->edit) SetFocus(e->edit);
}
