// Tests of the scheduler: one worker at a time, the turn passed on by waits,
// files handed to the worker that waits for them, loaders one after another,
// and killing an instance while its workers run.
#include "instance.h"
#include "jfthread.h"
#include "qealloc.h"
#include "qethread.h"
#include "pfparse_fake.h"
#include "scheduler_fake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <string>
#include <thread>

namespace {

struct Scheduler : ::testing::Test {
    SchedulerRun run{qeTestJavaWorkers};
};

std::atomic<int> running{0};    // workers inside their watched section
std::atomic<int> mostAtOnce{0}; // the most ever seen inside it together
std::atomic<int> laps{0};       // watched sections completed
std::atomic<int> ended{0};      // workers that finished their function

// Runs 25 watched sections, giving the turn up after each.
void overlapping(QeInstance *) {
    for (int i = 0; i < 25; ++i) {
        int now = ++running;
        int most = mostAtOnce;
        while (now > most && !mostAtOnce.compare_exchange_weak(most, now)) {
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200)); // room for another to enter
        --running;
        ++laps;
        if (qeThreadWait(qeThreadSelf(), QE_THREAD_RUNNABLE, 0) != 0) break;
    }
    ++ended;
}

TEST_F(Scheduler, AtMostOneWorkerRunsAtATime) {
    running = mostAtOnce = laps = ended = 0;
    QeInstance *a = run.newInstance(), *b = run.newInstance();
    for (QeInstance *inst : {a, b, a, b})
        ASSERT_NE(qeCreateThread(overlapping, inst, QE_THREAD_PLAIN), nullptr);
    ASSERT_TRUE(within5s([] { return ended == 4; }));
    EXPECT_EQ(laps, 100);
    EXPECT_EQ(mostAtOnce, 1);
    ASSERT_TRUE(within5s([] { return qeThreadCount() == 0; }));
}

std::atomic<bool> secondRan{false};
void spinUntilSecondRan(QeInstance *) {
    while (!secondRan)
        if (qeThreadWait(qeThreadSelf(), QE_THREAD_RUNNABLE, 0) != 0) return;
    ++ended;
}
void second(QeInstance *) {
    secondRan = true;
    ++ended;
}

TEST_F(Scheduler, AWaitPassesTheTurnToTheNextRunnableWorker) {
    ended = 0;
    secondRan = false;
    QeInstance *inst = run.newInstance();
    ASSERT_NE(qeCreateThread(spinUntilSecondRan, inst, QE_THREAD_PLAIN), nullptr);
    ASSERT_NE(qeCreateThread(second, inst, QE_THREAD_PLAIN), nullptr);
    EXPECT_TRUE(within5s([] { return ended == 2; }));
}

// What a worker that waits for a file got, by instance.
std::string fetched[3];
void fetchA(QeInstance *) {
    char *file = qeThreadWaitUrlFile("http://h/a.wrl");
    fetched[0] = file ? file : "(null)";
    qeFree(file);
}

TEST_F(Scheduler, AFileGoesToTheWorkerWaitingForItsUrlOnly) {
    fetched[0] = "";
    QeInstance *inst = run.newInstance();
    QeThread *worker = qeCreateThread(fetchA, inst, QE_THREAD_PLAIN);
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(within5s([&] { return qeThreadStateOf(worker) == QE_THREAD_WAIT_FILE; }));
    EXPECT_EQ(qeThreadPostUrlFile("http://h/nobody.wrl", "/tmp/x"), -1);
    EXPECT_EQ(qeThreadPostUrlFile("http://h/a.wrl#x", "/tmp/x"), -1); // exact URLs only
    EXPECT_EQ(qeThreadStateOf(worker), QE_THREAD_WAIT_FILE);
    EXPECT_EQ(qeThreadPostUrlFile("http://h/a.wrl", "/tmp/a.wrl"), 0);
    ASSERT_TRUE(within5s([] { return !fetched[0].empty(); }));
    EXPECT_EQ(fetched[0], "/tmp/a.wrl");
    EXPECT_EQ(qeThreadPostUrlFile("http://h/a.wrl", "/tmp/a.wrl"), -1); // nobody waits now
}

// A worker that expects its file before asking for it gets a file delivered
// at once, before it waits.
void expectThenWait(QeInstance *) {
    qeThreadExpectUrlFile("http://h/early.wrl");
    EXPECT_EQ(qeThreadPostUrlFile("http://h/early.wrl", "/tmp/early"), 0);
    char *file = qeThreadWaitUrlFile("http://h/early.wrl");
    fetched[1] = file ? file : "(null)";
    qeFree(file);
    EXPECT_EQ(qeThreadWaitUrlFile(nullptr), nullptr);
}

