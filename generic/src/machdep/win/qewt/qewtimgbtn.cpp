// qewtimgbtn.cpp: the kit's image button.
#include "qewtimgbtn.h"

#include "frontend.h"
#include "qealloc.h"
#include "qewtfont.h"

#include <cstring>

namespace {

// Runs a button as a child window that shows one bitmap of its current image set, chosen by its
// enabled and pressed state. The window procedure finds the button from the window and passes
// mouse input to mouse(), which changes the state through setPressed, redrawing at once, and then
// posts the events asked for. The button owns the bitmaps of its sets from the moment they are
// added until destroyButton deletes them. An event handler may delete the button, so code that
// goes on after posting looks it up again.
intptr_t self(QeWTComponent *c) {
    return reinterpret_cast<intptr_t>(c);
}

// The kind is checked before the cast, so a window of another component gives null, as does one
// with no component.
QeWTImageButton *buttonOf(HWND hwnd) {
    auto *c = qeUFcomponentOfWindowWT(hwnd);
    return c && c->kind == QE_WT_IMAGEBUTTON ? reinterpret_cast<QeWTImageButton *>(c) : nullptr;
}

// Deletes the set's bitmaps once each (pressed and disabled may share the normal one).
void deleteSet(QeWTImageSet *s) {
    if (s->pressed != s->normal) DeleteObject(s->pressed);
    if (s->disabled != s->normal && s->disabled != s->pressed) DeleteObject(s->disabled);
    DeleteObject(s->normal);
}

void destroyButton(QeWTComponent *c) {
    // The window goes before the bitmaps, so no paint can ask for a deleted one. With count at 0,
    // qeUFshownImageWT then returns null.
    if (c->window) DestroyWindow(c->window);
    c->window = nullptr;
    auto *b = reinterpret_cast<QeWTImageButton *>(c);
    for (int i = 0; i < b->count; ++i)
        deleteSet(&b->sets[i]);
    qeFree(b->sets);
    b->sets = nullptr;
    b->count = 0;
}

void registerKind() {
    static const QeWTKindOps ops{destroyButton, nullptr, nullptr, nullptr};
    qeUFsetKindOpsWT(QE_WT_IMAGEBUTTON, &ops);
}

// One axis of the centring: where the bitmap's part goes and where it is taken from.
void centre(int bitmapSize, int buttonSize, int *dest, int *src) {
    // A 50-pixel bitmap on a 40-pixel button is taken from 5 and put at 0; a 30-pixel one is taken
    // from 0 and put at 5.
    if (bitmapSize >= buttonSize) {
        *src = (bitmapSize - buttonSize) / 2;
        *dest = 0;
    } else {
        *src = 0;
        *dest = (buttonSize - bitmapSize) / 2;
    }
}

void draw(QeWTImageButton *b, QeDC *dc) {
    HBITMAP bitmap = qeUFshownImageWT(b);
    int bw = 0, bh = 0;
    if (!bitmap || !qeWinBitmapSize(bitmap, &bw, &bh)) return;
    QeDC *memory = CreateCompatibleDC(dc);
    if (!memory) return;
    HGDIOBJ old = SelectObject(memory, bitmap);
    int dx = 0, dy = 0, sx = 0, sy = 0;
    centre(bw, b->head.width, &dx, &sx);
    centre(bh, b->head.height, &dy, &sy);
    // The whole bitmap size is passed even for a bitmap larger than the button; the window's
    // context clips what falls outside.
    BitBlt(dc, dx, dy, bw, bh, memory, sx, sy, SRCCOPY);
    // The stretched picture covers the whole button and so replaces the centred copy just drawn.
    // COLORONCOLOR drops surplus lines instead of combining their colours.
    if (b->stretch) {
        SetStretchBltMode(dc, COLORONCOLOR);
        StretchBlt(dc, 0, 0, b->head.width, b->head.height, memory, 0, 0, bw, bh, SRCCOPY);
    }
    // The bitmap must leave the memory context, since a bitmap can be selected into only one
    // context at a time and cannot be deleted while selected.
    SelectObject(memory, old);
    DeleteDC(memory);
}

// Draws at once through a context of the window (after a state change).
// A hidden button draws nothing: a context paints whatever it is over, and
// the button is painted when it is shown.
void redraw(QeWTImageButton *b) {
    if (!b || !b->head.window || !IsWindowVisible(b->head.window)) return;
    QeDC *dc = GetDC(b->head.window);
    if (!dc) return;
    draw(b, dc);
    ReleaseDC(b->head.window, dc);
}

void setPressed(QeWTImageButton *b, int pressed) {
    // An unchanged state returns early, so repeated mouse moves cause no repainting.
    if (!b || b->pressed == pressed) return;
    b->pressed = pressed;
    redraw(b);
}

void post(QeWTImageButton *b, int code) {
    qeUFpostEventWT(&b->head, self(&b->head), code, 0);
}

bool inside(const QeWTImageButton *b, LPARAM lparam) {
    // The coordinates are signed 16-bit values: with the mouse captured, a pointer left of the
    // button gives 0xFFFB, which must read as -5 and not 65531.
    const int x = int(int16_t(lparam & 0xFFFF)), y = int(int16_t(lparam >> 16 & 0xFFFF));
    return x >= 0 && x < b->head.width && y >= 0 && y < b->head.height;
}

// The mouse on an enabled button; the button may be gone after an event.
void mouse(HWND hwnd, QeWTImageButton *b, unsigned message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_LBUTTONDOWN:
        // Capture keeps moves and the button-up coming when the pointer leaves the window; isMouse
        // accepts moves only while it is held.
        SetCapture(hwnd);
        setPressed(b, 1);
        if (b->pressReport) post(b, QE_WT_EV_PRESS);
        return;
    case WM_LBUTTONUP:
        // Capture ends even if the pointer slid off and the button is already up; in that case no
        // release is posted.
        ReleaseCapture();
        if (!b->pressed) return;
        setPressed(b, 0);
        if (b->releaseReport) post(b, QE_WT_EV_RELEASE);
        return;
    default: // WM_MOUSEMOVE while held
        if (inside(b, lparam) && !b->pressed) {
            setPressed(b, 1);
            if (b->pressReport) post(b, QE_WT_EV_PRESS);
            if (!buttonOf(hwnd)) return;
        } else if (!inside(b, lparam) && b->pressed) {
            // Sliding off lets the button up, but this event depends on pressReport, not
            // releaseReport. With only release reports on, sliding off and letting go outside
            // posts nothing, so the click is cancelled.
            setPressed(b, 0);
            if (b->pressReport) post(b, QE_WT_EV_RELEASE);
            // The handler may have deleted the button, so b must not be touched again unless the
            // window still leads to one.
            if (!buttonOf(hwnd)) return;
        }
        if (b->dragReport) post(b, QE_WT_EV_DRAG);
        (void)wparam;
        return;
    }
}

