// qewtframe.cpp: frames, panels and the border layout.
#include "qewtframe.h"

#include "frontend.h"
#include "qealloc.h"

#include <cstring>

namespace {

const char *const placeNames[QE_WT_PLACES] = {"North", "South", "East", "West", "Center"};

QeWTLayout *layoutOf(QeWTComponent *c) {
    if (!c) return nullptr;
    if (c->kind == QE_WT_FRAME) return &reinterpret_cast<QeWTFrame *>(c)->layout;
    if (c->kind == QE_WT_PANEL) return &reinterpret_cast<QeWTPanel *>(c)->layout;
    return nullptr;
}

void selectInstanceOf(HWND hwnd) {
    if (QeWTComponent *c = qeUFcomponentOfWindowWT(hwnd))
        qeSelectInstance(static_cast<QeInstance *>(c->userData));
}

// The creation parameter becomes the window's component.
void adoptComponent(HWND hwnd, LPARAM lparam) {
    auto *cs = reinterpret_cast<CREATESTRUCTA *>(lparam);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<intptr_t>(cs->lpCreateParams));
}

LRESULT defaultHandling(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    LRESULT result = 0;
    if (qeUFdefaultMessageWT(hwnd, message, wparam, lparam, &result)) return result;
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

} // namespace

QeWTFrame *qeUFnewChildFrameWT(QeWTComponent *parent, HWND parentWindow, int width, int height,
                               void *userData, size_t recordSize) {
    if (recordSize < sizeof(QeWTFrame)) return nullptr;
    auto *f = static_cast<QeWTFrame *>(qeMalloc(recordSize));
    if (!f) return nullptr;
    qeUFinitComponentWT(&f->head, parent, 0, 0, width, height, userData);
    f->head.kind = QE_WT_FRAME;
    f->head.window =
        CreateWindowExA(0, qeWTFrameClass, "", WS_CHILD, 0, 0, width, height, parentWindow, f);
    if (!f->head.window) {
        qeFree(f);
        return nullptr;
    }
    return f;
}

QeWTPanel *qeUFnewPanelWT(QeWTComponent *parent, int width, int height, void *userData,
                          size_t recordSize) {
    if (recordSize < sizeof(QeWTPanel)) return nullptr;
    auto *p = static_cast<QeWTPanel *>(qeMalloc(recordSize));
    if (!p) return nullptr;
    qeUFinitComponentWT(&p->head, parent, 0, 0, width, height, userData);
    p->head.kind = QE_WT_PANEL;
    return p;
}

int qeUFaddComponentWT(QeWTComponent *container, QeWTComponent *child, const char *place) {
    QeWTLayout *layout = layoutOf(container);
    if (!layout || !child || !place) return 0;
    for (int i = 0; i < QE_WT_PLACES; ++i)
        if (std::strcmp(place, placeNames[i]) == 0) {
            layout->slots[i] = child;
            child->parent = container;
            qeUFlayoutWT(container);
            return 1;
        }
    return 0;
}

void qeUFlayoutWT(QeWTComponent *container) {
    QeWTLayout *layout = layoutOf(container);
    if (!layout) return;
    // A windowless container's children lie in its ancestor's window.
    const int ox = container->window ? 0 : container->x;
    const int oy = container->window ? 0 : container->y;
    int top = 0, bottom = container->height, left = 0, right = container->width;
    if (QeWTComponent *n = layout->slots[QE_WT_NORTH]) {
        qeUFmoveComponentWT(n, ox, oy, container->width, n->height);
        top = n->height;
    }
    if (QeWTComponent *s = layout->slots[QE_WT_SOUTH]) {
        bottom = container->height - s->height;
        qeUFmoveComponentWT(s, ox, oy + bottom, container->width, s->height);
    }
    if (QeWTComponent *w = layout->slots[QE_WT_WEST]) {
        qeUFmoveComponentWT(w, ox, oy + top, w->width, bottom - top);
        left = w->width;
    }
    if (QeWTComponent *e = layout->slots[QE_WT_EAST]) {
        right = container->width - e->width;
        qeUFmoveComponentWT(e, ox + right, oy + top, e->width, bottom - top);
    }
    if (QeWTComponent *c = layout->slots[QE_WT_CENTER])
        qeUFmoveComponentWT(c, ox + left, oy + top, right - left, bottom - top);
}

void qeUFdeleteLayoutWT(QeWTComponent *container) {
    QeWTLayout *layout = layoutOf(container);
    if (!layout) return;
    for (QeWTComponent *&child : layout->slots) {
        QeWTComponent *c = child;
        child = nullptr;
        qeUFdeleteComponentWT(c);
    }
}

LRESULT qeUFframeWindowProcWT(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CREATE) {
        adoptComponent(hwnd, lparam);
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
    selectInstanceOf(hwnd);
    QeWTComponent *c = qeUFcomponentOfWindowWT(hwnd);
    switch (message) {
    case WM_CLOSE:
        if (c) {
            qeUFpostEventWT(c, reinterpret_cast<intptr_t>(c), QE_WT_EV_CLOSE, 0);
            qeUFdeleteComponentWT(c);
        }
        return 0;
    case WM_DESTROY:
        // The component may outlive its window (a parent window went first).
        if (c && c->window == hwnd) c->window = nullptr;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        return 0;
    case WM_SIZE:
        if (c) qeUFmoveComponentWT(c, 0, 0, int(lparam & 0xFFFF), int(lparam >> 16 & 0xFFFF));
        break;
    default:
        break;
    }
    return defaultHandling(hwnd, message, wparam, lparam);
}

LRESULT qeUFpanelWindowProcWT(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CREATE) {
        adoptComponent(hwnd, lparam);
        return 0;
    }
    selectInstanceOf(hwnd);
    if (message == WM_DESTROY) {
        if (QeWTComponent *c = qeUFcomponentOfWindowWT(hwnd); c && c->window == hwnd)
            c->window = nullptr;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        return 0;
    }
    return defaultHandling(hwnd, message, wparam, lparam);
}
