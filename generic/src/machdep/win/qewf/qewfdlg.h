// qewfdlg.h: the open and save file dialogs of the front end (wincdlg.h)
// with a remembered folder each, and the print dialog, which this system
// does not have.
#pragma once

#include "window.h"

// The open dialog (a file must exist) over the frame window, starting in the
// folder of name when it names one, else in the folder the last open dialog
// showed, with name's file part in the field. filter is the file type shown,
// whose parentheses hold the patterns ("VRML Files (*.wrl)", "Images
// (*.bmp;*.gif)"); null: every file. 0 with the chosen path in name, or -1
// (cancelled, or a path that does not fit in size bytes), name kept.
int qeWFopenFileDialog(char *name, int size, const char *filter, const char *defaultExtension);
// The save dialog (the folder must exist; an existing file is replaced only
// when the user agrees) over owner, with its own remembered folder.
int qeWFsaveFileDialog(HWND owner, char *name, int size, const char *filter,
                       const char *defaultExtension);
// The save dialog of a log file over owner: it proposes stored when given,
// else "*.log" in the program folder of kind 8. 0 with the chosen path in
// name, or -1 (cancelled).
int qeWFchooseLogFile(HWND owner, const char *stored, char *name, int size);
// No printer here: -1, and *dc null.
int qeWFprintDialog(HWND owner, QeDC **dc);
// Test hook: both remembered folders are forgotten.
void qeWFforgetDialogFolders();
