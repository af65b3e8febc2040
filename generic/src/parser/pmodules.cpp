// pmodules.cpp: the node modules' rows of the node-class table.
#include "pmodules.h"

#include "pappear.h"
#include "pbehave.h"
#include "pbinding.h"
#include "pbackground.h"
#include "pbox.h"
#include "pcone.h"
#include "pcube.h"
#include "pcylinder.h"
#include "pfaceset.h"
#include "pgroup.h"
#include "pinterp.h"
#include "psep.h"
#include "pshape.h"
#include "psphere.h"
#include "ptimesensor.h"
#include "ptexture.h"
#include "ptrans10.h"
#include "ptransform.h"
#include "pfclass.h"
#include "pfproto.h"
#include "pmat.h"
#include "pmwnode.h"
#include "node.h"
#include "pfnodelist.h"
#include "ptxtf.h"
#include "pvertex.h"
#include "vrml.h"

namespace {
// Binds node type ids to the operations of their modules and enters them all in the reader's
// node-class table in one call. That call walks a constant list of type and operations pairs, then
// puts a deletion routine for PROTO body records into the PROTO seams. From then on the reader's
// dispatchers reach the modules through the table, so the call has to come before nodes of these
// types are read.
struct ModuleRow {
    int type;               // node type id
    const VpNodeClass *ops; // its module's operations
};
// Row order matters only if a type is listed twice: registration replaces the row, so the later
// entry would win. A type not listed keeps whatever class it had.
const ModuleRow kModules[] = {
    {qeGEvrmlCone, &qePFnodeClassCone},
    {qeGEvrmlMaterial, &qePFnodeClassMaterial},
    {qeGEvrmlCoordinate, &qePFnodeClassCoordinate3},
    {qeGEvrmlNormal, &qePFnodeClassNormal},
    {qeGEvrmlColor, &qePFnodeClassColor},
    {qeGEvrmlTextureCoordinate, &qePFnodeClassTextureCoordinate2},
    {qeGEvrmlTextureTransform, &qePFnodeClassTexture2Transform},
    {qeGEvrmlAppearance, &qePFnodeClassAppearance},
    {qeGEvrmlImageTexture, &qePFnodeClassImageTexture},
    {qeGEvrmlPixelTexture, &qePFnodeClassPixelTexture},
    {qeGEvrmlShape, &qePFnodeClassShape},
    {qeGEvrmlBox, &qePFnodeClassBox},
    {qeGEvrmlCube, &qePFnodeClassCube},
    {qeGEvrmlCylinder, &qePFnodeClassCylinder},
    {qeGEvrmlSphere, &qePFnodeClassSphere},
    {qeGEvrmlTransform, &qePFnodeClassTransform},
    {qeGEvrmlGroup, &qePFnodeClassGroup},
    {qeGEvrmlBackground, &qePFnodeClassBackground},
    {qeGEvrmlTimeSensor, &qePFnodeClassTimeSensor},
    {qeGEvrmlScalarInterpolator, &qePFnodeClassScalarInterpolator},
    {qeGEvrmlPositionInterpolator, &qePFnodeClassPositionInterpolator},
    {qeGEvrmlOrientationInterpolator, &qePFnodeClassOrientationInterpolator},
    {qeGEvrmlNormalInterpolator, &qePFnodeClassNormalInterpolator},
    {qeGEvrmlCoordinateInterpolator, &qePFnodeClassCoordinate3Interpolator},
    {qeGEvrmlColorInterpolator, &qePFnodeClassColorInterpolator},
    {qeGEvrmlIndexedFaceSet, &qePFnodeClassIndexedFaceSet},
    {qeGEvrmlSeparator, &qePFnodeClassSeparator},
    {qeGEvrmlTransformSeparator, &qePFnodeClassTransformSeparator},
    {qeGEvrmlTranslation, &qePFnodeClassTranslation},
    {qeGEvrmlRotation, &qePFnodeClassRotation},
    {qeGEvrmlMatrixTransform, &qePFnodeClassMatrixTransform},
    {qeGEvrmlScale, &qePFnodeClassScale},
    {qeGEvrmlMaterialBinding, &qePFnodeClassMaterialBinding},
    {qeGEvrmlNormalBinding, &qePFnodeClassNormalBinding},
    {qeGEvrmlShapeHints, &qePFnodeClassShapeHints},
    {qeGEvrmlAttributes, &qePFnodeClassAttributes},
    {qeGEvrmlSporadicTask, &qePFnodeClassSporadicTask},
    {qeGEvrmlPeriodicTask, &qePFnodeClassPeriodicTask},
    {qeGEvrmlCalendarTask, &qePFnodeClassCalendarTask},
    {qeGEvrmlEventHandler, &qePFnodeClassEventHandler},
};
// Deletes a record that a PROTO body built besides its representative. The
// record's own type chooses the kind (the parse node may be gone, and a
// Dazu_Appearance record is an Appearance record); a record of no property
// kind (the world's embedded Background) is not the body's to free.
void deleteBodyRecord(void **record, VpNodeList *node) {
    // An empty slot ends the call at once and leaves node->mwNode as it was.
    if (!*record) return;
    const int type = static_cast<const QeNode *>(*record)->vrmlType;
    VpNodeList byType{};
    byType.type = type == qeGEvrmlDazu_Appearance ? qeGEvrmlAppearance : type;
    qePFdeleteQeMwNode(record, &byType);
    // A parse node that outlives the record must not keep pointing at it.
    if (node) node->mwNode = nullptr;
}

} // namespace

// Calling this again writes the same rows and the same seam once more.
void qePFregisterNodeModules() {
    for (const ModuleRow &m : kModules)
        qePFregisterNodeClass(m.type, m.ops);
    // Starts from the seams in force and changes one member, so that the other members are handed
    // back as they were instead of being reset.
    VpProtoSeams seams = qePFprotoSeams();
    seams.deleteQeMwNode = deleteBodyRecord;
    qePFsetProtoSeams(&seams);
}
