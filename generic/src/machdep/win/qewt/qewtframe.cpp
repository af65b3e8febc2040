// qewtframe.cpp: frames and the frame class's procedure.
#include "qewtframe.h"

#include "frontend.h"
#include "message.h"
#include "qealloc.h"
#include "qesyncqueue.h"
#include "qetask.h"
#include "qewtmenu.h"
#include "winmenu.h"

#include <cstring>

namespace {

// A frame record with its border layout, not yet with a window.
QeWTFrame *newRecord(QeWTComponent *parent, int width, int height, void *userData) {
    auto *f = qeNew<QeWTFrame>();
    if (!f) return nullptr;
    // The cast relies on a frame beginning with the same fields as a container. The kind is set
    // after this call, so that the frame's own kind is the one that stands.
    qeUFinitContainerWT(reinterpret_cast<QeWTContainer *>(f), parent, 0, 0, width, height,
                        userData);
    f->head.kind = QE_WT_FRAME;
    QeWTLayout *layout = qeUFnewBorderLayoutWT();
    if (!layout) {
        // No window exists yet, so freeing the record is enough.
        qeFree(f);
        return nullptr;
    }
    qeUFsetLayoutWT(&f->head, layout);
    return f;
}

QeWTFrame *newTopFrame(QeWTComponent *parent, int width, int height, int extraHeight,
                       void *userData) {
    QeWTFrame *f = newRecord(parent, width, height, userData);
    if (!f) return nullptr;
    // The caller gives the inside size, and CreateWindowExA wants the outside. With borders of 4
    // and a caption of 19, 200 by 120 becomes 208 by 147; a menu frame adds its bar through
    // extraHeight.
    const int outerWidth = width + 2 * GetSystemMetrics(SM_CXFRAME);
    const int outerHeight =
        height + 2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) + extraHeight;
    f->head.window =
        CreateWindowExA(0, qeWTFrameClass, "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                        outerWidth, outerHeight, qeUFgetAncestorWindowWT(&f->head), f);
    if (!f->head.window) {
        qeUFdeleteComponentWT(&f->head);
        return nullptr;
    }
    return f;
}

// The edge or corner a sizing pointer is on.
int sizingEdge(unsigned hit) {
    // The result is 1 when a drag there changes the width, 2 the height and 3 both, at a corner; 0
    // is anywhere else, such as the caption.
    switch (hit) {
    case HTLEFT:
    case HTRIGHT:
        return 1;
    case HTTOP:
    case HTBOTTOM:
        return 2;
    case HTTOPLEFT:
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT:
        return 3;
    default:
        return 0;
    }
}

intptr_t self(QeWTComponent *c) {
    return reinterpret_cast<intptr_t>(c);
}

// The sizing messages of a top-level frame; false for any other message.
bool sizeMove(QeWTFrame *f, HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam,
              LRESULT *result) {
    QeWTComponent *c = &f->head;
    switch (message) {
    case WM_WINDOWPOSCHANGING: {
        const auto *pos = reinterpret_cast<const WINDOWPOS *>(lparam);
        // Only a size change during the user's own drag raises the event. Plain moves, resizes by
        // the program and maximized windows go on to the shared procedure.
        if (!pos || (pos->flags & SWP_NOSIZE) || !f->inSizeMove || IsZoomed(hwnd)) return false;
        *result = qeUFpostEventWT(c, self(c), QE_WT_EV_SIZING, lparam);
        return true;
    }
    case WM_ACTIVATEAPP:
        qeUFpostEventWT(c, self(c), wparam == 1 ? QE_WT_EV_ACTIVATED : QE_WT_EV_DEACTIVATED, 0);
        *result = 0;
        return true;
    case WM_NCMOUSEMOVE:
        // The edge is noted while the pointer hovers, because WM_ENTERSIZEMOVE does not say which
        // one was grabbed.
        f->sizingEdge = sizingEdge(unsigned(wparam));
        *result = 0;
        return true;
    case WM_ENTERSIZEMOVE:
        // Until WM_EXITSIZEMOVE this flag lets sizing events through above and holds back socket
        // messages in the window procedure.
        f->inSizeMove = 1;
        f->outerWidth = c->width + 2 * GetSystemMetrics(SM_CXFRAME);
        f->outerHeight = c->height + 2 * GetSystemMetrics(SM_CYFRAME) +
                         GetSystemMetrics(SM_CYMENU) + GetSystemMetrics(SM_CYCAPTION);
        *result = qeUFpostEventWT(c, self(c), QE_WT_EV_SIZE_START, 0);
        return true;
    case WM_EXITSIZEMOVE:
        // The state is cleared before the event goes out, so a handler already sees the drag as
        // over.
        f->inSizeMove = f->sizingEdge = f->outerWidth = f->outerHeight = 0;
        *result = qeUFpostEventWT(c, self(c), QE_WT_EV_SIZE_END, 0);
        return true;
    default:
        return false;
    }
}

} // namespace

