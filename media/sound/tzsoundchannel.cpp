// tzsoundchannel.cpp: the channel table.
#include "tzsoundchannel.h"

#include "tzsound.h"

#include <mutex>

namespace {
// Held only around the table's own work and one operation on a sound, never
// while a sound is destroyed, so that destructors may wait for the engine
// lock without holding up the table.
std::mutex tableLock;
} // namespace

TzSoundChannel &TzSoundChannel::instance() {
    static TzSoundChannel table;
    return table;
}

void TzSoundChannel::lock() {
    tableLock.lock();
}
void TzSoundChannel::unlock() {
    tableLock.unlock();
}

TzSound *TzSoundChannel::get(int index) {
    return index >= 0 && index < used ? slots[index] : nullptr;
}

int TzSoundChannel::add(TzSound *sound) {
    std::lock_guard<std::mutex> hold(tableLock);
    for (int i = 0; i < used; ++i)
        if (!slots[i]) {
            slots[i] = sound;
            return i;
        }
    if (used > MAX_INDEX) return -1;
    slots[used] = sound;
    return used++;
}

TzSound *TzSoundChannel::take(int index) {
    std::lock_guard<std::mutex> hold(tableLock);
    TzSound *sound = get(index);
    if (sound) slots[index] = nullptr;
    return sound;
}

void TzSoundChannel::deleteAll() {
    for (int i = 0; i <= MAX_INDEX; ++i)
        if (TzSound *sound = take(i)) {
            sound->lockedStop();
            delete sound;
        }
}

int TzSoundChannel::count() {
    std::lock_guard<std::mutex> hold(tableLock);
    int n = 0;
    for (int i = 0; i < used; ++i)
        n += slots[i] != nullptr;
    return n;
}
