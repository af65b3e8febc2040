// soundobj.h: the sound objects of the world that is current for sound, by
// DEF name: what the navigation and the frame call to play, stop, pause and
// resume them (the leaves themselves are soundleaf.h's), and the per-tick
// update and the switching of the world of sound for them.
//
// A name is looked up only while the world of sound is the current world;
// otherwise, or when no sound object has the name, the call gives -1 without
// a message.
#pragma once

#include "soundseam.h"

struct QeObj;
struct QeWorld;

// The world of sound (snd3d.h); 0. Detach: none.
int qeSoundSetWorld(QeWorld *world);
int qeSoundDetachWorld();
// The per-tick work for the world of sound: 0, -1 when there is none.
int qeSoundUpdate();

// The current world's sound object of that name, or null. An object without
// a sound leaf logs "qeAmbientSoundPlay: sound object %s has no sound leaf",
// one whose leaf is another kind "qeAmbientSoundPlay: obj is not a sound %s".
QeObj *qeFindSoundObj(const char *name);

// By name (soundleaf.h's object calls); -1 when not found.
int qeSoundPlayAmbientByName(const char *name, int repeat);
int qeSoundPlayPositional(const char *name, int repeat);
int qeSoundStopByName(const char *name);
int qeSoundSetVolume(const char *name, int volume);
int qeSoundPause(const char *name);
int qeSoundResume(const char *name);
// Every sound object of the current world; -1 without one.
int qeSoundPauseAll();
int qeSoundResumeAll();

// Fills the scene model's by-name play and stop (soundseam.h).
void qeFillSoundObjSeam(QeSoundSeam *seam);
