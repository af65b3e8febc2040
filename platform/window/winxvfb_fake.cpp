// An X server of a test's own: see winxvfb_fake.h.
#include "winxvfb_fake.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <chrono>
#include <ostream>
#include <sstream>
#include <thread>

// Runs an X server and a window manager as child processes and finds where windows stand on the
// screen. Both are spawned with their output dropped and then waited for: the server until it
// writes its display number to a pipe, the window manager until a probe window has a parent other
// than the root. Callers hold the process ids, with 0 for none, and qeXvfbStop ends either.
// DISPLAY must name a running server before the window manager is started.
extern char **environ;

namespace {

bool onPath(const std::string &program) {
    const char *path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    // An unset PATH is read as empty and finds nothing; empty entries are passed over.
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

// Whether the window is in a frame of a window manager's (its parent is
// not the root).
bool framed(Display *x, Window w) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    // A window that cannot be read counts as unframed, so the wait for a frame goes on.
    if (!XQueryTree(x, w, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    return parent != root;
}

} // namespace

bool qeXvfbUsable() {
    return onPath("Xvfb") && onPath("xdotool");
}

pid_t qeXvfbSpawnQuietly(std::vector<std::string> args, char **envp, int unused) {
    std::vector<char *> argv;
    // These pointers reach into args, which is this function's own copy and lives until the spawn
    // is done.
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

pid_t qeXvfbStart(std::string *display, const char *screen) {
    // Xvfb writes the number of the display it took to the descriptor given
    // once it listens, so parallel tests never race for one.
    int fds[2];
    if (pipe(fds) != 0) return 0;
    pid_t server = qeXvfbSpawnQuietly({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen",
                                       "0", std::string(screen) + "x24", "-nolisten", "tcp"},
                                      environ, fds[0]);
    // With this copy of the write end closed, a server that dies ends the pipe, and read returns 0
    // instead of poll waiting out its 10 s.
    close(fds[1]);
    std::string number;
    pollfd pfd{fds[0], POLLIN, 0};
    char c = 0;
    // Reads byte by byte up to the line end: "99\n" gives "99", and *display becomes ":99".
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
    // The wait after the signal reaps the child, so that no zombie stays behind.
    if (server) kill(server, SIGTERM), waitpid(server, nullptr, 0);
}

pid_t qeXvfbStartWindowManager() {
    if (!onPath("openbox")) return 0;
    Display *x = XOpenDisplay(nullptr);
    if (!x) return 0;
    pid_t wm = qeXvfbSpawnQuietly({"openbox"}, environ);
    // A window shown while the window manager starts may be left unframed
    // (and unshown) for good: a probe is shown again until it is framed.
    const Window probe =
        XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 10, 10, 0, 0, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool ready = false;
    while (wm && !ready && std::chrono::steady_clock::now() < end) {
        XMapWindow(x, probe);
        XSync(x, False);
        // Looks 20 times, 10 ms apart, so each showing gets about 200 ms. The probe is then
        // unmapped, because mapping a window that is already mapped does nothing.
        for (int i = 0; i < 20 && !ready; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ready = framed(x, probe);
        }
        if (!ready) XUnmapWindow(x, probe);
    }
    XDestroyWindow(x, probe);
    XCloseDisplay(x);
    if (!ready) {
        qeXvfbStop(wm);
        return 0;
    }
    return wm;
}

QeXvfbRect qeXvfbFrameOf(_XDisplay *x, unsigned long window) {
    Window w = window, root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    // Climbs a parent at a time until the parent is the root, freeing each query's list of
    // children on the way. The root itself has parent 0, which ends the climb and gives zeros.
    while (w && XQueryTree(x, w, &root, &parent, &children, &count) && parent != root) {
        if (children) XFree(children);
        children = nullptr;
        w = parent;
    }
    if (children) XFree(children);
    XWindowAttributes a{};
    if (!w || !XGetWindowAttributes(x, w, &a)) return QeXvfbRect{};
    // X gives the size without the border, so both sides are added: x 10, width 100 and border 1
    // make right 112.
    return QeXvfbRect{a.x, a.y, a.x + a.width + 2 * a.border_width,
                      a.y + a.height + 2 * a.border_width};
}

std::ostream &operator<<(std::ostream &out, const QeXvfbRect &r) {
    return out << r.left << "," << r.top << " to " << r.right << "," << r.bottom;
}
