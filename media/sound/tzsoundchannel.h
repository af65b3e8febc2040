// tzsoundchannel.h: the process-wide table of live sounds. A sound is known
// outside the engine by its index here, never by pointer. The table holds at
// most 21 sounds (indices 0 to 20); an emptied slot is given to the next sound
// before the table grows. Its own lock makes it safe from the user-interface
// thread, the loader threads and the tick at once.
#pragma once

class TzSound;

class TzSoundChannel {
  public:
    enum { MAX_INDEX = 20 }; // the highest index the table gives

    // The one table, made empty on first use and never destroyed.
    static TzSoundChannel &instance();

    // The sound's new index: the first empty slot, else a new one while its
    // index is at most 20; -1 when the table is full.
    int add(TzSound *sound);
    // Takes the sound out of its slot and hands it over; null for an index
    // that names no sound.
    TzSound *take(int index);
    // Runs fn on the sound of the index while it cannot be closed meanwhile;
    // false (fn not run) for an index that names no sound.
    template <class F> bool with(int index, F fn);
    // Empties every slot in index order, stopping and destroying each sound
    // after it has left its slot.
    void deleteAll();
    // The number of live sounds.
    int count();

  private:
    TzSoundChannel() = default;
    TzSound *get(int index); // caller holds the lock
    void lock();
    void unlock();
    TzSound *slots[MAX_INDEX + 1] = {}; // the sounds by index; null for an empty slot
    int used = 0;                       // slots the table has grown to
};

template <class F> bool TzSoundChannel::with(int index, F fn) {
    lock();
    TzSound *sound = get(index);
    if (sound) fn(sound);
    unlock();
    return sound != nullptr;
}
