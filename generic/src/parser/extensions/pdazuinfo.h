// pdazuinfo.h: the system's own world and navigation extensions of VRML 2.0
// files, Dazu_WorldInfo and Dazu_NavigationInfo. A file declares each as a
// PROTO of that name and writes instances of it; the reader hands both to the
// hooks here instead of building them (pfproto.h). The declaration applies
// its default values once per world, an instance its own values after it.
//
// Dazu_WorldInfo sets the world's own settings (QeDazuWorldInfo): archives
// to unpack, the arm length (kept squared), the avatar room switch, the
// shared-world server and world location server, collision feedback, the
// navigation buttons the panel offers, the sound device's rate and sample
// size; and the background's image type. Dazu_NavigationInfo tunes the
// acceleration of mouse and key navigation through the navigation's world
// service (worldsvc.h); its field names are spelled "accelarationThreshold"
// and "accelarationThresholdTime".
//
// A setting that cannot be used is reported and passed over, so the rest of
// the file is still read; only running out of memory fails the traversal.
#pragma once

struct VpNodeList;

// The hooks (parse node of the declaration or of an instance) -> 0; -1
// without a current world; -5 out of memory.
int qePFtrvDazu_WorldInfoForProto(VpNodeList *node);
int qePFtrvDazu_WorldInfoForProtoInstance(VpNodeList *node);
int qePFtrvDazu_NavigationInfoForProto(VpNodeList *node);
int qePFtrvDazu_NavigationInfoForProtoInstance(VpNodeList *node);

// Installs the four hooks in the reader's PROTO seams.
void qePFregisterDazuInfoHooks();
