// pmodules.cpp: the node modules' rows of the node-class table.
#include "pmodules.h"

#include "pcone.h"
#include "pfclass.h"
#include "pmat.h"
#include "ptxtf.h"
#include "pvertex.h"
#include "vrml.h"

namespace {
struct ModuleRow {
    int type;                 // node type id
    const VpNodeClass *ops;   // its module's operations
};
const ModuleRow kModules[] = {
    {qeGEvrmlCone, &qePFnodeClassCone},
    {qeGEvrmlMaterial, &qePFnodeClassMaterial},
    {qeGEvrmlCoordinate, &qePFnodeClassCoordinate3},
    {qeGEvrmlNormal, &qePFnodeClassNormal},
    {qeGEvrmlColor, &qePFnodeClassColor},
    {qeGEvrmlTextureCoordinate, &qePFnodeClassTextureCoordinate2},
    {qeGEvrmlTextureTransform, &qePFnodeClassTexture2Transform},
};
} // namespace

void qePFregisterNodeModules() {
    for (const ModuleRow &m : kModules)
        qePFregisterNodeClass(m.type, m.ops);
}
