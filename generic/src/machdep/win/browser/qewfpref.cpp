// qewfpref.cpp: the preference dialog and the nick name.
#include "qewfpref.h"

#include "frontend.h"
#include "instance.h"
#include "pref.h"
#include "qedirisend.h"
#include "qemaindlg.h"
#include "qethread.h"
#include "qewtcomp.h"
#include "windialog.h"
#include "world.h"

#include <cstdio>
#include <cstring>

namespace {

// Moves four preferences between their store and a modal dialog, and passes a changed nick name
// on. qeWFpreference notes the name and runs the dialog, whose procedure fills the fields at the
// start and stores them at OK; then it reads the name again and has it announced if it differs.
// The current instance is shared state here: its frame owns the dialog, and announce selects each
// instance in turn and puts the caller's back.
enum { TEXT_SIZE = 256 }; // host and port fields with their terminators

// The dialog, in dialog units.
const QeDlgItem items[] = {
    {"Static", "SOCKS Host:", 1003, SS_LEFT, 8, 10, 48, 10},
    {"edit", "", QE_PREF_ID_SOCKS_HOST, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 60, 8, 110, 12},
    {"Static", "Port:", 1005, SS_LEFT, 176, 10, 20, 10},
    {"edit", "", QE_PREF_ID_SOCKS_PORT, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 198, 8, 36, 12},
    {"Static", "Nick Name:", 1007, SS_LEFT, 8, 30, 48, 10},
    {"edit", "", QE_PREF_ID_NICK_NAME, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 60, 28, 110, 12},
    {"button", "Verbose Mode", QE_PREF_ID_VERBOSE, WS_TABSTOP | BS_AUTOCHECKBOX, 8, 48, 80, 12},
    {"button", "OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 128, 66, 50, 14},
    {"button", "Cancel", IDCANCEL, WS_TABSTOP, 184, 66, 50, 14},
};
// The dialog is opened by this name, so it must match the one qeWFpreference gives to
// DialogBoxParamA.
const QeDlgTemplate preferenceTemplate{"PREFERENCE", "Preferences", 242, 88, items,
                                       int(sizeof items / sizeof items[0])};

HFONT nickFont = nullptr; // the nick name field's font while the dialog runs

void fill(HWND dlg) {
    char text[TEXT_SIZE] = "";
    int32_t verbose = 0;
    qeGetPreference(QE_PREF_VERBOSE, &verbose);
    CheckDlgButton(dlg, QE_PREF_ID_VERBOSE, verbose ? BST_CHECKED : BST_UNCHECKED);
    const struct {
        int id;      // the field
        uint32_t pref; // the preference it shows
    } fields[] = {{QE_PREF_ID_SOCKS_HOST, QE_PREF_SOCKS_HOST},
                  {QE_PREF_ID_SOCKS_PORT, QE_PREF_SOCKS_PORT},
                  {QE_PREF_ID_NICK_NAME, QE_PREF_NICKNAME}};
    for (const auto &f : fields) {
        // Emptied for each field, so a preference that leaves the buffer alone shows blank and not
        // the text of the field before.
        text[0] = '\0';
        qeGetPreference(f.pref, text);
        SetDlgItemTextA(dlg, f.id, text);
    }
}

void store(HWND dlg) {
    char host[TEXT_SIZE] = "", port[TEXT_SIZE] = "", nick[QE_NICK_NAME_SIZE] = "";
    GetDlgItemTextA(dlg, QE_PREF_ID_SOCKS_HOST, host, sizeof host);
    GetDlgItemTextA(dlg, QE_PREF_ID_SOCKS_PORT, port, sizeof port);
    // The size counts the terminator, so a longer nick name is cut to 31 characters here, as
    // qeWFsetUserName does.
    GetDlgItemTextA(dlg, QE_PREF_ID_NICK_NAME, nick, sizeof nick);
    const int32_t verbose = IsDlgButtonChecked(dlg, QE_PREF_ID_VERBOSE) == BST_CHECKED ? 1 : 0;
    qeSetPreference(QE_PREF_VERBOSE, &verbose);
    qeSetPreference(QE_PREF_SOCKS_HOST, host);
    qeSetPreference(QE_PREF_SOCKS_PORT, port);
    qeSetPreference(QE_PREF_NICKNAME, nick);
}

void end(HWND dlg, INT_PTR result) {
    // WM_SETFONT does not hand the font over to the field, so OK and Cancel both delete it here.
    // The null keeps a later run from deleting it again.
    if (nickFont) DeleteObject(nickFont);
    nickFont = nullptr;
    EndDialog(dlg, result);
}

// The nick name field's own font, for names in any of the user's characters:
// as high and as heavy as the fields around it.
HFONT makeNickFont(HWND dlg) {
    LOGFONTA font{};
    const auto around = reinterpret_cast<HGDIOBJ>(
        SendDlgItemMessageA(dlg, QE_PREF_ID_SOCKS_HOST, WM_GETFONT, 0, 0));
    // Without a full font description the result is null, and the field keeps the font it has.
    if (!around || GetObjectA(around, sizeof font, &font) != sizeof font) return nullptr;
    font.lfCharSet = DEFAULT_CHARSET;
    return CreateFontIndirectA(&font);
}

INT_PTR preferenceProc(HWND dlg, unsigned message, WPARAM wparam, LPARAM) {
    if (message == WM_INITDIALOG) {
        nickFont = makeNickFont(dlg);
        if (nickFont) SendDlgItemMessageA(dlg, QE_PREF_ID_NICK_NAME, WM_SETFONT, WPARAM(nickFont), 1);
        fill(dlg);
        return 1;
    }
    if (message != WM_COMMAND) return 0;
    switch (int(wparam & 0xFFFF)) {
    case IDOK:
        store(dlg);
        end(dlg, 1);
        return 1;
    case IDCANCEL:
        end(dlg, 0);
        return 1;
    default:
        return 0;
    }
}

// Every instance whose world has a person tells its shared world the name.
void announce(const char *name) {
    QeInstance *caller = qeGetCurrentInstance();
    // Null asks for the first instance, and null comes back after the last.
    for (QeInstance *inst = nullptr; (inst = qeNextInstance(inst));) {
        qeSelectInstance(inst);
        QeWorld *world = inst->currentWorld;
        if (world && world->personRoot) diriSendApplName(world->personRoot, name);
    }
    qeSelectInstance(caller);
}

} // namespace

void qeWFregisterPreferenceDialog() {
    qeWinRegisterDialog(&preferenceTemplate);
    QeMainDialogs dialogs{};
    dialogs.preference = [](QeInstance *inst) {
        // qeWFpreference works on the current instance, so the menu's own is selected first.
        qeSelectInstance(inst);
        return qeWFpreference();
    };
    qeSetMainDialogs(&dialogs);
}

int qeWFpreference() {
    QeInstance *inst = qeGetCurrentInstance();
    HWND owner = inst && inst->frame ? inst->frame->window : nullptr;
    char before[QE_NICK_NAME_SIZE];
    // Copied, because qeWFgetUserName returns the same static buffer each time. With the pointer
    // alone, a change from "ann" to "zelda" would compare "zelda" with itself and not be
    // announced.
    std::snprintf(before, sizeof before, "%s", qeWFgetUserName());
    // 1 means OK; Cancel's 0 and a dialog that could not be run both give -1.
    if (DialogBoxParamA(nullptr, "PREFERENCE", owner, preferenceProc, 0) != 1) return -1;
    const char *now = qeWFgetUserName();
    if (std::strcmp(before, now) != 0) announce(now);
    return 0;
}

const char *qeWFgetUserName() {
    static char name[QE_NICK_NAME_SIZE];
    name[0] = '\0';
    qeGetPreference(QE_PREF_NICKNAME, name);
    return name;
}

void qeWFsetUserName(const char *name) {
    char copy[QE_NICK_NAME_SIZE];
    // Null is stored as an empty name. Nothing is sent from here: the shared world hears of a
    // change made in the dialog.
    std::snprintf(copy, sizeof copy, "%s", name ? name : "");
    qeSetPreference(QE_PREF_NICKNAME, copy);
}
