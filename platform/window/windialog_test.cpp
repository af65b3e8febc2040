// Tests of modal dialogs and the listbox: a dialog made from a registered
// template answered by typed keys and clicks through the modal hook (Enter,
// Escape, Tab, a disabled button), its owner shut out meanwhile, the headless
// cancel when nothing answers, the picture with the dialog over its owner;
// the listbox's rows, selection by click and keys, and owner-drawn rows.
#include "windialog.h"
#include "windriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Checks modal dialogs and the listbox by feeding scripted input through the driver and comparing
// what the window procedures heard. A Dialogs test fills script.steps and calls run(), which
// installs playScript as the modal hook and blocks in DialogBoxParamA; the steps type or click,
// askProc records into the shared seen and ends the dialog, and the test then reads both the
// result and seen. A Lists test calls make() first, then sends messages or input to the list,
// while parentProc collects notifications and drawn rows in static vectors. Driver input is
// queued, so the tests pump until idle before they look at its effect.
enum { ID_URL = 500, ID_HELP = 998, ID_LIST = 700 };

// The order is the tab order: the edit comes first and so has the focus at the start, and two Tabs
// lead over OK to Cancel. Help is disabled so that a click on it can be shown to do nothing.
const QeDlgItem askItems[] = {
    {"edit", "", ID_URL, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 8, 8, 180, 12},
    {"button", "OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 8, 28, 50, 14},
    {"button", "Cancel", IDCANCEL, WS_TABSTOP, 64, 28, 50, 14},
    {"button", "Help", ID_HELP, WS_TABSTOP | WS_DISABLED, 120, 28, 50, 14},
};
// Static, since the layer keeps the pointer after registration. The last number must match the
// length of askItems.
const QeDlgTemplate askTemplate{"ASKTEST", "Ask", 200, 50, askItems, 4};

// What the dialog procedure saw.
struct Seen {
    LPARAM initParam = 0;            // WM_INITDIALOG's parameter
    std::vector<int> commands;       // WM_COMMAND ids, in order
    std::string text;                // the edit's text at OK
};
// Global because a DLGPROC is a plain function with no data pointer of its own. It must be cleared
// before each dialog whose commands are compared, or ids of an earlier run stay in the list.
Seen seen;

// Returns 1 for the messages it took and 0 for the others, which leaves those to the dialog's
// default handling.
INT_PTR askProc(HWND dlg, unsigned message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG:
        seen.initParam = lparam;
        SetDlgItemTextA(dlg, ID_URL, "http://h/");
        return 1;
    case WM_COMMAND: {
        // The low word of wparam is the control id; the high word carries the notification code
        // and is dropped here.
        const int id = int(wparam & 0xFFFF);
        seen.commands.push_back(id);
        if (id == IDOK) {
            char buffer[64];
            GetDlgItemTextA(dlg, ID_URL, buffer, sizeof buffer);
            seen.text = buffer;
            // 7 differs from IDOK, so a test can tell that the value given to EndDialog came back
            // and not the button's id.
            EndDialog(dlg, 7);
        } else if (id == IDCANCEL) {
            EndDialog(dlg, 0);
        }
        return 1;
    }
    default:
        return 0;
    }
}

// A hook that plays one step a round, then pumps until idle.
struct Script {
    std::vector<std::function<void(HWND)>> steps; // what each round gives
    size_t next = 0;                               // the step due
    int rounds = 0;                                // rounds run
};

// The pump comes before the answer, so the step's input is handled while the dialog still waits.
// The round that plays the last step already answers 0: a script of one step gets one round, and a
// dialog still open after it is cancelled.
int playScript(QeWinDisplay *d, HWND dlg, void *data) {
    auto *s = static_cast<Script *>(data);
    ++s->rounds;
    // next moves on before the step runs, and a script that has run out plays nothing more.
    if (s->next < s->steps.size()) s->steps[s->next++](dlg);
    qeWinDriverPumpIdle(d, 0);
    return s->next < s->steps.size() ? 1 : 0;
}

