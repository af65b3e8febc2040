// qewt3d.h: the 3-D view (kind 9): the window the world is drawn in, painted
// by the instance's load state, which measures its drawing time and derives
// the frame interval and the frames-per-second figure from it.
#pragma once

#include "qewtcomp.h"

#include <cstdint>

struct QeWorld;

// A recorded mouse message of the view.
struct QeWTMouseRecord {
    int pending;   // 1 while recorded
    WPARAM wparam; // its first parameter
    LPARAM lparam; // its second parameter
    long time;     // its message time (ms): a click is judged by when the button
                   // moved, not by when the tick hands the message on
};

struct QeWT3DWindow {
    QeWTComponent head;      // kind 9
    uint32_t lastFrameEnd;   // milliseconds when the last frame was finished
    uint32_t frameInterval;  // ms of the tick's clock to leave between frames; 20 at start
    int intervalAdjusted;    // 1 when the last frame changed the interval; 1 at start
    int frameCount;          // frames of the current counting window
    uint32_t windowStart;    // milliseconds when the counting window began
    float msPerFrame;        // milliseconds a frame over the last window; 0 until one was counted
    QeWTMouseRecord move;    // pending mouse move
    QeWTMouseRecord release; // pending button release
    QeWTMouseRecord press;   // button press
    COLORREF blinkColour;    // colour of the border blink
    int blinkCount;          // blink steps left
    uint32_t blinkDue;       // milliseconds of the next blink step
    uint32_t blinkPeriod;    // milliseconds a blink step; 250 at start
    // What the last frame showed, so that a tick draws only what changed:
    unsigned shownChanges;      // the 3-D layer's change count when it began
    uint32_t shownWorldChanges; // the world change count when it began
    const void *shownWorld;     // the world it showed
    int shownLoadState;         // the load state it was drawn in; 0 before the first
    uint32_t loadFrameDue;      // milliseconds of the next frame while a world loads
    int settleFrames;           // frames still owed after a change (levels of detail
                                // are examined a few per frame)
};

// What the view asks of parts not built yet; a null member does nothing.
struct QeWT3DServices {
    // After each drawn frame: the instance tick again with that id and period.
    void (*retimeTick)(QeWT3DWindow *view, unsigned timerId, unsigned periodMs);
    void (*updateLabels)();    // bring the object labels up to date before a frame
    void (*navWhileLoading)(); // navigation while a world loads: no collision, free mode
    // The view's mouse messages for the input handling's gestures, before
    // navigation sees them, at the message's own time (ms), and for the
    // object trackball, after it.
    void (*mouseGesture)(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam, long time);
    void (*trackballMouse)(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam);
    // A move, after navigation saw it: what lies under the pointer.
    void (*pointerOver)(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam, long time);
    // Every move over the view, after that: the object scouter.
    void (*pointerMoved)(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam);
    // WM_SETCURSOR over the view: shows the cursor the input chose.
    void (*showCursor)();
    // The mouse over a view: sound follows the world it shows.
    void (*soundSetWorld)(QeWorld *world);
    // 1 while what is painted over the view moves by itself (a scrolling
    // message line), so that the tick draws frames although the world stands.
    int (*overlayMoving)(QeWT3DWindow *view);
    // Paints over the view what a frame of a world would carry (the message
    // line), when a world is still coming and none is on view.
    void (*paintOver)(QeWT3DWindow *view, QeDC *dc);
};
// Takes over the non-null members; null restores every default.
void qeUFset3DServicesWT(const QeWT3DServices *services);
// The functions in force (for checks that every one was registered).
const QeWT3DServices &qeUF3DServicesWT();

// A view of that size in the window of parent (or its nearest ancestor with
// one), visible; null when the record or the window cannot be made.
QeWT3DWindow *qeUFnew3DWindowWT(QeWTComponent *parent, int width, int height, void *userData);
// Draws the view into the context by its instance's load state: 1 the text
// "Please load VRML file", 2 (not busy) and 3 (with a world, not busy) a frame
// of the current world under the instance's object semaphore (waited for at
// most 10 ms), 0 and 4 nothing. The frame's status, 0 when none was drawn.
int qeUFdraw3DWindowWT(QeWT3DWindow *view, QeDC *dc);
// Whether the tick should have the view painted: the world, its camera, its
// load state or the view's world changed since the last frame (a loading
// world at most once a second). 1 also when that cannot be told.
int qeUF3DWindowWantsFrameWT(QeWT3DWindow *view);
// Why the tick would have the view painted: QE_WT_FRAME_WORLD for what the
// world shows (as above), QE_WT_FRAME_OVERLAY only for what is painted over
// a world that stands (a scrolling message line, a blink), QE_WT_FRAME_NONE.
enum { QE_WT_FRAME_NONE = 0, QE_WT_FRAME_WORLD = 1, QE_WT_FRAME_OVERLAY = 2 };
int qeUFframeWanted3DWindowWT(QeWT3DWindow *view);
// The tick without a frame: what a paint would do besides drawing (the
// navigation step), and the frame clock kept at the tick so that the next
// frame's period does not count the idle time.
void qeUFskip3DFrameWT(QeWT3DWindow *view);
// The timing of one frame drawn from t0 to t1 (milliseconds of the plug-in's
// clock): the last frame's timing values, and the frame rate counted over
// windows of more than a second.
void qeUFtimeFrame3DWindowWT(QeWT3DWindow *view, uint32_t t0, uint32_t t1);
// The frame interval after a frame that took drawMs milliseconds of the clock
// the instance's tick counts in (its window's display's): drawMs plus 10 ms,
// at most 1000.
void qeUFfollowDrawing3DWindowWT(QeWT3DWindow *view, uint32_t drawMs);
// The tick's work of the view: the pending move, then the pending release,
// each through the mouse path (gestures, navigation, pointer-over, trackball)
// and cleared; then one frame into the window's context when it would differ
// from the last one (else the tick without a frame, qeUFskip3DFrameWT). A
// frame drawn only for what moves over a world that stands counts toward no
// rate; the first frame of another world forgets the last world's rate.
void qeUFflushMouse3DWindowWT(QeWT3DWindow *view);
// Hands the view's pending move and release on through the mouse path now,
// unless the world is held (load state 4: the tick hands them on then). Input
// that another window is about to act on (a tool bar button, a menu command)
// comes after the mouse input the view took before it: a Control-click's
// glide starts before the HOME clicked after it ends it.
void qeUFhandOnMouse3DWindowWT(QeWT3DWindow *view);
// The frame rate as "%#5.2f fps", black at (1, 1) under white at (0, 0);
// nothing before a rate was measured.
void qeUFdrawFps3DWindowWT(QeWT3DWindow *view, QeDC *dc);
// Starts a blink of the view's border in the colour unless one runs: shown
// one period, hidden one, shown one.
void qeUFstartBlink3DWindowWT(QeWT3DWindow *view, COLORREF colour);
// The blink's step at a frame: counts the periods passed and draws the border
// while it is to show.
void qeUFstepBlink3DWindowWT(QeWT3DWindow *view, QeDC *dc);
// 1000.0 / milliseconds a frame; 0.0 before a rate was measured.
double qeUFget3DWindowFpsWT(const QeWT3DWindow *view);
// No rate any more, until one is counted anew (the view shows another world).
void qeUFforgetRate3DWindowWT(QeWT3DWindow *view);
LRESULT qeUF3DWindowProcWT(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam);
