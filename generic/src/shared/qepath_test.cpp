// Tests of the local-path rules and the installation folder.
#include "qepath.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Checks how paths with drives and backslashes become local ones, how they resolve against a
// current folder, and how the installation folder is found. Tables of input and expected output
// cover the accepted paths, while separate tests pin the refusals, which answer -1. The last test
// changes QE_HOME for the whole process and relies on a guard object to put it back.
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
        // A failed status ends the test here, before the output is compared; the streamed input
        // tells which row failed.
        ASSERT_EQ(qePathToLocal(c.in, out, sizeof out), 0) << c.in;
        EXPECT_STREQ(out, c.want) << c.in;
    }
}

TEST(LocalPath, RefusesWhatDoesNotFit) {
    // The buffer starts with text, so the empty string expected below can only come from the call.
    char out[8] = "junk";
    // "/1234567" has 8 characters and needs 9 bytes with its terminator; "/123456" has 7 and fills
    // the 8 bytes exactly.
    EXPECT_EQ(qePathToLocal("/1234567", out, sizeof out), -1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(qePathToLocal("/123456", out, sizeof out), 0);
    EXPECT_EQ(qePathToLocal(nullptr, out, sizeof out), -1);
}

TEST(AbsolutePath, ResolvesAgainstTheCurrentFolder) {
    // From /a/b, two climbs reach the root and are still accepted. "D:x.wrl" has no slash after
    // the drive, so it counts as relative.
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
    // The folder is two levels deep, so the third climb would pass the root.
    EXPECT_EQ(qePathAbsolute("..\\..\\..\\x.wrl", "/a/b", out, sizeof out), -1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(qePathAbsolute("x.wrl", "a/b", out, sizeof out), -1);
    EXPECT_EQ(qePathAbsolute("x.wrl", nullptr, out, sizeof out), -1);
    // A path that is already absolute needs no folder, so null is accepted here but not for
    // "x.wrl".
    EXPECT_EQ(qePathAbsolute("/x.wrl", nullptr, out, sizeof out), 0);
    EXPECT_STREQ(out, "/x.wrl");
}

// Restores QE_HOME as the test environment set it.
struct HomeGuard {
    std::string saved;
    bool had;
    HomeGuard() {
        const char *h = std::getenv("QE_HOME");
        // had tells an unset variable from one set to an empty string, which saved alone could
        // not.
        had = h != nullptr;
        if (had) saved = h;
    }
    // As a destructor this also runs when a failed ASSERT leaves the test early.
    ~HomeGuard() {
        if (had)
            setenv("QE_HOME", saved.c_str(), 1);
        else
            unsetenv("QE_HOME");
    }
};

TEST(InstallDir, IsQeHomeWhenSetElseTheFolderOfTheCode) {
    HomeGuard guard;
    char out[PATH_MAX];
    setenv("QE_HOME", "/opt/vereze", 1);
    ASSERT_EQ(qePathInstallDir(out, sizeof out), 0);
    EXPECT_STREQ(out, "/opt/vereze");

    // This code is linked into the test program itself.
    unsetenv("QE_HOME");
    char exe[PATH_MAX];
    // readlink adds no terminator, so one byte is kept back for it.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = '\0';
    std::string folder(exe);
    folder.erase(folder.rfind('/'));
    ASSERT_EQ(qePathInstallDir(out, sizeof out), 0);
    EXPECT_EQ(std::string(out), folder);

    // Room for one character and the terminator, too little for the program's folder.
    char tiny[2];
    EXPECT_EQ(qePathInstallDir(tiny, sizeof tiny), -1);
}

} // namespace
