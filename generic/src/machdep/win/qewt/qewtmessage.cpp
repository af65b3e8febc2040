// qewtmessage.cpp: the message line.
#include "qewtmessage.h"

#include "qealloc.h"
#include "qeclock.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

enum { START_SPEED = 50, START_REPEAT = 3, STILL = -2 };
const COLORREF white = 0xFFFFFF;
const COLORREF black = 0x000000;

uint32_t nowMs() {
    return uint32_t(qeClockMs());
}

void freeText(QeWTComponent *c) {
    auto *m = reinterpret_cast<QeWTMessage *>(c);
    qeFree(m->text);
    m->text = nullptr;
}

void nothing(QeWTComponent *) {}

// The text's size in the component's font, measured on a context of its own.
SIZE measure(const QeWTMessage *m, const char *text) {
    SIZE size{0, 0};
    uint32_t pixel = 0;
    QeDC *dc = qeWinCreatePixelDC(&pixel, 1, 1, 1);
    if (!dc) return size;
    if (m->head.font) SelectObject(dc, m->head.font);
    GetTextExtentPoint32A(dc, text, int(std::strlen(text)), &size);
    qeWinDeletePixelDC(dc);
    return size;
}

// The text as the line shows it: no wider than the screen, a longer one cut
// with an ellipsis, in a new block. (The browser traces the whole text on
// standard error as it sets it.)
char *shownText(const QeWTMessage *m, const char *text) {
    static const char ellipsis[] = "...";
    const int screen = GetSystemMetrics(SM_CXSCREEN);
    const size_t length = std::strlen(text);
    if (length <= size_t(screen) && measure(m, text).cx <= screen) return qeStrdup(text);
    uint32_t pixel = 0;
    QeDC *dc = qeWinCreatePixelDC(&pixel, 1, 1, 1);
    int fit = 0;
    if (dc) {
        if (m->head.font) SelectObject(dc, m->head.font);
        GetTextExtentExPointA(dc, text, int(std::min(length, size_t(screen))),
                              screen - measure(m, ellipsis).cx, &fit, nullptr, nullptr);
        qeWinDeletePixelDC(dc);
    }
    const std::string cut = std::string(text, size_t(fit)) + ellipsis;
    return qeStrdup(cut.c_str());
}

// Moves the text by the whole pixels the time since the last step is worth;
// the time of a part pixel stays counted for the next step, so that frames
// closer than a pixel's time still move the text. False when its last pass
// ended (the text is freed).
bool step(QeWTMessage *m) {
    const uint32_t now = nowMs();
    if (m->speed <= 0) {
        m->lastStep = now;
        return true;
    }
    const int64_t moved = int64_t(now - m->lastStep) * m->speed / 1000;
    m->lastStep += uint32_t(moved * 1000 / m->speed);
    m->offset -= int(moved);
    if (m->offset >= -m->textWidth) return true;
    if (m->repeat > 0 && --m->repeat == 0) {
        freeText(&m->head);
        return false;
    }
    m->offset = m->head.width;
    return true;
}

} // namespace

QeWTMessage *qeUFnewMessageWT(QeWTComponent *parent, int width, int height, void *userData) {
    static const QeWTKindOps ops{freeText, nothing, nullptr, nullptr};
    qeUFsetKindOpsWT(QE_WT_MESSAGE, &ops);
    auto *m = qeNew<QeWTMessage>();
    if (!m) return nullptr;
    qeUFinitComponentWT(&m->head, parent, 0, 0, width, height, userData);
    m->head.kind = QE_WT_MESSAGE;
    m->colour = white;
    m->speed = START_SPEED;
    m->offset = width;
    m->windowless = 1;
    m->repeat = START_REPEAT;
    return m;
}

const char *qeUFgetMessageTextWT(const QeWTMessage *m) {
    return m ? m->text : nullptr;
}

void qeUFsetMessageTextWT(QeWTMessage *m, const char *text, int repeat) {
    if (!m || !text) return;
    char *copy = shownText(m, text);
    if (!copy) return;
    qeFree(m->text);
    m->text = copy;
    m->repeat = repeat;
    const SIZE size = measure(m, copy);
    m->textWidth = size.cx;
    m->textHeight = size.cy;
    m->offset = m->head.width;
    m->lastStep = nowMs();
}

void qeUFclearMessageTextWT(QeWTMessage *m) {
    if (m) freeText(&m->head);
}

void qeUFalignMessageWT(QeWTMessage *m, const char *name) {
    if (!m) return;
    if (name && std::strcmp(name, "Center") == 0 && m->textWidth < m->head.width)
        m->offset = (m->head.width - m->textWidth) / 2;
    else
        m->offset = 0;
}

void qeUFdrawMessageWT(QeWTMessage *m, QeDC *dc) {
    if (!m || !dc || !m->text || m->repeat == 0) return;
    if (m->repeat != STILL && !step(m)) return;
    QeWTDrawState state{};
    qeUFbeginDrawWT(&m->head, dc, &state);
    HGDIOBJ oldFont = m->head.font ? SelectObject(dc, m->head.font) : nullptr;
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(dc, black);
    const int n = int(std::strlen(m->text));
    TextOutA(dc, m->offset + 1, 1, m->text, n);
    SetTextColor(dc, m->colour);
    TextOutA(dc, m->offset, 0, m->text, n);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    if (oldFont) SelectObject(dc, oldFont);
    qeUFendDrawWT(&m->head, dc, &state);
}