bool isMouse(unsigned message, WPARAM wparam, HWND hwnd) {
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) return true;
    // The equality means that a move with Shift, Ctrl or another mouse button also down does not
    // count.
    return message == WM_MOUSEMOVE && wparam == MK_LBUTTON && GetCapture() == hwnd;
}

} // namespace

QeWTImageButton *qeUFnewImageButtonWT(QeWTComponent *parent, int width, int height,
                                      void *userData) {
    registerKind();
    auto *b = qeNew<QeWTImageButton>();
    if (!b) return nullptr;
    // Set before the window exists, because CreateWindowExA sends messages while it runs and
    // buttonOf tests the kind.
    b->head.kind = QE_WT_IMAGEBUTTON;
    qeUFinitComponentWT(&b->head, parent, 0, 0, width, height, userData);
    b->enabled = 1;
    // A new button reports releases, which are its clicks; press and drag reports have to be asked
    // for.
    b->releaseReport = 1;
    HWND w = CreateWindowExA(0, qeWTImageButtonClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                             0, 0, width, height, qeUFgetAncestorWindowWT(&b->head), b);
    if (!w) {
        qeFree(b);
        return nullptr;
    }
    b->head.window = w;
    SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return b;
}

int qeUFaddImageSetBitmapsWT(QeWTImageButton *b, HBITMAP normal, HBITMAP pressed,
                             HBITMAP disabled) {
    // A set without its own pressed or disabled picture shares the normal one, which is why
    // deleteSet compares the handles.
    QeWTImageSet set{normal, pressed ? pressed : normal, disabled ? disabled : normal};
    // The bitmaps are taken over on every path, stored or deleted, so the caller must not delete
    // them even after -1.
    if (!b || !normal) {
        if (normal) deleteSet(&set);
        else {
            DeleteObject(pressed);
            if (disabled != pressed) DeleteObject(disabled);
        }
        return -1;
    }
    // The result goes into a local first, so that a failure leaves b->sets and its count as they
    // were.
    auto *grown = static_cast<QeWTImageSet *>(qeRealloc(b->sets, sizeof(QeWTImageSet) * (b->count + 1)));
    if (!grown) {
        deleteSet(&set);
        return -1;
    }
    b->sets = grown;
    b->sets[b->count++] = set;
    // Only the first set is shown at once; later ones wait to be selected. The new set's index is
    // the returned count minus one.
    if (b->count == 1) redraw(b);
    return b->count;
}

