// pambient.h: the AmbientSound node module, a VRML 1.0 behaviour extension:
// a sound file played in a region of the world. The node becomes an object
// carrying one sound leaf, boxed by the node's own bboxCenter and bboxSize
// and entered in the world's list of sound objects, from which the sound
// system plays it.
#pragma once

#include "funsf.h"
#include "pfclass.h"

struct VpAmbientSound {
    char *filename;       // the sound file's URL, owned; null
    QeSFVec3f bboxSize;   // 0 0 0
    QeSFVec3f bboxCenter; // 0 0 0
    QeSFBool autoPlay;    // 1
    QeSFBool loop;        // 1
};

extern const VpNodeClass qePFnodeClassAmbientSound;
