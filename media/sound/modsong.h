// modsong.h: the record of one loaded MOD song, shared by the song loader
// (modplay.h), the player (modplayer.h) and the output driver (qedmod.h).
// Songs live in a fixed table of 50 records; a record is in use from a
// successful load until it is freed.
//
// Every operation on songs returns a status: 0, or one of the codes below.
#pragma once

#include <cstdint>

enum : uint32_t {
    QE_MOD_NO_SLOT = 0x20000,     // no free slot, or a pattern count above 128
    QE_MOD_NO_FILE = 0x20001,     // the file cannot be opened
    QE_MOD_SHORT = 0x20002,       // a short read, or the close failed
    QE_MOD_NO_SEEK = 0x20004,     // the seek to the pattern data failed
    QE_MOD_NO_LENGTH = 0x20008,   // song length below 1
    QE_MOD_NO_MEMORY = 0x30000,   // the data block or the driver's records
    QE_MOD_NO_DRIVER = 0x30001,   // the driver's song record is missing
    QE_MOD_DEVICE = 0x40000,      // the output driver failed
    QE_MOD_NO_SONG = 0x50000,     // a null song, or one not in use
    QE_MOD_BAD_PHASE = 0x80000000 // a tick phase other than row or inside a row
};

enum {
    QE_MOD_SLOTS = 50,       // songs loaded at once
    QE_MOD_MAX_CHANNELS = 8, // "FLT8" / "8CHN"
    QE_MOD_SAMPLES = 32,     // sample numbers 1..31; 0 stays empty
    QE_MOD_ORDERS = 128,     // order table entries
    QE_MOD_ROWS = 64,        // rows of a pattern
};

// Sample flags, read by the driver.
enum {
    QE_MOD_8BIT = 1,     // 8-bit mono samples
    QE_MOD_SIGNED = 4,   // signed data, to be made unsigned
    QE_MOD_LOOPING = 16, // loops
    QE_MOD_SAMPLE = 32,  // every MOD sample
};

// A channel's tick effect.
enum {
    QE_MOD_FX_NONE,
    QE_MOD_FX_ARPEGGIO,
    QE_MOD_FX_SLIDE,
    QE_MOD_FX_PORTA,
    QE_MOD_FX_VIBRATO,
    QE_MOD_FX_PORTA_VOLUME,
    QE_MOD_FX_VIBRATO_VOLUME,
    QE_MOD_FX_TREMOLO,
    QE_MOD_FX_VOLUME,
    QE_MOD_FX_RETRIGGER,
    QE_MOD_FX_CUT,
    QE_MOD_FX_DELAY,
};

struct QeModDriverSample; // qedmod.h
struct QeModDriverSong;   // qedmod.h

// One playing channel of the player.
struct QeModChannel {
    int volume;       // 0..64
    int period;       // 30..1020 once a note played, 0 before
    int sample;       // the sample number, 0 none
    int pan;          // 0 left .. 128 right
    int kind;         // QE_MOD_FX_*, run on the ticks inside a row
    int arpeggio[3];  // the arpeggio's three periods
    int slide;        // period step per tick of 1xx / 2xx
    int portaSpeed;   // period step per tick of 3xx
    int portaTarget;  // the period 3xx slides to
    int volumeStep;   // volume step per tick of 5xy, 6xy, Axy
    int retrigger;    // E9y's interval in ticks
    int cutTick;      // ECy's tick
    int delayTick;    // EDy's tick
    int delayPeriod;  // the period EDy plays
    int delaySample;  // the sample EDy plays
    int vibratoDepth; // twice 4xy's y
    int vibratoSpeed;
    int vibratoWave; // bit 2: the position is not reset by a note
    int vibratoPos;
    double vibratoFactor; // 2^(depth/192) - 1
    int tremoloDepth;
    int tremoloSpeed;
    int tremoloWave; // bit 2: the position is not reset by a note
    int tremoloPos;
    int ready;           // 1 when a sample with data is selected on the driver
    int driverSample;    // the sample number last selected on the driver
    int effectiveVolume; // volume x global volume / 128
    int effectivePan;    // 0..128
    int frequency;       // Hz x 256
};

// A sample's header as the file gives it.
struct QeModSampleHeader {
    char name[23];         // 22 bytes and a zero
    uint16_t length;       // in 16-bit words
    uint16_t repeatStart;  // in words
    uint16_t repeatLength; // in words
    uint8_t finetune;      // low nibble, signed eighths of a semitone
    uint8_t volume;        // 0..64 as written (more is clamped on play)
};

// What the driver plays of a sample.
struct QeModSample {
    uint8_t *data;              // into the song's data block; null without data
    int flags;                  // QE_MOD_*; 0 for a sample without data
    int playLength;             // bytes played (up to the loop end when looping)
    int playLengthCopy;         // the same
    int one;                    // 1
    int loopStart;              // bytes
    QeModDriverSample *driver;  // the driver's buffers for it; null without
};

struct QeModSong {
    int slot;           // 0..49
    int rowsPerPattern; // 64
    int songLength;     // order positions played, 1..127
    int samples;        // 31, or 15 for a file without a known signature
    int channels;       // 4, 6 or 8
    int patterns;       // highest pattern number in the order table + 1
    int oldFormat;      // 1 for a 15-sample file
    char signature[4];  // as read
    char title[21];     // 20 bytes and a zero
    QeModChannel channel[QE_MOD_MAX_CHANNELS];
    QeModSampleHeader header[QE_MOD_SAMPLES]; // 0 stays zero
    QeModSample sample[QE_MOD_SAMPLES];       // 0 stays empty
    uint8_t order[QE_MOD_ORDERS];             // pattern numbers
    uint8_t *block;                           // pattern data then sample data, one allocation
    uint8_t *patternData;                     // into block
    uint8_t *sampleData;                      // into block, after the patterns
    uint8_t *pattern[QE_MOD_ORDERS];          // each pattern's first row
    uint8_t *sampleStart[QE_MOD_SAMPLES];     // each sample's first byte
    int patternBytes;                         // patterns x channels x 256
    int sampleBytes;                          // sum of sample lengths x 2

    // The player's state (modplayer.h).
    int playing;                // 1 playing, 0 stopped
    int phase;                  // 1 a row is due, 2 inside a row
    int tickLength;             // in 1/24 microseconds
    int speed;                  // ticks per row
    int tempo;                  // rows of four per minute, as Fxx gives it
    int orderPos;               // current order position
    int row;                    // current row
    int tick;                   // current tick of the row
    int64_t accumulator;        // time not yet played, 1/24 microseconds
    const uint8_t *rowPointer;  // the current row's first cell
    int globalVolume;           // 0..128
    int globalPan;              // 0..128
    int speedPercent;           // 0..10000
    int wantStart, wantStop, wantSeek, wantVolume, wantPan, wantSpeed; // requests
    int seekSeconds, volumeValue, panValue, speedValue;              // their values
    QeModDriverSong *driver;    // the driver's record; null until made
    int seeking;                // 1 while a seek plays silently
};
