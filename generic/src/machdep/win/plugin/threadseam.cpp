// threadseam.cpp: registered instances, the calling thread's instance and the
// waits for downloaded files, over a mutex and a condition variable.
#include "threadseam.h"

#include "instance.h"
#include "qealloc.h"

#include <algorithm>
#include <condition_variable>
#include <list>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace {

enum WaitState { EXPECTING, DELIVERED, KILLED };

// One thread's wait for a downloaded file.
struct UrlWait {
    std::thread::id thread; // the waiting thread
    QeInstance *instance;   // the instance it works for
    std::string url;        // the URL it expects
    WaitState state;        // what became of the wait
    bool hasFile;           // a file name was delivered (not a failure)
    std::string file;       // the delivered name
};

std::mutex lock;                   // guards everything below
std::condition_variable delivered; // signalled when any wait ends
QeInstance *registered = nullptr;  // newest first, linked through QeInstance::next
int registeredCount = 0;
std::set<const QeInstance *> killed; // instances whose threads must not wait any more
std::list<UrlWait> waits;
QeInstance *selected = nullptr; // the browser thread's current instance

thread_local QeInstance *boundInstance = nullptr; // a worker's own instance
thread_local int boundKind = 0;                   // a worker's kind

bool isRegistered(const QeInstance *inst) {
    for (QeInstance *i = registered; i; i = i->next)
        if (i == inst) return true;
    return false;
}

std::list<UrlWait>::iterator waitOfThisThread() {
    std::thread::id me = std::this_thread::get_id();
    return std::find_if(waits.begin(), waits.end(),
                        [me](const UrlWait &w) { return w.thread == me; });
}

} // namespace

int qeRegisterInstance(QeInstance *inst) {
    std::lock_guard<std::mutex> hold(lock);
    if (!inst || isRegistered(inst)) return -1;
    inst->next = registered;
    registered = inst;
    ++registeredCount;
    killed.erase(inst); // a new instance may live where a dead one lived
    return 0;
}

int qeUnregisterInstance(QeInstance *inst) {
    std::lock_guard<std::mutex> hold(lock);
    for (QeInstance **p = &registered; *p; p = &(*p)->next) {
        if (*p != inst) continue;
        *p = inst->next;
        inst->next = nullptr;
        --registeredCount;
        killed.erase(inst);
        return 0;
    }
    return -1;
}

int qeIsRegisteredInstance(const QeInstance *inst) {
    std::lock_guard<std::mutex> hold(lock);
    return inst && isRegistered(inst) ? 1 : 0;
}

int qeInstanceCount() {
    std::lock_guard<std::mutex> hold(lock);
    return registeredCount;
}

void qeThreadSelectInstance(QeInstance *inst) {
    std::lock_guard<std::mutex> hold(lock);
    selected = inst;
}

void qeThreadBindInstance(QeInstance *inst, int kind) {
    boundInstance = inst;
    boundKind = inst ? kind : 0;
}

QeInstance *qeThreadCurrentInstance() {
    if (boundInstance) return boundInstance;
    std::lock_guard<std::mutex> hold(lock);
    return selected;
}

int qeThreadKind() {
    return boundKind;
}

int qeThreadExpectUrlFile(const char *url) {
    QeInstance *inst = qeThreadCurrentInstance();
    std::lock_guard<std::mutex> hold(lock);
    if (!url || !inst || !isRegistered(inst) || killed.count(inst)) return -1;
    auto old = waitOfThisThread();
    if (old != waits.end()) waits.erase(old);
    waits.push_back({std::this_thread::get_id(), inst, url, EXPECTING, false, {}});
    return 0;
}

char *qeThreadWaitUrlFile(const char *url) {
    std::unique_lock<std::mutex> hold(lock);
    auto w = waitOfThisThread();
    if (!url || w == waits.end() || w->url != url) return nullptr;
    delivered.wait(hold, [&] { return w->state != EXPECTING; });
    char *file = w->state == DELIVERED && w->hasFile ? qeStrdup(w->file.c_str()) : nullptr;
    waits.erase(w);
    return file;
}

void qeThreadForgetUrlFile() {
    std::lock_guard<std::mutex> hold(lock);
    auto w = waitOfThisThread();
    if (w != waits.end()) waits.erase(w);
}

int qeThreadPostUrlFile(const char *url, const char *file) {
    if (!url) return -1;
    std::lock_guard<std::mutex> hold(lock);
    for (UrlWait &w : waits) {
        if (w.state != EXPECTING || w.url != url) continue;
        w.state = DELIVERED;
        w.hasFile = file != nullptr;
        w.file = file ? file : "";
        delivered.notify_all();
        return 0;
    }
    return -1;
}

void qeKillInstanceThreads(QeInstance *inst) {
    if (!inst) return;
    std::lock_guard<std::mutex> hold(lock);
    if (isRegistered(inst)) killed.insert(inst);
    for (UrlWait &w : waits)
        if (w.instance == inst && w.state == EXPECTING) w.state = KILLED;
    delivered.notify_all();
}
