// qewtframe.cpp: the child frame and the frame class's procedure.
#include "qewtframe.h"

#include "frontend.h"
#include "qealloc.h"

QeWTFrame *qeUFnewChildFrameWT(QeWTComponent *parent, HWND parentWindow, int width, int height,
                               void *userData) {
    auto *f = qeNew<QeWTFrame>();
    if (!f) return nullptr;
    qeUFinitContainerWT(reinterpret_cast<QeWTContainer *>(f), parent, 0, 0, width, height,
                        userData);
    f->head.kind = QE_WT_FRAME;
    QeWTLayout *layout = qeUFnewBorderLayoutWT();
    if (!layout) {
        qeFree(f);
        return nullptr;
    }
    qeUFsetLayoutWT(&f->head, layout);
    f->head.window =
        CreateWindowExA(0, qeWTFrameClass, "", WS_CHILD, 0, 0, width, height, parentWindow, f);
    if (!f->head.window) {
        qeUFdeleteComponentWT(&f->head);
        return nullptr;
    }
    return f;
}

LRESULT qeUFframeWindowProcWT(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CREATE) return qeUFsharedWindowProcWT(hwnd, message, wparam, lparam);
    QeWTComponent *c = qeUFcomponentOfWindowWT(hwnd);
    if (c) qeSelectInstance(static_cast<QeInstance *>(c->userData));
    switch (message) {
    case WM_CLOSE:
        if (c) {
            qeUFpostEventWT(c, reinterpret_cast<intptr_t>(c), QE_WT_EV_CLOSE, 0);
            qeUFdeleteComponentWT(c);
        }
        return 0;
    case WM_SIZE:
        if (c) qeUFmoveComponentWT(c, 0, 0, int(lparam & 0xFFFF), int(lparam >> 16 & 0xFFFF));
        break;
    default:
        break;
    }
    return qeUFsharedWindowProcWT(hwnd, message, wparam, lparam);
}
