// leafnew.h: the constructors of the geometry and light leaves the node
// parsers hang on objects, each leaf with its defaults: text, cone and
// cylinder parts, circles, the six cube faces, face, line and point sets,
// spheres and the three lights.
//
// A constructor that makes a chain frees whatever it built when one part
// cannot be made, and gives null.
#pragma once

#include "qeleaf.h"

// One leaf of the type with its defaults (see the records in qeleaf.h), or null.
QeLeaf *qeNewLine();
QeLeaf *qeNewFace();
QeLeaf *qeNewPointSet();
QeLeaf *qeNewSphere();
QeLeaf *qeNewCircle();
QeLeaf *qeNewConeSide();
QeLeaf *qeNewCylinderSide();
// An AsciiText leaf whose font part has the defaults of the dialect (1 VRML
// 2.0, 2 VRML 1.0; see qeInitFontStyle); null out of memory.
QeLeaf *qeNewAsciiText(int dialect);

// Bits of the parts argument of the cone and cylinder constructors.
enum : int {
    QE_PARTS_ALL = 0x1,
    QE_PARTS_SIDES = 0x2,
    QE_PARTS_TOP = 0x4,
    QE_PARTS_BOTTOM = 0x8,
};

// The chain of the requested cone parts in the order side (type 2), bottom
// (type 3); null when none is requested or one cannot be made.
QeLeaf *qeNewConeParts(int parts, float bottomRadius, float height);
// The chain of the requested cylinder parts in the order side (type 4), top
// (type 6, top radius), bottom (type 5, bottom radius); null as above.
QeLeaf *qeNewCylinderParts(int parts, float topRadius, float bottomRadius, float height);
// Six face leaves with one normal and four vertex indices into the eight cube
// corners each; null, after "qeNewCubeFaces: can not allocate memory.", when
// any part cannot be made.
QeLeaf *qeNewCubeFaces();

// A light leaf: on, intensity 1.0, colour (1, 1, 1); the spot light with
// cut-off angle 0.785398 and direction (0, 0, -1), the directional light with
// direction (0, 0, -1). Null after the fatal error "qeNew<Kind>Light: qeMalloc
// failed\n".
QeLeaf *qeNewPointLight();
QeLeaf *qeNewSpotLight();
QeLeaf *qeNewDirectionalLight();

// The record constructors of the geometry leaf records, by their record
// names: a zeroed record set up as a shape leaf of its type (header, texture
// and material parts; the circle record as type 7, its copies taking their
// source's type). Null after "<name>: can not allocate memory.", whichever
// part could not be made. Their delete, clear and copies: mwshap.h.
QeConeSide *qeGFnewQeConeSide();
QeCylinderSide *qeGFnewQeCylinderSide();
QeCircle *qeGFnewQeCircle();
QeFace *qeGFnewQeFace();
QeLine *qeGFnewQeLine();
QePointSet *qeGFnewQePointSet();
QeSphere *qeGFnewQeSphere();
