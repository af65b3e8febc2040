// windialog.h: modal dialogs and the "listbox" control of the window layer.
//
// A dialog is made from a template registered by name (qeWinRegisterDialog):
// its caption, its size and its controls, all in dialog units (a unit is a
// quarter of the dialog font's average character width across and an eighth
// of its height down). Each module registers its own templates at start-up;
// the table is per copy of the code, as window classes are.
//
// DialogBoxParamA makes the dialog a top-level window owned by (and centred
// over) the owner's top-level window, disables that window, sends
// WM_INITDIALOG to the dialog procedure and then pumps the display until the
// procedure calls EndDialog. Within the dialog Enter is the default button
// (IDOK unless a BS_DEFPUSHBUTTON says otherwise), Escape and a close are
// IDCANCEL, and Tab moves the focus to the next WS_TABSTOP control. The
// dialog procedure answers TRUE for a message it took, or (for WM_CTLCOLOR*)
// a brush; a message it leaves gets the dialog's default handling.
//
// Who answers a dialog: the person at the screen, or a modal hook set on the
// display (qeWinSetModalHook): the host's scripted input, or a test's callback
// that types and clicks after WM_INITDIALOG. Headless with no hook, or a hook
// with no input left, the dialog is logged on standard error and cancelled as
// Escape would, so that nothing waits for an answer that cannot come.
//
// The "listbox" holds rows of text and item data, one selected or none: a
// click selects the row under it, the Up and Down arrows, Home and End move
// the selection, and with LBS_NOTIFY the parent hears LBN_SELCHANGE. With
// LBS_OWNERDRAWFIXED or LBS_OWNERDRAWVARIABLE the parent draws each row
// (WM_DRAWITEM, CtlType ODT_LISTBOX); without LBS_HASSTRINGS an owner-drawn
// row's LB_ADDSTRING parameter is its item data.
#pragma once

#include "window.h"
#include "winmenu.h" // DRAWITEMSTRUCT of owner-drawn rows
#include "winsys.h"  // IDOK, IDCANCEL

#include <cstdint>

typedef intptr_t INT_PTR;
typedef INT_PTR (*DLGPROC)(HWND, unsigned message, WPARAM, LPARAM);

enum : unsigned {
    WM_INITDIALOG = 0x0110,
    WM_CTLCOLORLISTBOX = 0x0134,
    WM_CTLCOLORBTN = 0x0135,
    WM_CTLCOLORDLG = 0x0136,
    WM_NEXTDLGCTL = 0x0028,
};
// Styles a template's controls may carry beside the control's own.
enum : uint32_t {
    WS_TABSTOP = 0x00010000u,
    WS_BORDER = 0x00800000u,
    WS_VSCROLL = 0x00200000u,
    WS_DISABLED = 0x08000000u,
    BS_DEFPUSHBUTTON = 0x1,
    ES_LEFT = 0x0,
};

// ---- templates ----
// One control of a template; the control is made visible, WS_DISABLED makes
// it disabled.
struct QeDlgItem {
    const char *className; // "button", "edit", "Static", "listbox", or a registered class
    const char *text;      // its window text
    int id;                // its control id
    uint32_t style;        // its styles (WS_TABSTOP, WS_DISABLED, BS_, ES_, SS_, LBS_)
    int x, y, cx, cy;      // place and size in dialog units
};

// A dialog template. The layer keeps the pointer: the template and its items
// must live as long as the module (static tables).
struct QeDlgTemplate {
    const char *name;       // the resource name DialogBoxParamA takes
    const char *title;      // the caption
    int cx, cy;             // the client area in dialog units
    const QeDlgItem *items; // the controls, first in the tab order first
    int count;              // how many
};

