// worldseam.h: what a world's creation, loading and teardown need of the
// renderer side: the camera table with its default camera, the per-world
// rendering record, the render lock, and the renderer steps of loading a world
// and of showing, hiding and drawing its objects.
//
// The camera and renderer modules register their functions here; until they
// do, a world gets no camera table and no rendering record, creating or
// deleting them succeeds without doing anything, and loading builds the scene
// model alone: nothing is drawn and no lock is taken.
#pragma once

#include "funsf.h"

struct QeLeaf;
struct QeObj;
struct QeUrlHash;
struct QeWorld;

// The registered functions; a null member keeps its default (in brackets).
struct QeWorldSeam {
    int (*setCameraTable)(QeWorld *world);      // make the camera table; 0 or -1 [0, none]
    int (*deleteCameraTable)(QeWorld *world);   // delete it; -1 keeps it [0]
    int (*freeRenderingRecord)(QeWorld *world); // free the rendering record; -1 keeps it [0]
    // Loading and the viewer calls of the world runtime.
    void (*lockRender)();                            // take the render lock [none]
    void (*unlockRender)();                          // release it [none]
    int (*beforeIncrementalLoading)(QeWorld *world); // fresh rendering record and scene [0]
    int (*beginConstruction)(QeWorld *world);        // the world is being built [0]
    int (*endConstruction)(QeWorld *world);          // the world is built [0]
    int (*reinitWorld)(QeWorld *world);              // rebuild the whole world's drawing [0]
    int (*showWorld)(QeWorld *world);                // draw one frame [0]
    int (*showOverlays)(QeWorld *world);             // the overlays over the last frame alone [-1]
    int (*setWorldBackground)(QeWorld *world);       // the world's background [0]
    void (*startTimeLimit)();                        // a deadline for the building ahead [none]
    void (*stopTimeLimit)();                         // drop it [none]
    void (*setObjState)(QeObj *obj, int on);         // show or hide a tree [none]
    void (*setObjShapeState)(QeObj *obj, int on);    // show or hide its shapes only [none]
    int (*pendingTextureCount)();                    // shapes waiting for textures [0]
    void (*loadAllPendingTextures)();                // load them [none]
    // The 3-D view's point of a world point through the active camera and
    // whether it lies in the view: 0, or -1 without a camera [-1].
    int (*projectPoint)(QeWorld *world, const QeSFVec3f *point, int *x, int *y, int *inView);
    // The renderer calls that the world runtime makes under the render lock.
    int (*videoNextFrame)(QeObj *obj);               // the shape's next movie frame [0]
    int (*videoSetFrame)(QeObj *obj, int frame);     // that movie frame [0]
    int (*setObjTexture)(QeObj *obj);                // the shape's texture coordinates and map [0]
    int (*setLeafTexture)(QeLeaf *leaf);             // the same for the leaf's owner [0]
    int (*setBoundingBox)(QeObj *obj);               // build the box's wire clump [0]
    int (*deleteBoundingBox)(QeObj *obj);            // remove it [0]
    void (*setLeafDrawMode)(QeLeaf *leaf, int mode); // solid 1 or wire frame 0, one clump [none]
    void (*setObjDrawMode)(QeObj *obj, int mode);    // the same for a whole tree [none]
    float (*worldCountRatio)(QeWorld *world);        // renderer teardowns per world [0]
    int (*closeViewer)();                            // the renderer's end [0]
    // A movie strip's frame layout (each out may be null): 0, or -1 [-1].
    int (*movieFormat)(QeUrlHash *entry, int *width, int *height, int *frames, int *format,
                       QeUrlHash **out);
};

// Installs the functions (null members keep the defaults); null restores every
// default.
void qeSetWorldSeam(const QeWorldSeam *seam);

// The functions in force.
const QeWorldSeam &qeWorldSeam();
