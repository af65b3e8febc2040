// qewfbookmark.h: the bookmarks' thumbnails (a picture of the 3-D view as the
// user bookmarked it, one BMP file per bookmark in the snapshot folder,
// "mark00.bmp" for the first) and the bookmark list dialog.
#pragma once

#include <string>

struct QeInstance;

// The thumbnail file of bookmark n (from 0); empty without a snapshot folder.
std::string qeWFbookmarkImagePath(int n);
// Draws the 3-D view afresh and writes it as the thumbnail of the newest
// bookmark: 0, or -1 without a bookmark, a view or a writable folder.
int qeWFsaveBookmarkImage(QeInstance *inst);
// The bookmark list "ViewBookmark": thumbnails 80 x 60 with their titles
// (broken before the first '('); DELETE and UNDO change the rows, OK removes
// the bookmarks taken out with their thumbnails (the later ones renumbered).
// 0 after OK, -1 after Cancel.
int qeWFviewBookmark(QeInstance *inst);
// Registers the dialog and the thumbnail with the menu's commands.
void qeWFregisterBookmarkImages();
