// Tests of the preference dialog in a running frame, answered as a person
// would: it shows the four preferences; OK stores what was typed and tells a
// new nick name to the shared world, an unchanged one nothing; Cancel stores
// nothing.
#include "qewfpref.h"

#include "diriserver_fake.h"
#include "framerun_fake.h"
#include "frontend.h"
#include "instance.h"
#include "pref.h"
#include "qediri.h"
#include "qediri_fake.h"
#include "qeobj.h"
#include "windialog.h"
#include "windriver.h"
#include "world.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

const std::string box = "#VRML V2.0 utf8\nShape { geometry Box { size 1 1 1 } }\n";

// What the dialog showed, and what to do in it.
struct Answer {
    std::string host, port, nick; // the fields as shown
    int verbose = -1;             // the check box as shown
    std::function<void(HWND)> act; // then this
};

int answer(QeWinDisplay *d, HWND dlg, void *data) {
    auto *a = static_cast<Answer *>(data);
    char text[300];
    GetDlgItemTextA(dlg, QE_PREF_ID_SOCKS_HOST, text, sizeof text);
    a->host = text;
    GetDlgItemTextA(dlg, QE_PREF_ID_SOCKS_PORT, text, sizeof text);
    a->port = text;
    GetDlgItemTextA(dlg, QE_PREF_ID_NICK_NAME, text, sizeof text);
    a->nick = text;
    a->verbose = int(IsDlgButtonChecked(dlg, QE_PREF_ID_VERBOSE));
    a->act(dlg);
    qeWinDriverPumpIdle(d, 0);
    return 0;
}

struct Preferences : ::testing::Test {
    FrameRun f;
    NPP npp = f.open(320, 240);
    QeInstance *inst = FrameRun::record(npp);
    void SetUp() override {
        ASSERT_TRUE(f.openWorld(npp, "box.wrl", box));
        const int32_t verbose = 1;
        qeSetPreference(QE_PREF_VERBOSE, &verbose);
        qeSetPreference(QE_PREF_SOCKS_HOST, "proxy.example");
        qeSetPreference(QE_PREF_SOCKS_PORT, "1080");
        qeWFsetUserName("ann");
    }
    int run(Answer &a) {
        qeWinSetModalHook(f.run->display, answer, &a);
        const int result = qeWFpreference();
        qeWinSetModalHook(f.run->display, nullptr, nullptr);
        return result;
    }
    static void type(HWND dlg, int id, const char *text) { SetDlgItemTextA(dlg, id, text); }
    static void click(HWND dlg, int id) { qeWinDriverClick(GetDlgItem(dlg, id), 3, 3); }
};

TEST_F(Preferences, TheFieldsShowThePreferencesAndOkStoresThem) {
    Answer a;
    a.act = [](HWND dlg) {
        type(dlg, QE_PREF_ID_SOCKS_HOST, "socks.example");
        type(dlg, QE_PREF_ID_SOCKS_PORT, "1081");
        click(dlg, QE_PREF_ID_VERBOSE); // off
        click(dlg, IDOK);
    };
    EXPECT_EQ(run(a), 0);
    EXPECT_EQ(a.host, "proxy.example");
    EXPECT_EQ(a.port, "1080");
    EXPECT_EQ(a.nick, "ann");
    EXPECT_EQ(a.verbose, 1);
    char text[256] = "";
    qeGetPreference(QE_PREF_SOCKS_HOST, text);
    EXPECT_STREQ(text, "socks.example");
    qeGetPreference(QE_PREF_SOCKS_PORT, text);
    EXPECT_STREQ(text, "1081");
    int32_t verbose = 1;
    qeGetPreference(QE_PREF_VERBOSE, &verbose);
    EXPECT_EQ(verbose, 0);
    EXPECT_STREQ(qeWFgetUserName(), "ann");
}

// The nick name is written as the fields around it are: its font (one of
// its own, for a name in any of the user's characters) as high and as heavy
// as theirs.
TEST_F(Preferences, TheNickNameIsWrittenAsTheFieldsAroundIt) {
    TEXTMETRICA nick{}, host{};
    Answer a;
    a.act = [&](HWND dlg) {
        auto measure = [dlg](int id, TEXTMETRICA *m) {
            QeDC *dc = GetDC(dlg);
            SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendDlgItemMessageA(dlg, id, WM_GETFONT, 0, 0)));
            GetTextMetricsA(dc, m);
            ReleaseDC(dlg, dc);
        };
        measure(QE_PREF_ID_NICK_NAME, &nick);
        measure(QE_PREF_ID_SOCKS_HOST, &host);
        click(dlg, IDCANCEL);
    };
    EXPECT_EQ(run(a), -1);
    EXPECT_GT(host.tmHeight, 0);
    EXPECT_EQ(nick.tmHeight, host.tmHeight);
    EXPECT_EQ(nick.tmWeight, host.tmWeight);
}

TEST_F(Preferences, CancelStoresNothing) {
    Answer a;
    a.act = [](HWND dlg) {
        type(dlg, QE_PREF_ID_NICK_NAME, "bob");
        click(dlg, IDCANCEL);
    };
    EXPECT_EQ(run(a), -1);
    EXPECT_STREQ(qeWFgetUserName(), "ann");
}

TEST_F(Preferences, ANewNickNameIsToldToTheSharedWorldAndAnUnchangedOneIsNot) {
    qeSetPreference(QE_PREF_SOCKS_HOST, ""); // straight to the server
    DiriTestServer server(DiriRole::World);
    QeWorld *world = inst->currentWorld;
    ASSERT_TRUE(qeDIRIconnectToTestServer(server, world));
    QeId me = 500;
    ASSERT_EQ(qeObjAssignId(world->personRoot, &me), 0);
    auto packetsWith = [](const std::vector<DiriCapture> &captures, const std::string &name) {
        int n = 0;
        for (const DiriCapture &c : captures)
            n += c.what == "packet" &&
                 std::string(c.bytes.begin(), c.bytes.end()).find(name) != std::string::npos;
        return n;
    };
    auto sentWith = [&](const std::string &name) { return packetsWith(server.captures(), name); };
    server.waitFor([&](auto &c) { return packetsWith(c, "ann") > 0; }); // the login's
    const int logins = sentWith("ann");
    Answer same;
    same.act = [](HWND dlg) { click(dlg, IDOK); };
    EXPECT_EQ(run(same), 0);
    Answer renamed;
    renamed.act = [](HWND dlg) {
        type(dlg, QE_PREF_ID_NICK_NAME, "zelda");
        click(dlg, IDOK);
    };
    EXPECT_EQ(run(renamed), 0);
    EXPECT_STREQ(qeWFgetUserName(), "zelda");
    server.waitFor([&](auto &c) { return packetsWith(c, "zelda") > 0; });
    EXPECT_EQ(sentWith("zelda"), 1);
    EXPECT_EQ(sentWith("ann"), logins) << "the unchanged name was not sent";
    qeDIRIExit();
}

} // namespace
