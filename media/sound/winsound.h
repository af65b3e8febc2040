// winsound.h: the sound interface. The rest of the system never touches the
// engine's classes: it starts and stops the engine here, plays the sound of a
// 3-D sound source record (soundseam.h) or of a plain wave file, and names
// each live sound by its channel index (tzsoundchannel.h), never by pointer.
// Two switches (sound on, load sound) and the process-wide output format
// live here too.
//
// Failures are -1 (or 1 for the finished tests); nothing is reported, except
// one line at start-up when no sound can be played at all. A channel index
// that names no sound is answered as a failure, never with an access.
#pragma once

#include "dsound.h"

#include <cstdint>

struct Qe3dSoundSource;
struct QeUrlHash;

// ---- the engine ----
// Probes the device (its failure ignored; one log line when SDL finds no
// output device) and starts the MOD player; 0.
int qeWinSoundInit();
// Deletes every channel, ends the MOD player, gives back the device; 0.
int qeWinSoundTerm();
// Registers the engine with the scene model's sound services (the load
// switch, preloading, the 3-D sound sources and the sound objects by name;
// soundseam.h), its own sources as the kinds of sound it makes
// (tzsoundsources.h), the MOD player (modplay.h), and the world of sound
// (soundobj.h) with the world's teardown. Harmless to repeat.
void qeWinSoundRegister();

// ---- switches and the output format ----
int qeWinSoundSetSoundOn(int on);     // the previous value
int qeWinSoundSetLoadSound(int load); // the previous value
int qeWinSoundGetSoundOn();           // 1 at first; 0: nothing starts
// qeWinSoundGetLoadSound is the scene model's call (soundseam.h); this is
// what the engine registers for it.
int qeWinSoundLoadSoundSwitch();
// The output format every device and stream plays in: 2 channels, 22,050 Hz,
// 8 bits at first.
const WAVEFORMATEX *qeWinSoundGetOutputFormat();
// Stereo PCM at rate and bits; a 0 restores the first format.
void qeWinSoundSetOutputFormat(int rate, int bits);

// ---- a 3-D sound source's sound (its channel field names it) ----
// Creates, loads and plays the record's sound from its offset; 0 (also when
// sound is off and nothing starts), -1 on failure (channel -1).
int qeWinSoundStart(Qe3dSoundSource *src);
// Closes the channel; the record's channel becomes -1; 0, -1 for null.
int qeWinSoundStop(Qe3dSoundSource *src);
// 1 for null, no channel, or a sound that is not playing.
int qeWinSoundIsFinished(Qe3dSoundSource *src);
int qeWinSoundSetVolume(Qe3dSoundSource *src); // the record's gain
int qeWinSoundSetPitch(Qe3dSoundSource *src);  // the record's pitch
int qeWinSoundSetPan(Qe3dSoundSource *src);    // the record's pan
int qeWinSoundWriteStream(Qe3dSoundSource *src, const void *data, int length);
// ms of stream data waiting; 0 without a channel, -1 for null.
int qeWinSoundGetStreamTime(Qe3dSoundSource *src);
// Whole seconds of the entry's sound plus one, fetching the file: 1 when its
// length cannot be told, -1 for the system's own scheme or no file.
int qeWinSoundGetDuration(QeUrlHash *entry);

// ---- sounds by channel index (the alert sound) ----
int qeWinSoundOpenWaveFile(const char *fileName);             // the new index, or -1
int qeWinSoundOpenWaveStream();                               // the new index, or -1
int qeWinSoundClose(int index);                               // 0, -1
int qeWinSoundPlay(int index);                                // 0, -1
int qeWinSoundIsDone(int index);                              // 1 when it names no playing sound
int qeWinSoundWrite(int index, const void *data, int length); // 0, -1
// The wave-out notifications the window layer hands on; nothing to do. 0.
int qeWinSoundWaveOutProc(void *window, unsigned message, uintptr_t wparam, intptr_t lparam);
