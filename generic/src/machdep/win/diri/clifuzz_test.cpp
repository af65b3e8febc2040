// Replays the committed seeds of the shared-world client's fuzzer (server
// streams after the login: objects from files in and outside the world's
// folder, control codes, redirects, broken packets) through its entry in the
// normal build, under this build's sanitizers; and checks that a run of it
// leaves nothing behind.
#include "fuzzseeds.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char **environ;

namespace {

TEST(ClientFuzz, SeedsReplayCleanly) {
    qeReplayFuzzSeeds(QE_FUZZ_CORPUS);
}

// The replay in a process of its own whose TMPDIR is an empty folder: the
// entry makes its folders there, and they are gone when the process ends.
TEST(ClientFuzz, ARunLeavesNothingInTheTemporaryFolder) {
    const char *tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/clifuzz-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);

    char self[PATH_MAX] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    std::vector<std::string> args = {self, "--gtest_filter=ClientFuzz.SeedsReplayCleanly"};
    std::vector<std::string> vars = {"TMPDIR=" + folder};
    for (char **e = environ; *e; ++e)
        if (std::string(*e).rfind("TMPDIR=", 0) != 0) vars.push_back(*e);
    std::vector<char *> argv, envp;
    for (std::string &a : args)
        argv.push_back(a.data());
    for (std::string &v : vars)
        envp.push_back(v.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, self, &quiet, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&quiet);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the replay failed";

    alignas(inotify_event) char events[4096];
    const ssize_t n = read(watch, events, sizeof events);
    close(watch);
    EXPECT_GT(n, 0) << "the run made nothing in TMPDIR: its folder went elsewhere";
    std::vector<std::string> left;
    for (const auto &e : std::filesystem::directory_iterator(folder))
        left.push_back(e.path().filename().string());
    EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
    std::filesystem::remove_all(folder);
}

} // namespace
