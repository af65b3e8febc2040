// jfthread.cpp: making, starting, resuming and joining worker threads, on the
// Java virtual machine or natively.
//
// Ownership: a thread record belongs to the bridge's list from its creation
// until it is joined. The start handle is taken exactly once, by the new
// thread when it arrives or by its creator when it gives the thread up; the
// one that takes it decides, so a thread that comes too late never touches a
// record its creator has freed.
#include "jfthread.h"

#include "instance.h"
#include "jfclasses.h"
#include "jfhandle.h"
#include "message.h"
#include "qeclock.h"
#include "qejf.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

struct QeJFThread {
    void (*func)(QeInstance *); // what the thread runs
    QeInstance *instance;       // its argument, and whose peer made the thread
    int kind;                   // 1 loader, 2 task thread, 0 other
    int32_t handle;             // start handle: names this record to the new thread
    int32_t argHandle;          // handle of the argument, for Java's "arg"
    jref javaThread;            // the NpqetzThread object (global reference), null for native
    std::thread native;         // the native thread, when there is no Java runtime
    bool published;             // the thread has registered itself
    bool failed;                // it registered, but will not run (its argument was wrong)
    int osId;                   // its operating-system id, once published
    bool resumed;               // a resume the native thread has not yet taken
    bool finished;              // its function has returned
};

namespace {

std::mutex lock;                   // guards the list and every record's flags
std::condition_variable changed;   // a record was published, resumed or finished
std::vector<QeJFThread *> threads; // every record not yet joined
std::mutex peerLock;               // one peer per instance, even when two threads create
std::mutex reapLock;               // one joiner at a time

int startNativeDefault(QeJFThread *t, int32_t handle) {
    try {
        t->native = std::thread(qeJFrunNativeThread, handle);
    } catch (const std::system_error &) {
        return -1;
    }
    return 0;
}

int (*nativeSpawn)(QeJFThread *, int32_t) = startNativeDefault; // set by tests only

int currentOsId() {
    return static_cast<int>(syscall(SYS_gettid));
}

void forget(QeJFThread *t) {
    std::lock_guard<std::mutex> hold(lock);
    threads.erase(std::remove(threads.begin(), threads.end(), t), threads.end());
}

// The instance's peer, made on first need; null without one.
jref peerOf(JRIEnv *env, QeInstance *inst) {
    std::lock_guard<std::mutex> hold(peerLock);
    if (inst->javaPeer) return inst->javaPeer;
    jref clazz = use_dazu_diri_Npqetz(env);
    if (!clazz) return nullptr;
    jref peer = qeJFnewObject0(env, nullptr, clazz);
    if (!peer) return nullptr;
    inst->javaPeer = jriCall<JRI_NewGlobalRef>(env, peer);
    return inst->javaPeer;
}

bool startJava(JRIEnv *env, QeJFThread *t) {
    QeJFLocalFrame frame(env);
    jref peer = peerOf(env, t->instance);
    if (!peer || !use_dazu_diri_NpqetzThread(env)) return false;
    t->argHandle = qeJFnewHandle(t->instance, QE_JF_HANDLE_ARGUMENT);
    if (!t->argHandle) return false;
    auto object = reinterpret_cast<jref>(qeJFcallMethod3(
        env, peer, "newThread", "(III)Ldazu/diri/NpqetzThread;", t->kind, t->handle, t->argHandle));
    if (!object) return false;
    t->javaThread = jriCall<JRI_NewGlobalRef>(env, object);
    return t->javaThread && qeJFstartThread(env, t->javaThread) == 1;
}

// Takes the record back from a thread that did not come; false when the thread
// took it first (it is on its way and will register).
bool giveUp(QeJFThread *t) {
    if (!qeJFtakeHandle(t->handle, QE_JF_HANDLE_THREAD)) return false;
    qeJFdropHandle(t->argHandle);
    forget(t);
    JRIEnv *env = qeJFgetEnv();
    if (t->javaThread && env) jriCall<JRI_DeleteGlobalRef>(env, t->javaThread);
    if (t->native.joinable()) t->native.detach(); // it will find its handle stale
    delete t;
    return true;
}

// Waits for the thread to register; false when it was given up.
bool awaitRegistration(QeJFThread *t) {
    uint64_t start = qeClockMs();
    std::unique_lock<std::mutex> hold(lock);
    while (!t->published) {
        if (qeClockMs() - start >= QE_JF_START_TIMEOUT_MS) {
            hold.unlock();
            if (giveUp(t)) return false;
            hold.lock();
            // Taken by the thread just now: it registers in a moment.
            changed.wait(hold, [t] { return t->published; });
            break;
        }
        changed.wait_for(hold, std::chrono::milliseconds(10));
    }
    return !t->failed;
}

// The new thread's side of the hand-over: the record its handle names, or null
// when its creator gave it up (or the handles don't match).
QeJFThread *arrive(int32_t handle, int32_t argHandle) {
    auto *t = static_cast<QeJFThread *>(qeJFtakeHandle(handle, QE_JF_HANDLE_THREAD));
    if (!t) {
        qeLogMessage("%s : thread handle %d is not known; the thread ends.", "nativeProc()",
                     handle);
        return nullptr;
    }
    if (argHandle) {
        void *arg = qeJFtakeHandle(argHandle, QE_JF_HANDLE_ARGUMENT);
        std::lock_guard<std::mutex> hold(lock);
        t->failed = arg != t->instance;
    }
    return t;
}

void publish(QeJFThread *t) {
    std::lock_guard<std::mutex> hold(lock);
    t->osId = currentOsId();
    t->published = true;
    t->finished = t->failed; // a failed thread ends here
    changed.notify_all();
}

void runAndFinish(QeJFThread *t) {
    t->func(t->instance);
    std::lock_guard<std::mutex> hold(lock);
    t->finished = true;
    changed.notify_all();
}

void join(JRIEnv *env, QeJFThread *t) {
    if (t->native.joinable()) t->native.join();
    if (t->javaThread && env) {
        QeJFLocalFrame frame(env);
        qeJFcallMethod0(env, t->javaThread, "join", "()V");
        jriCall<JRI_DeleteGlobalRef>(env, t->javaThread);
    }
    delete t;
}

// Takes every record for which pick holds out of the list. Caller holds the lock.
template <class Pick> std::vector<QeJFThread *> takeOut(Pick pick) {
    std::vector<QeJFThread *> out;
    for (QeJFThread *t : threads)
        if (pick(t)) out.push_back(t);
    for (QeJFThread *t : out)
        threads.erase(std::remove(threads.begin(), threads.end(), t), threads.end());
    return out;
}

void joinAll(const std::vector<QeJFThread *> &list) {
    JRIEnv *env = list.empty() ? nullptr : qeJFgetEnv();
    for (QeJFThread *t : list)
        join(env, t);
}

} // namespace

