// Tests of the vrhost program as a user runs it: its help, its errors, and a
// whole run of the plug-in on a world file and on an http URL.
#include "httpserver_fake.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

// What one run of the program gave.
struct HostRun {
    int status = -1; // exit status, -1 when it did not exit normally
    std::string out; // standard output
    std::string err; // standard error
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

// Runs the program with args, its environment ours with the settings of env
// ("NAME=value") in place of ours.
HostRun runHost(std::vector<std::string> args, const std::vector<std::string> &env = {}) {
    std::string tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    std::string out = tmp + "/vrhost-test-out-XXXXXX", err = tmp + "/vrhost-test-err-XXXXXX";
    close(mkstemp(out.data()));
    close(mkstemp(err.data()));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_TRUNC, 0);
    args.insert(args.begin(), VRHOST_PROGRAM);
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> vars(env);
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
    HostRun r;
    pid_t pid = 0;
    if (posix_spawn(&pid, VRHOST_PROGRAM, &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    r.out = readAll(out);
    r.err = readAll(err);
    unlink(out.c_str());
    unlink(err.c_str());
    return r;
}

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

const std::string helloWorld = QE_SOURCE_DIR "/examples/hello.wrl";

TEST(Vrhost, HelpListsTheOptions) {
    HostRun r = runHost({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char *option : {"usage: vrhost [options] FILE-or-URL", "--headless", "--size WxH",
                               "--ticks N", "--snapshot FILE", "--no-java", "--help"})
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

TEST(Vrhost, AnUnreachableUrlIsOneLineAndFailure) {
    std::string url = "http://127.0.0.1:" + std::to_string(unusedLoopbackPort()) + "/w.wrl";
    HostRun r = runHost({"--headless", url});
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.errLines().size(), 1u) << r.err;
    EXPECT_TRUE(has(r.err, "vrhost: cannot fetch '" + url + "'")) << r.err;
}

// The picture of hello.wrl: its blue box in the middle of a black view.
TEST(Vrhost, ASnapshotAfterTheTicksIsTheViewAsABmp) {
    std::string tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    std::string bmp = tmp + "/vrhost-snapshot-" + std::to_string(getpid()) + ".bmp";
    HostRun r = runHost({"--headless", "--no-java", "--size", "320x240", "--ticks", "5",
                         "--snapshot", bmp, helloWorld});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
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

// A world of sensors and a Script: the CylinderSensor and the javascript url
// are the only things reported as not usable, and the touchable box is drawn.
TEST(Vrhost, AWorldOfSensorsAndAScriptRuns) {
    std::string tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    std::string bmp = tmp + "/vrhost-sensors-" + std::to_string(getpid()) + ".bmp";
    // A second of ticks, so that the world is read and drawn on a busy machine too.
    HostRun r = runHost({"--headless", "--no-java", "--size", "320x240", "--ticks", "50",
                         "--snapshot", bmp, QE_SOURCE_DIR "/examples/sensors.wrl"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.err, "Line 15: CylinderSensor is not supported")) << r.err;
    EXPECT_TRUE(has(r.err, "Line 16: 'javascript' is not a usable script.")) << r.err;
    EXPECT_EQ(r.err.find("is not supported"), r.err.rfind("is not supported")) << r.err;
    std::string data = readAll(bmp);
    unlink(bmp.c_str());
    ASSERT_EQ(data.size(), 54u + 320u * 3u * 240u);
    size_t middle = 54 + size_t(119) * 960 + size_t(160) * 3; // blue green red
    int blue = uint8_t(data[middle]), green = uint8_t(data[middle + 1]),
        red = uint8_t(data[middle + 2]);
    EXPECT_GT(red, 2 * green) << "the box is red";
    EXPECT_GT(red, 2 * blue) << "the box is red";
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
         "  appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } }\n"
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

} // namespace

