// wincdlg.cpp: the open and save file dialogs: their template, the folder's
// listing filtered by the pattern, and the checks on the path given.
#include "wincdlg.h"

#include "windialog.h"
#include "winsys.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

// fileItems gives these ids to its controls, and fileProc, list, initialise and ok reach the
// controls through them; the plain labels use -1 because nothing looks them up.
enum {
    ID_FOLDER = 1088,
    ID_LIST = 1120,
    ID_TYPE = 1136,
    ID_NAME = 1152,
};
// Message-box styles and answers the checks use.
enum : unsigned { BOX_OK = 0x0, BOX_YES_NO = 0x4, BOX_EXCLAMATION = 0x30 };
enum { ANSWER_OK = 1, ANSWER_YES = 6 };

// Positions and sizes are dialog units, which windialog.cpp turns into pixels at 6 per 4 across
// and 13 per 8 down: the 260 by 164 dialog becomes 390 by 266. The 9 in both templates must follow
// the number of rows here.
const QeDlgItem fileItems[] = {
    {"Static", "Look in:", -1, 0, 6, 6, 40, 10},
    {"Static", "", ID_FOLDER, 0, 48, 6, 206, 10},
    {"listbox", "", ID_LIST, uint32_t(WS_TABSTOP | WS_BORDER) | LBS_NOTIFY, 6, 20, 248, 98},
    {"Static", "File name:", -1, 0, 6, 127, 52, 10},
    {"edit", "", ID_NAME, uint32_t(WS_TABSTOP) | ES_AUTOHSCROLL, 60, 125, 140, 12},
    {"Static", "Files of type:", -1, 0, 6, 145, 52, 10},
    {"Static", "", ID_TYPE, 0, 60, 145, 140, 10},
    {"button", "OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 206, 124, 48, 14},
    {"button", "Cancel", IDCANCEL, WS_TABSTOP, 206, 142, 48, 14},
};
const QeDlgTemplate openTemplate{"#OPENFILE", "Open", 260, 164, fileItems, 9};
const QeDlgTemplate saveTemplate{"#SAVEFILE", "Save As", 260, 164, fileItems, 9};

std::mutex stateLock;
std::string lastFolder;  // the folder the last dialog showed
unsigned lastError = 0;  // CommDlgExtendedError

// One running dialog.
struct FileDialog {
    OPENFILENAMEA *ofn;                // the question and the answer
    bool save;                         // a save dialog
    std::string folder;                // the folder shown, absolute
    std::vector<std::string> patterns; // the filter's patterns, "*" without one
    std::string description;           // the filter's description
};

// Null until WM_INITDIALOG has stored the pointer, so fileProc has to test it before using it.
FileDialog *dialogOf(HWND dlg) {
    return reinterpret_cast<FileDialog *>(GetWindowLongPtrA(dlg, GWLP_USERDATA));
}

// stat follows symbolic links, so a link to a folder counts as a folder; a path that cannot be
// examined counts as neither folder nor file.
bool isFolder(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Works on the text alone, without the disk: "/a/b/../" becomes "/a/" and then "/a". The root
// keeps its slash, and an empty path becomes "/".
std::string normal(const std::string &path) {
    std::string p = std::filesystem::path(path).lexically_normal().string();
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p.empty() ? "/" : p;
}

// An absolute name replaces the folder. Otherwise the two are joined and tidied, which is how the
// row "../" in "/a/b" leads to "/a".
std::string join(const std::string &folder, const std::string &name) {
    if (!name.empty() && name[0] == '/') return normal(name);
    return normal(folder + "/" + name);
}

// The pair nFilterIndex names: its description and patterns. A filter that
// is only a description ("VRML Files (*.wrl)") takes its patterns from the
// parentheses.
void readFilter(FileDialog *f) {
    const OPENFILENAMEA *ofn = f->ofn;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const char *p = ofn->lpstrFilter; p && *p;) {
        std::string description = p;
        p += description.size() + 1;
        std::string pattern = *p ? p : "";
        if (*p) p += pattern.size() + 1;
        if (pattern.empty()) {
            // With no pattern string of its own, the pair takes the text in the description's last
            // parentheses, so "VRML Files (*.wrl)" gives "*.wrl".
            const size_t open = description.rfind('('), close = description.rfind(')');
            if (open != std::string::npos && close > open) pattern = description.substr(open + 1, close - open - 1);
        }
        pairs.emplace_back(description, pattern);
        if (pattern.empty() || !*p) break;
    }
    // 0 and 1 both select the first pair. An index past the last pair leaves the description empty
    // and the pattern "*".
    const size_t index = ofn->nFilterIndex ? ofn->nFilterIndex - 1 : 0;
    if (index < pairs.size()) {
        f->description = pairs[index].first;
        std::string rest = pairs[index].second;
        // Splits at semicolons and drops leading spaces and empty parts: "*.wrl; *.wrz" gives
        // "*.wrl" and "*.wrz".
        for (size_t at; !rest.empty();) {
            at = rest.find(';');
            std::string one = rest.substr(0, at);
            one.erase(0, one.find_first_not_of(' '));
            if (!one.empty()) f->patterns.push_back(one);
            rest = at == std::string::npos ? "" : rest.substr(at + 1);
        }
    }
    if (f->patterns.empty()) f->patterns.push_back("*");
}

// "*.*" is taken as every name, since fnmatch would demand a dot and miss a file such as "README".
bool matches(const FileDialog *f, const std::string &name) {
    for (const std::string &p : f->patterns)
        if (p == "*.*" || fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
    return false;
}

// The folder's rows: "../" (but at the root), sub-folders, then the files
// the pattern takes; hidden names left out; each group in name order.
void list(HWND dlg, FileDialog *f) {
    std::vector<std::string> folders, files;
    if (DIR *d = opendir(f->folder.c_str())) {
        while (const dirent *e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.empty() || name[0] == '.') continue;
            // Folders skip the pattern, so the user can still walk through them. The added slash
            // marks the row, and join removes it when the row comes back through the name field.
            if (isFolder(join(f->folder, name)))
                folders.push_back(name + "/");
            else if (matches(f, name))
                files.push_back(name);
        }
        closedir(d);
    }
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    // Inserted after the sort so that it stays the first row. It is there even when the folder
    // could not be read, which leaves a way out.
    if (f->folder != "/") folders.insert(folders.begin(), "../");
    SendDlgItemMessageA(dlg, ID_LIST, LB_RESETCONTENT, 0, 0);
    for (const auto *group : {&folders, &files})
        for (const std::string &row : *group)
            SendDlgItemMessageA(dlg, ID_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
    SetDlgItemTextA(dlg, ID_FOLDER, f->folder.c_str());
}

// Clears the name field, so the name that led here is not taken again in the new folder.
void open(HWND dlg, FileDialog *f, const std::string &folder) {
    f->folder = folder;
    SetDlgItemTextA(dlg, ID_NAME, "");
    list(dlg, f);
}

void initialise(HWND dlg, FileDialog *f) {
    SetWindowLongPtrA(dlg, GWLP_USERDATA, reinterpret_cast<intptr_t>(f));
    readFilter(f);
    const std::string given = f->ofn->lpstrFile ? f->ofn->lpstrFile : "";
    const size_t slash = given.rfind('/');
    char cwd[4096] = "/";
    if (!getcwd(cwd, sizeof cwd)) std::strcpy(cwd, "/");
    // The first of these that is present wins: the initial folder, the folder part of the given
    // name, the current folder. For "/a/b.wrl" the second is "/a/"; keeping the slash makes
    // "/b.wrl" give "/" and not an empty string.
    std::string folder = f->ofn->lpstrInitialDir && *f->ofn->lpstrInitialDir ? f->ofn->lpstrInitialDir
                         : slash != std::string::npos ? given.substr(0, slash + 1)
                                                      : std::string(cwd);
    // A relative folder is resolved against the current one, and a folder that does not exist
    // falls back to it, so the list starts somewhere real.
    folder = join(cwd, folder);
    if (!isFolder(folder)) folder = normal(cwd);
    f->folder = folder;
    list(dlg, f);
    SetDlgItemTextA(dlg, ID_NAME, slash == std::string::npos ? given.c_str() : given.c_str() + slash + 1);
    SetDlgItemTextA(dlg, ID_TYPE, f->description.c_str());
    if (f->ofn->lpstrTitle) SetWindowTextA(dlg, f->ofn->lpstrTitle);
}

// Copies the answer out; false when it does not fit.
bool answer(FileDialog *f, const std::string &path) {
    OPENFILENAMEA *ofn = f->ofn;
    // The terminator needs a byte too: a path of 10 characters takes a buffer of 11. The check
    // comes before any write, so a failure leaves the caller's buffer as it was.
    if (!ofn->lpstrFile || path.size() + 1 > ofn->nMaxFile) return false;
    std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    // For "/a/b.wrl" the name starts at 3 and the dot is at 4, so the extension offset is 5. A dot
    // in a folder's name, or one that begins the file's name, gives 0.
    const size_t name = path.rfind('/') + 1, dot = path.rfind('.');
    ofn->nFileOffset = uint16_t(name);
    ofn->nFileExtension = uint16_t(dot != std::string::npos && dot > name ? dot + 1 : 0);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle)
        std::snprintf(ofn->lpstrFileTitle, ofn->nMaxFileTitle, "%s", path.c_str() + name);
    return true;
}

// Any dot in the name counts as an extension, so "v1.2" stays as it is. When opening, an existing
// file without an extension is also kept; otherwise "room" with "wrl" becomes "room.wrl".
std::string withExtension(const FileDialog *f, const std::string &path) {
    const char *ext = f->ofn->lpstrDefExt;
    const std::string name = path.substr(path.rfind('/') + 1);
    if (!ext || !*ext || name.find('.') != std::string::npos) return path;
    if (!f->save && isFile(path)) return path;
    return path + "." + ext;
}

// The checks the flags ask for; true when the path may be the answer.
bool acceptable(HWND dlg, const FileDialog *f, const std::string &path) {
    // The flags are tested against the path after withExtension, so the prompts name the file that
    // would really be returned.
    const uint32_t flags = f->ofn->Flags;
    char title[64];
    GetWindowTextA(dlg, title, sizeof title);
    const std::string name = path.substr(path.rfind('/') + 1);
    if (!f->save && (flags & OFN_FILEMUSTEXIST) && !isFile(path)) {
        MessageBoxA(dlg, (name + "\nFile not found.\nCheck the file name and try again.").c_str(), title,
                    BOX_OK | BOX_EXCLAMATION);
        return false;
    }
    if ((flags & OFN_PATHMUSTEXIST) && !isFolder(path.substr(0, path.rfind('/') + 1))) {
        MessageBoxA(dlg, (name + "\nPath does not exist.\nCheck the path and try again.").c_str(), title,
                    BOX_OK | BOX_EXCLAMATION);
        return false;
    }
    if (f->save && (flags & OFN_OVERWRITEPROMPT) && isFile(path)) {
        const int a = MessageBoxA(dlg, (name + " already exists.\nDo you want to replace it?").c_str(),
                                  title, BOX_YES_NO | BOX_EXCLAMATION);
        return a == ANSWER_YES || a == ANSWER_OK;
    }
    return true;
}

void ok(HWND dlg, FileDialog *f) {
    char text[4096];
    GetDlgItemTextA(dlg, ID_NAME, text, sizeof text);
    if (!*text) return;
    const std::string path = join(f->folder, text);
    // Tested before an extension is added; otherwise typing a folder's name could ask for a file
    // like "docs.wrl" and not open "docs".
    if (isFolder(path)) {
        open(dlg, f, path);
        return;
    }
    const std::string chosen = withExtension(f, path);
    if (!acceptable(dlg, f, chosen)) return;
    if (!answer(f, chosen)) {
        // The dialog ends as a cancel, so run returns 0, and this code lets the caller tell it
        // from a real cancel.
        lastError = FNERR_BUFFERTOOSMALL;
        EndDialog(dlg, IDCANCEL);
        return;
    }
    EndDialog(dlg, IDOK);
}

INT_PTR fileProc(HWND dlg, unsigned message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) { // the name field takes the keys first
        initialise(dlg, reinterpret_cast<FileDialog *>(lparam));
        SetFocus(GetDlgItem(dlg, ID_NAME));
        // Zero keeps DialogBoxParamA from moving the focus to the first control that takes Tab,
        // which would undo the SetFocus above.
        return 0;
    }
    FileDialog *f = dialogOf(dlg);
    if (message != WM_COMMAND || !f) return 0;
    switch (wparam & 0xFFFF) {
    case IDOK:
        ok(dlg, f);
        return 1;
    case IDCANCEL:
        EndDialog(dlg, IDCANCEL);
        return 1;
    case ID_LIST:
        // The notification code is in the high word. Selecting a row only fills the name field;
        // folders open and files are accepted through ok.
        if ((wparam >> 16) == LBN_SELCHANGE) {
            const LRESULT row = SendDlgItemMessageA(dlg, ID_LIST, LB_GETCURSEL, 0, 0);
            const LRESULT length = SendDlgItemMessageA(dlg, ID_LIST, LB_GETTEXTLEN, WPARAM(row), 0);
            // A negative row means nothing is selected; the test must precede the size computation
            // below, where a negative length would wrap.
            if (row < 0 || length < 0) return 1;
            std::string text(size_t(length) + 1, '\0');
            SendDlgItemMessageA(dlg, ID_LIST, LB_GETTEXT, WPARAM(row), reinterpret_cast<LPARAM>(text.data()));
            SetDlgItemTextA(dlg, ID_NAME, text.c_str());
        }
        return 1;
    default:
        return 0;
    }
}

