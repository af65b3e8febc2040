// Tests of the main menu's commands: numbers that do nothing and the About
// box, the turn presets, the program-wide switches, the tool bar, the
// viewpoint entries of "&Go", the navigation types, the Open URL dialog, and
// the saved world and picture.
#include "camera.h"
#include "framerun_fake.h"
#include "instance.h"
#include "objtrans.h"
#include "pref.h"
#include "qelist.h"
#include "qelocal.h"
#include "qelogwin.h"
#include "qepath.h"
#include "qemaincmd.h"
#include "qemainfile.h"
#include "qemainmenu.h"
#include "qemainpanel.h"
#include "qeobj.h"
#include "qethread.h"
#include "windialog.h"
#include "windriver.h"
#include "world.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Three described viewpoints, so valid indices run from 0 to 2 and index 3 is the first one out of
// range. The tests compare their labels in this order.
const char *const threeViewpoints = "#VRML V2.0 utf8\n"
                                    "Viewpoint { position 0 0 6 description \"Red box\" }\n"
                                    "Viewpoint { position 20 0 6 description \"Green box\" }\n"
                                    "Viewpoint { position 0 20 6 description \"Nothing\" }\n"
                                    "Shape { geometry Box { } }\n";
// The viewpoint sits 6 units in front of the default box at the origin, so the box fills the
// middle of the view and leaves the corners to the background.
const char *const oneViewpoint = "#VRML V2.0 utf8\n"
                                 "Viewpoint { position 0 0 6 description \"Only\" }\n"
                                 "Shape { geometry Box { } }\n";

// A box that a test answers: what it showed, and the button given.
struct Seen {
    std::string title;              // its caption
    std::vector<std::string> lines; // its text's lines
    std::string name;               // its template
    std::string edit;               // an "edit" control's text as it opened
    // answerHook counts this up and acts only when it finds 0, so a second dialog gets an answer
    // only from a fresh Answer.
    int rounds = 0;                 // the loop's rounds
};

// Answers the running dialog at its first round: notes it, types into its
// edit control and presses a button.
struct Answer {
    Seen seen;
    std::string type;  // typed into the focused control first
    int button = IDOK; // then pressed
};
// The modal hook is registered with a null argument, so this pointer is how it reaches the
// fixture's answer. SetUp must set it before a dialog can run, because the hook dereferences it
// unchecked.
Answer *answering = nullptr;

// Splits at each '\n' and keeps empty lines: "a\n\nb" gives "a", "" and "b". Text without a break
// gives one line, and so does empty text.
std::vector<std::string> linesOf(const std::string &text) {
    std::vector<std::string> lines;
    for (size_t from = 0;;) {
        const size_t end = text.find('\n', from);
        lines.push_back(text.substr(from, end == std::string::npos ? end : end - from));
        if (end == std::string::npos) return lines;
        from = end + 1;
    }
}

// Runs in the rounds of a dialog's modal loop. The first round records, types and presses; later
// rounds just pump, so that the dialog can work off the messages that are still queued.
int answerHook(QeWinDisplay *d, HWND dialog, void *) {
    Answer &a = *answering;
    if (a.seen.rounds++ == 0) {
        char text[512] = "";
        GetWindowTextA(dialog, text, sizeof text);
        a.seen.title = text;
        // The name can be null, and a std::string must not be assigned from a null pointer.
        a.seen.name = qeWinDialogName(dialog) ? qeWinDialogName(dialog) : "";
        // The index i picks the i-th "Static" control, and the first null handle ends the loop, so
        // the lines come in the order the driver finds them.
        for (int i = 0; HWND line = qeWinDriverFind(d, dialog, "Static", nullptr, i); ++i) {
            GetWindowTextA(line, text, sizeof text);
            a.seen.lines.push_back(text);
        }
        if (HWND edit = qeWinDriverFind(d, dialog, "edit")) {
            GetWindowTextA(edit, text, sizeof text);
            a.seen.edit = text;
            // Typed characters go to the control with the focus. The caret is then moved to the
            // end, because the backspaces that a test puts in front of its text erase what stands
            // before the caret.
            SetFocus(edit);
            SendMessageA(edit, WM_KEYDOWN, 35, 0); // End
        }
        qeWinDriverType(d, a.type.c_str());
        // Delivers the keystrokes before the button is posted; otherwise OK could read the field
        // before the new text is in it.
        qeWinPump(d, qeWinNow(d));
        PostMessageA(dialog, WM_COMMAND, WPARAM(a.button), 0);
    }
    qeWinPump(d, qeWinNow(d));
    return 1;
}

