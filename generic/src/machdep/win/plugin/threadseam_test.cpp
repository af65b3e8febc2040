// Tests of the worker-thread services: registered instances, the calling
// thread's instance, and waiting for a downloaded file.
#include "instance.h"
#include "qealloc.h"
#include "threadseam.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

namespace {

// Runs registration, instance selection and URL waits against process-wide state, with real worker
// threads. Tests start with a and b registered and end with both unregistered and nothing
// selected, because that state outlives the fixture. Workers run waitInWorker, which reports
// through a promise once its wait is on record, so a test posts or kills only after that. Tests
// that bind their own thread unbind it again, since the binding belongs to the thread and TearDown
// doesn't clear it.
struct Threads : ::testing::Test {
    QeInstance a{}, b{};
    void SetUp() override {
        ASSERT_EQ(qeRegisterInstance(&a), 0);
        ASSERT_EQ(qeRegisterInstance(&b), 0);
    }
    void TearDown() override {
        // The result is ignored: a test may already have unregistered a, which gives -1 here.
        qeUnregisterInstance(&a);
        qeUnregisterInstance(&b);
        qeThreadSelectInstance(nullptr);
    }
};

// Runs a worker of inst that expects url, reports that it expects, then waits.
std::string waitInWorker(QeInstance *inst, const char *url, std::promise<void> *expecting) {
    qeThreadBindInstance(inst, 2);
    if (qeThreadExpectUrlFile(url) != 0) {
        // Fulfilled on refusal too, so a test blocked on the future goes on instead of hanging.
        expecting->set_value();
        return "(refused)";
    }
    expecting->set_value();
    char *file = qeThreadWaitUrlFile(url);
    // A std::string can't be built from null, so failure becomes a text the tests can compare.
    std::string s = file ? file : "(null)";
    qeFree(file);
    return s;
}

TEST_F(Threads, RegistrationIsCountedAndChecked) {
    EXPECT_EQ(qeInstanceCount(), 2);
    EXPECT_EQ(qeRegisterInstance(&a), -1);
    EXPECT_EQ(qeRegisterInstance(nullptr), -1);
    EXPECT_EQ(qeUnregisterInstance(&a), 0);
    EXPECT_EQ(qeUnregisterInstance(&a), -1);
    EXPECT_EQ(qeIsRegisteredInstance(&a), 0);
    EXPECT_EQ(qeIsRegisteredInstance(&b), 1);
    EXPECT_EQ(qeInstanceCount(), 1);
}

TEST_F(Threads, AWorkerKeepsItsInstanceWhateverTheBrowserSelects) {
    qeThreadSelectInstance(&a);
    std::thread([this] {
        EXPECT_EQ(qeThreadCurrentInstance(), &a); // unbound: the selection
        qeThreadBindInstance(&b, 1);
        // Selecting a again after the binding shows that the binding wins over even a later
        // selection.
        qeThreadSelectInstance(&a);
        EXPECT_EQ(qeThreadCurrentInstance(), &b);
        EXPECT_EQ(qeThreadKind(), 1);
    }).join();
    EXPECT_EQ(qeThreadCurrentInstance(), &a);
    EXPECT_EQ(qeThreadKind(), 0);
}

TEST_F(Threads, APostedFileReachesTheThreadExpectingItsUrl) {
    std::promise<void> expecting;
    // The async policy forces a thread of its own; a deferred call would run only at get(), and
    // the wait for the promise below would never end.
    auto result = std::async(std::launch::async, waitInWorker, &a, "http://h/x.wrl", &expecting);
    expecting.get_future().wait();
    EXPECT_EQ(qeThreadPostUrlFile("http://h/other.wrl", "/tmp/other"), -1);
    EXPECT_EQ(qeThreadPostUrlFile("http://h/x.wrl", "/tmp/x.wrl"), 0);
    EXPECT_EQ(result.get(), "/tmp/x.wrl");
    EXPECT_EQ(qeThreadPostUrlFile("http://h/x.wrl", "/tmp/x.wrl"), -1); // nobody waits now
}

TEST_F(Threads, APostBeforeTheWaitIsKept) {
    qeThreadBindInstance(&a, 2);
    ASSERT_EQ(qeThreadExpectUrlFile("http://h/early.wrl"), 0);
    // The null file still ends the wait as delivered, so the wait below finds its condition
    // already true and returns null without blocking.
    EXPECT_EQ(qeThreadPostUrlFile("http://h/early.wrl", nullptr), 0); // a failure
    EXPECT_EQ(qeThreadWaitUrlFile("http://h/early.wrl"), nullptr);
    EXPECT_EQ(qeThreadWaitUrlFile("http://h/never-expected.wrl"), nullptr); // returns at once
    qeThreadBindInstance(nullptr, 0);
}

TEST_F(Threads, KillingAnInstanceEndsItsWaitsAndRefusesNewOnes) {
    std::promise<void> expectingA, expectingB;
    auto resultA = std::async(std::launch::async, waitInWorker, &a, "http://h/a.wrl", &expectingA);
    auto resultB = std::async(std::launch::async, waitInWorker, &b, "http://h/b.wrl", &expectingB);
    expectingA.get_future().wait();
    expectingB.get_future().wait();
    // This wakes both workers, but b's wait is still expecting, so that worker goes back to sleep.
    qeKillInstanceThreads(&a);
    EXPECT_EQ(resultA.get(), "(null)");
    std::promise<void> again;
    // Killing also marked a, and the mark lasts while a stays registered, so expecting fails
    // before any wait is recorded.
    EXPECT_EQ(std::async(std::launch::async, waitInWorker, &a, "http://h/a.wrl", &again).get(),
              "(refused)");
    EXPECT_EQ(qeThreadPostUrlFile("http://h/b.wrl", "/tmp/b.wrl"), 0); // b is untouched
    EXPECT_EQ(resultB.get(), "/tmp/b.wrl");
    // A new instance at the same address starts afresh.
    qeUnregisterInstance(&a);
    ASSERT_EQ(qeRegisterInstance(&a), 0);
    qeThreadBindInstance(&a, 2);
    EXPECT_EQ(qeThreadExpectUrlFile("http://h/a.wrl"), 0);
    // Waits are kept by thread, so this one would otherwise stay listed after the test.
    qeThreadForgetUrlFile();
    qeThreadBindInstance(nullptr, 0);
}

TEST_F(Threads, UnregisteredInstancesCannotWait) {
    QeInstance stranger{};
    qeThreadBindInstance(&stranger, 2);
    EXPECT_EQ(qeThreadExpectUrlFile("http://h/x.wrl"), -1);
    qeThreadBindInstance(nullptr, 0);
    // Without binding or selection there is no current instance at all, the other way to be
    // refused.
    qeThreadSelectInstance(nullptr);
    EXPECT_EQ(qeThreadExpectUrlFile("http://h/x.wrl"), -1);
}

} // namespace
