// qelabelwin.h: object labels: short texts that float over the 3-D view
// centred above a point of an object (another user's name, the comment of
// the object under the pointer) and follow it on the screen. Each instance
// keeps its own labels, newest first; their places are worked out again at
// every paint of the view, and they are drawn over the finished frame.
//
// A label stands wholly inside the view, moved off an edge it would cross.
// A label whose object leaves the view is not drawn and comes back with it;
// a timed label goes at its paint after its time; a label of flag 2 goes as
// soon as its place changes. Labels are made and dropped on any thread (the
// task thread deletes objects); one lock keeps the lists whole.
#pragma once

#include "funsf.h"
#include "window.h"

#include <cstdint>

struct QeInstance;
struct QeLeaf;
struct QeObj;
struct QeTextBlock;
struct QeTextStyle;
struct QeWorld;

enum : int {
    QE_LABEL_FOLLOW = 1, // placed again at every paint, following its object
    QE_LABEL_ONCE = 2,   // destroyed as soon as its place changes
    QE_LABEL_TIMED = 4,  // destroyed once its time is over
    QE_LABEL_HIDDEN = 8, // not placed nor drawn
};

enum : int {
    QE_ANCHOR_CENTRE = 0, // the centre of the object's box
    QE_ANCHOR_TOP = 1,    // the centre of the box's top
    QE_ANCHOR_BOTTOM = 2, // the centre of the box's bottom
    QE_ANCHOR_POINT = 3,  // the label's own 3-D point, held inside the view
};

// Pixels a label line may take; fewer where the view is narrower, so that
// the whole text shows.
enum { QE_LABEL_WRAP = 320 };

struct QeLabel {
    QeLabel *next, *prev; // in the instance's list
    QeInstance *instance; // whose list holds it
    int flags;            // QE_LABEL_*
    int kind;             // the creator's; 1 for the scouter's
    int onScreen;         // 1 when its last placing succeeded: drawn
    QeTextStyle *style;   // font and colours, not owned
    QeTextBlock *block;   // its text laid out (owned)
    int width, height;    // of the laid-out text, pixels
    int x, y;             // top left in the 3-D view; -1 before the first placing
    QeSFVec3f position;   // world point of anchoring 3
    QeObj *object;        // the object it stands over, not owned
    QeLeaf *element;      // the object's shape leaf it was made for, or null
    int anchoring;        // QE_ANCHOR_*
    uint64_t expiresMs;   // with QE_LABEL_TIMED: qeClockMs when it goes
};

int qeLabelWinInit(); // 0
// The current instance's labels go (global shutdown).
void qeLabelWinTerm();
void qeLabelWinInitInstance(QeInstance *inst); // no labels, shown
void qeLabelWinTermInstance(QeInstance *inst); // every label destroyed

// A label over the object in the current instance (created hidden while its
// labels are hidden); null without memory.
QeLabel *qeLabelWinCreate(QeObj *object, QeLeaf *element, QeTextStyle *style, int kind);
// The same for the first object of the subtree (itself first, depth first)
// with a shape leaf, whose leaf becomes the element.
QeLabel *qeLabelWinCreateForObj(QeObj *object, QeTextStyle *style, int kind);
int qeLabelWinDestroy(QeLabel *label); // 0, -1 for null
// The first label of the object of that kind (0: any kind), or null.
QeLabel *qeLabelWinFind(QeObj *object, int kind);
// Destroys every label of the object (its instance's); 0.
int qeLabelWinDeleteObjLabels(QeObj *object);
// The text ("\n" breaks the line); the size follows it. 0, -1 without label.
int qeLabelWinSetText(QeLabel *label, const char *text);
void qeLabelWinSetPos(QeLabel *label, int x, int y);
void qeLabelWinSet3DPos(QeLabel *label, const QeSFVec3f *position);
void qeLabelWinSetAnchoring(QeLabel *label, int anchoring);
void qeLabelWinSetFlags(QeLabel *label, int flags);
void qeLabelWinClearFlags(QeLabel *label, int flags);
// Goes ms from now.
void qeLabelWinSetTimer(QeLabel *label, unsigned ms);
// The 3-D view's point of the object's anchor: 0, or -1 when it is not in
// view or the anchoring is not 0, 1 or 2 ("qeLabelWinSetObjPos: unknown
// geometry").
int qeLabelWinSetObjPos(QeWorld *world, QeObj *object, POINT *point, int anchoring);
// Places the label again: 0, or -1 (off screen). A label of flag 2 that
// moves is destroyed (0).
int qeLabelWinUpdatePos(QeLabel *label);
// At every paint of the view: timed-out labels go, following ones are placed.
void qeLabelWinUpdateAll();
// Draws the on-screen labels of the current instance into the view's context.
void qeLabelWinDrawAll(QeDC *dc);
void qeLabelWinHideAll();
void qeLabelWinShowAll();
// 1 when a timed label of the instance is over its time: the view draws a
// frame, whose placing takes the label away.
int qeLabelWinDue(QeInstance *inst);

// Registers the labels with the scene (objects that go take their labels),
// the 3-D view (placing before each frame) and the renderer (drawing after).
void qeLabelWinRegister();

// Speech labels: another user's chat line over its avatar, in the labels'
// font, placed at once and renewed by the next line. Registered as the
// multi-user window's speech labels.
void *qeLabelWinFindSpeech(QeObj *speaker, int kind);
void qeLabelWinRetextSpeech(void *label, const char *text, int lifetimeMs);
void *qeLabelWinCreateSpeech(QeObj *speaker, const char *text, int kind, int anchoring, int flags,
                             int lifetimeMs);
void qeLabelWinRegisterSpeech();
