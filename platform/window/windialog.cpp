// windialog.cpp: modal dialogs: the template table, the dialog's window and
// its default handling, the modal loop and its answers without a person, the
// keys of the dialog manager, and the control helpers of dialogs.
#include "wininternal.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// Dialog base units in pixels: the average character width and the height
// of the dialog font's cell. Fixed, so that a template lays out alike
// whichever faces are installed.
enum { BASE_X = 6, BASE_Y = 13, FONT_HEIGHT = -11, IDLE_MS = 10 };

std::mutex templateLock;
std::vector<const QeDlgTemplate *> templates;

QeWinDialog *stateOf(HWND hwnd) {
    return qeWinAlive(hwnd) ? hwnd->dialog : nullptr;
}

RECT unitsToPixels(int x, int y, int cx, int cy) {
    return {x * BASE_X / 4, y * BASE_Y / 8, (x + cx) * BASE_X / 4, (y + cy) * BASE_Y / 8};
}

// The dialog's top-left on the screen: centred over the owner's window (or
// the screen), kept on the screen.
POINT placeOf(QeWinDisplay *d, HWND ownerTop, int width, int height) {
    RECT over{0, 0, d->screenWidth, d->screenHeight};
    if (ownerTop) GetWindowRect(ownerTop, &over);
    int x = over.left + (over.right - over.left - width) / 2;
    int y = over.top + (over.bottom - over.top - height) / 2;
    x = std::max(0, std::min(x, d->screenWidth - width));
    y = std::max(0, std::min(y, d->screenHeight - height));
    return {x, y};
}

bool makeControls(HWND dlg, const QeDlgTemplate *t, HFONT font) {
    for (int i = 0; i < t->count; ++i) {
        const QeDlgItem &item = t->items[i];
        const RECT r = unitsToPixels(item.x, item.y, item.cx, item.cy);
        HWND c = CreateWindowExA(0, item.className ? item.className : "Static",
                                 item.text ? item.text : "",
                                 (item.style & ~WS_DISABLED) | WS_CHILD | WS_VISIBLE, r.left,
                                 r.top, r.right - r.left, r.bottom - r.top, dlg, nullptr);
        if (!c) return false;
        c->id = item.id;
        if (item.style & WS_DISABLED) EnableWindow(c, 0);
        SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    }
    return true;
}

HWND makeDialog(QeWinDisplay *d, const QeDlgTemplate *t, HWND ownerTop, QeWinDialog *state) {
    const RECT size = unitsToPixels(0, 0, std::max(t->cx, 1), std::max(t->cy, 1));
    const POINT at = placeOf(d, ownerTop, size.right, size.bottom);
    qeWinRemember(d);
    HWND dlg = CreateWindowExA(0, "#32770", t->title ? t->title : "", WS_VISIBLE, at.x, at.y,
                               size.right, size.bottom, ownerTop, state);
    if (!dlg) return nullptr;
    state->font = CreateFontA(FONT_HEIGHT, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                              "Arial");
    if (!makeControls(dlg, t, state->font)) {
        dlg->dialog = nullptr;
        DestroyWindow(dlg);
        return nullptr;
    }
    return dlg;
}

bool isButton(HWND c) {
    return strcasecmp(c->className, "button") == 0;
}

// The control Enter presses: the focused push button, else the default push
// button, else the one with IDOK. Its id (IDOK when there is no such
// control) and the control, null for none.
int defaultButton(HWND dlg, HWND *control) {
    HWND focus = dlg->display->focus;
    if (qeWinAlive(focus) && focus->parent == dlg && isButton(focus) &&
        (focus->style & BS_TYPEMASK) <= BS_DEFPUSHBUTTON) {
        *control = focus;
        return int(focus->id);
    }
    for (QeWnd *c : dlg->children)
        if (qeWinAlive(c) && isButton(c) && (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            *control = c;
            return int(c->id);
        }
    *control = GetDlgItem(dlg, IDOK);
    return IDOK;
}

// A button's command as a click gives it; a disabled button gives none.
void command(HWND dlg, int id, HWND control) {
    if (control && control->disabled) return;
    SendMessageA(dlg, WM_COMMAND, WPARAM(id & 0xFFFF) | WPARAM(BN_CLICKED) << 16,
                 reinterpret_cast<LPARAM>(control));
}

bool takesTab(HWND c) {
    return qeWinAlive(c) && c->visible && !c->disabled && (c->style & WS_TABSTOP);
}

// Tab: the next control that takes it after the focus (backwards with Shift).
void nextTab(HWND dlg, bool back) {
    std::vector<QeWnd *> stops;
    for (QeWnd *c : dlg->children)
        if (takesTab(c)) stops.push_back(c);
    if (stops.empty()) return;
    auto at = std::find(stops.begin(), stops.end(), dlg->display->focus);
    size_t i = at == stops.end() ? 0 : size_t(at - stops.begin());
    const size_t n = stops.size();
    i = at == stops.end() ? (back ? n - 1 : 0) : (back ? i + n - 1 : i + 1) % n;
    SetFocus(stops[i]);
}

HWND firstTab(HWND dlg) {
    for (QeWnd *c : dlg->children)
        if (takesTab(c)) return c;
    return nullptr;
}

void paintBackground(HWND dlg, QeWinDialog *state) {
    PAINTSTRUCT ps;
    QeDC *dc = BeginPaint(dlg, &ps);
    if (!dc) return;
    INT_PTR brush = state && state->proc
                        ? state->proc(dlg, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc),
                                      reinterpret_cast<LPARAM>(dlg))
                        : 0;
    FillRect(dc, &ps.rcPaint,
             brush ? qeWinBrushColour(reinterpret_cast<HBRUSH>(brush)) : GetSysColor(COLOR_BTNFACE));
    EndPaint(dlg, &ps);
}

