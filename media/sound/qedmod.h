// qedmod.h: the MOD output driver. It plays the player's channels without
// mixing: every sample of a song gets one sound buffer per song channel (the
// first made from the sample's data, the others duplicates of it) and a
// channel plays by starting the buffer of its current sample. A looping sample
// loops its whole buffer, which holds the sample up to its loop end. A sample
// whose buffer could not be made plays as a silent channel.
//
// The player reaches it through the driver seam (moddriver.h), where the
// engine registers it. Every operation returns a status of modsong.h.
#pragma once

#include "moddriver.h"
#include "modsong.h"

#include <cstdint>

struct IDirectSoundBuffer;

// The driver's record of one sample: its buffers, one per song channel.
struct QeModDriverSample {
    IDirectSoundBuffer *buffer[QE_MOD_MAX_CHANNELS]; // null where none could be made
    int index;                                       // the sample number, -1 at first
    int loop;                                        // 1 when the buffer loops
    QeModDriverSong *song;                           // the song's driver record
};

// The driver's state of one channel.
struct QeModDriverChannel {
    int playing;               // 1 while its buffer was started
    QeModDriverSample *sample; // the current sample's record; null none
    int frequency;             // Hz x 256, kept for the next sample
    int volume;                // 0..64, kept
    int pan;                   // 0..128, kept
};

// The driver's record of a song.
struct QeModDriverSong {
    QeModDriverChannel channel[QE_MOD_MAX_CHANNELS];
    QeModSong *song; // the song it plays
};

// The hundredths of a decibel a volume of 0..64 and a pan of 0..128 send.
int qeDModVolumeDb(int volume);
int qeDModPanDb(int pan);

// The driver over the sound buffers (qedsound.h).
const QeModDriver &qeDModSoundBuffers();
