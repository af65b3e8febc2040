// texmovie.h: the texture movie of a geometry leaf: the playing state of a
// MovieTexture shown on one leaf (frame size, rate, loop, speed, times, the
// repeat flags), its links to the MovieTexture record it shows and to the
// leaf's texture part, and the sound file a VRML 1.0 Movie2 plays with it.
// The reader makes one per movie-textured leaf; the world runtime plays it
// once the world runs.
//
// The leaf's texture part owns its movie, and the movie its sound name. The
// links to the MovieTexture record and the object are not owned; the record
// forgets a movie that goes (qeDeleteTextureMovie) and its movies forget the
// record (mwmvtx.h).
#pragma once

#include "funsf.h"

#include <cstdint>

struct QeMwMovieTexture;
struct QeObj;
struct QeTexture;

struct QeTextureMovie {
    int32_t playOnSetUp;            // start playing when set up; 1
    int32_t width;                  // frame width in pixels; 128
    int32_t height;                 // frame height in pixels; 128
    float rate;                     // frames per second at speed 1.0; 4.0
    void *frames;                   // frame data, owned; null until the movie is read
    int32_t paused;                 // 1 while paused; 0
    int32_t loop;                   // SFBool; 1
    float speed;                    // playing speed factor; 1.0
    int32_t frameCount;             // frames of the movie; 0 until read
    int32_t currentFrame;           // frame shown; 0
    void *timer;                    // the world's timeout handler stepping it, not owned; null
    int32_t dialect;                // dialect of the node it came from; 0
    float nodeSpeed;                // the MovieTexture's speed as the file gave it; 0
    int32_t nodeLoop;               // the MovieTexture's loop as the file gave it; 0
    QeSFTime startTime;             // seconds; 0
    QeSFTime stopTime;              // seconds; 0
    int32_t repeatS;                // repeat in s; 1
    int32_t repeatT;                // repeat in t; 1
    QeMwMovieTexture *movieTexture; // the record it shows, not owned; null
    QeTexture *texture;             // the texture part holding it, not owned; null
    QeObj *object;                  // the shape object it plays on, not owned; null
    char *sound;                    // sound file name of a Movie2, owned; null
};

// A new movie with the values above; null when memory runs out.
QeTextureMovie *qeNewTextureMovie();
// The values above (frames and sound not freed).
void qeInitTextureMovie(QeTextureMovie *movie);
// Frees the frames, the sound name and the movie; the record it shows forgets it when it was
// the record's first. A null movie logs "qeDeleteTextureMovie: NULL
// specified\n".
void qeDeleteTextureMovie(QeTextureMovie *movie);
