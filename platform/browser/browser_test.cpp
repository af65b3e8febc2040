// Tests of the browser the host plays, against a recording plug-in: the table
// it gives, how it streams files, and how it serves and fails URL requests.
#include "browser.h"
#include "httpserver_fake.h"
#include "urlfetch.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the recording plug-in saw.
struct Seen {
    // Set by initialize() during hostStartPlugin. The tests call through this table just as a
    // plug-in would, so they exercise the host's own NPN functions.
    NPNetscapeFuncs *browser = nullptr; // the table it was started with
    // Tests compare this log as a whole, so order and repeats count. Data writes are not logged
    // here, only summed in bytes, because their number depends on how the data is cut up.
    std::vector<std::string> calls;     // "new", "window WxH", "stream URL", ...
    int64_t bytes = 0;                  // data written to it
    std::vector<std::string> files;     // file names handed to it (as given)
    NPError newResult = NPERR_NO_ERROR; // what its NPP_New answers
    // Not reset when the stream ends, so it may be used only while that stream is still open.
    NPStream *stream = nullptr;         // the last stream opened
} seen;

// Logs the mode as a number: NP_FULL shows up as "new 2" in the expected logs.
NPError pNew(NPMIMEType, NPP, uint16_t mode, int16_t, char *[], char *[], NPSavedData *) {
    seen.calls.push_back("new " + std::to_string(mode));
    return seen.newResult;
}
NPError pDestroy(NPP, NPSavedData **) {
    seen.calls.push_back("destroy");
    return 0;
}
// Takes the size from the window itself, not from the fields of the NPWindow record, so "window
// 320x200" shows that the real window had its size when the plug-in was told of it.
NPError pWindow(NPP, NPWindow *w) {
    RECT r{};
    GetClientRect(static_cast<HWND>(w->window), &r);
    seen.calls.push_back("window " + std::to_string(r.right) + "x" + std::to_string(r.bottom));
    return 0;
}
// Answering NP_ASFILE asks for the data through pWrite and then for a file name through pAsFile.
// With NP_NORMAL no "file" line would appear in the log.
NPError pNewStream(NPP, NPMIMEType type, NPStream *s, NPBool, uint16_t *stype) {
    seen.calls.push_back(std::string("stream ") + type + " " + s->url);
    seen.stream = s;
    *stype = NP_ASFILE;
    return 0;
}
// The reason is logged as its NPAPI number: 0 is done, 1 a network error, 2 a user break. The
// expected "end URL n" lines rely on these values.
NPError pEndStream(NPP, NPStream *s, NPReason reason) {
    seen.calls.push_back("end " + std::string(s->url) + " " + std::to_string(reason));
    return 0;
}
// A null name is logged as "(null)", since building a std::string from a null pointer is
// undefined.
void pAsFile(NPP, NPStream *s, const char *fname) {
    seen.calls.push_back(std::string("file ") + s->url);
    seen.files.push_back(fname ? fname : "(null)");
}
int32_t pReady(NPP, NPStream *) {
    return 5;
} // small bites, to see the data in pieces
// Returning len says that the whole piece was taken. A smaller count would tell the browser to
// offer the rest again. With pReady's limit of 5, a 16-byte body takes at least four writes: 5, 5,
// 5 and 1.
int32_t pWrite(NPP, NPStream *, int32_t, int32_t len, void *) {
    seen.bytes += len;
    return len;
}

// Sets just the entries the tests need. The other ones keep what the caller put there.
NPError getEntryPoints(NPPluginFuncs *f) {
    f->newp = pNew;
    f->destroy = pDestroy;
    f->setwindow = pWindow;
    f->newstream = pNewStream;
    f->destroystream = pEndStream;
    f->asfile = pAsFile;
    f->writeready = pReady;
    f->write = pWrite;
    return 0;
}
// Keeps the pointer, not a copy, so the table can be used only as long as the browser that owns
// it.
NPError initialize(NPNetscapeFuncs *b) {
    seen.browser = b;
    return 0;
}
NPError shutdown() {
    seen.calls.push_back("shutdown");
    return 0;
}

