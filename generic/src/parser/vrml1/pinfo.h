// pinfo.h: the Info node module and the world keywords. A VRML 1.0 Info
// carries a string; its DEF name is a keyword that turns the string into a
// setting of the world being read: the title, the sky colour, the background
// image and its type, gravity, the viewer speed, the shared-world server and
// the world location server, LHA archives to unpack and the avatar room. The
// keyword "Zodevozuzu" acts while the file is read: its string names a
// kinematic body file, and the parse ends so that the file is loaded as that
// body. WorldInfo (pworldinfo.h) hands its "key: value" strings to the same
// keywords.
//
// The title, the servers, the background image, its type and the arm length
// keep the first value a file gives; gravity, the viewer speed and the avatar
// room take the last; archives add up.
#pragma once

#include "pfclass.h"

#include <cstdint>

struct QeWorld;

struct VpInfo {
    char *string; // the Info's string, owned; null
};

extern const VpNodeClass qePFnodeClassInfo;

// The keyword's setting of world from value: 0, also for a null or unknown
// key, a keyword without setting, an empty value and a value that cannot be
// used (reported with the keyword and passed over, so the rest of the world
// is still built); -5 when memory runs out.
int qePFcallInfoHandler(const char *key, const char *value, QeWorld *world);

// The world's arm length from a length: its square, truncated, at most
// 2147483647.
int32_t qePFarmLengthSquared(double length);
// Adds a copy of url to the world's archives and unpacks the archive,
// relative to the file being read: 0, -5 when memory runs out (nothing
// added), or the unpacker's failure (the archive stays listed).
int qePFaddArchive(QeWorld *world, const char *url);
