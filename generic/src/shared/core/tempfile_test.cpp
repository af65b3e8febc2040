// tempfile_test.cpp: the temporary folder, temporary names and touching.
#include "tempfile.h"

#include "frontend_fake.h"
#include "qeflags.h"
#include "tempdir_fake.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

struct TempFiles : ::testing::Test {
    FakeFrontEnd fe;
    TempDir dir;
    void SetUp() override {
        qeResetFlags();
        qeMFforgetTempDirName();
    }
    void TearDown() override { qeMFforgetTempDirName(); }
    bool fatal(const std::string &text) const {
        return !fe.boxes.empty() && fe.boxes.back().caption == "Fatal Error" &&
               fe.boxes.back().text == text;
    }
};

} // namespace

TEST_F(TempFiles, TheTempFolderIsMadeUnderTmpdirAndKept) {
    EnvGuard tmp("TMPDIR", (dir.path.string() + "/").c_str());
    const std::string want = dir.file("Vereze RerudezLib");
    const char *got = qeMFgetTempDirName();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got, want);
    EXPECT_TRUE(fs::is_directory(want));
    // Kept for the process; made again when it has gone.
    fs::remove(want);
    EnvGuard other("TMPDIR", "/nowhere");
    ASSERT_NE(qeMFgetTempDirName(), nullptr);
    EXPECT_EQ(qeMFgetTempDirName(), want);
    EXPECT_TRUE(fs::is_directory(want));
}

TEST_F(TempFiles, ALinkOrFileInPlaceOfTheTempFolderIsRefused) {
    EnvGuard tmp("TMPDIR", dir.path.c_str());
    fs::create_directories(dir.file("elsewhere"));
    fs::create_directory_symlink(dir.file("elsewhere"), dir.file("Vereze RerudezLib"));
    EXPECT_EQ(qeMFgetTempDirName(), nullptr);
    EXPECT_TRUE(fatal("can not make temp directory"));
    fs::remove(dir.file("Vereze RerudezLib"));
    writeFile(dir.file("Vereze RerudezLib"), "x");
    EXPECT_EQ(qeMFgetTempDirName(), nullptr);
}

TEST_F(TempFiles, TemporaryNamesAreNewFilesInTheInstallationTmpFolder) {
    EnvGuard home("QE_HOME", dir.path.c_str());
    const std::string folder = dir.file("tmp/");
    std::set<std::string> names;
    for (int i = 0; i < 3; ++i) {
        char buffer[4096];
        ASSERT_EQ(qeMFmakeTempFileName(buffer, sizeof buffer), buffer);
        std::string name = buffer;
        EXPECT_EQ(name.substr(0, folder.size() + 2), folder + "tz");
        EXPECT_EQ(name.size(), folder.size() + 8);
        EXPECT_TRUE(fs::is_regular_file(name)) << name; // taken at once, not just named
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 3u);
    // Room for folder, pattern and 2 more bytes is needed.
    std::string buffer(folder.size() + 10, 'x');
    EXPECT_EQ(qeMFmakeTempFileName(buffer.data(), folder.size() + 9), nullptr);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(qeMFmakeTempFileName(buffer.data(), folder.size() + 10), buffer.data());
}

TEST_F(TempFiles, TouchCreatesOrEmptiesButReportsWhatItCannotOpen) {
    const std::string file = writeFile(dir.file("f"), "old");
    EXPECT_EQ(qeMFtouchFile(file.c_str()), 0);
    EXPECT_EQ(readFile(file), "");
    EXPECT_EQ(qeMFtouchFile(dir.file("new").c_str()), 0);
    EXPECT_TRUE(fs::exists(dir.file("new")));
    EXPECT_EQ(qeMFtouchFile(dir.file("no/such/folder").c_str()), -1);
    EXPECT_EQ(qeMFtouchFile(nullptr), -1);
    // A link in its place is not followed: the file it names keeps its bytes.
    const std::string target = writeFile(dir.file("target"), "keep");
    fs::create_symlink(target, dir.file("link"));
    EXPECT_EQ(qeMFtouchFile(dir.file("link").c_str()), -1);
    EXPECT_EQ(readFile(target), "keep");
}