// A file that can't be opened reads as an empty string, so callers must check the size or the
// content.
std::string readAll(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test a fresh browser with the recording plug-in started, one full-page instance of
// 320 x 200 and an empty folder. The log therefore already holds "new 2" and "window 320x200" when
// a test body begins.
struct Browser : ::testing::Test {
    HostBrowser b;
    std::vector<std::string> lines;
    // Owned by b.instances; hostStop destroys it, so it must not be used after that.
    HostInstance *inst = nullptr;
    std::string dir;

    // Runs once for each test suite, so the suite of the derived Downloads fixture gets its own
    // init and term pair.
    static void SetUpTestSuite() { hostFetchGlobalInit(); }
    static void TearDownTestSuite() { hostFetchGlobalTerm(); }
    void SetUp() override {
        // The recorder is global and must be emptied before hostStartPlugin, which fills in
        // seen.browser.
        seen = Seen{};
        b.report = [this](const std::string &l) { lines.push_back(l); };
        // The entry points are functions linked into the test, so hostLoadPlugin is not needed and
        // b.library stays null.
        b.entry = {getEntryPoints, initialize, shutdown};
        std::string error;
        ASSERT_EQ(hostStartPlugin(&b, &error), 0) << error;
        inst = hostNewInstance(&b, NP_FULL, 320, 200, &error);
        ASSERT_NE(inst, nullptr) << error;
        std::string t =
            std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/browser-XXXXXX";
        // mkdtemp replaces the X characters in place, so it needs the writable buffer of t, not a
        // constant.
        dir = mkdtemp(t.data());
    }
    void TearDown() override {
        // Stops the browser before its folder goes, since downloads may still be writing there. A
        // test that has already called hostStop does no harm by this second call.
        hostStop(&b);
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    std::string write(const std::string &name, const std::string &body) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is returned.
        std::ofstream(dir + "/" + name, std::ios::binary) << body;
        return dir + "/" + name;
    }
    NPP npp() { return &inst->npp; }
    // Ticks until done() holds or limit seconds pass (a download comes in its
    // own time); whether it held.
    template <class Done> bool tickUntil(Done done, double limit = 30) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
        // The condition is tested before the deadline, so one that already holds costs no tick,
        // and the result of the last tick still counts.
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            hostTick(&b);
            // Sleeping one tick's length keeps the browser's time near real time and lets the
            // background transfer and the server threads run.
            std::this_thread::sleep_for(std::chrono::milliseconds(HOST_TICK_MS));
        }
        return true;
    }
    bool called(const std::string &call) const {
        return std::find(seen.calls.begin(), seen.calls.end(), call) != seen.calls.end();
    }
};

TEST_F(Browser, ItsTableServesMemoryAndNoJava) {
    NPNetscapeFuncs *f = seen.browser;
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->size, sizeof(NPNetscapeFuncs));
    EXPECT_EQ(f->version, 9);
    void *p = f->memalloc(100);
    ASSERT_NE(p, nullptr);
    f->memfree(p);
    EXPECT_EQ(f->getJavaEnv(), nullptr);
    // A handle that belongs to no instance of this browser: the call is refused, not queued.
    NPP_t stranger{};
    EXPECT_EQ(f->geturl(&stranger, "x.wrl", nullptr), NPERR_INVALID_INSTANCE_ERROR);
    EXPECT_EQ(f->geturl(npp(), nullptr, nullptr), NPERR_INVALID_URL);
    // Nothing beyond the start-up calls: the refused requests never reached the plug-in.
    EXPECT_EQ(seen.calls, (std::vector<std::string>{"new 2", "window 320x200"}));
}

TEST_F(Browser, AFileIsStreamedAsItsDataThenAsTheFile) {
    // A percent sign in the name makes escaping visible: on disk it is "100%.wrl", in the URL
    // "100%25.wrl".
    std::string file = write("100%.wrl", "#VRML V2.0 utf8\n");
    std::string error;
    ASSERT_EQ(hostStreamFile(&b, inst, "file:///x/100%25.wrl", file, &error), 0) << error;
    std::string url = "file:///x/100%25.wrl";
    // No tick was needed: hostStreamFile does the whole delivery before it returns.
    EXPECT_EQ(seen.calls,
              (std::vector<std::string>{"new 2", "window 320x200", "stream x-world/x-vrml " + url,
                                        "file " + url, "end " + url + " 0"}));
    EXPECT_EQ(seen.bytes, 16);
    ASSERT_EQ(seen.files.size(), 1u);
    EXPECT_EQ(seen.files[0], dir + "/100%25.wrl"); // the plug-in unescapes it back
}

