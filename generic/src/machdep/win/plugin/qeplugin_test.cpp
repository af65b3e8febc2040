// Tests of the instance layer: file names from the browser, the world an
// instance is given, its window, opening local files, and the files of world
// parts it downloads for the URL cache.
#include "frontend.h"
#include "instance.h"
#include "insttext.h"
#include "localfile.h"
#include "madefile.h"
#include "npnfuncs.h"
#include "pluginrun_fake.h"
#include "qeplugin.h"
#include "qeclock.h"
#include "qetask.h"
#include "qethread.h"
#include "qeurlreq.h"
#include "qewwwurl.h"
#include "jfthread.h"
#include "tempdir_fake.h"
#include "urlhash.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace {

TEST(Unescape, DecodesOnlyValidEscapes) {
    struct Case {
        const char *in;   // a browser file name
        const char *want; // decoded
    } cases[] = {
        {"C%7C/tmp/a%20b.wrl", "C:/tmp/a b.wrl"},
        {"%zz", "%zz"},
        {"a%4", "a%4"},
        {"a%", "a%"},
        {"%4g%41", "%4gA"},
        {"%00x", "%00x"}, // a NUL would cut the name short
        {"100%25.wrl", "100%.wrl"},
        {"%7c", ":"},
        {"", ""},
        {nullptr, ""},
    };
    for (const Case &c : cases) {
        char out[64] = "junk";
        ASSERT_EQ(qeUnescapeFileName(c.in, out, sizeof out), 0) << (c.in ? c.in : "(null)");
        EXPECT_STREQ(out, c.want) << (c.in ? c.in : "(null)");
    }
    char tiny[4] = "xyz";
    EXPECT_EQ(qeUnescapeFileName("abcd", tiny, sizeof tiny), -1);
    EXPECT_STREQ(tiny, "");
    EXPECT_EQ(qeUnescapeFileName("%41bc", tiny, sizeof tiny), 0);
    EXPECT_STREQ(tiny, "Abc");
}

// One fetch run on a worker thread of an instance.
struct WorkerFetch {
    std::function<std::string()> fetch; // what the worker does; its answer
    std::string result = "(not yet)";   // the answer once done
    std::atomic<bool> done{false};      // the worker has its answer
};
WorkerFetch *workerFetch = nullptr; // the fetch the next worker runs

void runWorkerFetch(QeInstance *) {
    workerFetch->result = workerFetch->fetch();
    workerFetch->done = true;
}

