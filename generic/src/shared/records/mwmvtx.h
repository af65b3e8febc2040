// mwmvtx.h: the MovieTexture node record: a texture whose picture is a movie
// named by URLs in the world's URL cache, with its speed, loop flag, start
// and stop times, repeat flags and the values of its two eventOuts. It
// follows the attribute-node frame (mwattr.h): the world's MovieTexture list
// owns it, and the shape objects that show it stand in its owner list.
//
// Every leaf built under a MovieTexture gets a texture movie of its own
// (texmovie.h) that names the record; the record names the first of them and
// that movie's texture part. Field settings (loop, speed, startTime,
// stopTime, url) are handed on to the movies of its owners' leaves; loop and
// the times make the next tick decide afresh whether the movie is active. repeatS
// and repeatT are no event fields; the eventOuts isActive and
// duration_changed can be read, not set.
#pragma once

#include "funsf.h"
#include "mwattr.h"
#include "urlhash.h"

#include <cstdint>

struct QeMovieSoundView;
struct QeTexture;
struct QeTextureMovie;

struct QeMwMovieTexture {
    QeMwAttrNode base;     // attribute-node base, node type 50
    MFUrlHash url;         // field 141 ("url"); entries the cache's; empty
    float speed;           // field 121, SFFloat; 1.0
    QeSFBool loop;         // field 78, SFBool; 0
    QeSFTime startTime;    // field 123, SFTime; 0
    QeSFTime stopTime;     // field 124, SFTime; 0
    int32_t repeatS;       // repeat in s; 1
    int32_t repeatT;       // repeat in t; 1
    QeSFBool isActive;     // eventOut 65, the value last sent; 1
    float duration;        // eventOut 155 (SFFloat): frames / 4 / |speed| in whole seconds;
                           // -1 while unknown or at speed 0
    int32_t state;         // play state: 0 inactive, 1 active, 2 ended; 0
    int32_t ticked;        // 1 once a tick has decided whether it is active; 0; not copied
    QeUrlHash *baseEntry;  // entry the relative URLs resolve against; null; not owned
    QeTextureMovie *movie; // the first texture movie made for it, its leaf's; null; not copied
    QeTexture *texture;    // the texture part holding that movie, the leaf's; null; not copied
};

// New (null after "%s : can not allocate memory.") and init (0 or -1).
QeMwMovieTexture *qeGFnewQeMwMovieTexture();
int qeGFinitQeMwMovieTexture(QeMwMovieTexture *node);

// The common operations (mwattr.h). A field the kind lacks, or an eventOut
// given to the setter: "%s : invalid field kind. '%s'" and -1. Clearing the
// record makes the movies of its owners' leaves forget it.
QE_ATTR_DECLARE_OPS(MovieTexture)

// The record forgets movie when it is its first movie (with that movie's
// texture part); another movie leaves it as it is.
void qeGFforgetTextureMovie(QeMwMovieTexture *node, const QeTextureMovie *movie);

// The per-tick work for a world's MovieTexture list: each record's state (0
// inactive before startTime or from stopTime, 1 active, 2 ended after its
// length without loop or stop time); a change of activity starts or pauses
// its movie and sends isActive. The first nonzero result ends the walk; 0.
int qeSFtickMovieTextures(slist *list);

// What a Sound whose source is the record reads of it (the first URL entry,
// speed, loop, times, play state): 0. The play state a Sound sets on it.
int qeGFreadMovieTextureSound(const QeMwMovieTexture *node, QeMovieSoundView *out);
void qeGFsetMovieTextureState(QeMwMovieTexture *node, int32_t state);

// A leaf's movie takes the record's values: loop and speed (also as the
// node's own), the times and the repeat flags; the rate goes back to 4.0.
void qeGFsetTextureMovieValues(QeTextureMovie *movie, const QeMwMovieTexture *node);
