// pascii.h: the AsciiText node module (VRML 1.0): lines of text in the
// current font, material and texture. The node becomes an object of its own
// with one text leaf, the leaf type a VRML 2.0 Text builds, so the renderer's
// text builder draws both. The leaf copies the lines and widths, so that a
// USE of the node, built from the record of the node it names, shows the same
// text.
#pragma once

#include "funmf.h"
#include "pfclass.h"

#include <cstdint>

struct VpAsciiText {
    QeMFString string;      // the lines, owned; empty
    float spacing;          // line spacing in font sizes; 1.0
    uint32_t justification; // 0 LEFT, 1 CENTER, 2 RIGHT; 0
    QeMFFloat width;        // per-line widths, owned; empty
};

extern const VpNodeClass qePFnodeClassAsciiText;
