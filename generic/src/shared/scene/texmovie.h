// texmovie.h: the texture movie of a geometry leaf: the playing state of a
// MovieTexture shown on one leaf (frame size, rate, loop, speed, times, the
// repeat flags), its links to the MovieTexture record it shows and to the
// leaf's texture part, and the sound file a VRML 1.0 Movie2 plays with it.
// The reader makes one per movie-textured leaf; the world runtime plays it
// once the world runs.
//
// Playing: a movie strip (square frames stacked in one image) is stepped by a
// periodic native timeout handler of the shape's world, one frame per
// 1000 / rate / |speed| ms, forwards for a speed of 0 or more and backwards
// for a negative one; a speed below 0.0001 in size stands still without a
// handler. A looping movie wraps; a movie that does not loop pauses after
// its last frame. The movie of a shape is the one on its first leaf's texture
// part; a shape without one answers -1 (getters -1, -1.0 or 0) and nothing
// else happens. The handler finds the movie through the shape each time, so
// a shape that loses its movie drops the handler, and a movie that goes
// removes its own.
//
// The leaf's texture part owns its movie, and the movie its sound name. The
// links to the MovieTexture record and the object are not owned; the record
// forgets a movie that goes (qeDeleteTextureMovie) and its movies forget the
// record (mwmvtx.h).
#pragma once

#include "funsf.h"

#include <cstdint>

struct QeMwMovieTexture;
struct QeNode;
struct QeObj;
struct QeObjEvent;
struct QeTexture;
struct QeUrlHash;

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

// What movies need of the renderer; a null member does nothing (-1).
struct QeMovieRenderer {
    // The frame layout of a movie strip image: 0 with frame width and height,
    // frame count and format word (the rate in frames per second), else -1.
    int (*movieFormat)(QeUrlHash *entry, int *width, int *height, int *frames, int *format);
    // Shows that frame of the shape's texture, taking the render lock: 0 or -1.
    int (*showFrame)(QeObj *shape, int frame);
};
// Installs the renderer (copied); null removes it.
void qeSetMovieRenderer(const QeMovieRenderer *renderer);
// The renderer in force.
QeMovieRenderer qeMovieRendererInForce();

// The movie of the shape's first leaf, or null.
QeTextureMovie *qeGetObjTextureMovie(const QeObj *shape);
// Sets the movie of the shape's first leaf up for its texture: an existing
// movie takes the shape as its object and learns its frames; a texture that
// is a movie strip gets a new movie. A movie with frames that plays on set-up
// starts. Nothing for a shape without texture or an ordinary picture.
void qeSetObjTextureMovie(QeObj *shape);
// Starts (again) at the movie's speed: 0, or -1.
int qePlay3DMovie(QeObj *shape);
// Pauses: 0 when it was running, else -1.
int qePause3DMovie(QeObj *shape);
// The handler's step: 1 to drop the handler (no movie, or it paused), 0.
int qeTick3DMovie(QeNode *shape, QeObjEvent *event, const char *userData);
// One frame on or back: 0, or -1.
int qeSet3DMovieNextFrame(QeObj *shape);
int qeSet3DMoviePrevFrame(QeObj *shape);
// Shows frame (clamped to the movie's frames): 0, or -1.
int qeSet3DMovieFrame(QeObj *shape, int frame);
// The frame shown, the frame count: -1 without a movie.
int qeGet3DMovieFrame(QeObj *shape);
int qeGet3DMovieFrameNum(QeObj *shape);
// Stores the speed and restarts a movie that is not paused: 0, or -1.
int qeSet3DMovieSpeed(QeObj *shape, float speed);
float qeGet3DMovieSpeed(QeObj *shape); // -1.0 without a movie
// The loop flag: 0, or -1; the flag, 0 without a movie.
int qeSet3DMovieLoop(QeObj *shape, int loop);
int qeGet3DMovieLoop(QeObj *shape);

// Registers the movies with the scene objects (objseam.h): pausing and
// setting up a shape's movie.
void qeRegisterTextureMovies();