TEST_F(Browser, RequestsAreServedAtTheNextTickRelativeToTheWorld) {
    std::string part = write("part.wrl", "part");
    std::string error;
    // Only the URL matters here: it becomes the base URL. No world.wrl exists in the folder, and
    // part.wrl merely serves as the data.
    ASSERT_EQ(hostStreamFile(&b, inst, "file://" + dir + "/world.wrl", part, &error), 0);
    seen.calls.clear();
    ASSERT_EQ(seen.browser->geturl(npp(), "part.wrl", nullptr), NPERR_NO_ERROR);
    // NPN_GetURL just queues the request, so the plug-in is not called back from inside its own
    // call.
    EXPECT_TRUE(seen.calls.empty());
    hostTick(&b);
    std::string url = "file://" + dir + "/part.wrl";
    // "part.wrl" was resolved against the folder of the base URL. A local file is opened,
    // delivered and ended within a single tick.
    EXPECT_EQ(seen.calls, (std::vector<std::string>{"stream x-world/x-vrml " + url, "file " + url,
                                                    "end " + url + " 0"}));
}

// A download's stream opens at once; one that fails ends with a network
// error, as does a local file that is not there (which never opened).
TEST_F(Browser, AFailedRequestEndsItsStreamWithANetworkError) {
    LoopbackHttpServer server(HttpPages{});
    // Nobody listens on this port, so the connection itself fails, whereas the case before it
    // reaches a server that has no such page.
    std::string refused = "http://127.0.0.1:" + std::to_string(unusedLoopbackPort()) + "/x.wrl";
    struct Case {
        std::string url; // what is asked for
        bool opened;     // its stream opened before it failed
    } cases[] = {{"file://" + dir + "/missing.wrl", false},
                 {server.url("/missing.wrl"), true},
                 {refused, true}};
    for (const Case &c : cases) {
        seen.calls.clear();
        lines.clear();
        ASSERT_EQ(seen.browser->geturl(npp(), c.url.c_str(), nullptr), NPERR_NO_ERROR);
        ASSERT_TRUE(tickUntil([&] { return called("end " + c.url + " 1"); })) << c.url;
        std::vector<std::string> want{"end " + c.url + " 1"};
        if (c.opened) want.insert(want.begin(), "stream x-world/x-vrml " + c.url);
        EXPECT_EQ(seen.calls, want) << c.url;
        // Each failure is reported exactly once, on a line that names the URL.
        ASSERT_EQ(lines.size(), 1u) << c.url;
        EXPECT_NE(lines[0].find(c.url), std::string::npos) << lines[0];
    }
}

TEST_F(Browser, HttpRequestsArriveAsTemporaryFilesRemovedAtTheEnd) {
    LoopbackHttpServer server(HttpPages{{"/w.wrl", "#VRML V2.0 utf8\n"}});
    std::string url = server.url("/w.wrl");
    ASSERT_EQ(seen.browser->geturl(npp(), url.c_str(), nullptr), NPERR_NO_ERROR);
    ASSERT_TRUE(tickUntil([&] { return called("end " + url + " 0"); }));
    EXPECT_EQ(seen.calls,
              (std::vector<std::string>{"new 2", "window 320x200", "stream x-world/x-vrml " + url,
                                        "file " + url, "end " + url + " 0"}));
    EXPECT_EQ(seen.bytes, 16);
    ASSERT_EQ(seen.files.size(), 1u);
    std::string file = seen.files[0];
    EXPECT_EQ(readAll(file), "#VRML V2.0 utf8\n");
    // Stops early so that the removal can be checked; TearDown then calls hostStop again.
    hostStop(&b);
    EXPECT_NE(access(file.c_str(), F_OK), 0);
    EXPECT_EQ(seen.calls.back(), "shutdown");
}