// Fixture with one open 160 by 120 instance and a hook that answers dialogs. Members are
// initialised in the order they are declared, so f must stay before npp and npp before inst, which
// is looked up from it.
struct Commands : ::testing::Test {
    FrameRun f;
    NPP npp = f.open(160, 120);
    QeInstance *inst = FrameRun::record(npp);
    Answer answer;

    void SetUp() override {
        answering = &answer;
        qeWinSetModalHook(f.run->display, answerHook, nullptr);
        // qeMainDoMenuCommand takes no instance and works on the current one, so inst has to be
        // selected before a test posts a command.
        qeSelectInstance(inst);
    }
    // Takes the hook away before the fixture's members are destroyed, as the hook reaches into one
    // of them through a global pointer.
    void TearDown() override { qeWinSetModalHook(f.run->display, nullptr, nullptr); }
    // Delivers the text as a world file, waits for the load, runs two more ticks and selects the
    // instance again. False means the load failed, so tests assert on it before they touch
    // currentWorld.
    bool load(const std::string &name, const std::string &text) {
        f.deliver(npp, f.write(name, text));
        const bool loaded = f.waitLoaded(inst);
        f.tick(inst, 2);
        qeSelectInstance(inst);
        return loaded;
    }
    QeWTMenuNode *slot(int s) { return inst->mainPanel->menu->slots[s]; }
    // Goes through the item's id as a real pick does, so the slot must have an item. For a slot
    // without one, use qeMainRunCommand.
    int run(int s) { return qeMainMenuCommand(inst, slot(s)->id); }
    int32_t pref(int id) {
        // Starts at -1, so a call that leaves it untouched cannot be mistaken for a switch that is
        // 0 or 1.
        int32_t v = -1;
        qeGetPreference(id, &v);
        return v;
    }
};

TEST_F(Commands, NumbersOfEmptySlotsDoNothingAnd42ShowsTheAboutBox) {
    HWND frame = inst->frame->window;
    // 5 and 24 are numbers of empty slots; 43 and -1 lie just outside the range 0 to 42.
    for (int number : {5, 24, 43, -1}) {
        qeMainDoMenuCommand(number);
        EXPECT_EQ(qeWinQueuedCount(f.run->display, frame, WM_COMMAND), 0) << number;
    }
    qeMainDoMenuCommand(42);
    EXPECT_EQ(qeWinQueuedCount(f.run->display, frame, WM_COMMAND), 1);
    // The command was only posted, so the box does not exist until the frame has handled its
    // queue.
    f.tick(inst, 1);
    ASSERT_FALSE(f.run->browser.boxes().empty());
    const std::string box = f.run->browser.boxes().back();
    ASSERT_EQ(box.rfind("About Vereze Rerudez|", 0), 0u) << box;
    const std::vector<std::string> lines = linesOf(box.substr(box.find('|') + 1));
    ASSERT_EQ(lines.size(), 3u) << box;
    const std::string &first = lines[0];
    EXPECT_EQ(first.size(), 52u);
    const size_t at = first.find("Vereze Rerudez 1.0.0");
    ASSERT_NE(at, std::string::npos) << first;
    // The name is 20 characters long, so 32 of the 52 are padding: starting at 16 leaves 16 on the
    // right and the difference is 0. The subtraction is unsigned, so a larger left side wraps to a
    // huge number and fails; an odd space may stand only on the right.
    EXPECT_LE(first.size() - (at + 20) - at, 1u) << "centred: " << first;
    EXPECT_EQ(lines[2], "This software is based in part on the work of the Independent JPEG Group.");

    // With Shift held the numbered message 99 shows instead.
    qeWinDriverKey(f.run->display, WM_KEYDOWN, VK_SHIFT);
    // Lets the key press be handled before the command is posted. Shift must then stay down
    // through the next tick, since that is when the command runs.
    f.run->pump(0);
    qeMainDoMenuCommand(42);
    f.tick(inst, 1);
    qeWinDriverKey(f.run->display, WM_KEYUP, VK_SHIFT);
    EXPECT_EQ(f.run->browser.boxes().back().rfind("Vereze Rerudez Message|", 0), 0u);
}

