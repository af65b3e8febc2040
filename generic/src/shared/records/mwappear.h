// mwappear.h: the Appearance record (node types Appearance 25 and
// Dazu_Appearance 84, which share it): the Material, texture and
// TextureTransform records a shape is drawn with. It follows the
// attribute-node frame (mwattr.h).
//
// The five references do not own their records: the world's lists of those
// kinds do. Setting a field copies the given record's fields into the record
// referred to; the references themselves are fixed by the parser. Routes do
// not reach an Appearance, so its setter and getter are not in the per-type
// field table.
#pragma once

#include "mwattr.h"

struct QeMwImageTexture;
struct QeMwMaterial;
struct QeMwMovieTexture;
struct QeMwPixelTexture;
struct QeMwTextureTransform;

struct QeMwAppearance {
    QeMwAttrNode base;                     // attribute-node base, node type 25
    QeMwMaterial *material;                // field 79's record, or null; not owned
    QeMwImageTexture *imageTexture;        // field 129's record when an image, or null
    QeMwMovieTexture *movieTexture;        // field 129's record when a movie, or null
    QeMwPixelTexture *pixelTexture;        // field 129's record when pixels, or null
    QeMwTextureTransform *textureTransform; // field 130's record, or null
};

// New (null after "%s : can not allocate memory.") and init (0 or -1), the
// five references null.
QeMwAppearance *qeGFnewQeMwAppearance();
int qeGFinitQeMwAppearance(QeMwAppearance *node);
// The same record as a Dazu_Appearance (node type 84); every operation below
// serves both kinds.
QeMwAppearance *qeGFnewQeMwDazuAppearance();

// The common operations (mwattr.h). Copy and shallow copy carry the five
// references as they are; copy logs "%s : not implemented yet." since the
// records referred to are shared, not copied. The slot is the object's
// Appearance slot, the list the world's Appearance list.
//
// Set (data type SFNode, value a record of the field's kind): copies the
// value's fields into the record referred to (79 Material; 129 the
// ImageTexture, else the MovieTexture; 130 TextureTransform) and gives that
// copy's status; -1 after "%s: refarance pointer is null for <field>." when
// there is none, or "%s : invalid field kind. '%s'" for another field.
// Get: SFNode and the reference: 0; -1 with the same messages when there is
// none (data type 0, null value).
QE_ATTR_DECLARE_OPS(Appearance)
