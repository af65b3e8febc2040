// tzmodplayer.h: where the MOD player comes in. The MOD source
// (tzsoundmodfile.h) drives a song through these functions; the player
// registers them. Until it does, no song loads (load gives 0x20000).
//
// Every function takes the song and returns the player's status (0 success,
// 0x50000 for a null song), except state (1 playing, 0 not) and length (whole
// seconds).
#pragma once

#include <cstdint>

struct QeModSong;

struct QeModPlayer {
    int (*load)(const char *fileName, QeModSong **song); // a song slot for the file
    int (*free)(QeModSong *song);                        // gives the slot back
    int (*start)(QeModSong *song);
    int (*stop)(QeModSong *song);
    int (*seek)(QeModSong *song, int seconds);
    int (*setVolume)(QeModSong *song, int volume); // 0..128, 64 for full
    int (*setPan)(QeModSong *song, int pan);       // 0 left .. 64 centre .. 128 right
    int (*setSpeed)(QeModSong *song, int percent); // 100 as written
    int (*state)(QeModSong *song);
    int (*length)(QeModSong *song);
    int (*advance)(QeModSong *song, int64_t microseconds); // applies requests, plays on
};

// Takes over the non-null members; null restores every default.
void qeSetModPlayer(const QeModPlayer *player);
// The functions in force.
const QeModPlayer &qeModPlayer();