QeWTFrame *qeUFnewFrameWT(QeWTComponent *parent, int width, int height, void *userData) {
    return newTopFrame(parent, width, height, 0, userData);
}

QeWTFrame *qeUFnewMenuFrameWT(QeWTComponent *parent, int width, int height, void *userData) {
    return newTopFrame(parent, width, height, GetSystemMetrics(SM_CYMENU), userData);
}

QeWTFrame *qeUFnewChildFrameWT(QeWTComponent *parent, HWND parentWindow, int width, int height,
                               void *userData) {
    QeWTFrame *f = newRecord(parent, width, height, userData);
    if (!f) return nullptr;
    // A child has no border or caption, so the size is used as given. It hangs from the window
    // handle passed in, not from the parent component's window, and stays hidden until shown.
    f->head.window =
        CreateWindowExA(0, qeWTFrameClass, "", WS_CHILD, 0, 0, width, height, parentWindow, f);
    if (!f->head.window) {
        qeUFdeleteComponentWT(&f->head);
        return nullptr;
    }
    return f;
}

void qeUFsetFrameWTMenuBar(QeWTFrame *frame, QeWTMenuNode *bar) {
    if (!frame || !bar || !frame->head.window || !SetMenu(frame->head.window, bar->menu)) {
        qeLogMessage("qeUFsetFrameWTMenuBar(): Can not set menu...");
        return;
    }
    // The bar is tied to the frame only once Windows has accepted the menu.
    bar->ownerFrame = &frame->head;
}

void qeUFsetFrameTitleWT(QeWTFrame *frame, const char *text) {
    if (frame && frame->head.window) SetWindowTextA(frame->head.window, text ? text : "");
}

int qeUFresizeFrameRecordWT(QeWTFrame **frame, size_t size) {
    if (!frame || !*frame || size < sizeof(QeWTFrame)) return -1;
    // The record may move, so the layout's owner and the window's user data are pointed at the new
    // place. On failure the old record stays valid and *frame is unchanged; on success the caller
    // must drop other copies of the old pointer.
    auto *moved = static_cast<QeWTFrame *>(qeRealloc(*frame, size));
    if (!moved) return -1;
    *frame = moved;
    if (moved->layout) moved->layout->owner = &moved->head;
    if (moved->head.window)
        SetWindowLongPtrA(moved->head.window, GWLP_USERDATA, reinterpret_cast<intptr_t>(moved));
    return 0;
}

int qeUFrunMessageLoopWT() {
    MSG msg{};
    // GetMessageA gives 0 for WM_QUIT and -1 for an error, and both end the loop. The quit
    // message's wParam is the exit code returned.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return int(msg.wParam);
}

LRESULT qeUFframeWindowProcWT(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    // This message arrives while CreateWindowExA is still running, before head.window is set, so
    // the shared procedure takes it without any lookup here.
    if (message == WM_CREATE) return qeUFsharedWindowProcWT(hwnd, message, wparam, lparam);
    auto *f = reinterpret_cast<QeWTFrame *>(qeUFcomponentOfWindowWT(hwnd));
    QeWTComponent *c = f ? &f->head : nullptr;
    if (c) qeSelectInstance(static_cast<QeInstance *>(c->userData));
    LRESULT result = 0;
    switch (message) {
    case QE_WM_SOCKET_EVENT:
        // Not while a worker waits on this thread's queue, nor while sizing.
        if (c && qeSyncQueueWaiterCount() == 0 && !f->inSizeMove)
            if (auto *inst = static_cast<QeInstance *>(c->userData))
                qePostSocketMessage(inst, hwnd, message, wparam, lparam);
        return 0;
    case WM_CLOSE:
        // A frame whose handler takes the close (hides it: the chat and
        // multi-user windows) stays with all it holds for its next showing;
        // one nobody took goes.
        if (c) {
            QeWTEvent event{self(c), QE_WT_EV_CLOSE, 0, 0, 0, 0, 0};
            // Only an answer of 1 keeps the frame. Otherwise the record is deleted, so nothing may
            // touch c or f after this line.
            if (qeUFdispatchEventWT(c, &event) != 1) qeUFdeleteComponentWT(c);
        }
        return 0;
    case WM_SIZE:
        // A minimized window reports a size of zero, which would collapse the layout. Otherwise
        // the low half is the width and the high half the height: 0x007800C8 is 200 by 120.
        if (c && wparam != SIZE_MINIMIZED)
            qeUFmoveComponentWT(c, 0, 0, int(lparam & 0xFFFF), int(lparam >> 16 & 0xFFFF));
        break;
    default:
        // Messages that sizeMove declines, and all those for a window without a component, end in
        // the shared procedure.
        if (f && sizeMove(f, hwnd, message, wparam, lparam, &result)) return result;
        break;
    }
    return qeUFsharedWindowProcWT(hwnd, message, wparam, lparam);
}
