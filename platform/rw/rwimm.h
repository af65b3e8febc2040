// rwimm.h: immediate-mode lines, drawn by a clump's render callback in the clump's
// own coordinates while it renders.
#pragma once

#include "rwtypes.h"

#include <cstdint>

constexpr int RW_IMM_LINES = 1; // the drawing mode of a state

// What a callback hands each segment.
struct RwImmLineRecord {
    std::int32_t overlay; // 0: hidden by nearer surfaces; 1: drawn over everything
    std::int32_t width;   // line width in pixels
    RwImmState *state;    // colour and mode
    RwFixed scale[3];     // red, green and blue scale of the state's colour
};

RwImmState *RwCreateImmState(int mode);
int RwDestroyImmState(RwImmState *state);
RwImmState *RwSetImmStateColor(RwImmState *state, float red, float green, float blue);
// Draws one segment; only inside a render callback.
int RwImmLine(RwImmLineRecord *record, const RwV3d *from, const RwV3d *to);
// Segments drawn since the library opened.
long RwGetImmLinesDrawn();
