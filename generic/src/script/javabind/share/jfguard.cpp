// jfguard.cpp: installing the confinement of a world's classes, and the
// watcher over script calls.
#include "jfguard.h"

#include "frontend.h"
#include "qeclock.h"
#include "qejf.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

// One watched call (a record of the watcher's list and of its thread's stack).
struct Watch {
    jref thread;              // the Java thread making the call, a global reference
    jref loader;              // its script's class loader, a global reference; null for none
    uint64_t deadline;        // qeClockMs() at which the call has run too long
    uint64_t startedAt;       // qeClockMs() when the call began
    uint64_t pausedMs;        // time spent in pauses that have ended
    int threadId;             // the operating system's id of the calling thread
    bool stopAsked;           // the browser asked for the call's stop
    int64_t allocatedAtStart; // the thread's allocated bytes at the start, -1 when not counted
    uint64_t memoryBytes;     // the call's memory share, 0 for none
    int overrun;              // QeJFOverrun the watcher found, 0 while within bounds
    int stopsSent;            // stops sent to the thread for this call
    int paused;               // pauses in force
    uint64_t pausedAt;        // qeClockMs() when the first of them began
    Watch *outer;             // the call this one runs inside, null for none
    bool innermost;           // no call runs inside this one
    const QeInstance *owner;  // the instance whose thread makes the call, null for none
};

