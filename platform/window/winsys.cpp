// winsys.cpp: tick count, login name and message boxes.
#include "winsys.h"

#include "windialog.h"
#include "wininternal.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include <algorithm>

uint32_t GetTickCount() {
    return static_cast<uint32_t>(qeWinClockMs());
}

uint32_t timeGetTime() {
    return static_cast<uint32_t>(qeWinClockMs());
}

namespace {

std::string loginName() {
    if (const char *user = std::getenv("USER"); user && *user) return user;
    char buffer[256];
    if (getlogin_r(buffer, sizeof buffer) == 0 && buffer[0]) return buffer;
    struct passwd entry, *found = nullptr;
    char text[1024];
    if (getpwuid_r(getuid(), &entry, text, sizeof text, &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return "";
}

} // namespace

unsigned long WNetGetUserA(const char *, char *name, unsigned long *length) {
    if (!name || !length) return ERROR_NOT_CONNECTED;
    std::string user = loginName();
    if (user.empty()) return ERROR_NOT_CONNECTED;
    if (user.size() + 1 > *length) {
        *length = static_cast<unsigned long>(user.size() + 1);
        return ERROR_MORE_DATA;
    }
    std::memcpy(name, user.c_str(), user.size() + 1);
    return NO_ERROR;
}

namespace {

enum {
    BOX_MARGIN = 12, // pixels around the text and below the buttons
    BOX_GAP = 8,     // between the text and the buttons, and between buttons
    BOX_BUTTON_WIDTH = 72,
    BOX_BUTTON_HEIGHT = 24,
    BOX_TEXT_ID = 0xFFFF, // the text's lines
};

// One template a button set; the text and the size are set when it opens.
const QeDlgItem okItems[] = {{"button", "OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 40, 14}};
const QeDlgItem okCancelItems[] = {
    {"button", "OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 40, 14},
    {"button", "Cancel", IDCANCEL, WS_TABSTOP, 0, 0, 40, 14}};
const QeDlgItem yesNoItems[] = {{"button", "Yes", IDYES, WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 40, 14},
                                {"button", "No", IDNO, WS_TABSTOP, 0, 0, 40, 14}};
const QeDlgTemplate boxTemplates[] = {
    {"#MessageBoxOk", "", 120, 40, okItems, 1},
    {"#MessageBoxOkCancel", "", 120, 40, okCancelItems, 2},
    {"#MessageBoxYesNo", "", 120, 40, yesNoItems, 2},
};

const QeDlgTemplate &templateOf(unsigned type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return boxTemplates[1];
    case MB_YESNO: return boxTemplates[2];
    default: return boxTemplates[0];
    }
}

// The answer of a box nobody answered (Escape, its close button, a run with
// nobody to answer, a question from another thread): OK where the box only
// tells, else the answer that lets nothing happen, Cancel or No. A question
// left unanswered is never a yes.
int unanswered(unsigned type) {
    switch (type & MB_TYPEMASK) {
    case MB_YESNO:
        return IDNO;
    case MB_OKCANCEL:
        return IDCANCEL;
    default:
        return IDOK;
    }
}

std::vector<std::string> linesOf(const char *text) {
    std::vector<std::string> lines;
    std::string t = text ? text : "";
    for (size_t from = 0;;) {
        const size_t end = t.find('\n', from);
        lines.push_back(t.substr(from, end == std::string::npos ? end : end - from));
        if (end == std::string::npos) break;
        from = end + 1;
    }
    return lines;
}

struct Box {
    const char *text;    // what it says
    const char *caption; // its title
};

// How a box's text is measured and how much of the screen it may take.
struct TextRoom {
    QeDC *dc;     // measures in the box's font; null measures nothing
    int maxWidth; // widest line, in pixels
    int maxLines; // lines at most
};

int widthOf(const TextRoom &room, const std::string &text, size_t n) {
    SIZE size{};
    if (room.dc) GetTextExtentPoint32A(room.dc, text.c_str(), int(n), &size);
    return int(size.cx);
}

// The longest prefix of text within width pixels, of one character at least.
size_t fittingPrefix(const TextRoom &room, const std::string &text, int width) {
    int fit = 0;
    if (!room.dc || !GetTextExtentExPointA(room.dc, text.c_str(), int(text.size()), width, &fit,
                                           nullptr, nullptr))
        fit = std::min(int(text.size()), width);
    return size_t(std::max(fit, 1));
}

// The line cut to fit with an ellipsis after it.
std::string withEllipsis(const TextRoom &room, const std::string &line) {
    static const std::string ellipsis = "...";
    const int width = room.maxWidth - widthOf(room, ellipsis, ellipsis.size());
    if (line.empty() || width <= 0) return ellipsis;
    return line.substr(0, fittingPrefix(room, line, width)) + ellipsis;
}

// The text's lines as the box shows them: each wrapped at a space (or
// anywhere, in a word too long for a line) to the room's width, and no more
// than its lines, the last cut with an ellipsis when text remains.
std::vector<std::string> wrappedLines(const TextRoom &room, const char *text) {
    const auto fits = [&](const std::string &s) {
        return s.size() <= size_t(room.maxWidth) && widthOf(room, s, s.size()) <= room.maxWidth;
    };
    std::vector<std::string> out;
    for (std::string &rest : linesOf(text)) {
        while (!fits(rest) && int(out.size()) <= room.maxLines) {
            size_t cut = fittingPrefix(room, rest, room.maxWidth);
            const size_t space = rest.rfind(' ', cut);
            if (space != std::string::npos && space > 0) cut = space;
            out.push_back(rest.substr(0, cut));
            rest.erase(0, rest[cut] == ' ' ? cut + 1 : cut);
        }
        out.push_back(std::move(rest));
        if (int(out.size()) > room.maxLines) break;
    }
    if (int(out.size()) > room.maxLines) {
        out.resize(size_t(room.maxLines));
        out.back() = withEllipsis(room, out.back());
    }
    return out;
}

// A line the text centres with blanks (as many before it as after, give or
// take one): its words alone, which the box centres over its other lines, as
// blanks in a font of uneven widths would not. False for any other line.
bool centredByBlanks(const std::string &line, std::string *words) {
    const size_t first = line.find_first_not_of(' ');
    if (first == 0 || first == std::string::npos) return false;
    const size_t after = line.size() - 1 - line.find_last_not_of(' ');
    if (after == 0 || (first > after ? first - after : after - first) > 1) return false;
    *words = line.substr(first, line.size() - first - after);
    return true;
}

// Lays the box out around its text: a "Static" a line, the buttons centred
// below. The text is wrapped to the screen's width and its lines cut to the
// screen's height: a text of any length makes a box that fits on the screen
// (the whole text went to standard error).
void layOut(HWND dlg, const Box &box) {
    std::vector<HWND> buttons;
    for (HWND c = GetDlgItem(dlg, IDOK) ? GetDlgItem(dlg, IDOK) : GetDlgItem(dlg, IDYES); c;) {
        buttons.push_back(c);
        c = buttons.size() == 1 ? (GetDlgItem(dlg, IDCANCEL) ? GetDlgItem(dlg, IDCANCEL) : GetDlgItem(dlg, IDNO))
                                : nullptr;
    }
    HFONT font = buttons.empty() ? nullptr : reinterpret_cast<HFONT>(SendMessageA(buttons[0], WM_GETFONT, 0, 0));
    QeDC *dc = GetDC(dlg);
    if (dc && font) SelectObject(dc, font);
    TEXTMETRICA tm{};
    if (dc) GetTextMetricsA(dc, &tm);
    const int lineHeight = std::max(int(tm.tmHeight), 12);
    const int buttonsWidth = int(buttons.size()) * (BOX_BUTTON_WIDTH + BOX_GAP) - BOX_GAP;
    const int chromeHeight = 2 * BOX_MARGIN + BOX_GAP + BOX_BUTTON_HEIGHT;
    const TextRoom room{dc, std::max(GetSystemMetrics(SM_CXSCREEN) - 2 * BOX_MARGIN, buttonsWidth),
                        std::max((GetSystemMetrics(SM_CYSCREEN) - chromeHeight) / lineHeight, 1)};
    std::vector<std::string> lines = wrappedLines(room, box.text);
    std::vector<bool> centred(lines.size(), false);
    int textWidth = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string words;
        if (centredByBlanks(lines[i], &words)) lines[i] = words, centred[i] = true;
        textWidth = std::max(textWidth, widthOf(room, lines[i], lines[i].size()));
    }
    if (dc) ReleaseDC(dlg, dc);
    const int width = std::max(textWidth, buttonsWidth) + 2 * BOX_MARGIN;
    const int textHeight = int(lines.size()) * lineHeight;
    const int height = BOX_MARGIN + textHeight + BOX_GAP + BOX_BUTTON_HEIGHT + BOX_MARGIN;
    for (size_t i = 0; i < lines.size(); ++i) {
        HWND line = CreateWindowExA(0, "Static", lines[i].c_str(),
                                    WS_CHILD | WS_VISIBLE | (centred[i] ? SS_CENTER : SS_LEFT),
                                    BOX_MARGIN, BOX_MARGIN + int(i) * lineHeight, textWidth + 1,
                                    lineHeight, dlg, nullptr);
        if (!line) continue;
        SetWindowLongPtrA(line, GWLP_ID, BOX_TEXT_ID);
        if (font) SendMessageA(line, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    }
    int x = (width - buttonsWidth) / 2;
    for (HWND b : buttons) {
        MoveWindow(b, x, BOX_MARGIN + textHeight + BOX_GAP, BOX_BUTTON_WIDTH, BOX_BUTTON_HEIGHT, 1);
        x += BOX_BUTTON_WIDTH + BOX_GAP;
    }
    // Centred where the template's box was centred, and still wholly on the
    // screen: a long line widens it past the edge the template kept it from.
    RECT r{};
    GetWindowRect(dlg, &r);
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    const int left = std::min(cx - width / 2, GetSystemMetrics(SM_CXSCREEN) - width);
    const int top = std::min(cy - height / 2, GetSystemMetrics(SM_CYSCREEN) - height);
    MoveWindow(dlg, std::max(0, left), std::max(0, top), width, height, 1);
}

INT_PTR boxProc(HWND dlg, unsigned message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG: {
        const Box &box = *reinterpret_cast<const Box *>(lparam);
        SetWindowTextA(dlg, box.caption ? box.caption : "");
        layOut(dlg, box);
        return 1;
    }
    case WM_COMMAND: {
        const int id = int(wparam & 0xFFFF);
        if (id == IDOK || id == IDCANCEL || id == IDYES || id == IDNO) EndDialog(dlg, id);
        return 1;
    }
    default:
        return 0;
    }
}

// The box as a dialog of the pump's thread; its answer.
int showBox(HWND owner, const char *text, const char *caption, unsigned type) {
    static const bool registered = [] {
        for (const QeDlgTemplate &t : boxTemplates)
            qeWinRegisterDialog(&t);
        return true;
    }();
    (void)registered;
    Box box{text, caption};
    const INT_PTR answer = DialogBoxParamA(nullptr, templateOf(type).name, IsWindow(owner) ? owner : nullptr,
                                           boxProc, reinterpret_cast<LPARAM>(&box));
    // Escape and the close button end the dialog with Cancel, which a box
    // without that button did not offer: it was not answered.
    if (answer == IDOK || answer == IDYES || answer == IDNO) return int(answer);
    return unanswered(type);
}

} // namespace

void qeWinShowPostedBox(QeWinDisplay *d) {
    QeWinPostedBox box;
    {
        std::lock_guard<std::mutex> hold(d->queueLock);
        if (d->boxes.empty()) return;
        box = std::move(d->boxes.front());
        d->boxes.pop_front();
    }
    showBox(box.owner, box.text.c_str(), box.caption.c_str(), box.type);
}

int MessageBoxA(HWND owner, const char *text, const char *caption, unsigned type) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    QeWinDisplay *d = owner && IsWindow(owner) ? qeWinDisplayOf(owner) : qeWinKnownDisplay();
    if (!d) return unanswered(type);
    // Another thread's box that only tells is shown by the pump, in its own
    // time, over its owner; it is answered OK at once. One that asks is
    // answered here as one nobody answered.
    if (std::this_thread::get_id() != d->pumpThread) {
        if ((type & MB_TYPEMASK) == MB_OK && IsWindow(owner)) {
            {
                std::lock_guard<std::mutex> hold(d->queueLock);
                d->boxes.push_back({owner, text ? text : "", caption ? caption : "", type});
            }
            qeWinPost(owner, QE_WM_POSTED_BOX, 0, 0);
        }
        return unanswered(type);
    }
    return showBox(owner, text, caption, type);
}
