// qewtgauge.h: the gauge (kind 10): a windowless bar of cells, filled up to
// its value of its maximum, with coloured marks inside the filled part; the
// main panel draws two of them over the 3-D view as loading progress bars.
#pragma once

#include "qewtcomp.h"

// Colour codes of the cells.
enum QeWTGaugeColour {
    QE_GAUGE_WHITE = 0,
    QE_GAUGE_BLUE = 1,
    QE_GAUGE_RED = 2,
    QE_GAUGE_YELLOW = 3,
    QE_GAUGE_NONE = 4, // not drawn
};

// A mark: the cells up to its value are drawn in its colour.
struct QeWTGaugeMark {
    int value;           // where it ends, in the gauge's units
    int colour;          // its colour code
    QeWTGaugeMark *next; // the next mark added
};

struct QeWTGauge {
    QeWTComponent head;   // kind 10
    int emptyColour;      // colour code of the cells past the value; 4 at start
    int filledColour;     // colour code of the filled cells; 4 at start
    int maximum;          // the full bar; 100 at start
    int value;            // the filled part, at most the maximum
    QeWTGaugeMark *marks; // in the order added
    int orientation;      // 0 horizontal, 1 vertical
    int direction;        // 1 cells from the left or top edge, 0 from the right or bottom
    int cell;             // a cell's length in pixels; 3 at start
    int gap;              // pixels between cells; 1 at start
};

// A windowless gauge; null without memory.
QeWTGauge *qeUFnewGaugeWT(QeWTComponent *parent, int width, int height, void *userData);
void qeUFsetGaugeMaxWT(QeWTGauge *g, int maximum);
void qeUFsetGaugeColorsWT(QeWTGauge *g, int emptyColour, int filledColour);
// The value, at most the maximum.
void qeUFsetGaugeValueWT(QeWTGauge *g, int value);
// Appends a mark: 1, or 0 for a value below 0 or above the maximum or without memory.
int qeUFaddGaugeMarkWT(QeWTGauge *g, int value, int colour);
void qeUFsetGaugeOrientationWT(QeWTGauge *g, int orientation);
void qeUFsetGaugeDirectionWT(QeWTGauge *g, int direction);
void qeUFsetGaugeCellWT(QeWTGauge *g, int cell);
void qeUFsetGaugeGapWT(QeWTGauge *g, int gap);
int qeUFgetGaugeOrientationWT(const QeWTGauge *g);
int qeUFgetGaugeDirectionWT(const QeWTGauge *g);
int qeUFgetGaugeCellWT(const QeWTGauge *g);
int qeUFgetGaugeGapWT(const QeWTGauge *g);
// Draws the gauge into its window's context at its place.
void qeUFdrawGaugeWT(QeWTGauge *g, QeDC *dc);
// The COLORREF of a colour code (black for an unknown one).
COLORREF qeUFgaugeColourWT(int code);