namespace {

const char *kSandbox = "dazu/diri/QeSandbox";
enum {
    CHECK_EVERY_MS = 20,     // how often calls in progress are checked
    ABSORB_MS = 100,         // how long a late stop is waited for
    DEFAULT_TIME_MS = 5000,  // a call's time bound
    DEFAULT_MEMORY_MB = 128, // a call's memory share
};

// The sandbox class and the members the guard calls, kept once installed.
struct SandboxGlue {
    jref sandbox;               // dazu/diri/QeSandbox, a global reference
    jref threadClass;           // java/lang/Thread, a global reference
    JRIMethodID currentThread;  // Thread.currentThread ()Ljava/lang/Thread;
    JRIMethodID allocatedBytes; // (Ljava/lang/Thread;)J
    JRIMethodID stop;           // (Ljava/lang/Thread;)V
    JRIMethodID stopThreadsOf;  // (Ldazu/diri/QeClassLoader;)V
    JRIMethodID absorbStop;     // (I)Z
    JRIMethodID kindOf;         // (Ljava/lang/Throwable;)I
};

std::mutex installLock;    // one installation at a time
SandboxGlue glue{};        // valid once holds is 1
std::atomic<int> holds{0}; // the confinement is in place

std::mutex boundsLock;        // the bounds set by a caller
bool boundsSet = false;       // qeJFsetScriptBounds gave bounds
QeJFScriptBounds setBounds{}; // those bounds

// The watched calls and the watcher. A process may end with the watcher
// waiting: what it waits on is never destroyed (a condition destroyed with
// a waiter would keep the exit waiting).
struct Watching {
    std::mutex lock;              // the calls and the watcher's state
    std::condition_variable wake; // the watcher waits on it
    std::vector<Watch *> active;  // calls in progress, of every thread
    uint64_t started = 0;         // calls started so far
    bool watcherIdle = false;     // the watcher waits for a call
    bool quit = false;            // the watcher is asked to end
    std::thread *watcher = nullptr; // checks the calls in progress; null while none runs
};
Watching &watching() {
    static auto *w = new Watching;
    return *w;
}
thread_local Watch *current = nullptr; // the calling thread's innermost call

uint64_t envNumber(const char *name, uint64_t fallback) {
    const char *v = std::getenv(name);
    if (!v || !*v) return fallback;
    char *end = nullptr;
    unsigned long long n = std::strtoull(v, &end, 10);
    return end && !*end && n > 0 ? n : fallback;
}

void clearPending(JRIEnv *env) {
    if (jriCall<JRI_ExceptionOccurred>(env)) jriCall<JRI_ExceptionClear>(env);
}

// ---- waking a thread from a blocking system call ----

// A stop is thrown into a thread where it runs Java; one blocked in the
// system (a read of a socket whose other end never answers) never gets
// there. This signal, whose handler does nothing and lets no call restart,
// ends such a call with EINTR: the thread is back in Java, where the stop
// waits for it. The Java runtime wakes its own blocked I/O with this same
// signal and a handler of the same kind.
int wakeSignal() {
    return SIGRTMAX - 2;
}
std::atomic<bool> wakeReady{false}; // a handler is in place: sending the signal is safe

void ignoreWake(int) {}

// Puts the handler in place, unless one is there already (the runtime's).
// Without a handler the signal would end the process: nothing is sent then.
void installWake() {
    struct sigaction now {};
    if (sigaction(wakeSignal(), nullptr, &now) != 0) return;
    const bool handled =
        (now.sa_flags & SA_SIGINFO) || (now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN);
    if (!handled) {
        struct sigaction ours {};
        ours.sa_handler = ignoreWake;
        sigemptyset(&ours.sa_mask);
        ours.sa_flags = 0; // no SA_RESTART: the blocked call returns
        if (sigaction(wakeSignal(), &ours, nullptr) != 0) return;
    }
    wakeReady = true;
}

// The calling thread's id, asked of the system once per thread: a call of a
// script is made per event.
int ownThreadId() {
    thread_local const int id = static_cast<int>(syscall(SYS_gettid));
    return id;
}

// Wakes the thread of the process with that id from a blocking call.
void wakeThread(long threadId) {
    if (threadId > 0 && wakeReady)
        syscall(SYS_tgkill, static_cast<long>(getpid()), threadId, wakeSignal());
}

// QeSandbox's natives: the calling thread's id, which a world's thread
// records when it opens a connection, and its waking when the thread is
// ended with its world.
int64_t nativeThreadId(void *, void *) {
    return ownThreadId();
}
void wakeNative(void *, void *, int64_t threadId) {
    wakeThread(static_cast<long>(threadId));
}
const JRINativeMethod sandboxNatives[] = {
    {"nativeThreadId", "()J", reinterpret_cast<void *>(nativeThreadId)},
    {"wake", "(J)V", reinterpret_cast<void *>(wakeNative)},
};

// The thread's allocated bytes (the calling thread's for null), -1 unknown.
int64_t allocatedBy(JRIEnv *env, jref thread) {
    JRIWord n = jriCall<JRI_CallStaticMethod>(env, glue.sandbox, glue.allocatedBytes, thread);
    clearPending(env);
    return static_cast<int64_t>(n);
}

// Checks the innermost calls against their bounds and stops those past them,
// again on every round while they go on (a script may catch a stop).
// Caller holds the watching lock.
void checkCalls(JRIEnv *env) {
    const uint64_t now = qeClockMs();
    for (Watch *w : watching().active) {
        if (!w->innermost || w->paused) continue;
        if (!w->overrun && w->stopAsked) w->overrun = QE_JF_STOPPED;
        if (!w->overrun && now >= w->deadline) w->overrun = QE_JF_PAST_TIME;
        if (!w->overrun && w->memoryBytes && w->allocatedAtStart >= 0) {
            int64_t bytes = allocatedBy(env, w->thread);
            if (bytes >= 0 && static_cast<uint64_t>(bytes - w->allocatedAtStart) > w->memoryBytes)
                w->overrun = QE_JF_PAST_MEMORY;
        }
        if (!w->overrun) continue;
        jriCall<JRI_CallStaticMethod>(env, glue.sandbox, glue.stop, w->thread);
        clearPending(env);
        if (w->loader) {
            jriCall<JRI_CallStaticMethod>(env, glue.sandbox, glue.stopThreadsOf, w->loader);
            clearPending(env);
        }
        // The thread cannot end while its call is watched: the id is its own.
        wakeThread(w->threadId);
        ++w->stopsSent;
    }
}

// The watcher: idle until a call starts, then a round every CHECK_EVERY_MS
// for as long as calls keep coming.
void watch() {
    JRIEnv *env = qeJFgetEnv();
    Watching &ws = watching();
    std::unique_lock<std::mutex> hold(ws.lock);
    uint64_t seen = ws.started;
    while (!ws.quit) {
        if (ws.active.empty() && seen == ws.started) {
            ws.watcherIdle = true;
            ws.wake.wait(hold, [&] { return ws.quit || ws.started != seen; });
            ws.watcherIdle = false;
            continue;
        }
        seen = ws.started;
        ws.wake.wait_for(hold, std::chrono::milliseconds(CHECK_EVERY_MS), [&] { return ws.quit; });
        if (ws.quit) continue;
        // A watcher that began while Java was not to be had (it went away
        // before the new thread ran) asks again, or no call would ever be
        // stopped; the lock is not held while the thread joins Java.
        if (!env) {
            hold.unlock();
            env = qeJFgetEnv();
            hold.lock();
            if (!env || ws.quit) continue;
        }
        QeJFLocalFrame frame(env);
        checkCalls(env);
    }
}

// Adds a call to the watched ones, starting the watcher when needed.
void enter(Watch *w) {
    Watching &ws = watching();
    std::lock_guard<std::mutex> hold(ws.lock);
    w->outer = current;
    if (w->outer) w->outer->innermost = false;
    current = w;
    ws.active.push_back(w);
    ++ws.started;
    if (!ws.watcher) {
        ws.quit = false;
        ws.watcher = new std::thread(watch);
    } else if (ws.watcherIdle) {
        ws.wake.notify_one();
    }
}

} // namespace