LRESULT ownerProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

struct Dialogs : ::testing::Test {
    QeWinDisplay *display = nullptr;
    HWND top = nullptr, view = nullptr;
    Script script;
    // Registering the template again for every test is harmless, as a template of the same name is
    // replaced. The class must be registered before view is created from it.
    void SetUp() override {
        seen = {};
        ASSERT_EQ(qeWinRegisterDialog(&askTemplate), 0);
        WNDCLASSA cls{"DlgOwner", ownerProc};
        RegisterClassA(&cls);
        display = qeWinOpenDisplay(1);
        top = qeWinCreateTopLevel(display, nullptr, "t", 640, 480, nullptr);
        // A child that fills the top-level window. The dialogs are given this child as owner, so
        // the layer has to find its top-level window by itself.
        view = CreateWindowExA(0, "DlgOwner", "", WS_CHILD | WS_VISIBLE, 0, 0, 640, 480, top,
                               nullptr);
        qeWinDriverPumpIdle(display, 0);
    }
    void TearDown() override {
        qeWinCloseDisplay(display);
    }
    // The name is in lower case on purpose: the template is registered as "ASKTEST" and must be
    // found without regard to case. 42 is the parameter that WM_INITDIALOG should deliver.
    INT_PTR run() {
        qeWinSetModalHook(display, playScript, &script);
        return DialogBoxParamA(nullptr, "asktest", view, askProc, 42);
    }
};

TEST_F(Dialogs, TypedTextAndEnterGiveTheDefaultButtonAndTheText) {
    script.steps = {
        [](HWND dlg) {
            EXPECT_STREQ(qeWinDialogName(dlg), "ASKTEST");
            EXPECT_EQ(GetFocus(), GetDlgItem(dlg, ID_URL)); // the first tab stop
            qeWinDriverType(qeWinDisplayOf(dlg), "w.wrl");
        },
        [](HWND dlg) { qeWinDriverType(qeWinDisplayOf(dlg), "\n"); },
    };
    EXPECT_EQ(run(), 7);
    EXPECT_EQ(seen.initParam, 42);
    EXPECT_EQ(seen.text, "http://h/w.wrl");
    EXPECT_EQ(seen.commands, std::vector<int>{IDOK});
    EXPECT_EQ(qeWinActiveDialog(display), nullptr);
}

// Each row opens a fresh dialog on the same display, so it also shows that one dialog leaves
// nothing behind that disturbs the next.
TEST_F(Dialogs, ClicksAndKeysAnswerAsAPersonWould) {
    struct Case {
        const char *what;                    // the answer given
        std::function<void(HWND)> answer;    // how
        INT_PTR result;                      // what the dialog gives
        std::vector<int> commands;           // what the procedure heard
    };
    const Case cases[] = {
        {"click Cancel", [](HWND dlg) { qeWinDriverClick(GetDlgItem(dlg, IDCANCEL), 5, 5); }, 0,
         {IDCANCEL}},
        {"Escape", [](HWND dlg) { qeWinDriverType(qeWinDisplayOf(dlg), "\x1b"); }, 0, {IDCANCEL}},
        {"the close box", [](HWND dlg) { PostMessageA(dlg, WM_CLOSE, 0, 0); }, 0, {IDCANCEL}},
        {"disabled Help, then OK",
         [](HWND dlg) {
             qeWinDriverClick(GetDlgItem(dlg, ID_HELP), 5, 5);
             // Lets the click on the disabled button take effect before OK is clicked; had it
             // produced a command, ID_HELP would stand before IDOK in the list.
             qeWinDriverPumpIdle(qeWinDisplayOf(dlg), 0);
             qeWinDriverClick(GetDlgItem(dlg, IDOK), 5, 5);
         },
         7, {IDOK}},
        {"Tab to Cancel, Enter",
         [](HWND dlg) {
             // From the edit the first Tab reaches OK and the second Cancel. Enter must then press
             // the focused button, not the default one, hence IDCANCEL and result 0.
             qeWinDriverType(qeWinDisplayOf(dlg), "\t\t");
             qeWinDriverPumpIdle(qeWinDisplayOf(dlg), 0);
             EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDCANCEL));
             qeWinDriverType(qeWinDisplayOf(dlg), "\n");
         },
         0, {IDCANCEL}},
    };
    for (const Case &c : cases) {
        seen = {};
        // Resets next as well as the steps. Left at 1 from the previous row, it would skip the new
        // row's single step.
        script = {};
        script.steps = {c.answer};
        EXPECT_EQ(run(), c.result) << c.what;
        EXPECT_EQ(seen.commands, c.commands) << c.what;
    }
}