QeJFThread *qeJFcreateThread(void (*func)(QeInstance *), QeInstance *instance, int *idOut,
                             int kind) {
    if (idOut) *idOut = 0;
    if (!func || !instance) return nullptr;
    qeJFreapThreads(); // threads ended since the last creation need no record any more
    JRIEnv *env = qeJFgetEnv();
    auto *t =
        new QeJFThread{func, instance, kind, 0, 0, nullptr, {}, false, false, 0, false, false};
    t->handle = qeJFnewHandle(t, QE_JF_HANDLE_THREAD);
    if (!t->handle) {
        delete t;
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        threads.push_back(t);
    }
    bool started = env ? startJava(env, t) : nativeSpawn(t, t->handle) == 0;
    if (!started && giveUp(t)) {
        qeLogMessage("%s : can not start a %s thread.", "qeJFcreateThread()",
                     env ? "Java" : "native");
        return nullptr;
    }
    if (!awaitRegistration(t)) {
        qeLogMessage("%s : the new thread did not start within %d ms.", "qeJFcreateThread()",
                     QE_JF_START_TIMEOUT_MS);
        return nullptr;
    }
    if (idOut) *idOut = t->osId;
    return t;
}

void qeJFresumeThread(QeJFThread *t) {
    if (!t) return;
    if (t->javaThread) {
        JRIEnv *env = qeJFgetEnv();
        if (env) qeJFresumeThreadObject(env, t->javaThread);
        return;
    }
    std::lock_guard<std::mutex> hold(lock);
    t->resumed = true;
    changed.notify_all();
}

