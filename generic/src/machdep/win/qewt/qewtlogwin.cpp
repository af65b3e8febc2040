// qewtlogwin.cpp: the log window.
#include "qewtlogwin.h"

#include "frontend.h"
#include "message.h"
#include "qealloc.h"
#include "qepath.h"
#include "qewfdlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

// The colours handed to new tag keys in turn by tagColour, starting over after the last.
const COLORREF qeWTTagPalette[QE_TAG_PALETTE] = {0xE6CD00, 0xE69A4D, 0x80E64D, 0x33E6B3,
                                                 0x00E6E6, 0xE6CD9A, 0xB3E666, 0x4D4DE6};

namespace {

enum {
    PARA_LIMIT = 300,
    TAG_KEY_MAX = 31, // bytes of a line's start that make its tag key
};
const COLORREF black = 0x000000;
const COLORREF white = 0xFFFFFF;

// The selection's anchor while the button is held (one for all log windows).
struct Anchor {
    QeWTLogWindow *log; // whose, or null
    QeTextPos pos;      // where the press was
} anchor{};

// The cast relies on the component head being the first member of the log window, and on the
// handle being that of a log window.
QeWTLogWindow *logOf(HWND hwnd) {
    return reinterpret_cast<QeWTLogWindow *>(qeUFcomponentOfWindowWT(hwnd));
}

intptr_t self(QeWTLogWindow *log) {
    return reinterpret_cast<intptr_t>(log);
}

void repaint(QeWTLogWindow *log) {
    if (log->head.window) InvalidateRect(log->head.window, nullptr, 1);
}

int lineHeight(const QeWTLogWindow *log) {
    // Held at 1 or more because the page size is found by dividing by it.
    return std::max(qeWFgetTextStyleLineHeight(log->style), 1);
}

void freeTags(QeWTLogWindow *log) {
    for (QeWTTagColour *t = log->tags; t;) {
        // The link is read before its record is freed.
        QeWTTagColour *next = t->next;
        qeFree(t->key);
        qeFree(t);
        t = next;
    }
    log->tags = nullptr;
}

void destroyLog(QeWTComponent *c) {
    auto *log = reinterpret_cast<QeWTLogWindow *>(c);
    // The anchor is shared by all log windows, so one that points at this log must be dropped
    // before the record goes.
    if (anchor.log == log) anchor = {};
    // Destroying the window sends WM_DESTROY to the procedure below, which still uses the log, so
    // this comes before the block and style are deleted. It also runs for a half-made log from
    // qeUFnewLogWindowWT, hence the check.
    if (c->window) DestroyWindow(c->window);
    c->window = nullptr;
    qeWFdeleteTextBlock(log->block);
    qeWFdeleteTextStyle(log->style);
    qeFree(log->logFile);
    freeTags(log);
    log->block = nullptr;
    log->style = nullptr;
    log->logFile = nullptr;
}

// The key's colour: the one it was given, else the next of the palette.
COLORREF tagColour(QeWTLogWindow *log, const std::string &key) {
    // Follows the links so that, when the key is new, it points at the null link where the record
    // is hung and the list keeps the order in which keys appeared.
    QeWTTagColour **tail = &log->tags;
    for (QeWTTagColour *t = log->tags; t; t = t->next) {
        if (key == t->key) return t->colour;
        tail = &t->next;
    }
    const COLORREF colour = qeWTTagPalette[log->paletteCursor];
    // The cursor moves on even if the record cannot be allocated. The line still gets its colour
    // then, but the key is not remembered and takes the next colour when it comes again.
    log->paletteCursor = (log->paletteCursor + 1) % QE_TAG_PALETTE;
    auto *t = qeNew<QeWTTagColour>();
    char *copy = t ? qeStrdup(key.c_str()) : nullptr;
    if (!copy) {
        qeFree(t);
        return colour;
    }
    t->key = copy;
    t->colour = colour;
    *tail = t;
    return colour;
}

// With ':' as the tag character, "error: disk full" gives "error". When the character is not among
// the first 31 bytes, all of those bytes are the key. The key is empty when tagging is off or the
// line begins with the character, and the line then takes the style's colour.
std::string tagKey(const QeWTLogWindow *log, const char *text) {
    std::string key(text, strnlen(text, TAG_KEY_MAX));
    if (!log->tagChar) return "";
    const size_t cut = key.find(log->tagChar);
    return cut == std::string::npos ? key : key.substr(0, cut);
}

// ---- the selection ----

QeLogTextView viewOf(const QeWTLogWindow *log) {
    // The values are matched to the view's fields by position, so their order must follow that
    // structure's declaration.
    return {log->block,      log->style,    log->head.window, log->head.height, log->topLine,
            log->selectMode, log->selStart, log->selEnd,      log->tagChar};
}

// A strict order, by line and then by offset; equal positions are not before each other.
bool before(const QeTextPos &a, const QeTextPos &b) {
    return a.line < b.line || (a.line == b.line && a.offset < b.offset);
}

bool positionAt(QeWTLogWindow *log, int x, int y, QeTextPos *out) {
    return qeWFlogTextPosition(viewOf(log), x, y, out);
}

void pressed(QeWTLogWindow *log, LPARAM lparam) {
    // Mode 0 is selecting switched off, 1 a selection present, 2 selecting allowed with nothing
    // selected.
    if (log->selectMode == 0) return;
    SetCapture(log->head.window);
    repaint(log); // the old selection goes
    QeTextPos at{};
    // The coordinates are signed 16-bit halves: with the mouse captured they can lie left of or
    // above the window, where 0xFFFB must read as -5 and not as 65531.
    if (positionAt(log, int(int16_t(lparam & 0xFFFF)), int(int16_t(lparam >> 16 & 0xFFFF)), &at)) {
        anchor = {log, at};
        log->selStart = log->selEnd = at;
        log->selectMode = 1;
    } else {
        anchor = {};
        // An end line before the start line is the empty selection; qeUFlogWindowClear sets the
        // same pair.
        log->selStart = {0, 0};
        log->selEnd = {-1, 0};
        log->selectMode = 2;
    }
}

void dragged(QeWTLogWindow *log, WPARAM wparam, LPARAM lparam) {
    // A move counts only with the button held and the press made on text in this very log; a press
    // off the text leaves no anchor.
    if (!(wparam & MK_LBUTTON) || anchor.log != log) return;
    QeTextPos at{};
    if (!positionAt(log, int(int16_t(lparam & 0xFFFF)), int(int16_t(lparam >> 16 & 0xFFFF)), &at))
        return;
    const bool forward = !before(at, anchor.pos);
    log->selStart = forward ? anchor.pos : at;
    log->selEnd = forward ? at : anchor.pos;
    repaint(log);
    // Paints at once, since WM_PAINT would otherwise wait until the queue has no more mouse moves.
    UpdateWindow(log->head.window);
}

void released(QeWTLogWindow *log) {
    // Capture is released only if this window holds it. The selection itself stays for a later
    // copy.
    if (GetCapture() == log->head.window) ReleaseCapture();
    if (anchor.log == log) anchor = {};
}

// A style of the face when the font made carries it; null otherwise.
QeTextStyle *styleOf(const char *face, int size) {
    if (!face) return nullptr;
    QeTextStyle *s = qeWFcreateTextStyle(face, size, black, white, QE_TEXT_SHADOW);
    if (!s) return nullptr;
    LOGFONTA got{};
    // The name read back from the font must match the asked one exactly, case included; otherwise
    // the style is deleted and the caller tries its next face.
    if (GetObjectA(qeWFgetTextStyleFont(s), sizeof got, &got) && std::strcmp(got.lfFaceName, face) == 0)
        return s;
    qeWFdeleteTextStyle(s);
    return nullptr;
}

} // namespace

