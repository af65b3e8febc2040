// tzmodplayer_fake.h: a recording MOD player for tests of the MOD source.
// FakeModPlayer registers itself while it lives; songs are records of its
// own, every call is logged as "call(value)", and its answers come from the
// settings.
#pragma once

#include "tzmodplayer.h"

#include <string>
#include <vector>

struct FakeModPlayer {
    FakeModPlayer();  // registers the fake
    ~FakeModPlayer(); // the default player again
    FakeModPlayer(const FakeModPlayer &) = delete;
    FakeModPlayer &operator=(const FakeModPlayer &) = delete;

    // Settings.
    int loadStatus = 0;    // what load answers (0: a song is given)
    int advanceStatus = 0; // what advance answers
    int playing = 0;       // the state answered (start sets 1, stop 0)
    int lengthSeconds = 7; // the song length answered
    // Records.
    std::vector<std::string> log; // "load", "free", "start", "stop", "seek(s)",
                                  // "volume(v)", "pan(p)", "speed(s)", "advance(us)"
    int songs = 0;                // songs loaded and not freed
    int count(const std::string &call) const; // log entries equal to call
};
