// soundleaf.h: the sound leaves (leaf type 36) that VRML 1.0 AmbientSound
// nodes hang on their objects, and the world's list of the objects that carry
// one. A leaf names its sound file by its entry in the world's URL cache and
// owns the 3-D sound source that plays it.
//
// Only what building a world needs is here: making and deleting leaves and
// listing their objects. Playing, automatic play and the per-tick update of
// the sources belong to the sound system.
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