TEST_F(Commands, TurnItemsSetTheirPresets) {
    const struct {
        int slot, steps;
        float angle;
    } cases[] = {{QE_MENU_ROTATE, 36, 10.0f}, {QE_MENU_TURN_LEFT, 9, 10.0f}, {QE_MENU_TURN_RIGHT, 9, -10.0f}};
    // 36 steps of 10 make 360, a full turn; 9 steps of 10 or -10 make a quarter turn one way or
    // the other.
    for (const auto &c : cases) {
        // Cleared so that the count must come from this command: both quarter turns use 9, and a
        // leftover value would hide a command that sets nothing.
        inst->turnSteps = 0;
        EXPECT_EQ(run(c.slot), 1);
        EXPECT_EQ(inst->turnSteps, c.steps) << c.slot;
        EXPECT_EQ(inst->turnAngle, c.angle) << c.slot;
    }
    EXPECT_EQ(qeMainMenuCommand(inst, 0), 0);
    EXPECT_EQ(qeMainMenuCommand(inst, 0x7FFF), 0) << "no item has the id";
}

TEST_F(Commands, SoundFlipsThePreferenceAndItsCheckInEveryInstance) {
    NPP second = f.open(160, 120);
    QeInstance *other = FrameRun::record(second);
    // The preference is shared by the whole program, so its starting value is read and not
    // assumed. The second run puts it back, which works for 0 and 1; a value such as 5 would go to
    // 0 and then to 1.
    const int32_t before = pref(QE_PREF_SOUND);
    qeSelectInstance(inst);
    run(QE_MENU_SOUND);
    EXPECT_EQ(pref(QE_PREF_SOUND), before ? 0 : 1);
    for (QeInstance *i : {inst, other})
        EXPECT_EQ(i->mainPanel->menu->slots[QE_MENU_SOUND]->checked, before ? 0 : 1);
    qeSelectInstance(inst);
    run(QE_MENU_SOUND);
    EXPECT_EQ(pref(QE_PREF_SOUND), before);
}

// The Java console's slot has no item, so its number (29, what an applet's
// console call sends) finds nothing to post, like the other empty slots; the
// slot's command flips the switch, and the panels then show or hide the
// console once per change (this build has no console window: what was
// applied is what can be seen).
TEST_F(Commands, TheJavaConsoleSwitchIsFollowedOncePerChange) {
    QeMainPanel *panel = inst->mainPanel;
    qeMainDoMenuCommand(29);
    EXPECT_EQ(qeWinQueuedCount(f.run->display, inst->frame->window, WM_COMMAND), 0);
    ASSERT_EQ(inst->javaConsoleShown, 0);
    for (int shown : {1, 0, 1, 0}) {
        EXPECT_EQ(qeMainRunCommand(inst, QE_MENU_JAVA_CONSOLE), 1);
        // The command only flips the switch; the panel applies it during the tick, so both values
        // are checked after it.
        f.tick(inst, 1);
        EXPECT_EQ(inst->javaConsoleShown, shown);
        EXPECT_EQ(panel->javaConsoleApplied, shown);
    }
}

