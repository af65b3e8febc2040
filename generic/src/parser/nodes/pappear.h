// pappear.h: the Appearance node module. A VRML 2.0 Appearance in a Shape
// traverses its Material (a default one when it has none), texture and
// TextureTransform, becomes its world record naming their records, and is
// the current appearance while the Shape's geometry is built; the geometry
// attaches it to its object.
#pragma once

#include "pfclass.h"
#include "pfinterface.h"
#include "pfsfnode.h"

struct QeMwAppearance;
struct QeObj;

struct VpAppearance {
    VpSFNode material;         // the Material node; empty by default
    VpSFNode texture;          // ImageTexture, MovieTexture or PixelTexture; empty
    VpSFNode textureTransform; // the TextureTransform node; empty
    VpMFIS isList;             // IS mappings
};

extern const VpNodeClass qePFnodeClassAppearance;

// Attaches the current Appearance record and its members' records to a shape
// object: 0, also when no Appearance is current; a refusal is reported and
// returned.
int qePFattachAppearanceToShape(QeObj *obj);
// Attaches an appearance record to a shape object, then the elements in
// force of its member kinds (material, the three textures, the texture
// transform) through the node services, then fills the object's member slots
// still empty from the record: 0, or the first refusal, reported under name.
int qePFattachAppearanceRecord(QeObj *obj, QeMwAppearance *record, const char *name);
