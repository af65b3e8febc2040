// wincdlg.h: the open and save file dialogs of the window layer, modal
// dialogs (windialog.h) of their own: a path field, the folder shown with
// its sub-folders ("name/", and "../" to go up) and the files the filter's
// pattern takes (without regard to case), the file type, and OK and Cancel.
//
// A row chosen in the list goes into the path field; OK (or Enter) takes the
// field: a folder is opened, a file is the answer. A name without a folder
// is taken in the folder shown. With OFN_FILEMUSTEXIST a missing file is
// refused (a message box says so) and the dialog stays; with
// OFN_PATHMUSTEXIST a file in a missing folder is; with OFN_OVERWRITEPROMPT
// an existing file is given only after a Yes (or OK) to the box asking.
//
// The dialogs never change the process's current folder (other threads
// resolve paths against it); the folder the last dialog showed is kept
// instead (qeWinFileDialogFolder).
#pragma once

#include "window.h"

#include <cstdint>

enum : uint32_t {
    OFN_OVERWRITEPROMPT = 0x2,
    OFN_HIDEREADONLY = 0x4,
    OFN_PATHMUSTEXIST = 0x800,
    OFN_FILEMUSTEXIST = 0x1000,
};
// CommDlgExtendedError's answers.
enum : unsigned { FNERR_BUFFERTOOSMALL = 0x3003, CDERR_DIALOGFAILURE = 0xFFFF };

// The dialog's question and answer.
struct OPENFILENAMEA {
    uint32_t lStructSize = sizeof(OPENFILENAMEA); // this size
    HWND hwndOwner = nullptr;                     // the window it is modal over, or null
    void *hInstance = nullptr;                    // ignored
    const char *lpstrFilter = nullptr;            // pairs "description\0pattern;pattern\0...\0"
    char *lpstrCustomFilter = nullptr;            // ignored
    uint32_t nMaxCustFilter = 0;                  // ignored
    uint32_t nFilterIndex = 1;                    // the pair shown, from 1 (0 is taken as 1)
    char *lpstrFile = nullptr;                    // in: the initial name; out: the path chosen
    uint32_t nMaxFile = 0;                        // its size in bytes
    char *lpstrFileTitle = nullptr;               // out: the chosen file's name, or null
    uint32_t nMaxFileTitle = 0;                   // its size
    const char *lpstrInitialDir = nullptr;        // the folder to show, null: the initial name's
    const char *lpstrTitle = nullptr;             // the caption, null: "Open" or "Save As"
    uint32_t Flags = 0;                           // OFN_ flags
    uint16_t nFileOffset = 0;                     // out: where the name starts in the path
    uint16_t nFileExtension = 0;                  // out: where its extension starts (0: none)
    const char *lpstrDefExt = nullptr;            // added (after a '.') to a name without one
};

// Runs the dialog: 1 with the path chosen in lpstrFile, 0 when cancelled or
// failed (CommDlgExtendedError tells which: 0 for a cancel).
int GetOpenFileNameA(OPENFILENAMEA *ofn);
int GetSaveFileNameA(OPENFILENAMEA *ofn);
unsigned CommDlgExtendedError();
// The folder the last file dialog showed when it ended ("" before any).
const char *qeWinFileDialogFolder();
