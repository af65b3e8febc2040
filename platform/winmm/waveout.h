// waveout.h: the wave-out device, our stand-in for the platform's queued PCM
// output. Chunks written with waveOutWrite play one after another, in the
// format the device was opened in, through the SDL2 device of dsound (which
// it opens in that format when nothing else has); a chunk's header is marked
// done once it has been played. One device can be open at a time.
//
// The completion notices that the platform sends to a callback window are not
// sent: the sound engine counts chunks by time.
#pragma once

#include "dsound.h"

#include <cstdint>

typedef struct QeWaveOut *HWAVEOUT;

// A chunk of PCM data and its state.
struct WAVEHDR {
    char *lpData;             // the samples
    uint32_t dwBufferLength;  // bytes
    uint32_t dwBytesRecorded; // unused for output
    uintptr_t dwUser;         // the caller's
    uint32_t dwFlags;         // WHDR_*
    uint32_t dwLoops;         // unused
    WAVEHDR *lpNext;          // reserved
    uintptr_t reserved;       // reserved
};

enum : uint32_t { WHDR_DONE = 0x1, WHDR_PREPARED = 0x2, WHDR_INQUEUE = 0x10 };
enum : unsigned { WAVE_MAPPER = 0xFFFFFFFFu };
enum : uint32_t { CALLBACK_NULL = 0, CALLBACK_WINDOW = 0x10000 };
enum : unsigned {
    MMSYSERR_NOERROR = 0,
    MMSYSERR_BADDEVICEID = 2,
    MMSYSERR_ALLOCATED = 4,   // a device is already open
    MMSYSERR_INVALHANDLE = 5,
    MMSYSERR_NODRIVER = 6,    // no output device can be had
    MMSYSERR_INVALPARAM = 11,
    WAVERR_BADFORMAT = 32,
    WAVERR_STILLPLAYING = 33, // the header is queued
    WAVERR_UNPREPARED = 34,
};

// Opens the device (WAVE_MAPPER or 0) for PCM in format; the callback is not called.
unsigned waveOutOpen(HWAVEOUT *out, unsigned deviceId, const WAVEFORMATEX *format,
                     uintptr_t callback, uintptr_t instance, uint32_t flags);
unsigned waveOutPrepareHeader(HWAVEOUT handle, WAVEHDR *header, unsigned size);
// WAVERR_STILLPLAYING while the header is queued.
unsigned waveOutUnprepareHeader(HWAVEOUT handle, WAVEHDR *header, unsigned size);
// Queues a prepared header behind the others.
unsigned waveOutWrite(HWAVEOUT handle, WAVEHDR *header, unsigned size);
// Stops at once and marks every queued header done.
unsigned waveOutReset(HWAVEOUT handle);
// WAVERR_STILLPLAYING while headers are queued.
unsigned waveOutClose(HWAVEOUT handle);

// The stand-in's extras: chunks written and chunks played since the device opened.
struct QeWaveOutCounts {
    int written; // headers queued
    int played;  // headers played to their end
};
QeWaveOutCounts qeWaveOutCounts();
