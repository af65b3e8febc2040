// pdazuapp.h: the Dazu_Appearance node (type 84), the system's own appearance
// node. It stands among the nodes of a VRML 2.0 file rather than in a Shape:
// once traversed it is the appearance in force (traversal element 32) for the
// nodes after it. Shapes without an Appearance take its material and
// textures; every object a geometry, light, sensor or camera builds takes its
// backface setting, and the first one its description.
#pragma once

#include "funsf.h"
#include "pfclass.h"
#include "pfinterface.h"
#include "pfsfnode.h"

#include <cstdint>

struct QeObj;

// Traversal element kind of the Dazu_Appearance in force (data: its parse node).
inline constexpr int qePEelementDazuAppearance = 32;

struct VpDazu_Appearance {
    VpSFNode material;         // Material node; a default one is made when empty
    VpSFNode texture;          // ImageTexture, MovieTexture or PixelTexture node
    VpSFNode textureTransform; // TextureTransform node
    VpMFIS isList;             // IS statements of the node
    QeSFBool backface;         // 1: the back of faces is drawn; 0
    char *description;         // text for the next object built, owned; null
};

void *qePFnewDazu_Appearance();
void qePFfreeDazu_Appearance(void *record);
int qePFsetFieldDazu_Appearance(VpNodeList *node, VpFieldList *field);
int qePFsrhDazu_Appearance(VpFieldList *field);
const VpFieldTable *qePFgetDazu_AppearanceFieldTable();
// Builds the value nodes and the record, then makes the node the appearance
// in force; the traversal goes on after the node's subtree.
int qePFtrvDazu_Appearance(VpNodeList *node);

// Applies the appearance in force to what was built for a node: the first
// object gets the description (comment slot 3), every geometry leaf (types
// 1-13) of the node's leaf chain the backface flag 0x20. 0.
int qePFsetDazu_AppearanceToQeObj(VpNodeList *node);
// 0 when the appearance in force wants backfaces, else 1 (also without one).
int qePFisNotBackfaceDazu_Appearance();
// Gives a shape object the appearance in force and its Material, textures and
// TextureTransform; -1 without one, else 0 or the failing step's status.
int qePFattachDazu_AppearanceToShape(QeObj *obj);

// Registers the class in the node-class table.
void qePFregisterDazu_AppearanceClass();
