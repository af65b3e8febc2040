// worldload.h: loading a world file into the scene, object by object, so that
// the part already built can be drawn and a stop request takes effect between
// two top objects; adding the user's person from "person.wrl"; the thin layer
// through which the world runtime asks the renderer to build, remove, show,
// hide and draw objects, each call under the render lock; and the visibility,
// solidity and Switch queries on objects.
//
// The module lives beside the reader because loading drives the reader's
// phases one top-level node at a time; the renderer and the render lock are
// reached through the world seam (worldseam.h) and the object seam
// (objseam.h), which the renderer fills when it opens. Without a renderer a
// load builds the scene model alone.
//
// Statuses: 0 success, -1 failure, -5 out of memory; a stopped load is a
// success.
#pragma once

#include "funsf.h"
#include "objchoice.h"

#include <string>

struct QeLeaf;
struct QeObj;
struct QeUrlHash;
struct QeWorld;

// ---- loading ----
// Zeroes the calling instance's four load words (total, pending textures,
// progress, phase), runs new_constructWorldIncremental, zeroes them again.
int qeConstructWorldIncremental(QeUrlHash *entry, QeWorld *world);
// Parses the entry's file into the world and builds each top object in the
// renderer as soon as it is made; the instance's load words follow the load.
int new_constructWorldIncremental(QeUrlHash *entry, QeWorld *world);
// The whole file read at once, then the world's drawing rebuilt.
int qeConstructWorld(QeUrlHash *entry, QeWorld *world);
// The cache entry of the file name of the runtime library folder, named by
// its local file, whose path goes to *path; null when the file cannot be
// read, with *path empty when the folder is not known.
QeUrlHash *qeRuntimeFileEntry(QeWorld *world, const char *name, std::string *path);
// Reads "person.wrl" of the runtime library folder into the world, hides its
// shapes and binds its first camera as the person's eye. 0 / -1.
int qeAddPersonToWorld(QeWorld *world);
// qeAddObjToViewer, then the object's shapes hidden. 0.
int qeAddPersonObjToViewer(QeObj *obj);

// ---- renderer calls under the render lock ----
int qeAddObjToViewer(QeObj *obj);      // build the object's drawing; 0 / -1
int qeRemoveObjFromViewer(QeObj *obj); // drop it; 0 / -1
int qeReinitViewerWorld(QeWorld *world);
// What lies over the world (the message line, the load's progress) painted
// again over its last frame, which is not drawn again: 0, or -1 when it has
// no frame to paint over.
int qeShowWorldOverlays(QeWorld *world);
int qeShowWorld(QeWorld *world); // draw one frame
int qeTurnOnQeObj(QeObj *obj);   // show the tree; 0
int qeTurnOffQeObj(QeObj *obj);  // hide the tree; 0
// The 3-D view's point (x, y) of a world point through the world's active
// camera; *visible 1 when it lies in the view, 0 behind the camera or out of
// it. 0, or -1 without a camera.
int qeGetWindowPosOfPoint(QeWorld *world, const QeSFVec3f *point, int *x, int *y, int *visible);
// One renderer call each, under the render lock, with the renderer's result.
int qeVideoNextFrame(QeObj *obj);               // the shape's next movie frame
int qeVideoSetFrame(QeObj *obj, int frame);     // that movie frame
int qeSetObjTexture(QeObj *obj);                // the shape's texture coordinates and map
int qeSetTexture(QeLeaf *leaf);                 // obsolete: told, then the leaf's owner's texture
int qeSetLeafTexture(QeLeaf *leaf);             // the leaf's texture (its owner's)
int qeSetBoundingBoxInViewer(QeObj *obj);       // the box's wire clump
int qeDeleteBoundingBoxInViewer(QeObj *obj);    // remove it
void qeSetLeafDrawMode(QeLeaf *leaf, int mode); // solid 1 or wire frame 0, one clump
void qeSetObjDrawMode(QeObj *obj, int mode);    // the same for a whole tree
float qeGetWorldCountRatio(QeWorld *world);
int qeCloseViewer();
// A movie strip's frame layout, without the lock (it reads a file only).
int qeGetMovieFormat(QeUrlHash *entry, int *width, int *height, int *frames, int *format,
                     QeUrlHash **out);
// Drops the object's drawing, reads the entry's file as its children and
// builds the drawing again: 0, or -1 when a step fails.
int qeReplaceObjContents(QeUrlHash *entry, QeObj *obj);

// ---- queries (objchoice.h) and the Switch's choice ----
// The visible and solid queries answer for an object's visible and solid
// attributes (objattr.h).
void qeRegisterObjectQueries();
// Shows the chosen child of a Switch (found through first children) and
// hides the others; a hidden Switch keeps the choice, shown when the Switch
// is. 0; -1 for an object without children, -5 out of memory (the old choice
// then stays).
int qeSetSwitchObjNo(QeObj *obj, int choice);
