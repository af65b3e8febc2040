// soundseam_fake.cpp: the recording 3-D sound system for tests.
#include "soundseam_fake.h"

#include "qealloc.h"

#include <algorithm>

namespace {

// Plays the sound system's part in tests: the constructor installs the functions below, which
// record what is asked and answer from fields the test sets. Seam members are plain function
// pointers without an object, so they find the fake through this pointer, and one fake can be live
// at a time.
FakeSoundSeam *active = nullptr;

void note(const char *what) {
    active->calls.emplace_back(what);
}

Qe3dSoundSource *newSource() {
    note("newSource");
    auto *src = qeNew<Qe3dSoundSource>();
    if (!src) return nullptr;
    src->channel = -1;
    active->sources.push_back(src);
    return src;
}
int deleteSource(Qe3dSoundSource *src) {
    note("deleteSource");
    // Taken off the list before it is freed, or the destructor would free it a second time.
    std::erase(active->sources, src);
    qeFree(src->description);
    qeFree(src);
    return 0;
}
int preloadSound(QeUrlHash *entry) {
    note("preloadSound");
    active->preloaded.push_back(entry);
    return active->preloadResult;
}
int setMediaType(Qe3dSoundSource *src) {
    note("setMediaType");
    src->mediaType = src->url ? active->mediaType : 0;
    return src->url ? 0 : -1;
}
int setUrl(Qe3dSoundSource *src, const char *text) {
    note("setUrl");
    qeFree(src->description);
    src->description = text ? qeStrdup(text) : nullptr;
    return 0;
}
int getLoadSound() {
    note("getLoadSound");
    return active->loadSound;
}
int readMovie(const QeMwMovieTexture *movie, QeMovieSoundView *out) {
    auto it = active->movies.find(movie);
    // An unknown movie fails here until a test adds it or setMovieState creates it.
    if (it == active->movies.end()) return -1;
    *out = it->second;
    return 0;
}
void setMovieState(QeMwMovieTexture *movie, int32_t state) {
    note("setMovieState");
    // Indexing the map adds a zeroed view for a movie not seen before, so readMovie then succeeds
    // for it.
    active->movies[movie].playState = state;
}

int ambientSoundPlay(const char *name, int) {
    // Goes to ambient and not to calls, so count() does not see it.
    active->ambient.push_back(std::string("play ") + name);
    return 0;
}
int ambientSoundStop(const char *name) {
    active->ambient.push_back(std::string("stop ") + name);
    return 0;
}

} // namespace

FakeSoundSeam::FakeSoundSeam() {
    active = this;
    const QeSoundSeam seam = {
        .newSource = newSource,
        .deleteSource = deleteSource,
        .preloadSound = preloadSound,
        .setMediaType = setMediaType,
        .setUrl = setUrl,
        .getLoadSound = getLoadSound,
        .readMovie = readMovie,
        .setMovieState = setMovieState,
        .ambientSoundPlay = ambientSoundPlay,
        .ambientSoundStop = ambientSoundStop,
    };
    qeSetSoundSeam(&seam);
}

FakeSoundSeam::~FakeSoundSeam() {
    // After this, deletions go through the defaults and no longer update sources, so objects
    // owning sources must be gone before the fake.
    qeSetSoundSeam(nullptr);
    for (Qe3dSoundSource *src : sources) {
        qeFree(src->description);
        qeFree(src);
    }
    active = nullptr;
}

int FakeSoundSeam::count(const std::string &what) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), what));
}
