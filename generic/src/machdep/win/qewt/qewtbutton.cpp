// qewtbutton.cpp: the kit's push button.
#include "qewtbutton.h"

#include "frontend.h"
#include "qealloc.h"

#include <cstring>

namespace {

// Taken again at each creation from the window just subclassed. kitButtonProc ends by passing each
// message on to it, so the system button still draws itself and follows the mouse.
WNDPROC buttonProc = nullptr; // the procedure subclassing replaced, the same for every button

intptr_t self(QeWTComponent *c) {
    return reinterpret_cast<intptr_t>(c);
}

// The halves are read as signed numbers because a system button captures the mouse while pressed,
// so a release may come from left of it or above it: a low half of 0xFFFB is x = -5 and fails, not
// 65531.
bool inside(const QeWTComponent *c, LPARAM lparam) {
    const int x = int(int16_t(lparam & 0xFFFF)), y = int(int16_t(lparam >> 16 & 0xFFFF));
    return x >= 0 && x < c->width && y >= 0 && y < c->height;
}

LRESULT kitButtonProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    auto *c = reinterpret_cast<QeWTComponent *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (c) {
        qeSelectInstance(static_cast<QeInstance *>(c->userData));
        if (message == WM_COMMAND) qeUFpostEventWT(c, intptr_t(wparam), QE_WT_EV_RELEASE, 0);
        if (message == WM_LBUTTONDOWN) qeUFpostEventWT(c, self(c), QE_WT_EV_PRESS, 0);
        if (message == WM_LBUTTONUP && inside(c, lparam))
            qeUFpostEventWT(c, self(c), QE_WT_EV_RELEASE, 0);
    }
    return CallWindowProcA(buttonProc, hwnd, message, wparam, lparam);
}

// Frees the label but not the button itself, which qeUFdeleteComponentWT frees after this returns.
// The cast holds because head is the first member.
void destroyButton(QeWTComponent *c) {
    if (c->window) DestroyWindow(c->window);
    c->window = nullptr;
    auto *b = reinterpret_cast<QeWTButton *>(c);
    qeFree(b->text);
    b->text = nullptr;
}

// The null entries make opsOf and qeUFgetWidthWT fall back to the common behaviour: MoveWindow,
// WM_SETFONT and the stored width.
void registerKind() {
    static const QeWTKindOps ops{destroyButton, nullptr, nullptr, nullptr};
    qeUFsetKindOpsWT(QE_WT_BUTTON, &ops);
}

} // namespace

QeWTButton *qeUFnewButtonWT(QeWTComponent *parent, int width, int height, void *userData) {
    registerKind();
    auto *b = qeNew<QeWTButton>();
    if (!b) return nullptr;
    b->head.kind = QE_WT_BUTTON;
    qeUFinitComponentWT(&b->head, parent, 0, 0, width, height, userData);
    b->shown = b->enabled = 1;
    HWND w = CreateWindowExA(0, "button", "", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, width,
                             height, qeUFgetAncestorWindowWT(&b->head), b);
    if (!w) {
        qeFree(b);
        return nullptr;
    }
    b->head.window = w;
    SetWindowLongPtrA(w, GWLP_ID, reinterpret_cast<intptr_t>(b));
    // Stored before the procedure is swapped, so kitButtonProc finds its component from its first
    // message on.
    SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<intptr_t>(b));
    buttonProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<intptr_t>(&kitButtonProc)));
    return b;
}

void qeUFsetButtonTextWT(QeWTButton *b, const char *text) {
    if (!b) return;
    qeFree(b->text);
    b->text = nullptr;
    const size_t n = text ? std::strlen(text) : 0;
    // n + 1 bytes bring the terminating zero along. If the allocation fails, text stays null and
    // the window still gets the label.
    if (text && (b->text = static_cast<char *>(qeMalloc(n + 1)))) std::memcpy(b->text, text, n + 1);
    SetWindowTextA(b->head.window, text ? text : "");
}
