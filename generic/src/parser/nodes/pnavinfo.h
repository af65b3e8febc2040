// pnavinfo.h: the NavigationInfo node module. NavigationInfo makes no
// object: the first one of a world fills the world's one navigation record,
// later ones add their navigation types to it. The world's walk flag follows
// the first known type each node brings ("WALK" walks on the ground, the
// others do not). After a world's file is traversed the record gets the
// defaults of its dialect, or at least one usable type.
#pragma once

#include "funmf.h"
#include "pfclass.h"
#include "pfinterface.h"

struct QeWorld;

struct VpNavigationInfo {
    QeMFFloat avatarSize;  // 0.25, 1.6, 0.75
    QeSFBool headlight;    // 1
    float speed;           // 1.0
    QeMFString type;       // one own copy of "WALK"
    float visibilityLimit; // 0.0
    VpSFEvent setBind;     // eventIn SFBool "set_bind"
    VpSFEvent isBound;     // eventOut SFBool "isBound"
    VpMFIS isList;         // IS mappings
};

extern const VpNodeClass qePFnodeClassNavigationInfo;

// After a world's file is traversed: with a NavigationInfo read, "WALK" is
// added (and the walk flag set) unless "WALK", "EXAMINE" or "FLY" is there;
// without one the record gets the defaults of the file's dialect, and the
// walk flag too unless a world keyword (Gravity) gave it. 0; -1 without world
// or for an unknown dialect; -5 out of memory.
int qePFsetDefaultNavigationInfo(QeWorld *world);
// 1 once a world keyword has set the walk flag of the world being read; the
// reader sets 0 before each world's traversal.
void qePFsetGravityGiven(int given);