TEST_F(Commands, TheToolBarGoesAndOnlyAFullPageKeepsTheChoice) {
    const int32_t on = 1;
    // Fixes the preference at 1, so that the values expected after the two flips do not depend on
    // what was stored before.
    qeSetPreference(QE_PREF_SHOW_TOOL_BAR, &on);
    ASSERT_EQ(inst->eastPanel, 1);
    QeWTComponent *bar = inst->mainPanel->toolBar;
    run(QE_MENU_TOOL_BAR);
    EXPECT_EQ(inst->eastPanel, 0);
    EXPECT_FALSE(IsWindowVisible(bar->window));
    EXPECT_EQ(pref(QE_PREF_SHOW_TOOL_BAR), 0);
    run(QE_MENU_TOOL_BAR);
    EXPECT_EQ(inst->eastPanel, 1);
    EXPECT_TRUE(IsWindowVisible(bar->window));
    EXPECT_EQ(pref(QE_PREF_SHOW_TOOL_BAR), 1);

    NPP embed = f.run->newInstance(NP_EMBED, 160, 120);
    f.run->pump(0);
    QeInstance *embedded = FrameRun::record(embed);
    qeSelectInstance(embedded);
    const int shown = embedded->eastPanel;
    qeMainToggleToolBar(embedded);
    EXPECT_NE(embedded->eastPanel, shown);
    // The preference still holds the 1 written by the full-page instance. If the embedded bar was
    // shown, its flip hid it, and a stored choice would have made this 0.
    EXPECT_EQ(pref(QE_PREF_SHOW_TOOL_BAR), 1) << "an embedded instance writes nothing";
}

TEST_F(Commands, ViewpointsBecomeGoEntriesThatBindTheirCamera) {
    ASSERT_TRUE(load("three.wrl", threeViewpoints));
    QeWTMenuNode *go = slot(QE_MENU_GO);
    std::vector<std::string> labels;
    // Passing null asks for the first entry and passing an entry asks for the one after it; null
    // comes back at the end of the list.
    for (QeWTMenuNode *e = nullptr; (e = qeUFnextListEntryWT(go, e));)
        labels.push_back(e->text);
    EXPECT_EQ(labels, (std::vector<std::string>{"Red box", "Green box", "Nothing"}));

    QeWTMenuNode *second = qeUFnextListEntryWT(go, qeUFnextListEntryWT(go, nullptr));
    EXPECT_EQ(qeMainMenuCommand(inst, second->id), 1);
    // Takes two steps to the second cell of the world's viewpoint list. That matches the second
    // menu entry here because all three viewpoints have a description; one without it would have
    // no entry and shift the count.
    slist *cell = qeNextSlist(inst->currentWorld->cameraTable->viewpoints, nullptr);
    cell = qeNextSlist(inst->currentWorld->cameraTable->viewpoints, cell);
    auto *leaf = static_cast<QePerspectiveCamera *>(static_cast<QeObj *>(cell->data)->leaf);
    EXPECT_EQ(leaf->isBound, 1);
    EXPECT_EQ(qeMainBindViewpoint(inst->currentWorld, 3), -1);
    EXPECT_EQ(qeMainBindViewpoint(inst->currentWorld, -1), -1);

    // A new world must replace the entries: had the old ones stayed, "Red box" and the others
    // would be listed along with "Only".
    ASSERT_TRUE(load("one.wrl", oneViewpoint));
    labels.clear();
    for (QeWTMenuNode *e = nullptr; (e = qeUFnextListEntryWT(go, e));)
        labels.push_back(e->text);
    EXPECT_EQ(labels, (std::vector<std::string>{"Only"}));
}

