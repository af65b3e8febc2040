// moddriver.h: where the MOD player meets its output driver, and the
// player's memory and file operations. The engine registers the driver over
// the sound buffers (qedmod.h); until then, and in tests that record calls
// instead, songs play on whatever driver is set (the default one is silent
// and answers 0 to everything).
#pragma once

#include "modsong.h"

#include <cstddef>
#include <cstdio>

// What the player calls; channel is 0..channels-1.
struct QeModDriver {
    int (*create)(QeModSong *song); // buffers for every playable sample
    int (*free)(QeModSong *song);   // notes off, releases every buffer
    int (*selectSample)(QeModSong *song, int channel, int sample);
    int (*noteOn)(QeModSong *song, int channel, int offset);
    int (*noteOff)(QeModSong *song, int channel);
    int (*setFrequency)(QeModSong *song, int channel, int hz256);
    int (*setVolume)(QeModSong *song, int channel, int volume); // 0..64
    int (*setPan)(QeModSong *song, int channel, int pan);       // 0..128
};

// The driver in force.
const QeModDriver &qeModDriver();
// Takes over the driver; null restores the silent one.
void qeSetModDriver(const QeModDriver *driver);

// The player's memory and file operations.
void *qeDModAlloc(size_t bytes); // zeroed; null when out of memory
int qeDModFree(void *p);         // 0
FILE *qeDModOpen(const char *name, const char *mode);
int qeDModClose(FILE *file);                         // fclose's result
size_t qeDModRead(void *buffer, size_t bytes, FILE *file); // bytes read
int qeDModSeek(FILE *file, long offset, int origin);       // 0, or 0x80000000
