// rfshape.h: the steps every shape builder ends with: tying a clump to its
// leaf and object, adding it to its world's scene, keeping a hidden object's
// clump out of it, and turning shapes under a Billboard to the camera.
#pragma once

#include "rw.h"

#include <string>

struct QeLeaf;
struct QeObj;
struct QeWorld;

// Adds the clump to the world's scene: 0; -1 without a message when the
// world has no scene, -1 after the fatal "cannot add the clump to the scene".
int qeRwAddClumpToScene(QeWorld *world, RwClump *clump);
// Marks the shapes under a Billboard: an object with leaves gets the
// Billboard flag, one without passes the marking to its children.
void qeRwMarkBillboardChildren(QeObj *obj);
// Hint 4 on the clump when its object lies under a Billboard.
void qeRwSetBillboardClumpHints(RwClump *clump, QeObj *obj);

// The clump's tag (its first leaf) and data word (the object): 0, or -1
// after a fatal report under name.
int qeRwTagClump(RwClump *clump, QeLeaf *leaf, QeObj *obj, const char *name);
// How the lines that tell of a shape name it: its node type and the line of
// its file the node stands at ("Cone at line 3"; the type alone when the line
// is not known).
std::string qeRwShapeWords(const QeObj *obj);
// Tells a value the 3-D layer refused while a shape was built, under name.
// What a world gives (a size or a coordinate out of range, say 1e39) is no
// fault of the browser: a warning, and the construction walk leaves the
// shape out and says so. Only running out of memory is fatal.
void qeRwBuildRefused(const char *name, const char *text);
// Into the scene of the object's world (addFail: the fatal text when the
// scene refuses it), out again when the object is hidden, Billboard hints:
// 0 or -1.
int qeRwShowClump(RwClump *clump, QeObj *obj, const char *name, const char *addFail);
