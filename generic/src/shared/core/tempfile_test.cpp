// tempfile_test.cpp: the temporary folder, temporary names and touching.
#include "tempfile.h"

#include "frontend_fake.h"
#include "qeflags.h"
#include "tempdir_fake.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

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

TEST_F(TempFiles, TemporaryNamesAreNewFilesInTheProcesssOwnTmpFolder) {
    EnvGuard home("QE_HOME", dir.path.c_str());
    std::string folder;
    ASSERT_EQ(qeMFmakeOwnTempDir(&folder), 0);
    EXPECT_EQ(folder, dir.file("tmp/" + std::to_string(getpid()) + "/"));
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

namespace {

// Runs fn in a child process, which ends without the clean-up of an exit;
// its exit code.
template <class Fn> int inChild(Fn fn) {
    const pid_t pid = fork();
    if (pid == 0) _exit(fn());
    int status = -1;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A child process that makes its own folder of made files, writes name there
// with text, reports the folder, and stays until it is let go.
struct OtherProcess {
    pid_t pid = 0;
    int report[2] = {-1, -1}; // the child's folder comes back here
    int hold[2] = {-1, -1};   // closing this lets it end
    std::string folder;       // its folder, with the closing '/'
    OtherProcess(const std::string &name, const std::string &text) {
        if (pipe(report) != 0 || pipe(hold) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(report[0]);
            close(hold[1]);
            std::string own;
            if (qeMFmakeOwnTempDir(&own) == 0) writeFile(own + name, text);
            (void)!write(report[1], own.c_str(), own.size());
            close(report[1]);
            char c;
            (void)!read(hold[0], &c, 1);
            _exit(0); // its folder stays, as after a crash
        }
        close(report[1]);
        close(hold[0]);
        char buffer[4096];
        const ssize_t n = read(report[0], buffer, sizeof buffer);
        if (n > 0) folder.assign(buffer, size_t(n));
        close(report[0]);
    }
    // Lets it end and waits for it.
    void end() {
        if (hold[1] >= 0) close(hold[1]);
        hold[1] = -1;
        if (pid > 0) waitpid(pid, nullptr, 0);
        pid = 0;
    }
    ~OtherProcess() { end(); }
};

} // namespace

// Two browsers of one installation: each keeps the files it makes in a folder
// of its own below "tmp/", so that files of the same name never meet; the
// folder of one that is running is never touched by another, one whose
// process has died goes at the next sweep, and one's own end removes its
// folder alone.
TEST_F(TempFiles, EachProcessKeepsItsMadeFilesInAFolderOfItsOwn) {
    EnvGuard home("QE_HOME", dir.path.c_str());
    const std::string tmp = dir.file("tmp/");
    std::string mine;
    ASSERT_EQ(qeMFmakeOwnTempDir(&mine), 0);
    writeFile(mine + "0pic.bmp", "mine");
    {
        OtherProcess other("0pic.bmp", "theirs");
        ASSERT_FALSE(other.folder.empty());
        EXPECT_NE(other.folder, mine);
        EXPECT_EQ(other.folder.rfind(tmp, 0), 0u) << other.folder;
        EXPECT_EQ(readFile(other.folder + "0pic.bmp"), "theirs");
        EXPECT_EQ(readFile(mine + "0pic.bmp"), "mine");
        // A sweep while it runs, here and from a third process making its
        // own folder, leaves its folder as it is.
        EXPECT_EQ(qeMFsweepTempDir(tmp.c_str()), 0);
        EXPECT_EQ(inChild([] {
                      std::string own;
                      return qeMFmakeOwnTempDir(&own) == 0 ? 0 : 1;
                  }),
                  0);
        EXPECT_EQ(readFile(other.folder + "0pic.bmp"), "theirs");
        other.end();
        // Gone without its clean-up: the next sweep takes its folder.
        EXPECT_TRUE(fs::exists(other.folder));
        EXPECT_EQ(qeMFsweepTempDir(tmp.c_str()), 0);
        EXPECT_FALSE(fs::exists(other.folder));
    }
    EXPECT_EQ(readFile(mine + "0pic.bmp"), "mine");
    // Gone from under it: made again.
    fs::remove_all(mine);
    std::string again;
    ASSERT_EQ(qeMFmakeOwnTempDir(&again), 0);
    EXPECT_TRUE(fs::is_directory(again));
    // Its own end leaves "tmp/" as it found it.
    qeMFreleaseOwnTempDir();
    EXPECT_TRUE(fs::is_empty(tmp));
}

// What no live process holds goes; a link goes as the link it is.
TEST_F(TempFiles, ASweepTakesWhatNoLiveProcessHolds) {
    const std::string tmp = dir.file("tmp/");
    const std::string outside = writeFile(dir.file("outside/keep"), "keep");
    writeFile(tmp + "loose.bmp", "x");
    writeFile(tmp + "nolock/a.bmp", "x");    // a folder without its lock file
    writeFile(tmp + "99999999.lock", "");    // a lock file nobody holds, without its folder
    writeFile(tmp + "88888888.lock", "");    // one nobody holds, with its folder
    writeFile(tmp + "88888888/deep/b.bmp", "x");
    fs::create_directory_symlink(dir.file("outside"), tmp + "link");
    // A running process's: its lock held.
    writeFile(tmp + "live/c.bmp", "x");
    const int held = open((tmp + "live.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    EXPECT_EQ(inChild([&] { return qeMFsweepTempDir(tmp.c_str()) == 0 ? 0 : 1; }), 0);
    std::set<std::string> left;
    for (const auto &e : fs::directory_iterator(tmp))
        left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"live", "live.lock"}));
    EXPECT_EQ(readFile(tmp + "live/c.bmp"), "x");
    EXPECT_EQ(readFile(outside), "keep");
    close(held);
    EXPECT_EQ(qeMFsweepTempDir(tmp.c_str()), 0);
    EXPECT_TRUE(fs::is_empty(tmp));
    EXPECT_EQ(qeMFsweepTempDir("relative/tmp/"), -1);
    EXPECT_EQ(qeMFsweepTempDir(dir.file("none").c_str()), -1);
}
