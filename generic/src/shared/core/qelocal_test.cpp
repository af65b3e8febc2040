// Tests of the installation folders and the "file:" URL form of local paths.
#include "frontend_fake.h"
#include "insttext.h"
#include "qelocal.h"
#include "qeflags.h"
#include "pref.h"
#include "registry.h"
#include "tempdir_fake.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <unistd.h>

namespace {

struct LocalFiles : ::testing::Test {
    FakeFrontEnd fe;
    void SetUp() override { qeResetFlags(); }
    std::string folder(int kind, size_t size = 4096) {
        // The filling shows a refused call that leaves the buffer alone: the text would then be a
        // row of 'x' and not match the returned 0.
        std::string buffer(size, 'x');
        int n = qeMFgetTzDirName(kind, buffer.data(), size);
        std::string text = buffer.c_str();
        EXPECT_EQ(n, static_cast<int>(text.size()));
        return text;
    }
};

TEST_F(LocalFiles, SubFoldersOfTheInstallationFolderByKind) {
    EnvGuard home("QE_HOME", "/opt/vereze");
    // Written out again rather than taken from the code, so that a changed order of the kinds
    // fails here.
    const char *expected[] = {"bin/",    "lib/",         "lib/java/", "lib/ppm/",  "lib/tcl7.5/",
                              "lib/tk/", "lib/runtime/", "tmp/",      "snapshot/", "usrfiles/"};
    for (int kind = 0; kind < 10; ++kind)
        EXPECT_EQ(folder(kind), std::string("/opt/vereze/") + expected[kind]) << kind;
    // The two kinds just outside the valid range 0 to 9.
    EXPECT_EQ(folder(-1), "");
    EXPECT_EQ(folder(10), "");
    EXPECT_EQ(folder(7, 16), ""); // "/opt/vereze/tmp/" needs 17 bytes with its terminator
    EXPECT_EQ(folder(7, 17), "/opt/vereze/tmp/");
    // A root that already ends in '/' must not get a second one.
    EnvGuard slash("QE_HOME", "/opt/vereze/");
    EXPECT_EQ(folder(6), "/opt/vereze/lib/runtime/");
}

TEST_F(LocalFiles, WithoutQeHomeTheFolderOfTheCodeIsTheInstallation) {
    EnvGuard home("QE_HOME", nullptr);
    TempDir store; // nothing recorded by an installer, and the user's store untouched
    // With QE_HOME out of the way, qePathInstallDir asks for the recorded folder next. The empty
    // store leaves it none, so it falls back to the folder of the module.
    qeRegSetStorePath(store.file("registry").c_str());
    qeResetPreferences();
    char exe[PATH_MAX] = {};
    // readlink writes no terminator; the zeroed array and the one byte held back supply it.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    std::string exeFolder = std::filesystem::path(exe).parent_path().string() + "/";
    EXPECT_EQ(folder(6), exeFolder + "lib/runtime/");
    char buffer[PATH_MAX];
    EXPECT_EQ(qeMFgetProgramDirName(buffer, sizeof buffer), static_cast<int>(exeFolder.size()));
    EXPECT_EQ(buffer, exeFolder);
    // A size equal to the text's length lacks room for the terminator, so the call must answer 0
    // and empty the buffer that still holds the folder from before.
    EXPECT_EQ(qeMFgetProgramDirName(buffer, exeFolder.size()), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_GT(qeMFgetModuleFileName(buffer, sizeof buffer), 0);
    // rfind from position 0 can match only at the start, so this checks that the module's path
    // begins with the folder.
    EXPECT_EQ(std::string(buffer).rfind(exeFolder, 0), 0u) << buffer;
    qeResetPreferences();
    // The store path is global to the process, so it is put back for the tests that follow.
    qeRegSetStorePath(nullptr);
}

TEST_F(LocalFiles, MakingAFolderCreatesItsParents) {
    TempDir dir;
    // The test makes neither "a" nor "b", so qeMFmakeTzDir has to create both before "tmp".
    EnvGuard home("QE_HOME", (dir.path / "a" / "b").c_str());
    std::string made;
    ASSERT_EQ(qeMFmakeTzDir(7, &made), 0);
    EXPECT_EQ(made, dir.file("a/b/tmp/"));
    EXPECT_TRUE(std::filesystem::is_directory(made));
    writeFile(dir.file("file"), "x");
    // With a plain file as the root, mkdir of the file's own path gives EEXIST and is passed over;
    // the failure comes at the next step, "file/tmp", whose parent is no folder.
    EnvGuard blocked("QE_HOME", dir.file("file").c_str());
    EXPECT_EQ(qeMFmakeTzDir(7, &made), -1);
    // made still held the path of the first call, so this shows that a failure clears it.
    EXPECT_EQ(made, "");
}

TEST_F(LocalFiles, PathsAndFileUrls) {
    struct Case {
        const char *path; // null: the URL gives no path
        const char *url;  // null: the path gives no URL
        bool roundTrip;   // path -> url -> path (else the URL is only read)
    } cases[] = {
        {"/home/u/x.wrl", "file:///home/u/x.wrl", true},
        {"/a b/100%/c:d|e#f.wrl", "file:///a%20b/100%25/c%3Ad%7Ce#f.wrl", true},
        {"/C|/x", "file:///C%7C/x", true}, // a folder named "C|" is no drive
        {"/C:", "file:///C%3A", true},
        {"/wörld/ä.wrl", "file:///wörld/ä.wrl", true},
        {"/", "file:///", true},
        {"/x", "FILE:///x", false},
        {"/x", "file://localhost/x", false},
        {"/x", "file://LocalHost/x", false},
        {"/x", "file:/x", false},
        {"/a/b.wrl", "file:///C|/a/b.wrl", false}, // a drive of another system is dropped
        {"/a", "file:///c:/a", false},
        {"/", "file:///C|", false},
        {"/bad%zz", "file:///bad%zz", false},
        {"/", "file://", false},
        {nullptr, "file://host/share/x.wrl", false},
        {nullptr, "file:///x%00.wrl", false},
        {nullptr, "http://host/x.wrl", false},
        {nullptr, "x.wrl", false},
    };
    for (const Case &c : cases) {
        // Emptied for each case, so that the check for a warning can't be met by an earlier case's
        // message.
        fe.log.clear();
        // Every row is read from URL to path; only rows with roundTrip are also written from path
        // to URL, since forms such as "FILE:" or a drive are accepted but not produced.
        const char *path = qeFileUrlToPath(c.url);
        if (c.path) {
            ASSERT_NE(path, nullptr) << c.url;
            EXPECT_STREQ(path, c.path) << c.url;
        } else {
            EXPECT_EQ(path, nullptr) << c.url;
            EXPECT_FALSE(fe.log.empty()) << c.url; // said why
        }
        if (c.roundTrip) {
            const char *url = qePathToFileUrl(c.path);
            ASSERT_NE(url, nullptr) << c.path;
            EXPECT_STREQ(url, c.url);
            // The URL is passed as a copy because qeFileUrlToPath sets the same instance text that
            // url came from.
            EXPECT_STREQ(qeFileUrlToPath(std::string(url).c_str()), c.path);
        }
    }
    EXPECT_EQ(qePathToFileUrl("relative/x.wrl"), nullptr);
    EXPECT_EQ(fe.lastLog(), "qePathToFileUrl : 'relative/x.wrl' is not an absolute path.");
    // A null path must be refused without being read; the warning then shows "(null)" in its
    // place.
    EXPECT_EQ(qePathToFileUrl(nullptr), nullptr);
}

TEST_F(LocalFiles, EachInstanceKeepsItsOwnResult) {
    QeInstance a{}, b{};
    // The fake front end's instance decides whose text the next call sets.
    fe.instance = &a;
    const char *forA = qePathToFileUrl("/a.wrl");
    fe.instance = &b;
    const char *forB = qePathToFileUrl("/b/long/path/of/another/instance.wrl");
    // forA is read only after the call for b, so a buffer shared between instances would show b's
    // URL here.
    EXPECT_STREQ(forA, "file:///a.wrl");
    EXPECT_STREQ(forB, "file:///b/long/path/of/another/instance.wrl");
    EXPECT_STREQ(qeGetInstanceText(&a, QE_TEXT_PATH), "file:///a.wrl");
    // The texts are dropped while a and b still exist, as both are locals of this test.
    qeForgetInstanceTexts(&a);
    qeForgetInstanceTexts(&b);
    EXPECT_EQ(qeGetInstanceText(&a, QE_TEXT_PATH), nullptr);
}

} // namespace