TEST_F(Commands, WalkAfterExamineRestoresThePlaceExamineWasEnteredAt) {
    ASSERT_TRUE(load("one.wrl", oneViewpoint));
    QeWorld *world = inst->currentWorld;
    QeObj *person = world->personRoot;
    ASSERT_NE(person, nullptr);
    // Entering type 1, EXAMINE, saves the view, so the transform read next is the one that must
    // come back.
    qeMainSetNavigationType(inst, 1);
    QeRotateTrans entered;
    getQeObjWRT(&entered, person);
    QeRotateTrans moved = entered;
    // The shift by 5 makes the restore visible: from x = 0 the person would stand at 5, and must
    // be at 0 again after WALK. The object is moved under the instance's lock.
    moved.t.x += 5;
    qeLockInstanceObjects(inst);
    qeObjectRotateTrans(person, &moved, QE_COORD_WORLD, 0);
    qeUnlockInstanceObjects(inst);
    run(QE_MENU_WALK);
    EXPECT_EQ(world->navigationType, 0);
    QeRotateTrans now;
    getQeObjWRT(&now, person);
    EXPECT_FLOAT_EQ(now.t.x, entered.t.x);
    EXPECT_FLOAT_EQ(now.t.z, entered.t.z);
}

TEST_F(Commands, OpenUrlOpensWhatIsTypedButNoPlaceAndCancelOpensNothing) {
    std::snprintf(inst->worldUrl, sizeof inst->worldUrl, "%s", "file:///w/world.wrl");
    inst->urlToOpen[0] = '\0';
    answer.type = "";
    // The dialog shows the world's URL; the test replaces it.
    struct Case {
        std::string typed; // what the field holds at OK
        int button;        // pressed
        int result;        // the command's answer
        // A URL that is only a place, "#vp", counts as handled but asks for nothing. The 300
        // characters typed in the last case arrive cut to 255.
        std::string opened; // the URL asked for, "" none
    } cases[] = {
        {"b.wrl", IDOK, 1, "b.wrl"},
        {"#vp", IDOK, 1, ""},
        {"c.wrl", IDCANCEL, 0, ""},
        {std::string(300, 'u'), IDOK, 1, std::string(255, 'u')},
    };
    for (const Case &c : cases) {
        // Also resets the round count to 0. Without that the hook would take the next dialog for
        // one already answered and would press no button.
        answer = Answer{};
        answer.button = c.button;
        // Select all the shown text away first: Backspace as often as needed.
        answer.type = std::string(QE_URL_SIZE, '\b') + c.typed;
        // Emptied before each case, so that an empty string afterwards proves that nothing was
        // asked for and is not left from the case before.
        inst->urlToOpen[0] = '\0';
        EXPECT_EQ(qeMainOpenUrl(inst), c.result) << c.typed.substr(0, 8);
        EXPECT_EQ(answer.seen.name, "OPENURL");
        EXPECT_EQ(answer.seen.title, "Open URL");
        EXPECT_EQ(answer.seen.edit, "file:///w/world.wrl");
        EXPECT_EQ(std::string(inst->urlToOpen), c.opened) << c.typed.substr(0, 8);
    }
}

