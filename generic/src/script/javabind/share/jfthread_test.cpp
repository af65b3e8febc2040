// Tests of the thread bridge, on Java threads and on native ones: a function
// runs on a thread of its own once resumed, the thread's id comes back, the
// peer is made once per instance, and neither a late thread nor a handle
// Java makes up can run anything.
#include "instance.h"
#include "jfhandle.h"
#include "jfthread.h"
#include "jvmtest_fake.h"
#include "qealloc.h"
#include "qeclock.h"
#include "qejf.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

std::atomic<int> runs{0};                  // functions run
std::atomic<int> ranOn{0};                 // thread id of the last run
std::atomic<QeInstance *> ranFor{nullptr}; // argument of the last run
std::string ranInJava;                     // name of the Java thread of the last run

int osId() {
    return static_cast<int>(syscall(SYS_gettid));
}

void record(QeInstance *inst) {
    ranOn = osId();
    ranFor = inst;
    JRIEnv *env = qeJFgetEnv();
    JRIWord name = env ? qeJFcallStaticMethod4(env, "dazu/test/Probe", "currentThreadName",
                                               "()Ljava/lang/String;", 0, 0, 0, 0)
                       : 0;
    char *copy = qeJFgetStringCopy(env, reinterpret_cast<jref>(name));
    ranInJava = copy ? copy : "";
    qeFree(copy);
    ++runs;
}

void count(QeInstance *) {
    ++runs;
}

// Waits up to five seconds for done.
template <class Pred> bool within5s(Pred done) {
    for (int i = 0; i < 500 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

struct Bridge : ::testing::TestWithParam<bool> {
    QeInstance inst{};
    bool java() const { return GetParam(); }
    void SetUp() override {
        runs = 0;
        if (java()) {
            ASSERT_TRUE(qeTestStartJava());
        }
        qeTestUseJava(java());
    }
    void TearDown() override {
        EXPECT_EQ(qeJFwaitThreadsOf(&inst, 5000), 0);
        EXPECT_EQ(qeJFthreadCount(), 0);
        qeJFreleaseInstance(&inst);
        qeTestUseJava(false);
    }
};

TEST_P(Bridge, RunsTheFunctionOnItsOwnThreadOnceResumedAndReportsItsId) {
    int id = 0;
    QeJFThread *t = qeJFcreateThread(record, &inst, &id, QE_JF_THREAD_TASK);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(id, 0);
    EXPECT_NE(id, osId());
    EXPECT_EQ(qeJFisJavaThread(t), java() ? 1 : 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(runs, 0); // suspended until resumed
    qeJFresumeThread(t);
    ASSERT_EQ(qeJFwaitThreadsOf(&inst, 5000), 0);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ranOn, id);
    EXPECT_EQ(ranFor, &inst);
    EXPECT_EQ(ranInJava, java() ? "vereze-task" : "");
}

TEST_P(Bridge, TheSecondThreadOfAnInstanceReusesItsPeer) {
    int id = 0;
    QeJFThread *first = qeJFcreateThread(count, &inst, &id, 0);
    ASSERT_NE(first, nullptr);
    void *peer = inst.javaPeer;
    EXPECT_EQ(peer != nullptr, java());
    QeJFThread *second = qeJFcreateThread(count, &inst, &id, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(inst.javaPeer, peer);
    qeJFresumeThread(first);
    qeJFresumeThread(second);
    ASSERT_EQ(qeJFwaitThreadsOf(&inst, 5000), 0);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(qeJFcreateThread(count, nullptr, &id, 0), nullptr); // no instance, no thread
    EXPECT_EQ(id, 0);
}

TEST_P(Bridge, AThousandCyclesCompleteWithoutAHang) {
    int handles = qeJFhandleCount();
    for (int i = 0; i < 1000; ++i) {
        int id = 0;
        QeJFThread *t = qeJFcreateThread(count, &inst, &id, i % 3);
        ASSERT_NE(t, nullptr) << i;
        qeJFresumeThread(t);
        ASSERT_EQ(qeJFwaitThreadsOf(&inst, 5000), 0) << i;
    }
    EXPECT_EQ(runs, 1000);
    EXPECT_EQ(qeJFhandleCount(), handles);
}

int32_t parked = 0; // the start handle of a thread that was never started
int parkThread(QeJFThread *, int32_t handle) {
    parked = handle;
    return 0;
}
uint64_t fakeNow = 0;
uint64_t steppingClock() {
    return fakeNow += 1000;
}

TEST_P(Bridge, AThreadThatDoesNotComeInTimeIsGivenUpAndRunsNothingLater) {
    if (java()) GTEST_SKIP() << "a Java thread cannot be held back";
    TestLog log;
    qeJFsetNativeSpawn(parkThread);
    qeSetClockSource(steppingClock);
    int id = 5;
    EXPECT_EQ(qeJFcreateThread(count, &inst, &id, 0), nullptr);
    qeSetClockSource(nullptr);
    qeJFsetNativeSpawn(nullptr);
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(log.has("did not start within 10000 ms"));
    EXPECT_EQ(qeJFthreadCount(), 0);
    // It comes after all: its handle is stale, and it runs nothing.
    std::thread late(qeJFrunNativeThread, parked);
    late.join();
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(log.has("is not known"));
}

TEST_P(Bridge, AResumeBeforeTheSuspendIsNotLost) {
    if (!java()) GTEST_SKIP() << "the handshake of NpqetzThread";
    JRIEnv *env = qeJFgetEnv();
    jref local = qeJFnewObject2(env, "dazu/diri/NpqetzThread", nullptr, "(II)", 0, 0);
    ASSERT_NE(local, nullptr);
    jref t = jriCall<JRI_NewGlobalRef>(env, local);
    qeJFresumeThreadObject(env, t);
    std::atomic<bool> back{false};
    std::thread suspender([&] {
        qeJFsuspendThread(qeJFgetEnv(), t);
        back = true;
    });
    bool inTime = within5s([&] { return back.load(); });
    if (!inTime) qeJFresumeThreadObject(env, t); // let the thread go before failing
    suspender.join();
    EXPECT_TRUE(inTime);
    jriCall<JRI_DeleteGlobalRef>(env, t);
}

TEST_P(Bridge, AJavaThreadWithAMadeUpHandleEndsWithoutRunning) {
    if (!java()) GTEST_SKIP() << "handles come from Java";
    TestLog log;
    JRIEnv *env = qeJFgetEnv();
    int handles = qeJFhandleCount();
    jref t = qeJFnewObject2(env, "dazu/diri/NpqetzThread", nullptr, "(II)", 12345, 0);
    ASSERT_EQ(qeJFstartThread(env, t), 1);
    qeJFcallMethod0(env, t, "join", "()V");
    EXPECT_TRUE(log.has("thread handle 12345 is not known"));
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(qeJFhandleCount(), handles);
}

INSTANTIATE_TEST_SUITE_P(Threads, Bridge, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &p) {
                             return p.param ? "Java" : "Native";
                         });

} // namespace