QeJFScriptBounds qeJFscriptBounds() {
    {
        std::lock_guard<std::mutex> hold(boundsLock);
        if (boundsSet) return setBounds;
    }
    static const QeJFScriptBounds fromEnvironment = {
        envNumber("QE_SCRIPT_TIME_MS", DEFAULT_TIME_MS),
        envNumber("QE_SCRIPT_MEMORY_MB", DEFAULT_MEMORY_MB) << 20};
    return fromEnvironment;
}

void qeJFsetScriptBounds(const QeJFScriptBounds *bounds) {
    std::lock_guard<std::mutex> hold(boundsLock);
    boundsSet = bounds != nullptr;
    if (bounds) setBounds = *bounds;
}

int qeJFinstallSandbox(JRIEnv *env) {
    std::lock_guard<std::mutex> hold(installLock);
    if (holds) return 0;
    if (!env) return -1;
    QeJFLocalFrame frame(env);
    jref sandbox = jriCall<JRI_FindClass>(env, kSandbox);
    jref thread = jriCall<JRI_FindClass>(env, "java/lang/Thread");
    clearPending(env);
    if (!sandbox || !thread) return -1;
    SandboxGlue g{};
    g.currentThread =
        jriCall<JRI_GetStaticMethodID>(env, thread, "currentThread", "()Ljava/lang/Thread;");
    g.allocatedBytes =
        jriCall<JRI_GetStaticMethodID>(env, sandbox, "allocatedBytes", "(Ljava/lang/Thread;)J");
    g.stop = jriCall<JRI_GetStaticMethodID>(env, sandbox, "stop", "(Ljava/lang/Thread;)V");
    g.stopThreadsOf = jriCall<JRI_GetStaticMethodID>(env, sandbox, "stopThreadsOf",
                                                     "(Ldazu/diri/QeClassLoader;)V");
    g.absorbStop = jriCall<JRI_GetStaticMethodID>(env, sandbox, "absorbStop", "(I)Z");
    g.kindOf = jriCall<JRI_GetStaticMethodID>(env, sandbox, "kindOf", "(Ljava/lang/Throwable;)I");
    JRIMethodID install = jriCall<JRI_GetStaticMethodID>(env, sandbox, "install", "()Z");
    clearPending(env);
    for (JRIMethodID id : {g.currentThread, g.allocatedBytes, g.stop, g.stopThreadsOf, g.absorbStop,
                           g.kindOf, install})
        if (id == -1) return -1;
    // A thread blocked in the system is woken when it is stopped; without
    // the natives a world's own threads are stopped only where they run Java.
    installWake();
    if (jriCall<JRI_RegisterNatives>(env, sandbox, sandboxNatives,
                                     static_cast<int32_t>(std::size(sandboxNatives))) != 0)
        clearPending(env);
    // The runtime warns on its standard error that a security manager is
    // deprecated: nothing the browser's user can act on, and it goes to the
    // process's own error output, which only a swap of the descriptor
    // silences. The plug-in is starting: no other thread writes there yet.
    std::fflush(stderr);
    const int savedErr = dup(STDERR_FILENO);
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (savedErr >= 0 && quiet >= 0) dup2(quiet, STDERR_FILENO);
    JRIWord ok = jriCall<JRI_CallStaticMethod>(env, sandbox, install);
    clearPending(env);
    if (savedErr >= 0 && quiet >= 0) dup2(savedErr, STDERR_FILENO);
    if (quiet >= 0) close(quiet);
    if (savedErr >= 0) close(savedErr);
    if (!ok) return -1;
    g.sandbox = jriCall<JRI_NewGlobalRef>(env, sandbox);
    g.threadClass = jriCall<JRI_NewGlobalRef>(env, thread);
    glue = g;
    holds = 1;
    return 0;
}