struct Instance : ::testing::Test {
    WorkerFetch worker; // first: it outlives the run, which ends the worker threads
    FakeFrame frame;
    PluginRun run;
    NPP npp = nullptr;
    QeInstance *inst = nullptr;
    void SetUp() override {
        npp = run.newInstance();
        inst = PluginRun::record(npp);
    }
    // Runs fetch on a worker of the instance, answers the browser request it
    // makes for url with file, and gives what the worker got ("(hangs)" when
    // it never ends, "(never asked)" when the browser heard nothing).
    std::string onWorker(std::function<std::string()> fetch, const std::string &url,
                         const std::string &file) {
        worker.fetch = std::move(fetch);
        workerFetch = &worker;
        if (!qeCreateThread(runWorkerFetch, inst, QE_THREAD_PLAIN)) return "(no thread)";
        for (int i = 0; i < 10000 && run.browser.getUrlCount() == 0; ++i) {
            qeSelectInstance(inst);
            qePluginSendUrlRequest();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (run.browser.getUrlCount() == 0 || run.browser.getUrls().back().url != url)
            return "(never asked)";
        run.deliver(npp, url.c_str(), file.c_str());
        for (int i = 0; i < 10000 && !worker.done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return worker.done ? worker.result : "(hangs)";
    }
};

TEST_F(Instance, AStreamNobodyWaitsForBecomesTheWorld) {
    run.deliver(npp, "file:\\\\\\C|\\tmp\\a%20b.wrl", "C%7C/tmp/a%20b.wrl");
    ASSERT_EQ(frame.loads.size(), 1u);
    EXPECT_STREQ(inst->worldUrl, "file:///C|/tmp/a%20b.wrl");
    EXPECT_STREQ(inst->browserFile, "/tmp/a b.wrl");
    EXPECT_STREQ(inst->preparedFile, "/tmp/a b.wrl");
    EXPECT_EQ(frame.loadFiles[0], "/tmp/a b.wrl");
}

TEST_F(Instance, OverLongNamesAreRefusedWithAMessage) {
    std::string longUrl = "http://h/" + std::string(QE_URL_SIZE - 10, 'u'); // 255 characters
    run.deliver(npp, longUrl.c_str(), "/tmp/fits.wrl");
    ASSERT_EQ(frame.loads.size(), 1u);

    std::string tooLong = longUrl + "x"; // 256: no room for the terminator
    run.deliver(npp, tooLong.c_str(), "/tmp/refused.wrl");
    EXPECT_EQ(frame.loads.size(), 1u);
    EXPECT_EQ(std::string(inst->worldUrl), longUrl);
    EXPECT_TRUE(fakeLogHas(run.browser, {"longer than 255 characters"}));

    std::string longFile = "/" + std::string(QE_MAX_PATH, 'f');
    run.deliver(npp, "http://h/w.wrl", longFile.c_str());
    EXPECT_EQ(frame.loads.size(), 1u);
    EXPECT_TRUE(fakeLogHas(run.browser, {"http://h/w.wrl", "it is refused"}));
}

TEST_F(Instance, AStreamWithoutFileOrWaiterIsShownAsNumberedMessage) {
    run.deliver(npp, "http://h/gone.wrl", nullptr);
    ASSERT_EQ(run.browser.boxes().size(), 1u);
    // Numbered message 0 alone: the place it was raised goes to the log.
    EXPECT_EQ(run.browser.boxes()[0], "Vereze Rerudez Message|Can not load 'http://h/gone.wrl'.");
    EXPECT_TRUE(frame.loads.empty());
}

// A world's stream shows as the instance's load from its start. One that
// ends without reaching the loader (a new world replaced it, STOP ended it)
// leaves the instance as it was; one delivered is the loader's from then on.
// STOP asks the browser to end every stream of the instance.
TEST_F(Instance, AWorldsDownloadIsItsLoadUntilItEndsAndStopEndsEveryStream) {
    char type[] = "x-world/x-vrml";
    uint16_t stype = NP_NORMAL;
    NPStream first{}, second{};
    first.url = "http://h/first.wrl";
    second.url = "http://h/second.wrl";
    ASSERT_EQ(run.table.newstream(npp, type, &first, 0, &stype), NPERR_NO_ERROR);
    EXPECT_EQ(inst->loadState, 3);
    ASSERT_EQ(run.table.newstream(npp, type, &second, 0, &stype), NPERR_NO_ERROR);
    EXPECT_EQ(run.browser.ended(), std::vector<std::string>{"http://h/first.wrl 2"});
    EXPECT_EQ(inst->loadState, 3) << "the second one loads";
    qePluginStopStreams(inst);
    EXPECT_EQ(run.browser.ended(),
              (std::vector<std::string>{"http://h/first.wrl 2", "http://h/second.wrl 2"}));
    EXPECT_EQ(inst->loadState, 1) << "no world";
    qePluginStopStreams(inst);
    EXPECT_EQ(run.browser.ended().size(), 2u) << "nothing left to end";

    run.deliver(npp, "http://h/third.wrl", "/tmp/third.wrl");
    ASSERT_EQ(frame.loads.size(), 1u);
    EXPECT_EQ(inst->loadState, 3) << "the loader's now";
    qePluginStopStreams(inst);
    EXPECT_EQ(run.browser.ended().size(), 2u);
}

TEST_F(Instance, TheFrameIsBuiltOnceAndMovedOnlyWhenTheWindowChanges) {
    EXPECT_EQ(frame.builds, 1);
    ASSERT_NE(inst->frameWindow, nullptr);
    NPWindow w = run.instances[0]->window;
    run.table.setwindow(npp, &w);
    EXPECT_TRUE(frame.moves.empty());
    w.width = 800;
    w.height = 600;
    run.table.setwindow(npp, &w);
    ASSERT_EQ(frame.moves.size(), 1u);
    EXPECT_EQ(frame.moves[0], std::make_pair(800u, 600u));
    run.table.setwindow(npp, &w);
    EXPECT_EQ(frame.moves.size(), 1u);
    EXPECT_EQ(frame.builds, 1);
}

TEST_F(Instance, AWindowWithoutHandleBuildsNoFrame) {
    FakeInstance bare;
    char type[] = "x-world/x-vrml";
    run.table.newp(type, &bare.npp, NP_EMBED, 0, nullptr, nullptr, nullptr);
    NPWindow none{};
    EXPECT_EQ(run.table.setwindow(&bare.npp, &none), NPERR_NO_ERROR);
    EXPECT_EQ(PluginRun::record(&bare.npp)->frameWindow, nullptr);
    EXPECT_EQ(qeIsEmbedded(PluginRun::record(&bare.npp)), 1);
    EXPECT_EQ(qeIsEmbedded(inst), 0);
    run.table.destroy(&bare.npp, nullptr);
}

TEST_F(Instance, DestroyClosesTheFrameAndFreesEverything) {
    qeSelectInstance(inst);
    ASSERT_EQ(qePluginLoadURL("w.wrl", "TARGET=frame2"), 0); // leaves a target to free
    run.destroy(npp);
    EXPECT_EQ(frame.closes, 1);
    EXPECT_EQ(frame.terms, 1);
    EXPECT_EQ(run.browser.liveBlocks(), 0);
    EXPECT_EQ(qeGetCurrentInstance(), nullptr);
    // Resolving the URL left a text; a next record at this address starts without.
    EXPECT_EQ(qeGetInstanceText(inst, QE_TEXT_ANCHOR), nullptr);
}

TEST_F(Instance, LocalFilesOpenAsFileUrlsFromTheCurrentFolder) {
    qeSelectInstance(inst);
    char cwd[QE_MAX_PATH];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(qePluginOpenLocalFile("sub\\x#1.wrl"), 0);
    qePluginSendUrlRequest();
    ASSERT_EQ(run.browser.getUrlCount(), 1u);
    EXPECT_EQ(run.browser.getUrls()[0].url, std::string("file://") + cwd + "/sub/x%231.wrl");

    std::string climb;
    for (int i = 0; i < 300; ++i)
        climb += "../";
    EXPECT_EQ(qePluginOpenLocalFile((climb + "x.wrl").c_str()), -1);
    EXPECT_TRUE(fakeLogHas(run.browser, {"can not find", "x.wrl"}));
}

TEST_F(Instance, FileUrlsAreReadWithoutTheBrowser) {
    qeSelectInstance(inst);
    struct Case {
        const char *url;  // an absolute URL of a world part
        const char *want; // the local file used
    } cases[] = {
        {"file:///C|/tmp/a%20b.wrl", "/tmp/a b.wrl"},
        {"file:///tmp/x.wrl", "/tmp/x.wrl"},
        {"file:/tmp/y.wrl", "/tmp/y.wrl"},
    };
    for (const Case &c : cases) {
        QeUrlHash entry{};
        entry.absUrl = const_cast<char *>(c.url);
        const char *file = qePluginGetLocalFile(&entry);
        ASSERT_NE(file, nullptr) << c.url;
        EXPECT_STREQ(file, c.want) << c.url;
    }
    EXPECT_EQ(run.browser.getUrlCount(), 0u);
}

TEST_F(Instance, TheFetcherHandsOnTheDownloadAsTheBrowserDeliveredIt) {
    TempDir dir;
    const std::string packed = gzipOf("#VRML V2.0 utf8\n");
    std::string download = writeFile(dir.file("download 1.wrl.gz"), packed);
    std::string got = onWorker(
        [] {
            std::string file;
            return qePluginFetchUrl("http:\\\\h\\part.wrl.gz", &file) == 0 ? file : "(null)";
        },
        "http://h/part.wrl.gz", dir.file("download%201.wrl.gz"));
    // Unpacking is the URL cache's work: done here as well, it would be done twice.
    EXPECT_EQ(got, download);
    EXPECT_EQ(readFile(download), packed);
    EXPECT_TRUE(frame.loads.empty());
}

TEST_F(Instance, TheUrlCacheFetchesWorldPartsThroughTheBrowser) {
    TempDir dir;
    std::string download = writeFile(dir.file("download.wrl.gz"), gzipOf("#VRML V2.0 utf8\n"));
    std::string url = "http://h/part.wrl.gz";
    QeUrlHash entry{};
    entry.absUrl = url.data();
    std::string got = onWorker(
        [&entry] {
            const char *file = qePluginGetLocalFile(&entry);
            return std::string(file ? file : "(null)");
        },
        url, download);
    ASSERT_EQ(readFile(got), "#VRML V2.0 utf8\n") << got;
    EXPECT_EQ(entry.mimeType, QE_MIME_WRL);
    // The download was the system's to drop; the unpacked copy is the system's own.
    EXPECT_NE(access(download.c_str(), F_OK), 0);
    EXPECT_EQ(qeIsMadeFile(got.c_str()), 1);
    qeDeleteMadeFile(got.c_str());
}

// The browser thread delivers files and paints under the render lock: a
// worker holding that lock while it waited for a file would stop both for
// ever. Its fetch fails at once, and the browser is asked nothing.
TEST_F(Instance, AWorkerHoldingTheRenderLockFetchesNothing) {
    worker.fetch = [] {
        qeLockRender();
        std::string file;
        const int status = qePluginFetchUrl("http://h/tex.jpg", &file);
        qeUnlockRender();
        return std::to_string(status) + file;
    };
    workerFetch = &worker;
    ASSERT_NE(qeCreateThread(runWorkerFetch, inst, QE_THREAD_PLAIN), nullptr);
    for (int i = 0; i < 5000 && !worker.done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(worker.result, "-1");
    qeSelectInstance(inst);
    qePluginSendUrlRequest();
    EXPECT_EQ(run.browser.getUrlCount(), 0u);
    EXPECT_TRUE(fakeLogHas(run.browser, {"http://h/tex.jpg", "is left out"}));
}

// A worker that keeps writing into its instance's record between its turns.
void scribble(QeInstance *inst) {
    for (int i = 0;; ++i) {
        inst->workFile[i % 8] = 'w';
        if (qeThreadWait(qeThreadSelf(), QE_THREAD_RUNNABLE, 0) != 0) break;
    }
    inst->workFile[0] = 'e'; // and once more on its way out
}

// A worker that waits for a part of the world the browser never delivers.
void fetchForever(QeInstance *) {
    std::string file;
    EXPECT_EQ(qePluginFetchUrl("http://h/never.wrl", &file), -1);
}

TEST(Destroy, StopsAndJoinsTheWorkersBeforeTheRecordIsFreed) {
    // The default frame: a delivered world starts the loader, which starts the
    // task thread. The browser frees the record: the sanitizer sees any touch.
    PluginRun run;
    NPP npp = run.newInstance();
    QeInstance *inst = PluginRun::record(npp);
    run.deliver(npp, "file:///tmp/hello.wrl", "/tmp/hello.wrl");
    for (int i = 0; i < 5000 && qeGetInstanceThreadId(inst, 2) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_NE(qeGetInstanceThreadId(inst, 2), 0);
    for (auto fn : {scribble, fetchForever, scribble})
        ASSERT_NE(qeCreateThread(fn, inst, QE_THREAD_PLAIN), nullptr);
    ASSERT_EQ(qePostWakeUp(inst), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    run.destroy(npp);
    EXPECT_EQ(run.browser.liveBlocks(), 0);
    EXPECT_EQ(qeThreadCount(), 0);
    EXPECT_EQ(qeJFthreadCount(), 0);
    EXPECT_EQ(qeInstanceCount(), 0);
}

std::atomic<bool> stuckRuns{false};    // the stuck worker has its turn
std::atomic<bool> stuckRelease{false}; // lets it end
// A worker busy with something that no kill reaches.
void stuck(QeInstance *) {
    stuckRuns = true;
    while (!stuckRelease)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
uint64_t clockNow = 0;
uint64_t steppingClock() {
    return clockNow += 1000;
}

TEST(Destroy, ARecordAThreadStillUsesIsKeptNotFreed) {
    PluginRun run;
    NPP npp = run.newInstance();
    QeInstance *inst = PluginRun::record(npp);
    stuckRuns = stuckRelease = false;
    ASSERT_NE(qeCreateThread(stuck, inst, QE_THREAD_PLAIN), nullptr);
    for (int i = 0; i < 5000 && !stuckRuns; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    qeSetClockSource(steppingClock); // the join's time-out passes at once
    run.destroy(npp);
    qeSetClockSource(nullptr);
    EXPECT_EQ(run.browser.liveBlocks(), 1);
    EXPECT_TRUE(fakeLogHas(run.browser, {"still runs", "its record is kept"}));
    EXPECT_EQ(qeThreadCount(), 1);
    // Once the thread ends, the record can go after all.
    stuckRelease = true;
    ASSERT_EQ(qeKillInstanceThreads(inst), 0);
    qeUnregisterInstance(inst);
    NPN_MemFree(inst);
    EXPECT_EQ(run.browser.liveBlocks(), 0);
}

} // namespace