TEST_F(Scheduler, AFilePostedBeforeTheWaitIsKept) {
    fetched[1] = "";
    QeInstance *inst = run.newInstance();
    ASSERT_NE(qeCreateThread(expectThenWait, inst, QE_THREAD_PLAIN), nullptr);
    ASSERT_TRUE(within5s([] { return !fetched[1].empty(); }));
    EXPECT_EQ(fetched[1], "/tmp/early");
    EXPECT_EQ(qeThreadWaitUrlFile("http://h/x.wrl"), nullptr); // no record: no wait
}

std::atomic<int> order{0};
std::atomic<int> firstDone{0}, secondStarted{0}; // the order step of each event

void firstLoader(QeInstance *) {
    if (qeThreadWaitExclusive() != 0) return;
    char *file = qeThreadWaitUrlFile("http://h/first.wrl"); // still holds exclusive use
    qeFree(file);
    firstDone = ++order;
    qeThreadDoneExclusive(1);
    qeThreadExit();
}

void secondLoader(QeInstance *) {
    if (qeThreadWaitExclusive() != 0) return;
    secondStarted = ++order;
    qeThreadDoneExclusive(1);
    qeThreadExit();
}

TEST_F(Scheduler, ASecondLoaderWaitsInState3UntilTheFirstIsDone) {
    order = firstDone = secondStarted = 0;
    QeInstance *a = run.newInstance(), *b = run.newInstance();
    QeThread *first = qeCreateThread(firstLoader, a, QE_THREAD_LOADER);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(within5s([&] { return qeThreadStateOf(first) == QE_THREAD_WAIT_FILE; }));
    EXPECT_EQ(qeJFisJavaThread(first->javaThread), run.java ? 1 : 0);
    QeThread *second = qeCreateThread(secondLoader, b, QE_THREAD_LOADER);
    ASSERT_NE(second, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(qeThreadStateOf(second), QE_THREAD_WAIT_EXCLUSIVE);
    EXPECT_EQ(secondStarted, 0);
    ASSERT_EQ(qeThreadPostUrlFile("http://h/first.wrl", "/tmp/first"), 0);
    ASSERT_TRUE(within5s([] { return secondStarted != 0; }));
    EXPECT_LT(firstDone, secondStarted);
}

// Borrows the loader kind while a loader holds exclusive use.
std::atomic<int> borrowed{0};
void borrower(QeInstance *) {
    int kind = -1, state = -1;
    if (qeThreadBeginExclusive(&kind, &state) != 0) return;
    borrowed = ++order;
    EXPECT_EQ(qeThreadKind(), QE_THREAD_LOADER);
    qeThreadEndExclusive(kind, state);
    EXPECT_EQ(qeThreadKind(), QE_THREAD_TASK);
}

TEST_F(Scheduler, ABorrowedExclusiveSectionWaitsForTheLoader) {
    order = firstDone = borrowed = 0;
    QeInstance *a = run.newInstance(), *b = run.newInstance();
    QeThread *loader = qeCreateThread(firstLoader, a, QE_THREAD_LOADER);
    ASSERT_TRUE(within5s([&] { return qeThreadStateOf(loader) == QE_THREAD_WAIT_FILE; }));
    QeThread *task = qeCreateThread(borrower, b, QE_THREAD_TASK);
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(within5s([&] { return qeThreadStateOf(task) == QE_THREAD_WAIT_EXCLUSIVE; }));
    EXPECT_EQ(borrowed, 0);
    ASSERT_EQ(qeThreadPostUrlFile("http://h/first.wrl", nullptr), 0);
    ASSERT_TRUE(within5s([] { return borrowed != 0; }));
    EXPECT_LT(firstDone, borrowed);
}

// A read of a world file from the browser thread, which takes no turn, goes
// ahead at once beside a loader that holds exclusive use; a worker's read
// waits for that loader as any borrowed section does.
TEST_F(Scheduler, TheBrowserThreadReadsBesideTheLoader) {
    order = firstDone = 0;
    QeInstance *a = run.newInstance();
    QeThread *loader = qeCreateThread(firstLoader, a, QE_THREAD_LOADER);
    ASSERT_TRUE(within5s([&] { return qeThreadStateOf(loader) == QE_THREAD_WAIT_FILE; }));
    int kind = 0, state = 0;
    EXPECT_EQ(qeThreadBeginReadExclusive(&kind, &state), 0);
    EXPECT_EQ(kind, -1);
    qeThreadEndReadExclusive(kind, state);
    EXPECT_EQ(qeThreadStateOf(loader), QE_THREAD_WAIT_FILE);
    EXPECT_EQ(firstDone, 0);
    ASSERT_EQ(qeThreadPostUrlFile("http://h/first.wrl", nullptr), 0);
    ASSERT_TRUE(within5s([] { return firstDone != 0; }));
}

// A worker that goes on touching its instance until it is killed.
void busyWithInstance(QeInstance *inst) {
    for (int i = 0;; ++i) {
        inst->workFile[i % 16] = 'x';
        if (qeThreadWait(qeThreadSelf(), QE_THREAD_RUNNABLE, 0) != 0) break;
    }
    inst->workFile[0] = 'y'; // the record is still there on the way out
}

void waitsForever(QeInstance *inst) {
    char *file = qeThreadWaitUrlFile("http://h/never.wrl");
    EXPECT_EQ(file, nullptr);
    inst->workFile[1] = 'z';
}

TEST_F(Scheduler, KillingAnInstanceEndsAndJoinsItsWorkersBeforeItsRecordGoes) {
    QeInstance *doomed = run.newInstance();
    QeInstance *other = run.newInstance();
    for (auto fn : {busyWithInstance, waitsForever, busyWithInstance})
        ASSERT_NE(qeCreateThread(fn, doomed, QE_THREAD_PLAIN), nullptr);
    ASSERT_NE(qeCreateThread(waitsForever, other, QE_THREAD_PLAIN), nullptr);
    ASSERT_TRUE(within5s([] { return qeThreadCount() == 4; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The record is freed right after: the sanitizer sees any later touch.
    EXPECT_EQ(run.destroy(doomed), 0);
    EXPECT_EQ(qeThreadCount(), 1); // the other instance's worker
    EXPECT_EQ(qeCreateThread(busyWithInstance, other, QE_THREAD_PLAIN) != nullptr, true);
    EXPECT_EQ(run.destroy(other), 0);
    EXPECT_EQ(qeThreadCount(), 0);
    EXPECT_EQ(qeJFthreadCount(), 0);
}

TEST_F(Scheduler, AKilledInstanceStartsNoNewWorker) {
    QeInstance *inst = run.newInstance();
    EXPECT_EQ(qeKillInstanceThreads(inst), 0); // none ran: nothing to wait for
    EXPECT_EQ(qeCreateThread(busyWithInstance, inst, QE_THREAD_PLAIN), nullptr);
    qeUnregisterInstance(inst);
    ASSERT_EQ(qeRegisterInstance(inst), 0); // a new life at the same address
    EXPECT_NE(qeCreateThread(second, inst, QE_THREAD_PLAIN), nullptr);
}

TEST_F(Scheduler, InstancesAreRegisteredOnceAndKnowTheirThreads) {
    QeInstance *a = run.newInstance();
    QeInstance *b = run.newInstance();
    EXPECT_EQ(qeInstanceCount(), 2);
    EXPECT_EQ(qeRegisterInstance(a), -1);
    EXPECT_EQ(qeRegisterInstance(nullptr), -1);
    EXPECT_EQ(qeNextInstance(nullptr), b);
    EXPECT_EQ(qeNextInstance(b), a);
    EXPECT_EQ(qeNextInstance(a), nullptr);
    QeInstance stranger{};
    EXPECT_EQ(qeUnregisterInstance(&stranger), -1);
    EXPECT_EQ(qeIsRegisteredInstance(&stranger), 0);
    // The browser thread counts as every instance's own thread.
    EXPECT_EQ(qeThreadIsInstanceThread(a, qeCurrentThreadId()), 1);
    EXPECT_EQ(qeThreadIsInstanceThread(&stranger, qeCurrentThreadId()), 0);
    EXPECT_EQ(qeGetInstanceThreadId(a, 2), 0);
    qeThreadSelectInstance(a);
    EXPECT_EQ(qeThreadCurrentInstance(), a);
    EXPECT_EQ(qeThreadKind(), 0);
}

} // namespace

namespace {

// A worker whose standard container found no memory.
void outOfMemory(QeInstance *) {
    throw std::bad_alloc();
}

// The worker's work ends as with any out-of-memory failure; the program, the
// turn and the other workers go on.
TEST_F(Scheduler, AWorkerThatRunsOutOfMemoryEndsAndTheOthersGoOn) {
    ended = 0;
    QeInstance *inst = run.newInstance();
    ASSERT_NE(qeCreateThread(outOfMemory, inst, QE_THREAD_PLAIN), nullptr);
    ASSERT_NE(qeCreateThread([](QeInstance *) { ++ended; }, inst, QE_THREAD_PLAIN), nullptr);
    ASSERT_TRUE(within5s([] { return ended == 1 && qeThreadCount() == 0; }));
}

// Only the thread that took the render lock holds it, and only until it lets go.
TEST_F(Scheduler, TheRenderLockKnowsItsHolder) {
    EXPECT_EQ(qeHoldsRenderLock(), 0);
    qeLockRender();
    EXPECT_EQ(qeHoldsRenderLock(), 1);
    int elsewhere = -1;
    std::thread([&] { elsewhere = qeHoldsRenderLock(); }).join();
    EXPECT_EQ(elsewhere, 0);
    qeUnlockRender();
    EXPECT_EQ(qeHoldsRenderLock(), 0);
}

} // namespace

// ---- reads of world files on several threads ----

namespace {

std::atomic<int> readsDone{0};  // reads that ended, in order: which ended when
std::atomic<int> loaderDone{0}; // when the loader gave up exclusive use
std::atomic<int> workerRead{0}; // when the worker's read ended
QeUrlHash *workerFile = nullptr; // what the worker reads
QeObj *workerFirst = nullptr;    // the first object its read added
std::atomic<bool> workerMayEnd{false}; // keeps the worker's record for the test to see

// A load that holds exclusive use while it waits for a download.
void loaderPaused(QeInstance *) {
    if (qeThreadWaitExclusive() != 0) return;
    qeFree(qeThreadWaitUrlFile("http://h/inline.wrl"));
    loaderDone = ++readsDone;
    qeThreadDoneExclusive(1);
    qeThreadExit();
}

// A script's or a shared object's read on a worker of its own.
void workerReads(QeInstance *) {
    qePFaddToWorldVRML(workerFile, &workerFirst);
    workerRead = ++readsDone;
    while (!workerMayEnd)
        if (qeThreadWait(qeThreadSelf(), QE_THREAD_RUNNABLE, 0) != 0) return;
}

// With the reader's exclusive section filled as the plug-in fills it, a
// worker's read waits while a load that holds the reader is paused for a
// download, and reads when the load is done; the browser thread, which takes
// no turn, reads at once meanwhile.
TEST_F(Scheduler, AWorkersReadWaitsForAPausedLoad) {
    ParseWorld w;
    VpParseSeams seams = qePFgetParseSeams();
    seams.beginExclusive = qeThreadBeginReadExclusive;
    seams.endExclusive = qeThreadEndReadExclusive;
    qePFsetParseSeams(&seams);
    w.write("two.wrl", "#VRML V2.0 utf8\nTransform {} PointLight {}\n");
    workerFile = w.entry("two.wrl");
    readsDone = loaderDone = workerRead = 0;
    workerFirst = nullptr;
    workerMayEnd = false;
    QeInstance *inst = run.newInstance();
    QeThread *loader = qeCreateThread(loaderPaused, inst, QE_THREAD_LOADER);
    ASSERT_TRUE(within5s([&] { return qeThreadStateOf(loader) == QE_THREAD_WAIT_FILE; }));
    QeThread *worker = qeCreateThread(workerReads, inst, QE_THREAD_PLAIN);
    ASSERT_TRUE(within5s(
        [&] { return workerRead != 0 || qeThreadStateOf(worker) == QE_THREAD_WAIT_EXCLUSIVE; }));
    EXPECT_EQ(workerRead, 0) << "the worker read in the middle of the load";

    QeObj *first = nullptr;
    EXPECT_EQ(qePFaddToWorldVRML(w.entry("two.wrl"), &first), 0) << "the browser thread reads";
    EXPECT_NE(first, nullptr);

    ASSERT_EQ(qeThreadPostUrlFile("http://h/inline.wrl", nullptr), 0);
    ASSERT_TRUE(within5s([] { return workerRead != 0; }));
    EXPECT_LT(loaderDone, workerRead);
    ASSERT_NE(workerFirst, nullptr);
    EXPECT_EQ(w.tops().size(), 4u);
    EXPECT_TRUE(w.stacksEmpty());
    workerMayEnd = true;
    ASSERT_TRUE(within5s([] { return qeThreadCount() == 0; }));
}

} // namespace
