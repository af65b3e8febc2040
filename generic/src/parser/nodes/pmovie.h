// pmovie.h: the MovieTexture node module. In VRML 2.0 a MovieTexture becomes
// the world's MovieTexture record and the current element of its kind, like
// the still-image textures. Every geometry leaf built while it is current
// gets a texture movie of its own that links the leaf's texture part to the
// record, which remembers the first of them; the Sound module takes the
// current record as its source.
#pragma once

#include "funmf.h"
#include "pfclass.h"
#include "pfinterface.h"

#include <cstdint>

struct QeMwMovieTexture;
struct QeObj;
struct QeTexture;

struct VpMovieTexture {
    uint32_t loop;              // SFBool; 0
    float speed;                // SFFloat; 1.0
    double startTime;           // SFTime; 0
    double stopTime;            // SFTime; 0
    QeMFString url;             // the movie's URLs, in preference order; empty
    uint32_t repeatS;           // SFBool; 1
    uint32_t repeatT;           // SFBool; 1
    VpSFEvent duration_changed; // eventOut SFFloat "duration_changed"
    VpSFEvent isActive;         // eventOut SFBool "isActive"
    uint32_t eventValues[2];    // value words given to duration_changed and isActive; 0
    VpMFIS isList;              // IS mappings
};

extern const VpNodeClass qePFnodeClassMovieTexture;

// The record of the current MovieTexture onto a shape object; 0 when none is
// current. A refusal is reported and returned.
int qePFattachMovieTextureToShape(QeObj *obj);
// *out = the record of the current MovieTexture, null when none is current.
// 0.
int qePFsetNewQeMwMovieTexture(QeMwMovieTexture **out);
// The movie of the current MovieTexture onto a leaf's texture part: a new
// texture movie with the record's values, linked both ways, and the record's
// first URL as the part's picture when it has none. 0 (the part shows the
// movie), -5 (no memory; nothing was linked), -1 (no MovieTexture with URLs
// and a record is current; numbered message 224 while "Verbose" is on for
// an empty url).
int qePFsetQeMwMovieTexture(QeTexture *texture);
