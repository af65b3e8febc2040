// Tests of the file dialogs, answered through the modal hook as a person
// would: the folder listed through the filter, a typed name and Enter, a
// cancel keeping the name, the folder last shown remembered, a missing file
// refused, the save dialog's default extension and replace question.
#include "qewfdlg.h"

#include "frontend_fake.h"
#include "tempdir_fake.h"
#include "windialog.h"
#include "windriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A step a round of the dialog's loop, then the pump until idle.
struct Script {
    std::vector<std::function<void(HWND)>> steps; // what each round gives
    size_t next = 0;                              // the step due
};

int play(QeWinDisplay *d, HWND dlg, void *data) {
    auto *s = static_cast<Script *>(data);
    qeWinDriverPumpIdle(d, 0);
    if (s->next < s->steps.size()) s->steps[s->next++](dlg);
    qeWinDriverPumpIdle(d, 0);
    return s->next < s->steps.size() ? 1 : 0;
}

std::vector<std::string> rows(HWND dlg) {
    std::vector<std::string> out;
    HWND list = GetDlgItem(dlg, 1120);
    for (LRESULT i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
        std::string text(size_t(SendMessageA(list, LB_GETTEXTLEN, WPARAM(i), 0)) + 1, '\0');
        SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text.data()));
        out.push_back(text.c_str());
    }
    return out;
}

std::string field(HWND dlg, int id) {
    char text[512];
    GetDlgItemTextA(dlg, id, text, sizeof text);
    return text;
}

void type(HWND dlg, const char *text) {
    qeWinDriverType(qeWinDisplayOf(dlg), text);
}

struct FileDialogs : ::testing::Test {
    TempDir dir;
    FakeFrontEnd fe;
    QeWinDisplay *display = nullptr;
    HWND frame = nullptr;
    Script script;
    std::string folder = dir.path.string();
    void SetUp() override {
        qeWFforgetDialogFolders();
        for (const char *f : {"a.wrl", "b.WRL", "c.txt", "sub/d.wrl", ".hidden.wrl"})
            writeFile(dir.file(f), "#VRML V2.0 utf8\n");
        display = qeWinOpenDisplay(1);
        frame = qeWinCreateTopLevel(display, nullptr, "frame", 640, 480, nullptr);
        fe.frame = frame;
        qeWinSetModalHook(display, play, &script);
    }
    void TearDown() override { qeWinCloseDisplay(display); }
    int open(std::vector<std::function<void(HWND)>> steps, char *name, int size = 260) {
        script = {std::move(steps), 0};
        return qeWFopenFileDialog(name, size, "VRML Files (*.wrl)", "wrl");
    }
};

TEST_F(FileDialogs, ATypedNameAndEnterGiveThePathFromTheFilteredFolder) {
    char name[260];
    std::snprintf(name, sizeof name, "%s/x.wrl", folder.c_str());
    std::vector<std::string> listed;
    std::string type0, field0;
    ASSERT_EQ(open({[&](HWND dlg) {
                        listed = rows(dlg);
                        type0 = field(dlg, 1136);
                        field0 = field(dlg, 1152);
                        EXPECT_EQ(field(dlg, 1088), folder);
                        // The picture shows the dialog over its frame.
                        int w = 0, h = 0;
                        EXPECT_FALSE(qeWinDriverPictureWithDialogs(frame, &w, &h).empty());
                        type(dlg, "\b\b\b\b\ba.wrl\n");
                    }},
                   name),
              0);
    EXPECT_EQ(listed, (std::vector<std::string>{"../", "sub/", "a.wrl", "b.WRL"}));
    EXPECT_EQ(type0, "VRML Files (*.wrl)");
    EXPECT_EQ(field0, "x.wrl");
    EXPECT_EQ(std::string(name), folder + "/a.wrl");
}