int run(OPENFILENAMEA *ofn, bool save) {
    {
        // Held only for the reset: the mutex is not recursive, so keeping it through the modal
        // loop would deadlock a call to CommDlgExtendedError made from there.
        std::lock_guard<std::mutex> hold(stateLock);
        lastError = 0;
    }
    if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) {
        lastError = CDERR_DIALOGFAILURE;
        return 0;
    }
    const QeDlgTemplate *t = save ? &saveTemplate : &openTemplate;
    if (!qeWinFindDialog(t->name)) qeWinRegisterDialog(t);
    // The dialog's window keeps a pointer to this local, which works because DialogBoxParamA
    // returns only after the dialog is finished.
    FileDialog f{ofn, save, "", {}, ""};
    const INT_PTR result = DialogBoxParamA(nullptr, t->name, ofn->hwndOwner, fileProc,
                                           reinterpret_cast<LPARAM>(&f));
    std::lock_guard<std::mutex> hold(stateLock);
    // The folder is still empty if the dialog never reached initialise; the one remembered from an
    // earlier dialog then stays.
    if (!f.folder.empty()) lastFolder = f.folder;
    // -1 means the dialog could not be shown, for example when asked for off the window thread.
    // Other results leave the error as ok set it, or 0.
    if (result == -1) lastError = CDERR_DIALOGFAILURE;
    return result == IDOK ? 1 : 0;
}

} // namespace

int GetOpenFileNameA(OPENFILENAMEA *ofn) {
    return run(ofn, false);
}

int GetSaveFileNameA(OPENFILENAMEA *ofn) {
    return run(ofn, true);
}

unsigned CommDlgExtendedError() {
    std::lock_guard<std::mutex> hold(stateLock);
    return lastError;
}

const char *qeWinFileDialogFolder() {
    std::lock_guard<std::mutex> hold(stateLock);
    // Each thread gets its own copy, so the pointer stays valid after the lock is released, until
    // the same thread calls again.
    static thread_local std::string copy;
    copy = lastFolder;
    return copy.c_str();
}
