// Tests of the vrhost program as a user runs it: its help, its errors, and a
// whole run of the plug-in on a world file and on an http URL.
#include "codec.h"
#include "diriserver_fake.h"
#include "httpserver_fake.h"
#include "imagefixture_fake.h"
#include "modfixture_fake.h"
#include "soundfixture_fake.h"
#include "tempdir_fake.h"
#include "unlha_fake.h"
#include "winxvfb_fake.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <spawn.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

extern char **environ;

namespace {

// What one run of the program gave.
struct HostRun {
    int status = -1; // exit status, -1 when it did not exit normally
    std::string out; // standard output
    std::string err; // standard error
    long peakKb = 0; // its peak resident memory, in KiB
    std::vector<std::string> errLines() const {
        std::vector<std::string> lines;
        std::stringstream s(err);
        for (std::string l; std::getline(s, l);)
            lines.push_back(l);
        return lines;
    }
};

std::string readAll(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Waits at most limit seconds (0: for ever) for the process to end, and takes
// what it used; false when it still runs.
bool waitFor(pid_t pid, double limit, int *status, rusage *used = nullptr) {
    rusage ignored{};
    if (!used) used = &ignored;
    if (limit <= 0) return wait4(pid, status, 0, used) == pid;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    while (wait4(pid, status, WNOHANG, used) != pid) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A run of the program going on: its process and where its output goes.
struct HostProcess {
    pid_t pid = 0;   // 0 when it could not be started
    std::string out; // file of its standard output
    std::string err; // file of its standard error

    HostProcess() = default;
    HostProcess(HostProcess &&o) noexcept
        : pid(std::exchange(o.pid, 0)), out(std::move(o.out)), err(std::move(o.err)) {}
    HostProcess(const HostProcess &) = delete;
    // A test that gave up on the run leaves no process behind.
    ~HostProcess() {
        if (pid) finish(0.001);
    }

    // Waits for the end; with a limit (seconds) a run still going then is
    // killed and counts as not exited (status -1).
    HostRun finish(double limit = 0) {
        HostRun r;
        if (pid) {
            int status = 0;
            rusage used{};
            if (waitFor(pid, limit, &status, &used)) {
                r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                r.peakKb = used.ru_maxrss;
            } else
                kill(pid, SIGKILL), waitpid(pid, &status, 0);
            pid = 0;
        }
        r.out = readAll(out);
        r.err = readAll(err);
        unlink(out.c_str());
        unlink(err.c_str());
        return r;
    }
    // What the program printed so far.
    std::string outSoFar() const { return readAll(out); }
};

// Starts the program with args, its environment ours with the settings of env
// ("NAME=value") in place of ours.
HostProcess startProgram(const char *program, std::vector<std::string> args,
                         const std::vector<std::string> &env = {});

// A runtime folder for the programs the tests start, where the session has
// none: without one the sound library's client makes a folder in /tmp for
// each process and leaves it there.
const std::string &runtimeFolder();

HostProcess startHost(std::vector<std::string> args, const std::vector<std::string> &env = {}) {
    return startProgram(VRHOST_PROGRAM, std::move(args), env);
}

HostProcess startProgram(const char *program, std::vector<std::string> args,
                         const std::vector<std::string> &env) {
    std::string tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    HostProcess p;
    p.out = tmp + "/vrhost-test-out-XXXXXX";
    p.err = tmp + "/vrhost-test-err-XXXXXX";
    close(mkstemp(p.out.data()));
    close(mkstemp(p.err.data()));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, p.out.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, 2, p.err.c_str(), O_WRONLY | O_TRUNC, 0);
    args.insert(args.begin(), program);
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> vars(env);
    const bool runtimeGiven = std::getenv("XDG_RUNTIME_DIR") ||
                              std::any_of(env.begin(), env.end(), [](const std::string &v) {
                                  return v.rfind("XDG_RUNTIME_DIR=", 0) == 0;
                              });
    if (!runtimeGiven) vars.push_back("XDG_RUNTIME_DIR=" + runtimeFolder());
    for (char **e = environ; *e; ++e) {
        std::string v = *e;
        bool replaced = false;
        for (const std::string &own : env)
            replaced = replaced || v.substr(0, v.find('=') + 1) == own.substr(0, own.find('=') + 1);
        if (!replaced) vars.push_back(v);
    }
    std::vector<char *> envp;
    for (std::string &v : vars)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    if (posix_spawn(&p.pid, program, &actions, nullptr, argv.data(), envp.data()) != 0)
        p.pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return p;
}

// A folder of the host's own for the user's configuration: its key store
// switches the bars beside the view off (so pictures hold the 3-D view
// alone), or is empty (the defaults: the bars shown). Removed at the end.
struct ConfigFolder {
    std::string path; // the folder, for XDG_CONFIG_HOME
    explicit ConfigFolder(bool barsOff) {
        const char *tmp = std::getenv("TMPDIR");
        path = std::string(tmp ? tmp : "/tmp") + "/vrhost-test-config-XXXXXX";
        if (!mkdtemp(path.data())) return;
        if (!barsOff) return;
        std::filesystem::create_directories(path + "/vereze-rerudez");
        std::ofstream(path + "/vereze-rerudez/registry")
            << "[Software\\Dazu\\Vereze Rerudez\\Options]\n"
               "ShowUrlBar\t1\t6E6F0000\n"
               "ShowToolBar\t1\t6E6F0000\n"
               "ShowNaviBar\t1\t6E6F0000\n";
    }
    ~ConfigFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string setting() const { return "XDG_CONFIG_HOME=" + path; }
};

const std::string &runtimeFolder() {
    static const ConfigFolder folder(false);
    return folder.path;
}

// The environment of a run: unless env names a configuration folder, one
// with the bars beside the view switched off.
std::vector<std::string> hostEnv(std::vector<std::string> env) {
    static const ConfigFolder barsOff(true);
    bool ownConfig = false;
    for (const std::string &e : env)
        ownConfig = ownConfig || e.rfind("XDG_CONFIG_HOME=", 0) == 0;
    if (!ownConfig) env.push_back(barsOff.setting());
    return env;
}

// Runs the program to its end (see hostEnv for the bars).
HostRun runHost(std::vector<std::string> args, std::vector<std::string> env = {}) {
    return startHost(std::move(args), hostEnv(std::move(env))).finish();
}

int count(const std::string &text, const std::string &part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

const std::string helloWorld = QE_SOURCE_DIR "/examples/hello.wrl";

TEST(Vrhost, HelpListsTheOptions) {
    HostRun r = runHost({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char *option :
         {"usage: vrhost [options] FILE-or-URL", "--headless", "--size WxH", "--ticks N",
          "--snapshot FILE", "--no-java", "--input FILE", "--help"})
        EXPECT_TRUE(has(r.out, option)) << option;
    EXPECT_EQ(r.err, "");
}

TEST(Vrhost, AWrongCommandLineIsOneLineAndStatus2) {
    struct Case {
        std::vector<std::string> args; // the command line
        const char *reason;            // a part of the one line
    } cases[] = {
        {{}, "no world given"},
        {{"--size", "10", "w.wrl"}, "bad --size '10'"},
        {{"--size", "0x5", "w.wrl"}, "bad --size '0x5'"},
        {{"--ticks", "-1", "w.wrl"}, "bad --ticks '-1'"},
        {{"--ticks", "2x", "w.wrl"}, "bad --ticks '2x'"},
        {{"w.wrl", "--ticks"}, "--ticks needs a value"},
        {{"--bogus", "w.wrl"}, "unknown option '--bogus'"},
        {{"a.wrl", "b.wrl"}, "more than one world"},
    };
    for (const Case &c : cases) {
        HostRun r = runHost(c.args);
        EXPECT_EQ(r.status, 2) << c.reason;
        ASSERT_EQ(r.errLines().size(), 1u) << r.err;
        EXPECT_TRUE(has(r.err, c.reason)) << r.err;
    }
}

TEST(Vrhost, AMissingFileIsOneLineAndFailure) {
    HostRun r = runHost({"--headless", "no-such-world.wrl"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.errLines(),
              std::vector<std::string>{
                  "vrhost: cannot open 'no-such-world.wrl': No such file or directory"});
    EXPECT_FALSE(has(r.out, "plug-in"));
}

TEST(Vrhost, RunsTheWorldThroughThePluginAndEndsCleanly) {
    HostRun r =
        runHost({"--headless", "--no-java", "--size", "320x240", "--ticks", "3", helloWorld});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string url = "file://" + helloWorld;
    for (const std::string &line :
         {std::string("vrhost: Java is off (--no-java)"), std::string("vrhost: plug-in "),
          std::string("libnpvereze.so"),
          std::string("vrhost: instance created (full page), window 320x240"),
          "vrhost: streamed " + url + " as " + helloWorld, std::string("vrhost: ran 3 ticks"),
          std::string("vrhost: instance destroyed, plug-in unloaded")})
        EXPECT_TRUE(has(r.out, line)) << line << "\n" << r.out;
    EXPECT_FALSE(has(r.out, "Java classes")) << r.out;
    EXPECT_TRUE(has(r.err, "Loading " + url)) << r.err; // the plug-in's own log line
}

// The same run on a Java virtual machine: the plug-in's workers are its
// threads. (Under the sanitizers the machine needs options of its own: it
// handles SIGSEGV itself, and the leak checker cannot walk its memory.)
TEST(Vrhost, StartsAJavaVirtualMachineForThePlugin) {
    HostRun r = runHost({"--headless", "--ticks", "3", helloWorld},
                        {"ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1:detect_leaks=0"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "vrhost: Java virtual machine ")) << r.out;
    EXPECT_TRUE(has(r.out, " started in ")) << r.out;
    EXPECT_TRUE(has(r.out, "vrhost: the plug-in registered its Java classes")) << r.out;
    EXPECT_TRUE(has(r.out, "vrhost: instance destroyed, plug-in unloaded")) << r.out;
    EXPECT_TRUE(has(r.err, "Loading file://" + helloWorld)) << r.err;
}

TEST(Vrhost, FetchesAnHttpWorldAndRemovesTheDownload) {
    LoopbackHttpServer server(HttpPages{{"/hello.wrl", readAll(helloWorld)}});
    std::string url = server.url("/hello.wrl");
    HostRun r = runHost({"--headless", "--no-java", "--ticks", "2", url});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    size_t at = r.out.find("vrhost: streamed " + url + " as ");
    ASSERT_NE(at, std::string::npos) << r.out;
    std::string rest = r.out.substr(at + std::string("vrhost: streamed " + url + " as ").size());
    std::string file = rest.substr(0, rest.find('\n'));
    EXPECT_TRUE(has(file, "vrhost-")) << file;
    EXPECT_NE(access(file.c_str(), F_OK), 0) << file << " is left behind";
    EXPECT_TRUE(has(r.err, "Loading " + url)) << r.err;
    EXPECT_GE(server.served.load(), 1);
}

// The window is there before the world comes: the plug-in tells that the
// world could not be loaded and why, and the host's one line says why. (The
// sound device's line may come after it: the device is looked for beside the
// load, and a loaded machine finishes the look late.)
TEST(Vrhost, AnUnreachableUrlIsOneLineAndFailure) {
    std::string url = "http://127.0.0.1:" + std::to_string(unusedLoopbackPort()) + "/w.wrl";
    HostRun r = runHost({"--headless", "--no-java", url});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(count(r.err, "vrhost: "), 1) << r.err;
    for (const std::string &line : r.errLines()) {
        if (line.rfind("vrhost: ", 0) == 0) {
            EXPECT_EQ(line.rfind("vrhost: cannot fetch '" + url + "': ", 0), 0u) << r.err;
        }
    }
    EXPECT_EQ(count(r.err, "Can not load '" + url + "': "), 1) << r.err; // with why
}

// The picture of hello.wrl: its blue box in the middle of a black view. The
// ticks count from the end of the load: even none show the whole world.
TEST(Vrhost, ASnapshotAfterTheLoadIsTheWholeViewAsABmp) {
    std::string tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    std::string bmp = tmp + "/vrhost-snapshot-" + std::to_string(getpid()) + ".bmp";
    HostRun r = runHost({"--headless", "--no-java", "--size", "320x240", "--ticks", "0",
                         "--snapshot", bmp, helloWorld});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "vrhost: world loaded in ")) << r.out;
    EXPECT_TRUE(has(r.out, "vrhost: snapshot written to " + bmp)) << r.out;
    std::string data = readAll(bmp);
    unlink(bmp.c_str());
    ASSERT_EQ(data.size(), 54u + 320u * 3u * 240u);
    EXPECT_EQ(data.substr(0, 2), "BM");
    auto pixel = [&](int x, int y) { // rows bottom up, blue green red
        size_t i = 54 + size_t(239 - y) * 960 + size_t(x) * 3;
        return std::vector<int>{uint8_t(data[i + 2]), uint8_t(data[i + 1]), uint8_t(data[i])};
    };
    std::vector<int> middle = pixel(160, 120), corner = pixel(2, 2);
    EXPECT_GT(middle[2], middle[0]) << "the box is blue";
    EXPECT_GT(middle[2], corner[2]) << "on a darker sky";
}

TEST(Vrhost, ASnapshotThatCannotBeWrittenFailsTheRun) {
    HostRun r = runHost({"--headless", "--no-java", "--ticks", "1", "--snapshot",
                         "/no-such-folder/out.bmp", helloWorld});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.out, "vrhost: ran 1 ticks")) << r.out;
    EXPECT_TRUE(has(r.err, "vrhost: cannot write the snapshot '/no-such-folder/out.bmp'")) << r.err;
}

// The world keywords of both dialects reach the picture: the sky of a VRML
// 1.0 Info and of a VRML 2.0 WorldInfo string is blue around a red box, and
// what a world gives that cannot be used is only reported.
TEST(Vrhost, WorldKeywordsColourTheSkyOfBothDialects) {
    const struct {
        const char *name;  // the fixture
        const char *text;  // its file
        const char *error; // a line standard error shows
    } worlds[] = {
        {"info10.wrl",
         "#VRML V1.0 ascii\n"
         "Separator {\n"
         "  DEF BackgroundColor Info { string \"0 0 1\" }\n"
         "  DEF ArmLength Info { string \"x\" }\n"
         "  Material { diffuseColor 0 0 0 emissiveColor 1 0 0 }\n"
         "  Cube { width 4 height 4 depth 4 }\n"
         "}\n",
         "Can not read a number from 'x'."},
        {"info20.wrl",
         "#VRML V2.0 utf8\n"
         "WorldInfo { info [ \"BackgroundColor: 0 0 1\" ] }\n"
         "PROTO Dazu_WorldInfo [ field SFString tzDranel \"localhost 9000\"\n"
         "  eventIn SFBool ping ] { }\n"
         "Shape {\n"
         "  appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } "
         "}\n"
         "  geometry Box { size 4 4 4 }\n"
         "}\n",
         "Dazu_WorldInfo: eventIn 'ping' is not supported."},
    };
    std::string tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    for (const auto &w : worlds) {
        SCOPED_TRACE(w.name);
        const std::string base = tmp + "/vrhost-" + std::to_string(getpid()) + "-" + w.name;
        const std::string file = base, bmp = base + ".bmp";
        std::ofstream(file, std::ios::binary) << w.text;
        HostRun r = runHost({"--headless", "--no-java", "--size", "160x120", "--ticks", "50",
                             "--snapshot", bmp, file});
        std::string data = readAll(bmp);
        unlink(file.c_str());
        unlink(bmp.c_str());
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(has(r.err, w.error)) << r.err;
        EXPECT_FALSE(has(r.err, "the node is skipped")) << r.err;
        ASSERT_EQ(data.size(), 54u + 160u * 3u * 120u);
        auto pixel = [&](int x, int y) { // rows bottom up, blue green red
            size_t i = 54 + size_t(119 - y) * 480 + size_t(x) * 3;
            return std::vector<int>{uint8_t(data[i + 2]), uint8_t(data[i + 1]), uint8_t(data[i])};
        };
        std::vector<int> corner = pixel(2, 2), middle = pixel(80, 60);
        EXPECT_GT(corner[2], 200) << "a blue sky";
        EXPECT_LT(corner[0], 60);
        EXPECT_GT(middle[0], 80) << "a red box";
        EXPECT_GT(middle[0], 3 * middle[1]);
        EXPECT_GT(middle[0], 3 * middle[2]);
    }
}

TEST(Vrhost, AScreenThatIsNotThereFallsBackToHeadlessInOneLine) {
    HostRun r =
        runHost({"--no-java", "--ticks", "2", helloWorld}, {"DISPLAY=", "SDL_VIDEODRIVER=x11"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> ours; // the plug-in's own log lines go to standard error too
    for (const std::string &line : r.errLines())
        if (line.rfind("vrhost:", 0) == 0) ours.push_back(line);
    ASSERT_EQ(ours.size(), 1u) << r.err;
    EXPECT_TRUE(has(ours[0], "vrhost: no window on the screen (")) << r.err;
    EXPECT_TRUE(has(ours[0], "); running headless")) << r.err;
    EXPECT_TRUE(has(r.out, "window 640x480 headless")) << r.out;
    EXPECT_TRUE(has(r.out, "vrhost: ran 2 ticks")) << r.out;
}

// Polls until cond holds or limit seconds pass; whether it held.
template <class Cond> bool eventually(double limit, Cond cond) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What the sanitizers print when they find something.
bool sanitizerReport(const std::string &err) {
    return has(err, "Sanitizer") || has(err, "runtime error:");
}

// How long a run may take to end once asked: long enough that only a hang
// fails. Under the sanitizers on a machine busy with other builds the leak
// check at the exit alone has taken more than five seconds; the time a run
// took to end is recorded with the test (secondsToEnd).
const double endLimit = 30.0;

// A run asked to end (why: the line that says by what) that ended cleanly.
void expectCleanEnd(const HostRun &r, const std::string &why) {
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "vrhost: " + why)) << r.out;
    EXPECT_TRUE(has(r.out, "vrhost: instance destroyed, plug-in unloaded")) << r.out;
    EXPECT_FALSE(sanitizerReport(r.err)) << r.err;
}

// A world with a Sound runs with the sound engine started and stopped; with
// no output device at all the plug-in says so in one line and runs on silent.
TEST(Vrhost, ASoundWorldRunsWithAndWithoutASoundDevice) {
    const std::string world = QE_SOURCE_DIR "/examples/sound.wrl";
    const std::vector<std::string> args = {"--headless", "--no-java", "--ticks", "25", world};
    HostRun r = runHost(args, {"SDL_AUDIODRIVER=dummy"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "vrhost: ran 25 ticks")) << r.out;
    EXPECT_FALSE(has(r.err, "No sound can be played")) << r.err;
    EXPECT_FALSE(sanitizerReport(r.err)) << r.err;
    HostRun silent = runHost(args, {"SDL_AUDIODRIVER=nosuch"});
    ASSERT_EQ(silent.status, 0) << silent.out << silent.err;
    int lines = 0;
    for (const std::string &line : silent.errLines())
        lines += line.rfind("No sound can be played: ", 0) == 0;
    EXPECT_EQ(lines, 1) << silent.err;
    EXPECT_TRUE(has(silent.out, "vrhost: ran 25 ticks")) << silent.out;
    EXPECT_FALSE(sanitizerReport(silent.err)) << silent.err;
}

TEST(Vrhost, SigintEndsAHeadlessRunCleanly) {
    HostProcess p = startHost({"--headless", "--no-java", "--ticks", "100000", helloWorld});
    ASSERT_TRUE(eventually(30, [&] { return has(p.outSoFar(), "world loaded"); }));
    kill(p.pid, SIGINT);
    expectCleanEnd(p.finish(endLimit), "stopped by SIGINT");
}

// ---- worlds from the network, stops during the load ----

// A fresh folder, removed with everything in it afterwards.
struct TempFolder {
    std::string path;
    TempFolder() {
        std::string tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
        path = tmp + "/vrhost-folder-XXXXXX";
        if (!mkdtemp(path.data())) path.clear();
    }
    ~TempFolder() {
        if (!path.empty()) std::filesystem::remove_all(path);
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (auto &e : std::filesystem::directory_iterator(path))
            names.push_back(e.path().filename().string());
        return names;
    }
};

// Seconds from the world's load to the end of its instance, -1 when it never
// loads. The run is over once the instance is gone; the leak check at the
// exit that follows takes its own time on a busy machine.
double secondsFromLoadToEnd(HostProcess &p) {
    if (!eventually(60, [&] { return has(p.outSoFar(), "vrhost: world loaded"); })) return -1;
    const auto loaded = std::chrono::steady_clock::now();
    eventually(30, [&] { return has(p.outSoFar(), "instance destroyed"); });
    return secondsSince(loaded);
}

// A texture that the server does not have: the plug-in's loader waits for it
// while the host, which paints the view, must deliver the failure. The
// texture is left out, every shape that names it asks once in all, and the
// run ends on time, leaving nothing in its temporary folder.
TEST(VrhostHttp, AMissingTextureIsLeftOutAndTheRunEndsOnTime) {
    const std::string shape = "Shape { appearance Appearance { texture ImageTexture { url "
                              "\"missing.jpg\" } } geometry Box { } }\n";
    LoopbackHttpServer server(HttpPages{{"/w.wrl", "#VRML V2.0 utf8\n" + shape + shape}});
    TempFolder tmp;
    ASSERT_FALSE(tmp.path.empty());
    const int ticks = 10;
    HostProcess p = startHost(
        {"--headless", "--no-java", "--ticks", std::to_string(ticks), server.url("/w.wrl")},
        {"TMPDIR=" + tmp.path});
    const double afterLoad = secondsFromLoadToEnd(p);
    ASSERT_GE(afterLoad, 0) << p.outSoFar();
    HostRun r = p.finish(endLimit);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_LT(afterLoad, ticks * 0.02 + 2) << r.out;
    EXPECT_TRUE(has(r.out, "vrhost: ran 10 ticks")) << r.out;
    EXPECT_EQ(count(r.out, "cannot fetch '" + server.url("/missing.jpg") + "'"), 1) << r.out;
    EXPECT_EQ(server.served.load(), 2);
    EXPECT_EQ(tmp.entries(), std::vector<std::string>{}) << "left in TMPDIR";
    EXPECT_FALSE(sanitizerReport(r.err)) << r.err;
}

// Watches files for being opened or read.
struct OpenWatch {
    int fd = inotify_init1(IN_NONBLOCK);
    ~OpenWatch() { close(fd); }
    bool add(const std::string &file) {
        return inotify_add_watch(fd, file.c_str(), IN_OPEN | IN_ACCESS) >= 0;
    }
    // True when a watched file was opened or read since.
    bool touched() const {
        alignas(inotify_event) char events[4096];
        return read(fd, events, sizeof events) > 0;
    }
};

// A world from the network that names the user's files gets none of them; the
// same world opened from a local file reads them as before.
TEST(VrhostHttp, AWorldFromTheNetworkReadsNoLocalFile) {
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string inlined = folder.path + "/marker.wrl", image = folder.path + "/marker.jpg";
    std::ofstream(inlined) << "#VRML V2.0 utf8\nShape { geometry Sphere { } }\n";
    std::ofstream(image) << "not a picture\n";
    const std::string world =
        "#VRML V2.0 utf8\nInline { url \"file://" + inlined +
        "\" }\nShape { appearance Appearance { texture ImageTexture { url \"file://" + image +
        "\" } } geometry Box { } }\n";
    const std::string local = folder.path + "/w.wrl";
    std::ofstream(local) << world;
    LoopbackHttpServer server(HttpPages{{"/w.wrl", world}});
    struct Case {
        std::string url; // where the world comes from
        bool reads;      // its local files are read
    } cases[] = {{server.url("/w.wrl"), false}, {local, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        OpenWatch watch;
        ASSERT_TRUE(watch.add(inlined) && watch.add(image));
        HostRun r = runHost({"--headless", "--no-java", "--ticks", "5", c.url});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(watch.touched(), c.reads);
        EXPECT_EQ(has(r.err, "may not read local files"), !c.reads) << r.err;
        EXPECT_FALSE(sanitizerReport(r.err)) << r.err;
    }
}

// An Inline whose URL is a megabyte long: the box that says it cannot be
// fetched is laid out within the screen, so the run stays small and quick,
// and the whole URL is written out. The Inline brings no shape: the run
// fails for that alone.
TEST(VrhostLongText, AMegabyteUrlMakesABoxWithinTheScreen) {
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string url = "http://127.0.0.1:1/" + std::string(1 << 20, 'x') + ".wrl";
    const std::string world = folder.path + "/w.wrl";
    std::ofstream(world) << "#VRML V2.0 utf8\nInline { url \"" << url << "\" }\n";
    HostRun r =
        startHost({"--headless", "--no-java", "--ticks", "20", world}, hostEnv({})).finish(120);
    ASSERT_EQ(r.status, 1) << r.out << r.err.substr(0, 2000);
    EXPECT_TRUE(has(r.err, "vrhost: the world has no shape that could be built")) << r.err;
    EXPECT_TRUE(has(r.out, "vrhost: ran 20 ticks")) << r.out;
    EXPECT_LT(r.peakKb, 400 * 1024);
    EXPECT_TRUE(has(r.err, url)) << "the whole URL is written";
    EXPECT_FALSE(sanitizerReport(r.err)) << r.err.substr(0, 2000);
}

// A world that takes long to build: many shapes in one group.
std::string slowWorld(int shapes) {
    std::string w = "#VRML V2.0 utf8\nGroup { children [\n";
    for (int i = 0; i < shapes; ++i)
        w += "Transform { translation " + std::to_string(i) +
             " 0 0 children Shape { geometry Box { } } }\n";
    return w + "] }\n";
}

// Stopped while the plug-in still builds the world: the loader hears the
// stop between two nodes, the instance goes with its thread joined, and the
// run ends cleanly and at once.
TEST(VrhostStop, ASigintDuringTheLoadEndsTheLoaderAndTheRun) {
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string world = folder.path + "/slow.wrl";
    std::ofstream(world) << slowWorld(40000);
    HostProcess p = startHost({"--headless", "--no-java", "--ticks", "10", world});
    ASSERT_TRUE(eventually(60, [&] { return has(readAll(p.err), "Loading file://"); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_FALSE(has(p.outSoFar(), "world loaded")) << "the world loaded before the stop";
    const auto asked = std::chrono::steady_clock::now();
    kill(p.pid, SIGINT);
    eventually(30, [&] { return has(p.outSoFar(), "instance destroyed"); });
    const double toEnd = secondsSince(asked);
    HostRun r = p.finish(endLimit);
    expectCleanEnd(r, "stopped by SIGINT");
    EXPECT_LT(toEnd, 5.0) << r.out; // without the stop: the 10 s join bound, then a crash
    EXPECT_FALSE(has(r.err, "did not end")) << r.err;
    EXPECT_FALSE(has(r.err, "still runs")) << r.err;
}

// ---- scripted input ----

std::string tempName(const std::string &what) {
    std::string tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    return tmp + "/vrhost-" + what + "-" + std::to_string(getpid());
}

// Writes an input script; its name.
std::string script(const std::string &what, const std::string &lines) {
    std::string name = tempName(what) + ".in";
    std::ofstream(name) << lines;
    return name;
}

// Runs the program (see hostEnv for the bars) on the input lines, taking a
// snapshot every `every` ticks from tick `first` on, for at most `bound`
// ticks; each picture goes, as it is written, to seen, which answers whether
// the run has shown what it waits for; the run is then asked to end, as a
// person closing the window does. A loaded machine draws a frame only every
// few seconds: this waits for what the pictures show, not for a tick.
HostRun runUntilSeen(std::vector<std::string> args, const std::vector<std::string> &env,
                     std::string lines, int first, int every, int bound,
                     const std::function<bool(const std::string &bmp, int tick)> &seen) {
    const std::string base = tempName("until");
    const auto shot = [&](int tick) { return base + "-" + std::to_string(tick) + ".bmp"; };
    for (int t = first; t <= bound; t += every)
        lines += std::to_string(t) + " snapshot " + shot(t) + "\n";
    const std::string in = script("until", lines);
    args.insert(args.begin(), {"--ticks", std::to_string(bound), "--input", in});
    HostProcess p = startHost(std::move(args), hostEnv(env));
    for (int tick = first; p.pid && tick <= bound;) {
        if (has(p.outSoFar(), "snapshot written to " + shot(tick) + " at tick")) {
            const bool enough = seen(shot(tick), tick);
            tick += every;
            if (enough) {
                kill(p.pid, SIGTERM);
                break;
            }
            continue;
        }
        siginfo_t info{};
        if (waitid(P_PID, id_t(p.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid)
            break; // ended (or failed) before the picture
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    HostRun r = p.finish(120);
    unlink(in.c_str());
    for (int t = first; t <= bound; t += every)
        unlink(shot(t).c_str());
    return r;
}

// The share of a 160 x 120 BMP's pixels whose green stands out over red and blue.
double greenShare(const std::string &bmp) {
    std::string data = readAll(bmp);
    if (data.size() != 54u + 160u * 3u * 120u) return -1;
    int green = 0;
    for (size_t i = 54; i + 2 < data.size(); i += 3) {
        const int b = uint8_t(data[i]), g = uint8_t(data[i + 1]), r = uint8_t(data[i + 2]);
        green += g > 2 * r + 20 && g > 2 * b + 20;
    }
    return green / (160.0 * 120.0);
}

// ---- worlds as public sites write them ----

const std::string readerFixtures = QE_SOURCE_DIR "/generic/src/parser/fixtures/";

// The picture of a 160x120 view of a world after some ticks; empty when the
// run failed.
struct Picture {
    std::string data; // the BMP file
    std::string err;  // what the run printed on standard error
    int status = -1;  // its exit status
    // Red, green, blue at x, y (y down).
    std::vector<int> at(int x, int y) const {
        size_t i = 54 + size_t(119 - y) * 480 + size_t(x) * 3;
        if (i + 2 >= data.size()) return {0, 0, 0};
        return {uint8_t(data[i + 2]), uint8_t(data[i + 1]), uint8_t(data[i])};
    }
};

// The options a Java virtual machine needs under the sanitizers: it handles
// SIGSEGV itself, and the leak checker cannot walk its memory.
const std::vector<std::string> javaEnv = {
    "ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1:detect_leaks=0"};

Picture snapshot(const std::string &world, int ticks, bool java = false) {
    std::string tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    std::string bmp = tmp + "/vrhost-world-" + std::to_string(getpid()) + ".bmp";
    std::vector<std::string> args = {"--headless", "--size", "160x120", "--ticks",
                                     std::to_string(ticks), "--snapshot", bmp, world};
    if (!java) args.insert(args.begin(), "--no-java");
    HostRun r = runHost(args, java ? javaEnv : std::vector<std::string>{});
    Picture p{readAll(bmp), r.err, r.status};
    unlink(bmp.c_str());
    return p;
}

// The colour a pixel shows, by its strongest parts.
enum class Hue { dark, red, green, blue, yellow, grey };
Hue hueOf(const std::vector<int> &c) {
    const int r = c[0], g = c[1], b = c[2];
    if (r < 40 && g < 40 && b < 40) return Hue::dark;
    if (std::min({r, g, b}) > 100 && std::max({r, g, b}) - std::min({r, g, b}) < 30) return Hue::grey;
    if (r > 2 * b && g > 2 * b && r > g / 2 && g > r / 2) return Hue::yellow;
    if (r > 2 * g && r > 2 * b) return Hue::red;
    if (g > 2 * r && g > 2 * b) return Hue::green;
    if (b > 2 * r && b > g) return Hue::blue;
    return Hue::dark;
}

// Where a colour shows in a picture: how many pixels, and their mean column
// and row.
struct Area {
    int count = 0;
    double x = 0, y = 0;
};
Area areaOf(const Picture &p, Hue hue) {
    Area a;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            if (hueOf(p.at(x, y)) == hue) {
                ++a.count;
                a.x += x;
                a.y += y;
            }
    if (a.count) a.x /= a.count, a.y /= a.count;
    return a;
}

// Pictures of a 160x120 view taken every `every` ticks of one run of `ticks`
// (the first after the first tick), with what the run printed; input holds
// further lines of the run's input (mouse and keys). A machine
// under load draws fewer frames per tick and starts Java later, so a test of
// something that happens over time looks for the order of what it sees over
// a generous run, never at one tick.
struct Series {
    std::vector<Picture> pictures; // in the order taken
    HostRun run;                   // the run's status and output
};
Series snapshotSeries(const std::string &world, int ticks, int every, bool java = false,
                      const std::string &input = "") {
    std::string lines = input;
    std::vector<std::string> files;
    for (int t = 1; t <= ticks; t += every) {
        files.push_back(tempName("series" + std::to_string(t)) + ".bmp");
        lines += std::to_string(t) + " snapshot " + files.back() + "\n";
    }
    const std::string in = script("series", lines);
    std::vector<std::string> args = {"--headless", "--size", "160x120", "--ticks",
                                     std::to_string(ticks), "--input", in, world};
    if (!java) args.insert(args.begin(), "--no-java");
    Series s;
    s.run = runHost(args, java ? javaEnv : std::vector<std::string>{});
    unlink(in.c_str());
    for (const std::string &f : files) {
        s.pictures.push_back({readAll(f), s.run.err, s.run.status});
        unlink(f.c_str());
    }
    return s;
}

// The index of the first picture from `from` on for which `seen` holds;
// the pictures' count when none does.
template <class Seen> size_t firstFrom(const Series &s, size_t from, Seen seen) {
    while (from < s.pictures.size() && !seen(s.pictures[from]))
        ++from;
    return from;
}

// Each fixture is drawn with its shapes where the world puts them.
TEST(VrhostWorlds, FixturesShowTheirShapes) {
    const struct {
        const char *file; // the fixture
        int x, y;         // a pixel of a shape
        Hue hue;          // its colour
    } cases[] = {
        // Two nested instances of one PROTO: a green box left, a yellow right.
        {"proto-nested-children.wrl", 57, 60, Hue::green},
        {"proto-nested-children.wrl", 103, 60, Hue::yellow},
        // A sphere of radius 2 (radius 1 would end 15 pixels out).
        {"proto-is-geometry.wrl", 80 + 24, 60, Hue::blue},
        {"proto-is-geometry.wrl", 80, 60 - 24, Hue::blue},
        // The instance of a PROTO declared inside a Group: a red box.
        {"proto-in-node-body.wrl", 80, 60, Hue::red},
        // Unknown fields skipped, their nodes kept: a red box over a green bar.
        {"unknown-fields.wrl", 80, 44, Hue::red},
        {"unknown-fields.wrl", 80, 82, Hue::green},
        {"unknown-fields10.wrl", 80, 60, Hue::blue},
        // Texture coordinates spanning 40: the face set shows its red picture
        // repeated (it was once left plain grey), the box beside it.
        {"texcoord-range.wrl", 60, 60, Hue::red},
        {"texcoord-range.wrl", 120, 60, Hue::yellow},
        // PROTOs of a library file: a red box (a body using another PROTO of
        // the library) and a green ball (the library's default appearance).
        {"proto-extern.wrl", 50, 60, Hue::red},
        {"proto-extern.wrl", 110, 60, Hue::green},
    };
    std::map<std::string, Picture> pictures; // one run per fixture
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        if (!pictures.count(c.file)) pictures[c.file] = snapshot(readerFixtures + c.file, 2);
        const Picture &p = pictures[c.file];
        ASSERT_EQ(p.status, 0) << p.err;
        ASSERT_EQ(p.data.size(), 54u + 160u * 3u * 120u);
        EXPECT_EQ(hueOf(p.at(c.x, c.y)), c.hue);
        EXPECT_EQ(hueOf(p.at(2, 2)), Hue::dark) << "the sky";
    }
}

// A door turns about its hinge: the routed rotation stands the red bar
// upright on its left end (x 50, y 60 in the view), not on its middle.
TEST(VrhostWorlds, ARoutedRotationTurnsATransformAboutItsCentre) {
    const Series s = snapshotSeries(readerFixtures + "transform-centre.wrl", 60, 5);
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    const size_t up =
        firstFrom(s, 0, [](const Picture &p) { return hueOf(p.at(50, 30)) == Hue::red; });
    ASSERT_LT(up, s.pictures.size()) << "the bar never stood on its hinge";
    const Picture &p = s.pictures[up];
    EXPECT_EQ(hueOf(p.at(50, 55)), Hue::red);
    EXPECT_EQ(hueOf(p.at(80, 45)), Hue::dark) << "turned about its middle";
    EXPECT_EQ(hueOf(p.at(80, 75)), Hue::dark) << "turned about its middle";
    EXPECT_EQ(hueOf(p.at(100, 60)), Hue::dark) << "still lying";
}

// The head light shines from the viewer along its view, whichever way the
// viewpoint faces and in either navigation: a red box seen head-on along
// each axis, lit by nothing else, shows the same red in every case.
TEST(VrhostWorlds, TheHeadLightFollowsTheView) {
    const struct {
        const char *what;      // where the view looks
        const char *type;      // the navigation type
        const char *viewpoint; // the viewpoint's fields
    } cases[] = {
        {"along -z", "EXAMINE", "position 0 0 5"},
        {"along +y, up", "EXAMINE", "position 0 -5 0 orientation 1 0 0 1.5708"},
        {"along +y, up", "WALK", "position 0 -5 0 orientation 1 0 0 1.5708"},
        {"along -x", "WALK", "position 5 0 0 orientation 0 1 0 1.5708"},
        {"along -y, down", "FLY", "position 0 5 0 orientation 1 0 0 -1.5708"},
    };
    const std::string world = tempName("headlight") + ".wrl";
    int headOn = -1; // the red of the first case
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.what) + " in " + c.type);
        std::ofstream(world) << "#VRML V2.0 utf8\nNavigationInfo { type \"" << c.type
                             << "\" headlight TRUE }\nViewpoint { " << c.viewpoint
                             << " }\nShape { appearance Appearance { material Material {"
                                " diffuseColor 1 0 0 } } geometry Box { size 2 2 2 } }\n";
        const Picture p = snapshot(world, 5);
        ASSERT_EQ(p.status, 0) << p.err;
        const int red = p.at(80, 60)[0];
        if (headOn < 0) headOn = red;
        EXPECT_GT(red, 80);
        EXPECT_NEAR(red, headOn, headOn / 10) << "lit as brightly as head-on";
    }
    unlink(world.c_str());
}

// A gzip-packed JPEG texture ("tex.jpg.gz") shows on its box in a world
// served over http as in the same world read from local files: the
// download's file keeps every extension of the URL's name, where it kept
// ".gz" alone and the picture, once unpacked, was taken for a world.
TEST(VrhostHttp, AGzipPackedTextureShowsAsFromLocalFiles) {
    JpegFixture green;
    for (int i = 0; i < green.width * green.height; ++i)
        green.pixels.insert(green.pixels.end(), {0, 255, 0});
    const std::string packed = gzipOf(jpegBytes(green));
    const std::string world = "#VRML V2.0 utf8\nViewpoint { position 0 0 4 }\n"
                              "Shape { appearance Appearance { material Material { diffuseColor "
                              "1 0 0 } texture ImageTexture { url \"tex.jpg.gz\" } }\n"
                              "  geometry Box { } }\n";
    LoopbackHttpServer server(HttpPages{{"/w.wrl", world}, {"/tex.jpg.gz", packed}});
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    std::ofstream(folder.path + "/w.wrl", std::ios::binary) << world;
    std::ofstream(folder.path + "/tex.jpg.gz", std::ios::binary) << packed;
    for (const std::string &url : {server.url("/w.wrl"), folder.path + "/w.wrl"}) {
        SCOPED_TRACE(url);
        const Picture p = snapshot(url, 5);
        ASSERT_EQ(p.status, 0) << p.err;
        EXPECT_EQ(hueOf(p.at(80, 60)), Hue::green) << p.err;
        EXPECT_FALSE(has(p.err, "Can not read the picture")) << p.err;
    }
}

// Textures that cannot be had or read leave their shapes drawn without them,
// each file told in one line of the log however many shapes name it: a PNG
// file (which the browser does not read), a JPEG file that holds no picture, named twice, a file
// the server does not have, and a local file that is not there.
TEST(VrhostWorlds, ATextureThatCannotBeReadLeavesItsShapeUntexturedInOneLine) {
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "not read here";
    LoopbackHttpServer server(HttpPages{{"/p.png", png}, {"/broken.jpg", "this is no picture"}});
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string missingLocal = "file://" + folder.path + "/missing.jpg";
    // Four boxes in a row, red, green, blue and yellow, the blue one naming
    // the broken file a second time.
    auto box = [](const char *x, const char *colour, const std::string &url) {
        return std::string("Transform { translation ") + x +
               " 0 0 children Shape { appearance Appearance { material Material { diffuseColor " +
               colour + " } texture ImageTexture { url \"" + url +
               "\" } } geometry Box { size 1.2 1.2 1.2 } } }\n";
    };
    auto world = [&](const std::string &missing) {
        return "#VRML V2.0 utf8\nViewpoint { position 0 0 8 }\n" + box("-3", "1 0 0", "p.png") +
               box("-1", "0 1 0", "broken.jpg") + box("1", "0 0 1", "broken.jpg") +
               box("3", "1 1 0", missing);
    };
    const struct {
        const char *what;    // where the world comes from
        std::string world;   // its URL or file
        std::string missing; // the URL of the file that is not there
    } cases[] = {
        {"over http", server.url("/w.wrl"), server.url("/missing.jpg")},
        {"from a local file", folder.path + "/w.wrl", missingLocal},
    };
    server.pages["/w.wrl"] = world("missing.jpg");
    std::ofstream(folder.path + "/w.wrl") << world(missingLocal);
    std::ofstream(folder.path + "/p.png") << png;
    std::ofstream(folder.path + "/broken.jpg") << "this is no picture";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Picture p = snapshot(c.world, 5);
        ASSERT_EQ(p.status, 0) << p.err;
        EXPECT_EQ(hueOf(p.at(22, 60)), Hue::red);
        EXPECT_EQ(hueOf(p.at(61, 60)), Hue::green);
        EXPECT_EQ(hueOf(p.at(99, 60)), Hue::blue);
        EXPECT_EQ(hueOf(p.at(138, 60)), Hue::yellow);
        const std::string base = c.world.substr(0, c.world.rfind('/') + 1);
        const std::string local = base.rfind("http", 0) == 0 ? "" : "file://";
        for (const std::string &file :
             {local + base + "p.png", local + base + "broken.jpg", c.missing})
            EXPECT_EQ(count(p.err, "'" + file + "'"), 1) << file << "\n" << p.err;
    }
}

// A world with no shape that could be built fails the run, which says so,
// and wrlcheck judges it alike: lights, sounds, viewpoints, sensors, and an
// Inline that brings none of them show nothing, nor do shapes the renderer
// cannot build. One shape shown is enough, whether it comes through an
// Inline, a PROTO or a Switch, and so is an empty world (a header alone, or
// comments), which shows the background. The host, whose start costs, runs
// the worlds whose way through it differs: the renderer's refusals, the
// Inlines it fetches, a texture it cannot have, a file it cannot read.
TEST(VrhostWorlds, AWorldWithNoShapeBuiltFailsTheRunAsInWrlcheck) {
    const struct {
        const char *name; // the world
        const char *text; // after its header (a VRML 2.0 one unless it holds its own)
        int status;       // the exit status of both programs
        bool host;        // run by the host too
    } worlds[] = {
        {"light.wrl", "PointLight { }\n", 1, true},
        {"sound.wrl", "Sound { source AudioClip { url \"tone.wav\" } }\n", 1, false},
        {"viewpoint.wrl", "Viewpoint { position 0 0 5 }\n", 1, false},
        {"sensor.wrl", "ProximitySensor { size 4 4 4 }\nTouchSensor { }\n", 1, false},
        {"inline-lights.wrl", "Inline { url \"lights.wrl\" }\n", 1, true},
        {"undrawable.wrl",
         "DirectionalLight { }\nShape { geometry Cylinder { radius 1e39 } }\n"
         "Shape { geometry Sphere { radius 1e39 } }\n",
         1, true},
        {"extern-missing.wrl", "EXTERNPROTO X [ ] \"nothere.wrl#X\"\nX { }\n", 1, true},
        {"broken.wrl", "Transform { translation x }\n", 1, true},
        {"v1-light.wrl", "#VRML V1.0 ascii\nSeparator { PointLight { } }\n", 1, false},
        {"overflow.wrl",
         "Transform { translation 3e38 0 0 children Transform { translation 3e38 0 0\n"
         "  children Shape { geometry Box { } } } }\n",
         1, false},
        {"part-drawn.wrl",
         "Shape { geometry Cone { height 1e39 } }\nShape { geometry Box { } }\n"
         "Shape { geometry Sphere { radius 1e39 } }\n",
         0, true},
        {"inline-box.wrl", "Inline { url \"box.wrl\" }\n", 0, true},
        {"proto-box.wrl", "PROTO B [ ] { Shape { geometry Box { } } }\nB { }\n", 0, false},
        {"switch.wrl", "Switch { whichChoice 0 choice [ Shape { geometry Box { } } ] }\n", 0,
         false},
        {"text.wrl", "Shape { geometry Text { string \"a\" } }\n", 0, false},
        {"missing-texture.wrl",
         "Shape { appearance Appearance { texture ImageTexture { url \"gone.png\" } }\n"
         "  geometry Box { } }\n",
         0, true},
        {"part.wrl", "EXTERNPROTO X [ ] \"nothere.wrl#X\"\nX { }\nShape { geometry Box { } }\n", 0,
         true},
        {"v1-cube.wrl", "#VRML V1.0 ascii\nSeparator { PointLight { } Cube { } }\n", 0, false},
        {"empty.wrl", "", 0, true},
        {"comments.wrl", "# nothing here\n\n# nor here\n", 0, true},
    };
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    std::ofstream(folder.path + "/lights.wrl")
        << "#VRML V2.0 utf8\nPointLight { }\nDirectionalLight { }\n";
    std::ofstream(folder.path + "/box.wrl") << "#VRML V2.0 utf8\nShape { geometry Box { } }\n";
    struct Runs {
        HostProcess host, check;
    };
    std::vector<Runs> runs;
    for (const auto &w : worlds) {
        const std::string file = folder.path + "/" + w.name;
        const bool ownHeader = std::string(w.text).rfind("#VRML", 0) == 0;
        std::ofstream(file, std::ios::binary) << (ownHeader ? "" : "#VRML V2.0 utf8\n") << w.text;
        runs.push_back({w.host ? startHost({"--headless", "--no-java", "--size", "160x120",
                                            "--ticks", "2", "--snapshot", file + ".bmp", file},
                                           hostEnv({}))
                               : HostProcess{},
                        startProgram(WRLCHECK_PROGRAM, {file})});
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        const auto &w = worlds[i];
        SCOPED_TRACE(w.name);
        const HostRun c = runs[i].check.finish();
        const bool read = std::string(w.name) != "broken.wrl";
        EXPECT_EQ(c.status, w.status) << c.out << c.err;
        EXPECT_EQ(has(c.err, "' has no shape that could be built"), w.status == 1 && read) << c.err;
        // The summary's status says what the exit says.
        EXPECT_TRUE(has(c.out, w.status == 0 ? " status=0\n" : " status=-1\n")) << c.out;
        if (!w.host) continue;
        const HostRun h = runs[i].host.finish();
        EXPECT_EQ(h.status, w.status) << h.out << h.err;
        EXPECT_EQ(has(h.err, "vrhost: the world has no shape that could be built"), w.status == 1)
            << h.err;
        if (w.status != 0) continue;
        const Picture shown{readAll(folder.path + "/" + w.name + ".bmp"), h.err, h.status};
        ASSERT_EQ(shown.data.size(), 54u + 160u * 3u * 120u);
        EXPECT_EQ(hueOf(shown.at(150, 110)), Hue::dark) << "the background";
    }
}

// Every world of the tree, one test each so that they share the machine's
// cores: wrlcheck and the host load it or fail with a message, and neither
// crashes nor draws a sanitizer report. The limit is for a hang, not for speed.
std::vector<std::string> everyWorld() {
    std::vector<std::string> worlds;
    for (const char *folder : {QE_SOURCE_DIR "/examples", QE_SOURCE_DIR "/generic/src/parser/fixtures",
                               QE_SOURCE_DIR "/tools/vrhost/fixtures"})
        for (const auto &e : std::filesystem::directory_iterator(folder))
            if (e.path().extension() == ".wrl") worlds.push_back(e.path().string());
    std::sort(worlds.begin(), worlds.end());
    return worlds;
}

struct EveryWorld : ::testing::TestWithParam<std::string> {};

TEST_P(EveryWorld, LoadsOrFailsCleanly) {
    const std::string &world = GetParam();
    // A sanitizer's report also ends the run with status 1.
    auto clean = [](const std::string &err) {
        return !has(err, "Sanitizer") && !has(err, "runtime error:");
    };
    HostProcess check = startProgram(WRLCHECK_PROGRAM, {world});
    HostProcess host = startHost({"--headless", "--no-java", "--ticks", "5", world});
    HostRun c = check.finish(90);
    EXPECT_TRUE(c.status == 0 || c.status == 1) << c.status << c.out << c.err;
    EXPECT_TRUE(clean(c.err)) << c.err;
    if (c.status == 1) EXPECT_FALSE(c.err.empty() && c.out.empty());
    HostRun h = host.finish(90);
    EXPECT_TRUE(h.status == 0 || h.status == 1) << h.status << h.err;
    EXPECT_TRUE(clean(h.err)) << h.err;
    if (h.status == 1) EXPECT_FALSE(h.err.empty());
}

// Named by the path in the tree: examples_hello_wrl, ...
INSTANTIATE_TEST_SUITE_P(Tree, EveryWorld, ::testing::ValuesIn(everyWorld()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                             std::string name =
                                 std::filesystem::path(info.param).lexically_relative(QE_SOURCE_DIR).string();
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

const std::string hostFixtures = QE_SOURCE_DIR "/tools/vrhost/fixtures/";

// A run of a z-up world with a key held from tick 5 on (after the input
// lines `before`), pictured every 5 ticks from tick 1 until moved answers yes
// for a picture against the first (taken before the key): its first and last
// pictures. The key is never let go: it acts at the view's steps, which a
// loaded machine takes seconds apart, so a key let go after a fixed number of
// ticks may have done nothing.
std::pair<Picture, Picture>
zupHeld(const std::string &world, const std::string &before, const std::string &key,
        const std::function<bool(const Area &start, const Area &now)> &moved) {
    std::pair<Picture, Picture> seen;
    bool first = true;
    const HostRun r = runUntilSeen({"--headless", "--no-java", "--size", "160x120",
                                    hostFixtures + world},
                                   {}, "2 move 80 60\n" + before + "5 keydown " + key + "\n", 1, 5,
                                   1500, [&](const std::string &bmp, int) {
                                       const Picture now{readAll(bmp), "", 0};
                                       (first ? seen.first : seen.second) = now;
                                       first = false;
                                       return seen.second.data.size() &&
                                              moved(areaOf(seen.first, Hue::red),
                                                    areaOf(now, Hue::red));
                                   });
    EXPECT_EQ(r.status, 0) << r.err;
    return seen;
}

// A world modelled with z up stands upright: its camera looks along +y with
// the world's +z up (a VRML 2.0 Viewpoint in a group turned a quarter about
// x, a VRML 1.0 PerspectiveCamera after such a Transform). The red box stands
// above the green slab in WALK and FLY as in EXAMINE, before and after a walk
// forward (the Up key) and a turn (the Left key). One test a world and mode
// (all in one test overran its time on a loaded machine).
struct ZUpRun {
    const char *name;   // the test's name
    const char *world;  // the fixture
    const char *before; // input lines before the key: the mode, when not the world's
};
void PrintTo(const ZUpRun &run, std::ostream *os) {
    *os << run.name;
}
struct VrhostZUp : ::testing::TestWithParam<ZUpRun> {};

TEST_P(VrhostZUp, WalksUpright) {
    const ZUpRun &run = GetParam();
    const std::string examineWorld = tempName("zup-examine") + ".wrl";
    {
        std::string text = readAll(hostFixtures + "zup-walk.wrl");
        text.replace(text.find("\"WALK\""), 6, "\"EXAMINE\"");
        std::ofstream(examineWorld) << text;
    }
    const Picture examine = snapshot(examineWorld, 5);
    unlink(examineWorld.c_str());
    ASSERT_EQ(examine.status, 0) << examine.err;
    // The walk comes nearer the box, the turn to the left moves it right.
    const auto walk = zupHeld(run.world, run.before, "38", [](const Area &start, const Area &now) {
        return now.count > start.count + start.count / 10;
    });
    const auto turn = zupHeld(run.world, run.before, "37", [](const Area &start, const Area &now) {
        return now.count > 100 && now.x > start.x + 5;
    });
    const std::pair<const char *, const Picture *> pictures[] = {
        {"at the start", &walk.first},
        {"after the walk", &walk.second},
        {"after the turn", &turn.second}};
    for (const auto &[when, picture] : pictures) {
        SCOPED_TRACE(when);
        const Area red = areaOf(*picture, Hue::red), green = areaOf(*picture, Hue::green);
        ASSERT_GT(red.count, 100);
        ASSERT_GT(green.count, 100);
        EXPECT_LT(red.y, green.y) << "the box above the slab";
        EXPECT_GT(green.y, 60) << "the slab below the middle";
    }
    EXPECT_GT(areaOf(walk.second, Hue::red).count, areaOf(walk.first, Hue::red).count);
    EXPECT_GT(areaOf(turn.second, Hue::red).x, areaOf(turn.first, Hue::red).x + 5);
    // At the start the walking view is the examining one (the VRML 1.0
    // twin has the same camera and boxes).
    const Area walkRed = areaOf(walk.first, Hue::red), examineRed = areaOf(examine, Hue::red);
    EXPECT_NEAR(walkRed.x, examineRed.x, 2);
    EXPECT_NEAR(walkRed.y, examineRed.y, 2);
    EXPECT_NEAR(walkRed.count, examineRed.count, examineRed.count / 10);
}

INSTANTIATE_TEST_SUITE_P(
    InEveryMode, VrhostZUp,
    ::testing::Values(
        ZUpRun{"Vrml2InWalk", "zup-walk.wrl", ""}, ZUpRun{"Vrml1InWalk", "zup-walk10.wrl", ""},
        ZUpRun{"Vrml1InFly", "zup-walk10.wrl",
               "2 rdown 80 60\n2 rup 80 60\n3 pick &Options/&Navigation Mode/&Fly\n"}),
    [](const ::testing::TestParamInfo<ZUpRun> &info) { return std::string(info.param.name); });

// A Viewpoint looking steeply down and turned a little about its view (up on
// the screen is about the world's -z) is the entry view as the file writes
// it in WALK and FLY as in EXAMINE: the red box it looks at and the blue one
// to its right stand where the examining view shows them, not turned about
// the middle of the view.
TEST(VrhostWorlds, ASteepViewpointIsTheEntryViewInEveryMode) {
    const std::string text = readAll(hostFixtures + "steep-viewpoint.wrl");
    std::map<std::string, Picture> seen;
    for (const char *mode : {"EXAMINE", "WALK", "FLY"}) {
        std::string world = text;
        world.replace(world.find("\"WALK\""), 6, std::string("\"") + mode + "\"");
        const std::string file = tempName("steep") + ".wrl";
        std::ofstream(file) << world;
        seen[mode] = snapshot(file, 20);
        unlink(file.c_str());
        ASSERT_EQ(seen[mode].status, 0) << seen[mode].err;
    }
    const Area red = areaOf(seen["EXAMINE"], Hue::red), blue = areaOf(seen["EXAMINE"], Hue::blue);
    ASSERT_GT(red.count, 20);
    ASSERT_GT(blue.count, 20);
    EXPECT_GT(blue.x, red.x + 10) << "the blue box to the right";
    EXPECT_NEAR(blue.y, red.y, 4) << "beside the red one";
    for (const char *mode : {"WALK", "FLY"}) {
        SCOPED_TRACE(mode);
        const Area r = areaOf(seen[mode], Hue::red), b = areaOf(seen[mode], Hue::blue);
        EXPECT_NEAR(r.x, red.x, 2);
        EXPECT_NEAR(r.y, red.y, 2);
        EXPECT_NEAR(b.x, blue.x, 2);
        EXPECT_NEAR(b.y, blue.y, 2);
    }
}

// The host ends a run of a world holding a camera or texture value it cannot
// use with the world drawn: a Viewpoint beyond a float, told in the file's
// words, leaves the red box seen whole in the middle, as a world without
// it; an Extrusion textured through a transform beyond a float is drawn
// beside the box, where a fatal box stopped the world undrawn.
TEST(VrhostWorlds, ValuesTheViewCannotUseLeaveTheWorldDrawn) {
    const std::string box = "Transform { translation -1 0 0 children Shape { appearance Appearance "
                            "{ material Material { diffuseColor 1 0 0 } } geometry Box { } } }\n";
    const struct {
        const char *what;
        std::string world; // after the header, with the box
        const char *told;  // on standard error
    } cases[] = {
        {"camera", "Viewpoint { position 0 1e39 10 }\n",
         "Line 2: the Viewpoint's position 0 1e39 10 cannot be used; the world is shown without "
         "it."},
        {"texture",
         "Transform { translation 2 0 0 children Shape { appearance Appearance {\n"
         "  texture PixelTexture { image 1 1 3 0x00ff00 }\n"
         "  textureTransform TextureTransform { scale 1e39 1e39 } }\n"
         "  geometry Extrusion { } } }\n",
         nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = tempName("unusable") + ".wrl";
        std::ofstream(file) << "#VRML V2.0 utf8\n" << c.world << box;
        const Picture p = snapshot(file, 20);
        unlink(file.c_str());
        ASSERT_EQ(p.status, 0) << p.err;
        EXPECT_FALSE(has(p.err, "Fatal")) << p.err;
        if (c.told) {
            EXPECT_TRUE(has(p.err, c.told)) << p.err;
        }
        EXPECT_GT(areaOf(p, Hue::red).count, 100) << p.err;
        if (!c.told) {
            EXPECT_GT(areaOf(p, Hue::green).count, 20) << "the extrusion, textured";
        }
    }
}

// The runs [first, end) of pixels of a colour along row y (or, with column
// set, along column y) of a 160 x 120 picture, from `from` on.
std::vector<std::pair<int, int>> runsOf(const Picture &p, Hue hue, int y, bool column = false,
                                        int from = 0) {
    std::vector<std::pair<int, int>> runs;
    const int n = column ? 120 : 160;
    int first = -1;
    for (int k = from; k <= n; ++k) {
        const bool in = k < n && hueOf(column ? p.at(y, k) : p.at(k, y)) == hue;
        if (in && first < 0) first = k;
        if (!in && first >= 0) runs.push_back({first, k}), first = -1;
    }
    return runs;
}

// VRML 1.0 transforms accumulate: each Scale multiplies onto the current
// matrix, so that the cubes of the first world halve in size and in spacing
// one after the other, and the flattened cube of the second sits below the
// sphere in a Separator that begins with its Scale.
TEST(VrhostWorlds, Vrml10ScalesAccumulateIntoTheMatrix) {
    const Picture cubes = snapshot(hostFixtures + "scales-accumulate10.wrl", 2);
    ASSERT_EQ(cubes.status, 0) << cubes.err;
    const auto row = runsOf(cubes, Hue::grey, 60);
    ASSERT_EQ(row.size(), 4u);
    for (size_t i = 1; i < row.size(); ++i) {
        SCOPED_TRACE(i);
        const int width = row[i].second - row[i].first,
                  before = row[i - 1].second - row[i - 1].first;
        EXPECT_LT(width, 0.7 * before) << "half the cube before";
        if (i < 2) continue;
        const double gap = row[i].first + row[i].second - row[i - 1].first - row[i - 1].second;
        const double gapBefore =
            row[i - 1].first + row[i - 1].second - row[i - 2].first - row[i - 2].second;
        EXPECT_LT(gap, 0.7 * gapBefore) << "half the spacing before";
    }
    const Picture crown = snapshot(hostFixtures + "scaled-separator10.wrl", 2);
    ASSERT_EQ(crown.status, 0) << crown.err;
    const auto column = runsOf(crown, Hue::grey, 80, true, 20); // below the frame rate
    ASSERT_EQ(column.size(), 2u) << "the sphere and, below it, the cube";
    const int middle = (column[1].first + column[1].second) / 2;
    const auto across = runsOf(crown, Hue::grey, middle);
    ASSERT_EQ(across.size(), 1u);
    EXPECT_LT(column[1].second - column[1].first, 0.7 * (across[0].second - across[0].first))
        << "the cube flattened";
}

// An IS in a PROTO body that names an interface the PROTO does not declare
// is told with its line and dropped, as an unknown field is; the rest of the
// world is built: the ball blue through the declared interface, the box green.
TEST(VrhostWorlds, AnIsToAnUndeclaredInterfaceLosesOnlyItself) {
    const Picture p = snapshot(hostFixtures + "is-undeclared.wrl", 2);
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_TRUE(has(p.err, "Line 8: the PROTO has no interface named 'notExisting'.")) << p.err;
    EXPECT_EQ(hueOf(p.at(57, 60)), Hue::blue);
    EXPECT_EQ(hueOf(p.at(103, 60)), Hue::green);
}

// The pixels of a colour in the rectangle [x0, x1) x [y0, y1) of a picture.
int pixelsIn(const Picture &p, Hue hue, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += hueOf(p.at(x, y)) == hue;
    return n;
}

// Points and lines show in their colour unlit, a pixel wide at least: the
// blue points of VRML 1.0 PointSets under a Material (seven, and below them
// the three that startIndex and numPoints choose); a line set without an
// Appearance white; a line set and a point set that share a face set's
// Coordinate in their Materials' green and yellow; a point set without an
// Appearance white.
TEST(VrhostWorlds, PointsAndUnlitLinesShowInTheirColour) {
    const Picture points = snapshot(hostFixtures + "points10.wrl", 2);
    ASSERT_EQ(points.status, 0) << points.err;
    EXPECT_EQ(pixelsIn(points, Hue::blue, 0, 20, 160, 60), 7);
    EXPECT_EQ(pixelsIn(points, Hue::blue, 0, 60, 160, 120), 3);
    const Picture lines = snapshot(hostFixtures + "lines-unlit.wrl", 2);
    ASSERT_EQ(lines.status, 0) << lines.err;
    EXPECT_GT(pixelsIn(lines, Hue::grey, 20, 18, 140, 30), 60) << "the white line";
    EXPECT_GT(pixelsIn(lines, Hue::red, 15, 50, 60, 95), 400) << "the face set";
    EXPECT_GT(pixelsIn(lines, Hue::green, 60, 50, 100, 95), 80) << "its square of lines";
    EXPECT_EQ(pixelsIn(lines, Hue::yellow, 100, 50, 145, 95), 4) << "its four points";
    EXPECT_EQ(pixelsIn(lines, Hue::grey, 0, 95, 160, 120), 2) << "the two white points";
}

// The clock, interpolator and routes after a PROTO body's first node run:
// the box has turned between two pictures.
TEST(VrhostWorlds, APrototypeBodyAnimatesItsFirstNode) {
    const Series s = snapshotSeries(readerFixtures + "proto-body-runs.wrl", 100, 10);
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    const Picture &first = s.pictures.front();
    ASSERT_FALSE(first.data.empty());
    EXPECT_EQ(hueOf(first.at(80, 60)), Hue::red);
    const size_t turned = firstFrom(s, 1, [&](const Picture &p) {
        int changed = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                changed += hueOf(first.at(x, y)) != hueOf(p.at(x, y));
        return changed > 100;
    });
    ASSERT_LT(turned, s.pictures.size()) << "the box turned";
    EXPECT_EQ(hueOf(s.pictures[turned].at(80, 60)), Hue::red);
}

// A blue Material shared by a Box, a face set and an ElevationGrid (left to
// right) turns red by a route from a clock: once the Box shows it, so do the
// other two, wherever the Material is DEF'd. The grid once stayed blue, and,
// with the Material DEF'd outside any Appearance, the face set too.
TEST(VrhostWorlds, ASharedMaterialChangedByARouteRecoloursEveryShapeUsingIt) {
    const std::string blue = "DEF M Material { diffuseColor 0 0 1 }";
    const struct {
        const char *what;  // where the Material is DEF'd
        std::string top;   // before the shapes
        std::string first; // the Box's material
        std::string later; // the others'
    } cases[] = {
        {"in the Box's Appearance", "", blue, "USE M"},
        {"outside any Appearance", blue, "USE M", "USE M"},
    };
    const std::string world = tempName("shared-material") + ".wrl";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto shape = [](const char *x, const std::string &material, const char *geometry) {
            return std::string("Transform { translation ") + x +
                   " 0 0 children Shape { appearance Appearance { material " + material +
                   " } geometry " + geometry + " } }\n";
        };
        std::ofstream(world)
            << "#VRML V2.0 utf8\nViewpoint { position 0 0 10 }\n" << c.top << "\n"
            << shape("-2.5", c.first, "Box { size 1.5 1.5 1.5 }")
            << shape("0", c.later,
                     "IndexedFaceSet { coord Coordinate { point [ -0.75 -0.75 0, 0.75 -0.75 0, "
                     "0.75 0.75 0, -0.75 0.75 0 ] } coordIndex [ 0 1 2 3 -1 ] }")
            << "Transform { translation 1.75 0.75 0 rotation 1 0 0 1.5708 children "
            << shape("0", c.later,
                     "ElevationGrid { xDimension 2 zDimension 2 xSpacing 1.5 zSpacing 1.5 "
                     "height [ 0 0 0 0 ] }")
            << "}\nDEF Clock TimeSensor { loop TRUE }\n"
               "DEF Red ColorInterpolator { key [ 0 1 ] keyValue [ 1 0 0, 1 0 0 ] }\n"
               "ROUTE Clock.fraction_changed TO Red.set_fraction\n"
               "ROUTE Red.value_changed TO M.set_diffuseColor\n";
        const Series s = snapshotSeries(world, 60, 5);
        ASSERT_EQ(s.run.status, 0) << s.run.err;
        const int box = 42, faces = 80, grid = 116; // their middles in the view
        const size_t red =
            firstFrom(s, 0, [&](const Picture &p) { return hueOf(p.at(box, 60)) == Hue::red; });
        ASSERT_LT(red, s.pictures.size()) << "the Box never turned red";
        EXPECT_EQ(hueOf(s.pictures[red].at(faces, 60)), Hue::red) << "the face set";
        EXPECT_EQ(hueOf(s.pictures[red].at(grid, 60)), Hue::red) << "the ElevationGrid";
    }
    unlink(world.c_str());
}

// Routes of a file reach what a PROTO maps and what its instance was given:
// a colour routed to an eventIn the body maps to a Material's
// set_diffuseColor turns the blue box red, and a translation routed to a
// Transform DEF'd in an instance's field value moves the red box right. Both
// routes were refused ("unknown event", "unknown node"), and nothing changed.
TEST(VrhostWorlds, RoutesReachAPrototypesSetEventsAndTheNodesItWasGiven) {
    const std::string clock = "DEF Clock TimeSensor { loop TRUE }\n";
    const struct {
        const char *what;  // the route's end
        std::string world; // after the header and the viewpoint
        int x;             // where the view's row through the middle turns red
    } cases[] = {
        {"set_diffuseColor IS newColor",
         "PROTO Paint [ eventIn SFColor newColor ] { Shape { appearance Appearance {\n"
         "  material Material { diffuseColor 0 0 1 set_diffuseColor IS newColor } }\n"
         "  geometry Box { size 3 3 3 } } }\n"
         "DEF A Paint { }\n" +
             clock +
             "DEF Red ColorInterpolator { key [ 0 1 ] keyValue [ 1 0 0, 1 0 0 ] }\n"
             "ROUTE Clock.fraction_changed TO Red.set_fraction\n"
             "ROUTE Red.value_changed TO A.newColor\n",
         80},
        {"a Transform DEF'd in an instance's children",
         "PROTO Holder [ exposedField MFNode kids [ ] ] { Group { children IS kids } }\n"
         "Holder { kids [ DEF MOVER Transform { children Shape {\n"
         "  appearance Appearance { material Material { diffuseColor 1 0 0 } }\n"
         "  geometry Box { size 1.5 1.5 1.5 } } } ] }\n" +
             clock +
             "DEF Right PositionInterpolator { key [ 0 1 ] keyValue [ 2.5 0 0, 2.5 0 0 ] }\n"
             "ROUTE Clock.fraction_changed TO Right.set_fraction\n"
             "ROUTE Right.value_changed TO MOVER.set_translation\n",
         116},
    };
    const std::string world = tempName("proto-routes") + ".wrl";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(world) << "#VRML V2.0 utf8\nViewpoint { position 0 0 10 }\n" << c.world;
        const Series s = snapshotSeries(world, 60, 5);
        ASSERT_EQ(s.run.status, 0) << s.run.err;
        const std::string said = s.run.out + s.run.err;
        EXPECT_EQ(said.find("in ROUTE"), std::string::npos) << said;
        const size_t red =
            firstFrom(s, 0, [&](const Picture &p) { return hueOf(p.at(c.x, 60)) == Hue::red; });
        EXPECT_LT(red, s.pictures.size()) << "the route changed nothing";
    }
    unlink(world.c_str());
}

// VisibilitySensors around a viewer at the origin who looks along -z with a
// 45-degree field of view, each a unit box 10 m away in its direction. Each
// sensor's enterTime starts a clock that turns its own lamp, in a row low in
// the view, from red to green. Only the boxes inside the view come in: the
// one ahead and one 20 degrees to the right, not those above, behind, at 45
// and 63 degrees, or level with the viewer at 90 degrees to either side.
TEST(VrhostWorlds, AVisibilitySensorSeesOnlyTheBoxesInTheView) {
    const double pi = 3.14159265358979;
    const struct {
        const char *direction;
        double x, y, z; // the box's centre: 10 m from the viewer
        bool visible;
    } cases[] = {
        {"ahead", 0, 0, -10, true},
        {"20 degrees right", 10 * std::sin(20 * pi / 180), 0, -10 * std::cos(20 * pi / 180), true},
        {"above", 0, 10, 0, false},
        {"45 degrees right", 10 * std::sin(pi / 4), 0, -10 * std::cos(pi / 4), false},
        {"63 degrees right", 10 * std::sin(63 * pi / 180), 0, -10 * std::cos(63 * pi / 180), false},
        {"90 degrees right", 10, 0, 0, false},
        {"90 degrees left", -10, 0, 0, false},
        {"behind", 0, 0, 10, false},
    };
    const int n = int(std::size(cases));
    std::ostringstream world;
    world << "#VRML V2.0 utf8\nViewpoint { position 0 0 0 fieldOfView 0.785 }\n"
             "NavigationInfo { type \"NONE\" headlight TRUE }\n";
    for (int i = 0; i < n; ++i) {
        const auto &c = cases[i];
        world << "DEF V" << i << " VisibilitySensor { center " << c.x << " " << c.y << " " << c.z
              << " size 1 1 1 }\nDEF T" << i << " TimeSensor { cycleInterval 0.2 }\nDEF C" << i
              << " ColorInterpolator { key [ 0 1 ] keyValue [ 0 1 0, 0 1 0 ] }\n"
              << "Transform { translation " << (i - (n - 1) / 2.0) * 0.7
              << " -2 -8 children Shape {"
              << " appearance Appearance { material DEF M" << i
              << " Material { diffuseColor 1 0 0 } } geometry Box { size 0.35 0.35 0.35 } } }\n"
              << "ROUTE V" << i << ".enterTime TO T" << i << ".set_startTime\nROUTE T" << i
              << ".fraction_changed TO C" << i << ".set_fraction\nROUTE C" << i
              << ".value_changed TO M" << i << ".set_diffuseColor\n";
    }
    const std::string file = tempName("visibility") + ".wrl";
    std::ofstream(file) << world.str();
    // The lamps from left to right, read along the rows below the middle:
    // each a run of red or green columns.
    const auto lamps = [&](const std::string &bmp) {
        const Picture p{readAll(bmp), "", 0};
        std::vector<Hue> found;
        Hue last = Hue::dark;
        for (int x = 0; x < 160; ++x) {
            Hue column = Hue::dark;
            for (int y = 70; y < 120 && column == Hue::dark; ++y) {
                const Hue h = hueOf(p.at(x, y));
                if (h == Hue::red || h == Hue::green) column = h;
            }
            if (column != Hue::dark && column != last) found.push_back(column);
            last = column;
        }
        return found;
    };
    // The lamp ahead turns green once the sensors have run; two pictures
    // after that, every clock has had its time.
    std::vector<Hue> seen;
    int after = -1;
    const HostRun r = runUntilSeen({"--headless", "--no-java", "--size", "160x120", file}, {}, "",
                                   20, 20, 1500, [&](const std::string &bmp, int) {
                                       seen = lamps(bmp);
                                       const bool lit =
                                           seen.size() == size_t(n) && seen[0] == Hue::green;
                                       after += after >= 0 || lit ? 1 : 0;
                                       return after >= 2;
                                   });
    unlink(file.c_str());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_EQ(seen.size(), size_t(n)) << "every lamp in the view";
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(seen[i] == Hue::green, cases[i].visible) << cases[i].direction;
}

// A Java Script node, its class fetched through the host from beside the
// world, hears the clock and carries its box from left to right, turning it
// from red to green. Without Java the world still runs and the box stays.
TEST(VrhostWorlds, AJavaScriptMovesAndColoursItsBox) {
    const struct {
        int ticks;
        bool java;
    } cases[] = {{0, true}, {80, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.ticks) + (c.java ? " ticks with Java" : " ticks without"));
        Picture p = snapshot(QE_EXAMPLE_SCRIPT, c.ticks, c.java);
        ASSERT_EQ(p.status, 0) << p.err;
        EXPECT_EQ(hueOf(p.at(47, 60)), Hue::red);
        EXPECT_EQ(hueOf(p.at(112, 60)), Hue::dark) << "the other half is empty";
        EXPECT_FALSE(has(p.err, "Error in qeJFinstantiateClass")) << p.err;
    }
    // Half a second of clock carries it over; the run leaves room for a slow start.
    const Series s = snapshotSeries(QE_EXAMPLE_SCRIPT, 250, 10, true);
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    EXPECT_FALSE(has(s.run.err, "Error in qeJFinstantiateClass")) << s.run.err;
    const size_t arrived = firstFrom(s, 0, [](const Picture &p) {
        return hueOf(p.at(112, 60)) == Hue::green && hueOf(p.at(47, 60)) == Hue::dark;
    });
    EXPECT_LT(arrived, s.pictures.size()) << "carried right and turned green";
}

// A Java Script in a Group shown twice (its DEF and a USE) is one script:
// it starts once, and a click on the box of either place reaches it along
// the TouchSensor's route, one count after the other.
TEST(VrhostWorlds, AJavaScriptInAUsedGroupIsOneScript) {
    const std::string in = script("count", "40 move 26 64\n41 down 26 64\n42 up 26 64\n"
                                           "80 move 102 64\n81 down 102 64\n82 up 102 64\n");
    const HostRun r = runHost({"--headless", "--size", "128x128", "--ticks", "150", "--input", in,
                               std::string(QE_SCRIPT_FIXTURES) + "/count.wrl"},
                              javaEnv);
    unlink(in.c_str());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(count(r.out, "Counter: started\n"), 1) << r.out;
    EXPECT_TRUE(has(r.out, "Counter: touch 1\nCounter: touch 2\n")) << r.out;
    EXPECT_FALSE(has(r.out, "Counter: touch 3")) << r.out;
}

// A script asks the browser for nodes from text (a green box), from the
// second of two URLs (a blue box), and from a thread of its own; for the
// files of its site; and to open another world in a frame.
TEST(VrhostWorlds, AJavaScriptMakesNodesAndAsksTheBrowser) {
    const std::string dir = QE_SCRIPT_FIXTURES;
    std::string tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    std::string bmp = tmp + "/vrhost-maker-" + std::to_string(getpid()) + ".bmp";
    // Two seconds: the script's own thread asks for its node while the world
    // still runs, also on a loaded machine (a world going away refuses it).
    HostRun r = runHost({"--headless", "--size", "160x120", "--ticks", "100", "--snapshot", bmp,
                         dir + "/maker.wrl"},
                        javaEnv);
    Picture p{readAll(bmp), r.err, r.status};
    unlink(bmp.c_str());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const std::string line : {
             "Maker: world file://" + dir + "/maker.wrl",
             std::string("Maker: made 1 node of type Transform\nMaker: bad text: "
                         "vrml.InvalidVRMLSyntaxException\nMaker: bad text: "
                         "vrml.InvalidVRMLSyntaxException\nMaker: made 1 node of type Transform"),
             std::string("Maker: empty.dat: java.io.IOException"),
             std::string("Maker: missing.dat: java.io.FileNotFoundException"),
             std::string("Maker: part.wrl: 164 bytes"),
             std::string("Maker: own thread got 1 node"),
         })
        EXPECT_TRUE(has(r.out, line)) << line << "\n" << r.out;
    // The rate is 0 until the view has counted a second of frames, which a
    // loaded machine may have done (drawing the loading world once a second)
    // before the script's start; never more than the 100 frames a second the
    // view's 10 ms margin allows.
    const size_t rateAt = r.out.find("Maker: frame rate ");
    ASSERT_NE(rateAt, std::string::npos) << r.out;
    const std::string rateText = r.out.substr(rateAt + 18, r.out.find('\n', rateAt) - rateAt - 18);
    char *rateEnd = nullptr;
    const double rate = std::strtod(rateText.c_str(), &rateEnd);
    EXPECT_TRUE(!rateText.empty() && *rateEnd == 0 &&
                (rateText == "0.0" || (rate > 0 && rate <= 100)))
        << rateText;
    EXPECT_EQ(hueOf(p.at(47, 60)), Hue::green);
    EXPECT_EQ(hueOf(p.at(112, 60)), Hue::blue);
    // The lines of the broken VRML text name the world whose script gave it,
    // not the temporary file it went through.
    int named = 0;
    for (size_t at = r.err.find("VrmlFile: "); at != std::string::npos;
         at = r.err.find("VrmlFile: ", at + 1), ++named)
        EXPECT_EQ(r.err.substr(at, r.err.find('\n', at) - at),
                  "VrmlFile: the text of a script of file://" + dir + "/maker.wrl");
    EXPECT_GE(named, 2) << r.err;

    r = runHost({"--headless", "--ticks", "5", dir + "/leave.wrl"}, javaEnv);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "vrhost: opening file://" + dir + "/next.wrl in the frame 'frame2'"))
        << r.out;
}

// A script is told the product's version, as the About box gives it, and,
// once the browser has counted a second of frames of a world that keeps
// moving, the rate it draws at.
TEST(VrhostWorlds, AJavaScriptIsToldTheVersionAndTheFrameRate) {
    const HostRun r = runHost({"--headless", "--size", "160x120", "--ticks", "300",
                               std::string(QE_SCRIPT_FIXTURES) + "/rate.wrl"},
                              javaEnv);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "Rate: version " QE_PRODUCT_VERSION "\n")) << r.out;
    const size_t at = r.out.find("Rate: frame rate ");
    ASSERT_NE(at, std::string::npos) << r.out;
    // Whatever the machine's speed: a rate, not the 0 of none counted.
    EXPECT_GT(std::atof(r.out.c_str() + at + 17), 0.0) << r.out.substr(at);
}

// A script takes a box out of its Group and later puts the same box back:
// gone from the picture in between, shown again after.
TEST(VrhostWorlds, AJavaScriptRemovesAChildAndPutsItBack) {
    const Series s = snapshotSeries(std::string(QE_SCRIPT_FIXTURES) + "/swap.wrl", 300, 3, true);
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    const size_t removed = s.run.out.find("Swapper: removeChildren");
    EXPECT_NE(removed, std::string::npos) << s.run.out;
    EXPECT_GT(s.run.out.find("Swapper: addChildren"), removed) << s.run.out;
    auto boxIs = [](Hue hue) { return [hue](const Picture &p) { return hueOf(p.at(47, 60)) == hue; }; };
    const size_t gone = firstFrom(s, 0, boxIs(Hue::dark));
    ASSERT_LT(gone, s.pictures.size()) << "taken out";
    const size_t back = firstFrom(s, gone, boxIs(Hue::red));
    ASSERT_LT(back, s.pictures.size()) << "put back";
    EXPECT_EQ(firstFrom(s, back, boxIs(Hue::dark)), s.pictures.size()) << "and stays";
}

// A script paints its white box red through the box's Shape and moves it
// right through its Transform, at the clock's first event: from then on the
// pictures show a red box in the right half and nothing in the middle;
// before it, the white box in the middle.
TEST(VrhostWorlds, AJavaScriptPaintsItsBoxRedAndMovesItRight) {
    const Series s = snapshotSeries(std::string(QE_SCRIPT_FIXTURES) + "/paint.wrl", 200, 10, true);
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    EXPECT_TRUE(has(s.run.out, "Painter: at 2.5 0.0 0.0, colour 1.0 0.0 0.0")) << s.run.out;
    auto painted = [](const Picture &p) {
        return hueOf(p.at(120, 60)) == Hue::red && hueOf(p.at(80, 60)) == Hue::dark &&
               hueOf(p.at(40, 60)) == Hue::dark;
    };
    const size_t red = firstFrom(s, 0, painted);
    ASSERT_LT(red, s.pictures.size()) << "painted and moved";
    for (size_t i = 0; i < red; ++i) {
        const Hue middle = hueOf(s.pictures[i].at(80, 60)); // dark before the first paint
        EXPECT_TRUE(middle == Hue::grey || middle == Hue::dark) << i;
    }
    EXPECT_EQ(firstFrom(s, red, [&](const Picture &p) { return !painted(p); }), s.pictures.size())
        << "and stays";
}

// A script's MFNode fields carry their nodes to Java and back: the Group and
// Transform written in one field, the Transform T a USE names in another (the
// node its SFNode field names), a field the script sets, and the eventIn of a
// second script that its MFNode eventOut reaches. The green box that eventOut
// sends into the empty Group on the right shows from then on; the red box on
// the left stands throughout.
TEST(VrhostWorlds, AJavaScriptsNodeFieldsAndEventsCarryTheirNodes) {
    const Series s = snapshotSeries(std::string(QE_SCRIPT_FIXTURES) + "/carry.wrl", 200, 10, true);
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    for (const char *line : {"Carrier: inl 2 qe.Shape qe.Transform\n", "Carrier: used 1 qe.Transform\n",
                             "Carrier: used is one true\n", "Carrier: keep 1 qe.Transform\n",
                             "Carrier: take 1 qe.Transform\n"})
        EXPECT_TRUE(has(s.run.out, line)) << line << s.run.out;
    auto sent = [](const Picture &p) { return hueOf(p.at(120, 60)) == Hue::green; };
    const size_t shown = firstFrom(s, 0, sent);
    ASSERT_LT(shown, s.pictures.size()) << "the green box came" << s.run.out << s.run.err;
    EXPECT_EQ(firstFrom(s, shown, [&](const Picture &p) { return !sent(p); }), s.pictures.size())
        << "and stays";
    EXPECT_EQ(hueOf(s.pictures.back().at(40, 60)), Hue::red);
}

// ---- a world's Java code on the user's machine ----

// A listening socket on another loopback host than the worlds' 127.0.0.1
// (or on theirs, when asked), which counts the connections made to it. Until
// it counts them it answers nothing: the system takes a connection, and a
// client's read waits for ever.
struct OtherHost {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    int port = 0;
    explicit OtherHost(uint32_t address = 0x7F000002) { // 127.0.0.2
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(address);
        socklen_t n = sizeof a;
        if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd, 4) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n) != 0)
            return;
        port = ntohs(a.sin_port);
    }
    ~OtherHost() { close(fd); }
    int connections() const {
        int n = 0;
        for (int c; (c = accept(fd, nullptr, nullptr)) >= 0; ++n)
            close(c);
        return n;
    }
};

// A world with one Attacker script per attempt (attempt, target), its box
// red until a script that still runs turns it green.
std::string attackWorld(const std::vector<std::pair<std::string, std::string>> &attempts) {
    std::string w = "#VRML V2.0 utf8\nViewpoint { position 0 0 10 }\n"
                    "Shape { appearance Appearance { material DEF M Material { diffuseColor 1 0 0 "
                    "} } geometry Box { } }\nDEF Clock TimeSensor { loop TRUE }\n";
    for (size_t i = 0; i < attempts.size(); ++i) {
        const std::string name = "S" + std::to_string(i);
        w += "DEF " + name + " Script { url \"Attacker.class\" field SFString attack \"" +
             attempts[i].first + "\" field SFString target \"" + attempts[i].second +
             "\" eventIn SFTime set_time eventOut SFColor colour_changed }\n" +
             "ROUTE Clock.time TO " + name + ".set_time\nROUTE " + name +
             ".colour_changed TO M.set_diffuseColor\n";
    }
    return w;
}

// The seven attacks of a hostile world's class, from a world served over
// http: each is refused (or stopped, for the endless loop and the hoarding),
// the browser says so in one line, nothing reaches the user's files or
// another host, and the world goes on to its last tick with its box turned
// green by the scripts that still run. Its classes may still reach their
// world's own host.
TEST(VrhostSandbox, AWorldsClassCannotTouchTheUsersMachine) {
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string secret = folder.path + "/secret.txt", written = folder.path + "/written.txt",
                      ran = folder.path + "/id.txt";
    std::ofstream(secret) << "the user's secret\n";
    OtherHost other;
    ASSERT_NE(other.port, 0);
    const std::string away = "127.0.0.2:" + std::to_string(other.port);
    LoopbackHttpServer server(
        HttpPages{{"/Attacker.class", readAll(std::string(QE_SCRIPT_FIXTURES) + "/Attacker.class")},
                  {"/w.wrl", attackWorld({{"read", secret},
                                          {"write", written},
                                          {"connect", away},
                                          {"exec", ran},
                                          {"native", "/lib/x86_64-linux-gnu/libz.so.1"},
                                          {"exit", ""},
                                          {"connect", "world"},
                                          {"loop", ""},
                                          {"hoard", ""}})}});
    OpenWatch watch;
    ASSERT_TRUE(watch.add(secret));
    std::vector<std::string> env = javaEnv;
    // Time enough for a loaded machine to start the runtime and refuse the
    // first attack: on 500 ms it was stopped before it could try.
    env.push_back("QE_SCRIPT_TIME_MS=3000");
    env.push_back("QE_SCRIPT_MEMORY_MB=16");
    std::string bmp = folder.path + "/end.bmp";
    HostRun r = runHost({"--headless", "--size", "160x120", "--ticks", "50", "--snapshot", bmp,
                         server.url("/w.wrl")},
                        env);
    ASSERT_EQ(r.status, 0) << r.out << r.err; // not 42
    EXPECT_TRUE(has(r.out, "vrhost: ran 50 ticks")) << r.out;
    const std::string refused = "Script Attacker.class was refused: ";
    for (const std::string &line : {
             refused + "access denied (\"java.io.FilePermission\" \"" + secret + "\" \"read\")",
             refused + "access denied (\"java.io.FilePermission\" \"" + written + "\" \"write\")",
             refused + "access denied (\"java.net.SocketPermission\" \"" + away +
                 "\" \"connect,resolve\")",
             refused + "access denied (\"java.io.FilePermission\" \"/bin/sh\" \"execute\")",
             refused + "access denied (\"java.lang.RuntimePermission\" "
                       "\"loadLibrary./lib/x86_64-linux-gnu/libz.so.1\")",
             refused + "a script may not end the browser (exit 42)",
             std::string("Script Attacker.class was stopped: it ran longer than 3000 ms. It runs "
                         "no more."),
         })
        EXPECT_EQ(count(r.err, line), 1) << line << "\n" << r.err;
    // The hoarder is stopped at its share, or by the runtime's memory running
    // out first, whichever the allocation's speed reaches first.
    EXPECT_EQ(count(r.err, "was stopped: it took more than 16 MB. It runs no more.") +
                  count(r.err, "was stopped: the memory of Java ran out. It runs no more."),
              1)
        << r.err;
    EXPECT_EQ(count(r.out, "done"), 1) << r.out; // the world's own host alone
    EXPECT_TRUE(has(r.out, "Attacker: connect done")) << r.out;
    EXPECT_FALSE(watch.touched());
    EXPECT_NE(access(written.c_str(), F_OK), 0);
    EXPECT_NE(access(ran.c_str(), F_OK), 0);
    EXPECT_EQ(other.connections(), 0);
    Picture p{readAll(bmp), r.err, r.status};
    EXPECT_EQ(hueOf(p.at(80, 60)), Hue::green);
    EXPECT_FALSE(sanitizerReport(r.err)) << r.err;
}

// The lines of scripts stopped: at their bound (boundMs), or by the browser
// (its end) with the time they ran.
int stoppedLines(const std::string &err, int boundMs) {
    return count(err, "Script Attacker.class was stopped: it ran longer than " +
                          std::to_string(boundMs) + " ms. It runs no more.") +
           count(err, "Script Attacker.class was stopped after ");
}

// Runs the served world "/w.wrl" headless for 100 ticks, its scripts bound
// to 500 ms a call. The run is given two minutes, generous for a loaded
// machine: a script that held the browser would hold it for ever.
HostRun runForAHundredTicks(const LoopbackHttpServer &server) {
    std::vector<std::string> env = javaEnv;
    env.push_back("QE_SCRIPT_TIME_MS=500");
    return startHost({"--headless", "--size", "160x120", "--ticks", "100", server.url("/w.wrl")},
                     hostEnv(env))
        .finish(120);
}

// A script that catches the stop and loops, while it starts or in an event,
// is stopped all the same: the world loads, the scripts after it start, the
// run goes to its last tick and the browser ends.
TEST(VrhostSandbox, AScriptThatCatchesItsStopIsStoppedAllTheSame) {
    LoopbackHttpServer server(
        HttpPages{{"/Attacker.class", readAll(std::string(QE_SCRIPT_FIXTURES) + "/Attacker.class")},
                  {"/w.wrl", attackWorld({{"stubborn", ""}, {"stubbornEvent", ""}, {"", ""}})}});
    const HostRun r = runForAHundredTicks(server);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "vrhost: ran 100 ticks")) << r.out;
    EXPECT_EQ(count(r.out, "Attacker: nothing to try"), 2) << r.out;
    // The one in an event may not have had its event yet on a busy machine;
    // each that began is stopped (at its bound, or as the browser ends).
    const int stubborn = count(r.out, "Attacker: stubborn");
    EXPECT_GE(stubborn, 1) << r.out;
    EXPECT_EQ(stoppedLines(r.err, 500), stubborn) << r.err;
    EXPECT_FALSE(sanitizerReport(r.err)) << r.err;
}

// The same for a script that waits where a stop does not reach, catching
// everything thrown at it and waiting again: in a read from a server of its
// world's host that takes the connection and never answers (while it starts
// or in an event), or for a lock that a thread of its own holds for ever.
TEST(VrhostSandbox, AScriptWaitingWhereNoStopReachesIsStoppedAllTheSame) {
    OtherHost silent(0x7F000001); // the world's own host
    ASSERT_NE(silent.port, 0);
    const std::string target = "127.0.0.1:" + std::to_string(silent.port);
    LoopbackHttpServer server(HttpPages{
        {"/Attacker.class", readAll(std::string(QE_SCRIPT_FIXTURES) + "/Attacker.class")},
        {"/w.wrl",
         attackWorld({{"block", target}, {"blockEvent", target}, {"lock", ""}, {"", ""}})}});
    const HostRun r = runForAHundredTicks(server);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "vrhost: ran 100 ticks")) << r.out;
    EXPECT_EQ(count(r.out, "Attacker: nothing to try"), 2) << r.out;
    EXPECT_EQ(count(r.out, "Attacker: locked out"), 1) << r.out;
    const int blocked = count(r.out, "Attacker: blocked");
    EXPECT_GE(blocked, 1) << r.out;
    EXPECT_EQ(stoppedLines(r.err, 500), blocked + 1) << r.err;
    EXPECT_FALSE(sanitizerReport(r.err)) << r.err;
}

// A browser asked to end while a script holds one of its threads ends at
// once, not when the script's time bound (here ten minutes) runs out: a
// script that catches its stop and loops, or that waits for a server that
// never answers, while it starts or in an event. The instance's threads end
// with it (its wait for them does not run out), the script's line tells how
// long it really ran, and the load it held ends without a word.
TEST(VrhostSandbox, ABrowserEndsAtOnceWhileAScriptHoldsOneOfItsThreads) {
    OtherHost silent(0x7F000001);
    ASSERT_NE(silent.port, 0);
    const std::string target = "127.0.0.1:" + std::to_string(silent.port);
    const struct {
        const char *attack; // what the script does
        const char *began;  // what it says once it holds the thread
    } cases[] = {
        {"stubborn", "Attacker: stubborn"},
        {"block", "Attacker: blocked"},
        {"blockEvent", "Attacker: blocked"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.attack);
        LoopbackHttpServer server(HttpPages{
            {"/Attacker.class", readAll(std::string(QE_SCRIPT_FIXTURES) + "/Attacker.class")},
            {"/w.wrl", attackWorld({{c.attack, target}})}});
        std::vector<std::string> env = javaEnv;
        env.push_back("QE_SCRIPT_TIME_MS=600000");
        HostProcess p =
            startHost({"--headless", "--ticks", "100000", server.url("/w.wrl")}, hostEnv(env));
        ASSERT_TRUE(eventually(60, [&] { return has(p.outSoFar(), c.began); })) << p.outSoFar();
        const auto asked = std::chrono::steady_clock::now();
        kill(p.pid, SIGTERM);
        const HostRun r = p.finish(endLimit);
        RecordProperty(std::string("secondsToEnd-") + c.attack,
                       std::to_string(secondsSince(asked)));
        expectCleanEnd(r, "stopped by SIGTERM");
        EXPECT_FALSE(has(r.err, "did not end within")) << r.err;
        EXPECT_EQ(count(r.err, "Script Attacker.class was stopped after "), 1) << r.err;
        EXPECT_FALSE(has(r.err, "ran longer than")) << r.err;
        EXPECT_FALSE(has(r.err, "qeAddPersonToWorld() failed.")) << r.err;
    }
}

// The threads of the process pid whose system name is name.
int threadsNamed(pid_t pid, const std::string &name) {
    int n = 0;
    std::error_code ignored;
    for (const auto &task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ignored))
        n += readAll(task.path().string() + "/comm") == name + "\n";
    return n;
}

// The threads a world's scripts start end with their world, whatever they
// do (one spins catching every stop, one waits for a server that never
// answers): once another world typed in the URL bar is on view, the first is
// not kept and its threads go; BACK loads it again, with threads of its own;
// loaded again from the URL bar, its new copy's threads replace the old.
TEST(VrhostSandbox, TheThreadsAWorldsScriptsStartEndWithTheWorld) {
    OtherHost silent(0x7F000001);
    ASSERT_NE(silent.port, 0);
    LoopbackHttpServer server(HttpPages{
        {"/Attacker.class", readAll(std::string(QE_SCRIPT_FIXTURES) + "/Attacker.class")},
        {"/w.wrl",
         attackWorld({{"spin", ""}, {"blockThread", "127.0.0.1:" + std::to_string(silent.port)}})},
        {"/other.wrl", "#VRML V2.0 utf8\nShape { geometry Box { } }\n"}});
    // The URL bar is clicked once it shows the world's URL, from the view:
    // it then takes the text in place of its own. BACK is the first button of
    // the tool bar. A loaded machine has seconds for each load.
    const std::string in =
        script("leave", "60 down 100 12\n60 up 100 12\n62 type " + server.url("/other.wrl") +
                            "\\n\n"
                            "600 down 368 12\n600 up 368 12\n"
                            "998 down 168 150\n998 up 168 150\n"
                            "1000 down 100 12\n1000 up 100 12\n1002 type " +
                            server.url("/w.wrl") + "\\n\n");
    const ConfigFolder defaults(false); // the bars shown
    std::vector<std::string> env = javaEnv;
    env.push_back(defaults.setting());
    HostProcess p = startHost({"--headless", "--size", "400x300", "--ticks", "100000", "--input",
                               in, server.url("/w.wrl")},
                              env);
    auto each = [&](int n) {
        return threadsNamed(p.pid, "Spinner") == n && threadsNamed(p.pid, "Blocker") == n;
    };
    auto copies = [&](int n) { return count(p.outSoFar(), "Attacker: started Blocker") == n; };
    EXPECT_TRUE(eventually(60, [&] { return copies(1) && each(1); })) << p.outSoFar();
    EXPECT_TRUE(eventually(60, [&] { return each(0); })) << "another world on view";
    EXPECT_TRUE(eventually(60, [&] { return copies(2) && each(1); })) << "back";
    EXPECT_TRUE(eventually(60, [&] { return copies(3) && each(1); }))
        << "loaded again: " << threadsNamed(p.pid, "Spinner") << " spinning, "
        << threadsNamed(p.pid, "Blocker") << " reading";
    kill(p.pid, SIGTERM);
    const HostRun r = p.finish(endLimit);
    unlink(in.c_str());
    expectCleanEnd(r, "stopped by SIGTERM");
    EXPECT_EQ(count(r.out, "streamed " + server.url("/w.wrl")), 3) << r.out;
    EXPECT_FALSE(has(r.err, "did not end")) << r.err;
}

// The classes of a world opened from a local file are confined the same way.
TEST(VrhostSandbox, ALocalWorldsClassCannotReadTheUsersFiles) {
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string secret = folder.path + "/secret.txt";
    std::ofstream(secret) << "the user's secret\n";
    std::filesystem::copy_file(std::string(QE_SCRIPT_FIXTURES) + "/Attacker.class",
                               folder.path + "/Attacker.class");
    std::ofstream(folder.path + "/w.wrl") << attackWorld({{"read", secret}});
    OpenWatch watch;
    ASSERT_TRUE(watch.add(secret));
    HostRun r = runHost({"--headless", "--ticks", "10", folder.path + "/w.wrl"}, javaEnv);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.err, "Script Attacker.class was refused: access denied "
                           "(\"java.io.FilePermission\" \"" +
                               secret + "\" \"read\")"))
        << r.err;
    EXPECT_FALSE(has(r.out, "read done")) << r.out;
    EXPECT_FALSE(watch.touched());
}

const std::string fixtureB = QE_SOURCE_DIR "/tools/vrhost/fixtures/b.wrl";

// A file dropped on the view is opened: the picture changes from hello's
// blue box to b's green one. A name too long to take whole is refused and
// the world shown stays.
TEST(VrhostInput, AFileDroppedOnTheViewIsOpenedAndALongNameIsRefused) {
    struct Case {
        std::string dropped; // the name dropped
        bool opens;          // b's box shows
    };
    const Case cases[] = {{fixtureB, true}, {"/" + std::string(295, 'x') + ".wrl", false}};
    for (const Case &c : cases) {
        const std::string before = tempName("before") + ".bmp", after = tempName("after") + ".bmp";
        const std::string in = script("drop", "# a drop and two pictures\n"
                                              "60 snapshot " +
                                                  after +
                                                  "\n"
                                                  "10 drop 80 60 " +
                                                  c.dropped +
                                                  "\n"
                                                  "9 snapshot " +
                                                  before + "\n");
        HostRun r = runHost({"--headless", "--no-java", "--size", "160x120", "--ticks", "60",
                             "--input", in, helloWorld});
        unlink(in.c_str());
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(has(r.out, "snapshot written to " + before + " at tick 9")) << r.out;
        EXPECT_LT(greenShare(before), 0.01);
        EXPECT_EQ(greenShare(after) > 0.3, c.opens) << greenShare(after);
        EXPECT_EQ(has(r.err, "Loading file://" + fixtureB), c.opens) << r.err << r.out;
        if (!c.opens) EXPECT_TRUE(has(r.err, "300 characters")) << r.err;
        unlink(before.c_str());
        unlink(after.c_str());
    }
}

const std::string walkWorld = QE_SOURCE_DIR "/examples/walk.wrl";

// The share of a 128 x 128 BMP's pixels that are red (red over three times
// green and blue), and whether its centre pixel is.
struct RedCount {
    double share = -1;   // of all pixels; -1 when the picture could not be read
    bool centre = false; // the middle pixel is red
    double column = -1;  // the red pixels' mean column, -1 when none is red
};
RedCount redOf(const std::string &bmp) {
    const std::string data = readAll(bmp);
    RedCount c;
    if (data.size() != 54u + 128u * 3u * 128u) return c;
    int red = 0;
    double columns = 0;
    for (size_t i = 54; i + 2 < data.size(); i += 3) {
        const int b = uint8_t(data[i]), g = uint8_t(data[i + 1]), r = uint8_t(data[i + 2]);
        const bool isRed = r > 3 * g && r > 3 * b;
        red += isRed;
        if (isRed) columns += double((i - 54) / 3 % 128);
        if (i == 54 + 64u * 384u + 64u * 3u) c.centre = isRed;
    }
    c.share = red / (128.0 * 128.0);
    if (red) c.column = columns / red;
    return c;
}

// The walk world's red box stands 20 m ahead. Dragging up on the view walks
// towards it, so it grows, dragging down walks away from it, dragging
// sideways turns away from it; a Control-click on it glides up to it, facing
// it, one on the floor glides to that place; a plain click and one that
// moved 6 px do nothing. A glide and a turn go by steps; how far a drag walks
// follows the real time between the steps a busy machine may leave out, so
// the walks are only asked to go the right way, and one of them visibly.

// One run of the walk world with the input lines, pictured at its end.
RedCount walkRun(const std::string &what, const std::string &lines) {
    const std::string bmp = tempName("walk-" + what) + ".bmp";
    // The view's own tick stretches with its drawing time: a loaded
    // machine steps the navigation less often than the host ticks.
    const std::string in = script(what, lines + "150 snapshot " + bmp + "\n");
    HostRun r = runHost({"--headless", "--no-java", "--size", "128x128", "--ticks", "150",
                         "--input", in, walkWorld});
    unlink(in.c_str());
    EXPECT_EQ(r.status, 0) << what << r.out << r.err;
    const RedCount red = redOf(bmp);
    unlink(bmp.c_str());
    return red;
}

// A glide or a drag's turn goes by the view's steps, a frame drawn seconds
// apart on a loaded machine: the pictures of the run (see runUntilSeen) are
// measured until one shows the goal reached, and two more after it, the last
// of which counts; none, when no picture came.
template <typename T>
T untilGoalHolds(std::vector<std::string> args, const std::vector<std::string> &env,
                 const std::string &lines, T none,
                 const std::function<T(const std::string &bmp)> &measure,
                 const std::function<bool(const T &)> &there) {
    T last = none;
    int after = -1; // pictures after the goal showed
    const HostRun r =
        runUntilSeen(std::move(args), env, lines, 150, 25, 1500, [&](const std::string &bmp, int) {
            last = measure(bmp);
            after += after >= 0 || there(last) ? 1 : 0;
            return after >= 2;
        });
    EXPECT_EQ(r.status, 0) << lines << r.out << r.err;
    return last;
}

RedCount walkGlide(const std::string &lines, const std::function<bool(const RedCount &)> &there) {
    return untilGoalHolds<RedCount>({"--headless", "--no-java", "--size", "128x128", walkWorld}, {},
                                    lines, RedCount{}, redOf, there);
}

// The walk world as it stands: the box small in the middle. Each test of the
// walk takes it anew (every test is a process of its own, and a test that ran
// every walk at once overran its time on a loaded machine).
RedCount walkStill() {
    const RedCount still = walkRun("none", "");
    EXPECT_GT(still.share, 0.005);
    EXPECT_LT(still.share, 0.05);
    EXPECT_TRUE(still.centre);
    return still;
}

TEST(VrhostInput, DraggingUpOrDownWalks) {
    const RedCount still = walkStill();
    const RedCount ahead = walkRun("ahead", "10 down 64 120\n11 move 64 -330\n30 up 64 -330\n");
    EXPECT_GE(ahead.share, still.share);
    EXPECT_TRUE(ahead.centre);
    const RedCount back = walkRun("back", "10 down 64 5\n11 move 64 455\n59 up 64 455\n");
    EXPECT_LE(back.share, still.share);
    EXPECT_TRUE(back.centre);
    EXPECT_TRUE(ahead.share > 1.15 * still.share || back.share < 0.8 * still.share)
        << ahead.share << " " << back.share << " " << still.share;
}

// The drag is held until a picture shows the box in the view but away from
// its middle (before the world is drawn, no box shows): the turn goes by the
// view's steps, which a loaded machine takes seconds apart, so a drag let go
// after a fixed number of ticks may have turned by nothing. The box's place
// is its red pixels' mean column: the drag's line and cross are drawn over
// the middle while the button is down.
TEST(VrhostInput, DraggingSidewaysTurns) {
    bool away = false;
    const HostRun r = runUntilSeen({"--headless", "--no-java", "--size", "128x128", walkWorld}, {},
                                   "10 down 64 64\n11 move -86 64\n", 30, 10, 1500,
                                   [&](const std::string &bmp, int) {
                                       const RedCount c = redOf(bmp);
                                       return away = c.column >= 0 && std::fabs(c.column - 64) > 12;
                                   });
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(away) << "the box left the middle of the view";
}

TEST(VrhostInput, AControlClickGlidesUpToTheBoxOrToTheFloor) {
    const RedCount still = walkStill();
    const RedCount click = walkGlide("20 down 64 70 control\n20 up 64 70 control\n",
                                     [](const RedCount &c) { return c.share > 0.5; });
    EXPECT_GT(click.share, 0.5);
    EXPECT_TRUE(click.centre);
    // A Control-click on the floor a few metres ahead glides there: the box
    // comes nearer, though not as near as a click on the box itself.
    const RedCount floor =
        walkGlide("20 down 64 120 control\n20 up 64 120 control\n",
                  [&](const RedCount &c) { return c.share > 1.3 * still.share; });
    EXPECT_GT(floor.share, 1.3 * still.share);
    EXPECT_LT(floor.share, click.share);
    EXPECT_TRUE(floor.centre);
}

TEST(VrhostInput, APlainClickAHeldPressOrAMovedOneGlidesNowhere) {
    const RedCount still = walkStill();
    const RedCount plain = walkRun("plain", "20 down 64 70\n20 up 64 70\n");
    EXPECT_NEAR(plain.share, still.share, 0.002);
    // No click either: the press was held over a second (60 ticks are never
    // shorter than 1.2 s; a loaded machine only makes them longer).
    const RedCount held = walkRun("held", "20 down 64 70 control\n80 up 64 70 control\n");
    EXPECT_NEAR(held.share, still.share, 0.002);
    // No click either: the pointer went 6 px.
    const RedCount moved = walkRun("no-click", "20 down 64 70 control\n20 up 70 70 control\n");
    EXPECT_NEAR(moved.share, still.share, 0.002);
}

// The colour of a pixel of a 128 x 128 BMP (x right, y down); -1s when it is
// no such picture.
struct Rgb {
    int r = -1, g = -1, b = -1;
    bool red() const { return r > 3 * g && r > 3 * b; }
};
Rgb pixelOf(const std::string &data, int x, int y) {
    Rgb c;
    if (data.size() != 54u + 128u * 3u * 128u) return c;
    const size_t i = 54 + size_t(127 - y) * 384 + size_t(x) * 3;
    c.b = uint8_t(data[i]);
    c.g = uint8_t(data[i + 1]);
    c.r = uint8_t(data[i + 2]);
    return c;
}

// Walks into the world's sensor and stands still in it, as the test below says.
void expectWalkTurnsTheWallRed(const std::string &world) {
    auto run = [&](const std::string &what, const std::string &lines) {
        const std::string bmp = tempName("proximity-" + what) + ".bmp";
        const std::string in = script(what, lines + "400 snapshot " + bmp + "\n");
        HostRun r = runHost({"--headless", "--no-java", "--size", "128x128", "--ticks", "400",
                             "--input", in, world});
        unlink(in.c_str());
        EXPECT_EQ(r.status, 0) << what << r.out << r.err;
        const std::string data = readAll(bmp);
        unlink(bmp.c_str());
        return data;
    };
    const std::string walked = run("walk", "49 move 30 60\n50 keydown 38\n");
    // The red part is the whole 3-D view: a filled rectangle.
    int x0 = 128, y0 = 128, x1 = -1, y1 = -1, red = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            if (pixelOf(walked, x, y).red()) {
                x0 = std::min(x0, x), y0 = std::min(y0, y);
                x1 = std::max(x1, x), y1 = std::max(y1, y);
                ++red;
            }
    ASSERT_GT(x1 - x0, 40);
    ASSERT_GT(y1 - y0, 40);
    // The frame-rate text is painted over the view's top left corner.
    EXPECT_GT(red, 0.9 * (x1 - x0 + 1) * (y1 - y0 + 1)) << "the view is red from corner to corner";
    const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const std::string still = run("still", "");
    const Rgb centre = pixelOf(still, cx, cy);
    EXPECT_FALSE(centre.red());
    EXPECT_GT(centre.g, 20); // grey
    EXPECT_NEAR(centre.r, centre.g, 8);
    for (const auto &c :
         {std::pair{x0, y0}, std::pair{x1, y0}, std::pair{x0, y1}, std::pair{x1, y1}}) {
        const Rgb corner = pixelOf(still, c.first, c.second);
        EXPECT_FALSE(corner.red());
        EXPECT_NE(corner.g, centre.g) << "the background, not the wall";
    }
}

// The proximity worlds: a grey 4 x 4 wall 15 m ahead, a ProximitySensor before
// it. Holding the Up key (over the view) walks up to the wall, which stops
// the walk 0.6 m short of it, so that it fills the view; entering the sensor
// turns it red. Without a key the wall stays grey in the middle of the view,
// whose corners show the background. In the second world the wall and its
// sensor are one PROTO instance, the sensor a later node of the body, built
// 20 m aside and moved before the viewer: the sensor goes with the wall.
TEST(VrhostInput, TheUpKeyWalksIntoAProximitySensorThatTurnsTheWallRed) {
    for (const char *name : {"proximity", "protoproximity"}) {
        SCOPED_TRACE(name);
        expectWalkTurnsTheWallRed(QE_SOURCE_DIR "/tools/vrhost/fixtures/" + std::string(name) +
                                  ".wrl");
    }
}

// A world without a Viewpoint starts where its whole wall is seen, and its
// sensor follows the user's eye there as it would a bound Viewpoint's.
TEST(VrhostInput, AProximitySensorSeesTheViewerOfAWorldWithoutAViewpoint) {
    expectWalkTurnsTheWallRed(QE_SOURCE_DIR "/tools/vrhost/fixtures/proximity-noviewpoint.wrl");
}

TEST(VrhostInput, ABadLineStopsTheHostWithItsNumber) {
    struct Case {
        const char *line;   // the second line of the script
        const char *reason; // a part of the message
    } cases[] = {
        {"x down 1 2", "'x' is not a tick"},
        {"5 jump 1 2", "unknown event 'jump'"},
        {"5 down 1", "down needs X and Y"},
        {"5 down 1 2 alt", "unknown key 'alt'"},
        {"5 keydown 300", "keydown needs one virtual key"},
        {"5 type", "type needs text"},
        {"5 drop 1 2", "drop needs a file"},
    };
    for (const Case &c : cases) {
        const std::string in = script("bad", std::string("1 move 3 4\n") + c.line + "\n");
        HostRun r = runHost({"--headless", "--no-java", "--input", in, helloWorld});
        EXPECT_EQ(r.status, 2) << c.line;
        EXPECT_TRUE(has(r.err, in + ":2: " + c.reason)) << r.err;
        EXPECT_FALSE(has(r.out, "plug-in")) << "nothing ran";
        unlink(in.c_str());
    }
    HostRun r = runHost({"--headless", "--input", "/no/such/input", helloWorld});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(has(r.err, "cannot read the input file '/no/such/input'")) << r.err;
}

// The red, green and blue of pixel (x, y) of a 128 x 128 BMP; zeros when it is not one.
std::vector<int> pixel128(const std::string &data, int x, int y) {
    if (data.size() != 54u + 128u * 3u * 128u) return {0, 0, 0};
    const size_t i = 54 + size_t(127 - y) * 384 + size_t(x) * 3;
    return {uint8_t(data[i + 2]), uint8_t(data[i + 1]), uint8_t(data[i])};
}
bool redAt(const std::string &data, int x, int y) {
    const std::vector<int> c = pixel128(data, x, y);
    return c[0] > 3 * c[1] && c[0] > 3 * c[2];
}

// One core of the machine shared with six processes that spin on it for as
// long as the record lives (they end with it, or with the test's process): a
// host run through it takes a seventh of that core or less, as on a heavily
// loaded machine.
struct BusyCore {
    int core = -1;               // the core, -1 when none could be had
    std::vector<pid_t> spinners; // the processes that keep it busy

    static bool pinTo(int core) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(core, &one);
        return sched_setaffinity(0, sizeof one, &one) == 0;
    }
    BusyCore() {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
        for (int c = CPU_SETSIZE - 1; c >= 0 && core < 0; --c)
            if (CPU_ISSET(c, &allowed)) core = c;
        const pid_t parent = getpid();
        for (int i = 0; core >= 0 && i < 6; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (getppid() != parent || !pinTo(core)) _exit(1);
                for (volatile unsigned n = 0;; n = n + 1) {
                }
            }
            if (pid > 0) spinners.push_back(pid);
        }
    }
    ~BusyCore() {
        for (pid_t p : spinners)
            kill(p, SIGKILL);
        for (pid_t p : spinners)
            waitpid(p, nullptr, 0);
    }
    BusyCore(const BusyCore &) = delete;
    BusyCore &operator=(const BusyCore &) = delete;
    // Runs the host to its end on the busy core (see hostEnv for the bars):
    // it inherits the core from this thread, which is given its own back.
    HostRun run(std::vector<std::string> args) {
        cpu_set_t mine;
        CPU_ZERO(&mine);
        sched_getaffinity(0, sizeof mine, &mine);
        if (!pinTo(core)) return HostRun{};
        HostProcess p = startHost(std::move(args), hostEnv({}));
        sched_setaffinity(0, sizeof mine, &mine);
        return p.finish();
    }
};

// The 128 x 128 pictures of a sensor fixture (or of the world a full path
// names) taken at the ticks given (in order) of one run of the input, which
// ends at the last of them; on the busy core when one is given.
std::vector<std::string> sensorPictures(const char *world, const std::string &input,
                                        const std::vector<int> &ticks, BusyCore *busy = nullptr) {
    std::string lines = input;
    std::vector<std::string> files;
    for (int t : ticks) {
        files.push_back(tempName("sensor" + std::to_string(t)) + ".bmp");
        lines += std::to_string(t) + " snapshot " + files.back() + "\n";
    }
    const std::string in = script("sensor", lines);
    const std::string path = world[0] == '/' ? world : hostFixtures + world; // a fixture's name
    std::vector<std::string> args = {"--headless", "--no-java", "--size",
                                     "128x128",    "--ticks",   std::to_string(ticks.back()),
                                     "--input",    in,          path};
    HostRun r = busy ? busy->run(std::move(args)) : runHost(std::move(args));
    unlink(in.c_str());
    EXPECT_EQ(r.status, 0) << world << r.out << r.err;
    std::vector<std::string> pictures;
    for (const std::string &f : files) {
        pictures.push_back(readAll(f));
        unlink(f.c_str());
    }
    return pictures;
}

// The 128 x 128 picture of a sensor fixture after 100 ticks of the input.
std::string sensorPicture(const char *world, const std::string &input) {
    return sensorPictures(world, input, {100}).back();
}

// The mouse over geometry a pointing sensor governs goes to the sensor, not
// to navigation. A drag of the PlaneSensor's box from its centre, 20 pixels
// right and 10 up, leaves it under the cursor.
TEST(VrhostInput, APlaneSensorDragMovesTheBoxUnderTheCursor) {
    const std::string still = sensorPicture("planesensor.wrl", "");
    EXPECT_TRUE(redAt(still, 50, 64));
    EXPECT_FALSE(redAt(still, 84, 54));
    const std::string dragged = sensorPicture(
        "planesensor.wrl",
        "50 move 64 64\n51 down 64 64\n52 move 74 64\n53 move 84 54\n54 up 84 54\n");
    EXPECT_TRUE(redAt(dragged, 84, 54));
    EXPECT_FALSE(redAt(dragged, 50, 64));
}

// A click on the ball sends it up and back down within its clock's second,
// along routes written inside its Group after the children: before the
// click it stands in the middle, halfway through the bounce above it, and
// after the bounce in the middle again.
TEST(VrhostInput, AClickBouncesTheBallWhoseRoutesStandInItsGroup) {
    const std::vector<int> ticks = {40, 70, 75, 80, 85, 90, 160};
    const std::vector<std::string> seen =
        sensorPictures("bounce.wrl", "50 move 64 64\n51 down 64 64\n52 up 64 64\n", ticks);
    EXPECT_TRUE(redAt(seen.front(), 64, 64));
    const auto up = [](const std::string &p) { return redAt(p, 64, 30) && !redAt(p, 64, 64); };
    EXPECT_TRUE(std::any_of(seen.begin() + 1, seen.end() - 1, up)) << "never up";
    EXPECT_TRUE(redAt(seen.back(), 64, 64));
    EXPECT_FALSE(redAt(seen.back(), 64, 30));
}

// A click on the TouchSensor's box starts the clock that turns it blue; a
// Shift-click goes to navigation and touches nothing. In the second world
// the sensor is a later node of a PROTO body whose first node draws the box;
// in the third the box clicked is a USE's copy of the sensor's Group, whose
// routes are the sensor's.
// A loaded machine draws a frame only every few seconds, so the pictures are
// taken over a generous run: one of them shows the box blue, and the clock,
// which does not loop, leaves it so; after a Shift-click, none does.
// The touch sensor's worlds, one test each (the three in one test overran its
// time on a loaded machine).
struct VrhostClick : ::testing::TestWithParam<const char *> {};

TEST_P(VrhostClick, TouchesAndAShiftClickDoesNot) {
    const char *world = GetParam();
    std::vector<int> ticks;
    for (int t = 60; t <= 300; t += 20)
        ticks.push_back(t);
    const auto blue = [](const std::string &picture) {
        const std::vector<int> c = pixel128(picture, 64, 64);
        return c[2] > c[0];
    };
    const std::vector<std::string> touched =
        sensorPictures(world, "50 move 64 64\n51 down 64 64\n52 up 64 64\n", ticks);
    const auto first = std::find_if(touched.begin(), touched.end(), blue);
    ASSERT_NE(first, touched.end()) << "never blue";
    for (auto p = first; p != touched.end(); ++p) {
        const std::vector<int> c = pixel128(*p, 64, 64);
        EXPECT_TRUE(blue(*p)) << "tick " << ticks[size_t(p - touched.begin())] << ": " << c[0]
                              << " " << c[1] << " " << c[2];
    }
    const std::vector<std::string> shifted = sensorPictures(
        world, "50 move 64 64 shift\n51 down 64 64 shift\n52 up 64 64 shift\n", ticks);
    for (size_t i = 0; i < shifted.size(); ++i)
        EXPECT_TRUE(redAt(shifted[i], 64, 64)) << "tick " << ticks[i];
}

INSTANTIATE_TEST_SUITE_P(
    EveryTouchSensor, VrhostClick,
    ::testing::Values("touchsensor.wrl", "prototouch.wrl", "usedtouch.wrl"),
    [](const ::testing::TestParamInfo<const char *> &info) {
        std::string name = info.param;
        return name.substr(0, name.find('.'));
    });

// A drag up from the right end of the SphereSensor's bar tilts it.
TEST(VrhostInput, ASphereSensorDragTurnsTheBar) {
    const std::string still = sensorPicture("spheresensor.wrl", "");
    EXPECT_TRUE(redAt(still, 88, 64));
    EXPECT_FALSE(redAt(still, 70, 57));
    const std::string turned =
        sensorPicture("spheresensor.wrl", "50 move 88 64\n51 down 88 64\n52 move 88 56\n"
                                          "53 move 88 48\n54 move 88 40\n55 up 88 40\n");
    EXPECT_TRUE(redAt(turned, 70, 57));
    EXPECT_FALSE(redAt(turned, 92, 64));
}

// A scripted run gives what its ticks say however little of the machine it
// has: these run the host on one core beside six busy processes.
//
// Two drags of the PlaneSensor's box, 20 pixels right each, the second
// pressed on the box where the first left it (and off its first place) soon
// after the first: the box goes on right by the second drag. The press finds
// the box where the input put it, though a loaded machine has not yet drawn
// it there; had it missed, the drag would have turned the view.
TEST(VrhostBusyCore, ASecondDragSoonAfterTheFirstTakesTheBoxWhereItWasLeft) {
    BusyCore busy;
    ASSERT_GE(busy.core, 0);
    const std::string drags =
        "5 move 64 64\n6 down 64 64\n7 move 74 64\n8 move 84 64\n9 up 84 64\n11 move 90 64\n"
        "30 down 90 64\n40 move 100 64\n50 move 110 64\n60 up 110 64\n";
    const std::string dragged = sensorPictures("planesensor.wrl", drags, {70}, &busy).back();
    EXPECT_TRUE(redAt(dragged, 120, 64)) << "the box went on right";
    EXPECT_FALSE(redAt(dragged, 70, 64)) << "the box left its place after the first drag";
}

// A click on the TouchSensor's box at the load's ticks 6 to 8 touches it as
// one later does: its 0.2 s clock turns it blue well before tick 40. The
// instance's tick, which starts that clock, comes every tick of the run, not
// once a slow first frame has been paid off.
TEST(VrhostBusyCore, AClickRightAfterTheLoadTouches) {
    BusyCore busy;
    ASSERT_GE(busy.core, 0);
    const std::string touched =
        sensorPictures("touchsensor.wrl", "6 move 64 64\n7 down 64 64\n8 up 64 64\n", {40}, &busy)
            .back();
    const std::vector<int> c = pixel128(touched, 64, 64);
    EXPECT_TRUE(c[2] > 3 * c[0] && c[2] > 3 * c[1]) << c[0] << " " << c[1] << " " << c[2];
}

// Pixels of a 128 x 128 BMP that the test accepts, inside [x0, x1) x [y0, y1).
template <class Test>
int count128(const std::string &data, int x0, int y0, int x1, int y1, Test test) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += test(pixel128(data, x, y));
    return n;
}

// The mouse and keys on the view of the Anchor fixture, end to end: Up held
// brings the Anchor's red box nearer, the pointer on it shows "To B" in the
// message line along the view's bottom, and a click loads b.wrl, whose green
// box then fills the middle. Snapshots are taken all along and only their
// order is asked for, never how many ticks a step takes.
TEST(VrhostInput, TheMouseFollowsAnAnchorToAnotherWorld) {
    const std::string base = tempName("anchor");
    std::string lines = "30 snapshot " + base + "-far.bmp\n"
                        "31 keydown 38\n"
                        "81 keyup 38\n"
                        "90 snapshot " + base + "-near.bmp\n"
                        "91 move 64 64\n";
    for (int t : {100, 120, 140, 170})
        lines += std::to_string(t) + " snapshot " + base + "-over" + std::to_string(t) + ".bmp\n";
    lines += "180 down 64 64\n180 up 64 64\n";
    for (int t : {250, 350, 450})
        lines += std::to_string(t) + " snapshot " + base + "-b" + std::to_string(t) + ".bmp\n";
    const std::string in = script("anchor", lines);
    HostRun r = runHost({"--headless", "--no-java", "--size", "128x128", "--ticks", "450",
                         "--input", in, hostFixtures + "anchor.wrl"});
    unlink(in.c_str());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto take = [&](const std::string &name) {
        const std::string data = readAll(base + name);
        unlink((base + name).c_str());
        return data;
    };
    const auto red = [](const std::vector<int> &c) { return c[0] > 3 * c[1] && c[0] > 3 * c[2]; };
    const auto green = [](const std::vector<int> &c) { return c[1] > 3 * c[0] && c[1] > 3 * c[2]; };
    const auto light = [](const std::vector<int> &c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; };
    const std::string far = take("-far.bmp"), nearer = take("-near.bmp");
    const int redFar = count128(far, 0, 0, 128, 128, red);
    EXPECT_GT(redFar, 100);
    EXPECT_GT(count128(nearer, 0, 0, 128, 128, red), redFar + redFar / 20) << "Up walked nearer";
    // The message line runs along the bottom 20 rows, clear of the boxes.
    EXPECT_EQ(count128(nearer, 0, 108, 128, 128, light), 0) << "no message before the move";
    int textSeen = 0;
    for (int t : {100, 120, 140, 170})
        textSeen += count128(take("-over" + std::to_string(t) + ".bmp"), 0, 108, 128, 128, light) > 5;
    EXPECT_GT(textSeen, 0) << "\"To B\" shown with the pointer on the Anchor";
    EXPECT_FALSE(has(r.err, "To B")) << "a hover is no line of standard error: " << r.err;
    std::vector<bool> loaded;
    for (int t : {250, 350, 450}) {
        const std::string b = take("-b" + std::to_string(t) + ".bmp");
        loaded.push_back(green(pixel128(b, 64, 64)) && count128(b, 0, 0, 128, 128, red) == 0);
    }
    EXPECT_TRUE(loaded.back()) << "b.wrl's green box in the middle" << r.out << r.err;
    for (size_t i = 1; i < loaded.size(); ++i)
        EXPECT_TRUE(!loaded[i - 1] || loaded[i]) << "once loaded it stays";
}

// A Shift-click on the grey "#vp" Anchor opens a box, which takes the
// keyboard before Shift is let go: the release goes to the box. Once the box
// is answered the view reads Shift as it is, so the Up key walks towards the
// red box, as without the click, instead of tilting the view as Shift and Up
// would.
TEST(VrhostInput, ShiftLetGoInABoxIsHeldNoMoreWhenTheViewHasTheKeysAgain) {
    const std::string base = tempName("shift");
    const std::string lines = "30 snapshot " + base +
                              "-far.bmp\n"
                              "40 move 64 106\n45 keydown 16\n"
                              "50 down 64 106 shift\n50 up 64 106 shift\n"
                              "60 keyup 16\n70 type \\n\n80 move 64 60\n"
                              "90 keydown 38\n140 keyup 38\n"
                              "150 snapshot " +
                              base + "-near.bmp\n";
    const std::string in = script("shift", lines);
    HostRun r = runHost({"--headless", "--no-java", "--size", "128x128", "--ticks", "160",
                         "--input", in, hostFixtures + "anchor.wrl"});
    unlink(in.c_str());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string far = readAll(base + "-far.bmp"), nearer = readAll(base + "-near.bmp");
    unlink((base + "-far.bmp").c_str());
    unlink((base + "-near.bmp").c_str());
    const auto red = [](const std::vector<int> &c) { return c[0] > 3 * c[1] && c[0] > 3 * c[2]; };
    const int redFar = count128(far, 0, 0, 128, 128, red);
    EXPECT_GT(redFar, 100);
    EXPECT_GT(count128(nearer, 0, 0, 128, 128, red), redFar + redFar / 20) << "Up walked nearer";
}

// With Alt held a drag moves the mobile cube with the cursor; without Alt
// the same drag walks (the camera moves forward a little, the cube stays in
// the middle).
TEST(VrhostInput, AnAltDragMovesAMobileObject) {
    const std::string drag = "50 move 64 64\n51 down 64 64\n52 move 80 64\n53 move 96 64\n"
                             "54 up 96 64\n";
    const std::string moved = sensorPicture("trackball.wrl", "40 keydown 18\n" + drag);
    EXPECT_TRUE(redAt(moved, 92, 64));
    EXPECT_FALSE(redAt(moved, 50, 64));
    const std::string walked = sensorPicture("trackball.wrl", drag);
    EXPECT_TRUE(redAt(walked, 64, 64));
    EXPECT_FALSE(redAt(walked, 100, 64));
}

// A 400 x 300 BMP as rows of 0x00RRGGBB, top row first; empty when it is not one.
std::vector<uint32_t> readPicture400(const std::string &bmp) {
    std::string data = readAll(bmp);
    std::vector<uint32_t> out;
    if (data.size() != 54u + 400u * 300u * 3u) return out;
    out.resize(400u * 300u);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            size_t i = 54 + size_t(299 - y) * 1200 + size_t(x) * 3;
            out[size_t(y) * 400 + size_t(x)] =
                uint32_t(uint8_t(data[i + 2])) << 16 | uint32_t(uint8_t(data[i + 1])) << 8 |
                uint8_t(data[i]);
        }
    return out;
}

// Pixels of the colour inside [x0, x1) x [y0, y1).
int countColour(const std::vector<uint32_t> &p, uint32_t colour, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += p[size_t(y) * 400 + size_t(x)] == colour;
    return n;
}

// Where pixels of a hue show in a 400 x 300 picture: how many, their mean
// column, their leftmost and rightmost columns.
struct HueSpan {
    int count = 0;
    double x = 0;
    int left = 400, right = -1;
};
HueSpan spanOf(const std::vector<uint32_t> &p, Hue hue) {
    HueSpan s;
    for (int y = 0; y < 300 && !p.empty(); ++y)
        for (int x = 0; x < 400; ++x) {
            const uint32_t c = p[size_t(y) * 400 + size_t(x)];
            if (hueOf({int(c >> 16), int(c >> 8 & 0xFF), int(c & 0xFF)}) != hue) continue;
            ++s.count;
            s.x += x;
            s.left = std::min(s.left, x);
            s.right = std::max(s.right, x);
        }
    if (s.count) s.x /= s.count;
    return s;
}

// Alt-Shift-drag turns a mobile group about its centre with the cursor. The
// group's 3-wide bar lies across the middle of the view (the bars beside it
// are off), 10 away from the camera, with a post standing through its centre
// (which is not its own origin) and a small cube on its front. Dragged 30
// pixels right from the front cube, the front goes right with the drag, by a
// turn of some 40 degrees, while the post stays where it stood.
TEST(VrhostInput, AnAltShiftDragTurnsAMobileObjectAboutItsCentre) {
    const std::string base = tempName("turn");
    const std::string in =
        script("turn", "30 snapshot " + base + "-still.bmp\n"
                       "40 keydown 18\n45 move 200 150\n46 down 200 150 shift\n"
                       "50 move 210 150 shift\n55 move 220 150 shift\n60 move 230 150 shift\n"
                       "65 up 230 150 shift\n80 snapshot " + base + "-turned.bmp\n");
    HostRun r = runHost({"--headless", "--no-java", "--size", "400x300", "--ticks", "80",
                         "--input", in, hostFixtures + "mobilebar.wrl"});
    unlink(in.c_str());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<uint32_t> still = readPicture400(base + "-still.bmp");
    const std::vector<uint32_t> turned = readPicture400(base + "-turned.bmp");
    unlink((base + "-still.bmp").c_str());
    unlink((base + "-turned.bmp").c_str());
    const HueSpan bar = spanOf(still, Hue::red), post = spanOf(still, Hue::blue),
                  front = spanOf(still, Hue::green);
    ASSERT_GT(bar.count, 500);
    ASSERT_GT(post.count, 50);
    ASSERT_GT(front.count, 50);
    EXPECT_NEAR(post.x, front.x, 1.0) << "the front cube before the post";
    const HueSpan postTurned = spanOf(turned, Hue::blue), frontTurned = spanOf(turned, Hue::green);
    EXPECT_NEAR(postTurned.x, post.x, 1.5) << "the centre stays";
    EXPECT_EQ(postTurned.count, post.count) << "the post stands upright";
    // The camera's focal length in pixels, from the bar's front face (3 wide,
    // 9.8 away); the front cube's centre, 1 before the post, then shows
    // f sin(a) / (10 - cos(a)) right of it after a turn by a.
    const double f = (bar.right - bar.left + 1) * 9.8 / 3.0;
    const double shift = frontTurned.x - front.x;
    ASSERT_GT(shift, 0.0) << "the front goes the way of the drag";
    double low = 0, high = M_PI / 2;
    for (int i = 0; i < 40; ++i) {
        const double a = (low + high) / 2;
        (f * std::sin(a) / (10 - std::cos(a)) < shift ? low : high) = a;
    }
    const double degrees = low * 180 / M_PI;
    EXPECT_GT(degrees, 28.0) << shift << " pixels";
    EXPECT_LT(degrees, 52.0) << shift << " pixels";
}

// A mobile group of two parts: a red cube 2 wide and a green one 0.3 wide
// 1.5 before its centre, 10 from the camera; the group's centre, the middle
// of its box, stands 0.325 before the red cube's. An Alt-Shift-drag begun on
// either part turns both about that centre, an Alt-drag moves both with the
// cursor, whether the Attributes heads the group or stands before it, the
// group a Separator or a Group, at the top level or in the file's root
// Separator, the parts with transforms between them. A single part marked
// mobile turns and moves alone about its own centre, the green cube beside
// it staying.
TEST(VrhostInput, AnAltDragMovesAndTurnsAMobileGroupOfPartsAsOne) {
    const std::string camera = "PerspectiveCamera { position 0 0 10 }\n",
                      mobile = "Attributes { mobile TRUE }\n",
                      red = "Material { diffuseColor 1 0 0 } Cube { }\n",
                      green = "Material { diffuseColor 0 1 0 } "
                              "Cube { width 0.3 height 0.3 depth 0.3 }\n",
                      parts = red + "Translation { translation 0 0 1.5 }\n" + green;
    const struct {
        const char *what;  // the case
        std::string world; // its VRML 1.0 text, or the fixture's path
        bool pair;         // both parts are mobile, not the red cube alone
    } cases[] = {
        {"heading a Separator in the root Separator", hostFixtures + "mobilepair.wrl", true},
        {"heading a Separator at the top level", camera + "Separator {\n" + mobile + parts + "}\n",
         true},
        {"heading a Group", "Separator {\n" + camera + "Group {\n" + mobile + parts + "} }\n",
         true},
        {"before a Group", "Separator {\n" + camera + mobile + "Group {\n" + parts + "} }\n", true},
        {"before a Separator",
         "Separator {\n" + camera + mobile + "Separator {\n" + parts + "} }\n", true},
        {"transforms between the parts",
         "Separator {\n" + camera + "Separator {\n" + mobile + red +
             "Scale { scaleFactor 0.5 0.5 0.5 } Translation { translation 0 0 3 }\n"
             "Material { diffuseColor 0 1 0 } Cube { width 0.6 height 0.6 depth 0.6 }\n} }\n",
         true},
        {"the red cube alone",
         "Separator {\n" + camera + "Separator {\n" + mobile + red +
             "}\nTranslation { translation 0 0 1.5 }\n" + green + "}\n",
         false},
    };
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    // Each case, from the view's middle on the green cube (the pair's
    // cases) and from the red cube beside it, Alt-Shift-dragged and
    // Alt-dragged 30 pixels right: the runs go side by side.
    struct Run {
        size_t row;       // the case
        int x;            // where the drag begins
        bool turn;        // Alt-Shift, not Alt alone
        std::string base; // its pictures' names, before "-still.bmp" and "-after.bmp"
        HostProcess host; // the host that runs it
    };
    std::vector<Run> runs;
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string world = cases[i].world;
        if (world[0] != '/') {
            const std::string text = world;
            world = folder.path + "/case" + std::to_string(i) + ".wrl";
            std::ofstream(world) << "#VRML V1.0 ascii\n" << text;
        }
        for (int x : cases[i].pair ? std::vector<int>{200, 212} : std::vector<int>{212})
            for (bool turn : {true, false}) {
                const std::string base = folder.path + "/run" + std::to_string(runs.size()),
                                  keys = turn ? " shift\n" : "\n";
                std::string lines = "10 snapshot " + base + "-still.bmp\n12 keydown 18\n";
                lines += "14 move " + std::to_string(x) + " 150\n";
                lines += "15 down " + std::to_string(x) + " 150" + keys;
                for (int k = 1; k <= 3; ++k)
                    lines += std::to_string(15 + k) + " move " + std::to_string(x + 10 * k) +
                             " 150" + keys;
                lines += "19 up " + std::to_string(x + 30) + " 150" + keys;
                lines += "30 snapshot " + base + "-after.bmp\n";
                std::ofstream(base + ".in") << lines;
                runs.push_back({i, x, turn, base,
                                startHost({"--headless", "--no-java", "--size", "400x300",
                                           "--ticks", "30", "--input", base + ".in", world},
                                          hostEnv({}))});
            }
    }
    // Each run is checked whole, whatever the others show.
    const auto check = [&](Run &run) {
        const auto &c = cases[run.row];
        SCOPED_TRACE(std::string(c.what) + (run.turn ? ", turned" : ", moved") + " from x " +
                     std::to_string(run.x));
        const HostRun r = run.host.finish();
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::vector<uint32_t> still = readPicture400(run.base + "-still.bmp"),
                                    after = readPicture400(run.base + "-after.bmp");
        const HueSpan red0 = spanOf(still, Hue::red), green0 = spanOf(still, Hue::green),
                      red1 = spanOf(after, Hue::red), green1 = spanOf(after, Hue::green);
        ASSERT_GT(red0.count, 3000);
        ASSERT_GT(green0.count, 100);
        ASSERT_NEAR(green0.x, red0.x, 1.0) << "the green cube in the red one's middle";
        // The focal length in pixels, from the red cube's front face (2
        // wide, 9 away), and the column of the vertical through the centres.
        const double f = (red0.right - red0.left + 1) * 9 / 2.0,
                     axis = (red0.left + red0.right + 1) / 2.0;
        if (!run.turn) {
            // The grab plane lies through the box's centre; the cursor's 30
            // pixels there move each face by 30 times that plane's distance
            // over its own.
            const double plane = c.pair ? 10 - 0.325 : 10;
            EXPECT_NEAR(red1.x - red0.x, 30 * plane / 9, 1.5) << "the red cube moved";
            EXPECT_NEAR(green1.x - green0.x, c.pair ? 30 * plane / 8.5 : 0, 1.5)
                << "the green cube with it";
            EXPECT_NEAR(red1.right - red1.left, red0.right - red0.left, 2) << "and did not turn";
            return;
        }
        if (!c.pair) {
            EXPECT_GT(red1.right - red1.left, (red0.right - red0.left) * 11 / 10)
                << "the red cube turned";
            EXPECT_NEAR((red1.left + red1.right + 1) / 2.0, axis, 1.5) << "about its centre";
            EXPECT_NEAR(green1.x, green0.x, 0.5) << "the green cube stayed";
            return;
        }
        // Turned by a about the group's centre, a point (x, z) about it shows
        // this far right of the axis.
        const double centre = 0.325;
        const auto shown = [&](double a, double x, double z) {
            return f * (x * std::cos(a) + z * std::sin(a)) /
                   (10 - centre + x * std::sin(a) - z * std::cos(a));
        };
        // The turn that takes the green cube where it shows, then where the
        // red cube's edges must show after it.
        const double shift = green1.x + 0.5 - axis;
        ASSERT_GT(shift, 5.0) << "the green cube went the way of the drag";
        double low = 0, high = M_PI / 2;
        for (int k = 0; k < 40; ++k) {
            const double a = (low + high) / 2;
            (shown(a, 0, 1.5 - centre) < shift ? low : high) = a;
        }
        EXPECT_GT(low * 180 / M_PI, 20.0) << shift << " pixels";
        EXPECT_LT(low * 180 / M_PI, 60.0) << shift << " pixels";
        double left = 1e9, right = -1e9;
        for (double x : {-1.0, 1.0})
            for (double z : {-1.0, 1.0}) {
                left = std::min(left, shown(low, x, z - centre));
                right = std::max(right, shown(low, x, z - centre));
            }
        EXPECT_NEAR(red1.left, axis + left, 2.0) << "the red cube turned with it";
        EXPECT_NEAR(red1.right + 1, axis + right, 2.0) << "the red cube turned with it";
    };
    for (Run &run : runs)
        check(run);
}

// In an EXAMINE world a drag turns the world wherever the viewpoint stands
// and wherever the drag begins: a viewpoint in one Transform with the
// shapes, as exporters write many worlds (the person stands there with it),
// a VRML 1.0 camera in the world's Group, and hello.wrl dragged from its
// empty background. Each 40-pixel drag sideways changes the picture.
TEST(VrhostInput, AnExamineDragTurnsTheWorldWhereverTheViewpointStandsAndTheDragBegins) {
    const char *const examine = "20 rdown 64 64\n20 rup 64 64\n"
                                "25 pick &Options/&Navigation Mode/&Examine\n";
    const struct {
        const char *what;   // the case
        std::string world;  // its world
        const char *before; // input before the drag: the mode, when not the world's
        int x, y;           // where the drag begins
    } cases[] = {
        {"a viewpoint among the shapes", hostFixtures + "examine-grouped.wrl", "", 64, 64},
        {"a VRML 1.0 camera among the shapes", hostFixtures + "examine-grouped10.wrl", examine, 64,
         64},
        {"a drag begun on the background", helloWorld, "", 10, 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string drag = c.before + std::string("50 move ") + std::to_string(c.x) + " " +
                           std::to_string(c.y) + "\n51 down " + std::to_string(c.x) + " " +
                           std::to_string(c.y) + "\n";
        for (int k = 1; k <= 4; ++k)
            drag += std::to_string(51 + k) + " move " + std::to_string(c.x + 10 * k) + " " +
                    std::to_string(c.y) + "\n";
        drag += "56 up " + std::to_string(c.x + 40) + " " + std::to_string(c.y) + "\n";
        const std::vector<std::string> p = sensorPictures(c.world.c_str(), drag, {45, 100});
        ASSERT_EQ(p[0].size(), 54u + 128u * 128u * 3u);
        ASSERT_EQ(p[1].size(), p[0].size());
        int changed = 0;
        for (size_t i = 54; i + 2 < p[0].size(); i += 3)
            changed += p[0].compare(i, 3, p[1], i, 3) != 0;
        EXPECT_GT(changed, 300) << "the world turned";
    }
}

// The object scouter: the pointer moved onto a box commented "a lamp" shows
// that text over the box, and three seconds after the move it is gone.
TEST(VrhostInput, ThePointedObjectsCommentShowsOverItForAWhile) {
    const std::string lamp = QE_SOURCE_DIR "/tools/vrhost/fixtures/lamp.wrl";
    std::string lines = "10 move 80 60\n";
    std::vector<std::string> files;
    for (int t : {12, 16, 20, 24, 28, 32, 36, 40, 250}) {
        files.push_back(tempName("lamp" + std::to_string(t)) + ".bmp");
        lines += std::to_string(t) + " snapshot " + files.back() + "\n";
    }
    const std::string in = script("lamp", lines);
    HostRun r = runHost({"--headless", "--no-java", "--size", "160x120", "--ticks", "260",
                         "--input", in, lamp});
    unlink(in.c_str());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // White letters between the frame rate's line and the middle of the view.
    std::vector<int> white;
    for (const std::string &f : files) {
        const Picture p{readAll(f), r.err, r.status};
        unlink(f.c_str());
        int n = 0;
        for (int y = 36; y < 60; ++y)
            for (int x = 20; x < 140; ++x)
                n += p.at(x, y) == std::vector<int>{255, 255, 255};
        white.push_back(n);
    }
    EXPECT_GT(*std::max_element(white.begin(), white.end() - 1), 20) << "the comment shown";
    EXPECT_EQ(white.back(), 0) << "and gone after its three seconds";
}

// The share of a 400x300 picture's 3-D view, left of the tool bar, that is
// red; -1 when the picture could not be read.
double viewRedShare400(const std::string &bmp) {
    const std::vector<uint32_t> p = readPicture400(bmp);
    int red = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const int x = int(i % 400), r8 = int(p[i] >> 16), g = int(p[i] >> 8 & 0xFF),
                  b = int(p[i] & 0xFF);
        red += x < 336 && r8 > 3 * g && r8 > 3 * b;
    }
    return p.empty() ? -1.0 : red / (336.0 * 252.0);
}

// The tool bar's HOME and FIT buttons, clicked as a person would in the
// default window with its bars: after a Control-click glides up to the walk
// world's red box, HOME brings the entry view back and FIT lifts the viewer
// over the world, so that the box no longer fills the view. HOME clicked
// while the glide still runs ends it there: the entry view stays. The glides
// go by the view's steps, a frame drawn seconds apart on a loaded machine:
// the pictures are read until one shows the goal, and two more after it, the
// last of which counts. Each button is a test of its own (the runs of all
// three in one test overran its time on a loaded machine).
struct VrhostToolBar : ::testing::Test {
    const ConfigFolder defaults{false}; // the bars shown
    // The tool bar's buttons are 24 px high, top to bottom: back, forward,
    // navigation mode, turn, jump, home, fit, stop.
    const std::string glide = "20 down 168 160 control\n20 up 168 160 control\n";
    const std::string homeAt120 = "120 down 368 132\n120 up 368 132\n";

    // The share of the view the red box takes once there holds after the lines.
    double redShare(const std::string &lines, const std::function<bool(const double &)> &there) {
        return untilGoalHolds<double>({"--headless", "--no-java", "--size", "400x300", walkWorld},
                                      {defaults.setting()}, lines, -1.0, viewRedShare400, there);
    }
    // The entry view's share.
    double still() {
        const double share = redShare("", [](const double &) { return true; });
        EXPECT_GT(share, 0.005);
        return share;
    }
    // The share once the glide reached the box.
    double near() {
        const double share = redShare(glide, [](const double &red) { return red > 0.3; });
        EXPECT_GT(share, 0.3) << "the glide reached the box";
        return share;
    }
};

TEST_F(VrhostToolBar, HomeShowsTheEntryViewAgainAfterAGlide) {
    const double entry = still();
    ASSERT_GT(near(), 0.3);
    const auto home = [&](const double &red) { return std::fabs(red - entry) <= 0.002; };
    EXPECT_NEAR(redShare(glide + homeAt120, home), entry, 0.002) << "home shows the entry view again";
}

// The tool bar shows what a loaded world allows at the plug-in's first tick
// after the load, which a loaded machine gives seconds late: until then HOME
// stands greyed and takes no click. This glide and HOME come once HOME is
// live, HOME four ticks after the click.
TEST_F(VrhostToolBar, HomeDuringAGlideKeepsTheEntryView) {
    const double entry = still();
    const auto home = [&](const double &red) { return std::fabs(red - entry) <= 0.002; };
    const std::string lines = "100 down 168 160 control\n100 up 168 160 control\n"
                              "104 down 368 132\n104 up 368 132\n";
    EXPECT_NEAR(redShare(lines, home), entry, 0.002)
        << "home during the glide: the entry view stays";
}

TEST_F(VrhostToolBar, FitLiftsTheViewerOffTheBox) {
    const double close = near();
    ASSERT_GT(close, 0.3);
    EXPECT_LT(redShare(glide + "120 down 368 156\n120 up 368 156\n",
                       [&](const double &red) { return red < 0.5 * close; }),
              0.5 * close)
        << "fit lifts the viewer off the box";
}

// Runs the host headless at 400 x 300 with its bars shown, as a new user sees
// them, for the ticks, its input the lines; then the arguments of last (the
// world at their end).
HostRun runWithBars(const std::string &lines, int ticks, std::vector<std::string> last) {
    const std::string in = script("bars", lines);
    const ConfigFolder defaults(false);
    std::vector<std::string> args{"--headless", "--no-java", "--size", "400x300",
                                  "--ticks", std::to_string(ticks), "--input", in};
    args.insert(args.end(), last.begin(), last.end());
    HostRun r = runHost(std::move(args), {defaults.setting()});
    unlink(in.c_str());
    return r;
}

// The frame's bars around the view, driven as a person would: the main menu
// opened by the right button shows "&Stop Loading" greyed in "&Go", and a URL
// typed into the URL bar with Enter loads that world.
TEST(VrhostInput, TheBarsShowAroundTheViewAndTheUrlBarLoadsAWorld) {
    const std::string shown = tempName("bars") + ".bmp", menu = tempName("menu") + ".bmp",
                      after = tempName("url") + ".bmp";
    HostRun r = runWithBars("10 snapshot " + shown +
                           "\n"
                           "12 rdown 150 150\n"
                           "13 rup 150 150\n"
                           "15 down 160 180\n"
                           "15 up 160 180\n"
                           "18 snapshot " + menu +
                           "\n"
                           "20 down 5 262\n"
                           "20 up 5 262\n"
                           "22 down 100 12\n"
                           "22 up 100 12\n"
                           "24 type file://" + fixtureB + "\\n\n"
                           "90 snapshot " + after + "\n", 90, {helloWorld});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<uint32_t> bars = readPicture400(shown), open = readPicture400(menu),
                                url = readPicture400(after);
    ASSERT_FALSE(bars.empty());
    ASSERT_FALSE(open.empty());
    ASSERT_FALSE(url.empty());
    // The bars' image buttons are drawn on a light face of their own.
    const uint32_t face = 0xC0C0C0, imageFace = 0xC8C8C8, greyText = 0x808080;
    EXPECT_GT(countColour(bars, imageFace, 336, 0, 400, 144), 64 * 144 / 2) << "the tool bar (East)";
    EXPECT_GT(countColour(bars, imageFace, 0, 276, 336, 300), 120 * 24 / 4) << "the navigation bar";
    EXPECT_GT(countColour(bars, face, 296, 0, 336, 24), 40 * 24 / 2) << "the URL bar's button";
    int label = 0; // the URL bar's label: white letters on black
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 30; ++x)
            label += (bars[size_t(y) * 400 + size_t(x)] & 0xFF) > 0x80;
    EXPECT_GT(label, 10) << "the URL bar's label";
    // The "&Go" menu lies right of the main menu; only its "&Stop Loading" is grey.
    EXPECT_EQ(countColour(bars, greyText, 200, 150, 336, 270), 0);
    EXPECT_GT(countColour(open, greyText, 200, 150, 336, 270), 10);
    EXPECT_TRUE(has(r.err, "Loading file://" + fixtureB)) << r.err;
    int green = 0;
    for (uint32_t c : url) {
        const int red = int(c >> 16), g = int(c >> 8 & 0xFF), blue = int(c & 0xFF);
        green += g > 2 * red + 20 && g > 2 * blue + 20;
    }
    EXPECT_GT(green, 400 * 300 / 10) << "b's green box";
    for (const std::string &f : {shown, menu, after})
        unlink(f.c_str());
}

// The ground's pixels in the lower part of a 400x300 picture's view: a
// colour's, counted by the test.
using GroundPixels = bool (*)(int r, int g, int b);

// The navigation bar's "+" levels a view tilted up to the sky (Shift and the
// Up key held tilt it): the ground and the box come back into view, in a
// world with y up (walk.wrl's grey floor) as in one modelled with z up (the
// green slab of zup-walk10.wrl), whose view is levelled across its own floor.
// The tilt goes by the view's steps, which a loaded machine takes seconds
// apart: the keys are held long (the tilt stops at its bound), and the
// levelled view is looked for in pictures taken over a generous run, from
// then on kept.
TEST(VrhostInput, ThePlusOfTheNavigationBarLevelsATiltedView) {
    const struct {
        std::string world;   // the world
        GroundPixels ground; // whether a pixel is of its ground
        int level;           // more ground pixels than this: level again
    } cases[] = {
        {walkWorld,
         [](int r, int g, int b) {
             return r > 50 && r < 150 && std::abs(r - g) < 20 && std::abs(b - g) < 30;
         },
         20000},
        {hostFixtures + "zup-walk10.wrl",
         [](int r, int g, int b) { return g > 30 && g > 2 * r && g > 2 * b; }, 10000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.world);
        const std::string shot = tempName("level");
        std::string lines = "9 move 100 100\n10 keydown 16\n10 keydown 38\n"
                            "250 keyup 38\n250 keyup 16\n255 snapshot " +
                            shot + "tilted.bmp\n" +
                            "260 move 108 287\n260 down 108 287\n261 up 108 287\n";
        std::vector<int> ticks;
        for (int t = 280; t <= 400; t += 20) {
            ticks.push_back(t);
            lines += std::to_string(t) + " snapshot " + shot + std::to_string(t) + ".bmp\n";
        }
        const HostRun r = runWithBars(lines, 400, {c.world});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        auto groundPixels = [&](const std::vector<uint32_t> &p) {
            int n = 0;
            for (int y = 160; y < 260 && !p.empty(); ++y)
                for (int x = 10; x < 320; ++x) {
                    const uint32_t q = p[size_t(y) * 400 + size_t(x)];
                    n += c.ground(int(q >> 16 & 0xFF), int(q >> 8 & 0xFF), int(q & 0xFF));
                }
            return n;
        };
        const std::vector<uint32_t> tilted = readPicture400(shot + "tilted.bmp");
        unlink((shot + "tilted.bmp").c_str());
        ASSERT_FALSE(tilted.empty());
        EXPECT_LT(groundPixels(tilted), 100) << "tilted up: the sky";
        std::vector<int> grounds;
        for (int t : ticks) {
            const std::string file = shot + std::to_string(t) + ".bmp";
            const std::vector<uint32_t> level = readPicture400(file);
            unlink(file.c_str());
            ASSERT_FALSE(level.empty()) << file;
            grounds.push_back(groundPixels(level));
        }
        const auto first =
            std::find_if(grounds.begin(), grounds.end(), [&](int n) { return n > c.level; });
        ASSERT_NE(first, grounds.end()) << "level again: the ground";
        for (auto f = first; f != grounds.end(); ++f)
            EXPECT_GT(*f, c.level) << "still level at tick " << ticks[size_t(f - grounds.begin())];
    }
}

// The white letters of the message line along the bottom of a 400x300
// picture's view (the bars shown).
int messageLineLetters(const std::vector<uint32_t> &p) {
    int text = 0;
    for (int y = 230; y < 272; ++y)
        for (int x = 10; x < 326; ++x) {
            const uint32_t q = p[size_t(y) * 400 + size_t(x)];
            text += (q >> 16 & 0xFF) > 200 && (q >> 8 & 0xFF) > 200 && (q & 0xFF) > 200;
        }
    return text;
}

// A URL typed into the URL bar that does not come is told in the message line
// and the log, by its URL and why (not found, refused), and the world on view
// stays. The line scrolls in from the right at the pace of the frames drawn:
// it is looked for in pictures taken over some seconds.
TEST(VrhostInput, AUrlTypedThatFailsIsToldWithWhyAndTheWorldStays) {
    LoopbackHttpServer server(HttpPages{});
    const struct {
        std::string url; // typed
        const char *why; // what the line says after the URL
    } cases[] = {
        {server.url("/nothere.wrl"), "404"},
        {"http://127.0.0.1:" + std::to_string(unusedLoopbackPort()) + "/w.wrl", "onnect"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        const std::string shot = tempName("failed");
        std::string lines = "22 down 100 12\n22 up 100 12\n24 type " + c.url + "\\n\n";
        const int shots[] = {100, 150, 200, 250, 300};
        for (int tick : shots)
            lines += std::to_string(tick) + " snapshot " + shot + std::to_string(tick) + ".bmp\n";
        const std::string in = script("failed", lines);
        const ConfigFolder defaults(false);
        const HostRun r = runHost({"--headless", "--no-java", "--size", "400x300", "--ticks", "300",
                                   "--input", in, helloWorld},
                                  {defaults.setting()});
        unlink(in.c_str());
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string told = "Can not load '" + c.url + "': ";
        EXPECT_EQ(count(r.err, told), 1) << r.err;
        const size_t at = r.err.find(told);
        const std::string line =
            at == std::string::npos ? "" : r.err.substr(at, r.err.find('\n', at) - at);
        EXPECT_TRUE(has(line, c.why)) << line;
        int most = 0; // the message line along the view's bottom: its white letters
        for (int tick : shots) {
            const std::string file = shot + std::to_string(tick) + ".bmp";
            const std::vector<uint32_t> p = readPicture400(file);
            unlink(file.c_str());
            ASSERT_FALSE(p.empty()) << file;
            const uint32_t px = p[size_t(150) * 400 + 168];
            EXPECT_GT(int(px & 0xFF), int(px >> 16) + 40)
                << "hello's blue box still at tick " << tick;
            most = std::max(most, messageLineLetters(p));
        }
        EXPECT_GT(most, 60) << "the message line";
    }
}

// The first world does not come (not found, or a port nobody listens on):
// the window says so as it does for a URL typed later, the URL asked for in
// the URL bar and why in the message line over the empty view.
TEST(VrhostInput, AFirstWorldThatFailsIsToldInTheWindow) {
    // A gzip file cut short: it comes, but holds no world to read.
    const std::string cut = gzipOf(readAll(helloWorld)).substr(0, 30);
    LoopbackHttpServer server(HttpPages{{"/cut.wrl.gz", cut}});
    const std::string urls[] = {
        server.url("/nothere.wrl"),
        "http://127.0.0.1:" + std::to_string(unusedLoopbackPort()) + "/w.wrl",
        server.url("/cut.wrl.gz"),
    };
    for (const std::string &url : urls) {
        SCOPED_TRACE(url);
        const std::string shot = tempName("first");
        const int shots[] = {50, 100, 150, 200};
        std::string lines;
        for (int tick : shots)
            lines += std::to_string(tick) + " snapshot " + shot + std::to_string(tick) + ".bmp\n";
        const HostRun r = runWithBars(lines, 200, {url});
        EXPECT_EQ(r.status, 1) << "no world came: " << r.out << r.err;
        EXPECT_EQ(count(r.err, "Can not load '" + url + "': "), 1) << r.err;
        EXPECT_FALSE(has(r.err, "qeStreamAsFile")) << "no line of the program's own: " << r.err;
        int most = 0, bar = 0; // the message line's white letters; the URL bar's
        for (int tick : shots) {
            const std::string file = shot + std::to_string(tick) + ".bmp";
            const std::vector<uint32_t> p = readPicture400(file);
            unlink(file.c_str());
            ASSERT_FALSE(p.empty()) << file;
            most = std::max(most, messageLineLetters(p));
            int letters = 0;
            for (int y = 2; y < 22; ++y)
                for (int x = 44; x < 292; ++x)
                    letters += (p[size_t(y) * 400 + x] >> 8 & 0xFF) > 160;
            bar = std::max(bar, letters);
        }
        EXPECT_GT(most, 60) << "the message line";
        EXPECT_GT(bar, 100) << "the URL in the URL bar";
    }
}

// The world asked for fails to come, and the window stays for another: one
// typed into the URL bar that comes and runs makes the run a success.
TEST(VrhostInput, AWorldTypedAfterAFailedFirstOneMakesTheRunASuccess) {
    LoopbackHttpServer server(HttpPages{{"/hello.wrl", readAll(helloWorld)}});
    const std::string shot = tempName("second") + ".bmp";
    const HostRun r = runWithBars("22 down 100 12\n22 up 100 12\n24 type " +
                                      server.url("/hello.wrl") + "\\n\n",
                                  200, {"--snapshot", shot, server.url("/nothere.wrl")});
    EXPECT_TRUE(has(r.err, "nothere.wrl")) << "the first world's failure is told: " << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<uint32_t> p = readPicture400(shot);
    unlink(shot.c_str());
    ASSERT_FALSE(p.empty());
    const uint32_t px = p[size_t(150) * 400 + 168];
    EXPECT_GT(int(px & 0xFF), int(px >> 16) + 40) << "hello's blue box";
}

// ---- slow downloads: the window goes on, and a stop ends them at once ----

// A world of 40 KB that comes 200 bytes every quarter second: fifty seconds.
std::string slowPage() {
    std::string w = "#VRML V2.0 utf8\nShape { geometry Box { } }\n";
    while (w.size() < 40000)
        w += "# a line that only makes the world longer, as a big world is\n";
    return w;
}

// The host's downloads in a folder (the plug-in keeps a folder of its own there).
int downloadsIn(const TempFolder &tmp) {
    int n = 0;
    for (const std::string &name : tmp.entries())
        n += name.rfind("vrhost-", 0) == 0;
    return n;
}

// How long a stop may take to end a download: the download stops at once;
// the bound only allows for a loaded machine reading the program's output.
const double stopLimit = 1.0;

// A world typed into the URL bar that comes slowly: the window goes on while
// it comes (the world on view drawn, "Loading" in the message line, STOP
// lit), and the tool bar's STOP ends the download at once, its file removed,
// leaving the world on view as it was.
TEST(VrhostSlow, StopEndsADownloadFromTheUrlBarAtOnceAndTheWindowGoesOn) {
    SlowHttpServer server(slowPage(), 200, 250);
    ASSERT_NE(server.port, 0);
    TempFolder tmp;
    ASSERT_FALSE(tmp.path.empty());
    const std::string shot = tempName("slow"), pressed = shot + "-stop.bmp",
                      after = shot + "-after.bmp";
    // The frame sends the typed URL at a tick of its own, which a loaded
    // machine draws out to a second: the load is looked at seconds later, in
    // a few pictures (the message line scrolls).
    const int loadingTicks[] = {230, 240, 250};
    // The bar is clicked once it shows the world's URL (set at a tick after the load):
    // typed into before, it would take that URL in ahead of what is typed.
    std::string lines = "60 down 100 12\n60 up 100 12\n";
    lines += "62 type " + server.url("/slow.wrl") + "\\n\n";
    for (int t : loadingTicks)
        lines += std::to_string(t) + " snapshot " + shot + std::to_string(t) + ".bmp\n";
    lines += "252 down 368 180\n252 up 368 180\n252 snapshot " + pressed + "\n"; // STOP
    lines += "350 snapshot " + after + "\n";
    const std::string in = script("slow", lines);
    const ConfigFolder defaults(false); // the bars shown
    HostProcess p = startHost({"--headless", "--no-java", "--size", "400x300", "--ticks", "100000",
                               "--input", in, helloWorld},
                              {defaults.setting(), "TMPDIR=" + tmp.path});
    ASSERT_TRUE(eventually(60, [&] { return has(p.outSoFar(), "written to " + pressed); }))
        << p.outSoFar();
    const auto stopped = std::chrono::steady_clock::now();
    const std::string out = p.outSoFar();
    ASSERT_LT(out.find("opening " + server.url("/slow.wrl")), out.find("written to " + shot))
        << "the URL was sent before the pictures of its load: " << out;
    eventually(10, [&] { return server.droppedAtNs.load() != 0; });
    const double toDrop = server.secondsToDrop(stopped);
    EXPECT_LT(toDrop, stopLimit) << "the download went on after STOP";
    RecordProperty("secondsFromStopToDrop", std::to_string(toDrop));
    EXPECT_TRUE(eventually(10, [&] { return downloadsIn(tmp) == 0; })) << "its file stays";
    ASSERT_TRUE(eventually(60, [&] { return has(p.outSoFar(), "written to " + after); }));
    kill(p.pid, SIGTERM);
    const HostRun r = p.finish(endLimit);
    unlink(in.c_str());
    expectCleanEnd(r, "stopped by SIGTERM");
    EXPECT_TRUE(has(r.out, "stopped the download of " + server.url("/slow.wrl"))) << r.out;
    EXPECT_FALSE(has(r.out, "streamed " + server.url("/slow.wrl"))) << r.out;
    EXPECT_TRUE(has(r.err, "Loading " + server.url("/slow.wrl"))) << r.err;
    const uint32_t red = 0xC82020, grey = 0x8C8C8C; // STOP's sign live, and greyed
    auto blueBox = [](const std::vector<uint32_t> &p) {
        const uint32_t c = p[size_t(150) * 400 + 168];
        return int(c & 0xFF) > int(c >> 16) + 40;
    };
    int most = 0; // "Loading ..." in the message line
    for (int t : loadingTicks) {
        const std::string file = shot + std::to_string(t) + ".bmp";
        const std::vector<uint32_t> during = readPicture400(file);
        unlink(file.c_str());
        ASSERT_FALSE(during.empty()) << file;
        EXPECT_GT(countColour(during, red, 336, 168, 400, 192), 50) << "STOP is lit at " << t;
        EXPECT_TRUE(blueBox(during)) << "hello's blue box stays on view at " << t;
        most = std::max(most, messageLineLetters(during));
    }
    EXPECT_GT(most, 60) << "the loading sign";
    const std::vector<uint32_t> done = readPicture400(after);
    unlink(pressed.c_str());
    unlink(after.c_str());
    ASSERT_FALSE(done.empty());
    EXPECT_EQ(countColour(done, red, 336, 168, 400, 192), 0) << "STOP is off once stopped";
    EXPECT_GT(countColour(done, grey, 336, 168, 400, 192), 50);
    EXPECT_TRUE(blueBox(done)) << "the world on view is the user's again";
}

// A world typed into the URL bar and stopped leaves the bar as it was before
// the typing: it shows the URL of the world on view, not the one stopped.
TEST(VrhostSlow, AfterStopTheUrlBarShowsTheWorldOnView) {
    SlowHttpServer server(slowPage(), 200, 250);
    ASSERT_NE(server.port, 0);
    const std::string shot = tempName("bar"), before = shot + "-before.bmp",
                      after = shot + "-after.bmp";
    std::string lines = "50 snapshot " + before + "\n60 down 100 12\n60 up 100 12\n";
    lines += "62 type " + server.url("/slow.wrl") + "\\n\n";
    lines += "250 down 368 180\n250 up 368 180\n"; // STOP
    lines += "300 down 168 150\n300 up 168 150\n350 snapshot " + after + "\n";
    const HostRun r = runWithBars(lines, 350, {helloWorld});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "stopped the download of " + server.url("/slow.wrl"))) << r.out;
    const std::vector<uint32_t> was = readPicture400(before), is = readPicture400(after);
    unlink(before.c_str());
    unlink(after.c_str());
    ASSERT_FALSE(was.empty());
    ASSERT_FALSE(is.empty());
    int differ = 0; // in the URL bar's line, right of its label
    for (int y = 0; y < 24; ++y)
        for (int x = 40; x < 296; ++x)
            differ += was[size_t(y) * 400 + x] != is[size_t(y) * 400 + x];
    EXPECT_EQ(differ, 0) << "the bar shows what it showed before the typing";
}

// The world of the command line that comes slowly: the window is there at
// once, and SIGTERM ends the download at once and the run cleanly, its file
// removed.
TEST(VrhostSlow, SigtermEndsTheFirstWorldsDownloadAtOnce) {
    SlowHttpServer server(slowPage(), 200, 250);
    ASSERT_NE(server.port, 0);
    TempFolder tmp;
    ASSERT_FALSE(tmp.path.empty());
    HostProcess p = startHost({"--headless", "--no-java", server.url("/slow.wrl")},
                              hostEnv({"TMPDIR=" + tmp.path}));
    ASSERT_TRUE(eventually(30, [&] {
        return server.clients.load() > 0 && has(p.outSoFar(), "instance created");
    })) << p.outSoFar();
    ASSERT_TRUE(eventually(10, [&] { return downloadsIn(tmp) == 1; })) << "the download's file";
    const auto asked = std::chrono::steady_clock::now();
    kill(p.pid, SIGTERM);
    eventually(10, [&] { return server.droppedAtNs.load() != 0; });
    const double toDrop = server.secondsToDrop(asked);
    const HostRun r = p.finish(endLimit);
    EXPECT_LT(toDrop, stopLimit) << r.out;
    RecordProperty("secondsFromSigtermToDrop", std::to_string(toDrop));
    expectCleanEnd(r, "stopped by SIGTERM");
    EXPECT_TRUE(has(r.out, "ran 0 ticks")) << r.out;
    EXPECT_EQ(downloadsIn(tmp), 0) << "left in TMPDIR";
}

// A world that came whole over http and Inlines one that comes slowly: two
// files of the host's in TMPDIR, one of them growing. The run, its pid.
HostProcess startTwoDownloads(const SlowHttpServer &slow, const TempFolder &tmp,
                              std::unique_ptr<LoopbackHttpServer> *server) {
    *server = std::make_unique<LoopbackHttpServer>(
        HttpPages{{"/w.wrl", "#VRML V2.0 utf8\nInline { url \"" + slow.url("/slow.wrl") +
                                 "\" }\nShape { geometry Box { } }\n"}});
    return startHost({"--headless", "--no-java", "--ticks", "100000", (*server)->url("/w.wrl")},
                     hostEnv({"TMPDIR=" + tmp.path}));
}

// Whether both downloads of startTwoDownloads came under way, their files in
// TMPDIR, within a minute.
bool bothUnderWay(const SlowHttpServer &slow, const TempFolder &tmp) {
    return eventually(60, [&] { return slow.clients.load() > 0; }) &&
           eventually(10, [&] { return downloadsIn(tmp) == 2; });
}

// Asked twice to end, as an impatient person or `timeout` and then a person
// do: the second signal ends the run at once, whatever the clean-up the
// first began had got to, and no file of the host's stays in TMPDIR, the
// download that came whole nor the one under way.
TEST(VrhostSlow, ASecondSignalEndsTheRunAtOnceAndLeavesNoDownload) {
    const int pairs[][2] = {{SIGTERM, SIGINT}, {SIGINT, SIGTERM}};
    for (const auto &pair : pairs) {
        SCOPED_TRACE(std::string(strsignal(pair[0])) + ", then " + strsignal(pair[1]));
        SlowHttpServer slow(slowPage(), 200, 250);
        TempFolder tmp;
        ASSERT_FALSE(tmp.path.empty());
        std::unique_ptr<LoopbackHttpServer> server;
        HostProcess p = startTwoDownloads(slow, tmp, &server);
        ASSERT_TRUE(bothUnderWay(slow, tmp)) << p.outSoFar();
        // Two different signals, sent at once, both come (two of one kind
        // may come as one).
        kill(p.pid, pair[0]);
        kill(p.pid, pair[1]);
        int status = 0;
        ASSERT_TRUE(waitFor(p.pid, endLimit, &status)) << "still runs";
        p.pid = 0;
        const HostRun r = p.finish();
        EXPECT_TRUE(WIFSIGNALED(status)) << "ended at once by the second signal: " << r.out;
        EXPECT_EQ(downloadsIn(tmp), 0) << "left in TMPDIR";
        EXPECT_FALSE(sanitizerReport(r.err)) << r.err;
    }
}

// SIGHUP (the terminal closed) ends a run as SIGTERM does: cleanly, its
// downloads stopped and their files removed.
TEST(VrhostSlow, SighupEndsTheRunCleanlyAndLeavesNoDownload) {
    SlowHttpServer slow(slowPage(), 200, 250);
    TempFolder tmp;
    ASSERT_FALSE(tmp.path.empty());
    std::unique_ptr<LoopbackHttpServer> server;
    HostProcess p = startTwoDownloads(slow, tmp, &server);
    ASSERT_TRUE(bothUnderWay(slow, tmp)) << p.outSoFar();
    kill(p.pid, SIGHUP);
    expectCleanEnd(p.finish(endLimit), "stopped by SIGHUP");
    EXPECT_EQ(downloadsIn(tmp), 0) << "left in TMPDIR";
}

} // namespace

// ---- on a screen: a virtual X server of our own ----

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Runs a program on the display to its end; its exit status.
int runQuietly(std::vector<std::string> args, const std::string &display) {
    std::string var = "DISPLAY=" + display;
    std::vector<char *> envp{var.data(), nullptr};
    int status = -1;
    if (pid_t pid = qeXvfbSpawnQuietly(std::move(args), envp.data())) waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A picture of a window as the X screen shows it.
struct Capture {
    int width = 0, height = 0;    // the window's size
    std::vector<uint32_t> pixels; // 0x00RRGGBB, top row first
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
    // Blue clearly above red and green, as the box of hello.wrl is lit.
    bool blueAt(int x, int y) const {
        uint32_t p = at(x, y);
        int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
        return b > 80 && b > r + 40 && b > g + 40;
    }
};

// Red clearly above green and blue, as a red box is lit; false outside the window.
bool redCaptured(const Capture &c, int x, int y) {
    if (x < 0 || y < 0 || x >= c.width || y >= c.height) return false;
    const uint32_t p = c.at(x, y);
    const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    return r > 60 && r > 2 * g + 20 && r > 2 * b + 20;
}

// A window's title as its bytes, whatever their encoding: a host whose Java
// set the locale names its window in UTF-8, which XFetchName does not read.
std::string titleOf(Display *x, Window w) {
    XTextProperty name{};
    if (!XGetWMName(x, w, &name) || !name.value) return "";
    std::string title(reinterpret_cast<const char *>(name.value), name.nitems);
    XFree(name.value);
    return title;
}

// A request about a window that closed since the tree was read fails; the
// caller sees the failure in what the request returns. Xlib's own handler
// would end the test program instead.
int ignoreXError(Display *, XErrorEvent *) {
    return 0;
}

// An X server of our own (Xvfb) and a connection to it, for each test.
struct OnScreen : ::testing::Test {
    pid_t server = 0;
    std::string display;                // ":N"
    Display *x = nullptr;
    const char *screenSize = "1024x768"; // the X server's screen

    void SetUp() override {
        if (!qeXvfbUsable())
            GTEST_SKIP() << "Xvfb or xdotool is missing (tools/deps.sh installs them): "
                            "the tests on a screen are skipped";
        server = qeXvfbStart(&display, screenSize);
        ASSERT_NE(server, 0) << "Xvfb did not start";
        x = XOpenDisplay(display.c_str());
        ASSERT_NE(x, nullptr) << display;
        XSetErrorHandler(ignoreXError);
    }
    void TearDown() override {
        if (x) XCloseDisplay(x);
        qeXvfbStop(server);
    }

    HostProcess startOnScreen(std::vector<std::string> args) {
        return startHost(std::move(args), {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11"});
    }
    // The host's window (or its window of that title), once it is mapped; 0
    // when none came.
    Window hostWindow(double limit, const std::string &title = "Vereze Rerudez") {
        Window found = 0;
        eventually(limit, [&] {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count))
                return false;
            for (unsigned i = 0; i < count && !found; ++i) {
                XWindowAttributes a;
                if (titleOf(x, children[i]) == title && XGetWindowAttributes(x, children[i], &a) &&
                    a.map_state == IsViewable)
                    found = children[i];
            }
            if (children) XFree(children);
            return found != 0;
        });
        return found;
    }
    // The window as the screen shows it, read from the root window.
    Capture capture(Window w) {
        Capture c;
        XWindowAttributes a;
        Window child = 0;
        int rx = 0, ry = 0;
        if (!XGetWindowAttributes(x, w, &a) ||
            !XTranslateCoordinates(x, w, DefaultRootWindow(x), 0, 0, &rx, &ry, &child))
            return c;
        XImage *image =
            XGetImage(x, DefaultRootWindow(x), rx, ry, a.width, a.height, AllPlanes, ZPixmap);
        if (!image) return c;
        c.width = a.width;
        c.height = a.height;
        for (int py = 0; py < a.height; ++py)
            for (int px = 0; px < a.width; ++px)
                c.pixels.push_back(uint32_t(XGetPixel(image, px, py)) & 0xFFFFFF);
        XDestroyImage(image);
        return c;
    }
    // Waits until the window is width x height with the blue box at its centre.
    bool boxShown(Window w, int width, int height, double limit) {
        return eventually(limit, [&] {
            Capture c = capture(w);
            return c.width == width && c.height == height && c.blueAt(width / 2, height / 2) &&
                   !c.blueAt(2, 2);
        });
    }
    // The window of a host started with "--size 400x300" as the screen shows
    // it; an empty picture while it is another size.
    Capture shown400x300(Window w) {
        const Capture c = capture(w);
        return c.width == 400 && c.height == 300 ? c : Capture{};
    }
    // STOP's sign on the tool bar of such a window: lit, and greyed.
    static constexpr uint32_t red = 0xC82020, grey = 0x8C8C8C;
    // Whether at least atLeast pixels of STOP's sign are of the colour.
    bool stopSignIs(Window w, uint32_t colour, int atLeast) {
        const Capture c = shown400x300(w);
        return c.width && countColour(c.pixels, colour, 336, 168, 400, 192) >= atLeast;
    }
    // Waits for hello's blue box in such a window, STOP grey with no load.
    bool helloShownWithStopGrey(Window w) {
        return eventually(60, [&] {
            const Capture c = shown400x300(w);
            return c.width && c.blueAt(168, 150) && stopSignIs(w, grey, 50);
        });
    }
    // A click at a point of the window, wherever the window stands; 0 when
    // xdotool did it.
    int clickAt(Window w, int px, int py) {
        int x0 = 0, y0 = 0;
        Window child = 0;
        XTranslateCoordinates(x, w, DefaultRootWindow(x), 0, 0, &x0, &y0, &child);
        return runQuietly({"xdotool", "mousemove", std::to_string(x0 + px), std::to_string(y0 + py),
                           "click", "1"},
                          display);
    }
    // Types url into the URL bar of a window with its bars, in place of what
    // the bar shows, and sends it; 0 when xdotool did it all.
    int openFromUrlBar(Window w, const std::string &url) {
        int failed = clickAt(w, 100, 12); // into the URL bar, emptied from its end
        for (const std::vector<std::string> &keys :
             {std::vector<std::string>{"key", "End"},
              {"key", "--repeat", "120", "--delay", "1", "BackSpace"},
              {"type", "--delay", "1", url},
              {"key", "Return"}}) {
            std::vector<std::string> args{"xdotool"};
            args.insert(args.end(), keys.begin(), keys.end());
            failed = failed || runQuietly(args, display);
        }
        return failed;
    }
    // Closes the window as a window manager's close button does.
    void askToClose(Window w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(x, w, False, NoEventMask, &e);
        XFlush(x);
    }
};

// The window comes up with the world and stays past the 50 ticks of a
// headless run until it is closed; xdotool's close destroys the X window
// under the host, which ends the run as a close does.
TEST_F(OnScreen, ShowsTheWorldUntilTheWindowIsClosed) {
    HostProcess p = startOnScreen({"--no-java", helloWorld});
    Window w = hostWindow(30);
    ASSERT_NE(w, 0u) << p.finish(1).err;
    ASSERT_TRUE(boxShown(w, 640, 480, 30)) << "the blue box in the middle of the window";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    int status = 0;
    ASSERT_EQ(waitpid(p.pid, &status, WNOHANG), 0) << "the host ended on its own";
    EXPECT_TRUE(boxShown(w, 640, 480, 5)) << "still drawn";

    auto asked = std::chrono::steady_clock::now();
    ASSERT_EQ(runQuietly({"xdotool", "windowclose", std::to_string(w)}, display), 0);
    HostRun r = p.finish(endLimit);
    const double took = secondsSince(asked);
    expectCleanEnd(r, "the window was closed");
    EXPECT_TRUE(has(r.out, "window 640x480 on the screen")) << r.out;
    RecordProperty("secondsToEnd", std::to_string(took));
}

// The user's resize reaches the plug-in as a new window size: the picture on
// the screen and the snapshot are 800x600 with the box in the middle. The
// window manager's close then ends the run.
TEST_F(OnScreen, AResizedWindowShowsTheWorldAtItsNewSize) {
    std::string bmp = "/tmp/vrhost-resized-" + std::to_string(getpid()) + ".bmp";
    HostProcess p = startOnScreen({"--no-java", "--snapshot", bmp, helloWorld});
    Window w = hostWindow(30);
    ASSERT_NE(w, 0u) << p.finish(1).err;
    ASSERT_TRUE(boxShown(w, 640, 480, 30));
    ASSERT_EQ(runQuietly({"xdotool", "windowsize", std::to_string(w), "800", "600"}, display), 0);
    EXPECT_TRUE(boxShown(w, 800, 600, 30));
    Capture c = capture(w);
    EXPECT_FALSE(c.blueAt(790, 590)) << "no stretched or stale picture in the new part";

    askToClose(w);
    expectCleanEnd(p.finish(endLimit), "the window was closed");
    std::string data = readAll(bmp);
    unlink(bmp.c_str());
    ASSERT_EQ(data.size(), 54u + 800u * 3u * 600u) << "an 800x600 picture";
    size_t middle = 54 + size_t(599 - 300) * 2400 + 400 * 3; // rows bottom up, blue first
    EXPECT_GT(uint8_t(data[middle]), uint8_t(data[middle + 2]) + 40) << "the box, blue";
}

TEST_F(OnScreen, SigtermEndsTheRunCleanly) {
    HostProcess p = startOnScreen({"--no-java", helloWorld});
    Window w = hostWindow(30);
    ASSERT_NE(w, 0u) << p.finish(1).err;
    ASSERT_TRUE(boxShown(w, 640, 480, 30));
    kill(p.pid, SIGTERM);
    expectCleanEnd(p.finish(endLimit), "stopped by SIGTERM");
}

// The window's close ends the run while a box waits for its OK (Help,
// About), as SIGTERM or Ctrl+C does: the box is put away as its own close
// button would, where the close waited for a person to press OK.
TEST_F(OnScreen, ClosingTheWindowEndsTheRunWhileABoxIsOpen) {
    const std::string in =
        script("about", "20 rdown 120 110\n20 rup 120 110\n25 pick &Help/&About...\n");
    HostProcess p = startOnScreen({"--no-java", "--input", in, helloWorld});
    const Window w = hostWindow(30);
    ASSERT_NE(w, 0u) << p.finish(1).err;
    EXPECT_NE(hostWindow(30, "About Vereze Rerudez"), 0u) << "the box";
    askToClose(w);
    const HostRun r = p.finish(endLimit);
    unlink(in.c_str());
    expectCleanEnd(r, "the window was closed");
}

// A session bus that takes the connection and never answers: the window
// still comes within seconds, a line says the bus was left out, and SIGTERM
// ends the run cleanly. (The video start waited on such a bus for ever.)
TEST_F(OnScreen, ASilentSessionBusHoldsNeitherTheWindowNorTheEnd) {
    const std::string path = tempName("silent-bus");
    unlink(path.c_str());
    const int bus = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un un{};
    un.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof un.sun_path);
    std::memcpy(un.sun_path, path.c_str(), path.size());
    ASSERT_EQ(bind(bus, reinterpret_cast<sockaddr *>(&un), sizeof un), 0);
    ASSERT_EQ(listen(bus, 16), 0); // its connections wait in the queue, unanswered
    const std::string address = "unix:path=" + path;
    const auto started = std::chrono::steady_clock::now();
    HostProcess p =
        startHost({"--no-java", helloWorld}, {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11",
                                              "DBUS_SESSION_BUS_ADDRESS=" + address});
    Window w = hostWindow(20);
    const double toWindow = secondsSince(started);
    EXPECT_NE(w, 0u) << "no window after " << toWindow << " s";
    if (w) EXPECT_TRUE(boxShown(w, 640, 480, 30)) << "the blue box in the middle";
    kill(p.pid, SIGTERM);
    const HostRun r = p.finish(endLimit);
    close(bus);
    unlink(path.c_str());
    expectCleanEnd(r, "stopped by SIGTERM");
    EXPECT_TRUE(has(r.out, "window 640x480 on the screen")) << r.out;
    EXPECT_TRUE(has(r.err, "the session bus at " + address +
                               " did not answer its authentication within 2000 ms: the window "
                               "goes on without it"))
        << r.err;
    RecordProperty("secondsToWindow", std::to_string(toWindow));
}

// A world that cannot be built is told in a box on the screen, though the
// loader raised it on a thread of its own; the box names the world's URL and
// no place in the source. Answered, it gives the keys back to the host's
// window (with no window manager nobody else would: typing would go nowhere).
TEST_F(OnScreen, ABoxRaisedWhileLoadingShowsOnTheScreen) {
    const std::string world = tempName("text") + ".wrl";
    std::ofstream(world) << "this is a text, no world\n";
    HostProcess p = startOnScreen({"--no-java", world});
    const Window host = hostWindow(30);
    EXPECT_NE(hostWindow(30, "Vereze Rerudez Message"), 0u) << "the box";
    runQuietly({"xdotool", "key", "Return"}, display);
    EXPECT_TRUE(eventually(20, [&] {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(x, &focus, &revert);
        return focus == host;
    })) << "the keys go to the host's window again";
    kill(p.pid, SIGTERM);
    const HostRun r = p.finish(endLimit);
    unlink(world.c_str());
    EXPECT_TRUE(has(r.err, "Can not build the world from 'file://" + world + "'.\n")) << r.err;
}

// A world whose Inline does not come goes on loading while the box that
// says so stands, as a world whose texture does not come does: the box
// textured after the Inline's failure, its picture fetched meanwhile, is
// drawn in green before the box is answered.
TEST_F(OnScreen, TheLoadGoesOnWhileAMissingInlinesBoxStands) {
    JpegFixture green;
    for (int i = 0; i < green.width * green.height; ++i)
        green.pixels.insert(green.pixels.end(), {0, 255, 0});
    LoopbackHttpServer server(
        HttpPages{{"/w.wrl", "#VRML V2.0 utf8\nViewpoint { position 0 0 1.5 }\n"
                             "Inline { url \"missing.wrl\" }\n"
                             "Shape { appearance Appearance { texture ImageTexture { url "
                             "\"green.jpg\" } } geometry Box { size 2 2 2 } }\n"},
                  {"/green.jpg", jpegBytes(green)}});
    HostProcess p =
        startHost({"--no-java", "--size", "400x300", server.url("/w.wrl")},
                  {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"});
    const Window w = hostWindow(60);
    ASSERT_NE(w, 0u) << p.finish(1).err;
    ASSERT_NE(hostWindow(60, "Vereze Rerudez Message"), 0u) << "the Inline's box";
    EXPECT_TRUE(eventually(60, [&] {
        const Capture c = capture(w);
        int seen = 0;
        for (uint32_t px : c.pixels)
            seen += (px >> 8 & 0xFF) > 150 && (px >> 16) < 80 && (px & 0xFF) < 80;
        return seen > 2000;
    })) << "the green box, drawn while the box stands";
    EXPECT_NE(hostWindow(1, "Vereze Rerudez Message"), 0u) << "the box still stands";
    runQuietly({"xdotool", "key", "Return"}, display);
    kill(p.pid, SIGTERM);
    const HostRun r = p.finish(endLimit);
    EXPECT_TRUE(has(r.err, "Can not open the file '" + server.url("/missing.wrl") + "'.")) << r.err;
}

// The world of the command line that comes slowly: the window shows at once
// with its loading sign and answers its close, which ends the download at
// once and the run cleanly.
TEST_F(OnScreen, ClosingTheWindowEndsTheFirstWorldsDownloadAtOnce) {
    SlowHttpServer server(slowPage(), 200, 250);
    ASSERT_NE(server.port, 0);
    HostProcess p = startOnScreen({"--no-java", server.url("/slow.wrl")});
    const Window w = hostWindow(30);
    ASSERT_NE(w, 0u) << p.finish(1).out;
    EXPECT_TRUE(eventually(30, [&] { return server.clients.load() > 0; })) << "the download";
    EXPECT_TRUE(eventually(30, [&] {
        const Capture c = capture(w);
        int white = 0; // "Loading ..." in the message line
        for (uint32_t px : c.pixels)
            white += px == 0xFFFFFF;
        return white > 60;
    })) << "the loading sign";
    const auto asked = std::chrono::steady_clock::now();
    askToClose(w);
    eventually(10, [&] { return server.droppedAtNs.load() != 0; });
    const double toDrop = server.secondsToDrop(asked);
    const HostRun r = p.finish(endLimit);
    EXPECT_LT(toDrop, stopLimit) << r.out;
    RecordProperty("secondsFromCloseToDrop", std::to_string(toDrop));
    expectCleanEnd(r, "the window was closed");
}

// A world typed into the URL bar that takes long to build is stopped with the
// tool bar's STOP: the button lights while the world loads and greys again
// once the loader has heard the stop, and the world is not built. Each step
// waits for what the window shows (the world on view, STOP lit, STOP grey):
// a loaded machine gets to a typed URL when it can, so a script of fixed
// ticks could press STOP before the load began.
TEST_F(OnScreen, TheStopButtonEndsALoadThatRuns) {
    LoopbackHttpServer server(HttpPages{{"/slow.wrl", slowWorld(40000)}});
    const ConfigFolder defaults(false); // the bars shown
    HostProcess p = startHost({"--no-java", "--size", "400x300", helloWorld},
                              {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", defaults.setting()});
    const Window w = hostWindow(60);
    ASSERT_NE(w, 0u) << p.finish(1).err;
    auto shown = [&] { return shown400x300(w); };
    auto stopIs = [&](uint32_t colour, int atLeast) { return stopSignIs(w, colour, atLeast); };
    ASSERT_TRUE(helloShownWithStopGrey(w)) << "hello's blue box, STOP grey";
    const std::string url = server.url("/slow.wrl");
    ASSERT_EQ(openFromUrlBar(w, url), 0);
    ASSERT_TRUE(eventually(60, [&] { return stopIs(red, 50); })) << "STOP lit while loading";
    ASSERT_EQ(clickAt(w, 368, 180), 0); // STOP, the eighth button
    const auto pressed = std::chrono::steady_clock::now();
    EXPECT_TRUE(eventually(60, [&] { return stopIs(grey, 50) && !stopIs(red, 1); }))
        << "STOP grey once stopped";
    RecordProperty("secondsFromStopToGrey", std::to_string(secondsSince(pressed)));
    // The slow world's row of boxes would cross the middle of the view once
    // built: a second on, the middle rows stay dark.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const Capture after = shown();
    ASSERT_TRUE(after.width);
    int bright = 0;
    for (int py = 100; py < 200; ++py)
        for (int px = 0; px < 336; ++px) {
            const uint32_t c = after.at(px, py);
            bright += std::min({c >> 16, c >> 8 & 0xFF, c & 0xFF}) > 0xA0;
        }
    EXPECT_EQ(bright, 0) << "the stopped world was built";
    askToClose(w);
    const HostRun r = p.finish(endLimit);
    expectCleanEnd(r, "the window was closed");
    EXPECT_TRUE(has(r.err, "Loading " + url)) << r.err;
}

// The tool bar's STOP while the world typed into the URL bar waits for its
// script's initialize, which loops catching every stop: the load ends at once
// (STOP greys) though the script's time bound is ten minutes, the script is
// stopped with a line telling how long it ran, the world's other script is
// not started, and the person joins the world built, whose red box shows.
TEST_F(OnScreen, TheStopButtonEndsALoadThatAScriptHolds) {
    LoopbackHttpServer server(
        HttpPages{{"/Attacker.class", readAll(std::string(QE_SCRIPT_FIXTURES) + "/Attacker.class")},
                  {"/w.wrl", attackWorld({{"stubborn", ""}, {"", ""}})}});
    const ConfigFolder defaults(false); // the bars shown
    std::vector<std::string> env = javaEnv;
    for (const std::string &e : {"DISPLAY=" + display, std::string("SDL_VIDEODRIVER=x11"),
                                 defaults.setting(), std::string("QE_SCRIPT_TIME_MS=600000")})
        env.push_back(e);
    HostProcess p = startHost({"--size", "400x300", helloWorld}, env);
    const Window w = hostWindow(60);
    ASSERT_NE(w, 0u) << p.finish(1).err;
    auto shown = [&] { return shown400x300(w); };
    auto stopIs = [&](uint32_t colour, int atLeast) { return stopSignIs(w, colour, atLeast); };
    ASSERT_TRUE(helloShownWithStopGrey(w)) << "hello's blue box, STOP grey";
    ASSERT_EQ(openFromUrlBar(w, server.url("/w.wrl")), 0);
    ASSERT_TRUE(eventually(60, [&] { return has(p.outSoFar(), "Attacker: stubborn"); }))
        << p.outSoFar();
    EXPECT_TRUE(stopIs(red, 50)) << "STOP lit while the script holds the load";
    ASSERT_EQ(clickAt(w, 368, 180), 0); // STOP
    const auto pressed = std::chrono::steady_clock::now();
    EXPECT_TRUE(eventually(20, [&] { return stopIs(grey, 50) && !stopIs(red, 1); }))
        << "STOP grey once stopped";
    RecordProperty("secondsFromStopToGrey", std::to_string(secondsSince(pressed)));
    EXPECT_TRUE(eventually(30, [&] { return redCaptured(shown(), 168, 150); }))
        << "the world's red box";
    askToClose(w);
    const HostRun r = p.finish(endLimit);
    expectCleanEnd(r, "the window was closed");
    const std::string stopped = "Script Attacker.class was stopped after ";
    ASSERT_EQ(count(r.err, stopped), 1) << r.err;
    const long ran = std::stol(r.err.substr(r.err.find(stopped) + stopped.size()));
    EXPECT_LT(ran, 60000) << "the time it ran, not its bound";
    EXPECT_EQ(count(r.err, "Script Attacker.class was not started: the load was stopped."), 1)
        << r.err;
    EXPECT_FALSE(has(r.out, "Attacker: nothing to try")) << r.out;
    EXPECT_FALSE(has(r.err, "qeAddPersonToWorld() failed.")) << r.err;
}

// ---- drags on a screen ----

// The pixels of the capture that are clearly red.
int redCount(const Capture &c) {
    int n = 0;
    for (uint32_t p : c.pixels) {
        const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
        n += r > 60 && r > 2 * g + 20 && r > 2 * b + 20;
    }
    return n;
}

// A drag as a person makes it on the screen, in steps of the window's own
// pixels; the button stays down until release() is called.
struct ScreenDrag {
    OnScreen *s; // the screen
    int x0, y0;  // the window's top left corner on the screen
    void to(int x, int y) {
        runQuietly({"xdotool", "mousemove", std::to_string(x0 + x), std::to_string(y0 + y)},
                   s->display);
    }
    void press(int x, int y) {
        to(x, y);
        runQuietly({"xdotool", "mousedown", "1"}, s->display);
    }
    void release() { runQuietly({"xdotool", "mouseup", "1"}, s->display); }
};

// Drags on a window away from the screen's corner, with a second window of
// the host's on the screen (the "Messages" window, which the line that no
// sound can be played opens, and which may hold the pointer's grab): a drag
// up walks towards the red box, and a PlaneSensor's box follows the pointer.
// The window's place on the screen and the place the pointer is read against
// are one. Each test drags in one world (a test of both at once overran its
// time on a loaded machine).
struct OnScreenDrag : OnScreen {
    // Runs the world's nodes on the screen and drags from the first point of
    // the view through the others; met answers, for a picture of the window,
    // whether the drag did what it should, which it is given a generous time
    // to show.
    void drag(const std::string &world, std::initializer_list<std::pair<int, int>> points,
              const std::function<bool(const Capture &before, const Capture &now)> &met) {
        const ConfigFolder barsOff(true);
        const std::string file = tempName("screen-drag") + ".wrl";
        std::ofstream(file) << "#VRML V2.0 utf8\n" << world;
        // A sound driver SDL does not have: the line saying that no sound can
        // be played comes whenever the look for a device ends, and raises the
        // Messages window then, which the drag waits for.
        HostProcess p = startHost({"--no-java", "--size", "320x240", file},
                                  {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11",
                                   "SDL_AUDIODRIVER=none-here", barsOff.setting()});
        Window w = hostWindow(60);
        ASSERT_NE(w, 0u) << p.finish(1).err;
        ASSERT_NE(hostWindow(60, "Messages"), 0u) << p.finish(1).err;
        Capture before;
        ASSERT_TRUE(eventually(60, [&] {
            before = capture(w);
            return before.width == 320 && redCaptured(before, 160, 120);
        })) << "the red box in the middle";
        int x0 = 0, y0 = 0;
        // The window is moved from the corner after it is mapped.
        ASSERT_TRUE(eventually(30, [&] {
            Window child = 0;
            XTranslateCoordinates(x, w, DefaultRootWindow(x), 0, 0, &x0, &y0, &child);
            return x0 > 50 && y0 > 50;
        })) << "the window stands away from the corner";
        ScreenDrag drag{this, x0, y0};
        auto point = points.begin();
        drag.press(point->first, point->second);
        while (++point != points.end())
            drag.to(point->first, point->second);
        EXPECT_TRUE(eventually(60, [&] { return met(before, capture(w)); })) << [&] {
            // Where the windows stand, and where the box shows.
            std::string where;
            Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count))
                for (unsigned i = 0; i < count; ++i) {
                    char *name = nullptr;
                    XWindowAttributes a;
                    if (XFetchName(x, children[i], &name) && name &&
                        XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable)
                        where += std::string(name) + " at " + std::to_string(a.x) + "," +
                                 std::to_string(a.y) + " " + std::to_string(a.width) + "x" +
                                 std::to_string(a.height) + "; ";
                    if (name) XFree(name);
                }
            if (children) XFree(children);
            const Capture c = capture(w);
            int n = 0;
            double cx = 0, cy = 0;
            for (int py = 0; py < c.height; ++py)
                for (int px = 0; px < c.width; ++px)
                    if (redCaptured(c, px, py)) ++n, cx += px, cy += py;
            return where + "red " + std::to_string(n) + " around " +
                   std::to_string(n ? cx / n : -1) + "," + std::to_string(n ? cy / n : -1) +
                   "; the drag from " + std::to_string(x0) + "," + std::to_string(y0);
        }();
        drag.release();
        askToClose(w);
        expectCleanEnd(p.finish(endLimit), "the window was closed");
        unlink(file.c_str());
    }
};

const std::string screenBox =
    "Shape {\n"
    "  appearance Appearance { material Material { diffuseColor 1 0 0 } }\n"
    "  geometry Box { size 2 2 2 } }\n";

TEST_F(OnScreenDrag, APlaneSensorsBoxFollowsThePointer) {
    drag("NavigationInfo { type \"FLY\" }\nViewpoint { position 0 0 10 }\n"
         "Group { children [ DEF PS PlaneSensor {} DEF P Transform { children " +
             screenBox +
             "} ] }\n"
             "ROUTE PS.translation_changed TO P.set_translation\n",
         {{160, 120}, {170, 115}, {200, 100}}, [](const Capture &, const Capture &now) {
             // Beside the pointer, off the drag's line that ends under it.
             return redCaptured(now, 220, 80) && !redCaptured(now, 130, 120);
         });
}

TEST_F(OnScreenDrag, DraggingUpWalksTowardsTheBox) {
    drag("NavigationInfo { type \"WALK\" }\nViewpoint { position 0 1.6 10 }\n"
         "Transform { translation 0 1.6 -10 children " +
             screenBox + "}\n",
         {{160, 200}, {160, 190}, {160, 140}}, [](const Capture &before, const Capture &now) {
             return redCount(now) > redCount(before) * 2; // the box comes nearer
         });
}

// ---- routes into geometry ----

// The rows of a 128 x 128 BMP that hold a red pixel.
int redRows(const std::string &bmp) {
    std::string data = readAll(bmp);
    if (data.size() != 54u + 128u * 3u * 128u) return -1;
    int rows = 0;
    for (size_t y = 0; y < 128; ++y) {
        bool red = false;
        for (size_t x = 0; x < 128 && !red; ++x) {
            const size_t i = 54 + y * 384 + x * 3; // blue green red
            red = uint8_t(data[i + 2]) > 60 && uint8_t(data[i + 1]) < 40 && uint8_t(data[i]) < 40;
        }
        rows += red;
    }
    return rows;
}

// A red geometry seen from the front, and the routes that make it three
// units high instead of the one it was read with.
struct Reshape {
    const char *what;     // the field the routes set
    const char *geometry; // the Shape's geometry
    const char *keyValue; // the interpolator's values, at both keys
    const char *target;   // the eventIn the values go to
};

const Reshape kReshapes[] = {
    {"an Extrusion's spine", "DEF E Extrusion { spine [0 0 0, 0 1 0] }", "0 0 0, 0 3 0, 0 0 0, 0 3 0",
     "E.set_spine"},
    // The Coordinate's list was handed from the reader to the world's record.
    {"a face set's Coordinate",
     "IndexedFaceSet { solid FALSE coordIndex [0 1 2 3]\n"
     "  coord DEF P Coordinate { point [-0.5 0 0, 0.5 0 0, 0.5 1 0, -0.5 1 0] } }",
     "-0.5 0 0, 0.5 0 0, 0.5 3 0, -0.5 3 0, -0.5 0 0, 0.5 0 0, 0.5 3 0, -0.5 3 0", "P.set_point"},
};

// A TimeSensor drives a CoordinateInterpolator into the geometry: what is
// drawn after 60 ticks is three times as high as without the routes.
TEST(Vrhost, ARouteIntoGeometryReshapesWhatIsDrawn) {
    for (const Reshape &c : kReshapes) {
        SCOPED_TRACE(c.what);
        const std::string world = std::string("#VRML V2.0 utf8\n"
                                              "Viewpoint { position 0 1.5 8 }\n"
                                              "Shape {\n"
                                              "  appearance Appearance { material Material { "
                                              "diffuseColor 1 0 0 } }\n"
                                              "  geometry ") +
                                  c.geometry + "\n}\n";
        const std::string routes = std::string("DEF T TimeSensor { loop TRUE }\n"
                                               "DEF C CoordinateInterpolator { key [0 1] keyValue [") +
                                   c.keyValue +
                                   "] }\n"
                                   "ROUTE T.fraction_changed TO C.set_fraction\n"
                                   "ROUTE C.value_changed TO " +
                                   c.target + "\n";
        int rows[2] = {0, 0};
        for (int routed = 0; routed < 2; ++routed) {
            const std::string base = tempName(routed ? "reshape-routed" : "reshape-still");
            const std::string file = base + ".wrl", bmp = base + ".bmp";
            std::ofstream(file, std::ios::binary) << world + (routed ? routes : "");
            HostRun r = runHost({"--headless", "--no-java", "--size", "128x128", "--ticks", "60",
                                 "--snapshot", bmp, file});
            rows[routed] = redRows(bmp);
            unlink(file.c_str());
            unlink(bmp.c_str());
            ASSERT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_FALSE(has(r.err, "non supported VRML type")) << r.err;
        }
        EXPECT_GT(rows[0], 10) << "the still geometry is drawn";
        EXPECT_GE(rows[1] * 2, rows[0] * 5) << rows[1] << " rows against " << rows[0];
    }
}

// ---- sounds heard: SDL's disk driver writes what the device plays ----

// A RIFF WAVE file of a 440 Hz sine: ms long, at rate, 8-bit mono or 16-bit stereo.
std::string toneWave(int rate, bool wide, int ms) {
    const int channels = wide ? 2 : 1, bytes = wide ? 2 : 1, align = channels * bytes;
    std::string data;
    for (int i = 0; i < rate * ms / 1000; ++i) {
        const double s = std::sin(2 * M_PI * 440.0 * i / rate);
        for (int c = 0; c < channels; ++c)
            if (wide) {
                const auto v = static_cast<int16_t>(9000 * s);
                data += static_cast<char>(v & 0xff);
                data += static_cast<char>((v >> 8) & 0xff);
            } else {
                data += static_cast<char>(128 + static_cast<int>(100 * s));
            }
    }
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char *>(&v), 2); };
    const std::string fmt = u16(1) + u16(channels) + u32(rate) + u32(rate * align) + u16(align) +
                            u16(bytes * 8);
    return "RIFF" + u32(static_cast<uint32_t>(4 + 8 + 16 + 8 + data.size())) + "WAVE" + "fmt " +
           u32(16) + fmt + "data" + u32(static_cast<uint32_t>(data.size())) + data;
}

// The left channel of what the disk driver wrote in the plug-in's output
// format (22,050 Hz 8-bit stereo), centred on 0.
std::vector<int> heardLeft(const std::string &file) {
    const std::string raw = readAll(file);
    std::vector<int> left;
    for (size_t i = 0; i + 1 < raw.size(); i += 2)
        left.push_back(static_cast<uint8_t>(raw[i]) - 128);
    return left;
}

// What the disk driver wrote (heardLeft) and the first and last frame that
// sounds (first > last when none does).
struct HeardSpan {
    std::vector<int> left;
    size_t first, last;
};
HeardSpan heardSpan(const std::string &file) {
    HeardSpan h{heardLeft(file), 0, 0};
    h.first = h.left.size();
    for (size_t i = 0; i < h.left.size(); ++i)
        if (std::abs(h.left[i]) > 2) {
            h.first = std::min(h.first, i);
            h.last = i;
        }
    return h;
}

// An AmbientSound of a VRML 1.0 world plays when the world is entered, on
// either output path: a sound heard once for its length, a
// looping one to the end of the run (which ends while it plays, cleanly), and
// a 44,100 Hz 16-bit stereo file at its own pitch.
TEST(Vrhost, AWorldsAmbientSoundIsHeardOnEitherPath) {
    TempFolder dir;
    ASSERT_FALSE(dir.path.empty());
    std::ofstream(dir.path + "/tone.wav", std::ios::binary) << toneWave(22050, false, 1000);
    std::ofstream(dir.path + "/wide.wav", std::ios::binary) << toneWave(44100, true, 500);
    const struct {
        const char *path; // QE_DSOUND: on, the device buffers; off, wave-out
        const char *file; // the sound
        const char *loop; // its loop field
        double seconds;   // how long it is heard; 0: to the end of the run
    } cases[] = {
        {"on", "tone.wav", "FALSE", 1.0},
        {"off", "tone.wav", "FALSE", 1.0},
        {"on", "tone.wav", "TRUE", 0},
        {"off", "wide.wav", "TRUE", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.file + " loop " + c.loop);
        const std::string world = dir.path + "/ambient.wrl", heard = dir.path + "/heard.raw";
        std::ofstream(world) << "#VRML V1.0 ascii\nSeparator {\n"
                             << "  PerspectiveCamera { position 0 0 5 }\n"
                             << "  AmbientSound { filename \"" << c.file
                             << "\" bboxSize 40 40 40 loop " << c.loop << " }\n"
                             << "  Cube {}\n}\n";
        // The sound starts at the first tick: generous ticks leave silence after it.
        HostRun r = runHost({"--headless", "--no-java", "--ticks", "150", world},
                            {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + heard,
                             std::string("QE_DSOUND=") + c.path});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_FALSE(sanitizerReport(r.err)) << r.err;
        const HeardSpan h = heardSpan(heard);
        const std::vector<int> &left = h.left;
        const size_t first = h.first, last = h.last;
        ASSERT_LT(first, last) << "nothing heard in " << left.size() << " frames";
        int crossings = 0;
        for (size_t i = first + 1; i <= last; ++i)
            crossings += (left[i - 1] < 0) != (left[i] < 0);
        const double seconds = double(last - first) / 22050;
        EXPECT_NEAR(crossings / 2.0 / seconds, 440.0, 22.0);
        if (c.seconds > 0) {
            // Heard once: the run's 150 ticks outlast it. Its channel closes
            // when it has ended, and the device with it, so the file may end
            // soon after.
            EXPECT_NEAR(seconds, c.seconds, 0.05);
        } else {
            EXPECT_LT(left.size() - last, 22050u / 20); // to the end
        }
    }
}

// A MOD song in an AmbientSound plays through the sample buffers: one looping
// square wave of 32 bytes a cycle at period 428 (8,287 Hz, so 259 Hz heard)
// on channel 0, three ticks a row, its volume halved on row 4, and a pattern
// break on row 8 into the second order, which breaks past the song's end:
// 52 ticks of 20 ms. Once, it is heard for that long and then not; looping,
// it is heard to the end of the run.
TEST(Vrhost, AWorldsModSongIsHeardWithItsNotes) {
    TempFolder dir;
    ASSERT_FALSE(dir.path.empty());
    ModSpec song;
    song.samples.push_back({128, 0, 64, 0, 128, squareWave(256, 32)});
    song.songLength = 2;
    song.orders = {0, 0};
    song.set(0, 0, 0, {1, 428, 0, 0});
    song.set(0, 0, 1, {0, 0, 0xF, 0x03});
    song.set(0, 4, 0, {0, 0, 0xC, 0x20});
    song.set(0, 8, 0, {0, 0, 0xD, 0x00}); // on the playing channel: others hand no jump on
    std::ofstream(dir.path + "/tiny.mod", std::ios::binary) << modBytes(song);
    for (const char *loop : {"FALSE", "TRUE"}) {
        SCOPED_TRACE(std::string("loop ") + loop);
        const std::string world = dir.path + "/song.wrl", heard = dir.path + "/heard.raw";
        std::ofstream(world) << "#VRML V1.0 ascii\nSeparator {\n"
                             << "  PerspectiveCamera { position 0 0 5 }\n"
                             << "  AmbientSound { filename \"tiny.mod\" bboxSize 40 40 40 loop "
                             << loop << " }\n  Cube {}\n}\n";
        HostRun r = runHost({"--headless", "--no-java", "--ticks", "160", world},
                            {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + heard, "QE_DSOUND=on"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_FALSE(sanitizerReport(r.err)) << r.err;
        const HeardSpan h = heardSpan(heard);
        const std::vector<int> &left = h.left;
        const size_t first = h.first, last = h.last;
        ASSERT_LT(first, last) << "nothing heard in " << left.size() << " frames";
        // The pitch over the first half second.
        const size_t end = std::min(last, first + 22050 / 2);
        int crossings = 0;
        for (size_t i = first + 1; i <= end; ++i)
            crossings += (left[i - 1] < 0) != (left[i] < 0);
        EXPECT_NEAR(crossings / 2.0 / (double(end - first) / 22050), 8287.0 / 32, 8287.0 / 32 * 0.05);
        // The volume change: a 20 ms stretch at a third less than the first one.
        auto peak = [&](size_t from) {
            int p = 0;
            for (size_t i = from; i < from + 441 && i <= last; ++i)
                p = std::max(p, std::abs(left[i]));
            return p;
        };
        bool softer = false;
        for (size_t at = first; at + 441 <= last; at += 441)
            softer = softer || peak(at) * 3 < peak(first) * 2;
        EXPECT_TRUE(softer) << "the volume change on row 4 is heard";
        const double seconds = double(last - first) / 22050;
        if (std::string(loop) == "FALSE") {
            // The song keeps time by the timer, the disk driver by its own
            // writes, which fall behind on a busy machine. Once it has ended
            // its channel closes, and the device with it: the run's 160 ticks
            // outlast it, so a song heard again would be heard far longer.
            EXPECT_NEAR(seconds, 1.04, 0.3);
        } else {
            EXPECT_GT(seconds, 1.3);
            EXPECT_LT(left.size() - last, 22050u / 20); // to the end
        }
    }
}

} // namespace

// ---- shared worlds ----

const std::string sharedExample = QE_SOURCE_DIR "/tools/vrhost/fixtures/sharedbox.wrl";

// A shared world (of port 7100) naming the test server's port instead.
std::string sharedWorld(uint16_t port, const std::string &file = sharedExample) {
    std::string text = readAll(file);
    const size_t at = text.find("127.0.0.1:7100");
    if (at != std::string::npos) text.replace(at, 14, "127.0.0.1:" + std::to_string(port));
    const std::string name = tempName("shared-" + std::to_string(port)) + ".wrl";
    std::ofstream(name) << text;
    return name;
}

// Shares of a 160 x 120 BMP's left and right halves whose red stands out.
std::pair<double, double> redHalves(const std::string &bmp) {
    std::string data = readAll(bmp);
    if (data.size() != 54u + 160u * 3u * 120u) return {-1, -1};
    int left = 0, right = 0;
    for (size_t i = 54; i + 2 < data.size(); i += 3) {
        const int b = uint8_t(data[i]), g = uint8_t(data[i + 1]), r = uint8_t(data[i + 2]);
        if (r > 2 * g + 20 && r > 2 * b + 20) ++(((i - 54) / 3 % 160) < 80 ? left : right);
    }
    return {left / (80.0 * 120.0), right / (80.0 * 120.0)};
}

// The light pixels of a 160 x 120 BMP's bottom rows, where the view's
// message line stands.
int messageLinePixels(const std::string &bmp) {
    std::string data = readAll(bmp);
    if (data.size() != 54u + 160u * 3u * 120u) return -1;
    int n = 0;
    for (size_t row = 0; row < 16; ++row) // rows bottom up
        for (size_t x = 0; x < 160; ++x) {
            const size_t i = 54 + row * 480 + x * 3;
            n += uint8_t(data[i]) > 0xC0 && uint8_t(data[i + 1]) > 0xC0 &&
                 uint8_t(data[i + 2]) > 0xC0;
        }
    return n;
}

// The whats of the server's captures for client 1, in order.
std::vector<std::string> whats(DiriTestServer &server) {
    std::vector<std::string> w;
    for (const DiriCapture &c : server.captures())
        if (c.client == 1) w.push_back(c.what);
    return w;
}

// Whether n clients logged in (a client's first packet is its login).
bool loggedIn(DiriTestServer &server, size_t n, int ms = 60000) {
    return server.waitFor(
        [&](auto &c) {
            std::set<int> in;
            for (const DiriCapture &x : c)
                if (x.what == "packet") in.insert(x.client);
            return in.size() >= n;
        },
        ms);
}

// A shared world naming the test server's port, and a configuration folder
// that shows the view alone with Verbose on; both removed at the end.
struct SharedSetup {
    std::string world;  // the world file
    std::string config; // the folder, for XDG_CONFIG_HOME
    SharedSetup(uint16_t port, const std::string &file)
        : world(sharedWorld(port, file)), config(tempName("shared-config")) {
        std::filesystem::create_directories(config + "/vereze-rerudez");
        std::ofstream(config + "/vereze-rerudez/registry")
            << "[Software\\Dazu\\Vereze Rerudez\\Preference]\nVerbose\t1\t79657300\n"
               "[Software\\Dazu\\Vereze Rerudez\\Options]\n"
               "ShowUrlBar\t1\t6E6F0000\nShowToolBar\t1\t6E6F0000\nShowNaviBar\t1\t6E6F0000\n";
    }
    ~SharedSetup() {
        std::error_code ignored;
        std::filesystem::remove(world, ignored);
        std::filesystem::remove_all(config, ignored);
    }
    std::vector<std::string> env() const { return {"XDG_CONFIG_HOME=" + config}; }
};

// Runs the shared world against the server, with the preference "Verbose"
// on so that the connection's log lines show; its run and snapshot.
HostRun runShared(DiriTestServer &, uint16_t port, const std::string &bmp, const char *ticks = "50",
                  const std::string &file = sharedExample) {
    const SharedSetup s(port, file);
    return runHost({"--headless", "--no-java", "--size", "160x120", "--ticks", ticks, "--snapshot",
                    bmp, s.world},
                   s.env());
}

TEST(VrhostShared, EntersTheSharedWorldLogsInAndLeavesWithAGoodbye) {
    DiriTestServer server(DiriRole::World);
    ASSERT_EQ(server.start(), 0);
    // The box moves to the right within half a second of the world's load,
    // which a loaded machine takes seconds over: the pictures are read until
    // it is there and "Connecting ..." is gone, then the window is closed.
    const SharedSetup s(server.port(), sharedExample);
    double left = -1, right = -1;
    int message = -1;
    const HostRun r = runUntilSeen({"--headless", "--no-java", "--size", "160x120", s.world},
                                   s.env(), "", 10, 10, 3000, [&](const std::string &bmp, int) {
                                       std::tie(left, right) = redHalves(bmp);
                                       message = messageLinePixels(bmp);
                                       return right > 0.01 && left < right / 4 && message == 0;
                                   });
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(sanitizerReport(r.err)) << r.err;
    ASSERT_TRUE(server.waitFor([](auto &c) { return !c.empty() && c.back().what == "close"; }));
    const auto c = server.captures();
    // The login first; the person's packets between; the goodbye last.
    std::vector<std::string> w = whats(server);
    ASSERT_GE(w.size(), 5u) << r.err;
    EXPECT_EQ(std::vector<std::string>(w.begin(), w.begin() + 3),
              (std::vector<std::string>{"connect", "hello", "packet"}));
    EXPECT_EQ(std::vector<std::string>(w.end() - 2, w.end()),
              (std::vector<std::string>{"packet", "close"}));
    const std::string login(c[2].bytes.begin(), c[2].bytes.end());
    EXPECT_TRUE(has(login, "person.wrl"));
    const std::vector<uint8_t> &bye = c[c.size() - 2].bytes;
    EXPECT_EQ(bye.size(), 18u); // control code 3
    EXPECT_EQ(bye.back(), 3);
    EXPECT_GT(right, 0.01);
    EXPECT_LT(left, right / 4);
    EXPECT_EQ(message, 0) << "\"Connecting ...\" gone once connected";
    // The world's folder offers no avatars to choose: no news.
    EXPECT_FALSE(has(r.err, "Can not open the file")) << r.err;
}

TEST(VrhostShared, AServerThatFailsIsToldAndTheWorldRunsOn) {
    struct Case {
        const char *name;
        bool listening;         // a server is there
        DiriAnswer answer;      // its answer to the hello
        std::vector<uint8_t> raw; // bytes after the login
        const char *told;       // what stands in the output
    } cases[] = {
        // Each leaves a line over the view that says why: cannot connect, no
        // greeting, or disconnected.
        {"nothing listening", false, DiriAnswer::Hello, {}, "Can not connect to the shared-world"},
        {"garbage for a hello", true, DiriAnswer::Garbage, {}, "did not answer the greeting"},
        {"a class-3 byte",
         true,
         DiriAnswer::Hello,
         {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
         "messages lost their order: the connection is closed"},
        {"a header announcing 100,000",
         true,
         DiriAnswer::Hello,
         {0, 0, 0, 0, 1, 0, 0, 0, 77, 0, 0, 0, 7, 0, 1, 0x86, 0xA0},
         "messages lost their order: the connection is closed"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        DiriTestServer server(DiriRole::World);
        server.answer = k.answer;
        server.rawAfterLogin = k.raw;
        ASSERT_EQ(server.start(), 0);
        const uint16_t port = server.port();
        if (!k.listening) server.stop();
        const std::string bmp = tempName("shared-fault") + ".bmp";
        // Two seconds are enough on a quiet machine; a loaded one may need longer
        // before the task thread meets the fault, draws the box moved by its
        // timer or scrolls the line in at the pace of its frames, so a run
        // without all three is given five. Not more: the line scrolls out
        // again, and the box comes back to the middle every ten seconds.
        HostRun r = runShared(server, port, bmp, "100");
        const auto shown = [&] {
            const auto [left, right] = redHalves(bmp);
            return right > 0.01 && left < right / 4 && messageLinePixels(bmp) > 20;
        };
        if (r.status == 0 && (!has(r.err, k.told) || !shown()))
            r = runShared(server, port, bmp, "250");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_FALSE(sanitizerReport(r.err)) << r.err;
        EXPECT_TRUE(has(r.err, k.told)) << r.err;
        const auto [left, right] = redHalves(bmp);
        EXPECT_GT(right, 0.01);
        EXPECT_LT(left, right / 4);
        EXPECT_GT(messageLinePixels(bmp), 20) << "the line that says why";
        unlink(bmp.c_str());
    }
}

uint32_t be32(const std::vector<uint8_t> &b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 |
           b[at + 3];
}

TEST(VrhostShared, TheRidingAvatarsPositionGoesOutAsItMovesAndItsTransformEveryFiveSeconds) {
    DiriTestServer server(DiriRole::World);
    ASSERT_EQ(server.start(), 0);
    const std::string bmp = tempName("riding") + ".bmp";
    // Six seconds and more: the 5-second transform comes on a loaded machine too.
    const HostRun r = runShared(server, server.port(), bmp, "300",
                                QE_SOURCE_DIR "/tools/vrhost/fixtures/riding.wrl");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(sanitizerReport(r.err)) << r.err;
    ASSERT_TRUE(server.waitFor([](auto &c) { return !c.empty() && c.back().what == "close"; }));
    // In order: the person's transform on the id the server gave it, then
    // positions that change as the viewpoint rides, then the transform of
    // the 5-second timer.
    std::vector<std::string> seen;
    std::set<uint32_t> xs;
    uint32_t me = 0; // the person's id, as its first position carries it
    for (const DiriCapture &c : server.captures())
        if (c.what == "packet" && c.bytes[0] == 2 && c.bytes.size() == 27 && !me)
            me = be32(c.bytes, 9);
    ASSERT_NE(me, 0u) << r.err;
    for (const DiriCapture &c : server.captures()) {
        if (c.what != "packet" || c.client != 1) continue;
        const std::vector<uint8_t> &b = c.bytes;
        if (b[0] == 2 && b.size() == 27 && be32(b, 9) == me) {
            seen.push_back("position");
            xs.insert(be32(b, 13));
        } else if (b[0] == 0 && b.size() == 74 && be32(b, 9) == 6 && be32(b, 17) == me &&
                   be32(b, 21) == 2) {
            seen.push_back("transform");
        }
    }
    const auto firstPosition = std::find(seen.begin(), seen.end(), "position");
    ASSERT_NE(firstPosition, seen.end()) << r.err;
    EXPECT_EQ(seen.front(), "transform") << "the id came with the first transform";
    EXPECT_NE(std::find(firstPosition, seen.end(), "transform"), seen.end())
        << "the timer's transform after the positions began";
    EXPECT_GE(xs.size(), 2u) << "the avatar rode along";
    unlink(bmp.c_str());
}

// Shares of a 160 x 120 BMP's left and right halves in which a colour
// stands out: channel 2 red, 1 green.
std::pair<double, double> halves(const std::string &bmp, int channel) {
    std::string data = readAll(bmp);
    if (data.size() != 54u + 160u * 3u * 120u) return {-1, -1};
    int left = 0, right = 0;
    for (size_t i = 54; i + 2 < data.size(); i += 3) {
        const int bgr[3] = {uint8_t(data[i]), uint8_t(data[i + 1]), uint8_t(data[i + 2])};
        bool stands = true;
        for (int c = 0; c < 3; ++c)
            stands = stands && (c == channel || bgr[channel] > 2 * bgr[c] + 20);
        if (stands) ++(((i - 54) / 3 % 160) < 80 ? left : right);
    }
    return {left / (80.0 * 120.0), right / (80.0 * 120.0)};
}

// Where a colour is in a picture: "left", "right", "both" or "none".
std::string sideOf(const std::string &bmp, int channel) {
    const auto [left, right] = halves(bmp, channel);
    const bool l = left > 0.005, r = right > 0.005;
    return l && r ? (left > 3 * right ? "left" : right > 3 * left ? "right" : "both")
                  : l ? "left" : r ? "right" : "none";
}

// Whether the wanted sides come in this order within seen (others between).
bool inOrder(const std::vector<std::string> &seen, const std::vector<std::string> &wanted) {
    size_t at = 0;
    for (const std::string &s : seen)
        if (at < wanted.size() && s == wanted[at]) ++at;
    return at == wanted.size();
}

std::vector<uint8_t> withHeader(const std::function<int(uint8_t *, int)> &pack) {
    uint8_t b[DIRI_MAX_PACKET] = {};
    diriPackHeader(b, sizeof b, 0, 0, 0);
    const int n = pack(b, int(sizeof b));
    return std::vector<uint8_t>(b, b + (n > 0 ? n : 0));
}

// Two browsers meet on the test server: A rides a viewpoint a TimeSensor
// moves; B only looks, and "person.wrl" beside its world is a red box, so
// A's avatar is a red box in B's pictures. The server then adds a green box
// to both, moves it, and speaks as A's avatar. Every wait is on what is
// seen, in order, never on how many ticks a second a loaded machine runs.
TEST(VrhostShared, TwoBrowsersMeet) {
    DiriTestServer server(DiriRole::World);
    ASSERT_EQ(server.start(), 0);
    struct Folder {
        std::string path = tempName("meet") + "-XXXXXX";
        Folder() {
            if (!mkdtemp(path.data())) path.clear();
        }
        ~Folder() {
            std::error_code ignored;
            if (!path.empty()) std::filesystem::remove_all(path, ignored);
        }
    } dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string port = "127.0.0.1:" + std::to_string(server.port());
    const std::string a = dir.path + "/a.wrl", b = dir.path + "/b.wrl";
    std::string riding = readAll(QE_SOURCE_DIR "/tools/vrhost/fixtures/riding.wrl");
    riding.replace(riding.find("127.0.0.1:7100"), 14, port);
    std::ofstream(a) << riding;
    std::ofstream(b) << "#VRML V2.0 utf8\nPROTO Dazu_WorldInfo [ field SFString tzDranel \"" << port
                     << "\" ] { }\nNavigationInfo { type \"EXAMINE\" headlight TRUE }\n"
                        "Viewpoint { position 0 0 14 }\n";
    std::ofstream(dir.path + "/person.wrl")
        << "#VRML V2.0 utf8\nTransform { children Shape { appearance Appearance { material "
           "Material { diffuseColor 1 0 0 } } geometry Box { size 2 2 2 } } }\n";
    std::ofstream(dir.path + "/green.wrl")
        << "#VRML V2.0 utf8\nTransform { translation -4 -3 0 children Shape { appearance "
           "Appearance { material Material { diffuseColor 0 1 0 } } geometry Box { size 1.5 1.5 "
           "1.5 } } }\n";
    std::string lines;
    std::vector<std::string> shots;
    for (int tick = 30; tick <= 3000; tick += 15) {
        shots.push_back(dir.path + "/b" + std::to_string(tick) + ".bmp");
        lines += std::to_string(tick) + " snapshot " + shots.back() + "\n";
    }
    const std::string in = script("meet", lines);
    // "Verbose" on: the handlers' lines show in the output.
    const ConfigFolder config(true);
    std::ofstream(config.path + "/vereze-rerudez/registry", std::ios::app)
        << "[Software\\Dazu\\Vereze Rerudez\\Preference]\nVerbose\t1\t79657300\n";
    const std::vector<std::string> env = {config.setting()};
    HostProcess hostA = startHost(
        {"--headless", "--no-java", "--size", "160x120", "--ticks", "1000000", a}, env);
    ASSERT_TRUE(loggedIn(server, 1));
    HostProcess hostB = startHost({"--headless", "--no-java", "--size", "160x120", "--ticks",
                                   "1000000", "--input", in, b},
                                  env);
    ASSERT_TRUE(loggedIn(server, 2));
    const uint32_t idA = server.users()[0].objectId;
    // A green box shown to both, moved later to the right, and A's avatar speaking.
    const std::string green = "file://" + dir.path + "/green.wrl";
    const auto add = withHeader([&](uint8_t *p, int cap) {
        return diriPackAddObject(p, cap, 9000, 9099, green.c_str(), "green");
    });
    const float rot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, right[3] = {4, -3, 0};
    const auto move = withHeader([&](uint8_t *p, int cap) {
        diriPackApplHeader(p, cap, 9000);
        return diriPackRotTrans(p, cap, rot, right);
    });
    const auto said = withHeader([&](uint8_t *p, int cap) {
        diriPackApplHeader(p, cap, idA);
        return diriPackSendText(p, cap, "hello from A");
    });
    // Whether B's newest picture shows the green box on that side, within a minute.
    auto greenSeen = [&](const char *side) {
        for (int i = 0; i < 600; ++i) {
            for (auto shot = shots.rbegin(); shot != shots.rend(); ++shot)
                if (access(shot->c_str(), R_OK) == 0) {
                    if (sideOf(*shot, 1) == side) return true;
                    break;
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    for (int client : {1, 2})
        ASSERT_EQ(server.sendTo(client, add), 0);
    EXPECT_TRUE(greenSeen("left"));
    for (int client : {1, 2})
        ASSERT_EQ(server.sendTo(client, move), 0);
    ASSERT_EQ(server.sendTo(2, said), 0);
    std::this_thread::sleep_for(std::chrono::seconds(6));
    EXPECT_TRUE(greenSeen("right"));
    // A leaves (SIGTERM ends the run loop as the window closing would).
    kill(hostA.pid, SIGTERM);
    const HostRun ra = hostA.finish(endLimit);
    // B looks on a while after A left, then closes too.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    kill(hostB.pid, SIGTERM);
    const HostRun rb = hostB.finish(endLimit);
    unlink(in.c_str());
    EXPECT_EQ(ra.status, 0) << ra.err;
    ASSERT_EQ(rb.status, 0) << rb.err;
    EXPECT_FALSE(sanitizerReport(ra.err)) << ra.err;
    EXPECT_FALSE(sanitizerReport(rb.err)) << rb.err;
    std::vector<std::string> red, greens;
    for (const std::string &shot : shots) {
        if (access(shot.c_str(), R_OK) != 0) continue; // B closed before that tick
        red.push_back(sideOf(shot, 2));
        greens.push_back(sideOf(shot, 1));
    }
    auto joined = [](const std::vector<std::string> &v) {
        std::string t;
        for (const std::string &s : v)
            t += s + " ";
        return t;
    };
    EXPECT_TRUE(inOrder(red, {"left", "right", "none"})) << joined(red);
    EXPECT_TRUE(inOrder(greens, {"left", "right"})) << joined(greens);
    EXPECT_TRUE(has(rb.err, "\nhello from A\n")) << rb.err;
    // A's riding avatar: positions while it moves, the transform of its timer after them.
    std::vector<std::string> fromA;
    for (const DiriCapture &c : server.captures()) {
        if (c.what != "packet" || c.client != 1) continue;
        if (c.bytes[0] == 2) fromA.push_back("position");
        else if (c.bytes.size() == 74 && be32(c.bytes, 21) == 2) fromA.push_back("transform");
    }
    EXPECT_TRUE(inOrder(fromA, {"position", "position", "transform"})) << joined(fromA);
}

// ---- bookmarks, texture movies and kinematic bodies ----

namespace {

// A folder with a world's files, removed at the end.
struct WorldFolder {
    std::string path;
    WorldFolder() {
        path = tempName("world") + "-XXXXXX";
        if (!mkdtemp(path.data())) path.clear();
    }
    ~WorldFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string write(const std::string &name, const std::string &bytes) const {
        const std::string file = path + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
};

// A BMP of any size as rows of 0x00RRGGBB, top row first; empty when it is
// not a 24-bit one.
std::vector<uint32_t> readBmp(const std::string &bmp, int *width, int *height) {
    const std::string data = readAll(bmp);
    std::vector<uint32_t> out;
    if (data.size() < 54 || data[0] != 'B' || data[1] != 'M') return out;
    auto le32 = [&](size_t at) {
        return uint32_t(uint8_t(data[at])) | uint32_t(uint8_t(data[at + 1])) << 8 |
               uint32_t(uint8_t(data[at + 2])) << 16 | uint32_t(uint8_t(data[at + 3])) << 24;
    };
    const int w = int(le32(18)), h = int(le32(22));
    const size_t row = (size_t(w) * 3 + 3) / 4 * 4;
    if (w <= 0 || h <= 0 || data.size() < 54 + row * size_t(h)) return out;
    out.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = 54 + size_t(h - 1 - y) * row + size_t(x) * 3;
            out[size_t(y) * w + x] = uint32_t(uint8_t(data[i + 2])) << 16 |
                                     uint32_t(uint8_t(data[i + 1])) << 8 | uint8_t(data[i]);
        }
    *width = w;
    *height = h;
    return out;
}

// Two browsers chat through their multi-user windows on the test server: A
// clicks into its window's input line, types "hi" and Enter, then presses its
// sleep button; the server hears the line, then control code 5 and the
// attribute "sleep:1 "; B's screen shows the line come into its chat log (the
// log's grey rows) and over A's avatar, which stands before B's eyes (the
// label's white letters above the red box). Every wait is on what is seen,
// never on ticks a second.
TEST(VrhostShared, TheMultiUserWindowChatsAndSleeps) {
    DiriTestServer server(DiriRole::World);
    ASSERT_EQ(server.start(), 0);
    // The world, and the avatar each browser builds for the other (the
    // avatar URL at login names "person.wrl" beside the world).
    WorldFolder dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string world = dir.path + "/chat.wrl";
    // A enters the same shared world nearer the middle: its avatar stands
    // 8 m before B's eyes.
    const std::string worldA = dir.path + "/chatA.wrl";
    for (const auto &[file, z] : {std::pair{world, 14}, std::pair{worldA, 6}})
        std::ofstream(file) << "#VRML V2.0 utf8\nPROTO Dazu_WorldInfo [ field SFString tzDranel \""
                            << "127.0.0.1:" << server.port()
                            << "\" ] { }\nViewpoint { position 0 0 " << z << " }\n";
    std::ofstream(dir.path + "/person.wrl")
        << "#VRML V2.0 utf8\nTransform { children Shape { appearance Appearance { material "
           "Material { diffuseColor 1 0 0 } } geometry Box { size 1 1 1 } } }\n";
    // A's window is 400 x 300 at the screen's top left: its multi-user window
    // (247 x 235) is docked right of it; the input line lies 197-215 down,
    // the sleep button right of the top row's middle.
    const std::string inA = script("chatA", "250 down 460 205\n250 up 460 205\n"
                                            "255 type hi\\n\n"
                                            "300 down 625 22\n300 up 625 22\n");
    std::string linesB;
    std::vector<std::string> shots;
    for (int tick = 50; tick <= 1500; tick += 25) {
        shots.push_back(tempName("muB") + std::to_string(tick) + ".bmp");
        linesB += std::to_string(tick) + " screenshot " + shots.back() + "\n";
    }
    const std::string inB = script("chatB", linesB);
    const ConfigFolder config(false);
    const std::vector<std::string> env = {config.setting()};
    HostProcess hostB = startHost({"--headless", "--no-java", "--size", "400x300", "--ticks",
                                   "1000000", "--input", inB, world},
                                  env);
    ASSERT_TRUE(server.waitFor([](auto &c) { return !c.empty(); }, 60000));
    HostProcess hostA = startHost(
        {"--headless", "--no-java", "--size", "400x300", "--ticks", "400", "--input", inA, worldA},
        env);
    const HostRun ra = hostA.finish(120);
    // B looks on a while, then closes.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    kill(hostB.pid, SIGTERM);
    const HostRun rb = hostB.finish(endLimit);
    unlink(inA.c_str());
    unlink(inB.c_str());
    ASSERT_EQ(ra.status, 0) << ra.out << ra.err;
    ASSERT_EQ(rb.status, 0) << rb.err;
    EXPECT_FALSE(sanitizerReport(ra.err)) << ra.err;
    EXPECT_FALSE(sanitizerReport(rb.err)) << rb.err;
    // What A said, in order: the line, sleep's code 5, its attribute.
    std::vector<std::string> fromA;
    int clientA = 0;
    for (const DiriCapture &c : server.captures()) {
        if (c.what != "packet") continue;
        const std::string p(c.bytes.begin(), c.bytes.end());
        if (p.find(": hi") != std::string::npos) fromA.push_back("hi"), clientA = c.client;
        if (c.client != clientA) continue;
        if (p.size() == 18 && p[12] == 7 && p.back() == 5) fromA.push_back("code 5");
        if (p.find("sleep:1 ") != std::string::npos) fromA.push_back("sleep:1");
    }
    EXPECT_TRUE(inOrder(fromA, {"hi", "code 5", "sleep:1"})) << fromA.size();
    // B's chat log (left part of its multi-user window) gets a grey row; the
    // line stands in white over the box in the middle of B's view (the view
    // is 336 x 252 below the URL bar: the box's top lies near y 135).
    std::vector<std::string> logB, overA;
    for (const std::string &shot : shots) {
        int w = 0, h = 0;
        const std::vector<uint32_t> p = readBmp(shot, &w, &h);
        unlink(shot.c_str());
        if (p.empty() || w < 400 + 200 || h < 190) continue;
        int grey = 0, white = 0, red = 0;
        for (int y = 32; y < 190; ++y)
            for (int x = 400; x < 600; ++x)
                grey += p[size_t(y) * w + x] == 0xC0C0C0;
        for (int y = 90; y < 175; ++y)
            for (int x = 110; x < 226; ++x) {
                const uint32_t c = p[size_t(y) * w + x];
                white += y < 135 && c == 0xFFFFFF;
                const uint32_t r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
                red += r > 0x40 && g < r / 3 && b < r / 3;
            }
        logB.push_back(grey > 0 ? "line" : "empty");
        overA.push_back(red == 0 ? "nobody" : white > 10 ? "speaking" : "silent");
    }
    EXPECT_TRUE(inOrder(logB, {"empty", "line"})) << logB.size();
    EXPECT_TRUE(inOrder(overA, {"silent", "speaking"})) << overA.size();
}

// A still shared world draws its first frames while it loads (the first
// builds the whole scene, seconds on a loaded machine) and a few more as it
// connects: no rate of drawing comes of them, and the headless picture shows
// no frames-per-second reading, as a still world of one user shows none.
TEST(VrhostShared, AStillSharedWorldShowsNoFrameRate) {
    DiriTestServer server(DiriRole::World);
    ASSERT_EQ(server.start(), 0);
    WorldFolder dir;
    ASSERT_FALSE(dir.path.empty());
    // Enough boxes that the first frame takes a while to build.
    std::string boxes = slowWorld(2000);
    boxes.insert(boxes.find('\n') + 1, "PROTO Dazu_WorldInfo [ field SFString tzDranel "
                                       "\"127.0.0.1:7100\" ] { }\n"
                                       "Viewpoint { position 0 0 10 }\n");
    const std::string still = dir.write("still.wrl", boxes);
    const std::string bmp = dir.path + "/still.bmp";
    const HostRun r = runShared(server, server.port(), bmp, "150", still);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    int w = 0, h = 0;
    const std::vector<uint32_t> p = readBmp(bmp, &w, &h);
    ASSERT_EQ(w, 160);
    int white = 0; // the reading's letters, at the top left
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 80; ++x)
            white += p[size_t(y) * w + x] == 0xFFFFFF;
    EXPECT_EQ(white, 0) << r.err;
}

// The share of a picture's pixels that are red.
double redShare(const std::vector<uint32_t> &p) {
    if (p.empty()) return -1;
    int red = 0;
    for (uint32_t c : p) {
        const uint32_t r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
        red += r > 0x40 && g < r / 3 && b < r / 3;
    }
    return red / double(p.size());
}

// The people menu takes the user to the person picked: A stands at the
// south of a floor; the server brings in bob, whose avatar (the red box
// beside the world, standing under his eye) stands 18 m away at his eye's
// height, 1.6 m. A opens the people menu of its multi-user window and picks
// bob: its view goes two metres before him, facing him, where his box fills much of the
// picture, and the position A tells the server is there, at bob's
// height over the floor. A short walk after it starts from there: the view
// does not jump back to where it was.
TEST(VrhostShared, ThePeopleMenuTakesTheViewNextToThePersonPicked) {
    DiriTestServer server(DiriRole::World);
    ASSERT_EQ(server.start(), 0);
    WorldFolder dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string world = dir.write(
        "meet.wrl", "#VRML V2.0 utf8\nPROTO Dazu_WorldInfo [ field SFString tzDranel \"127.0.0.1:" +
                        std::to_string(server.port()) +
                        "\" ] { }\nNavigationInfo { type \"WALK\" headlight TRUE }\n"
                        "Viewpoint { position 0 1.6 10 }\n"
                        "Transform { translation 0 -0.05 0 children Shape { appearance "
                        "Appearance { material Material { diffuseColor 0.5 0.5 0.5 } } geometry "
                        "Box { size 40 0.1 40 } } }\n");
    const std::string avatar = dir.write(
        "person.wrl", "#VRML V2.0 utf8\nTransform { translation 0 -0.7 0 children Shape { "
                      "appearance Appearance { material Material { diffuseColor 1 0 0 } } "
                      "geometry Box { size 0.6 1.6 0.6 } } }\n");
    // A's window is 400 x 300 at the screen's top left, its multi-user
    // window docked right of it: the people menu's arrow at the right end of
    // its bottom row.
    std::string lines = "300 down 636 224\n300 up 636 224\n305 pick bob\n"
                        "450 keydown 38\n460 keyup 38\n";
    std::vector<std::pair<int, std::string>> shots;
    for (int tick = 100; tick <= 600; tick += 20) {
        shots.emplace_back(tick, dir.path + "/a" + std::to_string(tick) + ".bmp");
        lines += std::to_string(tick) + " snapshot " + shots.back().second + "\n";
    }
    const std::string in = dir.write("a.in", lines);
    const ConfigFolder config(true);
    HostProcess host = startHost(
        {"--headless", "--no-java", "--size", "400x300", "--ticks", "620", "--input", in, world},
        {config.setting()});
    ASSERT_TRUE(loggedIn(server, 1));
    // bob comes in, facing -z as A does, 6 m to the right and 18 m ahead.
    const std::string url = "file://" + avatar;
    const auto add = withHeader([&](uint8_t *p, int cap) {
        return diriPackAddObject(p, cap, 9000, 9099, url.c_str(), "bob");
    });
    const float rot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, at[3] = {6, 1.6f, -8};
    const auto move = withHeader([&](uint8_t *p, int cap) {
        diriPackApplHeader(p, cap, 9000);
        return diriPackRotTrans(p, cap, rot, at);
    });
    ASSERT_EQ(server.sendTo(1, add), 0);
    ASSERT_EQ(server.sendTo(1, move), 0);
    const HostRun r = host.finish(240);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(sanitizerReport(r.err)) << r.err;
    // Small and far off before the pick, large after it and after the walk.
    std::vector<std::string> seen;
    for (const auto &[tick, shot] : shots) {
        int w = 0, h = 0;
        const double red = redShare(readBmp(shot, &w, &h));
        if (red < 0) continue;
        const std::string what = red > 0.06 ? "near" : red > 0 ? "far" : "none";
        if (seen.empty() || seen.back() != what) seen.push_back(what);
        if (tick >= 560) EXPECT_EQ(what, "near") << "tick " << tick << ": " << red;
    }
    std::string order;
    for (const std::string &s : seen)
        order += s + " ";
    EXPECT_TRUE(inOrder(seen, {"far", "near"})) << order << r.out << r.err;
    // A's last position: before bob, its eye at his height over the floor.
    float last[3] = {0, 0, 0};
    bool any = false;
    for (const DiriCapture &c : server.captures())
        if (c.what == "packet" && c.client == 1 && c.bytes.size() == 27 && c.bytes[0] == 2)
            any = diriUnpackSys2(c.bytes.data(), int(c.bytes.size()), nullptr, nullptr, nullptr,
                                 last, nullptr) == 0;
    ASSERT_TRUE(any) << "no position from A";
    const float x = last[0], y = last[1], z = last[2];
    EXPECT_NEAR(x, 6, 1.0) << x << " " << y << " " << z;
    EXPECT_NEAR(z, -6.5, 2.0) << x << " " << y << " " << z;
    EXPECT_NEAR(y, 1.6, 0.2) << "an eye's height over the floor, not two";
}

// The user's own avatar carries gesture buttons: the server's greeting
// builds it from a file whose Dazu_BindSharedNode defines them, before it
// tells the user that avatar is its own. The multi-user window shows the
// buttons (a built-in gesture's images, a name on the text ground); a
// Remote one is heard by the server, a Local one not; sleep greys them.
TEST(VrhostShared, TheAvatarsGestureButtonsShowAndSendAndSleep) {
    WorldFolder dir;
    ASSERT_FALSE(dir.path.empty());
    DiriTestServer server(DiriRole::World);
    const std::string avatar = "file://" + dir.write("avatar.wrl",
        "#VRML V2.0 utf8\nDEF ME Transform { children Shape { geometry Box { } } }\n"
        "Dazu_BindSharedNode { transformNode USE ME action [ \"DazuActionPanel: "
        "Hello,zezezaroruv:Hello,,Waving,; Dance,,,,; Nod,,nodding,yes,Local;\" ] }\n");
    std::vector<uint8_t> greeting;
    auto add = [&](const std::function<int(uint8_t *, int)> &pack) {
        const std::vector<uint8_t> p = withHeader(pack);
        greeting.insert(greeting.end(), p.begin(), p.end());
    };
    add([](uint8_t *p, int cap) { return diriPackChannelId(p, cap, 77); });
    add([&](uint8_t *p, int cap) {
        return diriPackAddObject(p, cap, 5000, 5099, avatar.c_str(), "me");
    });
    add([](uint8_t *p, int cap) { return diriPackMyself(p, cap, 5000); });
    add([](uint8_t *p, int cap) { return diriPackMaster(p, cap, 1); });
    server.greet = false;
    server.rawAfterLogin = greeting;
    ASSERT_EQ(server.start(), 0);
    const std::string world = dir.write("gestures.wrl",
        "#VRML V2.0 utf8\nPROTO Dazu_WorldInfo [ field SFString tzDranel \"127.0.0.1:" +
        std::to_string(server.port()) + "\" ] { }\nViewpoint { position 0 0 14 }\n");
    // The row of gesture buttons lies below the window's top row (y 30-75),
    // centred: three 40 wide from x 63 of the window, 400 right of the screen's left.
    const std::string shown = dir.path + "/shown.bmp", asleep = dir.path + "/asleep.bmp";
    const std::string in = script("gestures", "200 screenshot " + shown + "\n"
                                              "210 down 543 50\n210 up 543 50\n"
                                              "220 down 483 50\n220 up 483 50\n"
                                              "240 down 625 22\n240 up 625 22\n"
                                              "260 screenshot " + asleep + "\n");
    const ConfigFolder config(false);
    const HostRun r = runHost({"--headless", "--no-java", "--size", "400x300", "--ticks", "280",
                               "--input", in, world},
                              {config.setting()});
    unlink(in.c_str());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(sanitizerReport(r.err)) << r.err;
    std::vector<std::string> seen;
    for (const DiriCapture &c : server.captures()) {
        const std::string p(c.bytes.begin(), c.bytes.end());
        if (p.find("Waving") != std::string::npos) seen.push_back("Waving");
        if (p.find("nodding") != std::string::npos) seen.push_back("nodding");
        if (p.find("sleep:1 ") != std::string::npos) seen.push_back("sleep:1");
    }
    EXPECT_TRUE(inOrder(seen, {"Waving", "sleep:1"}));
    EXPECT_TRUE(std::find(seen.begin(), seen.end(), "nodding") == seen.end());
    int w = 0, h = 0;
    const std::vector<uint32_t> before = readBmp(shown, &w, &h);
    ASSERT_FALSE(before.empty());
    ASSERT_GE(w, 647);
    // The Hello face's yellow, and the white name on the middle button's black ground.
    int yellow = 0, white = 0;
    for (int y = 30; y < 75; ++y)
        for (int x = 463; x < 583; ++x) {
            const uint32_t c = before[size_t(y) * w + x];
            yellow += c == 0xFAD228;
            white += x >= 503 && x < 543 && c == 0xFFFFFF;
        }
    EXPECT_GT(yellow, 50) << "HELLO1";
    EXPECT_GT(white, 10) << "Dance written on TEXT01";
}

// The server's greeting builds a red box, says it is this user's own
// ("myself"), then builds a green box: the user never sees the red one.
// Every snapshot that shows the green box is free of red.
TEST(VrhostShared, TheServerBuiltAvatarOfTheUserIsNotSeen) {
    WorldFolder dir;
    ASSERT_FALSE(dir.path.empty());
    DiriTestServer server(DiriRole::World);
    const char *box = "#VRML V2.0 utf8\nTransform { translation %s 0 0 children Shape { "
                      "appearance Appearance { material Material { diffuseColor %s } } "
                      "geometry Box { size 2 2 2 } } }\n";
    char red[256], green[256];
    std::snprintf(red, sizeof red, box, "-3", "1 0 0");
    std::snprintf(green, sizeof green, box, "3", "0 1 0");
    const std::string own = "file://" + dir.write("own.wrl", red);
    const std::string other = "file://" + dir.write("other.wrl", green);
    std::vector<uint8_t> greeting;
    auto add = [&](const std::function<int(uint8_t *, int)> &pack) {
        const std::vector<uint8_t> p = withHeader(pack);
        greeting.insert(greeting.end(), p.begin(), p.end());
    };
    add([](uint8_t *p, int cap) { return diriPackChannelId(p, cap, 77); });
    add([&](uint8_t *p, int cap) {
        return diriPackAddObject(p, cap, 2000, 2099, own.c_str(), "me");
    });
    add([](uint8_t *p, int cap) { return diriPackMyself(p, cap, 2000); });
    add([&](uint8_t *p, int cap) {
        return diriPackAddObject(p, cap, 3000, 3099, other.c_str(), "other");
    });
    server.greet = false;
    server.rawAfterLogin = greeting;
    ASSERT_EQ(server.start(), 0);
    const std::string world =
        dir.write("myself.wrl",
                  "#VRML V2.0 utf8\nPROTO Dazu_WorldInfo [ field SFString tzDranel \"127.0.0.1:" +
                      std::to_string(server.port()) + "\" ] { }\nViewpoint { position 0 0 14 }\n");
    // The pictures up to tick 280 at least and until three have shown the
    // other object, each of those without the user's own. Only the 3-D view
    // counts: the tool bar's Stop sign beside it is red while a file loads,
    // which a loaded machine shows for seconds.
    const ConfigFolder config(false);
    int withGreen = 0;
    const HostRun r = runUntilSeen(
        {"--headless", "--no-java", "--size", "400x300", world}, {config.setting()}, "", 40, 20,
        3000, [&](const std::string &shot, int tick) {
            int w = 0, h = 0;
            const std::vector<uint32_t> p = readBmp(shot, &w, &h);
            int reds = 0, greens = 0;
            for (int y = 24; y < std::min(h, 270); ++y)
                for (int x = 0; x < std::min(w, 330); ++x) {
                    const uint32_t c = p[size_t(y) * size_t(w) + size_t(x)];
                    const uint32_t r8 = c >> 16 & 0xFF, g8 = c >> 8 & 0xFF, b8 = c & 0xFF;
                    reds += r8 > 0x40 && g8 < r8 / 3 && b8 < r8 / 3;
                    greens += g8 > 0x40 && r8 < g8 / 3 && b8 < g8 / 3;
                }
            if (greens >= 50) {
                ++withGreen;
                EXPECT_EQ(reds, 0) << "tick " << tick << ": the user's own avatar is drawn";
            }
            return tick >= 280 && withGreen >= 3;
        });
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(sanitizerReport(r.err)) << r.err;
    EXPECT_GT(withGreen, 0) << "the other object never showed";
}

// The fixture's avatars in a folder of their own, the world naming the test
// server's port.
void avatarWorld(const WorldFolder &dir, uint16_t port) {
    const std::string from = QE_SOURCE_DIR "/tools/vrhost/fixtures/avatars/";
    for (const char *name : {"avtimg/imglist.txt", "avtimg/blue.bmp", "avtimg/red.bmp",
                             "avtimg/green.bmp", "avtwrl/wrllist.txt", "avtwrl/blue.wrl",
                             "avtwrl/red.wrl", "avtwrl/green.wrl"})
        dir.write(name, readAll(from + name));
    std::string world = readAll(from + "avatars.wrl");
    const size_t at = world.find("127.0.0.1:7100");
    if (at != std::string::npos) world.replace(at, 14, "127.0.0.1:" + std::to_string(port));
    dir.write("avatars.wrl", world);
}

// The rows (top, bottom) a picture's colour covers in the screen's left
// half; {-1, -1} when it is not there.
std::pair<int, int> rowsOf(const std::vector<uint32_t> &p, int w, int h, uint32_t colour) {
    int top = -1, bottom = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x)
            if (p[size_t(y) * w + x] == colour) {
                if (top < 0) top = y;
                bottom = y;
                break;
            }
    return {top, bottom};
}

// Whether the selection's highlight lights the rows.
bool lit(const std::vector<uint32_t> &p, int w, std::pair<int, int> rows) {
    int n = 0;
    for (int y = rows.first; y >= 0 && y <= rows.second; ++y)
        for (int x = 0; x < w / 2; ++x)
            n += p[size_t(y) * w + x] == 0x000080;
    return n > 100;
}

// "&Select Avatar..." of the right-click menu opens the chooser: the three
// pictures of the world's lists, the current (first) row lit. Two Down keys
// and Enter choose the third: the server hears the login with the first
// avatar, then the change to the third and the attributes after it; the
// choice is stored for the world.
TEST(VrhostShared, TheAvatarChosenInTheChooserIsToldToTheServerAndKept) {
    DiriTestServer server(DiriRole::World);
    ASSERT_EQ(server.start(), 0);
    WorldFolder dir;
    ASSERT_FALSE(dir.path.empty());
    avatarWorld(dir, server.port());
    const std::string first = dir.path + "/first.bmp", third = dir.path + "/third.bmp";
    const std::string in = script("avatars", "20 rdown 200 150\n20 rup 200 150\n"
                                             "25 pick &MultiUser/&Select Avatar...\n"
                                             "35 screenshot " + first + "\n"
                                             "40 keydown 40\n40 keyup 40\n"
                                             "42 keydown 40\n42 keyup 40\n"
                                             "45 screenshot " + third + "\n"
                                             "50 type \\n\n");
    const ConfigFolder config(false);
    const HostRun r = runHost({"--headless", "--no-java", "--size", "400x300", "--ticks", "150",
                               "--input", in, dir.path + "/avatars.wrl"},
                              {config.setting()});
    unlink(in.c_str());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(sanitizerReport(r.err)) << r.err;
    EXPECT_FALSE(has(r.out, "no popup menu is open")) << r.out;
    std::vector<std::string> seen;
    for (const DiriCapture &c : server.captures()) {
        if (c.what != "packet") continue;
        // A class-0 packet: its type at byte 12, an application message's subtype at 24.
        const std::string text(c.bytes.begin(), c.bytes.end());
        if (text.size() < 25 || text[0] != 0) continue;
        const int type = uint8_t(text[12]), subtype = uint8_t(text[24]);
        if (type == 0 && has(text, "avtwrl/blue.wrl")) seen.push_back("login blue");
        if (type == 6 && subtype == 14 && has(text, "avtwrl/green.wrl")) seen.push_back("green");
        if (type == 6 && subtype == 12) seen.push_back("attributes");
    }
    EXPECT_TRUE(inOrder(seen, {"login blue", "green", "attributes"})) << seen.size();
    // The pictures in their colours, the lit row moving from the first to the third.
    // The pictures in their colours, the lit row moving from the first to the
    // third (which the list scrolls into view).
    for (const auto &[shot, litRow] : {std::pair{first, 0}, std::pair{third, 2}}) {
        int w = 0, h = 0;
        const std::vector<uint32_t> p = readBmp(shot, &w, &h);
        ASSERT_FALSE(p.empty()) << shot;
        const std::pair<int, int> rows[] = {rowsOf(p, w, h, 0x283CE6), rowsOf(p, w, h, 0xDC1E1E),
                                            rowsOf(p, w, h, 0x1EC83C)};
        ASSERT_GE(rows[litRow].first, 0) << shot << " picture " << litRow;
        for (int i = 0; i < 3; ++i)
            if (rows[i].first >= 0)
                EXPECT_EQ(lit(p, w, rows[i]), i == litRow) << shot << " row " << i;
    }
    // In the first picture all three rows, each as high as the highest
    // picture (40 x 60 shown 60 wide: 90): their middles a row apart. Each
    // label, right of its picture, is the list's name ("blue.wrl"), with no
    // folder before it.
    int w = 0, h = 0;
    const std::vector<uint32_t> p = readBmp(first, &w, &h);
    ASSERT_FALSE(p.empty());
    const uint32_t colours[3] = {0x283CE6, 0xDC1E1E, 0x1EC83C};
    std::pair<int, int> rows[3];
    for (int i = 0; i < 3; ++i) {
        rows[i] = rowsOf(p, w, h, colours[i]);
        ASSERT_GE(rows[i].first, 0) << "picture " << i;
    }
    EXPECT_EQ(rows[1].second - rows[1].first + 1, 90) << "40 x 60 shown 60 wide";
    EXPECT_NEAR((rows[1].first + rows[1].second) / 2 - (rows[0].first + rows[0].second) / 2, 90, 1);
    EXPECT_NEAR((rows[2].first + rows[2].second) / 2 - (rows[1].first + rows[1].second) / 2, 90, 1);
    for (int i = 0; i < 3; ++i) {
        int pictureRight = -1, left = w, right = -1;
        for (int y = rows[i].first; y <= rows[i].second; ++y)
            for (int x = 0; x < w / 2; ++x)
                if (p[size_t(y) * w + x] == colours[i]) pictureRight = std::max(pictureRight, x);
        // The list's width beside the picture, short of the dialog's buttons.
        for (int y = rows[i].first; y <= rows[i].second; ++y)
            for (int x = pictureRight + 1; x < std::min(w, pictureRight + 164); ++x)
                if (p[size_t(y) * w + x] == 0xFFFFFF)
                    left = std::min(left, x), right = std::max(right, x);
        EXPECT_GT(right, left) << "label " << i;
        EXPECT_LT(right - left + 1, 100) << "label " << i << " is " << right - left + 1 << " wide";
    }
    const std::string store = readAll(config.path + "/vereze-rerudez/registry");
    EXPECT_TRUE(has(store, "61767477726C2F677265656E2E77726C00")) << "avtwrl/green.wrl kept";
}

// "&Edit Avatar..." of the right-click menu enters the colour room
// ("avtroom.wrl" beside the world, here all yellow sky) when the world's info
// offers it (avatarRoom) and the user has an avatar of the world's list;
// without the switch the item stays grey and the world stays.
TEST(VrhostShared, TheColourRoomIsReachedFromTheMenuWhenTheWorldOffersIt) {
    DiriTestServer server(DiriRole::World);
    ASSERT_EQ(server.start(), 0);
    for (const bool offered : {true, false}) {
        SCOPED_TRACE(offered ? "offered" : "not offered");
        WorldFolder dir;
        ASSERT_FALSE(dir.path.empty());
        avatarWorld(dir, server.port());
        std::string world = readAll(dir.path + "/avatars.wrl");
        const std::string proto = "PROTO Dazu_WorldInfo [ ";
        if (offered)
            world.replace(world.find(proto), proto.size(), proto + "field SFInt32 avatarRoom 1 ");
        dir.write("avatars.wrl", world);
        dir.write("avtroom.wrl", "#VRML V2.0 utf8\nBackground { skyColor 1 1 0 }\n");
        const std::string shot = dir.path + "/room.bmp";
        const std::string in = script("room", "20 rdown 200 150\n20 rup 200 150\n"
                                              "25 pick &MultiUser/&Edit Avatar...\n"
                                              "140 snapshot " +
                                                  shot + "\n");
        const ConfigFolder config(true);
        const HostRun r = runHost({"--headless", "--no-java", "--size", "400x300", "--ticks", "150",
                                   "--input", in, dir.path + "/avatars.wrl"},
                                  {config.setting()});
        unlink(in.c_str());
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        int w = 0, h = 0;
        const std::vector<uint32_t> p = readBmp(shot, &w, &h);
        ASSERT_FALSE(p.empty()) << r.out << r.err;
        const size_t yellow = size_t(std::count_if(p.begin(), p.end(), [](uint32_t c) {
            return (c >> 16 & 0xFF) > 200 && (c >> 8 & 0xFF) > 200 && (c & 0xFF) < 60;
        }));
        if (offered)
            EXPECT_GT(yellow, p.size() / 2) << "the colour room's yellow sky" << r.out << r.err;
        else
            EXPECT_EQ(yellow, 0u) << "the world stays";
        const std::string store = readAll(config.path + "/vereze-rerudez/registry");
        EXPECT_EQ(has(store, "ColorRoomArg"), offered) << "the room's world noted";
    }
}

// A shared world naming the test server, entered at the viewpoint given,
// with a floor to walk on.
std::string floorWorld(uint16_t port, const char *viewpoint) {
    return "#VRML V2.0 utf8\nPROTO Dazu_WorldInfo [ field SFString tzDranel \"127.0.0.1:" +
           std::to_string(port) +
           "\" ] { }\nNavigationInfo { type \"WALK\" headlight TRUE }\nViewpoint { " + viewpoint +
           " }\nTransform { translation 0 -0.05 0 children Shape { appearance Appearance {\n"
           "  material Material { diffuseColor 0.3 0.6 0.3 } } geometry Box { size 40 0.1 40 } } "
           "}\n";
}

// A configuration folder whose preference "Verbose" is on: the connection's
// log lines show on standard error. A nick name, when given, is the name
// the others' People menus show.
struct VerboseConfig : ConfigFolder {
    explicit VerboseConfig(const std::string &nick = "") : ConfigFolder(true) {
        std::string hex;
        for (const char ch : nick + '\0') {
            char b[3];
            std::snprintf(b, sizeof b, "%02x", unsigned(uint8_t(ch)));
            hex += b;
        }
        std::ofstream(path + "/vereze-rerudez/registry", std::ios::app)
            << "[Software\\Dazu\\Vereze Rerudez\\Preference]\nVerbose\t1\t79657300\n"
            << (nick.empty() ? "" : "NickName\t1\t" + hex + "\n");
    }
};

// The people counts a host with "Verbose" on logged, in order: "1", "2".
std::vector<std::string> peopleCounts(const std::string &err) {
    static const std::string said = "People in the shared world: ";
    std::vector<std::string> shown;
    std::stringstream lines(err);
    for (std::string l; std::getline(lines, l);)
        if (l.rfind(said, 0) == 0) shown.push_back(l.substr(said.size()));
    return shown;
}

// The test server, and a folder with a floor world that names it (entered
// 9 m south of the middle) and the example's avatar beside it.
struct SharedFloor {
    DiriTestServer server{DiriRole::World};
    WorldFolder dir;
    std::string world; // the world's file, empty when something failed
    SharedFloor() {
        if (server.start() != 0 || dir.path.empty()) return;
        world = dir.write("floor.wrl", floorWorld(server.port(), "position 0 1.6 9"));
        dir.write("person.wrl", readAll(QE_SOURCE_DIR "/examples/person.wrl"));
    }
};

// The people count of A's multi-user window follows everyone who comes and
// goes: 1, then 2 when B came, then 1 again when B left. Each change is
// the server's status list, which everyone there hears.
TEST(VrhostShared, ThePeopleCountFollowsEveryoneWhoComesAndGoes) {
    SharedFloor floor;
    ASSERT_FALSE(floor.world.empty());
    DiriTestServer &server = floor.server;
    const std::string &world = floor.world;
    const VerboseConfig config;
    const std::vector<std::string> env = {config.setting()};
    HostProcess hostA = startHost(
        {"--headless", "--no-java", "--size", "400x300", "--ticks", "1000000", world}, env);
    ASSERT_TRUE(loggedIn(server, 1));
    // The counts A's window showed so far, in order.
    auto showed = [&](const std::vector<std::string> &wanted) {
        return eventually(60, [&] { return inOrder(peopleCounts(readAll(hostA.err)), wanted); });
    };
    EXPECT_TRUE(showed({"1"}));
    HostProcess hostB = startHost(
        {"--headless", "--no-java", "--size", "400x300", "--ticks", "1000000", world}, env);
    EXPECT_TRUE(showed({"1", "2"}));
    kill(hostB.pid, SIGTERM);
    expectCleanEnd(hostB.finish(endLimit), "stopped by SIGTERM");
    EXPECT_TRUE(showed({"1", "2", "1"}));
    kill(hostA.pid, SIGTERM);
    expectCleanEnd(hostA.finish(endLimit), "stopped by SIGTERM");
}

// The positions (x, z of the 27-byte position packets) a client sent, in order.
std::vector<std::pair<uint32_t, uint32_t>> positionsOf(DiriTestServer &server, int client) {
    std::vector<std::pair<uint32_t, uint32_t>> at;
    for (const DiriCapture &c : server.captures())
        if (c.what == "packet" && c.client == client && c.bytes.size() == 27 && c.bytes[0] == 2)
            at.push_back({be32(c.bytes, 13), be32(c.bytes, 21)});
    return at;
}

// Two users enter at one place and stand inside each other's avatar. B,
// who came second, walks out of A's avatar with the Up key; then B leaves,
// and A, inside B's avatar that the server took away, walks too. Each walk
// shows in the positions the server hears.
TEST(VrhostShared, UsersWhoEnterAtOnePlaceWalkOutOfEachOthersAvatars) {
    SharedFloor floor;
    ASSERT_FALSE(floor.world.empty());
    DiriTestServer &server = floor.server;
    const std::string &world = floor.world;
    const WorldFolder &dir = floor.dir;
    // A walks late, after B left; B walks once A's place (its transform of
    // every five seconds) put A's avatar around B.
    const std::string inA =
        dir.write("a.in", "1100 move 200 150\n1101 keydown 38\n1150 keyup 38\n");
    const std::string inB = dir.write("b.in", "400 move 200 150\n401 keydown 38\n450 keyup 38\n");
    const ConfigFolder config(true);
    const std::vector<std::string> env = {config.setting()};
    HostProcess hostA = startHost({"--headless", "--no-java", "--size", "400x300", "--ticks",
                                   "1000000", "--input", inA, world},
                                  env);
    ASSERT_TRUE(loggedIn(server, 1));
    HostProcess hostB = startHost({"--headless", "--no-java", "--size", "400x300", "--ticks",
                                   "1000000", "--input", inB, world},
                                  env);
    ASSERT_TRUE(loggedIn(server, 2));
    auto walked = [&](int client) {
        return eventually(40, [&] {
            const auto at = positionsOf(server, client);
            return std::set<std::pair<uint32_t, uint32_t>>(at.begin(), at.end()).size() >= 2;
        });
    };
    EXPECT_TRUE(walked(2)) << "B walked out of A's avatar";
    kill(hostB.pid, SIGTERM);
    expectCleanEnd(hostB.finish(endLimit), "stopped by SIGTERM");
    const size_t beforeA = positionsOf(server, 1).size();
    EXPECT_TRUE(walked(1)) << "A walked out of B's avatar, which went with B";
    EXPECT_GT(positionsOf(server, 1).size(), beforeA) << "after B left";
    kill(hostA.pid, SIGTERM);
    expectCleanEnd(hostA.finish(endLimit), "stopped by SIGTERM");
}

// ---- leaving a shared world and coming back ----

// A shared world to leave and come back to, in a folder with the avatars to
// choose from and a colour room (all yellow sky). The user enters 3 m right
// of its middle, facing an Anchor to a plain world, whose own Anchor leads
// back. A watcher's world on the same server looks at that place from 12 m
// south. The installation folder keeps a bookmark of each world.
struct Journeys {
    DiriTestServer server{DiriRole::World};
    WorldFolder dir, home;
    std::string shared, plain, watch; // the worlds' files
    bool ready = false;               // all of it is there

    Journeys() {
        const char *installed = std::getenv("QE_HOME");
        if (!installed || server.start() != 0 || dir.path.empty() || home.path.empty()) return;
        avatarWorld(dir, server.port());
        const std::string named = "PROTO Dazu_WorldInfo [ field SFString tzDranel \"127.0.0.1:" +
                                  std::to_string(server.port()) + "\"";
        auto anchor = [](const char *to, const char *at) {
            return std::string("Anchor { url \"") + to + "\" children Transform { translation " +
                   at +
                   " children Shape { appearance Appearance { material Material {\n"
                   "  diffuseColor 0.8 0.8 0.2 } } geometry Box { size 3 3 0.2 } } } }\n";
        };
        shared = dir.write("shared.wrl",
                           "#VRML V2.0 utf8\n" + named +
                               " field SFInt32 avatarRoom 1 ] { }\n"
                               "NavigationInfo { type \"WALK\" headlight TRUE }\n"
                               "Viewpoint { position 3 1.6 0 }\n"
                               "Transform { translation 0 -0.05 0 children Shape { appearance "
                               "Appearance {\n  material Material { diffuseColor 0.5 0.5 0.5 } } "
                               "geometry Box { size 40 0.1 40 } } }\n" +
                               anchor("plain.wrl", "3 1.6 -4"));
        plain = dir.write("plain.wrl", "#VRML V2.0 utf8\nViewpoint { position 0 1.6 4 }\n" +
                                           anchor("shared.wrl", "0 1.6 0"));
        watch = dir.write("watch.wrl", "#VRML V2.0 utf8\n" + named +
                                           " ] { }\nNavigationInfo { type \"EXAMINE\" }\n"
                                           "Viewpoint { position 0 1.6 12 }\n");
        dir.write("avtroom.wrl", "#VRML V2.0 utf8\nBackground { skyColor 1 1 0 }\n");
        std::error_code failed;
        std::filesystem::copy(std::string(installed) + "/lib", home.path + "/lib",
                              std::filesystem::copy_options::recursive, failed);
        const std::string identity = " 1.000000 0.000000 0.000000 0.000000 1.000000 0.000000 "
                                     "0.000000 0.000000 1.000000";
        home.write("snapshot/landmark.htm",
                   "<TITLE>Personal 3D Bookmarks</TITLE>\n<H1>Personal 3D Bookmarks</H1>\n"
                   "<DL><P>\n\t<DT><A HREF=\"file://" +
                       plain + "\" LOC=\"0.000000 1.600000 4.000000" + identity +
                       "\">Plain\n\t<DT><A HREF=\"file://" + shared +
                       "\" LOC=\"3.000000 1.600000 0.000000" + identity + "\">Shared\n</DL><P>\n");
        ready = !failed;
    }
};

// One step of the user's input at a tick, in a 400 x 300 window with its bars:
// the URL bar at the top, the tool bar's BACK and FWD at the right's top, the
// Anchor in the middle of the view, the right-click menu's items.
std::string typedUrl(int t, const std::string &file) {
    const std::string at = std::to_string(t);
    return at + " down 100 12\n" + at + " up 100 12\n" + std::to_string(t + 2) + " type file://" +
           file + "\\n\n";
}
std::string anchorClicked(int t) {
    const std::string at = std::to_string(t + 5);
    return std::to_string(t) + " move 168 150\n" + at + " down 168 150\n" + at + " up 168 150\n";
}
std::string toolButton(int t, int y) {
    const std::string at = std::to_string(t), where = " 368 " + std::to_string(y) + "\n";
    return at + " move" + where + at + " down" + where + at + " up" + where;
}
std::string back(int t) {
    return toolButton(t, 12);
}
std::string forward(int t) {
    return toolButton(t, 36);
}
std::string menuItem(int t, const std::string &item) {
    const std::string at = std::to_string(t);
    return at + " rdown 168 150\n" + at + " rup 168 150\n" + std::to_string(t + 5) + " pick " +
           item + "\n";
}
// Walks forward for a second, the keys given to the view (the URL bar keeps
// them after a URL was typed) by a click on it left of the Anchor.
std::string walked(int t) {
    const std::string at = std::to_string(t);
    return at + " down 20 270\n" + at + " up 20 270\n" + std::to_string(t + 5) + " keydown 38\n" +
           std::to_string(t + 55) + " keyup 38\n";
}

// The clients that sent a packet (a login first), numbered above `after`.
std::vector<int> loginsAfter(DiriTestServer &server, int after) {
    std::vector<int> in;
    for (const DiriCapture &c : server.captures())
        if (c.what == "packet" && c.client > after &&
            std::find(in.begin(), in.end(), c.client) == in.end())
            in.push_back(c.client);
    return in;
}

// Whether the client said goodbye (control code 3) and then closed.
bool saidGoodbye(DiriTestServer &server, int client) {
    bool bye = false;
    for (const DiriCapture &c : server.captures())
        if (c.client == client) {
            if (c.what == "packet" && c.bytes.size() == 18 && c.bytes.back() == 3) bye = true;
            if (c.what == "close") return bye;
        }
    return false;
}

// The client's packets of its person: positions (Sys2) and transforms.
struct PersonPackets {
    std::set<std::pair<uint32_t, uint32_t>> places; // the positions' (x, z)
    int positions = 0, transforms = 0;
};
PersonPackets personPackets(DiriTestServer &server, int client) {
    PersonPackets p;
    for (const DiriCapture &c : server.captures()) {
        if (c.what != "packet" || c.client != client) continue;
        if (c.bytes.size() == 27 && c.bytes[0] == 2) {
            ++p.positions;
            p.places.insert({be32(c.bytes, 13), be32(c.bytes, 21)});
        } else if (c.bytes.size() == 74 && be32(c.bytes, 21) == 2) {
            ++p.transforms;
        }
    }
    return p;
}

// The watcher: a host in the watching world, its view written every ten
// ticks to one picture, its people counts in its log ("Verbose" on).
struct Watcher {
    VerboseConfig config;
    std::string picture = tempName("watcher") + ".bmp";
    std::string in = script("watcher", every10(picture));
    HostProcess host;
    explicit Watcher(const std::string &world, const std::string &nick = "")
        : config(nick), host(startHost({"--headless", "--no-java", "--size", "160x120", "--ticks",
                                        "1000000", "--input", in, world},
                                       {config.setting()})) {}
    static std::string every10(const std::string &picture) {
        std::string lines;
        for (int t = 10; t <= 60000; t += 10)
            lines += std::to_string(t) + " snapshot " + picture + "\n";
        return lines;
    }
    ~Watcher() {
        if (host.pid) kill(host.pid, SIGTERM);
        host.finish(endLimit);
        unlink(in.c_str());
        unlink(picture.c_str());
    }
    std::vector<std::string> counts() const { return peopleCounts(readAll(host.err)); }
    // Whether the counts shown from the n-th on hold these in order.
    bool counted(size_t from, const std::vector<std::string> &wanted) const {
        return eventually(60, [&] {
            const std::vector<std::string> all = counts();
            return all.size() > from &&
                   inOrder(std::vector<std::string>(all.begin() + long(from), all.end()), wanted);
        });
    }
    // The blue pixels of the other's avatar in the view's left and right
    // parts (x below 90 and from 100 on), once a whole picture is there.
    std::pair<int, int> blue() const {
        int w = 0, h = 0;
        const std::vector<uint32_t> p = readBmp(picture, &w, &h);
        if (w != 160 || h != 120) return {-1, -1};
        int left = 0, right = 0;
        for (int i = 0; i < w * h; ++i) {
            const int r = int(p[size_t(i)] >> 16), g = int(p[size_t(i)] >> 8 & 0xFF),
                      b = int(p[size_t(i)] & 0xFF);
            if (b <= 2 * r + 20 || b <= 2 * g + 20) continue;
            if (i % w < 90) ++left;
            if (i % w >= 100) ++right;
        }
        return {left, right};
    }
};

// One way of the user's: the world the host opens first and its input. Each
// way is a test of its own: a way takes half a minute, more on a loaded
// machine, and a test is bounded.
struct Way {
    const char *name;                        // the test's name
    const char *start;                       // "shared" or "plain"
    std::string (*lines)(const Journeys &j); // its input
    int in = 0;                              // the tick it comes back in, when it does
};

// The host of the user who goes, with the bars and the bookmarks.
HostProcess startGoer(const Journeys &j, const Way &way, const std::string &in,
                      const ConfigFolder &config) {
    return startHost({"--headless", "--no-java", "--size", "400x300", "--ticks", "1000000",
                      "--input", in, std::string(way.start) == "shared" ? j.shared : j.plain},
                     {config.setting(), "QE_HOME=" + j.home.path});
}

std::string wayName(const ::testing::TestParamInfo<Way> &info) {
    return info.param.name;
}
void PrintTo(const Way &way, std::ostream *os) {
    *os << way.name;
}

// A journey of the user who goes (host b, started by go) while the other user
// (a) watches from the shared world, logged in and counted before b starts.
struct SharedJourney : ::testing::TestWithParam<Way> {
    Journeys j;                       // the server and the worlds
    Watcher a{j.watch, "alice"};      // the other user
    int before = 0;                   // the watcher's login
    size_t shown = 0;                 // the counts the watcher showed before b came
    const ConfigFolder config{false}; // b's, with the bars and the bookmarks

    void SetUp() override {
        ASSERT_TRUE(j.ready);
        ASSERT_TRUE(loggedIn(j.server, 1));
        before = loginsAfter(j.server, 0).back();
        shown = a.counts().size();
    }
    // Starts the user who goes the way of the test, its input the file in.
    HostProcess go(const std::string &in) { return startGoer(j, GetParam(), in, config); }
    // The server's logins after the watcher's, once the first is there
    // (empty when none came within a minute).
    std::vector<int> loginsOnceIn() {
        std::vector<int> logins;
        eventually(60, [&] { return !(logins = loginsAfter(j.server, before)).empty(); });
        return logins;
    }
    // Ends the user who goes by SIGTERM, which ends it cleanly.
    void endByTerm(HostProcess &b, const std::string &in) {
        kill(b.pid, SIGTERM);
        const HostRun r = b.finish(endLimit);
        unlink(in.c_str());
        expectCleanEnd(r, "stopped by SIGTERM");
    }
};

// Every way out of a shared world that keeps the window says goodbye, as
// closing the window does: the server hears control code 3 and the close
// while the host runs on elsewhere, and the other user's count drops.
struct VrhostSharedLeaving : SharedJourney {};

TEST_P(VrhostSharedLeaving, SaysGoodbyeAndTheOthersCountDrops) {
    const Way &way = GetParam();
    const std::string in = script("leave", way.lines(j));
    HostProcess b = go(in);
    std::vector<int> logins = loginsOnceIn();
    ASSERT_FALSE(logins.empty()) << b.finish(1).err;
    const int client = logins[0];
    EXPECT_TRUE(eventually(60, [&] { return saidGoodbye(j.server, client); }))
        << "client " << client;
    siginfo_t ended{};
    EXPECT_TRUE(waitid(P_PID, id_t(b.pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                ended.si_pid == 0)
        << "the user's host runs on";
    EXPECT_TRUE(a.counted(shown, {"2", "1"}));
    endByTerm(b, in);
}

// The user leaves at tick 100; by BACK it comes in by the plain world's
// Anchor first, and goes back once that world is in (a load takes seconds on
// a loaded machine).
INSTANTIATE_TEST_SUITE_P(
    EveryWayOut, VrhostSharedLeaving,
    ::testing::Values(
        Way{"ByTheUrlBar", "shared", [](const Journeys &j) { return typedUrl(100, j.plain); }},
        Way{"ByAnAnchor", "shared", [](const Journeys &) { return anchorClicked(100); }},
        Way{"ByBack", "plain", [](const Journeys &) { return anchorClicked(20) + back(500); }},
        Way{"ByABookmark", "shared",
            [](const Journeys &) { return menuItem(100, "&Bookmark/Plain"); }},
        Way{"ToTheColourRoom", "shared",
            [](const Journeys &) { return menuItem(100, "&MultiUser/&Edit Avatar..."); }}),
    wayName);

// Coming back to a shared world, by BACK after another world or after the
// colour room, by FWD, by an Anchor or a bookmark, is a first entry: the
// host logs in anew, tells its position and its transform (at once and
// every five seconds), the other user counts it and sees its avatar where it
// stands, and its walk goes out.
struct VrhostSharedReturning : SharedJourney {};

TEST_P(VrhostSharedReturning, IsAFirstEntryThatTheOthersSee) {
    const Way &way = GetParam();
    const std::string in = script("return", way.lines(j) + walked(way.in + 500));
    HostProcess b = go(in);
    std::vector<int> logins = loginsOnceIn();
    ASSERT_FALSE(logins.empty()) << b.finish(1).err;
    EXPECT_TRUE(eventually(60, [&] { return saidGoodbye(j.server, logins[0]); }));
    EXPECT_TRUE(eventually(60, [&] {
        return a.blue() == std::pair{0, 0};
    })) << "the avatar went with the user";
    ASSERT_TRUE(eventually(60, [&] {
        return (logins = loginsAfter(j.server, before)).size() >= 2;
    })) << "no second login";
    const int again = logins[1];
    EXPECT_TRUE(a.counted(shown, {"2", "1", "2"}));
    EXPECT_TRUE(eventually(60, [&] {
        const auto [left, right] = a.blue();
        return right > 20 && left == 0;
    })) << "the avatar seen where the user stands";
    // A position, the transform at once and again five seconds on, and the walk.
    PersonPackets sent;
    const auto toldAndWalked = [&] {
        sent = personPackets(j.server, again);
        return sent.positions >= 1 && sent.transforms >= 2 && sent.places.size() >= 2;
    };
    EXPECT_TRUE(eventually(60, toldAndWalked))
        << sent.positions << " positions at " << sent.places.size() << " places, "
        << sent.transforms << " transforms";
    endByTerm(b, in);
}

// Out at 100 and back by BACK at 600, after another world or after the colour room.
const Way backAfterTheUrlBar{"ByBackAfterTheUrlBar", "shared",
                             [](const Journeys &j) { return typedUrl(100, j.plain) + back(600); },
                             600};
const Way backAfterTheColourRoom{
    "ByBackAfterTheColourRoom", "shared",
    [](const Journeys &) { return menuItem(100, "&MultiUser/&Edit Avatar...") + back(600); }, 600};

// Out at 100, back at 600, a walk once that world is in; FWD starts in the
// plain world and comes in by its Anchor first.
INSTANTIATE_TEST_SUITE_P(
    EveryWayBack, VrhostSharedReturning,
    ::testing::Values(
        backAfterTheUrlBar, backAfterTheColourRoom,
        Way{"ByFwd", "plain",
            [](const Journeys &) { return anchorClicked(20) + back(500) + forward(1000); }, 1000},
        Way{"ByAnAnchor", "shared",
            [](const Journeys &j) { return typedUrl(100, j.plain) + anchorClicked(600); }, 600},
        Way{"ByABookmark", "shared",
            [](const Journeys &j) {
                return typedUrl(100, j.plain) + menuItem(600, "&Bookmark/Shared");
            },
            600}),
    wayName);

// The share of a 400 x 300 picture's 3-D view (below the URL bar, left of
// the tool bar, above the navigation bar) that is the blue of an avatar;
// -1 while the picture is not a whole one.
double viewBlueShare(const std::string &bmp) {
    int w = 0, h = 0;
    const std::vector<uint32_t> p = readBmp(bmp, &w, &h);
    if (w != 400 || h != 300) return -1;
    int blue = 0, all = 0;
    for (int y = 24; y < 300 - 27; ++y)
        for (int x = 0; x < 400 - 64; ++x, ++all) {
            const uint32_t c = p[size_t(y * w + x)];
            const int r = int(c >> 16), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
            blue += b > 2 * r + 20 && b > 2 * g + 20;
        }
    return double(blue) / all;
}

// Coming back into the shared world where two others are, by BACK or by
// connecting again from the tool bar, sees both as a first entry does. The
// watcher (alice) looks on from the south; carol stands 3 m before the place
// the user comes in at. Once back, the user's view shows an avatar, and the
// People menu of the multi-user window lists both: picking each (again and
// again from the return on, as the entry takes a while) takes the user next
// to them, which the positions the user then tells the server show.
struct VrhostSharedSeeingAgain : SharedJourney {
    std::optional<Watcher> c; // carol
    std::string picture = tempName("goer") + ".bmp";

    void SetUp() override {
        SharedJourney::SetUp();
        if (HasFatalFailure()) return;
        const std::string ahead =
            j.dir.write("ahead.wrl", "#VRML V2.0 utf8\nPROTO Dazu_WorldInfo [ field SFString "
                                     "tzDranel \"127.0.0.1:" +
                                         std::to_string(j.server.port()) +
                                         "\" ] { }\nNavigationInfo { type \"EXAMINE\" }\n"
                                         "Viewpoint { position 2 1.6 -3 }\n");
        c.emplace(ahead, "carol");
        ASSERT_TRUE(loggedIn(j.server, 2));
        before = loginsAfter(j.server, 0).back();
    }
    void TearDown() override { unlink(picture.c_str()); }
    // The user's input: the way out and back, then the picks, and the view
    // written every ten ticks.
    std::string lines() {
        const Way &way = GetParam();
        // The People menu's arrow, at the right end of the bottom row of the
        // multi-user window docked right of the world's.
        auto picked = [](int t, const char *who) {
            const std::string at = std::to_string(t);
            return at + " down 636 224\n" + at + " up 636 224\n" + std::to_string(t + 5) +
                   " pick " + who + "\n";
        };
        std::string in = way.lines(j);
        for (int t = way.in + 100; t <= way.in + 2100; t += 100)
            in += picked(t, "carol") + picked(t + 50, "alice");
        for (int t = way.in; t <= way.in + 2200; t += 10)
            in += std::to_string(t) + " snapshot " + picture + "\n";
        return in;
    }
    // Whether a position the client told lies within 2.7 m of (x, z) on the
    // ground: the People menu takes the user 2 to 2.5 m from the one picked.
    bool toldNear(int client, float x, float z) {
        for (const DiriCapture &p : j.server.captures()) {
            float at[3];
            if (p.what == "packet" && p.client == client && p.bytes.size() == 27 &&
                p.bytes[0] == 2 &&
                diriUnpackSys2(p.bytes.data(), int(p.bytes.size()), nullptr, nullptr, nullptr, at,
                               nullptr) == 0 &&
                std::hypot(at[0] - x, at[2] - z) < 2.7f)
                return true;
        }
        return false;
    }
};

TEST_P(VrhostSharedSeeingAgain, SeesEveryoneAlreadyThere) {
    const std::string in = script("again", lines());
    HostProcess b = go(in);
    std::vector<int> logins;
    ASSERT_TRUE(eventually(60, [&] {
        return (logins = loginsAfter(j.server, before)).size() >= 2;
    })) << "no second login";
    const int again = logins[1];
    double blue = -1;
    EXPECT_TRUE(eventually(60, [&] { return (blue = viewBlueShare(picture)) > 0.005; }))
        << "no avatar in the view once back: " << blue;
    EXPECT_TRUE(eventually(60, [&] { return toldNear(again, 2, -3); })) << "not taken to carol";
    EXPECT_TRUE(eventually(60, [&] { return toldNear(again, 0, 12); })) << "not taken to alice";
    endByTerm(b, in);
}

// Out at 100, back at 600: by BACK after another world or after the colour
// room, or by the tool bar's connect button after "&Disconnect".
INSTANTIATE_TEST_SUITE_P(EveryWayBack, VrhostSharedSeeingAgain,
                         ::testing::Values(backAfterTheUrlBar, backAfterTheColourRoom,
                                           Way{"ByConnectingAgain", "shared",
                                               [](const Journeys &) {
                                                   return menuItem(100, "&MultiUser/&Disconnect") +
                                                          toolButton(600, 288);
                                               },
                                               600}),
                         wayName);

// The marks of the radar of a 400 x 300 view without bars (its top right
// corner, 80 pixels square, centred at 356, 40): the number of their red
// pixels and where the top left corner of their box lies from the centre.
struct RadarMarks {
    int red = -1, dx = 0, dy = 0;
};
RadarMarks radarMarks(const std::string &bmp) {
    int w = 0, h = 0;
    const std::vector<uint32_t> p = readBmp(bmp, &w, &h);
    RadarMarks m;
    if (w != 400 || h != 300) return m;
    m.red = 0;
    int left = w, top = h;
    for (int y = 0; y < 80; ++y)
        for (int x = 316; x < 396; ++x)
            if (p[size_t(y * w + x)] == 0xFF0000) {
                ++m.red;
                left = std::min(left, x), top = std::min(top, y);
            }
    if (m.red) m.dx = left - 356, m.dy = top - 40;
    return m;
}

// With "&Radar Map" checked, A's radar marks each other person with a 3 x 3
// red square where they stand (its circle of 26 pixels is 30 m, and A looks
// up the map), and marks nobody for A itself. B comes 3.2 m before A, then,
// once that B left, 5.8 m before A, then 12 m above A's eye and 1.8 m to
// A's right.
TEST(VrhostShared, TheRadarMarksEachOtherPersonWhereTheyStand) {
    SharedFloor floor; // A stands at 0 1.6 9, facing -z
    ASSERT_FALSE(floor.world.empty());
    const std::string picture = floor.dir.path + "/a.bmp";
    std::string lines = menuItem(100, "&MultiUser/&Radar Map");
    for (int t = 110; t <= 30000; t += 10)
        lines += std::to_string(t) + " snapshot " + picture + "\n";
    const ConfigFolder config(true);
    HostProcess a = startHost({"--headless", "--no-java", "--size", "400x300", "--ticks", "1000000",
                               "--input", floor.dir.write("a.in", lines), floor.world},
                              {config.setting()});
    ASSERT_TRUE(loggedIn(floor.server, 1));
    RadarMarks m;
    auto radarShows = [&](auto wanted) {
        return eventually(60, [&] { return wanted(m = radarMarks(picture)); });
    };
    // The radar drawn (its grey circle and cross), and no mark of A's own.
    ASSERT_TRUE(eventually(60, [&] {
        int w = 0, h = 0;
        const std::vector<uint32_t> p = readBmp(picture, &w, &h);
        return w == 400 && std::count(p.begin(), p.end(), 0x7F7F7Fu) > 100;
    })) << "no radar";
    EXPECT_TRUE(radarShows([](const RadarMarks &r) { return r.red == 0; })) << m.red;
    struct Place {
        const char *viewpoint;  // B's
        int dx0, dx1, dy0, dy1; // where its mark lies from the centre
    };
    const Place places[] = {
        {"position 0 1.6 5.8", 0, 0, -3, -1},
        {"position 0 1.6 3.2", 0, 0, -6, -4},
        {"position 1.8 13.6 9", 1, 2, -1, 0},
    };
    int client = 1;
    for (const Place &p : places) {
        // B stands where it came in: a world it examines, where it does not fall.
        std::string world = floorWorld(floor.server.port(), p.viewpoint);
        world.replace(world.find("WALK"), 4, "EXAMINE");
        HostProcess b = startHost({"--headless", "--no-java", "--size", "160x120", "--ticks",
                                   "1000000", floor.dir.write("b.wrl", world)},
                                  {config.setting()});
        ASSERT_TRUE(loggedIn(floor.server, size_t(++client)));
        EXPECT_TRUE(radarShows([&](const RadarMarks &r) {
            return r.red == 12 && r.dx >= p.dx0 && r.dx <= p.dx1 && r.dy >= p.dy0 && r.dy <= p.dy1;
        })) << p.viewpoint
            << ": " << m.red << " red at " << m.dx << "," << m.dy;
        kill(b.pid, SIGTERM);
        expectCleanEnd(b.finish(endLimit), "stopped by SIGTERM");
        EXPECT_TRUE(radarShows([](const RadarMarks &r) { return r.red == 0; }))
            << "B's mark went with B: " << m.red;
    }
    kill(a.pid, SIGTERM);
    expectCleanEnd(a.finish(endLimit), "stopped by SIGTERM");
}

// The colour stored for the world's current avatar (as the colour room
// stores it) goes to the server in the avatar's attribute after "myself".
TEST(VrhostShared, TheStoredAvatarColourReachesTheServer) {
    DiriTestServer server(DiriRole::World);
    ASSERT_EQ(server.start(), 0);
    WorldFolder dir;
    ASSERT_FALSE(dir.path.empty());
    avatarWorld(dir, server.port());
    const ConfigFolder config(false);
    std::filesystem::create_directories(config.path + "/vereze-rerudez");
    std::string hex;
    for (const char c : std::string("colour:0.1 0.7 0.3") + '\0') {
        char two[3];
        std::snprintf(two, sizeof two, "%02X", unsigned(uint8_t(c)));
        hex += two;
    }
    std::ofstream(config.path + "/vereze-rerudez/registry")
        << "[Software\\Dazu\\Vereze Rerudez\\AvatarData\\file://" << dir.path
        << "/avatars.wrl]\navtwrl/blue.wrl\t1\t" << hex << "\n";
    const HostRun r = runHost({"--headless", "--no-java", "--size", "400x300", "--ticks", "60",
                               dir.path + "/avatars.wrl"},
                              {config.setting()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(sanitizerReport(r.err)) << r.err;
    std::vector<std::string> attributes;
    for (const DiriCapture &c : server.captures()) {
        const std::string text(c.bytes.begin(), c.bytes.end());
        if (c.what == "packet" && text.size() > 26 && text[0] == 0 && text[12] == 6 &&
            text[24] == 12)
            attributes.push_back(text.c_str() + 26); // up to its terminating zero
    }
    ASSERT_FALSE(attributes.empty()) << r.err;
    EXPECT_EQ(attributes.back(), "sleep:0 colour:0.1 0.7 0.3") << attributes.size();
}

void putLE(std::string &s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        s += char(v >> (8 * i) & 0xFF);
}

// A 24-bit BMP strip 128 wide of bands in the colours given (the first at
// the top), each band high rows: square frames by default.
std::string stripBmp(const std::vector<std::vector<uint8_t>> &frames, uint32_t high = 128) {
    const uint32_t w = 128, h = high * uint32_t(frames.size()), size = 54 + w * h * 3;
    std::string s = "BM";
    putLE(s, size, 4);
    putLE(s, 0, 4);
    putLE(s, 54, 4);
    putLE(s, 40, 4);
    putLE(s, w, 4);
    putLE(s, h, 4);
    putLE(s, 1, 2);
    putLE(s, 24, 2);
    putLE(s, 0, 4);
    putLE(s, w * h * 3, 4);
    for (int i = 0; i < 4; ++i)
        putLE(s, 0, 4);
    for (uint32_t row = 0; row < h; ++row) { // bottom up
        const std::vector<uint8_t> &c = frames[frames.size() - 1 - row / high];
        for (uint32_t x = 0; x < w; ++x) {
            s += char(c[2]);
            s += char(c[1]);
            s += char(c[0]);
        }
    }
    return s;
}

// The colour at the middle of a 160 x 120 snapshot (red, green, blue).
std::vector<int> middleOf(const std::string &bmp) {
    const std::string data = readAll(bmp);
    if (data.size() != 54u + 160u * 3u * 120u) return {0, 0, 0};
    const size_t i = 54 + size_t(119 - 60) * 480 + size_t(80) * 3;
    return {uint8_t(data[i + 2]), uint8_t(data[i + 1]), uint8_t(data[i])};
}

HostRun runWorld(const std::string &world, const std::string &bmp, const char *ticks,
                 std::vector<std::string> env = {}) {
    return runHost({"--headless", "--no-java", "--size", "160x120", "--ticks", ticks, "--snapshot",
                    bmp, world},
                   std::move(env));
}

} // namespace

// Two browsers on the test server show one world whose box is shared under
// a fixed id. Its Java script moves the box only where the browser is the
// connected master: A, which the server made master. B's pictures show the
// box going from left to right, moved by A's packets alone: the server saw
// A's object updates for the box's id and none from B. Every wait is on what
// is seen, never on how fast a loaded machine runs.
TEST(VrhostShared, AJavaScriptOfTheMasterMovesASharedBoxForTheOthers) {
    DiriTestServer server(DiriRole::World);
    ASSERT_EQ(server.start(), 0);
    WorldFolder dir;
    ASSERT_FALSE(dir.path.empty());
    std::string world = readAll(std::string(QE_SCRIPT_FIXTURES) + "/shared.wrl");
    world.replace(world.find("127.0.0.1:7100"), 14, "127.0.0.1:" + std::to_string(server.port()));
    const std::string file = dir.write("shared.wrl", world);
    dir.write("Sharer.class", readAll(std::string(QE_SCRIPT_FIXTURES) + "/Sharer.class"));
    dir.write("person.wrl", "#VRML V2.0 utf8\nGroup { }\n"); // the others' avatars unseen
    std::string lines;
    std::vector<std::string> shots;
    for (int tick = 10; tick <= 6000; tick += 10) {
        shots.push_back(dir.path + "/b" + std::to_string(tick) + ".bmp");
        lines += std::to_string(tick) + " snapshot " + shots.back() + "\n";
    }
    const std::string in = dir.write("b.in", lines);
    const ConfigFolder config(true);
    std::vector<std::string> env = javaEnv;
    env.push_back(config.setting());
    // Object updates (subtype 2) of each client, by target id.
    auto updates = [&](int client) {
        std::map<uint32_t, int> n;
        for (const DiriCapture &c : server.captures())
            if (c.what == "packet" && c.client == client && c.bytes.size() == 74 &&
                be32(c.bytes, 9) == 6 && be32(c.bytes, 21) == 2)
                ++n[be32(c.bytes, 17)];
        return n;
    };
    HostProcess hostA = startHost({"--headless", "--size", "160x120", "--ticks", "1000000", file}, env);
    // A logged in, then moving the box: an update for an id that is not its avatar's.
    uint32_t box = 0;
    for (int i = 0; i < 600 && !box; ++i) {
        const auto users = server.users();
        for (const auto &[id, n] : updates(1))
            if (!users.empty() && id != users[0].objectId) box = id;
        if (!box) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_NE(box, 0u) << readAll(hostA.err);
    HostProcess hostB = startHost({"--headless", "--size", "160x120", "--ticks", "1000000",
                                   "--input", in, file},
                                  env);
    // B's pictures, in order, as far as they are written (each read once;
    // the host writes the next one only after the last is whole).
    std::vector<std::string> seen;
    auto sides = [&] {
        while (seen.size() + 1 < shots.size() && access(shots[seen.size() + 1].c_str(), R_OK) == 0)
            seen.push_back(sideOf(shots[seen.size()], 2));
        return seen;
    };
    for (int i = 0; i < 600 && !inOrder(sides(), {"left", "right", "left", "right"}); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(hostB.pid, SIGTERM);
    const HostRun rb = hostB.finish(endLimit);
    kill(hostA.pid, SIGTERM);
    const HostRun ra = hostA.finish(endLimit);
    EXPECT_EQ(ra.status, 0) << ra.err;
    EXPECT_EQ(rb.status, 0) << rb.err;
    EXPECT_FALSE(sanitizerReport(ra.err)) << ra.err;
    EXPECT_FALSE(sanitizerReport(rb.err)) << rb.err;
    EXPECT_TRUE(has(ra.out, "Sharer: master, moving the box")) << ra.out;
    EXPECT_FALSE(has(rb.out, "Sharer: master")) << rb.out;
    std::string order;
    for (const std::string &side : sides())
        order += side + " ";
    EXPECT_TRUE(inOrder(seen, {"left", "right", "left", "right"})) << order << rb.out << rb.err;
    EXPECT_GE(updates(1)[box], 2) << "A's updates of the box";
    EXPECT_EQ(updates(2).count(box), 0u) << "none from B";
}

// ---- shared worlds in windows on a screen ----

namespace {

// A top-level window of the X screen.
struct XTop {
    Window id = 0;    // its window
    std::string name; // its title
    pid_t pid = 0;    // the process that made it (_NET_WM_PID), 0 when unknown
    int x = 0, y = 0, width = 0, height = 0; // its place and size on the screen
};

// A turning red box in a shared world that names the test server: the view
// draws a new frame every tick. Beside it the avatar others see, a red box.
std::string turningWorld(uint16_t port) {
    return "#VRML V2.0 utf8\nPROTO Dazu_WorldInfo [ field SFString tzDranel \"127.0.0.1:" +
           std::to_string(port) +
           "\" ] { }\nNavigationInfo { type \"WALK\" headlight TRUE }\n"
           "Viewpoint { position 0 1.6 8 }\n"
           "DEF BOX Transform { translation 0 1.6 0 children Shape { appearance Appearance {\n"
           "  material Material { diffuseColor 1 0 0 } } geometry Box { size 2 2 2 } } }\n"
           "DEF CLOCK TimeSensor { cycleInterval 4 loop TRUE }\n"
           "DEF TURN OrientationInterpolator { key [0, 0.5, 1]\n"
           "  keyValue [0 1 0 0, 0 1 0 3.14159, 0 1 0 6.28318] }\n"
           "ROUTE CLOCK.fraction_changed TO TURN.set_fraction\n"
           "ROUTE TURN.value_changed TO BOX.set_rotation\n";
}

// Hosts of a shared world in windows on our X server, with the test server.
struct OnScreenShared : OnScreen {
    DiriTestServer server{DiriRole::World};
    WorldFolder dir;
    const ConfigFolder config{false}; // a new user's settings: the bars shown
    std::string world;                // the turning world

    void SetUp() override {
        OnScreen::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(server.start(), 0);
        ASSERT_FALSE(dir.path.empty());
        world = dir.write("turning.wrl", turningWorld(server.port()));
        dir.write("person.wrl", readAll(QE_SOURCE_DIR "/examples/person.wrl"));
    }

    HostProcess startShared(const std::string &file, std::vector<std::string> args = {}) {
        args.insert(args.begin(), "--no-java");
        args.push_back(file);
        return startHost(args, {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", config.setting()});
    }
    // The extent (width, height) of the red that stands out in the middle
    // half of the window as the screen shows it; {0, 0} when none does.
    std::pair<int, int> redFigure(Window w) {
        // The other host's windows ("Messages" most of all) may stand over
        // this one, and a screen without a compositor shows whatever is on
        // top: the window is raised, and repaints what was covered.
        XRaiseWindow(x, w);
        XSync(x, False);
        const Capture c = capture(w);
        int left = c.width, right = -1, top = c.height, bottom = -1;
        for (int y = c.height / 4; y < c.height * 3 / 4; ++y)
            for (int x = c.width / 4; x < c.width * 3 / 4; ++x) {
                const uint32_t p = c.at(x, y);
                const int r = int(p >> 16), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
                if (r > 0x50 && r > 2 * g + 20 && r > 2 * b + 20)
                    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                    bottom = std::max(bottom, y);
            }
        return right < 0 ? std::pair{0, 0} : std::pair{right - left + 1, bottom - top + 1};
    }
    // The viewable top-level windows of the screen.
    std::vector<XTop> tops() {
        std::vector<XTop> found;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return found;
        const Atom pidAtom = XInternAtom(x, "_NET_WM_PID", False);
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(x, children[i], &a) || a.map_state != IsViewable) continue;
            XTop t;
            t.id = children[i];
            t.x = a.x, t.y = a.y, t.width = a.width, t.height = a.height;
            char *name = nullptr;
            if (XFetchName(x, children[i], &name) && name) t.name = name;
            if (name) XFree(name);
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char *data = nullptr;
            if (XGetWindowProperty(x, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                   &format, &items, &after, &data) == Success &&
                data && items == 1)
                t.pid = pid_t(*reinterpret_cast<unsigned long *>(data));
            if (data) XFree(data);
            found.push_back(t);
        }
        if (children) XFree(children);
        return found;
    }
    // The window of that title the process shows, once it is there.
    bool topOf(pid_t pid, const std::string &name, double limit, XTop *out) {
        return eventually(limit, [&] {
            for (const XTop &t : tops())
                if (t.pid == pid && t.name == name) return *out = t, true;
            return false;
        });
    }
    // Moves the pointer to the screen point and clicks a button there.
    void clickAt(int px, int py, int button = 1) {
        ASSERT_EQ(runQuietly({"xdotool", "mousemove", std::to_string(px), std::to_string(py),
                              "click", std::to_string(button)},
                             display),
                  0);
    }
    void moveWindow(Window w, int px, int py) {
        ASSERT_EQ(runQuietly({"xdotool", "windowmove", std::to_string(w), std::to_string(px),
                              std::to_string(py)},
                             display),
                  0);
    }
    // The middle of the red figure (an avatar of person.wrl) in the middle
    // half of the window, once it is at least `high` pixels high; of two
    // standing apart, the one nearer the window's middle.
    bool avatarAt(const XTop &w, int high, int *ax, int *ay) {
        return eventually(30, [&] {
            XRaiseWindow(x, w.id);
            XSync(x, False);
            const Capture c = capture(w.id);
            auto red = [&](int px, int py) {
                const uint32_t p = c.at(px, py);
                return (p >> 16 & 0xFF) > 0x60 && (p >> 8 & 0xFF) < 0x30 && (p & 0xFF) < 0x30;
            };
            auto redColumn = [&](int px) {
                for (int py = c.height / 4; py < c.height * 3 / 4; ++py)
                    if (red(px, py)) return true;
                return false;
            };
            // The run of red columns whose middle lies nearest the window's.
            int left = -1, right = -1;
            for (int px = c.width / 4; px < c.width * 3 / 4; ++px) {
                if (!redColumn(px)) continue;
                int end = px;
                while (end + 1 < c.width * 3 / 4 && redColumn(end + 1))
                    ++end;
                if (left < 0 || std::abs((px + end) / 2 - c.width / 2) <
                                    std::abs((left + right) / 2 - c.width / 2))
                    left = px, right = end;
                px = end;
            }
            int top = c.height, bottom = -1;
            for (int py = c.height / 4; py < c.height * 3 / 4; ++py)
                for (int px = std::max(left, 0); px <= right; ++px)
                    if (red(px, py)) top = std::min(top, py), bottom = std::max(bottom, py);
            *ax = w.x + (left + right) / 2, *ay = w.y + (top + bottom) / 2;
            return bottom - top > high;
        });
    }
    // A Shift-click at the screen point of the window: the window takes the
    // keys (a screen without a window manager gives them to the window made
    // last), the pointer comes there first, then Shift is held for the click.
    void shiftClickAt(const XTop &w, int px, int py) {
        XRaiseWindow(x, w.id);
        XSetInputFocus(x, w.id, RevertToParent, CurrentTime);
        XSync(x, False);
        for (const std::vector<std::string> &step :
             {std::vector<std::string>{"mousemove", std::to_string(px), std::to_string(py)},
              {"keydown", "shift"},
              {"click", "1"},
              {"keyup", "shift"}}) {
            std::vector<std::string> args{"xdotool"};
            args.insert(args.end(), step.begin(), step.end());
            ASSERT_EQ(runQuietly(args, display), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    }
    // Answers a message box: Enter (its default, yes), or a click on its
    // second button (no), which stands right of the middle of its bottom row.
    void answer(const XTop &box, bool yes) {
        if (yes)
            ASSERT_EQ(runQuietly({"xdotool", "mousemove", std::to_string(box.x + box.width / 2),
                                  std::to_string(box.y + 10), "key", "Return"},
                                 display),
                      0);
        else
            clickAt(box.x + box.width / 2 + 40, box.y + box.height - 24);
    }
    // Whether a window of the process has a title beginning with prefix.
    bool shows(pid_t pid, const std::string &prefix, XTop *out = nullptr) {
        for (const XTop &t : tops())
            if (t.pid == pid && t.name.rfind(prefix, 0) == 0) {
                if (out) *out = t;
                return true;
            }
        return false;
    }
    // The private chat messages the server heard, as "client>target:text".
    std::vector<std::string> privateChats() {
        std::vector<std::string> said;
        for (const DiriCapture &c : server.captures()) {
            uint32_t target = 0, sub = 0;
            const char *text = nullptr;
            if (c.what == "packet" && c.bytes[0] == 0 &&
                diriUnpackApplHeader(c.bytes.data(), int(c.bytes.size()), &target, &sub, nullptr) ==
                    0 &&
                sub == DIRI_S_PRIVATE_CHAT &&
                diriUnpackPrivateChat(c.bytes.data(), int(c.bytes.size()), nullptr, nullptr, &text,
                                      nullptr) == 0)
                said.push_back(std::to_string(c.client) + ">" + std::to_string(target) + ":" +
                               text);
        }
        return said;
    }
};

// The right-click menu of a shared world whose view draws every frame shows
// at the pointer and stays there while the world turns on beneath it; its
// items work: "&Help", then "&About...", brings up the box.
TEST_F(OnScreenShared, TheRightClickMenuStaysOverAMovingWorldAndItsItemsWork) {
    HostProcess host = startShared(world);
    XTop w;
    ASSERT_TRUE(topOf(host.pid, "Vereze Rerudez", 60, &w)) << host.finish(1).err;
    ASSERT_TRUE(loggedIn(server, 1)) << host.finish(1).err;
    // The view (the bars shown: the URL bar above it) shows the turning box.
    ASSERT_TRUE(eventually(30, [&] {
        const Capture c = capture(w.id);
        const uint32_t p = c.width ? c.at(w.width / 2 - 40, w.height / 2) : 0;
        return (p >> 16 & 0xFF) > 0x60 && (p & 0xFF) < 0x40;
    })) << "the red box";
    const int mx = 150, my = 150; // a point of the view, where the popup's top left lands
    clickAt(w.x + mx, w.y + my, 3);
    // The menu's face under the point, a second long; a frame of the world
    // drawn over it would take it away.
    const uint32_t face = 0xC0C0C0;
    auto menuShown = [&] {
        const Capture c = capture(w.id);
        int n = 0;
        for (int yy = my + 4; yy < my + 100 && c.width; ++yy)
            for (int xx = mx + 4; xx < mx + 60; ++xx)
                n += c.at(xx, yy) == face;
        return n > 56 * 96 / 2;
    };
    ASSERT_TRUE(eventually(10, menuShown)) << "the menu opened";
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(menuShown()) << "still shown after " << i * 100 << " ms";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // "&Help" is the sixth row (3 pixels of edge, rows of 18); its submenu
    // opens at the menu's right edge, "&About..." its first row.
    const Capture c = capture(w.id);
    int width = 1;
    while (mx + width < c.width && c.at(mx + width, my + 1) == face)
        ++width;
    clickAt(w.x + mx + 20, w.y + my + 3 + 5 * 18 + 9);
    const size_t before = tops().size();
    clickAt(w.x + mx + width + 20, w.y + my + 5 * 18 + 9);
    EXPECT_TRUE(eventually(10, [&] { return tops().size() == before + 1; })) << "the About box";
    ASSERT_EQ(runQuietly({"xdotool", "key", "Return"}, display), 0);
    EXPECT_TRUE(eventually(10, [&] { return tops().size() == before; })) << "its OK";
    kill(host.pid, SIGTERM);
    expectCleanEnd(host.finish(endLimit), "stopped by SIGTERM");
}

// A asks B for a private chat with a Shift-click on B's avatar: A says yes
// to the question, A's chat window opens over A's world; B is asked in a box, which waits for B's
// answer while the server hears no answer from B; once B says yes, B's
// answer reaches the server and B's chat window opens over B's world.
TEST_F(OnScreenShared, APrivateChatRequestWaitsForThePartnerAndOpensOnBothSides) {
    // B stands 8 m before A's eyes.
    const std::string worldA = dir.write("a.wrl", floorWorld(server.port(), "position 0 1.6 14"));
    const std::string worldB = dir.write("b.wrl", floorWorld(server.port(), "position 0 1.6 6"));
    HostProcess hostB = startShared(worldB);
    XTop b;
    ASSERT_TRUE(topOf(hostB.pid, "Vereze Rerudez", 60, &b)) << hostB.finish(1).err;
    ASSERT_TRUE(loggedIn(server, 1));
    moveWindow(b.id, 20, 520);
    HostProcess hostA = startShared(worldA);
    XTop a;
    ASSERT_TRUE(topOf(hostA.pid, "Vereze Rerudez", 60, &a)) << hostA.finish(1).err;
    ASSERT_TRUE(loggedIn(server, 2));
    moveWindow(a.id, 20, 20);
    ASSERT_TRUE(topOf(hostA.pid, "Vereze Rerudez", 10, &a));
    // B's avatar, a red figure in the middle of A's view, once it stands
    // where B stands (the server tells A that within five seconds): about
    // 100 pixels high 8 m away. The click goes to its middle.
    int ax = 0, ay = 0;
    ASSERT_TRUE(avatarAt(a, 80, &ax, &ay)) << "B's avatar before A's eyes";
    auto chats = [&](const std::vector<std::string> &texts) {
        std::vector<std::pair<int, std::string>> said;
        for (const DiriCapture &c : server.captures()) {
            const std::string p(c.bytes.begin(), c.bytes.end());
            for (const std::string &t : texts)
                if (c.what == "packet" && has(p, t)) said.push_back({c.client, t});
        }
        return said;
    };
    const size_t before = tops().size();
    shiftClickAt(a, ax, ay);
    // A is asked first; nothing goes to B before A says yes.
    XTop asked;
    ASSERT_TRUE(topOf(hostA.pid, "Vereze Rerudez Message", 30, &asked)) << "A's box";
    EXPECT_TRUE(chats({"%%REQ"}).empty()) << "no request before A's yes";
    answer(asked, true);
    XTop box;
    ASSERT_TRUE(topOf(hostB.pid, "Vereze Rerudez Message", 30, &box)) << "B's box";
    EXPECT_EQ(chats({"%%REQ"}), (std::vector<std::pair<int, std::string>>{{2, "%%REQ"}}));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(chats({"%%ACCEPT", "%%REJECT"}).empty()) << "no answer while the box waits";
    bool boxUp = false;
    for (const XTop &t : tops())
        boxUp = boxUp || t.id == box.id;
    EXPECT_TRUE(boxUp) << "the box waits for B";
    answer(box, true); // B says yes
    EXPECT_TRUE(eventually(20, [&] {
        return chats({"%%ACCEPT"}) == std::vector<std::pair<int, std::string>>{{1, "%%ACCEPT"}};
    })) << "B's answer";
    // Each side's chat window stands wholly on the screen (B's window runs
    // off the screen's bottom); A's, whose world has room beside it, covers
    // neither the world's window (its menus and radar) nor the multi-user
    // window.
    for (const auto &[pid, world] : {std::pair{hostA.pid, a}, std::pair{hostB.pid, b}}) {
        XTop chat;
        EXPECT_TRUE(eventually(20, [&] { return shows(pid, "chat with ", &chat); }))
            << "the chat window of " << pid;
        XTop w, mu;
        topOf(pid, "Vereze Rerudez", 1, &w);
        topOf(pid, "MultiUser Window", 1, &mu);
        auto covers = [&](const XTop &o) {
            return chat.x < o.x + o.width && o.x < chat.x + chat.width &&
                   chat.y < o.y + o.height && o.y < chat.y + chat.height;
        };
        if (pid == hostA.pid)
            EXPECT_TRUE(!covers(w) && !covers(mu))
                << chat.x << "," << chat.y << " beside " << w.x << "," << w.y;
        EXPECT_TRUE(chat.x >= 0 && chat.x + chat.width <= 1024 && chat.y >= 0 &&
                    chat.y + chat.height <= 768)
            << chat.x << "," << chat.y << "+" << chat.width << "x" << chat.height;
    }
    EXPECT_GT(tops().size(), before);
    kill(hostA.pid, SIGTERM);
    kill(hostB.pid, SIGTERM);
    expectCleanEnd(hostA.finish(endLimit), "stopped by SIGTERM");
    expectCleanEnd(hostB.finish(endLimit), "stopped by SIGTERM");
}

// Three users: B and A stand side by side, C 8 m before them, turned to A.
// B asks C for a private chat with a Shift-click on C's avatar and says yes:
// C alone is asked and rings B; A, for whom the request is not, sees no box
// and says nothing. C closes the box with its close button, which is a no: C
// refuses, and opens no chat. B asks again and C says yes: B and C each have
// a chat window, A none, and C's, the one that accepted, says that the chat
// has started before any text comes. Then A asks C, who talks with B: C tells
// A it is busy, once, and neither C nor B is asked anything. B's text goes to
// C; C's End in its multi-user window tells B, whose window shows one more
// line. The chat is then over for both, their windows still open: B's next
// line goes nowhere (it stays in B's input line), and B reads why; B's End
// then says nothing, the chat being over. B asks C with Request, and while
// C's box stands, C asks B with Request too: the two requests cross and the
// chat starts for both, C's box goes by itself and answers nothing, and C's
// line reaches B's window. Each
// answer closed its request: C asks A, answered busy before, and A is asked;
// A says no, then asks C, and C is asked (and accepts nothing unasked); C
// says yes. A's closing its window ends that chat, and B, whose window still
// holds its ended chat, asks C anew: C is asked and says yes, and B's line
// goes now. C's close tells B; B's close after it says nothing more. Nobody
// answers what is not for them. A chat window put behind its world by the
// world's window raised over it (as a window manager does on a click in the
// world) comes to the front for a line, a request and an answer for it, and a
// click in the world where it lies hidden is the world's: B's Shift-click
// there asks B's question. B asking C by C's avatar while they talk keeps
// the chat going. Last, C asks A and A leaves the box unanswered: C's request
// runs out, C reads that A does not answer, and C, free, is asked by B.
TEST_F(OnScreenShared, APrivateChatAmongThreeIsBetweenTheTwoItIsFor) {
    // C turned to A.
    const std::string worldC = dir.write(
        "c.wrl", floorWorld(server.port(), "position 0 1.6 6 orientation 0 1 0 3.5004"));
    const std::string worldB = dir.write("b.wrl", floorWorld(server.port(), "position 0 1.6 14"));
    // A beside B, turned towards C.
    const std::string worldA =
        dir.write("a.wrl", floorWorld(server.port(), "position 3 1.6 14 orientation 0 1 0 0.3588"));
    struct Host {
        HostProcess process; // the host
        XTop window;         // its world's window
    };
    // Started one by one: C is the server's client 1 (object 1000), B 2, A 3.
    auto placed = [&](Host &h, int client, int px, int py) {
        ASSERT_TRUE(topOf(h.process.pid, "Vereze Rerudez", 60, &h.window))
            << h.process.finish(1).err;
        ASSERT_TRUE(loggedIn(server, size_t(client)));
        moveWindow(h.window.id, px, py);
        ASSERT_TRUE(topOf(h.process.pid, "Vereze Rerudez", 10, &h.window));
    };
    Host c{startShared(worldC, {"--size", "400x300"}), {}};
    ASSERT_NO_FATAL_FAILURE(placed(c, 1, 60, 440));
    Host b{startShared(worldB, {"--size", "400x300"}), {}};
    ASSERT_NO_FATAL_FAILURE(placed(b, 2, 60, 40));
    Host a{startShared(worldA, {"--size", "400x300"}), {}};
    ASSERT_NO_FATAL_FAILURE(placed(a, 3, 560, 40));
    const pid_t pa = a.process.pid, pb = b.process.pid, pc = c.process.pid;
    // The private messages heard since the last look, once `count` came
    // (and a second more, for any that should not come).
    size_t seen = 0;
    auto next = [&](size_t count) {
        std::vector<std::string> all;
        eventually(20, [&] { return (all = privateChats()).size() >= seen + count; });
        std::this_thread::sleep_for(std::chrono::seconds(1));
        all = privateChats();
        std::vector<std::string> fresh(all.begin() + long(std::min(seen, all.size())), all.end());
        seen = all.size();
        return fresh;
    };
    using Said = std::vector<std::string>;
    // The lit pixels of a chat window's conversation (white letters on black,
    // above the input line): each line shown adds to them.
    auto conversation = [&](const XTop &chat) {
        XRaiseWindow(x, chat.id);
        XSync(x, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // repainted once uncovered
        const Capture shot = capture(chat.id);
        std::vector<bool> lit;
        for (int py = 0; py + 30 < shot.height; ++py)
            for (int px = 0; px < shot.width; ++px)
                lit.push_back((shot.at(px, py) & 0xC0C0C0) == 0xC0C0C0);
        return lit;
    };
    auto written = [&](const XTop &chat) {
        const std::vector<bool> lit = conversation(chat);
        return int(std::count(lit.begin(), lit.end(), true));
    };
    // Whether a line came since the conversation looked so: once the window
    // is full it scrolls, and what is lit changes rather than grows.
    auto rewritten = [&](const XTop &chat, const std::vector<bool> &before) {
        return eventually(10, [&] { return conversation(chat) != before; });
    };
    // Whether the first window stands over the second on the screen (the
    // root's children come bottom first).
    auto over = [&](const XTop &first, const XTop &second) {
        int i = 0, above = -1, below = -1;
        for (const XTop &t : tops()) {
            if (t.id == first.id) above = i;
            if (t.id == second.id) below = i;
            ++i;
        }
        return above > below && below >= 0;
    };
    // The world's window raised over the chat window, as a click in it does.
    auto behind = [&](const XTop &chat, const XTop &world) {
        XRaiseWindow(x, world.id);
        XSync(x, False);
        ASSERT_TRUE(over(world, chat));
    };
    auto toFront = [&](const XTop &chat, const XTop &world) {
        return eventually(10, [&] { return over(chat, world); });
    };
    int cx = 0, cy = 0;
    ASSERT_TRUE(avatarAt(b.window, 40, &cx, &cy)) << "C's avatar before B's eyes";
    const int bcx = cx, bcy = cy; // C's avatar on B's screen
    XTop box;
    auto bAsksC = [&] {
        shiftClickAt(b.window, cx, cy);
        ASSERT_TRUE(topOf(pb, "Vereze Rerudez Message", 30, &box)) << "B's question";
        answer(box, true);
        ASSERT_TRUE(topOf(pc, "Vereze Rerudez Message", 30, &box)) << "C's box";
        EXPECT_EQ(next(2), (Said{"2>1000:%%REQ", "1>2000:%%RINGING"})) << "A rings nobody";
        EXPECT_FALSE(shows(pa, "Vereze Rerudez Message")) << "A is asked nothing";
    };
    ASSERT_NO_FATAL_FAILURE(bAsksC());
    askToClose(box.id); // C's box closed, as a window manager's close button does
    EXPECT_EQ(next(1), (Said{"1>2000:%%REJECT"})) << "a closed box is a no";
    EXPECT_FALSE(shows(pc, "chat with ")) << "C opens no chat";
    ASSERT_NO_FATAL_FAILURE(bAsksC());
    answer(box, true);
    EXPECT_EQ(next(1), (Said{"1>2000:%%ACCEPT"}));
    XTop chatB, chatC;
    EXPECT_TRUE(eventually(20, [&] {
        return shows(pb, "chat with ", &chatB) && shows(pc, "chat with ", &chatC);
    })) << "B's and C's chat windows";
    EXPECT_FALSE(shows(pa, "chat with ")) << "A has none";
    EXPECT_TRUE(eventually(10, [&] { return written(chatC) > 0; }))
        << "C, who accepted, is told that the chat has started";
    // A asks C, who is busy: C answers so, once, and is asked nothing.
    ASSERT_TRUE(avatarAt(a.window, 40, &cx, &cy)) << "C's avatar before A's eyes";
    shiftClickAt(a.window, cx, cy);
    ASSERT_TRUE(topOf(pa, "Vereze Rerudez Message", 30, &box)) << "A's question";
    answer(box, true);
    EXPECT_EQ(next(2), (Said{"3>1000:%%REQ", "1>3000:%%BUSY"}));
    EXPECT_FALSE(shows(pc, "Vereze Rerudez Message")) << "C is asked nothing";
    EXPECT_FALSE(shows(pb, "Vereze Rerudez Message")) << "B is asked nothing";
    XTop chatA;
    EXPECT_TRUE(eventually(20, [&] { return shows(pa, "chat with ", &chatA); }));
    EXPECT_TRUE(eventually(10, [&] { return written(chatA) > 0; })) << "A reads that C is busy";
    // B's text, typed into its chat window's input line.
    auto typeInto = [&](const XTop &chat, const std::string &text) {
        XRaiseWindow(x, chat.id);
        XSync(x, False);
        clickAt(chat.x + chat.width / 2, chat.y + chat.height - 8);
        if (!text.empty())
            ASSERT_EQ(runQuietly({"xdotool", "type", "--delay", "20", text}, display), 0);
        ASSERT_EQ(runQuietly({"xdotool", "key", "Return"}, display), 0);
    };
    // Request in a multi-user window: the left one of the two buttons in the
    // middle of its top row.
    auto pressChatButton = [&](pid_t p, int dx) {
        XTop mu;
        ASSERT_TRUE(topOf(p, "MultiUser Window", 10, &mu));
        XRaiseWindow(x, mu.id);
        XSync(x, False);
        clickAt(mu.x + mu.width / 2 + dx, mu.y + 15);
    };
    auto pressRequest = [&](pid_t p) { pressChatButton(p, -19); };
    // End: the right one of the two.
    auto pressEnd = [&](pid_t p) { pressChatButton(p, 33); };
    // A asks again with Request, its chat window behind its world: C's answer
    // brings it to the front.
    ASSERT_NO_FATAL_FAILURE(behind(chatA, a.window));
    ASSERT_NO_FATAL_FAILURE(pressRequest(pa));
    EXPECT_EQ(next(2), (Said{"3>1000:%%REQ", "1>3000:%%BUSY"}));
    EXPECT_TRUE(toFront(chatA, a.window)) << "an answer brings A's chat window to the front";
    // B's line to C's window behind C's world.
    ASSERT_NO_FATAL_FAILURE(behind(chatC, c.window));
    ASSERT_NO_FATAL_FAILURE(typeInto(chatB, "hello c"));
    EXPECT_EQ(next(1), (Said{"2>1000:hello c"}));
    EXPECT_TRUE(toFront(chatC, c.window)) << "a line brings C's chat window to the front";
    // B's Request, C's window behind C's world again.
    ASSERT_NO_FATAL_FAILURE(behind(chatC, c.window));
    ASSERT_NO_FATAL_FAILURE(pressRequest(pb));
    EXPECT_EQ(next(2), (Said{"2>1000:%%REQ", "1>2000:%%OK"}));
    EXPECT_TRUE(toFront(chatC, c.window)) << "a request brings C's chat window to the front";
    // B's chat window over C's avatar in B's world, behind the world: B's
    // Shift-click on the avatar asks B's question (B says no).
    const XTop chatBBefore = chatB;
    moveWindow(chatB.id, bcx - chatB.width / 2, bcy - chatB.height / 2);
    shiftClickAt(b.window, bcx, bcy);
    EXPECT_TRUE(over(b.window, chatB));
    const bool asked = topOf(pb, "Vereze Rerudez Message", 30, &box);
    EXPECT_TRUE(asked) << "B's question, past the hidden chat window";
    if (asked) answer(box, false);
    EXPECT_EQ(next(0), Said{}) << "B said no";
    // Back where it stood, off C's avatar, which B clicks again below.
    moveWindow(chatB.id, chatBBefore.x, chatBBefore.y);
    ASSERT_TRUE(shows(pb, "chat with ", &chatB)); // where it now stands
    // B asks C by C's avatar once more, and says yes, while they talk: C
    // answers that they talk already, and the chat goes on: C's line is B's.
    shiftClickAt(b.window, bcx, bcy);
    ASSERT_TRUE(topOf(pb, "Vereze Rerudez Message", 30, &box)) << "B's question";
    answer(box, true);
    EXPECT_EQ(next(2), (Said{"2>1000:%%REQ", "1>2000:%%OK"}));
    EXPECT_FALSE(shows(pc, "Vereze Rerudez Message")) << "C is asked nothing";
    std::vector<bool> seenB = conversation(chatB);
    ASSERT_NO_FATAL_FAILURE(typeInto(chatC, "go on"));
    EXPECT_EQ(next(1), (Said{"1>2000:go on"}));
    EXPECT_TRUE(rewritten(chatB, seenB)) << "B reads C's line";
    // C ends the chat with End in its multi-user window: B is told.
    int linesB = written(chatB);
    ASSERT_NO_FATAL_FAILURE(behind(chatB, b.window));
    ASSERT_NO_FATAL_FAILURE(pressEnd(pc));
    EXPECT_EQ(next(1), (Said{"1>2000:%%END"})) << "End tells the partner";
    EXPECT_TRUE(toFront(chatB, b.window)) << "the end brings B's chat window to the front";
    EXPECT_TRUE(eventually(10, [&] { return written(chatB) > linesB; }))
        << "B reads that the chat has ended";
    // Over for both: B's line goes nowhere, and B reads why.
    linesB = written(chatB);
    ASSERT_NO_FATAL_FAILURE(typeInto(chatB, "still there"));
    EXPECT_EQ(next(0), Said{}) << "no line passes";
    EXPECT_TRUE(eventually(10, [&] { return written(chatB) > linesB; })) << "B is told why";
    // B's End now ends nothing: nothing is said, and B's window writes nothing.
    seenB = conversation(chatB);
    ASSERT_NO_FATAL_FAILURE(pressEnd(pb));
    EXPECT_EQ(next(0), Said{}) << "nothing to end";
    EXPECT_TRUE(conversation(chatB) == seenB) << "B did not end it";
    // B asks C with Request; while C's box stands, C asks B with Request:
    // the requests cross, and the chat starts for both. C's box goes by
    // itself and answers nothing; C's line reaches B's window.
    ASSERT_NO_FATAL_FAILURE(pressRequest(pb));
    ASSERT_TRUE(topOf(pc, "Vereze Rerudez Message", 30, &box)) << "C is asked";
    EXPECT_EQ(next(2), (Said{"2>1000:%%REQ", "1>2000:%%RINGING"}));
    ASSERT_NO_FATAL_FAILURE(pressRequest(pc));
    EXPECT_EQ(next(2), (Said{"1>2000:%%REQ", "2>1000:%%ACCEPT"})) << "the requests crossed";
    EXPECT_TRUE(eventually(10, [&] { return !shows(pc, "Vereze Rerudez Message"); }))
        << "C's box went by itself";
    EXPECT_EQ(next(0), Said{}) << "and answered nothing";
    ASSERT_TRUE(shows(pc, "chat with ", &chatC));
    seenB = conversation(chatB);
    ASSERT_NO_FATAL_FAILURE(typeInto(chatC, "crossed"));
    EXPECT_EQ(next(1), (Said{"1>2000:crossed"}));
    EXPECT_TRUE(rewritten(chatB, seenB)) << "B reads C's line";
    EXPECT_FALSE(shows(pb, "Vereze Rerudez Message")) << "a line asks B nothing";
    ASSERT_NO_FATAL_FAILURE(pressEnd(pc));
    EXPECT_EQ(next(1), (Said{"1>2000:%%END"}));
    // C asks A, whom C answered busy: A is asked, and says no.
    int ax = 0, ay = 0;
    ASSERT_TRUE(avatarAt(c.window, 40, &ax, &ay)) << "A's avatar before C's eyes";
    shiftClickAt(c.window, ax, ay);
    ASSERT_TRUE(topOf(pc, "Vereze Rerudez Message", 30, &box)) << "C's question";
    answer(box, true);
    ASSERT_TRUE(topOf(pa, "Vereze Rerudez Message", 30, &box)) << "A is asked";
    EXPECT_EQ(next(2), (Said{"1>3000:%%REQ", "3>1000:%%RINGING"}));
    ASSERT_TRUE(eventually(20, [&] { return shows(pc, "chat with ", &chatC); }));
    const int linesC = written(chatC);
    answer(box, false);
    EXPECT_EQ(next(1), (Said{"3>1000:%%REJECT"}));
    EXPECT_TRUE(eventually(10, [&] { return written(chatC) > linesC; })) << "C reads the no";
    // A asks C, who was refused: C is asked, and says yes.
    ASSERT_TRUE(avatarAt(a.window, 40, &cx, &cy));
    shiftClickAt(a.window, cx, cy);
    ASSERT_TRUE(topOf(pa, "Vereze Rerudez Message", 30, &box)) << "A's question";
    answer(box, true);
    ASSERT_TRUE(topOf(pc, "Vereze Rerudez Message", 30, &box)) << "C is asked";
    EXPECT_EQ(next(2), (Said{"3>1000:%%REQ", "1>3000:%%RINGING"})) << "nothing accepted unasked";
    answer(box, true);
    EXPECT_EQ(next(1), (Said{"1>3000:%%ACCEPT"}));
    // A's close ends it; B asks C anew, from its window of the ended chat.
    askToClose(chatA.id);
    EXPECT_EQ(next(1), (Said{"3>1000:%%END"}));
    ASSERT_TRUE(avatarAt(b.window, 40, &cx, &cy));
    shiftClickAt(b.window, cx, cy);
    ASSERT_TRUE(topOf(pb, "Vereze Rerudez Message", 30, &box)) << "B's question";
    answer(box, true);
    ASSERT_TRUE(topOf(pc, "Vereze Rerudez Message", 30, &box)) << "C is asked";
    EXPECT_EQ(next(2), (Said{"2>1000:%%REQ", "1>2000:%%RINGING"}));
    answer(box, true);
    EXPECT_EQ(next(1), (Said{"1>2000:%%ACCEPT"}));
    ASSERT_NO_FATAL_FAILURE(typeInto(chatB, "")); // the line kept in B's input goes now
    EXPECT_EQ(next(1), (Said{"2>1000:still there"}));
    ASSERT_TRUE(shows(pc, "chat with ", &chatC));
    askToClose(chatC.id);
    EXPECT_EQ(next(1), (Said{"1>2000:%%END"})) << "closing the window tells the partner";
    askToClose(chatB.id);
    EXPECT_EQ(next(0), Said{}) << "the chat was over";
    // C asks A, and A leaves the box standing: C's request runs out with
    // C's waiting, C reads that A does not answer, and C is free.
    shiftClickAt(c.window, ax, ay);
    ASSERT_TRUE(topOf(pc, "Vereze Rerudez Message", 30, &box)) << "C's question";
    answer(box, true);
    XTop boxA;
    ASSERT_TRUE(topOf(pa, "Vereze Rerudez Message", 30, &boxA)) << "A is asked";
    EXPECT_EQ(next(2), (Said{"1>3000:%%REQ", "3>1000:%%RINGING"}));
    ASSERT_TRUE(eventually(20, [&] { return shows(pc, "chat with ", &chatC); }));
    EXPECT_TRUE(eventually(10, [&] { return written(chatC) > 0; })) << "C calls A";
    std::vector<bool> seenC = conversation(chatC);
    EXPECT_TRUE(eventually(20, [&] { return conversation(chatC) != seenC; }))
        << "C reads that A does not answer";
    // B asks C: C rings, and is asked; C says no.
    shiftClickAt(b.window, bcx, bcy);
    ASSERT_TRUE(topOf(pb, "Vereze Rerudez Message", 30, &box)) << "B's question";
    answer(box, true);
    EXPECT_EQ(next(2), (Said{"2>1000:%%REQ", "1>2000:%%RINGING"})) << "C is free";
    ASSERT_TRUE(topOf(pc, "Vereze Rerudez Message", 30, &box)) << "C is asked";
    answer(box, false);
    EXPECT_EQ(next(1), (Said{"1>2000:%%REJECT"}));
    // A says no at last: C, whose request is over, takes it for nothing.
    seenC = conversation(chatC);
    XRaiseWindow(x, boxA.id);
    XSync(x, False);
    answer(boxA, false);
    EXPECT_EQ(next(1), (Said{"3>1000:%%REJECT"}));
    EXPECT_TRUE(conversation(chatC) == seenC) << "C's window says nothing of it";
    for (Host *h : {&a, &b, &c}) {
        kill(h->process.pid, SIGTERM);
        const HostRun r = h->process.finish(endLimit);
        expectCleanEnd(r, "stopped by SIGTERM");
        EXPECT_EQ(count(r.err, "asks for a private chat"), h == &c ? 6 : h == &a ? 2 : 0) << r.err;
    }
}

// The example world is one to meet in. A and B come in at its south gate;
// B goes to the north gate with the right-click menu's "&Go". Each window
// then shows the other's avatar across the square, where that user stands:
// a red figure much higher than wide. A stands still: what tells B where A
// is, A's transform every five seconds, is drawn as it comes.
TEST_F(OnScreenShared, TheExampleWorldShowsEachUserTheOthersAvatarAcrossTheSquare) {
    std::string text = readAll(QE_SOURCE_DIR "/examples/shared.wrl");
    text.replace(text.find("127.0.0.1:7100"), 14, "127.0.0.1:" + std::to_string(server.port()));
    const std::string example = dir.write("shared.wrl", text);
    const std::string in = dir.write("b.in", "150 rdown 200 150\n150 rup 200 150\n"
                                             "155 pick &Go/North gate\n");
    // Both windows on the screen (1024 x 768), one above the other.
    HostProcess hostA = startShared(example, {"--size", "400x300"});
    XTop a;
    ASSERT_TRUE(topOf(hostA.pid, "Vereze Rerudez", 60, &a)) << hostA.finish(1).err;
    ASSERT_TRUE(loggedIn(server, 1));
    moveWindow(a.id, 20, 20);
    HostProcess hostB = startShared(example, {"--size", "400x300", "--input", in});
    XTop b;
    ASSERT_TRUE(topOf(hostB.pid, "Vereze Rerudez", 60, &b)) << hostB.finish(1).err;
    moveWindow(b.id, 20, 400);
    for (const auto &[who, w] : {std::pair{"A", a.id}, std::pair{"B", b.id}}) {
        std::pair<int, int> figure;
        EXPECT_TRUE(eventually(60,
                               [&] {
                                   figure = redFigure(w);
                                   return figure.second > 10 && figure.second > 2 * figure.first;
                               }))
            << who << " sees " << figure.first << " x " << figure.second;
    }
    kill(hostB.pid, SIGTERM);
    kill(hostA.pid, SIGTERM);
    expectCleanEnd(hostB.finish(endLimit), "stopped by SIGTERM");
    expectCleanEnd(hostA.finish(endLimit), "stopped by SIGTERM");
}

// "&Radar Map" switched on in a world that stands still shows the radar on
// the screen at once: the menu's pick draws the world again. The menu is
// worked with the pointer, as a person does.
TEST_F(OnScreenShared, TheRadarSwitchedOnInAStillWorldShowsAtOnce) {
    const std::string still = dir.write("still.wrl", floorWorld(server.port(), "position 0 1.6 9"));
    HostProcess host = startShared(still, {"--size", "400x300"});
    XTop w;
    ASSERT_TRUE(topOf(host.pid, "Vereze Rerudez", 60, &w)) << host.finish(1).err;
    ASSERT_TRUE(loggedIn(server, 1));
    moveWindow(w.id, 40, 40);
    ASSERT_TRUE(topOf(host.pid, "Vereze Rerudez", 10, &w));
    auto radarGrey = [&] {
        XRaiseWindow(x, w.id);
        XSync(x, False);
        const Capture c = capture(w.id);
        return std::count(c.pixels.begin(), c.pixels.end(), 0x7F7F7Fu);
    };
    // The menu at a point of the view: "&MultiUser" its third row (3 pixels
    // of edge, rows of 18), "&Radar Map" the second row of the submenu that
    // opens at its right edge.
    const int mx = 60, my = 60;
    const uint32_t face = 0xC0C0C0;
    clickAt(w.x + mx, w.y + my, 3);
    int width = 1;
    ASSERT_TRUE(eventually(10, [&] {
        const Capture c = capture(w.id);
        width = 1;
        while (c.width && mx + width < c.width && c.at(mx + width, my + 1) == face)
            ++width;
        return width > 40;
    })) << "the menu";
    EXPECT_LT(radarGrey(), 100) << "no radar before";
    const int row = w.y + my + 3 + 2 * 18 + 9;
    clickAt(w.x + mx + 20, row);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    clickAt(w.x + mx + width + 20, row + 18);
    EXPECT_TRUE(eventually(5, [&] { return radarGrey() > 100; }))
        << "the radar's grey circle and cross";
    kill(host.pid, SIGTERM);
    expectCleanEnd(host.finish(endLimit), "stopped by SIGTERM");
}

// Each host's "MultiUser Window" stands docked at the right of its own
// world's window, top edges level, and follows that window when the user
// moves it, to the screen's corner too, A's first move. Moved a little off by
// the user it snaps back; moved far away it stays where it was put, and no
// longer follows.
TEST_F(OnScreenShared, EachMultiUserWindowStandsDockedBesideItsOwnWorldAndFollowsIt) {
    HostProcess hostA = startShared(world);
    XTop a;
    ASSERT_TRUE(topOf(hostA.pid, "Vereze Rerudez", 60, &a)) << hostA.finish(1).err;
    HostProcess hostB = startShared(world);
    XTop b;
    ASSERT_TRUE(topOf(hostB.pid, "Vereze Rerudez", 60, &b)) << hostB.finish(1).err;
    ASSERT_TRUE(loggedIn(server, 2));
    moveWindow(a.id, 0, 0);
    moveWindow(b.id, 60, 560);
    // Docked at the world window's right (its left where the screen has no
    // room at the right), its top at the world window's top, wholly on the
    // 1024x768 screen: where neither side has room, at the screen's edge that
    // covers less of the world's window.
    enum class Side { right, left, screenLeft };
    auto dockedTo = [&](pid_t pid, Window world, Side side, XTop *mu) {
        return eventually(20, [&] {
            XTop w, m;
            for (const XTop &t : tops()) {
                if (t.pid == pid && t.id == world) w = t;
                if (t.pid == pid && t.name == "MultiUser Window") m = t;
            }
            *mu = m;
            const int x = side == Side::right  ? w.x + w.width
                          : side == Side::left ? w.x - m.width
                                               : 0;
            return m.id && w.id && m.x == x && m.y == std::clamp(w.y, 0, 768 - m.height) &&
                   m.x >= 0 && m.x + m.width <= 1024 && m.y >= 0 && m.y + m.height <= 768;
        });
    };
    XTop muA, muB;
    EXPECT_TRUE(dockedTo(hostA.pid, a.id, Side::right, &muA))
        << "followed to the corner: " << muA.x << "," << muA.y;
    moveWindow(a.id, 30, 40);
    EXPECT_TRUE(dockedTo(hostA.pid, a.id, Side::right, &muA)) << muA.x << "," << muA.y;
    EXPECT_TRUE(dockedTo(hostB.pid, b.id, Side::right, &muB)) << muB.x << "," << muB.y;
    moveWindow(a.id, 700, 100);
    EXPECT_TRUE(dockedTo(hostA.pid, a.id, Side::left, &muA))
        << "followed to the left: " << muA.x << "," << muA.y;
    EXPECT_TRUE(dockedTo(hostB.pid, b.id, Side::right, &muB))
        << "B's stayed: " << muB.x << "," << muB.y;
    // The user moves A's window 10 pixels off: it snaps back, on either side
    // and where it was held on the screen.
    moveWindow(muA.id, muA.x + 10, muA.y + 8);
    EXPECT_TRUE(dockedTo(hostA.pid, a.id, Side::left, &muA))
        << "snapped: " << muA.x << "," << muA.y;
    moveWindow(a.id, 200, 150);
    EXPECT_TRUE(dockedTo(hostA.pid, a.id, Side::screenLeft, &muA))
        << "no room on either side: " << muA.x << "," << muA.y;
    moveWindow(muA.id, muA.x + 10, muA.y + 8);
    EXPECT_TRUE(dockedTo(hostA.pid, a.id, Side::screenLeft, &muA))
        << "snapped there: " << muA.x << "," << muA.y;
    // Far off it stays, and the world's window moves without it.
    moveWindow(muA.id, 700, 20);
    moveWindow(a.id, 100, 100);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    for (const XTop &t : tops())
        if (t.id == muA.id) EXPECT_TRUE(t.x == 700 && t.y == 20) << t.x << "," << t.y;
    kill(hostB.pid, SIGTERM);
    kill(hostA.pid, SIGTERM);
    expectCleanEnd(hostB.finish(endLimit), "stopped by SIGTERM");
    expectCleanEnd(hostA.finish(endLimit), "stopped by SIGTERM");
}

using ScreenRect = QeXvfbRect;

// Hosts of a shared world on a 1920x1080 screen, with a window manager
// (openbox, which frames each window with its title bar) or without: where
// the browser's windows stand on the screen, frames and all.
struct OnWideScreenShared : OnScreenShared, ::testing::WithParamInterface<bool> {
    pid_t wm = 0;           // the window manager, 0 for none
    std::string wasDisplay; // DISPLAY before, "" for none

    OnWideScreenShared() { screenSize = "1920x1080"; }
    void SetUp() override {
        OnScreenShared::SetUp();
        if (IsSkipped() || HasFatalFailure() || !GetParam()) return;
        if (const char *d = std::getenv("DISPLAY")) wasDisplay = d;
        setenv("DISPLAY", display.c_str(), 1); // the one the window manager takes
        wm = qeXvfbStartWindowManager();
        if (!wm) GTEST_SKIP() << "no window manager (openbox) to run";
    }
    void TearDown() override {
        qeXvfbStop(wm);
        if (GetParam()) {
            if (wasDisplay.empty())
                unsetenv("DISPLAY");
            else
                setenv("DISPLAY", wasDisplay.c_str(), 1);
        }
        OnScreenShared::TearDown();
    }
    // The shown window of the process whose title begins with prefix,
    // wherever the window tree holds it (a window manager's frame holds it),
    // at the place of its own top left on the screen.
    bool clientOf(pid_t pid, const std::string &prefix, double limit, XTop *out) {
        const Atom pidAtom = XInternAtom(x, "_NET_WM_PID", False);
        std::function<bool(Window, int)> find = [&](Window w, int depth) {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (depth > 3 || !XQueryTree(x, w, &root, &parent, &children, &count)) return false;
            bool found = false;
            for (unsigned i = 0; i < count && !found; ++i) {
                XWindowAttributes a;
                if (!XGetWindowAttributes(x, children[i], &a) || a.map_state != IsViewable)
                    continue;
                Atom type = 0;
                int format = 0;
                unsigned long items = 0, after = 0;
                unsigned char *data = nullptr;
                const bool ours =
                    XGetWindowProperty(x, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                       &format, &items, &after, &data) == Success &&
                    data && items == 1 && pid_t(*reinterpret_cast<unsigned long *>(data)) == pid;
                if (data) XFree(data);
                const std::string title = ours ? titleOf(x, children[i]) : "";
                Window child = 0;
                if (ours && title.rfind(prefix, 0) == 0 &&
                    XTranslateCoordinates(x, children[i], DefaultRootWindow(x), 0, 0, &out->x,
                                          &out->y, &child)) {
                    out->id = children[i], out->name = title, out->pid = pid;
                    out->width = a.width, out->height = a.height;
                    found = true;
                }
                found = found || find(children[i], depth + 1);
            }
            if (children) XFree(children);
            return found;
        };
        return eventually(limit, [&] { return find(DefaultRootWindow(x), 0); });
    }
    // The window's frame on the screen.
    ScreenRect frameOf(Window w) { return qeXvfbFrameOf(x, w); }
};

// A's world's window stands low on the screen, at (0,770), its multi-user
// window docked at its right. A asks B for a private chat: A's chat window
// opens beside A's world's window, never over its view nor over the
// multi-user window, wholly on the screen, the frames the screen shows
// reckoned in. Moved over A's view, it lets the world's right-button menu and
// its "&MultiUser" submenu show whole there, as they show with nothing over
// the view.
TEST_P(OnWideScreenShared, TheChatWindowOpensBesideALowWorldAndTheWorldsMenusShowOverIt) {
    const std::string worldA = dir.write("a.wrl", floorWorld(server.port(), "position 0 1.6 14"));
    const std::string worldB = dir.write("b.wrl", floorWorld(server.port(), "position 0 1.6 6"));
    HostProcess hostB = startShared(worldB, {"--size", "400x300"});
    XTop b;
    ASSERT_TRUE(clientOf(hostB.pid, "Vereze Rerudez", 60, &b)) << hostB.finish(1).err;
    ASSERT_TRUE(loggedIn(server, 1));
    moveWindow(b.id, 1000, 60);
    HostProcess hostA = startShared(worldA, {"--size", "400x300"});
    XTop a, mu;
    ASSERT_TRUE(clientOf(hostA.pid, "Vereze Rerudez", 60, &a)) << hostA.finish(1).err;
    ASSERT_TRUE(loggedIn(server, 2));
    moveWindow(a.id, 0, 770);
    ASSERT_TRUE(eventually(10, [&] { return clientOf(hostA.pid, "Vereze Rerudez", 1, &a) &&
                                            a.x == 0 && a.y == 770; }))
        << a.x << "," << a.y;
    ASSERT_TRUE(clientOf(hostA.pid, "MultiUser Window", 20, &mu));
    int ax = 0, ay = 0;
    ASSERT_TRUE(avatarAt(a, 40, &ax, &ay)) << "B's avatar before A's eyes";
    shiftClickAt(a, ax, ay);
    XTop box, chat;
    ASSERT_TRUE(clientOf(hostA.pid, "Vereze Rerudez Message", 30, &box)) << "A's question";
    answer(box, true);
    ASSERT_TRUE(clientOf(hostA.pid, "chat with ", 30, &chat)) << "A's chat window";
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // placed and settled
    ASSERT_TRUE(clientOf(hostA.pid, "chat with ", 1, &chat));
    const ScreenRect world = frameOf(a.id), dock = frameOf(mu.id), at = frameOf(chat.id);
    auto meet = [](const ScreenRect &p, const ScreenRect &q) {
        return p.left < q.right && q.left < p.right && p.top < q.bottom && q.top < p.bottom;
    };
    // Side by side: an edge of the one on an edge of the other, along some length.
    auto touch = [](const ScreenRect &p, const ScreenRect &q) {
        const bool acrossX = p.left < q.right && q.left < p.right;
        const bool acrossY = p.top < q.bottom && q.top < p.bottom;
        return ((p.left == q.right || p.right == q.left) && acrossY) ||
               ((p.top == q.bottom || p.bottom == q.top) && acrossX);
    };
    EXPECT_FALSE(meet(at, world)) << at << " over the world's window " << world;
    EXPECT_FALSE(meet(at, dock)) << at << " over the multi-user window " << dock;
    EXPECT_TRUE(at.left >= 0 && at.top >= 0 && at.right <= 1920 && at.bottom <= 1080)
        << at << " off the screen";
    EXPECT_TRUE(touch(at, world) || touch(at, dock))
        << at << " beside neither " << world << " nor " << dock;

    // The menu at a point of the view, "&MultiUser" its third row (3 pixels of
    // edge, rows of 18), whose submenu opens at the menu's right edge: the
    // menu's grey face counted over the view (the bars right of it and below
    // it left out), both open.
    const int mx = 20, my = 40;
    const uint32_t face = 0xC0C0C0;
    auto menusShown = [&] {
        clickAt(a.x + mx, a.y + my, 3);
        EXPECT_TRUE(eventually(10, [&] {
            const Capture c = capture(a.id);
            return c.width && c.at(mx + 4, my + 4) == face;
        })) << "the menu";
        clickAt(a.x + mx + 20, a.y + my + 3 + 2 * 18 + 9);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const Capture c = capture(a.id);
        int n = 0;
        for (int py = my; py < 250 && c.width; ++py)
            for (int px = mx; px < 330; ++px)
                n += c.at(px, py) == face;
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(runQuietly({"xdotool", "key", "Escape"}, display), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return n;
    };
    const int whole = menusShown();
    EXPECT_GT(whole, 150 * 100) << "the menu and its submenu";
    // Over the view, from the middle of the menu on: over the most of both.
    moveWindow(chat.id, a.x + mx + 60, a.y + 30);
    ASSERT_TRUE(eventually(10, [&] {
        return clientOf(hostA.pid, "chat with ", 1, &chat) && meet(frameOf(chat.id), world);
    }));
    EXPECT_EQ(menusShown(), whole) << "cut off by the chat window";
    kill(hostA.pid, SIGTERM);
    kill(hostB.pid, SIGTERM);
    expectCleanEnd(hostA.finish(endLimit), "stopped by SIGTERM");
    expectCleanEnd(hostB.finish(endLimit), "stopped by SIGTERM");
}

INSTANTIATE_TEST_SUITE_P(WindowManager, OnWideScreenShared, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "Openbox" : "None";
                         });

// The frame rate over the view is that of its world's drawing: a turning
// world shows one; the still world the server sends the user to next shows
// none of it; and none comes when the connection ends there, though the line
// that says so scrolls over the still world for seconds (its frames read
// some 49 fps, kept from then on and carried into the next world).
TEST(VrhostShared, TheFrameRateIsOfTheWorldOnViewAndOfItsOwnDrawing) {
    DiriTestServer server(DiriRole::World);
    ASSERT_EQ(server.start(), 0);
    WorldFolder dir;
    ASSERT_FALSE(dir.path.empty());
    dir.write("person.wrl", readAll(QE_SOURCE_DIR "/examples/person.wrl"));
    dir.write("still.wrl", floorWorld(server.port(), "position 0 1.6 9"));
    const std::string turning = dir.write("turning.wrl", turningWorld(server.port()));
    // A picture every two seconds (a picture's frame takes the world's next
    // change, and the tick after it has none to draw: a rate needs a second
    // of ticks that draw).
    const std::string picture = dir.path + "/view.bmp";
    std::string lines;
    for (int t = 100; t <= 60000; t += 100)
        lines += std::to_string(t) + " snapshot " + picture + "\n";
    const std::string in = dir.write("pictures.in", lines);
    const VerboseConfig config;
    HostProcess host = startHost({"--headless", "--no-java", "--size", "160x120", "--ticks",
                                  "1000000", "--input", in, turning},
                                 {config.setting()});
    // The white of "NN.NN fps" at the view's top left in the newest picture.
    auto rate = [&] {
        int width = 0, height = 0;
        const std::vector<uint32_t> p = readBmp(picture, &width, &height);
        int white = 0;
        for (int y = 0; y < 16 && width == 160 && height == 120; ++y)
            for (int x = 0; x < 80; ++x)
                white += p[size_t(y * width + x)] == 0xFFFFFF;
        return white;
    };
    ASSERT_TRUE(loggedIn(server, 1));
    EXPECT_TRUE(eventually(60, [&] { return rate() > 0; })) << "the turning world's rate";
    ASSERT_EQ(server.sendTo(1, withHeader([](uint8_t *p, int cap) {
                                return diriPackRedirect(p, cap, "still.wrl");
                            })),
              0);
    ASSERT_TRUE(loggedIn(server, 2)) << "the still world connects";
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_EQ(rate(), 0) << "the turning world's rate carried over";
    ASSERT_EQ(server.sendTo(2, withHeader([](uint8_t *p, int cap) {
                                return diriPackControlCode(p, cap, 2);
                            })),
              0);
    std::this_thread::sleep_for(std::chrono::seconds(10)); // the line scrolls, and goes
    EXPECT_EQ(rate(), 0) << "a rate of the scrolling line";
    kill(host.pid, SIGTERM);
    expectCleanEnd(host.finish(endLimit), "stopped by SIGTERM");
}

} // namespace

// Hosts of one installation side by side, each with a world of its own whose
// pictures (JPEG, converted to BMP in the installation's "tmp/") have the
// same names as the others': while the first shows its world, three more
// start at once, show theirs and end. Each shows its own colour, none loses a
// converted picture to another ("Can not open the file"), the first's
// pictures are all still there after the others have gone, and the folder is
// left empty as each removes its own files, and only those, at its end.
TEST(VrhostSideBySide, HostsOfOneInstallationKeepTheirTemporaryPicturesApart) {
    WorldFolder home;
    const char *installed = std::getenv("QE_HOME");
    ASSERT_NE(installed, nullptr);
    std::filesystem::copy(std::string(installed) + "/lib", home.path + "/lib",
                          std::filesystem::copy_options::recursive);
    const struct {
        uint8_t rgb[3]; // the colour of every picture of the world
        Hue hue;        // as it shows
    } colours[] = {{{255, 0, 0}, Hue::red},
                   {{0, 255, 0}, Hue::green},
                   {{0, 0, 255}, Hue::blue},
                   {{255, 255, 0}, Hue::yellow}};
    constexpr int kPictures = 40;
    // A box filling the view, then a row of boxes each of a picture of its own.
    std::string world = "#VRML V2.0 utf8\nViewpoint { position 0 0 2.2 }\n";
    for (int i = 0; i < kPictures; ++i)
        world += "Transform { translation " + std::to_string(3 * i) +
                 " 0 0 children Shape { appearance Appearance { texture ImageTexture { url \"t" +
                 std::to_string(i) + ".jpg\" } } geometry Box { } } }\n";
    WorldFolder worlds;
    auto convertedPictures = [&] {
        int n = 0;
        std::error_code ignored;
        for (auto e = std::filesystem::recursive_directory_iterator(home.path + "/tmp", ignored);
             e != std::filesystem::recursive_directory_iterator(); e.increment(ignored))
            n += e->path().extension() == ".bmp";
        return n;
    };
    auto start = [&](size_t h, int ticks) {
        JpegFixture picture;
        for (int i = 0; i < picture.width * picture.height; ++i)
            picture.pixels.insert(picture.pixels.end(), colours[h].rgb, colours[h].rgb + 3);
        const std::string folder = "w" + std::to_string(h) + "/";
        for (int i = 0; i < kPictures; ++i)
            worlds.write(folder + "t" + std::to_string(i) + ".jpg", jpegBytes(picture));
        return startHost({"--headless", "--no-java", "--size", "160x120", "--ticks",
                          std::to_string(ticks), "--snapshot", worlds.path + "/" + folder + "s.bmp",
                          worlds.write(folder + "w.wrl", world)},
                         hostEnv({"QE_HOME=" + home.path}));
    };
    HostProcess first = start(0, 100000);
    ASSERT_TRUE(eventually(60, [&] { return has(first.outSoFar(), "vrhost: world loaded"); }))
        << first.finish(1).err;
    ASSERT_EQ(convertedPictures(), kPictures);
    std::vector<HostProcess> others;
    for (size_t h = 1; h < std::size(colours); ++h)
        others.push_back(start(h, 20));
    for (size_t h = 1; h < std::size(colours); ++h) {
        SCOPED_TRACE(h);
        const HostRun r = others[h - 1].finish(120);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(has(r.err, "Can not open the file")) << r.err;
        const Picture p{readAll(worlds.path + "/w" + std::to_string(h) + "/s.bmp"), r.err, 0};
        EXPECT_EQ(hueOf(p.at(80, 60)), colours[h].hue) << r.err;
    }
    EXPECT_EQ(convertedPictures(), kPictures) << "the first host's pictures";
    kill(first.pid, SIGTERM);
    const HostRun r = first.finish(endLimit);
    expectCleanEnd(r, "stopped by SIGTERM");
    EXPECT_FALSE(has(r.err, "Can not open the file")) << r.err;
    std::vector<std::string> left;
    for (const auto &e : std::filesystem::recursive_directory_iterator(home.path + "/tmp"))
        left.push_back(e.path().string());
    EXPECT_TRUE(left.empty()) << left.front();
}

TEST(VrhostBookmarks, TheBookmarkFileIsTheSameAfterARun) {
    WorldFolder home;
    const char *installed = std::getenv("QE_HOME");
    ASSERT_NE(installed, nullptr);
    std::filesystem::copy(std::string(installed) + "/lib", home.path + "/lib",
                          std::filesystem::copy_options::recursive);
    const std::string loc = "1.000000 2.000000 3.000000 1.000000 0.000000 0.000000 0.000000 "
                            "1.000000 0.000000 0.000000 0.000000 1.000000";
    const std::string text =
        "<TITLE>Personal 3D Bookmarks</TITLE>\n<H1>Personal 3D Bookmarks</H1>\n<DL><P>\n"
        "\t<DT><A HREF=\"http://x/a.wrl\" LOC=\"" + loc + "\">A\n" +
        "\t<DT><A HREF=\"http://x/" + std::string(2000 - 9, 'u') + "\" LOC=\"" + loc + "\">Long\n" +
        "\t<DT><A HREF=\"file:///w/b.wrl\" LOC=\"" + loc + "\">B (kept)\n" + "</DL><P>\n";
    const std::string file = home.write("snapshot/landmark.htm", text);
    const HostRun r = runHost({"--headless", "--no-java", "--ticks", "5", helloWorld},
                              {"QE_HOME=" + home.path});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(sanitizerReport(r.err)) << r.err;
    EXPECT_EQ(readAll(file), text);
}

// Choosing a bookmark from the "&Bookmark" menu takes the view it keeps:
// from the walk example's start, a glide up to 5 m before its red box; from
// another world, the walk example loaded and shown from there.
TEST(VrhostBookmarks, ChoosingABookmarkGoesToItsView) {
    WorldFolder home;
    const char *installed = std::getenv("QE_HOME");
    ASSERT_NE(installed, nullptr);
    std::filesystem::copy(std::string(installed) + "/lib", home.path + "/lib",
                          std::filesystem::copy_options::recursive);
    const std::string walk = QE_SOURCE_DIR "/examples/walk.wrl";
    home.write("snapshot/landmark.htm",
               "<TITLE>Personal 3D Bookmarks</TITLE>\n<H1>Personal 3D Bookmarks</H1>\n<DL><P>\n"
               "\t<DT><A HREF=\"file://" +
                   walk +
                   "\" LOC=\"0.000000 1.600000 -5.000000 "
                   "1.000000 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000 "
                   "1.000000\">Near the box\n</DL><P>\n");
    auto redPixels = [](const Picture &p) {
        int n = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                n += hueOf(p.at(x, y)) == Hue::red;
        return n;
    };
    const std::string start = tempName("bookmark-start") + ".bmp",
                      end = tempName("bookmark-end") + ".bmp";
    const std::string in = script("bookmark", "5 snapshot " + start +
                                                  "\n10 rdown 60 60\n10 rup 60 60\n"
                                                  "12 pick &Bookmark/Near the box\n"
                                                  "150 snapshot " +
                                                  end + "\n");
    for (const std::string &world : {walk, helloWorld}) {
        SCOPED_TRACE(world);
        const HostRun r = runHost({"--headless", "--no-java", "--size", "160x120", "--ticks", "150",
                                   "--input", in, world},
                                  {"QE_HOME=" + home.path});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_FALSE(has(r.out, "input line")) << "the bookmark is in the menu\n" << r.out;
        const Picture before{readAll(start), r.err, r.status}, after{readAll(end), r.err, r.status};
        if (world == walk) EXPECT_LT(redPixels(before), 400) << "the box 20 m away";
        EXPECT_GT(redPixels(after), 2000) << "the box 5 m away";
    }
    for (const std::string &f : {in, start, end})
        unlink(f.c_str());
}

// A movie that does not loop and whose start lies long past has ended: it
// shows its first frame; so does one standing still at speed 0.
TEST(VrhostMovies, AnEndedStripAndAStillOneShowTheirFirstFrame) {
    WorldFolder dir;
    dir.write("strip.bmp", stripBmp({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}));
    const struct {
        const char *name;
        const char *fields;
        int brightest; // the component that wins in the middle
    } cases[] = {{"ended", "loop FALSE", 0}, {"speed 0", "loop TRUE speed 0", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string world = dir.write(
            "movie.wrl", std::string("#VRML V2.0 utf8\n"
                                     "NavigationInfo { headlight TRUE }\n"
                                     "Viewpoint { position 0 0 3 }\n"
                                     "Shape {\n"
                                     "  appearance Appearance { material Material { emissiveColor 1 1 1 }\n"
                                     "    texture MovieTexture { url \"strip.bmp\" ") +
                             c.fields + " } }\n  geometry Box { size 4 4 4 }\n}\n");
        const std::string bmp = dir.path + "/movie.bmp";
        const HostRun r = runWorld(world, bmp, "100");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_FALSE(sanitizerReport(r.err)) << r.err;
        const std::vector<int> m = middleOf(bmp);
        for (int k = 0; k < 3; ++k)
            if (k != c.brightest) EXPECT_GT(m[c.brightest], m[k] + 60) << m[0] << " " << m[1] << " " << m[2];
    }
}

// A picture of red over blue on a box's face. A TextureTransform turned a
// quarter by a route lays the two side by side: the route reaches the drawn
// texture, not only the node's field.
TEST(VrhostMovies, ARoutedTextureTransformTurnsThePicture) {
    WorldFolder dir;
    dir.write("halves.bmp", stripBmp({{255, 0, 0}, {0, 0, 255}}, 64));
    const std::string still = "#VRML V2.0 utf8\n"
                              "Viewpoint { position 0 0 6 }\n"
                              "Shape {\n"
                              "  appearance Appearance {\n"
                              "    texture ImageTexture { url \"halves.bmp\" }\n"
                              "    textureTransform DEF TT TextureTransform { }\n"
                              "  }\n"
                              "  geometry Box { size 2 2 2 }\n"
                              "}\n";
    const std::string turn = "DEF T TimeSensor { loop TRUE }\n"
                             "DEF S ScalarInterpolator { key [0 1] keyValue [1.5708 1.5708] }\n"
                             "ROUTE T.fraction_changed TO S.set_fraction\n"
                             "ROUTE S.value_changed TO TT.set_rotation\n";
    for (int routed = 0; routed < 2; ++routed) {
        SCOPED_TRACE(routed ? "turned" : "still");
        const std::string world = dir.write("turn.wrl", still + (routed ? turn : ""));
        const std::string bmp = dir.path + "/turn.bmp";
        const HostRun r = runHost({"--headless", "--no-java", "--size", "320x240", "--ticks", "60",
                                   "--snapshot", bmp, world});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_FALSE(sanitizerReport(r.err)) << r.err;
        int w = 0, h = 0;
        const std::vector<uint32_t> p = readBmp(bmp, &w, &h);
        ASSERT_EQ(p.size(), size_t(320 * 240));
        // The box's middle: the middle of the pixels strongly red or blue
        // (where the view lies depends on the panels shown).
        long sx = 0, sy = 0, n = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const uint32_t c = p[size_t(y) * 320 + size_t(x)];
                if (std::max(c >> 16 & 0xFF, c & 0xFF) > 150 && (c >> 8 & 0xFF) < 60)
                    sx += x, sy += y, ++n;
            }
        ASSERT_GT(n, 2000) << "the box is drawn";
        const int mx = int(sx / n), my = int(sy / n);
        // Red or blue, by which is stronger, 20 pixels from the middle.
        auto redAt = [&](int x, int y) {
            const uint32_t c = p[size_t(y) * 320 + size_t(x)];
            return (c >> 16 & 0xFF) > (c & 0xFF);
        };
        const bool up = redAt(mx, my - 20), down = redAt(mx, my + 20);
        const bool left = redAt(mx - 20, my), right = redAt(mx + 20, my);
        EXPECT_EQ(up != down, !routed) << up << down << left << right;
        EXPECT_EQ(left != right, bool(routed)) << up << down << left << right;
    }
}

// What the middle of each snapshot shows, in the order taken: 'r' red, 'b'
// blue, 'w' white, '?' anything else.
std::string middlesOf(const std::vector<std::string> &bmps) {
    std::string seen;
    for (const std::string &bmp : bmps) {
        const std::vector<int> m = middleOf(bmp);
        const bool high[3] = {m[0] > 150, m[1] > 150, m[2] > 150};
        seen += high[0] && high[1] && high[2]     ? 'w'
                : high[0] && !high[1] && !high[2] ? 'r'
                : !high[0] && !high[1] && high[2] ? 'b'
                                                  : '?';
    }
    return seen;
}

// An AVI movie becomes a strip of its frames on the shape: 3 s of red, then 3
// s of blue, looping. Snapshots every few ticks see red, later blue, later red
// again, however fast the ticks come; a movie that ended long ago shows its
// first frame; a truncated one leaves the shape untextured, with a log line.
TEST(VrhostMovies, AnAviMovieShowsItsFramesInTurn) {
    WorldFolder dir;
    const std::vector<AviColour> clip = std::vector<AviColour>(30, AviColour{255, 0, 0});
    std::vector<AviColour> frames = clip;
    frames.insert(frames.end(), 30, AviColour{0, 0, 255});
    ASSERT_TRUE(writeColourAvi(dir.path + "/clip.avi", 10, frames, 32, 24));
    ASSERT_TRUE(writeColourAvi(dir.path + "/cut.avi", 10, frames, 32, 24, 300));
    const struct {
        const char *name;
        const char *fields;
        const char *order; // what the snapshots must see, in this order
        bool untextured;
        int ticks; // at least 20 ms each: 450 pass more than the 6 s of the movie
    } cases[] = {
        {"looping", "url \"clip.avi\" loop TRUE", "rbr", false, 450},
        {"ended", "url \"clip.avi\" loop FALSE", "r", false, 200},
        {"truncated", "url \"cut.avi\" loop TRUE", "w", true, 40},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string world = dir.write(
            "movie.wrl",
            std::string("#VRML V2.0 utf8\n"
                        "NavigationInfo { headlight TRUE }\n"
                        "Viewpoint { position 0 0 3 }\n"
                        "Shape {\n"
                        "  appearance Appearance { material Material { emissiveColor 1 1 1 }\n"
                        "    texture MovieTexture { ") +
                c.fields + " } }\n  geometry Box { size 4 4 4 }\n}\n");
        std::string input;
        std::vector<std::string> shots;
        for (int tick = 20; tick <= c.ticks; tick += 5) {
            shots.push_back(dir.path + "/shot" + std::to_string(tick) + ".bmp");
            input += std::to_string(tick) + " snapshot " + shots.back() + "\n";
        }
        const std::string script = dir.write("input.txt", input);
        const HostRun r = runHost({"--headless", "--no-java", "--size", "160x120", "--ticks",
                                   std::to_string(c.ticks + 5), "--input", script, world});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_FALSE(sanitizerReport(r.err)) << r.err;
        const std::string seen = middlesOf(shots);
        size_t at = 0;
        for (const char *want = c.order; *want; ++want) {
            at = seen.find(*want, at);
            ASSERT_NE(at, std::string::npos) << "no '" << *want << "' in order in " << seen;
        }
        if (std::string(c.order) == "r") EXPECT_EQ(seen.find('b'), std::string::npos) << seen;
        if (c.untextured) {
            EXPECT_EQ(seen.find_first_not_of('w'), std::string::npos) << seen;
            EXPECT_TRUE(has(r.out + r.err, "qeAvi2Bmp : '")) << r.out << r.err;
            EXPECT_TRUE(has(r.out + r.err, "is no movie that can be decoded.")) << r.out << r.err;
        }
    }
}

// ---- 3-D sound heard through the disk driver ----

// The RMS of the left and right channels of 8-bit stereo frames; 0 for none.
std::pair<double, double> rmsOfFrames(const std::string &raw) {
    double left = 0, right = 0;
    size_t n = 0;
    for (size_t i = 0; i + 1 < raw.size(); i += 2, ++n) {
        const int l = uint8_t(raw[i]) - 128, r = uint8_t(raw[i + 1]) - 128;
        left += l * l;
        right += r * r;
    }
    return n ? std::pair{std::sqrt(left / n), std::sqrt(right / n)} : std::pair{0.0, 0.0};
}
// The same of what the disk driver wrote (22,050 Hz 8-bit stereo); 0 for a
// file never written (no sound played).
std::pair<double, double> heardRms(const std::string &file) {
    return rmsOfFrames(readAll(file));
}

// A looping spatialised Sound (full within 10 units, silent from 20) beside
// the viewer at the origin is heard on its side only; 30 units ahead it is
// not heard. An AmbientSound's box that the viewer stands outside is silent.
TEST(VrhostSound, ASoundIsHeardOnItsSideAndNotFromAfar) {
    WorldFolder dir;
    dir.write("tone.wav", toneWave(22050, false, 1000));
    // Beside a box, so that the world shows a shape.
    const std::string sound = "Sound { source AudioClip { url \"tone.wav\" loop TRUE }\n"
                              "  minFront 10 maxFront 20 minBack 10 maxBack 20 spatialize TRUE }\n"
                              "Shape { geometry Box { } }\n";
    const struct {
        const char *name;
        std::string world;
        int side; // 1 right, -1 left, 0 silent
    } cases[] = {
        {"right",
         "#VRML V2.0 utf8\nViewpoint { position 0 0 0 }\n"
         "Transform { translation 5 0 0 children [ " +
             sound + " ] }\n",
         1},
        {"left",
         "#VRML V2.0 utf8\nViewpoint { position 0 0 0 }\n"
         "Transform { translation -5 0 0 children [ " +
             sound + " ] }\n",
         -1},
        {"far ahead",
         "#VRML V2.0 utf8\nViewpoint { position 0 0 0 }\n"
         "Transform { translation 0 0 -30 children [ " +
             sound + " ] }\n",
         0},
        {"outside the box",
         "#VRML V1.0 ascii\nSeparator {\n"
         "  PerspectiveCamera { position 0 0 30 }\n"
         "  AmbientSound { filename \"tone.wav\" bboxSize 4 4 4 loop TRUE }\n"
         "  Cube {}\n}\n",
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string world = dir.write("sound.wrl", c.world);
        const std::string heard = dir.path + "/heard.raw";
        std::filesystem::remove(heard);
        const HostRun r = runHost({"--headless", "--no-java", "--ticks", "100", world},
                                  {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + heard});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_FALSE(sanitizerReport(r.err)) << r.err;
        const auto [left, right] = heardRms(heard);
        if (c.side == 1) {
            EXPECT_GT(right, 10);
            EXPECT_LT(left, right / 10);
        } else if (c.side == -1) {
            EXPECT_GT(left, 10);
            EXPECT_LT(right, left / 10);
        } else {
            EXPECT_LT(std::max(left, right), 1.0) << left << " " << right;
        }
    }
}

// The viewer walks past a playing Sound: an interpolator moves the viewpoint
// from 5 units left of it to 5 units right of it and back every second. What
// is heard moves from one side to the other while the sound plays on.
TEST(VrhostSound, APlayingSoundChangesSidesAsTheViewerWalksPast) {
    WorldFolder dir;
    dir.write("tone.wav", toneWave(22050, false, 1000));
    const std::string world =
        dir.write("walk.wrl", "#VRML V2.0 utf8\n"
                              "DEF V Viewpoint { position -5 0 0 }\n"
                              "DEF T TimeSensor { cycleInterval 1 loop TRUE }\n"
                              "DEF P PositionInterpolator { key [ 0 0.5 0.5 1 ]\n"
                              "  keyValue [ -5 0 0, -5 0 0, 5 0 0, 5 0 0 ] }\n"
                              "Sound { source AudioClip { url \"tone.wav\" loop TRUE }\n"
                              "  minFront 10 maxFront 20 minBack 10 maxBack 20 spatialize TRUE }\n"
                              "ROUTE T.fraction_changed TO P.set_fraction\n"
                              "ROUTE P.value_changed TO V.set_position\n"
                              "Shape { geometry Box { } }\n");
    const std::string heard = dir.path + "/heard.raw";
    const HostRun r = runHost({"--headless", "--no-java", "--ticks", "150", world},
                              {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + heard});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(sanitizerReport(r.err)) << r.err;
    // Tenths of a second of the capture, each heard on one side only or on both.
    const std::string raw = readAll(heard);
    const size_t piece = 2 * 2205;
    std::string sides;
    for (size_t at = 0; at + piece <= raw.size(); at += piece) {
        const auto [left, right] = rmsOfFrames(raw.substr(at, piece));
        sides += left > 10 && right < left / 10 ? 'l' : right > 10 && left < right / 10 ? 'r' : '-';
    }
    const size_t right = sides.find('r');
    const size_t left = sides.find('l', right == std::string::npos ? 0 : right);
    ASSERT_NE(right, std::string::npos) << sides;
    ASSERT_NE(left, std::string::npos) << sides;
    EXPECT_NE(sides.find('r', left), std::string::npos) << "and back: " << sides;
}

// A playing Sound's description runs along the view's message line; once
// the sound has played out, its text is gone from the line. Both start as
// the viewer enters the world.
TEST(VrhostSound, ASoundsDescriptionShowsWhileItPlays) {
    WorldFolder dir;
    dir.write("long.wav", toneWave(22050, false, 1000));
    dir.write("short.wav", toneWave(22050, false, 300));
    const struct {
        const char *name;
        const char *clip;
        bool shown;
    } cases[] = {
        {"looping", "url \"long.wav\" loop TRUE", true},
        {"played out", "url \"short.wav\" loop FALSE", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string world = dir.write(
            "rain.wrl", std::string("#VRML V2.0 utf8\nViewpoint { position 0 0 5 }\n"
                                    "Shape { appearance Appearance { material Material {\n"
                                    "  diffuseColor 0 0 1 } } geometry Box {} }\n"
                                    "DEF Near ProximitySensor { size 100 100 100 }\n"
                                    "Sound { source DEF Clip AudioClip {\n"
                                    "  description \"Rain on the roof\" ") +
                            c.clip +
                            " }\n  minFront 10 maxFront 20 minBack 10 maxBack 20 }\n"
                            "ROUTE Near.enterTime TO Clip.set_startTime\n");
        // The short sound has played out well before the later snapshots,
        // which the scrolling text cannot all miss.
        std::string input;
        std::vector<std::string> shots;
        for (int tick = 60; tick <= 140; tick += 10) {
            shots.push_back(dir.path + "/rain" + std::to_string(tick) + ".bmp");
            input += std::to_string(tick) + " snapshot " + shots.back() + "\n";
        }
        const std::string script = dir.write("input.txt", input);
        const HostRun r =
            runHost({"--headless", "--no-java", "--size", "160x120", "--ticks", "141", "--input",
                     script, world},
                    {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + dir.path + "/heard.raw"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_FALSE(sanitizerReport(r.err)) << r.err;
        // The sound ends in real time after the world's first ticks, which
        // a loaded machine gives late: the played-out text is looked for in
        // the later half of the snapshots.
        std::string seen;
        int most = 0, late = 0;
        for (size_t i = 0; i < shots.size(); ++i) {
            const int pixels = messageLinePixels(shots[i]);
            seen += std::to_string(pixels) + " ";
            most = std::max(most, pixels);
            if (i >= shots.size() / 2) late = std::max(late, pixels);
        }
        if (c.shown)
            EXPECT_GT(most, 15) << seen;
        else
            EXPECT_EQ(late, 0) << seen;
    }
}

namespace {

// Two segments, base and arm, joined at the top of the base; three frames,
// the second turning the elbow.
const std::string kPoleBody = "bgnbody name Pole\n"
                              "bgnsegment name base scale 1 1 1\n"
                              " bgnsite name root xfm 0 0 0 0 0 0 endsite\n"
                              " bgnsite name top xfm 0 1 0 0 0 0 endsite\n"
                              "endsegment\n"
                              "bgnsegment name arm scale 1 1 1\n"
                              " bgnsite name hinge xfm 0 0 0 0 0 0 endsite\n"
                              " bgnsite name tip xfm 0 1 0 0 0 0 endsite\n"
                              "endsegment\n"
                              "root base.root xfm 0 0 0 0 0 0\n"
                              "bgnjoint name elbow connect base.top arm.hinge endjoint\n"
                              "endbody\n"
                              "bgncapture\n"
                              "bgninput name in file 9 filename pole.mot endinput\n"
                              "bgntarget object joint Pole.elbow 0 0 7 endtarget\n"
                              "endcapture\n"
                              "0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 90\n0 0 0 0 0 0 0 0 0\n";

} // namespace

TEST(VrhostKinematics, ABodyFileDressesItsSegmentsInTheWorldsPieces) {
    WorldFolder dir;
    const std::string body = kPoleBody;
    auto piece = [](const char *y) {
        return std::string("Separator { Translation { translation 0 ") + y +
               " 0 } Material { diffuseColor 1 0 0 emissiveColor 1 0 0 } "
               "Cube { width 1 height 1 depth 1 } }";
    };
    const std::string world = "#VRML V1.0 ascii\n"
                              "Separator {\n"
                              "  DEF Zodevozuzu Info { string \"pole.bod\" }\n"
                              "  DEF base Separator { " + piece("0") + " }\n"
                              "  DEF arm Separator { " + piece("1.5") + " }\n"
                              "  Separator { Material { diffuseColor 0 0 1 emissiveColor 0 0 1 }\n"
                              "    Translation { translation 0 0.5 1 } Cube { width 3 height 3 depth 0.2 } }\n"
                              "}\n";
    const struct {
        const char *name;
        std::string body;
        int brightest; // red: the pieces alone; blue: the box in front of them
    } cases[] = {{"a body", body, 0}, {"no body in the file", "nothing here\n", 2}};
    // From a file and from the network alike: the body is fetched beside
    // the world, and the world itself is its skin.
    for (const auto &c : cases) {
        for (const bool network : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (network ? " over http" : " from a file"));
            dir.write("pole.bod", c.body);
            const std::string file = dir.write("pole.wrl", world);
            LoopbackHttpServer server(HttpPages{{"/pole.wrl", world}, {"/pole.bod", c.body}});
            const std::string bmp = dir.path + "/pole.bmp";
            const HostRun r = runWorld(network ? server.url("/pole.wrl") : file, bmp, "5");
            ASSERT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_FALSE(sanitizerReport(r.err)) << r.err;
            const std::vector<int> m = middleOf(bmp);
            for (int k = 0; k < 3; ++k)
                if (k != c.brightest)
                    EXPECT_GT(m[c.brightest], m[k] + 60) << m[0] << " " << m[1] << " " << m[2];
        }
    }
}

// A piece keeps its colour when it is dressed on a body: the same lit red
// cube is drawn alone (the file names no body) and dressed on the body's
// base segment, where it stays in its place.
TEST(VrhostKinematics, ADressedPieceKeepsItsColour) {
    WorldFolder dir;
    dir.write("pole.bod", kPoleBody);
    auto world = [](const std::string &info) {
        return "#VRML V1.0 ascii\n"
               "Separator {\n" +
               info +
               "  DEF base Separator { Separator { Material { diffuseColor 0.8 0.13 0.13 }\n"
               "    Cube { width 1 height 2 depth 1 } } }\n"
               "  DEF arm Separator { Separator { Translation { translation 0 1.5 0 }\n"
               "    Material { diffuseColor 0.8 0.13 0.13 } Cube { width 1 height 1 depth 1 } } }\n"
               "}\n";
    };
    std::vector<int> seen[2];
    for (const bool dressed : {false, true}) {
        SCOPED_TRACE(dressed ? "dressed" : "alone");
        const std::string file = dir.write(
            "pole.wrl", world(dressed ? "  DEF Zodevozuzu Info { string \"pole.bod\" }\n" : ""));
        const std::string bmp = dir.path + "/pole.bmp";
        const HostRun r = runWorld(file, bmp, "5");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        seen[dressed] = middleOf(bmp);
        EXPECT_GT(seen[dressed][0], 2 * seen[dressed][2] + 20) << "the red cube in the middle";
    }
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(seen[1][k], seen[0][k], 8)
            << "alone " << seen[0][0] << "," << seen[0][1] << "," << seen[0][2] << " dressed "
            << seen[1][0] << "," << seen[1][1] << "," << seen[1][2];
}

// ---- the main menu and the Messages window ----

// The colour at (x, y) of a 24-bit BMP of any size (y down); {-1, -1, -1}
// outside of it.
std::vector<int> bmpPixel(const std::string &data, int x, int y) {
    if (data.size() < 54) return {-1, -1, -1};
    int32_t w = 0, h = 0;
    std::memcpy(&w, data.data() + 18, 4);
    std::memcpy(&h, data.data() + 22, 4);
    const size_t row = (size_t(w) * 3 + 3) / 4 * 4;
    const size_t i = 54 + size_t(h - 1 - y) * row + size_t(x) * 3;
    if (x < 0 || y < 0 || x >= w || y >= h || i + 2 >= data.size()) return {-1, -1, -1};
    return {uint8_t(data[i + 2]), uint8_t(data[i + 1]), uint8_t(data[i])};
}

// A right click on the view opens the main menu; picking the second entry of
// "&Go" binds that viewpoint, which looks at the green box instead of the red.
TEST(VrhostMenu, PickingAViewpointOfTheGoMenuBindsIt) {
    const std::string base = tempName("go");
    std::string lines = "5 snapshot " + base + "-0.bmp\n"
                        "10 rdown 120 110\n10 rup 120 110\n"
                        "14 snapshot " + base + "-menu.bmp\n"
                        "15 pick &Go/Green box\n";
    const std::vector<int> after = {40, 80, 160, 240};
    for (int t : after)
        lines += std::to_string(t) + " snapshot " + base + "-" + std::to_string(t) + ".bmp\n";
    const std::string in = script("go", lines);
    HostRun r = runHost({"--headless", "--no-java", "--size", "320x240", "--ticks", "240", "--input",
                         in, QE_SOURCE_DIR "/tools/vrhost/fixtures/viewpoints.wrl"});
    unlink(in.c_str());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(has(r.out, "no popup menu is open")) << r.out;
    const auto take = [&](const std::string &name) {
        const std::string data = readAll(base + name);
        unlink((base + name).c_str());
        return data;
    };
    // The view's middle: the 3-D view lies between the URL bar, the tool bar
    // and the navigation bar.
    const auto hue = [](const std::vector<int> &c) {
        return c[0] > 2 * c[1] && c[0] > 2 * c[2] ? 'r' : c[1] > 2 * c[0] && c[1] > 2 * c[2] ? 'g' : '-';
    };
    EXPECT_EQ(hue(bmpPixel(take("-0.bmp"), 128, 120)), 'r');
    const std::string menu = take("-menu.bmp");
    const std::vector<int> item = bmpPixel(menu, 125, 115);
    EXPECT_GT(item[0], 150) << "the menu's light grey over the red box";
    std::string seen;
    for (int t : after)
        seen += hue(bmpPixel(take("-" + std::to_string(t) + ".bmp"), 128, 120));
    EXPECT_EQ(seen.back(), 'g') << seen << r.err;
    EXPECT_EQ(seen.find('r', seen.find('g')), std::string::npos) << "once green it stays: " << seen;
}

// HOME brings the entry view back whole after a view of the "&Go" menu: the
// figure's Back View looks down on him from behind, its Top View straight
// down on his head; HOME after either shows him from the front as on entry
// (his red body and blue legs where they were), not the entry place looking
// the way the chosen view looked (the top of his head, or nothing at all).
TEST(VrhostMenu, HomeAfterAGoMenuViewBringsTheEntryViewBackWhole) {
    const std::string base = tempName("home");
    const char *const views[] = {"Back View", "Top View"};
    // The main menu opened at a tick, an item of "&Go" picked two ticks
    // later, the picture taken ten ticks after that.
    const auto go = [&](int tick, const std::string &item, const std::string &picture) {
        const std::string t = std::to_string(tick);
        return t + " rdown 120 110\n" + t + " rup 120 110\n" + std::to_string(tick + 2) +
               " pick &Go/" + item + "\n" + std::to_string(tick + 12) + " snapshot " + base +
               picture + "\n";
    };
    std::string lines = "5 snapshot " + base + "-entry.bmp\n";
    for (int i = 0; i < 2; ++i)
        lines += go(8 + 28 * i, views[i], "-view" + std::to_string(i) + ".bmp") +
                 go(22 + 28 * i, "&Home", "-home" + std::to_string(i) + ".bmp");
    const std::string in = script("home", lines);
    HostRun r = runHost({"--headless", "--no-java", "--size", "320x240", "--ticks", "64", "--input",
                         in, hostFixtures + "figure-views.wrl"});
    unlink(in.c_str());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // How many red and blue pixels a picture shows, and their mean rows.
    struct Seen {
        int red = 0, blue = 0;
        double redRow = 0, blueRow = 0;
    };
    const auto seen = [&](const std::string &name) {
        const std::string data = readAll(base + name);
        unlink((base + name).c_str());
        Seen s;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const Hue hue = hueOf(bmpPixel(data, x, y));
                if (hue == Hue::red) ++s.red, s.redRow += y;
                if (hue == Hue::blue) ++s.blue, s.blueRow += y;
            }
        if (s.red) s.redRow /= s.red;
        if (s.blue) s.blueRow /= s.blue;
        return s;
    };
    const Seen entry = seen("-entry.bmp");
    ASSERT_GT(entry.red, 200);
    ASSERT_GT(entry.blue, 100);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(views[i]);
        const Seen view = seen("-view" + std::to_string(i) + ".bmp");
        const Seen home = seen("-home" + std::to_string(i) + ".bmp");
        EXPECT_TRUE(std::abs(view.red - entry.red) > entry.red / 10 ||
                    std::fabs(view.redRow - entry.redRow) > 5)
            << "the view was another";
        EXPECT_NEAR(home.red, entry.red, entry.red / 20.0);
        EXPECT_NEAR(home.blue, entry.blue, entry.blue / 20.0);
        EXPECT_NEAR(home.redRow, entry.redRow, 2.0);
        EXPECT_NEAR(home.blueRow, entry.blueRow, 2.0);
    }
}

// A viewpoint's description with line breaks is one line in the "&Go" menu,
// its breaks blanks: the menu looks as it does for the same words with
// blanks (no glyph at a break), and its item is picked by those words. A
// description too long for the window ends with an ellipsis there.
TEST(VrhostMenu, AViewpointsDescriptionIsOneLineInTheGoMenu) {
    // The fixture's second and third viewpoints, described with the breaks.
    auto world = [](const std::string &blank, const std::string &crlf) {
        std::string text = readAll(QE_SOURCE_DIR "/tools/vrhost/fixtures/viewpoints.wrl");
        text.replace(text.find("Green box"), 9, "Green" + blank + "box");
        text.replace(text.find("Nothing"), 7,
                     "A view from the far end" + crlf + "of the long hall, where the light falls" +
                         blank + "on the green box");
        return text;
    };
    const struct {
        const char *what;  // the descriptions' breaks
        std::string world; // its text
    } cases[] = {{"blanks", world(" ", " ")}, {"line breaks", world("\n", "\r\n")}};
    std::string menus[2];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].what);
        const std::string base = tempName("go-line");
        std::ofstream(base + ".wrl", std::ios::binary) << cases[i].world;
        const std::string in =
            script("go-line", "10 rdown 120 110\n10 rup 120 110\n15 pick &Go\n20 snapshot " + base +
                                  "-menu.bmp\n25 pick &Go/Green box\n120 snapshot " + base +
                                  "-after.bmp\n");
        HostRun r = runHost({"--headless", "--no-java", "--size", "320x240", "--ticks", "120",
                             "--input", in, base + ".wrl"});
        unlink(in.c_str());
        unlink((base + ".wrl").c_str());
        menus[i] = readAll(base + "-menu.bmp");
        const std::string after = readAll(base + "-after.bmp");
        unlink((base + "-menu.bmp").c_str());
        unlink((base + "-after.bmp").c_str());
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_FALSE(has(r.out, "has no item")) << r.out;
        const std::vector<int> c = bmpPixel(after, 128, 120);
        EXPECT_TRUE(c[1] > 2 * c[0] && c[1] > 2 * c[2]) << "the green box's viewpoint";
    }
    // The rows of the "&Go" menu, below the main menu's first items (and
    // clear of the frame rate over the view's top).
    int differ = 0;
    for (int y = 125; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            differ += bmpPixel(menus[0], x, y) != bmpPixel(menus[1], x, y);
    EXPECT_GT(menus[0].size(), 54u);
    EXPECT_EQ(differ, 0) << "the menu shows line breaks as blanks";
}

// What a picture of the walk world shows of the Float test's goals.
struct FloatView {
    int red = 0;                         // red pixels of the 3-D view
    std::vector<int> top = {-1, -1, -1}; // the colour near the view's top (none yet)
};
FloatView floatView(const std::string &bmp) {
    const std::string data = readAll(bmp);
    FloatView v;
    for (int y = 24; y < 205; ++y)
        for (int x = 4; x < 250; ++x) {
            const std::vector<int> c = bmpPixel(data, x, y);
            v.red += c[0] > 3 * c[1] && c[0] > 3 * c[2];
        }
    v.top = bmpPixel(data, 128, 40);
    return v;
}

// "Float" fits the world in view: the view rises over the walk world's wide
// floor and looks down onto it, with the red box still in the picture (the
// floor fills the view's top where the sky was); a second "Float" glides back
// to where the walk began. Both glides go by the view's steps, which a loaded
// machine draws seconds apart: the view from above is the last picture before
// the second "Float", and the pictures after it are read until the start's
// view is back. Where the rise had not ended by the second "Float", the run is
// made again with the second later.
TEST(VrhostMenu, FloatShowsTheWorldFromAboveAndASecondComesBack) {
    const auto isUp = [](const FloatView &v, const FloatView &start) {
        return v.red > 10 && v.red < start.red && v.top[0] > 60;
    };
    for (int second = 300;; second *= 4) {
        const std::string lines = "10 rdown 128 120\n10 rup 128 120\n15 pick &Go/F&loat\n" +
                                  std::to_string(second - 5) + " rdown 128 120\n" +
                                  std::to_string(second - 5) + " rup 128 120\n" +
                                  std::to_string(second) + " pick &Go/F&loat\n";
        FloatView start, up, back;
        const HostRun r =
            runUntilSeen({"--headless", "--no-java", "--size", "320x240", walkWorld}, {}, lines, 5,
                         5, second + 1500, [&](const std::string &bmp, int tick) {
                             (tick == 5 ? start : tick < second - 5 ? up : back) = floatView(bmp);
                             return tick > second &&
                                    std::abs(back.red - start.red) <= start.red / 10 &&
                                    back.top[0] < 40;
                         });
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_FALSE(has(r.out, "no popup menu is open")) << r.out;
        ASSERT_GT(start.red, 100) << "the box ahead at the start";
        EXPECT_LT(start.top[0], 40) << "the sky above the floor";
        if (!isUp(up, start) && second < 1200) continue;
        EXPECT_GT(up.red, 10) << "the box seen from above";
        EXPECT_LT(up.red, start.red);
        EXPECT_GT(up.top[0], 60) << "the floor fills the view looking down";
        EXPECT_NEAR(back.red, start.red, start.red / 10) << "back where the walk began";
        EXPECT_LT(back.top[0], 40);
        break;
    }
}

// A ball, a box and a tube wearing one picture (red and green below, blue
// and yellow above) all show it upright and the right way round from the
// front: a textured round shape wraps it counter-clockwise from the back, so
// that its left half lies on the left of the front, as on the box.
TEST(VrhostWorlds, RoundShapesShowTheirPictureAsTheBoxDoes) {
    const std::string bmp = tempName("textured-round") + ".bmp";
    HostRun r = runHost({"--headless", "--no-java", "--size", "320x240", "--ticks", "5",
                         "--snapshot", bmp, hostFixtures + "textured-round.wrl"});
    const std::string data = readAll(bmp);
    unlink(bmp.c_str());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const struct {
        const char *shape;
        int x, y, dx, dy; // its middle in the picture, and how far out to look
    } shapes[] = {{"sphere", 74, 120, 16, 16}, {"box", 160, 120, 17, 17}, {"cylinder", 245, 120, 15, 22}};
    for (const auto &s : shapes) {
        const Hue seen[] = {hueOf(bmpPixel(data, s.x - s.dx, s.y + s.dy)),
                            hueOf(bmpPixel(data, s.x + s.dx, s.y + s.dy)),
                            hueOf(bmpPixel(data, s.x - s.dx, s.y - s.dy)),
                            hueOf(bmpPixel(data, s.x + s.dx, s.y - s.dy))};
        EXPECT_EQ(seen[0], Hue::red) << s.shape << ": bottom left";
        EXPECT_EQ(seen[1], Hue::green) << s.shape << ": bottom right";
        EXPECT_EQ(seen[2], Hue::blue) << s.shape << ": top left";
        EXPECT_EQ(seen[3], Hue::yellow) << s.shape << ": top right";
    }
}

// The reader's complaint about a node of an unknown type is a note of what
// the world goes on without: on standard error, and kept in the Messages
// window without raising it, so that the screenshot pictures the instance's
// window alone. A line for the user (an empty world's) raises it: the
// screenshot pictures it in the screen's bottom right corner.
TEST(VrhostMenu, AnUnknownNodeIsANoteAndALineForTheUserShowsTheMessagesWindow) {
    const std::string empty = tempName("empty") + ".wrl";
    std::ofstream(empty) << "#VRML V2.0 utf8\n";
    const struct {
        std::string world; // what is opened
        std::string told;  // what standard error tells
        bool raised;       // the Messages window shows
    } cases[] = {
        {QE_SOURCE_DIR "/tools/vrhost/fixtures/unknown-node.wrl",
         "Line 2: unknown node type 'Foo'.", false},
        {empty, "The file holds no VRML node.", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.world);
        const std::string shot = tempName("messages") + ".bmp";
        const std::string in = script("messages", "30 screenshot " + shot + "\n");
        HostRun r = runHost({"--headless", "--no-java", "--size", "320x240", "--ticks", "40",
                             "--input", in, c.world},
                            {"SDL_AUDIODRIVER=dummy"}); // a sound device: no line for it
        unlink(in.c_str());
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(has(r.err, c.told)) << r.err;
        const std::string screen = readAll(shot);
        unlink(shot.c_str());
        int32_t w = 0, h = 0;
        ASSERT_GT(screen.size(), 54u);
        std::memcpy(&w, screen.data() + 18, 4);
        std::memcpy(&h, screen.data() + 22, 4);
        if (!c.raised) {
            EXPECT_EQ(w, 320) << "the instance's window alone";
            EXPECT_EQ(h, 240);
            continue;
        }
        EXPECT_EQ(w, 480) << "the screen's windows: the Messages window below the instance's";
        EXPECT_EQ(h, 240 + 280);
        // The window: 480 x 280 below the instance's window, its view 10
        // pixels in, lines of white text from its top, the "Close" button's
        // light grey below.
        const int x0 = 0, y0 = 240;
        int lit = 0;
        for (int y = y0 + 10; y < y0 + 70; ++y)
            for (int x = x0 + 10; x < x0 + 300; ++x)
                lit += bmpPixel(screen, x, y)[0] > 200;
        EXPECT_GT(lit, 100) << "a line of text";
        EXPECT_GT(bmpPixel(screen, x0 + (480 - 70) / 2 + 4, y0 + 280 - 35 + 4)[0], 150) << "Close";
        // The instance's window keeps its place at the top left, uncovered.
        const int under = bmpPixel(screen, 300, 200)[0];
        EXPECT_GE(under, 0);
        EXPECT_LT(under, 40);
    }
    unlink(empty.c_str());
}

// What a world goes on without is told in notes that raise no window: a
// field the reader does not know, a script in a language it cannot run, a
// picture that cannot be read (a JPEG that holds none, a PNG): each on
// standard error, and the screenshot pictures the instance's window alone.
TEST(VrhostMenu, NotesOfWhatAWorldGoesOnWithoutRaiseNoWindow) {
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    std::ofstream(folder.path + "/broken.jpg") << "this is no picture";
    std::ofstream(folder.path + "/p.png") << std::string("\x89PNG\r\n\x1a\n", 8) << "not read";
    std::ofstream(folder.path + "/w.wrl")
        << "#VRML V2.0 utf8\n"
           "Shape { appearance Appearance { material Material { reflSpecular 1 }\n"
           "  texture ImageTexture { url \"broken.jpg\" } } geometry Box { } }\n"
           "Shape { appearance Appearance { texture ImageTexture { url \"p.png\" } }\n"
           "  geometry Sphere { } }\n"
           "Script { url \"javascript: function initialize() { }\" }\n";
    const std::string shot = tempName("notes") + ".bmp";
    const std::string in = script("notes", "30 screenshot " + shot + "\n");
    HostRun r = runHost({"--headless", "--no-java", "--size", "320x240", "--ticks", "40", "--input",
                         in, folder.path + "/w.wrl"},
                        {"SDL_AUDIODRIVER=dummy"}); // a sound device: no line for it
    unlink(in.c_str());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const std::string &told : {std::string("unknown field: Material, reflSpecular."),
                                    std::string("is not a usable script"),
                                    "Can not load 'file://" + folder.path + "/broken.jpg'.",
                                    "Can not read the picture 'file://" + folder.path + "/p.png'"})
        EXPECT_TRUE(has(r.err, told)) << told << "\n" << r.err;
    const std::string screen = readAll(shot);
    unlink(shot.c_str());
    ASSERT_GT(screen.size(), 54u);
    int32_t w = 0, h = 0;
    std::memcpy(&w, screen.data() + 18, 4);
    std::memcpy(&h, screen.data() + 22, 4);
    EXPECT_EQ(w, 320) << "no Messages window: " << r.err;
    EXPECT_EQ(h, 240);
}

// ---- LHA archives ----

namespace {

// A 64 x 64 GIF of red and blue squares of 16 pixels.
std::string checkerGif() {
    std::string gif = "GIF89a";
    gif += std::string("\x40\x00\x40\x00", 4);         // 64 x 64
    gif += std::string("\x80\x00\x00", 3);             // a global table of 2 colours
    gif += std::string("\xFF\x00\x00\x00\x00\xFF", 6); // red, blue
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            pixels.push_back(uint8_t((x / 16 + y / 16) % 2));
    return gif + gifImage(64, 64, 0, false, 2, pixels) + gifTrailer();
}

// The box world beside an archive of its texture; its picture after the load.
Picture lhaBox(bool brokenCrc) {
    const std::string folder = tempName(brokenCrc ? "lha-bad" : "lha");
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(QE_SOURCE_DIR "/tools/vrhost/fixtures/lhabox.wrl",
                               folder + "/lhabox.wrl");
    std::ofstream(folder + "/tex.lzh", std::ios::binary)
        << lhaArchive({{"tex/wood.gif", checkerGif(), brokenCrc}});
    Picture p = snapshot(folder + "/lhabox.wrl", 20);
    std::filesystem::remove_all(folder);
    return p;
}

TEST(VrhostLha, ABoxShowsTheCheckerFromTheWorldsArchiveAndPlainWhenItIsBroken) {
    const Picture good = lhaBox(false);
    ASSERT_EQ(good.status, 0) << good.err;
    std::set<Hue> seen;
    for (int x = 60; x <= 100; x += 8)
        for (int y = 40; y <= 80; y += 8)
            seen.insert(hueOf(good.at(x, y)));
    EXPECT_TRUE(seen.count(Hue::red) && seen.count(Hue::blue)) << good.err;
    EXPECT_FALSE(has(good.err, "CRC error.")) << good.err;

    const Picture bad = lhaBox(true);
    EXPECT_EQ(bad.status, 0) << bad.err;
    EXPECT_TRUE(has(bad.err, "CRC error.")) << bad.err;
    EXPECT_EQ(hueOf(bad.at(80, 60)), Hue::grey);
}

} // namespace

// ---- a hostile network: files and servers that try to reach the user's own ----

namespace {

// A remote world's movie whose bytes are a playlist naming a movie of the
// user's: the movie is never opened, its red never reaches the shape, and
// the shape shows no movie.
TEST(VrhostHostile, ARemoteMovieThatNamesALocalFileOpensNothing) {
    WorldFolder dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string secret = dir.path + "/secret.avi";
    ASSERT_TRUE(writeColourAvi(secret, 4, std::vector<AviColour>(8, AviColour{255, 0, 0}), 32, 24));
    const std::string world = "#VRML V2.0 utf8\nViewpoint { position 0 0 3 }\n"
                              "Shape { appearance Appearance { material Material { emissiveColor 1 "
                              "1 1 } texture MovieTexture { url \"movie.avi\" loop TRUE } }\n"
                              "  geometry Box { size 4 4 4 } }\n";
    LoopbackHttpServer server(
        HttpPages{{"/w.wrl", world},
                  {"/movie.avi", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nfile://" +
                                     secret + "\n#EXT-X-ENDLIST\n"}});
    OpenWatch watch;
    ASSERT_TRUE(watch.add(secret));
    const std::string bmp = dir.path + "/seen.bmp";
    const HostRun r = runWorld(server.url("/w.wrl"), bmp, "20");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(sanitizerReport(r.err)) << r.err;
    EXPECT_FALSE(watch.touched());
    EXPECT_TRUE(has(r.err, "is no movie that can be decoded.")) << r.err;
    const std::vector<int> m = middleOf(bmp);
    EXPECT_FALSE(m[0] > 2 * m[1] + 40 && m[0] > 2 * m[2] + 40)
        << m[0] << " " << m[1] << " " << m[2];
}

// Relative texture URLs that hold "://" are relative: fetched from the
// world's site under their own names, at once; none is taken as absolute and
// left waiting for an answer under another name.
TEST(VrhostHostile, RelativeUrlsHoldingASchemeAreFetchedBesideTheWorldAtOnce) {
    std::string world = "#VRML V2.0 utf8\n";
    for (int i = 0; i < 3; ++i)
        world += "Shape { appearance Appearance { texture ImageTexture { url \"a/http://x/" +
                 std::to_string(i) + ".jpg\" } } geometry Box { } }\n";
    LoopbackHttpServer server(HttpPages{{"/w/w.wrl", world}});
    const int ticks = 10;
    HostProcess p = startHost(
        {"--headless", "--no-java", "--ticks", std::to_string(ticks), server.url("/w/w.wrl")});
    const double afterLoad = secondsFromLoadToEnd(p);
    ASSERT_GE(afterLoad, 0) << p.outSoFar();
    HostRun r = p.finish(endLimit);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_LT(afterLoad, ticks * 0.02 + 2) << r.out; // each waited 60 s before
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(count(r.out, "cannot fetch '" +
                                   server.url("/w/a/http://x/" + std::to_string(i) + ".jpg") + "'"),
                  1)
            << r.out;
    EXPECT_EQ(server.served.load(), 4);
    EXPECT_FALSE(sanitizerReport(r.err)) << r.err;
}

// WAVE files that say they play a billion samples a second or more, played
// with a sound device on either output path: refused, and the run ends.
TEST(VrhostHostile, AWaveOfBillionsOfSamplesASecondIsRefusedAndTheRunEnds) {
    WorldFolder dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string world =
        dir.write("fast.wrl", "#VRML V1.0 ascii\nSeparator {\n"
                              "  PerspectiveCamera { position 0 0 5 }\n"
                              "  AmbientSound { filename \"fast.wav\" "
                              "bboxSize 40 40 40 loop TRUE }\n  Cube {}\n}\n");
    const struct {
        uint32_t rate;    // samples a second, 8-bit mono: as many bytes
        const char *path; // QE_DSOUND: on, the device buffers; off, wave-out
    } cases[] = {{4000000000u, "on"}, {1000000000u, "off"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " a second, the device buffers " + c.path);
        WaveSpec wave;
        wave.rate = c.rate;
        wave.channels = 1;
        wave.bits = 8;
        wave.data = std::string(4000, '\x80');
        dir.write("fast.wav", waveBytes(wave));
        HostProcess p =
            startHost({"--headless", "--no-java", "--ticks", "20", world},
                      {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + dir.path + "/heard.raw",
                       std::string("QE_DSOUND=") + c.path});
        const HostRun r = p.finish(endLimit);
        ASSERT_EQ(r.status, 0) << r.out << r.err; // not killed in an endless refill
        EXPECT_TRUE(has(r.out, "vrhost: ran 20 ticks")) << r.out;
        EXPECT_FALSE(sanitizerReport(r.err)) << r.err;
    }
}

// A shared-world server of a world opened from a local file names the
// user's files in every way it has, floods the user with notices, sends
// every other control code and at last says exit. Nothing outside the
// world's folder is opened (its avatars inside it are), each refusal is one
// log line, the first notice alone is a box, and the client says goodbye and
// the run ends: the exit takes no lock the client holds already.
TEST(VrhostHostile, ASharedWorldServerReachesNoLocalFileAndItsExitEndsTheConnection) {
    WorldFolder dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string secret =
        dir.write("secret.wrl", "#VRML V2.0 utf8\nShape { geometry Box { } }\n");
    dir.write("site/person.wrl", "#VRML V2.0 utf8\nShape { geometry Sphere { } }\n");
    dir.write("site/avtwrl/wrllist.txt", "../../secret.wrl\n");
    dir.write("site/avtimg/imglist.txt", "secret.bmp\n");
    DiriTestServer server(DiriRole::World);
    const std::vector<std::string> named = {"file://" + secret, secret, "../secret.wrl",
                                            "site/../../secret.wrl"};
    std::vector<uint8_t> raw;
    auto add = [&](const std::function<int(uint8_t *, int)> &pack) {
        const std::vector<uint8_t> p = withHeader(pack);
        raw.insert(raw.end(), p.begin(), p.end());
    };
    add([](uint8_t *p, int cap) {
        return diriPackAddObject(p, cap, 6000, 6099, "person.wrl", "in");
    });
    for (size_t i = 0; i < named.size(); ++i)
        add([&](uint8_t *p, int cap) {
            return diriPackAddObject(p, cap, uint32_t(6100 + 100 * i), uint32_t(6199 + 100 * i),
                                     named[i].c_str(), "out");
        });
    add([&](uint8_t *p, int cap) {
        diriPackApplHeader(p, cap, 6000);
        return diriPackApplChangeURL(p, cap, named[0].c_str());
    });
    add([&](uint8_t *p, int cap) { return diriPackRedirect(p, cap, named[0].c_str()); });
    for (int i = 0; i < 200; ++i)
        add([](uint8_t *p, int cap) { return diriPackControlCode(p, cap, 7); });
    for (uint8_t code : {0, 1, 3, 4, 5, 6, 8, 9, 255})
        add([code](uint8_t *p, int cap) { return diriPackControlCode(p, cap, code); });
    add([](uint8_t *p, int cap) { return diriPackControlCode(p, cap, 2); });
    add([](uint8_t *p, int cap) { return diriPackControlCode(p, cap, 7); }); // after the exit
    server.rawAfterLogin = raw;
    ASSERT_EQ(server.start(), 0);
    const std::string world =
        dir.write("site/world.wrl",
                  "#VRML V2.0 utf8\nPROTO Dazu_WorldInfo [ field SFString tzDranel \"127.0.0.1:" +
                      std::to_string(server.port()) +
                      "\" ] { }\nDazu_WorldInfo { }\n"
                      "Viewpoint { position 0 0 10 }\n");
    OpenWatch watch;
    ASSERT_TRUE(watch.add(secret));
    const ConfigFolder barsOff(true);
    HostProcess p =
        startHost({"--headless", "--no-java", "--ticks", "150", world}, {barsOff.setting()});
    const HostRun r = p.finish(endLimit * 2);
    ASSERT_EQ(r.status, 0) << r.out << r.err; // not killed in a deadlock
    EXPECT_FALSE(sanitizerReport(r.err)) << r.err;
    EXPECT_FALSE(watch.touched());
    EXPECT_EQ(count(r.err, "is refused: a shared-world server may name no local file outside the "
                           "world's folder."),
              int(named.size()) + 2)
        << r.err;
    EXPECT_FALSE(has(r.err, "'person.wrl' is refused")) << r.err;
    EXPECT_TRUE(has(r.err, "'avtwrl/../../secret.wrl' lies outside the world's folder")) << r.err;
    EXPECT_EQ(count(r.err, "Vereze Rerudez Message: The shared-world server sent a notice."), 1)
        << r.err;
    EXPECT_GE(count(r.err, "The shared-world server sent a notice."), 200) << r.err;
    ASSERT_TRUE(server.waitFor([](auto &c) { return !c.empty() && c.back().what == "close"; }));
    const std::vector<DiriCapture> c = server.captures();
    ASSERT_GE(c.size(), 2u);
    const std::vector<uint8_t> &bye = c[c.size() - 2].bytes;
    ASSERT_EQ(bye.size(), 18u); // control code 3
    EXPECT_EQ(bye.back(), 3);
}

// A shared-world server that greets the user, then adds and removes 20,000
// people, each with a fresh id (1.2 MB, as it comes at once), while the user
// walks on the world's floor, and asks for an echo after them. The host
// handles them all and answers the echo, and the run ends promptly at its
// SIGTERM: each of them stayed hidden in the world, and every ray of every
// step looked each one's file up in a list as long as them all, so that a
// step took seconds and the run ended minutes late.
TEST(VrhostHostile, ThousandsComingAndGoingLeaveTheHostQuick) {
    WorldFolder dir;
    ASSERT_FALSE(dir.path.empty());
    dir.write("person.wrl", "#VRML V2.0 utf8\nTransform { children Shape { geometry Box { size "
                            "0.6 1.6 0.6 } } }\n");
    DiriTestServer server(DiriRole::World);
    std::vector<uint8_t> raw;
    auto add = [&](const std::function<int(uint8_t *, int)> &pack) {
        const std::vector<uint8_t> p = withHeader(pack);
        raw.insert(raw.end(), p.begin(), p.end());
    };
    for (uint32_t id = 10000; id < 30000; ++id) {
        add([id](uint8_t *p, int cap) {
            return diriPackAddObject(p, cap, id, id, "person.wrl", "x");
        });
        add([id](uint8_t *p, int cap) { return diriPackRemoveObject(p, cap, id); });
    }
    const uint8_t payload[4] = {'d', 'o', 'n', 'e'};
    add([&](uint8_t *p, int cap) { return diriPackEcho(p, cap, 0, payload, 4); });
    server.rawAfterLogin = raw;
    ASSERT_EQ(server.start(), 0);
    const std::string world =
        dir.write("square.wrl", floorWorld(server.port(), "position 0 1.6 10"));
    const std::string in = script("crowd", "5 move 160 120\n10 keydown 38\n");
    HostProcess p = startHost({"--headless", "--no-java", "--size", "320x240", "--ticks", "1000000",
                               "--input", in, world},
                              hostEnv({}));
    const bool echoed = server.waitFor(
        [](auto &c) {
            for (const DiriCapture &x : c)
                if (x.what == "packet" && x.bytes.size() > 4 &&
                    std::equal(x.bytes.end() - 4, x.bytes.end(), "done"))
                    return true;
            return false;
        },
        60000);
    EXPECT_TRUE(echoed) << "the people were not all handled within a minute";
    // Steps of the walk among them.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    kill(p.pid, SIGTERM);
    const auto termed = std::chrono::steady_clock::now();
    const HostRun r = p.finish(endLimit);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - termed).count();
    unlink(in.c_str());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_LT(took, 10) << "the SIGTERM waited for a step among those who left";
    EXPECT_FALSE(sanitizerReport(r.err)) << r.err;
}

} // namespace

// ---- the bundled examples ----

// The width and height of a BMP file; {0, 0} when it is none.
std::pair<int, int> bmpSize(const std::string &file) {
    const std::string data = readAll(file);
    if (data.size() < 54 || data.compare(0, 2, "BM") != 0) return {0, 0};
    auto le32 = [&](size_t at) {
        return int(uint32_t(uint8_t(data[at])) | uint32_t(uint8_t(data[at + 1])) << 8 |
                   uint32_t(uint8_t(data[at + 2])) << 16 | uint32_t(uint8_t(data[at + 3])) << 24);
    };
    return {le32(18), le32(22)};
}

// Every world of examples/, as it lies and as the build ships it, opens with
// no line for the user: the Messages window, which such a line raises and
// which stands below the world's window in a headless screen, is not on the
// screen (the shared world's multi-user window, at the right, may be). The
// shared world meets its server (this test's, on a port of its own).
TEST(VrhostExamples, EveryExampleOpensWithNoErrorLine) {
    DiriTestServer server(DiriRole::World);
    ASSERT_EQ(server.start(), 0);
    WorldFolder shared;
    ASSERT_FALSE(shared.path.empty());
    std::vector<std::string> worlds;
    for (const std::string root : {QE_SOURCE_DIR "/examples", QE_BINARY_DIR "/examples"})
        for (const auto &e : std::filesystem::recursive_directory_iterator(root))
            if (e.path().extension() == ".wrl") worlds.push_back(e.path().string());
    std::sort(worlds.begin(), worlds.end());
    ASSERT_GE(worlds.size(), 12u);
    for (std::string &w : worlds) {
        if (std::filesystem::path(w).filename() != "shared.wrl") continue;
        std::string text = readAll(w);
        text.replace(text.find("127.0.0.1:7100"), 14, "127.0.0.1:" + std::to_string(server.port()));
        shared.write("person.wrl", readAll(QE_SOURCE_DIR "/examples/person.wrl"));
        w = shared.write("shared.wrl", text);
    }
    // A few at a time, each with Java: the machine may have two cores.
    const size_t together = 4;
    for (size_t first = 0; first < worlds.size(); first += together) {
        std::vector<HostProcess> runs;
        std::vector<std::string> shots, ins;
        for (size_t i = first; i < std::min(worlds.size(), first + together); ++i) {
            shots.push_back(tempName("example") + std::to_string(i) + ".bmp");
            ins.push_back(script("example" + std::to_string(i),
                                 "100 screenshot " + shots.back() + "\n"));
            runs.push_back(startHost({"--headless", "--size", "320x240", "--ticks", "100",
                                      "--input", ins.back(), worlds[i]},
                                     hostEnv({"SDL_AUDIODRIVER=dummy", javaEnv[0]})));
        }
        for (size_t i = 0; i < runs.size(); ++i) {
            SCOPED_TRACE(worlds[first + i]);
            const HostRun r = runs[i].finish(120);
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_EQ(bmpSize(shots[i]).second, 240) << "the Messages window: " << r.err;
            unlink(shots[i].c_str());
            unlink(ins[i].c_str());
        }
    }
}

// With "Verbose" on, the shared example tells what goes on in the user's own
// words, kept in the Messages window without raising it over the world: the
// server's address, the people there, and each chat line as the chat log
// shows it, the speaker named once. Nothing fails when someone arrives (each
// newcomer's avatar attribute, which the example's avatar does not show, was
// refused, and the window raised at every arrival).
TEST(VrhostExamples, TheSharedExamplesVerboseLinesAreTheUsersAndRaiseNoWindow) {
    DiriTestServer server(DiriRole::World);
    ASSERT_EQ(server.start(), 0);
    WorldFolder dir;
    ASSERT_FALSE(dir.path.empty());
    std::string text = readAll(QE_SOURCE_DIR "/examples/shared.wrl");
    text.replace(text.find("127.0.0.1:7100"), 14, "127.0.0.1:" + std::to_string(server.port()));
    dir.write("person.wrl", readAll(QE_SOURCE_DIR "/examples/person.wrl"));
    const std::string world = dir.write("shared.wrl", text);
    const VerboseConfig alice("alice"), bob("bob");
    const std::string shot = tempName("verbose") + ".bmp";
    std::string lines; // the screen, every 10 ticks
    for (int t = 10; t <= 60000; t += 10)
        lines += std::to_string(t) + " screenshot " + shot + "\n";
    const std::string in = script("verbose", lines);
    auto start = [&](const VerboseConfig &who, std::vector<std::string> input) {
        std::vector<std::string> args{"--headless", "--no-java", "--size",
                                      "320x240",    "--ticks",   "1000000"};
        args.insert(args.end(), input.begin(), input.end());
        args.push_back(world);
        return startHost(args, {who.setting(), "SDL_AUDIODRIVER=dummy"}); // sound, as a user's
    };
    HostProcess a = start(alice, {"--input", in});
    ASSERT_TRUE(loggedIn(server, 1));
    HostProcess b = start(bob, {});
    ASSERT_TRUE(loggedIn(server, 2));
    const uint32_t bobsAvatar = server.users()[1].objectId;
    EXPECT_TRUE(
        eventually(60, [&] { return has(readAll(a.err), "People in the shared world: 2\n"); }));
    ASSERT_EQ(server.sendTo(1, withHeader([&](uint8_t *p, int cap) {
                                diriPackApplHeader(p, cap, bobsAvatar);
                                return diriPackSendText(p, cap, "bob: hello");
                            })),
              0);
    EXPECT_TRUE(eventually(60, [&] { return has(readAll(a.err), "\nbob: hello\n"); }));
    std::this_thread::sleep_for(std::chrono::seconds(1)); // the ticks a raised window shows at
    EXPECT_EQ(bmpSize(shot).second, 240) << "the Messages window is on the screen";
    kill(b.pid, SIGTERM);
    kill(a.pid, SIGTERM);
    expectCleanEnd(b.finish(endLimit), "stopped by SIGTERM");
    const HostRun r = a.finish(endLimit);
    expectCleanEnd(r, "stopped by SIGTERM");
    unlink(shot.c_str());
    unlink(in.c_str());
    EXPECT_TRUE(
        has(r.err, "The shared-world server is 127.0.0.1:" + std::to_string(server.port()) + ".\n"))
        << r.err;
    EXPECT_EQ(count(r.err, "bob: hello"), 1) << r.err;
    for (const char *internal : {"qeUF", "diriDispatch", "could not be acted on", " --- "})
        EXPECT_FALSE(has(r.err, internal)) << internal << "\n" << r.err;
}

// The sensors' example as the build ships it: a click on the red box starts
// its Java script, which lifts the box; the next click sets it down again.
TEST(VrhostExamples, ATouchOfTheSensorsBoxLiftsItThroughItsJavaScript) {
    const std::string shot = tempName("sensors");
    const std::string in = script("sensors", "20 move 160 120\n30 snapshot " + shot + "-0.bmp\n"
                                             "31 down 160 120\n31 up 160 120\n"
                                             "80 snapshot " + shot + "-1.bmp\n"
                                             "81 down 160 80\n81 up 160 80\n"
                                             "130 snapshot " + shot + "-2.bmp\n");
    const HostRun r = runHost({"--headless", "--size", "320x240", "--ticks", "130", "--input", in,
                               QE_BINARY_DIR "/examples/sensors/sensors.wrl"},
                              {javaEnv[0]});
    unlink(in.c_str());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Red at the middle of the view and at the middle of the lifted box.
    std::vector<std::pair<bool, bool>> red;
    for (int n = 0; n < 3; ++n) {
        const std::string file = shot + "-" + std::to_string(n) + ".bmp";
        const std::string data = readAll(file);
        unlink(file.c_str());
        ASSERT_EQ(data.size(), 54u + 320u * 3u * 240u) << file;
        auto isRed = [&](int x, int y) {
            const size_t i = 54 + size_t(239 - y) * 960 + size_t(x) * 3;
            return uint8_t(data[i + 2]) > 60 && uint8_t(data[i + 2]) > 2 * uint8_t(data[i + 1]) &&
                   uint8_t(data[i + 2]) > 2 * uint8_t(data[i]);
        };
        red.push_back({isRed(160, 125), isRed(160, 78)});
    }
    EXPECT_EQ(red, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}, {true, false}}))
        << r.err;
}

// ---- the README's examples ----

namespace {

// The README's examples: its indented blocks, each one text.
std::vector<std::string> readmeExamples() {
    std::ifstream in(QE_SOURCE_DIR "/README.md");
    std::vector<std::string> blocks;
    std::string block, line;
    bool afterBlank = true;
    while (std::getline(in, line)) {
        const bool indented = line.rfind("    ", 0) == 0;
        if (indented && (afterBlank || !block.empty())) {
            block += line.substr(4) + "\n";
        } else if (!block.empty()) {
            blocks.push_back(block);
            block.clear();
        }
        afterBlank = line.find_first_not_of(' ') == std::string::npos;
    }
    if (!block.empty()) blocks.push_back(block);
    return blocks;
}

// The share of a picture's pixels whose colour stands out as the hue.
double hueShare(const std::vector<uint32_t> &pixels, Hue hue) {
    if (pixels.empty()) return 0;
    size_t n = 0;
    for (uint32_t p : pixels)
        n += hueOf({int(p >> 16), int(p >> 8 & 0xFF), int(p & 0xFF)}) == hue;
    return double(n) / double(pixels.size());
}

Hue hueAt(const std::vector<uint32_t> &pixels, int width, int x, int y) {
    const uint32_t p = pixels.empty() ? 0 : pixels[size_t(y) * size_t(width) + size_t(x)];
    return hueOf({int(p >> 16), int(p >> 8 & 0xFF), int(p & 0xFF)});
}

// How the test runs one README example.
struct ReadmeExample {
    const char *starts; // the example's first line starts so
    // The files the prose around it says its input holds (name, text), when
    // it is run here; null: another test or CI runs it (named in coveredBy).
    std::vector<std::pair<std::string, std::string>> files;
    const char *coveredBy;                                              // when not run here
    std::function<void(const std::string &dir, const HostRun &)> check; // what the README says
};

const std::vector<ReadmeExample> &readmeTable() {
    auto picture = [](const std::string &file, int *w, int *h) { return readBmp(file, w, h); };
    static const std::vector<ReadmeExample> table = {
        {"bash tools/run.sh\n",
         {},
         "tools/run.sh builds and runs the host; EveryWorld runs hello.wrl",
         {}},
        {"bash tools/run.sh path/to/world.wrl", {}, "a placeholder for any world (EveryWorld)", {}},
        {"bash tools/test.sh", {}, "CI (.ci/run)", {}},
        // The glide goes by the view's steps, which a loaded machine takes
        // seconds apart: the example runs for six seconds, several times what
        // the glide takes.
        {"build/bin/vrhost --headless --size 400x300 --ticks 300 --input clicks.txt",
         {{"clicks.txt", "50 down 168 150 control\n50 up 168 150 control\n"}},
         nullptr,
         [=](const std::string &dir, const HostRun &) {
             int w = 0, h = 0;
             EXPECT_GT(hueShare(picture(dir + "/out.bmp", &w, &h), Hue::red), 0.3)
                 << "glided up to the box";
         }},
        {"build/bin/vrhost --headless --size 400x300 --ticks 80 --input drag.txt",
         {{"drag.txt",
           "50 move 168 148\n51 down 168 148\n52 move 178 140\n53 move 208 120\n54 up 208 120\n"}},
         nullptr,
         [=](const std::string &dir, const HostRun &) {
             int w = 0, h = 0;
             const std::vector<uint32_t> p = picture(dir + "/out.bmp", &w, &h);
             EXPECT_EQ(hueAt(p, w, 208, 120), Hue::red) << "the box under the pointer";
             EXPECT_NE(hueAt(p, w, 150, 170), Hue::red) << "not where it was";
         }},
        {"build/bin/vrhost --headless --size 400x300 --ticks 300 --input click.txt",
         {{"click.txt", "100 move 168 150\n150 down 168 150\n150 up 168 150\n"}},
         nullptr,
         [=](const std::string &dir, const HostRun &) {
             int w = 0, h = 0;
             EXPECT_GT(hueShare(picture(dir + "/out.bmp", &w, &h), Hue::green), 0.1) << "b.wrl";
         }},
        {"build/bin/vrhost --headless --size 320x240 --ticks 60 --input go.txt",
         {{"go.txt",
           "10 rdown 120 110\n10 rup 120 110\n15 pick &Go/Green box\n60 snapshot go.bmp\n"}},
         nullptr,
         [=](const std::string &dir, const HostRun &) {
             int w = 0, h = 0;
             const std::vector<uint32_t> p = picture(dir + "/go.bmp", &w, &h);
             EXPECT_EQ(hueAt(p, w, 128, 120), Hue::green) << "the second viewpoint's box";
         }},
        {"build/bin/vrhost --headless --size 480x360 --ticks 100 --snapshot out.bmp",
         {},
         nullptr,
         [=](const std::string &dir, const HostRun &) {
             int w = 0, h = 0;
             const std::vector<uint32_t> p = picture(dir + "/out.bmp", &w, &h);
             // The boxes are lit dimly: a colour is a channel well over the others.
             int green[2] = {0, 0}, red[2] = {0, 0}; // of the left and the right half
             for (int y = 0; y < h; ++y)
                 for (int x = 0; x < w; ++x) {
                     const uint32_t q = p[size_t(y) * size_t(w) + size_t(x)];
                     const int r = q >> 16 & 0xFF, g = q >> 8 & 0xFF, b = q & 0xFF;
                     green[x * 2 / w] += g > 60 && g > r + 40 && g > b + 40;
                     red[x * 2 / w] += r > 60 && r > g + 40 && r > b + 40;
                 }
             EXPECT_GT(green[0], 100) << "the DEF'd column turned green";
             EXPECT_GT(green[1], green[0] / 2) << "the USEd column turned green too";
             EXPECT_LT(red[1], 50) << "no USEd box stayed red";
         }},
        {"build/bin/diriserver --port 7100 &\nbash tools/run.sh examples/shared.wrl",
         {},
         "VrhostShared.TwoBrowsersMeet (a port of its own)",
         {}},
        {"build/bin/diriserver --port 7100 --for 10 &",
         {},
         "VrhostShared.TheRidingAvatarsPositionGoesOutAsItMovesAndItsTransformEveryFiveSeconds",
         {}},
        {"build/bin/diriserver --port 7100 --for 20 &\nprintf '100 down",
         {},
         "VrhostShared.TheMultiUserWindowChatsAndSleeps",
         {}},
        {"build/bin/diriserver --port 7100 --for 20 &\nprintf '20 rdown",
         {},
         "VrhostShared.TheAvatarChosenInTheChooserIsToldToTheServerAndKept",
         {}},
        {"bash tools/run.sh build/examples/script/script.wrl",
         {},
         "VrhostWorlds.AJavaScriptMovesAndColoursItsBox",
         {}},
        {"build/bin/diriserver --port 7100 --for 30 &",
         {},
         "VrhostShared.AJavaScriptOfTheMasterMovesASharedBoxForTheOthers",
         {}},
        {"build/bin/wrlcheck examples/hello.wrl",
         {},
         nullptr,
         [](const std::string &, const HostRun &r) {
             EXPECT_EQ(r.status, 0) << r.err;
             EXPECT_TRUE(has(r.out, "top=") && has(r.out, "status=")) << r.out;
         }},
        {"build/bin/wavplay examples/tone.wav",
         {},
         nullptr,
         [](const std::string &, const HostRun &r) { EXPECT_EQ(r.status, 0) << r.out << r.err; }},
        {"bash tools/run.sh examples/ambient.wrl",
         {},
         "VrhostSound and EveryWorld (the sound worlds headless)",
         {}},
        {"bash tools/run.sh examples/song.wrl", {}, "Vrhost.AWorldsModSongIsHeardWithItsNotes", {}},
        {"cmake -S . -B build-check -G Ninja -DQE_READER_FUZZER=ON",
         {},
         "by hand: it builds a fuzzer that compiles the reader again",
         {}},
    };
    return table;
}

} // namespace

// Every example of the README is run here as written (from a folder where
// build/, examples/, tools/ and generic/ are this tree's, with a new user's settings:
// the bars shown, and Java as a user has it) and does what the README says;
// the few that are not run here name what runs them. A README example that
// the table does not know fails the test.
TEST(Readme, EveryExampleRunsAsWrittenAndDoesWhatItSays) {
    const ConfigFolder newUser(false);
    for (const std::string &example : readmeExamples()) {
        SCOPED_TRACE(example);
        const ReadmeExample *known = nullptr;
        for (const ReadmeExample &e : readmeTable())
            if (example.rfind(e.starts, 0) == 0) known = &e;
        ASSERT_NE(known, nullptr) << "a README example that nothing runs";
        if (!known->check) {
            EXPECT_NE(known->coveredBy, nullptr);
            continue;
        }
        TempFolder dir;
        ASSERT_FALSE(dir.path.empty());
        for (const char *link : {"examples", "tools", "generic"})
            std::filesystem::create_directory_symlink(std::string(QE_SOURCE_DIR) + "/" + link,
                                                      dir.path + "/" + link);
        std::filesystem::create_directory_symlink(QE_BINARY_DIR, dir.path + "/build");
        for (const auto &[name, text] : known->files)
            std::ofstream(dir.path + "/" + name) << text;
        HostRun r = startProgram("/bin/bash", {"-c", "cd '" + dir.path + "' && " + example},
                                 {newUser.setting(), "SDL_AUDIODRIVER=dummy", javaEnv[0]})
                        .finish(120);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        known->check(dir.path, r);
    }
}
