// qewtgauge.cpp: the gauge.
#include "qewtgauge.h"

#include "qealloc.h"

#include <algorithm>
#include <cstdint>

namespace {

// Stores a gauge's settings and paints it as a row of cells when asked. The setters only change
// fields, so a new value shows at the next qeUFdrawGaugeWT. Drawing turns the value and the marks
// into cell numbers, then paints consecutive runs: the marks, the rest of the filled part, and the
// empty part. The gauge owns its list of marks, which is freed through the kind operations
// registered when a gauge is made.
enum { START_MAX = 100, START_CELL = 3, START_GAP = 1 };

// COLORREF of the codes 0-3.
const COLORREF codeColours[] = {0xFFFFFF, 0xFF0000, 0x0000FF, 0x00FFFF};

// Each next pointer is read before its mark is freed, and the list is emptied so that a second
// call finds nothing to free.
void freeMarks(QeWTComponent *c) {
    auto *g = reinterpret_cast<QeWTGauge *>(c);
    for (QeWTGaugeMark *m = g->marks; m;) {
        QeWTGaugeMark *next = m->next;
        qeFree(m);
        m = next;
    }
    g->marks = nullptr;
}

void nothing(QeWTComponent *) {}

// Cells from..to (not including to) in the colour; cells counted from the
// start edge, or from the far edge with direction 0 (cell i then lies whole
// inside the bar, its far side on the edge for i = 0).
void drawCells(const QeWTGauge *g, QeDC *dc, int from, int to, int colour) {
    // With QE_GAUGE_NONE the cells are left out, so whatever lies beneath stays visible.
    if (colour == QE_GAUGE_NONE || from >= to) return;
    HBRUSH brush = CreateSolidBrush(qeUFgaugeColourWT(colour));
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    // With a null pen Rectangle fills one pixel less to the right and below, hence the + 1 on the
    // far sides: a 3-pixel cell at 4 is given 8 as its right side and covers 4 to 6.
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    const int step = g->cell + g->gap;
    const int length = g->orientation == 1 ? g->head.height : g->head.width;
    for (int i = from; i < to; ++i) {
        // With a length of 100 and a step of 4, direction 0 puts cell 0 at 96 and cell 1 at 92.
        const int at = g->direction == 1 ? step * i : length - step * (i + 1);
        if (g->orientation == 1)
            Rectangle(dc, 0, at, g->head.width + 1, at + g->cell + 1);
        else
            Rectangle(dc, at, 0, at + g->cell + 1, g->head.height + 1);
    }
    // The brush must be out of the context before it is deleted; stock objects take its place if
    // no earlier one was returned.
    SelectObject(dc, oldPen ? oldPen : GetStockObject(BLACK_PEN));
    SelectObject(dc, oldBrush ? oldBrush : GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
}

void drawGauge(const QeWTGauge *g, QeDC *dc) {
    if (g->maximum <= 0) return;
    const int step = g->cell + g->gap;
    if (step <= 0) return;
    const int cells = (g->orientation == 1 ? g->head.height : g->head.width) / step;
    // The product is 64-bit so that large values cannot overflow. A width of 100 with step 4 gives
    // 25 cells, and 50 of 100 fills 12 of them, rounded down.
    const int filled = int(int64_t(g->value) * cells / g->maximum);
    int prev = 0;
    for (const QeWTGaugeMark *m = g->marks; m; m = m->next) {
        // A mark past the value is cut to the filled part. Each run starts where the last ended,
        // so the runs join up only when marks were added in ascending order.
        const int end = std::min(int(int64_t(m->value) * cells / g->maximum), filled);
        drawCells(g, dc, prev, end, m->colour);
        prev = end;
        if (end == filled) break;
    }
    drawCells(g, dc, prev, filled, g->filledColour);
    drawCells(g, dc, filled, cells, g->emptyColour);
}

} // namespace

COLORREF qeUFgaugeColourWT(int code) {
    return code >= 0 && code < 4 ? codeColours[code] : 0x000000;
}

QeWTGauge *qeUFnewGaugeWT(QeWTComponent *parent, int width, int height, void *userData) {
    static const QeWTKindOps ops{freeMarks, nothing, nullptr, nullptr};
    qeUFsetKindOpsWT(QE_WT_GAUGE, &ops);
    // value, marks and orientation are not set below, so their start at zero rests on qeNew.
    auto *g = qeNew<QeWTGauge>();
    if (!g) return nullptr;
    qeUFinitComponentWT(&g->head, parent, 0, 0, width, height, userData);
    g->head.kind = QE_WT_GAUGE;
    g->emptyColour = g->filledColour = QE_GAUGE_NONE;
    g->maximum = START_MAX;
    g->direction = 1;
    g->cell = START_CELL;
    g->gap = START_GAP;
    return g;
}

void qeUFsetGaugeMaxWT(QeWTGauge *g, int maximum) {
    // A value already stored is not limited again, so set the maximum before the value and the
    // marks.
    if (g) g->maximum = maximum;
}

void qeUFsetGaugeColorsWT(QeWTGauge *g, int emptyColour, int filledColour) {
    if (!g) return;
    g->emptyColour = emptyColour;
    g->filledColour = filledColour;
}

void qeUFsetGaugeValueWT(QeWTGauge *g, int value) {
    if (g) g->value = std::min(g->maximum, value);
}

int qeUFaddGaugeMarkWT(QeWTGauge *g, int value, int colour) {
    if (!g || value < 0 || value > g->maximum) return 0;
    auto *m = qeNew<QeWTGaugeMark>();
    if (!m) return 0;
    m->value = value;
    m->colour = colour;
    // Following the address of the link, not the mark, lets an empty list need no special case.
    QeWTGaugeMark **tail = &g->marks;
    while (*tail)
        tail = &(*tail)->next;
    *tail = m;
    return 1;
}

void qeUFsetGaugeOrientationWT(QeWTGauge *g, int orientation) {
    if (g) g->orientation = orientation;
}
void qeUFsetGaugeDirectionWT(QeWTGauge *g, int direction) {
    if (g) g->direction = direction;
}
void qeUFsetGaugeCellWT(QeWTGauge *g, int cell) {
    if (g) g->cell = cell;
}
void qeUFsetGaugeGapWT(QeWTGauge *g, int gap) {
    if (g) g->gap = gap;
}
int qeUFgetGaugeOrientationWT(const QeWTGauge *g) {
    return g ? g->orientation : 0;
}
int qeUFgetGaugeDirectionWT(const QeWTGauge *g) {
    return g ? g->direction : 0;
}
int qeUFgetGaugeCellWT(const QeWTGauge *g) {
    return g ? g->cell : 0;
}
int qeUFgetGaugeGapWT(const QeWTGauge *g) {
    return g ? g->gap : 0;
}

void qeUFdrawGaugeWT(QeWTGauge *g, QeDC *dc) {
    if (!g || !dc) return;
    QeWTDrawState state{};
    qeUFbeginDrawWT(&g->head, dc, &state);
    drawGauge(g, dc);
    qeUFendDrawWT(&g->head, dc, &state);
}