QeWTLogWindow *qeUFnewLogWindowWT(QeWTComponent *parent, int width, int height,
                                  const char *firstFace, const char *secondFace, int fontSize,
                                  void *userData) {
    static const QeWTKindOps ops{destroyLog, nullptr, nullptr, nullptr};
    qeUFsetKindOpsWT(QE_WT_LOGWINDOW, &ops);
    auto *log = qeNew<QeWTLogWindow>();
    if (!log) return nullptr;
    qeUFinitComponentWT(&log->head, parent, 0, 0, width, height, userData);
    log->head.kind = QE_WT_LOGWINDOW;
    log->paraLimit = PARA_LIMIT;
    // The faces are tried in order, and "System" is the last resort, taken without checking the
    // name.
    log->style = styleOf(firstFace, fontSize);
    if (!log->style) log->style = styleOf(secondFace, fontSize);
    if (!log->style) log->style = qeWFcreateTextStyle("System", fontSize, black, white, QE_TEXT_SHADOW);
    log->block = log->style ? qeWFnewTextBlock(log->style) : nullptr;
    // Covers a missing style as well, since no block is made without one.
    if (!log->block) {
        qeUFdeleteComponentWT(&log->head);
        return nullptr;
    }
    log->firstLine = log->topLine = qeWFgetTextBlockFirstLine(log->block);
    log->linesPerPage = height / lineHeight(log);
    HWND parentWindow =
        parent && parent->window ? parent->window : qeUFgetAncestorWindowWT(&log->head);
    // WM_CREATE arrives inside this call and uses the block, the style and the size, so all of
    // them must be set by now. The log travels along as the creation parameter.
    log->head.window = CreateWindowExA(0, qeWTLogWindowClass, "", WS_CHILD | WS_VISIBLE, 0, 0,
                                       width, height, parentWindow, log);
    if (!log->head.window) {
        qeUFdeleteComponentWT(&log->head);
        return nullptr;
    }
    return log;
}

