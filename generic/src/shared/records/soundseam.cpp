// soundseam.cpp: the registration point of the 3-D sound system's services,
// and their defaults.
#include "soundseam.h"

#include "mwmvtx.h"
#include "pref.h"
#include "qealloc.h"

#include <atomic>
#include <mutex>

namespace {

// Forwards calls for the 3-D sound system through a table of function pointers, and holds the lock
// and the current sound world that other code shares. The table starts as the defaults;
// qeSetSoundSeam rebuilds it and the qeSF calls use whatever it then holds. The table itself is
// plain data outside the lock, so it has to be installed while no other thread calls through it. A
// source should be deleted while the functions that made it are still installed.
std::recursive_mutex soundLock;             // see qeLockSound
std::atomic<QeWorld *> soundWorld{nullptr}; // see qeGetSoundWorld
// Kept beside the mutex because std::recursive_mutex cannot be asked whether the calling thread
// owns it.
thread_local int holds = 0;                 // times this thread holds soundLock

// Channel 0 would name another sound's channel.
Qe3dSoundSource *plainSource() {
    Qe3dSoundSource *src = qeNew<Qe3dSoundSource>();
    if (src) src->channel = -1;
    return src;
}
// The description is the one field the source owns; its owner object and URL entry are left alone.
int freeSource(Qe3dSoundSource *src) {
    qeFree(src->description);
    qeFree(src);
    return 0;
}
int noSound(QeUrlHash *) {
    return -1;
}
// Without a sound system no media type is recognised.
int noMediaType(Qe3dSoundSource *src) {
    src->mediaType = 0;
    return -1;
}
// Nothing plays, so there is no message to show: the text is only kept.
int keepText(Qe3dSoundSource *src, const char *text) {
    // The pointer comparison also settles null against null, so qeStreq sees two real strings.
    if (src->description == text || (src->description && text && qeStreq(src->description, text)))
        return 0;
    // The copy is made before the old text is freed, so a failed copy leaves the source as it was.
    char *copy = text ? qeStrdup(text) : nullptr;
    if (text && !copy) return -1;
    qeFree(src->description);
    src->description = copy;
    return 0;
}
int loadSoundPreference() {
    int32_t on = 0;
    // A preference that cannot be read counts as off.
    return qeGetPreference(QE_PREF_LOAD_SOUND, &on) == 0 ? on : 0;
}

const QeSoundSeam defaults = {
    .newSource = plainSource,
    .deleteSource = freeSource,
    .preloadSound = noSound,
    .setMediaType = noMediaType,
    .setUrl = keepText,
    .getLoadSound = loadSoundPreference,
    .readMovie = qeGFreadMovieTextureSound,
    .setMovieState = qeGFsetMovieTextureState,
    .ambientSoundPlay = [](const char *, int) { return -1; },
    .ambientSoundStop = [](const char *) { return -1; },
};
QeSoundSeam current = defaults;

// Has to name each member of QeSoundSeam: one left out would keep its default even when a function
// is registered for it.
#define QE_SOUND_SEAM_MEMBERS(X)                                                                   \
    X(newSource)                                                                                   \
    X(deleteSource)                                                                                \
    X(preloadSound)                                                                                \
    X(setMediaType)                                                                                \
    X(setUrl)                                                                                      \
    X(getLoadSound)                                                                                \
    X(readMovie)                                                                                   \
    X(setMovieState)                                                                               \
    X(ambientSoundPlay)                                                                            \
    X(ambientSoundStop)

} // namespace

void qeLockSound() {
    soundLock.lock();
    ++holds;
}

void qeUnlockSound() {
    // Must run on the thread that locked, once for each qeLockSound; otherwise the mutex is
    // unlocked by a stranger and that thread's count goes below zero.
    --holds;
    soundLock.unlock();
}

int qeSoundLockHeld() {
    return holds > 0 ? 1 : 0;
}

QeWorld *qeGetSoundWorld() {
    return soundWorld;
}

void qeNoteSoundWorld(QeWorld *world) {
    soundWorld = world;
}

void qeSetSoundSeam(const QeSoundSeam *seam) {
    // Starting from the defaults keeps members of an earlier registration from lingering when the
    // new one leaves them null.
    current = defaults;
    if (!seam) return;
#define QE_TAKE_MEMBER(m)                                                                          \
    if (seam->m) current.m = seam->m;
    QE_SOUND_SEAM_MEMBERS(QE_TAKE_MEMBER)
#undef QE_TAKE_MEMBER
}

const QeSoundSeam &qeSoundSeam() {
    return current;
}

Qe3dSoundSource *qeSFnewQe3dSoundSource() {
    return current.newSource();
}

int qeSFdeleteQe3dSoundSource(Qe3dSoundSource *source) {
    // Null is answered here, so a registered deleteSource may dereference its argument as
    // freeSource does.
    return source ? current.deleteSource(source) : 0;
}

int qeSFpreloadSound(QeUrlHash *entry) {
    return current.preloadSound(entry);
}

int qeSF3dSoundSourceSetMediaType(Qe3dSoundSource *source) {
    return current.setMediaType(source);
}

int qeSF3dSoundSourceSetUrl(Qe3dSoundSource *source, const char *text) {
    return current.setUrl(source, text);
}

int qeWinSoundGetLoadSound() {
    return current.getLoadSound();
}

int qeSFreadMovieTextureSound(const QeMwMovieTexture *movie, QeMovieSoundView *out) {
    return current.readMovie(movie, out);
}

void qeSFsetMovieTexturePlayState(QeMwMovieTexture *movie, int32_t state) {
    current.setMovieState(movie, state);
}

int qeAmbientSoundPlay(const char *name, int repeat) {
    return current.ambientSoundPlay(name, repeat);
}

int qeAmbientSoundStop(const char *name) {
    return current.ambientSoundStop(name);
}
