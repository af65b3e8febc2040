// Tests of the URL request queue: what reaches the browser, when, and how the
// worker thread that waits for a file hears the answer.
#include "frontend.h"
#include "instance.h"
#include "qeclock.h"
#include "qeplugin.h"
#include "qeurlreq.h"
#include "pluginrun_fake.h"
#include "qethread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace {

uint64_t fakeNow = 0;
uint64_t fakeClock() {
    return fakeNow;
}

struct Queue : ::testing::Test {
    FakeFrame frame;
    PluginRun run;
    NPP npp = nullptr;

    void SetUp() override {
        fakeNow = 1000;
        qeSetClockSource(fakeClock);
        npp = run.newInstance();
        qeSelectInstance(PluginRun::record(npp));
    }
    void TearDown() override { qeSetClockSource(nullptr); }

    void tick() {
        qeSelectInstance(PluginRun::record(npp));
        qePluginSendUrlRequest();
    }
    // Ticks until the browser has been asked n times (a worker queues in its own time).
    void tickUntilSent(size_t n) {
        for (long i = 0; i < 100000000 && run.browser.getUrlCount() < n; ++i) {
            tick();
            std::this_thread::yield();
        }
        ASSERT_EQ(run.browser.getUrlCount(), n);
    }
    std::string lastUrl() const { return run.browser.getUrls().back().url; }
    std::string lastTarget() const {
        FakeGetUrl g = run.browser.getUrls().back();
        return g.hasTarget ? g.target : "(none)";
    }
};

