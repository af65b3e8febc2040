// scheduler_fake.cpp: the scheduler run of the tests.
#include "scheduler_fake.h"

#include "frontend.h"
#include "instance.h"
#include "jfthread.h"
#include "jvmtest_fake.h"
#include "qealloc.h"
#include "qesyncqueue.h"
#include "qetask.h"
#include "qethread.h"

#include <algorithm>

// Starts the program-wide scheduler for a test and takes it down again. The front end, with the
// scheduler's instance functions in it, is installed before the thread and queue-lock start-up,
// and cleared only after the instances are destroyed and the threads' global state is gone.
SchedulerRun::SchedulerRun(bool withJava) {
    java = withJava && qeTestStartJava();
    qeTestUseJava(java);
    QeFrontEnd fe{};
    fe.currentInstance = qeThreadCurrentInstance;
    fe.selectInstance = qeThreadSelectInstance;
    fe.threadKind = qeThreadKind;
    qeSetFrontEnd(&fe);
    qeThreadGlobalInit();
    qeCreateQueueLocks();
}

SchedulerRun::~SchedulerRun() {
    // The loop ends because destroy takes the pointer out of the vector even when it leaves the
    // record allocated.
    while (!instances.empty())
        destroy(instances.back());
    qeSetTaskWork(nullptr);
    qeSetSyncQueueServices(nullptr);
    qeThreadSelectInstance(nullptr);
    qeThreadGlobalTerm();
    qeSetFrontEnd(nullptr);
    qeTestUseJava(false);
}

QeInstance *SchedulerRun::newInstance() {
    auto *inst = qeNew<QeInstance>();
    qeRegisterInstance(inst);
    instances.push_back(inst);
    return inst;
}

int SchedulerRun::destroy(QeInstance *inst) {
    int killed = qeKillInstanceThreads(inst);
    qeJFreleaseInstance(inst);
    qeUnregisterInstance(inst);
    instances.erase(std::remove(instances.begin(), instances.end(), inst), instances.end());
    if (killed == 0) qeFree(inst); // a thread may still touch it otherwise
    return killed;
}