// Registers a template under its name (compared without regard to case); a
// template of the same name is replaced. 0, or -1 for a template without a
// name or with a negative count.
int qeWinRegisterDialog(const QeDlgTemplate *dialogTemplate);
// The template registered under the name, or null.
const QeDlgTemplate *qeWinFindDialog(const char *name);
// Dialog units to pixels (left, right across; top, bottom down).
int MapDialogRect(HWND dialog, RECT *rect);

// ---- modal dialogs ----
// Runs the dialog of the named template (the module is ignored: templates
// are found by name) until EndDialog; the result given to EndDialog, or -1
// when no template has the name, the window cannot be made, or the caller is
// not the thread that pumps the display (told on standard error).
INT_PTR DialogBoxParamA(void *module, const char *templateName, HWND owner, DLGPROC proc,
                        LPARAM param);
INT_PTR DialogBoxA(void *module, const char *templateName, HWND owner, DLGPROC proc);
// Ends the dialog with the result: DialogBoxParamA returns it once the
// message now being handled is done. 1, or 0 for a window that is no dialog.
int EndDialog(HWND dialog, INT_PTR result);
// The dialog's control of the id, or null.
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
int SetDlgItemTextA(HWND dialog, int id, const char *text);
// The control's text into text (cut to size - 1 bytes); the bytes copied.
unsigned GetDlgItemTextA(HWND dialog, int id, char *text, int size);
LRESULT SendDlgItemMessageA(HWND dialog, int id, unsigned message, WPARAM wparam, LPARAM lparam);
int CheckDlgButton(HWND dialog, int id, unsigned check);
unsigned IsDlgButtonChecked(HWND dialog, int id);
// The dialog's template name while it runs; null for any other window.
const char *qeWinDialogName(HWND dialog);

// ---- answering dialogs without a person ----
// The display's hook runs one round of a modal loop: it gives whatever input
// is due (through the driver, windriver.h) and pumps the display once
// (qeWinPump). It answers 1 while it has more input to give, 0 when it has
// none left. The dialog that runs is the argument.
typedef int (*QeWinModalHook)(QeWinDisplay *display, HWND dialog, void *data);
// Sets the hook (null: none) and its data; the old hook.
QeWinModalHook qeWinSetModalHook(QeWinDisplay *display, QeWinModalHook hook, void *data);
// The innermost dialog running on the display, or null.
HWND qeWinActiveDialog(QeWinDisplay *display);

// ---- the "listbox" control ----
enum : uint32_t {
    LBS_NOTIFY = 0x0001,
    LBS_OWNERDRAWFIXED = 0x0010,
    LBS_OWNERDRAWVARIABLE = 0x0020,
    LBS_HASSTRINGS = 0x0040,
};
enum : unsigned {
    LB_ADDSTRING = 0x0180,
    LB_INSERTSTRING = 0x0181,
    LB_DELETESTRING = 0x0182,
    LB_RESETCONTENT = 0x0184,
    LB_SETCURSEL = 0x0186,
    LB_GETCURSEL = 0x0188,
    LB_GETTEXT = 0x0189,
    LB_GETTEXTLEN = 0x018A,
    LB_GETCOUNT = 0x018B,
    LB_GETTOPINDEX = 0x018E,
    LB_SETTOPINDEX = 0x0197,
    LB_GETITEMDATA = 0x0199,
    LB_SETITEMDATA = 0x019A,
    LB_SETITEMHEIGHT = 0x01A0,
    LB_GETITEMHEIGHT = 0x01A1,
};
enum : int { LB_OKAY = 0, LB_ERR = -1, LB_ERRSPACE = -2 };
// Notifications in the high word of WM_COMMAND.
enum : unsigned { LBN_SELCHANGE = 1 };
// What an owner-drawn row asks of WM_DRAWITEM (DRAWITEMSTRUCT of winmenu.h).
enum : unsigned { ODT_LISTBOX = 2, ODA_SELECT = 2, ODA_FOCUS = 4, ODS_FOCUS = 0x10 };
enum { QE_LISTBOX_MAX_ROWS = 32767 }; // LB_ERRSPACE beyond it
