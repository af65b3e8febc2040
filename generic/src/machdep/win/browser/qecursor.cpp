// qecursor.cpp: the cursors, their animation, and the drag feedback.
#include "qecursor.h"

#include "frontend.h"
#include "instance.h"
#include "qeclock.h"
#include "qeinput.h"
#include "world.h"

#include <cstdint>

namespace {

const char *const cursorNames[QE_CURSOR_NONE] = {nullptr, "URL",  "PICK", "GRAB",
                                                 "DRAG",  "TALK1", "TALK2"};

// The animated cursors: the base id and its frame count.
struct Animation {
    int base;   // the first id
    int frames; // ids base .. base + frames - 1
};
const Animation animations[] = {{QE_CURSOR_TALK, 2}};

enum { FRAME_MS = 500, CROSS_REACH = 8 };
const COLORREF LINE_COLOUR = 0xC0C0C0, MARKER_COLOUR = 0x00C0C0;

// The one cursor state of the library (the user-interface thread's).
struct CursorState {
    HCURSOR loaded[QE_CURSOR_NONE]; // by id; null before they are loaded
    int current = QE_CURSOR_NONE;   // the id shown
    int animBase = QE_CURSOR_NONE;  // the animation's base id; QE_CURSOR_NONE: none
    int animFrames = 0;             // its frame count
    int frame = 0;                  // its frame shown
    uint64_t frameShownAt = 0;      // clock ms of the last frame change
} cursor;

HPEN linePen = nullptr, markerPen = nullptr;

void show(int id) {
    cursor.current = id;
    if (id >= 0 && id < QE_CURSOR_NONE && cursor.loaded[id]) SetCursor(cursor.loaded[id]);
}

const Animation *animationOf(int id) {
    for (const Animation &a : animations)
        if (a.base == id) return &a;
    return nullptr;
}

void line(QeDC *dc, int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

} // namespace

void qeWFinitCursors() {
    cursor.loaded[QE_CURSOR_ARROW] = LoadCursorA(nullptr, IDC_ARROW);
    for (int id = QE_CURSOR_URL; id < QE_CURSOR_NONE; ++id)
        cursor.loaded[id] = LoadCursorA(nullptr, cursorNames[id]);
    qeWFsetCursor(QE_CURSOR_ARROW);
}

void qeWFsetCursor(int id) {
    if (id < 0 || id >= QE_CURSOR_NONE) return;
    if (const Animation *a = animationOf(id)) {
        if (cursor.animBase != a->base) {
            cursor.animBase = a->base;
            cursor.animFrames = a->frames;
            cursor.frame = 0;
            cursor.frameShownAt = qeClockMs();
        }
        show(cursor.animBase + cursor.frame);
        return;
    }
    cursor.animBase = QE_CURSOR_NONE;
    show(id);
}

int qeWFgetCursorId() {
    return cursor.current;
}

void qeWFshowCursor() {
    show(cursor.current);
}

void qeWFanimateCursor() {
    if (cursor.animBase == QE_CURSOR_NONE) return;
    QeInstance *inst = qeGetCurrentInstance();
    POINT at{};
    GetCursorPos(&at);
    const HWND under = WindowFromPoint(at);
    if (!inst || !inst->viewWindow || !under || under != HWND(inst->viewWindow->hwnd)) {
        cursor.animBase = QE_CURSOR_NONE;
        return;
    }
    const uint64_t now = qeClockMs();
    if (now - cursor.frameShownAt < FRAME_MS) return;
    cursor.frameShownAt = now;
    cursor.frame = (cursor.frame + 1) % cursor.animFrames;
    show(cursor.animBase + cursor.frame);
}

void qeWFcreateDragPens() {
    if (!linePen) linePen = CreatePen(PS_SOLID, 0, LINE_COLOUR);
    if (!markerPen) markerPen = CreatePen(PS_SOLID, 0, MARKER_COLOUR);
}

void qeWFdeleteDragPens() {
    DeleteObject(linePen);
    DeleteObject(markerPen);
    linePen = markerPen = nullptr;
}

void qeWFdrawDragFeedback(QeDC *dc) {
    QeInstance *inst = qeGetCurrentInstance();
    QeWorld *world = inst ? inst->currentWorld : nullptr;
    const QeMouseState *m = inst ? inst->mouseState : nullptr;
    if (!dc || !world || !m || !linePen || !markerPen) return;
    if (world->navigationType == 1 || world->navigationType == 3 || !m->buttonDown) return;
    if (m->event.kind != QE_GESTURE_HELD && m->event.kind != QE_GESTURE_DRAGGING) return;
    // An object's own drag shows itself, and so does a sensor's: neither walks.
    if ((m->pressDragObj.obj && m->pressObj.obj) || m->navDisabled) return;
    HGDIOBJ old = SelectObject(dc, linePen);
    line(dc, m->x, m->y, m->pressX, m->pressY);
    SelectObject(dc, markerPen);
    line(dc, m->pressX - CROSS_REACH, m->pressY, m->pressX + CROSS_REACH + 1, m->pressY);
    line(dc, m->pressX, m->pressY - CROSS_REACH, m->pressX, m->pressY + CROSS_REACH + 1);
    SelectObject(dc, old);
}