int qeJFisJavaThread(const QeJFThread *t) {
    return t && t->javaThread ? 1 : 0;
}

int qeJFwaitThreadsOf(QeInstance *instance, uint32_t timeoutMs) {
    uint64_t start = qeClockMs();
    auto mine = [instance](const QeJFThread *t) { return t->instance == instance; };
    {
        std::unique_lock<std::mutex> hold(lock);
        while (std::any_of(threads.begin(), threads.end(),
                           [&](const QeJFThread *t) { return mine(t) && !t->finished; })) {
            if (qeClockMs() - start >= timeoutMs) return -1;
            changed.wait_for(hold, std::chrono::milliseconds(10));
        }
    }
    // Taken once no other joiner is at work: threads of the instance that one
    // took out are joined by the time this one goes on.
    std::lock_guard<std::mutex> joining(reapLock);
    std::vector<QeJFThread *> ended;
    {
        std::lock_guard<std::mutex> hold(lock);
        ended = takeOut(mine);
    }
    joinAll(ended);
    return 0;
}

void qeJFreapThreads() {
    // A creator does not wait for another joiner: it may hold the scheduler's
    // turn, which the threads being joined need to end.
    std::unique_lock<std::mutex> joining(reapLock, std::try_to_lock);
    if (!joining.owns_lock()) return;
    std::vector<QeJFThread *> ended;
    {
        std::lock_guard<std::mutex> hold(lock);
        ended = takeOut([](const QeJFThread *t) { return t->finished; });
    }
    joinAll(ended);
}

int qeJFthreadCount() {
    std::lock_guard<std::mutex> hold(lock);
    return static_cast<int>(threads.size());
}

void qeJFreleaseInstance(QeInstance *instance) {
    std::lock_guard<std::mutex> hold(peerLock);
    if (!instance || !instance->javaPeer) return;
    JRIEnv *env = qeJFgetEnv();
    if (env) jriCall<JRI_DeleteGlobalRef>(env, instance->javaPeer);
    instance->javaPeer = nullptr;
}

int qeJFstartThread(JRIEnv *env, jref threadObject) {
    if (!env || !threadObject) return 0;
    QeJFLocalFrame frame(env);
    jref clazz = jriCall<JRI_GetObjectClass>(env, threadObject);
    JRIMethodID start = clazz ? jriCall<JRI_GetMethodID>(env, clazz, "start", "()V") : -1;
    if (start == -1) return 0;
    jriCall<JRI_CallMethod>(env, threadObject, start);
    // A thread the virtual machine could not start is a failure to report, not
    // a registration to wait for.
    if (!jriCall<JRI_ExceptionOccurred>(env)) return 1;
    jriCall<JRI_ExceptionDescribe>(env);
    jriCall<JRI_ExceptionClear>(env);
    return 0;
}

void qeJFsuspendThread(JRIEnv *env, jref threadObject) {
    qeJFcallMethod0(env, threadObject, "suspend", "()V");
}

void qeJFresumeThreadObject(JRIEnv *env, jref threadObject) {
    qeJFcallMethod0(env, threadObject, "resume", "()V");
}

void native_dazu_diri_NpqetzThread_nativeProc(JRIEnv *env, jref self) {
    const QeJFNpqetzThreadIds &ids = qeJFnpqetzThreadIds();
    int32_t handle = jriCall<JRI_GetFieldInt>(env, self, ids.func);
    int32_t argHandle = jriCall<JRI_GetFieldInt>(env, self, ids.arg);
    QeJFThread *t = arrive(handle, argHandle);
    if (!t) return;
    jriCall<JRI_SetFieldInt>(env, self, ids.nativeHandle, handle);
    jriCall<JRI_SetFieldInt>(env, self, ids.nativeId, currentOsId());
    bool failed = t->failed;
    publish(t);
    if (failed) return;
    qeJFsuspendThread(env, self);
    runAndFinish(t);
}

void qeJFsetNativeSpawn(int (*spawn)(QeJFThread *, int32_t)) {
    nativeSpawn = spawn ? spawn : startNativeDefault;
}

void qeJFrunNativeThread(int32_t handle) {
    QeJFThread *t = arrive(handle, 0);
    if (!t) return;
    publish(t);
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [t] { return t->resumed; });
        t->resumed = false;
    }
    runAndFinish(t);
}
