// tzmodplayer_fake.cpp: the recording MOD player.
#include "tzmodplayer_fake.h"

#include <algorithm>

// Answers the player functions from the settings of one registered object and logs the calls. The
// table holds plain function pointers, which carry no context, so the lambdas reach that object
// through a file-level pointer. The constructor sets the pointer before it registers, and the
// destructor restores the defaults before it clears the pointer, so no registered lambda meets a
// null one.
struct QeModSong {
    int unused; // songs are only told apart by address
};

namespace {

FakeModPlayer *fake = nullptr; // the registered fake
QeModSong theSong{0};

int note(const std::string &call, int result = 0) {
    fake->log.push_back(call);
    return result;
}

std::string with(const char *call, long long v) {
    return std::string(call) + "(" + std::to_string(v) + ")";
}

} // namespace

FakeModPlayer::FakeModPlayer() {
    fake = this;
    QeModPlayer p{};
    p.load = [](const char *, QeModSong **song) {
        *song = fake->loadStatus == 0 ? &theSong : nullptr;
        // Only a load that gives a song counts, so songs returns to 0 when each is freed once.
        if (*song) ++fake->songs;
        return note("load", fake->loadStatus);
    };
    p.free = [](QeModSong *) {
        --fake->songs;
        return note("free");
    };
    p.start = [](QeModSong *) {
        fake->playing = 1;
        return note("start");
    };
    p.stop = [](QeModSong *) {
        fake->playing = 0;
        return note("stop");
    };
    p.seek = [](QeModSong *, int s) { return note(with("seek", s)); };
    p.setVolume = [](QeModSong *, int v) { return note(with("volume", v)); };
    p.setPan = [](QeModSong *, int v) { return note(with("pan", v)); };
    p.setSpeed = [](QeModSong *, int v) { return note(with("speed", v)); };
    // State and length queries are not logged, so polling does not disturb an expected call
    // sequence.
    p.state = [](QeModSong *) { return fake->playing; };
    p.length = [](QeModSong *) { return fake->lengthSeconds; };
    p.advance = [](QeModSong *, int64_t us) {
        // Advancing by 0 answers 0 whatever advanceStatus says; only a nonzero step can report the
        // set failure.
        return note(with("advance", us), us ? fake->advanceStatus : 0);
    };
    qeSetModPlayer(&p);
}

FakeModPlayer::~FakeModPlayer() {
    qeSetModPlayer(nullptr);
    fake = nullptr;
}

int FakeModPlayer::count(const std::string &call) const {
    return static_cast<int>(std::count(log.begin(), log.end(), call));
}
