// rftexture.h: image textures on the clumps of shape objects. A texture is
// read through the world's URL cache and the 3-D layer's texture dictionary,
// takes an optional transparency mask, and is set on every polygon of the
// shape; with the texture coordinates it forms qeRenderSetObjTexture, which
// every builder and every texture change calls.
//
// While a world loads (texture mode 1) shapes are queued on the instance's
// pending list instead, and mapped all together once the world stands.
// Animated textures show one frame of a movie strip at a time.
#pragma once

#include "rw.h"

struct QeInstance;
struct QeLeaf;
struct QeObj;
struct QeUrlHash;
struct QeWorld;

// The texture of the image entry (with the mask the world's cache names for
// its file), or null after a message.
RwTexture *qeRFreadTexture(QeUrlHash *entry);
// The leaf's texture, or null after a message. Under the leaf's own mask it
// is a masked copy for the leaf alone, which the caller destroys; the
// picture's shared texture stays whole.
RwTexture *ReadTexture(QeLeaf *leaf);

// Coordinates, then (when they succeeded) the map: 0, or -1. A shape whose
// coordinates were refused (1) stays untextured: 0.
int qeRenderSetObjTexture(QeObj *obj);
// The texture step of the shape builders: a texture that cannot be had (its
// file did not come, its mask does not fit)
// leaves the shape untextured, as the texture code tells; the shape is drawn
// all the same.
void qeRwTextureShape(QeObj *obj);
// The coordinates of the object's first leaf chain; queues the object in
// mode 1 and does nothing in mode 2. 0 or -1.
int qeRenderSetObjTextureCoord(QeObj *obj);
// The texture on the shape's clumps (nothing in mode 1): 0, or -1. A shape
// with a PixelTexture shows a texture made of its pixels (1 to 4 components,
// bottom row first), else its leaf's picture. The Ex form sets the given
// texture instead (null: the plain form).
int qeRenderSetObjTextureMap(QeObj *obj);
int qeRenderSetObjTextureMapEx(QeObj *obj, RwTexture *texture);
// Maps the shape again (coordinates, then map) after its PixelTexture's
// image changed; the scene's mode word is not used, the texture comes from
// the pixels.
int qeRenderRemapPixelTexture(QeObj *obj, int mode);
// Shows (1) or hides (0) the textures of every shape of the world and its
// background's cube; the shapes keep their pictures for showing them again.
void qeRenderSetWorldTextureMode(QeWorld *world, int on);
// Tells that leaves are not textured one by one, then does the leaf's owner.
int qeRenderSetLeafTexture(QeLeaf *leaf);
// The texture (read from the leaf when null) on every polygon of the leaf's
// clump; a leaf without a texture entry has it removed. 0, or -1.
int qeRwSetDefaultTexture(QeLeaf *leaf, RwTexture *texture);
// Sets the texture (null removes it) and texture modes 3 on every polygon.
int qeRwSetAllPolygonTexture(QeLeaf *leaf, RwTexture *texture);
// Whether the polygons of a face or grid leaf show a colour picture: a
// file's (read as colour, whatever the file holds) or a PixelTexture of three
// or four components. Its colours replace those of the shape's Color node
// (or a grid's colours), as an intensity picture's do not: the shape is lit
// as its Material alone lights it. Mapping a texture sets the surfaces again.
bool qeRwShowsColourPicture(QeLeaf *leaf);
// qeRwSetDefaultTexture on every built leaf of a cone's or cylinder's chain.
int qeRwSetConeTexture(QeLeaf *first, RwTexture *texture);
int qeRwSetCylinderTexture(QeLeaf *first, RwTexture *texture);

// The pending list of the calling instance. Clearing empties it and sets mode
// 1; adding appends (the list grows as needed; -1 only when memory runs out);
// loading all maps every entry in order, counts each in the instance's load
// progress, stops after the current entry once the user stops the load, and
// leaves mode 0. Loading the next maps the entry under a program-wide cursor;
// *more is 1 while entries remain.
void qeVFclearPendingTextures();
int qeVFaddPendingTextures(QeObj *obj);
// Takes every entry of the object off the list (a shape left out of the scene).
void qeVFforgetPendingTextures(QeObj *obj);
int qeVFgetPendingTextureCount();
int qeVFloadAllPendingTextures();
// The loader's form, run without the render lock: each shape is mapped under
// the lock, its image files fetched before, so a fetch never holds up the
// paint and the shapes already mapped can be painted in between.
int qeVFloadAllPendingTexturesLocked();
int qeVFloadNextPendingTexture(int *more);
// Frees the instance's list when the instance goes.
void qeVFfreePendingTextures(QeInstance *inst);

// Frames of the shape's animated texture: 0, or -1 after a message.
int qeRenderVideoSetFrame(QeObj *obj, int frame);
int qeRenderVideoNextFrame(QeObj *obj);
// The frame layout of a movie strip image (BMP or Sun raster, 128 pixels wide,
// square frames stacked): 0 with width and height 128, the frame count, format
// 4 and the entry; -1 for any other image, a short header or a top-down BMP.
// Each out value may be null.
int qeRenderMovieFormat(QeUrlHash *entry, int *width, int *height, int *frames, int *format,
                        QeUrlHash **out);
