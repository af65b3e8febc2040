// pbinding.h: the binding codes of the VRML 1.0 keywords and the node
// modules MaterialBinding, NormalBinding and ShapeHints, whose records the
// Cube and the indexed line and face tables read from the traversal state. A
// node of these types pushes its parse node as the current element of its
// kind; it stays current for the later shapes of its scope until a newer one
// of its type comes or the scope closes.
#pragma once

#include "pfclass.h"

#include <cstdint>

// Binding codes as the reader converts the keywords; leaves carry only
// OVERALL, PER_FACE_INDEXED and PER_VERTEX_INDEXED.
enum QePFbinding : int32_t {
    qePEbindDefault = 0,
    qePEbindOverall = 1,
    qePEbindPerPart = 2,
    qePEbindPerPartIndexed = 3,
    qePEbindPerFace = 4,
    qePEbindPerFaceIndexed = 5,
    qePEbindPerVertex = 6,
    qePEbindPerVertexIndexed = 7,
};

// Element kinds of the traversal state the tables read.
enum : int {
    qePEelementCoordinate3 = 4,
    qePEelementMaterialBinding = 8,
    qePEelementNormalBinding = 12,
    qePEelementNormal = 13,
    qePEelementShapeHints = 18,
    qePEelementTextureCoordinate2 = 22,
    qePEelementColor = 26,
};

struct VpMaterialBinding {
    uint32_t value; // binding code; DEFAULT
};

struct VpNormalBinding {
    uint32_t value; // binding code; DEFAULT
};

struct VpShapeHints {
    uint32_t vertexOrdering; // 0 UNKNOWN_ORDERING, 1 CLOCKWISE, 2 COUNTERCLOCKWISE; 0
    uint32_t shapeType;      // 0 UNKNOWN_SHAPE_TYPE, 1 SOLID; 0
    uint32_t faceType;       // 0 UNKNOWN_FACE_TYPE, 1 CONVEX; 1
    float creaseAngle;       // radians; 0.5
};

extern const VpNodeClass qePFnodeClassMaterialBinding;
extern const VpNodeClass qePFnodeClassNormalBinding;
extern const VpNodeClass qePFnodeClassShapeHints;

// The binding code of the current MaterialBinding (through USE), DEFAULT when
// none is current or it has no record. The element stays current.
int qePFgetMaterialBinding();
// The same for the current NormalBinding.
int qePFgetNormalBinding();