TEST_F(Commands, SaveAsVrmlProposesTheUrlsLastPartAndCopiesTheFileExactly) {
    char folder[QE_MAX_PATH] = "";
    qeMFgetTzDirName(8, folder, sizeof folder);
    // The name is joined straight to the folder, so the folder's text has to end with its
    // separator.
    EXPECT_EQ(qeMainVrmlSaveName("file:///C|/w/world.wrl"), std::string(folder) + "world.wrl");
    // Slash, backslash, colon and bar all separate. The last one here is the bar, which leaves
    // "d.wrl".
    EXPECT_EQ(qeMainUrlLastPart("http://h/a\\b:c|d.wrl"), "d.wrl");
    // 0x82 0x5C is one double-byte character whose second byte equals a backslash. A search byte
    // by byte would split it and return ".wrl".
    EXPECT_EQ(qeMainUrlLastPart("x/\x82\x5C.wrl"), "\x82\x5C.wrl") << "a second byte never separates";
    EXPECT_EQ(qeMainImageSaveName(nullptr), std::string(folder) + "unknown.bmp");
    EXPECT_EQ(qeMainImageSaveName("file:///C|/w/world.wrl"), std::string(folder) + "world.bmp");

    std::string bytes;
    // 7 is odd, so i * 7 runs through all 256 byte values, among them zero, line feed and carriage
    // return. A copy made in text mode or as a C string would differ.
    for (int i = 0; i < 10000; ++i)
        bytes += char(i * 7);
    const std::string from = f.write("from.wrl", bytes);
    const std::string to = f.dir.file("to.wrl");
    EXPECT_EQ(qeMainCopyWorldFile(from.c_str(), to.c_str()), 0);
    std::ifstream in(to, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
    EXPECT_TRUE(f.run->browser.boxes().empty()) << "no box";

    const std::string missing = f.dir.file("no/such/folder/x.wrl");
    EXPECT_EQ(qeMainCopyWorldFile(from.c_str(), missing.c_str()), -1);
    ASSERT_EQ(f.run->browser.boxes().size(), 1u);
    EXPECT_NE(f.run->browser.boxes()[0].find(missing), std::string::npos);

    // A full disk fails only when the last block is flushed: another message.
    EXPECT_EQ(qeMainCopyWorldFile(from.c_str(), "/dev/full"), -1);
    ASSERT_EQ(f.run->browser.boxes().size(), 2u);
    EXPECT_EQ(f.run->browser.boxes()[1].find(missing), std::string::npos);
    EXPECT_NE(f.run->browser.boxes()[1], f.run->browser.boxes()[0]);
}

TEST_F(Commands, SaveAsImageWritesTheViewsPixels) {
    ASSERT_TRUE(load("one.wrl", oneViewpoint));
    const std::string bmp = f.dir.file("view.bmp");
    ASSERT_EQ(qeMainWriteViewImage(inst, bmp.c_str()), 0);
    std::ifstream in(bmp, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(data.size(), 54u);
    EXPECT_EQ(data.substr(0, 2), "BM");
    const QeWTComponent &view = inst->mainPanel->view->head;
    int32_t width = 0, height = 0;
    // A BMP header keeps the width at byte 18 and the height at byte 22; memcpy reads them without
    // needing aligned data. The pixels start at 54, after headers of 14 and 40 bytes.
    std::memcpy(&width, data.data() + 18, 4);
    std::memcpy(&height, data.data() + 22, 4);
    EXPECT_EQ(width, view.width);
    EXPECT_EQ(height, view.height);
    // The middle of the picture is the box's grey-white face, the corner the black sky.
    const size_t row = (size_t(width) * 3 + 3) / 4 * 4;
    // Rows are stored from the bottom up, so y counted from the top is turned round: y = 0 reads
    // row height - 1. The byte returned is the pixel's first, its blue part.
    auto at = [&](int x, int y) { return uint8_t(data[54 + size_t(height - 1 - y) * row + size_t(x) * 3]); };
    EXPECT_GT(at(width / 2, height / 2), 0x40);
    EXPECT_LT(at(1, 1), 0x20);
    EXPECT_EQ(qeMainWriteViewImage(nullptr, bmp.c_str()), -1);
}

} // namespace

namespace {

// Answers a file dialog: notes the name it proposes, puts path in its path
// field and presses OK, or Cancel for an empty path.
struct FileAnswer {
    std::string proposed; // the path field as the dialog opened
    std::string path;     // what is given
};
FileAnswer *fileAnswer = nullptr;

int fileHook(QeWinDisplay *d, HWND dialog, void *) {
    char text[512] = "";
    GetDlgItemTextA(dialog, 1152, text, sizeof text);
    // Read before the field is overwritten, so it holds the dialog's own proposal, also when the
    // answer is Cancel.
    fileAnswer->proposed = text;
    if (fileAnswer->path.empty()) {
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    } else {
        SetDlgItemTextA(dialog, 1152, fileAnswer->path.c_str());
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    }
    // Works off the posted button press, which would otherwise still wait in the queue when the
    // hook returns.
    qeWinDriverPumpIdle(d, qeWinNow(d));
    return 0;
}

struct FileCommands : Commands {
    FileAnswer file;
    void SetUp() override {
        // The base must run first: it installs answerHook on the same display, and the call below
        // then replaces it. In the other order the file dialogs would get the wrong hook. The
        // base's TearDown removes either one.
        Commands::SetUp();
        fileAnswer = &file;
        qeWinSetModalHook(f.run->display, fileHook, nullptr);
    }
};

TEST_F(FileCommands, SaveAsVrmlAndImageGoThroughTheSaveDialog) {
    // The extra comment line shows whether the file's own bytes are saved, as a scene written out
    // anew would not have to keep it.
    const std::string world = std::string(oneViewpoint) + "# the saved copy keeps this line\n";
    ASSERT_TRUE(load("one.wrl", world));
    char folder[QE_MAX_PATH] = "";
    qeMFgetTzDirName(8, folder, sizeof folder);

    // The path is still empty, so the hook cancels, yet it has noted the proposed name.
    EXPECT_EQ(qeMainSaveAsVrml(inst), -1) << "cancelled";
    EXPECT_EQ(file.proposed, "one.wrl");
    file.path = f.dir.file("saved.wrl");
    EXPECT_EQ(qeMainSaveAsVrml(inst), 0);
    std::ifstream saved(file.path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), world);

    file.path = f.dir.file("view.bmp");
    EXPECT_EQ(qeMainSaveAsImage(inst), 0);
    EXPECT_EQ(file.proposed, "one.bmp");
    std::ifstream image(file.path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(image), {}).substr(0, 2), "BM");
    // An empty path cancels again. The proposal is now the name chosen last, "view.bmp", and no
    // longer "one.bmp" from the world's URL.
    file.path.clear();
    EXPECT_EQ(qeMainSaveAsImage(inst), -1);
    EXPECT_EQ(file.proposed, "view.bmp") << "the name is kept between uses";
}

