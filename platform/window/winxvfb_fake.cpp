// An X server of a test's own: see winxvfb_fake.h.
#include "winxvfb_fake.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>

extern char **environ;

namespace {

bool onPath(const std::string &program) {
    const char *path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

} // namespace

bool qeXvfbUsable() {
    return onPath("Xvfb") && onPath("xdotool");
}

pid_t qeXvfbSpawnQuietly(std::vector<std::string> args, char **envp, int unused) {
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (unused >= 0) posix_spawn_file_actions_addclose(&actions, unused);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

pid_t qeXvfbStart(std::string *display) {
    // Xvfb writes the number of the display it took to the descriptor given
    // once it listens, so parallel tests never race for one.
    int fds[2];
    if (pipe(fds) != 0) return 0;
    pid_t server = qeXvfbSpawnQuietly({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen",
                                       "0", "1024x768x24", "-nolisten", "tcp"},
                                      environ, fds[0]);
    close(fds[1]);
    std::string number;
    pollfd pfd{fds[0], POLLIN, 0};
    char c = 0;
    while (server && poll(&pfd, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty()) {
        qeXvfbStop(server);
        return 0;
    }
    *display = ":" + number;
    return server;
}

void qeXvfbStop(pid_t server) {
    if (server) kill(server, SIGTERM), waitpid(server, nullptr, 0);
}
