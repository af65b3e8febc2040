// qewfdlg.cpp: the file dialogs with their remembered folders.
#include "qewfdlg.h"

#include "frontend.h"
#include "qelocal.h"
#include "qepath.h"
#include "wincdlg.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Both file dialogs pass through one routine, which edits a private copy of the caller's name and
// copies it back only when the dialog succeeds. Open and save each keep their own remembered
// folder, and the mutex guards both strings. It is held only while a folder is read, stored or
// cleared, not while a dialog is up. The log file chooser fills in a proposal and then runs the
// save dialog.
std::mutex folderLock;
std::string openFolder; // the folder the last open dialog showed
std::string saveFolder; // and the last save dialog

// The dialog's filter: the description and, from its parentheses, the pattern.
std::string pairsOf(const char *filter) {
    std::string description = filter && *filter ? filter : "All Files (*.*)";
    std::string pattern = "*";
    const size_t open = description.rfind('('), close = description.rfind(')');
    // "Images (*.bmp;*.gif)" gives "*.bmp;*.gif"; without parentheses the pattern stays "*".
    if (open != std::string::npos && close > open) pattern = description.substr(open + 1, close - open - 1);
    return description + '\0' + pattern + '\0';
}

int run(HWND owner, char *name, int size, const char *filter, const char *defaultExtension, bool save) {
    if (!name || size <= 0) return -1;
    std::string &remembered = save ? saveFolder : openFolder;
    std::string start;
    {
        std::lock_guard<std::mutex> hold(folderLock);
        start = remembered;
    }
    // The filter list ends with an empty string, so one more null follows the pair's own.
    const std::string pairs = pairsOf(filter) + '\0';
    std::vector<char> file(size_t(size), '\0');
    // At most size - 1 bytes are copied, so the last zero of the vector still ends the string.
    std::strncpy(file.data(), name, size_t(size) - 1);
    OPENFILENAMEA ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = pairs.c_str();
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = uint32_t(size);
    // The given name's own folder wins; the dialog looks at it first.
    ofn.lpstrInitialDir = std::strchr(name, '/') || start.empty() ? nullptr : start.c_str();
    ofn.lpstrDefExt = defaultExtension;
    ofn.Flags = save ? OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST : OFN_FILEMUSTEXIST;
    const int ok = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    {
        std::lock_guard<std::mutex> hold(folderLock);
        // This comes before the result is checked, so a cancelled dialog also moves the remembered
        // folder; an empty answer keeps the old one.
        if (*qeWinFileDialogFolder()) remembered = qeWinFileDialogFolder();
    }
    if (!ok) return -1;
    std::memcpy(name, file.data(), std::strlen(file.data()) + 1);
    return 0;
}

} // namespace

int qeWFopenFileDialog(char *name, int size, const char *filter, const char *defaultExtension) {
    return run(static_cast<HWND>(qeGetFrameHwnd()), name, size, filter, defaultExtension, false);
}

int qeWFsaveFileDialog(HWND owner, char *name, int size, const char *filter,
                       const char *defaultExtension) {
    return run(owner, name, size, filter, defaultExtension, true);
}

int qeWFchooseLogFile(HWND owner, const char *stored, char *name, int size) {
    if (!name || size <= 0) return -1;
    if (stored) {
        // The proposal replaces what name held, so it is still there after a cancel.
        std::snprintf(name, size_t(size), "%s", stored);
    } else {
        char folder[QE_MAX_PATH] = "";
        qeMFgetTzDirName(8, folder, sizeof folder);
        std::snprintf(name, size_t(size), "%s*.%s", folder, "log");
    }
    return qeWFsaveFileDialog(owner, name, size, "LOG Files (*.log)", "log");
}

int qeWFprintDialog(HWND, QeDC **dc) {
    if (dc) *dc = nullptr;
    return -1;
}

void qeWFforgetDialogFolders() {
    std::lock_guard<std::mutex> hold(folderLock);
    openFolder.clear();
    saveFolder.clear();
}
