// kinload.h: loading kinematic bodies into a world: a body file (with its
// motion) becomes an object tree posed from the motion data, dressed either in
// bones or in the pieces of a skin model, which is a VRML file whose objects
// named after the segments give their first child to those segments. A world
// file that names a body file in its "Zodevozuzu" Info is the skin of that
// body: the world shown is the body. A body file that cannot be read leaves
// such a world to be read as an ordinary one.
//
// Failures are warnings (the instance goes on) and -1; nothing made on the
// way stays.
#pragma once

struct QeObj;
struct QeWorld;

// Loads the body at bodyUrl (resolved against the world's own URL) into
// *root: with skinUrl a new root object dressed in the skin, without one the
// object passed in *root with bones. 0, or -1 after a warning.
int qeKinNew(QeWorld *world, const char *bodyUrl, const char *skinUrl, QeObj **root);
// A new kinematic object made a top object of the world (under the skin's
// URL, else the body's) and built for the renderer: 0 and *obj, or the first
// failing status.
int qeLoadKinematicObject(QeWorld *world, const char *bodyUrl, const char *skinUrl, QeObj **obj);
// The reader's body loader (its parse seam) and the objects' deleter of body
// data.
void qePFregisterKinematics();