TEST_F(Dialogs, TheOwnerIsShutOutWhileTheDialogRunsAndSeesItOverIt) {
    // Checks run inside the step because the owner is disabled just while the dialog runs.
    script.steps = {[&](HWND dlg) {
        qeWinDriverPumpIdle(display, 0);
        EXPECT_FALSE(IsWindowEnabled(top));
        EXPECT_EQ(qeWinActiveDialog(display), dlg);
        // A click on the owner beside the dialog reaches nothing.
        EXPECT_EQ(qeWinDriverClick(view, 5, 5), nullptr);
        // The picture of the owner carries the dialog, centred over it.
        int w = 0, h = 0;
        std::vector<uint32_t> picture = qeWinDriverPictureWithDialogs(top, &w, &h);
        RECT r{};
        GetWindowRect(dlg, &r);
        // left + right is twice the centre, so 640 means centred over a 640 wide owner. The
        // tolerance of 1 covers odd sizes: a dialog 201 wide from 219 to 420 sums to 639.
        EXPECT_NEAR(r.left + r.right, 640, 1);
        EXPECT_NEAR(r.top + r.bottom, 480, 1);
        ASSERT_EQ(size_t(w) * size_t(h), picture.size());
        // Two pixels inside the dialog's corner, where its background shows. The top byte is
        // masked off because GetSysColor gives a colour without it.
        EXPECT_EQ(picture[size_t(r.top + 2) * 640 + size_t(r.left + 2)] & 0xFFFFFF,
                  GetSysColor(COLOR_BTNFACE));
        // At (5, 5), outside the dialog, the combined picture must equal the owner's own pixels.
        EXPECT_EQ(picture[5 * 640 + 5] & 0xFFFFFF, qeWinPixels(top, nullptr, nullptr)[5 * 640 + 5] & 0xFFFFFF);
        EndDialog(dlg, 3);
    }};
    EXPECT_EQ(run(), 3);
    EXPECT_TRUE(IsWindowEnabled(top));
}

TEST_F(Dialogs, HeadlessWithNothingToAnswerItIsLoggedAndCancelled) {
    qeWinSetModalHook(display, nullptr, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(DialogBoxParamA(nullptr, "ASKTEST", view, askProc, 0), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("dialog \"ASKTEST\""), std::string::npos) << err;
    // The cancel reached askProc as an ordinary IDCANCEL command, which is why the call above gave
    // the 0 of its EndDialog.
    EXPECT_EQ(seen.commands, std::vector<int>{IDCANCEL});

    // A hook whose input ran out cancels too; a procedure that ignores the
    // cancel still returns.
    script.steps = {[](HWND) {}};
    qeWinSetModalHook(display, playScript, &script);
    testing::internal::CaptureStderr();
    // This procedure never calls EndDialog, so the result IDCANCEL comes from the layer itself.
    EXPECT_EQ(DialogBoxParamA(nullptr, "ASKTEST", view, [](HWND, unsigned, WPARAM, LPARAM) -> INT_PTR { return 0; }, 0),
              IDCANCEL);
    // Ends the capture begun above; the text is not checked a second time.
    testing::internal::GetCapturedStderr();
    // The hook answered 0 in its first round and must not be asked again.
    EXPECT_EQ(script.rounds, 1);
}

TEST_F(Dialogs, AnUnknownTemplateOrOwnerGivesMinusOne) {
    EXPECT_EQ(DialogBoxParamA(nullptr, "NOSUCH", view, askProc, 0), -1);
    HWND gone = CreateWindowExA(0, "DlgOwner", "", WS_CHILD, 0, 0, 1, 1, top, nullptr);
    DestroyWindow(gone);
    EXPECT_EQ(DialogBoxParamA(nullptr, "ASKTEST", gone, askProc, 0), -1);
    EXPECT_EQ(qeWinRegisterDialog(nullptr), -1);
    // Another thread than the pump's gets no dialog: it may not pump.
    INT_PTR offThread = 0;
    testing::internal::CaptureStderr();
    // Joined at once, so offThread and the captured text are complete before they are read.
    std::thread([&] { offThread = DialogBoxParamA(nullptr, "ASKTEST", view, askProc, 0); }).join();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("off the window thread"), std::string::npos);
    EXPECT_EQ(offThread, -1);
    EXPECT_TRUE(seen.commands.empty());
}

