// soundseam_fake.h: a recording stand-in for the 3-D sound system: every call
// is recorded, sources are plain records it keeps count of, and the answers
// (preloaded length, load switch, media type, MovieTexture fields) are the
// test's.
#pragma once

#include "soundseam.h"

#include <map>
#include <string>
#include <vector>

struct FakeSoundSeam {
    std::vector<std::string> calls;          // members called, in order
    std::vector<Qe3dSoundSource *> sources;  // sources made and not yet deleted
    std::vector<QeUrlHash *> preloaded;      // entries asked to preload
    int preloadResult = -1;                  // answer of preloadSound
    int loadSound = 1;                       // answer of getLoadSound
    int mediaType = 1;                       // type setMediaType stores for a source with a URL
    std::map<const QeMwMovieTexture *, QeMovieSoundView> movies; // movies it knows
    std::vector<std::string> ambient; // "play NAME" and "stop NAME" of the sound objects, in order

    FakeSoundSeam();  // installs itself (one at a time)
    ~FakeSoundSeam(); // restores the defaults; frees the sources still kept
    FakeSoundSeam(const FakeSoundSeam &) = delete;
    FakeSoundSeam &operator=(const FakeSoundSeam &) = delete;

    // Calls of that member.
    int count(const std::string &what) const;
};
