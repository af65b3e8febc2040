// tzmodplayer.cpp: the MOD player's registration.
#include "tzmodplayer.h"

namespace {

// Keeps one table of player functions for the whole program. It starts out filled with functions
// that report failure, and registration overwrites it entry by entry. Callers get a reference to
// the table itself, so a later registration shows through a reference they already hold.
enum { NO_SLOT = 0x20000, NO_SONG = 0x50000 };

const QeModPlayer defaults = {
    [](const char *, QeModSong **song) {
        // A refused load still clears the caller's pointer, so no stale song is left in it.
        if (song) *song = nullptr;
        return static_cast<int>(NO_SLOT);
    },
    [](QeModSong *) { return static_cast<int>(NO_SONG); },
    [](QeModSong *) { return static_cast<int>(NO_SONG); },
    [](QeModSong *) { return static_cast<int>(NO_SONG); },
    [](QeModSong *, int) { return static_cast<int>(NO_SONG); },
    [](QeModSong *, int) { return static_cast<int>(NO_SONG); },
    [](QeModSong *, int) { return static_cast<int>(NO_SONG); },
    [](QeModSong *, int) { return static_cast<int>(NO_SONG); },
    [](QeModSong *) { return 0; },
    [](QeModSong *) { return 0; },
    [](QeModSong *, int64_t) { return static_cast<int>(NO_SONG); },
};
QeModPlayer current = defaults;

// A null entry leaves the slot as it is, which may be a function from an earlier registration
// rather than the default.
template <class F> void take(F &slot, F value) {
    if (value) slot = value;
}

} // namespace

void qeSetModPlayer(const QeModPlayer *p) {
    if (!p) {
        current = defaults;
        return;
    }
    take(current.load, p->load);
    take(current.free, p->free);
    take(current.start, p->start);
    take(current.stop, p->stop);
    take(current.seek, p->seek);
    take(current.setVolume, p->setVolume);
    take(current.setPan, p->setPan);
    take(current.setSpeed, p->setSpeed);
    take(current.state, p->state);
    take(current.length, p->length);
    take(current.advance, p->advance);
}

const QeModPlayer &qeModPlayer() {
    return current;
}
