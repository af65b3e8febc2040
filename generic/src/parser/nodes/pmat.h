// pmat.h: the Material node module, read in both dialects. Every field is
// held as a list (VRML 1.0 allows several materials per node); in VRML 2.0
// the traverse builds the world's Material record, and in both dialects the
// node becomes the current Material, from which each new leaf fills its
// material part.
#pragma once

#include "funmf.h"
#include "pfclass.h"
#include "pfinterface.h"

struct QeMaterial;
struct QeMwMaterial;
struct QeObj;

struct VpMaterial {
    QeMFFloat ambientIntensity; // [0.2] (VRML 2.0), [0.0] (VRML 1.0)
    QeMFColor diffuseColor;     // [0.8 0.8 0.8]
    QeMFColor emissiveColor;    // [0 0 0]
    QeMFFloat shininess;        // [0.2]
    QeMFColor specularColor;    // [0 0 0]
    QeMFFloat transparency;     // [0]
    QeMFColor ambientColor;     // [0.2 0.2 0.2]; in VRML 2.0 follows ambientIntensity
    QeMFFloat specularpower;    // [0]
    VpMFIS isList;              // IS mappings
};

extern const VpNodeClass qePFnodeClassMaterial;

void *qePFnewMaterial();
void qePFdeleteMaterial(void *record);
int qePFsetFieldMaterial(VpNodeList *node, VpFieldList *field);
int qePFsrhMaterial(VpFieldList *field);
int qePFtrvMaterial(VpNodeList *node);
const VpFieldTable *qePFgetFieldTableMaterial();
// The defaults of the dialect (1 VRML 2.0, 2 VRML 1.0): 0; -1 for another
// dialect; -5 when a list cannot be made (none is left).
int initMaterial(VpMaterial *record, int dialect);
// Frees the eight lists.
void clearMaterial(VpMaterial *record);

// A leaf's material part from the current Material, else from the defaults
// of the dialect: 0, or -5 (the part then empty).
int qePFsetLeafMaterial(QeMaterial *material, int dialect);
int qePFattachMaterialToShape(QeObj *obj);
// The conversion's copies (first values in; one-element lists back).
int setMaterialVp2Qe(QeMwMaterial *record, VpNodeList *node);
int setMaterialQe2Vp(VpNodeList *node, QeMwMaterial *record);
