// frametime.cpp: the timing of the 3-D view's frames.
#include "frametime.h"

#include <atomic>

namespace {

std::atomic<uint32_t> drawTime{0};     // last drawing's duration
std::atomic<uint32_t> sincePrevious{0}; // previous end to this start
std::atomic<uint32_t> period{0};       // previous end to this end
std::atomic<uint32_t> worldChanges{0}; // qeWorldChangeCount
std::atomic<float> frameRate{0};       // qeGetFrameRate

} // namespace

void qeSetTimerValues(uint32_t drawMs, uint32_t sincePreviousMs, uint32_t periodMs) {
    drawTime.store(drawMs);
    sincePrevious.store(sincePreviousMs);
    period.store(periodMs);
}

void qeGetTimerValues(uint32_t *drawMs, uint32_t *sincePreviousMs, uint32_t *periodMs) {
    if (drawMs) *drawMs = drawTime.load();
    if (sincePreviousMs) *sincePreviousMs = sincePrevious.load();
    if (periodMs) *periodMs = period.load();
}

void qeSetFrameRate(float fps) {
    frameRate.store(fps);
}

float qeGetFrameRate() {
    return frameRate.load();
}

void qeNoteWorldChange() {
    // Not a locked increment: two threads that meet here may count one
    // change between them, and the count still moved, which is all a reader
    // asks of it.
    worldChanges.store(worldChanges.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

uint32_t qeWorldChangeCount() {
    return worldChanges.load(std::memory_order_relaxed);
}
