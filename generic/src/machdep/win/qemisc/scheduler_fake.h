// scheduler_fake.h: a running scheduler for tests: the program-wide start-up
// with the scheduler as the front end's instance service, instances made and
// registered on request, and at the end every instance's threads killed and
// joined and the records freed. The workers are Java threads when the tests
// are built for Java (QE_TEST_WITH_JAVA), native ones otherwise.
#pragma once

#include <chrono>
#include <thread>
#include <vector>

struct QeInstance;

struct SchedulerRun {
    std::vector<QeInstance *> instances; // made by newInstance, freed at the end
    bool java = false;                   // the workers are Java threads

    // java: start the Java virtual machine (once per process) and use it.
    explicit SchedulerRun(bool java);
    ~SchedulerRun();
    // A zeroed, registered instance.
    QeInstance *newInstance();
    // Kills, joins and frees one instance now; the result of the kill.
    int destroy(QeInstance *inst);
};

// Polls done every millisecond for at most five seconds; its last answer.
template <class Pred> bool within5s(Pred done) {
    for (int i = 0; i < 5000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

// The kind of worker the test program was built for.
#ifdef QE_TEST_WITH_JAVA
constexpr bool qeTestJavaWorkers = true;
#else
constexpr bool qeTestJavaWorkers = false;
#endif
