// mmtimer.cpp: timer events, one thread each.
#include "mmtimer.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Event {
    unsigned id;                // the event's id
    std::chrono::milliseconds period;
    LPTIMECALLBACK callback;    // what each period runs
    uintptr_t user;             // its user value
    bool periodic;              // false: once
    std::mutex lock;            // guards stop
    std::condition_variable cv; // wakes the thread to stop
    bool stop = false;          // set by the kill
    std::thread thread;         // runs the periods
    // A thread that killed its own event and was never joined is let go.
    ~Event() {
        if (thread.joinable()) thread.detach();
    }
};

std::mutex tableLock;                                // guards the three below
std::map<unsigned, std::shared_ptr<Event>> events;   // the live events by id
std::vector<std::shared_ptr<Event>> ended;           // killed by their own callback, not joined
unsigned nextId = 1;                                 // the next id to give

// The thread shares the event, so that it never outlives its record.
void run(std::shared_ptr<Event> e) {
    Clock::time_point due = Clock::now() + e->period;
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(e->lock);
            if (e->cv.wait_until(hold, due, [&e] { return e->stop; })) return;
        }
        e->callback(e->id, 0, e->user, 0, 0);
        if (!e->periodic) return;
        // Periods keep to the schedule; one missed while a callback ran late is skipped.
        due += e->period;
        if (const Clock::time_point now = Clock::now(); due < now) due = now;
    }
}

void signalStop(Event &e) {
    std::lock_guard<std::mutex> hold(e.lock);
    e.stop = true;
    e.cv.notify_all();
}

void joinEnded(std::vector<std::shared_ptr<Event>> &list) {
    for (auto &e : list)
        if (e->thread.joinable()) e->thread.join();
    list.clear();
}

} // namespace

unsigned timeSetEvent(unsigned delay, unsigned, LPTIMECALLBACK callback, uintptr_t user,
                      unsigned flags) {
    if (!callback || delay == 0) return 0;
    auto e = std::make_shared<Event>();
    e->period = std::chrono::milliseconds(delay);
    e->callback = callback;
    e->user = user;
    e->periodic = (flags & TIME_PERIODIC) != 0;
    std::lock_guard<std::mutex> hold(tableLock);
    e->id = nextId++;
    if (nextId == 0) nextId = 1;
    try {
        e->thread = std::thread(run, e);
    } catch (...) {
        return 0;
    }
    events[e->id] = e;
    return e->id;
}

unsigned timeKillEvent(unsigned id) {
    std::shared_ptr<Event> e;
    std::vector<std::shared_ptr<Event>> toJoin;
    {
        std::lock_guard<std::mutex> hold(tableLock);
        auto it = events.find(id);
        if (it == events.end()) return TIMERR_NOCANDO;
        e = it->second;
        events.erase(it);
        if (e->thread.get_id() == std::this_thread::get_id()) {
            signalStop(*e);
            ended.push_back(e); // its own callback: the thread ends when it returns
            return TIMERR_NOERROR;
        }
        toJoin.swap(ended);
    }
    signalStop(*e);
    e->thread.join();
    joinEnded(toJoin);
    return TIMERR_NOERROR;
}

void qeTimeKillAll() {
    std::vector<std::shared_ptr<Event>> all;
    {
        std::lock_guard<std::mutex> hold(tableLock);
        for (auto &[id, e] : events)
            all.push_back(e);
        events.clear();
        all.insert(all.end(), ended.begin(), ended.end());
        ended.clear();
    }
    for (auto &e : all)
        signalStop(*e);
    for (auto &e : all)
        if (e->thread.joinable() && e->thread.get_id() != std::this_thread::get_id())
            e->thread.join();
        else if (e->thread.joinable())
            e->thread.detach();
}

int qeTimeEventCount() {
    std::lock_guard<std::mutex> hold(tableLock);
    return static_cast<int>(events.size());
}