// A worker thread of the instance (made by the scheduler) fetching url through
// the browser.
struct Worker {
    std::atomic<bool> done{false};
    std::string url;
    std::string result = "(not yet)";
    Worker(QeInstance *inst, const std::string &u) : url(u) {
        {
            std::lock_guard<std::mutex> hold(workersLock);
            workers[inst] = this;
        }
        if (!qeCreateThread(fetch, inst, QE_THREAD_PLAIN)) done = true;
    }
    // Waits (at most 10 s) for the worker to end; its result.
    std::string join() {
        for (int i = 0; i < 1000 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done ? result : "(hangs)";
    }
    static void fetch(QeInstance *inst) {
        Worker *w = nullptr;
        {
            std::lock_guard<std::mutex> hold(workersLock);
            w = workers[inst];
        }
        std::string file;
        w->result = qePluginFetchUrl(w->url.c_str(), &file) == 0 ? file : "(null)";
        w->done = true;
    }
    static inline std::mutex workersLock;
    static inline std::map<QeInstance *, Worker *> workers; // the worker of each instance
};

TEST_F(Queue, OneRequestGoesOutPerTickOldestFirst) {
    ASSERT_EQ(qePluginOpenURL("a.wrl"), 0);
    ASSERT_EQ(qePluginOpenURL("b.wrl"), 0);
    tick();
    ASSERT_EQ(run.browser.getUrlCount(), 1u);
    EXPECT_EQ(lastUrl(), "a.wrl");
    tick();
    ASSERT_EQ(run.browser.getUrlCount(), 2u);
    EXPECT_EQ(lastUrl(), "b.wrl");
    tick();
    EXPECT_EQ(run.browser.getUrlCount(), 2u);
}

TEST_F(Queue, AnOpenedUrlLosesItsAnchorAndGoesToTheCurrentFrame) {
    ASSERT_EQ(qePluginOpenURL("world.wrl#Entry"), 0);
    tick();
    EXPECT_EQ(lastUrl(), "world.wrl");
    EXPECT_EQ(lastTarget(), "_current");
}

TEST_F(Queue, TargetParametersNameTheFrameForOneRequest) {
    struct Case {
        const char *params; // parameters of the Java loadURL call
        const char *target; // frame the browser is asked for
    } cases[] = {
        {"TARGET = frame2", "frame2"}, {"target=\tframe2", "frame2"},
        {"TARGETX=a", "_current"},     {"TARGET=", "_current"},
        {"TARGET =  \t", "_current"},  {"TARGET frame2", "_current"},
        {nullptr, "_current"},         {"", "_current"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(qePluginLoadURL("w.wrl", c.params), 0);
        tick();
        EXPECT_EQ(lastTarget(), c.target) << (c.params ? c.params : "(null)");
    }
    ASSERT_EQ(qePluginLoadURL("first.wrl", "TARGET=frame2"), 0);
    ASSERT_EQ(qePluginOpenURL("second.wrl"), 0);
    tick();
    EXPECT_EQ(lastTarget(), "frame2");
    tick();
    EXPECT_EQ(lastTarget(), "_current");
}

TEST_F(Queue, ASecondFetchWaitsForTheFileOfTheFirst) {
    ASSERT_EQ(qePluginAddUrlRequest(QE_URL_FETCH, "http://h/a.wrl"), 0);
    ASSERT_EQ(qePluginAddUrlRequest(QE_URL_FETCH, "http://h/b.wrl"), 0);
    tick();
    EXPECT_EQ(lastTarget(), "(none)"); // the file comes back to this instance
    tick();
    tick();
    ASSERT_EQ(run.browser.getUrlCount(), 1u);
    run.deliver(npp, "http://h/a.wrl", "/tmp/a.wrl");
    tick();
    ASSERT_EQ(run.browser.getUrlCount(), 2u);
    EXPECT_EQ(lastUrl(), "http://h/b.wrl");
}

TEST_F(Queue, ADeliveryAnswersOnlyTheRequestOfItsUrl) {
    ASSERT_EQ(qePluginAddUrlRequest(QE_URL_FETCH, "http://h/part.wrl"), 0);
    ASSERT_EQ(qePluginOpenURL("next.wrl"), 0);
    tick();
    // Another stream (a world the user opened) must not count as the answer.
    run.deliver(npp, "http://h/other.wrl", "/tmp/other.wrl");
    ASSERT_EQ(frame.loads.size(), 1u);
    EXPECT_EQ(frame.loads[0], "http://h/other.wrl");
    tick();
    EXPECT_EQ(run.browser.getUrlCount(), 1u);
    run.deliver(npp, "http:\\\\h\\part.wrl", "/tmp/part.wrl"); // backslashes read as slashes
    tick();
    EXPECT_EQ(lastUrl(), "next.wrl");
    EXPECT_EQ(frame.loads.size(), 1u); // a fetched part is no world to show
}

TEST_F(Queue, TheWaitingWorkerGetsTheDeliveredFileInLocalForm) {
    Worker w(PluginRun::record(npp), "http://h/a b.wrl");
    tickUntilSent(1);
    EXPECT_EQ(lastUrl(), "http://h/a b.wrl");
    run.deliver(npp, "http://h/a b.wrl", "C%7C/tmp/a%20b.wrl");
    EXPECT_EQ(w.join(), "/tmp/a b.wrl");
    EXPECT_TRUE(frame.loads.empty());
}

TEST_F(Queue, AFailedOrEmptyStreamWakesItsWaiterAndFreesTheQueue) {
    // Ended by an error, by the user, or "done" without any file.
    const NPReason reasons[] = {NPRES_NETWORK_ERR, NPRES_USER_BREAK, NPRES_DONE};
    int n = 0;
    for (NPReason reason : reasons) {
        std::string url = "http://h/broken" + std::to_string(n++) + ".wrl";
        Worker w(PluginRun::record(npp), url);
        tickUntilSent(static_cast<size_t>(n));
        run.endStream(npp, url.c_str(), reason);
        EXPECT_EQ(w.join(), "(null)") << reason;
        EXPECT_TRUE(fakeLogHas(run.browser, {url.c_str(), "did not come"})) << reason;
    }
    ASSERT_EQ(qePluginOpenURL("after.wrl"), 0);
    tick();
    EXPECT_EQ(lastUrl(), "after.wrl");
}

// A fetch the browser could not make is told with why when the browser says
// it (the server's answer), else as the network's error.
TEST_F(Queue, AFailedFetchIsToldWithWhyTheBrowserSaid) {
    const struct {
        const char *why;  // the browser's reason
        const char *told; // in the log line
    } cases[] = {{"HTTP 404 Not Found", "(HTTP 404 Not Found)"}, {nullptr, "(network error)"}};
    int n = 0;
    for (const auto &c : cases) {
        const std::string url = "http://h/avtimg/list" + std::to_string(n++) + ".txt";
        Worker w(PluginRun::record(npp), url);
        tickUntilSent(static_cast<size_t>(n));
        run.endStream(npp, url.c_str(), NPRES_NETWORK_ERR, c.why);
        EXPECT_EQ(w.join(), "(null)");
        EXPECT_TRUE(fakeLogHas(run.browser, {url.c_str(), "did not come", c.told})) << c.told;
    }
}

// The browser answers a fetch under a longer name (it resolved the URL
// against the page): the waiter is released at once, without the file, and
// the file is no world to show.
TEST_F(Queue, AnAnswerUnderAnotherNameReleasesItsWaiterAtOnce) {
    const std::string url = "a/http://x/0.jpg", answered = "http://h/w/" + url;
    const struct {
        const char *name;
        bool file; // delivered as a file, else the stream ends with an error
    } cases[] = {{"a file", true}, {"an error", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Worker w(PluginRun::record(npp), url);
        tickUntilSent(run.browser.getUrlCount() + 1);
        if (c.file)
            run.deliver(npp, answered.c_str(), "/tmp/0.jpg");
        else
            run.endStream(npp, answered.c_str(), NPRES_NETWORK_ERR);
        EXPECT_EQ(w.join(), "(null)"); // the clock stood still: no time-out
        EXPECT_TRUE(fakeLogHas(run.browser, {"answered", answered.c_str(), url.c_str()}));
    }
    EXPECT_TRUE(frame.loads.empty());
}

TEST_F(Queue, ARefusedRequestWakesItsWaiter) {
    run.browser.getUrlResult = NPERR_INVALID_URL;
    Worker w(PluginRun::record(npp), "http://h/refused.wrl");
    tickUntilSent(1);
    EXPECT_EQ(w.join(), "(null)");
    EXPECT_TRUE(fakeLogHas(run.browser, {"http://h/refused.wrl", "refused", "NPERR_INVALID_URL"}));
}

TEST_F(Queue, AnUnansweredFetchTimesOutWithALogLine) {
    Worker w(PluginRun::record(npp), "http://h/silent.wrl");
    tickUntilSent(1);
    ASSERT_EQ(qePluginOpenURL("later.wrl"), 0);
    fakeNow += QE_URL_TIMEOUT_MS - 1;
    tick();
    EXPECT_EQ(run.browser.getUrlCount(), 1u); // still waiting for the file
    // The browser starts the stream: the silence starts again.
    NPStream stream{};
    stream.url = "http://h/silent.wrl";
    uint16_t stype = 0;
    run.table.newstream(npp, nullptr, &stream, 0, &stype);
    fakeNow += QE_URL_TIMEOUT_MS - 1;
    tick();
    EXPECT_EQ(run.browser.getUrlCount(), 1u);
    EXPECT_FALSE(w.done);
    fakeNow += 1;
    tick();
    EXPECT_EQ(w.join(), "(null)");
    EXPECT_TRUE(fakeLogHas(run.browser, {"http://h/silent.wrl", "no answer", "60 s"}));
    EXPECT_EQ(lastUrl(), "later.wrl");
}

TEST_F(Queue, ADestroyedInstanceLeavesNoRequestAndNoWaiterBehind) {
    NPP other = run.newInstance();
    QeInstance *inst = PluginRun::record(other);
    Worker w(inst, "http://h/orphan.wrl");
    tickUntilSent(1);
    qeSelectInstance(inst);
    ASSERT_EQ(qePluginOpenURL("never.wrl"), 0);
    run.destroy(other);
    EXPECT_EQ(w.join(), "(null)");
    tick();
    EXPECT_EQ(run.browser.getUrlCount(), 1u);
    // The instance's pending fetch is gone too: the queue serves the others.
    qeSelectInstance(PluginRun::record(npp));
    ASSERT_EQ(qePluginOpenURL("mine.wrl"), 0);
    tick();
    EXPECT_EQ(lastUrl(), "mine.wrl");
}

TEST_F(Queue, RequestsOfUnknownInstancesOrKindsAreRefused) {
    EXPECT_EQ(qePluginAddUrlRequest(QE_URL_FETCH, nullptr), -1);
    EXPECT_EQ(qePluginAddUrlRequest(3, "x.wrl"), -1);
    QeInstance stranger{};
    qeSelectInstance(&stranger);
    EXPECT_EQ(qePluginAddUrlRequest(QE_URL_OPEN, "x.wrl"), -1);
    tick();
    EXPECT_EQ(run.browser.getUrlCount(), 0u);
}

} // namespace