TEST_F(FileDialogs, ACancelKeepsTheNameAndTheNextDialogOpensWhereTheLastOneWas) {
    char name[260];
    std::snprintf(name, sizeof name, "%s/x.wrl", folder.c_str());
    // Into sub/ by its row and OK, then Cancel.
    EXPECT_EQ(open({[](HWND dlg) {
                        HWND list = GetDlgItem(dlg, 1120);
                        qeWinDriverClick(list, 10, 16 + 8); // the second row: "sub/"
                    },
                    [](HWND dlg) {
                        EXPECT_EQ(field(dlg, 1152), "sub/");
                        type(dlg, "\n");
                    },
                    [](HWND dlg) { qeWinDriverClick(GetDlgItem(dlg, IDCANCEL), 5, 5); }},
                   name),
              -1);
    EXPECT_EQ(std::string(name), folder + "/x.wrl");
    char fresh[260] = "";
    std::string shown;
    EXPECT_EQ(open({[&](HWND dlg) {
                        shown = field(dlg, 1088);
                        type(dlg, "d.wrl\n");
                    }},
                   fresh),
              0);
    EXPECT_EQ(shown, folder + "/sub");
    EXPECT_EQ(std::string(fresh), folder + "/sub/d.wrl");
}

TEST_F(FileDialogs, AMissingFileIsRefusedAndTheDialogStays) {
    char name[260] = "";
    std::string told, stayed;
    testing::internal::CaptureStderr();
    EXPECT_EQ(open({[&](HWND dlg) {
                        SetDlgItemTextA(dlg, 1152, (folder + "/nothere.wrl").c_str());
                        type(dlg, "\n");
                    },
                    [&](HWND box) {
                        told = qeWinDialogName(box);
                        type(box, "\n");
                    },
                    [&](HWND dlg) {
                        stayed = qeWinDialogName(dlg);
                        type(dlg, "\x1b");
                    }},
                   name),
              -1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(told, "#MessageBoxOk") << "the refusal is a message box over the dialog";
    EXPECT_EQ(stayed, "#OPENFILE");
    EXPECT_NE(err.find("nothere.wrl\nFile not found."), std::string::npos) << err;
    EXPECT_STREQ(name, "");
    // A path longer than the caller's buffer is no answer either.
    char small[8] = "";
    script = {{[&](HWND dlg) {
                  SetDlgItemTextA(dlg, 1152, (folder + "/a.wrl").c_str());
                  type(dlg, "\n");
              }},
              0};
    EXPECT_EQ(qeWFopenFileDialog(small, sizeof small, "VRML Files (*.wrl)", nullptr), -1);
    EXPECT_STREQ(small, "");
    QeDC *dc = reinterpret_cast<QeDC *>(1);
    EXPECT_EQ(qeWFprintDialog(frame, &dc), -1);
    EXPECT_EQ(dc, nullptr);
}

// Saving over a file asks first, and only a yes replaces it: the question
// closed or left unanswered keeps the file, the dialog waiting for another
// name (here given up).
TEST_F(FileDialogs, SavingAddsTheExtensionAndAsksBeforeReplacing) {
    char name[260];
    std::snprintf(name, sizeof name, "%s/new", folder.c_str());
    script = {{[](HWND dlg) { type(dlg, "\n"); }}, 0};
    EXPECT_EQ(qeWFsaveFileDialog(frame, name, sizeof name, "VRML Files (*.wrl)", "wrl"), 0);
    EXPECT_EQ(std::string(name), folder + "/new.wrl");
    const struct {
        const char *how;
        std::vector<std::function<void(HWND)>> steps; // the file dialog's Enter, then the box's
        int result;
    } cases[] = {
        {"yes", {[](HWND dlg) { type(dlg, "\n"); }, [](HWND box) { type(box, "\n"); }}, 0},
        {"closed",
         {[](HWND dlg) { type(dlg, "\n"); }, [](HWND box) { PostMessageA(box, WM_CLOSE, 0, 0); }},
         -1},
        {"unanswered", {[](HWND dlg) { type(dlg, "\n"); }}, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        std::snprintf(name, sizeof name, "%s/a.wrl", folder.c_str());
        script = {c.steps, 0};
        testing::internal::CaptureStderr();
        EXPECT_EQ(qeWFsaveFileDialog(frame, name, sizeof name, "VRML Files (*.wrl)", "wrl"),
                  c.result);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("a.wrl already exists."), std::string::npos) << err;
        EXPECT_EQ(std::string(name), folder + "/a.wrl");
    }
}

} // namespace