void qeUFlogWindowAddText(QeWTLogWindow *log, const char *text) {
    if (!log || !log->block || !text) return;
    const std::string key = tagKey(log, text);
    const COLORREF colour = key.empty() ? QE_TEXT_STYLE_COLOUR : tagColour(log, key);
    // Taken before the text goes in: the difference to the new last line is how many lines were
    // added, and so how far to scroll.
    const int oldLast = qeWFgetTextBlockLastLine(log->block);
    qeWFappendText(log->block, text, colour, QE_TEXT_STYLE_COLOUR);
    const int first = qeWFgetTextBlockFirstLine(log->block);
    const int last = qeWFgetTextBlockLastLine(log->block);
    // The block's first line can move when text is appended. If its number fell, or the line at
    // the top of the window is no longer in the block, the view restarts at the new first line.
    if (first != log->firstLine) {
        const bool wentDown = first < log->firstLine;
        log->firstLine = first;
        if (wentDown || first > log->topLine) {
            log->topLine = first;
            repaint(log);
        }
    }
    if (last - log->topLine >= log->linesPerPage) {
        // Following the end only when it was shown; a reader scrolled back stays.
        if (log->topLine + log->linesPerPage >= oldLast)
            qeUFlogWindowScroll(log, last - oldLast);
    } else {
        repaint(log);
    }
    qeUFpostEventWT(&log->head, self(log), QE_WT_EV_APPENDED, 0);
    if (log->logging) qeLogWinSave(log, text);
}

void qeUFlogWindowStopLogging(QeWTLogWindow *log) {
    // The file name is kept, and the next qeUFlogWindowChooseFile passes it to the dialog.
    if (log) log->logging = 0;
}

int qeUFlogWindowChooseFile(QeWTLogWindow *log, const char *text) {
    if (!log) return -1;
    char name[QE_MAX_PATH] = "";
    if (qeWFchooseLogFile(log->head.window, log->logFile, name, sizeof name) != 0) return -1;
    // Copied before the old name is freed, so that running out of memory leaves the old name in
    // place.
    char *kept = qeStrdup(name);
    if (!kept) return -1;
    qeFree(log->logFile);
    log->logFile = kept;
    // A file that cannot take the first line would fail every line after it.
    log->logging = !text || qeLogWinSave(log, text) == 0 ? 1 : 0;
    return log->logging ? 0 : -1;
}

void qeUFlogWindowSetTagChar(QeWTLogWindow *log, char c) {
    if (log) log->tagChar = c;
}

void qeUFlogWindowEnableSelect(QeWTLogWindow *log) {
    // On, with nothing selected; viewOf hands this mode to the paint and copy code.
    if (log) log->selectMode = 2;
}

void qeUFlogWindowDisableSelect(QeWTLogWindow *log) {
    if (log) log->selectMode = 0;
}