// The downloads' temporary files go into a folder of the test's own.
struct Downloads : Browser {
    std::string oldTmp; // TMPDIR as it was
    void SetUp() override {
        // Must come first, as it creates dir, which TMPDIR is then pointed at.
        Browser::SetUp();
        const char *t = std::getenv("TMPDIR");
        oldTmp = t ? t : "";
        setenv("TMPDIR", dir.c_str(), 1);
    }
    void TearDown() override {
        // Restored before the base class deletes dir, so that later tests don't inherit a TMPDIR
        // that no longer exists.
        oldTmp.empty() ? unsetenv("TMPDIR") : setenv("TMPDIR", oldTmp.c_str(), 1);
        Browser::TearDown();
    }
    // The download files in the folder.
    int files() const {
        int n = 0;
        // rfind with position 0 tests for a prefix, so other files in the folder are not counted.
        for (const auto &e : std::filesystem::directory_iterator(dir))
            n += e.path().filename().string().rfind("vrhost-", 0) == 0;
        return n;
    }
};

const std::string slowBody(20000, '#'); // 200 bytes every 100 ms: ten seconds

// A slow download goes on while the ticks go on, its data reaching the
// plug-in as it comes; the plug-in's NPN_DestroyStream ends it at once, the
// plug-in hearing the end as stopped, and its file is removed.
TEST_F(Downloads, ComeAsTheyArriveAndThePluginStopsOneAtOnce) {
    SlowHttpServer server(slowBody, 200, 100);
    const std::string url = server.url("/slow.wrl");
    ASSERT_EQ(seen.browser->geturl(npp(), url.c_str(), nullptr), NPERR_NO_ERROR);
    hostTick(&b);
    ASSERT_TRUE(called("stream x-world/x-vrml " + url)) << "the stream opens at once";
    // 400 bytes are two of the server's sends, which shows that data arrives in more than one
    // portion while most of the body is still to come.
    ASSERT_TRUE(tickUntil([] { return seen.bytes >= 400; })) << "the data as it comes";
    EXPECT_LT(seen.bytes, int64_t(slowBody.size()));
    EXPECT_EQ(files(), 1);
    EXPECT_FALSE(called("file " + url));
    // A record the browser never handed out is rejected and leaves the real stream running.
    NPStream stranger{};
    EXPECT_EQ(seen.browser->destroystream(npp(), &stranger, NPRES_USER_BREAK), NPERR_INVALID_PARAM);
    ASSERT_NE(seen.stream, nullptr);
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(seen.browser->destroystream(npp(), seen.stream, NPRES_USER_BREAK), NPERR_NO_ERROR);
    // The end is delivered inside the NPN_DestroyStream call, before any further tick.
    EXPECT_EQ(seen.calls.back(), "end " + url + " 2");
    hostTick(&b);
    ASSERT_TRUE(tickUntil([&] { return server.droppedAtNs.load() != 0; }, 10));
    // Left alone, the transfer would go on for nearly ten seconds, so a drop within one second
    // proves it was cut short.
    EXPECT_LT(server.secondsToDrop(asked), 1.0);
    EXPECT_EQ(files(), 0) << "the stopped download's file";
    // Exactly one end: the later ticks must not report the stopped stream again.
    EXPECT_EQ(std::count(seen.calls.begin(), seen.calls.end(), "end " + url + " 2"), 1);
    EXPECT_FALSE(called("file " + url));
}

// The browser's stop ends every download: each stream ends as stopped.
TEST_F(Downloads, TheBrowsersStopEndsThemAtOnce) {
    SlowHttpServer server(slowBody, 200, 100);
    const std::string url = server.url("/slow.wrl");
    ASSERT_EQ(seen.browser->geturl(npp(), url.c_str(), nullptr), NPERR_NO_ERROR);
    ASSERT_TRUE(tickUntil([] { return seen.bytes > 0; }));
    const auto asked = std::chrono::steady_clock::now();
    hostStop(&b);
    // The server hears the drop at its next send, on its own thread.
    ASSERT_TRUE(tickUntil([&] { return server.droppedAtNs.load() != 0; }, 10));
    EXPECT_LT(server.secondsToDrop(asked), 1.0);
    EXPECT_TRUE(called("end " + url + " 2"));
    EXPECT_EQ(files(), 0);
}

// Global because the timer callback is a plain function pointer, and a lambda with captures could
// not be converted to one.
int timerCalls = 0;

TEST_F(Browser, TheWindowTimersRunEveryTick) {
    timerCalls = 0;
    SetTimer(inst->hwnd, 1, 40, [](HWND, unsigned, uintptr_t, uint32_t) { ++timerCalls; });
    for (int i = 0; i < 10; ++i)
        hostTick(&b);
    // Ten ticks of 20 ms advance the browser's time by 200 ms, and 200 / 40 gives 5 calls. The
    // loop doesn't sleep, so the count doesn't depend on the machine's speed.
    EXPECT_EQ(timerCalls, 5);
}

