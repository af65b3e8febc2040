// snd3d.h: the 3-D sound system. Every sound a world can make (a VRML 2.0
// Sound node's, a VRML 1.0 sound object's) is one 3-D sound source record
// (soundseam.h). Once a tick, for the one world that is current for sound,
// each listed source gets a gain and a pan from the listener's place, the
// sources are ranked by priority x 10,000 + gain, and at most four wave and
// four MOD sounds play; the others are stopped. AVI sources are not played.
//
// The list of sources, the world of sound and the records' playing fields are
// guarded by the sound lock (soundseam.h); every call into the sound engine
// (opening, closing, feeding a channel) is made after the lock is let go, on
// a copy of the record's values, and its result is written back only to a
// record that is still listed.
#pragma once

#include "soundseam.h"

struct QeMwSound;
struct QeWorld;

// ---- records ----
// The start values: pitch, intensity and priority 1, ellipsoids 1, 10, 1, 10,
// spatialized, direction 0 0 1, no channel. 0.
int qeSFinitQe3dSoundSource(Qe3dSoundSource *src);
// Takes the record off the list, closes its channel, frees its description
// and sets the start values again. 0.
int qeSFclearQe3dSoundSource(Qe3dSoundSource *src);
// What the scene model's calls reach (soundseam.h): a new record listed for
// the current world (null without memory); clear and free (0).
Qe3dSoundSource *qeSFmake3dSoundSource();
int qeSFfree3dSoundSource(Qe3dSoundSource *src);
// Copies: the destination takes the source's values as a new sound of the
// same settings: no channel, not playing, not ranked, listed or not as it
// was. The copy has its own description (0, or -1 without memory, the
// destination unchanged); the shallow copy shares the source's, so it is a
// view that is never cleared or freed (0). The new copy is a fresh record
// that is not listed (null after "qeSFnewCopyQe3dSoundSource: can not
// allocate memory.").
int qeSFcopyQe3dSoundSource(Qe3dSoundSource *dst, const Qe3dSoundSource *src);
int qeSFshallowCopyQe3dSoundSource(Qe3dSoundSource *dst, const Qe3dSoundSource *src);
Qe3dSoundSource *qeSFnewCopyQe3dSoundSource(const Qe3dSoundSource *src);
// Lists the record when the world is the world of sound and it is not listed.
void qeSFregister3dSoundSource(QeWorld *world, Qe3dSoundSource *src);

// ---- per source ----
// The media type by the URL: 0, or -1 with type 0 (no URL; or an unknown
// kind, which logs "qeSF3dSoundSourceSetMediaType: '%s': unknown sound media
// type.").
int qeSFfind3dSoundMediaType(Qe3dSoundSource *src);
// Keeps the description, shown in the 3-D view's message line while the
// sound plays. 0, or -1 without memory.
int qeSFset3dSoundDescription(Qe3dSoundSource *src, const char *text);
// A stream Sound (the system's own URL scheme): hands PCM data in the output
// format to the channel of the Sound node's source, and tells how many ms of
// it wait to be heard. -1 without a source or channel (the time: 0 without a
// channel, -1 without a source).
int qeSF3dSoundWriteStream(QeMwSound *holder, const void *data, int length);
int qeSF3dSoundGetStreamTime(QeMwSound *holder);
// The ellipsoid attenuation of a Sound at the listener's place, 0..1; stores
// the direction normalised ((0, 0, 1) for a zero one). A listener at the
// sound's centre hears it fully.
float qeSF3dSoundAttenuation(Qe3dSoundSource *src, const QeSFVec3f *ear);
// The source's gain and pan for the listener's frame (null: no listener,
// gain 0). Pan is -1..1 and never NaN.
void qeSF3dSoundGainAndPan(Qe3dSoundSource *src, const QeRotateTrans *ear);

// ---- the world of sound ----
// Makes the world current for sound: the previous sources stop and leave the
// list; the world's Sound nodes are set up and their sources and those of its
// sound objects listed. The same world again changes nothing. 0.
int qeSF3dSoundSetWorld(QeWorld *world);
QeWorld *qeSF3dSoundGetWorld();
// Off closes the channels of the playing sources; on again reopens them. The
// previous value.
int qeSF3dSoundSetEnable(int on);
int qeSF3dSoundGetEnable();
// The per-tick work for the world of sound. 0.
int qeSF3dSoundUpdate(QeWorld *world);
// The sources listed now.
int qeSF3dSoundListedCount();

// Fills the scene model's calls on records (soundseam.h): making, freeing,
// media type and description.
void qeFill3dSoundSeam(QeSoundSeam *seam);
