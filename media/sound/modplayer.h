// modplayer.h: the MOD player. It turns a loaded song (modplay.h) into calls
// on the output driver (qedmod.h): per channel, which sample plays, from which
// offset, at what frequency, volume and pan. It mixes nothing. Time comes
// from outside: the MOD source advances it every 20 ms and its start, stop,
// seek, volume, pan and speed requests take effect at the next advance.
//
// Time is counted in 1/24 microseconds; a tick lasts 60,000,000 / tempo of
// them (20 ms at tempo 125), a row `speed` ticks. A song ends when it reaches
// its song length, or an order entry that names no pattern; the walk that
// measures its length ends there too, or where an order position comes round
// again, and a seek never plays past that length.
//
// Every function returns a status of modsong.h (QE_MOD_NO_SONG for a null
// song or one not loaded), except state (1 playing, 0 not) and length.
#pragma once

#include "modsong.h"

#include <cstdint>

// Builds the finetune table (done by qeModInit).
void qeModBuildTables();
// Song and channels to their first state, on the driver too.
int qeModReset(QeModSong *song);

int qeModStart(QeModSong *song);
int qeModStop(QeModSong *song);
int qeModSeek(QeModSong *song, int seconds);
int qeModSetVolume(QeModSong *song, int volume); // 0..128
int qeModSetPan(QeModSong *song, int pan);       // 0..128, 64 centre
int qeModSetSpeed(QeModSong *song, int percent); // 0..10000
int qeModState(QeModSong *song);
// The song's duration in whole seconds, a started second counting whole.
int qeModLength(QeModSong *song);
// Applies the requests, then plays the ticks that fit into the time.
int qeModAdvance(QeModSong *song, int64_t microseconds);

// A channel's frequency (Hz x 256) at its period, sample and the song's speed.
int qeModFrequency(const QeModSong *song, const QeModChannel &channel, double factor = 1.0);