int qeUFaddImageSetWT(QeWTImageButton *b, const char *normal, const char *pressed,
                      const char *disabled) {
    if (!b || !b->head.window || !normal) return -1;
    void *module = nullptr; // the plug-in's own images
    HBITMAP n = LoadBitmapA(module, normal);
    if (!n) return -1;
    // A pressed or disabled picture that cannot be loaded is not an error: the null falls back to
    // the normal one.
    HBITMAP p = pressed ? LoadBitmapA(module, pressed) : nullptr;
    HBITMAP d = disabled ? LoadBitmapA(module, disabled) : nullptr;
    return qeUFaddImageSetBitmapsWT(b, n, p, d);
}

void qeUFselectImageSetWT(QeWTImageButton *b, int index) {
    if (!b || index < 0 || index >= b->count || index == b->current) return;
    b->current = index;
    redraw(b);
}

int qeUFgetImageSetWT(const QeWTImageButton *b) {
    return b ? b->current : 0;
}

void qeUFnextImageSetWT(QeWTImageButton *b) {
    if (!b || b->count == 0) return;
    b->current = (b->current + 1) % b->count;
    redraw(b);
}

void qeUFprevImageSetWT(QeWTImageButton *b) {
    if (!b || b->count == 0) return;
    // Adding count keeps the left side from going negative: from set 0 of 3, (0 + 3 - 1) % 3 gives
    // 2.
    b->current = (b->current + b->count - 1) % b->count;
    redraw(b);
}

void qeUFenableImageButtonWT(QeWTImageButton *b, int flag) {
    if (!b) return;
    b->enabled = flag ? 1 : 0;
    redraw(b);
}

void qeUFsetImageButtonReleaseWT(QeWTImageButton *b, int flag) {
    if (b) b->releaseReport = flag;
}
void qeUFsetImageButtonPressWT(QeWTImageButton *b, int flag) {
    if (b) b->pressReport = flag;
}
void qeUFsetImageButtonDragWT(QeWTImageButton *b, int flag) {
    if (b) b->dragReport = flag;
}
int qeUFgetImageButtonReleaseWT(const QeWTImageButton *b) {
    return b ? b->releaseReport : 0;
}
int qeUFgetImageButtonPressWT(const QeWTImageButton *b) {
    return b ? b->pressReport : 0;
}
int qeUFgetImageButtonDragWT(const QeWTImageButton *b) {
    return b ? b->dragReport : 0;
}

void qeUFpressImageButtonWT(QeWTImageButton *b) {
    // Changes the picture only; no press event is posted, whatever pressReport says.
    setPressed(b, 1);
}

void qeUFreleaseImageButtonWT(QeWTImageButton *b) {
    setPressed(b, 0);
}

HBITMAP qeUFshownImageWT(const QeWTImageButton *b) {
    // This also covers a button without sets, where 0 is already not below count.
    if (!b || b->current < 0 || b->current >= b->count) return nullptr;
    const QeWTImageSet &s = b->sets[b->current];
    // Disabled wins over pressed.
    return !b->enabled ? s.disabled : b->pressed ? s.pressed : s.normal;
}

