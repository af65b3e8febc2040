// qewfbmlist.h: the bitmap list box of a dialog: owner-drawn rows of a
// picture stretched to its item's size (centred in a row that may be higher)
// with a caption centred beside it,
// white on black, the selected row lit; the dialog's DELETE (2010) takes the
// selected row out and UNDO (2020) puts the last one taken back. Rows taken
// out are recorded in order: the dialog's owner applies them at OK.
#pragma once

#include "windialog.h"

enum { QE_BMLIST_DELETE = 2010, QE_BMLIST_UNDO = 2020 };

struct QeBitmapItem {
    int width, height; // the picture's size in the row, pixels
    HBITMAP bitmap;    // the picture, or null
    char *caption;     // the text beside it
    int index;         // the owner's number for it
    int rowHeight;     // the row's height, 0 or less than the picture's: the picture's
};

// Takes the dialog's list box over (the dialog's procedure is sub-classed);
// 0, or -1 without memory or control.
int qeWFbitmapListAttach(HWND dialog, int listId);
// A row for a copy of the item at the end: 0, or -1.
int qeWFbitmapListAdd(HWND dialog, const QeBitmapItem *item);
// The row position of the oldest deletion not yet taken, or -1.
int qeWFbitmapListTakeDeleted(HWND dialog);
// Gives every item (last first) to the deleter, then frees the record.
void qeWFbitmapListDetach(HWND dialog, void (*deleter)(QeBitmapItem *item));

// The dialogs that show a bitmap list share its place: the dialog moved down
// or up until its bottom meets the frame window's, its x and size kept, but
// never past the screen's top or bottom. (Around the list they have the
// dialogs' own colour.)
void qeWFplaceDialogAtFrameBottom(HWND dialog, HWND frame);
