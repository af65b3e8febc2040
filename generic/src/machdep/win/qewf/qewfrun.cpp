// qewfrun.cpp: programs over posix_spawn and waitpid.
#include "qewfrun.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

// Spawns the program with this process's environment, changing folder in the child only, then
// waits for it and turns its wait status into an exit code.
extern char **environ;

int qeWFrunProgram(void *, const char *const *argv, const char *directory, int, unsigned long *exitCode) {
    if (!argv || !argv[0]) return EINVAL;
    posix_spawn_file_actions_t actions;
    if (int e = posix_spawn_file_actions_init(&actions); e != 0) return e;
    int error = directory ? posix_spawn_file_actions_addchdir_np(&actions, directory) : 0;
    pid_t pid = -1;
    if (error == 0)
        error = posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char *const *>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return error;
    int status = 0;
    // A signal can interrupt the wait while the child still runs, so EINTR waits again.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return errno;
    // A child killed by signal 9 gives 137.
    if (exitCode)
        *exitCode = WIFEXITED(status) ? static_cast<unsigned long>(WEXITSTATUS(status))
                                      : 128ul + static_cast<unsigned long>(WTERMSIG(status));
    return 0;
}
