// qewtimgbtn.h: the kit's image button (kind 8): a window that shows one of
// three bitmaps (normal, pressed, disabled) of its current image set and
// reports presses (501), releases (502) and drags (506) as kit events at
// itself. The bitmaps are the program's named bitmaps (LoadBitmapA), images
// of a text written on the "TEXT01"-"TEXT03" grounds, or bitmap files.
#pragma once

#include "qewtcomp.h"

// One image set: the bitmaps of the three states (owned; a state without a
// picture of its own shares the normal one).
struct QeWTImageSet {
    HBITMAP normal;   // enabled and up
    HBITMAP pressed;  // enabled and pressed
    HBITMAP disabled; // disabled
};

struct QeWTImageButton {
    QeWTComponent head;  // kind 8
    int pressed;         // 1 while pressed
    int stretch;         // 1: the bitmap is stretched over the whole button; 0 at first
    int enabled;         // 1 at first; a disabled button swallows the mouse
    int releaseReport;   // 502 on a release inside; 1 at first
    int pressReport;     // 501 on a press (and 502 when dragged out); 0 at first
    int dragReport;      // 506 on a move while held; 0 at first
    int current;         // the image set shown
    int count;           // image sets
    QeWTImageSet *sets;  // count sets (qeMalloc), owned
};

// Text image states.
enum { QE_WT_IMAGE_NORMAL = 0, QE_WT_IMAGE_PRESSED = 1, QE_WT_IMAGE_DISABLED = 2 };

// A button of that size in the window of parent (or its nearest ancestor),
// raised over its siblings; null when the window cannot be made.
QeWTImageButton *qeUFnewImageButtonWT(QeWTComponent *parent, int width, int height,
                                      void *userData);
// Adds the set of the three named bitmaps (a null or unloadable pressed or
// disabled name shares the normal one): the number of sets, or -1 without a
// window or a normal bitmap.
int qeUFaddImageSetWT(QeWTImageButton *b, const char *normal, const char *pressed,
                      const char *disabled);
// Adds a set of bitmaps the button takes over (null pressed or disabled:
// the normal one); the number of sets, or -1 (the bitmaps deleted) without a
// normal one.
int qeUFaddImageSetBitmapsWT(QeWTImageButton *b, HBITMAP normal, HBITMAP pressed,
                             HBITMAP disabled);
// Shows set index when there is one (redrawn).
void qeUFselectImageSetWT(QeWTImageButton *b, int index);
int qeUFgetImageSetWT(const QeWTImageButton *b);
// The next or previous set, wrapping round; redrawn.
void qeUFnextImageSetWT(QeWTImageButton *b);
void qeUFprevImageSetWT(QeWTImageButton *b);
void qeUFenableImageButtonWT(QeWTImageButton *b, int flag);
void qeUFsetImageButtonReleaseWT(QeWTImageButton *b, int flag);
void qeUFsetImageButtonPressWT(QeWTImageButton *b, int flag);
void qeUFsetImageButtonDragWT(QeWTImageButton *b, int flag);
int qeUFgetImageButtonReleaseWT(const QeWTImageButton *b);
int qeUFgetImageButtonPressWT(const QeWTImageButton *b);
int qeUFgetImageButtonDragWT(const QeWTImageButton *b);
// Pressed state 1 or 0, redrawn when it changes.
void qeUFpressImageButtonWT(QeWTImageButton *b);
void qeUFreleaseImageButtonWT(QeWTImageButton *b);
// The bitmap the button shows now, null when none.
HBITMAP qeUFshownImageWT(const QeWTImageButton *b);

// A new bitmap of text written on the ground of the state ("TEXT01",
// "TEXT02", "TEXT03"): white (0x404040 disabled) on black; null without
// the ground.
HBITMAP qeUFtextImageWT(const char *text, int state);
// A new bitmap of a ".bmp" file, null when it is none.
HBITMAP qeUFfileImageWT(const char *path);

// The image button class's window procedure. Besides the mouse it takes
// BM_SETSTATE and BM_GETSTATE (BST_PUSHED), so that keys light a button as
// they light a push button.
LRESULT qeUFimageButtonWindowProcWT(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam);
