// rwimm.cpp: immediate-mode line drawing for clump render callbacks.
#include "rwimm.h"

#include "rwdraw.h"
#include "rwinternal.h"

#include <algorithm>
#include <cmath>
#include <new>

// Keeps the drawing states that callers make and passes their line segments to the drawing module.
// A state lives in the open library's pool until it is destroyed or the library closes. A segment
// is accepted only while drawingClump is set, and is counted once drawn.
RwImmState *RwCreateImmState(int mode) {
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return nullptr;
    if (mode != RW_IMM_LINES) return rwFail(RW_ERR_BAD_ARGUMENT);
    try {
        auto state = std::make_unique<RwImmState>();
        state->mode = mode;
        return lib->immStates.add(std::move(state));
    } catch (const std::bad_alloc &) {
        return rwFail(RW_ERR_NO_MEMORY);
    }
}

int RwDestroyImmState(RwImmState *state) {
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return 0;
    // Looks up the address without reading through it, so null fails here too.
    if (!lib->immStates.has(state)) return rwFail(RW_ERR_BAD_ARGUMENT);
    lib->immStates.remove(state);
    return 1;
}

RwImmState *RwSetImmStateColor(RwImmState *state, float red, float green, float blue) {
    if (!rwOpenLibrary()) return nullptr;
    // Clamping would let NaN through; testing all three first leaves the old colour whole on
    // failure.
    if (!state || !std::isfinite(red) || !std::isfinite(green) || !std::isfinite(blue))
        return rwFail(RW_ERR_BAD_ARGUMENT);
    // For example, 1.5 is stored as 1 and -0.2 as 0.
    state->color[0] = std::clamp(red, 0.0f, 1.0f);
    state->color[1] = std::clamp(green, 0.0f, 1.0f);
    state->color[2] = std::clamp(blue, 0.0f, 1.0f);
    return state;
}

int RwImmLine(RwImmLineRecord *record, const RwV3d *from, const RwV3d *to) {
    RwLibrary *lib = rwOpenLibrary();
    if (!lib) return 0;
    if (!record || !record->state || !from || !to) return rwFail(RW_ERR_BAD_ARGUMENT);
    if (!lib->drawingClump) return rwFail(RW_ERR_NOT_UPDATING); // only while a clump renders
    if (!rwDrawImmLine(*record, *record->state, *from, *to)) return 0;
    ++lib->immLinesDrawn;
    return 1;
}

// Returns 0 when closed, also recording RW_ERR_NOT_OPEN.
long RwGetImmLinesDrawn() {
    RwLibrary *lib = rwOpenLibrary();
    return lib ? lib->immLinesDrawn : 0;
}
