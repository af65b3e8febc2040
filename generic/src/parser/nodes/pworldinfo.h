// pworldinfo.h: the WorldInfo node module. A VRML 2.0 WorldInfo keeps its
// title and info strings, and reads each info string made of a key, a colon
// and a value as a world setting: the keys are the Info keywords (pinfo.h),
// so a VRML 2.0 world sets its title, sky, gravity, speed, servers and the
// like through WorldInfo. The key "Zodevozuzu" acts while the file is read:
// the value names a kinematic body file, and the parse ends so that the file
// is loaded as that body. WorldInfo makes no object, leaf or node record.
#pragma once

#include "funmf.h"
#include "pfclass.h"
#include "pfinterface.h"

#include <cstddef>

struct VpWorldInfo {
    char *title;     // the title, owned; null
    QeMFString info; // the info strings, owned; empty
    VpMFIS isList;   // IS mappings
};

extern const VpNodeClass qePFnodeClassWorldInfo;

// Bytes of the key buffer of qePFsplitInfoString.
inline constexpr size_t qePFinfoKeySize = 256;
// Splits "key: value": key gets the text before the first ':' without the
// blanks (bytes up to 32) at its end, *valueOffset the place of the value
// after the ':' and the blanks that follow it. Without ':', or with 256 bytes
// or more before it, the key is empty. 0.
int qePFsplitInfoString(const char *text, char (&key)[qePFinfoKeySize], size_t *valueOffset);
