// pfstandin.h: the registration of the reader's node classes for a world
// read by the plug-in or a tool: the PROTO classes and every node module
// (pmodules.h); and the field tables of the VRML 2.0 Group and VRML 1.0
// Material that the reader's own test classes share.
#pragma once

#include "pfclass.h"

// The field tables of the VRML 2.0 Group and of the VRML 1.0 Material, which
// the reader's test classes share: a class is read the same way whoever
// registers it.
extern const VpFieldTable qePFstandInGroupTable[];
extern const VpFieldTable qePFstandInMaterialTable[];

// Registers the PROTO classes and the node modules in the node-class table
// (replacing those rows).
void qePFregisterStandInClasses();
