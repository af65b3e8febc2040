// ptext.h: the Text node module (VRML 2.0): a Text in a Shape's geometry
// field becomes a shape object with one AsciiText leaf holding the strings,
// the lengths and the font part of its FontStyle (a default one when the
// Text names none). Text never takes part in collision tests.
#pragma once

#include "funmf.h"
#include "pfclass.h"
#include "pfinterface.h"
#include "pfsfnode.h"

struct VpText {
    QeMFString string;  // the lines; empty
    VpSFNode fontStyle; // the FontStyle node; empty
    QeMFFloat length;   // per-line lengths; empty
    float maxExtent;    // 0.0
    VpMFIS isList;      // IS mappings
};

extern const VpNodeClass qePFnodeClassText;
