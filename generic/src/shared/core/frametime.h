// frametime.h: the timing of the 3-D view's frames, stored by the view after
// each drawing and read by the wake-up task (which skips the TimeSensor
// update while frames come slower than once a second) and by navigation;
// and the count of world changes by which the view tells whether a new
// frame would differ from the last.
//
// Program-wide: the view writes on the user-interface thread, the task thread
// reads.
#pragma once

#include <cstdint>

// Stores the three millisecond values of the last drawing: how long it took,
// the time from the end of the previous drawing to its start, and the frame
// period (end of the previous drawing to the end of this one).
void qeSetTimerValues(uint32_t drawMs, uint32_t sincePreviousMs, uint32_t periodMs);
// Reads them; all 0 until the first drawing. Null addresses are skipped.
void qeGetTimerValues(uint32_t *drawMs, uint32_t *sincePreviousMs, uint32_t *periodMs);

// The frames a second the 3-D view counted last, 0 until it counted some;
// what scripts are told as the current frame rate.
void qeSetFrameRate(float fps);
float qeGetFrameRate();

// Counts a change of a field value of the world (what events, scripts and
// the user interface set); the 3-D view draws a frame when the count moved
// since its last one.
void qeNoteWorldChange();
uint32_t qeWorldChangeCount();
