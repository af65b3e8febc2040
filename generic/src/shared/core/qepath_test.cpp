// Tests of the local-path rules and the installation folder.
#include "qepath.h"

#include "pref.h"
#include "registry.h"
#include "tempdir_fake.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

struct PathCase {
    const char *in;   // a path as a world or the browser wrote it
    const char *want; // its local form
};

TEST(LocalPath, DropsTheDriveAndTurnsBackslashes) {
    const PathCase cases[] = {
        {"C:\\worlds\\a.wrl", "/worlds/a.wrl"},
        {"C:/tmp/a b.wrl", "/tmp/a b.wrl"},
        {"c|/tmp/x.wrl", "/tmp/x.wrl"},
        {"\\x.wrl", "/x.wrl"},
        {"..\\up\\x.wrl", "../up/x.wrl"},
        {"/already/local.wrl", "/already/local.wrl"},
        {"D:x.wrl", "x.wrl"},
        {"", ""},
    };
    for (const PathCase &c : cases) {
        char out[64];
        ASSERT_EQ(qePathToLocal(c.in, out, sizeof out), 0) << c.in;
        EXPECT_STREQ(out, c.want) << c.in;
    }
}

// The limit is tested from both sides. "/1234567" has 8 characters and needs 9 bytes with its
// zero, so 8 are too few; "/123456" with its zero fills them exactly. The buffer starts as "junk"
// so that the empty result shows it was cleared.
TEST(LocalPath, RefusesWhatDoesNotFit) {
    char out[8] = "junk";
    EXPECT_EQ(qePathToLocal("/1234567", out, sizeof out), -1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(qePathToLocal("/123456", out, sizeof out), 0);
    EXPECT_EQ(qePathToLocal(nullptr, out, sizeof out), -1);
}

// "C:\\c\\..\\d\\x.wrl" first becomes "/c/../d/x.wrl"; being absolute it ignores "/a/b", and ".."
// cancels "c". "D:x.wrl" is relative once its drive is gone, so it lands in "/a/b".
TEST(AbsolutePath, ResolvesAgainstTheCurrentFolder) {
    const PathCase cases[] = {
        {"..\\x.wrl", "/a/x.wrl"},
        {"../x.wrl", "/a/x.wrl"},
        {"./x.wrl", "/a/b/x.wrl"},
        {"x.wrl", "/a/b/x.wrl"},
        {"..\\..\\x.wrl", "/x.wrl"},
        {"\\x.wrl", "/x.wrl"},
        {"C:\\c\\..\\d\\x.wrl", "/d/x.wrl"},
        {"D:x.wrl", "/a/b/x.wrl"},
        {"\\\\server\\share\\x.wrl", "/server/share/x.wrl"},
    };
    for (const PathCase &c : cases) {
        char out[64];
        ASSERT_EQ(qePathAbsolute(c.in, "/a/b", out, sizeof out), 0) << c.in;
        EXPECT_STREQ(out, c.want) << c.in;
    }
}

TEST(AbsolutePath, RefusesClimbingAboveTheRootAndRelativeFolders) {
    char out[64] = "junk";
    // "/a/b" is two levels deep, so the third ".." would pass the root.
    EXPECT_EQ(qePathAbsolute("..\\..\\..\\x.wrl", "/a/b", out, sizeof out), -1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(qePathAbsolute("x.wrl", "a/b", out, sizeof out), -1);
    EXPECT_EQ(qePathAbsolute("x.wrl", nullptr, out, sizeof out), -1);
    // The folder matters only for a relative path, so an absolute one succeeds without it.
    EXPECT_EQ(qePathAbsolute("/x.wrl", nullptr, out, sizeof out), 0);
    EXPECT_STREQ(out, "/x.wrl");
}

// Restores QE_HOME as the test environment set it.
struct HomeGuard {
    std::string saved;
    bool had;
    HomeGuard() {
        const char *h = std::getenv("QE_HOME");
        had = h != nullptr;
        // The text is copied because later setenv calls may invalidate the pointer; had keeps an
        // unset variable apart from an empty one.
        if (had) saved = h;
    }
    ~HomeGuard() {
        if (had)
            setenv("QE_HOME", saved.c_str(), 1);
        else
            unsetenv("QE_HOME");
    }
};

// A key store of its own in a temporary folder, so the user's is never touched.
struct InstallDir : ::testing::Test {
    // As a member, the guard restores QE_HOME even when a failed ASSERT leaves the test early.
    HomeGuard guard;
    TempDir dir;
    void SetUp() override {
        qeRegSetStorePath(dir.file("registry").c_str());
        qeResetPreferences();
    }
    void TearDown() override {
        // The members outlive this call, so the temporary folder still exists while the store is
        // being let go.
        qeResetPreferences();
        qeRegSetStorePath(nullptr);
    }
    static std::string codeFolder() {
        char exe[PATH_MAX];
        // readlink writes no terminating zero, so one byte is kept back for it.
        ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0) return "";
        exe[n] = '\0';
        std::string folder(exe);
        return folder.erase(folder.rfind('/'));
    }
};

TEST_F(InstallDir, IsQeHomeElseTheRecordedFolderElseTheFolderOfTheCode) {
    char out[PATH_MAX];
    setenv("QE_HOME", "/opt/vereze", 1);
    // A folder is recorded while QE_HOME is set, so the answers below show that the variable wins
    // over the record.
    ASSERT_EQ(qeSetPreference(QE_PREF_DIRECTORY_PLUGIN, "C:\\Vereze\\plugin\\"), 0);
    ASSERT_EQ(qePathInstallDir(out, sizeof out), 0);
    EXPECT_STREQ(out, "/opt/vereze");
    ASSERT_EQ(qePathProgramDir(out, sizeof out), 0);
    EXPECT_STREQ(out, "/opt/vereze");

    // The installer's record, a path of its own system, in local form.
    unsetenv("QE_HOME");
    ASSERT_EQ(qePathInstallDir(out, sizeof out), 0);
    EXPECT_STREQ(out, "/Vereze/plugin");
    // This code is linked into the test program itself.
    ASSERT_EQ(qePathProgramDir(out, sizeof out), 0);
    EXPECT_EQ(std::string(out), codeFolder());
    ASSERT_EQ(qePathModuleFile(out, sizeof out), 0);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(std::string(out).rfind(codeFolder() + "/", 0), 0u) << out;

    // Nothing recorded: the folder of the code.
    ASSERT_EQ(qeSetPreference(QE_PREF_DIRECTORY_PLUGIN, ""), 0);
    ASSERT_EQ(qePathInstallDir(out, sizeof out), 0);
    EXPECT_EQ(std::string(out), codeFolder());

    // Two bytes hold one character and the zero, too few for the test program's folder.
    char tiny[2];
    EXPECT_EQ(qePathInstallDir(tiny, sizeof tiny), -1);
    EXPECT_STREQ(tiny, "");
}

} // namespace