int qeJFsandboxHolds() {
    return holds.load();
}

int qeJFthrownKind(JRIEnv *env, jref thrown) {
    if (!env || !thrown || !holds) return QE_JF_THROWN_OTHER;
    JRIWord kind = jriCall<JRI_CallStaticMethod>(env, glue.sandbox, glue.kindOf, thrown);
    clearPending(env);
    return static_cast<int>(kind);
}

QeJFScriptCall::QeJFScriptCall(JRIEnv *e, jref loader) : watch(nullptr), env(e), ran(0) {
    if (!env || !holds) return;
    jref thread = reinterpret_cast<jref>(
        jriCall<JRI_CallStaticMethod>(env, glue.threadClass, glue.currentThread));
    clearPending(env);
    if (!thread) return;
    const QeJFScriptBounds bounds = qeJFscriptBounds();
    auto *w = new Watch{};
    w->thread = jriCall<JRI_NewGlobalRef>(env, thread);
    w->loader = loader ? jriCall<JRI_NewGlobalRef>(env, loader) : nullptr;
    w->startedAt = qeClockMs();
    w->deadline = w->startedAt + bounds.timeMs;
    w->threadId = ownThreadId();
    w->memoryBytes = bounds.memoryBytes;
    w->allocatedAtStart = bounds.memoryBytes ? allocatedBy(env, nullptr) : -1;
    w->innermost = true;
    w->owner = qeGetCurrentInstance();
    watch = w;
    enter(w);
}

QeJFScriptCall::~QeJFScriptCall() {
    end();
}

int QeJFScriptCall::end() {
    if (!watch) return QE_JF_WITHIN_BOUNDS;
    Watch *w = watch;
    watch = nullptr;
    {
        Watching &ws = watching();
        std::lock_guard<std::mutex> hold(ws.lock);
        ran = qeClockMs() - w->startedAt - w->pausedMs;
        ws.active.erase(std::find(ws.active.begin(), ws.active.end(), w));
        current = w->outer;
        if (w->outer) w->outer->innermost = true;
    }
    // No stop is sent from here on; one sent as the call returned is taken
    // now, before the thread runs other Java code (its interruption too).
    if (w->stopsSent) {
        jriCall<JRI_CallStaticMethod>(env, glue.sandbox, glue.absorbStop,
                                      static_cast<JRIWord>(ABSORB_MS));
        clearPending(env);
    }
    jriCall<JRI_DeleteGlobalRef>(env, w->thread);
    if (w->loader) jriCall<JRI_DeleteGlobalRef>(env, w->loader);
    const int overrun = w->overrun;
    delete w;
    return overrun;
}

QeJFScriptPause::QeJFScriptPause() {
    std::lock_guard<std::mutex> hold(watching().lock);
    watch = current;
    if (watch && watch->paused++ == 0) watch->pausedAt = qeClockMs();
}

QeJFScriptPause::~QeJFScriptPause() {
    std::lock_guard<std::mutex> hold(watching().lock);
    if (!watch || --watch->paused != 0) return;
    const uint64_t spent = qeClockMs() - watch->pausedAt;
    watch->deadline += spent;
    watch->pausedMs += spent;
}

namespace {

// Marks the matching calls in progress for a stop, which the watcher's next
// round (within CHECK_EVERY_MS) sends.
template <class Pred> void stopCallsWhere(Pred matches) {
    Watching &ws = watching();
    std::lock_guard<std::mutex> hold(ws.lock);
    for (Watch *w : ws.active)
        if (matches(w)) w->stopAsked = true;
}

} // namespace

void qeJFstopScriptCallsOf(const QeInstance *instance) {
    if (instance) stopCallsWhere([instance](const Watch *w) { return w->owner == instance; });
}

void qeJFstopScriptCallsOn(int threadId) {
    if (threadId > 0)
        stopCallsWhere([threadId](const Watch *w) { return w->threadId == threadId; });
}

void qeJFstopScriptWatch() {
    Watching &ws = watching();
    std::thread *ending = nullptr;
    {
        std::lock_guard<std::mutex> hold(ws.lock);
        if (!ws.watcher) return;
        ws.quit = true;
        ws.wake.notify_all();
        ending = ws.watcher;
        ws.watcher = nullptr;
    }
    ending->join();
    delete ending;
}
