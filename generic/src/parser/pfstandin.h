// pfstandin.h: a stand-in set of node classes for checking world files, until
// the node-type parsers register the real ones: Info; the node modules
// written so far (pmodules.h) are registered with it.
//
// It reads its string and builds what the traversal needs to be tried on a
// real file: the kinematic mark of an Info DEF'd "Zodevozuzu". It draws
// nothing and sets no field of the scene beyond that.
#pragma once

#include "pfclass.h"

// The field tables of the VRML 2.0 Group and of the VRML 1.0 Material, which
// the reader's test classes share: a class is read the same way whoever
// registers it.
extern const VpFieldTable qePFstandInGroupTable[];
extern const VpFieldTable qePFstandInMaterialTable[];

// Registers the classes and the node modules in the node-class table
// (replacing those rows).
void qePFregisterStandInClasses();