// ---- the listbox ----

struct Lists : ::testing::Test {
    // Has no SetUp: every test picks its listbox styles and calls make() before anything else.
    QeWinDisplay *display = nullptr;
    HWND top = nullptr, list = nullptr;
    // Static because a window procedure has no access to the fixture object. The vectors therefore
    // outlive a test, and make() clears them.
    static std::vector<WPARAM> notes;     // WM_COMMAND first words the parent heard
    static std::vector<uintptr_t> drawn;  // item data of owner-drawn rows, in drawing order
    static LRESULT parentProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_COMMAND) notes.push_back(wparam);
        if (message == WM_DRAWITEM) {
            auto *dis = reinterpret_cast<DRAWITEMSTRUCT *>(lparam);
            EXPECT_EQ(dis->CtlType, unsigned(ODT_LISTBOX));
            drawn.push_back(dis->itemData);
            // Colours are 0x00BBGGRR, so a selected row is filled red and any other green; the
            // pixel checks rely on this.
            FillRect(dis->hDC, &dis->rcItem, dis->itemState & ODS_SELECTED ? 0x0000FF : 0x00FF00);
            return 1;
        }
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
    void make(uint32_t style) {
        notes.clear();
        drawn.clear();
        WNDCLASSA cls{"ListParent", parentProc};
        RegisterClassA(&cls);
        display = qeWinOpenDisplay(1);
        top = qeWinCreateTopLevel(display, "ListParent", "t", 200, 200, nullptr);
        // The height of 48 shows exactly three rows of 16 pixels, on which the scrolling and click
        // tests depend.
        list = CreateWindowExA(0, "listbox", "", WS_CHILD | WS_VISIBLE | style, 10, 10, 100, 48, top,
                               nullptr);
        // CreateWindowExA is given no id here, and the parent's WM_COMMAND carries the id in its
        // low word, so it is set afterwards.
        SetWindowLongPtrA(list, GWLP_ID, ID_LIST);
    }
    void TearDown() override {
        qeWinCloseDisplay(display);
    }
    // Gives the index of the new row, or a negative LB_ error.
    LRESULT add(const char *text) {
        return SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    int selected() {
        return int(SendMessageA(list, LB_GETCURSEL, 0, 0));
    }
};
std::vector<WPARAM> Lists::notes;
std::vector<uintptr_t> Lists::drawn;