HBITMAP qeUFtextImageWT(const char *text, int state) {
    static const char *const grounds[] = {"TEXT01", "TEXT02", "TEXT03"};
    if (state < 0 || state > 2) return nullptr;
    HBITMAP bitmap = LoadBitmapA(nullptr, grounds[state]);
    if (!bitmap) return nullptr;
    QeDC *dc = CreateCompatibleDC(nullptr);
    // Without a context the plain background is still returned, just without its text.
    if (!dc) return bitmap;
    HGDIOBJ old = SelectObject(dc, bitmap);
    // Keeps long text off the border: the right and bottom limits are exclusive, so columns 3 to
    // 36 and rows 3 to 38 can be painted.
    HRGN clip = CreateRectRgn(3, 3, 37, 39);
    SelectClipRgn(dc, clip);
    HFONT font = nullptr;
    // The Japanese face is "MS P Gothic" in full-width letters, in Shift-JIS.
    qeUFcreateFontWT(nullptr, &font, "\x82\x6C\x82\x72 \x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E",
                     "Arial", 12, 0);
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    SetBkColor(dc, 0x000000);
    SetTextColor(dc, state == QE_WT_IMAGE_DISABLED ? 0x404040 : 0xFFFFFF);
    // Pressed text moves one pixel right and down, from (3, 16) to (4, 17), so that it seems to
    // sink.
    const int at = state == QE_WT_IMAGE_PRESSED ? 1 : 0;
    if (text) TextOutA(dc, 3 + at, 16 + at, text, int(std::strlen(text)));
    if (font) SelectObject(dc, oldFont);
    SelectClipRgn(dc, nullptr);
    // The bitmap must leave this context before it is returned, or draw could not select it into
    // its own.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(clip);
    DeleteObject(font);
    return bitmap;
}

HBITMAP qeUFfileImageWT(const char *path) {
    return path && *path ? qeWinLoadBitmapFile(path) : nullptr;
}

LRESULT qeUFimageButtonWindowProcWT(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    // Handled before the lookup, so that the shared procedure gets both messages whether or not
    // buttonOf finds a button.
    if (message == WM_CREATE || message == WM_DESTROY)
        return qeUFsharedWindowProcWT(hwnd, message, wparam, lparam);
    QeWTImageButton *b = buttonOf(hwnd);
    if (!b) return DefWindowProcA(hwnd, message, wparam, lparam);
    // userData is taken to be the QeInstance, so a button must be created with its instance there;
    // it is selected before any event can be posted.
    qeSelectInstance(static_cast<QeInstance *>(b->head.userData));
    if (isMouse(message, wparam, hwnd)) {
        // A disabled button still consumes its mouse messages but changes no state and posts
        // nothing.
        if (b->enabled) mouse(hwnd, b, message, wparam, lparam);
        return 0;
    }
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint are needed even when there is no bitmap to draw, or Windows
        // would keep sending WM_PAINT.
        QeDC *dc = BeginPaint(hwnd, &ps);
        draw(b, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    // The posted button-up takes the normal path through mouse(), so it can raise a release event;
    // on a button that is already up it only gives up capture.
    case WM_CANCELMODE:
    case WM_EXITMENULOOP:
        // A menu loop or a mode that ends lets a held button go.
        PostMessageA(hwnd, WM_LBUTTONUP, 0, 0);
        return DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_RBUTTONDOWN: {
        LRESULT result = 0;
        if (qeUFdefaultMessageWT(hwnd, message, wparam, lparam, &result)) return result;
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
    case WM_COMMAND:
        // The wparam is passed on with the event, and the result of posting becomes the message's
        // result.
        return qeUFpostEventWT(&b->head, intptr_t(wparam), QE_WT_EV_COMMAND, 0);
    // Keys light the buttons they stand for as a push button's state is set.
    case BM_SETSTATE:
        setPressed(b, wparam ? 1 : 0);
        return 0;
    case BM_GETSTATE:
        return b->pressed ? LRESULT(BST_PUSHED) : 0;
    default:
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}
