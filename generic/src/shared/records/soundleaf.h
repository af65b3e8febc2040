// soundleaf.h: the sound leaves (leaf type 36) that VRML 1.0 AmbientSound
// nodes hang on their objects, and the world's list of the objects that carry
// one. A leaf names its sound file by its entry in the world's URL cache and
// owns the 3-D sound source that plays it.
//
// Building a world makes and lists the leaves; playing sets a leaf's state
// (by the object, from automatic play or the by-name calls of the sound
// system), and once a tick the leaf's state and its object's place go into
// its source, which the 3-D sound system then plays or stops.
#pragma once

#include "qeleaf.h"

#include <cstdint>

struct Qe3dSoundSource;
struct QeUrlHash;
struct QeWorld;

struct QeSoundLeaf : QeLeaf {
    QeUrlHash *url;          // the sound file's cache entry, not owned; null until fetched
    int32_t autoPlay;        // nonzero: starts once its world has loaded; 0
    int32_t loop;            // nonzero: plays again at the end; 0
    int32_t state;           // 1 stopped, 2 playing, 3 playing, 4 paused; 1
    int32_t ambient;         // 0 positional, 1 ambient; 0
    int32_t volume;          // 0..255; 255
    float distance;          // over which a positional sound fades away; 20.0
    Qe3dSoundSource *source; // the leaf's 3-D sound source, owned
};

// A new leaf with the values above and its own 3-D sound source; null when
// either cannot be had.
QeSoundLeaf *qeNewSoundLeaf();
// Takes the leaf's object out of its world's sound-object list (a leaf on no
// object is in none), gives back the sound file entry, deletes the source and
// frees the leaf. 0; -1 for null. It is also the leaf type's deleter, so a
// leaf goes with its object.
int qeDeleteSoundLeaf(QeLeaf *leaf);
// 1 for a leaf of type 36, else 0 (also for null).
int qeIsSoundLeaf(const QeLeaf *leaf);
// Appends the object, whose first leaf must be a sound leaf, to the world's
// sound-object list, then has the leaf's sound file fetched so it is at hand
// when the sound plays. The append's result: 0, or -1 (also for a null world
// or an object without sound leaf, which are not listed).
int qeAddSoundObj(QeWorld *world, QeObj *obj);

// ---- playing (the sound system plays the sources these set up) ----

// After a world has loaded: each sound object's leaf becomes playing (state
// 2) when marked for automatic play, else stopped (1); its range becomes half
// the diagonal of the object's local box (20.0 without a box), and its source
// takes owner, intensity (volume / 255), range, sound file, kind 1 and the
// file's media type. An object without a sound leaf logs "qeSoundAutoPlay:
// sound is NULL" and is passed over. 0; -1 with "qeSoundAutoPlay: world is
// NULL" for a null world.
int qeSoundAutoPlay(QeWorld *world);
// The per-tick update of each sound object's source: a source whose sound
// ended stops its leaf (state 1); otherwise it is wanted exactly while its
// leaf plays (state 2), so a paused leaf's sound stops and resumes from its
// start. A wanted source takes the leaf's file and repeat, the object's world
// transform, the centre of the object's box as its place, and kind 1 or 2
// (ambient). 0, also for a null world.
int qeSoundUpdateObjects(QeWorld *world);
// The world's sound object of that DEF name (objects without a name are
// passed over; the first wins); null for a null world or name.
QeObj *qeFindSoundObjByName(QeWorld *world, const char *name);

// What the by-name calls do to an object's leaf. Play, stop and volume log
// "qeAmbientSoundPlay: sound object has no sound leaf" for an object without
// one; each gives -1 then, else 0.
int qeSoundObjPlayAmbient(QeObj *obj, int repeat);    // state 2, ambient, repeat
int qeSoundObjPlayPositional(QeObj *obj, int repeat); // state 2, positional, repeat
int qeSoundObjStop(QeObj *obj);                       // state 1
// volume 0..255 and the source's intensity volume / 255; -1 without a source.
int qeSoundObjSetVolume(QeObj *obj, int volume);
int qeSoundObjPause(QeObj *obj);  // state 2 or 3 becomes 4
int qeSoundObjResume(QeObj *obj); // state 4 becomes 2
