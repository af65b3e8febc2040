// qedsound.h: the only place that talks to the sound output device
// (dsound.h). It probes the device at start-up, keeps one device object and
// its primary buffer for the whole process, shared by reference counting
// between all buffers, and offers thin, null-safe calls on buffers with the
// clamps the engine relies on. When the device is not usable the engine plays
// through wave-out instead.
//
// The probe: the device is usable when the enumeration lists more than the
// primary sound driver (one entry plus one per output device SDL reports;
// SDL's dummy and disk drivers report one). The environment variable
// QE_DSOUND forces it: "off" (or "0") never uses the device, "on" (or "1")
// always does.
//
// Results: 0 success, -1 failure; a null buffer gives -1 (null, 0 where said)
// without a call. No function here reports a message.
#pragma once

#include "dsound.h"

#include <cstdint>

// Counts the devices and fixes the available flag; 0, or -1 when the device
// layer cannot be had (QE_DSOUND off).
int qeDSoundInit();
// The same on a thread of its own, for the start-up, which never waits on
// the device: the device is not available until the probe found it; probed
// (when not null) runs on that thread at the end of the probe. An earlier
// probe is waited for first. 0, or -1 (QE_DSOUND off).
int qeDSoundStartProbe(void (*probed)());
// Waits for a probe that still runs.
void qeDSoundWaitProbe();
// The device layer's enumeration the probe calls (DirectSoundEnumerateA; null
// restores it): a test's stands in for a device that is slow to answer.
typedef HRESULT (*QeDsEnumerator)(LPDSENUMCALLBACKA callback, void *context);
void qeDSoundSetEnumerator(QeDsEnumerator list);
// Gives back the start-up's reference when the device is available; its result, else 0.
int qeDSoundTerm();
// 1 when the device is usable.
int qeDSoundIsAvailable();
// The number of entries the last enumeration listed.
int qeDSoundGetDeviceCount();
// Takes a reference, opening the device (and its primary buffer in the
// output format, winsound.h) on the first; 0, or -1 when it cannot be opened.
int qeDSoundAcquire();
// Gives one back; -1 when none is held; the last one frees the device.
int qeDSoundRelease();
// Releases the primary buffer, then the device object; 0.
int qeDSoundFree();
// The number of references held.
int qeDSoundGetRefCount();

// A new secondary buffer of bytes in the format, or null. The flags are the
// caller's; every buffer plays without the focus. A failure gives back the
// reference it took.
IDirectSoundBuffer *qeDSoundCreateBuffer(const WAVEFORMATEX *format, uint32_t bytes,
                                         uint32_t flags);
// A copy sharing the buffer's data, or null (the reference given back).
IDirectSoundBuffer *qeDSoundDuplicateBuffer(IDirectSoundBuffer *buffer);
// Releases the buffer and its reference; 0 when the buffer is gone, else -1.
int qeDSoundReleaseBuffer(IDirectSoundBuffer *buffer);

int qeDSoundSetPosition(IDirectSoundBuffer *buffer, uint32_t offset);
// Moves the play cursor (its failure ignored), then plays.
int qeDSoundPlayFrom(IDirectSoundBuffer *buffer, uint32_t offset, int loop);
// Plays; loops only when loop is exactly 1.
int qeDSoundPlay(IDirectSoundBuffer *buffer, int loop);
int qeDSoundStop(IDirectSoundBuffer *buffer);
// Hz held to 100..100,000.
int qeDSoundSetFrequency(IDirectSoundBuffer *buffer, int hz);
// Hundredths of a decibel, passed as given.
int qeDSoundSetVolume(IDirectSoundBuffer *buffer, int hundredthsDb);
// Hundredths of a decibel held to -10,000..10,000.
int qeDSoundSetPan(IDirectSoundBuffer *buffer, int pan);
// Copies count bytes from source to the buffer from offset on, wrapping past
// the buffer's end to its start; a range longer than the buffer is refused.
int qeDSoundWrite(IDirectSoundBuffer *buffer, const void *source, uint32_t offset, uint32_t count);
// The play cursor, or -1.
int qeDSoundGetPosition(IDirectSoundBuffer *buffer);
// The status word (DSBSTATUS_*), 0 on failure or for a null buffer.
uint32_t qeDSoundGetStatus(IDirectSoundBuffer *buffer);