bool pumpStopped(QeWinDisplay *d) {
    std::lock_guard<std::mutex> hold(d->queueLock);
    return d->pumpStopped;
}

// Ends a dialog nobody can answer as Escape would; a procedure that does not
// end it on IDCANCEL is ended with IDCANCEL.
void cancel(HWND dlg, QeWinDialog *state) {
    std::fprintf(stderr, "dialog \"%s\": nothing here answers it; cancelled\n",
                 state->dialogTemplate->name);
    command(dlg, IDCANCEL, GetDlgItem(dlg, IDCANCEL));
    if (!state->ended) {
        state->ended = true;
        state->result = IDCANCEL;
    }
}

// Pumps until the dialog ends, goes away or the pump stops. Without a hook
// the display runs on from its own time by the clock's steps.
void modalLoop(QeWinDisplay *d, HWND dlg, QeWinDialog *state) {
    const uint64_t start = qeWinClockMs(), base = d->nowMs;
    while (!state->ended && qeWinAlive(dlg) && !pumpStopped(d)) {
        int more = 0;
        if (d->modalHook)
            more = d->modalHook(d, dlg, d->modalData);
        else
            qeWinPump(d, base + (qeWinClockMs() - start));
        if (state->ended || !qeWinAlive(dlg)) break;
        if (!d->screen && !more) {
            cancel(dlg, state);
            break;
        }
        if (!d->modalHook) std::this_thread::sleep_for(std::chrono::milliseconds(IDLE_MS));
    }
}

} // namespace

// ---- templates ----

int qeWinRegisterDialog(const QeDlgTemplate *t) {
    if (!t || !t->name || !*t->name || t->count < 0 || (t->count && !t->items)) return -1;
    std::lock_guard<std::mutex> hold(templateLock);
    std::erase_if(templates, [&](const QeDlgTemplate *o) { return strcasecmp(o->name, t->name) == 0; });
    templates.push_back(t);
    return 0;
}

const QeDlgTemplate *qeWinFindDialog(const char *name) {
    if (!name) return nullptr;
    std::lock_guard<std::mutex> hold(templateLock);
    for (const QeDlgTemplate *t : templates)
        if (strcasecmp(t->name, name) == 0) return t;
    return nullptr;
}

