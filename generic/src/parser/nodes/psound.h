// psound.h: the Sound and AudioClip node modules (VRML 2.0). A Sound becomes
// an object carrying one Sound record, which is at once the object's leaf and
// the owner of the 3-D sound source that plays it. Its source, an AudioClip
// or a MovieTexture, is traversed inside the Sound's element frame: the
// source's traverse makes its record current, and the Sound's record takes
// whichever is current, so an AudioClip read before the Sound at the same
// level serves a Sound that names none. An AudioClip makes no object: it
// becomes the world's AudioClip record and the current element of its kind.
#pragma once

#include "funmf.h"
#include "funsf.h"
#include "pfclass.h"
#include "pfinterface.h"
#include "pfsfnode.h"

#include <cstdint>

struct QeMwAudioClip;

struct VpSound {
    QeSFVec3f direction; // 0 0 1
    float intensity;     // 1.0
    QeSFVec3f location;  // 0 0 0
    float maxBack;       // 10.0
    float maxFront;      // 10.0
    float minFront;      // 1.0
    float minBack;       // 1.0
    float priority;      // 0.0
    VpSFNode source;     // the AudioClip or MovieTexture; empty
    QeSFBool spatialize; // 1
    VpMFIS isList;       // IS mappings
};

struct VpAudioClip {
    char *description;          // owned; null
    QeSFBool loop;              // 0
    float pitch;                // 1.0
    QeSFTime startTime;         // 0
    QeSFTime stopTime;          // 0
    QeMFString url;             // the sound's URLs, in preference order; empty
    VpSFEvent duration_changed; // eventOut SFTime "duration_changed"
    VpSFEvent isActive;         // eventOut SFBool "isActive"
    uint32_t eventValues[2];    // value words given to duration_changed and isActive; 0
    VpMFIS isList;              // IS mappings
};

extern const VpNodeClass qePFnodeClassSound;
extern const VpNodeClass qePFnodeClassAudioClip;

// *out = the record of the current AudioClip, null when none is current. 0.
int qePFsetNewQeMwAudioClip(QeMwAudioClip **out);