void qeUFlogWindowScroll(QeWTLogWindow *log, int lines) {
    if (!log) return;
    // A negative count goes back. The top line is not held to the block's range here, so the
    // caller must pass a count that stays within it.
    log->topLine += lines;
    qeUFpostEventWT(&log->head, self(log), QE_WT_EV_SCROLLED, lines);
    repaint(log);
}

void qeUFlogWindowSetTop(QeWTLogWindow *log, int line) {
    if (!log) return;
    log->topLine = line;
    repaint(log);
}

// Empties the text and puts the view and selection back to their start; WM_CREATE uses it for the
// first setup too. The tag list and palette cursor are left alone, so a key keeps its colour after
// a clear.
void qeUFlogWindowClear(QeWTLogWindow *log) {
    if (!log || !log->block) return;
    qeWFclearTextBlock(log->block);
    log->firstLine = log->topLine = qeWFgetTextBlockFirstLine(log->block);
    log->linesPerPage = log->head.height / lineHeight(log);
    // Only an existing selection is dropped to mode 2; switched off stays off.
    if (log->selectMode == 1) log->selectMode = 2;
    log->selStart = {0, 0};
    log->selEnd = {-1, 0};
    repaint(log);
    if (log->head.window) UpdateWindow(log->head.window);
}

int qeUFlogWindowLineCount(const QeWTLogWindow *log) {
    return log ? qeWFgetTextBlockLineCount(log->block) : 0;
}
int qeUFlogWindowFirstLine(const QeWTLogWindow *log) {
    return log ? log->firstLine : 0;
}
int qeUFlogWindowTopLine(const QeWTLogWindow *log) {
    return log ? log->topLine : 0;
}

int qeLogWinSave(QeWTLogWindow *log, const char *text) {
    // Empty text and a log without a file are refused with -1 and no message; only a failure to
    // open or write is reported.
    if (!log || !text || !text[0] || !log->logFile) return -1;
    const int status = qeWFappendLogLine(log->logFile, text);
    if (status == -1) qeLogMessage("qeLogWinSave: can not open log file");
    if (status == -2) qeLogMessage("qeLogWinSave: can not write log file");
    return status == 0 ? 0 : -1;
}

LRESULT qeUFlogWindowProcWT(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CREATE) {
        auto *cs = reinterpret_cast<CREATESTRUCTA *>(lparam);
        auto *log = static_cast<QeWTLogWindow *>(cs->lpCreateParams);
        // Ties the window to its log, so that later messages can find it through logOf.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<intptr_t>(log));
        if (log) {
            log->head.window = hwnd;
            // The block exists before the window does, so it learns its window here, and the wrap
            // width is set before the clear works out the page.
            qeWFsetTextBlockWindow(log->block, hwnd);
            qeWFsetTextBlockWrap(log->block, log->head.width, PARA_LIMIT);
            qeUFlogWindowClear(log);
        }
        return 0;
    }
    QeWTLogWindow *log = logOf(hwnd);
    // Messages that come before WM_CREATE or after WM_DESTROY have no log and take the default
    // handling.
    if (!log) return DefWindowProcA(hwnd, message, wparam, lparam);
    qeSelectInstance(static_cast<QeInstance *>(log->head.userData));
    switch (message) {
    case WM_DESTROY:
        // Both links are cut, so the log no longer names a dead window and the window no longer
        // leads to the log.
        if (log->head.window == hwnd) log->head.window = nullptr;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        return 0;
    case WM_SIZE:
        // The page comes from the message's height, but the wrap width from the head, so
        // head.width must already hold the new width when the window is resized.
        log->linesPerPage = int(lparam >> 16 & 0xFFFF) / lineHeight(log);
        qeWFsetTextBlockWrap(log->block, log->head.width, PARA_LIMIT);
        return 0;
    case WM_COPY: {
        // Nothing selected leaves the clipboard as it was: what the user
        // copied elsewhere is not thrown away.
        const std::string selected = qeWFlogTextSelection(viewOf(log));
        if (!selected.empty()) qeWinSetClipboardText(selected.c_str());
        return 0;
    }
    case WM_LBUTTONDOWN:
        pressed(log, lparam);
        return 0;
    case WM_MOUSEMOVE:
        dragged(log, wparam, lparam);
        return 0;
    case WM_LBUTTONUP:
        released(log);
        return 0;
    case WM_PAINT:
        qeWFpaintLogText(viewOf(log));
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}
