// qecursor.h: what the pointer shows over the 3-D view. Seven cursors, one
// cursor state for the whole library (the current id and, for the TALK
// cursor, its two-frame animation, a frame every 500 ms while the pointer
// stays on the view); and the drag feedback drawn over the view: while the
// user drags empty space to walk, a grey line from the pointer to the press
// point and a yellow cross at the press point.
#pragma once

#include "window.h"

// The cursor ids.
enum QeCursorId {
    QE_CURSOR_ARROW = 0, // nothing under the pointer reacts
    QE_CURSOR_URL = 1,   // over an Anchor
    QE_CURSOR_PICK = 2,  // over what reacts to a press; a TouchSensor active
    QE_CURSOR_GRAB = 3,  // over what can be dragged; EXAMINE with the button up
    QE_CURSOR_DRAG = 4,  // a drag under way; EXAMINE with the button down
    QE_CURSOR_TALK = 5,  // Shift over another user's avatar (5 and 6 in turn)
    QE_CURSOR_TALK2 = 6, // the TALK animation's second frame
    QE_CURSOR_NONE = 7,  // ends the table; no animation
};

// Loads the cursors and shows the arrow; at start-up.
void qeWFinitCursors();
// Shows the cursor id; a TALK cursor starts its animation, any other stops it.
void qeWFsetCursor(int id);
// The id shown (QE_CURSOR_NONE before the cursors are loaded).
int qeWFgetCursorId();
// Shows the current cursor again: the view answers WM_SETCURSOR with it.
void qeWFshowCursor();
// Per tick: the next animation frame when 500 ms passed and the pointer is
// on the 3-D view; the animation stops when the pointer is elsewhere.
void qeWFanimateCursor();

// The two drag pens: at start-up and shutdown.
void qeWFcreateDragPens();
void qeWFdeleteDragPens();
// Draws the drag feedback of the current instance into the context, after
// the renderer drew the view (not in EXAMINE or NONE).
void qeWFdrawDragFeedback(QeDC *dc);