LRESULT redProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    if (message != WM_PAINT) return DefWindowProcA(hwnd, message, wparam, lparam);
    PAINTSTRUCT ps;
    QeDC *dc = BeginPaint(hwnd, &ps);
    // Colours are laid out as 0x00BBGGRR, so 0x0000FF is pure red.
    FillRect(dc, &ps.rcPaint, 0x0000FF);
    EndPaint(hwnd, &ps);
    return 0;
}

TEST_F(Browser, ASnapshotRepaintsTheWindowAndWritesItAsBmpOrPpm) {
    WNDCLASSA cls{"Red", redProc};
    // In this window layer RegisterClassA returns 0 on success, unlike the Win32 function, which
    // returns a nonzero atom.
    ASSERT_EQ(RegisterClassA(&cls), 0);
    // The plug-in's view: red in the right half of the 320 x 200 window.
    ASSERT_NE(
        CreateWindowExA(0, "Red", "", WS_CHILD | WS_VISIBLE, 160, 0, 160, 200, inst->hwnd, nullptr),
        nullptr);
    char folder[] = "/tmp/snapshotXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // This local dir hides the fixture's member of the same name, so the pictures go into the
    // folder made just above.
    struct {
        std::string path;
    } dir{folder};
    std::string error;
    ASSERT_EQ(hostSnapshot(&b, inst, dir.path + "/s.bmp", &error), 0) << error;
    std::string bmp = readAll(dir.path + "/s.bmp");
    // 54 bytes are the 14-byte file header and the 40-byte info header. A row of 320 * 3 = 960
    // bytes is a multiple of 4, so it needs no padding.
    ASSERT_EQ(bmp.size(), 54u + 320u * 3u * 200u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    auto at = [&](int x, int y) { // bottom-up rows, blue green red
        // Row 0 of the picture is stored last. For (310, 10) the offset is 54 + 189 * 960 + 930 =
        // 182424.
        size_t i = 54 + size_t(199 - y) * 320 * 3 + size_t(x) * 3;
        return std::string(bmp, i, 3);
    };
    // The length is given because a string built from the literal alone would stop at its first
    // zero byte.
    EXPECT_EQ(at(10, 10), std::string("\0\0\0", 3));
    EXPECT_EQ(at(310, 10), std::string("\0\0\xff", 3));

    ASSERT_EQ(hostSnapshot(&b, inst, dir.path + "/s.ppm", &error), 0) << error;
    std::string ppm = readAll(dir.path + "/s.ppm");
    ASSERT_EQ(ppm.rfind("P6\n320 200\n255\n", 0), 0u);
    // The last three bytes are the bottom right pixel, inside the red half. PPM stores red first,
    // the reverse of the BMP.
    EXPECT_EQ(ppm.substr(ppm.size() - 3), std::string("\xff\0\0", 3));

    EXPECT_EQ(hostSnapshot(&b, inst, dir.path + "/missing/s.bmp", &error), -1);
    EXPECT_NE(error.find("cannot write"), std::string::npos);
    unlink((dir.path + "/s.bmp").c_str());
    unlink((dir.path + "/s.ppm").c_str());
    rmdir(folder);
    UnregisterClassA("Red");
}

TEST(BrowserStart, ARefusedStartIsReported) {
    HostBrowser b;
    b.entry = {getEntryPoints, [](NPNetscapeFuncs *) -> NPError { return NPERR_GENERIC_ERROR; },
               shutdown};
    std::string error;
    EXPECT_EQ(hostStartPlugin(&b, &error), -1);
    EXPECT_EQ(error, "the plug-in failed to start: NPERR_GENERIC_ERROR");
    // Stopping must also work on a browser whose plug-in never started.
    hostStop(&b);

    HostBrowser missing;
    EXPECT_EQ(hostLoadPlugin(&missing, "/nonexistent/libnone.so", &error), -1);
    // Only the fixed part of the message is compared, as the rest may vary with the system's
    // loader.
    EXPECT_NE(error.find("cannot load the plug-in"), std::string::npos);
}

} // namespace