TEST_F(FileCommands, OpenFileAsksTheBrowserForTheChosenFile) {
    const std::string chosen = f.write("chosen.wrl", oneViewpoint);
    const size_t before = f.run->browser.getUrlCount();
    EXPECT_EQ(qeMainOpenFile(inst), -1) << "cancelled";
    EXPECT_EQ(f.run->browser.getUrlCount(), before);
    file.path = chosen;
    EXPECT_EQ(qeMainOpenFile(inst), 0);
    // The count is checked after a tick, which gives the request time to reach the browser.
    f.tick(inst, 1);
    ASSERT_GT(f.run->browser.getUrlCount(), before);
    EXPECT_NE(f.run->browser.getUrls().back().url.find("chosen.wrl"), std::string::npos);
}

TEST_F(FileCommands, TheLogIsSavedToTheChosenFileFromThenOn) {
    QeLogWin *view = qeNotifyView();
    ASSERT_NE(view, nullptr);
    f.tick(inst, 1);
    EXPECT_EQ(qeLogWinSaveAs(view, "not written"), -1) << "cancelled";
    EXPECT_EQ(view->saving, 0);
    file.path = f.dir.file("messages.log");
    EXPECT_NE(qeLogWinSaveAs(view, "first"), -1);
    qeNotifyAppendText("second");
    std::ifstream in(file.path);
    // Read while saving is still on, so both lines must already have reached the file, each with
    // its line break.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "first\nsecond\n");
    // Ends the saving, so that log text of later tests does not go to this file.
    qeLogWinStopSaving(view);
}

} // namespace