TEST_F(Lists, RowsAreAddedReadInsertedDeletedAndReset) {
    make(0);
    EXPECT_EQ(add("a.wrl"), 0);
    EXPECT_EQ(add("b.wrl"), 1);
    EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("top")), 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 3);
    char text[16];
    // Rows are now "top", "a.wrl", "b.wrl". The length 5 leaves out the closing zero, though
    // LB_GETTEXT writes it too.
    EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, 2, 0), 5);
    EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(text)), 5);
    EXPECT_STREQ(text, "b.wrl");
    EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 3, reinterpret_cast<LPARAM>(text)), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_SETITEMDATA, 1, 99), LB_OKAY);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 1, 0), 99);

    EXPECT_EQ(selected(), -1);
    EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 2, 0), 2);
    // Deleting a row above the selection keeps the selected row.
    EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 0, 0), 2);
    EXPECT_EQ(selected(), 1);
    // Deleting the selected row itself leaves no selection rather than moving it to a neighbour.
    EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 1, 0), 1);
    EXPECT_EQ(selected(), -1);
    EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 5, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_RESETCONTENT, 0, 0), LB_OKAY);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
    EXPECT_TRUE(notes.empty()); // set by the program: no notification
}

TEST_F(Lists, AClickAndTheArrowsMoveTheSelectionInViewAndNotify) {
    make(LBS_NOTIFY);
    for (const char *t : {"r0", "r1", "r2", "r3", "r4"})
        add(t);
    qeWinDriverPumpIdle(display, 0);
    // y = 20 falls in row 20 / 16 = 1.
    qeWinDriverClick(list, 20, 20); // rows of 16 pixels: row 1
    qeWinDriverPumpIdle(display, 0);
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(GetFocus(), list);
    EXPECT_EQ(qeWinDriverPixel(list, 50, 20), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(qeWinDriverPixel(list, 50, 4), 0xFFFFFFu);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], WPARAM(ID_LIST) | WPARAM(LBN_SELCHANGE) << 16);

    struct Step {
        int vk;       // the key
        int selected; // the row selected after it
        int top;      // the first row shown
    };
    // With three rows in view the top moves just far enough: selecting row 3 needs rows 1 to 3, so
    // top is 1, and row 4 needs top 2. Key 40 is Down, 35 End, 36 Home and 38 Up.
    const Step steps[] = {{40, 2, 0}, {40, 3, 1}, {35, 4, 2}, {40, 4, 2}, {36, 0, 0}, {38, 0, 0}};
    for (const Step &s : steps) {
        qeWinDriverKey(display, WM_KEYDOWN, s.vk);
        qeWinDriverKey(display, WM_KEYUP, s.vk);
        qeWinDriverPumpIdle(display, 0);
        EXPECT_EQ(selected(), s.selected) << s.vk;
        EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), s.top) << s.vk;
    }
    // The click gave one, and the steps that changed the selection to 2, 3, 4 and 0 gave four.
    EXPECT_EQ(notes.size(), 5u); // one a change: the last Down and Up changed nothing
    // y = 47 is the last line of the control: 47 / 16 = 2, and with row 0 on top that is row 2.
    qeWinDriverClick(list, 20, 47); // the third row shown
    qeWinDriverPumpIdle(display, 0);
    EXPECT_EQ(selected(), 2);
}

TEST_F(Lists, OwnerDrawnRowsAreDrawnByTheParentWithTheirData) {
    make(LBS_OWNERDRAWVARIABLE);
    // Without LBS_HASSTRINGS the parameter is stored as item data, so 11 is not taken for a text
    // pointer.
    EXPECT_EQ(SendMessageA(list, LB_ADDSTRING, 0, 11), 0);
    EXPECT_EQ(SendMessageA(list, LB_ADDSTRING, 0, 22), 1);
    EXPECT_EQ(SendMessageA(list, LB_SETITEMHEIGHT, 0, 30), LB_OKAY);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0), 30);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 1, 0), 22);
    // Selected before the first pump, so the rows are painted once in their final state and drawn
    // holds each one time.
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    qeWinDriverPumpIdle(display, 0);
    EXPECT_EQ(drawn, (std::vector<uintptr_t>{11, 22}));
    EXPECT_EQ(qeWinDriverPixel(list, 50, 10), 0x00FF00u);
    EXPECT_EQ(qeWinDriverPixel(list, 50, 35), 0x0000FFu); // row 1 starts at 30, selected
}

} // namespace