int MapDialogRect(HWND, RECT *rect) {
    if (!rect) return 0;
    *rect = unitsToPixels(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    return 1;
}

// ---- the dialog's window ----

LRESULT qeWinDialogProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CREATE) {
        hwnd->dialog = static_cast<QeWinDialog *>(reinterpret_cast<CREATESTRUCTA *>(lparam)->lpCreateParams);
        return 0;
    }
    QeWinDialog *state = hwnd->dialog;
    const INT_PTR took = state && state->proc ? state->proc(hwnd, message, wparam, lparam) : 0;
    if (took) return took; // TRUE, or the brush of a WM_CTLCOLOR* message
    switch (message) {
    case WM_CLOSE: // the close box is Cancel
        command(hwnd, IDCANCEL, GetDlgItem(hwnd, IDCANCEL));
        return 0;
    case WM_PAINT:
        paintBackground(hwnd, state);
        return 0;
    case WM_COMMAND:
    case WM_INITDIALOG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

bool qeWinDialogMessage(const QeWinQueued &m) {
    if (m.message != WM_CHAR || !qeWinAlive(m.hwnd)) return false;
    HWND dlg = qeWinTopOf(m.hwnd);
    if (!dlg->dialog) return false;
    switch (m.wparam) {
    case 13: {
        HWND control = nullptr;
        const int id = defaultButton(dlg, &control);
        command(dlg, id, control);
        return true;
    }
    case 27:
        command(dlg, IDCANCEL, GetDlgItem(dlg, IDCANCEL));
        return true;
    case 9:
        nextTab(dlg, GetKeyState(VK_SHIFT) < 0);
        return true;
    default:
        return false;
    }
}

// ---- modal dialogs ----

INT_PTR DialogBoxParamA(void *, const char *name, HWND owner, DLGPROC proc, LPARAM param) {
    const QeDlgTemplate *t = qeWinFindDialog(name);
    QeWinDisplay *d = owner ? qeWinDisplayOf(owner) : qeWinKnownDisplay();
    if (!t || !d || (owner && !qeWinAlive(owner))) return -1;
    if (std::this_thread::get_id() != d->pumpThread) { // only the pump's thread may pump
        std::fprintf(stderr, "dialog \"%s\": asked for off the window thread; not shown\n", t->name);
        return -1;
    }
    HWND ownerTop = owner ? qeWinTopOf(owner) : nullptr;
    QeWinDialog state{t, proc};
    HWND dlg = makeDialog(d, t, ownerTop, &state);
    if (!dlg) {
        DeleteObject(state.font);
        return -1;
    }
    const bool ownerWasEnabled = ownerTop && !ownerTop->disabled;
    if (ownerWasEnabled) EnableWindow(ownerTop, 0);
    HWND oldFocus = d->focus;
    d->dialogs.push_back(dlg);
    HWND first = firstTab(dlg);
    if (SendMessageA(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) &&
        qeWinAlive(first) && !state.ended)
        SetFocus(first);
    // Keys go to the dialog even when nothing in it took the focus.
    if (qeWinAlive(dlg) && (!qeWinAlive(d->focus) || qeWinTopOf(d->focus) != dlg)) SetFocus(dlg);
    modalLoop(d, dlg, &state);
    std::erase(d->dialogs, dlg);
    if (ownerWasEnabled && qeWinAlive(ownerTop)) EnableWindow(ownerTop, 1);
    if (qeWinAlive(dlg)) DestroyWindow(dlg);
    dlg->dialog = nullptr; // the record outlives the window; the state does not
    DeleteObject(state.font);
    if (qeWinAlive(oldFocus)) SetFocus(oldFocus);
    return state.result;
}

INT_PTR DialogBoxA(void *module, const char *name, HWND owner, DLGPROC proc) {
    return DialogBoxParamA(module, name, owner, proc, 0);
}

int EndDialog(HWND dialog, INT_PTR result) {
    QeWinDialog *state = stateOf(dialog);
    if (!state) return 0;
    state->ended = true;
    state->result = result;
    ShowWindow(dialog, SW_HIDE);
    return 1;
}

const char *qeWinDialogName(HWND dialog) {
    QeWinDialog *state = stateOf(dialog);
    return state ? state->dialogTemplate->name : nullptr;
}

QeWinModalHook qeWinSetModalHook(QeWinDisplay *display, QeWinModalHook hook, void *data) {
    if (!display) return nullptr;
    QeWinModalHook old = display->modalHook;
    display->modalHook = hook;
    display->modalData = data;
    return old;
}

HWND qeWinActiveDialog(QeWinDisplay *display) {
    if (!display) return nullptr;
    for (auto it = display->dialogs.rbegin(); it != display->dialogs.rend(); ++it)
        if (qeWinAlive(*it) && (*it)->dialog && !(*it)->dialog->ended) return *it;
    return nullptr;
}

// ---- controls of a dialog ----

HWND GetDlgItem(HWND dialog, int id) {
    if (!qeWinAlive(dialog)) return nullptr;
    for (QeWnd *c : dialog->children)
        if (qeWinAlive(c) && c->id == id) return c;
    return nullptr;
}

int GetDlgCtrlID(HWND control) {
    return qeWinAlive(control) ? int(control->id) : 0;
}

int SetDlgItemTextA(HWND dialog, int id, const char *text) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SetWindowTextA(c, text) : 0;
}

unsigned GetDlgItemTextA(HWND dialog, int id, char *text, int size) {
    HWND c = GetDlgItem(dialog, id);
    if (!c) {
        if (text && size > 0) *text = '\0';
        return 0;
    }
    return unsigned(std::max(0, GetWindowTextA(c, text, size)));
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, unsigned message, WPARAM wparam, LPARAM lparam) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SendMessageA(c, message, wparam, lparam) : 0;
}

int CheckDlgButton(HWND dialog, int id, unsigned check) {
    HWND c = GetDlgItem(dialog, id);
    if (!c) return 0;
    SendMessageA(c, BM_SETCHECK, check, 0);
    return 1;
}

unsigned IsDlgButtonChecked(HWND dialog, int id) {
    return unsigned(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}
