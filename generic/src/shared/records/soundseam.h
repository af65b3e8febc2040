// soundseam.h: what the scene model needs of the 3-D sound system: the 3-D
// sound source record that a Sound node drives, the calls that make, free and
// feed such a source, the preloading of a clip's sound, the global switch that
// says whether sounds are loaded at all, and the fields of a MovieTexture that
// serves as a Sound's source.
//
// The sound system registers its functions here; until it does, harmless
// defaults stand in: a source is a plain record that nothing plays, no sound
// can be preloaded (length -1), the load switch is the "LoadSound" preference,
// and a MovieTexture is read from its own record (mwmvtx.h).
#pragma once

#include "funsf.h"
#include "qert.h"

#include <cstdint>

struct QeMwMovieTexture;
struct QeObj;
struct QeUrlHash;
struct QeWorld;

// The fields a Sound node and its 3-D sound source share, in this order in
// both records, so that one table serves setting, copying and mirroring them.
struct QeSoundFields {
    float intensity;     // loudness 0-1
    float priority;      // which sounds to drop first when channels run out
    float minFront;      // full-loudness reach ahead of the sound
    float maxFront;      // audible reach ahead of the sound
    float minBack;       // full-loudness reach behind the sound
    float maxBack;       // audible reach behind the sound
    int32_t spatialize;  // SFBool: placed in space (1) or ambient (0)
    QeSFVec3f direction; // the axis the reaches are measured along
    QeSFVec3f location;  // the sound's place in its object's space
};

// Play states of a 3-D sound source.
enum QeSoundPlayState : int32_t {
    QE_SOUND_IDLE = 0,     // nothing to play
    QE_SOUND_TO_PLAY = 1,  // the sound system is to play it
    QE_SOUND_ENDED = 2,    // the sound system reports the sound played out
    QE_SOUND_HIDDEN = 3,   // switched off with its hidden object
    QE_SOUND_DISABLED = 4, // switched off for good
};

// Kinds of source: a VRML 1.0 sound bounded by its object's box, a VRML 1.0
// ambient sound, a VRML 2.0 Sound node.
enum { QE_SOUND_KIND_BOUNDED = 1, QE_SOUND_KIND_AMBIENT = 2, QE_SOUND_KIND_VRML2 = 3 };

// Media types of a source's sound.
enum {
    QE_SOUND_MEDIA_WAVE = 1,
    QE_SOUND_MEDIA_AVI = 2,
    QE_SOUND_MEDIA_MOD = 3,
    QE_SOUND_MEDIA_STREAM = 5, // data handed in through the system's own URL scheme
};

// One 3-D sound source: what the sound system needs to play one sound.
struct Qe3dSoundSource {
    int32_t kind;          // who drives the source; QE_SOUND_KIND_VRML2 for a Sound node
    int32_t mediaType;     // wave, MIDI, MOD ... from the URL; 0 unknown
    QeObj *owner;          // object whose world transform places the sound; not owned
    QeUrlHash *url;        // the sound file's cache entry; not owned; null for none
    int32_t loop;          // SFBool: play again at the end
    double startTime;      // seconds
    double stopTime;       // seconds
    float pitch;           // playing speed factor
    char *description;     // owned text shown while the sound plays; null for none
    QeRotateTrans wrt;     // the owner's world transform (12 floats)
    QeSoundFields fields;  // intensity ... location, mirrored from the Sound node
    int32_t playState;     // QeSoundPlayState
    int32_t playing;       // 1 while the sound is audible
    int32_t soundLength;   // seconds, -1 when unknown
    float gain;            // loudness the sound plays at, 0-1, computed each tick
    float pan;             // -1 left .. 1 right, computed each tick
    int32_t channel;       // the sound's index in the sound engine's table; -1 none
    float range;           // bounded sound: distance at which it fades to nothing
    double playStart;      // startTime when the sound last started, seconds
    float sortKey;         // priority x 10,000 + gain, the tick's ranking
    Qe3dSoundSource *sortedNext; // next in the tick's ranking, not owned
};

// What a Sound reads of a MovieTexture that is its source.
struct QeMovieSoundView {
    QeUrlHash *url;    // the movie's first URL entry, null when none
    float speed;       // playing speed factor
    int32_t loop;      // SFBool
    double startTime;  // seconds
    double stopTime;   // seconds
    int32_t playState; // the movie's play state word
};

// The registered functions; a null member keeps its default (in brackets).
struct QeSoundSeam {
    Qe3dSoundSource *(*newSource)();             // [a zeroed record without a channel (-1)]
    int (*deleteSource)(Qe3dSoundSource *src);   // [frees the text and the record; 0]
    int (*preloadSound)(QeUrlHash *entry);       // whole seconds of the sound [-1]
    int (*setMediaType)(Qe3dSoundSource *src);   // from the URL; 0 or -1 [type 0, -1]
    int (*setUrl)(Qe3dSoundSource *src, const char *text); // description [a copy kept; 0]
    int (*getLoadSound)();                       // nonzero when sounds load ["LoadSound"]
    // The movie's fields: 0, or -1 when it cannot tell.
    // [qeGFreadMovieTextureSound: the record's own]
    int (*readMovie)(const QeMwMovieTexture *movie, QeMovieSoundView *out);
    // Stores the movie's play state word. [qeGFsetMovieTextureState]
    void (*setMovieState)(QeMwMovieTexture *movie, int32_t state);
    // Plays the current world's sound object of that DEF name (repeat 1:
    // looping); 0, or -1 when there is none. [-1]
    int (*ambientSoundPlay)(const char *name, int repeat);
    // Stops it; 0, or -1 when there is none. [-1]
    int (*ambientSoundStop)(const char *name);
};

// The one lock over the sound system's lists: the sources it plays and the
// worlds' sound-object arrays, changed by the loader, task and tick threads.
// It may be taken again by its holder; it is never held across a call into
// the sound engine, whose own lock the engine's timer thread takes.
void qeLockSound();
void qeUnlockSound();
// 1 while the calling thread holds the lock.
int qeSoundLockHeld();
// The world whose sounds play (null for none): the sound system notes it
// here, so that a world going can tell whether its sounds play.
QeWorld *qeGetSoundWorld();
void qeNoteSoundWorld(QeWorld *world);
struct QeSoundHold {
    QeSoundHold() { qeLockSound(); }
    ~QeSoundHold() { qeUnlockSound(); }
    QeSoundHold(const QeSoundHold &) = delete;
    QeSoundHold &operator=(const QeSoundHold &) = delete;
};

// Installs the functions (null members keep the defaults); null restores every
// default.
void qeSetSoundSeam(const QeSoundSeam *seam);
// The functions in force (for checks that every one was registered).
const QeSoundSeam &qeSoundSeam();

// The calls, through the functions in force.
Qe3dSoundSource *qeSFnewQe3dSoundSource();
int qeSFdeleteQe3dSoundSource(Qe3dSoundSource *source); // null gives 0
int qeSFpreloadSound(QeUrlHash *entry);
int qeSF3dSoundSourceSetMediaType(Qe3dSoundSource *source);
int qeSF3dSoundSourceSetUrl(Qe3dSoundSource *source, const char *text);
int qeWinSoundGetLoadSound();
int qeSFreadMovieTextureSound(const QeMwMovieTexture *movie, QeMovieSoundView *out);
void qeSFsetMovieTexturePlayState(QeMwMovieTexture *movie, int32_t state);
int qeAmbientSoundPlay(const char *name, int repeat);
int qeAmbientSoundStop(const char *name);
